// The log sink: counts messages, finds the desktop log file on first use, formats into a stack
// line buffer and writes it out in chunks of at most 251 characters. On the audio thread the
// formatted text goes into a fixed ring instead, which the idle work writes out in order.
#include "foundation/AM_Log.h"

#include "foundation/AM_AudioThread.h"
#include "foundation/AM_FixedQueue.h"
#include "foundation/AM_LogControl.h"
#include "foundation/AM_NumberText.h"
#include "foundation/AM_STD_Number.h"
#include "foundation/AM_String.h"
#include "sdk/win32/DebugOutput.h"
#include "sdk/win32/UserFolders.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Named after the data folder: "Korvane.data" + ".log".
constexpr const char* kLogFileName = "Korvane.data.log";
constexpr const char* kLogFolderName = "tavr-log";
// The folder below the user's state folder that holds the log.
constexpr const char* kLogFolderParent = "Korvane";
// The first 100001 messages of a process are written.
constexpr int kMaxMessages = 100000;
// A chunk is emitted once the buffer holds more than this many characters.
constexpr int kChunkCharacters = 250;
constexpr int kLineBufferSize = 256;

// Process-wide sink state. The search runs under searchMutex so that two threads logging their
// first message at once open the file only once. Every use of the open stream (a write, a
// rotation, a close) holds streamMutex and takes the stream afresh under it, so no thread writes to
// a stream another has closed. The audio thread never takes either: its lines wait in the ring.
// Lock order: streamMutex before searchMutex.
std::atomic<int> messageCounter{0};
std::atomic<std::FILE*> logFile{nullptr};
std::atomic<bool> firstUse{true};
std::mutex searchMutex;
std::mutex streamMutex;
std::optional<std::filesystem::path> desktopOverride;

// The log file is bounded: past the cap, and at each process's first use, the file becomes
// "<name>.1", an older "<name>.1" becomes "<name>.2" and so on, up to kOlderLogs (the oldest goes),
// and a new file starts. So the log a user attaches survives the next start, a host's scan and its
// export tool. Called under streamMutex.
constexpr long kDefaultFileSizeCap = 4L << 20;
constexpr int kOlderLogs = 9;
std::atomic<long> fileSizeCap{kDefaultFileSizeCap};
std::filesystem::path logPath; // of the open file (under searchMutex)

std::filesystem::path olderLog(const std::filesystem::path& path, int n) {
    std::filesystem::path older = path;
    older += "." + std::to_string(n);
    return older;
}

// False when the file itself could not be moved aside.
bool shiftOlderLogs(const std::filesystem::path& path) {
    std::error_code ec;
    for (int n = kOlderLogs; n > 1; --n) {
        const std::filesystem::path from = olderLog(path, n - 1);
        if (std::filesystem::exists(from, ec)) std::filesystem::rename(from, olderLog(path, n), ec);
    }
    if (!std::filesystem::exists(path, ec)) return true;
    std::filesystem::rename(path, olderLog(path, 1), ec);
    return !ec;
}

