// What the vector shape tests share: one of each of the eight shapes by type name, pixel reads of
// an offscreen context and the text a shape writes into a script.
#pragma once

#include "graphics/AM_Context.h"
#include "graphics/AM_Shape.h"
#include "support/TempDir.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace ktest {

// The eight type names, in the order of the shape table.
inline constexpr const char* kShapeTypes[8] = {"circ",           "rotate tri", "tick ring", "rounded rect",
                                               "captioned rect", "star shape", "hexarect",  "Cell Shape"};

// A new shape of that type name (nullptr for another name).
std::unique_ptr<AM_Shape> makeShape(const std::string& type, AM_IViewMan* owner);

inline uint32_t pixelAt(const AM_Context& c, int x, int y) {
    return c.getPixels()[y * c.getRowLength() + x];
}
inline int channelOf(uint32_t p, int shift) {
    return static_cast<int>((p >> shift) & 0xFF);
}
inline int alphaAt(const AM_Context& c, int x, int y) {
    return channelOf(pixelAt(c, x, y), 24);
}
// Pixels with any alpha.
inline int paintedPixels(const AM_Context& c) {
    int n = 0;
    for (int y = 0; y < c.getHeight(); ++y)
        for (int x = 0; x < c.getWidth(); ++x)
            n += alphaAt(c, x, y) != 0;
    return n;
}

// What writeGraphicLines writes.
inline std::string scriptOf(AM_Graphic& shape) {
    TempDir dir;
    const auto path = dir.path() / "shape.txt";
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return {};
    shape.writeGraphicLines(f);
    std::fclose(f);
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace ktest
