// The output jack of a patch cable: stands for one modulation source (its name is "Wire@" and the
// source's value name). A drag out of it draws a new cable; dropping it on an input jack sets that
// input's source selector.
#pragma once

#include "graphics/AM_Point.h"
#include "gui/AM_ViewControl.h"

class AM_View_WireOut : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "Wire Out";
    static constexpr int kColourRing = 0, kColourInner = 1, kColourWire = 2;

    explicit AM_View_WireOut(AM_IViewMan* manager, const AM_Rect& rect = {0, 0, 24, 24});
    ~AM_View_WireOut() override;

    const char* getTypeName() const override { return kTypeName; }
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void paint(AM_Context& context) override;
    void paintInZLayer(AM_Context& context) override;
    // The dragged cable's area, or the bounds; a null out is refused with a log line.
    void copyBounds(AM_Rect* out) const override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    // Rebinds as the base does; a clone of a prototype takes the module's name after "Wire@".
    void reassignPortsToModule(int32_t moduleIndex, bool withSiblings) override;
    void buildEditMenu(float x, float y, bool open) override;

    void setWireColour(AM_Colour* colour) { setColour(colour, kColourWire); }
    AM_Colour* getWireColour() const { return getColour(kColourWire); }
    void updateCablePath(bool recompute);
    int getColourIndex() const { return colourIndex; }
    void setColourIndex(int index) { colourIndex = index; }
    bool isMovingAll() const { return moveAllMode; }

private:
    AM_Rect lineBox() const;

    bool moveAllMode = false;
    AM_Point cableStart, cableEnd;
    AM_Point points[128];
    int pointCount = 0;
    int colourIndex = 0;
};

// Shared by both jack types.
AM_Point AM_wireJackCentre(const AM_ViewControl& jack);
// Colour slots 0 and 1 as the jack's ring and inner frame; the plug graphic under them, or without
// one a socket of the default colours, so a jack shows in a skin that gives it neither.
void AM_paintWireJack(AM_ViewControl& jack, AM_Context& context);
// The default socket's colours (0xRRGGBBAA): the rim, the ring inside it and the hole.
inline constexpr uint32_t kAM_WireJackOuter = 0x303030FFu, kAM_WireJackRing = 0xB0B0B0FFu,
                          kAM_WireJackInner = 0x000000FFu;
// The colour "WireC<index + 1>" of the manager, or null.
AM_Colour* AM_findWireColour(AM_IViewMan* manager, int index);
// The control under the point in the whole tree, or null.
AM_ViewControl* AM_wireControlAt(AM_IViewMan* manager, float x, float y);
