/*
 * Checks how MsgPackChunk stores typed properties, parses them from MessagePack maps, validates
 * them and packs them again. A small key family and chunk defined here cover the scalar types and
 * an array key; parseMapBytes feeds them raw maps without going through read or validation, and
 * packedChunk takes the written bytes back. The chunks of NKS_Data are used where read has to
 * parse and then validate. Properties are identified by the address of their static key, so the
 * same key objects serve for setting, parsing and lookup.
 */
#include "presetfile/MsgPackChunk.h"

#include "presetfile/AM_Exception.h"
#include "presetfile/MsgPackValue.h"
#include "presetfile/NKS_ChunkProperties.h"
#include "presetfile/NKS_Data.h"
#include "presetfile/ParameterAssignmetChunk.h"
#include "support/LogCapture.h"

#include "NksBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using nkstest::Packer;

// A family with a key of every scalar type (no NKS family has a float key).
class MsgPackTestKey final : public MsgPackKeyValuePairDefinition {
public:
    using MsgPackKeyValuePairDefinition::MsgPackKeyValuePairDefinition;
    static const MsgPackTestKey kCount, kLevel, kOn, kTitle, kList;

protected:
    void fillValues() const override {
        // This list sets the family order, which decides the order of written pairs: level is
        // packed before on, however they were set. A key left out here would not be known to the
        // family.
        for (const SmartEnum* d : {&kCount, &kLevel, &kOn, &kTitle, &kList})
            addValue(d);
    }
};
const MsgPackTestKey MsgPackTestKey::kCount{"count", MsgPackKeyValuePairDefinition::kInteger, false};
const MsgPackTestKey MsgPackTestKey::kLevel{"level", MsgPackKeyValuePairDefinition::kFloat, false};
const MsgPackTestKey MsgPackTestKey::kOn{"on", MsgPackKeyValuePairDefinition::kBoolean, false};
const MsgPackTestKey MsgPackTestKey::kTitle{"title", MsgPackKeyValuePairDefinition::kString, true};
const MsgPackTestKey MsgPackTestKey::kList{"list", MsgPackKeyValuePairDefinition::kArray, false};

// The smallest concrete chunk: validation passes whatever is set, there are no subchunks, and
// arrays are noted by key. That leaves the base class behaviour as the thing under test.
class MsgPackTestChunk final : public MsgPackChunk {
public:
    MsgPackTestChunk() : MsgPackChunk(MsgPackTestKey::kList) {}
    std::size_t write(MsgPackStream& out) const override {
        MsgPackPacker packer(out);
        packer.pack_map(static_cast<std::uint32_t>(getProperties().size()));
        // The 1 stands for the map header, which takes a single byte up to 15 pairs. The family
        // has five keys and the setters keep one record per key, so that limit is not reached.
        return writeMap(out) + 1;
    }
    bool validate() const override { return true; }
    bool hasSubchunk(const std::string&) const override { return false; }
    // Notes the key and ignores the contents, which is enough to show that an array was passed on
    // to the derived chunk.
    bool readArray(const std::string& key, const MsgPackValue&) override {
        arrays.push_back(key);
        return true;
    }
    std::vector<std::string> arrays;
};

