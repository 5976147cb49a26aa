/*
 * Checks how the sound info and controller assignment chunks turn MsgPack bytes into properties
 * and back. Input is packed by hand and read through readInto, and the outcome is checked on the
 * chunk's accessors or on the bytes kindBytes returns, so a change in key order, array headers or
 * filler slots shows up here. The controller tests also start from the other end, building a chunk
 * out of a layout that TestLayout owns and then writing it. Shape errors, repeated sections, an
 * overfull page and a chunk without pages are each tied to a particular exception.
 */
#include "presetfile/ControllerAssignmentChunk.h"
#include "presetfile/SoundInfoChunk.h"

#include "engine/AM_ControllerLayout.h"
#include "engine/EngineRig.h"
#include "params/ParameterInfo.h"
#include "presetfile/AM_Exception.h"
#include "presetfile/MsgPackValue.h"
#include "presetfile/NKS_ChunkProperties.h"
#include "support/LogCapture.h"

#include "NksBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nkstest::Packer;
using Strings = std::vector<std::string>;
using SlotKey = ParameterAssignmetChunkProperty;

std::string kindBytes(const MsgPackChunk& chunk) {
    MsgPackStream out;
    chunk.write(out);
    // The view is copied into a string because the stream is local and ends with this function.
    return std::string(out.view());
}

// The result of read is handed back as it is and exceptions are not caught, so a test can tell a
// false return from a thrown error.
bool readInto(MsgPackChunk& chunk, const std::string& bytes) {
    const MsgPackStream in = nkstest::stream(bytes);
    return chunk.read(in, in.size());
}

// A NISI map with the required scalars and the given extra arrays.
std::string soundInfoWith(const std::function<void(Packer&)>& arrays, int arrayCount) {
    return nkstest::pack([&](Packer& p) {
        // A MsgPack map header states its pair count up front, so arrayCount must equal the number
        // of key and value pairs that arrays packs. With one extra pair the header says 5: three
        // strings, the bank chain and the extra one.
        p.pack_map(static_cast<std::uint32_t>(4 + arrayCount));
        p.pack("name");
        p.pack("Bell");
        p.pack("vendor");
        p.pack("tavr");
        p.pack("deviceType");
        p.pack("INST");
        p.pack("bankchain");
        p.pack_array(1);
        p.pack("Korvane");
        arrays(p);
    });
}

TEST(SoundInfoChunk, WritesBackInFamilyOrder) {
    SoundInfoChunk chunk;
    // Packed in another order than the family's.
    ASSERT_TRUE(readInto(chunk, nkstest::pack([](Packer& p) {
                             p.pack_map(4);
                             p.pack("bankchain");
                             p.pack_array(1);
                             p.pack("Korvane");
                             p.pack("deviceType");
                             p.pack("INST");
                             p.pack("vendor");
                             p.pack("tavr");
                             p.pack("name");
                             p.pack("Bell");
                         })));
    // The input came as bankchain, deviceType, vendor, name, yet name is written first and
    // bankchain last. \x84 opens a map of four pairs and \xa4 a string of four bytes. The literal
    // is split before Bell, deviceType and bankchain because a hex escape swallows the hex digits
    // that follow it, and those words start with such letters.
    EXPECT_EQ(kindBytes(chunk), std::string("\x84\xa4name\xa4"
                                            "Bell\xa6vendor\xa4tavr\xaa"
                                            "deviceType\xa4INST"
                                            "\xa9"
                                            "bankchain\x91\xa7Korvane"));
}

