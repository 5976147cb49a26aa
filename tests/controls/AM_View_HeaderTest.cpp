// The header through the control rig over a real stack: collapsing and re-flowing, the triangle
// squares as a table, the listener and right-click hook, pixels of the line, text colours and
// triangle graphics on a real offscreen context, the truncation cache and script lines.
#include "controls/AM_View_Header.h"

#include "TextControlsRig.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_Menu.h"
#include "layout/AM_LayoutStack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace headertest {

// Stands in for a triangle picture: instead of drawing, each drawFrame call stores the rectangle
// it was given, so a test can count the draws and read their size.
class Recorder : public AM_Graphic {
public:
    Recorder(AM_IViewMan* owner, const char* graphicName) : AM_Graphic(owner, 0) { setName(graphicName); }
    void drawFrame(AM_Context&, const AM_Rect& rect, float, float, float) override { rects.push_back(rect); }
    std::vector<AM_Rect> rects;
};

// The rig is a member, so every test gets a fresh view manager and root. Controls placed in it
// live on until the fixture goes, after the locals of the test body.
class AM_View_HeaderTest : public testing::Test {
protected:
    // Places a header under the given parent and shows it. With a body, a visible child 40 high is
    // added, so an open header measures 16 for its bar plus 40, that is 56, whatever height the
    // rectangle asked for.
    AM_View_Header* header(AM_ViewControl* parent, const AM_Rect& rect, bool withBody) {
        auto* h = r.place(new AM_View_Header(&r.rig.viewMan), rect, parent);
        h->setVisible(true, AM_ViewControl::kAllLayers, false);
        if (withBody) {
            auto* body = r.rig.add(h, {0, 0, 200, 40}, "body");
            body->setVisible(true, AM_ViewControl::kAllLayers, false);
        }
        return h;
    }
    ktext::Rig r;
};

// Layout is a two-step affair: setOpen changes the header's state and marks the stack, and the
// positions move when layout runs again. The expected lists hold y and height in turn for the
// three headers.
TEST_F(AM_View_HeaderTest, CollapsingOneOfThreeInAStackMovesTheFollowingOnesUpAtTheNextPass) {
    auto* stack = r.place(new AM_Layout::Stack(&r.rig.viewMan, {0, 0, 200, 300}), {0, 0, 200, 300});
    stack->setVisible(true, AM_ViewControl::kAllLayers, false);
    std::vector<AM_View_Header*> headers;
    for (int i = 0; i < 3; ++i)
        headers.push_back(header(stack, {0, 0, 200, 12}, true));
    // The stack's layout takes a context, so one is needed although nothing is painted here.
    AM_AGG_Context context(200, 300);
    auto ys = [&] {
        std::vector<float> out;
        for (AM_View_Header* h : headers)
            out.push_back(h->getBounds().y), out.push_back(h->getBounds().height);
        return out;
    };
    stack->layout(context, {0, 0, 200, 300});
    EXPECT_EQ(ys(), (std::vector<float>{0, 56, 56, 56, 112, 56}));
    // The second header starts at 56 and its bar takes 16, which puts the body at 72. The body
    // also gets the header's full width.
    const AM_Rect body = headers[1]->getFirstChildControl()->getBounds();
    EXPECT_EQ(std::vector<float>({body.x, body.y, body.width}), std::vector<float>({0, 72, 200}));

    int told = 0;
    headers[0]->setCollapseListener([&](AM_View_Header&) { ++told; });
    // Going by the results below, true closes the header: its height falls from 56 to 16 and its
    // body is hidden. The second call repeats the value and must not reach the listener again.
    headers[0]->setOpen(true);
    headers[0]->setOpen(true);
    EXPECT_EQ(told, 1) << "the same value does nothing";
    EXPECT_TRUE(stack->getNeedsLayout());
    stack->layout(context, {0, 0, 200, 300});
    // The closed header keeps its 16 high bar, so the second moves from 56 to 16 and the third
    // from 112 to 16 + 56 = 72.
    EXPECT_EQ(ys(), (std::vector<float>{0, 16, 16, 56, 72, 56}));
    EXPECT_FALSE(headers[0]->getFirstChildControl()->isVisible(false)) << "a closed body is hidden";

    // This one lies outside the stack, so updateHeight is called directly; the 40 it was placed
    // with gives way to the bar's 16.
    auto* lone = header(r.root, {0, 0, 100, 40}, false);
    lone->updateHeight();
    EXPECT_FLOAT_EQ(lone->getBounds().height, 16.0f) << "without a body one bar high";
}

