// Writes what a test drew into the build folder as a PNG, so a person can look at it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

class AM_Context;

namespace ktest {

// <build>/test-images/<name>.png from premultiplied 0xAARRGGBB pixels (rows of rowLength), shown
// over a grey checkerboard.
// Returns the path written, empty on failure.
std::filesystem::path writePng(const std::string& name, const uint32_t* pixels, int width, int height,
                               int rowLength);
std::filesystem::path writePng(const std::string& name, const AM_Context& context);
// A real RGBA image file of the same pixels, for a test that needs one (a skin's picture).
bool writeRgbaPngFile(const std::filesystem::path& path, const uint32_t* pixels, int width, int height,
                      int rowLength);

} // namespace ktest
