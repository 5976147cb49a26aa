// Fuzzes the SVG reader: any bytes as skin or pasted SVG text go through the reader (every point
// must be finite, every path a start plus whole cubics) and through the SVG graphic, which is
// drawn with its morph parameters moved and at a few values.
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_SvgReader.h"
#include "graphics/AM_View_SVG.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A view of exactly the input: a read past its end is a sanitizer report.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    AM_SvgImage image;
    const bool ok = AM_SvgReader::parse(text, image);
    if (!ok && !image.shapes.empty()) std::abort();
    for (const AM_SvgShape& shape : image.shapes) {
        if (shape.paths.empty() || !std::isfinite(shape.strokeWidth)) std::abort();
        for (const AM_SvgPath& path : shape.paths) {
            if (path.points.size() % 2 != 0 || path.pointCount() < 4 || (path.pointCount() - 1) % 3 != 0)
                std::abort();
            for (float v : path.points)
                if (!std::isfinite(v)) std::abort();
        }
    }
    AM_View_SVG svg(text);
    AM_AGG_Context context(32, 24);
    svg.draw(context, {0, 0, 32, 24}, 0.5f);
    svg.nudgeParam(size % AM_View_SVG::kParamCount, 40.0f);
    svg.drawFrame(context, {-3, 2, 20, 30}, 1.0f, 0.0f, 0.5f);
    svg.drawFrame(context, {1, 1, 7, 5}, 0.0f, 0.0f, 1.0f);
    return 0;
}
