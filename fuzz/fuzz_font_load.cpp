// Fuzzes font loading: any bytes as a skin's ".ttf" file are loaded, measured and drawn in both glyph
// modes; a broken file must be refused (width 0) or give finite widths, and never crash.
#include "FuzzFiles.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Font.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kfuzz::ScratchFolder& scratch = kfuzz::ScratchFolder::get();
    AM_Font font(scratch.write("Skin.ttf", data, size));
    AM_AGG_Context::setFontFolder(scratch.path()); // no "Vera.ttf" there: only the input can load
    AM_AGG_Context context(96, 32);
    context.setFont(&font);
    for (const bool antialiased : {false, true}) {
        context.setTextAntialiasing(antialiased);
        context.setFontSize(antialiased ? 9.0f : 14.0f);
        const float width = context.getTextWidth("Ag \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 AV");
        if (!std::isfinite(width)) std::abort();
        context.drawText("Wg \xC3\x9F\xE2\x82\xAC AV", {0, 0, 96, 32}, 1, true);
    }
    scratch.clear();
    return 0;
}
