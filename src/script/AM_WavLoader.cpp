// Reading and writing RIFF WAVE files through libgig's RIFF module.
#include "script/AM_WavLoader.h"

#include "foundation/AM_Log.h"
#include "script/AM_BoundedPrint.h"

#include <RIFF.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

namespace {

// libgig compares chunk ids as the four bytes read in machine order (little-endian here).
constexpr std::uint32_t chunkId(const char (&s)[5]) {
    // The first character lands in the lowest byte, the reverse of AM_WavCode::fourCC: "WAVE"
    // becomes 0x45564157.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[3])) << 24;
}
constexpr std::uint32_t kWaveChunk = chunkId("WAVE");
constexpr std::uint32_t kFmtChunk = chunkId("fmt ");
constexpr std::uint32_t kTqwtChunk = chunkId("tqWT");
constexpr std::uint32_t kDataChunk = chunkId("data");

constexpr std::size_t kFmtSize = 16;
constexpr std::size_t kTqwtSize = 272;
constexpr std::size_t kTextOffset = 16; // checksum, frame count, cycle length, reserved

std::uint16_t get16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t get32(const unsigned char* p) {
    // Each byte is widened to unsigned before the shift; a byte of 0x80 or more shifted by 24 as a
    // promoted int would not fit a signed 32-bit value.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void put16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Serves the log alone. decode handles tags 1 and 3, so a file logged as ALAW, MULAW or SubFormat
// is still accepted but yields zeros.
const char* formatName(std::uint16_t tag) {
    switch (tag) {
    case 1:
        return "PCM";
    case 3:
        return "IEEE Float";
    case 6:
        return "ALAW";
    case 7:
        return "MULAW";
    case 0xFFFE:
        return "SubFormat";
    default:
        return "Unknown";
    }
}

// Reads up to size bytes from the start of the chunk; returns the count that arrived.
std::uint64_t readChunk(RIFF::Chunk* chunk, void* dest, std::uint64_t size) {
    // A chunk keeps its own read position, so it is rewound first. With a word size of 1, the word
    // count Read returns is a byte count.
    chunk->SetPos(0);
    return chunk->Read(dest, size, 1);
}

// Turns one stored sample at p into a float; p must have (bits + 7) / 8 readable bytes. The
// divisor 2^bits - 0.5 spans the whole integer range, so 16-bit 32767 gives 32767 / 65535.5, just
// under 0.5. Combinations of tag and width without a case give 0, which keeps the length of the
// sound but not its content.
float decode(const unsigned char* p, std::uint16_t format, std::uint16_t bits) {
    if (format == 1) {
        switch (bits) {
        case 8:
            // 8-bit PCM is unsigned with its midpoint at 128: byte 255 becomes 127 / 255.5, about
            // 0.497.
            return static_cast<float>((static_cast<int>(p[0]) - 128) / 255.5);
        case 16:
            return static_cast<float>(static_cast<std::int16_t>(get16(p)) / 65535.5);
        case 24: {
            std::int32_t v = static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16);
            // Sign extension from 24 bits: bytes FF FF FF assemble to 16777215, and subtracting
            // 16777216 gives -1.
            if (v & 0x800000) v -= 0x1000000;
            return static_cast<float>(v / 16777215.5);
        }
        case 32:
            return static_cast<float>(static_cast<std::int32_t>(get32(p)) / 4294967295.5);
        default:
            return 0.0f;
        }
    }
    if (format == 3) {
        if (bits == 32) {
            float f;
            std::memcpy(&f, p, sizeof f);
            return f;
        }
        if (bits == 64) {
            double d;
            std::memcpy(&d, p, sizeof d);
            return static_cast<float>(d);
        }
    }
    return 0.0f;
}

// libgig walks the top list as far as the RIFF header says, creating a chunk object for every
// eight bytes it cannot read past the end of the file; so the header is checked against the file first.
bool riffHeaderFitsFile(const char* path) {
    std::error_code ec;
    const std::uint64_t fileSize = std::filesystem::file_size(std::filesystem::u8path(path), ec);
    if (ec) {
        AM_printMessage("ERROR: cannot open %s: %s", path, ec.message());
        return false;
    }
    unsigned char header[12] = {};
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(header), sizeof header) || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0) {
        AM_printMessage("ERROR: not a RIFF WAVE file: %s", path);
        return false;
    }
    const std::uint64_t riffSize = get32(header + 4);
    // The stated size leaves out the 8 bytes of id and size but counts the "WAVE" id, hence at
    // least 4. A 52-byte file may state 44 at most. The subtraction cannot wrap, because 12 bytes
    // have just been read.
    if (riffSize < 4 || riffSize > fileSize - 8) {
        AM_printMessage("ERROR: Malformed Wavefile: RIFF size %u runs past the end of the file (%u bytes)",
                        riffSize, fileSize);
        return false;
    }
    return true;
}

