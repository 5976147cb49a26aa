/*
 * Checks the conversion of a preset text into an NKS record. Name, vendor, device type and the
 * start of the bank chain come from the caller's description, while author, comment, further bank
 * and tags come from quoted values in the text's meta block; the text itself becomes the preset
 * data. The helper steps of reading a value, unescaping it and splitting categories are tested
 * first, then the whole conversion with a tag model and a mapping. Refused input must leave the
 * record empty. The last test runs the full path from the preset writer through the converter to a
 * file and back.
 */
#include "presetfile/NKS_PresetConverter.h"

#include "engine/AM_ControllerLayout.h"
#include "params/ParameterInfo.h"
#include "presetfile/AM_PresetWriter.h"
#include "presetfile/NKS_ChunkProperties.h"
#include "presetfile/NKS_Data.h"
#include "presetfile/NKS_DefaultMapping.h"
#include "presetfile/NKS_File.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include "NksTagModel.h"
#include "PresetSmallEngine.h"

#include <RIFF.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using InfoKey = SoundInfoChunkProperty;
using InfoTypes = std::vector<SoundInfoChunk::TypeEntry>;
using InfoStrings = std::vector<std::string>;
using SoundDescription = NKS_PresetConverter::SoundDescription;

// Keeps a property that was never set, given as nullopt, apart from one that was set to an empty
// text.
std::optional<std::string> soundInfoText(const NKS_Data& data, const SoundInfoChunkProperty& key) {
    if (!data.soundInfo().findProperty(&key)) return std::nullopt;
    return data.soundInfo().getStringValue(&key);
}

// The preset data is tested for a null pointer because a length of zero also results from a
// successful conversion without text. Controller assignments and plugin info are not looked at.
bool isUntouched(const NKS_Data& data) {
    return data.soundInfo().getProperties().empty() && data.soundInfo().bankChain().empty() &&
           data.soundInfo().types().empty() && data.soundInfo().modes().empty() &&
           data.getPresetData() == nullptr;
}

// A meta block as the preset writer lays it out, with the given fields (key without colon, value
// already escaped), then a body.
std::string presetWith(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string text = "/*@Meta\n\n";
    for (const auto& [key, value] : fields)
        text += key + ":\n'" + value + "'\n\n";
    // The block is closed even when no fields are given, so an empty list yields a preset with a
    // meta block but no values in it.
    return text + "*/\n\n#AM=Korvane\n#cm=PCore\nRev=13700\n";
}

// The mapping the tag model would build from a small ".nksmap".
void fillMapping(NKS_Mapping& m, const nkstest::TagModel& tags) {
    // Defaults are added to whatever the tags map to and then pass the same filter for known
    // names. "Synth Pad" therefore appears in instrument results whose categories do not ask for
    // it, and "Made Up" in none.
    m.addDefaultType("Synth Pad", ""); // a 1.0 and 1.5 instrument type
    m.addDefaultType("Made Up", "");   // known nowhere
    m.addDefaultMode("Synthetic");     // a mode of both instrument versions
    m.addDefaultMode("Warmth");        // known nowhere
    // The first argument selects the table: 0 for types that apply in either case, 1 for mono
    // types and 2 for poly types.
    m.addCategoryType(0, "Pad", "Warm", "Synth Pad", "Basic Pad", tags);
    m.addCategoryType(0, "Pad", "Warm", "Synth Pad", "Airy Pad", tags);
    // Repeats the first pair; the mapping keeps both, and the converted record has to show it
    // once.
    m.addCategoryType(0, "Pad", "Warm", "Synth Pad", "Basic Pad", tags);
    m.addCategoryType(0, "Pad", "Airy", "Synth Pad", "Basic", tags); // 1.5 spelling
    m.addCategoryType(1, "Lead", "Mono Lead", "Synth Lead", "Classic Mono Lead", tags);
    m.addCategoryType(2, "Lead", "Mono Lead", "Synth Lead", "Classic Poly Lead", tags);
    m.addCategoryType(0, "Delay", "Tape", "Delay", "Tape", tags);
    m.addCategoryType(0, "Keys", "", "Piano/Keys", "", tags);
    m.addFeatureMode("Monophonic", "Monophonic", tags.named("Features"));
    m.addFeatureMode("Arpeggiated", "Tempo-synced", tags.named("Features"));
    m.addFeatureMode("Arpeggiated", "Arpeggiated", tags.named("Features"));
    m.addCharacterMode("Bright", "Lo-Fi", tags.named("Character")); // 1.5 only
    m.addCharacterMode("Dark", "Processed", tags.named("Character"));
    m.addCategoryMode("Pad", "Warm", "Long Release", tags);
    m.addCategoryMode("Delay", "Tape", "Guitar", tags);
}

