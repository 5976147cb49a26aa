/*
 * Checks how config.json in a soundset archive becomes typed user data, and how verifyConfig
 * judges the same file. Opening a reader already reads the config, and does so leniently: an
 * unusable value is logged or dropped and the archive still opens. verifyConfig is stricter and
 * sorts its findings into the manifest and the problems of a VerifyReport. Most cases build a real
 * ZIP through ConfigArchive and change one key of an otherwise complete config, so that a message
 * can be traced to that key.
 */
#include "soundsets/AM_FileArchive.h"

#include "soundsets/ArchiveTestSupport.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using namespace AM_FileArchive;

namespace {

// A reader opened on a real ZIP holding config.json with the given text (none: no config.json).
class ConfigArchive {
public:
    // User data is ready when the constructor returns, since open reads the config. The checks use
    // EXPECT because gtest's ASSERT macros return from the function and do not compile in a
    // constructor.
    explicit ConfigArchive(const std::optional<std::string>& config) {
        std::vector<ktest::ZipMember> members{{"Presets/a.vkp", "a"}};
        if (config) members.push_back({"config.json", *config});
        const fs::path file = dir_ / "Set.tavr-soundset";
        EXPECT_TRUE(ktest::writeRawZip(file, members));
        reader_ = createReader(file);
        EXPECT_TRUE(reader_->open(file, [](const fs::path&) { return false; }));
    }
    Reader& operator*() { return *reader_; }
    Reader* operator->() { return reader_.get(); }

private:
    // Declared before reader_, so the reader is destroyed first and the directory holding its ZIP
    // is removed after it.
    ktest::TempDir dir_;
    std::unique_ptr<Reader> reader_;
};

// A complete soundset config (nothing to warn about) with one key set to the given JSON text.
std::string soundsetWith(const std::string& key, const std::string& jsonValue) {
    nlohmann::json config = nlohmann::json::parse(
        R"({"type":"tavr-soundset","manufacturer":"Tavr","main_product":"Korvane","sub_product":"Korvane",)"
        R"("min_product_version":"1.0","title":"T","author":"A","copyright":"C","description":"D",)"
        R"("revision":1,"factory_content":"f","install_nks_content":"n"})");
    // The value is parsed as JSON, so a string needs quotes of its own: "3" with quotes becomes a
    // string, a bare 3 an integer. dump writes the keys sorted, so the order in the literal above
    // does not reach the archive.
    config[key] = nlohmann::json::parse(jsonValue);
    return config.dump();
}

} // namespace

TEST(AM_SoundsetConfig, FullSoundsetConfigIsStoredAsTypedValues) {
    ktest::LogCapture log;
    std::unique_ptr<Reader> reader =
        createReader(fs::path(KORVANE_FIXTURES_DIR) / "soundsets" / "FactorySet");
    ASSERT_TRUE(reader->open(fs::path(KORVANE_FIXTURES_DIR) / "soundsets" / "FactorySet",
                             [](const fs::path&) { return false; }));
    EXPECT_EQ(log.messages(), 0);
    Reader& r = *reader;
    // Twelve keys make up a complete soundset config. 'type' selects how the rest is read and is
    // not stored itself, which leaves eleven.
    EXPECT_EQ(r.userData().size(), 11u);
    EXPECT_EQ(r.getUserData<std::string>("manufacturer"), "Tavr");
    EXPECT_EQ(r.getUserData<std::string>("main_product"), "Korvane");
    EXPECT_EQ(r.getUserData<std::vector<std::string>>("sub_product"),
              (std::vector<std::string>{"Korvane", "Korvane FX"}));
    // A version is packed as major * 65536 + minor * 256 + patch, so 2.9.1 gives 131072 + 2304 + 1
    // = 133377.
    EXPECT_EQ(r.getUserDataUnsigned("min_product_version"), 2u * 65536 + 9 * 256 + 1);
    EXPECT_EQ(r.getUserData<std::string>("title"), "Factory Sounds");
    EXPECT_EQ(r.getUserData<std::string>("author"), "Sound Team");
    EXPECT_EQ(r.getUserData<std::string>("copyright"), "(c) Tavr");
    EXPECT_EQ(r.getUserData<std::string>("description"), "The factory bank.");
    EXPECT_EQ(r.getUserData<std::int32_t>("revision"), 3);
    EXPECT_EQ(r.getUserData<std::string>("factory_content"), "yes");
    EXPECT_EQ(r.getUserData<std::string>("install_nks_content"), "yes");
    EXPECT_FALSE(r.hasUserData("type"));
    EXPECT_FALSE(r.hasUserData("options"));
    // Values keep the exact type they were stored with, so asking for another type throws and does
    // not convert. An absent key throws the same exception; hasUserData or findUserData can test
    // for it beforehand.
    EXPECT_THROW(r.getUserData<std::int32_t>("title"), boost::bad_any_cast);
    EXPECT_THROW(r.getUserDataUnsigned("absent"), boost::bad_any_cast);
}

