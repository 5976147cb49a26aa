// The VST2 parameters (host index below 10000 published, from 10000 internal + 10000) and the one
// program with its name.
#include "engine/AM_InstanceRecs.h"
#include "engineroot/Korvane_AudioMan.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_NameSlot.h"
#include "params/AM_ParameterText.h"
#include "params/ParameterInfo.h"
#include "plugin/vst2/AM_VST_base.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The parameter texts hosts show: at most 23 characters and the zero.
constexpr std::size_t kParameterText = 24;

} // namespace

const ParameterInfo* AM_VST_base::recordOfHostIndex(VstInt32 index) {
    if (!engine || index < 0) return nullptr;
    return index < kInternalBase ? engine->getParameterInfo(index, true)
                                 : engine->getParameterInfo(index - kInternalBase, false);
}

void AM_VST_base::setParameter(VstInt32 index, float value) {
    const ParameterInfo* info = recordOfHostIndex(index);
    if (info == nullptr) return;
    double plain =
        info->minValue + static_cast<double>(value) * (static_cast<double>(info->maxValue) - info->minValue);
    const std::uint32_t kind = info->kind();
    if (kind == AM_ParamKind::kInteger || kind == AM_ParamKind::kReference) plain = std::floor(plain + 0.5);
    engine->setParameterValue(static_cast<std::int32_t>(info->ParamID), static_cast<float>(plain), false);
}

float AM_VST_base::getParameter(VstInt32 index) {
    const ParameterInfo* info = recordOfHostIndex(index);
    if (info == nullptr) return 0.0f;
    // A fixed range has no position: 0, not its plain value.
    if (info->maxValue == info->minValue) return 0.0f;
    const double plain = engine->getParameterValue(static_cast<std::int32_t>(info->ParamID), false);
    const double normalized =
        (plain - info->minValue) / (static_cast<double>(info->maxValue) - info->minValue);
    return std::isfinite(normalized) ? static_cast<float>(normalized) : 0.0f;
}

void AM_VST_base::getParameterName(VstInt32 index, char* text) {
    const ParameterInfo* info = recordOfHostIndex(index);
    if (info == nullptr) {
        std::snprintf(text, kParameterText, "%s", engine ? "" : "empty");
        return;
    }
    const AM_ModuleInfo* module = engine->getModuleInfo(info->moduleIndex);
    const char* moduleName = module != nullptr ? module->shortName : "";
    char name[128];
    std::snprintf(name, sizeof name, "%s: %s", moduleName, info->longName);
    if (std::strlen(name) > 23) std::snprintf(name, sizeof name, "%s: %s", moduleName, info->shortName);
    // Cut to the host's field (a bounded copy: snprintf would warn of the cut it is asked for).
    const std::size_t n = std::min(std::strlen(name), kParameterText - 1);
    std::memcpy(text, name, n);
    text[n] = '\0';
}

void AM_VST_base::getParameterLabel(VstInt32 index, char* label) {
    if (!engine) {
        label[0] = 0;
        return;
    }
    const ParameterInfo* info = recordOfHostIndex(index);
    if (info == nullptr) {
        AM_printMessage("%s",
                        "Warning: AM_VST_base::getParameterLabel paramInfo is null. That's unexpected!");
        std::snprintf(label, kParameterText, "%s", "unit");
        return;
    }
    // The parameter's own unit, never one guessed from its range (a 0..100 count is no percentage);
    // with its value's text, the unit that text shows ("kHz" from 1000 Hz on).
    if (AM_ParameterText::hasUnit(*info)) {
        char number[kParameterText];
        unitText(*info, number, label);
        return;
    }
    std::snprintf(label, kParameterText, "%s", info->unit);
}

