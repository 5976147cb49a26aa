// The graphic each view manager remembers from the composite view's "Copy Graphic", kept by a watched
// pointer so that it clears itself with its graphic.
#include "layout/AM_CopiedGraphics.h"

#include "graphics/AM_Graphic.h"
#include "graphics/AM_WatchedPointer.h"

#include <map>

namespace {
std::map<const AM_IViewMan*, AM_Watched<AM_Graphic>>& copiedGraphics() {
    static std::map<const AM_IViewMan*, AM_Watched<AM_Graphic>> graphics;
    return graphics;
}
} // namespace

AM_Graphic* AM_copiedGraphicOf(const AM_IViewMan* viewMan) {
    auto& remembered = copiedGraphics();
    const auto found = remembered.find(viewMan);
    return found == remembered.end() ? nullptr : found->second.get();
}

void AM_rememberCopiedGraphic(const AM_IViewMan* viewMan, AM_Graphic* graphic) {
    copiedGraphics()[viewMan] = graphic;
}