// The caller creates it and convertInto fills it in place. The flag has no value until that has
// happened.
struct Converted {
    bool ok;
    NKS_Data data;
    std::string log;
};

// Kind 0 is used for instruments and 1 for effects; version 0 stands for 1.0 and 1 for 1.5. The
// version 2 used in one case is known to neither.
void convertInto(Converted& out, const std::string& text, const SoundDescription& description, int kind = 0,
                 int version = 0) {
    const nkstest::TagModel tags = nkstest::smallModel(kind, version);
    NKS_DefaultMapping mapping;
    fillMapping(mapping, tags);
    // Capturing begins after the mapping has been filled, so the log holds what the conversion
    // itself reports.
    ktest::LogCapture log;
    out.ok = NKS_PresetConverter::convert(&out.data, description, &mapping, text.data(), text.size(), tags);
    out.log = log.joined();
}

// Puts the first character into the lowest byte, which is the order RIFF ids have in the file.
// Expects four ASCII characters.
constexpr std::uint32_t riffFormId(const char* id) {
    return static_cast<std::uint32_t>(id[0]) | static_cast<std::uint32_t>(id[1]) << 8 |
           static_cast<std::uint32_t>(id[2]) << 16 | static_cast<std::uint32_t>(id[3]) << 24;
}

// The values are name, vendor, device type and bank chain, in this order. A bank found in the meta
// block is appended to the chain.
const SoundDescription kInstrumentSound{"Glass Bell", "tavr", "INST", {"Korvane"}};

} // namespace

// The search goes from the block marker to the key, over blanks to an opening quote and on to the
// first closing quote that is not escaped. If a step fails the result is empty, so a missing value
// cannot be told from an empty one.
TEST(NKS_PresetConverter, MetaValueReadsOneQuotedValueOfTheMetaBlock) {
    struct Case {
        const char* text;
        const char* key;
        const char* expected;
    };
    // The value is returned with its escapes still in place. A quote after one backslash belongs
    // to the value, but after two it closes it, because the two form a single escaped backslash.
    for (const Case& c : std::vector<Case>{
             {"/*@Meta\n\nBank:\n'Factory'\n*/", "Bank:", "Factory"},
             {"/*@meta\nBank: 'lower'", "Bank:", "lower"},
             // "@meta" is looked for first; a key before the block does not count.
             {"Bank:'early' @Meta Bank:'late' @meta Bank:'lowest'", "Bank:", "lowest"},
             {"Bank:'no block'", "Bank:", ""},
             {"/*@Meta Author:'Jo'", "Bank:", ""},
             // Characters below 33 before the quote are skipped, anything else ends the value.
             {"@Meta Bank:\t\r\n \x01'x'", "Bank:", "x"},
             {"@Meta Bank: x'y'", "Bank:", ""},
             {"@Meta Bank:", "Bank:", ""},
             // An escaped quote runs on and keeps its backslash; an escaped backslash does not.
             {"@Meta Author:'Jo\\'s'", "Author:", "Jo\\'s"},
             {"@Meta Description:'ends in \\\\'\nUsage:'u'", "Description:", "ends in \\\\"},
             {"@Meta Author:'open", "Author:", ""},
             {"@Meta Author:'open\\'", "Author:", ""},
             {"@Meta Author:''", "Author:", ""},
         }) {
        EXPECT_EQ(NKS_PresetConverter::metaValue(c.key, c.text), c.expected) << c.text;
    }
}

