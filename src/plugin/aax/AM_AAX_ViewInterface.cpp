// The AAX editor's side of the instance: records, texts and state fetched as custom-data blocks of the
// effect parameters, and edits sent back as blocks or as the host's normalized values with touch.
#include "plugin/aax/AM_AAX_ViewInterface.h"

#include "engineroot/AM_AudioMan.h"
#include "foundation/AM_Log.h"
#include "gui/AM_IViewInterfaceHost.h"
#include "params/AM_IParameterProvider.h"
#include "plugin/AM_Base_View_Interface.h"
#include "plugin/aax/AM_AAX_EffectGUI_Win.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

// Keeps the editor's own copy of the parameter and module records and carries values between the
// controls and the effect parameters. setViewMan has to run first: it loads the tables, registers
// for notifications and then looks for the engine, whose pointer stays null if that fails. Reads
// and writes choose their route by the record: raw bytes for complex parameters, the host's
// normalized value for automatable ones, a float block for the rest. Notifications only mark
// changes, and timerDone later fetches the values and updates the controls.
AM_IEditorEngine* AM_AAX_ViewInterface::getEngine() {
    return engine;
}

AM_AAX_ViewInterface::AM_AAX_ViewInterface(AAX_CEffectParameters& p, AM_AAX_EffectGUI_Win& g,
                                           void* parentWindow)
    : parameters(p), gui(g), parent(parentWindow) {
    presetExtension = "tfx";
}

// The effect holds a pointer to the link member, so it must be unregistered before this object
// goes.
AM_AAX_ViewInterface::~AM_AAX_ViewInterface() {
    releaseTables();
}

// For example, 26 gives "1a". The cast makes a negative id print as its unsigned pattern, so -1
// gives "ffffffff", which still fits the buffer.
std::string AM_AAX_ViewInterface::hexId(std::int32_t publishedId) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(publishedId));
    return text;
}

// Success alone is not enough, since the effect also reports it for a state read without a size
// query, where nothing is written. The size passed must therefore be the block's exact length.
bool AM_AAX_ViewInterface::fetch(std::uint32_t block, void* data, std::uint32_t size) {
    std::uint32_t written = 0;
    return parameters.GetCustomData(block, size, data, &written) == AAX_SUCCESS && written == size;
}

// The query variable carries the block number in and the size out. Zero means an empty block or a
// failed query.
std::uint32_t AM_AAX_ViewInterface::sizeOf(std::uint32_t block) {
    std::uint32_t query = block;
    return fetch(AM_AAX_Parameters::kPropertySize, &query, sizeof query) ? query : 0;
}

// What is sent is the pointer's own bytes, hence its address and size; a null pointer unregisters.
void AM_AAX_ViewInterface::registerLink(bool on) {
    AM_AAX_EditorLink* pointer = on ? &link : nullptr;
    parameters.SetCustomData(AM_AAX_Parameters::kEditorInterface, sizeof pointer, &pointer);
    registered = on;
}

// Can be called repeatedly: the link is unregistered only while it is registered. Pointers handed
// out by getParameterInfo are invalid afterwards.
void AM_AAX_ViewInterface::releaseTables() {
    if (registered) registerLink(false);
    records.clear();
    modules.clear();
    automatableTable.clear();
    automatableCount = 0;
    valueBuffer.clear();
}

