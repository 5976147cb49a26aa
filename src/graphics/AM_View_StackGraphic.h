// A graphic composed of layers, like a small layer document: a tree of stack elements (folders
// and images) owned by the graphic, written into the layout script as one GRAPHIC line and
// GR_PROPERTY lines whose id numbers the elements (root 1, then depth first), and read back from
// them. The two filter graphics blur or colour-shift what is painted below them in their folder.
#pragma once

#include "graphics/AM_Graphic.h"

class AM_ViewNode;
class AM_View_StackElement;

class AM_View_StackGraphic : public AM_Graphic {
public:
    static constexpr int kMaxFrames = 100;

    // "Stack 1", or "Stack n" with the first free n from 2 among the owner's graphics.
    AM_View_StackGraphic(AM_IViewMan* owner, int32_t theme);
    ~AM_View_StackGraphic() override;
    AM_View_StackGraphic(const AM_View_StackGraphic&) = delete;
    AM_View_StackGraphic& operator=(const AM_View_StackGraphic&) = delete;

    const char* getTypeName() const override { return "stack"; }
    // The root renders, then the root folder's pixels go into the context at (0, 0, w, h).
    void drawFrame(AM_Context& context, const AM_Rect& rect, float value, float degrees,
                   float opacity) override;
    virtual void drawStack(AM_Context& context, const AM_Rect& rect, float value);
    // Every element, depth first, prepared for the rectangle.
    virtual void prepareStack(const AM_Rect& rect);
    // The one selected element of the tree; nullptr for none or several.
    virtual AM_View_StackElement* getSelectedElement();
    // Before the selected element, else before the root's first child, else the first child.
    virtual void addElement(AM_View_StackElement* element);
    virtual void setNumFrames(int32_t count);
    virtual void bake();

    void writeSecondPass(std::FILE* stream) override;
    void readProperty(const char* name, int32_t id, const char* value) override;

    AM_View_StackElement* getRoot() const { return root; }
    const AM_Rect& getWorkingRect() const { return workingRect; }

private:
    AM_View_StackElement* root = nullptr; // owned
    AM_Rect workingRect{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t currentId = 0;
    AM_View_StackElement* current = nullptr;
    bool drawing = false;
};

// Blurs what its folder holds by the amount in percent.
class AM_View_StackBlur : public AM_Graphic {
public:
    AM_View_StackBlur(AM_IViewMan* owner, int32_t theme) : AM_Graphic(owner, theme) {}
    const char* getTypeName() const override { return "blur"; }
    void drawFrame(AM_Context& context, const AM_Rect& rect, float value, float degrees,
                   float opacity) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    float blur = 0.0f;
};

// Shifts hue (degrees), saturation and value (percent) of what its folder holds.
class AM_View_StackHSV : public AM_Graphic {
public:
    AM_View_StackHSV(AM_IViewMan* owner, int32_t theme) : AM_Graphic(owner, theme) {}
    const char* getTypeName() const override { return "hsv"; }
    void drawFrame(AM_Context& context, const AM_Rect& rect, float value, float degrees,
                   float opacity) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    float hue = 0.0f;
    float saturation = 0.0f;
    float value = 0.0f;
};
