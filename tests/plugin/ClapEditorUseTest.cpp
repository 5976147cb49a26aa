// The shipped editor as a user types, sets and reads it, under the tests' Xvfb through clap_entry,
// one editor for every case: typed text shows whole in each of the three text fields (a value
// box's, "Enter Value..." and the Browser's search), every Settings row opens its values where it
// is drawn and a choice sets the preference (the window size resizes the window), a tip says what
// the page says, the keyboard, the wheels and the preset name box show their state, and showing
// the Settings page again repeats no log line.
#include "EditorGestures.h"
#include "ShippedEditor.h"

#include "controls/AM_View_InfoDisplay.h"
#include "controls/AM_View_Keyboard.h"
#include "controls/AM_View_Slider.h"
#include "controls/AM_View_ValueDisplay.h"
#include "foundation/AM_PreferenceRecord.h"
#include "foundation/AM_Tree.h"
#include "graphics/PngWriter.h"
#include "gui/AM_FontControl.h"
#include "layout/AM_View_Label.h"
#include "layout/AM_View_PreferencesMenu.h"
#include "platform/x11/AM_X11TextField.h"
#include "support/TextInk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace editoruse {

using keditor::HostWindow;
using keditor::XWindowId;

// The skin's colours as the X server reads them (0xAARRGGBB).
constexpr std::uint32_t kUseField = 0xFF15181Du, kUseAccent = 0xFFE3A33Fu, kUseKeyWhite = 0xFFD9DDE3u;
constexpr std::uint32_t kUseAccent2 = 0xFF6FB7D9u;

// Compares blue, green and red one by one and ignores alpha; a difference equal to the tolerance
// still counts as near. 0xFF15181D and 0xFF191C21 differ by 4 in each channel, so they are near at
// tolerance 4 and not at 3.
bool nearColour(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)) >
            tolerance)
            return false;
    return true;
}

// 0 (black) .. 255 (white), as the eye weighs red, green and blue.
int useLightness(std::uint32_t argb) {
    // The weights add up to 100, so white gives exactly 255. The field colour 0x15181D gives (630
    // + 1416 + 319) / 100 = 23 in whole numbers.
    return (30 * static_cast<int>((argb >> 16) & 0xff) + 59 * static_cast<int>((argb >> 8) & 0xff) +
            11 * static_cast<int>(argb & 0xff)) /
           100;
}

