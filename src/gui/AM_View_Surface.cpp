// The surface control: its compositing choices, an offscreen context kept at its pane's bounds, its
// background paint and properties.
#include "gui/AM_View_Surface.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_BlendMode.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_View_Pane.h"
#include "guibase/AM_CreateControl.h"

#include <cstdio>

namespace {

// Supplies the surface control with its default background, its own offscreen buffer and its
// editable properties. Position and size come from the parent: getBounds hands out the parent's
// rectangle, and both paint and the buffer follow it. addOffScreenContext creates the buffer, and
// boundsChanged later adjusts it but does nothing while there is none.
constexpr char kSurfaceGraphicNames[1][32] = {"SurfaceBackground"};
constexpr char kCompositingNames[][AM_ViewProperty::kChoiceNameSize] = {
    "switch blendmode", "offscreen buffer", "live drawing", ""};

} // namespace

AM_View_Surface::AM_View_Surface(AM_IViewMan* manager, const AM_Rect& rect) : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(AM_View_Pane::kStateSurface, 0, nullptr, 0, nullptr, 0, nullptr, 1,
                            kSurfaceGraphicNames, false);
    setInstanceName(kTypeName);
    if (viewMan && viewMan->providesDefaultGraphics() && !isContainer()) {
        graphics[0] = viewMan->getGraphic("defaultSurfaceBackground");
        // Registers this control as a user of the graphic it now points to.
        if (graphics[0]) graphics[0]->addUser();
    }
    setFactory(&AM_createControl<AM_View_Surface>);
}

AM_View_Surface::~AM_View_Surface() {
    // The surface owns its buffer; deleting null is harmless if none was made.
    delete offscreen;
}

const AM_Rect& AM_View_Surface::getBounds() const {
    if (const AM_ViewControl* up = getParentControl()) return up->getBounds();
    return bounds;
}

void AM_View_Surface::addOffScreenContext() {
    const AM_ViewControl* up = getParentControl();
    if (!up) {
        AM_printMessage("AM_View_Surface::addOffScreenContext() with parent NULL");
        return;
    }
    const AM_Rect& area = up->getBounds();
    AM_Context* made =
        viewMan ? viewMan->createContext(static_cast<int>(area.width), static_cast<int>(area.height))
                : nullptr;
    if (!made) return;
    // The old buffer goes only once the new one exists, so a failed creation leaves the surface as
    // it was.
    delete offscreen;
    offscreen = made;
    offscreen->setOrigin(-area.x, -area.y);
    // The new buffer does not hold the earlier drawing, so the cache must not count as valid.
    cacheValid = false;
}

void AM_View_Surface::boundsChanged() {
    const AM_ViewControl* up = getParentControl();
    if (!offscreen || !up) return;
    const AM_Rect& area = up->getBounds();
    const int w = static_cast<int>(area.width), h = static_cast<int>(area.height);
    // Sizes are compared in whole pixels, so going from 100.2 to 100.9 wide does not resize. The
    // origin is set regardless, because the parent may have moved without changing size.
    if (offscreen->getWidth() != w || offscreen->getHeight() != h) offscreen->resize(w, h);
    offscreen->setOrigin(-area.x, -area.y);
}

void AM_View_Surface::paint(AM_Context& context) {
    if (graphics[0]) graphics[0]->draw(context, getBounds(), 0.0f);
}

int AM_View_Surface::listProperties(AM_ViewProperty* out, int capacity) {
    // All or nothing: a list too short for the full set gets no entries.
    if (!out || capacity < kPropertyCount) return 0;
    out[0] = AM_ViewProperty::makeInt("BlendMode", &blendMode, 0.0f, 12.0f, 0.0f, AM_blendModeNames);
    out[1] = AM_ViewProperty::makeInt("compositing", &compositing, 0.0f, 2.0f, 0.0f, kCompositingNames);
    out[2] = AM_ViewProperty::makeOnOff("keepOffscreenCached", &keepCached, true);
    return kPropertyCount;
}
