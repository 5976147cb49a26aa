// Text made safe for SQL literals and patterns, the search tokenizer and regular-expression splitting.
#include "presetdb/AM_SearchTokens.h"
#include "presetdb/AM_SplitByRegex.h"
#include "presetdb/AM_Sqlite.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Tokens = std::vector<std::string>;

TEST(AM_SqliteText, EscapesQuotesLikeAndGlobPatterns) {
    EXPECT_EQ(AM_Sqlite::escapeQuotes("it's 'x'"), "it''s ''x''");
    // An apostrophe gets both treatments: doubled for the SQL literal and preceded by a backslash
    // for the pattern. SQL reads \'' as \', and LIKE then reads that as a plain apostrophe.
    EXPECT_EQ(AM_Sqlite::escapeLike("50%_a'b"), "50\\%\\_a\\''b");
    // The backslash is the escape character itself, so a literal one has to be doubled.
    EXPECT_EQ(AM_Sqlite::escapeLike("C:\\x"), "C:\\\\x");
    // GLOB has no escape character. Each special character is wrapped in a set of its own instead,
    // so [ becomes [[] and ] becomes []].
    EXPECT_EQ(AM_Sqlite::escapeGlob("Pads [old]"), "Pads [[]old[]]");
    EXPECT_EQ(AM_Sqlite::escapeGlob("A*?'"), "A[*][?]''");
    EXPECT_EQ(AM_Sqlite::escapeGlob(""), "");
}

// The patterns as SQLite itself reads them: a folder and everything below it, nothing beside it.
TEST(AM_SqliteText, GlobPatternMatchesOnlyTheFolderItNames) {
    const auto db = AM_Sqlite::open(":memory:");
    AM_Sqlite::exec(db, "CREATE TABLE p(path TEXT);");
    AM_Sqlite::Statement insert(db, "INSERT INTO p VALUES(?);");
    // Folders with a special character stand beside names that the raw character could match: A*
    // beside AB, X[1] beside X1, Q? beside Qr.
    for (const char* path :
         {"A*\\x", "A*\\x\\y", "AB\\y", "Ab", "X[1]\\s", "X1\\s", "Q?\\a", "Qr\\a", "It's\\b"}) {
        insert.bindText(1, path);
        insert.run();
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        insert.reset();
    }
    // For A* the pattern becomes A[*]\*. The first star is literal, the last is a wildcard that
    // also crosses backslashes, so deeper levels count too.
    const auto countBelow = [&](const std::string& folder) {
        const std::string sql =
            "SELECT count(*) FROM p WHERE path GLOB '" + AM_Sqlite::escapeGlob(folder) + "\\*';";
        return AM_Sqlite::queryInt(db, sql.c_str());
    };
    // Counts A*\x and A*\x\y. Unescaped, the star would take in AB\y as well and give 3.
    EXPECT_EQ(countBelow("A*"), 2);
    EXPECT_EQ(countBelow("X[1]"), 1);
    EXPECT_EQ(countBelow("Q?"), 1);
    EXPECT_EQ(countBelow("It's"), 1);
    // LIKE has no escape character unless the query names one, so the ESCAPE clause must go with
    // escapeLike. The % is added after escaping to remain a wildcard.
    const std::string like =
        "SELECT count(*) FROM p WHERE path LIKE '" + AM_Sqlite::escapeLike("It's\\") + "%' ESCAPE '\\';";
    EXPECT_EQ(AM_Sqlite::queryInt(db, like.c_str()), 1);
}

TEST(AM_SearchTokens, SplitsWordsPhrasesAndParentheses) {
    EXPECT_EQ(AM_Presets::splitSearchTokens("bass \"warm pad\" (a OR b)"),
              (Tokens{"bass", "\"warm pad\"", "(", "a", "OR", "b", ")"}));
    EXPECT_EQ(AM_Presets::splitSearchTokens(""), Tokens{});
    EXPECT_EQ(AM_Presets::splitSearchTokens("  lead   pluck "), (Tokens{"lead", "pluck"}));
    // Inside quotes, parentheses and colons lose their meaning, and the quotes stay part of the
    // token.
    EXPECT_EQ(AM_Presets::splitSearchTokens("\"(not) a: group\""), (Tokens{"\"(not) a: group\""}));
    EXPECT_EQ(AM_Presets::splitSearchTokens("((a))"), (Tokens{"(", "(", "a", ")", ")"}));
}

TEST(AM_SearchTokens, FieldTokensNeedTheirValueDirectlyAfterThem) {
    struct Case {
        const char* text;
        Tokens tokens;
    };
    // A field followed by a space or by the end is dropped alone, so "author: Smith" still yields
    // Smith. A field followed by another separator or a parenthesis, like an unbalanced
    // parenthesis, empties the whole result.
    const Case cases[] = {
        {"author:Smith", {"author:", "Smith"}},
        {"author: Smith", {"Smith"}},
        {"author:\"warm pad\"", {"author:", "\"warm pad\""}},
        {"bank=Factory pad", {"bank=", "Factory", "pad"}},
        {"pad author:", {"pad"}},
        {"author::x", {}},
        {"author:=x", {}},
        {"author:(x)", {}},
        {"(bass", {}},
        {"bass)", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AM_Presets::splitSearchTokens(c.text), c.tokens) << c.text;
}

TEST(AM_SplitByRegex, PiecesBetweenMatchesAreTrimmed) {
    struct Case {
        const char* text;
        const char* expression;
        Tokens pieces;
    };
    // Empty pieces at the start and between matches are kept, but nothing is added when the text
    // ends right at a match: "a=" gives one piece. In "a : " a blank follows the match, so a last
    // piece exists and trims to empty.
    const Case cases[] = {
        {"", "[=]", {}},
        {"a=", "[=]", {"a"}},
        {"=a", "[=]", {"", "a"}},
        {"a::b", "[:]", {"a", "", "b"}},
        {"a:", "[:]", {"a"}},
        {" no match ", "[:]", {"no match"}},
        {" Bass / Sub ,Lead", "[/,]", {"Bass", "Sub", "Lead"}},
        {"a : ", "[:]", {"a", ""}},
        {"Synth\r\n\r\nFX\n", "[\n\r]", {"Synth", "", "", "", "FX"}},
        // Sets with a range, a negation or an escape are expressions, not lists of characters.
        {"x-b-z", "[a-c]", {"x-", "-z"}},
        {"a,b", "[^,]", {"", ","}},
        {"a\\b]c", "[\\\\]", {"a", "b]c"}},
        {"a1b22c", "[0-9]+", {"a", "b", "c"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AM_STD::splitByRegex(c.text, c.expression), c.pieces) << c.text;
}

TEST(AM_SplitByRegex, APlainSetSplitsAsTheSameSetInAGroup) {
    using namespace std::string_view_literals;
    // The text with a zero byte needs the sv suffix, as a plain literal would end at that byte and
    // lose ":b".
    const std::string_view texts[] = {"",     "a",      ":",       "::",       " a = b : c ",
                                      "=\t=", "x:y=z:", "a\0:b"sv, "(a.b*c)|$"};
    // Wrapping a set in a group changes the expression's text but not its meaning, so both calls
    // must agree however a bare set is handled. The last set holds characters that are special
    // outside brackets and literal inside.
    for (const char* set : {"[:=]", "[,]", "[/]", "[\n\r]", "[.*|$(]"})
        for (const std::string_view text : texts)
            EXPECT_EQ(AM_STD::splitByRegex(text, set),
                      AM_STD::splitByRegex(text, std::string("(?:") + set + ")"))
                << set << " in '" << text << "'";
}

} // namespace