class ClapEditorUse : public ::testing::Test {
protected:
    // The editor is made once for the suite, so the page, parameter values, preferences and log
    // lines carry over from one test to the next. SetUp resets the scale alone; a test that needs
    // a certain page must show it itself.
    static void SetUpTestSuite() { editor = std::make_unique<keditor::ShippedEditor>(); }
    static void TearDownTestSuite() { editor.reset(); }
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(HostWindow::serverRunning(&why)) << why;
        // A fatal failure in SetUp keeps the test body from running, so the tests can use editor
        // without checking it again.
        ASSERT_TRUE(editor && editor->open);
        editor->scale(1.0f);
    }
    // Finds a page by its exact name and skips layers without one. The result is -1 when no page
    // matches, and callers hand it straight to showPage.
    static int pageNamed(const char* name) {
        for (int i = 0; i < editor->pages().getLayerCount(); ++i)
            if (const char* shown = editor->pages().getLayerName(i); shown && std::strcmp(shown, name) == 0)
                return i;
        return -1;
    }
    static void pump() { editor->pump(); }
    // Takes pixels of the editor window. Page coordinates can be used as they are at scale 1 and
    // must be multiplied by the scale otherwise.
    static std::uint32_t pixelAt(int x, int y) { return editor->parent.pixel(editor->window(), x, y); }

    // Types text into the inline field that opened on a control, sees its text drawn whole in the
    // field (ink of about the text's width at the field's font, inside the field) in the pages'
    // face, size and rendering, photographs it, and cancels.
    static void typeAndSee(const AM_ViewControl& on, const std::string& text, const std::string& shot) {
        XWindowId field = 0;
        // The field opens while the editor is pumped, so its window may not exist yet, or may
        // exist without being viewable. Keys are sent after both are true.
        ASSERT_TRUE(keditor::pollUntil(pump, [&] {
            field = reinterpret_cast<std::uintptr_t>(editor->manager().getEditWindow());
            return field != 0 && editor->parent.viewable(field);
        })) << "no text field";
        // As the control shows its own text; one that shows none: the default face at 15.
        const auto* own = dynamic_cast<const AM_FontControl*>(&on);
        AM_Font* font = own ? own->getFont() : nullptr;
        // The size is in window pixels: a control without a font size of its own at a scale of 1.5
        // gives 15 * 1.5 = 22.5. A null font stands for the default face in the measuring and the
        // reference drawing below.
        const float fontSize =
            (own && own->getFontSize() > 0.0f ? own->getFontSize() : 15.0f) * editor->manager().getGuiScale();
        const auto [w, h] = editor->parent.size(field);
        EXPECT_GE(h, static_cast<int>(AM_X11::TextField::lineHeightFor(fontSize)))
            << "a line of the font fits";
        editor->parent.typeText(field, text);
        // The editor must have taken in the whole text before any ink is measured, or a half-typed
        // word would be judged.
        ASSERT_TRUE(keditor::pollUntil(pump, [&] { return editor->manager().getEditText() == text; }))
            << editor->manager().getEditText();
        // Nothing is drawn into this context; it serves to measure the text, so its 8 by 8 size
        // does not matter.
        AM_AGG_Context measure(8, 8);
        measure.setFont(font);
        measure.setFontSize(fontSize);
        const float wanted = measure.getTextWidth(text.c_str());
        ASSERT_GT(wanted, 0.0f);
        // These live outside the lambda so that the failure message can report the last attempt
        // and the glyph comparison can reuse its pixels.
        int left = w, right = -1, ink = 0, backLight = 0, inkLight = 0;
        std::vector<std::uint32_t> p;
        // One attempt at finding the text: it takes a pixel near the corner as the background and
        // collects the extent of what differs clearly from it. All results are reset on each
        // attempt, because the poll calls this until the text has been painted.
        const auto measured = [&] {
            p = editor->parent.pixels(field, w, h);
            // A read of another length does not cover the whole field, so indexing by y * w + x
            // would be wrong; the poll tries again.
            if (p.size() != static_cast<std::size_t>(w * h)) return false;
            const std::uint32_t back = p[static_cast<std::size_t>(2 * w + 2)];
            backLight = useLightness(back);
            left = w, right = -1, ink = 0, inkLight = 0;
            // Two pixels on each side are left out so that the field's frame does not count as
            // ink.
            for (int y = 2; y < h - 2; ++y)
                for (int x = 2; x < w - 2; ++x)
                    if (const std::uint32_t at = p[static_cast<std::size_t>(y * w + x)];
                        !nearColour(at, back, 90)) {
                        ++ink;
                        inkLight = std::max(inkLight, useLightness(at));
                        left = std::min(left, x), right = std::max(right, x);
                    }
            // The span is asked for besides the amount, because a lone upright stroke could be ink
            // enough and yet no text. A measured width of 30 needs at least 24 pixels between the
            // outermost ink columns.
            return ink > 20 && right - left >= static_cast<int>(wanted * 0.8f);
        };
        EXPECT_TRUE(keditor::pollUntil(pump, measured))
            << shot << ": " << ink << " ink pixels over " << (right - left) << " of " << wanted << " px in a "
            << w << "x" << h << " field";
        // The skin's look, as the search field has it: light text on a field as dark as the panels.
        EXPECT_LT(backLight, 80) << shot << ": the field's background";
        EXPECT_GT(inkLight, 200) << shot << ": the text's colour";
        // Glyph for glyph what the pages' own text path draws (inside the field's frame): another
        // face, size or rendering (FreeType's 1-bit glyphs) differs by a third of the ink and more.
        if (p.size() == static_cast<std::size_t>(w * h)) {
            // The poll may have timed out on a short read, which is why the size is tested again
            // before p is indexed here.
            const ktest::InkMap shown =
                ktest::inkOf(p.data(), w, 1, 1, w - 2, h - 2, p[static_cast<std::size_t>(2 * w + 2)]);
            // The reference is drawn with the antialiasing setting of the live window, so the
            // comparison holds whichever way the pages draw their text.
            const bool antialiased = editor->manager().getWindowContext().getTextAntialiasing();
            EXPECT_LT(ktest::inkDifference(shown, ktest::referenceInk(text, font, fontSize, antialiased)),
                      0.05f)
                << shot << ": the text as the pages draw it, whole";
        }
        EXPECT_FALSE(editor->parent.screenshot(shot).empty());
        // Escape drops the typed text. Waiting until the window is gone matters for the next call,
        // which would otherwise find this field still open and type into it.
        editor->parent.key(field, "Escape");
        EXPECT_TRUE(keditor::pollUntil(pump, [] { return editor->manager().getEditWindow() == nullptr; }));
    }

    static std::unique_ptr<keditor::ShippedEditor> editor;
};
std::unique_ptr<keditor::ShippedEditor> ClapEditorUse::editor;

