// The builder's file commands: Import (frames of another wavetable), Export (a WAV of one buffer)
// and Scriptify (a frame as Wave lines in the log). File names come from scripts that ship with
// soundsets, so they are confined to the script's own folder.
#include "script/AM_WavLoader.h"

#include "engine/AM_Spectrum.h"
#include "foundation/AM_Log.h"
#include "script/AM_Wavetable.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numeric>
#include <system_error>

namespace fs = std::filesystem;

namespace {
AM_WavLoader::TableLoader installedLoader = nullptr;

std::int32_t loadForImport(AM_Wavetable& record, AM_WavetableRef& ref, const char* file) {
    return installedLoader ? installedLoader(record, ref, file)
                           : AM_WavLoader::loadWavetable(record, ref, file);
}
} // namespace

void AM_WavLoader::setTableLoader(TableLoader loader) {
    installedLoader = loader;
}

// Joins the name to the script's folder, resolves links and dots, then expresses the result
// relative to the folder again. For a script in sets/a, "sub/b.wav" passes, while "../b.wav" comes
// back as "../b.wav" and gives the empty string that Import and Export treat as a refusal.
std::string AM_WavLoader::confinedPath(const char* file) const {
    if (!path[0] || !file || !file[0]) return {};
    const fs::path relative(reinterpret_cast<const char8_t*>(file));
    // Joining an absolute path would discard the folder on the left, so such names are refused
    // first.
    if (relative.has_root_name() || relative.has_root_directory()) return {};
    std::error_code ec;
    fs::path folder = fs::path(reinterpret_cast<const char8_t*>(path)).parent_path();
    if (folder.empty()) folder = ".";
    // weakly_canonical accepts a missing tail, which Export needs for a file it has yet to create.
    const fs::path base = fs::weakly_canonical(folder, ec);
    if (ec) return {};
    const fs::path full = fs::weakly_canonical(base / relative, ec);
    if (ec) return {};
    const fs::path inside = full.lexically_relative(base);
    // Compares whole path components, so a sibling folder whose name merely begins alike does not
    // count as inside.
    if (inside.empty() || *inside.begin() == ".." || inside == ".") return {};
    const std::u8string text = full.u8string();
    return std::string(text.begin(), text.end());
}

std::int32_t AM_WavLoader::importFrames() {
    if (importDepth > kMaxImportDepth) return 13;
    if (!main) return 12;
    const int last = std::clamp(frameCount, 1, capacity_) - 1;
    int lo = std::min(start, end);
    int hi = std::max(start, end);
    if (lo < 0) {
        AM_printMessage("import start frame < 0");
        lo = 0;
    }
    if (hi > last) {
        AM_printMessage("import end frame > %d", last);
        hi = last;
    }
    // A range wholly outside the buffer leaves count at zero or below, and the loop at the end
    // copies nothing.
    int count = hi - lo + 1;
    const int first = std::max(0, from);
    if (frameCount < first + count) {
        AM_printMessage("trying to import past number of frames");
        return 12;
    }
    const std::string file = confinedPath(value);
    if (file.empty()) {
        AM_printMessage("Import refused: '%s' is not a file inside the script's folder", value ? value : "");
        AM_printMessage("Wave Import error: %d", 12);
        return 12;
    }
    auto record = std::make_unique<AM_Wavetable>();
    record->importDepth = importDepth + 1;
    // The nested builder starts one level deeper, so a script that imports itself runs into the
    // depth check above instead of recursing without end.
    record->builder.importDepth = importDepth + 1;
    AM_WavetableRef ref;
    const std::int32_t loaded = loadForImport(*record, ref, file.c_str());
    if (loaded != 0) {
        AM_printMessage("Wave Import error: %d", loaded);
        return 12;
    }
    AM_printMessage("Loaded %s", value);
    const std::int64_t n = ref.frameCount;
    if (n < first) {
        AM_printMessage("Wave has fewer frames than From");
        return 6;
    }
    if (n < first + count) {
        AM_printMessage("Wave has fewer frames than End, adjusting accordingly");
        count = static_cast<int>(n - first);
    }
    const std::int64_t m = ref.cycleLength;
    if (m <= 1) return 7;
    // The loaded samples must cover every frame read.
    if (!record->data || (first + count) * m > static_cast<std::int64_t>(ref.sampleCount)) {
        AM_printMessage("Wave Import error: %d", 12);
        return 12;
    }
    float* dst = buffer(target);
    float frame[kFrameSize];
    // From counts frames in the loaded wave, lo in the target: From 2 with frames 10 to 13 copies
    // loaded frames 2 to 5.
    for (int k = 0; k < count; ++k) {
        const float* src = record->data + (first + k) * m;
        // Stretches or thins a cycle to 2048 samples without interpolation: with m = 512 each
        // sample is repeated four times, with m = 4096 every second one is taken. The index stays
        // below m.
        for (int j = 0; j < kFrameSize; ++j)
            frame[j] = src[j * m / kFrameSize];
        blendSamples(dst + static_cast<std::size_t>(lo + k) * kFrameSize, frame, kFrameSize, blend);
    }
    return 0;
}

std::int32_t AM_WavLoader::exportWave() {
    const std::string file = confinedPath(value);
    AM_printMessage("Wave path: '%s'", file.c_str());
    if (file.empty()) {
        AM_printMessage("Export refused: '%s' is not a file inside the script's folder", value ? value : "");
        return 0;
    }
    if (!main) return 0;
    AM_WavetableRef ref;
    ref.checksum = 0;
    ref.cycleLength = kFrameSize;
    ref.frameCount = static_cast<std::uint32_t>(std::clamp(frameCount, 1, capacity_));
    ref.sampleCount = ref.frameCount * kFrameSize;
    writeWav(ref, file.c_str(), info, buffer(source));
    return 0;
}

// Analyses one frame, picks its strongest bins and logs them as Wave commands that rebuild it as a
// sum of sines.
void AM_WavLoader::spectrumToScript() {
    if (!main) return;
    const int last = std::clamp(frameCount, 1, capacity_) - 1;
    const int f = std::clamp(start, 0, last);
    float magnitudes[1024], phases[1024];
    analyse(buffer(source) + static_cast<std::size_t>(f) * kFrameSize, magnitudes, phases);
    int bins[1024];
    std::iota(bins, bins + 1024, 0);
    // Strongest first, equal ones in bin order; the second sort puts the kept m back in bin order.
    // If bins 5, 1 and 9 lead and m is 3, the lines come out as 1, 5, 9.
    std::stable_sort(bins, bins + 1024, [&](int a, int b) { return magnitudes[a] > magnitudes[b]; });
    const int m = std::clamp(maxHarmonics, 1, 1024);
    std::sort(bins, bins + m);
    const double threshold = std::pow(10.0, double(scriptifyThreshold) / 20.0);
    for (int i = 0; i < m; ++i) {
        const int bin = bins[i];
        const double mag = magnitudes[bin];
        // The first line is exempt from the threshold, since it alone lacks blend=add and starts
        // the frame for those that add to it. The default of -60 dB is a magnitude of 0.001.
        if (i > 0 && !(mag >= threshold)) continue;
        const double db = 20.0 * std::log10(mag);
        const double turn = phases[bin] / (2.0 * M_PI);
        if (i == 0)
            AM_printMessage("Wave end=0 \"db_lin(%f)*sin(2*pi*(%d*phase + %f))\" // Bin %d", db, bin, turn,
                            bin);
        else
            AM_printMessage("Wave end=0 blend=add \"db_lin(%f)*sin(2*pi*(%d*phase + %f))\" // Bin %d", db,
                            bin, turn, bin);
    }
}
