// The controller side of the VST3 object: the parameter list (published parameters, the MIDI
// mapping, the program), conversions, the MIDI mapping and the units with the program list.
#include "engine/AM_InstanceRecs.h"
#include "engine/AM_MidiEvent.h"
#include "engineroot/Korvane_AudioMan.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_NameSlot.h"
#include "params/ParameterInfo.h"
#include "plugin/AM_HostParameters.h"
#include "plugin/vst3/AM_VST3_Processor.h"
#include "plugin/vst3/AM_VST3_Text.h"
#include "plugin/vst3/AM_VST3_ViewInterface.h"
#include "plugin/vst3/TavrParameter.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Answers the host's controller calls from the engine's parameter, program and module tables. A
// parameter index runs through the published parameters first, then the MIDI mapping, then the
// program entry; the calls that take an id sort out program and mapping ids before publishedRecord
// looks up the rest. The engine holds plain values, so normalized ones are converted on the way in
// and out. currentProgram and midiMap are shared with the process call and are accessed as relaxed
// atomics. presetLoadedInEditor works the other way round and tells the host about a preset loaded
// in the editor.
std::int32_t round127(double normalized) {
    const double v = std::isfinite(normalized) ? std::clamp(normalized, 0.0, 1.0) : 0.0;
    return static_cast<std::int32_t>(std::floor(v * 127.0 + 0.5));
}

// Maps a plain value onto 0..1, clamped at both ends; with a range of -12 to 12, 6 gives 18 / 24 =
// 0.75. The difference is taken in double so that a wide float range keeps its precision.
double normalizedOfRecord(const ::ParameterInfo& info, double plain) {
    // A parameter whose range is a single value would divide by zero here.
    if (info.maxValue == info.minValue) return 0.0;
    const double n = (plain - info.minValue) / (static_cast<double>(info.maxValue) - info.minValue);
    return std::isfinite(n) ? std::clamp(n, 0.0, 1.0) : 0.0;
}

// Inverse of normalizedOfRecord, but without clamping or rounding: 0.75 in -12 to 12 gives 6, and
// an integer parameter can come out with a fraction.
double plainOfRecord(const ::ParameterInfo& info, double normalized) {
    if (info.maxValue == info.minValue) return info.minValue;
    return info.minValue + normalized * (static_cast<double>(info.maxValue) - info.minValue);
}

} // namespace

// Counts the list entries, not the engine's programs: one entry for "no program" follows the real
// ones, so 4 programs give 5. Without programs or without an engine there is still one entry,
// hence the result is never below 1.
std::int32_t AM_VST3_Processor::programCount() const {
    const std::int32_t programs = engine ? engine->getMidiProgramCount() : 0;
    return programs > 0 ? programs + 1 : 1;
}

// The index just past the last real program, so 4 programs (0 to 3) put it at 4. Without programs
// it is -1, which programOfNormalized never returns, so the single entry 0 isn't taken for it.
std::int32_t AM_VST3_Processor::noProgram() const {
    const std::int32_t programs = engine ? engine->getMidiProgramCount() : 0;
    return programs > 0 ? programs : -1;
}

// Rounds to the nearest entry: with 5 entries there are 4 steps, and 0.6 gives floor(2.4 + 0.5) =
// 2. With a single entry the result is 0 for any input.
std::int32_t AM_VST3_Processor::programOfNormalized(double normalized) const {
    const double v = std::isfinite(normalized) ? std::clamp(normalized, 0.0, 1.0) : 0.0;
    return static_cast<std::int32_t>(std::floor(v * (programCount() - 1) + 0.5));
}

// Must round-trip with programOfNormalized, which holds because a raised value stays within half a
// step of the exact one.
double AM_VST3_Processor::normalizedOfProgram(std::int32_t program) const {
    const std::int32_t steps = programCount() - 1;
    // A single entry has no steps to divide by.
    if (steps <= 0) return 0.0;
    const double exact = std::clamp(static_cast<double>(program) / steps, 0.0, 1.0);
    // A host that reads the value as a float and truncates value x steps (Ardour) must still land
    // on the program: the float is raised by the few ulps that takes, far below half a step.
    const auto lands = [steps, program](float value) {
        // Repeats the host's arithmetic in float on purpose; in double the product could truncate
        // to a different program.
        return static_cast<std::int32_t>(value * static_cast<float>(steps)) >= program;
    };
    // The exact double is returned when its float already lands, so only the values that need it
    // are moved.
    float asFloat = static_cast<float>(exact);
    if (lands(asFloat)) return exact;
    // The bound at 1.0 ends the loop even for a program index beyond the last entry, which can
    // never land.
    while (asFloat < 1.0f && !lands(asFloat))
        asFloat = std::nextafter(asFloat, 2.0f);
    return static_cast<double>(asFloat);
}