TEST_F(ClapEditorUse, TypedTextShowsWholeInEveryTextField) {
    for (const float scale : {1.0f, keditor::kShippedBigScale}) {
        // The suffix keeps the pictures of the two scales apart, since each shot name is used once
        // per scale.
        const std::string size = scale == 1.0f ? "-100" : "-150";
        SCOPED_TRACE(size);
        editor->scale(scale);
        editor->showPage(pageNamed("Oscillators"));
        AM_ViewControl* box = editor->find("KvOsc1_VolV");
        AM_ViewControl* knob = editor->find("KvOsc1_Vol");
        ASSERT_TRUE(box && knob);
        {
            SCOPED_TRACE("a value box, double-clicked");
            const auto [x, y] = editor->centre(*box);
            // Two clicks at one point with no pumping between them make the double-click that
            // opens the field.
            editor->parent.click(editor->window(), x, y);
            editor->parent.click(editor->window(), x, y);
            typeAndSee(*box, "100", "text-field-value-box" + size);
        }
        {
            SCOPED_TRACE("\"Enter Value...\" on a knob");
            const auto [x, y] = editor->centre(*knob);
            keditor::chooseFromMenuAt(editor->parent, editor->window(), pump, x, y, "Enter Value...");
            typeAndSee(*knob, "100", "text-field-enter-value" + size);
        }
        {
            SCOPED_TRACE("the Browser's search");
            // The search box is on another page, which has to be shown before a click can reach
            // it. Here a single click opens the field.
            editor->showPage(pageNamed("Browser"));
            AM_ViewControl* search = editor->find("_SearchTextInput");
            ASSERT_NE(search, nullptr);
            const auto [x, y] = editor->centre(*search);
            editor->parent.click(editor->window(), x, y);
            typeAndSee(*search, "pad", "text-field-search" + size);
        }
    }
    editor->scale(1.0f);
    editor->showPage(0);
}

