// The VST3 controller side: the parameter list, value texts and conversions, the MIDI mapping,
// units and the program list.
#include "Vst3TestHost.h"
#include "engine/KorvaneRig.h"
#include "engineroot/Korvane_AudioMan.h"
#include "params/AM_ParameterText.h"
#include "params/ParameterInfo.h"
#include "plugin/vst3/AM_VST3_ViewInterface.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

using namespace vtest;

namespace {

// The number n that the list tests build on: mapping entries start at index n, and the program
// parameter, where there is one, sits at n + 2080.
std::int32_t publishedCount(Instance& p) {
    return p.object().getEngine()->getNumParameters(true);
}

// The first published parameter of that kind with a non-empty range; -1 when none.
std::int32_t firstPublished(Instance& p, std::uint32_t kind) {
    Korvane_AudioMan* engine = p.object().getEngine();
    for (std::int32_t i = 0; i < engine->getNumParameters(true); ++i) {
        const ::ParameterInfo* info = engine->getParameterInfo(i, true);
        // With an empty range every normalized value would mean the same plain value, and the text
        // round trip could not find 0.25 again.
        if (info != nullptr && info->kind() == kind && info->maxValue > info->minValue) return i;
    }
    return -1;
}

// The order is that of the bank the tests expect, so the entry at index i is program i and carries
// a transposition of i + 1.
const char* const kProgramNames[] = {"Acid", "Deep", "Warm"};

// Three presets, transposed by 1, 2 and 3: "Acid" and "Deep" in Bass, "Warm" in Pad.
void writeTransposedPresets(const ktest::KorvaneDataFolder& folder) {
    // This instance only produces the preset texts. It is gone when the function returns, before
    // the tests make the instance that lists the files.
    Instance maker;
    Korvane_AudioMan& engine = *maker.object().getEngine();
    // This is the engine's own index, not a published one, so it must not be used as a ParamID.
    const std::int32_t transpose = engine.getParameter("VCC", "Trsp");
    for (int i = 0; i < 3; ++i) {
        engine.setParameterValue(transpose, static_cast<float>(i + 1), false);
        std::int32_t length = 0;
        // The length comes back through the first argument, and the file is written with exactly
        // that many characters.
        const char* text = engine.getStateInfo(&length, 0, nullptr);
        ktest::writeFile(folder.presets() / (i < 2 ? "Bass" : "Pad") /
                             (std::string(kProgramNames[i]) + ".vkp"),
                         std::string(text, static_cast<std::size_t>(length)));
    }
}

// The program list as the controller describes it (programCount 0 when it cannot).
ProgramListInfo programListOf(Instance& p) {
    // Zeroed first, so a controller without IUnitInfo yields a programCount of 0.
    ProgramListInfo list{};
    IUnitInfo* units = nullptr;
    if (p.controller->queryInterface(IUnitInfo::iid.bytes, reinterpret_cast<void**>(&units)) != kResultOk)
        return list;
    // A refused call may have left fields half filled, so the list is zeroed again.
    if (units->getProgramListInfo(0, list) != kResultOk) list = ProgramListInfo{};
    units->release();
    return list;
}

// A component handler that also takes the program list's notices and shows what Ardour's preset
// box shows then: the entry that the program parameter, read as a float, falls on (value times
// entries - 1, truncated).
class PresetBoxHandler : public Handler, public IUnitHandler {
public:
    // Both references are kept without counting, so the controller and the units must outlive the
    // handler's use.
    PresetBoxHandler(IEditController& c, IUnitInfo& u) : controller(c), units(u) {}
    tresult queryInterface(const TUID queriedIid, void** obj) override {
        // The cast picks the IUnitHandler base of this object. With two interface bases the
        // addresses differ, and a plain this would hand out the wrong table of methods.
        if (IUnitHandler::iid.equals(queriedIid)) {
            *obj = static_cast<IUnitHandler*>(this);
            // No reference is added, since the count here is a constant.
            return kResultOk;
        }
        return Handler::queryInterface(queriedIid, obj);
    }
    // The handler lives on the test's stack, so a release must never delete it. One override
    // serves both bases.
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    tresult notifyUnitSelection(UnitID) override { return kResultOk; }
    // The value is read at the moment of the notice, so the controller must already hold the new
    // program when it notifies. A notice sent earlier would show the previous entry.
    tresult notifyProgramListChange(ProgramListID listId, int32) override {
        ProgramListInfo list{};
        if (units.getProgramListInfo(0, list) != kResultOk) return kResultFalse;
        const auto value = static_cast<float>(controller.getParamNormalized(AM_VST3_Processor::kProgramId));
        // With 4 entries, 1/3 times 3 gives 1, and a float a little too small would truncate to 0.
        // The lower bound of 1 keeps the factor positive for a list of one entry or none.
        const auto program =
            static_cast<int32>(value * static_cast<float>(std::max(1, list.programCount - 1)));
        String128 name{};
        // A failed lookup shows a text that matches no expected name, so it cannot pass for an
        // older result.
        shown = units.getProgramName(listId, program, name) == kResultOk ? utf8Of(name) : "?";
        return kResultOk;
    }
    // Stays until the first notice arrives, so a controller that never notifies fails at the first
    // step.
    std::string shown = "(default)";

private:
    IEditController& controller;
    IUnitInfo& units;
};

} // namespace

