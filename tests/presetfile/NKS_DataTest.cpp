/*
 * Tests the record that gathers the three chunks of a preset together with a block of preset data.
 * The setters change the chunks inside the record, and the results are read back through the chunk
 * accessors. Limits such as three bank chain entries belong to these setters. The preset data is
 * held as the record's own block, which can be replaced by a copy or allocated first and filled by
 * the caller.
 */
#include "presetfile/NKS_Data.h"

#include "presetfile/AM_Exception.h"
#include "presetfile/NKS_ChunkProperties.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Chain = std::vector<std::string>;

TEST(NKS_Data, ChunksStartEmptyWithTheirFamilyAnchors) {
    NKS_Data data;
    // The anchor key identifies a chunk's family and is available before any property has been
    // set.
    EXPECT_STREQ(data.soundInfo().getAnchor().getKey(), "modes");
    EXPECT_STREQ(data.controllerAssignments().getAnchor().getKey(), "ni8");
    EXPECT_STREQ(data.pluginInfo().getAnchor().getKey(), "VST.magic");
    EXPECT_TRUE(data.soundInfo().getProperties().empty());
    EXPECT_TRUE(data.soundInfo().bankChain().empty());
    EXPECT_TRUE(data.soundInfo().types().empty());
    EXPECT_TRUE(data.soundInfo().modes().empty());
    EXPECT_TRUE(data.controllerAssignments().pages().empty());
    EXPECT_TRUE(data.pluginInfo().getProperties().empty());
    // A null pointer together with length zero is the state without preset data;
    // allocatePresetData(0) leads back to it.
    EXPECT_EQ(data.getPresetData(), nullptr);
    EXPECT_EQ(data.getPresetDataLength(), 0u);
}

TEST(NKS_Data, BankChainHoldsAtMostThreeEntries) {
    NKS_Data data;
    // The fourth entry, Extra, is dropped without an exception, so a caller gets no sign from the
    // call that the chain was already full.
    for (const char* bank : {"Korvane", "Factory", "Bells", "Extra"})
        data.addBankChainEntry(bank);
    EXPECT_EQ(data.soundInfo().bankChain(), (Chain{"Korvane", "Factory", "Bells"}));
}

TEST(NKS_Data, SetBankChainEntryReplacesAppendsOrRefusesIndexAboveTwo) {
    NKS_Data data;
    data.addBankChainEntry("Korvane");
    data.setBankChainEntry("Bells", 2); // past the end: appended as the second entry
    EXPECT_EQ(data.soundInfo().bankChain(), (Chain{"Korvane", "Bells"}));
    // Indices 1 and 0 both exist by now, so these calls replace entries and the length stays at
    // two.
    data.setBankChainEntry("Factory", 1);
    data.setBankChainEntry("Tavr", 0);
    EXPECT_EQ(data.soundInfo().bankChain(), (Chain{"Tavr", "Factory"}));
    try {
        // The bound is the fixed maximum index 2 and not the current length: index 2 was accepted
        // above with one entry in the chain, while 3 is refused.
        data.setBankChainEntry("Lost", 3);
        FAIL() << "index 3 accepted";
    } catch (const IndexOutOfBoundsException& e) {
        EXPECT_STREQ(e.what(), "max index is 2");
    }
    // The refused call has left the chain as it was.
    EXPECT_EQ(data.soundInfo().bankChain(), (Chain{"Tavr", "Factory"}));
}

TEST(NKS_Data, TypesAndModesAppendInOrder) {
    NKS_Data data;
    data.addType("Bell");
    // A type with a sub type is one entry of two strings, not two entries, which matches the inner
    // arrays SoundInfoChunk reads and writes.
    data.addTypeWithSubType("Synth Lead", "Soft");
    data.addMode("Glide");
    data.addMode("Arp");
    ASSERT_EQ(data.soundInfo().types().size(), 2u);
    EXPECT_EQ(data.soundInfo().types()[0], (Chain{"Bell"}));
    EXPECT_EQ(data.soundInfo().types()[1], (Chain{"Synth Lead", "Soft"}));
    EXPECT_EQ(data.soundInfo().modes(), (Chain{"Glide", "Arp"}));
}

TEST(NKS_Data, PresetDataIsReplacedByCopies) {
    NKS_Data data;
    char first[] = "first state";
    data.setPresetData(first, std::strlen(first));
    char second[] = "second";
    data.setPresetData(second, std::strlen(second));
    std::memset(second, 'x', std::strlen(second)); // the record keeps its own copy
    ASSERT_EQ(data.getPresetDataLength(), 6u);
    // The length is given explicitly because strlen left out the terminator when the bytes were
    // stored.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.getPresetData()), 6), "second");

    // Its own bytes as the source.
    data.setPresetData(data.getPresetData() + 1, 3);
    // Starting one byte into "second", three bytes give "eco". The source lies inside the block
    // being replaced, so its bytes have to be copied before that block is released or overwritten.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.getPresetData()), 3), "eco");

    // The returned block already is the record's preset data, with its length set. The caller only
    // fills it in and makes no further call to hand it over.
    std::uint8_t* block = data.allocatePresetData(4);
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "abcd", 4);
    EXPECT_EQ(data.getPresetData(), block);
    EXPECT_EQ(data.getPresetDataLength(), 4u);

    // Asking for zero bytes discards the four stored before and returns null.
    EXPECT_EQ(data.allocatePresetData(0), nullptr);
    EXPECT_EQ(data.getPresetData(), nullptr);
    EXPECT_EQ(data.getPresetDataLength(), 0u);
    EXPECT_THROW(data.setPresetData(nullptr, 3), NullPointerException);
}

TEST(NKS_Data, SoundInfoPropertyTakesStringKeysOfItsFamilyOnly) {
    NKS_Data data;
    data.setSoundInfoProperty(&SoundInfoChunkProperty::kName, "Glass Bell");
    data.setSoundInfoProperty(&SoundInfoChunkProperty::kName, "Glass Bell 2");
    EXPECT_EQ(data.soundInfo().getStringValue(&SoundInfoChunkProperty::kName), "Glass Bell 2");
    // Setting the same key again replaces its value, so one property remains.
    EXPECT_EQ(data.soundInfo().getProperties().size(), 1u);
    try {
        data.setSoundInfoProperty(&ParameterAssignmetChunkProperty::kSection, "Osc");
        FAIL() << "a key of another family accepted";
    } catch (const ValueTypeException& e) {
        EXPECT_STREQ(e.what(), "def key \"section\" not known");
    }
    // This key does belong to the family, but its value is an array, so a plain string is refused.
    // Bank names go in through addBankChainEntry or setBankChainEntry.
    EXPECT_THROW(data.setSoundInfoProperty(&SoundInfoChunkProperty::kBankchain, "Korvane"),
                 ValueTypeException);
}

} // namespace