TEST(SoundInfoChunk, TypesKeepOneOrTwoStringsAndWriteBackTheSame) {
    SoundInfoChunk chunk;
    ASSERT_TRUE(readInto(chunk, soundInfoWith(
                                    [](Packer& p) {
                                        p.pack("types");
                                        p.pack_array(3);
                                        p.pack_array(2);
                                        p.pack("Bell");
                                        p.pack("Glass");
                                        p.pack_array(1);
                                        p.pack("Pad");
                                        // An inner array of three is not refused. Reading keeps
                                        // the first two strings and drops Extra, which leaves Lead
                                        // and Soft.
                                        p.pack_array(3);
                                        p.pack("Lead");
                                        p.pack("Soft");
                                        p.pack("Extra");
                                    },
                                    1)));
    ASSERT_EQ(chunk.types().size(), 3u);
    EXPECT_EQ(chunk.types()[0], (Strings{"Bell", "Glass"}));
    EXPECT_EQ(chunk.types()[1], (Strings{"Pad"}));
    EXPECT_EQ(chunk.types()[2], (Strings{"Lead", "Soft"}));

    // Reading the written bytes into a fresh chunk gives equal types, so the cut to two strings
    // happens on the first read and nothing more is lost afterwards.
    SoundInfoChunk again;
    ASSERT_TRUE(readInto(again, kindBytes(chunk)));
    EXPECT_EQ(again.types(), chunk.types());
    const std::string bytes = kindBytes(chunk);
    // \x93 counts three types, and the inner headers \x92, \x91 and \x92 give two, one and two
    // strings. The last one would be \x93 if Extra had survived the read.
    EXPECT_NE(bytes.find("\xa5types\x93\x92\xa4"
                         "Bell\xa5Glass\x91\xa3Pad\x92\xa4Lead\xa4Soft"),
              std::string::npos);
}

TEST(SoundInfoChunk, ModesAndBankChainReadWithoutLimit) {
    SoundInfoChunk chunk;
    ASSERT_TRUE(readInto(chunk, soundInfoWith(
                                    [](Packer& p) {
                                        p.pack("modes");
                                        p.pack_array(2);
                                        p.pack("Glide");
                                        p.pack("Arp");
                                    },
                                    1)));
    EXPECT_EQ(chunk.modes(), (Strings{"Glide", "Arp"}));

    SoundInfoChunk longChain;
    ASSERT_TRUE(readInto(longChain, nkstest::pack([](Packer& p) {
                             p.pack_map(4);
                             p.pack("name");
                             p.pack("Bell");
                             p.pack("vendor");
                             p.pack("tavr");
                             p.pack("deviceType");
                             p.pack("INST");
                             p.pack("bankchain");
                             // Sixteen is the smallest count that no longer fits MsgPack's
                             // one-byte array header, which stops at 15, so this size also
                             // exercises the longer header on writing.
                             p.pack_array(16);
                             for (int i = 0; i < 16; ++i)
                                 p.pack("b" + std::to_string(i));
                         })));
    // The limit of three that NKS_Data::addBankChainEntry keeps does not apply to a chain that is
    // read from bytes.
    EXPECT_EQ(longChain.bankChain().size(), 16u);
    // The header is \xdc followed by the count as two big-endian bytes, 00 10. The length 13 (1 +
    // 9 + 3) is passed explicitly because the zero byte would otherwise end the search text early.
    EXPECT_NE(kindBytes(longChain).find("\xa9"
                                        "bankchain\xdc\x00\x10",
                                        0, 13),
              std::string::npos);
}

TEST(SoundInfoChunk, ArraysOfTheWrongShapeAreRefused) {
    const std::pair<const char*, std::function<void(Packer&)>> refused[] = {
        {"a number in the bank chain",
         [](Packer& p) {
             // soundInfoWith has already packed a well-formed bank chain, so this key occurs twice
             // in the map. The number in the second one still raises the error.
             p.pack("bankchain");
             p.pack_array(1);
             p.pack(3);
         }},
        {"a type that is not an array",
         [](Packer& p) {
             // A type has to be an inner array even when it holds a single string, so bare text is
             // refused here.
             p.pack("types");
             p.pack_array(1);
             p.pack("Bell");
         }},
        {"a number inside a type",
         [](Packer& p) {
             p.pack("types");
             p.pack_array(1);
             p.pack_array(1);
             p.pack(3);
         }},
        {"a number among the modes",
         [](Packer& p) {
             p.pack("modes");
             p.pack_array(1);
             p.pack(true);
         }},
    };
    for (const auto& [what, arrays] : refused) {
        SCOPED_TRACE(what);
        // Each case gets its own chunk, so whatever a failed read leaves behind cannot affect the
        // next case.
        SoundInfoChunk chunk;
        EXPECT_THROW(readInto(chunk, soundInfoWith(arrays, 1)), msgpack::type_error);
    }
    // An array under a scalar key is logged and skipped; the parse goes on.
    ktest::LogCapture log;
    SoundInfoChunk chunk;
    EXPECT_TRUE(readInto(chunk, soundInfoWith(
                                    [](Packer& p) {
                                        p.pack("author");
                                        p.pack_array(0);
                                    },
                                    1)));
    EXPECT_EQ(log.count("Error: unexpected array, key author"), 1);
    // The bank chain is packed ahead of author, so this shows that skipping the unexpected array
    // leaves the values read before it in place.
    EXPECT_EQ(chunk.bankChain(), (Strings{"Korvane"}));
    // An empty inner array is an empty entry.
    SoundInfoChunk empty;
    EXPECT_TRUE(readInto(empty, soundInfoWith(
                                    [](Packer& p) {
                                        p.pack("types");
                                        p.pack_array(1);
                                        p.pack_array(0);
                                    },
                                    1)));
    // The empty entry is kept rather than dropped, so the number of types still matches the outer
    // array.
    ASSERT_EQ(empty.types().size(), 1u);
    EXPECT_TRUE(empty.types()[0].empty());
}

