// The multi-XY pad over real parameters: handle states, order, drags, the wheel, the info line,
// the engine's menu description and the command block.
#include "editors/AM_View_MultiXY.h"

#include "EditorRig.h"
#include "editors/AM_MultiXYMenuDescription.h"
#include "gui/AM_ViewMenuTable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace multixytest {

using keditor::EditorRig;
using XY = AM_View_MultiXY;

// The complex parameters carry raw blocks, and their maximum is the block size in bytes: 160 holds
// five 32-byte menu entries, 4 holds one command word, and the 8-byte "Cmd8" exists to have the
// wrong size for a command.
void buildPad(ktest::TestEngine& e) {
    std::vector<ParameterInfo> table = {ktest::intParam("F", "Focus", 0, 3, 0)};
    for (int n = 1; n <= 4; ++n) {
        const std::string s = "S" + std::to_string(n);
        table.push_back(ktest::intParam(s.c_str(), (s + " State").c_str(), 0, 1, 1));
    }
    for (int n = 1; n <= 4; ++n) {
        const std::string x = "X" + std::to_string(n), y = "Y" + std::to_string(n);
        // The defaults end in .5 so that the double-click reset can show its rounding: 1.5 becomes
        // 2 and -2.5 becomes -3.
        table.push_back(ktest::floatParam(x.c_str(), (x + " Pos").c_str(), -10, 10, 1.5f));
        table.push_back(ktest::floatParam(y.c_str(), (y + " Pos").c_str(), -10, 10, -2.5f));
    }
    table.push_back(ParameterInfo("Menu", "Menu Description", AM_ParamKind::kComplex, 0, 160, 0, ""));
    table.push_back(ParameterInfo("Cmd", "Command", AM_ParamKind::kComplex, 0, 4, 0, ""));
    table.push_back(ParameterInfo("Cmd8", "Wide Command", AM_ParamKind::kComplex, 0, 8, 0, ""));
    e.addModule(new keditor::BlockModule(&e, "Pad: XY Pad", table));
}

// The rig has to be declared before the control, because members are initialised in order and the
// control is built from the rig's view manager.
struct MultiXY : ::testing::Test {
    EditorRig r{buildPad};
    XY* xy = r.add(new XY(&r.viewMan));
    // Binds handles 0..count-1 with their state ports and the focus port.
    void bindHandles(int count, bool states = true) {
        xy->connectParameterPort(XY::kFocusPort, r.param("Pad", "F"));
        for (int i = 0; i < count; ++i) {
            // Handles count from 0 but the parameter names count from 1, so handle 0 uses "S1",
            // "X1" and "Y1".
            const std::string n = std::to_string(i + 1);
            if (states) xy->connectParameterPort(XY::statePort(i), r.param("Pad", ("S" + n).c_str()));
            xy->connectParameterPort(XY::xPort(i), r.param("Pad", ("X" + n).c_str()));
            xy->connectParameterPort(XY::yPort(i), r.param("Pad", ("Y" + n).c_str()));
        }
    }
    // Writes through the view interface, while value() reads the engine, so a test sees what
    // really reached the parameter. Values are in the parameter's own range, not scaled to 0..1.
    void set(const char* name, float v) { r.vi.view_setParameter(r.id("Pad", name), &v); }
    float value(const char* name) { return r.engine.getParameterValue(r.id("Pad", name), false); }
    AM_Point at(int i) { return xy->handlePosition(i); }
};

TEST_F(MultiXY, PortsAndType) {
    const char* names[XY::kPortCount] = {"FocusedXY",  "XY 1 State",   "XY 2 State", "XY 3 State",
                                         "XY 4 State", "XY 1 X",       "XY 1 Y",     "XY 2 X",
                                         "XY 2 Y",     "XY 3 X",       "XY 3 Y",     "XY 4 X",
                                         "XY 4 Y",     "Context Menu", "Command"};
    // The name array is sized by the port count, so a port added without a name here leaves a null
    // entry and fails the comparison.
    for (int p = 0; p < XY::kPortCount; ++p)
        EXPECT_STREQ(xy->getPortDescriptor(p)->name, names[p]) << p;
    // The X/Y pairs follow the focus port and the four state ports: 5 + 2 * 2 = 9 for the X of
    // handle 2, and 5 + 2 * 3 + 1 = 12 for the Y of handle 3.
    EXPECT_EQ(XY::xPort(2), 9);
    EXPECT_EQ(XY::yPort(3), 12);
    EXPECT_STREQ(xy->getTypeName(), "MultiXY");
    EXPECT_EQ(xy->getBounds().width, 128.0f);
    EXPECT_EQ(std::string(xy->getName()).rfind("MultiXY ", 0), 0u);
}

