// The cell grid of one palette group during layout: testing, taking and placing cells, growing the
// grid as needed, and measuring the rows and columns used.
#include "patching/AM_PaletteGrid.h"

#include <algorithm>

// Cells lie row after row, so with 4 columns cell (1, 2) has index 9. The column must stay below
// columns, or the index runs into the next row. Growing the vector invalidates references returned
// earlier.
int32_t& PaletteGrid::cell(int column, int row) {
    const std::size_t index =
        static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column);
    if (index >= cells.size()) cells.resize(index + 1, 0);
    return cells[index];
}

bool PaletteGrid::isTaken(int column, int row) {
    return column < columns && cell(column, row) != 0;
}

bool PaletteGrid::isFree(int column, int row, int w, int h) {
    if (column + w > columns) return false;
    for (int r = row; r < row + h; ++r)
        for (int c = column; c < column + w; ++c)
            if (cell(c, r)) return false;
    return true;
}

void PaletteGrid::take(int column, int row, int w, int h) {
    for (int r = row; r < row + h; ++r)
        for (int c = column; c < column + w; ++c)
            cell(c, r) = 1;
}

int PaletteGrid::rowsUsed() {
    int rows = 0;
    // The loop ends because testing a row past the end adds it as free cells.
    while (cell(0, rows))
        ++rows;
    return rows;
}

int PaletteGrid::columnsUsed() {
    int used = 0;
    while (used < columns && cell(used, 0))
        ++used;
    return used;
}

PaletteGrid::Place PaletteGrid::place(int cx, int cy, int blockRows) {
    const int w = std::clamp(cx, 1, columns);
    const int h = std::max(1, cy);
    const int block = std::max(1, blockRows);
    const int used = rowsUsed();
    Place at;
    // With blocks of 2 rows and 3 rows used, inBlock is 1: a cell one row high goes to row 3, a
    // cell two rows high has to look for a place below.
    const int inBlock = used % block;
    if (inBlock > 0 && inBlock + h <= block) {
        // The block is not full yet: the cell starts the next row of it.
        at = {0, used};
    } else {
        bool found = false;
        // Tries the columns right of the first, each from the top down, and stays within the used
        // rows so that the group grows no taller.
        if (h < used && columns - w > 0)
            for (int c = 1; c <= columns - w && !found; ++c)
                for (int r = 0; r <= used - h && !found; ++r)
                    if (isFree(c, r, w, h)) {
                        at = {c, r};
                        found = true;
                    }
        if (!found) {
            int c = 0, r = 0;
            // This scan ends because w is held to the column count and rows past the end are free.
            while (!isFree(c, r, w, h)) {
                ++c;
                if (c + w > columns) {
                    c = 0;
                    ++r;
                }
            }
            at = {c, r};
        }
    }
    take(at.column, at.row, w, h);
    return at;
}
