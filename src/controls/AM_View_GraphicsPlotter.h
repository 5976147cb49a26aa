// A small scene the plug-in computes: up to sixteen placed images, each one of twenty graphic
// slots, positioned, scaled and faded by a block the engine publishes in a binary parameter.
//
// Scene block (little-endian, no padding): 16 entries of 20 bytes {float x, float y, int32 graphic,
// float opacity, float scale} from 0, the unsigned 64-bit count at 320 and the "changed" byte at 328.
// The engine writes the block; the editor only reads it and clears "changed" with an atomic exchange.
//
// Threads: editor thread only.
#pragma once

#include "gui/AM_ViewControl.h"

#include <cstddef>

class AM_View_GraphicsPlotter : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "GraphicsScene";
    static constexpr int kGraphicSlots = 20;
    static constexpr int kMaxEntries = 16;
    static constexpr std::size_t kEntrySize = 20;
    static constexpr std::size_t kCountOffset = 320;
    static constexpr std::size_t kChangedOffset = 328;
    static constexpr std::size_t kBlockSize = 329;
    static constexpr int kColourBackground = 0;

    AM_View_GraphicsPlotter(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 100.0f, 100.0f});
    ~AM_View_GraphicsPlotter() override;
    const char* getTypeName() const override { return kTypeName; }

    void connectParameterPort(int port, const ParameterInfo* info) override;
    // Redraws once when the engine marked the scene changed, and clears the mark.
    void timer() override;
    void paint(AM_Context& context) override;

private:
    // The block of the parameter bound to port 0 when it is large enough; nullptr otherwise.
    unsigned char* sceneBlock();
};