// Fixes index, id, title, steps and flags of the three groups in the list. Hosts store the ids in
// projects, so a shift in the mapping or program ids would break saved automation.
TEST(AM_VST3_Parameters, TheListIsPublishedThenMappingThenProgram) {
    Instance p;
    const int32 n = publishedCount(p);
    ASSERT_GT(n, 0);
    // 2081 is 130 controllers times 16 channels, 2080 mapping entries, plus the program parameter.
    EXPECT_EQ(p.controller->getParameterCount(), n + 2081);
    // A mapping id is 200000 + 16 * controller + channel, with the channel counted from 0 and
    // shown from 1: CC 7 on CH 3 is 16 * 7 + 2 = 114. Flag 16 is kIsHidden and 0x8000 is
    // kIsProgramChange.
    const struct {
        int32 index;
        ParamID id;
        const char* title;
        int32 steps, flags;
    } rows[] = {
        {n, 200000, "CC 0, CH 1", 127, 16},
        {n + 2079, 200000 + 2079, "CC 129, CH 16", 127, 16},
        {n + 16 * 7 + 2, 200000 + 16 * 7 + 2, "CC 7, CH 3", 127, 16},
        {n + 2080, 400001, "Program", 0, 0x8000}, // one step per program: without programs, one entry
    };
    for (const auto& row : rows) {
        Vst::ParameterInfo info{};
        ASSERT_EQ(p.controller->getParameterInfo(row.index, info), kResultOk) << row.title;
        EXPECT_EQ(info.id, row.id) << row.title;
        EXPECT_EQ(utf8Of(info.title), row.title);
        EXPECT_EQ(info.stepCount, row.steps) << row.title;
        EXPECT_EQ(info.flags, row.flags) << row.title;
    }
    Vst::ParameterInfo info{};
    ASSERT_EQ(p.controller->getParameterInfo(n + 2080, info), kResultOk);
    EXPECT_EQ(utf8Of(info.shortTitle), "PRG");
    // The last valid index is n + 2080, so this is the first one past the end.
    EXPECT_EQ(p.controller->getParameterInfo(n + 2081, info), kInvalidArgument);
    EXPECT_EQ(p.controller->getParameterInfo(-1, info), kInvalidArgument);

    ASSERT_EQ(p.controller->getParameterInfo(0, info), kResultOk);
    const ::ParameterInfo* record = p.object().getEngine()->getParameterInfo(0, true);
    EXPECT_EQ(info.id, static_cast<ParamID>(record->publishedIndex));
    EXPECT_EQ(utf8Of(info.title), record->longName);
    // Unit 0 is the root, so module 0 becomes unit 1.
    EXPECT_EQ(info.unitId, record->moduleIndex + 1);
    // Bit 0 is kCanAutomate. The other flags are left out of this comparison.
    EXPECT_EQ(info.flags & 1, (record->flags & AM_ParamFlag::kAutomatable) ? 1 : 0);

    // Under this host name the program parameter is dropped, which leaves the list one entry
    // shorter.
    Instance cubase(u"Cubase");
    EXPECT_EQ(cubase.controller->getParameterCount(), publishedCount(cubase) + 2080);
}