void rotateIfFull(std::FILE* file) {
    if (std::ftell(file) <= fileSizeCap.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> lock(searchMutex);
    if (logFile.load() != file || logPath.empty()) return;
    std::FILE* fresh = shiftOlderLogs(logPath) ? std::fopen(logPath.c_str(), "w") : nullptr;
    if (fresh == nullptr) {
        // Nowhere to rotate to: the file starts again rather than grow.
        std::fflush(file);
        std::rewind(file);
        [[maybe_unused]] const int truncated = ::ftruncate(::fileno(file), 0);
        return;
    }
    logFile.store(fresh);
    std::fclose(file);
}

// Lines raised on the audio thread wait here, formatted, for the next drain. A line longer than
// the slot is cut; a line that finds the ring full is counted and reported by the next line that
// fits (or by the drain), so the file says where lines went missing.
constexpr std::size_t kRingLines = 256;
constexpr int kRingLineBytes = 512;
struct RingLine {
    std::int32_t droppedBefore = 0;
    std::int32_t length = 0;
    char text[kRingLineBytes] = {};
};
AM_FixedQueue<RingLine, kRingLines>& ring() {
    static AM_FixedQueue<RingLine, kRingLines> lines;
    return lines;
}
std::atomic<std::int32_t> ringDropped{0};
std::atomic<bool> draining{false};

// The text of one message raised on the audio thread, collected from the line buffer's chunks.
struct RingText {
    std::int32_t length = 0;
    char text[kRingLineBytes];
    void append(const char* chunk, int n) {
        const int room = kRingLineBytes - 1 - length;
        if (n > room) n = room;
        if (n > 0) std::memcpy(text + length, chunk, static_cast<std::size_t>(n));
        length += n > 0 ? n : 0;
    }
    void push() {
        const bool stored = ring().tryPushWith([this](RingLine& line) {
            line.droppedBefore = ringDropped.exchange(0, std::memory_order_acq_rel);
            line.length = length;
            std::memcpy(line.text, text, static_cast<std::size_t>(length));
            line.text[length] = 0;
        });
        if (!stored) ringDropped.fetch_add(1, std::memory_order_acq_rel);
    }
};

// The sink's own notes about the search go to standard error only when the user asked for it.
void searchNote(const char* format, const std::filesystem::path& path) {
    if (win32::debugOutputToStderr()) std::fprintf(stderr, format, path.c_str());
}

// On Linux the desktop log's place is the user's state folder: there the folder is created and
// the file opened, so a user has a log without preparing anything. A test's stand-in folder keeps
// the prepared-file rule (the file or a "tavr-log" folder must exist beforehand).
void searchLogFile() {
    AM_AudioThread::forbid("AM_vprintMessage log file search");
    std::lock_guard<std::mutex> lock(searchMutex);
    if (!firstUse.load() || logFile.load()) return;
    const char* requested = std::getenv("KORVANE_LOG");
    win32::setDebugOutputToStderr(requested != nullptr && std::strcmp(requested, "stderr") == 0);
    std::optional<std::filesystem::path> folder = desktopOverride;
    const bool createFile = !folder;
    if (createFile) {
        if (const auto state = win32::stateFolder()) {
            std::error_code ec;
            std::filesystem::create_directories(*state / kLogFolderParent, ec);
            if (!ec) folder = *state / kLogFolderParent;
        }
    }
    if (folder) {
        const std::filesystem::path path = *folder / kLogFileName;
        searchNote("log path:'%s'\n", path);
        std::FILE* probe = std::fopen(path.c_str(), "r");
        searchNote("checking deskTopFile at: %s\n", path);
        std::error_code ec;
        const bool inFolder = std::filesystem::is_directory(*folder / kLogFolderName, ec);
        if (probe || (createFile && !inFolder)) {
            if (probe) std::fclose(probe);
            logPath = path;
            shiftOlderLogs(path);
            logFile.store(std::fopen(path.c_str(), "w"));
            searchNote("deskTopFile found at: %s\n", path);
            if (!logFile.load()) searchNote("deskTopFile write protected%s\n", "");
        } else if (std::filesystem::exists(std::filesystem::symlink_status(*folder / kLogFolderName, ec))) {
            const std::filesystem::path insideFolder = *folder / kLogFolderName / kLogFileName;
            searchNote("log path:'%s'\n", insideFolder);
            logPath = insideFolder;
            shiftOlderLogs(insideFolder);
            logFile.store(std::fopen(insideFolder.c_str(), "w"));
            searchNote("no deskTopFile found%s\n", "");
        }
    }
    firstUse.store(false);
}

// The line buffer of one sink call. Never holds more than kLineBufferSize - 1 characters.
class LineBuffer {
public:
    // toFile: the message goes to the log file (while one is open when its text is written).
    explicit LineBuffer(bool toFile) : toFile_(toFile), mirror_(toFile && win32::debugOutputToStderr()) {}
    explicit LineBuffer(RingText* capture) : capture_(capture) {}

    // Literal text and %s/%S text: a line end or a full chunk emits the buffer.
    void addChecked(char c, bool literal) {
        if (length_ == kLineBufferSize - 1) emit(false); // filled by whole conversions
        text_[length_++] = c;
        if (c == '\n' || c == '\r' || length_ > kChunkCharacters) emit(literal);
    }

    // Other conversions append whole. A text that would not fit emits the buffer first
    // (every conversion text is far shorter than the buffer).
    void addWhole(const char* text, int n) {
        if (n > kLineBufferSize - 1) n = kLineBufferSize - 1;
        if (length_ + n > kLineBufferSize - 1) emit(false);
        std::memcpy(text_ + length_, text, static_cast<std::size_t>(n));
        length_ += n;
    }
    void addWhole(const char* text) { addWhole(text, static_cast<int>(std::strlen(text))); }

    void finish() {
        text_[length_] = 0;
        if (capture_) {
            capture_->append(text_, length_);
            capture_->push();
        } else if (!toFile_ || !writeToFile(true)) {
            if (length_ > 0) win32::outputDebugString(text_);
            win32::outputDebugString("\n");
        } else if (mirror_) {
            if (length_ > 0) win32::outputDebugString(text_);
            if (lastWritten_ != 0 && lastWritten_ != '\n') win32::outputDebugString("\n");
        }
        length_ = 0;
    }

private:
    void emit(bool flush) {
        text_[length_] = 0;
        if (capture_) {
            capture_->append(text_, length_);
        } else if (!toFile_ || !writeToFile(false, flush)) {
            win32::outputDebugString(text_);
        } else if (mirror_) {
            win32::outputDebugString(text_);
        }
        length_ = 0;
    }

    // Writes the buffer to the open log file; false when none is open (closed since the message
    // began, too). last: the message's end, which ends its line and may rotate the file.
    bool writeToFile(bool last, bool flush = true) {
        AM_AudioThread::forbid("AM_vprintMessage file write");
        std::lock_guard<std::mutex> lock(streamMutex);
        std::FILE* file = logFile.load();
        if (file == nullptr) return false;
        std::fputs(text_, file);
        if (length_ > 0) lastWritten_ = text_[length_ - 1];
        // Judged on what the whole message wrote, so that one ending exactly at a chunk boundary
        // still ends its line.
        if (last && lastWritten_ != 0 && lastWritten_ != '\n') std::fputs("\n", file);
        if (flush) std::fflush(file);
        if (last) rotateIfFull(file);
        return true;
    }

    bool toFile_ = false;
    bool mirror_ = false; // also to standard error (KORVANE_LOG=stderr)
    RingText* capture_ = nullptr;
    char text_[kLineBufferSize];
    int length_ = 0;
    char lastWritten_ = 0; // the last character this message sent to the file, 0 before any
};

// The float test of f, .Nf and v: "inf" and "NaN" replace the value, anything else is printed.
void addTestedDouble(LineBuffer& line, double value, int decimals, const char* checkName) {
    const int kind = AM_STD::testFloat(static_cast<float>(value), checkName);
    if (kind == 1) {
        line.addWhole("inf");
    } else if (kind == 2) {
        line.addWhole("NaN");
    } else {
        char number[AM_STD::kDoubleTextSize];
        line.addWhole(number, AM_STD::doubleToText(number, value, decimals));
    }
}

// Writes an already formatted text the way a message of that literal text is written.
void writeText(const char* text) {
    if (firstUse.load() && !logFile.load()) searchLogFile();
    LineBuffer line(logFile.load() != nullptr);
    while (*text)
        line.addChecked(*text++, true);
    line.finish();
}

void writeDropped(std::int32_t dropped) {
    char text[64];
    char number[AM_STD::kConversionTextSize];
    const int n = AM_STD::integerConversionText(number, 'd', dropped);
    std::memcpy(text, "... ", 4);
    std::memcpy(text + 4, number, static_cast<std::size_t>(n));
    std::memcpy(text + 4 + n, " lines dropped", 15);
    messageCounter.fetch_add(1, std::memory_order_relaxed);
    writeText(text);
}

// A line from the audio thread that repeats the one written before it is counted instead (it does
// not count towards the cap either); the count is written before the next other line, and at
// least every kRepeatReport while the repetition lasts. The drainer's alone.
constexpr auto kRepeatReport = std::chrono::seconds(10);
struct Repeats {
    RingLine last; // length -1: nothing to compare with
    std::int64_t count = 0;
    std::chrono::steady_clock::time_point since;
    Repeats() { last.length = -1; }
};
Repeats& repeats() {
    static Repeats r;
    return r;
}

void writeRepeats(Repeats& r) {
    if (r.count <= 0) return;
    char text[96];
    std::snprintf(text, sizeof text, "... the line above %lld more times", static_cast<long long>(r.count));
    r.count = 0;
    messageCounter.fetch_add(1, std::memory_order_relaxed);
    writeText(text);
}

void drainLine(const RingLine& line) {
    Repeats& r = repeats();
    if (line.droppedBefore == 0 && line.length == r.last.length &&
        std::memcmp(line.text, r.last.text, static_cast<std::size_t>(line.length)) == 0) {
        const auto now = std::chrono::steady_clock::now();
        if (r.count++ == 0) r.since = now;
        messageCounter.fetch_sub(1, std::memory_order_relaxed);
        if (now - r.since >= kRepeatReport) writeRepeats(r);
        return;
    }
    writeRepeats(r);
    if (line.droppedBefore > 0) writeDropped(line.droppedBefore);
    writeText(line.text);
    r.last.length = line.length;
    std::memcpy(r.last.text, line.text, static_cast<std::size_t>(line.length) + 1);
}

// One drainer at a time; a thread that finds the ring being drained leaves it to the other.
// settle: another line follows, so a pending count is written and the comparison starts afresh.
void drainRing(bool settle = false) {
    if (AM_AudioThread::isCurrent() || draining.exchange(true, std::memory_order_acquire)) return;
    while (ring().tryPopWith(&drainLine)) {
    }
    if (const std::int32_t dropped = ringDropped.exchange(0, std::memory_order_acq_rel); dropped > 0) {
        writeRepeats(repeats());
        writeDropped(dropped);
        repeats().last.length = -1;
    }
    if (settle) {
        writeRepeats(repeats());
        repeats().last.length = -1;
    }
    draining.store(false, std::memory_order_release);
}

} // namespace