TEST_F(MultiXY, HandlesWithoutBothParametersAreAbsent) {
    bindHandles(2);
    xy->connectParameterPort(XY::xPort(2), r.param("Pad", "X3")); // no Y
    EXPECT_EQ(xy->handleState(2), XY::kAbsent);
    // Handle 0 comes last because the focus parameter starts at 0. Handle 2 has an X but no Y, so
    // it is left out of both the order and the menu.
    EXPECT_EQ(xy->drawOrder(), (std::vector<int>{1, 0}));
    xy->allowDisable = true;
    AM_Menu::Menu menu = xy->buildContextMenu();
    ASSERT_EQ(menu.getCount(), 2u);
    EXPECT_EQ(menu.getItem(0)->getTitle(), "Enable XY 1");
    EXPECT_EQ(menu.getItem(1)->getTitle(), "Enable XY 2");
}

TEST_F(MultiXY, StatesAndAllowDisable) {
    bindHandles(3);
    set("F", 1);
    EXPECT_EQ(xy->handleState(0), XY::kEnabled);
    EXPECT_EQ(xy->handleState(1), XY::kFocused);
    set("S1", 0);
    // State 0 also turns handle 0 into the focused one here, although the focus parameter still
    // names handle 1.
    EXPECT_EQ(xy->handleState(0), XY::kFocused) << "without Allow Disable a disabled handle is shown fully";
    xy->allowDisable = true;
    EXPECT_EQ(xy->handleState(0), XY::kDisabled);
    // Disabled handles do not react; with Allow Disable off the same handle does.
    set("X1", -8), set("Y1", 8);
    // The handle was first moved to a corner, away from the others that still share the default
    // position. Otherwise the press could land on an enabled handle and start a drag.
    const AM_Point p = at(0);
    xy->mouseDown(p.x, p.y, 0);
    EXPECT_FALSE(xy->isDragging());
    xy->allowDisable = false;
    xy->mouseDown(p.x, p.y, 0);
    EXPECT_TRUE(xy->isDragging());
    // The press itself moves the focus from handle 1 to handle 0.
    EXPECT_EQ(value("F"), 0.0f);
    xy->mouseUp(p.x, p.y, 0);
}

TEST_F(MultiXY, TheFocusedHandleDrawsLastAndWinsTheHit) {
    bindHandles(4);
    for (const char* n : {"X1", "X2", "X3", "X4"})
        set(n, 0);
    for (const char* n : {"Y1", "Y2", "Y3", "Y4"})
        set(n, 0);
    set("F", 1);
    xy->allowDisable = true;
    set("S3", 0);
    // Handle 2 is disabled and goes first, then 3 and 0 as the enabled ones, then 1 because it has
    // the focus.
    EXPECT_EQ(xy->drawOrder(), (std::vector<int>{2, 3, 0, 1}))
        << "disabled, enabled by descending index, focused";
    // All four handles sit at value 0/0, which is the centre of the 128-unit pad, so only the
    // order decides which one is hit.
    EXPECT_EQ(xy->hitTestHandle(64, 64), 1);
    set("F", 3);
    EXPECT_EQ(xy->hitTestHandle(64, 64), 3);
}

