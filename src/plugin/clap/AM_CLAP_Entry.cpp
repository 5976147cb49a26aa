// The CLAP entry, its two factories and the tables they answer from (see AM_CLAP_Entry.h).
#include "plugin/clap/AM_CLAP_Entry.h"

#include "engine/AM_PluginDefinition.h"
#include "foundation/AM_Log.h"
#include "plugin/clap/AM_CLAP_Plugin.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Publishes the plug-in definitions to a CLAP host. The first init fills fixed tables from
// AM_pluginDefinitions(), one descriptor and one converter per row, and the last deinit clears
// them. Between those two calls a host asks for a factory by id, walks the descriptors by index
// and creates an instance by its id string, which is matched against the definitions under the
// lock. The converter factory answers from the same tables and passes old VST2 state and values
// through unchanged. Pointers handed out refer to static storage, so they keep their address, but
// their contents last only until the final deinit.
constexpr std::size_t kIdText = 128;
constexpr const char kIdPrefix[] = "com.tavr.";
// The terminating zero is not counted: the array holds 10 chars, so the length is 9 and pluginId +
// 9 is the first character of the name.
constexpr std::size_t kIdPrefixLength = sizeof kIdPrefix - 1;

struct EntryTables {
    std::string bundlePath;
    // -1 means not counted yet. Unlike the two counts below, it survives the last deinit, so a
    // later init cycle reuses it.
    std::int32_t definitionCount = -1; // counted once
    std::int32_t initCount = 0;
    std::uint32_t descriptorCount = 0;
    std::uint32_t converterCount = 0;
    clap_plugin_descriptor_t descriptors[kAM_PluginDefinitionCount] = {};
    char descriptorIds[kAM_PluginDefinitionCount][kIdText] = {};
    clap_vst2_converter_t converters[kAM_PluginDefinitionCount] = {};
    char converterIds[kAM_PluginDefinitionCount][kIdText] = {};
};

// Built on the first call, so it doesn't depend on the order in which statics of other files are
// set up. It takes no lock itself: the caller must already hold tablesLock().
EntryTables& tables() {
    static EntryTables t;
    return t;
}

// Hosts scan and create on several threads at once: every look at the tables and every change of
// the init count holds this lock. Plug-ins are made outside it (building an engine takes a while).
std::mutex& tablesLock() {
    // Not recursive: a function that holds it must not call another one here that locks, such as
    // AM_CLAP_bundlePath(), or the thread blocks on itself.
    static std::mutex m;
    return m;
}

// Counts the rows before the first pluginId of 0, which ends the table early. With ids 5, 9, 0 the
// result is 2; a full table gives kAM_PluginDefinitionCount.
std::int32_t countDefinitions() {
    const PluginDefinition* table = AM_pluginDefinitions();
    std::int32_t n = 0;
    // The bound is tested first, so a table without a zero row is never read past its end.
    while (n < kAM_PluginDefinitionCount && table[n].pluginId != 0)
        ++n;
    return n;
}

std::uint32_t converterCountCall(const clap_vst2_converter_factory_t*) {
    std::lock_guard<std::mutex> guard(tablesLock());
    return tables().converterCount;
}

const clap_vst2_converter_t* converterGetCall(const clap_vst2_converter_factory_t*, std::uint32_t index) {
    std::lock_guard<std::mutex> guard(tablesLock());
    return index < tables().converterCount ? &tables().converters[index] : nullptr;
}

const clap_plugin_factory_t pluginFactory = {&AM_CLAP_factoryCount, &AM_CLAP_factoryDescriptor,
                                             &AM_CLAP_factoryCreate};
const clap_vst2_converter_factory_t converterFactory = {&converterCountCall, &converterGetCall};

bool entryInitCall(const char* path) {
    return AM_CLAP_entryInit(path);
}
void entryDeinitCall() {
    AM_CLAP_entryDeinit();
}
const void* entryFactoryCall(const char* id) {
    return AM_CLAP_getFactory(id);
}

} // namespace

// Hosts look this symbol up by its exact name, hence the C linkage.
extern "C" const clap_plugin_entry_t clap_entry = {
    {CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION},
    &entryInitCall,
    &entryDeinitCall,
    &entryFactoryCall};

