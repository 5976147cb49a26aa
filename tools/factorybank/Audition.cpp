/*
 * Renders notes through a newly built engine and writes the sound as a stereo float WAV.
 * renderNotes sets the sample rate, resets the engine and loads the preset text, in that order,
 * then sends each block's note events before processing it. audition plays a fixed phrase this way
 * and passes the interleaved samples to writeWav. If either step fails it returns false with the
 * reason in error, and a failed render writes no file.
 */
#include "Audition.h"

#include "engine/AM_CircuitContext.h"
#include "engine/AM_HostBlock.h"
#include "engine/AM_MidiEvent.h"
#include "engineroot/Korvane_AudioMan.h"
#include "engineroot/Korvane_ProductModules.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace kbank {

namespace {

constexpr float kRate = kAuditionRate;
// Notes start and stop only at block edges, so this also sets their timing grid: 256 frames at 48
// kHz are about 5.3 ms.
constexpr std::int32_t kBlock = 256;

// The same chord and phrase the bank's render script plays.
const std::vector<DemoNote> kPhrase = {{0, 1.5, 48, 100},    {0, 1.5, 55, 100},     {0, 1.5, 60, 100},
                                       {0, 1.5, 64, 100},    {1.75, 0.25, 67, 115}, {2.0, 0.25, 69, 100},
                                       {2.25, 0.5, 72, 115}, {2.75, 0.75, 64, 90}};
// The last note ends at 2.75 + 0.75 = 3.5 s, which leaves one second for its release.
constexpr double kSeconds = 4.5;

// Writes the bytes as they lie in memory; on a little-endian machine that is the order a RIFF file
// needs.
void put32(std::ofstream& out, std::uint32_t v) {
    out.write(reinterpret_cast<const char*>(&v), 4);
}
void put16(std::ofstream& out, std::uint16_t v) {
    out.write(reinterpret_cast<const char*>(&v), 2);
}

bool writeWav(const std::filesystem::path& path, const std::vector<float>& interleaved) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const auto bytes = static_cast<std::uint32_t>(interleaved.size() * sizeof(float));
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the format chunk
    // and 8 for the data header make 36, plus the samples.
    put32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 3); // IEEE float
    put16(out, 2);
    put32(out, static_cast<std::uint32_t>(kRate));
    // Bytes per second: two channels of 4 bytes make 8 per frame, so 384000 at 48 kHz.
    put32(out, static_cast<std::uint32_t>(kRate) * 8);
    put16(out, 8);
    put16(out, 32);
    out.write("data", 4);
    put32(out, bytes);
    out.write(reinterpret_cast<const char*>(interleaved.data()), bytes);
    // A failed open or write leaves the stream in a failed state, so this one check covers the
    // steps above.
    return static_cast<bool>(out);
}

} // namespace

bool renderNotes(const std::string& presetText, const std::vector<DemoNote>& notes, double seconds,
                 std::vector<float>& out, std::string& error) {
    Korvane_AudioMan engine(Korvane_AudioMan::kPluginId, &Korvane_productModules());
    engine.engage();
    AM_CircuitContext& c = *engine.getCircuitContext();
    // The rate fields go in before reset(), so that the reset already runs with them.
    c.sampleRate = kRate;
    c.inverseSampleRate = 1.0f / kRate;
    c.sampleRateDouble = kRate;
    c.secondsPerFrame = 1.0 / kRate;
    engine.reset();
    if (!engine.setStateInfo(presetText.data(), static_cast<std::int32_t>(presetText.size()), 1)) {
        error = "the engine refused the preset text";
        return false;
    }
    std::vector<float> left(kBlock), right(kBlock);
    // Cleared only once the preset has loaded; after a refusal the caller's vector is unchanged.
    out.clear();
    AM_HostBlock& io = engine.getHostBlock();
    // Rounds down to whole blocks: 4.5 s is 843.75 blocks, so 843 are rendered, slightly under the
    // length asked for.
    const auto blocks = static_cast<std::int64_t>(seconds * kRate / kBlock);
    for (std::int64_t b = 0; b < blocks; ++b) {
        io.frames = kBlock;
        io.outputs[0] = left.data();
        io.outputs[1] = right.data();
        const double from = static_cast<double>(b * kBlock) / kRate,
                     to = static_cast<double>((b + 1) * kBlock) / kRate;
        for (const DemoNote& n : notes) {
            // The range includes its start but not its end, so a time on a block edge belongs to
            // one block only. A start at 1.75 s is frame 84000 and falls in block 328. A note
            // ending after the last block gets no release.
            if (n.start >= from && n.start < to)
                engine.receiveMidiEvent(AM_MidiEventType::kNote, 0, static_cast<float>(n.key), n.velocity, 0);
            if (n.start + n.length >= from && n.start + n.length < to)
                engine.receiveMidiEvent(AM_MidiEventType::kNote, 0, static_cast<float>(n.key), 0.0f, 0);
        }
        engine.process();
        for (std::int32_t i = 0; i < kBlock; ++i) {
            out.push_back(left[static_cast<std::size_t>(i)]);
            out.push_back(right[static_cast<std::size_t>(i)]);
        }
    }
    return true;
}

bool audition(const std::string& presetText, const std::filesystem::path& wav, std::string& error) {
    std::vector<float> out;
    if (!renderNotes(presetText, kPhrase, kSeconds, out, error)) return false;
    if (!writeWav(wav, out)) {
        error = "cannot write " + wav.string();
        return false;
    }
    return true;
}

} // namespace kbank
