// The in-process editor's view interface: tables copied from the engine, values read, set, formatted
// and normalised, the preset name and ".fxp" export, and engine changes shown on the GUI thread.
#include "plugin/AM_Base_View_Interface.h"

#include "engineroot/AM_AudioMan.h"
#include "foundation/AM_Log.h"
#include "gui/AM_IModulePresetList.h"
#include "gui/AM_IViewInterfaceHost.h"
#include "params/ParameterInfo.h"
#include "plugin/AM_EditorChangeFlags.h"
#include "plugin/AM_FxpImage.h"
#include "presetdb/AM_PresetFormats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

// Connects the editor to an engine in the same process. Attaching a view manager copies the module
// and automatable tables and picks the modulation selector. An edit then goes to the engine, to
// hostEdit when the parameter is automatable and not complex, and last to the base class. In the
// other direction the timer tick drains the change flags and reads each marked value afresh. Reads
// of non-complex values share one scratch float, so such a pointer holds its value only until the
// next read.
AM_IEditorEngine* AM_Base_View_Interface::getEngine() {
    return engine;
}

AM_Base_View_Interface::AM_Base_View_Interface(AM_AudioMan* e, AM_EditorChangeFlags* c)
    : engine(e), changes(c) {
    presetExtension = "fxp";
    watchesValues = true; // the engine is in this process: a value is a read
    // What was marked before this editor existed is read by its start-up anyway.
    if (changes) changes->clear();
}

AM_Base_View_Interface::~AM_Base_View_Interface() {
    AM_printMessage("AM_Base_View_Interface::~AM_Base_View_Interface()");
}

// Can run again on the same object, so the tables are emptied before they are filled; without that
// a second attach would append duplicates.
void AM_Base_View_Interface::setViewMan(AM_IViewInterfaceHost* manager) {
    modules.clear();
    automatableTable.clear();
    automatableCount = 0;
    if (engine) {
        moduleCount = engine->getNumModules();
        for (std::int32_t m = 0; m < moduleCount; ++m)
            if (const AM_ModuleInfo* info = engine->getModuleInfo(m)) modules.emplace_back(*info);
        automatableCount = engine->getNumParameters(true);
        // The position in the table is the index among automatable parameters, and the stored
        // number is the engine's internal index for it.
        for (std::int32_t i = 0; i < automatableCount; ++i)
            automatableTable.push_back(engine->getInternalIndex(i));
    }
    AM_View_Interface::setViewMan(manager);
    // A view attached again (VST3 removed and attached, CLAP made again) starts a new list.
    modulatorNames.clear();
    if (const ParameterInfo* selector = engine ? chooseModulationSelector() : nullptr)
        createModulatorList(selector);
    // Set last, so on the first attach isSetUp() turns true only after the tables and the
    // modulator list have been dealt with.
    setUp = true;
}

const ParameterInfo* AM_Base_View_Interface::chooseModulationSelector() {
    const ParameterInfo* best = nullptr;
    const std::int32_t n = getNumParametersDefault();
    for (std::int32_t i = 0; i < n; ++i) {
        const ParameterInfo* info = getParameterInfo(i, false);
        if (!info || info->kind() != AM_ParamKind::kInteger || !(info->flags & AM_ParamFlag::kModSource))
            continue;
        // The strict comparison keeps the earlier of two equal ranges: with ranges 10, 24 and 24
        // the second parameter wins, while lastSelectorWins makes it the third.
        if (!best || lastSelectorWins || info->maxValue - info->minValue > best->maxValue - best->minValue)
            best = info;
    }
    return best;
}

const void* AM_Base_View_Interface::getParameterValue(std::int32_t id) {
    return readEngineValue(id, true);
}

// Without an engine the result is null. A negative id reads as 0, and an id without a record is
// still read from the engine but not rounded.
const void* AM_Base_View_Interface::readEngineValue(std::int32_t id, bool roundIntegers) {
    if (!engine) return nullptr;
    const ParameterInfo* info = id >= 0 ? getParameterInfo(id, false) : nullptr;
    if (info && info->kind() == AM_ParamKind::kComplex) return engine->getParameterValueComplex(id, false);
    scratch = id >= 0 ? engine->getParameterValue(id, false) : 0.0f;
    // std::round takes halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
    if (roundIntegers && info && info->kind() == AM_ParamKind::kInteger) scratch = std::round(scratch);
    return &scratch;
}

// The base class is called even when the engine, the record or the value is missing, so only the
// engine and host steps depend on them.
void AM_Base_View_Interface::view_setParameter(std::int32_t id, const void* value) {
    const ParameterInfo* info = getParameterInfo(id, false);
    if (engine && info && value) {
        if (info->kind() == AM_ParamKind::kComplex) {
            setEngineComplex(id, *info, value);
        } else {
            // The untyped value must hold a float here; copying its bytes asks nothing of the
            // pointer's alignment.
            float v = 0.0f;
            std::memcpy(&v, value, sizeof v);
            engine->setParameterValue(id, v, false);
            if (info->flags & AM_ParamFlag::kAutomatable) hostEdit(*info, v);
        }
    }
    AM_View_Interface::view_setParameter(id, value);
}