TEST(AM_SoundsetConfig, TypeDecidesWhatIsRead) {
    {
        // A locale config yields language and revision. The title is present in the file but does
        // not belong to this type, hence two values.
        ConfigArchive a(R"({"type":"tavr-locale","language":"de","revision":7,"title":"ignored"})");
        EXPECT_EQ(a->userData().size(), 2u);
        EXPECT_EQ(a->getUserData<std::string>("language"), "de");
        EXPECT_EQ(a->getUserData<std::int32_t>("revision"), 7);
        // readConfig may be called again after open. Its result says whether a config was read:
        // true for a locale or a soundset, false for a foreign type or a missing file.
        EXPECT_TRUE(a->readConfig());
    }
    {
        ktest::LogCapture log;
        // A foreign type is no error: nothing is stored, nothing is logged, and just the return
        // value shows it.
        ConfigArchive a(R"({"type":"preset","title":"X"})");
        EXPECT_TRUE(a->userData().empty());
        EXPECT_EQ(log.messages(), 0);
        EXPECT_FALSE(a->readConfig());
    }
    {
        ktest::LogCapture log;
        ConfigArchive a(
            R"({"title":"No Type"})"); // read as a soundset, with an error and missed-key warnings
        EXPECT_EQ(a->getTitle(), "No Type");
        // Bounded from below only, so that the number of missing-key warnings may change without
        // breaking this case.
        EXPECT_GE(log.messages(), 1);
        EXPECT_TRUE(a->readConfig());
    }
    {
        ktest::LogCapture log;
        // An archive without config.json stays silent, unlike the malformed one in the next block,
        // which logs exactly one message.
        ConfigArchive a(std::nullopt);
        EXPECT_TRUE(a->userData().empty());
        EXPECT_EQ(log.messages(), 0);
        EXPECT_FALSE(a->readConfig());
    }
    {
        ktest::LogCapture log;
        // The text breaks off after a comma. Parsing fails as a whole, so even the type in front
        // of the break is not used.
        ConfigArchive a(R"({"type": "tavr-soundset", )");
        EXPECT_TRUE(a->userData().empty());
        EXPECT_EQ(log.messages(), 1);
    }
    {
        ConfigArchive a(R"(["type", "tavr-soundset"])"); // not an object: every key missing
        EXPECT_TRUE(a->userData().empty());
    }
}

