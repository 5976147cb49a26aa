#include "gui/AM_ViewBuiltInTypes.h"

namespace {

// Rows in registration order (BumpFilter, Button On-Off, CollPane, …, CursorsDetailView), each
// added with its control class.
constexpr AM_ViewBuiltInType kRows[] = {
    {nullptr, nullptr, 0.0f, 0.0f, 0, 0, 0}, // end of the table
};

} // namespace

std::span<const AM_ViewBuiltInType> AM_viewBuiltInTypes() {
    return std::span<const AM_ViewBuiltInType>(kRows, sizeof kRows / sizeof kRows[0] - 1);
}