// Gives the message of an AM_Exception, or a marker text when nothing was thrown, so a missing
// exception shows up as a plain string mismatch. Exceptions of other types pass through and fail
// the test.
template <typename Fn> std::string thrownText(Fn&& fn) {
    try {
        fn();
    } catch (const AM_Exception& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

bool parseMapBytes(MsgPackChunk& chunk, const std::string& bytes) {
    // The handle owns the memory behind the unpacked object, so it must stay alive until parseMap
    // returns.
    const msgpack::object_handle handle = msgpack::unpack(bytes.data(), bytes.size());
    return chunk.parseMap(MsgPackValue{handle.get()});
}

TEST(MsgPackChunk, SettersKeepOneRecordPerKeyInFirstSetOrder) {
    MsgPackTestChunk chunk;
    chunk.setStringValue(&MsgPackTestKey::kTitle, "Bell");
    chunk.setIntValue(&MsgPackTestKey::kCount, 3);
    chunk.setBoolValue(&MsgPackTestKey::kOn, true);
    chunk.setFloatValue(&MsgPackTestKey::kLevel, 0.25f);
    // Setting a key again overwrites its record in place: count stays at index 1 with the value 4,
    // and the size stays at four.
    chunk.setIntValue(&MsgPackTestKey::kCount, 4);
    chunk.setStringValue(&MsgPackTestKey::kTitle, "Gong");
    const auto& props = chunk.getProperties();
    ASSERT_EQ(props.size(), 4u);
    EXPECT_EQ(props[0].definition, &MsgPackTestKey::kTitle);
    EXPECT_EQ(props[0].stringValue, "Gong");
    EXPECT_EQ(props[1].definition, &MsgPackTestKey::kCount);
    EXPECT_EQ(props[1].intValue, 4);
    EXPECT_EQ(props[2].boolValue, true);
    EXPECT_EQ(props[3].floatValue, 0.25f);
    // Unused members stay zero.
    EXPECT_EQ(props[1].floatValue, 0.0f);
    EXPECT_TRUE(props[1].stringValue.empty());
    EXPECT_EQ(chunk.getStringValue(&MsgPackTestKey::kTitle), "Gong");
}

TEST(MsgPackChunk, SettersAndGetterNameTheKeyInTheirMessages) {
    MsgPackTestChunk chunk;
    // One valid record is set first, so the end of the test can show that the failing setters
    // neither changed it nor added another.
    chunk.setIntValue(&MsgPackTestKey::kCount, 1);
    // The lambdas share one chunk, and the expected texts are exact down to spaces and newlines.
    // The last two calls tell the getter's failures apart: title has the right type but no value,
    // while count has a value of the wrong type.
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { chunk.setStringValue(&MsgPackTestKey::kCount, "x"); },
         "Error: setStringValue \"count\" is not a string property "},
        {[&] { chunk.setIntValue(&MsgPackTestKey::kTitle, 1); },
         "Error: setIntValue \"title\" is not a int property "},
        {[&] { chunk.setFloatValue(&MsgPackTestKey::kOn, 1); },
         "Error: setFloatValue \"on\" is not a float property "},
        {[&] { chunk.setBoolValue(&MsgPackTestKey::kLevel, true); },
         "Error: setBoolValue \"level\" is not a bool property "},
        {[&] { chunk.setIntValue(nullptr, 1); }, "def = NULL"},
        {[&] { chunk.setStringValue(&SoundInfoChunkProperty::kName, "x"); }, "def key \"name\" not known"},
        {[&] { chunk.getStringValue(&MsgPackTestKey::kTitle); },
         "Error! getIntProperty key \"title\" not set\n"},
        {[&] { chunk.getStringValue(&MsgPackTestKey::kCount); },
         "Error: getStringValue \"count\" is not a string property "},
    };
    for (const auto& [call, message] : cases)
        EXPECT_EQ(thrownText(call), message);
    // thrownText catches both types through their common base, so the exact classes need checks of
    // their own.
    EXPECT_THROW(chunk.getStringValue(&MsgPackTestKey::kTitle), ValueNotSetException);
    EXPECT_THROW(chunk.setStringValue(&MsgPackTestKey::kCount, "x"), ValueTypeException);
    // The failures left the one record as it was.
    ASSERT_EQ(chunk.getProperties().size(), 1u);
    EXPECT_EQ(chunk.getProperties()[0].intValue, 1);
}

// The three ways parseMap can end: it returns true, it returns false, or a msgpack::type_error
// leaves it.
enum class Outcome { True, False, TypeError };

// One row of the parse table. check may be null and otherwise looks at the chunk after the parse;
// logged lists text fragments with their counts, and the sum of those counts must equal the total
// number of messages.
struct ParseCase {
    const char* what;
    std::string map;
    Outcome outcome;
    std::function<void(const MsgPackTestChunk&)> check;
    std::vector<std::pair<std::string, int>> logged; // fragment, count
};

