// The edit-mode value field of the inspector: one field that edits an integer, a colour slot, a
// colour component, a graphic slot, a parameter port, a layer or a property of another control.
// Threads: editor thread only.
#pragma once

#include "gui/AM_ViewControl.h"
#include "gui/iInternalPaletteDrag.h"

class AM_Colour;

class AM_View_EditMenus : public AM_ViewControl, public iInternalPaletteDrag {
public:
    static constexpr const char* kTypeName = "EditMenus";
    // The component a colour-component field edits.
    enum ColourComponent : int {
        kComponentRed = 0, kComponentGreen, kComponentBlue, kComponentAlpha,
        kComponentLocation, // 0..1 shown as 0..255
        kComponentHue,      // 0..360
        kComponentSaturation, kComponentValue
    };
    static constexpr int kModeColourComponent = 6;

    explicit AM_View_EditMenus(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 64.0f, 12.0f});
    static AM_GuiObject* create(AM_IViewMan* viewMan);
    const char* getTypeName() const override { return kTypeName; }

    // Makes the field edit one component of colour for owner; a null colour leaves the field in
    // the colour-component mode with nothing to edit.
    void bindColourComponent(AM_ViewControl* owner, AM_Colour* colour, int component);

    bool acceptsDrop(float x, float y, const char* dragKind) override;
    void drop(float x, float y, void* dragData, const char* dragKind) override;

    int getMode() const { return mode; }
    AM_ViewControl* getOwner() const { return owner; }
    AM_Colour* getColour() const { return colour; }
    int getComponent() const { return component; }

private:
    int mode = 0;
    AM_ViewControl* owner = nullptr; // not owned
    AM_Colour* colour = nullptr;     // not owned
    int component = 0;
};