TEST_F(AM_View_HeaderTest, OnlyAPressInTheTriangleSquareFlipsAndNoPressIsTaken) {
    struct Case {
        int32_t position;
        float x, y;
        bool flips;
    };
    // The header lies at 10,20 and the points fit a square 16 units wide. On the left it spans x
    // 10 to 26 and y 20 to 36, so 27 and 37 fall just outside. On the right it ends at 210 and
    // starts at 194, so 200 is in and 12 is out.
    const Case cases[] = {
        {AM_View_Header::kTriangleLeft, 12, 22, true},   {AM_View_Header::kTriangleLeft, 27, 22, false},
        {AM_View_Header::kTriangleLeft, 12, 37, false},  {AM_View_Header::kTriangleRight, 200, 22, true},
        {AM_View_Header::kTriangleRight, 12, 22, false}, {AM_View_Header::kTriangleNone, 12, 22, false}};
    for (const Case& c : cases) {
        // A flip stays with its header, so each case gets its own. They all cover the same place,
        // which does no harm because mouseDown is called on the header itself and not through the
        // root.
        auto* h = header(r.root, {10, 20, 200, 12}, true);
        h->setTrianglePosition(c.position);
        // The press is reported as not taken even when it flips the header, so the return value
        // alone does not tell whether anything happened.
        EXPECT_FALSE(h->mouseDown(c.x, c.y, 0));
        EXPECT_EQ(h->isCollapsed(), c.flips) << c.position << " at " << c.x << "," << c.y;
    }
    auto* h = header(r.root, {10, 20, 200, 12}, true);
    h->setTrianglePosition(AM_View_Header::kTriangleLeft);
    std::vector<std::string> calls;
    // The hook answers with a pair: first says whether it dealt with the press, second is what
    // mouseDown then returns. Here both are true, so the press is taken and the triangle stays as
    // it was although the point is in its square.
    h->setRightClickHook([&](AM_View_Header&, float, float, uint32_t) {
        calls.push_back("hook");
        return std::pair{true, true};
    });
    EXPECT_TRUE(h->mouseDown(12, 22, 2)) << "the hook's answer";
    EXPECT_FALSE(h->isCollapsed());
    // With first false the second value is ignored: mouseDown returns false, and the press goes on
    // to the triangle square, which flips for button 2 as well.
    h->setRightClickHook([&](AM_View_Header&, float, float, uint32_t) { return std::pair{false, true}; });
    EXPECT_FALSE(h->mouseDown(12, 22, 2));
    EXPECT_TRUE(h->isCollapsed()) << "not handled: the press goes on";
}

// Two paints of one header, first open and enabled, then closed and disabled. Each goes into a new
// context, so no pixel of the first can be mistaken for one of the second.
TEST_F(AM_View_HeaderTest, PaintsTheLineThreeAboveTheBarEndTheTextColourByStateAndTheTriangleByState) {
    ASSERT_TRUE(klabel::FallbackFont::available())
        << "DejaVu Sans is missing: scripts/setup installs fonts-dejavu-core";
    auto* h = header(r.root, {0, 0, 120, 12}, true);
    h->setColour(r.rig.viewMan.addNamedColour("line", 0xFF0000FF), AM_View_Header::kLine);
    h->setColour(r.rig.viewMan.addNamedColour("ink", 0x00FF00FF), AM_View_Header::kText);
    h->setColour(r.rig.viewMan.addNamedColour("grey", 0x0000FFFF), AM_View_Header::kTextDisabled);
    // Each state has its own recorder, so the number of rectangles in each tells which picture was
    // chosen at which paint.
    Recorder open(&r.rig.viewMan, "open"), closed(&r.rig.viewMan, "closed");
    h->setGraphic(&open, AM_View_Header::kGraphicEnflated);
    h->setGraphic(&closed, AM_View_Header::kGraphicDeflated);
    h->setTrianglePosition(AM_View_Header::kTriangleLeft);
    h->setText("HHHH");
    h->setTextAlignment(AM_FontControl::kAlignLeft);
    // Looks for a pixel in exactly one of the two text colours and returns it, or 0 if there is
    // none. It starts at x 16 to pass over the triangle and stops before row 12, where the line
    // begins. Blended edge pixels do not match, so the text must have some fully covered ones.
    auto inkIn = [](const AM_Context& c) {
        uint32_t found = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 16; x < 120 && !found; ++x)
                if (ktext::pixel(c, x, y) == ktext::opaque(0x00FF00FF) ||
                    ktext::pixel(c, x, y) == ktext::opaque(0x0000FFFF))
                    found = ktext::pixel(c, x, y);
        return found;
    };
    {
        AM_AGG_Context context(120, 80);
        h->paint(context);
        // A line of width 1 on y + 13 covers half of the rows above and below it.
        EXPECT_EQ(ktext::pixel(context, 60, 12), 0x80800000u) << "the line at y + 13";
        EXPECT_EQ(ktext::pixel(context, 60, 13), 0x80800000u);
        EXPECT_EQ(ktext::pixel(context, 60, 11), 0u);
        EXPECT_EQ(ktext::pixel(context, 60, 14), 0u);
        EXPECT_EQ(inkIn(context), ktext::opaque(0x00FF00FF));
    }
    h->setEnabled(false);
    // This closes the header, so the paint below must use the deflated graphic along with the
    // disabled colour.
    h->setOpen(true);
    {
        AM_AGG_Context context(120, 80);
        h->paint(context);
        EXPECT_EQ(inkIn(context), ktext::opaque(0x0000FFFF)) << "disabled";
    }
    // One rectangle each: the open picture from the first paint, the closed one from the second.
    EXPECT_EQ(open.rects.size(), 1u);
    ASSERT_EQ(closed.rects.size(), 1u);
    EXPECT_FLOAT_EQ(closed.rects[0].width, 16.0f);
    // The recorders are locals and end with this body, while the header lives on in the fixture's
    // rig, so they are taken back from it first.
    h->setGraphic(nullptr, AM_View_Header::kGraphicEnflated);
    h->setGraphic(nullptr, AM_View_Header::kGraphicDeflated);
}

