// The PNG graphic of the window context: loads its file through the process-wide image cache,
// draws itself unscaled, through one of sixteen pre-scaled copies, or turned and faded.
//
// Threads: the image loader (message 127) and the GUI thread both load. A load decodes outside
// the cache mutex and publishes the pixel map under it, has-alpha first and the map last, so the
// GUI thread sees either no pixels or the whole image. Releasing, reloading, the copies and
// drawing belong to the GUI thread.
#pragma once

#include "graphics/AM_PngGraphic.h"

#include <array>
#include <atomic>
#include <filesystem>
#include <memory>

class AM_PixelMap;

class AM_AGG_Graphic : public AM_PngGraphic {
public:
    static constexpr int kCopySlots = 16;
    static constexpr int kMaxLoadsPerRound = 10;

    // Named after the file without its four-character extension (first 30 characters of a longer
    // name).
    AM_AGG_Graphic(AM_IViewMan* owner, const std::filesystem::path& filePath, const char* fileName,
                   int32_t theme);
    ~AM_AGG_Graphic() override;

    // 74 drops the copies; 39 is ignored without users; 127 loads a used graphic while the counter
    // in data is below 10 (and counts the load); then as every PNG graphic.
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;

    bool hasAlpha() const override { return alphaPublished.load(std::memory_order_acquire); }
    // The image's size once loaded (loading on first ask), else the stored size.
    float getWidth() const override;
    float getHeight() const override;
    bool reload(bool withSiblings) override;
    void drawFrame(AM_Context& context, const AM_Rect& rect, float value, float degrees,
                   float opacity) override;
    void draw(AM_Context& context, const AM_Rect& rect, float value) override;
    AM_PixelMapRef getPixelMapRef() override;

    bool isLoaded() const override { return pixelMap.load(std::memory_order_acquire) != nullptr; }
    bool retryLoad() override;
    bool ensureLoaded() override;

    void releasePixmap();
    // By the graphics gamma preference: 2.6, 2.4, 2.2 (neutral), 2.05, 1.9; otherwise 2.2.
    float getScreenGamma() const;
    // Answers the failed flag. caller names the caller in the overlap alert only.
    bool loadPng(const char* caller, float screenGamma);

    bool hasFailed() const { return loadFailed.load(); }
    int getCopyCount() const;
    const std::filesystem::path& getFilePath() const { return filePath; }

protected:
    void storeHasAlpha(bool on) override { alphaPublished.store(on, std::memory_order_release); }

private:
    void dropCopies();

    std::atomic<AM_PixelMap*> pixelMap{nullptr}; // not owned: the cache entry's
    std::atomic<bool> alphaPublished{false};
    std::filesystem::path filePath;
    std::atomic<bool> loadFailed{false};
    std::array<std::unique_ptr<AM_Context>, kCopySlots> copies;
};
