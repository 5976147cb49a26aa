// The bit-row group ("Radio/Buttongroup"): up to eight integer parameters shown as a column of
// on/off rows, one row per set bit of each parameter's maximum; a click flips that bit, the right
// button opens the MIDI-learn menu. The combined pattern is 32 bits, so at most 31 rows are shown.
//
// Threads: editor thread only.
#pragma once

#include "gui/AM_ViewControl.h"

#include <cstdint>

class AM_View_Radio : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "Radio/Buttongroup";
    static constexpr int kPortCount = 8;
    static constexpr int32_t kMaxRows = 31;

    explicit AM_View_Radio(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 30.0f, 100.0f});
    const char* getTypeName() const override { return kTypeName; }

    void onDoubleClick(float x, float y, uint32_t modifiers) override { mouseDown(x, y, modifiers); }
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;
    void paint(AM_Context& context) override;

    int32_t getRowCount() const { return rowCount; }
    // The rows of port n: the set bits of its maximum (none when unbound).
    int32_t rowsOfPort(int n);
    // The value with the row-th set bit of maximum flipped; false when maximum has no such bit.
    static bool flipBitForMaxValue(int32_t value, int32_t maximum, int32_t row, int32_t& out);

private:
    // The port of a row and the row's index within that port; -1 when none.
    int findRowPort(int32_t row, int32_t& within);

    int32_t textAlignH = 1, textAlignV = 1;
    float fontSize = 9.0f, textOffsetY = -2.0f;
    int32_t rowCount = 0;
    bool warnedTooManyRows = false;
};
