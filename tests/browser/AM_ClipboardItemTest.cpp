// Clipboard items, contents and promised files.
#include "browser/AM_ClipboardItem.h"
#include "browser/AM_ClipboardPromises.h"
#include "presetfile/AM_FileKind.h"
#include "soundsets/ArchiveTestSupport.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;
using AM_Clipboard::Item;
using AM_Clipboard::ListIdentity;

namespace {

// Checks the clipboard model from single items up to files made on demand. An item carries several
// entries, each with a kind, and the first tests pin which kinds answer as text, bytes or path and
// how entries naming a product decide whether a list accepts the item. Contents then search over
// several items with those same rules. The promise tests turn an entry into a real file or folder
// on disk and check that its temporary folder disappears together with the record that made it.
std::string clipFileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The last field, the accepted kinds, starts empty; a test that resolves paths fills it in
// afterwards.
ListIdentity clipList(int kind, const char* moduleType, const char* subProduct = "Solo") {
    return ListIdentity{kind, "Korvane", subProduct, moduleType, {}};
}

} // namespace

TEST(AM_ClipboardItem, AncestorEntriesOfferTheDataUnderEveryParentKind) {
    Item json = Item::fromText("{\"a\":1}", AM_FileKind::Json);
    // A Json item does not answer as text by itself; the ancestor entries added next make the same
    // data available under the parent kind.
    EXPECT_FALSE(json.getData(AM_FileKind::Text));
    json.addAncestorKindEntries(AM_FileKind::Json);
    EXPECT_EQ(json.getData(AM_FileKind::Text), "{\"a\":1}");
    // The 7 is the length of {"a":1}, so no terminating zero is counted.
    EXPECT_EQ(json.getBytes(AM_FileKind::Text)->size(), 7u);
    EXPECT_EQ(json.getData(), "{\"a\":1}") << "without a kind: the first entry's";

    Item wav;
    AM_Clipboard::Entry bytes;
    bytes.source = AM_Clipboard::Entry::kBytes;
    bytes.kind = AM_FileKind::WavAudio;
    bytes.content = std::vector<std::uint8_t>{1, 2};
    // The entry is put in directly, because fromText would make a text entry and this case needs
    // raw bytes of an audio kind.
    wav.entries.emplace_back(std::move(bytes));
    EXPECT_FALSE(wav.getData(AM_FileKind::WavAudio)) << "bytes of a kind that is no text are not text";
    EXPECT_EQ(wav.getBytes(AM_FileKind::WavAudio), (std::vector<std::uint8_t>{1, 2}));
}

TEST(AM_ClipboardItem, ProductEntriesAndCompatibility) {
    Item preset(fs::path("/x/Lead.vkp"), AM_FileKind::TavrPreset);
    EXPECT_EQ(preset.checkProductCompatibility(clipList(0, "main")), 3) << "no module type";
    preset.addProductEntries(clipList(0, "main"));
    std::vector<int> kinds;
    for (const auto& e : preset.entries)
        kinds.push_back(e.kind);
    // The first kind is the entry the preset was built with; the other three were added by
    // addProductEntries, and their order is checked too.
    EXPECT_EQ(kinds, (std::vector<int>{9, 27, 28, 29}));

    Item tuning(fs::path("/x/a.tun"), AM_FileKind::Tuning);
    tuning.addProductEntries(clipList(4, "main"));
    EXPECT_EQ(tuning.entries.size(), 2u) << "a tuning belongs to no product: only its module type";
    EXPECT_THROW(Item().addProductEntries(clipList(3, "main")), std::runtime_error);

    struct Case {
        ListIdentity list;
        int code;
    };
    // The preset was marked for Korvane, Solo and main. The same list gives 0, another sub-product
    // gives 1, and another module type gives 2.
    const Case cases[] = {{clipList(0, "main"), 0}, {clipList(0, "main", "Duo"), 1}, {clipList(2, "ENV"), 2}};
    for (const Case& c : cases)
        EXPECT_EQ(preset.checkProductCompatibility(c.list), c.code) << c.list.moduleType << c.list.subProduct;
}

TEST(AM_ClipboardItem, ContentsFindCollectAndResolvePaths) {
    AM_Clipboard::Content content;
    Item a(fs::path("/x/a.vkp"), AM_FileKind::TavrPreset);
    a.addProductEntries(clipList(0, "main"));
    // Same file kind as the first item but marked for Duo, so a search made for a Solo list has to
    // pass over it.
    Item foreign(fs::path("/x/b.vkp"), AM_FileKind::TavrPreset);
    foreign.addProductEntries(clipList(0, "main", "Duo"));
    Item text = Item::fromText("hello", AM_FileKind::Text);
    content.addItem(a);
    content.addItem(foreign);
    content.addItem(text);
    EXPECT_EQ(content.count, 3u);
    ListIdentity list = clipList(0, "main");
    // The preset is matched by the second accepted kind, and the text item by neither.
    list.accepted = {AM_FileKind::Patch, AM_FileKind::TavrPreset};
    EXPECT_EQ(content.resolvePaths(list), std::vector<fs::path>{"/x/a.vkp"});
    EXPECT_EQ(content.collectEntriesForList(AM_Clipboard::Query::ofKinds({9}), &list),
              std::vector<fs::path>{"/x/a.vkp"});
    // Without a list nothing is compared with a product, so the Duo preset is found as well.
    EXPECT_EQ(content.collectEntriesForList(AM_Clipboard::Query::ofKinds({9}), nullptr).size(), 2u);
    // Two items could answer this; the one added first does.
    EXPECT_EQ(content.makeKindQuery(AM_FileKind::SubProduct), "Solo");
    EXPECT_EQ(content.makeKindQuery(AM_FileKind::Text), "hello");
    EXPECT_FALSE(content.makeKindQuery(AM_FileKind::Json));
    // This entry holds text, so asking it for a path throws instead of giving an empty one. The
    // cast marks the result as deliberately unused.
    EXPECT_THROW((void)content.items[2].entries[0].path(), std::bad_variant_access);
}

