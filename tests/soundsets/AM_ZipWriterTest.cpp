/*
 * Writes archives through `Writer` and reads them back to check names, contents and refusals. A
 * writer is made for a kind, then takes create, any number of adds with optional commits, and
 * finally close. After that a `Reader` opens the finished file, as an entry counts only once it
 * can be read from disk. Two helpers bypass the reader and look at the stored names and flag bits
 * directly, since the reader's lookup accepts several spellings of a name.
 */
#include "soundsets/AM_FileArchive.h"

#include "soundsets/ArchiveTestSupport.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <zip.h>

namespace fs = std::filesystem;
using namespace AM_FileArchive;

namespace {

using ktest::keepAll;

// Every name in the archive as libzip reads it, with its UTF-8 flag seen through the raw name.
std::vector<std::string> rawNames(const fs::path& file) {
    std::vector<std::string> names;
    int err = 0;
    zip_t* za = zip_open(file.c_str(), ZIP_RDONLY, &err);
    // An archive that cannot be opened gives an empty list, which fails the caller's comparison.
    if (!za) return names;
    // The raw flag returns the stored bytes without conversion. The names are copied into strings
    // because libzip's pointers end with zip_close.
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
        names.emplace_back(zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW));
    zip_close(za);
    return names;
}

// The general-purpose flag of the first central-directory record (bit 11 marks UTF-8 names).
std::uint16_t firstCentralFlags(const fs::path& file) {
    const std::string bytes = ktest::readFile(file);
    const std::size_t at = bytes.find("PK\x01\x02");
    // Bytes 8 and 9 of the record are read, so ten must be present. The result 0 has no UTF-8 bit
    // and fails the check.
    if (at == std::string::npos || at + 10 > bytes.size()) return 0;
    // The field is little-endian: bytes 00 08 give 0x0800. The unsigned casts keep a byte of 0x80
    // or more from being sign-extended into the other half.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at + 8]) |
                                      static_cast<unsigned char>(bytes[at + 9]) << 8);
}

} // namespace

TEST(AM_ZipWriter, BackslashNamesAreStoredWithSlashesAsUtf8) {
    ktest::TempDir dir;
    const fs::path file = dir / "Set.tavr-soundset";
    std::unique_ptr<Writer> writer = createWriter(KindSoundset);
    ASSERT_TRUE(writer->create(file));
    const std::vector<std::uint8_t> pad = ktest::bytesOf("pad");
    ASSERT_TRUE(writer->addBytes("Presets\\Klänge\\Pad.vkp", pad, false));
    ASSERT_TRUE(writer->addDirectory("Documentation\\"));
    // A null pointer is valid with size 0 and makes an empty entry.
    ASSERT_TRUE(writer->addBuffer("empty.txt", nullptr, 0, false));
    ASSERT_TRUE(writer->close());
    // The first close ended the archive, so a second has nothing to close and reports failure.
    EXPECT_FALSE(writer->close());

    EXPECT_EQ(rawNames(file),
              (std::vector<std::string>{"Presets/Klänge/Pad.vkp", "Documentation/", "empty.txt"}));
    // The first entry holds the non-ASCII "ä", so bit 11 must be set on its record.
    EXPECT_TRUE(firstCentralFlags(file) & 0x0800);

    std::unique_ptr<Reader> reader = createReader(file);
    ASSERT_TRUE(reader->open(file, keepAll));
    // Lookup takes either separator, and finds a folder without its trailing slash.
    EXPECT_TRUE(reader->findEntry("Presets/Klänge/Pad.vkp"));
    EXPECT_TRUE(reader->findEntry("Presets\\Klänge\\Pad.vkp"));
    EXPECT_TRUE(reader->findEntry("Documentation"));
}

TEST(AM_ZipWriter, FilesAddedAcrossCommitsEndUpInOneArchive) {
    ktest::TempDir dir;
    const fs::path file = dir / "Many.zip";
    std::unique_ptr<Writer> writer = createWriter(KindZip);
    ASSERT_TRUE(writer->create(file));
    // Keeps each buffer alive until close, so the test does not depend on when the writer reads
    // the bytes.
    std::vector<std::vector<std::uint8_t>> contents;
    contents.reserve(250);
    for (int i = 0; i < 250; ++i) {
        contents.push_back(ktest::bytesOf("preset " + std::to_string(i)));
        ASSERT_TRUE(writer->addBytes("Presets\\p" + std::to_string(i) + ".vkp", contents.back(), false));
        // Commits after 100 and 200 files split the adds into groups of 100, 100 and 50. The file
        // must be on disk after each commit while the writer goes on accepting entries.
        if (i == 99 || i == 199) {
            ASSERT_TRUE(writer->commit());
            EXPECT_TRUE(fs::exists(file));
        }
    }
    ASSERT_TRUE(writer->close());

    std::unique_ptr<Reader> reader = createReader(file);
    ASSERT_TRUE(reader->open(file, keepAll));
    ASSERT_EQ(reader->getEntries().size(), 250u);
    // Takes the first and last entry and those next to the commits: 99 and 100 lie on either side
    // of the first, 199 is the last before the second.
    for (int i : {0, 99, 100, 199, 249}) {
        AM_FileView::View view = reader->loadFile("Presets/p" + std::to_string(i) + ".vkp");
        ASSERT_TRUE(view) << i;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(view->data()), view->size()),
                  "preset " + std::to_string(i));
    }
}

