// The wavetable reference as bytes, which preset paths stay inside the wavetable folder, and a
// real load through a reference: the loader's fields never land on source or kind.
#include "script/AM_WavetablePath.h"

#include "script/AM_Wavetable.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace wavetablepathtest {

std::uint32_t wordAt(const unsigned char* bytes, std::size_t offset) {
    std::uint32_t v;
    std::memcpy(&v, bytes + offset, sizeof v);
    return v;
}

// A 3-frame table of 64-sample cycles written by the WAV writer.
void writeTable(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    AM_WavetableRef geometry;
    geometry.cycleLength = 64;
    geometry.frameCount = 3;
    std::vector<float> samples(64 * 3);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(i % 64) / 32.0f - 1.0f;
    ASSERT_TRUE(AM_WavLoader::writeWav(geometry, file.string().c_str(), "saw", samples.data()));
}

TEST(AM_WavetableRef, BytesLieWhereTheRecordSaysAndTheTailIsZero) {
    AM_WavetableRef ref;
    std::strcpy(ref.path, "Basic/Saw.wav");
    ref.checksum = 0x11111111u;
    ref.sampleCount = 0x22222222u;
    ref.cycleLength = 0x33333333u;
    ref.frameCount = 0x44444444u;
    ref.source = 6;
    ref.kind = 3;
    unsigned char bytes[624];
    static_assert(sizeof bytes == sizeof ref);
    std::memcpy(bytes, &ref, sizeof bytes);
    EXPECT_EQ(std::memcmp(bytes, "Basic/Saw.wav", 14), 0);
    EXPECT_EQ(std::memcmp(bytes + 512, "rDFS", 4), 0);
    const struct {
        std::size_t offset;
        std::uint32_t value;
    } words[] = {{516, 0x11111111u}, {520, 0x22222222u}, {524, 0x33333333u},
                 {528, 0x44444444u}, {532, 6u},          {536, 3u}};
    for (const auto& w : words)
        EXPECT_EQ(wordAt(bytes, w.offset), w.value) << w.offset;
    for (std::size_t i = 540; i < 624; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
}

TEST(AM_WavetablePath, OnlyPathsThatStayInsideTheFolderAreTaken) {
    const struct {
        const char* path;
        bool taken;
    } cases[] = {
        {"Saw.wav", true},
        {"Basic/Saw-WT64.wav", true},
        {"..wav", true},
        {"a/..b/c..d.tqm", true},
        {"", false},
        {"..", false},
        {"../outside.wav", false},
        {"Basic/../../outside.wav", false},
        {"Basic\\..\\..\\outside.wav", false},
        {"/etc/passwd", false},
        {"\\Windows\\x.wav", false},
        {"\\\\server\\share\\x.wav", false},
        {"C:\\Tables\\x.wav", false},
        {"C:x.wav", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AM_isContainedWavetablePath(c.path), c.taken) << c.path;
        const auto file = AM_wavetableFile("/data/Wavetables", c.path);
        EXPECT_EQ(file.has_value(), c.taken) << c.path;
        if (file) {
            EXPECT_EQ(file->string(), std::string("/data/Wavetables/") + c.path);
        }
    }
    EXPECT_FALSE(AM_isContainedWavetablePath(nullptr));

    // Only the record's width is checked, so only that much may be joined: what follows (here a
    // climb out of the folder) is never part of the file.
    std::string longPath(AM_WavetableRef::kPathSize, 'a');
    longPath += "/../../../etc/passwd";
    const auto file = AM_wavetableFile("/data/Wavetables", longPath.c_str());
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->filename().string(), std::string(AM_WavetableRef::kPathSize, 'a'));
}

TEST(AM_WavetablePath, ALoadFillsTheLoaderFieldsAndLeavesSourceAndKind) {
    ktest::TempDir dir;
    const std::filesystem::path folder = dir / "Wavetables";
    writeTable(folder / "Basic" / "Saw-WT64.wav");
    writeTable(dir / "outside-WT64.wav");

    AM_WavetableRef ref;
    std::strcpy(ref.path, "Basic/Saw-WT64.wav");
    ref.source = AM_WavetableRef::kSourceWavetableFolder;
    ref.kind = AM_WavetableRef::kKindFile;
    {
        AM_Wavetable record;
        EXPECT_EQ(AM_loadReferencedWavetable(record, ref, folder), 0);
        EXPECT_EQ(record.frameCount, 3);
    }
    EXPECT_EQ(ref.cycleLength, 64u);
    EXPECT_EQ(ref.frameCount, 3u);
    EXPECT_EQ(ref.sampleCount, 192u);
    EXPECT_EQ(ref.source, AM_WavetableRef::kSourceWavetableFolder) << "not the frame count";
    EXPECT_EQ(ref.kind, AM_WavetableRef::kKindFile);

    // A preset's path out of the folder reaches no file, though one is there.
    AM_WavetableRef escaping = ref;
    std::strcpy(escaping.path, "../outside-WT64.wav");
    escaping.frameCount = 0;
    AM_Wavetable record;
    ktest::LogCapture log;
    EXPECT_EQ(AM_loadReferencedWavetable(record, escaping, folder), 1);
    EXPECT_TRUE(log.contains("refused wavetable path '../outside-WT64.wav'"));
    EXPECT_EQ(record.data, nullptr);
    EXPECT_EQ(escaping.frameCount, 0u);
    EXPECT_EQ(escaping.source, AM_WavetableRef::kSourceNotFound);

    // A path without its terminator is read to the field's end only.
    AM_WavetableRef unterminated;
    std::memset(unterminated.path, 'a', sizeof unterminated.path);
    EXPECT_EQ(AM_loadReferencedWavetable(record, unterminated, folder), 1);
    EXPECT_EQ(unterminated.source, AM_WavetableRef::kSourceNotFound);
}

} // namespace wavetablepathtest