// A value box's field (double-click) hides none of the controls around it: for every value box of
// every page at 100 % and 150 % it lies inside the box's card and meets no other control shown
// there but those that hold the box.
TEST_F(ClapEditorUse, AValueBoxFieldStaysInItsCardAndHidesNoNeighbour) {
    // Visits the shown controls below node, parents before children, but not node itself. A hidden
    // control is skipped with all that lies under it, while a tree node that is no control is
    // still descended into. The lambda is passed to itself because it cannot name itself.
    const auto forEachShown = [](AM_Tree* node, auto&& visit, auto&& self) -> void {
        for (AM_Tree* at = node ? node->getFirstChild() : nullptr; at; at = at->getNextSibling()) {
            auto* c = dynamic_cast<AM_ViewControl*>(at);
            if (c && !c->isVisible(false)) continue;
            if (c) visit(*c);
            self(at, visit, self);
        }
    };
    // True if a contains b. The slack of 0.01 absorbs the rounding that comes from dividing window
    // pixels by the scale, so shared edges count as inside.
    const auto holds = [](const AM_Rect& a, const AM_Rect& b) {
        return a.x <= b.x + 0.01f && a.y <= b.y + 0.01f && a.x + a.width >= b.x + b.width - 0.01f &&
               a.y + a.height >= b.y + b.height - 0.01f;
    };
    std::size_t boxesTried = 0;
    for (const float scale : {1.0f, keditor::kShippedBigScale}) {
        editor->scale(scale);
        for (int page = 0; page < editor->pages().getLayerCount(); ++page) {
            editor->showPage(page);
            // Both lists are gathered before any field is opened, so the tree is not being walked
            // while value entry changes the editor.
            std::vector<AM_ViewControl*> shown, boxes;
            forEachShown(
                editor->manager().getTopView(),
                [&](AM_ViewControl& c) {
                    shown.push_back(&c);
                    if (dynamic_cast<AM_View_ValueDisplay*>(&c) && c.takesTypedValue()) boxes.push_back(&c);
                },
                forEachShown);
            for (AM_ViewControl* box : boxes) {
                SCOPED_TRACE(std::string(box->getName()) + " at " + std::to_string(scale));
                // Value entry is started by a direct call, not by clicks, and the field is
                // expected to exist as soon as the call returns.
                ASSERT_TRUE(box->beginValueEntry());
                const auto field = reinterpret_cast<std::uintptr_t>(editor->manager().getEditWindow());
                ASSERT_NE(field, 0u);
                const auto [x, y, w, h] = editor->parent.place(field);
                EXPECT_GE(h, static_cast<int>(AM_X11::TextField::lineHeightFor(
                                 dynamic_cast<AM_FontControl&>(*box).getFontSize() * scale)))
                    << "a line of the font fits";
                // The field's place is in window pixels while the controls' bounds are unscaled,
                // so it is divided back: at a scale of 1.5, a field 90 pixels wide becomes 60.
                const AM_Rect f{static_cast<float>(x) / scale, static_cast<float>(y) / scale,
                                static_cast<float>(w) / scale, static_cast<float>(h) / scale};
                const AM_ViewControl* card = box->getParentControl();
                ASSERT_NE(card, nullptr);
                EXPECT_TRUE(holds(card->getBounds(), f))
                    << "inside " << card->getName() << ": " << x << "," << y << " " << w << "x" << h;
                for (const AM_ViewControl* other : shown) {
                    // A control that contains the box, such as its card or the page, must overlap
                    // the field and is left out.
                    if (other == box || holds(other->getBounds(), box->getBounds())) continue;
                    const AM_Rect& o = other->getBounds();
                    // The overlap on each axis is the nearer right edge minus the farther left
                    // edge. A field from 100 to 140 and a control from 138 to 200 give 2, touching
                    // edges give 0, and a gap gives a negative number. The two meet when both axes
                    // are positive.
                    const float across = std::min(f.x + f.width, o.x + o.width) - std::max(f.x, o.x);
                    const float down = std::min(f.y + f.height, o.y + o.height) - std::max(f.y, o.y);
                    EXPECT_FALSE(across > 0.01f && down > 0.01f)
                        << "covers " << other->getName() << ": " << x << "," << y << " " << w << "x" << h;
                }
                // The field must be closed at once, without pumping, so that the next box starts
                // with no entry open.
                editor->manager().cancelTextInputIfOpen(0);
                EXPECT_EQ(editor->manager().getEditWindow(), nullptr);
                EXPECT_FALSE(box->isValueEntryOpen());
                ++boxesTried;
            }
        }
    }
    // Guards against loops that found few boxes or none. The count runs over both scales, so it
    // takes more than 150 boxes per scale on average.
    EXPECT_GT(boxesTried, 300u) << "every value box, twice";
    editor->scale(1.0f);
    editor->showPage(0);
}

