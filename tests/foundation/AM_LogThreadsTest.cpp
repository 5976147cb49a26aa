// The log's stream is closed and swapped for another while other threads (a database scan, the
// editor) log: no line may go to a stream another thread has closed, and every line arrives
// once and whole. Run under ThreadSanitizer too.
#include "foundation/AM_Log.h"
#include "foundation/AM_LogControl.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kLogName = "Korvane.data.log";
constexpr int kWriters = 2;
constexpr int kLinesPerWriter = 3000;

std::string writerLine(int which, int line) {
    return "writer " + std::to_string(which) + " line " + std::to_string(line) + " of the scan";
}

// Counts each writer line of text by "writer/line"; anything else but a swap note is torn.
void countLines(const std::string& text, std::map<std::string, int>& seen, std::string& torn) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        int which = 0, number = 0;
        if (std::sscanf(line.c_str(), "writer %d line %d", &which, &number) == 2 &&
            line == writerLine(which, number))
            ++seen[std::to_string(which) + "/" + std::to_string(number)];
        else if (std::sscanf(line.c_str(), "swap %d", &number) != 1 ||
                 line != "swap " + std::to_string(number))
            torn += "[" + line + "]";
    }
}

} // namespace

TEST(AM_LogThreads, EveryLineArrivesOnceAndWholeWhileTheStreamIsClosedAndSwapped) {
    ktest::LogCapture log;
    ktest::TempDir folders;
    std::atomic<int> running{kWriters};
    auto writer = [&running](int which) {
        for (int i = 0; i < kLinesPerWriter; ++i)
            AM_printMessage("writer %d line %d of the scan", which, i);
        running.fetch_sub(1);
    };
    std::vector<std::thread> writers;
    for (int w = 1; w <= kWriters; ++w)
        writers.emplace_back(writer, w);
    // Each round opens a file of its own (so nothing is truncated), then leaves the file for the
    // debugger output.
    int rounds = 0;
    for (; running.load() > 0 || rounds < 20; ++rounds) {
        const fs::path folder = folders.path() / std::to_string(rounds);
        fs::create_directories(folder);
        ktest::writeFile(folder / kLogName, "");
        AM_LogControl::reset(folder);
        AM_printMessage("swap %d", rounds);
        AM_LogControl::useDebuggerOutputOnly();
    }
    for (auto& t : writers)
        t.join();

    std::map<std::string, int> seen;
    std::string torn;
    for (int r = 0; r < rounds; ++r)
        countLines(ktest::readFile(folders.path() / std::to_string(r) / kLogName), seen, torn);
    // The debugger output gets a line and its line end as two texts.
    for (const std::string& part : log.parts())
        if (part != "\n") countLines(part + "\n", seen, torn);
    EXPECT_EQ(torn, "");
    std::string wrong;
    for (int w = 1; w <= kWriters; ++w)
        for (int i = 0; i < kLinesPerWriter; ++i) {
            const std::string key = std::to_string(w) + "/" + std::to_string(i);
            if (seen[key] != 1) wrong += " " + key + "x" + std::to_string(seen[key]);
        }
    EXPECT_EQ(wrong, "") << "lines lost or doubled over " << rounds << " rounds";

    // The sink is whole afterwards: a reset opens the file afresh and the next line reaches it.
    AM_LogControl::reset(log.desktop());
    ktest::writeFile(log.desktop() / kLogName, "");
    AM_printMessage("after %d rounds", rounds);
    EXPECT_EQ(ktest::readFile(log.desktop() / kLogName), "after " + std::to_string(rounds) + " rounds\n");
}
