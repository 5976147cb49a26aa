/*
 * Keeps a constant table that ties each script name to a control class's create function, default
 * size, label bits, group and object size, and hands it out as a read-only span. The table has
 * static storage, so the span and its rows stay valid for the whole run.
 */
#include "gui/AM_ViewBuiltInTypes.h"

#include "controls/AM_View_Label.h"
#include "editors/AM_View_MultiOrder.h"
#include "editors/AM_View_Multipoint.h"
#include "layout/AM_LayoutLineFlow.h"
#include "layout/AM_LayoutSpacer.h"
#include "layout/AM_LayoutStack.h"

namespace {

// Rows in registration order (BumpFilter, Button On-Off, CollPane, …, CursorsDetailView), each
// added with its control class.
constexpr AM_ViewBuiltInType kRows[] = {
    {"Label", &AM_View_Label::create, 64.0f, 12.0f, 0, 0, sizeof(AM_View_Label)},
    {"Layout-LineFlow", &AM_Layout::LineFlow::create, 100.0f, 100.0f, 0, 4, sizeof(AM_Layout::LineFlow)},
    {"Layout-Spacer", &AM_Layout::Spacer::create, 10.0f, 10.0f, 0, 4, sizeof(AM_Layout::Spacer)},
    {"Layout-Stack", &AM_Layout::Stack::create, 100.0f, 100.0f, 0, 4, sizeof(AM_Layout::Stack)},
    {"MultiOrder", &AM_View_MultiOrder::create, 200.0f, 16.0f, 0x1700, 3, sizeof(AM_View_MultiOrder)},
    {"MultiPoint", &AM_View_Multipoint::create, 200.0f, 100.0f, 0x1700, 3, sizeof(AM_View_Multipoint)},
    {nullptr, nullptr, 0.0f, 0.0f, 0, 0, 0}, // end of the table
};

} // namespace

// The minus 1 leaves out the closing null row, so callers can use each name and factory unchecked.
std::span<const AM_ViewBuiltInType> AM_viewBuiltInTypes() {
    return std::span<const AM_ViewBuiltInType>(kRows, sizeof kRows / sizeof kRows[0] - 1);
}
