/*
 * Checks reading and writing of NKS files, which are RIFF files of form NIKS with four chunks:
 * NISI for the sound info, NICA for the controller assignments, PLID for the plugin info and PCHK
 * for the preset data. Each chunk begins with its version. A new RIFF object first gets its chunks
 * from checkForm, then an NKS_File ties it to a record and moves the data in either direction. The
 * tests compare records field by field after a round trip, look at the written bytes, and feed in
 * damaged files that have to be refused with a given message.
 */
#include "presetfile/NKS_File.h"

#include "engine/AM_ControllerLayout.h"
#include "params/ParameterInfo.h"
#include "presetfile/AM_Exception.h"
#include "presetfile/NKS_ChunkProperties.h"
#include "presetfile/NKS_Data.h"
#include "support/TempDir.h"

#include "NksBytes.h"

#include <RIFF.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Info = SoundInfoChunkProperty;
using SlotKey = ParameterAssignmetChunkProperty;

// Packs the first character into the lowest byte, so the id reads in order in a little-endian
// file: "NIKS" becomes 0x534B494E. The text needs at least four ASCII characters, because a
// negative char would spread its sign over the other bytes.
constexpr std::uint32_t riffId(const char* id) {
    return static_cast<std::uint32_t>(id[0]) | static_cast<std::uint32_t>(id[1]) << 8 |
           static_cast<std::uint32_t>(id[2]) << 16 | static_cast<std::uint32_t>(id[3]) << 24;
}

// The length comes from the record and not from a terminator, so zero bytes inside the preset data
// would be kept.
std::string presetText(const NKS_Data& data) {
    return std::string(reinterpret_cast<const char*>(data.getPresetData()), data.getPresetDataLength());
}

