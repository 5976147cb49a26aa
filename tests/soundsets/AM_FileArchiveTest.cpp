/*
 * Exercises the archive layer through its factories: a path gives a kind, the kind gives a folder
 * or ZIP reader or a writer, and an opened reader lists, loads and extracts entries. Many tests
 * build a small ZIP or folder in a temporary directory, open it and compare the listing, the
 * loaded bytes, lastError and the captured log. Opening must come first, because the listing, the
 * title and the refusal messages are produced there. Both readers are held to the same rules for
 * content, missing names and entries that lead outside the archive.
 */
#include "soundsets/AM_FileArchive.h"

#include "soundsets/ArchiveTestSupport.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <algorithm>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <map>
#include <zlib.h>

namespace fs = std::filesystem;
using namespace AM_FileArchive;

namespace {

// Read in place as a source only; what the tests pack from it goes to a temporary directory.
const fs::path kFactorySet = fs::path(KORVANE_FIXTURES_DIR) / "soundsets" / "FactorySet";

using ktest::keepAll;

// Null stands both for a path without a reader and for an open that failed, so a test needs one
// check. The filter names what to leave out: it returns true for a path to drop.
std::unique_ptr<Reader> openReader(const fs::path& path, Filter filter = keepAll) {
    std::unique_ptr<Reader> reader = createReader(path);
    if (!reader || !reader->open(path, std::move(filter))) return nullptr;
    return reader;
}

// Builds the string from pointer and size, because a view is not zero-terminated and may hold zero
// bytes.
std::string textOf(const AM_FileView::Buffer::Impl& view) {
    return std::string(reinterpret_cast<const char*>(view.data()), view.size());
}

// Packs a folder with our own writer, the way the pack job does.
void packFolder(const fs::path& folder, const fs::path& zip) {
    // An ASSERT in a helper ends only the helper, not the calling test. A caller notices a failed
    // pack through its own check when it opens the ZIP.
    std::unique_ptr<Reader> dir = openReader(folder);
    ASSERT_TRUE(dir);
    std::unique_ptr<Writer> writer = createWriter(getArchiveKind(zip));
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->create(zip));
    // The writer is handed a reference to each view, not its ownership. Keeping the views here
    // until close() has returned means their bytes are still valid if the writer reads them that
    // late.
    std::vector<AM_FileView::View> views;
    for (const Entry& e : dir->getEntries()) {
        // An entry without a CRC is a folder, which has no bytes to load and is added by name
        // alone.
        if (!e.crc) {
            ASSERT_TRUE(writer->addDirectory(e.path));
            continue;
        }
        AM_FileView::View view = dir->loadFile(e.path);
        ASSERT_TRUE(view) << e.path;
        ASSERT_TRUE(writer->addFileView(e.path, *view, false));
        views.push_back(std::move(view));
    }
    ASSERT_TRUE(writer->close());
}

// Sorting by name hides the order in which a reader lists its entries, so a folder and a ZIP can
// be compared. Should a name occur twice, the later entry wins.
std::map<std::string, Entry> byName(const std::vector<Entry>& entries) {
    std::map<std::string, Entry> m;
    for (const Entry& e : entries)
        m[e.path.generic_string()] = e;
    return m;
}

} // namespace