// Every row of the Settings page: its value box is drawn where a click opens its values, and the
// value chosen there becomes the preference (and then the one before it again); a window size of
// 150 % makes the window 150 % large, and the page answers at that size too.
TEST_F(ClapEditorUse, EverySettingsRowOpensItsValuesWhereItIsDrawnAndAChoiceSetsIt) {
    editor->showPage(pageNamed("Settings"));
    auto* prefs = editor->find<AM_View_PreferencesMenu>("KvPrefs");
    ASSERT_NE(prefs, nullptr);
    // The rows are laid out and drawn while pumping, and the value boxes read below depend on
    // that.
    for (int i = 0; i < 4; ++i)
        pump();
    EXPECT_FALSE(prefs->scrolls()) << "the rows fit the page";
    std::size_t rows = 0;
    for (const auto& group : prefs->getGroups())
        rows += group.rows.size();
    // This is a copy, so the rectangles being looped over stay put while the choices redraw and
    // resize the page. Each record pointer still leads to the live preference.
    const std::vector<AM_View_PreferencesMenu::ValueBox> boxes = prefs->getValueBoxes();
    ASSERT_GE(rows, 8u);
    ASSERT_EQ(boxes.size(), rows) << "every row drawn";
    EXPECT_FALSE(editor->parent.screenshot("settings-page-100").empty());
    const AM_Rect page = prefs->getBounds();
    // Clicks the middle of a row's value box and picks a value by the name the menu shows for it,
    // then waits until the record holds the value itself. The scale is read on each call: a middle
    // at 400 is clicked at 400 at 100 % and at 600 at 150 %, which lets the same unscaled
    // rectangle work for both.
    const auto choose = [&](const AM_View_PreferencesMenu::ValueBox& box, const std::string& value) {
        const float s = editor->manager().getGuiScale();
        const int x = static_cast<int>((page.x + box.rect.x + box.rect.width / 2) * s);
        const int y = static_cast<int>((page.y + box.rect.y + box.rect.height / 2) * s);
        const std::vector<std::string> offered =
            keditor::chooseFromMenuAt(editor->parent, editor->window(), pump, x, y,
                                      prefs->findValueDisplayName(box.record->name, value.c_str()), 1);
        EXPECT_EQ(offered.size(), static_cast<std::size_t>(box.record->valueNameCount)) << "its values";
        return keditor::pollUntil(pump, [&] { return value == box.record->value; });
    };
    for (const auto& box : boxes) {
        AM_PreferenceRecord& record = *box.record;
        SCOPED_TRACE(record.name);
        ASSERT_GE(record.valueNameCount, 2);
        // Not multiplied by the scale, because each pass begins at 100 %: the window-size row puts
        // its old value back before the next row is looked at.
        const int boxX = static_cast<int>(page.x + box.rect.x + 4),
                  boxY = static_cast<int>(page.y + box.rect.y + box.rect.height / 2);
        EXPECT_TRUE(nearColour(pixelAt(boxX, boxY), kUseField, 4)) << "the value box is drawn there";
        // Kept as a string of its own, since record.value changes with the choice and is needed
        // afterwards to go back.
        const std::string before = record.value;
        const bool size = std::strcmp(record.name, "DefaultUISize") == 0;
        std::string other = size ? "150%" : record.valueNames[0];
        // The choice must differ from the current value, or waiting for the change would prove
        // nothing. With values A and B and A current, B is taken; this is why at least two values
        // are required above.
        if (other == before) other = record.valueNames[1];
        ASSERT_TRUE(choose(box, other)) << "chose " << other << ", now " << record.value;
        if (size) {
            EXPECT_TRUE(keditor::pollUntil(pump, [&] {
                return editor->parent.size(editor->window()) ==
                       std::make_pair(keditor::kShippedWidth * 3 / 2, keditor::kShippedHeight * 3 / 2);
            })) << "the window at 150 %";
            EXPECT_FALSE(editor->parent.screenshot("settings-page-150").empty());
        }
        // For the window-size row this second choice is made in the enlarged window, so it also
        // tests that clicks land correctly at that scale.
        EXPECT_TRUE(choose(box, before)) << "back to " << before << ", now " << record.value;
    }
    EXPECT_FLOAT_EQ(editor->manager().getGuiScale(), 1.0f);
    editor->showPage(0);
}

