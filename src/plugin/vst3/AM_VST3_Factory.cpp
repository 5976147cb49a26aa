// The VST3 class factory and the module's entry points (see AM_VST3_Factory.h).
#include "plugin/vst3/AM_VST3_Factory.h"

#include "foundation/AM_Log.h"
#include "plugin/vst3/AM_VST3_Processor.h"
#include "plugin/vst3/AM_VST3_Text.h"

#include <cstdio>
#include <cstring>
#include <new>

using namespace Steinberg;

namespace {

constexpr const char* kVendor = "tavr";
constexpr const char* kUrl = "https://www.tavr.example";
constexpr const char* kEmail = "mailto:support@tavr.example";
constexpr const char* kCategory = "Audio Module Class";
constexpr const char* kName = "Korvane";
constexpr uint32 kClassFlags = 2; // simple mode supported
constexpr const char* kSubCategories = "Instrument|tavr";
constexpr const char* kSdkVersion = "VST 3.7.0";

void* moduleHandle = nullptr;

// The one source of the version, "1.1.2", for both the narrow and the UTF-16 class info.
void versionText(char* out, std::size_t size) {
    std::snprintf(out, size, "%d.%d.%d", 1, 1, 2);
}

// The array reference lets the compiler supply the field's size, so a long text is cut and still
// terminated. A plain pointer would not compile.
template <std::size_t N> void copyText(char (&out)[N], const char* text) {
    std::snprintf(out, N, "%s", text);
}

} // namespace

// Built on the first call; C++ guarantees that threads arriving together get one finished object.
AM_VST3_Factory& AM_VST3_Factory::instance() {
    // Lives until the library unloads, whatever the count says.
    static AM_VST3_Factory factory;
    return factory;
}

// One pointer serves all four interfaces because each factory interface derives from the one
// before. A successful query adds a reference that the caller must release.
tresult AM_VST3_Factory::queryInterface(const TUID queriedIid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    if (FUnknown::iid.equals(queriedIid) || IPluginFactory::iid.equals(queriedIid) ||
        IPluginFactory2::iid.equals(queriedIid) || IPluginFactory3::iid.equals(queriedIid)) {
        *obj = static_cast<IPluginFactory3*>(this);
        addRef();
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// fetch_add returns the count before the addition, hence the + 1.
uint32 AM_VST3_Factory::addRef() {
    return static_cast<uint32>(refCount.fetch_add(1) + 1);
}

// Reaching zero deletes nothing, as the object has static storage. The result is held at 0, so a
// release too many does not come back as a huge unsigned number.
uint32 AM_VST3_Factory::release() {
    const int32 left = refCount.fetch_sub(1) - 1;
    return left > 0 ? static_cast<uint32>(left) : 0;
}

tresult AM_VST3_Factory::getFactoryInfo(PFactoryInfo* info) {
    if (info == nullptr) return kInvalidArgument;
    // Zeroes the fields first, so that whatever is not set below reads as empty.
    std::memset(info, 0, sizeof *info);
    copyText(info->vendor, kVendor);
    copyText(info->url, kUrl);
    copyText(info->email, kEmail);
    info->flags = PFactoryInfo::kUnicode;
    return kResultOk;
}

// There is one class, so index 0 is the only valid index.
tresult AM_VST3_Factory::getClassInfo(int32 index, PClassInfo* info) {
    if (info == nullptr || index != 0) return kInvalidArgument;
    std::memset(info, 0, sizeof *info);
    // The class id is 16 raw bytes, not text: it may contain zeros, so it is copied by length.
    std::memcpy(info->cid, kClassId, 16);
    info->cardinality = PClassInfo::kManyInstances;
    copyText(info->category, kCategory);
    copyText(info->name, kName);
    return kResultOk;
}

tresult AM_VST3_Factory::getClassInfo2(int32 index, PClassInfo2* info) {
    if (info == nullptr || index != 0) return kInvalidArgument;
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->cid, kClassId, 16);
    info->cardinality = PClassInfo::kManyInstances;
    copyText(info->category, kCategory);
    copyText(info->name, kName);
    info->classFlags = kClassFlags;
    copyText(info->subCategories, kSubCategories);
    copyText(info->vendor, kVendor); // hosts that list classes show the class's own vendor
    versionText(info->version, sizeof info->version);
    copyText(info->sdkVersion, kSdkVersion);
    return kResultOk;
}

// Name, vendor and versions are UTF-16 here and limited to 64 units, while category and
// subcategories remain narrow text.
tresult AM_VST3_Factory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
    if (info == nullptr || index != 0) return kInvalidArgument;
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->cid, kClassId, 16);
    info->cardinality = PClassInfo::kManyInstances;
    copyText(info->category, kCategory);
    AM_VST3_Text::toUtf16(kName, info->name, 64);
    info->classFlags = kClassFlags;
    copyText(info->subCategories, kSubCategories);
    AM_VST3_Text::toUtf16(kVendor, info->vendor, 64);
    char version[64];
    versionText(version, sizeof version);
    AM_VST3_Text::toUtf16(version, info->version, 64);
    AM_VST3_Text::toUtf16(kSdkVersion, info->sdkVersion, 64);
    return kResultOk;
}

tresult AM_VST3_Factory::setHostContext(FUnknown* context) {
    hostContext = context;
    return kResultOk;
}

// Creates a processor and returns it through the interface asked for. *obj is null on every
// failure before the query.
tresult AM_VST3_Factory::createInstance(FIDString cid, FIDString queriedIid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    // FIDString is a char pointer, but the id behind it is binary, so 16 bytes are compared
    // instead of a string.
    if (cid == nullptr || queriedIid == nullptr || std::memcmp(cid, kClassId, 16) != 0) return kNoInterface;
    auto* processor = new (std::nothrow) AM_VST3_Processor_TpQ4();
    if (processor == nullptr) return kOutOfMemory;
    // The query must come before the release. If it succeeds, its reference keeps the object
    // alive; if it fails, the release drops the creation reference and the processor goes away.
    const tresult r = processor->queryInterface(queriedIid, obj);
    processor->release(); // the query's reference is the caller's
    return r;
}

extern "C" {

// Each call adds a reference for the host to release, though the factory's lifetime does not
// depend on it.
IPluginFactory* GetPluginFactory() {
    AM_VST3_Factory& factory = AM_VST3_Factory::instance();
    factory.addRef();
    return &factory;
}

// ModuleEntry and ModuleExit are the names Linux hosts look up, InitDll and ExitDll those of
// Windows hosts.
bool ModuleEntry(void* sharedLibraryHandle) {
    moduleHandle = sharedLibraryHandle;
    return true;
}

// Nothing is torn down here: the factory is a static object and goes when the library unloads.
bool ModuleExit() {
    return true;
}

bool InitDll() {
    return true;
}

bool ExitDll() {
    return true;
}

} // extern "C"
