// The payload an editor message carries in receiveMessage's void* data: one table from message
// kind to payload type (AM_MessagePayload.cpp) and a checked accessor. A handler reads its payload
// through AM_messagePayload<T>(kind, data), which refuses (logs, answers nullptr) a type the table
// does not list for that kind instead of casting. Some families of receivers share kind numbers,
// so a kind may list more than one type.
#pragma once

#include <cstdint>
#include <cstdio>
#include <type_traits>

class AM_Colour;
class AM_Graphic;
class AM_ViewControl;
struct ParameterInfo;

enum class AM_PayloadType : std::uint8_t {
    kText,       // const char, zero-terminated
    kTextAnswer, // const char*, written by the receiver
    kInt32,      // one or a counter the receivers add to
    kBool,
    kFile, // std::FILE open for writing
    kColour,
    kGraphic,
    kParameter,        // const ParameterInfo
    kControl,          // AM_ViewControl
    kSizeChange,       // AM_ViewControl::SizeChange
    kColourMenuQuery,  // AM_ViewControl::ColourMenuQuery
    kProviderQuery,    // AM_ViewControl::ProviderQuery
    kControlListQuery, // AM_ViewControl::ControlListQuery
    kStatusRecord,     // AM_View_InfoDisplay::StatusRecord
    kProgress,         // std::shared_ptr<AM_FileArchive::Progress>
    kWireIn,           // AM_View_WireIn
    kWireInSlot,       // AM_View_WireIn*, written by the receiver
};

// The payload type of T. Specialised for each type a message carries; a type without one does not
// compile as a payload.
template <class T> struct AM_PayloadTypeOf;
template <> struct AM_PayloadTypeOf<char> { static constexpr AM_PayloadType value = AM_PayloadType::kText; };
template <> struct AM_PayloadTypeOf<const char*> {
    static constexpr AM_PayloadType value = AM_PayloadType::kTextAnswer;
};
template <> struct AM_PayloadTypeOf<std::int32_t> {
    static constexpr AM_PayloadType value = AM_PayloadType::kInt32;
};
template <> struct AM_PayloadTypeOf<bool> { static constexpr AM_PayloadType value = AM_PayloadType::kBool; };
template <> struct AM_PayloadTypeOf<std::FILE> {
    static constexpr AM_PayloadType value = AM_PayloadType::kFile;
};
template <> struct AM_PayloadTypeOf<AM_Colour> {
    static constexpr AM_PayloadType value = AM_PayloadType::kColour;
};
template <> struct AM_PayloadTypeOf<AM_Graphic> {
    static constexpr AM_PayloadType value = AM_PayloadType::kGraphic;
};
template <> struct AM_PayloadTypeOf<ParameterInfo> {
    static constexpr AM_PayloadType value = AM_PayloadType::kParameter;
};
template <> struct AM_PayloadTypeOf<AM_ViewControl> {
    static constexpr AM_PayloadType value = AM_PayloadType::kControl;
};

// Whether the table lists type for kind; logs the kind and type when not.
bool AM_payloadAllowed(std::int32_t kind, AM_PayloadType type);

// data as the T that kind carries; nullptr for no data or for a type the table does not list
// (logged). T may be const.
template <class T> T* AM_messagePayload(std::int32_t kind, void* data) {
    if (!data || !AM_payloadAllowed(kind, AM_PayloadTypeOf<std::remove_cv_t<T>>::value)) return nullptr;
    return static_cast<T*>(data);
}
