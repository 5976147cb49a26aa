/*
 * Feeds short meta texts to AM_Parser::parseMeta and compares the ordered list of delegate calls,
 * then checks how readPresetMeta gathers the quoted texts into a record. A table row travels
 * through parse, which hands the parser an exactly sized copy of the text, while Recorder turns
 * the callbacks into strings and answers the two questions the parser asks of its delegate. Return
 * value and call list are both compared, so a missing, additional or reordered call fails the row.
 */
#include "presetfile/AM_ParserMeta.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Records every call as one line, so a test compares the whole sequence.
class Recorder : public AM_Parser::Delegate {
public:
    // The two flags are the answers given by groupsEachValue and needsMetaMarker, so a row of the
    // table picks the parser's behaviour through them.
    Recorder(bool groups, bool needsMarker) : groups_(groups), needsMarker_(needsMarker) {}
    std::vector<std::string> calls;

    void onFavourite(int number) override { calls.push_back("fav " + std::to_string(number)); }
    void onKey(std::string_view key) override { calls.push_back("key " + std::string(key)); }
    // Bars keep empty parts visible: "sub Categories|Bass|" means the group Bass with an empty sub
    // part.
    void onSubCategory(std::string_view key, std::string_view group, std::string_view sub) override {
        calls.push_back("sub " + std::string(key) + "|" + std::string(group) + "|" + std::string(sub));
    }
    // The encoding comes last. The rows expect 3 after the marker "@Meta", 2 after "@meta", and 0
    // when the text has no marker and none is needed.
    void onValue(std::string_view key, std::string_view group, std::string_view value, std::string_view sub,
                 int encoding) override {
        calls.push_back("value " + std::string(key) + "|" + std::string(group) + "|" + std::string(value) +
                        "|" + std::string(sub) + "|" + std::to_string(encoding));
    }
    void onEnd() override { calls.push_back("end"); }
    bool groupsEachValue() const override { return groups_; }
    bool needsMetaMarker() const override { return needsMarker_; }
    void onHiddenCategories(int flag) override { calls.push_back("hidden " + std::to_string(flag)); }

private:
    bool groups_;
    bool needsMarker_;
};

// The parser gets an exactly sized heap copy without a terminating zero, so the sanitizer
// catches any read past the end of the view.
struct ExactView {
    // An empty text still allocates one byte, while the view made from it keeps the size 0.
    explicit ExactView(const std::string& s) : size(s.size()), bytes(new char[s.size() ? s.size() : 1]) {
        s.copy(bytes.get(), s.size());
    }
    // The view points into bytes, so the ExactView has to outlive it.
    std::string_view view() const { return {bytes.get(), size}; }
    std::size_t size;
    std::unique_ptr<char[]> bytes;
};

// The copy dies when this returns. A delegate must therefore copy what it wants to keep, as
// Recorder does by building strings from the views.
bool parse(const std::string& text, AM_Parser::Delegate& d) {
    ExactView v(text);
    return AM_Parser::parseMeta(v.view(), d);
}

