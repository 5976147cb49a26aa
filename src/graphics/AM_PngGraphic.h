// The bitmap graphic of one PNG file: its file name (part of the cache key), its frame count and
// the pixel adjustment pipeline. The loading and drawing live in the window variant AM_AGG_Graphic.
#pragma once

#include "graphics/AM_Graphic.h"

#include <cstddef>
#include <cstdint>

class AM_PngGraphic : public AM_Graphic {
public:
    static constexpr std::size_t kFileNameSize = 256;

    AM_PngGraphic(AM_IViewMan* owner, const char* fileName, int32_t theme);
    ~AM_PngGraphic() override;

    const char* getTypeName() const override { return "png"; }
    // PNG graphics are not written to the layout script: the image scan makes them.
    void writeGraphicLines(std::FILE* /*stream*/) override {}

    virtual int32_t getFrameCount() const { return frameCount; }
    virtual const char* getFileName() const { return fileName; }
    // This graphic or a following sibling with exactly that file name.
    virtual AM_PngGraphic* findByFileName(const char* text);
    virtual bool isLoaded() const = 0;
    // Loads when the last attempt failed or nothing is loaded; answers the failed flag.
    virtual bool retryLoad() = 0;
    // Loads when nothing is loaded; answers whether pixels are loaded afterwards.
    virtual bool ensureLoaded() = 0;
    // Applies gamma and the summed adjustments to BGRA pixels in place (premultiplied when some
    // alpha is not 255, straight otherwise) and sets has-alpha from them.
    virtual void adjustPixels(uint8_t* pixels, std::size_t count, float gamma);

protected:
    virtual void storeHasAlpha(bool on) { alphaFlag = on; }

    int32_t frameCount = 1;
    float factor = 1.0f; // kept for the layout; not read by the graphic classes
    char fileName[kFileNameSize] = {};
};