std::string pageOf(int slots) {
    // Packs a single page whose slots hold nothing but an id equal to their position. With no name
    // packed, any name seen after reading must come from the chunk's default, and the ids show
    // which slots were kept.
    return nkstest::pack([&](Packer& p) {
        p.pack_map(1);
        p.pack("ni8");
        p.pack_array(1);
        p.pack_array(static_cast<std::uint32_t>(slots));
        for (int i = 0; i < slots; ++i) {
            p.pack_map(1);
            p.pack("id");
            p.pack(i);
        }
    });
}

TEST(ControllerAssignmentChunk, PagesReadAtMostEightSlotsNamedUnassignedByDefault) {
    // Pairs of slots packed and slots kept. Ten slots are cut to eight without an error, and a
    // page with no slots still counts as a page.
    const std::pair<int, std::size_t> cases[] = {{3, 3}, {8, 8}, {10, 8}, {0, 0}};
    for (const auto& [given, kept] : cases) {
        ControllerAssignmentChunk chunk;
        ASSERT_TRUE(readInto(chunk, pageOf(given)));
        ASSERT_EQ(chunk.pages().size(), 1u);
        ASSERT_EQ(chunk.pages()[0].size(), kept) << given;
        for (std::size_t i = 0; i < kept; ++i) {
            const auto& slot = chunk.pages()[0][i];
            EXPECT_EQ(slot.getStringValue(&SlotKey::kName), "unassigned");
            // Ids running from 0 to kept - 1 prove that the first slots survive in order; of ten
            // packed slots, those with ids 8 and 9 are the ones dropped.
            EXPECT_EQ(slot.findProperty(&SlotKey::kId)->intValue, static_cast<int>(i));
        }
    }
    ControllerAssignmentChunk notPages;
    EXPECT_THROW(readInto(notPages, nkstest::pack([](Packer& p) {
                              p.pack_map(1);
                              p.pack("ni8");
                              p.pack_array(1);
                              // A number stands where the slot array of a page is expected.
                              p.pack(5);
                          })),
                 msgpack::type_error);
}

TEST(ControllerAssignmentChunk, AShortPageIsWrittenFilledToEightSlots) {
    ControllerAssignmentChunk chunk;
    ASSERT_TRUE(readInto(chunk, pageOf(3)));
    const std::string bytes = kindBytes(chunk);
    ASSERT_EQ(bytes.substr(0, 6), std::string("\x81\xa3ni8\x91", 6));
    // 0x98 is the header of an array of eight, although only three slots were read. The cast
    // matters because plain char may be signed, and the byte would then compare as a negative
    // number.
    EXPECT_EQ(static_cast<unsigned char>(bytes[6]), 0x98);

    ControllerAssignmentChunk back;
    ASSERT_TRUE(readInto(back, bytes));
    ASSERT_EQ(back.pages()[0].size(), 8u);
    // Slot 2 is the last one that was packed and still has its id. Slots from 3 on are filler,
    // recognizable by the missing id and the default name.
    EXPECT_NE(back.pages()[0][2].findProperty(&SlotKey::kId), nullptr);
    EXPECT_EQ(back.pages()[0][3].findProperty(&SlotKey::kId), nullptr);
    EXPECT_EQ(back.pages()[0][7].getStringValue(&SlotKey::kName), "unassigned");
}

