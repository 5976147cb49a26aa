// A small SVG reader for skin images and the curve editor's icons: paths (every command and its
// relative form, arcs included), rect, circle, ellipse, line, polyline and polygon; nested
// transforms; fill, stroke, stroke width, opacity and fill rule from attributes and the style
// attribute (which wins); plain and gradient paints. Declarations, comments, text and unknown
// elements are skipped.
//
// The text comes from skins and pasted clipboard text: it is only read, every size is bounded and
// a document past a bound, or with a number that is not finite, is rejected with a log line and
// yields no shapes.
#pragma once

#include "graphics/AM_SvgDocument.h"

#include <cstddef>
#include <string_view>

namespace AM_SvgReader {

constexpr std::size_t kMaxTextSize = 8u << 20;
constexpr int kMaxDepth = 64;
constexpr int kMaxElements = 20000;
constexpr std::size_t kMaxPoints = 1u << 20; // over all paths of the document
constexpr std::size_t kMaxIdSize = 63;

// Fills image (cleared first). False, with a log line saying why, when the text was rejected; the
// image then has no shapes and no size.
bool parse(std::string_view text, AM_SvgImage& image);

} // namespace AM_SvgReader