// Published ids equal published indexes, so the id goes to the engine unchanged. Ids from
// kInternalBase up belong to other groups and give null, as does a missing engine.
const ::ParameterInfo* AM_VST3_Processor::publishedRecord(ParamID id) const {
    if (!engine || id >= kInternalBase) return nullptr;
    return engine->getParameterInfo(static_cast<std::int32_t>(id), true);
}

int32 AM_VST3_Processor::getParameterCount() {
    const ControllerCall call(*this, "getParameterCount", true);
    if (!call) return 0;
    // The three groups are counted as getParameterInfo lays them out; a change to one method needs
    // the same change in the other. The program entry disappears when programsOff is set.
    return engine->getNumParameters(true) + kMidiMapCount + (programsOff ? 0 : 1);
}

tresult AM_VST3_Processor::getParameterInfo(int32 index, Vst::ParameterInfo& info) {
    const ControllerCall call(*this, "getParameterInfo", true);
    if (!call) return kNotInitialized;
    const int32 published = engine->getNumParameters(true);
    info = Vst::ParameterInfo{};
    // The program entry sits behind the mapping. With 10 published parameters the mapping starts
    // at index 10 and the program follows at 10 + kMidiMapCount.
    if (!programsOff && index == published + kMidiMapCount) {
        info.id = kProgramId;
        AM_VST3_Text::toUtf16("Program", info.title, 128);
        AM_VST3_Text::toUtf16("PRG", info.shortTitle, 128);
        // The step count is one less than the number of entries, so 5 entries have 4 steps, the
        // same divisor normalizedOfProgram uses.
        info.stepCount = programCount() - 1;
        info.flags = Vst::ParameterInfo::kIsProgramChange;
        return kResultOk;
    }
    if (index >= published && index < published + kMidiMapCount) {
        // Entries are grouped by controller, then by channel: b = 7 * kMidiChannels + 2 is titled
        // "CC 7, CH 3", since channels count from 0 inside and from 1 in the title.
        const int32 b = index - published;
        info.id = kMidiMapBase + static_cast<ParamID>(b);
        char title[32];
        std::snprintf(title, sizeof title, "CC %d, CH %d", b / kMidiChannels, b % kMidiChannels + 1);
        AM_VST3_Text::toUtf16(title, info.title, 128);
        AM_VST3_Text::toUtf16(title, info.shortTitle, 128);
        info.stepCount = 127;
        // Controller input, not a control: hosts list and automate the controllers themselves.
        info.flags = Vst::ParameterInfo::kIsHidden;
        return kResultOk;
    }
    if (index < 0 || index >= published) return kInvalidArgument;
    const ::ParameterInfo* record = engine->getParameterInfo(index, true);
    if (record == nullptr) return kInvalidArgument;
    // The record is found by published index, while the parameter object also takes the internal
    // one; the two numberings are not interchangeable.
    const TavrParameter parameter(*record, engine->getInternalIndex(index));
    info = parameter.getInfo();
    // The id must be the published index, because publishedRecord and the reports from the process
    // call address the parameter by it.
    info.id = static_cast<ParamID>(record->publishedIndex);
    // The default comes from startupValues as a plain value and is normalized with the record's
    // own range.
    info.defaultNormalizedValue =
        normalizedOfRecord(*record, startupValues.valueOf(index, record->defaultValue));
    // Lists and steps keep the step count the parameter object gives them, so hosts show steps.
    info.flags = (record->flags & AM_ParamFlag::kAutomatable) ? Vst::ParameterInfo::kCanAutomate : 0;
    // These flags are added to the assignment above, which replaces whatever flags the parameter
    // object had set, so the order must stay.
    if (AM_HostParameters::valueNamesOf(*engine, *record, index).count > 0)
        info.flags |= Vst::ParameterInfo::kIsList;
    // A published parameter is recognised as bypass by its long or short name, in any letter case.
    // One step makes it an on/off switch for the host.
    if (strcasecmp(record->longName, "Bypass") == 0 || strcasecmp(record->shortName, "Bypass") == 0) {
        info.flags |= Vst::ParameterInfo::kIsBypass;
        info.stepCount = 1;
    }
    return kResultOk;
}

