// A person's look at the text controls in a stack: an expanded and a collapsed header, a text
// input showing its placeholder, a state button at a quarter of its progress, a value display and
// a sticker, drawn with DejaVu Sans on a real offscreen context.
#include "controls/AM_StateButton.h"
#include "controls/AM_View_Header.h"
#include "controls/AM_View_Sticker.h"
#include "controls/AM_View_TextInput.h"
#include "controls/AM_View_ValueDisplay.h"

#include "TextControlsRig.h"
#include "graphics/AM_Graphic.h"
#include "graphics/PngWriter.h"
#include "layout/AM_LayoutStack.h"

#include <gtest/gtest.h>

namespace textcontrolsscreenshottest {

// A plain coloured shape standing in for a skin's pictures.
class Swatch : public AM_Graphic {
public:
    Swatch(AM_IViewMan* owner, const char* graphicName, uint32_t rgba, bool triangle)
        : AM_Graphic(owner, 0), rgba(rgba), triangle(triangle) {
        setName(graphicName);
    }
    // Fills the whole box, or draws a triangle pointing down and inset by 4. In a 16 by 16 box at
    // the origin its corners are (4, 4), (12, 4) and (8, 12).
    void drawFrame(AM_Context& context, const AM_Rect& r, float, float, float) override {
        context.setColourHex(rgba);
        if (!triangle) {
            context.fillRect(r);
            return;
        }
        const AM_Point points[3] = {
            {r.x + 4, r.y + 4}, {r.x + r.width - 4, r.y + 4}, {r.x + r.width / 2, r.y + r.height - 4}};
        context.fillPolygonPlain(points, 3);
    }
    uint32_t rgba;
    bool triangle;
};

// A fixed quarter, so the picture comes out the same on each run.
struct Quarter : AM_StateButton::ProgressSource {
    float progress(AM_StateButton::Control&) override { return 0.25f; }
};

TEST(AM_TextControlsScreenshot, HeadersTextInputStateButtonValueDisplayAndSticker) {
    // Without the font the picture would be of little use, so the test stops here and says what to
    // install.
    ASSERT_TRUE(klabel::FallbackFont::available())
        << "DejaVu Sans is missing: scripts/setup installs fonts-dejavu-core";
    ktext::Rig r;
    auto& vm = r.rig.viewMan;
    AM_Colour* paper = vm.addNamedColour("paper", 0xF4F1E8FF);
    AM_Colour* bar = vm.addNamedColour("bar", 0xDDE6F0FF);
    AM_Colour* ink = vm.addNamedColour("ink", 0x202830FF);
    AM_Colour* rule = vm.addNamedColour("rule", 0x8090A0FF);
    AM_Colour* grey = vm.addNamedColour("grey", 0x9098A0FF);
    AM_Colour* fill = vm.addNamedColour("fill", 0xFFFFFFFF);
    AM_Colour* progress = vm.addNamedColour("progress", 0x60B060FF);
    // The two header pictures share one shape and differ in colour, which is how open and closed
    // are told apart in the image. The controls get plain pointers to these locals, which end
    // before the rig does, so the end of the test takes them out again.
    Swatch open(&vm, "open", 0x405060FF, true), closed(&vm, "closed", 0xA04040FF, true),
        note(&vm, "note", 0xFFE680FF, false);

    // The stack decides where its children go, so they are all placed at (0, 0). With margins of 8
    // on both sides, 240 leaves 224, the width given to the headers and the text field.
    auto* stack = r.place(new AM_Layout::Stack(&vm, {0, 0, 240, 260}), {0, 0, 240, 260});
    stack->setColour(paper, 0);
    stack->setMargins(8, 8);
    stack->setSpacing(6);
    stack->setAlign(AM_Layout::Stack::kAlignMin);

    auto header = [&](const char* title, bool collapsed) {
        auto* h = r.place(new AM_View_Header(&vm), {0, 0, 224, 16}, stack);
        h->setText(title);
        h->setTextAlignment(AM_FontControl::kAlignLeft);
        h->setTrianglePosition(AM_View_Header::kTriangleLeft);
        h->setColour(bar, AM_View_Header::kBackground);
        h->setColour(ink, AM_View_Header::kText);
        h->setColour(rule, AM_View_Header::kLine);
        h->setGraphic(&open, AM_View_Header::kGraphicEnflated);
        h->setGraphic(&closed, AM_View_Header::kGraphicDeflated);
        // The header's content, 30 high. Under the 16 of the header itself it makes 46 when shown.
        auto* body = r.rig.add(h, {0, 0, 224, 30}, "body");
        body->fill = 0xFFFFFFFF;
        // Passing true gives the folded header: the checks below expect 16 high for the one made
        // with true and 46 for the one made with false.
        h->setOpen(collapsed);
        return h;
    };
    AM_View_Header* expanded = header("Filter section", false);
    AM_View_Header* collapsed = header("Envelope section (closed)", true);

    auto* field = r.place(new AM_View_TextInput(&vm), {0, 0, 224, 16}, stack);
    field->setPlaceholder("Search");
    field->setTextAlignment(AM_FontControl::kAlignLeft);
    field->setColour(fill, AM_View_TextInput::kBackground);
    field->setColour(grey, AM_View_TextInput::kTextNotSet);

    Quarter quarter;
    auto* button = r.place(new AM_StateButton::Control(&vm), {0, 0, 80, 20}, stack);
    button->setText("Loading");
    // Replaces all four colour slots of the state at once, so the order of the list decides which
    // colour goes where.
    button->getState(0).colours = {fill, rule, ink, progress};
    button->setProgressSource(&quarter);

    auto* display = r.place(new AM_View_ValueDisplay(&vm), {0, 0, 80, 16}, stack);
    display->setColour(fill, 0);
    display->setColour(rule, 1);
    display->setColour(ink, 2);
    display->connectParameterPort(0, r.rig.param("Val", "Time"));
    // Properties are given as text, in the form a layout script holds them.
    display->readProperty("Decimal Places", 0, "2");
    display->readProperty("Text Format", 0, "Seconds");
    r.setFloat("Val", "Time", 0.25f);

    auto* sticker = r.place(new AM_View_Sticker(&vm), {0, 0, 120, 48}, stack);
    sticker->setGraphic(nullptr, 0);
    sticker->setGraphic(&note, 1);
    sticker->setText("Remember: slow attack");
    sticker->setColour(ink, 0);

    // The list type is spelled out because the pointers are of different classes and no common
    // type could be deduced from them.
    for (AM_ViewControl* c :
         std::initializer_list<AM_ViewControl*>{stack, expanded, collapsed, field, button, display, sticker})
        c->setVisible(true, AM_ViewControl::kAllLayers, false);
    // The body inside the expanded header needs its own call, as it is not in the list above. The
    // collapsed header's body is left out.
    expanded->getFirstChildControl()->setVisible(true, AM_ViewControl::kAllLayers, false);

    AM_AGG_Context context(240, 260);
    context.clear();
    const AM_Rect all{0, 0, 240, 260};
    // Painted twice: the layout is invalidated after the first pass and the first picture is
    // cleared, so the file holds just the second pass.
    stack->paintTree(context, all, true, false, false);
    AM_Layout::Base::invalidateLayout(stack);
    context.clear();
    stack->paintTree(context, all, true, false, false);

    EXPECT_FLOAT_EQ(expanded->getBounds().height, 46.0f);
    EXPECT_FLOAT_EQ(collapsed->getBounds().height, 16.0f);
    // The collapsed header follows directly below the expanded one: 46 for its height plus the
    // stack's spacing of 6.
    EXPECT_FLOAT_EQ(collapsed->getBounds().y, expanded->getBounds().y + 46.0f + 6.0f);
    EXPECT_FALSE(ktest::writePng("text-controls", context).empty());
    // The swatches are destroyed before the rig and its controls, so no control may still point to
    // them when the test ends.
    for (AM_View_Header* h : {expanded, collapsed}) {
        h->setGraphic(nullptr, AM_View_Header::kGraphicEnflated);
        h->setGraphic(nullptr, AM_View_Header::kGraphicDeflated);
    }
    sticker->setGraphic(nullptr, 1);
}

} // namespace textcontrolsscreenshottest