// Gives the message of an AM_Exception, or a marker text when nothing was thrown, so a missing
// exception shows up as an ordinary comparison failure. Exceptions of other types pass through to
// the caller.
template <typename Fn> std::string nksError(Fn&& fn) {
    try {
        fn();
    } catch (const AM_Exception& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

// Opens path and reads it into data; returns the versions NISI, NICA, PLID, PCHK.
std::vector<std::uint32_t> readNks(const fs::path& path, NKS_Data& data) {
    RIFF::File riff(path.string());
    // The constructor already checks the form type, so a file of another form throws here, before
    // read() is reached.
    NKS_File nks(&riff, &data);
    nks.read();
    return {nks.getSoundInfoVersion(), nks.getControllerAssignmentVersion(), nks.getPluginInfoVersion(),
            nks.getPresetDataVersion()};
}

// A record with every field set: what the browser fills before it writes.
void fillRecord(NKS_Data& data, std::vector<ParameterInfo>& infos) {
    data.setSoundInfoProperty(&Info::kName, "Glass Bell");
    data.setSoundInfoProperty(&Info::kVendor, "tavr");
    data.setSoundInfoProperty(&Info::kDeviceType, "INST");
    data.setSoundInfoProperty(&Info::kAuthor, "Jo");
    data.setSoundInfoProperty(&Info::kComment, std::string(40, 'c'));
    data.setSoundInfoProperty(&Info::kUuid, "0f1e2d3c");
    for (const char* bank : {"Korvane", "Factory", "Bells"})
        data.addBankChainEntry(bank);
    data.addTypeWithSubType("Bell", "Glass");
    data.addType("Pad");
    data.addMode("Glide");
    // Sized before the layout below takes the addresses of its elements; growing the vector later
    // could move them. The caller owns the vector, so it can outlive this function.
    infos.resize(3);
    for (std::size_t i = 0; i < infos.size(); ++i)
        infos[i].publishedIndex = static_cast<std::int32_t>(7 + i);
    std::vector<AM_ControllerLayoutPage> layout(1);
    layout[0].name = "Main";
    // The middle entry has neither a name nor a parameter and stands for an empty slot, so the
    // record holds filled and unfilled slots alike.
    layout[0].sections.push_back({"Osc", {{"Pitch", &infos[0]}, {"", nullptr}, {"Shape", &infos[1]}}});
    layout[0].sections.push_back({"Filter", {{"Cutoff", &infos[2]}}});
    data.controllerAssignments() = ControllerAssignmentChunk::build(layout);
    data.pluginInfo().setIntValue(&PluginInfoChunkProperty::kVstMagic, 0x4b6f7276);
    const std::string state = "#pgm=Glass Bell\n#AM=Korvane\nLevel=0.50\n";
    data.setPresetData(state.data(), state.size());
}

void expectSameRecord(const NKS_Data& a, const NKS_Data& b) {
    // ASSERT macros need a function that returns void. Inside this lambda a failed one leaves only
    // the lambda, so the remaining parts of the records are still compared.
    auto sameProps = [](const MsgPackChunk& x, const MsgPackChunk& y) {
        ASSERT_EQ(x.getProperties().size(), y.getProperties().size());
        for (const auto& p : x.getProperties()) {
            // Properties are matched by their definition and not by position, so the order in
            // which they were set or read makes no difference.
            const MsgPackChunk::Property* q = y.findProperty(p.definition);
            ASSERT_NE(q, nullptr) << p.definition->getKey();
            // The four value fields are compared whatever the type of the property, so the fields
            // a type does not use must agree too.
            EXPECT_EQ(p.intValue, q->intValue);
            EXPECT_EQ(p.boolValue, q->boolValue);
            EXPECT_EQ(p.floatValue, q->floatValue);
            EXPECT_EQ(p.stringValue, q->stringValue);
        }
    };
    sameProps(a.soundInfo(), b.soundInfo());
    EXPECT_EQ(a.soundInfo().bankChain(), b.soundInfo().bankChain());
    EXPECT_EQ(a.soundInfo().types(), b.soundInfo().types());
    EXPECT_EQ(a.soundInfo().modes(), b.soundInfo().modes());
    // The page counts have to be equal before the loop uses the same index on both records; a
    // failure here leaves the function.
    ASSERT_EQ(a.controllerAssignments().pages().size(), b.controllerAssignments().pages().size());
    for (std::size_t p = 0; p < a.controllerAssignments().pages().size(); ++p) {
        const auto& pa = a.controllerAssignments().pages()[p];
        const auto& pb = b.controllerAssignments().pages()[p];
        ASSERT_EQ(pa.size(), pb.size());
        for (std::size_t s = 0; s < pa.size(); ++s)
            sameProps(pa[s], pb[s]);
    }
    sameProps(a.pluginInfo(), b.pluginInfo());
    EXPECT_EQ(presetText(a), presetText(b));
}

// The chunk ids of a RIFF file's top level, in file order.
std::vector<std::string> chunkOrder(const std::string& bytes) {
    std::vector<std::string> ids;
    // The first 12 bytes hold the RIFF id, the file size and the form type. Each chunk header
    // after that takes 8 bytes, an id and a size, and a rest too short for a header ends the loop.
    for (std::size_t pos = 12; pos + 8 <= bytes.size();) {
        ids.push_back(bytes.substr(pos, 4));
        std::uint32_t size = 0;
        // Copied because the position need not be aligned for a 32-bit read. The value comes out
        // in host order, which matches the file on a little-endian machine.
        std::memcpy(&size, bytes.data() + pos + 4, 4);
        // RIFF fills a chunk of odd size with one pad byte that the size does not count: a body of
        // 3 bytes moves the position by 8 + 3 + 1 = 12.
        pos += 8 + size + (size & 1);
    }
    return ids;
}

TEST(NKS_File, CheckFormAddsTheFourChunksToANewFileOnly) {
    RIFF::File riff(riffId("NIKS"));
    NKS_File::checkForm(&riff);
    for (const char* id : {"NISI", "NICA", "PLID", "PCHK"}) {
        RIFF::Chunk* chunk = riff.GetSubChunk(riffId(id));
        ASSERT_NE(chunk, nullptr) << id;
        // A new chunk is a placeholder of one byte, too small even for a version; it gets its real
        // size when the record is written.
        EXPECT_EQ(chunk->GetNewSize(), 1u) << id;
    }
    EXPECT_EQ(riff.CountSubChunks(), 4u);
    NKS_File::checkForm(&riff); // nothing more to add
    EXPECT_EQ(riff.CountSubChunks(), 4u);

    EXPECT_EQ(nksError([] { NKS_File::checkForm(nullptr); }), "NULL pointer reference to RIFF::File object");
    EXPECT_THROW(NKS_File::checkForm(nullptr), NullPointerException);
    RIFF::File wave(riffId("WAVE"));
    EXPECT_EQ(nksError([&] { NKS_File::checkForm(&wave); }), "Not a NKS file");
    // The form is checked before anything is added, so a refused file gains no chunks.
    EXPECT_EQ(wave.CountSubChunks(), 0u);
}

TEST(NKS_File, WrittenFileReadsBackEqualInEveryField) {
    ktest::TempDir dir;
    NKS_Data written;
    std::vector<ParameterInfo> infos;
    fillRecord(written, infos);
    {
        // The inner scope destroys the RIFF object, and with it its hold on the file, before the
        // bytes are read back.
        RIFF::File riff(riffId("NIKS"));
        NKS_File::checkForm(&riff);
        NKS_File nks(&riff, &written);
        nks.write((dir / "Glass Bell.nksf").string());
    }
    const std::string bytes = ktest::readFile(dir / "Glass Bell.nksf");
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 4), "NIKS");
    EXPECT_EQ(chunkOrder(bytes), (std::vector<std::string>{"NISI", "NICA", "PLID", "PCHK"}));
    // Offset 20 is the 12 bytes of the RIFF header plus the 8 bytes of the first chunk header, so
    // the version forms the first four bytes of the chunk's body, lowest byte first.
    EXPECT_EQ(bytes.substr(20, 4), nkstest::le32(1)); // NISI version

    NKS_Data read;
    EXPECT_EQ(readNks(dir / "Glass Bell.nksf", read), (std::vector<std::uint32_t>{1, 1, 1, 1}));
    expectSameRecord(written, read);
    // Nothing beside the file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(NKS_File, ChunkVersionsSurviveAReadAndAWrite) {
    ktest::TempDir dir;
    auto chunks = nkstest::standardChunks();
    // The versions 2 here and 7 for PCHK differ from the 1 that a new file gets, so a writer that
    // always put its own version would fail below.
    chunks[0].second = nkstest::versioned(2, nkstest::soundInfoMap());
    // A full page, so that the written file holds the same slots.
    chunks[1].second = nkstest::versioned(1, nkstest::controllerMap({"Osc", "", "", "", "Env", "", "", ""}));
    chunks[3].second = nkstest::versioned(7, "#pgm=x\n");
    ktest::writeFile(dir / "v2.nksf", nkstest::riff(chunks));

    NKS_Data data;
    RIFF::File riff((dir / "v2.nksf").string());
    NKS_File nks(&riff, &data);
    // Reading comes before writing because it takes over the chunk versions that write() later
    // puts back.
    nks.read();
    EXPECT_EQ(nks.getSoundInfoVersion(), 2u);
    EXPECT_EQ(nks.getPresetDataVersion(), 7u);
    // Written over the very file it was read from.
    nks.write((dir / "v2.nksf").string());
    // The bytes are taken after the first save, since that one may lay out the data differently
    // from the hand-built input. From then on further saves must be identical.
    const std::string saved = ktest::readFile(dir / "v2.nksf");
    // The RIFF file is now the saved one: written again, over itself and elsewhere.
    nks.write((dir / "v2.nksf").string());
    EXPECT_EQ(ktest::readFile(dir / "v2.nksf"), saved);
    nks.write((dir / "copy.nksf").string());
    EXPECT_EQ(ktest::readFile(dir / "copy.nksf"), saved);
    // Writing to another path moves the RIFF object over to that file.
    EXPECT_EQ(riff.GetFileName(), (dir / "copy.nksf").string());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);

    for (const char* name : {"v2.nksf", "copy.nksf"}) {
        NKS_Data again;
        EXPECT_EQ(readNks(dir / name, again), (std::vector<std::uint32_t>{2, 1, 1, 7})) << name;
        expectSameRecord(data, again);
    }
}