// The text is changed in one pass from left to right, and each backslash uses up the character
// after it. Two backslashes and an n thus give a backslash and an n, not a line feed. An escaped
// CR becomes a line feed just like an escaped LF, so the pair of them yields two, and a single
// backslash at the end is dropped.
TEST(NKS_PresetConverter, UnescapeResolvesLineEndsTabsAndEscapedCharacters) {
    struct Case {
        std::string in, out;
    };
    for (const Case& c : std::vector<Case>{
             {"plain", "plain"},
             {"a\\rb", "a\nb"},
             {"a\\nb", "a\nb"},
             {"a\\tb", "a\tb"},
             {"two\\r\\nlines", "two\n\nlines"},
             {"Jo\\'s \\\"mix\\\"", "Jo's \"mix\""},
             {"back\\\\slash", "back\\slash"},
             // The escaped backslash is not the start of an escape.
             {"\\\\n", "\\n"},
             {"\\\\t", "\\t"},
             {"*\\/", "*/"},
             {"end\\", "end"},
             {"", ""},
         }) {
        std::string text = c.in;
        NKS_PresetConverter::unescape(text);
        EXPECT_EQ(text, c.out) << c.in;
    }
}

TEST(NKS_PresetConverter, ParseCategoriesGivesPairs) {
    struct Case {
        const char* text;
        NKS_TypeList expected;
    };
    // Commas separate the pairs and colons the parts of a pair; white space around a part is
    // removed and parts after the second are dropped. An empty item between two commas is kept as
    // a pair of empty texts. An escaped comma does not split, and its backslash stays in the
    // result.
    for (const Case& c : std::vector<Case>{
             {"Pad: Warm", {{"Pad", "Warm"}}},
             {"Pad: Warm, Lead", {{"Pad", "Warm"}, {"Lead", ""}}},
             {" Pad :\tWarm \n,\r\nBass:Sub", {{"Pad", "Warm"}, {"Bass", "Sub"}}},
             {"Pad: Warm: Extra: More", {{"Pad", "Warm"}}},
             {"Pad:", {{"Pad", ""}}},
             {"Pad,,Lead", {{"Pad", ""}, {"", ""}, {"Lead", ""}}},
             {"Rock\\, Pop: Hard", {{"Rock\\, Pop", "Hard"}}},
         }) {
        EXPECT_EQ(NKS_PresetConverter::parseCategories(c.text), c.expected) << c.text;
    }
}

