// The client-pane table of a layer-picking control: setting and forgetting panes, and showing the
// picked layer on every pane.
#include "gui/LayerSelectionExtension.h"

#include "foundation/AM_Log.h"
#include "gui/AM_ViewControl.h"

#include <algorithm>

// Keeps a table of panes on one common layer. Adding or removing a pane runs update, which limits
// the choice to layers that all the panes have and calls applyLayer only when the current layer
// had to be lowered.
bool LayerSelectionExtension::contains(const AM_ViewControl* pane) const {
    return pane && std::find(std::begin(panes), std::end(panes), pane) != std::end(panes);
}

bool LayerSelectionExtension::isEmpty() const {
    return std::all_of(std::begin(panes), std::end(panes),
                       [](const AM_ViewControl* p) { return p == nullptr; });
}

bool LayerSelectionExtension::setClientPane(AM_ViewControl* pane, int index) {
    if (index >= 1 && index < kMaxPanes && panes[0]) {
        panes[index] = pane;
        return false;
    }
    // A null pane empties the table, and a pane already in it is taken out, so a second call with
    // the same pane undoes the first.
    if (!pane) {
        std::fill(std::begin(panes), std::end(panes), nullptr);
    } else if (contains(pane)) {
        for (AM_ViewControl*& p : panes)
            if (p == pane) p = nullptr;
    } else {
        AM_ViewControl** free = std::find(std::begin(panes), std::end(panes), nullptr);
        // With no free slot the table and the layer stay as they are.
        if (free == std::end(panes)) return false;
        *free = pane;
    }
    update();
    return true;
}

bool LayerSelectionExtension::forget(const AM_ViewControl* pane) {
    if (!contains(pane)) return false;
    for (AM_ViewControl*& p : panes)
        if (p == pane) p = nullptr;
    update();
    return true;
}

void LayerSelectionExtension::update() {
    int smallest = kMaxLayerIndex + 1;
    bool any = false;
    for (AM_ViewControl* p : panes)
        if (p) {
            smallest = std::min(smallest, p->getLayerCount());
            any = true;
        }
    // Panes with 4 and 6 layers give a highest layer of 3, so a current layer of 5 drops to 3. An
    // empty table gives 0.
    highestLayer = any ? std::max(smallest - 1, 0) : 0;
    if (layer > highestLayer) {
        layer = highestLayer;
        applyLayer();
    }
}

void LayerSelectionExtension::applyLayer() {
    for (AM_ViewControl* p : panes) {
        if (!p) continue;
        if (p->getLayerCount() > layer)
            p->selectLayer(layer);
        else
            AM_printMessage("LayerSelectionExtension layer > numLayers,... check your code!");
    }
}