// One row: the input, the delegate's two answers, and the expected return value and calls. Calls
// are expected even where the result is false: the last row delivers a key and a value before the
// stray block end stops it, and then gets no "end".
struct MetaCase {
    const char* name;
    std::string text;
    bool groups;
    bool needsMarker;
    bool result;
    std::vector<std::string> calls;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MetaCase. A failing row is then printed by name and not as raw bytes.
void PrintTo(const MetaCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseMeta : public testing::TestWithParam<MetaCase> {};

TEST_P(ParseMeta, ReportsCallsInOrder) {
    const MetaCase& c = GetParam();
    Recorder r(c.groups, c.needsMarker);
    EXPECT_EQ(parse(c.text, r), c.result);
    EXPECT_EQ(r.calls, c.calls);
}

// An apostrophe closes a value only before a line break or at the end of the text, so "It's warm,
// isn't it" stays whole. A single backslash in front keeps the value open; two backslashes are a
// pair of their own, so the apostrophe after them closes. Backslashes are delivered as they stand,
// because unescaping is not the parser's work. In lists a comma separates values and a colon sets
// the group, which stays in force for the values after it.
const MetaCase kMetaCases[] = {
    {"WrittenBlockKeepsInnerApostrophes",
     "/*@Meta\n\nAuthor:\n'Jo\\'s sound'\n\nDescription:\n'It's warm, isn't it'\n\n"
     "Categories:\n'Bass: Sub, Rock'n'Roll'\n\n*/\n\n#AM=Korvane\n",
     false,
     true,
     true,
     {"key Author", "value Author||Jo\\'s sound||3", "key Description",
      "value Description||It's warm, isn't it||3", "key Categories", "sub Categories|Bass|",
      "value Categories|Bass|Sub||3", "value Categories|Bass|Rock'n'Roll||3", "end"}},
    {"EscapedApostropheBeforeLineBreakDoesNotClose",
     "/*@Meta\n\nAuthor:\n'Jo\\'\nand more'\n\n*/",
     false,
     true,
     true,
     {"key Author", "value Author||Jo\\'\nand more||3", "end"}},
    {"DoubleBackslashDoesNotEscapeTheApostrophe",
     "/*@Meta\nBank:\n'C:\\\\'\n*/",
     false,
     true,
     true,
     {"key Bank", "value Bank||C:\\\\||3", "end"}},
    {"HiddenCategoriesReadAsCategories",
     "/*@Meta\nCategoriesHidden:\n'Pad: Warm'\n*/",
     false,
     true,
     true,
     {"hidden 0", "key Categories", "sub Categories|Pad|", "value Categories|Pad|Warm||3", "end"}},
    {"GroupEachValueMakesUngroupedValuesTheirOwnGroup",
     "/*@Meta\nCategories:\n'Bass: Sub, Lead'\n*/",
     true,
     true,
     true,
     {"key Categories", "sub Categories|Bass|", "value Categories|Bass|Sub||3", "sub Categories|Lead|",
      "value Categories|Lead|Lead||3", "end"}},
    {"SlashSplitsSubParts",
     "/*@Meta\nCategories:\n'Synth/Lead: Mono, Bass/Sub'\n*/",
     false,
     true,
     true,
     {"key Categories", "sub Categories|Synth|Lead", "value Categories|Synth|Mono||3",
      "value Categories|Synth|Bass|Sub|3", "end"}},
    {"ValueListTrimsToLettersAndDigits",
     "/*@Meta\nFeatures:\n'  Warm pad , (Bright)!'\n*/",
     false,
     true,
     true,
     {"key Features", "value Features||Warm pad||3", "value Features||Bright||3", "end"}},
    {"FavouritesNumberAfterLineFeed",
     "/*@Meta\nFavourites:\n12\nBank:\n'B'\n*/",
     false,
     true,
     true,
     {"key Favourites", "fav 12", "key Bank", "value Bank||B||3", "end"}},
    {"FavouritesNumberAtEndOfView",
     "/*@Meta\nFavourites:\n12",
     false,
     true,
     true,
     {"key Favourites", "fav 12", "end"}},
    {"LineCommentInValueList",
     "/*@Meta\nFeatures:\n'Warm, // not this, nor\nBright'\n*/",
     false,
     true,
     true,
     {"key Features", "value Features||Warm||3", "value Features||Bright||3", "end"}},
    {"LegacyMarkerGivesCodeTwo",
     "/*@meta\nUsage:\n'Mod wheel'\n*/",
     false,
     true,
     true,
     {"key Usage", "value Usage||Mod wheel||2", "end"}},
    {"ApostropheAsLastCharacterCloses",
     "/*@Meta\nBank:\n'Factory'",
     false,
     true,
     true,
     {"key Bank", "value Bank||Factory||3", "end"}},
    {"TruncatedValueEndsWithoutValue", "/*@Meta\nAuthor:\n'Jo", false, true, true, {"key Author", "end"}},
    {"CutMarkerIsNoMarker", "/*@Me", false, true, false, {}},
    {"MissingMarkerRefusedWhenNeeded", "Author:\n'Jo'\n", false, true, false, {}},
    {"WithoutMarkerWholeTextIsParsed",
     "Categories:\n'Bass: Sub'\n",
     false,
     false,
     true,
     {"key Categories", "sub Categories|Bass|", "value Categories|Bass|Sub||0", "end"}},
    {"WithoutMarkerBlockEndIsAnError",
     "Author:\n'Jo'\n*/\n",
     false,
     false,
     false,
     {"key Author", "value Author||Jo||0"}},
};

// The row names become part of the test names, so they must be unique and consist of letters,
// digits and underscores. The rows are copied while static objects are set up, so the table has to
// be defined above this line.
INSTANTIATE_TEST_SUITE_P(AM_Parser, ParseMeta, testing::ValuesIn(kMetaCases),
                         [](const testing::TestParamInfo<MetaCase>& info) {
                             return std::string(info.param.name);
                         });

// Author occurs twice and the second one wins. The description comes back still escaped, and
// Categories, which is no field checked here, must not disturb the others.
TEST(AM_Parser, ReadPresetMetaFillsTheFourQuotedTextsLastValueWins) {
    const std::string text =
        "/*@Meta\n\nBank:\n'Factory'\n\nAuthor:\n'First'\n\nDescription:\n'A \\'pad\\''\n\n"
        "Usage:\n'Wheel'\n\nCategories:\n'Pad: Warm'\n\nAuthor:\n'Second'\n\n*/\n#AM=Korvane\n";
    ExactView v(text);
    AM_Parser::PresetMeta meta;
    // A record that is already filled must not keep its old text.
    meta.bank = "stale";
    AM_Parser::readPresetMeta(meta, v.view());
    EXPECT_EQ(meta.bank, "Factory");
    EXPECT_EQ(meta.author, "Second");
    EXPECT_EQ(meta.description, "A \\'pad\\'");
    EXPECT_EQ(meta.usage, "Wheel");
}

// Without the marker nothing is read, yet the record is cleared, so a caller that reuses one never
// sees the texts of the preceding file.
TEST(AM_Parser, ReadPresetMetaWithoutMarkerLeavesRecordEmpty) {
    AM_Parser::PresetMeta meta;
    meta.author = "stale";
    const std::string text = "Author:\n'Jo'\n#AM=Korvane\n";
    ExactView v(text);
    AM_Parser::readPresetMeta(meta, v.view());
    EXPECT_TRUE(meta.author.empty());
    EXPECT_TRUE(meta.bank.empty());
}

} // namespace