// The Settings page names a preference it does not show once, not each time it is shown again.
TEST_F(ClapEditorUse, SettingsShownAgainLogsNoRepeatedLines) {
    const char* const line = "preference FontSize for control Font will not be shown in menu";
    editor->showPage(pageNamed("Settings"));
    pump();
    // The log covers the whole suite, so an earlier test that showed this page may already have
    // caused the line. What counts is that the number does not grow afterwards.
    const int first = editor->log.count(line);
    EXPECT_LE(first, 1);
    for (int again = 0; again < 2; ++again) {
        editor->showPage(pageNamed("Oscillators"));
        pump();
        editor->showPage(pageNamed("Settings"));
        pump();
    }
    EXPECT_EQ(editor->log.count(line), first);
    editor->showPage(0);
}

// A tip names a control as the page does and shows its value as its box does.
TEST_F(ClapEditorUse, ATipSaysWhatThePageSays) {
    const struct {
        const char* page;
        const char* control;
        const char* caption;
        const char* shownBy; // the control whose text is the value
    } cases[] = {{"Oscillators", "KvOsc1_Vol", "Level", "KvOsc1_VolV"},
                 {"Oscillators", "KvOsc1_VolV", "Level", "KvOsc1_VolV"},
                 {"Oscillators", "KvOsc1_TMode", "Tune mode", "KvOsc1_TMode"},
                 {"Voice", "Kvmain_CcOp", "Level", "Kvmain_CcOpV"}};
    AM_AGG_ViewMan& m = editor->manager();
    // Taken as a baseline because the log also holds what earlier tests wrote; the comparison at
    // the end concerns these tips alone.
    const int portWarnings = editor->log.count("exceeds port");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        editor->showPage(pageNamed(c.page));
        AM_ViewControl* control = editor->find(c.control);
        AM_ViewControl* shown = editor->find(c.shownBy);
        ASSERT_TRUE(control && shown);
        // The pointer first leaves for the corner so that it enters each control afresh. The first
        // two cases expect the same words, so a tip left over from one could not be told from the
        // other's.
        editor->parent.move(editor->window(), 4, 4);
        pump();
        const auto [x, y] = editor->centre(*control);
        editor->parent.move(editor->window(), x, y);
        ASSERT_TRUE(keditor::pollUntil(pump, [&] { return m.getHoverTip().isShown(); })) << "no tip";
        ASSERT_NE(shown->getText(), nullptr);
        // With the caption Level and a box showing 50%, the tip must read "Level: 50%". The value
        // is taken from the page at this moment, not written into the table.
        EXPECT_EQ(m.getHoverTip().getText(), std::string(c.caption) + ": " + shown->getText());
    }
    // This is the tip of the last case, the Level knob on the Voice page.
    const std::string level = m.getHoverTip().getText();
    EXPECT_EQ(level.back(), '%') << level << ": the unit the box shows";
    EXPECT_EQ(editor->log.count("exceeds port"), portWarnings) << "a tip asks no control for a port it lacks";
    editor->parent.move(editor->window(), 4, 4);
    pump();
    editor->showPage(0);
}

// While a knob turns, the name box says what the page says: the caption and the box's value text.
TEST_F(ClapEditorUse, TheNameBoxNamesATurnedKnobAsThePageDoes) {
    editor->showPage(pageNamed("Oscillators"));
    auto* name = editor->find<AM_View_InfoDisplay>("KvPreset");
    AM_ViewControl* knob = editor->find("KvOsc1_Vol");
    AM_ViewControl* box = editor->find("KvOsc1_VolV");
    ASSERT_TRUE(name && knob && box);
    const auto [x, y] = editor->centre(*knob);
    editor->parent.drag(editor->window(), x, y, x, y - 20);
    std::string shown;
    // The painted text has the form "info|x|Level|50%". The search for a bar starts at index 5,
    // just past "info|", so the second field is skipped uncompared and "|Level|50%" remains. The
    // box's text is read in the same attempt, so both sides belong to the same moment.
    EXPECT_TRUE(keditor::pollUntil(pump,
                                   [&] {
                                       const std::vector<std::string>& painted = name->getPaintedTexts();
                                       shown = painted.empty() ? "" : painted.back();
                                       const char* text = box->getText();
                                       return text && shown.size() > 5 && shown.rfind("info|", 0) == 0 &&
                                              shown.substr(shown.find('|', 5)) ==
                                                  std::string("|Level|") + text;
                                   }))
        << shown << " while the box shows " << (box->getText() ? box->getText() : "");
    editor->parent.move(editor->window(), 4, 4);
    pump();
    editor->showPage(0);
}