// Covers the three kinds of id in turn, since program, mapping and engine parameters each have
// their own rules for texts, rounding and empty input.
TEST(AM_VST3_Parameters, ValueTextsAndConversions) {
    Instance p;
    String128 text{};
    // Without programs the program parameter has its one entry, the current sound, shown by name
    // (the steps per program are in the program list test).
    ASSERT_EQ(p.controller->getParamStringByValue(400001, 1.0, text), kResultOk);
    char current[64] = {};
    p.object().getEngine()->getPresetName(current, sizeof current);
    // Without this check two empty names would compare equal and prove nothing.
    ASSERT_NE(current[0], 0);
    EXPECT_EQ(utf8Of(text), current);
    // 0.5 * 127 is 63.5, which must show as 64; truncation would give 63.
    ASSERT_EQ(p.controller->getParamStringByValue(200000 + 5, 0.5, text), kResultOk);
    EXPECT_EQ(utf8Of(text), "64");

    ParamValue value = -1.0;
    std::u16string sixtyFour = u"64";
    // The text is read as a controller value from 0 to 127, then divided by 127.
    ASSERT_EQ(p.controller->getParamValueByString(200000 + 64, sixtyFour.data(), value), kResultOk);
    EXPECT_DOUBLE_EQ(value, 64.0 / 127.0);
    char16_t empty[1] = {0};
    // A mapping parameter refuses an empty text, unlike the engine parameter further down, which
    // accepts it.
    EXPECT_EQ(p.controller->getParamValueByString(200000 + 64, empty, value), kInvalidArgument);

    // A list of one entry has no steps, so even 1.0 is plain value 0.
    EXPECT_DOUBLE_EQ(p.controller->normalizedParamToPlain(400001, 1.0), 0.0);
    EXPECT_DOUBLE_EQ(p.controller->normalizedParamToPlain(200000, 0.5), 64.0);
    EXPECT_DOUBLE_EQ(p.controller->plainParamToNormalized(200000, 127.0), 1.0);

    // A published index, which also serves as the ParamID in the calls below.
    const std::int32_t f = firstPublished(p, AM_ParamKind::kFloat);
    ASSERT_GE(f, 0);
    const ::ParameterInfo* record = p.object().getEngine()->getParameterInfo(f, true);
    ASSERT_EQ(p.controller->getParamStringByValue(static_cast<ParamID>(f), 0.25, text), kResultOk);
    // The parameter's own text, its unit with it.
    char expected[64];
    // The expected text is made from the plain value at a quarter of the range: for a range of 2
    // to 10 that would be 4.
    AM_ParameterText::format(*record, record->minValue + 0.25 * (record->maxValue - record->minValue),
                             expected, sizeof expected);
    EXPECT_EQ(utf8Of(text), expected);
    std::u16string typed = utf16Of(expected);
    // The shown text is typed back in, unit included, so the parser has to accept what the
    // formatter writes.
    ASSERT_EQ(p.controller->getParamValueByString(static_cast<ParamID>(f), typed.data(), value), kResultOk);
    // The text holds a limited number of digits, so the way back is only near 0.25.
    EXPECT_NEAR(value, 0.25, 0.01);
    // An empty text leaves the value alone.
    value = 0.7;
    // Success is reported although nothing is written: the 0.7 put in beforehand has to come back
    // untouched.
    ASSERT_EQ(p.controller->getParamValueByString(static_cast<ParamID>(f), empty, value), kResultOk);
    EXPECT_DOUBLE_EQ(value, 0.7);

    ASSERT_EQ(p.controller->setParamNormalized(static_cast<ParamID>(f), 0.25), kResultOk);
    EXPECT_NEAR(p.controller->getParamNormalized(static_cast<ParamID>(f)), 0.25, 1e-5);
    // This id lies between the engine's ids, which count up from 0, and the mapping ids from
    // 200000, so it belongs to no parameter.
    EXPECT_EQ(p.controller->setParamNormalized(99999, 0.5), kInvalidArgument);
    EXPECT_EQ(p.controller->getParamStringByValue(99999, 0.5, text), kInvalidArgument);
}

