/*
 * Checks how files and folders are classified before loading: first the plain type found from
 * extension and header, then the verdict for a given running product and requested module. The
 * helpers build preset texts, host files with such a text embedded, and binary junk, which the
 * tests write to a temporary folder and scan. Both kinds of scan return a TypeScanResult, but its
 * type is an AM_FileKind in one and a verdict code in the other. The later tests cover the scan of
 * a text in memory, the compatibility rules by themselves and the recursive folder scan.
 */
#include "presetfile/AM_ParserScan.h"
#include "presetfile/AM_FileKind.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;

namespace {

// The meta block in front makes the scan look past it for the header lines. "#cm=" is the last
// header line and ends with a line feed, which the scan needs to accept it.
std::string preset(const std::string& product, const std::string& module) {
    return "/*@Meta\n\nAuthor:\n'Jo'\n\n*/\n\n#AM=" + product +
           "\n#Vers=10203\n#Endian=little\n#nm=0\n#nv=0\n#cm=" + module + "\nLevel=0.50\n";
}

// A host-format file: a binary header in front of the embedded preset text.
std::string embedded(const std::string& product, const std::string& module) {
    // The length 16 keeps the zero bytes, at the first of which a plain C string would end. The
    // literal is split because F is a hex digit: written in one piece, the escape before "FPCh"
    // would swallow it.
    return std::string("CcnK\0\0\x01\x20"
                       "FPCh\0\0\0\x01",
                       16) +
           preset(product, module);
}

// Contains both header keys among binary bytes but no usable value after them, so finding a key
// alone must not count as a preset. The explicit length keeps the embedded zeros.
const std::string kBinary("\x7f\x45\x4c\x46\x02\x01\x01\0\0\0#cm\0#AM\xff\xfe", 20);

// The product is compared with the result's name and the module with its second text. Both are
// empty where the type is None or has no header to read.
struct KindCase {
    const char* file;
    std::string bytes;
    int kind;
    const char* product;
    const char* module;
};

TEST(AM_Parser, DetermineTypeFromFileByExtensionAndHeader) {
    ktest::TempDir dir;
    // Extensions match in either case, and just the last one counts, so "whole.vkp.bak" is unknown
    // here. For a .vkp the header decides the type: main gives a whole preset, ENV1 a module
    // preset reported as ENV, and Tuning a tuning. "Nox Bright" is reported under its present
    // name, Noxbright. A header whose last line lacks the line feed counts as cut off and gives
    // None. Host formats accept whole presets alone, so the embedded ENV1 is refused.
    const KindCase cases[] = {
        {"whole.vkp", preset("Korvane", "main"), AM_FileKind::TavrPreset, "Korvane", "main"},
        {"Shout.VKP", preset("Korvane", "main"), AM_FileKind::TavrPreset, "Korvane", "main"},
        {"env.vkp", preset("Korvane", "ENV1"), AM_FileKind::ModulePreset, "Korvane", "ENV"},
        {"scale.vkp", preset("Quenlit", "Tuning"), AM_FileKind::Tuning, "Quenlit", "Tuning"},
        {"renamed.vkp", preset("Nox Bright", "main"), AM_FileKind::TavrPreset, "Noxbright", "main"},
        {"nocm.vkp", "#AM=Korvane\n#Vers=1\n", AM_FileKind::None, "", ""},
        {"truncated.vkp", "#AM=Korvane\n#Vers=1\n#cm=main", AM_FileKind::None, "", ""},
        {"binary.vkp", kBinary, AM_FileKind::None, "", ""},
        {"empty.vkp", "", AM_FileKind::None, "", ""},
        {"p.fxp", embedded("Korvane", "main"), AM_FileKind::Vst2Preset, "Korvane", "main"},
        {"p.vstpreset", embedded("Korvane", "main"), AM_FileKind::Vst3Preset, "Korvane", "main"},
        {"p.tfx", embedded("Korvane", "main"), AM_FileKind::None, "", ""},
        {"module.fxp", embedded("Korvane", "ENV1"), AM_FileKind::None, "", ""},
        {"binary.fxp", kBinary, AM_FileKind::None, "", ""},
        {"s.tavr-soundset", "PK", AM_FileKind::Soundset, "", ""},
        {"a.zip", "PK", AM_FileKind::PackedFolder, "", ""},
        {"t.tun", "; scale", AM_FileKind::Tuning, "", "Tuning"},
        {"w.wav", "RIFF", AM_FileKind::WavAudio, "", ""},
        {"i.svg", "<svg/>", AM_FileKind::SvgImage, "", ""},
        {"s.tqm", "x", AM_FileKind::TqmScript, "", ""},
        {"m.mid", "MThd", AM_FileKind::MidiFile, "", ""},
        {"m.midi", "MThd", AM_FileKind::MidiFile, "", ""},
        {"c.json", "{}", AM_FileKind::Json, "", ""},
        {"c.xml", "<a/>", AM_FileKind::Xml, "", ""},
        {"notes.txt", "hello", AM_FileKind::None, "", ""},
        {"noextension", "hello", AM_FileKind::None, "", ""},
        {"whole.vkp.bak", preset("Korvane", "main"), AM_FileKind::None, "", ""},
    };
    for (const KindCase& c : cases) {
        ktest::writeFile(dir / c.file, c.bytes);
        const AM_Parser::TypeScanResult r = AM_Parser::determineTypeFromFile(dir / c.file);
        EXPECT_EQ(r.type, c.kind) << c.file;
        EXPECT_EQ(r.name, c.product) << c.file;
        EXPECT_EQ(r.second, c.module) << c.file;
    }
}

// The file system is asked before the extension, so a folder called "looks.zip" is a folder and
// not a packed one.
TEST(AM_Parser, DetermineTypeFromFileFoldersAndMissingPaths) {
    ktest::TempDir dir;
    fs::create_directories(dir / "plain");
    fs::create_directories(dir / "looks.zip");
    EXPECT_EQ(AM_Parser::determineTypeFromFile(dir / "plain").type, AM_FileKind::Folder);
    EXPECT_EQ(AM_Parser::determineTypeFromFile(dir / "looks.zip").type, AM_FileKind::Folder);

    ktest::LogCapture log;
    const AM_Parser::TypeScanResult r = AM_Parser::determineTypeFromFile(dir / "gone.vkp");
    EXPECT_EQ(r.type, AM_FileKind::None);
    EXPECT_TRUE(r.name.empty());
    // The message is matched with its spelling and final line feed, so a change of the wording in
    // the parser has to be repeated here.
    EXPECT_TRUE(log.contains(
        "Error(determinteTypeFromFile): can't find file path:" + (dir / "gone.vkp").string() + "\n"))
        << log.joined();
}

// An empty file exists but gives no text. The two branches, .vkp and host format, word their
// messages differently, and each must report exactly once.
TEST(AM_Parser, UnreadablePresetTextIsLoggedAndUnknown) {
    ktest::TempDir dir;
    ktest::writeFile(dir / "empty.vkp", "");
    ktest::writeFile(dir / "empty.fxp", "");
    ktest::LogCapture log;
    EXPECT_EQ(AM_Parser::determineTypeFromFile(dir / "empty.vkp").type, AM_FileKind::None);
    EXPECT_TRUE(log.contains("Error(determinteTypeFromFile): Can't parse vkp file " +
                             (dir / "empty.vkp").string() + "\n"))
        << log.joined();
    EXPECT_EQ(AM_Parser::determineTypeFromFile(dir / "empty.fxp").type, AM_FileKind::None);
    EXPECT_TRUE(log.contains("Error(determinteTypeFromFile): Can't parse file '" +
                             (dir / "empty.fxp").string() + "'\n"))
        << log.joined();
    EXPECT_EQ(log.messages(), 2); // an empty file is not also reported by the file view
}

// With a second argument the embedded product has to fit it. A mismatch gives None, just as an
// unknown file does.
TEST(AM_Parser, HostFormatPresetMustNameTheExpectedProduct) {
    ktest::TempDir dir;
    ktest::writeFile(dir / "p.fxp", embedded("Korvane", "main"));
    EXPECT_EQ(AM_Parser::determineTypeFromFile(dir / "p.fxp", "Korvane").type, AM_FileKind::Vst2Preset);
    EXPECT_EQ(AM_Parser::determineTypeFromFile(dir / "p.fxp", "Tellum").type, AM_FileKind::None);
}

// The parser cannot read a favourites file by itself; it asks a function that is set from outside.
// The test covers the answers without that function, with it, and with it failing.
TEST(AM_Parser, FavouritesFileNeedsTheDatabaseReaderAndTheExpectedProduct) {
    ktest::TempDir dir;
    ktest::writeFile(dir / "good.tavr-fav", "Korvane");
    ktest::writeFile(dir / "bad.tavr-fav", "");
    // This has to run before the reader is set, and it relies on no earlier test having left one
    // behind.
    EXPECT_EQ(AM_Parser::determineTypeFromFile(dir / "good.tavr-fav").type, AM_FileKind::None);

    // Stands in for the database: the file's text is the product name, and an empty file counts as
    // unreadable.
    AM_Parser::setFavouritesProductReader([](const fs::path& p) -> std::optional<std::string> {
        std::string product = ktest::readFile(p);
        if (product.empty()) return std::nullopt;
        return product;
    });
    const AM_Parser::TypeScanResult good = AM_Parser::determineTypeFromFile(dir / "good.tavr-fav");
    EXPECT_EQ(good.type, AM_FileKind::Favourites);
    EXPECT_EQ(good.name, "Korvane");
    EXPECT_EQ(AM_Parser::determineTypeFromFile(dir / "good.tavr-fav", "Korvane").type,
              AM_FileKind::Favourites);
    EXPECT_EQ(AM_Parser::determineTypeFromFile(dir / "good.tavr-fav", "Tellum").type, AM_FileKind::None);
    EXPECT_EQ(AM_Parser::determineTypeFromFile(dir / "bad.tavr-fav").type, AM_FileKind::None);
    // The setting outlives this test, so it is taken back for the tests that follow in the same
    // process.
    AM_Parser::setFavouritesProductReader(nullptr);
}

// Here running is the product of the program that asks and requested the module its list shows.
// The name is what the scan reports about a file that does not fit, and it is empty where there is
// nothing to report.
struct ScanCase {
    const char* file;
    std::string bytes;
    const char* running;
    const char* requested;
    int code;
    const char* name;
};

TEST(AM_Parser, ScanFileJudgesProductKindAndModule) {
    ktest::TempDir dir;
    // Code 0 fits, 1 is another product, 2 another module, 3 a wave file asked for by Tellum, 4 a
    // type the list does not take, and 5 an unreadable file. Products fit in one direction:
    // Korvane takes KorvaneQX, but not the reverse. Module digits are ignored, so ENV1 fits a
    // request for ENV2. If product and module both differ, the name joins them, as in
    // "Tellum:ENV". A tuning fits whatever its product. Unlike determineTypeFromFile, this scan
    // looks through a ".bak" ending.
    const ScanCase cases[] = {
        {"same.vkp", preset("Korvane", "main"), "Korvane", "main", 0, ""},
        {"qx.vkp", preset("KorvaneQX", "main"), "Korvane", "main", 0, ""},
        {"reverse.vkp", preset("Korvane", "main"), "KorvaneQX", "main", 1, "Korvane"},
        {"backup.vkp.bak", preset("Korvane", "main"), "Korvane", "main", 0, ""},
        {"BACKUP.VKP.BAK", preset("Tellum", "main"), "Korvane", "main", 1, "Tellum"},
        {"renamed.vkp", preset("Nox Bright", "main"), "Noxbright", "main", 0, ""},
        {"oldheader.vkp", "junk\nM=Korvane\n#cm=main\n", "Korvane", "main", 0, ""},
        {"noproduct.vkp", "#cm=main\n", "Korvane", "main", 1, ""},
        {"truncated.vkp", "#cm=main\n#AM=Korvane", "Korvane", "main", 1, ""},
        {"env1.vkp", preset("Korvane", "ENV1"), "Korvane", "ENV2", 0, ""},
        {"envInList.vkp", preset("Korvane", "ENV1"), "Korvane", "main", 2, "ENV"},
        {"wholeInModule.vkp", preset("Korvane", "main"), "Korvane", "ENV1", 2, "main"},
        {"otherEnv.vkp", preset("Tellum", "ENV1"), "Korvane", "ENV1", 2, "Tellum:ENV"},
        {"family.vkp", preset("PellorHZ", "OSC1"), "Pellor2", "OSC", 0, ""},
        {"familyOtherModule.vkp", preset("PellorHZ", "OSC1"), "Pellor2", "LFO", 2, "PellorHZ:OSC"},
        {"tuning.vkp", preset("Anything", "Tuning"), "Korvane", "Tuning", 0, ""},
        {"binary.vkp", kBinary, "Korvane", "main", 2, ""},
        {"scale.tun", "; scale", "Korvane", "ENV1", 2, "Tuning"},
        {"scale2.tun", "; scale", "Korvane", "Tuning", 0, ""},
        {"p.fxp", embedded("Korvane", "main"), "Korvane", "main", 0, ""},
        {"other.vstpreset", embedded("Tellum", "main"), "Korvane", "main", 1, "Tellum"},
        {"moduleList.fxp", embedded("Korvane", "main"), "Korvane", "ENV", 4, ""},
        {"p.nksf", "RIFF#AM=Korvane\n#cm=main\n", "Korvane", "main", 4, ""},
        {"table.wav", "RIFF", "Tellum", "main", 3, ""},
        {"table2.wav", "RIFF", "Korvane", "main", 4, ""},
        {"notes.txt", "hello", "Korvane", "main", 4, ""},
        {"empty.vkp", "", "Korvane", "main", 5, ""},
    };
    for (const ScanCase& c : cases) {
        ktest::writeFile(dir / c.file, c.bytes);
        const AM_Parser::TypeScanResult r = AM_Parser::scanFile(dir / c.file, c.running, c.requested);
        EXPECT_EQ(r.type, c.code) << c.file;
        EXPECT_EQ(r.name, c.name) << c.file;
    }
    // A missing file and a folder give the same code as an unreadable file, so a caller cannot
    // tell them apart by it.
    EXPECT_EQ(AM_Parser::scanFile(dir / "missing.vkp", "Korvane", "main").type, 5);
    EXPECT_EQ(AM_Parser::scanFile(dir.path(), "Korvane", "main").type, 5);
}

// The text is passed in, so the first argument serves as a name and no such file has to exist. The
// first flag admits .nksf and .nksfx, after which the usual product check applies. It does not
// admit .fxp, and the second flag does not admit .nksf.
TEST(AM_Parser, ScanPresetTextAcceptsNksOnlyWhenAsked) {
    const std::string text = "RIFF....NISI#AM=KorvaneQX\n#cm=main\n";
    EXPECT_EQ(AM_Parser::scanPresetText("p.nksf", text, "Korvane", "main", true, false).type, 0);
    EXPECT_EQ(AM_Parser::scanPresetText("p.nksfx", text, "Tellum", "main", true, false).type, 1);
    EXPECT_EQ(AM_Parser::scanPresetText("p.nksf", text, "Korvane", "main", false, true).type, 4);
    EXPECT_EQ(AM_Parser::scanPresetText("p.fxp", text, "Korvane", "main", true, false).type, 4);
}

// Zero means compatible in both functions. The order of the products matters: Korvane with Quenlit
// gives 0, Quenlit with Korvane gives 1. Two empty names count as equal, while one empty name does
// not fit.
TEST(AM_Parser, CompatibilityTables) {
    EXPECT_EQ(AM_Parser::isCompatibleProduct("Korvane", "Korvane"), 0);
    EXPECT_EQ(AM_Parser::isCompatibleProduct("Korvane", "Quenlit"), 0);
    EXPECT_EQ(AM_Parser::isCompatibleProduct("Quenlit", "Korvane"), 1);
    EXPECT_EQ(AM_Parser::isCompatibleProduct("PellorHZ", "Pellorette"), 0);
    EXPECT_EQ(AM_Parser::isCompatibleProduct("", ""), 0);
    EXPECT_EQ(AM_Parser::isCompatibleProduct("Korvane", ""), 1);

    // Equal names still give 2 here because the module is main: this function grants 0 for module
    // presets and tunings, and whole presets go by the product check.
    EXPECT_EQ(AM_Parser::isCompatiblePreset("Korvane", "Korvane", "main", "main"), 2);
    EXPECT_EQ(AM_Parser::isCompatiblePreset("Korvane", "Korvane", "ENV", "ENV"), 0);
    EXPECT_EQ(AM_Parser::isCompatiblePreset("Korvane", "Korvane", "ENV", "LFO"), 2);
    EXPECT_EQ(AM_Parser::isCompatiblePreset("Pellorize", "Pellorette", "OSC", "OSC"), 0);
    EXPECT_EQ(AM_Parser::isCompatiblePreset("Korvane", "KorvaneQX", "OSC", "OSC"), 2);
    // Tunings carry over between unrelated products, but both sides have to be Tuning, as the next
    // line shows.
    EXPECT_EQ(AM_Parser::isCompatiblePreset("Korvane", "Tellum", "Tuning", "Tuning"), 0);
    EXPECT_EQ(AM_Parser::isCompatiblePreset("Korvane", "Tellum", "ENV", "Tuning"), 2);
}

// Files are pairs of a path below the scanned folder and the bytes to write. A slash in the path
// puts the file into a subfolder.
struct FolderCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    const char* requested;
    int code;
};

