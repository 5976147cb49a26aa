// The client-pane table a control keeps when its value picks the visible layer of up to eight
// panes (the slider's attached panes). Entry 0 is the reference pane. The table does not own the
// panes; the owner drops a pane that goes away (forget).
#pragma once

#include <cstdint>

class AM_ViewControl;

class LayerSelectionExtension {
public:
    static constexpr int kMaxPanes = 8;
    static constexpr int kMaxLayerIndex = 31;

    // index 1..7 while entry 0 is filled: the pane goes there and nothing is recomputed (false).
    // nullptr clears every entry; a pane already present is removed; otherwise it takes the first
    // empty entry. Those recompute and answer true; a full table answers false.
    bool setClientPane(AM_ViewControl* pane, int index);
    // The highest layer every client pane has; a layer above it is lowered and applied.
    void update();
    // Switches every client pane that has the layer; logs the others.
    void applyLayer();
    // Drops every entry holding the pane (a pane that is deleted).
    bool forget(const AM_ViewControl* pane);

    AM_ViewControl* getPane(int i) const { return i >= 0 && i < kMaxPanes ? panes[i] : nullptr; }
    bool contains(const AM_ViewControl* pane) const;
    bool isEmpty() const;
    int getHighestLayer() const { return highestLayer; }
    int getLayer() const { return layer; }
    void setLayer(int value) { layer = value; }

private:
    AM_ViewControl* panes[kMaxPanes] = {};
    int highestLayer = 0;
    int layer = 0;
};