// Returns null when the key has no record, so callers assert on the result before they read a
// value.
const MsgPackChunk::Property* prop(const MsgPackTestChunk& c, const MsgPackTestKey& key) {
    return c.findProperty(&key);
}

TEST(MsgPackChunk, ParseMapHandlesEachKindOfValue) {
    const std::string unknown = "Error! MsgPackChunk::parseMap couldn't find definition for key \"colour\"\n";
    const ParseCase cases[] = {
        {"unknown key logged once and skipped",
         nkstest::pack([](Packer& p) {
             p.pack_map(2);
             p.pack("title");
             p.pack("Bell");
             p.pack("colour");
             p.pack("red");
         }),
         Outcome::True,
         [](const MsgPackTestChunk& c) { EXPECT_EQ(c.getStringValue(&MsgPackTestKey::kTitle), "Bell"); },
         {{unknown, 1}}},
        {"wrong kind ignored silently",
         nkstest::pack([](Packer& p) {
             // None of the three values is converted: 5 does not become "5", 1.5 is not cut to 1,
             // and 1 does not count as true. The properties stay unset and nothing is logged.
             p.pack_map(3);
             p.pack("title");
             p.pack(5);
             p.pack("count");
             p.pack(1.5);
             p.pack("on");
             p.pack(1);
         }),
         Outcome::True,
         [](const MsgPackTestChunk& c) { EXPECT_TRUE(c.getProperties().empty()); },
         {}},
        {"2^32 under an integer key",
         nkstest::pack([](Packer& p) {
             p.pack_map(1);
             p.pack("count");
             // 4294967296 is one more than the largest unsigned 32-bit value, so the conversion
             // throws instead of wrapping to 0.
             p.pack(std::uint64_t{4294967296});
         }),
         Outcome::TypeError,
         nullptr,
         {}},
        {"2^32 under a string key",
         nkstest::pack([](Packer& p) {
             p.pack_map(1);
             p.pack("title");
             // A small integer under this string key is ignored, as the case above shows, but this
             // one throws. The range therefore matters even where the key wants another type.
             p.pack(std::uint64_t{4294967296});
         }),
         Outcome::TypeError,
         nullptr,
         {}},
        {"2^32 under an unknown key is only logged",
         nkstest::pack([](Packer& p) {
             p.pack_map(2);
             p.pack("colour");
             // The same number does no harm under an unknown key, so the key is looked up before
             // the value is converted. The pair after it is still read.
             p.pack(std::uint64_t{4294967296});
             p.pack("title");
             p.pack("x");
         }),
         Outcome::True,
         [](const MsgPackTestChunk& c) { EXPECT_EQ(c.getStringValue(&MsgPackTestKey::kTitle), "x"); },
         {{unknown, 1}}},
        {"float 64 under a float key",
         nkstest::pack([](Packer& p) {
             p.pack_map(1);
             p.pack("level");
             p.pack_double(0.5);
         }),
         Outcome::True,
         [](const MsgPackTestChunk& c) {
             ASSERT_TRUE(prop(c, MsgPackTestKey::kLevel));
             EXPECT_EQ(prop(c, MsgPackTestKey::kLevel)->floatValue, 0.5f);
         },
         {}},
        {"float 32 under a float key",
         nkstest::pack([](Packer& p) {
             p.pack_map(1);
             p.pack("level");
             p.pack_float(0.25f);
         }),
         Outcome::True,
         [](const MsgPackTestChunk& c) {
             ASSERT_TRUE(prop(c, MsgPackTestKey::kLevel));
             EXPECT_EQ(prop(c, MsgPackTestKey::kLevel)->floatValue, 0.25f);
         },
         {}},
        {"negative integer and boolean",
         nkstest::pack([](Packer& p) {
             p.pack_map(2);
             p.pack("count");
             // Written as a subtraction because 2147483648 does not fit an int, so the lowest
             // value cannot be spelled as a negated literal.
             p.pack(-2147483647 - 1);
             p.pack("on");
             p.pack(true);
         }),
         Outcome::True,
         [](const MsgPackTestChunk& c) {
             ASSERT_TRUE(prop(c, MsgPackTestKey::kCount) && prop(c, MsgPackTestKey::kOn));
             EXPECT_EQ(prop(c, MsgPackTestKey::kCount)->intValue, -2147483647 - 1);
             EXPECT_TRUE(prop(c, MsgPackTestKey::kOn)->boolValue);
         },
         {}},
        {"nested map ends the parse; later keys stay unread",
         nkstest::pack([](Packer& p) {
             // title is packed first and yet stays unset, so the pairs are not handled in packed
             // order: level comes before title, and its nested map stops the parse with false.
             p.pack_map(2);
             p.pack("title");
             p.pack("x");
             p.pack("level");
             p.pack_map(0);
         }),
         Outcome::False,
         [](const MsgPackTestChunk& c) { EXPECT_TRUE(c.getProperties().empty()); },
         {{"Error! no subchunk defined for key level", 1}}},
        {"nil and binary logged",
         nkstest::pack([](Packer& p) {
             // Nil and binary match none of the property types. Unlike a scalar of the wrong type,
             // each of them leaves one log message.
             p.pack_map(2);
             p.pack("title");
             p.pack_nil();
             p.pack("count");
             p.pack_bin(1);
             p.pack_bin_body("a", 1);
         }),
         Outcome::True,
         [](const MsgPackTestChunk& c) { EXPECT_TRUE(c.getProperties().empty()); },
         {{"can't find property with matching type for name title\n", 1},
          {"can't find property with matching type for name count\n", 1}}},
        {"array goes to the kind",
         nkstest::pack([](Packer& p) {
             p.pack_map(1);
             p.pack("list");
             p.pack_array(0);
         }),
         Outcome::True,
         [](const MsgPackTestChunk& c) { EXPECT_EQ(c.arrays, std::vector<std::string>{"list"}); },
         {}},
        {"not a map",
         nkstest::pack([](Packer& p) {
             p.pack_array(1);
             p.pack("title");
         }),
         Outcome::TypeError,
         nullptr,
         {}},
        {"key not a string",
         nkstest::pack([](Packer& p) {
             p.pack_map(1);
             p.pack(1);
             p.pack(2);
         }),
         Outcome::TypeError,
         nullptr,
         {}},
    };
    // Each case gets a fresh log and chunk, so neither counts nor properties carry over. The
    // closing total also catches messages that the table does not list.
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        ktest::LogCapture log;
        MsgPackTestChunk chunk;
        if (c.outcome == Outcome::TypeError) {
            EXPECT_THROW(parseMapBytes(chunk, c.map), msgpack::type_error);
        } else {
            EXPECT_EQ(parseMapBytes(chunk, c.map), c.outcome == Outcome::True);
        }
        if (c.check) c.check(chunk);
        int expected = 0;
        for (const auto& [fragment, count] : c.logged) {
            EXPECT_EQ(log.count(fragment), count) << fragment;
            expected += count;
        }
        EXPECT_EQ(log.messages(), expected);
    }
}