tresult AM_VST3_Processor::getParamStringByValue(ParamID id, ParamValue normalized, String128 string) {
    const ControllerCall call(*this, "getParamStringByValue", true);
    if (!call) return kNotInitialized;
    if (string == nullptr) return kInvalidArgument;
    // Shared by the mapping and the published branch; the program branch converts its name
    // directly.
    char text[128];
    if (isProgramId(id)) {
        // The program's name, as the program list shows it.
        AM_VST3_Text::toUtf16(programName(programOfNormalized(normalized)).c_str(), string, 128);
        return kResultOk;
    }
    if (isMidiMapId(id)) {
        std::snprintf(text, sizeof text, "%d", round127(normalized));
        AM_VST3_Text::toUtf16(text, string, 128);
        return kResultOk;
    }
    const ::ParameterInfo* record = publishedRecord(id);
    if (record == nullptr) return kInvalidArgument;
    const std::int32_t index = static_cast<std::int32_t>(id);
    const TavrParameter parameter(*record, engine->getInternalIndex(index));
    // The value names must come from the same record and index as the plain value, since
    // valueToText gets both together.
    const auto names = AM_HostParameters::valueNamesOf(*engine, *record, index);
    AM_HostParameters::valueToText(*record, names, parameter.toPlain(normalized), text, 32);
    AM_VST3_Text::toUtf16(text, string, 128);
    return kResultOk;
}

// Program names are tried before numbers, so a program named "12" is found by its name even when
// it isn't the twelfth. If two programs share a name, the lower index wins.
tresult AM_VST3_Processor::getParamValueByString(ParamID id, TChar* string, ParamValue& normalized) {
    const ControllerCall call(*this, "getParamValueByString", true);
    if (!call) return kNotInitialized;
    const std::string text = AM_VST3_Text::toUtf8(string, 128);
    if (isProgramId(id) && !text.empty()) {
        // A program's name, or its number.
        for (std::int32_t program = 0; program < programCount(); ++program)
            if (programName(program) == text) {
                normalized = normalizedOfProgram(program);
                return kResultOk;
            }
    }
    if (isProgramId(id) || isMidiMapId(id)) {
        if (text.empty()) return kInvalidArgument;
        // Reached by a program text that matches no name and by any mapping text. Digits are read
        // from the front, so "64 %" counts as 64.
        const long long number = std::strtoll(text.c_str(), nullptr, 10);
        // A mapping value is divided by 127, a program by its steps: with 5 entries "3" gives
        // 0.75. The lower bound of 1 keeps a single entry from dividing by zero.
        normalized = static_cast<double>(number) / (isProgramId(id) ? std::max(1, programCount() - 1) : 127);
        return kResultOk;
    }
    const ::ParameterInfo* record = publishedRecord(id);
    if (record == nullptr) return kInvalidArgument;
    // An empty text leaves the value as it is; a text that names no value is refused.
    if (text.empty()) return kResultOk;
    const auto names = AM_HostParameters::valueNamesOf(*engine, *record, static_cast<std::int32_t>(id));
    double plain = 0.0;
    // On refusal the caller's normalized value is left untouched.
    if (!AM_HostParameters::textToValue(*record, names, text.c_str(), plain)) return kResultFalse;
    normalized = normalizedOfRecord(*record, plain);
    return kResultOk;
}

ParamValue AM_VST3_Processor::normalizedParamToPlain(ParamID id, ParamValue normalized) {
    const ControllerCall call(*this, "normalizedParamToPlain", true);
    if (!call) return 0.0;
    // The product isn't rounded: with 5 entries 0.5 gives 2.0, but 0.6 gives 2.4.
    if (isProgramId(id)) return std::min(normalized, 1.0) * (programCount() - 1);
    // Unlike programs, mapping values come back as whole 7-bit steps, the form in which midiMap
    // stores them.
    if (isMidiMapId(id)) return round127(normalized);
    const ::ParameterInfo* record = publishedRecord(id);
    return record != nullptr ? plainOfRecord(*record, normalized) : 0.0;
}

ParamValue AM_VST3_Processor::plainParamToNormalized(ParamID id, ParamValue plain) {
    const ControllerCall call(*this, "plainParamToNormalized", true);
    if (!call) return 0.0;
    // Again at least 1, for the case of a single entry.
    if (isProgramId(id)) return plain / std::max(1, programCount() - 1);
    if (isMidiMapId(id)) return plain / 127.0;
    const ::ParameterInfo* record = publishedRecord(id);
    return record != nullptr ? normalizedOfRecord(*record, plain) : 0.0;
}

