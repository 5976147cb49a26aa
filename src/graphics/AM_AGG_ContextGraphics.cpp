// The window context's image operations in their graphic-taking forms: each draws the graphic's
// current pixel map.
#include "graphics/AM_AGG_Context.h"

#include "graphics/AM_Graphic.h"

// Lets callers pass a graphic where the image operations take a pixel map reference. Each overload
// asks the graphic for its reference at the moment of the call and hands it on with the other
// arguments unchanged, so the checks for missing pixels, the clipping and the drawing stay with
// the reference-taking overload of the same name.
void AM_AGG_Context::drawGraphic(AM_Graphic& graphic, const AM_Rect& rect) {
    drawGraphic(graphic.getPixelMapRef(), rect);
}

void AM_AGG_Context::drawGraphicRotated(AM_Graphic& graphic, const AM_Rect& rect, float degrees,
                                        float opacity) {
    drawGraphicRotated(graphic.getPixelMapRef(), rect, degrees, opacity);
}

void AM_AGG_Context::blendGraphicUnscaled(AM_Graphic& graphic, const AM_Rect& rect) {
    blendGraphicUnscaled(graphic.getPixelMapRef(), rect);
}

void AM_AGG_Context::copyGraphicUnscaled(AM_Graphic& graphic, const AM_Rect& rect) {
    copyGraphicUnscaled(graphic.getPixelMapRef(), rect);
}

void AM_AGG_Context::copyGraphicDoubled(AM_Graphic& graphic, const AM_Rect& rect) {
    copyGraphicDoubled(graphic.getPixelMapRef(), rect);
}

void AM_AGG_Context::copyGraphicFiveHalves(AM_Graphic& graphic, const AM_Rect& rect) {
    copyGraphicFiveHalves(graphic.getPixelMapRef(), rect);
}
