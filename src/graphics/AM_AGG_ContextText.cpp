// Text of the window context: which font file is loaded and when, the fallback chain, measuring and
// single-line drawing through AGG's FreeType engine. With text antialiasing the engine makes outlines
// at four times the size, scaled down by the shared transform and anti-aliased by the rasterizer;
// without it FreeType's own monochrome bitmaps are drawn.
#include "graphics/AM_AGG_Context.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_Utf8.h"
#include "graphics/AM_AGG_ContextState.h"
#include "graphics/AM_Font.h"
#include "sdk/win32/UserFolders.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Shared by every context (GUI thread only).
float sharedFontSize = 9.0f;
// A function-local static is built on first use, so the folder is ready even for a caller running
// during static initialisation. The reference is writable, and setFontFolder assigns through it.
std::filesystem::path& fontFolder() {
    static std::filesystem::path folder;
    return folder;
}
// Rebuilt from identity by each prepareEngine call, so the 0.25 scaling never accumulates over
// repeated texts.
agg::trans_affine sharedTextTransform;

// Converting a double outside int's range is undefined, so the value is held within a billion
// either way first, and NaN or infinity gives 0. Otherwise it cuts towards zero: 46.8 gives 46 and
// -3.7 gives -3.
int truncated(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::clamp(v, -1.0e9, 1.0e9));
}

} // namespace

// getFontFolder hands out the stored object itself, so passing that back is a no-op. A new folder
// matters from the next loadFont on; a font already loaded stays.
void AM_AGG_Context::setFontFolder(const std::filesystem::path& folder) {
    if (&folder != &fontFolder()) fontFolder() = folder;
}

const std::filesystem::path& AM_AGG_Context::getFontFolder() {
    return fontFolder();
}

std::optional<std::filesystem::path> AM_AGG_Context::systemFontsFolder() {
    if (auto data = win32::dataFolder()) return *data / "fonts";
    return std::nullopt;
}

float AM_AGG_Context::getSharedFontSize() {
    return sharedFontSize;
}

// Only marks the font as not loaded; the file is opened by prepareEngine at the next measuring or
// drawing. The narrow path is prepared here because loadFont reads it but does not create it. Null
// is accepted and leaves loadFont with its own candidates.
void AM_AGG_Context::setFont(AM_Font* font) {
    if (font == currentFont) return;
    currentFont = font;
    fontLoaded = false;
    if (font && !font->getNarrowPath()) font->prepareNarrowPath();
}

// getTextWidth and drawText read the shared size, so the last context to set one decides it for
// all of them.
void AM_AGG_Context::setFontSize(float size) {
    AM_Context::setFontSize(size);
    sharedFontSize = size;
}

// Compares with the setting at the last load, since the glyph mode is fixed when the font is
// loaded. The base call comes first because loadFont copies textAntialiasing into
// antialiasingAtLoad.
void AM_AGG_Context::setTextAntialiasing(bool on) {
    AM_Context::setTextAntialiasing(on);
    if (on != antialiasingAtLoad) loadFont(on ? kGlyphsOutline : kGlyphsMonochrome);
}

void AM_AGG_Context::setTextRendering(float gamma, float weight, float approximation, int flag) {
    textGamma = gamma, textWeight = weight, approximationScale = approximation, renderingFlag = flag;
}

// The first load only finds out whether the system font is usable as the candidate; the second
// decides the result. A narrow path of the current font wins over both candidates. Each attempt is
// counted in fontLoadCount.
bool AM_AGG_Context::loadFont(int glyphMode) {
    antialiasingAtLoad = textAntialiasing;
    const auto rendering = glyphMode == kGlyphsOutline ? agg::glyph_ren_outline : agg::glyph_ren_native_mono;
    std::string candidate;
    bool systemLoaded = false;
    if (auto folder = systemFontsFolder()) {
        candidate = (*folder / kSystemFontName).string();
        ++fontLoadCount;
        systemLoaded = agg->engine.load_font(candidate.c_str(), 0, rendering);
    }
    if (!systemLoaded) {
        candidate = (fontFolder() / kFallbackFontName).string();
        AM_printMessage("using VERA!");
    }
    // Points into the font or into candidate, so candidate must not change from here until the
    // load and its log line are done.
    const char* file =
        currentFont && currentFont->getNarrowPath() ? currentFont->getNarrowPath() : candidate.c_str();
    ++fontLoadCount;
    fontLoaded = agg->engine.load_font(file, 0, rendering);
    if (!fontLoaded)
        AM_printMessage("AM_AGG_Context::loadFont: cannot load font %s (FreeType error %d)", file,
                        agg->engine.last_error());
    return fontLoaded;
}

// Has to run before walkText, with t the size before the context's scale. After a failed load it
// returns without setting a size, so callers must test fontLoaded; the flag stays false and the
// next call tries again.
void AM_AGG_Context::prepareEngine(bool drawing, float t) {
    sharedTextTransform.reset();
    if (textAntialiasing) sharedTextTransform *= agg::trans_affine_scaling(0.25);
    agg->engine.transform(sharedTextTransform);
    agg->engine.flip_y(true);
    agg->curves.approximation_scale(approximationScale);
    agg->contour.auto_detect_orientation(false);
    contourWidth = t * textWeight * 0.01f;
    agg->contour.width(contourWidth);
    if (!fontLoaded) loadFont(textAntialiasing ? kGlyphsOutline : kGlyphsMonochrome);
    if (!fontLoaded) return;
    agg->engine.hinting(hinting);
    // Drawing uses whole pixel sizes, measuring keeps the fraction: t = 36 at scale 1.3 draws at
    // 46 but measures at 46.8.
    const double size = drawing ? truncated(t * scale) : static_cast<double>(t) * scale;
    engineHeight = static_cast<float>(size);
    agg->engine.height(size);
    agg->engine.width(size);
}