// Tags are resolved by the model, mapped to types and modes, joined with the defaults and reduced
// to the names known for the given kind and version. What remains is sorted and free of
// duplicates. If no type is left, "Synth Misc" takes its place; for modes there is no such
// fallback.
TEST(NKS_PresetConverter, ConvertMapsTagsToKnownTypesAndModes) {
    struct Case {
        const char* what;
        int kind, version;
        std::vector<std::pair<std::string, std::string>> meta;
        InfoTypes types;
        InfoStrings modes;
    };
    // For instrument 1.0, "Pad: Warm" maps to "Basic Pad", "Airy Pad" and "Basic Pad" again, and
    // the result lists Airy before Basic, once each. For 1.5 both spellings are dropped, and only
    // "Basic" from "Pad: Airy" survives beside the default type.
    for (const Case& c : std::vector<Case>{
             {"no tags: defaults that pass", 0, 0, {}, {{"Synth Pad"}}, {"Synthetic"}},
             {"instrument 1.0",
              0,
              0,
              {{"Categories", "Pad: Warm, Leads: Solo"},
               {"Features", "Mono, Arp"},
               {"Character", "Brilliant, Dark"}},
              // "Mono" is only an alternative name: poly types.
              {{"Synth Lead", "Classic Poly Lead"},
               {"Synth Pad"},
               {"Synth Pad", "Airy Pad"},
               {"Synth Pad", "Basic Pad"}},
              {"Arpeggiated", "Long Release", "Monophonic", "Processed", "Synthetic", "Tempo-synced"}},
             {"mono by the resolved name",
              0,
              0,
              {{"Categories", "Lead: Mono Lead"}, {"Features", " Monophonic ,, "}},
              {{"Synth Lead", "Classic Mono Lead"}, {"Synth Pad"}},
              {"Monophonic", "Synthetic"}},
             {"instrument 1.5 drops the 1.0 spellings",
              0,
              1,
              {{"Categories", "Pad: Warm, Pad: Airy"}, {"Character", "Bright"}},
              {{"Synth Pad"}, {"Synth Pad", "Basic"}},
              {"Lo-Fi", "Long Release", "Synthetic"}},
             {"empty sub-category through a tag named empty",
              0,
              0,
              {{"Categories", "Keys"}},
              {{"Piano/Keys"}, {"Synth Pad"}},
              {"Synthetic"}},
             {"effects", 1, 0, {{"Categories", "Echo: Tape"}}, {{"Delay", "Tape"}}, {"Guitar"}},
             {"effects without a known type", 1, 1, {{"Categories", "Pad: Warm"}}, {{"Synth Misc"}}, {}},
             {"unknown version keeps nothing", 0, 2, {{"Categories", "Pad: Warm"}}, {{"Synth Misc"}}, {}},
         }) {
        Converted r;
        convertInto(r, presetWith(c.meta),
                    c.kind == 0 ? kInstrumentSound : SoundDescription{"Tape Echo", "tavr", "FX", {"Korvane"}},
                    c.kind, c.version);
        // A refused conversion ends the test here, as its types and modes would say nothing about
        // the mapping.
        ASSERT_TRUE(r.ok) << c.what;
        EXPECT_EQ(r.data.soundInfo().types(), c.types) << c.what;
        EXPECT_EQ(r.data.soundInfo().modes(), c.modes) << c.what;
    }
}

TEST(NKS_PresetConverter, ConvertFillsTheSoundInfoFromTheDescriptionAndTheMetaBlock) {
    // Each doubled backslash is a single one in the text itself, so the bank reads as it would
    // after the preset writer had escaped its quotes.
    const std::string text = presetWith({{"Bank", "Jo\\'s \\\"Pads\\\""},
                                         {"Author", "Jo\\'s Lab"},
                                         {"Description", "Two\\nlines"},
                                         {"Usage", "Mod wheel\\tbrightness"},
                                         {"Categories", "Pad: Warm"}});
    Converted r;
    convertInto(r, text, kInstrumentSound);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(soundInfoText(r.data, InfoKey::kName), "Glass Bell");
    EXPECT_EQ(soundInfoText(r.data, InfoKey::kVendor), "tavr");
    EXPECT_EQ(soundInfoText(r.data, InfoKey::kDeviceType), "INST");
    EXPECT_EQ(soundInfoText(r.data, InfoKey::kAuthor), "Jo's Lab");
    EXPECT_EQ(soundInfoText(r.data, InfoKey::kComment), "Two\nlines\n\nMod wheel\tbrightness");
    // The bank from the meta block comes last in the chain and has been unescaped.
    EXPECT_EQ(r.data.soundInfo().bankChain(), (InfoStrings{"Korvane", "Jo's \"Pads\""}));
    // The preset data is the input byte for byte, meta block and escapes included; only the sound
    // info gets the unescaped values.
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(r.data.getPresetData()), r.data.getPresetDataLength()),
        text);
    // The raw texts are logged, no alert with categories.
    EXPECT_NE(r.log.find("description Two\\nlines"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("usage Mod wheel\\tbrightness"), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("ALERT!"), std::string::npos) << r.log;

    // Without a meta block: no author, no comment, the alert.
    Converted bare;
    convertInto(bare, "#AM=Korvane\n", kInstrumentSound);
    ASSERT_TRUE(bare.ok);
    EXPECT_EQ(soundInfoText(bare.data, InfoKey::kAuthor), std::nullopt);
    EXPECT_EQ(soundInfoText(bare.data, InfoKey::kComment), std::nullopt);
    EXPECT_EQ(bare.data.soundInfo().bankChain(), (InfoStrings{"Korvane"}));
    // Missing categories do not make the conversion fail; they are only reported in the log.
    EXPECT_NE(bare.log.find("ALERT! NKS Preset Without Categories"), std::string::npos) << bare.log;
}