void AM_AAX_ViewInterface::setViewMan(AM_IViewInterfaceHost* manager) {
    // Module and parameter records as the effect hands them out, 68 and 224 bytes each.
    modules.clear();
    const std::uint32_t moduleBytes = sizeOf(AM_AAX_Parameters::kModuleList);
    std::vector<char> raw(moduleBytes);
    if (moduleBytes > 0 && fetch(AM_AAX_Parameters::kModuleList, raw.data(), moduleBytes)) {
        // The step is the slot size, while only the record's own size is copied. An incomplete
        // slot at the end is ignored.
        for (std::uint32_t at = 0; at + AM_AAX_Parameters::kModuleInfoBytes <= moduleBytes;
             at += AM_AAX_Parameters::kModuleInfoBytes) {
            AM_ModuleInfo info{};
            std::memcpy(&info, raw.data() + at, sizeof info);
            modules.emplace_back(info);
        }
    }
    moduleCount = static_cast<std::int32_t>(modules.size());
    records.clear();
    const std::uint32_t recordBytes = sizeOf(AM_AAX_Parameters::kParamInfoList);
    raw.assign(recordBytes, 0);
    if (recordBytes > 0 && fetch(AM_AAX_Parameters::kParamInfoList, raw.data(), recordBytes)) {
        for (std::uint32_t at = 0; at + AM_AAX_Parameters::kParamInfoBytes <= recordBytes;
             at += AM_AAX_Parameters::kParamInfoBytes) {
            records.emplace_back();
            std::memcpy(static_cast<void*>(&records.back()), raw.data() + at, sizeof(ParameterInfo));
        }
    } else {
        std::printf("well... AudioUnitGetProperty( editAU, 100001, 0, 0, NULL, &numParams ) says %d\n", 0);
    }
    // The change flags get their size before registerLink, because a notification may mark an
    // index as soon as the link is known.
    changes.resize(static_cast<std::int32_t>(records.size()));
    // The base class is called once the tables are filled, so its queries about parameters and
    // modules already find them.
    AM_View_Interface::setViewMan(manager);

    const ParameterInfo* selector = nullptr;
    for (const ParameterInfo& r : records) {
        if (r.kind() == AM_ParamKind::kComplex) continue;
        if (r.flags & AM_ParamFlag::kAutomatable) {
            // The table leads from published index to ParamID, which getParameterInfo then uses as
            // a position in records, so the two must agree. Gaps hold -1: a first published index
            // of 5 makes six entries, with 0 to 4 reading as no parameter.
            if (r.publishedIndex >= static_cast<std::int32_t>(automatableTable.size()))
                automatableTable.resize(static_cast<std::size_t>(r.publishedIndex) + 1, -1);
            if (r.publishedIndex >= 0)
                automatableTable[static_cast<std::size_t>(r.publishedIndex)] =
                    static_cast<std::int32_t>(r.ParamID);
            ++automatableCount;
        }
        // The selector whose range holds the range of the one kept so far.
        if (r.kind() == AM_ParamKind::kInteger && (r.flags & AM_ParamFlag::kModSource) &&
            (!selector || (r.minValue <= selector->minValue && r.maxValue >= selector->maxValue)))
            selector = &r;
    }
    if (automatableCount > 0)
        AM_printMessage("numAutomatable %d - numParams %d", automatableCount,
                        static_cast<int>(records.size()));
    // With 0 to 10 kept, a later 0 to 20 replaces it, but 5 to 30 does not, since it lacks 0 to 4.
    // Of two equal ranges the later wins.
    if (selector) createModulatorList(selector);
    registerLink(true);

    // The engine only when it lives in this very process.
    std::uint64_t pid = 0, pointer = 0;
    // The process ids are compared before the pointer is even fetched, because an address means
    // nothing in another process.
    if (fetch(AM_AAX_Parameters::kProcessId, &pid, sizeof pid) &&
        pid == static_cast<std::uint64_t>(getpid()) &&
        fetch(AM_AAX_Parameters::kEngine, &pointer, sizeof pointer))
        engine = reinterpret_cast<AM_AudioMan*>(static_cast<std::uintptr_t>(pointer));
    else
        AM_printMessage("Failed to fetch AM_AudioMan");
}

ParameterInfo* AM_AAX_ViewInterface::getParameterInfo(std::int32_t index, bool published) {
    if (published) {
        if (index < 0 || index >= static_cast<std::int32_t>(automatableTable.size())) return nullptr;
        index = automatableTable[static_cast<std::size_t>(index)];
    }
    if (index < 0 || index >= static_cast<std::int32_t>(records.size())) return nullptr;
    return &records[static_cast<std::size_t>(index)];
}

