// Our declarations of the AAX base types, result codes, four-character ids and the chunk record,
// in the SDK's names. Only what the adapter uses is here; the numbers are the ones the adapter
// must hand the host unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

using AAX_Result = std::int32_t;
using AAX_CTypeID = std::uint32_t;    // four characters, the first in the most significant byte
using AAX_CFieldIndex = std::int32_t; // index of a field of the algorithm's context
using AAX_CParamID = const char*;     // a parameter's identifier text
using AAX_CPropertyValue = std::int32_t;
using AAX_CSampleRate = float;
using AAX_CTimestamp = std::uint32_t;

enum AAX_EError : AAX_Result {
    AAX_SUCCESS = 0,
    AAX_ERROR_INVALID_PARAMETER_ID = -20001,
    AAX_ERROR_NULL_OBJECT = -20004,
    AAX_ERROR_INVALID_CHUNK_INDEX = -20006,
    AAX_ERROR_INVALID_FIELD_INDEX = -20025,
};

// Four characters as a type id: AAX_FourCC("tavr").
constexpr AAX_CTypeID AAX_FourCC(const char (&text)[5]) {
    return static_cast<AAX_CTypeID>(static_cast<unsigned char>(text[0])) << 24 |
           static_cast<AAX_CTypeID>(static_cast<unsigned char>(text[1])) << 16 |
           static_cast<AAX_CTypeID>(static_cast<unsigned char>(text[2])) << 8 |
           static_cast<AAX_CTypeID>(static_cast<unsigned char>(text[3]));
}

// Host notifications the adapter answers.
constexpr AAX_CTypeID AAX_eNotificationEvent_OfflineStart = AAX_FourCC("AXof");
constexpr AAX_CTypeID AAX_eNotificationEvent_OfflineEnd = AAX_FourCC("AXox");

// Where a parameter update comes from.
enum AAX_EUpdateSource : std::int32_t { AAX_eUpdateSource_Unspecified = 0, AAX_eUpdateSource_Parameter = 1 };

// The SDK's text type: an owned UTF-8 text.
class AAX_CString {
public:
    AAX_CString() = default;
    explicit AAX_CString(const char* text) : text_(text != nullptr ? text : "") {}
    const char* Get() const { return text_.c_str(); }
    void Set(const char* text) { text_ = text != nullptr ? text : ""; }
    std::uint32_t Length() const { return static_cast<std::uint32_t>(text_.size()); }
    bool operator==(const char* other) const { return other != nullptr && text_ == other; }

private:
    std::string text_;
};

// The chunk record: the header the plug-in fills, then fSize bytes of data. The host allocates
// the header and the size GetChunkSize answered.
struct AAX_SPlugInChunk {
    std::int32_t fSize = 0; // bytes of data
    std::int32_t fVersion = 0;
    AAX_CTypeID fManufacturerID = 0;
    AAX_CTypeID fProductID = 0;
    AAX_CTypeID fPlugInID = 0;
    AAX_CTypeID fChunkID = 0;
    unsigned char fName[32] = {};
    char fData[1] = {}; // the first of the data bytes
};

// The bytes a chunk record needs for dataSize bytes of data.
constexpr std::size_t AAX_ChunkRecordBytes(std::uint32_t dataSize) {
    return offsetof(AAX_SPlugInChunk, fData) + (dataSize > 0 ? dataSize : 1);
}