TEST(NKS_PresetConverter, CommentIsDescriptionAnEmptyLineAndUsage) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> meta;
        std::optional<std::string> comment;
    };
    // Two line feeds follow a description even when there is no usage, while usage alone gets none
    // in front. After joining, a CR becomes a line feed unless a line feed stands beside it. A
    // description ending in CR therefore keeps it, because the joining line feed comes next. In "a
    // CR CR b" both are replaced: the line feed made from the first does not count as a neighbour
    // of the second.
    for (const Case& c : std::vector<Case>{
             {"both", {{"Description", "Bell"}, {"Usage", "Play soft"}}, "Bell\n\nPlay soft"},
             {"usage alone", {{"Usage", "Play soft"}}, "Play soft"},
             {"description alone", {{"Description", "Bell"}}, "Bell\n\n"},
             {"neither", {{"Author", "Jo"}}, std::nullopt},
             {"escaped CR", {{"Description", "a\\rb"}}, "a\nb\n\n"},
             {"lone CR", {{"Description", "a\rb"}, {"Usage", "c\r"}}, "a\nb\n\nc\n"},
             // The line feeds that join description and usage pair with a CR before them.
             {"CR before the join", {{"Description", "a\r"}}, "a\r\n\n"},
             {"CR LF and LF CR stay", {{"Description", "a\r\nb\n\rc"}}, "a\r\nb\n\rc\n\n"},
             {"CR after a converted CR", {{"Description", "a\r\rb"}}, "a\n\nb\n\n"},
         }) {
        Converted r;
        convertInto(r, presetWith(c.meta), kInstrumentSound);
        ASSERT_TRUE(r.ok) << c.what;
        EXPECT_EQ(soundInfoText(r.data, InfoKey::kComment), c.comment) << c.what;
    }
}

