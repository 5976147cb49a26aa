/*
 * Tests the preset folder tree and the list entries built from preset records. Trees are put
 * together by hand: adoptChild() hands a folder to its parent and gives back a plain pointer,
 * which the tests use for walks, lookups and paths while the root lives. Roots are made with a
 * null list, so these folders work without an owner. Paths and depths depend on being under a
 * root, and counts in names depend on an explicit updateCount(). The entry tests then check how
 * file extensions decide names and list membership, and how entries move and sort.
 */
#include "browser/PresetFolder.h"
#include "browser/PresetFileFolder.h"
#include "browser/PresetListItem.h"
#include "foundation/AM_WinHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// A counting folder whose count the test sets.
struct FixedCountFolder final : PresetFolderWithCountInName {
    // Setting this alone does not alter the shown name; changed() and then updateCount() are
    // needed, because the count is cached.
    std::uint32_t presets = 0;
    using PresetFolderWithCountInName::PresetFolderWithCountInName;
    std::uint32_t presetCount() override { return presets; }
    std::string typeName() const override { return "Fixed"; }
    // Brings back the star in the name, but leaves the cached number as it was until the next
    // updateCount().
    void changed() { markCountStale(); }
};

std::unique_ptr<PresetFolder> group(const std::string& name) {
    return std::make_unique<PresetVirtualFolder>(name, std::nullopt);
}

// root
//   A          (expanded)
//     A1       (collapsed)
//       A1a
//     A2
//   B          (collapsed)
//     B1
//   User       (a grouping folder, not a file folder)
//     Inner
//       User   (a file folder)
struct SampleTree {
    std::unique_ptr<PresetRootFolder> root = std::make_unique<PresetRootFolder>(nullptr);
    // Plain pointers into the tree that root owns; they are valid only as long as root is. The
    // order of adoption in the constructor is the order of siblings that the walks expect.
    PresetFolder *a, *a1, *a1a, *a2, *b, *b1, *userGroup, *inner, *userFiles;
    SampleTree() {
        a = root->adoptChild(group("A"));
        a1 = a->adoptChild(group("A1"));
        a1a = a1->adoptChild(group("A1a"));
        a2 = a->adoptChild(group("A2"));
        b = root->adoptChild(group("B"));
        b1 = b->adoptChild(group("B1"));
        userGroup = root->adoptChild(group("User"));
        inner = userGroup->adoptChild(group("Inner"));
        userFiles = inner->adoptChild(std::make_unique<PresetFSFolder>("User", "/nowhere/User"));
        // A1 and B are not mentioned because folders start collapsed.
        a->setExpanded(true);
        userGroup->setExpanded(true);
        inner->setExpanded(true);
    }
};

// A null folder becomes "none", so the end of a walk or a failed lookup can stand in the same
// table as a name.
std::string nameOf(const PresetFolder* f) {
    return f ? f->nameRef() : "none";
}

} // namespace

TEST(PresetFolder, TreeWalksAndLookups) {
    SampleTree t;
    struct Step {
        const char* what;
        std::string got;
        const char* expected;
    };
    // The flag of next() and previous() says whether collapsed folders are entered: from A1, false
    // skips to A2 and true goes to A1a. A depth beyond the folder's own, such as 7 for A1a at
    // depth 3, gives the folder itself. Tree paths need their leading separator, and "\User" finds
    // no file folder because the one with that name lies below Inner.
    const Step steps[] = {
        {"next expanded from A", nameOf(t.a->next(false)), "A1"},
        {"next from collapsed A1", nameOf(t.a1->next(false)), "A2"},
        {"next all from collapsed A1", nameOf(t.a1->next(true)), "A1a"},
        {"next from A1a climbs to an ancestor's sibling", nameOf(t.a1a->next(false)), "A2"},
        {"next from the last folder", nameOf(t.userFiles->next(true)), "none"},
        {"previous of a first child", nameOf(t.a1->previous(false)), "A"},
        {"previous of the root's first child", nameOf(t.a->previous(false)), "none"},
        {"previous stops at a collapsed sibling", nameOf(t.a2->previous(false)), "A1"},
        {"previous all descends into it", nameOf(t.a2->previous(true)), "A1a"},
        {"previous of B descends expanded A", nameOf(t.b->previous(false)), "A2"},
        {"ancestor at depth 0", nameOf(t.a1a->ancestorAtDepth(0)), "\\"},
        {"ancestor at depth 1", nameOf(t.a1a->ancestorAtDepth(1)), "A"},
        {"ancestor at the own depth", nameOf(t.a1a->ancestorAtDepth(3)), "A1a"},
        {"ancestor deeper than the folder", nameOf(t.a1a->ancestorAtDepth(7)), "A1a"},
        {"User among all folders", nameOf(t.root->findChildByName("User", false)), "User"},
        {"by path with either separator", nameOf(t.root->findByPath("/A/A1\\A1a", false)), "A1a"},
        {"by path without the leading separator", nameOf(t.root->findByPath("A\\A1", false)), "none"},
        {"by path of a file folder only", nameOf(t.root->findByPath("\\User", true)), "none"},
        {"by file-system path", nameOf(t.root->findFileFolder("/nowhere/./User")), "User"},
    };
    for (const Step& s : steps)
        EXPECT_EQ(s.got, s.expected) << s.what;

    // Both folders are named "User", so a name cannot tell which one was found; the pointers can.
    // With true, the grouping folder is passed over and the search goes on to the file folder
    // below it.
    EXPECT_EQ(t.root->findChildByName("User", false), t.userGroup);
    EXPECT_EQ(t.root->findChildByName("User", true), t.userFiles);
    EXPECT_EQ(t.a1a->treePath(), "\\A\\A1\\A1a");
    EXPECT_EQ(t.userFiles->treePath(), "\\User\\Inner\\User");
    EXPECT_EQ(t.userFiles->depth(), 3);

    // Rows: A, A1, A2 (A1 collapsed), B (collapsed), User, Inner, User.
    EXPECT_EQ(t.root->countVisibleDescendants(false), 7u);
    // All nine folders count here; the seven above leave out A1a and B1, which lie in collapsed
    // folders.
    EXPECT_EQ(t.root->countVisibleDescendants(true), 9u);
    // The collapsed state of the starting folder does not matter: B1 counts from B, though it is
    // not counted from the root and isShownInTree() is false for it.
    EXPECT_EQ(t.b->countVisibleDescendants(false), 1u);
    EXPECT_TRUE(t.a2->isShownInTree());
    EXPECT_FALSE(t.a1a->isShownInTree());
    EXPECT_FALSE(t.b1->isShownInTree());
}