void AM_flushAudioThreadLog() {
    drainRing();
}

void AM_vprintMessage(const char* format, AM_ArgList& list) {
    if (messageCounter.load(std::memory_order_relaxed) > kMaxMessages) return;
    messageCounter.fetch_add(1, std::memory_order_relaxed);
    const bool audio = AM_AudioThread::isCurrent();
    if (!audio) {
        // Lines the audio thread raised earlier come first, and the count of a repeated one.
        drainRing(true);
        if (firstUse.load() && !logFile.load()) searchLogFile();
    }
    if (!format) return;

    RingText captured;
    LineBuffer line = audio ? LineBuffer(&captured) : LineBuffer(logFile.load() != nullptr);
    char number[AM_STD::kConversionTextSize];
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            line.addChecked(*p++, true);
            continue;
        }
        const char code = p[1];
        if (code == 0) break;
        if (AM_STD::isIntegerCode(code)) {
            line.addWhole(number, AM_STD::integerConversionText(number, code, list.getNextInt()));
            p += 2;
            continue;
        }
        switch (code) {
        case '%':
            line.addWhole("%");
            p += 2;
            break;
        case 's': {
            const auto* text = static_cast<const char*>(list.getNextPtr());
            if (!text) text = "NULL";
            while (*text)
                line.addChecked(*text++, false);
            p += 2;
            break;
        }
        case 'S': {
            const auto* string = static_cast<const AM_String*>(list.getNextPtr());
            const std::string converted = string ? string->ansiText() : std::string("NULL");
            for (char c : converted)
                line.addChecked(c, false);
            p += 2;
            break;
        }
        case 'f':
            addTestedDouble(line, list.getNextDouble(), 2, "printfdouble");
            p += 2;
            break;
        case '.': {
            int decimals = 0;
            const char* next = nullptr;
            if (AM_STD::parsePrecision(p + 2, decimals, next)) {
                addTestedDouble(line, list.getNextDouble(), decimals, "printfdouble");
            } else if (!audio) {
                std::fputs("format mismatch error\n", stdout);
            }
            p = next;
            break;
        }
        case 'v': {
            const auto* values = static_cast<const float*>(list.getNextPtr());
            if (!values) {
                line.addWhole("NULL");
            } else {
                for (int i = 0; i < 4; ++i) {
                    if (i) line.addWhole(" ");
                    addTestedDouble(line, values[i], 2, "logging");
                }
            }
            p += 2;
            break;
        }
        case 'R':
            line.addWhole(list.getNextPtr() ? "[, , , ]" : "[NULL]");
            p += 2;
            break;
        default:
            ++p; // the '%' is dropped
            break;
        }
    }
    line.finish();
}

