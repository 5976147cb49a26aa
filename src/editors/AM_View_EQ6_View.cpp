// The six-band view's tables.
#include "editors/AM_View_EQ6_View.h"

#include "guibase/AM_CreateControl.h"
#include <array>

namespace {

// Supplies the fixed tables from which AM_View_EQViewBase builds a view with six bands and a
// single mode; all behaviour is in the base. The graphic names must keep their order of
// background, band handles and gain handle, because the base finds them by index.
constexpr int kEQ6Bands = 6;
constexpr char kEQ6GraphicNames[kEQ6Bands + 2][32] = {
    "EQ6_ViewBackground", "EQ6_ViewHandle1", "EQ6_ViewHandle2", "EQ6_ViewHandle3",
    "EQ6_ViewHandle4",    "EQ6_ViewHandle5", "EQ6_ViewHandle6", "EQ6_ViewGainHandle"};
constexpr float kEQ6Frequencies[kEQ6Bands] = {0, 20, 40, 60, 80, 100};
constexpr float kEQ6MeterFrequencies[kEQ6Bands] = {20, 40, 60, 80, 20, 40};
const char* const kEQ6ModeEntries[] = {"EQ"};
// One table for all views of this class, so values copied in one can be pasted into another.
float eq6CopyTable[3 * kEQ6Bands + 1] = {};

const AM_ViewPortDescriptor* eq6Ports() {
    // Built once, on first use, and static because the views keep a pointer to it.
    static const auto table = [] {
        std::array<AM_ViewPortDescriptor, 6 * kEQ6Bands + 3> t{};
        AM_View_EQViewBase::buildPortTable(t.data(), kEQ6Bands);
        return t;
    }();
    return table.data();
}

} // namespace

AM_View_EQ6_View::AM_View_EQ6_View(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_View_EQViewBase(manager, rect,
                         {kTypeName, kEQ6Bands, eq6Ports(), kEQ6GraphicNames, kEQ6Frequencies,
                          kEQ6MeterFrequencies, kEQ6ModeEntries, 1, false, eq6CopyTable}) {
    setFactory(&AM_createControl<AM_View_EQ6_View>);
}

const float* AM_View_EQ6_View::getCopyTable() {
    return eq6CopyTable;
}
