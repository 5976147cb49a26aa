// The four-band view's tables.
#include "editors/AM_View_EQView.h"

#include "guibase/AM_CreateControl.h"
#include <array>

namespace {

// Supplies the fixed tables from which AM_View_EQViewBase builds a view with four bands and five
// checkable modes; drawing, mouse and menu are in the base. The position of a mode entry is the
// mode number sent to the port, so the order must match layoutOf.
constexpr int kEQ4Bands = 4;
constexpr char kEQ4GraphicNames[kEQ4Bands + 2][32] = {"EQViewBackground", "EQViewHandle1",
                                                      "EQViewHandle2",    "EQViewHandle3",
                                                      "EQViewHandle4",    "EQViewGainHandle"};
constexpr float kEQ4Frequencies[kEQ4Bands] = {20, 40, 60, 80};
constexpr float kEQ4MeterFrequencies[kEQ4Bands] = {20, 40, 60, 80};
const char* const kEQ4ModeEntries[] = {"EQ", "Peaks", "Filter LP-BP-BP-HP", "Bandpasses", "Panned BPs"};
// Holds 13 values, three per band and the output gain, and is shared by all views of this class.
float eq4CopyTable[3 * kEQ4Bands + 1] = {};

const AM_ViewPortDescriptor* eq4Ports() {
    // Static because the descriptors must outlive the views that point to them.
    static const auto table = [] {
        std::array<AM_ViewPortDescriptor, 6 * kEQ4Bands + 3> t{};
        AM_View_EQViewBase::buildPortTable(t.data(), kEQ4Bands);
        return t;
    }();
    return table.data();
}

} // namespace

AM_View_EQView::AM_View_EQView(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_View_EQViewBase(manager, rect,
                         {kTypeName, kEQ4Bands, eq4Ports(), kEQ4GraphicNames, kEQ4Frequencies,
                          kEQ4MeterFrequencies, kEQ4ModeEntries, 5, true, eq4CopyTable}) {
    setFactory(&AM_createControl<AM_View_EQView>);
}

const float* AM_View_EQView::getCopyTable() {
    return eq4CopyTable;
}