void AM_printMessage1i(const char* format, const int* value) {
    if (value)
        AM_printMessage(format, *value);
    else
        AM_printMessage(format);
}

void AM_assertFailed(const char* text) {
    // Logged as an argument, so that a '%' in a condition text is printed, not read as a conversion.
    AM_printMessage("%s", text);
    throw text;
}

namespace AM_STD {

int testFloat(float value, const char* checkName) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint32_t exponent = (bits >> 23) & 0xFF;
    const std::uint32_t mantissa = bits & 0x7FFFFF;
    if (exponent == 0xFF && mantissa != 0) {
        if (checkName) AM_printMessage("test_Float NaN at check %s", checkName);
        return 2;
    }
    if (exponent == 0xFF) {
        if (checkName) AM_printMessage("test_Float infinity at check %s", checkName);
        return 1;
    }
    if (exponent == 0 && mantissa != 0) AM_printMessage("test_Float denormal at check %s", checkName);
    if (std::fabs(value) > 100000.0f) {
        if (checkName) {
            char text[128];
            AM_NumberText::format(text, sizeof text, "%f - %s", static_cast<double>(value), checkName);
            AM_printMessage("test_Float BIGZAHL at %s", text);
        }
        return 3;
    }
    return 0;
}

} // namespace AM_STD

