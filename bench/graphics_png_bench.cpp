// PNG images: decoding a 1-megapixel file, and drawing a graphic at another width from its cached
// pre-scaled copy against resampling it on every draw.
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_AGG_Graphic.h"
#include "graphics/AM_PixelMap.h"
#include "graphics/AM_PngDecoder.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Generates its own PNG input in memory through libpng's write callback and feeds it to the code
// being timed. The decode benchmark reads the bytes straight from the vector. The two drawing
// benchmarks share a fixture that writes them to a temporary folder, opens them as a graphic and
// removes the folder afterwards. Both fill the same 300 x 300 rectangle and differ only in the
// entry point: the graphic's own draw, or the context's drawGraphic. Encoding and file work happen
// before the timed loops.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A side x side RGBA image of gradients and soft edges, as skin images are.
[[gnu::noinline]] std::vector<uint8_t> encodeImage(int side) {
    std::vector<uint8_t> file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports a write error by jumping back to this point. The result is then an empty
    // vector, which BM_DecodeOneMegapixel tests before it starts its loop.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &file, appendBytes, nullptr);
    png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One row of four bytes per pixel, refilled for each y; png_write_row has consumed it by the
    // time it returns.
    std::vector<uint8_t> row(static_cast<std::size_t>(side) * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            uint8_t* p = &row[static_cast<std::size_t>(x) * 4];
            p[0] = static_cast<uint8_t>(x * 255 / side), p[1] = static_cast<uint8_t>(y * 255 / side);
            // Alpha is 255 inside a disc around the centre and 0 outside. For side 256 the squared
            // radius is 65536 / 5 = 13107, so the disc reaches about 114 pixels.
            p[2] = static_cast<uint8_t>((x ^ y) & 0xFF),
            p[3] = static_cast<uint8_t>(
                ((x - side / 2) * (x - side / 2) + (y - side / 2) * (y - side / 2)) < side * side / 5 ? 255
                                                                                                      : 0);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

void BM_DecodeOneMegapixel(benchmark::State& state) {
    const std::vector<uint8_t> file = encodeImage(1024);
    if (file.empty()) {
        state.SkipWithError("could not encode the image");
        return;
    }
    for (auto _ : state) {
        std::string error;
        AM_PixelMap* map = AM_PngDecoder::decode(file.data(), file.size(), 2.2, error);
        // A failed decode gives null, so the pixel is read only behind this test; using it keeps
        // the decode from being optimised away.
        if (map) benchmark::DoNotOptimize(map->bits()[map->pixelCount() / 2]);
        delete map;
    }
    state.counters["pixels"] = 1024.0 * 1024.0;
}
BENCHMARK(BM_DecodeOneMegapixel)->Unit(benchmark::kMillisecond);

// A 256 x 256 graphic drawn 300 pixels wide.
struct ScaledDraw {
    ScaledDraw() {
        // The process id keeps two runs at the same time out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("korvane-png-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const std::vector<uint8_t> bytes = encodeImage(256);
        std::FILE* f = std::fopen((folder / "dial.png").c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        // Closing flushes the buffered bytes, so the graphic below finds a complete file.
        std::fclose(f);
        graphic = new AM_AGG_Graphic(nullptr, folder / "dial.png", "dial.png", 0);
        graphic->ensureLoaded();
    }
    ~ScaledDraw() {
        // The graphic goes before the folder that holds its file.
        delete graphic;
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
    AM_AGG_Graphic* graphic = nullptr;
    AM_AGG_Context target{320, 320};
};

void BM_DrawScaledFromCachedCopy(benchmark::State& state) {
    ScaledDraw s;
    for (auto _ : state)
        s.graphic->draw(s.target, {0, 0, 300, 300}, 1.0f);
}
BENCHMARK(BM_DrawScaledFromCachedCopy)->Unit(benchmark::kMicrosecond);

void BM_DrawScaledResampling(benchmark::State& state) {
    ScaledDraw s;
    for (auto _ : state)
        s.target.drawGraphic(*s.graphic, {0, 0, 300, 300});
}
BENCHMARK(BM_DrawScaledResampling)->Unit(benchmark::kMicrosecond);

} // namespace