TEST_F(MultiXY, FineDragsKeepHundredthsAndNormalDragsRound) {
    bindHandles(1);
    set("X1", 0), set("Y1", 0);
    const AM_Point p = at(0);
    xy->mouseDown(p.x, p.y, 1);
    // Flag 1 selects the fine drag, where one unit is 0.01: 37 to the right gives 0.37. Screen y
    // grows downwards, so 12 down gives -0.12.
    xy->mouseDrag(p.x + 37, p.y + 12, 1);
    EXPECT_FLOAT_EQ(value("X1"), 0.37f);
    EXPECT_FLOAT_EQ(value("Y1"), -0.12f);
    xy->mouseUp(p.x + 37, p.y + 12, 1);
    EXPECT_EQ(r.viewMan.readouts[0].key, std::string("X/Y 1"));
    // The readout keeps one decimal, so it shows 0.4 and -0.1 while the parameters hold 0.37 and
    // -0.12.
    EXPECT_EQ(r.viewMan.readouts[0].text, std::string("+00.4/-00.1"));
    // The position is read again because the fine drag has moved the handle.
    const AM_Point q = at(0);
    xy->mouseDown(q.x, q.y, 0);
    xy->mouseDrag(q.x + 27, q.y - 40, 0); // 108 units span 20
    xy->mouseUp(q.x + 27, q.y - 40, 0);
    // 27 * 20 / 108 is 5 and 40 * 20 / 108 is about 7.4. The small offsets left by the fine drag
    // vanish in the rounding to 5 and 7.
    EXPECT_EQ(value("X1"), 5.0f);
    EXPECT_EQ(value("Y1"), 7.0f);
    EXPECT_EQ(r.viewMan.readouts[0].text, std::string("+05.0/+07.0"));
    xy->mouseDown(at(0).x, at(0).y, 0);
    xy->mouseDrag(500, 500, 0);
    EXPECT_EQ(value("X1"), 10.0f) << "clamped to the range";
    EXPECT_EQ(value("Y1"), -10.0f);
    xy->mouseUp(500, 500, 0);
    // A double-click restores the defaults.
    xy->onDoubleClick(at(0).x, at(0).y, 0);
    EXPECT_EQ(value("X1"), 2.0f) << "1.5 rounded to a whole number";
    EXPECT_EQ(value("Y1"), -3.0f) << "-2.5 rounds away from zero";
}

TEST_F(MultiXY, TheWheelStepsOverEnabledHandlesOnly) {
    bindHandles(4);
    xy->allowDisable = true;
    set("F", 0);
    set("S2", 0);
    // The last argument is the direction. Stepping up from 0 passes over disabled handle 1 and
    // lands on 2.
    xy->mouseWheel(0, 0, 0, 1);
    EXPECT_EQ(value("F"), 2.0f) << "handle 1 is disabled";
    xy->mouseWheel(0, 0, 0, -1);
    EXPECT_EQ(value("F"), 0.0f);
    xy->mouseWheel(0, 0, 0, -1);
    EXPECT_EQ(value("F"), 3.0f) << "wraps round";
    set("S1", 0), set("S3", 0);
    // Handles 0, 1 and 2 are now disabled, so the search goes round and the focus stays on 3.
    xy->mouseWheel(0, 0, 0, 1);
    EXPECT_EQ(value("F"), 3.0f) << "no other enabled handle";
}

// Entries of the menu description.
struct Entry {
    // Control bits as the tests below use them: 0x0800 opens a sub-menu, 0x0700 holds the number
    // of levels to close after the entry, 0x2000 is a separator and 0x8000 ends the list.
    std::uint32_t word;
    std::string text;
    // When false, describe() ignores the text and fills the whole field with 'A', leaving no zero
    // byte.
    bool terminated = true;
};
// Packs each entry into 32 bytes, a 4-byte word followed by a 28-byte text field. The buffer
// starts zeroed and at most 27 characters are copied, so a normal text stays terminated. Entries
// that don't fit in full are dropped.
std::vector<std::uint8_t> describe(const std::vector<Entry>& entries, std::size_t size) {
    std::vector<std::uint8_t> out(size, 0);
    for (std::size_t i = 0; i < entries.size() && (i + 1) * 32 <= size; ++i) {
        std::memcpy(&out[i * 32], &entries[i].word, 4);
        if (entries[i].terminated)
            std::memcpy(&out[i * 32 + 4], entries[i].text.c_str(),
                        std::min<std::size_t>(27, entries[i].text.size()));
        else
            std::memset(&out[i * 32 + 4], 'A', 28);
    }
    return out;
}

// The menu as text: items, "-" separators and "[title: ...]" sub-menus.
std::string shape(const AM_Menu::Menu& menu) {
    // Recurses into sub-menus, so nesting shows in the text; an empty sub-menu "B" gives "[B: ]".
    std::string out;
    for (std::size_t i = 0; i < menu.getCount(); ++i) {
        const AM_Menu::Item* item = menu.getItem(i);
        if (!out.empty()) out += " ";
        if (auto* sub = dynamic_cast<const AM_Menu::Menu*>(item))
            out += "[" + sub->getTitle() + ": " + shape(*sub) + "]";
        else if (dynamic_cast<const AM_Menu::Separator*>(item))
            out += "-";
        else
            out += item->getTitle();
    }
    return out;
}

