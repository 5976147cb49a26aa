/*
 * Checks what registerBuiltIns puts into a view manager, namely colours, value formatters, system
 * cursors and control types, against expected tables written out here. The fixture makes a manager
 * and registers the built-ins before each test, then closes it afterwards. Colours and cursors
 * belong to the single manager, while formatters and control types sit in a registrar shared by
 * all managers, so a second registration there only logs warnings. Most tests walk a sibling list
 * beside a table, which makes the order of the table rows part of what is checked.
 */
#include "gui/AM_ViewMan.h"

#include "ViewManRig.h"
#include "graphics/AM_Colour.h"
#include "gui/AM_Cursor.h"
#include "gui/AM_ViewBuiltInTypes.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_View_ControlsRegistrar.h"
#include "params/AM_ValueToStringObject.h"
#include "params/ParameterInfo.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace viewmanbuiltinstest {

using kviewman::closeEditor;
using kviewman::TestViewMan;

struct ExpectedColour {
    const char* name;
    // Red is in the top byte and alpha in the lowest: 0xFF000080 is red at alpha 0x80, about half
    // opaque.
    uint32_t rgba;
    // Compared with mark B alone, since mark A is expected on every colour in the table, saved or
    // not.
    bool builtIn; // marks A and B: never saved
};

// Rows are matched by position with the manager's colour list, so a new colour has to be inserted
// here at the place where it is registered. The twenty marked rows come first, followed by the
// nine that a skin file carries.
const ExpectedColour kColours[] = {
    {"black", 0x000000FF, true},       {"white", 0xFFFFFFFF, true},      {"grey", 0x7F7F7FFF, true},
    {"red", 0xFF0000FF, true},         {"green", 0x00FF00FF, true},      {"blue", 0x0000FFFF, true},
    {"yellow", 0xFFFF00FF, true},      {"orange", 0xFF8800FF, true},     {"trans white", 0xFFFFFF80, true},
    {"trans black", 0x00000080, true}, {"trans red", 0xFF000080, true},  {"trans green", 0x00FF0080, true},
    {"trans blue", 0x0000FF80, true},  {"trans grey", 0x7F7F7F80, true}, {"invisible", 0x00000000, true},
    {"grey20", 0x202020FF, true},      {"grey40", 0x404040FF, true},     {"grey60", 0x606060FF, true},
    {"greyA0", 0xA0A0A0FF, true},      {"greyC0", 0xC0C0C0FF, true},     {"WireC1", 0xFF8800FF, false},
    {"WireC2", 0x8080FFFF, false},     {"WireC3", 0xFF0000FF, false},    {"WireC4", 0xFFFF00FF, false},
    {"WireC5", 0x60FF60FF, false},     {"WireC6", 0xAFAFAFFF, false},    {"CC unset", 0x00FF003F, false},
    {"CC set", 0x00FF005F, false},     {"CC select", 0x00FF00FF, false},
};

// Every type a CONTROL line may name, in registration order: name, default size, label bits, group.
struct ExpectedType {
    const char* name;
    float width, height;
    uint32_t labelBits;
    int32_t group;
};