TEST(AM_ClipboardItem, APromisedTextFileIsWrittenWithoutATrailingZero) {
    ktest::TempDir dir;
    Item notes = Item::fromText("remember", AM_FileKind::Text);
    // DropName supplies the file name without its extension; the kind adds .txt.
    notes.setUserData("DropName", std::string("notes"));
    const auto first = Item::getPromisedPath(notes, AM_FileKind::Text, dir.path());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->filename(), "notes.txt");
    EXPECT_EQ(clipFileText(*first), "remember");
    const auto second = Item::getPromisedPath(notes, AM_FileKind::Text, dir.path());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->filename(), "notes 2.txt") << "a taken name gets the next number";

    // Created just before the failing call, so the error looked for below comes from that call.
    ktest::LogCapture log;
    EXPECT_FALSE(Item::getPromisedPath(notes, AM_FileKind::Text, dir / "missing"));
    EXPECT_TRUE(log.contains("ERROR[AM_Clipboard::Item::getPromisedPath(Item,23,"));
}

TEST(AM_ClipboardPromises, EachFulfilmentGetsAFreshFolderThatGoesWithItsRecord) {
    const auto a = AM_Clipboard::tempFolder();
    const auto b = AM_Clipboard::tempFolder();
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    // A result of 0 from rfind with start position 0 means that the name begins with this text.
    EXPECT_EQ(a->filename().string().rfind("com.tavr.clipboard-promises.", 0), 0u);
    // No record owns these two folders, so the test removes them itself.
    fs::remove_all(*a);
    fs::remove_all(*b);

    // A packed folder is unpacked there and removed with its record.
    ktest::TempDir dir;
    // The name ending in a slash is a folder entry, and the file below it shows that the tree is
    // unpacked with its levels.
    ASSERT_TRUE(ktest::writeRawZip(
        dir / "Pads.zip",
        {{"Warm.vkp", "#AM=Korvane\n"}, {"Deep/", ""}, {"Deep/Dark.vkp", "#AM=Korvane\n"}}));
    Item packed(dir / "Pads.zip", AM_FileKind::PackedFolder);
    // Declared outside the block so that the path can still be checked after the record is
    // destroyed.
    fs::path unpacked;
    {
        AM_Clipboard::PromisedFile record(packed, AM_FileKind::PackedFolder, true);
        const auto made = AM_Clipboard::unpackPromises(record);
        ASSERT_TRUE(made);
        unpacked = *made;
        EXPECT_EQ(unpacked.filename(), "Pads");
        EXPECT_TRUE(fs::exists(unpacked / "Deep" / "Dark.vkp"));
        EXPECT_EQ(AM_Clipboard::unpackPromises(record), made) << "produced once";
    }
    // Pads lies inside the fresh folder, so the parent is the one that must be gone.
    EXPECT_FALSE(fs::exists(unpacked.parent_path())) << "the fresh folder went with the record";

    // A plain file entry is its own path and nothing is removed.
    Item plain(dir / "Pads.zip", AM_FileKind::ZipArchive);
    {
        AM_Clipboard::PromisedFile record(plain, AM_FileKind::ZipArchive, false);
        EXPECT_EQ(AM_Clipboard::unpackPromises(record), dir / "Pads.zip");
    }
    EXPECT_TRUE(fs::exists(dir / "Pads.zip"));
}

TEST(AM_ClipboardPromises, APromisedPathOutsideItsFolderIsRefused) {
    ktest::TempDir dir;
    ktest::writeFile(dir / "outside.vkp", "#AM=Korvane\n");
    const fs::path outside = dir / "outside.vkp";
    Item item;
    item.addProvider(
        [&](const Item&, const fs::path& folder) {
            // Climbs two levels out of the promise folder and then appends the outside file's path
            // without its root.
            return std::optional<fs::path>(folder / ".." / ".." / outside.relative_path());
        },
        AM_FileKind::TavrPreset);
    ktest::LogCapture log;
    {
        // The block ends the record's life before the checks below, so its clean-up has already
        // had its chance to touch the outside file.
        AM_Clipboard::PromisedFile record(item, AM_FileKind::TavrPreset, false);
        EXPECT_FALSE(AM_Clipboard::unpackPromises(record));
    }
    EXPECT_TRUE(log.contains("refusing promised path"));
    EXPECT_TRUE(fs::exists(outside)) << "nothing outside the promise folder is removed";

    Item good;
    good.addProvider(
        [](const Item& self, const fs::path& folder) {
            // The provider writes the item's own text entry into the folder it is given, so the
            // result stays inside and is accepted. That entry is added after the provider, which
            // works because the provider runs only when the promise is unpacked.
            return Item::getPromisedPath(self, AM_FileKind::Text, folder);
        },
        AM_FileKind::TavrPreset);
    good.addText("written", AM_FileKind::Text);
    AM_Clipboard::PromisedFile record(good, AM_FileKind::TavrPreset, false);
    const auto made = AM_Clipboard::unpackPromises(record);
    ASSERT_TRUE(made);
    EXPECT_EQ(clipFileText(*made), "written");
}