// An existing folder is kind 1 whatever its name, which is why x.zip is created as a folder first.
// Otherwise the extension decides, in exact case, and the file need not exist:
// missing.tavr-soundset still gives 3, so a writer can be chosen before its file is made.
TEST(AM_FileArchive, ArchiveKindComesFromFolderThenCaseSensitiveExtension) {
    ktest::TempDir dir;
    fs::create_directories(dir / "x.zip");
    struct Case {
        fs::path path;
        int kind;
    };
    const Case cases[] = {
        {"Sounds.tavr-locale", 4},
        {"Sounds.tavr-soundset", 3},
        {"Sounds.zip", 2},
        {"Sounds.ZIP", 0},
        {"Sounds.Tavr-Soundset", 0},
        {"Sounds.zip.txt", 0},
        {"Sounds", 0},
        {dir / "x.zip", 1},
        {dir.path(), 1},
        {dir / "missing.tavr-soundset", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getArchiveKind(c.path), c.kind) << c.path;

    EXPECT_TRUE(dynamic_cast<Reader*>(createReader(dir / "x.zip").get()));
    EXPECT_FALSE(createReader("notes.txt"));
    // Kinds 2 to 4 have a writer that reports the matching extension; a folder (1) and an unknown
    // path (0) give none.
    EXPECT_EQ(createWriter(3)->getExtension(), ".tavr-soundset");
    EXPECT_EQ(createWriter(4)->getExtension(), ".tavr-locale");
    EXPECT_EQ(createWriter(2)->getExtension(), ".zip");
    EXPECT_FALSE(createWriter(1));
    EXPECT_FALSE(createWriter(0));
}

TEST(AM_FileArchive, FolderAndZipReadersListTheSameContent) {
    ktest::TempDir dir;
    const fs::path zip = dir / "Factory.tavr-soundset";
    packFolder(kFactorySet, zip);

    std::unique_ptr<Reader> folder = openReader(kFactorySet);
    std::unique_ptr<Reader> packed = openReader(zip);
    ASSERT_TRUE(folder && packed);
    const auto a = byName(folder->getEntries());
    const auto b = byName(packed->getEntries());
    // Equal counts together with the lookup of each folder name in the ZIP below prove that both
    // lists hold the same names, without a second loop the other way round.
    ASSERT_EQ(a.size(), b.size());
    // Keeps the comparison from passing on two empty listings, and shows that files and folders
    // are both listed.
    ASSERT_TRUE(a.count("Presets/Main/Bank/Pad.vkp"));
    ASSERT_TRUE(a.count("Presets/Main"));

    for (const auto& [name, fe] : a) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(b.count(name));
        const Entry& ze = b.at(name);
        EXPECT_EQ(fe.size, ze.size);
        if (fe.crc) {
            EXPECT_EQ(fe.crc, ze.crc);
            EXPECT_EQ(fe.compressedSize, fe.size); // a folder stores the size twice
            AM_FileView::View fv = folder->loadFile(name);
            AM_FileView::View zv = packed->loadFile(name);
            ASSERT_TRUE(fv && zv);
            // The folder reader is expected to map files rather than copy them. An empty file is
            // excused because mmap refuses a length of zero.
            EXPECT_TRUE(dynamic_cast<const AM_FileView::FileMap::Impl*>(fv.get()) || fv->size() == 0);
            EXPECT_EQ(textOf(*fv), textOf(*zv));
            const std::string bytes = ktest::readFile(kFactorySet / name);
            // Computed from the bytes on disk with zlib, so the two readers cannot agree on the
            // same wrong checksum.
            EXPECT_EQ(*fe.crc, crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
        } else {
            EXPECT_EQ(fe.size, 0u); // a folder entry
        }
    }
    // Both read the configuration while opening.
    EXPECT_EQ(folder->getTitle(), "Factory Sounds");
    EXPECT_EQ(packed->getTitle(), "Factory Sounds");
    EXPECT_EQ(packed->getUserDataUnsigned("min_product_version"), 133377u);
}

TEST(AM_FileArchive, ZipNamesWithBackslashesAreListedWithSlashesAndFoundWithEither) {
    ktest::TempDir dir;
    const fs::path zip = dir / "a.zip";
    // Covers three name forms at once: backslashes become slashes, the folder entry `Presets/' is
    // listed without its trailing slash, and an empty file stays a file of size 0.
    ASSERT_TRUE(
        ktest::writeRawZip(zip, {{"Presets\\Bank\\a.vkp", "A"}, {"Presets/", ""}, {"empty.txt", ""}}));
    std::unique_ptr<Reader> reader = openReader(zip);
    ASSERT_TRUE(reader);
    const auto entries = byName(reader->getEntries());
    EXPECT_TRUE(entries.count("Presets/Bank/a.vkp"));
    ASSERT_TRUE(entries.count("Presets"));
    EXPECT_EQ(entries.at("Presets").size, 0u);
    ASSERT_TRUE(entries.count("empty.txt"));
    EXPECT_EQ(entries.at("empty.txt").size, 0u);

    // A lookup must accept the stored spelling as well as the listed one, since callers may hold
    // either.
    for (const char* name : {"Presets/Bank/a.vkp", "Presets\\Bank\\a.vkp"}) {
        ASSERT_TRUE(reader->findEntry(name)) << name;
        AM_FileView::View view = reader->loadFile(name);
        ASSERT_TRUE(view);
        EXPECT_EQ(textOf(*view), "A");
    }
    AM_FileView::View empty = reader->loadFile("empty.txt");
    // An empty file gives a view of size 0, not a null view; null is kept for a failed load.
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 0u);
}

