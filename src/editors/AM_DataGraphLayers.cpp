// What the data graph and the multi data graph share around their path layers: the layer's scale and
// making, blurred trails, the alpha mask, and the "Graph Mode" preference with its style menu.
#include "editors/AM_DataGraphLayers.h"

#include "editors/AM_DataGraphStyle.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_ViewMenuTable.h"
#include "guibase/AM_ViewProperty.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace AM_DataGraphLayers {

namespace {
// readStyle compares a stored text with AM_DataGraphStyle::styleName and not with this table, so a
// choice is recognised only while both spell it alike.
constexpr char kStyleChoices[6][32] = {"eco", "fast", "glow", "fire", "wind", ""}; // ends with an empty entry
// Storing, reading and the preference item must all use the same kind.
constexpr std::int32_t kPreferenceKind = 1;
} // namespace

float layerScale(AM_IViewMan* viewMan, float scaleOverride) {
    if (scaleOverride > 0.0f) return scaleOverride;
    auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
    const float s = manager ? manager->getGuiScale() : 1.0f;
    // Only the view manager's scale is capped: 10 becomes 8, while an override of 12 is returned
    // above as it is. Zero, negative and non-finite scales become 1.
    return std::isfinite(s) && s > 0.0f ? std::min(s, 8.0f) : 1.0f;
}

std::unique_ptr<AM_Context> makeLayer(AM_IViewMan* viewMan, int width, int height) {
    // A view not laid out yet may have no size; the layer still gets at least one pixel each way.
    width = std::max(width, 1), height = std::max(height, 1);
    std::unique_ptr<AM_Context> made(viewMan ? viewMan->createContext(width, height) : nullptr);
    if (!made) made = std::make_unique<AM_AGG_Context>(width, height);
    made->clear();
    return made;
}

void holdFloatsInRange(AM_ViewProperty* list, int first, int count) {
    // count is the end of the list and not a number of entries from first: first 2 with count 5
    // handles entries 2, 3 and 4.
    for (int i = std::max(first, 0); i < count; ++i) {
        AM_ViewProperty& p = list[i];
        if (p.kind != AM_ViewProperty::kFloat || !p.value) continue;
        float& v = *static_cast<float*>(p.value);
        // The finite test comes first because clamp would hand a NaN straight back. An infinite
        // value also takes the default, not the nearer limit.
        v = std::isfinite(v) ? std::clamp(v, p.minimum, p.maximum) : p.defaultValue;
    }
}

// Glow and Fire have gradings of their own; any other style gets the even blur.
void blurTrails(AM_Context& layer, int style) {
    if (style == AM_DataGraphStyle::Glow)
        layer.blurRecursiveGraded(0.2f, 0.2f, 0.8f, 0.8f, 0.2f, 0.2f, 0.1f, 0.1f);
    else if (style == AM_DataGraphStyle::Fire)
        layer.blurRecursiveGraded(0.1f, 0.1f, 0.2f, 0.2f, 0.2f, 0.2f, 0.8f, 0.8f);
    else
        layer.blurRecursiveGraded(0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f);
}

void AlphaMask::apply(AM_IViewMan* viewMan, AM_Context& target, AM_Graphic* maskGraphic) {
    if (!maskGraphic) return;
    const int w = target.getWidth(), h = target.getHeight();
    // The mask is drawn once and reused until the graphic or the target's size changes. Graphics
    // are compared by address, so a change inside the same graphic does not redraw it.
    if (!layer || graphic != maskGraphic || width != w || height != h) {
        // The old layer is freed before the new one is made, so the two never take up memory
        // together.
        layer.reset();
        AM_printMessage("setting up alphaMask");
        layer = makeLayer(viewMan, w, h);
        maskGraphic->drawFrame(*layer, {0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)}, 0.0f, 0.0f,
                               1.0f);
        graphic = maskGraphic, width = w, height = h;
    }
    target.maskWith(*layer, 1.0f, false);
}

AM_ViewPreferenceItem styleItem(const char* group, int choices) {
    AM_ViewPreferenceItem item;
    std::snprintf(item.group, sizeof item.group, "%s", group);
    std::snprintf(item.name, sizeof item.name, "Graph Mode");
    std::snprintf(item.defaultValue, sizeof item.defaultValue, "glow");
    item.kind = kPreferenceKind;
    item.scope = AM_ViewPreferenceItem::kScopeControlType;
    item.choices = kStyleChoices;
    // Offers the first choices entries of the table, so pass at most 5. With 3 the menu has eco,
    // fast and glow, which still includes the default.
    item.choiceCount = choices;
    return item;
}

int readStyle(AM_IViewMan* viewMan, const char* group, int fallback) {
    const char* text = viewMan ? viewMan->readPreference(group, "Graph Mode", kPreferenceKind) : nullptr;
    // A missing or unknown text falls through to fallback. The index that matches is the style
    // number itself.
    for (int i = 0; text && i < 5; ++i)
        if (std::strcmp(text, AM_DataGraphStyle::styleName(i)) == 0) return i;
    return fallback;
}

void storeStyle(AM_IViewMan* viewMan, const char* group, int style) {
    if (viewMan)
        viewMan->storePreference(group, "Graph Mode", AM_DataGraphStyle::styleName(style), kPreferenceKind, 1,
                                 true);
}

std::vector<std::string> styleMenuEntries(bool all) {
    std::vector<std::string> out;
    // The short list is the start of the full one, so an entry's index equals its style number in
    // both, and showStyleMenu relies on that.
    for (int i = 0; i < (all ? 5 : 3); ++i)
        out.emplace_back(AM_DataGraphStyle::styleName(i));
    return out;
}

void showStyleMenu(AM_IViewMan* viewMan, AM_ViewControl* owner, float x, float y, bool all, int current) {
    if (!viewMan) return;
    viewMan->createMainMenu(owner, x, y, 0);
    const std::vector<std::string> entries = styleMenuEntries(all);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // No entry is checked when current is outside the list, such as style 4 in the short menu.
        const bool checked = static_cast<int>(i) == current;
        // The upper 16 bits carry 50 plus the style and the lower 16 bits carry 5. Entry 2 gives
        // 52 << 16 | 5 = 3407877, and shifting right by 16 and taking off 50 gives the style back.
        viewMan->addMenuItem(0, (50u + static_cast<std::uint32_t>(i)) << 16 | 5u, entries[i].c_str(), nullptr,
                             AM_ViewMenuItem::kCheckable | (checked ? AM_ViewMenuItem::kChecked : 0u));
    }
    viewMan->showPopupMenu();
}

} // namespace AM_DataGraphLayers
