// The layout editor's inspector panels of the selected control: value fields found by name under
// the root are bound to the control's colour and graphic slots, its ports, its name and its
// inspector properties; rows missing for a slot are cloned from the row before them, and each
// panel and its rider are sized to the rows in use.
#include "gui/AM_ViewControl.h"

#include "foundation/AM_Log.h"
#include "gui/AM_IEditField.h"
#include "guibase/AM_ViewProperty.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr float kRidersRowHeight = 20.0f;
constexpr uint32_t kRidersShownMask = 1, kRidersHiddenMask = 4;
constexpr int32_t kRidersMsgSwatch = 107;

AM_ViewControl* ridersFind(AM_Tree* root, const char* format, int i) {
    char wanted[40];
    std::snprintf(wanted, sizeof wanted, format, i);
    return dynamic_cast<AM_ViewControl*>(AM_GuiObject::findDescendantByName(root, wanted));
}

AM_ViewControl* ridersFindNamed(AM_Tree* root, const char* wanted) {
    return dynamic_cast<AM_ViewControl*>(AM_GuiObject::findDescendantByName(root, wanted));
}

// A copy of pattern dy below it in the same parent, named by format and i.
AM_ViewControl* ridersClone(AM_ViewControl* pattern, const char* format, int i, float dy) {
    AM_ViewControl* made = pattern->cloneChildren(false, nullptr, 0.0f, dy);
    if (!made) return nullptr;
    char wanted[40];
    std::snprintf(wanted, sizeof wanted, format, i);
    made->setName(wanted);
    return made;
}

void ridersShow(AM_ViewControl* row, bool on) {
    row->setLayerMask(on ? kRidersShownMask : kRidersHiddenMask);
    row->setVisible(on, AM_ViewControl::kAllLayers, false);
}

// The panel 20 per row high, its rider folded (layer 1) to 20 or holding the panel below its
// title; the panel shows when the rider does.
void ridersLayout(AM_ViewControl* rider, AM_ViewControl* panel, int rows) {
    if (!panel) return;
    const AM_Rect& p = panel->getBounds();
    panel->growBy(0.0f, 0.0f, 0.0f, kRidersRowHeight * static_cast<float>(rows) - p.height, false);
    if (!rider) {
        AM_printMessage("Rider NULL");
        return;
    }
    float height = kRidersRowHeight;
    if (rider->getCurrentLayer() != 1) {
        const char* layerName = panel->getLayerName(panel->getCurrentLayer());
        if (!layerName || std::strcmp(layerName, "-") != 0)
            height += kRidersRowHeight * static_cast<float>(rows);
    }
    rider->growBy(0.0f, 0.0f, 0.0f, height - rider->getBounds().height, false);
    if (rider->isVisible(false) && !panel->isVisible(false))
        panel->setVisible(true, AM_ViewControl::kAllLayers, false);
    panel->moveBy(0.0f, rider->getBounds().y + kRidersRowHeight - panel->getBounds().y, false, false);
}

// Rows format % 0..limit-1: the first `used` bound by bind and shown (cloned from the row before
// when missing), the rest bound as well and hidden.
template <typename Bind>
void ridersRows(AM_Tree* root, const char* format, int limit, int used, const char* cloneLog, Bind bind) {
    AM_ViewControl* previous = nullptr;
    for (int i = 0; i < limit; ++i) {
        AM_ViewControl* row = ridersFind(root, format, i);
        if (!row && i < used && previous) {
            AM_printMessage(cloneLog);
            row = ridersClone(previous, format, i, kRidersRowHeight);
        }
        if (!row) {
            if (i >= used) break;
            continue;
        }
        if (auto* field = dynamic_cast<AM_IEditField*>(row)) bind(field, i);
        ridersShow(row, i < used);
        previous = row;
    }
}

} // namespace

void AM_ViewControl::showColourAndGraphicRiders() {
    AM_Tree* root = viewMan ? viewMan->getRootControl() : nullptr;
    if (!root) return;
    constexpr int kSlotRows = 32, kPortRows = 64, kPropertyRows = 100;

    // Colours: value rows and their swatches ("*i*Ctrl_Co1" shows slot 0).
    ridersLayout(ridersFindNamed(root, "*i*ColoursRider"), ridersFindNamed(root, "*i*CtrlColours"),
                 colourCount);
    ridersRows(root, "*i*CtrlColour%d", kSlotRows, colourCount, "creating clone!",
               [this](AM_IEditField* field, int i) { field->bindColourSlot(this, i); });
    AM_ViewControl* previousSwatch = nullptr;
    for (int i = 0; i < kSlotRows; ++i) {
        AM_ViewControl* swatch = ridersFind(root, "*i*Ctrl_Co%d", i + 1);
        if (!swatch && i < colourCount && previousSwatch) {
            AM_printMessage("creating clone!");
            swatch = ridersClone(previousSwatch, "*i*Ctrl_Co%d", i + 1, kRidersRowHeight);
        }
        if (!swatch) {
            if (i >= colourCount) break;
            continue;
        }
        swatch->receiveMessage(this, kRidersMsgSwatch, i, i < colourCount ? colours[i] : nullptr);
        ridersShow(swatch, i < colourCount);
        previousSwatch = swatch;
    }

    ridersLayout(ridersFindNamed(root, "*i*GraphicsRider"), ridersFindNamed(root, "*i*CtrlGraphics"),
                 graphicCount);
    ridersRows(root, "*i*CtrlGraphic%d", kSlotRows, graphicCount, "creating clone for graphics!",
               [this](AM_IEditField* field, int i) { field->bindGraphicSlot(this, i); });

    const int shownPorts = std::min<int>(portCount, kPortRows);
    ridersLayout(ridersFindNamed(root, "*i*ParamsRider"), ridersFindNamed(root, "*i*CtrlParams"), shownPorts);
    ridersRows(root, "*i*CtrlParam%d", kPortRows, shownPorts, "creating clone!",
               [this](AM_IEditField* field, int i) { field->bindParameterPort(this, i); });

    // Properties: the name row, then one row per inspector record placed below it.
    AM_ViewProperty records[kMaxListedProperties];
    const int count = std::clamp(listProperties(records, kMaxListedProperties), 0, kMaxListedProperties);
    ridersLayout(ridersFindNamed(root, "*i*CtrlRider"), ridersFindNamed(root, "*i*CtrlProps"), count + 1);
    auto* nameRow = ridersFindNamed(root, "*i*CtrlName");
    if (nameRow) {
        if (auto* field = dynamic_cast<AM_IEditField*>(nameRow))
            field->bindText(this, name, kNameSize, "Control");
        ridersShow(nameRow, true);
    }
    for (int i = 0; i < count; ++i) {
        AM_ViewControl* row = ridersFind(root, "*i*CtrlProperty%d", i);
        if (!row && nameRow) {
            AM_printMessage("creating clone for props!");
            row = ridersClone(nameRow, "*i*CtrlProperty%d", i, kRidersRowHeight * static_cast<float>(i + 1));
        }
        if (!row) continue;
        if (auto* field = dynamic_cast<AM_IEditField*>(row)) field->bindProperty(this, records[i]);
        ridersShow(row, true);
    }
    for (int i = count; i < kPropertyRows; ++i) {
        AM_ViewControl* row = ridersFind(root, "*i*CtrlProperty%d", i);
        if (!row) break;
        // An unused row keeps no pointer into this control.
        if (auto* field = dynamic_cast<AM_IEditField*>(row)) field->unbind();
        ridersShow(row, false);
    }
}