std::int32_t AM_AAX_ViewInterface::getNumParameters(bool published) {
    return published ? automatableCount : getNumParametersDefault();
}

std::int32_t AM_AAX_ViewInterface::getNumParametersDefault() {
    return static_cast<std::int32_t>(records.size());
}

// The result points into valueBuffer or lastValue, which later calls reuse for other parameters,
// so it must be used or copied before the next call.
const void* AM_AAX_ViewInterface::getParameterValue(std::int32_t id) {
    const ParameterInfo* info = getParameterInfo(id, false);
    if (!info) return nullptr;
    if (info->kind() == AM_ParamKind::kComplex) {
        const auto size = static_cast<std::uint32_t>(std::max(info->maxValue, 0.0f));
        // The extra byte keeps a zero behind the value, and gives a parameter of size 0 a valid
        // pointer.
        valueBuffer.assign(size + 1, 0);
        if (size > 0) fetch(static_cast<std::uint32_t>(id), valueBuffer.data(), size);
        return valueBuffer.data();
    }
    if (info->flags & AM_ParamFlag::kAutomatable) {
        double normalized = 0.0;
        parameters.GetParameterNormalizedValue(hexId(info->publishedIndex).c_str(), &normalized);
        // Scales the host's value to the parameter's range: with -12 to 12, a normalized 0.75
        // gives 6.
        lastValue =
            info->maxValue == info->minValue
                ? info->minValue
                : static_cast<float>(info->minValue +
                                     normalized * (static_cast<double>(info->maxValue) - info->minValue));
        return &lastValue;
    }
    float v = 0.0f;
    if (fetch(static_cast<std::uint32_t>(id), &v, sizeof v)) lastValue = v;
    return &lastValue;
}

// A complex value must point to as many bytes as maxValue says, any other to a float. The base
// class gets the call in every case, even when nothing was sent to the effect.
void AM_AAX_ViewInterface::view_setParameter(std::int32_t id, const void* value) {
    const ParameterInfo* info = getParameterInfo(id, false);
    if (info && value) {
        if (info->kind() == AM_ParamKind::kComplex) {
            const auto size = static_cast<std::uint32_t>(std::max(info->maxValue, 0.0f));
            parameters.SetCustomData(static_cast<std::uint32_t>(id), size, value);
        } else if (info->flags & AM_ParamFlag::kAutomatable) {
            float v = 0.0f;
            std::memcpy(&v, value, sizeof v);
            parameters.SetParameterNormalizedValue(hexId(info->publishedIndex).c_str(),
                                                   AM_Base_View_Interface::normalize(*info, v));
        } else {
            parameters.SetCustomData(static_cast<std::uint32_t>(id), 4, value);
        }
    }
    AM_View_Interface::view_setParameter(id, value);
}

void AM_AAX_ViewInterface::touchParameter(std::int32_t id, bool begin) {
    const ParameterInfo* info = getParameterInfo(id, false);
    if (!info || !(info->flags & AM_ParamFlag::kAutomatable)) return;
    const std::string hex = hexId(info->publishedIndex);
    if (begin)
        parameters.TouchParameter(hex.c_str());
    else
        parameters.ReleaseParameter(hex.c_str());
}

void AM_AAX_ViewInterface::formatParameterValue(std::int32_t id, const void* value, char* out,
                                                std::size_t outSize) {
    const ParameterInfo* info = getParameterInfo(id, false);
    if (!out || outSize == 0) return;
    if (!info || info->kind() != AM_ParamKind::kInteger) {
        AM_View_Interface::formatParameterValue(id, value, out, outSize);
        return;
    }
    if (!value) value = getParameterValue(id);
    float v = 0.0f;
    if (value) std::memcpy(&v, value, sizeof v);
    // Laid out as the effect's kValueText expects: id, value, then text from byte 8. The zeros
    // matter, because the effect leaves the text alone when it has no name for the value, and the
    // result is then empty.
    char block[AM_AAX_Parameters::kValueTextBytes] = {};
    std::memcpy(block, &id, 4);
    std::memcpy(block + 4, &v, 4);
    std::uint32_t written = 0;
    const AAX_Result r =
        parameters.GetCustomData(AM_AAX_Parameters::kValueText, sizeof block, block, &written);
    if (r != AAX_SUCCESS)
        std::snprintf(out, outSize, "err %d", static_cast<int>(r));
    else
        std::snprintf(out, outSize, "%.*s", static_cast<int>(sizeof block - 8), block + 8);
}

