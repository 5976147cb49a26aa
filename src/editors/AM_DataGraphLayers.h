// What the data graph and the multi data graph share around their path layers: the layers' scale
// and making, the alpha mask remade only when its graphic or the layer's size changes, and the
// "Graph Mode" preference with its style menu.
#pragma once

#include "gui/AM_ViewPreferenceItem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AM_Context;
class AM_Graphic;
class AM_IViewMan;
class AM_ViewControl;
struct AM_ViewProperty;

namespace AM_DataGraphLayers {

// The override when above 0, else the manager's GUI scale (1 without a manager).
float layerScale(AM_IViewMan* viewMan, float scaleOverride);
// A cleared offscreen context of at least 1 x 1 pixels: the manager's, or one of our own.
std::unique_ptr<AM_Context> makeLayer(AM_IViewMan* viewMan, int width, int height);

// Script values reach every division and stroke: float entries from first on are held to their
// listed ranges, a value that is not a number goes back to its default.
void holdFloatsInRange(AM_ViewProperty* list, int first, int count);

// The graded blur that follows the recolouring of the "glow", "fire" and "wind" trails.
void blurTrails(AM_Context& layer, int style);

struct AlphaMask {
    std::unique_ptr<AM_Context> layer;
    const AM_Graphic* graphic = nullptr;
    int width = 0, height = 0;
    // Masks target with the graphic (nothing without one); the mask is rebuilt ("setting up
    // alphaMask") when the graphic or the target's pixel size changed.
    void apply(AM_IViewMan* viewMan, AM_Context& target, AM_Graphic* maskGraphic);
};

// The "Graph Mode" preference of a group, with three or five choices and "glow" as its default.
AM_ViewPreferenceItem styleItem(const char* group, int choices);
// The stored style of the group; fallback when it names none.
int readStyle(AM_IViewMan* viewMan, const char* group, int fallback);
void storeStyle(AM_IViewMan* viewMan, const char* group, int style);
// "eco", "fast", "glow" and, with all, "fire" and "wind".
std::vector<std::string> styleMenuEntries(bool all);
// The style menu at the pointer: ids 50 + i in command group 5, the current style checked.
void showStyleMenu(AM_IViewMan* viewMan, AM_ViewControl* owner, float x, float y, bool all, int current);

} // namespace AM_DataGraphLayers
