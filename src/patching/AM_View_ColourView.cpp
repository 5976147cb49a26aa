// The layout editor's colour and gradient editor: showing and editing one theme colour, the palette
// of all theme colours as its client, and handing a chosen colour back to the control that asked.
#include "patching/AM_View_ColourView.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_ObjectHost.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_MessagePayload.h"
#include "patching/AM_ColourSwatch.h"
#include "patching/AM_View_Palette.h"

#include <cstdio>
#include <cstring>

namespace {

// Keeps one fixed list of palette items, filter toggles first and colour cells after them, and
// refills it from the linked list of theme colours whenever updateItems runs. Clicks come back
// through itemClicked, which either changes a filter and has the palette set up again, or picks
// the colour stored in the cell. Messages and the four channel inputs act on editColour, which
// painting, saving and the selected mark in the palette also read. The control that last asked for
// a colour is remembered with its slot until it reports that it is gone.
constexpr char kColourViewColours[1][32] = {"Background"};
constexpr char kColourViewGraphics[1][32] = {"Background"};
// The ids 0 to 3 arrive as n in listenerValueChanged and index its RGBA array there, so the order
// must stay red, green, blue, alpha.
const AM_ViewPortDescriptor kColourViewListeners[4] = {
    {0, "Red", 0, nullptr}, {1, "Green", 0, nullptr}, {2, "Blue", 0, nullptr}, {3, "Alpha", 0, nullptr}};
// The order must follow the filter constants: item i gets label i, and the same i later indexes
// filters and selects the case in itemClicked.
constexpr const char* kColourViewFilterLabels[AM_View_ColourView::kFilterCount] = {
    "Editable", "Full", "Alpha", "Single", "Gradient", "Mini", "Labels"};

} // namespace

AM_View_ColourView::AM_View_ColourView(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, 0, nullptr, 4, kColourViewListeners, 1, kColourViewColours, 1,
                            kColourViewGraphics, false);
    setInstanceName(kTypeName);
    setFactory(&AM_createControl<AM_View_ColourView>);
    names = {"Filter", "Pick", "Edit"};
    items.reserve(kFilterCount + kColourCells);
    for (int32_t i = 0; i < kFilterCount; ++i) {
        PaletteItem item;
        item.identifier = i;
        item.group = 0;
        item.kind = PaletteItem::kToggle;
        item.setLabel(kColourViewFilterLabels[i]);
        items.push_back(item);
    }
    for (int32_t i = 0; i < kColourCells; ++i) {
        PaletteItem item;
        item.identifier = kFirstColourItem + i;
        item.group = 1;
        item.kind = PaletteItem::kToggle;
        char label[32];
        // A placeholder until updateItems puts in the colour's name. The number is the identifier,
        // so it includes the kFirstColourItem offset.
        std::snprintf(label, sizeof label, "Colour %d", static_cast<int>(item.identifier));
        item.setLabel(label);
        items.push_back(item);
    }
    // The entries start as null pointers; updateItems creates a swatch the first time its cell
    // receives a colour and then reuses it.
    swatches.resize(kColourCells);
}

AM_View_ColourView::~AM_View_ColourView() {
    // The palette must not draw the swatches once they are gone.
    if (palette) AM_View_Palette::connectClient(palette, this, false);
}

bool AM_View_ColourView::mayEdit(const AM_Colour* colour) {
    // Null counts as not editable, so callers may pass a pointer they have not checked.
    return colour && colour->lacksMarkB();
}

// ---------------------------------------------------------------- palette client