namespace AM_LogControl {

void reset(std::optional<std::filesystem::path> desktop) {
    // Lines still waiting from an earlier user of the sink are not this one's. The ring and the
    // repeat count belong to the drainer, so the reset waits to be the drainer.
    while (draining.exchange(true, std::memory_order_acquire))
        std::this_thread::yield();
    RingLine discarded;
    while (ring().tryPop(discarded)) {
    }
    ringDropped.store(0);
    repeats() = Repeats();
    std::lock_guard<std::mutex> stream(streamMutex);
    std::lock_guard<std::mutex> lock(searchMutex);
    if (std::FILE* file = logFile.exchange(nullptr)) std::fclose(file);
    logPath.clear();
    fileSizeCap.store(kDefaultFileSizeCap);
    messageCounter.store(0);
    firstUse.store(true);
    desktopOverride = std::move(desktop);
    draining.store(false, std::memory_order_release);
}

void useDebuggerOutputOnly() {
    std::lock_guard<std::mutex> stream(streamMutex);
    std::lock_guard<std::mutex> lock(searchMutex);
    if (std::FILE* file = logFile.exchange(nullptr)) std::fclose(file);
    firstUse.store(false);
}

void setMessageCount(int count) {
    messageCounter.store(count);
}

void setFileSizeCap(long bytes) {
    fileSizeCap.store(bytes);
}

int messageCount() {
    return messageCounter.load();
}

} // namespace AM_LogControl
