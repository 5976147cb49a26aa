// The appearance switch ("GSwitch"): a small button whose menu picks the skin, the editor size
// (70% to 200%), text antialiasing and the graphics gamma. It binds itself to the core's "GFile"
// and "GScale" so that the choice travels with the plug-in state.
//
// Threads: editor thread only.
#pragma once

#include "gui/AM_ViewControl.h"

#include <cstdint>

class AM_View_GSwitch : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "GSwitch";
    static constexpr int32_t kSizeCount = 14;

    explicit AM_View_GSwitch(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 16.0f, 16.0f});
    const char* getTypeName() const override { return kTypeName; }

    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float, float, uint32_t, float) override {}
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;
    void paint(AM_Context& context) override;

    // The size factor of item k (1..14): 0.7 .. 2.0.
    static float sizeFactor(int32_t k) { return (6.0f + static_cast<float>(k)) / 10.0f; }
};