// The five refused names cover a leading `..', one that climbs out from below a folder, backslash
// separators, an absolute path and a drive letter. `ok..vkp' must stay, because its dots are part
// of a name and not a path element of their own.
TEST(AM_FileArchive, EntriesThatWouldLeaveTheArchiveAreRefusedAndLogged) {
    ktest::TempDir dir;
    const fs::path zip = dir / "evil.zip";
    ASSERT_TRUE(ktest::writeRawZip(zip, {{"../escape.txt", "x"},
                                         {"Presets/../../escape.txt", "x"},
                                         {"..\\escape.txt", "x"},
                                         {"/etc/escape.txt", "x"},
                                         {"C:\\escape.txt", "x"},
                                         {"Presets/ok..vkp", "fine"},
                                         {"Presets/good.vkp", "good"}}));
    // Capturing has to begin before the reader opens the archive, as the refusals are logged
    // during open().
    ktest::LogCapture log;
    std::unique_ptr<Reader> reader = openReader(zip);
    ASSERT_TRUE(reader);
    EXPECT_EQ(log.messages(), 5) << log.joined();
    for (const char* refused : {"../escape.txt", "Presets/../../escape.txt", "..\\escape.txt",
                                "/etc/escape.txt", "C:\\escape.txt"}) {
        EXPECT_TRUE(
            log.contains(fmt::format("ERROR: Refusing entry {} of zip archive `{}' - its path leaves the "
                                     "archive.\n",
                                     refused, zip.string())))
            << refused;
    }
    std::vector<std::string> names;
    for (const Entry& e : reader->getEntries())
        names.push_back(e.path.generic_string());
    EXPECT_EQ(names, (std::vector<std::string>{"Presets/ok..vkp", "Presets/good.vkp"}));

    // The good entry keeps its own archive index, so it loads its own bytes.
    const Entry* good = reader->findEntry("Presets/good.vkp");
    ASSERT_TRUE(good);
    // The index counts from zero over the whole archive, refused entries included: five refused at
    // 0 to 4, ok..vkp at 5, good.vkp at 6. Its place in getEntries() is 1, and using that to read
    // would fetch one of the refused entries.
    EXPECT_EQ(good->index, 6u);
    AM_FileView::View view = reader->loadFile("Presets/good.vkp");
    ASSERT_TRUE(view);
    EXPECT_EQ(textOf(*view), "good");
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "escape.txt"));
}

TEST(AM_FileArchive, FilteredZipEntriesDoNotShiftTheOthers) {
    ktest::TempDir dir;
    const fs::path zip = dir / "a.zip";
    ASSERT_TRUE(
        ktest::writeRawZip(zip, {{"skip/one.txt", "1"}, {"keep/two.txt", "2"}, {"keep/three.txt", "3"}}));
    // Returning true drops the entry; rfind with position 0 is a prefix test.
    std::unique_ptr<Reader> reader =
        openReader(zip, [](const fs::path& p) { return p.string().rfind("skip/", 0) == 0; });
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->getEntries().size(), 2u);
    // Here two.txt is first in the listing but second in the archive. A reader that took the
    // listing position for the archive index would return "1" from skip/one.txt, so both loading
    // and extracting are checked against the text.
    for (const auto& [name, text] : {std::pair{"keep/two.txt", "2"}, std::pair{"keep/three.txt", "3"}}) {
        AM_FileView::View view = reader->loadFile(name);
        ASSERT_TRUE(view) << name;
        EXPECT_EQ(textOf(*view), text);
        const fs::path out = dir / (std::string("x") + text);
        ASSERT_TRUE(reader->extractFile(name, out)) << reader->lastError;
        EXPECT_EQ(ktest::readFile(out), text);
    }
}

