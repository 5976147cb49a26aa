// The product's engine root: building the module tree and the effect grid, engaging the effects, the
// parameter policy for modulation sources, the default state and per-note host modulation.
#include "engineroot/Korvane_AudioMan.h"

#include "engine/AM_GridCircuit.h"
#include "engine/AM_MainLoopCircuit.h"
#include "engine/AM_ParaModPool.h"
#include "engine/AM_PluginDefinition.h"
#include "engineroot/Korvane_ModulationMenu.h"
#include "engineroot/Korvane_ModuleSet.h"
#include "engineroot/Korvane_ParameterUnits.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_STD_Print.h"
#include "params/AM_ParaMan.h"
#include "params/ParameterInfo.h"

#include <cstdio>
#include <cstring>

// The base class receives the channel count, and the identity is filled in afterwards in the body.
// The module set pointer is only stored, and it may be null.
Korvane_AudioMan::Korvane_AudioMan(std::int32_t id, const Korvane_ModuleSet* modules)
    : AM_AudioMan(nullptr, kInternalChannels), moduleSet(modules) {
    // The id must be set before the first isProduct() call, which compares pluginId with
    // kPluginId; otherwise the product branch below would be decided on the wrong id.
    setPluginId(id);
    description.component = "Korvane";
    description.maker = "tavr";
    if (isProduct()) {
        const PluginVersion version(kVersion);
        char versionText[16];
        // Both snprintf calls are bounded by their target arrays, so a long version text is cut
        // instead of running past the end; versionText holds 15 characters plus the terminator.
        std::snprintf(versionText, sizeof versionText, "%d.%d.%d", version.major, version.minor,
                      version.patch);
        std::snprintf(description.pluginName, sizeof description.pluginName, "Korvane %s", versionText);
        description.product = "Korvane";
        description.version = kVersion;
        matrixSlots = 0;
        // Each product engine passes the same function here, so creating a second instance leaves
        // the installed lookup unchanged.
        Korvane_installModulationMenu();
    }
}

// Neither raw pointer is deleted here; deleting effectGrid would free a module that the tree still
// owns.
Korvane_AudioMan::~Korvane_AudioMan() = default;

// ---------------------------------------------------------------- the module tree

void Korvane_AudioMan::createModules() {
    if (!isProduct()) return;
    // Steps 1-12 (ParaMods, the voice circuit and its modules, sequencer, oscilloscope) and 14
    // (the effects) are the module set's; the grid between them is the engine's own.
    if (moduleSet) moduleSet->createVoiceModules(*this);
    createEffectGrid(); // 13. "FXGrid: FXGrid"
    // createEffects() takes the grid by reference, so the grid has to be built first.
    if (moduleSet && effectGrid) moduleSet->createEffects(*this, *effectGrid);
}

void Korvane_AudioMan::createEffectGrid() {
    // The tree takes over the raw pointer through addModule(); effectGrid stays behind as a plain
    // shortcut for engage() and getEffectGrid().
    effectGrid = new AM_GridCircuit(this, this);
    addModule(effectGrid);
    effectGrid->markLoaded();
}

void Korvane_AudioMan::engage() {
    AM_AudioMan::engage();
    // The grid exists only after createModules() has run for the product id, so any other engine
    // stops after the base class's work.
    if (!effectGrid) return;
    // The effects sit in column 0, switched off; a later state or the editor decides which run.
    effectGrid->clearGrid();
    // The position in this list is the grid row: Dist1 goes to row 0 and Delay1 to row 2. An
    // effect that isn't in the tree leaves its row empty and doesn't move the others up.
    const char* const effects[] = {"Dist1", "SpRev1", "Delay1", "Phase1"};
    for (std::int32_t row = 0; row < 4; ++row) {
        const std::int32_t module = findModuleId(effects[row]);
        if (module >= 0) effectGrid->setCell(0, row, module, 0, 0, 0);
    }
}

// ---------------------------------------------------------------- parameter policy

