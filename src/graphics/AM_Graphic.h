// The base of everything a control draws as an image (PNG images, frame strips, SVG images,
// shapes, stacks). Graphics live in the view manager's graphic tree, found by name and theme,
// are shared by the controls that use them (a user count), carry six colour adjustments that sum
// up the tree, and are saved as one GRAPHIC line followed by GR_PROPERTY lines.
//
// A graphic is also a bitmap source: handed to AM_createDIBSection it yields its pixels.
#pragma once

#include "foundation/AM_DropEffect.h"
#include "foundation/AM_WinHelpers.h"
#include "guibase/AM_GuiObject.h"
#include "guibase/AM_ViewProperty.h"

#include <cstdint>
#include <cstdio>

class AM_Context;
struct AM_PixelMapRef;

class AM_Graphic : public AM_GuiObject, public AM_DIBSource {
public:
    static constexpr uint32_t kKindGraphic = 0x1000;
    // Framework messages graphics answer or send.
    static constexpr int32_t kMsgReportUsers = 1;     // data: int32_t* that receives the user count
    static constexpr int32_t kMsgWriteLines = 39;     // data: the FILE* of the script being saved
    static constexpr int32_t kMsgWriteSecond = 40;    // the second writing pass
    static constexpr int32_t kMsgGraphicChanged = 54; // sent with kind kKindControls: redraw
    static constexpr int32_t kMsgDropCopies = 74;     // drop cached scaled copies
    static constexpr int32_t kMsgLoadNow = 127;       // data: int32_t* counter of loads this round
    static constexpr uint32_t kKindControls = 0x800;

    enum Kind : int32_t { kPlain = 0, kPng = 1, kShape = 2, kStack = 3 };
    enum Adjustment : int { kExposure = 0, kOffset, kGamma, kHue, kSaturation, kValue, kAdjustmentCount };
    static constexpr int kMaxProperties = 32;

    // Named "Shape n" from a process-wide counter that every graphic construction advances.
    AM_Graphic(AM_IViewMan* owner, int32_t theme);
    ~AM_Graphic() override;

    // 0, 12, 33 as every GUI object; 1 reports the user count; 39 writes the script lines and 40
    // the second pass, both only without mark B.
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    // Only graphics: the first becomes the child list, the rest its siblings. Anything else is
    // logged and ignored.
    void addChild(AM_Tree* node) override;

    virtual bool hasAlpha() const { return alphaFlag; }
    // The first user also adds itself to every child.
    virtual void addUser();
    int32_t getUserCount() const { return userCount; }
    virtual void setPathIndex(int32_t index) { pathIndex = index; }
    virtual int32_t getPathIndex() const { return pathIndex; }
    // This graphic, a child (with their siblings) or a following sibling of that name and theme.
    virtual AM_Graphic* findGraphic(const char* text, int32_t theme);
    virtual const char* getTypeName() const { return "no type"; }
    virtual int32_t getKind() const { return kind; }
    float getWidth() const override { return width; }
    float getHeight() const override { return height; }
    virtual void setWidth(float value) { width = value; }
    virtual void setHeight(float value) { height = value; }
    virtual bool isScalable() const { return scalable; }
    virtual void setScalable(bool on) { scalable = on; }
    // Walks the first child and, with withSiblings, the next sibling; images reload their pixels.
    virtual bool reload(bool withSiblings);
    // The same walk, answering false at every node.
    virtual bool visitTree(bool withSiblings, void* first, void* second);
    // Passes the value on to the next sibling graphic.
    virtual void setValue(float value);
    virtual void drawFrame(AM_Context& context, const AM_Rect& rect, float value, float degrees,
                           float opacity) = 0;
    // drawFrame turned by 0 at opacity 1.
    virtual void draw(AM_Context& context, const AM_Rect& rect, float value);
    virtual void writeGraphicLines(std::FILE* stream);
    virtual void writeSecondPass(std::FILE* stream) { (void)stream; }
    // One GR_PROPERTY line: "width", "height", "scalable" (only "yes" counts) and the inspector's.
    virtual void readProperty(const char* name, int32_t id, const char* value);

    // The five float adjustments (the sixth, value, has no inspector entry).
    int listProperties(AM_ViewProperty* out, int capacity) override;

    // Own value k plus the parent graphics' up the tree; 0 for k outside 0..5.
    float getAdjustment(int k) const;
    void setAdjustment(int k, float value);
    // Logs "%s Adjustment %d = %f" for every non-zero sum at each node up the tree and answers
    // true at the first node that has one.
    bool hasAdjustments() const;

    // The pixels to draw from; none in the base (drawn by drawFrame only).
    virtual AM_PixelMapRef getPixelMapRef();

    // AM_DIBSource: draws the graphic at opacity 1 into an offscreen context and hands the pixels
    // over with straight alpha.
    void drawInto(std::uint8_t* pixels, int width, int height, std::size_t stride) const override;

    // The number the next graphic's made-up name uses.
    static int32_t graphicCounter();

protected:
    bool alphaFlag = false;
    int32_t pathIndex = 0;
    int32_t kind = kPlain;
    float height = 256.0f;
    float width = 256.0f;
    bool scalable = true;
    int32_t themeIndex = 0;
    int32_t userCount = 0;
    float adjustments[kAdjustmentCount] = {};

public:
    int32_t getThemeIndex() const { return themeIndex; }
};
