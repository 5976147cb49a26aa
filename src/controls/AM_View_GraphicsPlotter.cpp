// The graphics plotter: draws the graphics of a scene block the engine writes (position, slot, opacity,
// scale per entry) and repaints when the engine marks the block changed.
#include "controls/AM_View_GraphicsPlotter.h"

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "guibase/AM_CreateControl.h"
#include "params/ParameterInfo.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

const std::int32_t kSceneTypes[] = {4};
const AM_ViewPortDescriptor kScenePorts[1] = {{0, "Scene", 1, kSceneTypes}};
constexpr char kSceneColours[1][32] = {"Background"};

// Slot i of a scene entry is the graphic named i + 1: slot 0 is "Graphic 1" and slot 19 is
// "Graphic 20".
struct SceneGraphicNames {
    char names[AM_View_GraphicsPlotter::kGraphicSlots][32] = {};
    SceneGraphicNames() {
        for (int i = 0; i < AM_View_GraphicsPlotter::kGraphicSlots; ++i)
            std::snprintf(names[i], sizeof names[i], "Graphic %d", i + 1);
    }
};

// Built on first use, so it is ready even for a control constructed during static initialisation.
const SceneGraphicNames& sceneGraphicNames() {
    static const SceneGraphicNames table;
    return table;
}

// Copies the bytes because an entry's address need not be aligned for T. T must be trivially
// copyable, and the caller keeps offset plus size inside the block.
template <typename T> T readScene(const unsigned char* block, std::size_t offset) {
    T value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

} // namespace

AM_View_GraphicsPlotter::AM_View_GraphicsPlotter(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, 1, kScenePorts, 0, nullptr, 1, kSceneColours, kGraphicSlots,
                            sceneGraphicNames().names, true);
    setInstanceName(kTypeName);
    setFactory(&AM_createControl<AM_View_GraphicsPlotter>);
}

AM_View_GraphicsPlotter::~AM_View_GraphicsPlotter() = default;

void AM_View_GraphicsPlotter::connectParameterPort(int port, const ParameterInfo* info) {
    AM_ViewControl::connectParameterPort(port, info);
}

unsigned char* AM_View_GraphicsPlotter::sceneBlock() {
    // The port count is tested first, since ports[0] may be read only when a port exists.
    if (portCount < 1 || !ports[0].parameter) return nullptr;
    // The capacity of a binary parameter is its maximum; a smaller block cannot hold a scene.
    if (ports[0].parameter->maxValue < static_cast<float>(kBlockSize)) return nullptr;
    // The engine's own memory: the editor writes only the changed byte, atomically.
    return static_cast<unsigned char*>(const_cast<void*>(getParameterValuePointer(0)));
}

void AM_View_GraphicsPlotter::timer() {
    unsigned char* block = sceneBlock();
    if (!block) return;
    // Reading and clearing are one atomic step. With a separate read and write, a mark set in
    // between would be wiped and its repaint lost; this way it is found on the next tick.
    if (std::atomic_ref<unsigned char>(block[kChangedOffset]).exchange(0) != 0) invalidate();
}

void AM_View_GraphicsPlotter::paint(AM_Context& context) {
    if (AM_Colour* background = colours[kColourBackground]) {
        context.setColour(background);
        context.fillRect(bounds);
    }
    const unsigned char* block = sceneBlock();
    if (!block) return;
    const auto count = readScene<std::uint64_t>(block, kCountOffset);
    // The 64-bit count is compared before it is narrowed, so a huge value becomes 16 entries and
    // cannot wrap to a negative int.
    const int entries =
        count < static_cast<std::uint64_t>(kMaxEntries) ? static_cast<int>(count) : kMaxEntries;
    for (int i = 0; i < entries; ++i) {
        // Entry 2 starts at byte 40, with its slot at 48, opacity at 52 and scale at 56.
        const std::size_t at = static_cast<std::size_t>(i) * kEntrySize;
        const int32_t slot = readScene<int32_t>(block, at + 8);
        // A slot out of range, or one without a graphic, skips just this entry; the later ones are
        // still drawn.
        if (slot < 0 || slot >= kGraphicSlots) continue;
        AM_Graphic* graphic = graphics[slot];
        if (!graphic) continue;
        const float x = readScene<float>(block, at), y = readScene<float>(block, at + 4);
        const float opacity = readScene<float>(block, at + 12), scale = readScene<float>(block, at + 16);
        const float w = graphic->getWidth() * scale, h = graphic->getHeight() * scale;
        // x and y are fractions of the bounds and place the image's centre. In a box 100 wide, x =
        // 0.5 with an image 20 wide at scale 2 gives w = 40 and a left edge at 50 - 20 = 30.
        const AM_Rect place{bounds.x + x * bounds.width - w / 2.0f, bounds.y + y * bounds.height - h / 2.0f,
                            w, h};
        graphic->drawFrame(context, place, 1.0f, 0.0f, opacity);
    }
}