TEST(NKS_PresetConverter, ConvertRefusesAnIncompleteDescriptionAndLeavesTheRecordAlone) {
    struct Case {
        const char* what;
        SoundDescription description;
        const char* bank; // the preset's "Bank:", or null
        bool ok;
        InfoStrings chain;
    };
    // Name and vendor must not be empty, and the device type has to be exactly "INST" or "FX". The
    // chain is read up to its first empty entry, then the bank is added, and the outcome must have
    // one to three entries. So a, b, c plus "Factory" makes four and fails, while a chain that
    // starts with an empty entry and gets no bank has none and fails too.
    for (const Case& c : std::vector<Case>{
             {"one plus bank", {"n", "v", "INST", {"Korvane"}}, "Factory", true, {"Korvane", "Factory"}},
             {"three", {"n", "v", "FX", {"a", "b", "c"}}, nullptr, true, {"a", "b", "c"}},
             {"three plus bank", {"n", "v", "INST", {"a", "b", "c"}}, "Factory", false, {}},
             {"bank alone", {"n", "v", "INST", {}}, "Factory", true, {"Factory"}},
             {"no bank at all", {"n", "v", "INST", {}}, nullptr, false, {}},
             {"empty first entry", {"n", "v", "INST", {"", "b"}}, nullptr, false, {}},
             {"up to the first empty entry", {"n", "v", "INST", {"a", "", "c"}}, nullptr, true, {"a"}},
             {"empty name", {"", "v", "INST", {"a"}}, nullptr, false, {}},
             {"empty vendor", {"n", "", "INST", {"a"}}, nullptr, false, {}},
             {"lower case inst", {"n", "v", "inst", {"a"}}, nullptr, false, {}},
             {"Fx", {"n", "v", "Fx", {"a"}}, nullptr, false, {}},
             {"padded FX", {"n", "v", "FX ", {"a"}}, nullptr, false, {}},
             {"empty device type", {"n", "v", "", {"a"}}, nullptr, false, {}},
         }) {
        // The text always offers a valid author and category, so a conversion that stored them
        // before checking the description would leave traces in the record.
        std::vector<std::pair<std::string, std::string>> meta{{"Author", "Jo"}, {"Categories", "Pad: Warm"}};
        // A null bank means that the block has no such field at all, which differs from a field
        // with an empty value.
        if (c.bank) meta.insert(meta.begin(), {"Bank", c.bank});
        Converted r;
        convertInto(r, presetWith(meta), c.description);
        EXPECT_EQ(r.ok, c.ok) << c.what;
        EXPECT_EQ(r.data.soundInfo().bankChain(), c.chain) << c.what;
        if (!c.ok) {
            EXPECT_TRUE(isUntouched(r.data)) << c.what;
        }
    }
}

TEST(NKS_PresetConverter, WithoutARecordOrAMappingNothingBreaks) {
    const nkstest::TagModel tags = nkstest::smallModel();
    NKS_DefaultMapping mapping;
    fillMapping(mapping, tags);
    const std::string text = presetWith({{"Categories", "Pad: Warm"}});
    {
        ktest::LogCapture log;
        // A null record is answered with false and a log message, not with an exception.
        EXPECT_FALSE(NKS_PresetConverter::convert(nullptr, kInstrumentSound, &mapping, text.data(),
                                                  text.size(), tags));
        EXPECT_TRUE(log.contains("NKS_PresetConverter error, NKS_DATA pointer is NULL)")) << log.joined();
    }
    // A tag model without a mapping: nothing maps, the fallback type remains.
    NKS_Data data;
    ASSERT_TRUE(
        NKS_PresetConverter::convert(&data, kInstrumentSound, nullptr, text.data(), text.size(), tags));
    EXPECT_EQ(data.soundInfo().types(), (InfoTypes{{"Synth Misc"}}));
    EXPECT_TRUE(data.soundInfo().modes().empty());
    // No text: an empty preset.
    NKS_Data empty;
    // The null pointer counts more than the length of 12, so nothing is read through it. The
    // conversion still succeeds, and the default type applies as it does for a preset without
    // categories.
    ASSERT_TRUE(NKS_PresetConverter::convert(&empty, kInstrumentSound, &mapping, nullptr, 12, tags));
    EXPECT_EQ(empty.getPresetDataLength(), 0u);
    EXPECT_EQ(empty.soundInfo().types(), (InfoTypes{{"Synth Pad"}}));
}