TEST(MsgPackChunk, ValidationNamesTheFirstMissingRequiredKeyInFamilyOrder) {
    NKS_Data data;
    const std::string empty = nkstest::pack([](Packer& p) { p.pack_map(0); });
    const MsgPackStream in = nkstest::stream(empty);
    // An empty map parses without trouble; the exception comes from the validation that read runs
    // afterwards. Once the name is set, validation moves on to vendor, the next required key.
    EXPECT_EQ(thrownText([&] { data.soundInfo().read(in, in.size()); }),
              "Error! doValidateState missing required property \"name\"\n\n");
    data.soundInfo().setStringValue(&SoundInfoChunkProperty::kName, "Bell");
    EXPECT_EQ(thrownText([&] { data.soundInfo().doValidateState(); }),
              "Error! doValidateState missing required property \"vendor\"\n\n");
}

TEST(MsgPackChunk, SoundInfoWithoutBankChainReadsItsKeysThenFailsValidation) {
    NKS_Data data;
    const MsgPackStream in = nkstest::stream(nkstest::pack([](Packer& p) {
        p.pack_map(3);
        p.pack("name");
        p.pack("Bell");
        p.pack("vendor");
        p.pack("tavr");
        p.pack("deviceType");
        p.pack("INST");
    }));
    try {
        data.soundInfo().read(in, in.size());
        FAIL() << "validation passed";
    } catch (const ValueNotSetException& e) {
        EXPECT_STREQ(e.what(), "bankChain has to have at least one entry\n");
    }
    // The keys were stored before validation threw, and the failure does not take them back. A
    // caller that catches the exception finds the chunk partly filled.
    EXPECT_EQ(data.soundInfo().getStringValue(&SoundInfoChunkProperty::kDeviceType), "INST");
    data.addBankChainEntry("");
    EXPECT_THROW(data.soundInfo().doValidateState(), ValueNotSetException); // an empty first entry
}