TEST(PresetFolder, ForEachFolderVisitsAFolderBeforeItsChildrenAndLaterSiblingsFirst) {
    PresetRootFolder root(nullptr);
    PresetFolder* a = root.adoptChild(group("A"));
    root.adoptChild(group("B"));
    a->adoptChild(group("A1"));
    std::vector<std::string> visited;
    PresetFolder::forEachFolder(&root, [&](PresetFolder& f) { visited.push_back(f.nameRef()); });
    // A was adopted before B but comes after it, followed by its own child. A callback may rely on
    // the parent coming first, but not on siblings coming in tree order. The starting folder is
    // visited too.
    EXPECT_EQ(visited, (std::vector<std::string>{"\\", "B", "A", "A1"}));
}

TEST(PresetFolder, ADetachedSubtreeGetsItsPathsOnlyUnderARoot) {
    auto holder = group("Holder"); // not under a root
    PresetFolder* user = holder->adoptChild(group("User"));
    PresetFolder* pads = user->adoptChild(group("Pads"));
    // Without a root above, the path is empty and the depth 0, whatever the number of parents.
    EXPECT_EQ(pads->treePath(), "");
    EXPECT_EQ(pads->depth(), 0);
    EXPECT_EQ(user->treePath(), "");

    PresetRootFolder root(nullptr);
    auto detached = group("User");
    PresetFolder* detachedPads = detached->adoptChild(group("Pads"));
    detachedPads->adoptChild(group("Soft"));
    EXPECT_EQ(detachedPads->treePath(), "");
    // Adopting the top folder fills in paths and depths for everything below it. Ownership moves
    // but the folders stay where they are, so detachedPads remains valid.
    root.adoptChild(std::move(detached));
    EXPECT_EQ(detachedPads->treePath(), "\\User\\Pads");
    EXPECT_EQ(detachedPads->depth(), 2);
    const PresetFolder* soft = root.findByPath("\\User\\Pads\\Soft", false);
    ASSERT_NE(soft, nullptr);
    EXPECT_EQ(soft->depth(), 3);
    EXPECT_EQ(soft->fullPath(), "\\User\\Pads\\Soft");
    EXPECT_EQ(soft->owner(), nullptr) << "a root without a list owns nothing";
}

TEST(PresetFolder, CountingFoldersShowAStarUntilCounted) {
    PresetRootFolder root(nullptr);
    auto* bass = static_cast<FixedCountFolder*>(root.adoptChild(std::make_unique<FixedCountFolder>("Bass")));
    EXPECT_EQ(bass->displayName(), "Bass (*)");
    bass->updateCount();
    EXPECT_EQ(bass->displayName(), "Bass (0)");
    EXPECT_FALSE(bass->hasPresetsBelow());

    bass->presets = 12;
    EXPECT_EQ(bass->displayName(), "Bass (0)") << "the cached text stays until counted again";
    bass->changed();
    EXPECT_EQ(bass->displayName(), "Bass (*)");
    // hasPresetsBelow() goes by the cached count and not by the star: with 12 presets it still
    // answers false until updateCount() has run.
    EXPECT_FALSE(bass->hasPresetsBelow()) << "the cached count is still 0";
    bass->updateCount();
    EXPECT_EQ(bass->displayName(), "Bass (12)");
    EXPECT_TRUE(bass->hasPresetsBelow());
}