TEST(NKS_PresetConverter, AWrittenPresetBecomesAnNksFileThatReadsBack) {
    ktest::PresetFakeEngine engine;
    ktest::buildSmallEngine(engine);
    // Returns a reference into the engine's own fields, so the assignments below set what the
    // writer is going to read.
    auto meta = [&](AM_MetaField f) -> std::string& { return engine.meta[static_cast<int>(f)]; };
    meta(AM_MetaField::Bank) = "Jo's Bank";
    meta(AM_MetaField::Author) = "Jo O'Neill";
    // Ends in a backslash: the value still closes at its quote.
    meta(AM_MetaField::Description) = "Glass bell\nwith a long tail \\";
    // The star and slash are also what closes the meta block, so they have to be escaped in the
    // text and come back whole in the comment.
    meta(AM_MetaField::Usage) = "Mod wheel: \"brightness\"\tand */ depth";
    meta(AM_MetaField::Categories) = "Pad: Warm, Leads: Solo";
    // "Monophonic" is given under its own name, which the choice of mono types requires. "Arp" is
    // an alternative name and still good enough to find modes.
    meta(AM_MetaField::Features) = "Monophonic, Arp";
    meta(AM_MetaField::Character) = "Dark";
    std::string text;
    // The writer hands its output to the callback together with the pointer to the string, which
    // holds the finished preset afterwards.
    AM_PresetWriter(engine).createSetting(&AM_PresetWriter::appendSettingBytes, &text);

    const nkstest::TagModel tags = nkstest::smallModel();
    NKS_DefaultMapping mapping;
    fillMapping(mapping, tags);
    NKS_Data data;
    ASSERT_TRUE(NKS_PresetConverter::convert(&data, {"Glass Bell", "tavr", "INST", {"Korvane"}}, &mapping,
                                             text.data(), text.size(), tags));
    // The engine offers no controller layout; the browser adds the pages. One page here.
    std::vector<ParameterInfo> infos(2);
    infos[0].publishedIndex = 3;
    infos[1].publishedIndex = 9;
    std::vector<AM_ControllerLayoutPage> layout(1);
    layout[0].name = "Main";
    // The layout refers to the parameters by address, so their vector must keep its size while the
    // pages are built.
    layout[0].sections.push_back({"Env", {{"Attack", &infos[0]}, {"Mix", &infos[1]}}});
    // Has to happen before the write, because a record without pages is refused unless they are
    // declared optional.
    data.controllerAssignments() = ControllerAssignmentChunk::build(layout);

    ktest::TempDir dir;
    const std::filesystem::path path = dir / "Glass Bell.nksf";
    {
        // This scope ends the writing RIFF object before the same path is opened for reading.
        RIFF::File riff(riffFormId("NIKS"));
        NKS_File::checkForm(&riff);
        NKS_File nks(&riff, &data);
        nks.write(path.string());
    }
    NKS_Data back;
    RIFF::File riff(path.string());
    NKS_File nks(&riff, &back);
    nks.read();

    EXPECT_EQ(soundInfoText(back, InfoKey::kName), "Glass Bell");
    EXPECT_EQ(soundInfoText(back, InfoKey::kVendor), "tavr");
    EXPECT_EQ(soundInfoText(back, InfoKey::kDeviceType), "INST");
    EXPECT_EQ(soundInfoText(back, InfoKey::kAuthor), "Jo O'Neill");
    // Of the escaped backslash one remains, followed by the empty line that separates description
    // and usage.
    EXPECT_EQ(soundInfoText(back, InfoKey::kComment),
              "Glass bell\nwith a long tail \\\n\nMod wheel: \"brightness\"\tand */ depth");
    EXPECT_EQ(back.soundInfo().bankChain(), (InfoStrings{"Korvane", "Jo's Bank"}));
    EXPECT_EQ(back.soundInfo().types(), (InfoTypes{{"Synth Lead", "Classic Mono Lead"},
                                                   {"Synth Pad"},
                                                   {"Synth Pad", "Airy Pad"},
                                                   {"Synth Pad", "Basic Pad"}}));
    // "Arpeggiated" and "Tempo-synced" stem from "Arp", "Long Release" from "Pad: Warm",
    // "Monophonic" from the feature of that name, "Processed" from "Dark" and "Synthetic" from the
    // defaults.
    EXPECT_EQ(back.soundInfo().modes(), (InfoStrings{"Arpeggiated", "Long Release", "Monophonic", "Processed",
                                                     "Synthetic", "Tempo-synced"}));
    // The file returns the preset exactly as the writer made it, with its escapes untouched.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.getPresetData()), back.getPresetDataLength()),
              text);
    ASSERT_EQ(back.controllerAssignments().pages().size(), 1u);
}