TEST(MsgPackChunk, PluginInfoWithoutMagicAnswersFalseAndKeepsTheIdSetBefore) {
    NKS_Data data;
    data.pluginInfo().setIntValue(&PluginInfoChunkProperty::kVstMagic, 0x4b6f7276);
    const MsgPackStream in = nkstest::stream(nkstest::pack([](Packer& p) { p.pack_map(0); }));
    // An empty map is accepted here because the id is already set: read adds to the existing
    // properties and does not clear them. The fresh chunk below has no id, and the same bytes give
    // false instead of an exception.
    EXPECT_TRUE(data.pluginInfo().read(in, in.size()));
    ASSERT_NE(data.pluginInfo().findProperty(&PluginInfoChunkProperty::kVstMagic), nullptr);
    EXPECT_EQ(data.pluginInfo().findProperty(&PluginInfoChunkProperty::kVstMagic)->intValue, 0x4b6f7276);
    NKS_Data fresh;
    EXPECT_FALSE(fresh.pluginInfo().read(in, in.size()));
}

TEST(MsgPackChunk, ReadRefusesCountsTheBytesCannotHold) {
    // Five bytes declaring four billion elements: refused before anything is reserved.
    const std::string claims[] = {
        std::string("\xdd\xff\xff\xff\xff", 5), std::string("\xdf\xff\xff\xff\xff", 5),
        std::string("\x81\xa4name\xdd\x7f\xff\xff\xff", 11), std::string("\xdb\x7f\xff\xff\xff", 5)};
    // The leading bytes dd, df and db announce an array, a map and a string with a 32-bit count.
    // In the third claim the array sits under "name" in a valid one-pair map, so nested counts are
    // covered too.
    for (const std::string& bytes : claims) {
        NKS_Data data;
        const MsgPackStream in = nkstest::stream(bytes);
        EXPECT_THROW(data.soundInfo().read(in, in.size()), msgpack::unpack_error);
    }
    // The length cuts the stream: a whole map behind a short length is incomplete.
    NKS_Data data;
    const MsgPackStream in = nkstest::stream(nkstest::soundInfoMap());
    EXPECT_THROW(data.soundInfo().read(in, 5), msgpack::unpack_error);
    EXPECT_THROW(data.soundInfo().read(in, 0), msgpack::unpack_error);
    // A length beyond the end is limited to the bytes present, so the complete map reads normally.
    // The two failed reads before it have not used up the stream.
    EXPECT_TRUE(data.soundInfo().read(in, in.size() + 100));
}

// The stream starts empty, so the count returned by write must equal its size. This holds each
// chunk that passes through here to reporting its length correctly.
std::string packedChunk(const MsgPackChunk& chunk) {
    MsgPackStream out;
    const std::size_t n = chunk.write(out);
    EXPECT_EQ(n, out.size());
    return std::string(out.view());
}