TEST(ControllerAssignmentChunk, NeighbouringSlotsMayNotRepeatASection) {
    ControllerAssignmentChunk same;
    try {
        // The empty entry between the two Osc sections does not separate them: the check looks
        // past it to the last named section. The exception comes out of the read itself, so such a
        // file cannot be loaded.
        readInto(same, nkstest::controllerMap({"Osc", "", "Osc"}));
        FAIL() << "repeated section accepted";
    } catch (const NotStandardConformException& e) {
        EXPECT_STREQ(e.what(),
                     "Two controllers with same section name \"Osc\" next to each other, on the same page. "
                     "NI really doesn't like that.. Death by snu snu!!");
    }
    // Another named section in between is enough to make a repeated name acceptable, as Filter
    // does between the two Osc entries.
    const std::vector<Strings> accepted = {{"Osc", "Filter", "Osc"}, {"Osc", "Filter"}};
    for (const Strings& sections : accepted) {
        ControllerAssignmentChunk chunk;
        EXPECT_TRUE(readInto(chunk, nkstest::controllerMap(sections)));
    }
    // An empty second section is accepted.
    ControllerAssignmentChunk emptySecond;
    ASSERT_TRUE(readInto(emptySecond, nkstest::controllerMap({"Osc"})));
    emptySecond.pages()[0].push_back(emptySecond.pages()[0][0]);
    // The copied slot still carries Osc, which would count as a repeat, until its section is
    // emptied here.
    emptySecond.pages()[0][1].setStringValue(&SlotKey::kSection, "");
    EXPECT_TRUE(emptySecond.doValidateState());
    // Sections on different pages never meet.
    emptySecond.pages().push_back(emptySecond.pages()[0]);
    // Both pages now begin with Osc, and on the first page no other named section follows it.
    // Validation can only pass if the last section seen is forgotten at the start of each page.
    EXPECT_TRUE(emptySecond.doValidateState());

    ControllerAssignmentChunk none;
    try {
        // A new chunk has no pages, and that is reported on writing instead of producing an empty
        // array.
        kindBytes(none);
        FAIL() << "wrote without pages";
    } catch (const ValueNotSetException& e) {
        EXPECT_STREQ(e.what(), "no pages!");
    }
}

// A layout whose parameters the test owns.
struct TestLayout {
    // Layout parameters hold raw pointers into this vector, so it must not be resized once a
    // section has been added, and a copied TestLayout would still point into the original.
    std::vector<ParameterInfo> infos = std::vector<ParameterInfo>(16);
    std::vector<AM_ControllerLayoutPage> pages;

    TestLayout() {
        // Indices start at 100 so that an id taken from publishedIndex cannot be mistaken for a
        // slot position or a parameter's place in infos.
        for (std::size_t i = 0; i < infos.size(); ++i)
            infos[i].publishedIndex = static_cast<std::int32_t>(100 + i);
    }
    AM_ControllerLayoutPageSection& section(AM_ControllerLayoutPage& page, const std::string& name,
                                            const std::vector<int>& parameters) {
        // The page must already sit in its final place, since the section is created directly
        // inside it and the returned reference points there.
        AM_ControllerLayoutPageSection& s = page.sections.emplace_back();
        s.name = name;
        // A negative number stands for a controller without a parameter: it gets an empty name and
        // a null pointer. Other numbers index infos and must stay below 16.
        for (int p : parameters)
            s.parameters.push_back({p < 0 ? "" : "Param " + std::to_string(p),
                                    p < 0 ? nullptr : &infos[static_cast<std::size_t>(p)]});
        return s;
    }
};

