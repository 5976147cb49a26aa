// GUI script lines as the layout files hold them: tokens, quotes, comments, the byte and token
// limits, and attributes read by row.
#include "gui/AM_ScriptLine.h"

#include "support/LogCapture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace scriptlinetest {

// Splits one script line and returns its tokens as strings, which stay valid when a local line
// goes away. The optional position is read and written back, so repeated calls walk through a
// script line by line. Passing a line of one's own keeps the parsed result, whose pair count,
// attributes and number arrays the tests then read. The line is reset before each split, so a
// reused one starts empty.
std::vector<std::string> tokensOf(const std::string& text, std::size_t* position = nullptr,
                                  AM_ScriptLine* into = nullptr) {
    AM_ScriptLine local;
    AM_ScriptLine& line = into ? *into : local;
    line.reset();
    std::size_t at = position ? *position : 0;
    line.split(at, text.data(), text.size());
    if (position) *position = at;
    std::vector<std::string> out;
    // The pair count is one less than the token count, so a blank line and a line of one word both
    // give 0. The first token's text tells them apart.
    if (line.getPairCount() == 0 && line.token(0)[0] == '\0') return out;
    for (int i = 0; i < line.getTokenCount(); ++i)
        out.emplace_back(line.token(i));
    return out;
}

using Tokens = std::vector<std::string>;

