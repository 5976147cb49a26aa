/*
 * Pins how a cable's two names become a three-character key. AM_wireKeyHash folds parameter and
 * module into 32 bits, AM_wireKeyText writes the number in base 62, and AM_uniqueWireKey steps
 * past keys already taken.
 */
#include "patching/AM_WireKey.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct KeyCase {
    const char* parameter;
    const char* module;
    uint32_t hash;
    std::string key;
};

TEST(AM_WireKey, HashesShortNameThenModuleNameWithSignedBytes) {
    const std::vector<KeyCase> cases = {
        {"Src1", "VCF1", 1182217233u, "THs"}, // pinned: stored patches name their cables by it
        {"Mod", "LFO2", 3586014339u, "X8y"},  {"", "", 0u, "000"},
        {"\xe9", "", 4294967273u, "Hbf"}, // a byte above 127 counts as negative
        {"\xe9", "A", 4294966510u, "oZe"},
    };
    for (const auto& c : cases) {
        // The listed hashes fit h * 37 + signed byte: 0xe9 is -23, and -23 * 37 + 65 for 'A' gives
        // -786, which wraps to 4294966510.
        EXPECT_EQ(AM_wireKeyHash(c.parameter, c.module), c.hash) << c.parameter << c.module;
        // Three digits keep the hash modulo 238328: 1182217233 leaves 110353 = 55 + 43 * 62 + 28 *
        // 3844, hence T, H, s.
        EXPECT_EQ(AM_wireKeyText(c.hash), c.key);
    }
    // Name order matters: the parameter first.
    EXPECT_NE(AM_wireKeyHash("VCF1", "Src1"), AM_wireKeyHash("Src1", "VCF1"));
}

TEST(AM_WireKey, DigitsRunLeastSignificantFirstOverAllSixtyTwo) {
    EXPECT_EQ(AM_wireKeyText(9), "900");
    EXPECT_EQ(AM_wireKeyText(10), "a00");
    EXPECT_EQ(AM_wireKeyText(61), "Z00");
    EXPECT_EQ(AM_wireKeyText(62), "010");
    EXPECT_EQ(AM_wireKeyText(3844 * 61 + 62 * 35 + 36), "AzZ");
}

TEST(AM_WireKey, TakenKeysCountTheHashOn) {
    const uint32_t h = AM_wireKeyHash("Src1", "VCF1");
    EXPECT_EQ(AM_uniqueWireKey(h, {}), "THs");
    EXPECT_EQ(AM_uniqueWireKey(h, {"THs"}), "UHs");
    EXPECT_EQ(AM_uniqueWireKey(h, {"UHs", "THs"}), "VHs");
    EXPECT_EQ(AM_uniqueWireKey(h, {"UHs"}), "THs");
}

} // namespace