TEST_F(ClapEditorUse, HeldKeysWheelsOctavesAndTheNameBoxShowTheirState) {
    auto* keys = editor->find<AM_View_Keyboard>("KvKeys");
    auto* pitch = editor->find<AM_View_Slider>("KvPitch");
    auto* mod = editor->find<AM_View_Slider>("KvMod");
    auto* name = editor->find<AM_View_InfoDisplay>("KvPreset");
    ASSERT_TRUE(keys && pitch && mod && name);

    // A clicked key shows held until it is clicked again, white and black alike.
    for (const int note : {60, 61}) {
        SCOPED_TRACE(note);
        const AM_Rect k = keys->keyRect(note);
        // At 80 % of its height a white key is clear of the black keys beside it, and the same
        // share of a black key's own rectangle still lies on that key.
        const int x = static_cast<int>(k.x + k.width / 2), y = static_cast<int>(k.y + k.height * 0.8f);
        // The exact colour before the click is kept, since the released key must return to it
        // without any tolerance.
        const std::uint32_t idle = pixelAt(x, y);
        EXPECT_FALSE(nearColour(idle, kUseAccent, 20));
        editor->parent.click(editor->window(), x, y);
        EXPECT_TRUE(keditor::pollUntil(
            [] { editor->pumpAndRender(); },
            [&] { return keys->isHeld(note) && nearColour(pixelAt(x, y), kUseAccent, 4); }))
            << "held: " << std::hex << pixelAt(x, y);
        EXPECT_FALSE(editor->parent.screenshot("keyboard-held-" + std::to_string(note)).empty());
        editor->parent.click(editor->window(), x, y);
        EXPECT_TRUE(keditor::pollUntil([] { editor->pumpAndRender(); },
                                       [&] { return !keys->isHeld(note) && pixelAt(x, y) == idle; }))
            << "released: " << std::hex << pixelAt(x, y);
    }
    // Both keys have been released by now, so the white one must show its plain colour again.
    EXPECT_TRUE(nearColour(
        pixelAt(static_cast<int>(keys->keyRect(60).x + 4), static_cast<int>(keys->keyRect(60).y + 90)),
        kUseKeyWhite, 4));

    // Each C is named at its key.
    for (int octave = 2; octave <= 7; ++octave) {
        auto* label = editor->find<AM_View_Label>(("KvOct" + std::to_string(octave)).c_str());
        ASSERT_NE(label, nullptr) << octave;
        EXPECT_EQ(std::string(label->getText()), "C" + std::to_string(octave));
        // The C of an octave is note 12 * (octave + 1): 36 for C2 and 60 for C4. Its label must
        // lie within the key's width, with half a unit of slack on each side, and must not reach
        // below the key.
        const AM_Rect c = keys->keyRect(12 * (octave + 1));
        const AM_Rect& b = label->getBounds();
        EXPECT_TRUE(b.x >= c.x - 0.5f && b.x + b.width <= c.x + c.width + 0.5f &&
                    b.y + b.height <= c.y + c.height)
            << octave;
    }

    // The wheels stand where the host's wheels put them, a handle showing where.
    const auto handleAt = [&](AM_View_Slider& wheel, float wanted) {
        const AM_Rect& b = wheel.getBounds();
        return keditor::pollUntil(
            [] { editor->pumpAndRender(); },
            [&] {
                const AM_Rect& h = wheel.getHandleRect();
                const float travel = b.height - h.height, centre = h.y + h.height / 2;
                return std::abs(h.y - (b.y + travel * (1.0f - wanted))) < 1.5f &&
                       nearColour(pixelAt(static_cast<int>(h.x + h.width / 2), static_cast<int>(centre)),
                                  kUseAccent2, 4);
            });
    };
    // The event list is local, so the message is handed over within this one render call. The
    // handle is then looked for by handleAt, which goes on pumping and rendering.
    const auto send = [](std::uint8_t status, std::uint8_t a, std::uint8_t b) {
        ctest::InputEvents in;
        in.midi(0, status, a, b);
        editor->render(&in);
    };
    EXPECT_TRUE(handleAt(*pitch, 0.5f)) << "the pitch wheel at rest in the middle";
    EXPECT_TRUE(handleAt(*mod, 0.0f)) << "the mod wheel at rest at the bottom";
    // Pitch bend carries 14 bits, low seven first: 0x7F, 0x7F is 127 + 127 * 128 = 16383, the top
    // of the range. The later 0x00, 0x40 is 64 * 128 = 8192, the centre.
    send(0xE0, 0x7F, 0x7F);
    EXPECT_TRUE(handleAt(*pitch, 1.0f)) << "bent up";
    // Controller 1 is the modulation wheel, and 127 is its highest value.
    send(0xB0, 1, 127);
    EXPECT_TRUE(handleAt(*mod, 1.0f)) << "mod wheel up";
    EXPECT_FALSE(editor->parent.screenshot("wheels-up").empty());
    send(0xE0, 0x00, 0x40);
    send(0xB0, 1, 0);
    EXPECT_TRUE(handleAt(*pitch, 0.5f)) << "back in the middle";
    EXPECT_TRUE(handleAt(*mod, 0.0f));

    // Without a preset the name box shows the title as it shows a name: large and centred.
    const std::vector<std::string> before = name->getPaintedTexts();
    name->receiveMessage(nullptr, AM_View_InfoDisplay::kMsgPresetPath, 0, const_cast<char*>("initialize"));
    const AM_Rect& box = name->getBounds();
    int rows = 0, middle = 0;
    // Counts the rows that hold text-coloured pixels and finds the middle between the leftmost and
    // rightmost of them. At least 10 rows tell large text from small, and the middle may be up to
    // 7 pixels off the box's centre.
    const auto drawnLarge = [&] {
        const int w = static_cast<int>(box.x + box.width), h = static_cast<int>(box.y + box.height);
        // The picture starts at the window's corner and ends at the box's far corner, so window
        // coordinates index it directly with w as the row length.
        const std::vector<std::uint32_t> p = editor->parent.pixels(editor->window(), w, h);
        if (p.size() != static_cast<std::size_t>(w * h)) return false;
        rows = 0;
        int left = w, right = 0;
        for (int y = static_cast<int>(box.y) + 2; y < h - 2; ++y) {
            bool any = false;
            for (int x = static_cast<int>(box.x) + 2; x < w - 2; ++x)
                if (nearColour(p[static_cast<std::size_t>(y * w + x)], 0xFFE6E9EDu, 60)) {
                    any = true;
                    left = std::min(left, x), right = std::max(right, x);
                }
            rows += any;
        }
        middle = (left + right) / 2;
        return rows >= 10 && std::abs(middle - static_cast<int>(box.x + box.width / 2)) < 8;
    };
    EXPECT_TRUE(keditor::pollUntil(pump, drawnLarge)) << rows << " rows of text, centred at " << middle;
    ASSERT_FALSE(name->getPaintedTexts().empty());
    EXPECT_EQ(name->getPaintedTexts().back(), "title|Init");
    EXPECT_FALSE(editor->parent.screenshot("name-box-title").empty());
    // If the box showed a preset, the five characters of "name|" are cut off and the rest is sent
    // back, so "name|Foo" restores Foo. The temporary string lives until receiveMessage returns.
    if (!before.empty() && before.back().rfind("name|", 0) == 0)
        name->receiveMessage(nullptr, AM_View_InfoDisplay::kMsgPresetPath, 0,
                             const_cast<char*>(before.back().substr(5).c_str()));
    pump();
}

} // namespace editoruse