// The order is nearly alphabetical but not quite: UnoSplineWave stands before UnoSplineSelect, and
// the two cursor views follow XY. Sorting the rows would break the order check, which wants the
// index of each registered type to be higher than that of the one before.
const ExpectedType kTypes[] = {
    {"BumpFilter", 128, 32, 0, 6},
    {"Button On-Off", 26, 12, 0x1700, 0},
    {"CollPane", 200, 200, 0, 5},
    {"ColourView", 100, 100, 0x1700, 6},
    {"CompositeView", 128, 128, 0, 6},
    {"ControlLink", 28, 28, 0x1700, 1},
    {"DataGraph", 128, 128, 0x1700, 3},
    {"Display", 64, 12, 0x1100, 0},
    {"EditMenus", 64, 12, 0x1100, 1},
    {"EncoderRGB", 64, 64, 0x1700, 5},
    {"EQ6_View", 221, 117, 0x1700, 3},
    {"EQView", 221, 117, 0x1700, 3},
    {"FaderBox16", 161, 103, 0x1700, 5},
    {"GenericEQ_View", 221, 117, 0x1700, 3},
    {"GenericStep", 132, 68, 0x1700, 3},
    {"GraphicControl", 128, 128, 0x1700, 6},
    {"GraphicsScene", 100, 103, 0x1700, 6},
    {"Grid", 200, 100, 0x1700, 1},
    {"GSwitch", 16, 16, 0x1100, 5},
    {"Header", 64, 12, 0, 4},
    {"Hotspot", 24, 24, 0x1700, 6},
    {"InfoDisplay", 200, 24, 0, 1},
    {"Keyboard", 720, 108, 0x1700, 5},
    {"KeyboardV2", 720, 108, 0x1700, 1},
    {"Knob", 48, 48, 0x1700, 0},
    {"Label", 64, 12, 0, 0},
    {"LayerSelector", 200, 16, 0, 0},
    {"Layout-LineFlow", 100, 100, 0, 4},
    {"Layout-Spacer", 10, 10, 0, 4},
    {"Layout-Stack", 100, 100, 0, 4},
    {"MetaRange", 167, 167, 0x1700, 6},
    {"MetaXY", 28, 28, 0x1700, 5},
    {"Meter", 103, 16, 0x1700, 0},
    {"MidiAssignMenu", 430, 12, 0x1100, 1},
    {"MidiLearnPane", 200, 200, 0, 1},
    {"ModAssigner", 64, 12, 0, 1},
    {"ModulationTable", 430, 12, 0x1100, 5},
    {"MultiDataGraph", 128, 128, 0x1700, 3},
    {"MultiKnob", 48, 48, 0x1700, 0},
    {"MultiOrder", 200, 16, 0x1700, 3},
    {"MultiPoint", 200, 100, 0x1700, 3},
    {"MultiStage", 200, 100, 0x1700, 3},
    {"MultiXY", 128, 128, 0x1100, 5},
    {"NodeView", 240, 240, 0x1700, 6},
    {"Palette", 24, 103, 0x1700, 1},
    {"Pane", 200, 200, 0, 0},
    {"PNoise", 128, 32, 0, 6},
    {"PreferencesMenu", 430, 12, 0x1100, 1},
    {"PresetBrowser", 200, 100, 0, 2},
    {"PresetInspector", 200, 100, 0, 2},
    {"PresetManager", 400, 400, 0, 2},
    {"PresetSaver", 26, 12, 0x1700, 2},
    {"PresetSelector", 400, 400, 0, 2},
    {"PresetTagger", 64, 12, 0x1100, 2},
    {"Rack", 200, 400, 0, 1},
    {"Radio/Buttongroup", 30, 100, 0x1700, 1},
    {"RadiusDial", 64, 64, 0x1700, 1},
    {"RangeSlider", 24, 103, 0x1700, 1},
    {"Rec_Knob", 28, 28, 0x1700, 5},
    {"Rotary Switch", 28, 28, 0x1700, 0},
    {"RoundedPane", 200, 200, 0, 5},
    {"Scale4", 132, 68, 0x1700, 3},
    {"SegmentEnvelope", 256, 64, 0x1700, 3},
    {"SegmentSelector", 256, 64, 0x1700, 3},
    {"Shadow", 128, 32, 0, 6},
    {"ShapeEditView", 300, 100, 0x1700, 6},
    {"Slider", 24, 103, 0x1700, 0},
    {"SnapshotDial", 129, 129, 0x1700, 1},
    {"SplineEQ_View", 221, 117, 0x1700, 3},
    {"SplineWave", 256, 64, 0x1100, 5},
    {"StandardFilter", 128, 32, 0, 6},
    {"StateButton", 26, 12, 0, 1},
    {"Sticker", 64, 64, 0x1100, 1},
    {"Surface", 32, 32, 0, 6},
    {"TagFilter", 200, 100, 0, 2},
    {"TextInput", 64, 12, 0, 1},
    {"TreeGraph", 24, 24, 0x1700, 6},
    {"UnoSplineWave", 256, 64, 0x1100, 3},
    {"UnoSplineSelect", 200, 16, 0x1700, 3},
    {"ValueDisplay", 64, 12, 0x1100, 1},
    {"ViewLight", 128, 32, 0, 6},
    {"ViewPrimitive", 128, 32, 0x1700, 6},
    {"WavetableSelector On-Off", 26, 12, 0x1700, 2},
    {"Wire In", 24, 24, 0x1700, 1},
    {"Wire Out", 24, 24, 0x1700, 1},
    {"XY", 167, 167, 0x1700, 1},
    {"CursorsListView", 24, 24, 0x1700, 6},
    {"CursorsDetailView", 24, 24, 0x1700, 6},
    // The product's own, after the framework's 88.
    {"ADSREnvelope", 200, 100, 0x1700, 3},
    {"LfoWave", 96, 48, 0x1700, 3},
    {"RampWave", 96, 48, 0x1700, 3},
};