TEST(NKS_File, ChunksInReverseOrderReadTheSame) {
    ktest::TempDir dir;
    auto chunks = nkstest::standardChunks();
    ktest::writeFile(dir / "standard.nksf", nkstest::riff(chunks));
    // The chunks are found by their id, so their place in the file carries no meaning.
    std::reverse(chunks.begin(), chunks.end());
    // The body has three bytes and is followed by a pad byte. A reader that forgot the pad would
    // look for the next header one byte too early.
    chunks.insert(chunks.begin() + 1, {"JUNK", "odd"}); // further chunks are ignored
    ktest::writeFile(dir / "reverse.nksf", nkstest::riff(chunks));

    NKS_Data standard, reverse;
    readNks(dir / "standard.nksf", standard);
    readNks(dir / "reverse.nksf", reverse);
    expectSameRecord(standard, reverse);
    // Fixed values are checked beside the comparison, because two records that had both stayed
    // empty would be equal as well.
    EXPECT_EQ(presetText(reverse), "#pgm=Glass Bell\nstate");
    EXPECT_EQ(reverse.controllerAssignments().pages()[0][0].getStringValue(&SlotKey::kSection), "Osc");
}

TEST(NKS_File, TheFixtureReadsAsWritten) {
    NKS_Data data;
    // A stored file does not change along with the code. If reader and writer changed in the same
    // way, a round trip would still succeed, but this would fail.
    EXPECT_EQ(readNks(fs::path(KORVANE_FIXTURES_DIR) / "nks" / "glass-bell.nksf", data),
              (std::vector<std::uint32_t>{1, 1, 1, 1}));
    EXPECT_EQ(data.soundInfo().getStringValue(&Info::kName), "Glass Bell");
    EXPECT_EQ(data.soundInfo().bankChain(), (std::vector<std::string>{"Korvane"}));
    EXPECT_EQ(data.pluginInfo().findProperty(&PluginInfoChunkProperty::kVstMagic)->intValue, 0x4b6f7276);
    EXPECT_EQ(presetText(data), "#pgm=Glass Bell\nstate");
}