// The pointer leads into the stored string. Deinit leaves that string alone; it is reassigned when
// a new init cycle starts, so a caller that needs the path for longer must copy it.
const char* AM_CLAP_bundlePath() {
    std::lock_guard<std::mutex> guard(tablesLock());
    return tables().bundlePath.c_str();
}

bool AM_CLAP_entryInit(const char* bundlePath) {
    std::lock_guard<std::mutex> guard(tablesLock());
    EntryTables& t = tables();
    // Hosts may init several times; the tables are built once and stay while any init is live.
    if (t.initCount++ > 0) return true;
    t.bundlePath = bundlePath != nullptr ? bundlePath : "";
    if (t.definitionCount < 0) t.definitionCount = countDefinitions();
    const PluginDefinition* defs = AM_pluginDefinitions();
    // The two counts are what the index checks of the getters use; both return to 0 at the last
    // deinit, which makes every index out of range.
    t.descriptorCount = static_cast<std::uint32_t>(t.definitionCount);
    t.converterCount = static_cast<std::uint32_t>(t.definitionCount);
    for (std::int32_t i = 0; i < t.definitionCount; ++i) {
        const PluginDefinition& d = defs[i];
        // snprintf cuts the id at 127 characters plus the zero. AM_CLAP_factoryCreate compares the
        // part after the prefix with d.name itself, so a name has to fit in 118 characters to be
        // found by its published id.
        std::snprintf(t.descriptorIds[i], kIdText, "com.tavr.%s", d.name);
        std::snprintf(t.converterIds[i], kIdText, "com.tavr.%s", d.name);
        clap_plugin_descriptor_t& desc = t.descriptors[i];
        desc.clap_version = {CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION};
        desc.id = t.descriptorIds[i];
        desc.name = d.name;
        desc.vendor = d.maker;
        // The descriptor borrows these strings rather than copying them: the definition table must
        // stay in place and unchanged while a host can read the descriptor.
        desc.url = d.productUrl.c_str();
        desc.manual_url = d.manualUrl.c_str();
        desc.support_url = d.supportUrl.c_str();
        desc.version = d.version.text.c_str();
        desc.description = d.description.c_str();
        // CLAP expects a feature array closed by a null pointer, so a definition without features
        // gets an empty list instead of a null one.
        static const char* const noFeatures[] = {nullptr};
        desc.features = d.features != nullptr ? d.features : noFeatures;
        clap_vst2_converter_t& conv = t.converters[i];
        conv.vst2_plugin_id = static_cast<std::uint32_t>(d.pluginId);
        conv.vst2_plugin_name = d.name;
        conv.clap_plugin_id = t.converterIds[i];
        conv.convert_state = &AM_CLAP_convertVst2State;
        // One function serves normalized and plain values, since neither is rescaled.
        conv.convert_normalized_value = &AM_CLAP_convertVst2Value;
        conv.convert_plain_value = &AM_CLAP_convertVst2Value;
    }
    return true;
}

void AM_CLAP_entryDeinit() {
    std::lock_guard<std::mutex> guard(tablesLock());
    EntryTables& t = tables();
    if (t.initCount == 0) return; // deinit without init
    // Each init needs its own deinit: after two inits the first deinit leaves 1 and the tables
    // stay.
    if (--t.initCount > 0) return;
    for (std::uint32_t i = 0; i < kAM_PluginDefinitionCount; ++i) {
        t.descriptors[i] = clap_plugin_descriptor_t{};
        t.converters[i] = clap_vst2_converter_t{};
        t.descriptorIds[i][0] = 0;
        t.converterIds[i][0] = 0;
    }
    t.descriptorCount = 0;
    t.converterCount = 0;
}

// Needs no init and no lock, as both factories are constant records. An unknown id gives null,
// which tells the host that the factory isn't offered.
const void* AM_CLAP_getFactory(const char* factoryId) {
    if (factoryId == nullptr) return nullptr;
    if (std::strcmp(factoryId, CLAP_PLUGIN_FACTORY_ID) == 0) return &pluginFactory;
    if (std::strcmp(factoryId, CLAP_VST2_CONVERTER_FACTORY_ID) == 0) return &converterFactory;
    return nullptr;
}