// Asks for the text of a value that was never set, so an answer built from the engine's current
// value would show the wrong name.
TEST(AM_VST3_Parameters, IntegerValueNamesFollowTheGivenValue) {
    Instance p;
    Korvane_AudioMan* engine = p.object().getEngine();
    for (std::int32_t i = 0; i < engine->getNumParameters(true); ++i) {
        const ::ParameterInfo* info = engine->getParameterInfo(i, true);
        const AM_NameSlot* names = nullptr;
        // A range below 1 has a single value, which could not tell the given value from the
        // current one.
        if (info == nullptr || info->kind() != AM_ParamKind::kInteger || info->maxValue - info->minValue < 1)
            continue;
        // Returns the number of names and points names at their table.
        const std::int32_t count = engine->getParameterValueNames(i, names, true);
        if (count < 2 || names == nullptr) continue;
        String128 text{};
        // The last value's name, whatever the current value is.
        ASSERT_EQ(p.controller->getParamStringByValue(static_cast<ParamID>(i), 1.0, text), kResultOk);
        // Names are counted from the minimum: a range of 2 to 5 has its last name at index 3.
        const std::int32_t last = static_cast<std::int32_t>(info->maxValue - info->minValue);
        // A table shorter than the range has no name for the last value, so there is nothing to
        // compare.
        if (last < count) {
            EXPECT_EQ(utf8Of(text), names[last]) << info->longName;
        }
        // The first suitable parameter decides the test; the skip below is reached only when none
        // was found.
        return;
    }
    GTEST_SKIP() << "no published integer parameter with value names";
}

// Asks IMidiMapping for ids and then sets one of them, so the mapping and the store behind it must
// agree on the same formula.
TEST(AM_VST3_Parameters, ControllersMapToTheirOwnIds) {
    Instance p;
    IMidiMapping* mapping = nullptr;
    ASSERT_EQ(p.controller->queryInterface(IMidiMapping::iid.bytes, reinterpret_cast<void**>(&mapping)),
              kResultOk);
    // Channel 3 with controller 1 gives 16 * 1 + 3 = 19. Controller 130 is still answered, with
    // 202080, one past the last id in the parameter list.
    const struct {
        int16 channel;
        int16 controller;
        ParamID id;
    } rows[] = {{3, 1, 200019}, {0, 0, 200000}, {15, 129, 202079}, {0, 128, 202048}, {0, 130, 202080}};
    for (const auto& row : rows) {
        // Reset for each row, so an id left by the row before cannot pass.
        ParamID id = 0;
        EXPECT_EQ(mapping->getMidiControllerAssignment(0, row.channel, row.controller, id), kResultOk);
        EXPECT_EQ(id, row.id);
    }
    mapping->release();
    // The slot in the map is the id less 200000, and the full normalized value is stored as 127.
    ASSERT_EQ(p.controller->setParamNormalized(200019, 1.0), kResultOk);
    EXPECT_EQ(p.object().getMidiMapValue(19), 127);
}

// Checks the unit tree and the list of an instance without presets, where one entry stands for the
// current sound.
TEST(AM_VST3_Parameters, UnitsAndTheProgramList) {
    Instance p;
    IUnitInfo* units = nullptr;
    ASSERT_EQ(p.controller->queryInterface(IUnitInfo::iid.bytes, reinterpret_cast<void**>(&units)),
              kResultOk);
    // One unit for each module, and the root.
    EXPECT_EQ(units->getUnitCount(), p.object().getEngine()->getNumModules() + 1);
    UnitInfo root{};
    ASSERT_EQ(units->getUnitInfo(0, root), kResultOk);
    EXPECT_EQ(utf8Of(root.name), "Root");
    EXPECT_EQ(root.parentUnitId, -1);
    // The root alone is tied to list 0; the first module's -1 below means it has no list.
    EXPECT_EQ(root.programListId, 0);
    UnitInfo first{};
    ASSERT_EQ(units->getUnitInfo(1, first), kResultOk);
    EXPECT_EQ(first.id, 1);
    EXPECT_EQ(first.parentUnitId, 0);
    EXPECT_EQ(first.programListId, -1);
    // Valid indices end at the count less one.
    EXPECT_EQ(units->getUnitInfo(units->getUnitCount(), first), kInvalidArgument);
    ProgramListInfo list{};
    ASSERT_EQ(units->getProgramListInfo(0, list), kResultOk);
    EXPECT_EQ(utf8Of(list.name), "program");
    EXPECT_EQ(list.programCount, 1); // no programs: the one entry is the current sound
    EXPECT_EQ(units->getProgramListInfo(1, list), kInvalidArgument);
    String128 name{};
    ASSERT_EQ(units->getProgramName(0, 0, name), kResultOk);
    EXPECT_EQ(utf8Of(name), "initialize");
    // An index past the one entry gets a made-up name, not an error.
    ASSERT_EQ(units->getProgramName(0, 5, name), kResultOk);
    EXPECT_EQ(utf8Of(name), "Program 5");
    EXPECT_EQ(units->selectUnit(0), kResultOk);
    EXPECT_EQ(units->selectUnit(3), kInvalidArgument);
    EXPECT_EQ(units->getProgramInfo(0, 0, "x", name), kNotImplemented);
    units->release();

    // With one entry every value of the program parameter is that entry.
    for (const double value : {0.0, 3.0 / 127.0, 1.0}) {
        // The value reads back as 0.0 whatever was set, because the controller reports the entry
        // chosen and not the raw number.
        ASSERT_EQ(p.controller->setParamNormalized(400001, value), kResultOk);
        EXPECT_EQ(p.object().getCurrentProgram(), 0) << value;
        EXPECT_DOUBLE_EQ(p.controller->getParamNormalized(400001), 0.0);
    }
}