TEST(NKS_File, AnotherFormIsRefusedBeforeAnyChunkIsRead) {
    NKS_Data data;
    RIFF::File wave((fs::path(KORVANE_FIXTURES_DIR) / "wav" / "pcm16-mono.wav").string());
    // The WAV file opens without trouble, since it is a RIFF file too; the refusal comes from the
    // constructor of NKS_File.
    EXPECT_EQ(nksError([&] { NKS_File nks(&wave, &data); }), "Not a NKS file");
    EXPECT_THROW(NKS_File(&wave, &data), FormatException);
    EXPECT_TRUE(data.soundInfo().getProperties().empty());
    EXPECT_EQ(nksError([&] { NKS_File nks(nullptr, &data); }), "NULL pointer reference to RIFF::File object");
}

TEST(NKS_File, AMissingChunkIsNamedAfterTheChunksBeforeItWereRead) {
    ktest::TempDir dir;
    const char* names[] = {"NISI", "NICA", "PLID", "PCHK"};
    for (int missing = 0; missing < 4; ++missing) {
        auto chunks = nkstest::standardChunks();
        // Erasing by index works because the standard chunks are listed in the same order as the
        // names above.
        chunks.erase(chunks.begin() + missing);
        const fs::path path = dir / ("missing-" + std::string(names[missing]) + ".nksf");
        ktest::writeFile(path, nkstest::riff(chunks));
        NKS_Data data;
        EXPECT_EQ(nksError([&] { readNks(path, data); }),
                  "Broken NKS file (missing " + std::string(names[missing]) + " chunk)");
        // With PCHK gone, the three chunks before it have been read by the time the exception is
        // thrown. Their data stays in the record, so a failed read can leave it partly filled.
        if (missing == 3) {
            EXPECT_EQ(data.soundInfo().getStringValue(&Info::kName), "Glass Bell");
            EXPECT_EQ(data.controllerAssignments().pages().size(), 1u);
            EXPECT_NE(data.pluginInfo().findProperty(&PluginInfoChunkProperty::kVstMagic), nullptr);
        }
    }
}