TEST(PresetFolder, MetaKindNamesAndTreePathComparison) {
    // Kinds 1 to 7 have names; 0 and 8, just outside, give an empty string.
    const char* names[] = {"", "Author", "Description", "Usage", "Name", "Path", "Tag", "Bank", ""};
    for (int kind = 0; kind <= 8; ++kind)
        EXPECT_EQ(metaKindName(kind), names[kind]) << kind;
    EXPECT_TRUE(sameTreePath("\\User\\Pads", "/User/Pads"));
    // Doubled and trailing separators are ignored and both slashes are equal, but a missing
    // leading separator makes a different path.
    EXPECT_TRUE(sameTreePath("\\User\\Pads\\", "\\User\\\\Pads"));
    EXPECT_FALSE(sameTreePath("\\User\\Pads", "User\\Pads"));
    EXPECT_FALSE(sameTreePath("\\User\\Pad", "\\User\\Pads"));
    EXPECT_TRUE(sameTreePath("\\", "/"));
}

TEST(PresetListItem, DisplayNamesByExactExtension) {
    struct Case {
        const char* file;
        const char* key;
        const char* displayName;
    };
    // For .vkp and .tun the display name stays empty and the key is the bare name. Other known
    // formats add their suffix to both. An unknown extension, or a known one in capitals, keeps
    // the whole file name.
    const Case cases[] = {
        {"Lead.vkp", "Lead", ""},
        {"Lead.tun", "Lead", ""},
        {"Lead.aupreset", "Lead (AU)", "Lead (AU)"},
        {"Lead.vstpreset", "Lead (VST3)", "Lead (VST3)"},
        {"Lead.fxp", "Lead (VST)", "Lead (VST)"},
        {"Lead.nksf", "Lead (NKS)", "Lead (NKS)"},
        {"Lead.nksfx", "Lead (NKSFX)", "Lead (NKSFX)"},
        {"Lead.tfx", "Lead (TFX)", "Lead (TFX)"},
        {"Lead.FXP", "Lead.FXP", "Lead.FXP"},
        {"Pad.xyz", "Pad.xyz", "Pad.xyz"},
    };
    for (const Case& c : cases) {
        const PresetListItem entry(3, std::filesystem::path("/Presets/User") / c.file, "\\User", nullptr);
        EXPECT_EQ(entry.key(), c.key) << c.file;
        EXPECT_EQ(entry.displayName(), c.displayName) << c.file;
        EXPECT_EQ(entry.path(), std::filesystem::path("/Presets/User") / c.file);
        EXPECT_EQ(entry.record().presetID, 3);
        EXPECT_EQ(entry.record().mark, -1);
    }
}

TEST(PresetListItem, MovingTakesTheRecordAndTheFolder) {
    PresetRootFolder root(nullptr);
    PresetListItem a(0, "/p/Lead.vkp", "\\User", &root);
    PresetListItem b(std::move(a));
    EXPECT_EQ(b.folder(), &root);
    // The moved-from entry is read on purpose: it must have let go of its folder, so that only one
    // entry refers to it.
    EXPECT_EQ(a.folder(), nullptr);
    EXPECT_EQ(b.record().name, "Lead");
}

TEST(PresetListItem, ListsSortInNaturalOrderIgnoringCase) {
    std::vector<PresetRecord> records;
    // Plain byte order would put "Pad 10" before "Pad 2" and "pad 1" after both; natural order
    // compares the numbers as 1, 2, 10 and ignores case. The last two names begin with the same
    // umlaut in capital and small form, and sort after "Pad", not next to A.
    for (const char* name : {"Pad 10", "Pad 2", "pad 1", "\xC3\x84ther 2", "\xC3\xA4ther 10"}) {
        PresetRecord r;
        r.name = name;
        r.extension = ".vkp";
        records.push_back(r);
    }
    const std::vector<PresetListItem> kept = PresetListItem::buildList(records, nullptr);
    EXPECT_EQ(kept.front().key(), "Pad 10") << "without a comparison the records keep their order";

    const std::vector<PresetListItem> sorted = PresetListItem::buildList(records, nullptr, AM_compareNatural);
    std::vector<std::string> keys;
    for (const auto& e : sorted)
        keys.push_back(e.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"pad 1", "Pad 2", "Pad 10", "\xC3\x84ther 2", "\xC3\xA4ther 10"}));
}

TEST(PresetListItem, FiltersByListKindAndExactExtension) {
    struct Case {
        int kind;
        const char* file;
        bool preset;
    };
    // Capitals in the extension are refused for both native formats, .VKP and .TUN. Kind 3 answers
    // false here, whereas supportedClipboardTypes() throws for it.
    const Case cases[] = {
        {0, "a.vkp", true},  {0, "a.fxp", true},  {0, "a.nksfx", true}, {0, "a.tun", false},
        {0, "a.VKP", false}, {1, "a.tfx", true},  {2, "a.vkp", true},   {2, "a.fxp", false},
        {4, "a.tun", true},  {4, "a.vkp", false}, {4, "a.TUN", false},  {3, "a.vkp", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPresetFileForList(c.kind, c.file), c.preset) << c.kind << " " << c.file;
}