TEST(AM_ZipWriter, CreateRefusesExistingPathsAndASecondOpenArchive) {
    ktest::TempDir dir;
    ktest::writeFile(dir / "taken.zip", "x");
    fs::create_directories(dir / "folder.zip");
    std::unique_ptr<Writer> writer = createWriter(KindZip);
    ktest::LogCapture log;
    EXPECT_FALSE(writer->create(dir / "taken.zip"));
    EXPECT_FALSE(writer->create(dir / "folder.zip"));
    EXPECT_FALSE(writer->commit()); // nothing open
    EXPECT_GE(log.messages(), 2);
    // The refused create must leave the existing file as it was.
    EXPECT_EQ(ktest::readFile(dir / "taken.zip"), "x");

    ASSERT_TRUE(writer->create(dir / "new.zip"));
    // Drops the earlier refusals so that the exact comparison below sees one message.
    log.clear();
    EXPECT_FALSE(writer->create(dir / "other.zip"));
    // The message names the archive that is already open, not the one just asked for.
    EXPECT_EQ(log.joined(), "ERROR: Zip archive already open at " + (dir / "new.zip").string() + ".\n");
}

TEST(AM_ZipWriter, DuplicateNamesFailUnlessOverwriting) {
    ktest::TempDir dir;
    const fs::path file = dir / "d.zip";
    std::unique_ptr<Writer> writer = createWriter(KindZip);
    ASSERT_TRUE(writer->create(file));
    const std::vector<std::uint8_t> one = ktest::bytesOf("one"), two = ktest::bytesOf("two"),
                                    three = ktest::bytesOf("three");
    ASSERT_TRUE(writer->addBytes("a.txt", one, false));
    ktest::LogCapture log;
    // Without the overwrite flag the second add fails with one log message, and "one" stays the
    // content of a.txt.
    EXPECT_FALSE(writer->addBytes("a.txt", two, false));
    EXPECT_EQ(log.messages(), 1);
    ASSERT_TRUE(writer->addBytes("b.txt", two, false));
    ASSERT_TRUE(writer->addBytes("b.txt", three, true));
    ASSERT_TRUE(writer->close());

    std::unique_ptr<Reader> reader = createReader(file);
    ASSERT_TRUE(reader->open(file, keepAll));
    // Overwriting b.txt replaces its entry; a second entry of that name would make the count 3.
    ASSERT_EQ(reader->getEntries().size(), 2u);
    auto text = [&](const char* name) {
        AM_FileView::View v = reader->loadFile(name);
        // A placeholder for a null view turns a missing entry into a failed comparison instead of
        // a null access.
        return v ? std::string(reinterpret_cast<const char*>(v->data()), v->size()) : std::string("<none>");
    };
    EXPECT_EQ(text("a.txt"), "one");
    EXPECT_EQ(text("b.txt"), "three");
}

TEST(AM_ZipWriter, FilesFromDiskStayMappedUntilWritten) {
    ktest::TempDir dir;
    ktest::writeFile(dir / "src" / "a.vkp", "from disk");
    const fs::path file = dir / "f.zip";
    std::unique_ptr<Writer> writer = createWriter(KindZip);
    ASSERT_TRUE(writer->create(file));
    ASSERT_TRUE(writer->addFileFromReader("Presets/a.vkp", dir / "src" / "a.vkp", false));
    // A missing source file is refused, yet the writer stays usable and the close below succeeds.
    EXPECT_FALSE(writer->addFileFromReader("Presets/b.vkp", dir / "src" / "missing.vkp", false));
    ASSERT_TRUE(writer->close());

    std::unique_ptr<Reader> reader = createReader(file);
    ASSERT_TRUE(reader->open(file, keepAll));
    AM_FileView::View v = reader->loadFile("Presets/a.vkp");
    ASSERT_TRUE(v);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v->data()), v->size()), "from disk");
}
