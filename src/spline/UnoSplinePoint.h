// One point of a curve record: position, relative Bezier handles, morph target, flags and identity.
// The layout is exchanged raw (ports, undo snapshots, presets), so every offset is fixed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace UnoSpline {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

// Point flag bits; 0x8 and 0x10 carry no meaning.
enum PointFlag : std::uint16_t {
    First = 0x1,
    Last = 0x2,
    HasMorphVector = 0x4,
    Selected = 0x20,
    SegmentSelected = 0x40,
    RemoveMark = 0x80,
};
// Clearing a selection always drops Selected and SegmentSelected together.
constexpr std::uint16_t kClearSelectionMask = 0xFF9F;

// Handles are fractions of the box of their segment: for a segment A..B the first control point is
// A + (B - A) * A.OV and the second A + (B - A) * B.IV, per axis. Fresh handles at the thirds make a
// straight segment.
struct Point {
    Vec2 XY{0.0f, 0.0f};
    Vec2 IV{2.0f / 3.0f, 2.0f / 3.0f};
    Vec2 OV{1.0f / 3.0f, 1.0f / 3.0f};
    Vec2 MV{0.0f, 0.0f};
    std::uint16_t flags = 0;
    std::int16_t indexUnsorted = 0;

    int getIndexUnsorted() const { return indexUnsorted; }
    bool has(std::uint16_t flag) const { return (flags & flag) != 0; }
};

static_assert(sizeof(Vec2) == 8);
static_assert(sizeof(Point) == 36);
static_assert(offsetof(Point, IV) == 8 && offsetof(Point, OV) == 16 && offsetof(Point, MV) == 24);
static_assert(offsetof(Point, flags) == 32 && offsetof(Point, indexUnsorted) == 34);
static_assert(std::is_trivially_copyable_v<Point>);

} // namespace UnoSpline