TEST(AM_Parser, ScanFolderWalksRecursivelyAndSkipsHiddenAndMacEntries) {
    // One misfit decides for the whole folder, however many files fit and however deep it lies:
    // "deep/er/b.vkp" turns the result to 1. In the row "skipped" the same foreign product sits in
    // a hidden file, a hidden folder and a __MACOSX folder, so a scan that entered one of these
    // would give 1 instead of 0. An unknown file and an empty preset both give 3, and an empty
    // folder fits.
    const FolderCase cases[] = {
        {"empty", {}, "main", 0},
        {"own",
         {{"a.vkp", preset("Korvane", "main")}, {"sub/b.vkp", preset("KorvaneQX", "main")}},
         "main",
         0},
        {"skipped",
         {{"a.vkp", preset("Korvane", "main")},
          {".hidden.vkp", preset("Tellum", "main")},
          {".git/x.vkp", preset("Tellum", "main")},
          {"__MACOSX/._a.vkp", "\0\x05\x16\x07"},
          {"__MACOSX/b.vkp", preset("Tellum", "main")}},
         "main",
         0},
        {"otherProduct",
         {{"a.vkp", preset("Korvane", "main")}, {"deep/er/b.vkp", preset("Tellum", "main")}},
         "main",
         1},
        {"modulePreset", {{"a.vkp", preset("Korvane", "ENV1")}}, "main", 2},
        {"unknownFile", {{"a.vkp", preset("Korvane", "main")}, {"readme.txt", "hi"}}, "main", 3},
        {"emptyFile", {{"a.vkp", ""}}, "main", 3},
        {"modules", {{"a.vkp", preset("Korvane", "ENV1")}, {"b.vkp", preset("Korvane", "ENV3")}}, "ENV2", 0},
    };
    for (const FolderCase& c : cases) {
        // Each row gets a folder of its own, because files left over from an earlier row would be
        // scanned too.
        ktest::TempDir dir;
        // The row without files writes nothing, so its folder is made here.
        fs::create_directories(dir.path());
        for (const auto& [file, bytes] : c.files)
            ktest::writeFile(dir / file, bytes);
        EXPECT_EQ(AM_Parser::scanFolder(dir.path(), "Korvane", c.requested), c.code) << c.name;
    }
}

} // namespace
