/*
 * Drives an open plug-in editor with X11 pointer and key input sent through its parent window,
 * then checks the parameter value, the keyboard focus or the pixels drawn. Effects are awaited
 * with pollUntil, as they need not show at once. Menu choices go through chooseFromMenuAt, which
 * installs a hook on the popup menu, presses the button and lets the hook click the wanted row.
 * The everyday gestures form one sequence in which each stage starts from the value and focus the
 * one before it left.
 */
#include "EditorGestures.h"

#include "gui/AM_AGG_ViewMan.h"
#include "platform/x11/AM_X11PopupMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace keditor {

void expectHostChangeDrawn(const HostWindow& parent, int fullArc) {
    // The puck's range is the pad less 3.5 pixels on each side, and the expected place is three
    // quarters along it. For a pad size of 107 that is 3.5 + 75 = 78.5 pixels from the pad's left
    // edge.
    const double wantedX = kPadLeft + 3.5 + 0.75 * (kPadSize - 7);
    EXPECT_TRUE(pollUntil([] {}, [&] { return std::abs(Drawn::puckX(parent) - wantedX) < 2.0; }))
        << Drawn::puckX(parent);
    EXPECT_TRUE(pollUntil([] {},
                          [&] {
                              const int arc = Drawn::knobArc(parent);
                              // Wide bounds that need no exact pixel count: with a full arc of
                              // 200, anything from 21 to 99 passes.
                              return arc > fullArc / 10 && arc < fullArc / 2;
                          }))
        << Drawn::knobArc(parent) << " of " << fullArc;
}

std::vector<std::string> chooseFromKnobMenu(HostWindow& parent, XWindowId editor, const EditorProbe& probe,
                                            const std::string& item) {
    return chooseFromMenuAt(parent, editor, probe.step, kKnobX, kKnobY, item);
}

std::vector<std::string> chooseFromMenuAt(HostWindow& parent, XWindowId editor,
                                          const std::function<void()>& step, int x, int y,
                                          const std::string& item, unsigned button) {
    std::vector<std::string> texts;
    // Installed before the press, so that it is in place when the menu opens. It returns the texts
    // of the top level even if the item is missing; the menu is then dismissed by a click
    // elsewhere.
    AM_X11::PopupMenu::setOpenedHook([&](const AM_X11::PopupView& view) {
        // Filled texts mark the menu as handled, so a further call of the hook does not click
        // again.
        if (!texts.empty()) return;
        const AM_X11::PopupView::Level& menu = view.levels[0];
        texts = menu.texts;
        const auto at = std::find(menu.texts.begin(), menu.texts.end(), item);
        if (at == menu.texts.end()) return parent.clickAtRoot(menu.window, 0, 0); // outside: none
        const AM_X11::PopupView::Row& row = menu.rows[static_cast<std::size_t>(at - menu.texts.begin())];
        // Aims 20 pixels into the row and at half its height: a row at y 40 that is 18 high is
        // clicked at 49.
        parent.clickAtRoot(menu.window, row.x + 20, row.y + row.height / 2);
    });
    parent.button(editor, true, button, x, y);
    const bool shown = pollUntil(step, [&] { return !texts.empty(); });
    // The hook refers to local variables of this function, so it must be removed before they go
    // out of scope, also when no menu appeared.
    AM_X11::PopupMenu::setOpenedHook(nullptr);
    parent.button(editor, false, button, x, y);
    step();
    EXPECT_TRUE(shown) << "no menu on a click of button " << button;
    return texts;
}

