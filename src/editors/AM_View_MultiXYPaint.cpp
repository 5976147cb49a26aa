// The multi-XY pad's context menu and painting.
#include "editors/AM_View_MultiXY.h"

#include "editors/AM_MultiXYMenuDescription.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_ViewMan.h"
#include "params/ParameterInfo.h"

#include <cmath>

// Builds the pad's context menu, opens it and paints the pad. Menu entries come from two sources:
// one toggle for each bound, present handle when disabling is allowed, then the block behind the
// menu port, whose chosen word leaves through the command port. An empty result opens nothing.
// Painting reads the same handle states, so a toggle invalidates the view after writing its state
// port.
AM_Menu::Menu AM_View_MultiXY::buildContextMenu() {
    AM_Menu::Menu menu;
    if (allowDisable)
        for (int i = 0; i < kHandles; ++i) {
            if (!bound(statePort(i)) || handleState(i) == kAbsent) continue;
            const bool enabled = std::lround(getValue(statePort(i))) != 0;
            char title[32];
            std::snprintf(title, sizeof title, "Enable XY %d", i + 1);
            // The action captures the state as it was when the menu was built, so choosing it
            // writes the opposite of what the check mark showed.
            AM_Menu::Action* action = menu.addAction(title, nullptr, [this, i, enabled] {
                const float v = enabled ? 0.0f : 1.0f;
                setPortValueFromNormalized(statePort(i), &v);
                invalidate();
            });
            action->flags |= AM_Menu::kCheckable | (enabled ? AM_Menu::kChecked : 0u);
        }
    const ParameterInfo* info = ports[kMenuPort].parameter;
    // For this complex parameter maxValue serves as the block's byte count, so it must be finite
    // and positive before the cast to size_t.
    if (info && info->kind() == AM_ParamKind::kComplex && std::isfinite(info->maxValue) && info->maxValue > 0)
        if (const void* block = getParameterValuePointer(kMenuPort))
            AM_MultiXYMenu::build(
                menu, static_cast<const uint8_t*>(block), static_cast<std::size_t>(info->maxValue),
                [this](uint32_t word, const std::string& text) { callCommand(kCommandPort, word, text); });
    return menu;
}

void AM_View_MultiXY::showContextMenu(float x, float y) {
    AM_Menu::Menu menu = buildContextMenu();
    if (menu.getCount() == 0) return;
    if (auto* manager = dynamic_cast<AM_ViewMan*>(viewMan))
        manager->openMenu(x, y, 0, std::move(menu));
    else
        AM_printMessage("AM_View_MultiXY::showContextMenu %s: no view manager to show the menu", name);
}

void AM_View_MultiXY::paint(AM_Context& context) {
    const int focused = focusedIndex();
    AM_Graphic* background = graphics[0];
    // The second background needs both a focused handle in state kFocused and a loaded graphic;
    // otherwise slot 0 is used.
    if (handleState(focused) == kFocused && graphics[1]) background = graphics[1];
    if (background) background->draw(context, bounds, 0.0f);
    for (int i : drawOrder()) {
        const int state = handleState(i);
        const AM_Point c = handlePosition(i);
        const AM_Point centre{c.x + bounds.x, c.y + bounds.y};
        if (AM_Graphic* g = graphics[2 + i]) {
            // Disabled gives 0, enabled 0.5 and any other state 1.
            const float opacity = state == kDisabled ? 0.0f : (state == kEnabled ? 0.5f : 1.0f);
            g->drawFrame(
                context,
                {centre.x - handleRadius, centre.y - handleRadius, 2 * handleRadius, 2 * handleRadius}, 0.0f,
                0.0f, opacity);
            continue;
        }
        if (colours[i])
            context.setColour(colours[i]);
        else
            context.setColourRGBA(254.0f / 255.0f, 127.0f / 255.0f, 156.0f / 255.0f, 1.0f);
        context.fillCircle(centre, handleRadius);
    }
}