namespace {

struct ModuleParameter {
    const char* module;
    const char* parameter;
};

// Fixed modulation sources: minimum, maximum and default all the named source.
struct FixedSource {
    ModuleParameter target;
    const char* source;
    // Printed when the target parameter is missing; adjustParameters() then stops.
    const char* missing;
};
constexpr FixedSource kFixedSources[] = {
    {{"PhsIV", "StkSrc"}, "StackVoice", "Couldn't find RandSrc object"},
    {{"PhsIV", "AltSrc"}, "Alternate", "Couldn't find RandSrc object"},
    {{"PhsIV", "RandSrc"}, "Random", "Couldn't find RandSrc object"},
    {{"PhsIV", "MM1Src"}, "MMap1", "Couldn't find MapSrc object1"},
    {{"PhsIV", "MM2Src"}, "MMap2", "Couldn't find MapSrc object2"},
    {{"PhsIV", "Rp1Src"}, "Ramp1", "Couldn't find MapSrc object3"},
    {{"PhsIV", "Rp2Src"}, "Ramp2", "Couldn't find MapSrc object4"},
};

// Source selectors limited to the sources up to "CV2".
struct RangedSource {
    ModuleParameter target;
    const char* missing;
};
// The end of each message tells the entries apart: "objecta" stands for MSrc of MMap2, for
// example.
constexpr RangedSource kRangedSources[] = {
    {{"LFO1", "DMS1"}, "Couldn't find MapSrc object5"},  {{"LFO2", "DMS1"}, "Couldn't find MapSrc object6"},
    {{"LFO1", "FMS1"}, "Couldn't find MapSrc object7"},  {{"LFO2", "FMS1"}, "Couldn't find MapSrc object8"},
    {{"MMap1", "MSrc"}, "Couldn't find MapSrc object9"}, {{"MMap2", "MSrc"}, "Couldn't find MapSrc objecta"},
    {{"ENV1", "RMSrc"}, "Couldn't find MapSrc objectb"}, {{"ENV2", "RMSrc"}, "Couldn't find MapSrc objectc"},
    {{"ENV3", "RMSrc"}, "Couldn't find MapSrc objectd"}, {{"ENV4", "RMSrc"}, "Couldn't find MapSrc objecte"},
    {{"ENV1", "LMSrc"}, "Couldn't find MapSrc objectf"}, {{"ENV2", "LMSrc"}, "Couldn't find MapSrc objectg"},
    {{"ENV3", "LMSrc"}, "Couldn't find MapSrc objecth"}, {{"ENV4", "LMSrc"}, "Couldn't find MapSrc objecti"},
};

// This list and kHiddenSecond get the same hideParameter() treatment; they differ only in being
// applied before and after the PanDpt renaming.
constexpr ModuleParameter kHiddenFirst[] = {{"ENV1", "CRate"},  {"ENV2", "CRate"}, {"ENV3", "CRate"},
                                            {"ENV4", "CRate"},  {"VCA1", "Pan"},   {"VCA2", "Pan"},
                                            {"VCA1", "ModDpt"}, {"VCA2", "ModDpt"}};

constexpr ModuleParameter kHiddenSecond[] = {
    {"VCA2", "AttS"},    {"Filt1", "DCBlk"},  {"Filt2", "DCBlk"},  {"Filt3", "DCBlk"}, {"Filt4", "DCBlk"},
    {"Filt3", "ResSrc"}, {"Filt4", "ResSrc"}, {"Delay1", "Difus"}, {"LFO1", "Swing"},  {"LFO2", "Swing"}};

constexpr ModuleParameter kNotLearnable[] = {
    {"PCore", "SBase"}, {"PCore", "Swing"},   {"VCC", "ContEn"},   {"ENV1", "Attr"},    {"ENV1", "Lag"},
    {"ENV2", "Attr"},   {"ENV2", "Lag"},      {"ENV3", "Attr"},    {"ENV3", "Lag"},     {"ENV4", "Attr"},
    {"ENV4", "Lag"},    {"PhsIV", "FiltSat"}, {"PhsIV", "FiltHP"}, {"PhsIV", "FiltPr"}, {"PhsIV", "FTTmp"},
    {"PhsIV", "Qly"},   {"VCA1", "ModSrc"},   {"VCA2", "ModSrc"},  {"Scope1", "Mode"},  {"Scope1", "Inp"},
    {"Scope1", "cs1"},  {"Scope1", "cs2"},    {"Scope1", "pc"},    {"Scope1", "Mod"},   {"Scope1", "frq"},
    {"Scope1", "scl"}};

// Applied last in adjustParameters(), after markHostModulation() has done its marking.
constexpr ModuleParameter kNotHostModulated[] = {{"VCC", "Porta"}, {"VCC", "Porta2"}, {"VCC", "PRange"}};

constexpr std::uint32_t kMultipleRevision = 3653;

} // namespace

