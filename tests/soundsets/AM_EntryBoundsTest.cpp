// The size bounds of archive entries by kind and expansion.
#include "soundsets/AM_EntryBounds.h"

#include <gtest/gtest.h>

using namespace AM_FileArchive;

// Rows that probe a size bound keep the compressed size near the full one, so the ratio cannot be
// what refuses them. A preset of exactly kMaxPresetEntryBytes passes and one byte more fails, so
// that bound is inclusive. The zero.wav pair does the same for the ratio: 100 MB over 100 MB /
// kMaxExpansionRatio is refused, while 2 MB more compressed data passes.
TEST(AM_EntryBounds, EachKindHasItsBoundAndNoEntryExpandsFarBeyondWhatRealFilesDo) {
    // Held in 64 bits so the products in the table cannot overflow; 2048 * MB is already 2^31.
    constexpr std::uint64_t MB = 1u << 20;
    const struct {
        const char* path;
        std::uint64_t size, compressed;
        bool refused;
    } cases[] = {
        {"Presets/Sub/a.vkp", 9500, 3000, false},
        {"Presets/Sub/a.vkp", kMaxPresetEntryBytes, kMaxPresetEntryBytes / 2, false},
        {"Presets/Sub/a.vkp", kMaxPresetEntryBytes + 1, kMaxPresetEntryBytes, true},
        {"Presets/Sub/A.NKSF", kMaxPresetEntryBytes + 1, kMaxPresetEntryBytes, true},
        {"Images/back.png", kMaxImageEntryBytes + 1, kMaxImageEntryBytes, true},
        {"Documentation/Manual.pdf", 200 * MB, 190 * MB, false},
        {"Documentation/Manual.pdf", kMaxDocumentEntryBytes + 1, kMaxDocumentEntryBytes, true},
        {"Wavetables/big.wav", 2048 * MB, 1500 * MB, false},      // other content: the ratio only
        {"Presets/Sub/blank.vkp", 10 * MB, 10 * MB / 1000, true}, // 1000:1, as blank lines deflate
        {"Wavetables/zero.wav", 100 * MB, 100 * MB / kMaxExpansionRatio, true},
        {"Wavetables/zero.wav", 100 * MB, 100 * MB / kMaxExpansionRatio + 2 * MB, false},
        {"Presets/Sub/small.vkp", kFreelyExpandingBytes, 10, false}, // small entries expand freely
        {"Presets/Folder/a.vkp", 5 * MB, 0, false},                  // a folder soundset's file
    };
    for (const auto& c : cases) {
        Entry entry;
        entry.path = c.path;
        entry.size = c.size;
        entry.compressedSize = c.compressed;
        EXPECT_EQ(entrySizeProblem(entry).has_value(), c.refused)
            << c.path << " " << c.size << "/" << c.compressed;
    }
}