// Checks run from cheap to costly: header, fmt fields, then data size, and memory for the samples
// is taken only after them. content.text is filled before the later checks, so it may hold the
// file's info text even when the result is false; content.buffer changes only at the end.
bool readWavFile(AM_WavContent& content, const char* path) {
    if (!riffHeaderFitsFile(path)) return false;
    RIFF::File file{std::string(path)};
    if (file.GetListType() != kWaveChunk) {
        AM_printMessage("ERROR: not a RIFF WAVE file: %s", path);
        return false;
    }
    const std::uint64_t fileSize = file.GetCurrentFileSize();
    // A chunk whose stated size runs past the end of the file is refused, not half read.
    auto fitsFile = [&](RIFF::Chunk* c) {
        // The position is compared first so that the subtraction cannot wrap.
        return c->GetFilePos() <= fileSize && c->GetSize() <= fileSize - c->GetFilePos();
    };

    if (RIFF::Chunk* tq = file.GetSubChunk(kTqwtChunk)) {
        unsigned char block[kTqwtSize] = {};
        if (fitsFile(tq))
            readChunk(tq, block, std::min<std::uint64_t>(tq->GetSize(), kTqwtSize));
        else
            AM_printMessage("WARNING: tqWT chunk runs past the end of the file, info text ignored");
        // The block starts as zeros, so a short chunk ends its text early, and this final zero
        // stops the copy when a full chunk carries no terminator.
        block[kTqwtSize - 1] = 0;
        AM_Script::boundedCopy(content.text, sizeof content.text,
                               reinterpret_cast<const char*>(block + kTextOffset));
    }

    RIFF::Chunk* fmt = file.GetSubChunk(kFmtChunk);
    if (!fmt) {
        AM_printMessage("File contains no fmt chunk");
        return false;
    }
    unsigned char fmtBlock[kFmtSize] = {};
    if (fmt->GetSize() < kFmtSize || !fitsFile(fmt) || readChunk(fmt, fmtBlock, kFmtSize) != kFmtSize) {
        AM_printMessage("ERROR: Malformed Wavefile: fmt chunk of %d bytes, 16 needed",
                        static_cast<std::int64_t>(fmt->GetSize()));
        return false;
    }
    const std::uint16_t format = get16(fmtBlock);
    const std::uint16_t channels = get16(fmtBlock + 2);
    const std::uint32_t sampleRate = get32(fmtBlock + 4);
    const std::uint16_t storedBlock = get16(fmtBlock + 12);
    const std::uint16_t bits = get16(fmtBlock + 14);
    AM_printMessage("SampleFormat: %s", formatName(format));
    AM_printMessage("numChannels: %d", channels);
    AM_printMessage("sampleRate: %d", sampleRate);
    AM_printMessage("bitsPerSamples: %d", bits);
    AM_printMessage("dataBlockSize: %d", storedBlock);
    // Zero in either would make blockSize 0, the divisor of the frame count below.
    if (channels == 0 || bits == 0) {
        AM_printMessage("ERROR: Malformed Wavefile: %d channels, %d bits per sample", channels, bits);
        return false;
    }
    // Rounded up to whole bytes: 12 bits take 2 bytes, 24 bits take 3, so a 24-bit stereo frame is
    // 6 bytes. From here on this computed size counts; a different stored block size is logged and
    // otherwise ignored.
    const std::uint32_t bytesPerSample = (bits + 7u) / 8u;
    const std::uint32_t blockSize = bytesPerSample * channels;
    if (blockSize != storedBlock)
        AM_printMessage("ALERT! Malformed Wavefile dataBlockSize %d != waveHeader.dataBlockSize %d",
                        blockSize, storedBlock);

    RIFF::Chunk* data = file.GetSubChunk(kDataChunk);
    if (!data) {
        AM_printMessage("File contains no data chunk");
        return false;
    }
    const std::uint64_t size = data->GetSize();
    if (size == 0) {
        AM_printMessage("ERROR: Malformed Wavefile: empty data chunk");
        return false;
    }
    if (size > AM_WavLoader::kMaxDataBytes) {
        AM_printMessage("ERROR: Malformed Wavefile: data chunk of %u bytes is larger than %u", size,
                        AM_WavLoader::kMaxDataBytes);
        return false;
    }
    if (!fitsFile(data)) {
        AM_printMessage(
            "ERROR: Malformed Wavefile: data chunk of %u bytes runs past the end of the file (%u bytes)",
            size, fileSize);
        return false;
    }
    std::vector<unsigned char> raw(static_cast<std::size_t>(size));
    const std::uint64_t got = readChunk(data, raw.data(), size);
    if (got != size) AM_printMessage("Actual chunk differs in size: %d <-> %d", got, size);
    // Counted from the bytes that arrived, so a short read shortens the sound, and a trailing
    // partial frame is dropped: 1003 bytes in 4-byte frames give 250 frames and leave 3 bytes
    // unused.
    const std::uint64_t frames = got / blockSize;
    AM_printMessage("numSamples: %d -> %d", frames, frames / 2048);
    if (frames == 0) {
        AM_printMessage("ERROR: Malformed Wavefile: data chunk holds no whole sample frame");
        return false;
    }

    AM_AudioBuffer buffer;
    // The field is unsigned 32-bit; without the cap a rate above 2147483647 would turn negative in
    // the cast.
    const auto rate = static_cast<std::int32_t>(
        std::min<std::uint32_t>(sampleRate, std::numeric_limits<std::int32_t>::max()));
    if (!buffer.allocate(frames, channels, rate)) {
        AM_printMessage("ERROR: could not allocate %u sample frames", frames);
        return false;
    }
    // The file interleaves channels, the buffer keeps each apart. In 16-bit stereo, frame 3 of
    // channel 1 is sample 3 * 2 + 1 = 7, at byte 14.
    for (std::uint32_t c = 0; c < channels; ++c) {
        float* out = buffer.channel(static_cast<std::int32_t>(c));
        for (std::uint64_t i = 0; i < frames; ++i)
            out[i] = decode(raw.data() + (i * channels + c) * bytesPerSample, format, bits);
    }
    // Handed over as the last step, so that the earlier returns leave the caller's buffer alone.
    content.buffer = std::move(buffer);
    return true;
}

} // namespace