void AM_View_ColourView::updateItems() {
    // The result is the start of the sibling list that the loop walks in step with the cells.
    // Without a view manager it is null and every colour cell ends up empty.
    AM_Colour* colour = viewMan ? viewMan->findColour(nullptr) : nullptr;
    AM_printMessage("BOOLS: %d %d %d %d", filters[kFull], filters[kAlpha], filters[kSingle],
                    filters[kGradient]);
    const bool big = !filters[kMini];
    for (PaletteItem& item : items) {
        if (item.identifier >= 0 && item.identifier < kFilterCount) {
            item.visible = item.enabled = true;
            item.selected = filters[item.identifier];
            continue;
        }
        // Colours that may not be edited are skipped before a cell is filled, so they use up no
        // cell. With A and C editable and B not, cell 0 gets A and cell 1 gets C. The skip can run
        // off the end of the list, which is why the null test comes after it.
        if (filters[kEditable])
            while (colour && !mayEdit(colour))
                colour = static_cast<AM_Colour*>(colour->getNextSibling());
        const int32_t cell = item.identifier - kFirstColourItem;
        // Items outlive each pass, so a cell without a colour must drop its old pointers. The null
        // dragData is also what makes itemClicked ignore it.
        if (cell < 0 || cell >= kColourCells || !colour) {
            item.visible = item.enabled = item.selected = false;
            item.showLabel = PaletteItem::kLabelDefault;
            item.dragData = nullptr;
            item.draggable = false;
            item.icon = nullptr;
            continue;
        }
        item.enabled = true;
        // Serves as the drag payload and also as the way itemClicked finds the colour behind a
        // cell.
        item.dragData = colour;
        item.dragKind = "Colour";
        item.draggable = true;
        item.selected = colour == editColour;
        item.setLabel(colour->getName());
        auto& swatch = swatches[static_cast<std::size_t>(cell)];
        if (!swatch) swatch = std::make_unique<AM_ColourSwatch>();
        swatch->fill = colour;
        swatch->outline = viewMan->findColour(item.selected ? "white" : "black");
        swatch->outlineFactor = item.selected ? 2.0f / 25.0f : 1.0f / 25.0f;
        item.icon = swatch.get();
        // A label at the bottom needs room, so the swatch shrinks from 95 percent to 70, or to 60
        // with the Mini filter on.
        if (filters[kLabels]) {
            item.showLabel = PaletteItem::kLabelBottom;
            swatch->sizePercent = big ? 70.0f : 60.0f;
            item.column = big ? 4 : 3;
            item.row = big ? 4 : 2;
        } else {
            item.showLabel = PaletteItem::kLabelDefault;
            swatch->sizePercent = 95.0f;
            item.column = item.row = big ? 3 : 2;
        }
        // These filters hide a cell but still leave the colour in it. With Alpha on, an opaque A
        // and a transparent B, cell 0 holds A unseen and cell 1 shows B. With neither Single nor
        // Gradient on, both sorts of colour pass.
        bool shown = true;
        if (filters[kSingle] || filters[kGradient])
            shown = colour->isGradient() ? filters[kGradient] : filters[kSingle];
        if (shown && filters[kFull] && colour->hasTransparency(false)) shown = false;
        if (shown && filters[kAlpha] && !colour->hasTransparency(false)) shown = false;
        item.visible = shown;
        colour = static_cast<AM_Colour*>(colour->getNextSibling());
    }
}

void AM_View_ColourView::itemClicked(int32_t identifier, int32_t value) {
    if (identifier >= kFirstColourItem && identifier < kFirstColourItem + kColourCells) {
        // Switching a colour cell off is ignored, so a second click cannot clear the choice.
        if (value <= 0) return;
        for (const PaletteItem& item : items)
            if (item.identifier == identifier && item.dragData) {
                auto* colour = static_cast<AM_Colour*>(item.dragData);
                AM_printMessage("CLICKED inId %d Item %d Colour %s", identifier,
                                identifier - kFirstColourItem, colour->getName());
                selectColour(colour);
            }
        return;
    }
    if (identifier < 0 || identifier >= kFilterCount) return;
    AM_printMessage("inIdentifier %d inValue %d", identifier, value);
    const bool on = value > 0;
    switch (identifier) {
    case kEditable:
        filters[kEditable] = on;
        break;
    case kFull:
        filters[kFull] = on;
        // Full hides transparent colours and Alpha hides the others, so with both on no colour
        // would be left. Switching one off leaves the other as it was.
        if (on) filters[kAlpha] = false;
        break;
    case kAlpha:
        filters[kAlpha] = on;
        if (on) filters[kFull] = false;
        break;
    case kSingle:
        filters[kSingle] = on;
        if (on) filters[kGradient] = false;
        break;
    case kGradient:
        filters[kGradient] = on;
        if (on) filters[kSingle] = false;
        break;
    case kMini:
        filters[kMini] = value != 0;
        break;
    case kLabels:
        filters[kLabels] = on;
        break;
    default:
        break;
    }
    // The filter is stored even without a palette. With one, the items are set up before the
    // redraw is requested.
    if (palette) {
        palette->setupItems();
        palette->invalidate();
    }
}

// ---------------------------------------------------------------- messages