TEST(MultiXYMenuDescription, EntriesBuildTheMenu) {
    struct Row {
        const char* what;
        std::vector<Entry> entries;
        std::size_t size;
        std::string want;
    };
    const std::string full28(28, 'A');
    const std::vector<Row> rows = {
        {"items and a separator",
         {{1, "One"}, {0x2000, ""}, {2, "Two"}, {0x8000, ""}, {3, "Late"}},
         160,
         "One - Two"},
        {"one-level sub-menu",
         {{0x0800, "Sub"}, {1, "In"}, {2 | 0x0100, "Last in"}, {3, "Out"}},
         128,
         "[Sub: In Last in] Out"},
        {"closing more than is open",
         {{0x0800, "A"}, {0x0800 | 0x0700, "B"}, {1, "Top"}, {2 | 0x0400, "Still top"}},
         128,
         "[A: [B: ]] Top Still top"},
        {"no end entry: the block ends it", {{1, "One"}, {2, "Two"}}, 64, "One Two"},
        {"a partial entry is not read", {{1, "One"}, {2, "Two"}}, 63, "One"},
        {"an unterminated text stops at its field", {{1, "", false}}, 32, full28}};
    for (const Row& row : rows) {
        // The buffer is at least 160 bytes even when the row claims fewer. In the 63-byte case the
        // whole second entry is really in memory, so only the size passed to build() can keep
        // "Two" out of the menu.
        const std::vector<std::uint8_t> data = describe(row.entries, std::max<std::size_t>(row.size, 160));
        AM_Menu::Menu menu;
        AM_MultiXYMenu::build(menu, data.data(), row.size, nullptr);
        EXPECT_EQ(shape(menu), row.want) << row.what;
    }
}

TEST_F(MultiXY, ChoosingAnEntryPublishesItsCommandWord) {
    bindHandles(2);
    xy->allowDisable = true;
    xy->connectParameterPort(XY::kMenuPort, r.param("Pad", "Menu"));
    xy->connectParameterPort(XY::kCommandPort, r.param("Pad", "Cmd"));
    // The bit 0x0100 closes "More" after "Deep". It is also part of the word that must be sent,
    // which is why 0x00070103 is expected below.
    const std::vector<std::uint8_t> data =
        describe({{0x0800, "More"}, {0x00070003u | 0x0100, "Deep"}, {0x8000, ""}}, 160);
    r.arrive("Pad", "Menu", data.data());
    AM_Menu::Menu menu = xy->buildContextMenu();
    EXPECT_EQ(shape(menu), "Enable XY 1 Enable XY 2 [More: Deep]");
    AM_ViewMenuTable table;
    menu.buildTopLevelInto(table);
    // Index 2, because the two "Enable XY" items come before the described entries.
    auto* sub = dynamic_cast<AM_Menu::Menu*>(menu.getItem(2));
    ASSERT_TRUE(sub);
    auto* deep = dynamic_cast<AM_Menu::Action*>(sub->getItem(0));
    ASSERT_TRUE(deep);
    EXPECT_TRUE(menu.invoke(deep->getCommandId()));
    std::uint32_t sent = 0;
    // Copied out because the block is plain bytes and may not be aligned for a 32-bit read.
    std::memcpy(&sent, r.block("Pad", "Cmd"), 4);
    EXPECT_EQ(sent, 0x00070103u);
    // "Enable XY 1" disables the enabled handle.
    auto* enable = dynamic_cast<AM_Menu::Action*>(menu.getItem(0));
    ASSERT_TRUE(enable);
    EXPECT_TRUE(enable->flags & AM_Menu::kChecked);
    menu.invoke(enable->getCommandId());
    EXPECT_EQ(value("S1"), 0.0f);
}

TEST_F(MultiXY, CommandErrorsNameTheCommand) {
    ktest::LogCapture log;
    // No port is connected yet, so this takes the first error path. The message shows the low
    // byte, 2, and the upper half, 5, of the word and leaves out the 0x01 between them.
    xy->callCommand(XY::kCommandPort, 0x00050102u, "Go");
    EXPECT_TRUE(log.contains("ERROR:[callCommand] Control '" + std::string(xy->getName()) +
                             "' called for Command 2:5:'Go', but port not set."));
    xy->connectParameterPort(XY::kCommandPort, r.param("Pad", "Cmd8"));
    xy->callCommand(XY::kCommandPort, 0x00050102u, "Go");
    EXPECT_TRUE(log.contains("' called for Command 2:5:'Go', size of complex parameter is 8, expected 4."));
    // The block starts at zero, and a sent command word would have put a nonzero byte here.
    const std::uint8_t* block = r.block("Pad", "Cmd8");
    EXPECT_EQ(block[0], 0) << "nothing sent";
}

} // namespace multixytest