// Gives the row's position in kTypes, or -1 for an unknown name. The comparison is exact,
// including case and spaces, and callers must rule out -1 before using the result as an index.
int expectedIndex(const char* name) {
    for (int i = 0; i < static_cast<int>(std::size(kTypes)); ++i)
        if (std::strcmp(kTypes[i].name, name) == 0) return i;
    return -1;
}

// Gives each test a manager with the built-ins already registered. The manager is handed a pointer
// to vi, and TearDown closes it before the fixture's members are destroyed, so vi outlives it.
class AM_ViewManBuiltIns : public ::testing::Test {
protected:
    void SetUp() override {
        manager = new TestViewMan(&vi, "BuiltIns");
        manager->registerBuiltIns();
    }
    void TearDown() override { closeEditor(manager); }
    AM_View_Interface vi;
    TestViewMan* manager = nullptr;
};

// Walks the manager's colours from the head, which findColour returns for a null name, and
// compares the n-th one with the n-th row.
TEST_F(AM_ViewManBuiltIns, ColoursHaveTheirValuesAndOnlyTheBasicOnesAreMarked) {
    int n = 0;
    for (AM_Tree* node = manager->findColour(nullptr); node; node = node->getNextSibling(), ++n) {
        // Must be an ASSERT: a surplus colour would otherwise read past the end of kColours.
        // Missing colours are caught by the final count instead.
        ASSERT_LT(n, static_cast<int>(std::size(kColours)));
        auto* colour = dynamic_cast<AM_Colour*>(node);
        ASSERT_NE(colour, nullptr);
        const ExpectedColour& e = kColours[n];
        EXPECT_STREQ(colour->getName(), e.name);
        EXPECT_EQ(colour->getRGBA32(), e.rgba) << e.name;
        EXPECT_EQ(colour->lacksMarkB(), !e.builtIn) << e.name;
        // Mark A does not tell the two groups apart; mark B, checked just before, is what
        // separates the colours that are left out of a saved skin.
        EXPECT_TRUE(colour->hasMarkA()) << e.name;
        EXPECT_EQ(colour->getHost(), manager->getObjectHost()) << e.name;
    }
    EXPECT_EQ(n, static_cast<int>(std::size(kColours)));
}

