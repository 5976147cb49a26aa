// The colour view's selection, its sliders and colour palette in main-editor mode, and its menus.
#include "patching/AM_View_ColourView.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_ObjectHost.h"
#include "graphics/AM_Colour.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_Menu.h"
#include "gui/AM_ViewMan.h"
#include "layout/AM_View_EditMenus.h"
#include "patching/AM_View_Palette.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Passes a change of the edit colour through select(), which refreshes label, HSV values, sliders,
// palette and listener in turn. The mouse wheel, the offered-colour command and most menu choices
// arrive there through selectColour() or adoptColour(); a new gradient is put in place by its own
// menu action. updateSliders() pushes the components to connected ports and, in main-editor mode,
// also creates, binds and hides the value fields. Those fields and the palette are found by name
// in the view manager's control tree, so their names must be formatted alike wherever they are
// used.
constexpr const char* kColourPaletteName = "*i*ColPalette";
constexpr uint32_t kColourViewCheck = 0x20000, kColourViewChecked = 0x60000, kColourViewSeparator = 0x80000;

AM_ViewControl* colourViewFind(AM_IViewMan* manager, const char* text) {
    // The search starts at the root, so a control of that name elsewhere in the layout is found
    // too. No manager, no root, no match and a match that is not an AM_ViewControl all give null.
    AM_Tree* root = manager ? manager->getRootControl() : nullptr;
    return root ? dynamic_cast<AM_ViewControl*>(AM_GuiObject::findDescendantByName(root, text)) : nullptr;
}

uint32_t colourViewByte(float v) {
    // Clamping first keeps a component above 1 from exceeding 255 and spilling into the
    // neighbouring byte when publishColourHint() shifts it. The cast truncates: 0.5 gives 127.
    return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f);
}

} // namespace

// Derives HSV from RGB for fields that hsvMode binds to hue, saturation and value. Colours earlier
// in the sibling list are left alone, and null does nothing.
void AM_View_ColourView::recomputeHsv(AM_Colour* colour) {
    // The colour, its stops, and the colours that follow it.
    for (AM_Tree* node = colour; node; node = node->getNextSibling()) {
        auto* c = dynamic_cast<AM_Colour*>(node);
        if (!c) continue;
        c->rgbToHsv();
        for (AM_Tree* stop = c->getFirstChild(); stop; stop = stop->getNextSibling())
            if (auto* s = dynamic_cast<AM_Colour*>(stop)) s->rgbToHsv();
    }
}

void AM_View_ColourView::publishColourHint() {
    if (!editColour) return;
    // Red takes the top byte and alpha the lowest: red 1, green 0.5, blue 0, alpha 1 reads
    // FF7F00FF.
    const uint32_t rgba = colourViewByte(editColour->getRed()) << 24 |
                          colourViewByte(editColour->getGreen()) << 16 |
                          colourViewByte(editColour->getBlue()) << 8 | colourViewByte(editColour->getAlpha());
    char text[32];
    std::snprintf(text, sizeof text, "RGBA: %X", static_cast<unsigned>(rgba));
    setValueHint(1, editColour->getName(), text, this, 0);
}

// editColour is set first because updateSliders() reads it, and HSV is refreshed before fields are
// bound to it. Null is accepted: updateSliders() then returns at once, and the messages below
// carry the null.
void AM_View_ColourView::select(AM_Colour* colour, Selecting how) {
    editColour = colour;
    setChildLabelText(colour ? colour->getName() : "no colour");
    if (colour) recomputeHsv(colour);
    updateSliders();
    if (how == Selecting::kFull && palette) {
        palette->setupItems();
        palette->invalidate();
    }
    invalidate();
    if (!redPortConnected() && !mainEditor) sendToHost(kStateIsControl, kMsgSelectColour, -1, colour);
    if (listener) listener->receiveMessage(this, kMsgColourChosen, listenerSlot, colour);
}

void AM_View_ColourView::selectColour(AM_Colour* colour) {
    select(colour, Selecting::kFull);
}

void AM_View_ColourView::adoptColour(AM_Colour* colour) {
    select(colour, Selecting::kNoPalette);
}

void AM_View_ColourView::setEditColour(AM_Colour* colour) {
    // Without a view manager a null stays null and is selected as no colour.
    if (!colour && viewMan) {
        colour = new AM_Colour(viewMan, nullptr);
        colour->setRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
        viewMan->addColour(colour);
    }
    selectColour(colour);
}

