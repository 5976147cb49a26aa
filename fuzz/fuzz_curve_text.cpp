// Curve text from the clipboard: arbitrary text read as a curve, written again and read back. A
// curve that was read keeps its point count through the round trip. Seeds: fuzz/corpus/fuzz_curve_text.
#include "sdk/win32/DebugOutput.h"
#include "spline/UnoSplineArray.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    win32::setDebugOutputHook([](const char*, void*) {}, nullptr);
    const auto read = std::make_unique<UnoSpline::Array>(
        UnoSpline::Array::fromText(std::string(reinterpret_cast<const char*>(data), size)));
    if (read->numPoints < 0 || read->numPoints > UnoSpline::Array::kMaxPoints ||
        read->tag != UnoSpline::Array::kTag)
        std::abort();
    const std::string text = read->toText(false);
    const auto again = std::make_unique<UnoSpline::Array>(UnoSpline::Array::fromText(text));
    if (again->numPoints != read->numPoints) std::abort();
    volatile std::size_t selected = read->toText(true).size();
    (void)selected;
    return 0;
}
