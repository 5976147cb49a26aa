// Loading one wavetable file: a ".tqm" script run in the record's builder, or a WAV file cut into
// cycles whose length the file name may carry ("-WT256").
#include "script/AM_Wavetable.h"

#include "foundation/AM_Log.h"
#include "script/AM_BoundedPrint.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Turns a wavetable file into frames described by a record, and reports the result as a code. The
// extension decides the way: a script is read whole and run in the record's own builder, a WAV is
// read into the record's content and divided into cycles. In both cases the record's data points
// into memory the record itself holds, so it is valid only as long as the record. Paths are UTF-8
// throughout, and the sizes reach the reference only after success.
fs::path pathOf(const char* utf8) {
    return fs::path(reinterpret_cast<const char8_t*>(utf8));
}

// The cycle length a WAV's name gives: the first of the suffixes found, in this order, else 2048.
std::int32_t cycleLengthFromName(const char* path) {
    // Only ASCII letters are raised, which leaves the bytes of other UTF-8 characters intact;
    // "pad-wt256.wav" thus gives 256. No suffix is contained in another, so the order matters only
    // for a path with two of them.
    std::string upper(path);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    static constexpr struct {
        const char* suffix;
        std::int32_t length;
    } kSuffixes[] = {{"-WT64", 64}, {"-WT128", 128}, {"-WT256", 256}, {"-WT512", 512}, {"-WT1024", 1024}};
    for (const auto& s : kSuffixes)
        if (upper.find(s.suffix) != std::string::npos) return s.length;
    return AM_WavLoader::kFrameSize;
}

} // namespace

// Answers true only when the whole file was read and the script ran with result 0. Apart from a
// null path, each failure is logged.
bool AM_WavLoader::loadScriptFile(AM_WavLoader& builder, const char* path, float* progress) {
    if (!path) return false;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(pathOf(path), ec);
    if (ec) {
        AM_printMessage("ERROR: cannot read script %s: %s", path, ec.message());
        return false;
    }
    // A file of exactly kMaxScriptBytes is refused too.
    if (size >= kMaxScriptBytes) {
        AM_printMessage("ERROR: script %s is too large (%u bytes, limit %u)", path, size, kMaxScriptBytes);
        return false;
    }
    // Import resolves names against this path's folder: a cut path would name another folder.
    if (std::strlen(path) >= sizeof builder.path) {
        AM_printMessage("ERROR: script path too long (%d characters): %s",
                        static_cast<int>(std::strlen(path)), path);
        return false;
    }
    std::ifstream in(pathOf(path), std::ios::binary);
    // The extra zero byte ends the text, even for an empty file; the size passed to runScript does
    // not count it.
    std::vector<char> text(static_cast<std::size_t>(size) + 1, 0);
    // A file that shrank after its size was taken gives a short read and fails here, so no partial
    // script runs.
    if (!in || !in.read(text.data(), static_cast<std::streamsize>(size))) {
        AM_printMessage("ERROR: cannot read script %s", path);
        return false;
    }
    // Has to be set before the run, because Import looks up its files against this path while the
    // script executes.
    AM_Script::boundedCopy(builder.path, sizeof builder.path, path);
    if (builder.runScript(256, kFrameSize, text.data(), static_cast<std::size_t>(size), progress) != 0) {
        AM_printMessage("TQM loader aborted with error");
        return false;
    }
    return true;
}

// Answers 0 when loaded, 1 for an empty path or missing file, 2 for a missing or unsupported
// extension or an unreadable WAV, 5 for a WAV under 32 samples and 9 for a failed script. Codes 5
// and 9 still fill the display text and path.
std::int32_t AM_WavLoader::loadWavetable(AM_Wavetable& record, AM_WavetableRef& ref, const char* path) {
    AM_printMessage("Wave path: '%s'", path ? path : "");
    // Cleared ahead of every return, so a failed load does not show the previous file's text.
    std::memset(record.displayText, 0, sizeof record.displayText);
    if (!path || !path[0]) return 1;
    const fs::path file = pathOf(path);
    std::error_code ec;
    if (!fs::exists(file, ec)) return 1;
    const std::string extension = file.extension().string();
    if (extension.empty()) return 2;

    std::int32_t code = 0;
    if (extension == ".tqm" || extension == ".TQM") {
        AM_printMessage("Loading tqm file %s", path);
        AM_WavLoader& builder = record.builder;
        // Hands the record's import depth to the builder before the script can import anything
        // itself.
        builder.importDepth = record.importDepth;
        const std::u8string fileName = file.filename().u8string();
        AM_Script::boundedCopy(builder.name, sizeof builder.name,
                               reinterpret_cast<const char*>(fileName.c_str()));
        if (loadScriptFile(builder, path, nullptr)) {
            record.data = builder.main;
            record.cycleLength = kFrameSize;
            record.frameCount = builder.frameCount;
            record.sampleCount = builder.frameCount * kFrameSize;
        } else {
            AM_printMessage("tqm_parseError message: %s", builder.info);
            code = 9;
        }
        // Copied after failure as well, since info then holds the parse error.
        AM_Script::boundedCopy(record.displayText, sizeof record.displayText, builder.info);
        record.path = file.wstring();
    } else if (extension == ".wav" || extension == ".WAV") {
        const std::int32_t w = cycleLengthFromName(path);
        if (!readWav(record.content, path)) return 2;
        const std::uint64_t n = record.content.buffer.frameCount;
        // With w = 2048, 5000 samples give 2 frames; the remaining 904 belong to no frame but stay
        // in sampleCount. A file of 600 samples becomes a single cycle of 600, and one of 20 is
        // refused with code 5.
        if (n > static_cast<std::uint64_t>(w)) {
            record.cycleLength = w;
            record.frameCount = static_cast<std::int32_t>(n / static_cast<std::uint64_t>(w));
        } else if (n < 32) {
            code = 5;
        } else {
            record.cycleLength = static_cast<std::int32_t>(n);
            record.frameCount = 1;
        }
        if (code == 0) {
            record.sampleCount = static_cast<std::int32_t>(n); // the reader caps data far below 2^31 samples
            record.data = record.content.buffer.channel(0);
        }
        AM_Script::boundedCopy(record.displayText, sizeof record.displayText, record.content.text);
        record.path = file.wstring();
    } else {
        return 2;
    }
    // After a failure the reference keeps the sizes it had before.
    if (code == 0) {
        ref.cycleLength = static_cast<std::uint32_t>(record.cycleLength);
        ref.frameCount = static_cast<std::uint32_t>(record.frameCount);
        ref.sampleCount = static_cast<std::uint32_t>(record.sampleCount);
    }
    return code;
}