// getTruncationCount counts how often the shortened text was worked out. Two paints of the same
// text give 1, and a new text makes the next paint work it out again.
TEST_F(AM_View_HeaderTest, TheTruncatedTextIsKeptUntilTheTextChanges) {
    ASSERT_TRUE(klabel::FallbackFont::available())
        << "DejaVu Sans is missing: scripts/setup installs fonts-dejavu-core";
    auto* h = header(r.root, {0, 0, 60, 12}, false);
    h->setText("a header text far too long for sixty units");
    AM_AGG_Context context(100, 40);
    h->paint(context);
    h->paint(context);
    EXPECT_EQ(h->getTruncationCount(), 1);
    // At its start value the truncation drops the beginning of the text and puts the dots in
    // front.
    EXPECT_EQ(h->getTruncatedText().substr(0, 3), "...");
    // The text may fill nine tenths of the header, 0.9 * 60 = 54, and with the slack of 8 the
    // limit is 62.
    EXPECT_LE(context.getTextWidth(h->getTruncatedText().c_str()), 0.9f * 60.0f + 8.0f)
        << "the context's fitting slack";
    h->clearText();
    h->setText("other");
    h->paint(context);
    EXPECT_EQ(h->getTruncationCount(), 2);
}

TEST_F(AM_View_HeaderTest, ScriptLinesTruncationChoiceLabelTextAndAlignmentItems) {
    auto* h = header(r.root, {0, 0, 60, 12}, false);
    // Finds the value of the script line with the given name. A missing line gives "(none)", which
    // keeps it apart from a line whose value is empty.
    auto hasLine = [](const std::vector<std::string>& lines, const std::string& key) {
        for (const std::string& l : lines)
            if (ktext::attribute(l, "name") == key) return ktext::attribute(l, "value");
        return std::string("(none)");
    };
    EXPECT_EQ(hasLine(ktext::propertyLines(*h), "text truncation"), "(none)") << "left at its start value";
    EXPECT_EQ(hasLine(ktext::propertyLines(*h), "labeltext"), "(none)") << "a text from code is not written";
    // Values read from a script count as the script's own, so both now appear among the written
    // lines.
    h->readProperty("text truncation", 0, "none");
    h->readProperty("labeltext", 0, "Filters");
    const std::vector<std::string> lines = ktext::propertyLines(*h);
    EXPECT_EQ(hasLine(lines, "text truncation"), "none");
    EXPECT_EQ(hasLine(lines, "labeltext"), "Filters");
    auto* copy = header(r.root, {0, 0, 60, 12}, false);
    copy->setName(h->getName());
    // Round trip: every line written by the first header is read into the second, which must end
    // with the same truncation and text.
    for (const std::string& l : lines)
        copy->readProperty(ktext::attribute(l, "name").c_str(), 0, ktext::attribute(l, "value").c_str());
    EXPECT_EQ(copy->getTextTruncation(), AM_View_Header::kTruncateNone);
    EXPECT_STREQ(copy->getText(), "Filters");

    AM_Menu::Menu menu("Header");
    // Right is chosen so that the check mark has to land on the last item and not on the first.
    h->setTextAlignment(AM_FontControl::kAlignRight);
    h->addAlignmentItems(menu);
    ASSERT_EQ(menu.getCount(), 3u);
    std::vector<std::string> titles;
    std::vector<bool> checked;
    for (std::size_t i = 0; i < 3; ++i) {
        // An item of another kind would give null here, so the cast is checked before the title
        // and the flags are read.
        auto* action = dynamic_cast<AM_Menu::Action*>(menu.getItem(i));
        ASSERT_NE(action, nullptr);
        titles.push_back(action->getTitle());
        EXPECT_TRUE(action->flags & AM_Menu::kCheckable);
        checked.push_back((action->flags & AM_Menu::kChecked) != 0);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"align left", "align center", "align right"}));
    EXPECT_EQ(checked, (std::vector<bool>{false, false, true}));
}

} // namespace headertest