TEST(AM_FileArchive, FolderReaderListsFoldersAndLetsFilteredFoldersFilesThrough) {
    ktest::TempDir dir;
    ktest::writeFile(dir / "Set" / "Presets" / "a.vkp", "a");
    ktest::writeFile(dir / "Set" / "Presets" / "b.txt", "b");
    // The filter matches the folder Presets itself and the .txt file. The folder's own entry
    // disappears but its content is still walked, which leaves Presets/a.vkp as the single entry.
    std::unique_ptr<Reader> reader = openReader(
        dir / "Set", [](const fs::path& p) { return p.filename() == "Presets" || p.extension() == ".txt"; });
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->getEntries().size(), 1u);
    EXPECT_EQ(reader->getEntries()[0].path, fs::path("Presets/a.vkp"));

    std::unique_ptr<Reader> all = openReader(dir / "Set");
    const auto entries = byName(all->getEntries());
    ASSERT_TRUE(entries.count("Presets"));
    // Without a filter the folder is listed too, told apart from an empty file by its absent CRC.
    EXPECT_FALSE(entries.at("Presets").crc);
    EXPECT_EQ(entries.at("Presets").size, 0u);
}

TEST(AM_FileArchive, MissingFolderOpensEmptyAndMissingNamesLoadNothing) {
    ktest::TempDir dir;
    // Created from an existing folder on purpose: `gone' does not exist and has no known
    // extension, so its kind would be 0 and there would be no reader to test.
    std::unique_ptr<Reader> folder = createReader(dir.path());
    ktest::LogCapture log;
    // Opening a missing folder succeeds with no entries, unlike a broken ZIP, whose open() fails.
    ASSERT_TRUE(folder->open(dir / "gone", keepAll));
    EXPECT_TRUE(folder->getEntries().empty());
    EXPECT_TRUE(folder->userData().empty());
    EXPECT_FALSE(folder->loadFile("nothing.vkp"));
    EXPECT_FALSE(folder->loadFile("../outside.txt"));

    const fs::path zip = dir / "a.zip";
    ASSERT_TRUE(ktest::writeRawZip(zip, {{"a.txt", "a"}}));
    std::unique_ptr<Reader> packed = openReader(zip);
    ASSERT_TRUE(packed);
    // Drops whatever opening logged, so the count below belongs to loadFile alone. Asking for a
    // name that is not there is an ordinary question and stays silent.
    log.clear();
    EXPECT_FALSE(packed->loadFile("b.txt"));
    EXPECT_EQ(log.messages(), 0);
}

TEST(AM_FileArchive, ZipReaderRefusesWhatIsNotAZipAndKeepsNothing) {
    ktest::TempDir dir;
    ktest::writeFile(dir / "fake.zip", "this is not a zip file at all");
    // The extension alone selects the ZIP reader; the content is not looked at until open().
    std::unique_ptr<Reader> reader = createReader(dir / "fake.zip");
    ktest::LogCapture log;
    EXPECT_FALSE(reader->open(dir / "fake.zip", keepAll));
    EXPECT_GE(log.messages(), 1);
    // A failed open leaves the reader as if it had not been opened: no path, no entries, and
    // nothing for close() to close.
    EXPECT_TRUE(reader->getPath().empty());
    EXPECT_TRUE(reader->getEntries().empty());
    EXPECT_FALSE(reader->close());
}