void AM_VST_base::getParameterDisplay(VstInt32 index, char* text) {
    const ParameterInfo* info = recordOfHostIndex(index);
    if (info == nullptr) {
        std::snprintf(text, kParameterText, "%s", engine ? "" : "empty");
        return;
    }
    const std::int32_t internal = static_cast<std::int32_t>(info->ParamID);
    const float plain = engine->getParameterValue(internal, false);
    if (info->kind() == AM_ParamKind::kInteger) {
        const AM_NameSlot* names = nullptr;
        const std::int32_t count = engine->getParameterValueNames(internal, names, false);
        const double at = std::floor(static_cast<double>(plain) - info->minValue + 0.5);
        if (names != nullptr && count > 0 && at >= 0.0 && at < count) {
            std::snprintf(text, kParameterText, "%s", names[static_cast<std::int32_t>(at)]);
            return;
        }
    }
    if (AM_ParameterText::hasUnit(*info)) {
        char unit[kParameterText];
        unitText(*info, text, unit);
        return;
    }
    std::snprintf(text, kParameterText, "%.2f", static_cast<double>(plain));
}

// The text every format shows for the current value, split into its number and its unit ("440" and
// "Hz" for a cutoff held as a pitch); a text that does not start with a number stays whole ("Snap 2").
void AM_VST_base::unitText(const ParameterInfo& info, char* number, char* unit) {
    const float plain = engine->getParameterValue(static_cast<std::int32_t>(info.ParamID), false);
    char whole[64] = {};
    AM_ParameterText::format(info, plain, whole, sizeof whole);
    std::size_t end = whole[0] == '-' || whole[0] == '+' ? 1 : 0;
    const std::size_t digits = end;
    while (std::isdigit(static_cast<unsigned char>(whole[end])) || whole[end] == '.')
        ++end;
    // A note value ("1/4") is one word, as is a text that does not start with a number.
    if (end == digits || whole[end] == '/') end = std::strlen(whole);
    std::snprintf(number, kParameterText, "%.*s", static_cast<int>(end), whole);
    const char* rest = whole + end;
    while (*rest == ' ')
        ++rest;
    std::snprintf(unit, kParameterText, "%s", rest);
}

// ---------------------------------------------------------------- the program

// Choosing another program in the host's list loads it; the same one again keeps the sound, so a
// host that sets the program before restoring a chunk loses nothing.
void AM_VST_base::setProgram(VstInt32 program) {
    if (program == curProgram) return;
    curProgram = program;
    char name[64] = {};
    if (!engine || !engine->setMidiProgram(program, name)) return;
    applyProgramName(name);
    onProgramLoaded();
}

void AM_VST_base::applyProgramName(const char* name) {
    std::snprintf(programName, sizeof programName, "%.63s", name);
    updateDisplay();
}

void AM_VST_base::setProgramName(char* name) {
    // The host's text may be unterminated: read no more than a name can hold.
    char incoming[256];
    std::snprintf(incoming, sizeof incoming, "%.*s", 255, name);
    if (std::strncmp(incoming, programName, 63) == 0 && std::strlen(incoming) <= 63) return;
    applyProgramName(incoming);
}

void AM_VST_base::getProgramName(char* name) {
    showProgramName(programName, name);
}

// A host's buffer for a name holds 24 bytes: longer names end in "...".
void AM_VST_base::showProgramName(const char* stored, char* name) {
    const std::size_t length = strnlen(stored, 63);
    if (length < kVstMaxProgNameLen) {
        std::memcpy(name, stored, length);
        name[length] = 0;
    } else {
        // 20 characters, "..." and the zero: 24 bytes.
        std::memcpy(name, stored, 20);
        std::memcpy(name + 20, "...", 4);
    }
    if (engine && std::strcmp(engine->getHostName(), "Tracktion") == 0)
        for (char* p = name; *p != 0; ++p)
            if (static_cast<unsigned char>(*p) == 0xAB) *p = '_';
}

bool AM_VST_base::getProgramNameIndexed(VstInt32, VstInt32 index, char* text) {
    // The list the host shows: each program's own name; without programs, the current sound.
    const AM_MidiProgram* program = engine ? engine->findMidiProgram(index) : nullptr;
    if (program == nullptr) {
        getProgramName(text);
        return true;
    }
    showProgramName(program->name.c_str(), text);
    return true;
}
