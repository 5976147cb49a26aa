// WAV files through libsndfile (see WavFile.h).
#include "WavFile.h"

#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace khost {

// Writes two float channels as a stereo WAV file and reads such files back, with one interleaved
// buffer between the vectors and libsndfile. Both functions return false with error set when a
// step fails.
bool writeWav(const std::string& path, const std::vector<float>& left, const std::vector<float>& right,
              int sampleRate, std::string& error) {
    // The name stays in the target's folder, so the rename does not cross file systems, and the
    // process id keeps two running hosts from sharing a temporary file.
    const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(temporary.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        error = "cannot write " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    std::vector<float> frames(left.size() * 2);
    for (std::size_t i = 0; i < left.size(); ++i) {
        frames[2 * i] = left[i];
        // The length is that of left; where right is shorter, the left sample fills both channels.
        frames[2 * i + 1] = i < right.size() ? right[i] : left[i];
    }
    const sf_count_t written = sf_writef_float(file, frames.data(), static_cast<sf_count_t>(left.size()));
    // The result of closing counts too, since data may still be written out at that point.
    const int closed = sf_close(file);
    std::error_code ec;
    if (written != static_cast<sf_count_t>(left.size()) || closed != 0) {
        error = "cannot write " + path + ": the disk did not take every frame";
        std::filesystem::remove(temporary, ec);
        return false;
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        error = "cannot write " + path + ": " + ec.message();
        // This call overwrites ec, so the message has to be built from it first.
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

bool readWav(const std::string& path, std::vector<float>& left, std::vector<float>& right, int& sampleRate,
             std::string& error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        error = "cannot read " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    std::vector<float> frames(static_cast<std::size_t>(info.frames) *
                              static_cast<std::size_t>(info.channels));
    const sf_count_t got = sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    if (got != info.frames || info.channels < 1) {
        error = "cannot read " + path + ": short file";
        return false;
    }
    sampleRate = info.samplerate;
    left.resize(static_cast<std::size_t>(got));
    right.resize(static_cast<std::size_t>(got));
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = frames[i * static_cast<std::size_t>(info.channels)];
        // A mono file gives the same samples on both sides, and channels beyond the second are
        // dropped: with six channels, frame 10 reads samples 60 and 61.
        right[i] = frames[i * static_cast<std::size_t>(info.channels) + (info.channels > 1 ? 1 : 0)];
    }
    return true;
}

} // namespace khost