TEST(AM_FileArchive, ExtractRefusesExistingFilesAndMissingParents) {
    ktest::TempDir dir;
    const fs::path zip = dir / "a.zip";
    ASSERT_TRUE(ktest::writeRawZip(zip, {{"a.txt", "archive"}}));
    ktest::writeFile(dir / "Set" / "a.txt", "archive");

    // Both sources hold the same a.txt, so one body checks both readers. The exact error texts are
    // required of the ZIP reader only; for the folder it is enough that lastError is not empty.
    for (const fs::path& source : {zip, dir / "Set"}) {
        SCOPED_TRACE(source);
        std::unique_ptr<Reader> reader = openReader(source);
        ASSERT_TRUE(reader);
        const bool isZip = source == zip;
        const fs::path existing = dir / "existing.txt";
        // Written anew in each round and removed at the end, so a reader that overwrote it could
        // not hide behind the other's round.
        ktest::writeFile(existing, "keep me");
        EXPECT_FALSE(reader->extractFile("a.txt", existing));
        if (isZip) {
            EXPECT_EQ(reader->lastError, "Destination file '" + existing.string() + "' already exists.");
        }
        EXPECT_EQ(ktest::readFile(existing), "keep me");

        const fs::path orphan = dir / "no" / "such" / "a.txt";
        // Extraction does not create missing folders; a caller has to make the parent first.
        EXPECT_FALSE(reader->extractFile("a.txt", orphan));
        if (isZip) {
            EXPECT_EQ(reader->lastError,
                      "Destination parent directory '" + orphan.parent_path().string() + "' does not exist.");
        }
        EXPECT_FALSE(reader->lastError.empty());

        if (isZip) {
            EXPECT_FALSE(reader->extractFile("missing.txt", dir / "m.txt"));
            EXPECT_EQ(reader->lastError, "Could not read file 'missing.txt' from archive.");
        }
        // Each source needs its own output name, since the second extraction would otherwise be
        // refused for the file left by the first.
        const fs::path out = dir / (isZip ? "fromzip.txt" : "fromdir.txt");
        ASSERT_TRUE(reader->extractFile("a.txt", out));
        EXPECT_EQ(ktest::readFile(out), "archive");
        // Callers therefore have to go by the return value and read lastError only after a
        // failure.
        EXPECT_FALSE(reader->lastError.empty()); // a success does not clear the last error
        fs::remove(existing);
    }
}

TEST(AM_FileArchive, ClaimedSizesAreCappedAndExtractionStreams) {
    const fs::path fixture = fs::path(KORVANE_FIXTURES_DIR) / "soundsets" / "claimed-size.zip";
    std::unique_ptr<Reader> reader = openReader(fixture);
    ASSERT_TRUE(reader);
    const Entry* big = reader->findEntry("Presets/big.vkp");
    ASSERT_TRUE(big);
    // The premise of the test: the size the archive states for this entry is above the limit for
    // loading.
    EXPECT_GT(big->size, kLoadLimit);

    ktest::LogCapture log;
    EXPECT_FALSE(reader->loadFile("Presets/big.vkp")); // no 2 GB allocation
    // Comparing the whole log shows that the refusal is the only message, and that it gives both
    // the claimed size and the limit.
    EXPECT_EQ(log.joined(),
              fmt::format("ERROR: file Presets/big.vkp in zip archive `{}' claims {} bytes, more than "
                          "the limit of {}.\n",
                          fixture.string(), big->size, kLoadLimit));

    ktest::TempDir dir;
    // Extraction fails in the read and not with a message about the limit, and it has to remove
    // the output it had begun.
    EXPECT_FALSE(reader->extractFile("Presets/big.vkp", dir / "big.vkp"));
    EXPECT_EQ(reader->lastError, "Could not read file 'Presets/big.vkp' from archive.");
    EXPECT_FALSE(fs::exists(dir / "big.vkp")); // the partial file is gone

    // The honest entry beside it is untouched; a caller may ask for less.
    EXPECT_EQ(reader->getTitle(), "Liar");
    EXPECT_TRUE(reader->loadFile("config.json"));
    EXPECT_FALSE(reader->loadFile("config.json", 8));
}

TEST(AM_FileArchive, TitleFallsBackToTheArchiveFileName) {
    ktest::TempDir dir;
    const fs::path zip = dir / "My Set.tavr-soundset";
    ASSERT_TRUE(ktest::writeRawZip(zip, {{"a.txt", "a"}}));
    std::unique_ptr<Reader> reader = openReader(zip);
    ASSERT_TRUE(reader);
    // With no configuration in the archive, the title is the file name with its extension.
    EXPECT_EQ(reader->getTitle(), "My Set.tavr-soundset");
    // The first close reports success; the second has nothing left to close and returns false.
    EXPECT_TRUE(reader->close());
    EXPECT_FALSE(reader->close());
    EXPECT_EQ(reader->getEntries().size(), 1u); // the listing stays after close
}

