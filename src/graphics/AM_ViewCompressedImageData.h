// The non-transparent pixels of a mostly empty context (a patch-cable layer), kept as runs so that
// they can be painted by copying instead of compositing the whole image.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class AM_Context;

class AM_ViewPixelRun {
public:
    virtual ~AM_ViewPixelRun() = default;
    int32_t x = 0; // column of the first pixel
    int32_t y = 0;
    std::vector<uint32_t> pixels; // premultiplied 0xAARRGGBB, left to right, never empty
};

class AM_ViewCompressedImageData {
public:
    virtual ~AM_ViewCompressedImageData();
    // Appends the context's runs of pixels with alpha above 0, row by row, and sets the flag.
    void compress(const AM_Context& context);
    const std::vector<std::unique_ptr<AM_ViewPixelRun>>& getRuns() const { return runs; }
    bool isCompressed() const { return compressed; }

private:
    std::vector<std::unique_ptr<AM_ViewPixelRun>> runs;
    bool compressed = false;
};
