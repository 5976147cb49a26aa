// Our declarations of the VST3 base types, result codes and interface ids for x86-64 Linux, in
// the SDK's names. Interface ids use the Linux (non-COM) byte order: each 32-bit word most
// significant byte first, so the 16 bytes read like the hex digits.
#pragma once

#include <cstdint>
#include <cstring>

namespace Steinberg {

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using tresult = int32;
using TBool = uint8;
using char8 = char;
using char16 = char16_t;
using TUID = char[16];
using FIDString = const char8*;
using CString = const char8*;

// kResultOk and kResultTrue are both 0, so a tresult must be compared with them and not used as a
// bool, which would read success as false. Only kNoInterface is negative, so a test for values
// below zero misses the other failures.
enum : tresult {
    kNoInterface = -1,
    kResultOk = 0,
    kResultTrue = 0,
    kResultFalse = 1,
    kInvalidArgument = 2,
    kNotImplemented = 3,
    kInternalError = 4,
    kNotInitialized = 5,
    kOutOfMemory = 6,
};

// The 16 bytes of an interface or class id.
struct IidBytes {
    char bytes[16];
    // The comparison covers all 16 bytes because ids may contain zero bytes, where a string
    // comparison would stop. A null pointer gives false; otherwise the argument must point to at
    // least 16 readable bytes, as the length cannot be checked.
    bool equals(const void* other) const { return other != nullptr && std::memcmp(bytes, other, 16) == 0; }
};

constexpr IidBytes makeIid(uint32 l1, uint32 l2, uint32 l3, uint32 l4) {
    IidBytes id{};
    const uint32 words[4] = {l1, l2, l3, l4};
    // Shifting values instead of copying memory keeps the result independent of the CPU's byte
    // order. With l2 = 0x156E45AE, w = 1 and b = 2 shift by 8 and store 0x45 in bytes[6].
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b)
            id.bytes[w * 4 + b] = static_cast<char>((words[w] >> (24 - 8 * b)) & 0xFF);
    return id;
}

} // namespace Steinberg

// Gives the enclosing interface a static iid, which takes no room in the object and no virtual
// slot. A derived interface that left it out would still compile, but its iid would be the base's
// and queries would ask for the wrong interface. The leading :: lets it work inside nested
// namespaces.
#define KORVANE_VST3_IID(l1, l2, l3, l4)                                                                     \
    static constexpr ::Steinberg::IidBytes iid = ::Steinberg::makeIid(l1, l2, l3, l4);

namespace Steinberg {

// Every interface: slots 0 to 2. No virtual destructor in any interface (it would add slots).
class FUnknown {
public:
    // The parameter is really a const char pointer, so nothing enforces the 16 bytes. A successful
    // query hands out a reference that the caller must give back with release.
    virtual tresult queryInterface(const TUID queriedIid, void** obj) = 0;
    virtual uint32 addRef() = 0;
    virtual uint32 release() = 0;
    KORVANE_VST3_IID(0x00000000, 0x00000000, 0xC0000000, 0x00000046)
};

class IPluginBase : public FUnknown {
public:
    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;
    KORVANE_VST3_IID(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625)
};

class IBStream : public FUnknown {
public:
    enum { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };
    virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
    virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
    virtual tresult seek(int64 pos, int32 mode, int64* result) = 0;
    virtual tresult tell(int64* pos) = 0;
    KORVANE_VST3_IID(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B)
};

class ISizeableStream : public FUnknown {
public:
    virtual tresult getStreamSize(int64& size) = 0;
    virtual tresult setStreamSize(int64 size) = 0;
    KORVANE_VST3_IID(0x04F9549E, 0xE02F4E6E, 0x87E86A87, 0x47F4E17F)
};

// ---- factory ----

struct PFactoryInfo {
    enum {
        kNoFlags = 0,
        kClassesDiscardable = 1,
        kLicenseCheck = 2,
        kComponentNonDiscardable = 8,
        kUnicode = 16
    };
    // The arrays are part of the binary layout: 64 + 256 + 128 puts flags at offset 448. Each text
    // needs its terminator inside its array, so vendor holds at most 63 characters.
    char8 vendor[64];
    char8 url[256];
    char8 email[128];
    int32 flags;
};

struct PClassInfo {
    enum { kManyInstances = 0x7FFFFFFF };
    char cid[16];
    int32 cardinality;
    char8 category[32];
    char8 name[64];
};

struct PClassInfo2 {
    char cid[16];
    int32 cardinality;
    char8 category[32];
    char8 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    char8 vendor[64];
    char8 version[64];
    char8 sdkVersion[64];
};

// Not a cast away from PClassInfo2: category and subCategories stay 8-bit, but name doubles to 128
// bytes, which moves classFlags from offset 116 to 180.
struct PClassInfoW {
    char cid[16];
    int32 cardinality;
    char8 category[32];
    char16 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    char16 vendor[64];
    char16 version[64];
    char16 sdkVersion[64];
};

class IPluginFactory : public FUnknown {
public:
    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32 countClasses() = 0;
    virtual tresult getClassInfo(int32 index, PClassInfo* info) = 0;
    // Both ids are raw 16-byte values despite the string type; they may hold zero bytes, so string
    // functions must not be used on them.
    virtual tresult createInstance(FIDString cid, FIDString queriedIid, void** obj) = 0;
    KORVANE_VST3_IID(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F)
};

// Extends the base by appending: the factory's own methods fill slots 3 to 6, getClassInfo2 takes
// 7 and IPluginFactory3 adds 8 and 9. Inserting or reordering a method would make callers jump to
// the wrong function.
class IPluginFactory2 : public IPluginFactory {
public:
    virtual tresult getClassInfo2(int32 index, PClassInfo2* info) = 0;
    KORVANE_VST3_IID(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB)
};

class IPluginFactory3 : public IPluginFactory2 {
public:
    virtual tresult getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
    virtual tresult setHostContext(FUnknown* context) = 0;
    KORVANE_VST3_IID(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931)
};

} // namespace Steinberg
