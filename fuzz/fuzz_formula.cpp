// Fuzzes the formula compiler and evaluator with arbitrary text and a few bindings.
#include "script/AM_Expression.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {
double x = 0.5, y = -2.0;
double clamp01(double v) {
    return v < 0 ? 0 : v > 1 ? 1 : v;
}
// The table binds this with &x as its context, so c points at x: with x at 0.5, mix(2, 3) gives
// 0.5 * 2 + 3 = 4.
double ctx(void* c, double a, double b) {
    return *static_cast<double*>(c) * a + b;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The copy adds the ending NUL that compile needs, as it gets a bare pointer; input after an
    // embedded NUL is not compiled.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const AM_Expression::Binding bindings[] = {
        {"x", &x, AM_Expression::kVariable, nullptr},
        {"y", &y, AM_Expression::kVariable, nullptr},
        {"clamp", reinterpret_cast<const void*>(&clamp01),
         (AM_Expression::kFunction0 + 1) | AM_Expression::kPure, nullptr},
        {"mix", reinterpret_cast<const void*>(&ctx), AM_Expression::kClosure0 + 2, &x},
    };
    // Starts at 0 so that a failed compile which leaves it unset trips the trap below.
    int position = 0;
    AM_Expression::Tree tree(AM_Expression::compile(text.c_str(), bindings, 4, &position));
    if (tree) {
        volatile double v = AM_Expression::evaluate(tree.get());
        (void)v;
    } else if (position < 1) {
        __builtin_trap(); // a failure always names a position
    }
    return 0;
}