namespace {

bool contains(const std::vector<std::string>& texts, const char* text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

} // namespace

// An ASSERT that fails returns from here at once, as the later stages would start from a wrong
// value.
void runEverydayGestures(HostWindow& parent, XWindowId editor, const EditorProbe& probe) {
    auto settlesAt = [&](float wanted) {
        return pollUntil(probe.step, [&] { return std::abs(probe.sustain() - wanted) < 1e-3f; });
    };

    // The menu outside edit mode: MIDI learn and forget, reset and typed entry.
    const std::vector<std::string> texts = chooseFromKnobMenu(parent, editor, probe, "Reset to Default");
    for (const char* wanted : {"MidiLearn", "MidiUnLearn", "Reset to Default", "Enter Value..."})
        EXPECT_TRUE(contains(texts, wanted)) << wanted;
    EXPECT_TRUE(settlesAt(100.0f)) << "reset: " << probe.sustain();

    // "Enter Value...": a field over the editor takes the number and Return.
    chooseFromKnobMenu(parent, editor, probe, "Enter Value...");
    XWindowId field = 0;
    // Waits until the field is viewable and not merely created, so that the typed keys have a
    // window to go to.
    ASSERT_TRUE(pollUntil(probe.step, [&] {
        const std::vector<XWindowId> inside = parent.children(editor);
        field = inside.empty() ? 0 : inside.front();
        return field != 0 && parent.viewable(field);
    })) << "no text field";
    parent.typeText(field, "40\n");
    EXPECT_TRUE(settlesAt(40.0f)) << "typed: " << probe.sustain();
    EXPECT_TRUE(pollUntil(probe.step, [&] { return parent.children(editor).empty(); })) << "the field closes";

    // A click gives the editor the keys; Up, Page Up and Page Down step, Control+Z undoes the last.
    parent.click(editor, kKnobX, kKnobY);
    probe.step();
    EXPECT_EQ(parent.focusWindow(), editor);
    const float start = probe.sustain();
    parent.key(editor, "Up");
    ASSERT_TRUE(pollUntil(probe.step, [&] { return probe.sustain() > start; }));
    const float up = probe.sustain();
    parent.key(editor, "Prior");
    // A page must be at least five single steps, less a rounding margin. If Up went from 40 to 41,
    // Page Up has to pass 45.999.
    ASSERT_TRUE(pollUntil(probe.step, [&] { return probe.sustain() > up + 5.0f * (up - start) - 1e-3f; }));
    const float paged = probe.sustain();
    parent.key(editor, "Next");
    ASSERT_TRUE(pollUntil(probe.step, [&] { return probe.sustain() < paged; }));
    EXPECT_NEAR(probe.sustain(), up, 1e-3f);
    parent.key(editor, "z", false, true);
    EXPECT_TRUE(settlesAt(paged)) << "undo: " << probe.sustain();
    parent.key(editor, "z", true, true);
    EXPECT_TRUE(settlesAt(up)) << "redo: " << probe.sustain();
    // Three undos take back Page Down, Page Up and Up in turn, which ends at the typed 40. A key
    // press that left no undo step, or two, would end elsewhere.
    parent.key(editor, "z", false, true);
    parent.key(editor, "z", false, true);
    parent.key(editor, "z", false, true);
    EXPECT_TRUE(settlesAt(40.0f)) << "back to the typed value: " << probe.sustain();

    // Escape gives the keys back to the host.
    parent.key(editor, "Escape");
    EXPECT_TRUE(pollUntil(probe.step, [&] { return parent.focusWindow() != editor; }));

    // Resting on the knob brings the tip with the parameter's name and value after the delay.
    parent.move(editor, kKnobX, kKnobY);
    probe.step();
    AM_AGG_ViewMan* manager = probe.manager();
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(manager->getHoverTip().isShown()) << "not before the delay";
    ASSERT_TRUE(pollUntil(probe.step, [&] { return manager->getHoverTip().isShown(); }))
        << "no tip after the delay";
    const AM_Rect box = manager->getHoverTip().getBox();
    // The tip may count as shown before its pixels reach the window, so the drawing is awaited
    // separately.
    EXPECT_TRUE(pollUntil(probe.step, [&] { return Drawn::tipAboveKnob(parent) > 200; }))
        << "tip at " << box.x << "," << box.y << " " << box.width << "x" << box.height << ": "
        << Drawn::tipAboveKnob(parent);
    const std::string tip = manager->getHoverTip().getText();
    // rfind with position 0 tests that the text starts with the name. The 40 looked for next is
    // the value the undos left.
    EXPECT_EQ(tip.rfind("Sustain", 0), 0u) << tip;
    EXPECT_NE(tip.find("40"), std::string::npos) << tip;
    parent.move(editor, 30, 30); // the background: the tip goes
    EXPECT_TRUE(pollUntil(probe.step, [&] { return Drawn::tipAboveKnob(parent) == 0; }));
}

} // namespace keditor