ParamValue AM_VST3_Processor::getParamNormalized(ParamID id) {
    const ControllerCall call(*this, "getParamNormalized", true);
    if (!call) return 0.0;
    // The process call can switch the program on the audio thread, so the index is read
    // atomically.
    if (isProgramId(id)) return normalizedOfProgram(currentProgram.load(std::memory_order_relaxed));
    // The subtraction is a valid index only because isMidiMapId has already confirmed the range.
    if (isMidiMapId(id)) return midiMap[id - kMidiMapBase].load(std::memory_order_relaxed) / 127.0;
    const ::ParameterInfo* record = publishedRecord(id);
    if (record == nullptr) return 0.0;
    return normalizedOfRecord(*record, engine->getParameterValue(static_cast<std::int32_t>(id), true));
}

// Takes a value from the host outside the process call. Published parameters pass the echo check
// first; program and mapping ids are handled before it.
tresult AM_VST3_Processor::setParamNormalized(ParamID id, ParamValue value) {
    const ControllerCall call(*this, "setParamNormalized", true);
    if (!call) return kNotInitialized;
    // Stops NaN and infinity before they reach the engine, since plainOfRecord would pass them on.
    if (!std::isfinite(value)) {
        AM_printMessage("VST3 setParamNormalized refused a value that is no number for %d",
                        static_cast<int>(id));
        return kInvalidArgument;
    }
    if (isProgramId(id)) {
        const std::int32_t program = programOfNormalized(value);
        // Setting the program that is already current must not load it again, which would discard
        // edits made to the sound since.
        if (program == currentProgram.load(std::memory_order_relaxed)) return kResultOk;
        currentProgram.store(program, std::memory_order_relaxed);
        // The entry for no program loads nothing: the sound stays.
        if (program != noProgram() && engine->setMidiProgram(program) && view != nullptr &&
            view->isAttached())
            view->getEditor().showHostPreset(*view);
        return kResultOk;
    }
    if (isMidiMapId(id)) {
        // Offset 0, as there is no block to place the event in; false keeps the call from raising
        // a restart flag.
        applyMidiMapping(id, value, 0, false);
        return kResultOk;
    }
    const ::ParameterInfo* record = publishedRecord(id);
    if (record == nullptr) return kInvalidArgument;
    // The echo check works on internal indexes, hence record->ParamID here and the published id in
    // the engine call below.
    if (isEchoOfOwnChange(static_cast<std::int32_t>(record->ParamID), value)) return kResultOk;
    engine->setParameterValue(static_cast<std::int32_t>(id),
                              static_cast<float>(plainOfRecord(*record, value)), true);
    return kResultOk;
}

// ---------------------------------------------------------------- MIDI mapping

tresult AM_VST3_Processor::getMidiControllerAssignment(int32, int16 channel, CtrlNumber controller,
                                                       ParamID& id) {
    // Every controller of every channel has a parameter of its own; the process call turns it back
    // into MIDI. Ids beyond the mapping (program change, 130) are reported there as bad ones.
    id = kMidiMapBase + static_cast<ParamID>(static_cast<int32>(controller) * kMidiChannels + channel);
    // applyMidiMapping undoes this sum by division and remainder: controller 7 on channel 2 (from
    // 0) is kMidiMapBase + 7 * kMidiChannels + 2.
    return kResultOk;
}

// ---------------------------------------------------------------- units and the program list

int32 AM_VST3_Processor::getUnitCount() {
    const ControllerCall call(*this, "getUnitCount", true);
    // The root unit is there even when the engine isn't.
    if (!call) return 1;
    return engine->getNumModules() + 1;
}

// Unit 0 is the root and carries the program list; unit n stands for module n - 1 and hangs
// directly below the root.
tresult AM_VST3_Processor::getUnitInfo(int32 unitIndex, UnitInfo& info) {
    const ControllerCall call(*this, "getUnitInfo", true);
    if (!call) return kNotInitialized;
    info = UnitInfo{};
    if (unitIndex == 0) {
        info.id = kRootUnitId;
        info.parentUnitId = kNoParentUnitId;
        info.programListId = 0;
        AM_VST3_Text::toUtf16("Root", info.name, 128);
        return kResultOk;
    }
    if (unitIndex < 0) return kInvalidArgument;
    const AM_ModuleInfo* module = engine->getModuleInfo(unitIndex - 1);
    if (module == nullptr) return kInvalidArgument;
    info.id = unitIndex;
    info.parentUnitId = kRootUnitId;
    info.programListId = kNoProgramListId;
    // One byte longer than the field and zeroed, so a name that fills longName without a
    // terminator still ends.
    char name[sizeof module->longName + 1] = {};
    std::memcpy(name, module->longName, sizeof module->longName);
    AM_VST3_Text::toUtf16(name, info.name, 128);
    return kResultOk;
}

