// A skin-editor tool for tuning the colour adjustments of the editor's graphics: shows one graphic
// of the view manager's list at a time, scaled to fit on a grey background, steps through the list
// (listener ports, clicks, arrow keys, a menu of all graphics) and edits the six adjustments of the
// current graphic through sliders connected to its listener ports. Adjustments can be copied,
// pasted and reset, and one graphic remembered for later ("Copy Graphic").
//
// The current graphic and the remembered one belong to the view manager: both are watched
// pointers, dropped when the graphic is destroyed.
//
// Threads: editor thread only.
#pragma once

#include "graphics/AM_WatchedPointer.h"
#include "gui/AM_ViewControl.h"

class AM_Graphic;

class AM_CompositeView : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "CompositeView";
    enum ListenerPort : int {
        kPrevGraphic = 0,
        kNextGraphic,
        kBackground,
        kValue,
        kFirstAdjustment,
        kPortCount = 10
    };
    enum Command : uint32_t {
        kCmdCopyAdjustments = 1,
        kCmdPasteAdjustments,
        kCmdResetAdjustments,
        kCmdCopyGraphic,
        kCmdEditCopied
    };
    static constexpr int kAdjustments = 6;
    struct SliderRange {
        float minimum, maximum, defaultValue, step;
    };
    // Per adjustment (exposure, offset, gamma, hue, saturation, brightness).
    static const SliderRange kRanges[kAdjustments];

    explicit AM_CompositeView(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 128.0f, 128.0f});
    ~AM_CompositeView() override;
    const char* getTypeName() const override { return kTypeName; }

    void listenerValueChanged(int n, const void* value) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    bool handleValueKey(int32_t key, uint32_t modifiers) override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void paint(AM_Context& context) override;

    void chooseGraphic(AM_Graphic* graphic);
    void nextGraphic();
    void previousGraphic();
    // Gives each connected adjustment control the current graphic's adjustment (the range first
    // when it is a slider).
    void synchroniseSliders();
    AM_Graphic* getCurrentGraphic() const { return currentGraphic; }
    float getBackgroundLevel() const { return backgroundLevel; }
    float getValue() const { return value; }
    using AM_ViewControl::getValue;

    // The graphic remembered by "Copy Graphic" for this view's manager; nullptr for none.
    AM_Graphic* getCopiedGraphic() const;
    // The same for any control of that manager; nullptr for none.
    static AM_Graphic* getCopiedGraphicOf(const AM_IViewMan* viewMan);
    // The process-wide copied adjustments.
    static bool hasCopiedAdjustments();
    static void forgetCopiedAdjustments();

    // Sets the range and default of control when it is a slider; false otherwise.
    static bool applySliderRange(AM_ViewControl* control, const SliderRange& range);

private:
    void reapply();

    AM_Watched<AM_Graphic> currentGraphic;
    float value = 0.0f;
    float backgroundLevel = 0.0f;
};
