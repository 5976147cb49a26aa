// The window context's text, window copy and bilinear image draw: measuring and drawing a
// 1000-glyph text (monochrome and antialiased) in ns per glyph, flushRect of a 1200 x 800 window and a
// bilinear drawPixmap of 512 x 512 into it.
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Font.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The text benchmarks check for this file first and skip themselves if it is missing; the window
// and pixmap benchmarks need no font.
const std::filesystem::path kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// 250 glyphs of ordinary panel text.
std::string line() {
    std::string text;
    // The phrase has 52 characters, so five copies make 260 and the resize cuts the last ten. All
    // are single-byte characters, so the length in bytes is also the glyph count.
    const std::string words = "Cutoff Resonance Drive Attack Decay Sustain Release ";
    while (text.size() < 250)
        text += words;
    text.resize(250);
    return text;
}

// Stands in for the window system by copying into its own memory. It registers itself when
// constructed and clears the registration when destroyed, so it has to live as long as a context
// may flush, and only one can be registered at a time.
class CopyDevice : public AM_IWindowDevice {
public:
    CopyDevice(int w, int h) : pixels(static_cast<std::size_t>(w) * h), width(w) { AM_setWindowDevice(this); }
    ~CopyDevice() override { AM_setWindowDevice(nullptr); }
    // The window handle doubles as the device context, so there is nothing to release.
    AM_DeviceContext getDC(AM_WindowHandle window) override { return window; }
    void releaseDC(AM_WindowHandle, AM_DeviceContext) override {}
    bool setParent(AM_WindowHandle, AM_WindowHandle) override { return true; }
    void copyPixels(AM_DeviceContext, const AM_DeviceRect& out, const uint32_t* source, int w, int h,
                    const AM_DeviceRect& in) override {
        for (int j = 0; j < out.bottom - out.top; ++j) {
            // The input rectangle counts rows from the opposite end of the buffer. With h = 800, a
            // rectangle from 0 to 100 starts at row 700, and one from 0 to 800 starts at row 0.
            const int row = h - in.bottom + j;
            // Source rows are w pixels apart and target rows width pixels. Nothing is clipped, so
            // both rectangles have to lie inside their buffers.
            std::memcpy(&pixels[static_cast<std::size_t>(out.top + j) * width + out.left],
                        source + static_cast<std::ptrdiff_t>(row) * w + in.left,
                        static_cast<std::size_t>(out.right - out.left) * 4);
        }
    }
    std::vector<uint32_t> pixels;
    int width;
};

void textContext(AM_AGG_Context& c, AM_Font& font, bool antialiased) {
    c.setFont(&font);
    c.setFontSize(11);
    c.setTextAntialiasing(antialiased);
    c.setColourHex(0xE0E0E0FF);
}

void BM_MeasureText(benchmark::State& state) {
    if (!std::filesystem::exists(kFont)) return state.SkipWithError("fonts-dejavu-core is not installed");
    // Declared before the context that uses it, so it is destroyed after it.
    AM_Font font(kFont);
    // Measuring draws nothing, so a tiny surface is enough.
    AM_AGG_Context c(16, 16);
    textContext(c, font, state.range(0) != 0);
    std::string text;
    for (int i = 0; i < 4; ++i)
        text += line();
    for (auto _ : state)
        benchmark::DoNotOptimize(c.getTextWidth(text.c_str()));
    // Four lines of 250 glyphs; this number has to follow any change to line() or to the loop
    // above.
    state.SetItemsProcessed(state.iterations() * 1000);
    state.SetLabel(state.range(0) ? "antialiased" : "monochrome");
}
BENCHMARK(BM_MeasureText)->Arg(0)->Arg(1);

void BM_DrawText(benchmark::State& state) {
    if (!std::filesystem::exists(kFont)) return state.SkipWithError("fonts-dejavu-core is not installed");
    AM_Font font(kFont);
    // The height holds the four rows drawn below, at 0, 20, 40 and 60, each 20 high.
    AM_AGG_Context c(2400, 80);
    textContext(c, font, state.range(0) != 0);
    const std::string text = line();
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i)
            c.drawText(text.c_str(), {0, 20.0f * i, 2400, 20}, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    state.SetLabel(state.range(0) ? "antialiased" : "monochrome");
}
BENCHMARK(BM_DrawText)->Arg(0)->Arg(1);

void BM_FlushWindow(benchmark::State& state) {
    CopyDevice device(1200, 800);
    // Only the address matters: it serves as a window handle that is not null, and CopyDevice
    // hands it back without reading through it.
    int window = 0;
    AM_AGG_Context c(1200, 800);
    c.setWindow(&window);
    c.beginPaint();
    for (auto _ : state) {
        c.flushRect({0, 0, 1200, 800}, 1);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 1200 * 800 * 4);
}
BENCHMARK(BM_FlushWindow);

void BM_DrawPixmapBilinear(benchmark::State& state) {
    std::vector<uint32_t> image(512 * 512);
    // The product wraps at 32 bits and its upper 24 bits become the colour under a full alpha
    // byte. Pixel 1 gives 0x9E3779B1, shifted to 0x9E3779, stored as 0xFF9E3779.
    for (int i = 0; i < 512 * 512; ++i)
        image[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    const AM_PixelMapRef ref{image.data(), 512, 512, 512, false};
    AM_AGG_Context c(1200, 800);
    for (auto _ : state) {
        // 512 pixels are stretched to 700, so the draw has to interpolate. The target ends at 800
        // by 750, inside the window, so all 700 * 700 pixels counted below are covered.
        c.drawPixmap(ref, {100, 50, 700, 700});
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 700 * 700);
}
BENCHMARK(BM_DrawPixmapBilinear);

} // namespace
