/*
 * Tests reading and writing WAV files with the static functions of AM_WavLoader. Reading is
 * checked on fixture files, both for the scaling of the sample formats and for the refusal of
 * malformed files; writing is checked by reading the result back and by looking at the raw bytes.
 * A read fills an AM_WavContent with one float array per channel and the info text of the tqWT
 * chunk. A failed read or write has to leave the old samples or the old file as they were.
 */
#include "script/AM_WavLoader.h"

#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Returns a string by value. Callers pass its c_str() on within the same expression, where the
// temporary is still alive.
std::string fixture(const char* name) {
    return (std::filesystem::path(KORVANE_FIXTURES_DIR) / "wav" / name).string();
}

// The outer vector needs one entry for each of the channels, since the test indexes it by channel,
// and the first entry also gives the expected frame count.
struct DecodeCase {
    const char* file;
    std::int32_t channels;
    std::int32_t sampleRate;
    std::vector<std::vector<float>> samples; // per channel
};

} // namespace

TEST(AM_WavLoader, DecodesPcmAndFloatWithTheirScaling) {
    // Integer samples are divided by 2^bits - 0.5, so full scale lands near 0.5 and not 1: -32768
    // / 65535.5 is about -0.5. Float samples pass unscaled, even 1.5. The 32-bit quotients are
    // formed in double, because a float cannot hold 4294967295.5. The A-law file is accepted but
    // reads as silence.
    const DecodeCase cases[] = {
        {"pcm8-mono.wav", 1, 44100, {{127 / 255.5f, 0.0f, -128 / 255.5f, 64 / 255.5f}}},
        {"pcm16-mono.wav", 1, 44100, {{32767 / 65535.5f, 0.0f, -32768 / 65535.5f, 16384 / 65535.5f}}},
        {"pcm24-mono.wav", 1, 48000, {{8388607 / 16777215.5f, -8388608 / 16777215.5f, 1 / 16777215.5f}}},
        {"pcm32-mono.wav",
         1,
         44100,
         {{static_cast<float>(2147483647 / 4294967295.5), static_cast<float>(-2147483648.0 / 4294967295.5),
           static_cast<float>(65536 / 4294967295.5)}}},
        {"float32-stereo.wav", 2, 44100, {{0.25f, 1.5f}, {-0.5f, -1.0f}}},
        {"float64-mono.wav", 1, 96000, {{0.125f, -0.75f}}},
        {"alaw-mono.wav", 1, 8000, {{0.0f, 0.0f, 0.0f}}},
        {"pcm16-ten-bytes.wav",
         1,
         44100,
         {{1 / 65535.5f, 2 / 65535.5f, 3 / 65535.5f, 4 / 65535.5f, 5 / 65535.5f}}},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.file);
        AM_WavContent content;
        ASSERT_TRUE(AM_WavLoader::readWav(content, fixture(c.file).c_str()));
        EXPECT_STREQ(content.text, "");
        ASSERT_EQ(content.buffer.channelCount, c.channels);
        EXPECT_EQ(content.buffer.sampleRate, c.sampleRate);
        ASSERT_EQ(content.buffer.frameCount, c.samples[0].size());
        for (std::int32_t ch = 0; ch < c.channels; ++ch) {
            const float* data = content.buffer.channel(ch);
            // Aligned loads of four floats need an address divisible by 16, and this has to hold
            // for each channel.
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data) % 16, 0u);
            for (std::size_t i = 0; i < c.samples[ch].size(); ++i)
                EXPECT_FLOAT_EQ(data[i], c.samples[ch][i]) << "frame " << i;
        }
    }
}

TEST(AM_WavLoader, ReadsTheInfoTextOfTheTqwtChunk) {
    AM_WavContent content;
    ASSERT_TRUE(AM_WavLoader::readWav(content, fixture("wavetable-tqwt.wav").c_str()));
    EXPECT_STREQ(content.text, "Made by hand");
    ASSERT_EQ(content.buffer.frameCount, 4u);
    EXPECT_FLOAT_EQ(content.buffer.channel(0)[1], 1.0f);
}