// Edits the collected ParameterInfo entries in place, so the table must already exist. The steps
// run in a fixed order, and a parameter missing from the source tables or the PanDpt renaming ends
// the whole method: everything after that point, including units and host modulation, is then not
// applied.
void Korvane_AudioMan::adjustParameters() {
    if (!isProduct()) return;
    hideParameter("VCC", "QtzKeys");

    for (const FixedSource& fixed : kFixedSources) {
        ParameterInfo* p = findParameter(fixed.target.module, fixed.target.parameter);
        if (!p) {
            AM_printMessage("%s", fixed.missing);
            return;
        }
        // The range fields are floats, so the source index is converted. With minimum, maximum and
        // default all equal, the parameter has just one legal value.
        const float source = static_cast<float>(findModSource(fixed.source));
        p->minValue = p->maxValue = p->defaultValue = source;
    }

    // The limit is looked up by name, so it follows the position of "CV2" in the source list. It
    // becomes the maximum and is therefore still selectable itself.
    const float lastSource = static_cast<float>(findModSource("CV2"));
    for (const RangedSource& ranged : kRangedSources) {
        ParameterInfo* p = findParameter(ranged.target.module, ranged.target.parameter);
        if (!p) {
            AM_printMessage("%s", ranged.missing);
            return;
        }
        p->maxValue = lastSource;
        if (std::strcmp(ranged.target.module, "LFO1") == 0 &&
            std::strcmp(ranged.target.parameter, "FMS1") == 0) {
            ParameterInfo* depth = findParameter("LFO1", "DMD1");
            if (!depth) {
                AM_printMessage("%s", ranged.missing);
                return;
            }
            depth->defaultValue = 0.0f;
        }
    }

    for (const ModuleParameter& hidden : kHiddenFirst)
        hideParameter(hidden.module, hidden.parameter);

    const char* const panMissing[] = {"Couldn't find MapSrc objectj", "Couldn't find MapSrc objectk"};
    const char* const mixers[] = {"VCA1", "VCA2"};
    for (int i = 0; i < 2; ++i) {
        ParameterInfo* p = findParameter(mixers[i], "PanDpt");
        if (!p) {
            AM_printMessage("%s", panMissing[i]);
            return;
        }
        // strncpy is given one byte less than the array and never touches the last one; clearing
        // the array first guarantees the terminator and removes the rest of a longer old name.
        std::memset(p->longName, 0, sizeof p->longName);
        std::strncpy(p->longName, "Pan/Mod", sizeof p->longName - 1);
    }

    for (const ModuleParameter& hidden : kHiddenSecond)
        hideParameter(hidden.module, hidden.parameter);

    // Covers Multi1 to Multi4 with five inputs each, 20 calls in all, passing the same revision
    // number every time.
    for (int m = 1; m <= 4; ++m) {
        const std::string multiple = "Multi" + std::to_string(m);
        for (const char* input : {"In1A", "In1B", "InRM", "In2A", "In2B"})
            makeAutomatable(multiple.c_str(), input, kMultipleRevision);
    }

    for (const ModuleParameter& p : kNotLearnable)
        hideParameterFromMIDILearn(p.module, p.parameter);
    Korvane_ParameterUnits::apply(*this);
    // Marking comes before the exclusions below; in the opposite order it could mark the three VCC
    // parameters again.
    markHostModulation();
    for (const ModuleParameter& p : kNotHostModulated)
        hideParameterFromHostModulation(p.module, p.parameter);
}

// ---------------------------------------------------------------- state

void Korvane_AudioMan::initState() {
    // The modules and their parameters must be in place by now, because buildDefaultState() reads
    // complex values from them and writes empty records for what it can't find.
    if (!isProduct()) return;
    const std::string state = buildDefaultState();
    setStateInfo(state.data(), static_cast<std::int32_t>(state.size()), 1);
}

// ---------------------------------------------------------------- per-note modulation

void Korvane_AudioMan::modulateParameter(std::int32_t parameter, float value, float /*unused*/,
                                         std::int16_t channel, std::int16_t key, std::int32_t sampleOffset) {
    // The pool is reached through the main loop circuit, and either can be absent, as can the
    // context; the modulation is then dropped silently.
    AM_MainLoopCircuit* main = getMainLoopCircuit();
    AM_ParaModPool* pool = main ? main->getModulatorRegistry().pool : nullptr;
    const AM_ProcessContext* context = getCircuitContext();
    if (!pool || !context) return;
    // The counter advances in units of 16 samples, so the offset is divided down to whole units:
    // offsets 0 to 15 add nothing, and 40 adds 2.
    const std::int64_t time = context->unitCounter + sampleOffset / 16;
    // A rebuild is requested only when the pool returns true, so other calls cause no extra work.
    if (pool->setModulation(parameter, channel, key, value, time)) requestModulationRebuild();
}