// True only if the host's container took the click. Parameters that are not automatable are never
// offered to it.
bool AM_AAX_ViewInterface::handleParameterClick(std::int32_t id, std::uint32_t) {
    const ParameterInfo* info = getParameterInfo(id, false);
    AAX_IViewContainer* container = gui.container();
    if (!info || !container || !(info->flags & AM_ParamFlag::kAutomatable)) return false;
    return container->HandleParameterMouseDown(hexId(info->publishedIndex).c_str(), gui.getKeyModifiers()) ==
           AAX_SUCCESS;
}

void AM_AAX_ViewInterface::setWindowSize(std::int32_t width, std::int32_t height) {
    if (AAX_IViewContainer* container = gui.container()) {
        AAX_Point size;
        size.vert = static_cast<float>(height);
        size.horz = static_cast<float>(width);
        container->SetViewSize(size);
    }
}

bool AM_AAX_ViewInterface::getPluginInfo(AM_AAX_PluginInfoBlock& out) {
    unsigned char bytes[AM_AAX_Parameters::kPluginInfoBytes] = {};
    // The whole block is read, not just the struct, because fetch accepts only the exact block
    // length.
    if (!fetch(AM_AAX_Parameters::kPluginInfo, bytes, sizeof bytes)) {
        std::printf("unable to retrieve plugin info...\n");
        return false;
    }
    std::memcpy(&out, bytes, sizeof out);
    return true;
}

void AM_AAX_ViewInterface::timerDone() {
    // The link drops the value it is notified with, so the current one is read here, on the
    // editor's tick.
    changes.take([this](std::int32_t i) {
        const ParameterInfo* info = getParameterInfo(i, false);
        if (!info || info->kind() == AM_ParamKind::kMeter || (info->flags & AM_ParamFlag::kInternal)) return;
        if (const void* v = getParameterValue(i)) extern_setParameter(i, v, false);
    });
    // Testing and clearing in one step keeps a notification that arrives meanwhile: it sets the
    // flag again for the next tick.
    if (presetChanged.exchange(false)) presentPresetChanged();
}

// The module selection has to be in place before the size query, since that is when the effect
// builds the text, and it is cleared only after the read. A failure gives an empty vector.
std::vector<char> AM_AAX_ViewInterface::getStateInfo(const char* listName) {
    const ParameterInfo* select = selectModuleOfList(listName);
    const std::uint32_t size = sizeOf(AM_AAX_Parameters::kState);
    AM_printMessage("State size %d", static_cast<int>(size));
    std::vector<char> state(size);
    if (size == 0 || !fetch(AM_AAX_Parameters::kState, state.data(), size)) state.clear();
    clearModuleSelection(select);
    return state;
}

void AM_AAX_ViewInterface::setStateInfo(const char* text, std::uint32_t bytes, const char* listName) {
    if (!text || bytes == 0) return;
    const ParameterInfo* select = selectModuleOfList(listName);
    parameters.SetCustomData(AM_AAX_Parameters::kState, bytes, text);
    clearModuleSelection(select);
    // The page stays: a loaded sound keeps the page the user is on.
    for (const ParameterInfo& record : records) {
        if (record.kind() == AM_ParamKind::kMeter) continue;
        if (record.flags & (AM_ParamFlag::kInternal | AM_ParamFlag::kDisplayOnly)) continue;
        const auto id = static_cast<std::int32_t>(record.ParamID);
        if (id == pageId) continue;
        // Values are read back from the effect rather than taken from the text, so the controls
        // show what was actually accepted.
        if (const void* value = getParameterValue(id)) extern_setParameter(id, value, false);
    }
}
