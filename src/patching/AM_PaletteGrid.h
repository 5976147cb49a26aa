// The cell grid of one palette group while the palette lays out: cells row by row (0 free,
// 1 taken), growing with free cells whenever a cell past its end is tested.
#pragma once

#include <cstdint>
#include <vector>

class PaletteGrid {
public:
    explicit PaletteGrid(int columnCount = 1) : columns(columnCount < 1 ? 1 : columnCount) {}

    struct Place {
        int column = 0, row = 0;
    };
    // Places a cx × cy cell (cx held to the column count) with block rows of blockRows.
    Place place(int cx, int cy, int blockRows);

    bool isTaken(int column, int row);
    // Leading rows whose first cell is taken.
    int rowsUsed();
    // Leading taken cells of the first row.
    int columnsUsed();
    int getColumns() const { return columns; }

private:
    bool isFree(int column, int row, int w, int h);
    void take(int column, int row, int w, int h);
    int32_t& cell(int column, int row);

    std::vector<int32_t> cells;
    int columns = 1;
};