TEST_F(AM_ViewManBuiltIns, ASavedSkinCarriesOnlyTheUnmarkedColoursAndAScriptLineChangesABuiltInOne) {
    AM_ColourLine line;
    line.name = "black";
    line.rgba = 0x102030FFu;
    AM_Colour* black = manager->findColour("black");
    // A line naming an existing colour changes that object in place and returns it, so pointers to
    // the colour held elsewhere stay valid and show the new value.
    EXPECT_EQ(AM_Colour::readColourLine(*manager, line), black);
    EXPECT_EQ(black->getRGBA32(), 0x102030FFu);

    ktest::TempDir dir;
    const auto path = dir / "skin.txt";
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    // The open file travels as the message's data, and the colours that are to be saved write
    // their own lines into it. It has to be closed before it is read back, or buffered text could
    // be missing.
    manager->broadcast(AM_Colour::kKindColour, AM_Colour::kMsgWriteLines, 0, file);
    std::fclose(file);
    const std::string saved = ktest::readFile(path);
    for (const ExpectedColour& e : kColours) {
        // The closing quote and the space after it belong to the search, so that looking for grey
        // does not match the line of another colour whose name starts the same way. Since black
        // was changed above and is still expected to be absent, a script change does not make a
        // marked colour saved.
        const bool written = saved.find("COLOUR name='" + std::string(e.name) + "' ") != std::string::npos;
        EXPECT_EQ(written, !e.builtIn) << e.name << "\n" << saved;
    }
    // The value is written as hex without leading zeros: 0x00FF003F comes out as ff003f, six
    // digits instead of eight.
    EXPECT_NE(saved.find("COLOUR name='CC unset' rgba='ff003f'"), std::string::npos) << saved;
}

TEST_F(AM_ViewManBuiltIns, TheThirteenFormattersInOrder) {
    struct Expected {
        // Serves both as the name expected at this position and as the key for the lookup through
        // the manager.
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing. The
        // generic row compares typeid, as a dynamic_cast to the base class would accept every
        // derived formatter too.
        bool (*isClass)(AM_ValueToStringObject*);
    };
    const Expected formatters[] = {
        {"generic", [](AM_ValueToStringObject* f) { return typeid(*f) == typeid(AM_ValueToStringObject); }},
        {"ratio",
         [](AM_ValueToStringObject* f) { return dynamic_cast<AM_RatioValueToStringObject*>(f) != nullptr; }},
        {"hertz",
         [](AM_ValueToStringObject* f) { return dynamic_cast<AM_HertzValueToStringObject*>(f) != nullptr; }},
        {"msec",
         [](AM_ValueToStringObject* f) { return dynamic_cast<AM_MsecValueToStringObject*>(f) != nullptr; }},
        {"percent",
         [](AM_ValueToStringObject* f) {
             return dynamic_cast<AM_PercentValueToStringObject*>(f) != nullptr;
         }},
        {"mix",
         [](AM_ValueToStringObject* f) { return dynamic_cast<AM_MixValueToStringObject*>(f) != nullptr; }},
        {"balance",
         [](AM_ValueToStringObject* f) {
             return dynamic_cast<AM_BalanceValueToStringObject*>(f) != nullptr;
         }},
        {"dbval",
         [](AM_ValueToStringObject* f) { return dynamic_cast<AM_DBValueToStringObject*>(f) != nullptr; }},
        {"ips",
         [](AM_ValueToStringObject* f) { return dynamic_cast<AM_IpsValueToStringObject*>(f) != nullptr; }},
        {"onoff",
         [](AM_ValueToStringObject* f) { return dynamic_cast<AM_BtnValueToStringObject*>(f) != nullptr; }},
        {"empty",
         [](AM_ValueToStringObject* f) { return dynamic_cast<AM_EmptyValueToStringObject*>(f) != nullptr; }},
        {"onetwo",
         [](AM_ValueToStringObject* f) { return dynamic_cast<AM_BtnValueToStringObject*>(f) != nullptr; }},
        {"bipolarUnipolar",
         [](AM_ValueToStringObject* f) { return dynamic_cast<AM_BtnValueToStringObject*>(f) != nullptr; }},
    };
    int n = 0;
    for (AM_Tree* node = AM_View_ControlsRegistrar::instance()->getFormatters(); node;
         node = node->getNextSibling(), ++n) {
        // Keeps a fourteenth formatter from indexing past the table; fewer than thirteen show up
        // in the count after the loop.
        ASSERT_LT(n, 13);
        auto* f = dynamic_cast<AM_ValueToStringObject*>(node);
        ASSERT_NE(f, nullptr);
        EXPECT_STREQ(f->getName(), formatters[n].name);
        EXPECT_TRUE(formatters[n].isClass(f)) << formatters[n].name;
        // The lookup must give the very object in the registrar's list, which shows that the
        // manager shares the formatters and does not hold copies.
        EXPECT_EQ(manager->findValueToStringObject(formatters[n].name), f);
    }
    EXPECT_EQ(n, 13);

    // The button texts.
    ParameterInfo integer;
    // The parameter runs from 0 to 1, so the two values tried for each formatter are the ends of
    // its range.
    integer.type = 0;
    integer.minValue = 0;
    integer.maxValue = 1;
    struct Text {
        const char* formatter;
        float value;
        const char* text;
    };
    // The class check above cannot tell these three formatters apart, since they are all
    // AM_BtnValueToStringObject. Only the pair of texts each one carries does.
    const Text texts[] = {{"onoff", 0, "Off"},
                          {"onoff", 1, "On"},
                          {"onetwo", 0, "1"},
                          {"onetwo", 1, "2"},
                          {"bipolarUnipolar", 0, "Bipolar"},
                          {"bipolarUnipolar", 1, "Unipolar"}};
    for (const Text& t : texts) {
        // Zero-filled, so a formatter that writes nothing leaves an empty string and fails the
        // comparison cleanly. The longest text, Unipolar, needs 9 bytes with its terminator.
        char out[32] = {};
        manager->findValueToStringObject(t.formatter)->format(nullptr, &integer, t.value, out, sizeof out);
        EXPECT_STREQ(out, t.text) << t.formatter << " " << t.value;
    }
}