// The shipped presets as the host's program list: named, in the order of the bank, one step of
// the program parameter each, and choosing one loads it; last, the entry for no program, which
// loads nothing.
TEST(AM_VST3_Parameters, TheProgramListNamesThePresetsAndTheProgramParameterLoadsThem) {
    // Declared before the instance, so it is destroyed after it and the files stay in place while
    // the instance may load them.
    ktest::KorvaneDataFolder folder;
    const char* const* names = kProgramNames;
    writeTransposedPresets(folder);
    Instance p;
    Korvane_AudioMan& engine = *p.object().getEngine();
    const std::int32_t transpose = engine.getParameter("VCC", "Trsp");
    IUnitInfo* units = nullptr;
    ASSERT_EQ(p.controller->queryInterface(IUnitInfo::iid.bytes, reinterpret_cast<void**>(&units)),
              kResultOk);
    ProgramListInfo list{};
    ASSERT_EQ(units->getProgramListInfo(0, list), kResultOk);
    EXPECT_EQ(list.programCount, 4);
    // The entry for no program comes last, so its index is the number of presets, here 3.
    const std::string entries[] = {names[0], names[1], names[2], AM_VST3_Processor::kNoProgramName};
    for (int i = 0; i < 4; ++i) {
        String128 name{};
        ASSERT_EQ(units->getProgramName(list.id, i, name), kResultOk);
        EXPECT_EQ(utf8Of(name), entries[i]);
    }
    units->release();
    const int32 n = publishedCount(p);
    Vst::ParameterInfo info{};
    ASSERT_EQ(p.controller->getParameterInfo(n + 2080, info), kResultOk);
    // Four entries lie three steps apart, so program k has the normalized value k / 3.
    EXPECT_EQ(info.stepCount, 3);

    // The order of the rows matters: the row for no program expects the 2.0 left by the row before
    // it. 0.26 * 3 is 0.78, which truncation would take to program 0, yet it has to choose program
    // 1.
    const struct {
        double normalized;
        std::int32_t program;
        float transpose;
    } cases[] = {{2.0 / 3.0, 2, 3.0f},
                 {1.0 / 3.0, 1, 2.0f},
                 {0.26, 1, 2.0f},
                 {1.0, 3, 2.0f}, // no program: the sound stays
                 {0.0, 0, 1.0f}};
    for (const auto& c : cases) {
        ASSERT_EQ(p.controller->setParamNormalized(400001, c.normalized), kResultOk);
        EXPECT_EQ(p.object().getCurrentProgram(), c.program) << c.normalized;
        EXPECT_FLOAT_EQ(engine.getParameterValue(transpose, false), c.transpose) << c.normalized;
        // The value read back is that of the entry, so 0.26 returns as 1/3.
        EXPECT_DOUBLE_EQ(p.controller->getParamNormalized(400001), c.program / 3.0);
        String128 text{};
        ASSERT_EQ(p.controller->getParamStringByValue(400001, c.normalized, text), kResultOk);
        EXPECT_EQ(utf8Of(text), entries[c.program]) << "the host shows the program's name";
    }
    ParamValue normalized = -1.0;
    // A number is taken as the program's index, counted from 0: 1 of 3 steps. The cast is there
    // because the interface takes a pointer to non-const text.
    ASSERT_EQ(p.controller->getParamValueByString(400001, const_cast<TChar*>(u"1"), normalized), kResultOk);
    EXPECT_DOUBLE_EQ(normalized, 1.0 / 3.0);
    const std::u16string warm = u"Warm";
    // A program's name is accepted as well; Warm is index 2, so 2/3.
    ASSERT_EQ(p.controller->getParamValueByString(400001, const_cast<TChar*>(warm.c_str()), normalized),
              kResultOk);
    EXPECT_DOUBLE_EQ(normalized, 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(p.controller->normalizedParamToPlain(400001, 1.0), 3.0);
    EXPECT_DOUBLE_EQ(p.controller->plainParamToNormalized(400001, 1.0), 1.0 / 3.0);
}

// A user preset takes the index after the last factory preset, ahead of the entry for no program,
// and loads through the program parameter like the others.
TEST(AM_VST3_Parameters, TheProgramListAlsoNamesTheUsersPresetsAfterTheFactoryOnes) {
    ktest::KorvaneDataFolder folder;
    writeTransposedPresets(folder);
    {
        Instance maker;
        Korvane_AudioMan& engine = *maker.object().getEngine();
        // No factory preset here uses 5, so reading 5 at the end can only mean the user's preset
        // was loaded.
        engine.setParameterValue(engine.getParameter("VCC", "Trsp"), 5.0f, false);
        std::int32_t length = 0;
        const char* text = engine.getStateInfo(&length, 0, nullptr);
        ktest::writeFile(folder.data() / "UserPresets" / "Korvane" / "Mine.vkp",
                         std::string(text, static_cast<std::size_t>(length)));
    }
    Instance p;
    IUnitInfo* units = nullptr;
    ASSERT_EQ(p.controller->queryInterface(IUnitInfo::iid.bytes, reinterpret_cast<void**>(&units)),
              kResultOk);
    ProgramListInfo list{};
    ASSERT_EQ(units->getProgramListInfo(0, list), kResultOk);
    // Three factory presets and one of the user's make four, and the last entry brings it to five.
    EXPECT_EQ(list.programCount, 5); // and the entry for no program
    String128 name{};
    ASSERT_EQ(units->getProgramName(list.id, 3, name), kResultOk);
    EXPECT_EQ(utf8Of(name), "Mine");
    ASSERT_EQ(units->getProgramName(list.id, 0, name), kResultOk);
    EXPECT_EQ(utf8Of(name), kProgramNames[0]);
    units->release();
    // Five entries have four steps, so index 3 is at 3/4.
    ASSERT_EQ(p.controller->setParamNormalized(AM_VST3_Processor::kProgramId, 3.0 / 4.0), kResultOk);
    Korvane_AudioMan& engine = *p.object().getEngine();
    EXPECT_FLOAT_EQ(engine.getParameterValue(engine.getParameter("VCC", "Trsp"), false), 5.0f);
}

// A load that starts in the editor has to reach the host as one complete edit of the program
// parameter, and the controller's own value has to follow.
TEST(AM_VST3_Parameters, APresetLoadedInTheEditorBecomesTheHostsCurrentProgram) {
    ktest::KorvaneDataFolder folder;
    writeTransposedPresets(folder);
    Instance p;
    Handler handler;
    p.controller->setComponentHandler(&handler);
    IPlugView* plugView = p.controller->createView("editor");
    ASSERT_NE(plugView, nullptr);
    AM_VST3_ViewInterface* view = p.object().getView();
    const ::ParameterInfo* file =
        view->getParameterInfo(p.object().getEngine()->getParameter("PCore", "PFile"), false);
    // What the editor's preset list does when the user loads "Deep".
    view->setStringParameter(file, "Deep.vkp");
    view->presetLoadedInEditor("Deep");
    std::vector<std::pair<char, double>> programEdits;
    // Edits of other parameters are left out, since the order checked is only that of the program
    // parameter.
    for (const Handler::Edit& e : handler.edits)
        if (e.id == AM_VST3_Processor::kProgramId) programEdits.emplace_back(e.what, e.value);
    // Begin, perform, end. Only the perform carries a value, 1/3 for index 1 of four entries; the
    // other two are recorded with 0.0.
    const std::vector<std::pair<char, double>> wanted = {{'b', 0.0}, {'p', 1.0 / 3.0}, {'e', 0.0}};
    EXPECT_EQ(programEdits, wanted);
    EXPECT_EQ(p.object().getCurrentProgram(), 1);
    EXPECT_DOUBLE_EQ(p.controller->getParamNormalized(AM_VST3_Processor::kProgramId), 1.0 / 3.0);
    // A preset that is no program makes the host's program the entry for none, not the last one.
    handler.edits.clear();
    view->presetLoadedInEditor("Not A Program");
    const std::vector<std::pair<char, double>> none = {{'b', 0.0}, {'p', 1.0}, {'e', 0.0}};
    programEdits.clear();
    for (const Handler::Edit& e : handler.edits)
        if (e.id == AM_VST3_Processor::kProgramId) programEdits.emplace_back(e.what, e.value);
    EXPECT_EQ(programEdits, none);
    // The entry for none is index 3, hence the 1.0 performed above.
    EXPECT_EQ(p.object().getCurrentProgram(), 3);
    plugView->release();
    // The handler was declared after the instance and is destroyed before it, so the controller
    // must let go of it here.
    p.controller->setComponentHandler(nullptr);
}

// What a preset box like Ardour's shows after the editor loads or saves a preset: the program of
// that name, and for a preset that is none of the programs the entry for none.
TEST(AM_VST3_Parameters, TheHostsPresetBoxFollowsThePresetsOfTheEditor) {
    ktest::KorvaneDataFolder folder;
    writeTransposedPresets(folder);
    Instance p;
    IUnitInfo* units = nullptr;
    ASSERT_EQ(p.controller->queryInterface(IUnitInfo::iid.bytes, reinterpret_cast<void**>(&units)),
              kResultOk);
    // Uses the units pointer for each notice, so that pointer is released only after the handler
    // has been detached.
    PresetBoxHandler handler(*p.controller, *units);
    p.controller->setComponentHandler(&handler);
    IPlugView* plugView = p.controller->createView("editor");
    ASSERT_NE(plugView, nullptr);
    AM_VST3_ViewInterface* view = p.object().getView();
    // Neighbouring rows expect different texts, so a missed notice leaves the old one and fails.
    // Deep Copy shows that the whole name must match, not its beginning.
    const struct {
        const char* preset;
        const char* shown;
    } steps[] = {{"Deep", "Deep"},
                 {"Saved Just Now", AM_VST3_Processor::kNoProgramName},
                 {"Warm", "Warm"},
                 {"Acid", "Acid"},
                 {"Deep Copy", AM_VST3_Processor::kNoProgramName}};
    for (const auto& step : steps) {
        // Only the name is passed and no file is loaded, so the lookup works by name alone.
        view->presetLoadedInEditor(step.preset);
        EXPECT_EQ(handler.shown, step.shown) << step.preset;
    }
    plugView->release();
    p.controller->setComponentHandler(nullptr);
    units->release();
}

// A host that reads the program parameter as a float and truncates (Ardour) lands on every
// program, not on the one before it.
TEST(AM_VST3_Parameters, EveryProgramSurvivesAHostTruncatingTheParametersFloat) {
    ktest::KorvaneDataFolder folder;
    {
        Instance maker;
        std::int32_t length = 0;
        const char* text = maker.object().getEngine()->getStateInfo(&length, 0, nullptr);
        // Numbers from 100 on keep three digits, so sorting by name equals sorting by number. The
        // text belongs to maker's engine, which therefore lives until the loop is done.
        for (int i = 0; i < 23; ++i) // 23 and 24 entries both have programs a float misses
            ktest::writeFile(folder.presets() / ("P" + std::to_string(100 + i) + ".vkp"),
                             std::string(text, static_cast<std::size_t>(length)));
    }
    Instance p;
    const ProgramListInfo list = programListOf(p);
    ASSERT_GE(list.programCount, 23);
    // The 23 presets and the entry for none make at least 24 entries, so there are 23 or more
    // steps to try.
    const int32 steps = list.programCount - 1;
    for (int32 program = 0; program <= steps; ++program) {
        ASSERT_EQ(p.controller->setParamNormalized(AM_VST3_Processor::kProgramId,
                                                   static_cast<double>(program) / steps),
                  kResultOk);
        EXPECT_EQ(p.object().getCurrentProgram(), program);
        // A fraction such as 1/23 has no exact binary form. If its float fell just short, the
        // product would truncate to the program before, so the value returned has to survive this
        // narrowing for each index.
        const auto value =
            static_cast<float>(p.controller->getParamNormalized(AM_VST3_Processor::kProgramId));
        EXPECT_EQ(static_cast<int32>(value * static_cast<float>(steps)), program);
    }
}

TEST(AM_VST3_Parameters, ProgramsOffLeavesNoProgramList) {
    // Written in lower case here and with a capital in the list test: both spellings switch the
    // programs off.
    Instance p(u"cubase");
    IUnitInfo* units = nullptr;
    ASSERT_EQ(p.controller->queryInterface(IUnitInfo::iid.bytes, reinterpret_cast<void**>(&units)),
              kResultOk);
    String128 name{};
    // The same call gets a made-up name, Program 5, under the default host name.
    EXPECT_EQ(units->getProgramName(0, 5, name), kNotImplemented);
    units->release();
}

// The parameter list as a host lists it: every visible parameter named apart from the others by
// its unit, lists and steps with their step counts, the MIDI mapping hidden and not automatable,
// and the class with its maker.
TEST(AM_VST3_Parameters, AHostListsEveryParameterOnceByUnitWithItsStepsAndTheMaker) {
    IPluginFactory* factory = GetPluginFactory();
    PClassInfo2 info2{};
    // The casts go straight to the later interfaces, so the factory object must implement
    // IPluginFactory3, which derives from the other two.
    ASSERT_EQ(static_cast<IPluginFactory2*>(factory)->getClassInfo2(0, &info2), kResultOk);
    EXPECT_STREQ(info2.vendor, "tavr");
    PClassInfoW infoW{};
    ASSERT_EQ(static_cast<IPluginFactory3*>(factory)->getClassInfoUnicode(0, &infoW), kResultOk);
    EXPECT_EQ(std::u16string(infoW.vendor), u"tavr");
    factory->release();

    Instance p;
    Korvane_AudioMan* engine = p.object().getEngine();
    IUnitInfo* units = nullptr;
    ASSERT_EQ(p.controller->queryInterface(IUnitInfo::iid.bytes, reinterpret_cast<void**>(&units)),
              kResultOk);
    std::map<UnitID, std::string> unitNames;
    for (int32 u = 0; u < units->getUnitCount(); ++u) {
        UnitInfo unit{};
        ASSERT_EQ(units->getUnitInfo(u, unit), kResultOk);
        // emplace reports false when the id is already in the map, which is how a repeated unit id
        // is found.
        EXPECT_TRUE(unitNames.emplace(unit.id, utf8Of(unit.name)).second)
            << "unit id " << unit.id << " twice";
    }
    units->release();

    const int32 n = publishedCount(p);
    std::map<std::string, int> seen;
    int hidden = 0, stepped = 0, lists = 0;
    // Runs over the whole list: engine parameters, the 2080 mapping entries and the program
    // parameter.
    for (int32 i = 0; i < p.controller->getParameterCount(); ++i) {
        Vst::ParameterInfo info{};
        ASSERT_EQ(p.controller->getParameterInfo(i, info), kResultOk) << i;
        const std::string title = utf8Of(info.title);
        if (info.flags & Vst::ParameterInfo::kIsHidden) {
            ++hidden;
            EXPECT_EQ(info.flags & Vst::ParameterInfo::kCanAutomate, 0) << title;
            continue;
        }
        // Must come before the lookup below, where operator[] would quietly add an empty name for
        // an unknown unit.
        ASSERT_EQ(unitNames.count(info.unitId), 1u) << title << " in unit " << info.unitId;
        // Modules may share a title, so the unit's name is part of the key.
        ++seen[unitNames[info.unitId] + " / " + title];
        // The visible entry past n is the program parameter, which has no engine record to compare
        // with.
        if (i >= n) continue;
        const ::ParameterInfo* r = engine->getParameterInfo(i, true);
        const bool isStepped = r->kind() == AM_ParamKind::kInteger || r->kind() == AM_ParamKind::kReference;
        const bool bypass = (info.flags & Vst::ParameterInfo::kIsBypass) != 0;
        // Steps are one less than the values: a range of 0 to 3 has 3. A bypass has one step
        // whatever its range, and other kinds have none.
        const int32 steps = bypass ? 1 : isStepped ? static_cast<int32>(r->maxValue - r->minValue) : 0;
        EXPECT_EQ(info.stepCount, steps) << title;
        stepped += info.stepCount > 0;
        const AM_NameSlot* names = nullptr;
        // Only an integer with value names is shown as a list; a stepped reference is not.
        const bool list =
            r->kind() == AM_ParamKind::kInteger && engine->getParameterValueNames(i, names, true) > 0;
        EXPECT_EQ((info.flags & Vst::ParameterInfo::kIsList) != 0, list) << title;
        lists += list;
    }
    EXPECT_EQ(hidden, 2080);
    // Guards against an empty proof: without a stepped parameter or a list, the comparisons above
    // would pass having checked nothing of the kind.
    EXPECT_GT(stepped, 0);
    EXPECT_GT(lists, 0);
    for (const auto& [name, count] : seen)
        EXPECT_EQ(count, 1) << name;
}
