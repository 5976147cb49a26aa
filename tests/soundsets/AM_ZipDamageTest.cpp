// Damaged ZIP members: a read that reaches the declared size must still fail when the bytes do not
// match the member's checksum.
#include "ArchiveTestSupport.h"
#include "soundsets/AM_FileArchive.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// The damage case searches the raw file for "A stored member", so that phrase has to stay in this
// text.
const std::string kStoredContent =
    "#AM=Korvane\n#cm=main\nA stored member, so its bytes lie in the file as they are.\n";

// One stored (uncompressed) member "Presets/Sub/Bank/Pad.vkp" and one intact member after it.
bool writeStoredZip(const fs::path& file) {
    int err = 0;
    zip_t* za = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) return false;
    const std::string intact = "intact";
    // The final 0 leaves the buffer with the caller. libzip reads it only in zip_close, so both
    // strings must live until then.
    zip_source_t* a = zip_source_buffer(za, kStoredContent.data(), kStoredContent.size(), 0);
    const zip_int64_t index = a ? zip_file_add(za, "Presets/Sub/Bank/Pad.vkp", a, ZIP_FL_ENC_UTF_8) : -1;
    // Without this call libzip would deflate the member, and its text could not be found in the
    // file's bytes.
    if (index < 0 || zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) != 0)
        return zip_discard(za), false;
    zip_source_t* b = zip_source_buffer(za, intact.data(), intact.size(), 0);
    if (!b || zip_file_add(za, "ReadMe.txt", b, ZIP_FL_ENC_UTF_8) < 0) return zip_discard(za), false;
    // Nothing is written to disk before this call, so its result decides whether the archive
    // exists.
    return zip_close(za) == 0;
}

std::string zipBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void putZipBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The first member's CRC field in its local header (offset 14) and its central record (offset 16).
void changeFirstCrc(std::string& bytes) {
    // Both searches stop at the first match, which belongs to the first member because it was
    // added first.
    const std::size_t local = bytes.find(std::string("PK\x03\x04", 4));
    const std::size_t central = bytes.find(std::string("PK\x01\x02", 4));
    // A failed ASSERT returns from this helper before npos is used as an index.
    ASSERT_NE(local, std::string::npos);
    ASSERT_NE(central, std::string::npos);
    // XOR with a nonzero value is certain to change the byte. The local and central copies get the
    // same change, so they still agree with each other and only the content contradicts them.
    bytes[local + 14] = static_cast<char>(bytes[local + 14] ^ 0x5a);
    bytes[central + 16] = static_cast<char>(bytes[central + 16] ^ 0x5a);
}

} // namespace

TEST(AM_ZipDamage, AMemberWhoseBytesMissTheirChecksumFailsToRead) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas below capture nothing.
        void (*damage)(std::string& bytes);
    };
    const Case cases[] = {
        {"a content byte flipped",
         [](std::string& bytes) {
             const std::size_t at = bytes.find("A stored member");
             ASSERT_NE(at, std::string::npos);
             // One letter replaces another, so the sizes and all offsets in the archive stay
             // valid.
             bytes[at] = 'a';
         }},
        {"the checksum fields changed", [](std::string& bytes) { changeFirstCrc(bytes); }},
    };
    for (const Case& c : cases) {
        ktest::TempDir dir;
        const fs::path archive = dir / "Damaged.zip";
        ASSERT_TRUE(writeStoredZip(archive)) << c.name;
        std::string bytes = zipBytes(archive);
        c.damage(bytes);
        putZipBytes(archive, bytes);

        ktest::LogCapture log;
        std::unique_ptr<AM_FileArchive::Reader> reader = AM_FileArchive::createReader(archive);
        // Opening must succeed: the directory is still well formed, and the damage shows only once
        // the member's data is read.
        ASSERT_TRUE(reader && reader->open(archive, ktest::keepAll)) << c.name;
        // The declared size is right, so only the checksum tells.
        EXPECT_EQ(reader->loadFile("Presets/Sub/Bank/Pad.vkp"), nullptr) << c.name;
        EXPECT_TRUE(log.contains("ERROR: while loading file Presets/Sub/Bank/Pad.vkp in zip archive"))
            << c.name;
        EXPECT_TRUE(log.contains("CRC error")) << c.name;
        EXPECT_FALSE(reader->extractFile("Presets/Sub/Bank/Pad.vkp", dir / "Pad.vkp")) << c.name;
        // A failed extraction must not leave a partial or damaged file at the target path.
        EXPECT_FALSE(fs::exists(dir / "Pad.vkp")) << c.name;
        EXPECT_TRUE(log.contains("ERROR: while reading file Presets/Sub/Bank/Pad.vkp in zip archive"))
            << c.name;
        // The member after it is untouched.
        AM_FileView::View intact = reader->loadFile("ReadMe.txt");
        // One bad member must not spoil the reader, so the same instance goes on to load and
        // extract the next one.
        ASSERT_NE(intact, nullptr) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(intact->data()), intact->size()), "intact")
            << c.name;
        EXPECT_TRUE(reader->extractFile("ReadMe.txt", dir / "ReadMe.txt")) << c.name;
        EXPECT_EQ(ktest::readFile(dir / "ReadMe.txt"), "intact") << c.name;
    }
}