TEST(ControllerAssignmentChunk, BuildFillsPagesOfEightAndLabelsTheFirstControlledSlot) {
    ktest::LogCapture log;
    TestLayout layout;
    AM_ControllerLayoutPage& page = layout.pages.emplace_back();
    page.name = "Main";
    // The leading -1 puts an empty controller in front, which separates the first slot of the
    // section from the first one that controls something.
    layout.section(page, "Osc", {-1, 0, 1});
    layout.section(page, "Filter", {2});
    const ControllerAssignmentChunk chunk = ControllerAssignmentChunk::build(layout.pages);

    ASSERT_EQ(chunk.pages().size(), 1u);
    const auto& slots = chunk.pages()[0];
    ASSERT_EQ(slots.size(), 8u);
    // An empty controller listed in the layout still uses up a slot and is named "unset", unlike
    // the "unassigned" filler at the end of the page. It carries no section, so the label Osc
    // moves on to slot 1.
    EXPECT_EQ(slots[0].getStringValue(&SlotKey::kName), "unset");
    EXPECT_EQ(slots[0].findProperty(&SlotKey::kSection), nullptr);
    EXPECT_EQ(slots[0].findProperty(&SlotKey::kId), nullptr);
    EXPECT_FALSE(slots[0].findProperty(&SlotKey::kAutoname)->boolValue);
    EXPECT_EQ(slots[1].getStringValue(&SlotKey::kName), "Param 0");
    EXPECT_EQ(slots[1].getStringValue(&SlotKey::kSection), "Osc");
    EXPECT_EQ(slots[1].findProperty(&SlotKey::kId)->intValue, 100);
    EXPECT_FALSE(slots[1].findProperty(&SlotKey::kVflag)->boolValue);
    // Only the first controlled slot of a section is labelled. Repeating Osc here would break the
    // rule against equal neighbouring sections.
    EXPECT_EQ(slots[2].findProperty(&SlotKey::kSection), nullptr);
    EXPECT_EQ(slots[3].getStringValue(&SlotKey::kSection), "Filter");
    // Slot 3 holds parameter 2, whose publishedIndex is 100 + 2, so the id follows the parameter
    // and not the slot.
    EXPECT_EQ(slots[3].findProperty(&SlotKey::kId)->intValue, 102);
    // The layout fills four slots (three from Osc, one from Filter), and the rest of the page is
    // made up with slots that have a name and no other property.
    for (std::size_t i = 4; i < 8; ++i) {
        EXPECT_EQ(slots[i].getProperties().size(), 1u);
        EXPECT_EQ(slots[i].getStringValue(&SlotKey::kName), "unassigned");
    }
    EXPECT_EQ(log.count("added empty controller slot section Osc on page Main"), 1);
    EXPECT_EQ(log.count("added Param 0 to section Osc on page Main"), 1);
    EXPECT_EQ(log.count("added Param 2 to section Filter on page Main"), 1);

    // Built pages write and read back as they are.
    ControllerAssignmentChunk back;
    ASSERT_TRUE(readInto(back, kindBytes(chunk)));
    ASSERT_EQ(back.pages()[0].size(), 8u);
    EXPECT_EQ(back.pages()[0][3].getStringValue(&SlotKey::kSection), "Filter");
    // Writing the chunk that was read back gives identical bytes, so neither direction adds or
    // drops a property of a built page.
    EXPECT_EQ(kindBytes(back), kindBytes(chunk));
}

TEST(ControllerAssignmentChunk, BuildFailsAtTheNinthParameterOfAPage) {
    ktest::LogCapture log;
    TestLayout layout;
    layout.pages.emplace_back().name = "First";
    layout.section(layout.pages[0], "A", {0});
    // The reference is taken after the last page has been added, because growing the vector may
    // move its elements. The first page is reached by index for the same reason.
    AM_ControllerLayoutPage& second = layout.pages.emplace_back();
    second.name = "Second";
    layout.section(second, "Osc", {0, 1, 2, 3, 4});
    // Five parameters from each section make ten on this page. The limit counts across sections,
    // so Osc takes slots 0 to 4, Filter takes 5 to 7 and its fourth parameter finds no room.
    layout.section(second, "Filter", {5, 6, 7, 8, 9});
    try {
        ControllerAssignmentChunk::build(layout.pages);
        FAIL() << "nine parameters on a page accepted";
    } catch (const IndexOutOfBoundsException& e) {
        EXPECT_STREQ(e.what(), "Error: index 8 out of bounds, only 8 params exist");
    }
    // Both numbers count from zero: page 1 is the one named Second, and param 8 is the ninth on
    // it. The single parameter on the first page does not count towards it.
    EXPECT_EQ(log.count("Too many param on page 1, param 8"), 1);
    // Parameter 7 was still added before the failure, so the check is made parameter by parameter
    // during the build and not up front.
    EXPECT_EQ(log.count("added Param 7 to section Filter on page Second"), 1);
}

TEST(ControllerAssignmentChunk, TheEnginesEmptyLayoutBuildsNoPagesAndCannotBeWritten) {
    ktest::TestEngine engine;
    std::vector<AM_ControllerLayoutPage> layout;
    engine.getControllerLayout(5, 8, layout);
    EXPECT_TRUE(layout.empty());
    // Building from an empty layout is not an error in itself. The problem only surfaces when the
    // chunk is written, so a caller can check pages() before that.
    const ControllerAssignmentChunk chunk = ControllerAssignmentChunk::build(layout);
    EXPECT_TRUE(chunk.pages().empty());
    EXPECT_THROW(kindBytes(chunk), ValueNotSetException);
}

} // namespace