// Can be run repeatedly: fields that already exist are found by name and bound again, not cloned
// twice.
void AM_View_ColourView::updateSliders() {
    if (!editColour) return;
    // The order must match Port, since n is both the port number and the index here.
    // setPortValue() receives the address of a local, which is good just for the length of the
    // call.
    const float components[4] = {editColour->getRed(), editColour->getGreen(), editColour->getBlue(),
                                 editColour->getAlpha()};
    for (int n = 0; n < 4; ++n)
        if (AM_ViewPort* port = getExtPortConnection(n))
            if (auto* owner = dynamic_cast<AM_ViewControl*>(port->owner))
                owner->setPortValue(port->descriptor ? port->descriptor->index : 0, &components[n]);
    publishColourHint();
    sendToHost(kStateIsControl, kMsgColourChanged, 0, editColour);
    if (!mainEditor) return;

    AM_ViewControl* parent = getParentControl();
    const float w = bounds.width;
    const int n = editColour->getStopCount();
    const float relativeY = getRelativeY();
    if (parent) {
        const AM_Rect& p = parent->getBounds();
        // The width covers the palette, which starts at w + 156 and is 421 wide, and leaves 12
        // over. With w 100 and relativeY 20, 3 stops give a height of 535 (348 is smaller), while
        // 6 stops give 648.
        parent->setBounds(
            {p.x, p.y, w + 589.0f, std::max(relativeY + 515.0f, static_cast<float>(n) * w + 48.0f)});
    }
    // Looking for the name as well as the pointer keeps a second colour view from adding another
    // palette to the same manager.
    if (!palette && !colourViewFind(viewMan, kColourPaletteName))
        createColourPalette(w + 156.0f, relativeY, 421.0f, 515.0f);
    setBounds({bounds.x, bounds.y, w, static_cast<float>(n) * w});

    // The field in row 1, column 1 is the template for missing ones. Without it, fields that exist
    // are still bound and missing ones are skipped.
    AM_ViewControl* pattern = colourViewFind(viewMan, "*i*ColSlider_1_1");
    char sliderName[40];
    int row = 0;
    // row is declared outside because the clean-up below starts where this loop ends: at n, at the
    // limit of 16, or at the first stop that getStop() cannot deliver.
    for (; row < n && row < kMaxStopRows; ++row) {
        AM_Colour* stop = editColour->getStop(row);
        if (!stop) {
            AM_printMessage("no colour for gradient...");
            break;
        }
        for (int j = 0; j < kSlidersPerStop; ++j) {
            // Names count from 1, row and j from 0: row 2, j 3 is field 3_4, and with w 100 its
            // clone is offset by 200 + 54 = 254.
            std::snprintf(sliderName, sizeof sliderName, "*i*ColSlider_%d_%d", row + 1, j + 1);
            AM_ViewControl* slider = colourViewFind(viewMan, sliderName);
            if (!slider && pattern) {
                slider = pattern->cloneChildren(false, nullptr, 0.0f,
                                                static_cast<float>(row) * w + 18.0f * static_cast<float>(j));
                // Later calls search for this name; an unnamed clone would be missed and cloned
                // again.
                if (slider) slider->setName(sliderName);
            }
            if (!slider) continue;
            static constexpr int kRgbComponents[kSlidersPerStop] = {
                AM_View_EditMenus::kComponentRed, AM_View_EditMenus::kComponentGreen,
                AM_View_EditMenus::kComponentBlue, AM_View_EditMenus::kComponentAlpha,
                AM_View_EditMenus::kComponentLocation};
            static constexpr int kHsvComponents[kSlidersPerStop] = {
                AM_View_EditMenus::kComponentHue, AM_View_EditMenus::kComponentSaturation,
                AM_View_EditMenus::kComponentValue, AM_View_EditMenus::kComponentAlpha,
                AM_View_EditMenus::kComponentLocation};
            if (auto* field = dynamic_cast<AM_View_EditMenus*>(slider))
                field->bindColourComponent(this, stop, hsvMode ? kHsvComponents[j] : kRgbComponents[j]);
            // Also undoes the mask 4 given below, so a field comes back when a colour with more
            // stops is shown.
            slider->setLayerMask(1);
        }
    }
    std::vector<AM_ViewControl*> surplus;
    // Runs to the fixed maximum because the view keeps no record of how many rows the previous
    // colour used.
    for (int i = row; i < kMaxStopRows; ++i)
        for (int j = 0; j < kSlidersPerStop; ++j) {
            std::snprintf(sliderName, sizeof sliderName, "*i*ColSlider_%d_%d", i + 1, j + 1);
            if (AM_ViewControl* slider = colourViewFind(viewMan, sliderName)) {
                if (auto* field = dynamic_cast<AM_View_EditMenus*>(slider))
                    field->bindColourComponent(nullptr, nullptr, 0);
                slider->setLayerMask(4);
                surplus.push_back(slider);
            }
        }
    if (parent && parent->isVisible(false)) {
        parent->setVisible(true, kAllLayers, false);
        // Showing the parent shows every child: the rows of missing stops stay out of sight.
        for (AM_ViewControl* slider : surplus)
            slider->setVisible(false, kAllLayers, false);
    }
}