void AM_View_ColourView::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    switch (kind) {
    case kMsgColourChanged:
        // Compares by pointer, so a change to some other colour causes no repaint here. The null
        // test keeps an empty message from matching an empty editor.
        if (data && data == editColour) invalidate();
        break;
    case kMsgColourOffer:
        if (auto* colour = dynamic_cast<AM_Colour*>(sender)) {
            AM_printMessage("Colour: %s", colour->getName());
            if (mayEdit(colour) && !colour->isStop() && viewMan) {
                AM_printMessage("Mutable!");
                // Here data carries an integer packed into the pointer, not an address, so it must
                // be converted and never dereferenced.
                viewMan->addMenuItem(static_cast<int32_t>(reinterpret_cast<intptr_t>(data)),
                                     kCommandOfferedColour, colour->getName(), colour, 0);
            }
        }
        break;
    case kMsgSelectColour: {
        auto* colour = AM_messagePayload<AM_Colour>(kind, data);
        // True when the red port is not connected and this is not the main editor; such a view
        // takes no colour from a message with a negative index.
        const bool standAlone = !redPortConnected() && !mainEditor;
        // An index of 0 or more makes the sender the new listener, with the index as its slot. A
        // sender that is not a view control sets the listener to null. A negative index can show a
        // colour without changing who is listening.
        if (index >= 0) {
            listener = dynamic_cast<AM_ViewControl*>(sender);
            listenerSlot = index;
        } else if (standAlone) {
            break;
        }
        if (colour) {
            // A colour that may not be edited is refused only when the red port is connected and
            // this is the main editor; in the other cases it is shown.
            if (mayEdit(colour) || !redPortConnected() || !mainEditor) {
                editColour = colour;
                setChildLabelText(colour->getName());
                recomputeHsv(colour);
                updateSliders();
                invalidate();
            }
        } else if (index == 1) {
            editColour = nullptr;
            setChildLabelText("no colour");
            invalidate();
        }
        break;
    }
    case kMsgGone:
        // The control that asked for colours is going: it must hear no more choices.
        if (sender && sender == listener) listener = nullptr;
        break;
    case kMsgTextInputEnded:
        // The buffer's address tells this view's own rename apart from other text input. Only
        // index 0 with a non-empty text changes the name; in either case the rename ends and the
        // label is set again from editColour.
        if (renamed && data == renameBuffer) {
            if (index == 0 && renameBuffer[0]) renamed->setName(renameBuffer);
            renamed = nullptr;
            setChildLabelText(editColour ? editColour->getName() : "no colour");
            invalidate();
        }
        break;
    default:
        break;
    }
    // The cases above leave only the switch, so the base class receives each message, handled or
    // not.
    AM_ViewControl::receiveMessage(sender, kind, index, data);
}

void AM_View_ColourView::listenerValueChanged(int n, const void* value) {
    // n indexes a four-element array below, so anything outside 0 to 3 must stop here.
    if (!editColour || !value || n < 0 || n > 3) return;
    const float v = *static_cast<const float*>(value);
    // The setter takes all four channels, so the current ones are read first and one is replaced.
    // From 0.2, 0.4, 0.6, 1.0, input 1 with value 0.9 gives 0.2, 0.9, 0.6, 1.0.
    float rgba[4];
    editColour->getRGBAf(rgba);
    rgba[n] = v;
    editColour->setRGBAf(rgba[0], rgba[1], rgba[2], rgba[3]);
    AM_printMessage("changing ColourProperty of %s", editColour->getName());
    sendToHost(AM_ViewControl::kStateIsControl, kMsgColourChanged, 0, editColour);
    publishColourHint();
    invalidate();
}

// ---------------------------------------------------------------- painting and script

void AM_View_ColourView::paint(AM_Context& context) {
    const AM_Rect& b = bounds;
    if (AM_Graphic* background = getGraphic(0)) {
        background->drawFrame(context, b, 0.0f, 0.0f, 1.0f);
    } else {
        const float hw = b.width / 2.0f, hh = b.height / 2.0f;
        // Without a background graphic, a two by two checkerboard is drawn so that a transparent
        // colour shows against both black and white. At 100 by 60, the white parts are two 50 by
        // 30 rectangles in opposite corners.
        context.setColourRGBA(0.0f, 0.0f, 0.0f, 1.0f);
        context.fillRect(b);
        context.setColourRGBA(1.0f, 1.0f, 1.0f, 1.0f);
        context.fillRect({b.x, b.y, hw, hh});
        context.fillRect({b.x + hw, b.y + hh, b.width - hw, b.height - hh});
    }
    if (AM_Colour* back = getColour(0)) {
        context.setColour(back);
        context.fillRect(b);
    }
    // Painted last, so whatever lies below shows through as far as the colour is transparent.
    if (editColour) {
        context.setColour(editColour);
        context.fillRect(b);
    }
}

void AM_View_ColourView::writeProperties(std::FILE* file) {
    AM_ViewControl::writeProperties(file);
    if (!file) return;
    // The colour is saved by name and looked up by name on reading, so the name has to lead back
    // to the same colour.
    if (editColour)
        std::fprintf(file, "\nPROPERTY control='%s' name='editColour' id='0' value='%s'", name,
                     editColour->getName());
    // Written only when set, because readProperty takes the mere presence of the property as yes
    // and does not look at its value.
    if (mainEditor) std::fprintf(file, "\nPROPERTY control='%s' name='MainEditor' id='0' value='YES'", name);
}

void AM_View_ColourView::readProperty(const char* propertyName, int32_t id, const char* value) {
    AM_ViewControl::readProperty(propertyName, id, value);
    if (!propertyName) return;
    // A null value must not reach findColour, since updateItems uses a null name to get the start
    // of the colour list.
    if (std::strcmp(propertyName, "editColour") == 0)
        editColour = viewMan && value ? viewMan->findColour(value) : nullptr;
    else if (std::strcmp(propertyName, "MainEditor") == 0)
        mainEditor = true;
}