TEST(AM_FileArchive, SafePathElementKeepsOrdinaryTitlesAndFlattensTheRest) {
    // Separators, colons and control characters become `_', while dots within a longer name stay:
    // "../../etc/passwd" has three slashes and turns into ".._.._etc_passwd". Spaces at both ends
    // and trailing dots are cut. A name that would be empty, `.' or `..' becomes "_", so the
    // result is one usable path element.
    const std::pair<std::string, std::string> cases[] = {
        {"Factory Sounds", "Factory Sounds"},
        {"My Set.tavr-soundset", "My Set.tavr-soundset"},
        {"Äther Klänge", "Äther Klänge"},
        {"../../etc/passwd", ".._.._etc_passwd"},
        {"a\\b:c", "a_b_c"},
        {"..", "_"},
        {".", "_"},
        {"", "_"},
        {"  Pads.  ", "Pads"},
        {"tab\there", "tab_here"},
        {"/", "_"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(toSafePathElement(in), out) << in;
    const std::string longTitle(300, 'x');
    // Long titles are cut to 200 bytes.
    EXPECT_EQ(toSafePathElement(longTitle).size(), 200u);
    // Being a folder is not enough to count as an archive: both paths are folders, and only the
    // soundset's root qualifies.
    EXPECT_TRUE(isArchivePath(kFactorySet));
    EXPECT_FALSE(isArchivePath(kFactorySet / "Presets"));
}

// A folder soundset's symbolic links, to a file or a folder, inside or outside the folder, are
// refused as ZIP entries that leave the archive are: not listed, not loaded, not copied.
TEST(AM_FileArchive, FolderReaderRefusesSymbolicLinks) {
    ktest::TempDir dir;
    ktest::writeFile(dir / "secret.txt", "outside");
    ktest::writeFile(dir / "Outside" / "x.vkp", "outside folder");
    ktest::writeFile(dir / "Set" / "Presets" / "a.vkp", "a");
    fs::create_symlink(dir / "secret.txt", dir / "Set" / "Presets" / "link.vkp");
    fs::create_symlink(dir / "Outside", dir / "Set" / "Linked");
    // A relative target resolves beside the link, so this one points at a.vkp in the same folder.
    // It is refused all the same: the rule is about being a link, not about where it leads.
    fs::create_symlink("a.vkp", dir / "Set" / "Presets" / "inside.vkp");
    ktest::LogCapture log;
    std::unique_ptr<Reader> reader = openReader(dir / "Set");
    ASSERT_TRUE(reader);
    std::vector<std::string> names;
    for (const Entry& e : reader->getEntries())
        names.push_back(e.path.generic_string());
    // A directory walk has no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Presets", "Presets/a.vkp"}));
    for (const char* link : {"Presets/link.vkp", "Linked", "Presets/inside.vkp"})
        EXPECT_TRUE(
            log.contains(fmt::format("ERROR: Refusing entry {} of folder `{}' - it is a symbolic link.\n",
                                     link, (dir / "Set").string())))
            << link << "\n"
            << log.joined();
    // Linked/x.vkp is a regular file reached through a linked folder. Looking at the last path
    // element alone would let it through, so loading and extracting must heed the folders above it
    // as well.
    for (const char* name : {"Presets/link.vkp", "Linked/x.vkp", "Presets/inside.vkp"}) {
        EXPECT_FALSE(reader->loadFile(name)) << name;
        EXPECT_FALSE(reader->extractFile(name, dir / "out.vkp")) << name;
        EXPECT_FALSE(fs::exists(dir / "out.vkp")) << name;
    }
    // The same destination works for an ordinary file, so the failures above came from the links
    // and not from the output path.
    ASSERT_TRUE(reader->extractFile("Presets/a.vkp", dir / "out.vkp"));
    EXPECT_EQ(ktest::readFile(dir / "out.vkp"), "a");
}
