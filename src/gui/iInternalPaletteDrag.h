// A drop target for drags that stay inside the editor: a palette cell (a colour, a tool) dragged
// onto a control that can take it. The palette asks the control under the pointer.
// Threads: editor thread only.
#pragma once

class iInternalPaletteDrag {
public:
    virtual ~iInternalPaletteDrag() = default;
    // True when a drop of dragKind ("Colour", ...) at (x, y) in the control's coordinates would be taken.
    virtual bool acceptsDrop(float x, float y, const char* dragKind) = 0;
    // Takes the dropped data; dragData is owned by the palette and lives until the call returns.
    virtual void drop(float x, float y, void* dragData, const char* dragKind) = 0;
};
