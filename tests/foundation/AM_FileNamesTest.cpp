/*
 * Checks which file names are legal and how a free name is found in a folder. The search tests
 * first write files into a temporary folder, since what exists there decides the answer. One
 * search counts up a number at the end of the name, the other asks a callback for numbered
 * candidates; failures show up in the captured log.
 */
#include "foundation/AM_FileNames.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;

TEST(AM_FileNames, ForbiddenCharacters) {
    EXPECT_FALSE(AM_STD::isValidFileName("a=b"));
    EXPECT_TRUE(AM_STD::isValidFileName("Lead (soft) #2.vkp"));
    for (char c : std::string("\"%*/:<=>?\\|"))
        EXPECT_FALSE(AM_STD::isValidFileName(std::string("x") + c)) << c;
    // Each bad character turns into one space and the space already there stays, hence two spaces
    // after "What".
    EXPECT_EQ(AM_STD::sanitizeFileName("What? a/b"), "What  a b");
}

TEST(AM_FileNames, MakeFilePathAddsThePoint) {
    EXPECT_EQ(AM_STD::makeFilePath("/f", "Lead", "vkp"), fs::path("/f/Lead.vkp"));
    EXPECT_EQ(AM_STD::makeFilePath("/f", "Lead", ".vkp"), fs::path("/f/Lead.vkp"));
}

TEST(AM_FileNames, NextNumberedPath) {
    ktest::TempDir dir;
    const auto next = [&](const char* name, std::size_t max = static_cast<std::size_t>(-1)) {
        return AM_STD::nextNumberedPath(dir.path(), name, max, ".vkp").filename().string();
    };
    ktest::writeFile(dir / "Lead.vkp", "");
    EXPECT_EQ(next("Lead"), "Lead 2.vkp");
    ktest::writeFile(dir / "Lead 2.vkp", "");
    EXPECT_EQ(next("Lead"), "Lead 3.vkp");
    // The digits keep their width, so 07 is followed by 08. "Pad 7" is a different name, still
    // free, and comes back unchanged.
    ktest::writeFile(dir / "Pad 07.vkp", "");
    EXPECT_EQ(next("Pad 07"), "Pad 08.vkp");
    EXPECT_EQ(next("Pad 7"), "Pad 7.vkp");
    // The limit includes the extension: "Bras2.vkp" has nine bytes. A name that is too long is cut
    // and numbered although no such file exists.
    EXPECT_EQ(next("Brass Section", 10), "Bras2.vkp");
    EXPECT_EQ(next("Bäss", 8), "B2.vkp"); // never cuts inside a character
}

TEST(AM_FileNames, NextNumberedPathWithAnUnconvertibleNumber) {
    ktest::LogCapture log;
    ktest::TempDir dir;
    // Eleven nines do not fit a 32-bit int, so the digits are kept as plain text and a 2 is put
    // behind them.
    EXPECT_EQ(AM_STD::nextNumberedPath(dir.path(), "Pad 99999999999", static_cast<std::size_t>(-1), ".vkp")
                  .filename(),
              "Pad 999999999992.vkp");
    EXPECT_EQ(log.joined().rfind("Can't convert countStr for string 'Pad ':", 0), 0u) << log.joined();
}

TEST(AM_FileNames, UniquePath) {
    ktest::TempDir dir;
    const auto numbered = [](int i) { return fmt::format("Take {}.wav", i); };
    // The plain name is tried before the numbered ones; once it and "Take 1.wav" are taken, the
    // answer is "Take 2.wav".
    EXPECT_EQ(AM_STD::uniquePath(dir.path(), "Take.wav", numbered), dir / "Take.wav");
    ktest::writeFile(dir / "Take.wav", "");
    ktest::writeFile(dir / "Take 1.wav", "");
    EXPECT_EQ(AM_STD::uniquePath(dir.path(), "Take.wav", numbered), dir / "Take 2.wav");
}

TEST(AM_FileNames, UniquePathLogsAndAnswersNothingOnError) {
    ktest::LogCapture log;
    ktest::TempDir dir;
    ktest::writeFile(dir / "x", "");
    // Every name exists: the search gives up after 9998 numbers.
    const auto always = [](int) { return std::string("x"); };
    EXPECT_EQ(AM_STD::uniquePath(dir.path(), "x", always), std::nullopt);
    EXPECT_EQ(log.joined(), fmt::format("ERROR[AM_STD::uniquePath({},x)]: too many files '{}'\n",
                                        dir.path().string(), (dir / "x").string()));
    log.clear();
    // An exception from the callback must not reach the caller: it ends as a log line and an empty
    // result.
    const auto failing = [](int) -> std::string { throw std::runtime_error("maker failed"); };
    EXPECT_EQ(AM_STD::uniquePath(dir.path(), "x", failing), std::nullopt);
    EXPECT_EQ(log.joined(),
              fmt::format("ERROR[AM_STD::uniquePath({},x)]: maker failed\n", dir.path().string()));
}