TEST(AM_ScriptLine, SplitsTokensByTheLineRules) {
    struct Case {
        const char* what;
        std::string text;
        Tokens tokens;
    };
    // '=' separates like a blank, so after the first word names and values simply alternate. A
    // dropped empty value therefore moves the rest up: in "X name='' id='3'" the word id lands at
    // index 2, where the value of name would be.
    const Case cases[] = {
        {"property line",
         "PROPERTY control='MsgPane' name='colours' id='0' value='defaultBackground'",
         {"PROPERTY", "control", "MsgPane", "name", "colours", "id", "0", "value", "defaultBackground"}},
        {"blank inside quotes kept",
         "CONTROL type='Button On-Off' name='link'",
         {"CONTROL", "type", "Button On-Off", "name", "link"}},
        {"tab and = inside quotes become blanks", "X a='p\tq=r'", {"X", "a", "p q r"}},
        {"leading separators skipped", " \t= X a='b'", {"X", "a", "b"}},
        {"runs of separators add nothing", "X   a =  'b'", {"X", "a", "b"}},
        {"quotes neither start nor end tokens", "X ab'cd'ef", {"X", "abcdef"}},
        {"empty quoted value gives no token", "X name='' id='3'", {"X", "name", "id", "3"}},
        {"// cuts the line", "X a='b' // comment c='d'", {"X", "a", "b"}},
        {"// cuts inside quotes", "X url='http://host' b='c'", {"X", "url", "http:"}},
        {"single slash is stored", "X path='a/b'", {"X", "path", "a/b"}},
        {"block comment skipped", "X /* a='b' */ c='d'", {"X", "c", "d"}},
        {"block comment over UTF-8 bytes", "X /* K\xc3\xb6rper \xe2\x82\xac */c='d'", {"X", "c", "d"}},
        {"unclosed block comment ends the line", "X a='b' /* c='d'", {"X", "a", "b"}},
        {"empty line", "", {}},
        {"comment only", "// nothing", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tokensOf(c.text), c.tokens) << c.what;
}

TEST(AM_ScriptLine, LeavesThePositionAfterTheLineAndCommentsSpanLines) {
    const std::string script = "A x='1'\nB y='2' /* over\nlines */ z='3'\r\nC";
    std::size_t at = 0;
    EXPECT_EQ(tokensOf(script, &at), (Tokens{"A", "x", "1"}));
    // The first line has 7 characters and its line end is at index 7, so the next line starts at
    // 8.
    EXPECT_EQ(at, 8u);
    // The line end inside the comment does not end the line, so z still belongs to B.
    EXPECT_EQ(tokensOf(script, &at), (Tokens{"B", "y", "2", "z", "3"}));
    EXPECT_EQ(script[at], '\n'); // the CR ended the line
    // CR and LF each end a line, so a CRLF pair yields an extra empty line that a reader must pass
    // over.
    EXPECT_EQ(tokensOf(script, &at), Tokens{});
    EXPECT_EQ(tokensOf(script, &at), Tokens{"C"});
    EXPECT_EQ(at, script.size());

    // The end index bounds the line even without a line end; a NUL ends it too.
    const char bounded[] = "ABCDEF";
    AM_ScriptLine line;
    std::size_t p = 0;
    line.split(p, bounded, 3);
    EXPECT_STREQ(line.token(0), "ABC");
    EXPECT_EQ(p, 3u);
    const char withNul[] = "A b\0C";
    p = 0;
    line.reset();
    // sizeof counts the closing NUL as well, so minus 1 gives 5 characters. The NUL at index 3
    // ends the line, and the position moves past it to 4.
    line.split(p, withNul, sizeof withNul - 1);
    EXPECT_EQ(line.getPairCount(), 1);
    EXPECT_EQ(p, 4u);
    // An unclosed comment leaves the position at the end of the text.
    const std::string open = "X /* never closed";
    p = 0;
    line.reset();
    line.split(p, open.data(), open.size());
    EXPECT_EQ(p, open.size());
}

TEST(AM_ScriptLine, CutsOverlongLinesAtTheTokenTextAndTheTokenList) {
    AM_ScriptLine line;
    // 1100 bytes in one token: 1023 are kept.
    Tokens t = tokensOf("X " + std::string(1100, 'a'), nullptr, &line);
    ASSERT_EQ(t.size(), 2u);
    // The NUL after each token counts against the limit too: 1023 - 2 leaves 1021 of the 1100
    // letters.
    EXPECT_EQ(t[1].size(), 1023u - 2u); // "X" and its NUL come first

    // 40 tokens: 32 are kept, the rest of the line is consumed and dropped, logged once.
    ktest::LogCapture log;
    std::string many;
    for (int i = 0; i < 40; ++i)
        many += "t" + std::to_string(i) + " ";
    many += "\nNEXT";
    std::size_t at = 0;
    t = tokensOf(many, &at, &line);
    ASSERT_EQ(t.size(), 32u);
    EXPECT_EQ(t.back(), "t31");
    EXPECT_EQ(line.getPairCount(), 31);
    EXPECT_EQ(log.count("more than 32 tokens"), 1);
    // The position went past the dropped tokens to the next line, so t32 to t39 do not turn up as
    // a line of their own.
    EXPECT_EQ(tokensOf(many, &at, &line), Tokens{"NEXT"});
}

TEST(AM_ScriptLine, AttributesByRow) {
    AM_ScriptLine line;
    // Called only to fill line; the returned tokens are not needed.
    tokensOf("CONTROL type='Pane' name='MsgPane' bounds='0.00 0.00 600.00 400.00' parent='root' "
             "layerMask='ffffffff'",
             nullptr, &line);
    int count = -1;
    // The number is a row of the attribute table, not a place on the line. The call returns the
    // value's text, sets count to the number of values, and leaves numbers in the array for the
    // row's type.
    EXPECT_STREQ(line.getAttribute(0, count), "Pane");
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(line.getAttribute(2, count), "0.00 0.00 600.00 400.00");
    // An assertion, since the numbers read next are there only if all four were parsed.
    ASSERT_EQ(count, 4);
    EXPECT_FLOAT_EQ(line.floats()[2], 600.0f);
    EXPECT_FLOAT_EQ(line.floats()[3], 400.0f);
    EXPECT_NE(line.getAttribute(5, count), nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(line.hexValues()[0], 0xffffffffu);
    EXPECT_EQ(line.getAttribute(6, count), nullptr); // no prototype on the line
    EXPECT_EQ(count, 0);
    // Rows run from 0 to 49, so -1 and 50 lie just outside on either side and give null.
    EXPECT_EQ(line.getAttribute(-1, count), nullptr);
    EXPECT_EQ(line.getAttribute(50, count), nullptr);

    tokensOf("PROPERTY control='MsgPane' name='colours' id='0' value='defaultBackground'", nullptr, &line);
    EXPECT_EQ(line.getPairCount(), 8);
    EXPECT_STREQ(line.getAttribute(11, count), "MsgPane");
    EXPECT_STREQ(line.getAttribute(13, count), "0");
    EXPECT_EQ(count, 1);
    EXPECT_EQ(line.integers()[0], 0);

    // The float lists: a leading blank, single digits, and more than 16 numbers.
    struct Case {
        const char* text;
        int count;
        float last;
    };
    // A leading blank adds no number, and the list stops at 16: the last case holds 18 numbers,
    // and 17 and 18 are dropped.
    for (const Case& c : {Case{"CURSOR size=' 1.5 2'", 2, 2.0f}, Case{"CURSOR size='1.5 2'", 2, 2.0f},
                          Case{"CURSOR size='7'", 1, 7.0f},
                          Case{"CURSOR size='1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18'", 16, 16.0f}}) {
        tokensOf(c.text, nullptr, &line);
        line.getAttribute(49, count);
        EXPECT_EQ(count, c.count) << c.text;
        EXPECT_FLOAT_EQ(line.floats()[count - 1], c.last) << c.text;
    }

    // An empty quoted value: the next word takes its place.
    tokensOf("GRAPHIC name='' path='3'", nullptr, &line);
    // The value is simply the token after the name, and the empty one was never stored.
    EXPECT_STREQ(line.getAttribute(7, count), "path");
    // A name as the last token has no value.
    tokensOf("THEME name", nullptr, &line);
    EXPECT_EQ(line.getAttribute(41, count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST(AM_ScriptLine, TheTableHasFiftyRowsAndNoUnsignedRow) {
    // Rows are asked for by number, as in getAttribute(5) for layerMask, so inserting or moving a
    // row would make such calls read another attribute. These spot checks pin some of the
    // positions, down to the last row, 49.
    EXPECT_STREQ(AM_ScriptLine::kAttributes[5].name, "layerMask");
    EXPECT_EQ(AM_ScriptLine::kAttributes[5].type, AM_ScriptLine::kHex);
    EXPECT_STREQ(AM_ScriptLine::kAttributes[37].name, "valuestring");
    EXPECT_STREQ(AM_ScriptLine::kAttributes[44].name, "id");
    EXPECT_EQ(AM_ScriptLine::kAttributes[44].type, AM_ScriptLine::kInteger);
    EXPECT_STREQ(AM_ScriptLine::kAttributes[49].name, "size");
    for (const auto& row : AM_ScriptLine::kAttributes)
        EXPECT_NE(row.type, AM_ScriptLine::kUnsigned) << row.name;
}

} // namespace scriptlinetest