int32 AM_VST3_Processor::getProgramListCount() {
    const ControllerCall call(*this, "getProgramListCount", false);
    // Answered whether or not the call succeeded, because programsOff alone decides it.
    return programsOff ? 0 : 1;
}

tresult AM_VST3_Processor::getProgramListInfo(int32 listIndex, ProgramListInfo& info) {
    const ControllerCall call(*this, "getProgramListInfo", false);
    if (programsOff) return kNotImplemented;
    if (listIndex != 0) return kInvalidArgument;
    info = ProgramListInfo{};
    info.id = 0;
    AM_VST3_Text::toUtf16("program", info.name, 128);
    // Works without an engine too, as programCount then gives 1.
    info.programCount = programCount();
    return kResultOk;
}

tresult AM_VST3_Processor::getProgramName(ProgramListID, int32 programIndex, String128 name) {
    const ControllerCall call(*this, "getProgramName", false);
    if (!call) return kResultFalse;
    if (programsOff) return kNotImplemented;
    if (name == nullptr) return kInvalidArgument;
    // The index isn't checked here; programName has a fallback text for one it doesn't know.
    AM_VST3_Text::toUtf16(programName(programIndex).c_str(), name, 128);
    return kResultOk;
}

// Selects the first program with the loaded preset's name and reports it to the host. State is
// changed under the lock, the host is called after it is released.
void AM_VST3_Processor::presetLoadedInEditor(const char* name) {
    IComponentHandler* handler = nullptr;
    double normalized = 0.0;
    std::int32_t program = 0;
    {
        // The editor's call (GUI thread), not the host's: no timer pump from inside its event.
        const std::lock_guard<std::recursive_mutex> lock(controllerMutex);
        if (!engine || programsOff || engine->getMidiProgramCount() == 0) return;
        const std::int32_t none = noProgram();
        // Without a match the loop stops at none, so a preset outside the list selects the "no
        // program" entry.
        while (program < none && programName(program) != name)
            ++program;
        currentProgram.store(program, std::memory_order_relaxed);
        normalized = normalizedOfProgram(program);
        // currentProgram is stored by now, so getParamNormalized gives the new program even when
        // no handler is there to be told.
        if ((handler = componentHandler) == nullptr) return;
        // Holds the handler across the unlocked part, where componentHandler may be replaced; the
        // release at the end matches it.
        handler->addRef();
    }
    // Without the controller lock: the host may hold its own while it waits for ours. Hosts follow
    // the program parameter either from the edit or from the list's notice (Ardour takes only that).
    handler->beginEdit(kProgramId);
    handler->performEdit(kProgramId, normalized);
    handler->endEdit(kProgramId);
    IUnitHandler* units = nullptr;
    // The unit handler is an optional interface, and a successful query hands over a reference
    // that has to be released.
    if (handler->queryInterface(IUnitHandler::iid.bytes, reinterpret_cast<void**>(&units)) == kResultOk &&
        units != nullptr) {
        units->notifyProgramListChange(0, program);
        units->release();
    }
    handler->release();
}

// Tries the "no program" entry, then the engine's program, then the current sound, and ends with a
// numbered text, so the result is never an error.
std::string AM_VST3_Processor::programName(std::int32_t programIndex) const {
    if (engine) {
        if (programIndex == noProgram()) return kNoProgramName;
        if (const AM_MidiProgram* program = engine->findMidiProgram(programIndex)) return program->name;
        // Without programs the one entry is the current sound.
        if (programIndex == 0 && engine->getMidiProgramCount() == 0) {
            char current[64] = {};
            engine->getPresetName(current, sizeof current);
            return current;
        }
    }
    // Reached without an engine or with an unknown index; 7 gives "Program 7".
    return "Program " + std::to_string(programIndex);
}

tresult AM_VST3_Processor::selectUnit(UnitID unitId) {
    // Only the root can be selected, although getUnitInfo also lists the modules.
    return unitId == 0 ? kResultOk : kInvalidArgument;
}

// Every bus belongs to the root unit.
tresult AM_VST3_Processor::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID& unitId) {
    unitId = 0;
    return kResultOk;
}
