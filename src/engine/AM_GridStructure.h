// The effect grid's layout: the 780-byte "Grid Structure" block stored in presets byte for byte.
// Fields are little-endian; the struct's memory is the block itself (checked at build time).
//
// Cell names come from preset data: they are 8 raw bytes that need not hold a terminating zero,
// so every name operation here is bounded to 8 bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

namespace AM_GridCellFlag {
constexpr std::uint32_t kOn = 0x1;
constexpr std::uint32_t kSwitchedOff = 0x2;
constexpr std::uint32_t kModuleFlag4 = 0x4;
constexpr std::uint32_t kModuleFlag8 = 0x8;
constexpr std::uint32_t kInputShift = 8; // 0x100 << k: reads channel pair k
constexpr std::uint32_t kInputMask = 0xF00;
constexpr std::uint32_t kPlaced = 0x1000;
constexpr std::uint32_t kSideChain = 0x2000;
constexpr std::uint32_t kSideChainShift = 14; // 0x4000 << k: side chain from channel pair k
constexpr std::uint32_t kSideChainMask = 0x3C000;
constexpr std::uint32_t kLoaded = 0x80000;
constexpr std::uint32_t kSingle = 0x100000;
} // namespace AM_GridCellFlag

struct AM_GridCell {
    static constexpr int kNameBytes = 8;
    char name[kNameBytes];
    std::uint32_t flags;

    bool isNamed() const { return name[0] != '\0'; }
    // The name as text, at most 8 bytes.
    std::string nameText() const;
    bool nameEquals(const char* text) const;
    // Same name as another cell: both end at their first zero byte or after 8 bytes.
    bool sameName(const AM_GridCell& other) const;
    // Stores text cut to 7 bytes, zero-filled.
    void setName(const char* text);
    void clear();
    void switchOff() { flags = (flags & ~AM_GridCellFlag::kOn) | AM_GridCellFlag::kSwitchedOff; }
};

struct AM_GridStructure {
    static constexpr std::uint32_t kTag = 0x47524944;        // bytes 44 49 52 47
    static constexpr std::uint32_t kSwappedTag = 0x44495247; // written in the other byte order
    static constexpr std::uint32_t kMaxRows = 16;
    static constexpr std::uint32_t kMaxColumns = 4;
    static constexpr std::size_t kBytes = 780;

    enum class Check { kOk, kBadTag, kTooManyRows, kTooManyColumns };

    std::uint32_t tag;
    std::uint32_t gridChannels; // columns in use
    std::uint32_t gridRows;
    AM_GridCell cells[kMaxRows][kMaxColumns];

    // An empty layout: the tag, 1 column, 4 rows, all cells free.
    static AM_GridStructure empty();
    // The block's dimensions after any byte-order conversion, and whether they fit.
    Check check() const;
    // Converts a block written in the other byte order (tag, dimensions, cell flags).
    void convertByteOrder();
    bool inside(std::uint32_t row, std::uint32_t column) const {
        return row < gridRows && column < gridChannels;
    }
    // Row-major search; nullptr when no cell holds the name.
    AM_GridCell* find(const char* name);
    AM_GridCell* firstFree(bool insideOnly);
};

static_assert(std::endian::native == std::endian::little, "the grid block is little-endian in memory");
static_assert(sizeof(AM_GridCell) == 12);
static_assert(sizeof(AM_GridStructure) == AM_GridStructure::kBytes);
static_assert(offsetof(AM_GridStructure, cells) == 12);