std::uint32_t AM_CLAP_factoryCount(const clap_plugin_factory_t*) {
    std::lock_guard<std::mutex> guard(tablesLock());
    return tables().definitionCount > 0 ? static_cast<std::uint32_t>(tables().definitionCount) : 0;
}

const clap_plugin_descriptor_t* AM_CLAP_factoryDescriptor(const clap_plugin_factory_t*, std::uint32_t index) {
    std::lock_guard<std::mutex> guard(tablesLock());
    return index < tables().descriptorCount ? &tables().descriptors[index] : nullptr;
}

const clap_plugin_t* AM_CLAP_factoryCreate(const clap_plugin_factory_t*, const clap_host_t* host,
                                           const char* pluginId) {
    if (pluginId == nullptr || host == nullptr) return nullptr;
    // The prefix is tested before the version, so a foreign id is turned down without a log line
    // even when the host's version is incompatible.
    if (std::strncmp(pluginId, kIdPrefix, kIdPrefixLength) != 0) return nullptr; // not ours: no line
    if (!clap_version_is_compatible(host->clap_version)) {
        AM_printMessage(
            "%s is incompatible with %s due to incompatible versions: plugin:%d.%d.%d vs host:%d.%d.%d",
            pluginId, host->name != nullptr ? host->name : "", static_cast<int>(CLAP_VERSION_MAJOR),
            static_cast<int>(CLAP_VERSION_MINOR), static_cast<int>(CLAP_VERSION_REVISION),
            static_cast<int>(host->clap_version.major), static_cast<int>(host->clap_version.minor),
            static_cast<int>(host->clap_version.revision));
        return nullptr;
    }
    const PluginDefinition* defs = AM_pluginDefinitions();
    const char* rest = pluginId + kIdPrefixLength;
    const clap_plugin_descriptor_t* descriptor = nullptr;
    std::int32_t index = -1;
    std::string bundle;
    {
        std::lock_guard<std::mutex> guard(tablesLock());
        EntryTables& t = tables();
        // descriptorCount is 0 outside an init cycle, so nothing can be created then. The loop
        // ends at the first match, and the lowest index wins if two names are equal.
        for (std::uint32_t i = 0; i < t.descriptorCount && descriptor == nullptr; ++i)
            if (std::strcmp(rest, defs[i].name) == 0) {
                descriptor = &t.descriptors[i];
                index = static_cast<std::int32_t>(i);
            }
        // Copied under the lock because the message is printed after the lock is released.
        if (descriptor == nullptr) bundle = t.bundlePath;
    }
    // The descriptor stays valid while the calling host's init is live.
    if (descriptor != nullptr) return (new AM_CLAP_Plugin(index, descriptor, host))->clapPlugin();
    AM_printMessage("%s not found within %s", pluginId, bundle.c_str());
    return nullptr;
}

// Copies the stream byte for byte until the source reports its end. An empty source succeeds with
// nothing written; a failure midway returns false and leaves what was already written in the
// output.
bool AM_CLAP_convertVst2State(const clap_vst2_converter_t*, const clap_istream_t* vst2,
                              const clap_ostream_t* clap) {
    if (vst2 == nullptr || clap == nullptr || vst2->read == nullptr || clap->write == nullptr) return false;
    constexpr std::int64_t kPiece = 16384;
    char buffer[kPiece];
    for (;;) {
        const std::int64_t got = vst2->read(vst2, buffer, kPiece);
        if (got == 0) return true;
        // A count above the buffer's size would send the write loop past the end of the buffer.
        if (got < 0 || got > kPiece) return false;
        std::int64_t written = 0;
        // A stream may take less than it is offered: of 16384 bytes it may accept 10000, and the
        // next turn offers the remaining 6384 from buffer + 10000.
        while (written < got) {
            const std::int64_t w =
                clap->write(clap, buffer + written, static_cast<std::uint64_t>(got - written));
            // Zero counts as failure too, otherwise a stream that accepts nothing would keep this
            // loop running forever.
            if (w <= 0 || w > got - written) return false;
            written += w;
        }
    }
}

bool AM_CLAP_convertVst2Value(const clap_vst2_converter_t*, std::uint32_t vst2ParamId, double value,
                              clap_id* clapParamId, double* clapValue) {
    if (clapParamId == nullptr || clapValue == nullptr) return false;
    *clapParamId = vst2ParamId;
    *clapValue = value;
    return true;
}