TEST(AM_SoundsetConfig, MinProductVersionIsPacked) {
    // An empty packed means that the key must not be stored. Whether that is logged is a separate
    // matter: four parts or an empty text are dropped silently, while an empty part, a part
    // without digits or a number too large is dropped with a message.
    struct Case {
        const char* text;
        std::optional<std::uint32_t> packed;
        bool logged;
    };
    // The minor part is cut to its low eight bits: in 1.300.2 it becomes 300 - 256 = 44, so the
    // result is 65536 + 11264 + 2 = 76802. The major part is not cut, as 300.1 shows. Parts left
    // out count as 0, and text after the digits of a part is ignored, so 1.2b packs like 1.2.
    const Case cases[] = {
        {"2.9.1", 2 * 65536 + 9 * 256 + 1, false},
        {"1.2", 65536 + 2 * 256, false},
        {"300.1", 300 * 65536 + 256, false},
        {"1.300.2", 65536 + 44 * 256 + 2, false},
        {"7", 7 * 65536, false},
        {"1.2.", 65536 + 2 * 256, false}, // read mode is lenient
        {"1.2b", 65536 + 2 * 256, false},
        {"1.2.3.4", std::nullopt, false},
        {"", std::nullopt, false},
        {"1..2", std::nullopt, true},
        {"a.1", std::nullopt, true},
        {"99999999999", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ktest::LogCapture log;
        ConfigArchive s(soundsetWith("min_product_version", std::string("\"") + c.text + "\""));
        // findUserData returns null for an absent key, so the dropped versions can be checked
        // without the exception getUserDataUnsigned would throw.
        const boost::any* v = s->findUserData("min_product_version");
        if (c.packed) {
            ASSERT_TRUE(v);
            EXPECT_EQ(boost::any_cast<std::uint32_t>(*v), *c.packed);
        } else {
            EXPECT_FALSE(v);
        }
        // Compares two truth values, so an accepted version that logs anything fails as well.
        EXPECT_EQ(log.messages() > 0, c.logged);
    }
}

TEST(AM_SoundsetConfig, MistypedKeysAreLoggedAndSkipped) {
    // value is raw JSON text, so the inner quotes decide whether the key gets a string or a
    // number.
    struct Case {
        const char* key;
        const char* value;
        bool stored;
        bool othersKept; // the keys read before it stay, reading goes on unless malformed
    };
    // 3.0 is a floating-point number in JSON and is not converted, so it is dropped like the
    // quoted 3. sub_product accepts a string or an array of strings. A plain 7 costs just that
    // key, but an array with a number in it ends the reading, and the keys that would have
    // followed are lost.
    const Case cases[] = {
        {"revision", "\"3\"", false, true},
        {"revision", "3.0", false, true},
        {"revision", "-2", true, true},
        {"sub_product", "\"Alpha\"", true, true},
        {"sub_product", "[\"Alpha\",\"Beta\"]", true, true},
        {"sub_product", "7", false, true},
        {"sub_product", "[1,2]", false, false},
        {"title", "\" My Set\"", true, true},
        {"title", "42", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        ktest::LogCapture log;
        ConfigArchive a(soundsetWith(c.key, c.value));
        EXPECT_EQ(a->hasUserData(c.key), c.stored);
        // A message is expected exactly for the dropped values, so a negative revision or a title
        // with a leading space has to pass silently.
        EXPECT_EQ(log.messages() > 0, !c.stored || std::string(c.value) == "[1,2]");
        // These two keys show how far reading got. After the array [1,2], manufacturer is still
        // there and install_nks_content is not: what was read before the fault is kept, what comes
        // after it is missing.
        EXPECT_TRUE(a->hasUserData("manufacturer"));
        EXPECT_EQ(a->hasUserData("install_nks_content"), c.othersKept);
    }
    // A lone string is stored as a vector with one element, so code that uses sub_product has a
    // single type to handle.
    ConfigArchive single(soundsetWith("sub_product", "\"Alpha\""));
    EXPECT_EQ(single->getUserData<std::vector<std::string>>("sub_product"),
              std::vector<std::string>{"Alpha"});
    ConfigArchive spaced(soundsetWith("title", "\" My Set\""));
    EXPECT_EQ(spaced->getTitle(), " My Set"); // stored unchanged
    ConfigArchive negative(soundsetWith("revision", "-2"));
    EXPECT_EQ(negative->getUserData<std::int32_t>("revision"), -2);
}

TEST(AM_SoundsetConfig, VerifyReportsEachKeyStrictly) {
    struct Case {
        std::string key, value;
        std::string line; // expected problem, or manifest line when isProblem is false
        bool isProblem;
    };
    // Two messages tell the version faults apart: a wrong number of parts or an empty part is a
    // format error, a part with anything but digits, such as the leading space in ' 1.2', is an
    // invalid value. A trailing dot is a problem here although opening accepts 1.2. without
    // complaint. The value of 'type' is reported but not judged, so 'anything' goes to the
    // manifest.
    const Case cases[] = {
        {"min_product_version", "\"1.2.3\"", "config: key 'min_product_version' has value '1.2.3'.", false},
        {"min_product_version", "\"1.2.3.4\"",
         "config: key 'min_product_version' value '1.2.3.4' has not the correct format of 'x', 'x.x' or "
         "'x.x.x'",
         true},
        {"min_product_version", "\"1..2\"",
         "config: key 'min_product_version' value '1..2' has not the correct format of 'x', 'x.x' or 'x.x.x'",
         true},
        {"min_product_version", "\".1\"",
         "config: key 'min_product_version' value '.1' has not the correct format of 'x', 'x.x' or 'x.x.x'",
         true},
        {"min_product_version", "\"1.\"",
         "config: key 'min_product_version' value '1.' has not the correct format of 'x', 'x.x' or 'x.x.x'",
         true},
        {"min_product_version", "\"\"",
         "config: key 'min_product_version' value '' has not the correct format of 'x', 'x.x' or 'x.x.x'",
         true},
        {"min_product_version", "\"1.a\"",
         "config: key 'min_product_version' has invalid string value '1.a'.", true},
        {"min_product_version", "\" 1.2\"",
         "config: key 'min_product_version' has invalid string value ' 1.2'.", true},
        {"min_product_version", "12", "config: key 'min_product_version' is not of type string.", true},
        {"title", "\" My Set\"",
         "config: key 'title' has value ' My Set' which should be trimmed to 'My Set'.", true},
        {"title", "7", "config: key 'title' is not of type string.", true},
        {"author", "\"A\\n\"", "config: key 'author' has value 'A\n' which should be trimmed to 'A'.", true},
        {"sub_product", "[\"Alpha\",\"Beta\"]", "config: key 'sub_product' has values: ['Alpha', 'Beta'].",
         false},
        {"sub_product", "\"Alpha\"", "config: key 'sub_product' has value 'Alpha'.", false},
        {"sub_product", "{}", "config: wrong type of key 'sub_product'.", true},
        {"revision", "3", "config: key 'revision' has value '3'.", false},
        {"revision", "3.0", "config: key 'revision' is not of type integer.", true},
        {"type", "\"anything\"", "config: key 'type' has value 'anything'.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + "=" + c.value);
        ConfigArchive a(soundsetWith(c.key, c.value));
        VerifyReport report;
        a->verifyConfig(report);
        ASSERT_FALSE(report.manifest.empty());
        EXPECT_EQ(report.manifest.front(), "'config.json' found.");
        // The line has to equal a whole entry of the list it belongs to, so a correct text filed
        // in the wrong list fails.
        const auto& list = c.isProblem ? report.problems : report.manifest;
        EXPECT_NE(std::find(list.begin(), list.end(), c.line), list.end());
        // The base config is complete, so the changed key may cause one problem at most. A second
        // one would mean that the change affected the check of another key.
        EXPECT_EQ(report.problems.size(), c.isProblem ? 1u : 0u);
    }
}

TEST(AM_SoundsetConfig, VerifyOfMissingMalformedAndSparseConfigs) {
    {
        ConfigArchive a(std::nullopt);
        VerifyReport report;
        a->verifyConfig(report);
        // The manifest stays empty, because even its first line, the one saying that the file was
        // found, needs a file.
        EXPECT_EQ(report.problems, std::vector<std::string>{"config: file 'config.json' not found"});
        EXPECT_TRUE(report.manifest.empty());
    }
    {
        ConfigArchive a("{ not json");
        VerifyReport report;
        a->verifyConfig(report);
        EXPECT_EQ(report.manifest, std::vector<std::string>{"'config.json' found."});
        ASSERT_EQ(report.problems.size(), 1u);
        // rfind with position 0 can match only at the start, which makes it a prefix test. What
        // follows the quote is the parser's own text and is left open.
        EXPECT_EQ(report.problems[0].rfind("config: file malformed: '", 0), 0u);
    }
    {
        ConfigArchive a(R"({"sub_product":["Alpha",3]})"); // stops at the bad element
        VerifyReport report;
        a->verifyConfig(report);
        ASSERT_FALSE(report.problems.empty());
        // Problems found before the bad element, such as missing keys, stay in the report, so only
        // the last one is looked at.
        EXPECT_EQ(report.problems.back().rfind("config: file malformed: '", 0), 0u);
    }
    {
        ConfigArchive a("{}");
        VerifyReport report;
        a->verifyConfig(report);
        const std::vector<std::string> problems{"config: missing key 'type'.",
                                                "config: missing key 'manufacturer'.",
                                                "config: missing key 'main_product'.",
                                                "config: missing key 'sub_product'.",
                                                "config: missing key 'min_product_version'.",
                                                "config: missing key 'title'.",
                                                "config: missing key 'revision'."};
        EXPECT_EQ(report.problems, problems);
        const std::vector<std::string> manifest{"'config.json' found.", "config: key 'author' not set.",
                                                "config: key 'copyright' not set.",
                                                "config: key 'description' not set."};
        EXPECT_EQ(report.manifest, manifest);
    }
}

TEST(AM_SoundsetConfig, SplitByRegexFollowsTokenIteration) {
    // A leading or doubled separator yields an empty piece, but nothing follows a trailing one:
    // '.1' gives an empty piece and '1', while '1.' gives just '1'. An empty text gives no piece
    // at all. This matches the version cases above, where '1.2.' counts as 1.2 and '1..2' fails on
    // its empty middle part.
    const std::regex& dot = versionSeparator();
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"", {}},          {"1", {"1"}},  {"1.2.3", {"1", "2", "3"}}, {"1..2", {"1", "", "2"}},
        {".1", {"", "1"}}, {"1.", {"1"}}, {"1.2.", {"1", "2"}},       {".", {""}},
    };
    for (const auto& [text, pieces] : cases)
        EXPECT_EQ(splitByRegex(text, dot), pieces) << text;
    // In hexadecimal the fields can be read off directly: 2, then 09, then 01.
    EXPECT_EQ(packVersion(2, 9, 1), 0x20901u);
}