TEST_F(AM_ViewManBuiltIns, TheTwelveSystemCursors) {
    // The position in this array is the system kind: Arrow is 0 and OpenHand is 11. Reordering the
    // names would break both the kind and the handle checks.
    const char* names[] = {"Arrow",      "DragMove",        "DragCopy",     "DragLink",
                           "NotAllowed", "ResizeLeftRight", "ResizeUpDown", "PointingHand",
                           "Crosshair",  "ContextualMenu",  "ClosedHand",   "OpenHand"};
    EXPECT_EQ(manager->getCursors().size(), 12u);
    for (int kind = 0; kind < 12; ++kind) {
        AM_Cursor* cursor = manager->getCursor((std::string("System.") + names[kind]).c_str());
        ASSERT_NE(cursor, nullptr) << names[kind];
        EXPECT_EQ(cursor->getSystemKind(), kind);
        // Six kinds have a system handle: Arrow and the run from NotAllowed to Crosshair. The
        // three drag cursors (1 to 3) and the last three (9 to 11) have none.
        const bool handle = kind == 0 || (kind >= 4 && kind <= 8);
        EXPECT_EQ(cursor->hasSystemHandle(), handle) << names[kind];
    }
    // 12 is the first number past the last kind, and it yields null instead of a cursor.
    EXPECT_EQ(AM_Cursor::createSystem(12), nullptr);
}

