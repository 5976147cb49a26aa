// Creating a plain 32-bit bottom-up bitmap, standing in for a device-independent bitmap section.
#include "sdk/win32/Bitmap.h"

#include <new>

namespace win32 {

std::unique_ptr<Bitmap> createBitmap(int width, int height) {
    if (width < 1 || height < 1 || width > kMaxBitmapSide || height > kMaxBitmapSide) return nullptr;
    try {
        auto bitmap = std::make_unique<Bitmap>();
        bitmap->width = width;
        bitmap->height = height;
        bitmap->pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
        return bitmap;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace win32
