/*
 * Feeds short texts to AM_TextReader and compares the lines it returns, with and without comment
 * skipping. The reader keeps its position between calls, so readAll can call readLine until the
 * text is used up. lineNumber is checked afterwards, as it also counts line ends hidden in
 * comments.
 */
#include "foundation/AM_TextReader.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
std::vector<std::string> readAll(AM_TextReader& reader, std::size_t size = 64) {
    std::vector<std::string> lines;
    std::vector<char> buffer(size);
    // The result is the stored length plus one for the NUL: an empty line gives 1, and only the
    // end gives 0.
    while (int n = reader.readLine(buffer.data(), buffer.size())) {
        EXPECT_EQ(static_cast<std::size_t>(n), std::string(buffer.data()).size() + 1);
        lines.emplace_back(buffer.data());
    }
    return lines;
}
} // namespace

TEST(AM_TextReader, SkipsCommentsAndLeadingBlanks) {
    AM_TextReader reader("x = 1 // note\n/* a */ y", true);
    EXPECT_EQ(readAll(reader), (std::vector<std::string>{"x = 1 ", "", "y"}));
    EXPECT_EQ(reader.lineNumber, 3);
}

TEST(AM_TextReader, BlockCommentsCountTheirLines) {
    AM_TextReader reader("a\n/* one\ntwo\n*/\tb\n/**/c */d", true);
    // "/**/" does not end the comment: its search starts one character after the "/*".
    EXPECT_EQ(readAll(reader), (std::vector<std::string>{"a", "", "b", "", "d"}));
    // Five lines came back, and the first comment hid two more line ends: 5 + 2 = 7.
    EXPECT_EQ(reader.lineNumber, 7);
}

TEST(AM_TextReader, KeepsEverythingWithoutCommentSkipping) {
    AM_TextReader reader("  a // b\r\nc", false);
    // CR LF: the CR ends the line, the LF gives an empty one.
    EXPECT_EQ(readAll(reader), (std::vector<std::string>{"  a // b", "", "c"}));
}

TEST(AM_TextReader, LongLinesAreReadWholeButCut) {
    AM_TextReader reader("abcdefgh\nij", false);
    // Size 4 leaves room for three characters and the NUL.
    EXPECT_EQ(readAll(reader, 4), (std::vector<std::string>{"abc", "ij"}));
}
