/*
 * Pins down the grid block as it lies in memory: the place of its header fields and cells, the
 * recognition and conversion of a block in the other byte order, the tags and dimensions that are
 * refused, and the reading and cutting of cell names. The block tests start from empty(), change
 * single fields and then look at the raw bytes or at the result of check().
 */
#include "engine/AM_GridStructure.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<unsigned char> blockBytes(const AM_GridStructure& s) {
    std::vector<unsigned char> bytes(AM_GridStructure::kBytes);
    std::memcpy(bytes.data(), &s, bytes.size());
    return bytes;
}

} // namespace

TEST(AM_GridStructure, BlockLayoutIsTheStoredByteOrder) {
    AM_GridStructure s = AM_GridStructure::empty();
    s.cells[1][2].setName("Dly1");
    s.cells[1][2].flags = 0x1101;
    const auto bytes = blockBytes(s);
    const unsigned char tag[] = {0x44, 0x49, 0x52, 0x47};
    EXPECT_EQ(std::memcmp(bytes.data(), tag, 4), 0);
    EXPECT_EQ(bytes[4], 1); // GridChannels
    EXPECT_EQ(bytes[8], 4); // GridRows
    // The header takes 12 bytes and each cell 12 more, 8 for the name and 4 for the flags. With
    // four cells to a row, cells[1][2] has 1 * 4 + 2 = 6 cells before it and starts at byte 84.
    const std::size_t cell = 12 + (1 * 4 + 2) * 12;
    EXPECT_EQ(std::memcmp(&bytes[cell], "Dly1\0\0\0\0", 8), 0);
    // The flags 0x1101 lie with their low byte first, so 0x01 comes before 0x11.
    EXPECT_EQ(bytes[cell + 8], 0x01);
    EXPECT_EQ(bytes[cell + 9], 0x11);
}

TEST(AM_GridStructure, OtherByteOrderIsDetectedAndConverted) {
    AM_GridStructure s = AM_GridStructure::empty();
    s.tag = AM_GridStructure::kSwappedTag;
    s.gridChannels = 0x02000000;
    s.gridRows = 0x03000000;
    s.cells[0][0].flags = 0x01110000;
    // check() runs before the conversion, so it must read the dimensions in the order the tag
    // announces; taken as it stands, 0x02000000 would be far beyond the column limit.
    EXPECT_EQ(s.check(), AM_GridStructure::Check::kOk);
    s.convertByteOrder();
    EXPECT_EQ(s.tag, AM_GridStructure::kTag);
    EXPECT_EQ(s.gridChannels, 2u);
    EXPECT_EQ(s.gridRows, 3u);
    EXPECT_EQ(s.cells[0][0].flags, 0x1101u);
}

TEST(AM_GridStructure, CheckRefusesBadTagsAndDimensions) {
    struct Case {
        std::uint32_t tag, channels, rows;
        AM_GridStructure::Check expected;
    };
    // Four columns by sixteen rows is the largest grid accepted, and one more of either is refused
    // with its own result. The bad tag comes with valid dimensions, so the tag alone causes the
    // refusal.
    const Case cases[] = {
        {AM_GridStructure::kTag, 4, 16, AM_GridStructure::Check::kOk},
        {AM_GridStructure::kTag, 4, 17, AM_GridStructure::Check::kTooManyRows},
        {AM_GridStructure::kTag, 5, 4, AM_GridStructure::Check::kTooManyColumns},
        {AM_GridStructure::kSwappedTag, 0x05000000, 0x04000000, AM_GridStructure::Check::kTooManyColumns},
        {0x12345678, 1, 4, AM_GridStructure::Check::kBadTag},
    };
    for (const Case& c : cases) {
        AM_GridStructure s = AM_GridStructure::empty();
        s.tag = c.tag;
        s.gridChannels = c.channels;
        s.gridRows = c.rows;
        EXPECT_EQ(s.check(), c.expected) << std::hex << c.tag << " " << c.channels << " " << c.rows;
    }
}

TEST(AM_GridStructure, CellNamesStayWithinTheirEightBytes) {
    AM_GridCell cell{};
    std::memcpy(cell.name, "ABCDEFGH", 8); // no terminating zero, as preset data may hold
    // With every flag bit set, no zero byte follows the name, so a read past the eighth character
    // would show up in nameText().
    cell.flags = 0xFFFFFFFF;
    EXPECT_EQ(cell.nameText(), "ABCDEFGH");
    EXPECT_TRUE(cell.nameEquals("ABCDEFGH"));
    EXPECT_FALSE(cell.nameEquals("ABCDEFG"));
    EXPECT_FALSE(cell.nameEquals("ABCDEFGHI"));
    cell.setName("LongerThanSeven");
    // setName() keeps seven characters and leaves the eighth byte for the terminator; the flags
    // behind it must stay untouched.
    EXPECT_EQ(cell.nameText(), "LongerT");
    EXPECT_EQ(cell.flags, 0xFFFFFFFFu);
}