bool AM_WavLoader::readWav(AM_WavContent& content, const char* path) {
    // Cleared before anything can fail, so text from an earlier file does not linger.
    std::memset(content.text, 0, sizeof content.text);
    if (!path) return false;
    try {
        return readWavFile(content, path);
    } catch (const RIFF::Exception& e) {
        AM_printMessage("RIFF::Exception: %s\n", e.Message);
    } catch (...) {
        AM_printMessage("Unknown exception while trying to parse file.");
    }
    return false;
}

bool AM_WavLoader::writeWav(const AM_WavetableRef& ref, const char* path, const char* infoText,
                            const float* samples) {
    if (!path) return false;
    // Multiplied in 64 bits, so large counts reach the limit check below instead of wrapping.
    const std::uint64_t total = static_cast<std::uint64_t>(ref.cycleLength) * ref.frameCount;
    // A RIFF file holds at most 4 GiB; stay well inside it.
    if (total == 0 || !samples || total * sizeof(float) > kMaxDataBytes) {
        AM_printMessage("ERROR: writeWav: no samples or too many (%u) for %s", total, path);
        return false;
    }
    unsigned char fmtBlock[kFmtSize] = {};
    put16(fmtBlock, 3);     // IEEE float
    put16(fmtBlock + 2, 1); // mono
    put32(fmtBlock + 4, 44100);
    put32(fmtBlock + 8, 176400); // bytes per second
    put16(fmtBlock + 12, 4);     // block alignment
    put16(fmtBlock + 14, 32);
    unsigned char tqBlock[kTqwtSize] = {};
    put32(tqBlock, ref.checksum);
    put32(tqBlock + 4, ref.frameCount);
    put32(tqBlock + 8, ref.cycleLength);
    AM_Script::boundedCopy(reinterpret_cast<char*>(tqBlock + kTextOffset), kTqwtSize - kTextOffset, infoText);

    // For "a.wav" the temporary is "a.wav.tmp" in the same folder, so the rename needs no copy
    // between file systems.
    const std::filesystem::path target = std::filesystem::u8path(path);
    std::filesystem::path temp = target;
    temp += ".tmp";
    std::error_code ec;
    try {
        RIFF::File file(kWaveChunk);
        // The chunks land in the file in the order they are added, and belong to file, so the
        // pointers are not deleted here.
        RIFF::Chunk* f = file.AddSubChunk(kFmtChunk, kFmtSize);
        RIFF::Chunk* t = file.AddSubChunk(kTqwtChunk, kTqwtSize);
        RIFF::Chunk* d = file.AddSubChunk(kDataChunk, total * sizeof(float));
        std::memcpy(f->LoadChunkData(), fmtBlock, kFmtSize);
        std::memcpy(t->LoadChunkData(), tqBlock, kTqwtSize);
        std::memcpy(d->LoadChunkData(), samples, total * sizeof(float)); // little-endian floats as in memory
        file.Save(temp.string());
    } catch (const RIFF::Exception& e) {
        AM_printMessage("RIFF::Exception: %s\n", e.Message);
        std::filesystem::remove(temp, ec);
        return false;
    } catch (...) {
        AM_printMessage("ERROR: writeWav: unknown exception while writing %s", path);
        std::filesystem::remove(temp, ec);
        return false;
    }
    // file went out of scope with the try block, so the temporary is closed by the time it is
    // renamed.
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        AM_printMessage("ERROR: writeWav: could not replace %s: %s", path, ec.message());
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}
