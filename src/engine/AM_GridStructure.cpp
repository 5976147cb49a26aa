// The effect grid's 780-byte layout block: bounded 8-byte cell names, the empty layout, the validity
// check, the byte-order conversion and the cell searches.
#include "engine/AM_GridStructure.h"

#include <cstring>

std::string AM_GridCell::nameText() const {
    std::size_t n = 0;
    while (n < sizeof name && name[n] != '\0')
        ++n;
    return std::string(name, n);
}

bool AM_GridCell::nameEquals(const char* text) const {
    if (!text) return false;
    for (std::size_t i = 0; i < sizeof name; ++i) {
        if (name[i] != text[i]) return false;
        if (name[i] == '\0') return true;
    }
    return text[sizeof name] == '\0'; // an unterminated name equals an 8-character text
}

bool AM_GridCell::sameName(const AM_GridCell& other) const {
    return std::strncmp(name, other.name, sizeof name) == 0;
}

void AM_GridCell::setName(const char* text) {
    std::memset(name, 0, sizeof name);
    if (!text) return;
    for (std::size_t i = 0; i + 1 < sizeof name && text[i] != '\0'; ++i)
        name[i] = text[i];
}

void AM_GridCell::clear() {
    std::memset(name, 0, sizeof name);
    flags = 0;
}

AM_GridStructure AM_GridStructure::empty() {
    AM_GridStructure s;
    std::memset(&s, 0, sizeof s);
    s.tag = kTag;
    s.gridChannels = 1;
    s.gridRows = 4;
    return s;
}

AM_GridStructure::Check AM_GridStructure::check() const {
    std::uint32_t rows = gridRows, columns = gridChannels;
    if (tag == kSwappedTag) {
        rows = __builtin_bswap32(rows);
        columns = __builtin_bswap32(columns);
    } else if (tag != kTag) {
        return Check::kBadTag;
    }
    if (rows > kMaxRows) return Check::kTooManyRows;
    if (columns > kMaxColumns) return Check::kTooManyColumns;
    return Check::kOk;
}

void AM_GridStructure::convertByteOrder() {
    if (tag != kSwappedTag) return;
    tag = kTag;
    gridChannels = __builtin_bswap32(gridChannels);
    gridRows = __builtin_bswap32(gridRows);
    for (auto& row : cells)
        for (AM_GridCell& c : row)
            c.flags = __builtin_bswap32(c.flags);
}

AM_GridCell* AM_GridStructure::find(const char* name) {
    for (auto& row : cells)
        for (AM_GridCell& c : row)
            if (c.isNamed() && c.nameEquals(name)) return &c;
    return nullptr;
}

AM_GridCell* AM_GridStructure::firstFree(bool insideOnly) {
    for (std::uint32_t r = 0; r < kMaxRows; ++r)
        for (std::uint32_t c = 0; c < kMaxColumns; ++c)
            if (!cells[r][c].isNamed() && (!insideOnly || inside(r, c))) return &cells[r][c];
    return nullptr;
}