void AM_Base_View_Interface::setEngineComplex(std::int32_t id, const ParameterInfo& info, const void* value) {
    // For complex parameters maxValue is the size in bytes. The lower bound of 1 keeps capacity -
    // 1 below from wrapping round to a huge length.
    const auto capacity = static_cast<std::size_t>(std::max(info.maxValue, 1.0f));
    // The engine is given the full capacity as length, so the caller's buffer must be at least
    // that long, however little of it is in use.
    if (!AM_ParamKind::isText(info.type)) {
        // Binary records (a learn command, a row of steps) fill the whole capacity: a zero byte
        // inside them is data, not an end.
        engine->setParameterValueComplex(id, value, static_cast<std::int32_t>(capacity));
        return;
    }
    // Texts end at their zero, never past the parameter's capacity.
    const auto* text = static_cast<const char*>(value);
    // The length passed on counts the terminating zero: "abc" gives n = 3 and a length of 4.
    const std::size_t n = strnlen(text, capacity - 1);
    engine->setParameterValueComplex(id, text, static_cast<std::int32_t>(n + 1));
}

double AM_Base_View_Interface::normalize(const ParameterInfo& info, float value) {
    const double range = static_cast<double>(info.maxValue) - static_cast<double>(info.minValue);
    // Written as two negated comparisons so that a NaN range also ends here. A negative range goes
    // on: with min 10 and max 0 the value 2.5 gives -7.5 / -10 = 0.75.
    if (!(range > 0.0) && !(range < 0.0)) return 0.0;
    const double n = (static_cast<double>(value) - info.minValue) / range;
    // Clamping would let a NaN through, so it is caught first; an infinite value gives 0 as well,
    // not the nearer end.
    return std::isfinite(n) ? std::clamp(n, 0.0, 1.0) : 0.0;
}

void AM_Base_View_Interface::formatParameterValue(std::int32_t id, const void* value, char* out,
                                                  std::size_t outSize) {
    const ParameterInfo* info = getParameterInfo(id, false);
    if (!out || outSize == 0) return;
    if (!engine || !info || info->kind() != AM_ParamKind::kInteger) {
        AM_View_Interface::formatParameterValue(id, value, out, outSize);
        return;
    }
    // A null value asks for the parameter's current value, read from the engine.
    if (!value) value = getParameterValue(id);
    float v = 0.0f;
    if (value) std::memcpy(&v, value, sizeof v);
    v = std::round(v);
    const AM_NameSlot* names = nullptr;
    const std::int32_t count = engine->getParameterValueNames(id, names, false);
    // Names are counted from the minimum: with min -2 the value 0 has position 2 and shows the
    // third name. A position outside the table falls through to the plain number.
    const float position = v - std::trunc(info->minValue);
    if (names && count > 0 && position >= 0.0f && position < static_cast<float>(count)) {
        // The precision stops the read after 31 characters, so a name filling its slot that far
        // needs no zero there.
        std::snprintf(out, outSize, "%.*s", 31,
                      reinterpret_cast<const char*>(&names[static_cast<std::int32_t>(position)]));
        return;
    }
    std::snprintf(out, outSize, "%d", static_cast<int>(v));
}

void AM_Base_View_Interface::presentPresetChanged() {
    const ParameterInfo* file = findParameterByName("PCore", "PFile");
    AM_IModulePresetList* list = findPresetList("Presets");
    if (!file || !list) return;
    const char* text = static_cast<const char*>(getParameterValue(static_cast<std::int32_t>(file->ParamID)));
    if (!text) return;
    const std::string stored(text, strnlen(text, 255));
    std::string name, extension;
    // A text of four characters or fewer cannot be split, and the list's pending preset is then
    // left as it was.
    if (!AM_Fxp::splitPresetFileName(stored, name, extension)) return;
    // A preset the engine loaded itself (a program, a host's state) is named without its file's
    // extension: one of the product's own files, whatever dots its name holds.
    if (extension.empty() || !AM_Presets::isSupportedPresetExtension("p" + extension)) {
        // Undoes the split: "Pad 1.250" came apart as "Pad 1" and ".250", and if that ending is
        // not a supported one the whole text becomes the name again.
        name = stored;
        extension = ".vkp";
    }
    list->setPendingCurrentPreset(name.c_str(), extension.c_str());
}

std::vector<std::uint8_t> AM_Base_View_Interface::savePresetAsFxp() {
    if (!engine) return {};
    std::int32_t length = 0;
    const char* state = nullptr;
    try {
        state = engine->getStateInfo(&length, 0, nullptr);
    } catch (const std::exception& e) {
        AM_printMessage("savePresetAsFxp: %s", e.what());
        return {};
    }
    const AM_IModulePresetList* list = findPresetList("Presets");
    const char* current = list ? list->getCurrentPresetName() : nullptr;
    // A missing or negative length becomes 0, for which the builder returns an empty image. An
    // empty preset name is replaced by the builder's own default.
    return AM_Fxp::buildProgramImage(state, length > 0 ? static_cast<std::size_t>(length) : 0,
                                     engine->getPluginId(), engine->getNumParameters(true),
                                     current ? current : "");
}

std::int32_t AM_Base_View_Interface::showEngineChanges() {
    if (!changes) return 0;
    // take() lowers each flag before calling back, so a mark that arrives while its value is being
    // shown stays up for the next tick. Several marks between two ticks show once, with the value
    // current at that moment.
    return changes->take([this](std::int32_t i) {
        if (const void* value = getParameterValue(i)) extern_setParameter(i, value, false);
    });
}

void AM_Base_View_Interface::timerDone() {
    showEngineChanges();
}
