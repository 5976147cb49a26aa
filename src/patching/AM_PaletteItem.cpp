// The label setter of a palette cell, cut without splitting a UTF-8 character, and the name tables
// of cell spans, label places and alignments with their lookup.
#include "patching/AM_PaletteItem.h"

#include <cstring>

void PaletteItem::setLabel(const char* text) {
    std::size_t n = text ? std::strlen(text) : 0;
    if (n > kLabelSize - 1) {
        n = kLabelSize - 1;
        // Never end inside a multi-byte character.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xc0u) == 0x80u)
            --n;
    }
    if (n) std::memcpy(label, text, n);
    label[n] = '\0';
}

namespace AM_PaletteItemNames {

const char* const kDimensions[kDimensionCount] = {"Default", "One", "Two",   "Three", "Four",
                                                  "Five",    "Six", "Seven", "Eight"};
const char* const kLabelPlaces[kLabelPlaceCount] = {"Default", "Top", "Middle", "Bottom"};
const char* const kAligns[kAlignCount] = {"Default", "Left", "Center", "Right"};

int find(const char* const* table, int count, const char* text) {
    if (!text) return -1;
    for (int i = 0; i < count; ++i)
        if (std::strcmp(table[i], text) == 0) return i;
    return -1;
}

} // namespace AM_PaletteItemNames