std::string hexBytes(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    // Unsigned char keeps the shift result between 0 and 15 for bytes from 0x80 up; 0xca becomes
    // "ca". A plain char could be negative and index outside the digits.
    for (unsigned char c : bytes) {
        if (!text.empty()) text += ' ';
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

TEST(MsgPackChunk, StringsArePackedAsFixstrStr16OrStr32) {
    // Lengths up to 31 fit into the first byte, a0 plus the length. From 32 on the two-byte length
    // after da is used, even for 40 or 255, where MessagePack also has a one-byte form (d9); 65536
    // needs the four-byte length after db.
    const std::pair<std::size_t, std::string> cases[] = {
        {0, "a0"},         {31, "bf"},          {32, "da 00 20"},          {40, "da 00 28"},
        {255, "da 00 ff"}, {65535, "da ff ff"}, {65536, "db 00 01 00 00"},
    };
    for (const auto& [length, header] : cases) {
        ParameterAssignmetChunk slot;
        slot.setStringValue(&ParameterAssignmetChunkProperty::kName, std::string(length, 'n'));
        const std::string bytes = packedChunk(slot);
        // The hex escape ends at the n because that is not a hex digit. A key starting with a
        // letter from a to f would be drawn into the escape and need a split literal.
        const std::string prefix = "\x81\xa4name";
        ASSERT_EQ(bytes.substr(0, prefix.size()), prefix);
        // Turns the length of the hex text into a byte count, three characters per byte with no
        // space after the last: "da 00 20" has 8 characters, and (8 + 1) / 3 gives 3.
        const std::size_t headerSize = (header.size() + 1) / 3;
        EXPECT_EQ(hexBytes(bytes.substr(prefix.size(), headerSize)), header) << length;
        EXPECT_EQ(bytes.size(), prefix.size() + headerSize + length);
    }
}

TEST(MsgPackChunk, IntegersFloatsAndBooleansArePackedBySize) {
    // The values sit on both sides of each size limit. Non-negative numbers use the unsigned
    // forms, so 2147483647 is packed with ce and not d2; negative ones down to -32 take a single
    // byte, then d0, d1 and d2 follow.
    const std::pair<std::int32_t, std::string> ints[] = {
        {0, "00"},
        {127, "7f"},
        {128, "cc 80"},
        {255, "cc ff"},
        {256, "cd 01 00"},
        {65535, "cd ff ff"},
        {65536, "ce 00 01 00 00"},
        {2147483647, "ce 7f ff ff ff"},
        {-1, "ff"},
        {-32, "e0"},
        {-33, "d0 df"},
        {-128, "d0 80"},
        {-129, "d1 ff 7f"},
        {-32768, "d1 80 00"},
        {-32769, "d2 ff ff 7f ff"},
    };
    for (const auto& [value, encoded] : ints) {
        ParameterAssignmetChunk slot;
        slot.setIntValue(&ParameterAssignmetChunkProperty::kId, value);
        // The fixed part is a map of one pair (81) and a two-character string (a2) holding "id".
        EXPECT_EQ(hexBytes(packedChunk(slot)), "81 a2 69 64 " + encoded) << value;
    }
    MsgPackTestChunk chunk;
    chunk.setBoolValue(&MsgPackTestKey::kOn, false);
    chunk.setFloatValue(&MsgPackTestKey::kLevel, 0.5f);
    // Family order: "level" before "on", whatever the order of setting.
    EXPECT_EQ(hexBytes(packedChunk(chunk)), "82 a5 6c 65 76 65 6c ca 3f 00 00 00 a2 6f 6e c2");
    chunk.setBoolValue(&MsgPackTestKey::kOn, true);
    // The last two hex digits are the final byte. on is the later of the two set keys in family
    // order, so its value ends the output, and c3 is true.
    EXPECT_EQ(hexBytes(packedChunk(chunk)).substr(hexBytes(packedChunk(chunk)).size() - 2), "c3");
}

TEST(MsgPackChunk, FormatChunkErrorGrowsToTheWholeText) {
    // 5000 characters are meant to exceed a first buffer of ordinary size, so a cut text would
    // fail the comparison.
    const std::string longText(5000, 'k');
    EXPECT_EQ(AM_formatChunkError("key \"%s\"!", longText.c_str()), "key \"" + longText + "\"!");
    EXPECT_EQ(AM_formatChunkError("index %d", 8), "index 8");
    // An empty result is a valid outcome of formatting and must come back as an empty string.
    EXPECT_EQ(AM_formatChunkError("%s", ""), "");
}

} // namespace