TEST(AM_WavLoader, WrittenWavetableReadsBackWithItsInfoTextUnderANonAsciiPath) {
    ktest::TempDir dir;
    const std::string path = (dir.path() / "Wellen Ä-波形.wav").string();
    AM_WavetableRef ref;
    ref.checksum = 0xCAFEF00D;
    ref.cycleLength = 2048;
    ref.frameCount = 3;
    std::vector<float> samples(ref.cycleLength * ref.frameCount);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(i % 2048) / 2048.0f - 0.5f;
    char info[256] = {};
    std::strcpy(info, "Saw table, 3 frames");

    ASSERT_TRUE(AM_WavLoader::writeWav(ref, path.c_str(), info, samples.data()));
    // The writer works on a file with .tmp added to the name, which must be gone after a
    // successful write.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    AM_WavContent content;
    ASSERT_TRUE(AM_WavLoader::readWav(content, path.c_str()));
    EXPECT_STREQ(content.text, "Saw table, 3 frames");
    EXPECT_EQ(content.buffer.channelCount, 1);
    EXPECT_EQ(content.buffer.sampleRate, 44100);
    ASSERT_EQ(content.buffer.frameCount, samples.size());
    // The bytes are compared, so the samples must be stored as they are, without scaling or
    // rounding.
    EXPECT_EQ(0, std::memcmp(content.buffer.channel(0), samples.data(), samples.size() * sizeof(float)));

    // The layout other readers rely on: fmt, tqWT (checksum, frames, cycle length), data.
    const std::string bytes = ktest::readFile(std::filesystem::u8path(path));
    // The sum is the RIFF header, the fmt chunk, the tqWT chunk and the head of the data chunk. So
    // tqWT begins at 12 + 24 = 36, its contents after the 8-byte chunk head at 44, and the data
    // chunk at 36 + 280 = 316.
    ASSERT_GE(bytes.size(), 12u + 24u + 280u + 8u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(bytes.substr(36, 4), "tqWT");
    std::uint32_t words[3];
    std::memcpy(words, bytes.data() + 44, sizeof words);
    EXPECT_EQ(words[0], 0xCAFEF00Du);
    EXPECT_EQ(words[1], 3u);
    EXPECT_EQ(words[2], 2048u);
    EXPECT_EQ(bytes.substr(316, 4), "data");
}

TEST(AM_WavLoader, LongInfoTextIsCutTo255Characters) {
    ktest::TempDir dir;
    const std::string path = (dir / "long.wav").string();
    AM_WavetableRef ref;
    ref.cycleLength = 4;
    ref.frameCount = 1;
    const float samples[4] = {0, 1, 0, -1};
    // 300 characters are cut to 255, which leaves room for the terminator in a field of 256.
    const std::string longText(300, 'x');
    ASSERT_TRUE(AM_WavLoader::writeWav(ref, path.c_str(), longText.c_str(), samples));
    AM_WavContent content;
    ASSERT_TRUE(AM_WavLoader::readWav(content, path.c_str()));
    EXPECT_EQ(std::string(content.text), std::string(255, 'x'));
}

TEST(AM_WavLoader, FailedWriteKeepsTheExistingFile) {
    ktest::TempDir dir;
    const std::filesystem::path target = dir / "keep.wav";
    ktest::writeFile(target, "old contents");
    // The temporary file cannot be created where a folder of that name stands.
    std::filesystem::create_directory(dir / "keep.wav.tmp");
    // A file inside makes the folder non-empty, so a plain remove cannot clear it out of the way
    // either.
    ktest::writeFile(dir / "keep.wav.tmp" / "occupied", "x");
    AM_WavetableRef ref;
    ref.cycleLength = 4;
    ref.frameCount = 1;
    const float samples[4] = {0, 1, 0, -1};
    EXPECT_FALSE(AM_WavLoader::writeWav(ref, target.string().c_str(), "", samples));
    // The target is opened by its real name only here, after the failed write, and must still hold
    // its old text.
    EXPECT_EQ(ktest::readFile(target), "old contents");
}

TEST(AM_WavLoader, RefusesMalformedFilesWithALogLine) {
    struct Case {
        const char* file;
        const char* logged;
    };
    const Case cases[] = {
        {"bad-no-fmt.wav", "File contains no fmt chunk"},
        {"bad-no-data.wav", "File contains no data chunk"},
        {"bad-zero-channels.wav", "Malformed Wavefile"},
        {"bad-zero-bits.wav", "Malformed Wavefile"},
        {"bad-empty-data.wav", "Malformed Wavefile"},
        {"bad-short-fmt.wav", "Malformed Wavefile"},
        {"bad-data-past-end.wav", "runs past the end of the file"},
        {"bad-oversize-data.wav", "is larger than"},
        {"bad-not-riff.wav", "not a RIFF WAVE file"},
        {"bad-riff-size-past-end.wav", "runs past the end of the file"},
        {"bad-riff-not-wave.wav", "not a RIFF WAVE file"},
        {"does-not-exist.wav", "cannot open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        AM_WavContent content;
        // The content is filled beforehand to tell the two rules apart: a failed read keeps the 7
        // frames of the buffer but clears the text.
        content.buffer.allocate(7, 1, 44100);
        std::strcpy(content.text, "stale");
        // Created after the setup, so only lines logged by the read are searched for the expected
        // reason.
        ktest::LogCapture log;
        EXPECT_FALSE(AM_WavLoader::readWav(content, fixture(c.file).c_str()));
        EXPECT_TRUE(log.contains(c.logged)) << log.joined();
        EXPECT_FALSE(log.joined().empty());
        EXPECT_EQ(content.buffer.frameCount, 7u) << "a failed read keeps the old buffer";
        EXPECT_STREQ(content.text, "");
    }
}