void AM_View_ColourView::createColourPalette(float x, float y, float w, float h) {
    // Repeats the check in updateSliders() because this method is public and can be called
    // directly.
    if (palette || colourViewFind(viewMan, kColourPaletteName) || !viewMan) return;
    auto* made = new AM_View_Palette(viewMan, {x, y, w, h});
    made->setName(kColourPaletteName);
    // The palette takes over this view's flags except the selection, so it does not start out
    // selected.
    made->setControlFlags(getControlFlags() & ~kSelected);
    if (AM_ViewControl* parent = getParentControl())
        parent->addChild(made, getLayerMask(), true);
    else
        viewMan->registerControl(made, nullptr);
    made->setVisible(isVisible(false), kAllLayers, false);
    static constexpr const char* kSlotColours[8] = {"grey40", "trans black", "grey20",      "invisible",
                                                    "grey60", "greyA0",      "trans white", "orange"};
    // The position in the array is the palette's colour slot, so the order of the names matters.
    for (int i = 0; i < 8; ++i)
        made->setColour(viewMan->findColour(kSlotColours[i]), i);
    static constexpr const char* kSettings[][2] = {
        {"Heading Height", "25.00"},   {"Label Font Size", "9.00"},
        {"Label Inset Y", "3.00"},     {"Integer Label Offset", "18.00"},
        {"Default Cell Span X", "3"},  {"Default Cell Span Y", "2"},
        {"Margin X", "0.00"},          {"Margin Y", "0.00"},
        {"GraphicsPrefix", "iColPal_"}};
    for (const auto& setting : kSettings)
        made->readProperty(setting[0], 0, setting[1]);
    AM_View_Palette::connectClient(made, this, true);
    made->setMarks(true, !made->lacksMarkB(), false);
}

// ---------------------------------------------------------------- pointer and menus

bool AM_View_ColourView::mouseDown(float x, float y, uint32_t modifiers) {
    // A plain press switches between RGB and HSV, and one with modifiers opens the menu. With the
    // red port connected outside the main editor, a plain press opens the menu too.
    if ((!redPortConnected() || mainEditor) && modifiers == 0) {
        hsvMode = !hsvMode;
        if (editColour) recomputeHsv(editColour);
        updateSliders();
        if (editColour) sendToHost(kStateIsControl, kMsgSelectColour, -1, editColour);
        return true;
    }
    auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
    if (!manager) return false;
    manager->openMenu(x, y, 0, buildColourMenu());
    return true;
}

AM_Colour* AM_View_ColourView::colourAfter(AM_Colour* colour, int direction) {
    AM_Colour* first = viewMan ? viewMan->findColour(nullptr) : nullptr;
    // With no colour yet, either direction starts at the first one. At an end of the list the same
    // colour comes back, which mouseWheel() takes as the sign to stop.
    if (!colour) return first;
    AM_Tree* next = direction < 0 ? colour->getPrevSibling() : colour->getNextSibling();
    return next ? dynamic_cast<AM_Colour*>(next) : colour;
}

void AM_View_ColourView::mouseWheel(float x, float y, uint32_t modifiers, float step) {
    (void)x, (void)y, (void)modifiers;
    if (step == 0.0f) return;
    const int direction = step < 0.0f ? -1 : 1;
    AM_Colour* colour = colourAfter(editColour, direction);
    // In the main editor the wheel passes over colours that mayEdit() refuses, for at most 300
    // steps; elsewhere it moves by one colour.
    for (int skip = 0; mainEditor && colour && !mayEdit(colour) && skip < 300; ++skip) {
        AM_Colour* further = colourAfter(colour, direction);
        if (further == colour) break;
        colour = further;
    }
    if (colour) selectColour(colour);
}