TEST_F(AM_ViewManBuiltIns, TheTypeTableHoldsLandedTypesInRegistrationOrderWithTheirDefaultSizes) {
    EXPECT_EQ(std::size(kTypes), 91u);
    // Names must be unique because expectedIndex stops at the first match; a duplicate row further
    // down would never be compared.
    std::set<std::string> unique;
    for (const ExpectedType& t : kTypes)
        unique.insert(t.name);
    EXPECT_EQ(unique.size(), 91u);

    // Every landed row is one of the 91, with its size, label bits and group, in order.
    int last = -1;
    // The registered table may hold fewer types than kTypes, so gaps are allowed. Going from index
    // 2 to 5 passes, while going back from 5 to 3, or meeting 5 twice, fails.
    for (const AM_ViewBuiltInType& row : AM_viewBuiltInTypes()) {
        const int at = expectedIndex(row.name);
        // Has to stop the test here, since -1 would be used as an index into kTypes below.
        ASSERT_GE(at, 0) << row.name;
        EXPECT_GT(at, last) << row.name << " is out of registration order";
        last = at;
        EXPECT_EQ(row.width, kTypes[at].width) << row.name;
        EXPECT_EQ(row.height, kTypes[at].height) << row.name;
        EXPECT_EQ(row.labelBits, kTypes[at].labelBits) << row.name;
        EXPECT_EQ(row.group, kTypes[at].group) << row.name;
        EXPECT_NE(row.factory, nullptr) << row.name;
    }

    // The registrar holds exactly those rows, and a CONTROL type without bounds gets the default size.
    const auto rows = AM_viewBuiltInTypes();
    std::size_t n = 0;
    // The registrar's linked list is compared with the rows by position, so it must keep the order
    // of the table as well as its contents.
    for (const AM_View_ControlType* t = manager->getControlTypeList(); t; t = t->next, ++n) {
        ASSERT_LT(n, rows.size());
        EXPECT_STREQ(t->scriptName, rows[n].name);
        EXPECT_EQ(t->defaultWidth, rows[n].width);
        EXPECT_EQ(t->defaultHeight, rows[n].height);
        EXPECT_EQ(t->objectSize, rows[n].sizeMeasure);
        EXPECT_EQ(t->category, rows[n].group);
        // The factory pointer works as a key here: looking a type up by it returns the same size
        // measure that the list entry stores.
        EXPECT_EQ(manager->getControlTypeValue(rows[n].factory), rows[n].sizeMeasure);
    }
    EXPECT_EQ(n, rows.size());
}

TEST_F(AM_ViewManBuiltIns, EveryTypesControlKeepsItsRowsFactorySoItsClonesAreOfItsType) {
    for (const AM_ViewBuiltInType& row : AM_viewBuiltInTypes()) {
        AM_GuiObject* made = row.factory(manager);
        auto* control = dynamic_cast<AM_ViewControl*>(made);
        // Not an ASSERT, so that a wrong type is reported, the object is still deleted and the
        // remaining rows are still tried.
        EXPECT_NE(control, nullptr) << row.name;
        if (control) {
            EXPECT_EQ(control->getFactory(), row.factory) << row.name;
        }
        delete made;
    }
}

TEST_F(AM_ViewManBuiltIns, ASecondEditorRegistersNothingNew) {
    // Created before the second manager so that the warnings from its registration are captured.
    ktest::LogCapture log;
    AM_View_Interface vi2;
    auto* second = new TestViewMan(&vi2, "BuiltIns");
    second->registerBuiltIns();
    const std::size_t rows = AM_viewBuiltInTypes().size();
    // One warning for each type shows that every row was offered again and turned down; a smaller
    // number would mean that some type had been added a second time or never offered.
    EXPECT_EQ(
        log.count("warning: control type already registered (call will be ignored. This might be ok, if "
                  "multiple ui instances are initialized)"),
        static_cast<int>(rows));
    EXPECT_EQ(
        log.count("warning: ValueToStringObject already registered (call will be ignored. This might be ok, "
                  "if multiple ui instances are initialized)"),
        13);
    int formatters = 0;
    // The list is counted directly as well, because the warnings alone do not prove that nothing
    // was appended.
    for (AM_Tree* node = AM_View_ControlsRegistrar::instance()->getFormatters(); node;
         node = node->getNextSibling())
        ++formatters;
    EXPECT_EQ(formatters, 13);
    std::size_t types = 0;
    for (const AM_View_ControlType* t = second->getControlTypeList(); t; t = t->next)
        ++types;
    EXPECT_EQ(types, rows);
    // Its own colours and cursors are its own.
    EXPECT_NE(second->findColour("black"), manager->findColour("black"));
    EXPECT_EQ(second->getCursors().size(), 12u);
    // The fixture closes only its own manager, so this one is closed here, while vi2 is still
    // alive.
    closeEditor(second);
}

} // namespace viewmanbuiltinstest