TEST(NKS_File, APresetChunkOfOnlyItsVersionGivesEmptyPresetData) {
    ktest::TempDir dir;
    ktest::writeFile(dir / "empty-state.nksf", nkstest::riff(nkstest::standardChunks("")));
    NKS_Data data;
    // Old data is put in first: the empty result then proves that the read replaced it and did not
    // merely skip an empty chunk.
    data.setPresetData("old", 3);
    EXPECT_EQ(readNks(dir / "empty-state.nksf", data)[3], 1u);
    EXPECT_EQ(data.getPresetDataLength(), 0u);
}

TEST(NKS_File, HeadersThatClaimMoreThanTheFileHoldsAreRefused) {
    ktest::TempDir dir;
    const std::string good = nkstest::riff(nkstest::standardChunks());
    // Takes the bytes by value, so the good file stays intact for the next case. Offset 4 holds
    // the RIFF size and offset 16 the size of the first chunk, after its id at 12.
    auto withSize = [](std::string bytes, std::size_t at, std::uint32_t size) {
        bytes.replace(at, 4, nkstest::le32(size));
        return bytes;
    };
    // A body of two bytes cannot hold the four-byte version. NICA and PLID are absent here as
    // well, yet the short NISI chunk is what gets reported.
    const std::string small = nkstest::riff({{"NISI", "ab"}, {"PCHK", "abcd"}});
    // The fragment is the start of the message; what follows it is left open. In the truncated
    // case the file has 12 + 5 = 17 bytes and a RIFF size of 9, which is right because the first 8
    // bytes do not count, so only the chunk header is at fault.
    const struct {
        const char* what;
        std::string bytes;
        const char* fragment;
    } cases[] = {
        {"RIFF size of 100 MB", withSize(good, 4, 100'000'000),
         "Broken NKS file (RIFF size 100000000 does not fit"},
        {"RIFF size below the form type", withSize(good, 4, 3), "Not a NKS file"},
        {"chunk past the end", withSize(good, 16, 0x7fffffff),
         "Broken NKS file (chunk \"NISI\" at offset 12 claims"},
        {"truncated chunk header", withSize(good.substr(0, 12) + "NISI\x01", 4, 9),
         "Broken NKS file (chunk header at offset 12 runs past"},
        {"chunk shorter than its version", small,
         "Broken NKS file (NISI chunk of 2 bytes is shorter than its version)"},
        {"preset chunk without version",
         nkstest::riff({{"NISI", nkstest::versioned(1, nkstest::soundInfoMap())},
                        {"NICA", nkstest::versioned(1, nkstest::controllerMap())},
                        {"PLID", nkstest::versioned(1, nkstest::pluginInfoMap())},
                        {"PCHK", ""}}),
         "Broken NKS file (PCHK chunk of 0 bytes is shorter than its version)"},
        {"list chunk without its type", nkstest::riff({{"LIST", "ab"}}),
         "Broken NKS file (LIST chunk at offset 12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = dir / "broken.nksf";
        ktest::writeFile(path, c.bytes);
        NKS_Data data;
        try {
            readNks(path, data);
            // Reached only when a damaged file was read without an exception.
            ADD_FAILURE() << "read";
        } catch (const FormatException& e) {
            // Searching backwards from position 0 can match at the start alone, so a result of 0
            // means that the message begins with the fragment.
            EXPECT_EQ(std::string(e.what()).rfind(c.fragment, 0), 0u) << e.what();
        }
    }
    // checkForm on an existing file checks it too.
    ktest::writeFile(dir / "broken.nksf", withSize(good, 4, 100'000'000));
    RIFF::File riff((dir / "broken.nksf").string());
    EXPECT_THROW(NKS_File::checkForm(&riff), FormatException);
}

TEST(NKS_File, AFailedWriteLeavesNoFileAndAnExistingFileUntouched) {
    ktest::TempDir dir;
    const std::string existing = nkstest::riff(nkstest::standardChunks());
    ktest::writeFile(dir / "kept.nksf", existing);

    for (const char* name : {"new.nksf", "kept.nksf"}) {
        NKS_Data data;
        std::vector<ParameterInfo> infos;
        fillRecord(data, infos);
        data.controllerAssignments() = ControllerAssignmentChunk::build({}); // the engine's empty layout
        RIFF::File riff(riffId("NIKS"));
        NKS_File::checkForm(&riff);
        NKS_File nks(&riff, &data);
        // The missing pages are noticed before the target is touched: the first name does not come
        // into being and the second keeps its content.
        EXPECT_EQ(nksError([&] { nks.write((dir / name).string()); }), "no pages!");
    }
    EXPECT_FALSE(fs::exists(dir / "new.nksf"));
    EXPECT_EQ(ktest::readFile(dir / "kept.nksf"), existing);

    // A save that cannot complete: the target is a folder, which stays as it is; no temporary is left.
    fs::create_directory(dir / "folder.nksf");
    NKS_Data data;
    std::vector<ParameterInfo> infos;
    fillRecord(data, infos);
    RIFF::File riff(riffId("NIKS"));
    NKS_File::checkForm(&riff);
    NKS_File nks(&riff, &data);
    // The record is complete this time, so the failure comes from the file system side and arrives
    // as the library's own RIFF::Exception.
    EXPECT_THROW(nks.write((dir / "folder.nksf").string()), RIFF::Exception);
    EXPECT_THROW(nks.write((dir / "no-such-folder" / "x.nksf").string()), RIFF::Exception);
    EXPECT_TRUE(fs::is_directory(dir / "folder.nksf"));
    // The two entries are the kept file and the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

} // namespace

// Pages are required unless an NKS_File object is told otherwise, and the setting is not stored in
// the file. It has to be made before write() and again on the object that reads, or the same file
// is refused.
TEST(NKS_File, WithOptionalPagesARecordWithoutPagesIsWrittenAndReadBack) {
    ktest::TempDir dir;
    const fs::path path = dir / "nopages.nksf";
    {
        NKS_Data data;
        std::vector<ParameterInfo> infos;
        fillRecord(data, infos);
        data.controllerAssignments() = ControllerAssignmentChunk::build({});
        RIFF::File riff(riffId("NIKS"));
        NKS_File::checkForm(&riff);
        NKS_File nks(&riff, &data);
        nks.setControllerPagesOptional(true);
        nks.write(path.string());
    }
    NKS_Data back;
    EXPECT_EQ(nksError([&] { readNks(path, back); }), "no pages!") << "strict readers still refuse it";
    RIFF::File riff(path.string());
    NKS_Data data;
    NKS_File nks(&riff, &data);
    nks.setControllerPagesOptional(true);
    nks.read();
    EXPECT_TRUE(data.controllerAssignments().pages().empty());
    EXPECT_EQ(data.soundInfo().getStringValue(&Info::kName), "Glass Bell");
    // The chunk itself is still written with its version; only its pages are absent.
    EXPECT_EQ(nks.getControllerAssignmentVersion(), 1u);
}