// Measuring and drawing share this loop so that both move the pen by the same kerning and
// advances. The result is the pen's travel in device pixels.
float AM_AGG_Context::walkText(const char* text, bool drawing, double x, double y) {
    auto& cache = agg->cache;
    // Kerning pairs only within this text, never with the last glyph of an earlier one.
    cache.reset_last_glyph();
    const agg::rgba8 colour = agg->colour(paint);
    const double startX = x;
    for (const char* p = text; *p;) {
        int length = 1;
        const char32_t code = AM_STD::decodeUTF8(p, &length);
        // Moves on by at least one byte, so a decoder length of 0 cannot stall the loop.
        p += length > 0 ? length : 1;
        const agg::glyph_cache* glyph = cache.glyph(static_cast<unsigned>(code));
        // Index 0 is the font's missing glyph. It is skipped without an advance, so it adds no
        // width in either pass.
        if (!glyph || glyph->glyph_index == 0) {
            if (drawing) AM_printMessage("no glyph...");
            continue;
        }
        if (kerning) cache.add_kerning(&x, &y);
        // A blank's bitmap has no rows and bounds of INT_MAX .. INT_MIN, which the adaptors would
        // overflow on: it has nothing to draw anyway.
        const bool hasInk =
            glyph->data_type == agg::glyph_data_outline || glyph->bounds.x1 <= glyph->bounds.x2;
        if (drawing && pixels && hasInk) {
            cache.init_embedded_adaptors(glyph, x, y);
            switch (glyph->data_type) {
            case agg::glyph_data_mono:
                agg->mono.color(colour);
                agg::render_scanlines(cache.mono_adaptor(), cache.mono_scanline(), agg->mono);
                break;
            case agg::glyph_data_gray8:
                agg->solid.color(colour);
                agg::render_scanlines(cache.gray8_adaptor(), cache.gray8_scanline(), agg->solid);
                break;
            case agg::glyph_data_outline:
                // Clears the previous glyph's cells. The non-zero rule keeps overlapping contours
                // filled instead of cutting holes where they cross.
                agg->rasterizer.reset();
                agg->rasterizer.filling_rule(agg::fill_non_zero);
                if (std::fabs(textWeight) <= 0.01f)
                    agg->rasterizer.add_path(agg->curves);
                else
                    agg->rasterizer.add_path(agg->contour);
                agg->solid.color(colour);
                agg::render_scanlines(agg->rasterizer, agg->solidScanline, agg->solid);
                break;
            default:
                break;
            }
        }
        x += glyph->advance_x;
        y += glyph->advance_y;
    }
    return static_cast<float>(x - startX);
}

// The width includes the context's scale; divide by scale to compare it with layout units, as
// drawText does.
float AM_AGG_Context::getTextWidth(const char* text) {
    if (!text) return 0.0f;
    const float t = textAntialiasing ? 4.0f * sharedFontSize : sharedFontSize;
    prepareEngine(false, t);
    if (!fontLoaded) return 0.0f;
    return walkText(text, false, 0.0, 0.0);
}

void AM_AGG_Context::drawText(const char* text, const AM_Rect& rect, int alignment, bool vCentre) {
    if (!text) return;
    const double s = scale;
    const double x = rect.x - pixmapX, y = rect.y - pixmapY, w = rect.width, h = rect.height;
    const AM_Rect& c = clipRect;
    // Written as negated overlaps so that a NaN coordinate also returns. Rectangles that merely
    // touch still count as overlapping.
    if (!(c.x <= x + w && x <= c.x + c.width) || !(c.y <= y + h && y <= c.y + c.height)) return;
    setClipDevice(clipRect);
    textGamma = 1.3f, textWeight = 0.9f, approximationScale = 0.1f;
    const float t = textAntialiasing ? 4.0f * sharedFontSize : sharedFontSize;
    // Fitted before prepareEngine(true, t): a getTextWidth call after that would leave the engine
    // at the unrounded measuring size.
    const std::string fitted = fitTextMiddle(text, static_cast<float>(w * s));
    prepareEngine(true, t);
    if (!fontLoaded) {
        AM_printMessage("No load font, arrrgh!");
    } else {
        agg->engine.gamma(agg::gamma_power(textGamma));
        agg->rasterizer.gamma(agg::gamma_power(textGamma));
        const double wd = walkText(fitted.c_str(), false, 0.0, 0.0);
        const double F = sharedFontSize;
        double x0 = x;
        // With w = 100, s = 2 and wd = 61 the text counts as 30 units wide, so centring starts it
        // 35 units from the left edge and right alignment 70.
        if (alignment == 1) x0 = (w - truncated(wd / s)) * 0.5 + x;
        if (alignment == 2) x0 = x + w - truncated(wd / s);
        // This is the baseline: for h = 20 and F = 9 it lies 14.5 below the top when centred,
        // otherwise 9.
        const double y0 = vCentre ? (h + F) * 0.5 + y : y + F;
        walkText(fitted.c_str(), true, truncated(s * x0), truncated(s * y0));
    }
    agg->linearGamma();
}
