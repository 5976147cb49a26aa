// Fuzzes PNG loading: any bytes as a skin's ".png" file go through the graphic's loader (file,
// decoder, cache) and straight through the decoder at another screen gamma; a loaded image is
// touched pixel by pixel, adjusted and drawn at its own and another width, then released.
#include "FuzzFiles.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_AGG_Graphic.h"
#include "graphics/AM_PixelMap.h"
#include "graphics/AM_PngDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kfuzz::ScratchFolder& scratch = kfuzz::ScratchFolder::get();
    {
        AM_AGG_Graphic graphic(nullptr, scratch.write("input.png", data, size), "input.png", 0);
        if (graphic.ensureLoaded()) {
            const AM_PixelMapRef ref = graphic.getPixelMapRef();
            if (!ref.pixels || ref.width < 1 || ref.height < 1) std::abort();
            std::vector<std::uint32_t> copy(ref.pixels,
                                            ref.pixels + static_cast<std::size_t>(ref.width) * ref.height);
            graphic.setAdjustment(AM_Graphic::kHue, 40.0f);
            graphic.adjustPixels(reinterpret_cast<std::uint8_t*>(copy.data()), copy.size(), 1.3f);
            AM_AGG_Context context(24, 24);
            graphic.draw(context, {0, 0, static_cast<float>(ref.width), static_cast<float>(ref.height)},
                         1.0f);
            graphic.draw(context, {0, 0, 17, 9}, 1.0f);
            graphic.drawFrame(context, {2, 2, 20, 20}, 1.0f, 33.0f, 0.5f);
        }
    }
    std::string error;
    if (AM_PixelMap* map = AM_PngDecoder::decode(data, size, 1.9, error)) {
        volatile std::uint32_t sum = 0;
        for (std::size_t i = 0; i < map->pixelCount(); ++i)
            sum = sum + map->bits()[i];
        delete map;
    } else if (error.empty()) {
        std::abort(); // a refusal always says why
    }
    scratch.clear();
    return 0;
}