AM_Menu::Menu AM_View_ColourView::buildColourMenu() {
    AM_Menu::Menu menu;
    menu.addAction("create new Colour", [this] {
        if (!viewMan) return;
        auto* colour = new AM_Colour(viewMan, nullptr);
        colour->setRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
        colour->setLocation(0.0f);
        viewMan->addColour(colour);
        adoptColour(colour);
    });
    menu.addAction("create new Gradient", [this] {
        if (!viewMan) return;
        auto* gradient = new AM_Colour(viewMan, "GRADIENT");
        gradient->setRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        viewMan->addColour(gradient);
        // White in the gradient itself and black at location 1 form its two ends. The stop must be
        // attached before updateSliders(), which takes its rows from the stop count.
        auto* stop = new AM_Colour(viewMan, nullptr);
        stop->setRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
        stop->setLocation(1.0f);
        stop->setStop(true);
        gradient->addChild(stop);
        editColour = gradient;
        setChildLabelText(gradient->getName());
        recomputeHsv(gradient);
        updateSliders();
        if (!redPortConnected() && !mainEditor) sendToHost(kStateIsControl, kMsgSelectColour, -1, gradient);
        invalidate();
    });
    menu.addSeparator();
    if (editColour) {
        // Captured when the menu is built, so the entries act on the colour named in their text
        // even if editColour has changed by then.
        AM_Colour* colour = editColour;
        menu.addAction(("Duplicate " + std::string(colour->getName())).c_str(), [this, colour] {
            if (!viewMan) return;
            auto* copy = new AM_Colour(*colour, viewMan);
            viewMan->addColour(copy);
            adoptColour(copy);
        });
        menu.addAction(("Rename " + std::string(colour->getName())).c_str(), [this, colour] {
            if (!viewMan) return;
            // renamed remembers the target while the text is typed. The 33 bytes of renameBuffer
            // hold the 32 characters asked for and the terminator; snprintf cuts longer names.
            renamed = colour;
            std::snprintf(renameBuffer, sizeof renameBuffer, "%s", colour->getName());
            viewMan->beginTextInput(this, 32, renameBuffer, colour->getName(), 0);
        });
        if (colour->isGradient())
            menu.addAction("add Gradient Element", [this, colour] {
                if (!viewMan) return;
                auto* stop = new AM_Colour(viewMan, nullptr);
                stop->setRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
                stop->setLocation(1.0f);
                stop->setStop(true);
                colour->addChild(stop);
                AM_printMessage("adding colour %s to %s", stop->getName(), colour->getName());
                updateSliders();
                invalidate();
            });
        menu.addSeparator();
    }
    if (AM_ObjectHost* host = getHost())
        for (int32_t i = 0; i < host->getCount(); ++i) {
            auto* colour = dynamic_cast<AM_Colour*>(host->getObject(i));
            // Stops are left out because they are edited through their gradient.
            if (!colour || colour->isStop() || !mayEdit(colour)) continue;
            menu.addAction(colour->getName(), [this, colour] { adoptColour(colour); });
        }
    return menu;
}

void AM_View_ColourView::addMenuOptions(AM_Menu::Menu& menu) {
    // Changes the flag alone; fields and palette follow at the next updateSliders().
    AM_Menu::Action* action = menu.addAction("MainEditor", [this] { mainEditor = !mainEditor; });
    action->flags = AM_Menu::kCheckable | (mainEditor ? AM_Menu::kChecked : 0u);
}

void AM_View_ColourView::buildEditMenu(float x, float y, bool open) {
    if (!viewMan) return;
    // With open false the entries go to menu 0 and nothing is shown, which leaves both steps to
    // the caller. The base class is called in just that way below.
    const int32_t menu = open ? AM_openEditMenu(*this, x, y) : 0;
    AM_ViewControl::buildEditMenu(x, y, false);
    viewMan->addMenuItem(menu, 0, "-", nullptr, kColourViewSeparator);
    viewMan->addMenuItem(menu, kCommandMainEditor, "MainEditor", nullptr,
                         mainEditor ? kColourViewChecked : kColourViewCheck);
    if (open) viewMan->showPopupMenu();
}

bool AM_View_ColourView::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                           void* pointer) {
    // Compares the whole value, 5 in the low half and 1 in the high half, or 65541, so other
    // entries of family 5 go on to the base class.
    if (chosen && mode == kEditMenuContext && item == kCommandMainEditor) {
        mainEditor = !mainEditor;
        return true;
    }
    // Here the low 16 bits decide. A null pointer must not get through, since setEditColour()
    // would answer it by creating a new colour.
    if (chosen && mode == 0 && (item & 0xffffu) == kCommandOfferedColour && pointer) {
        // Entries added for message 57 carry the colour that offered itself.
        setEditColour(static_cast<AM_Colour*>(pointer));
        return true;
    }
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}
