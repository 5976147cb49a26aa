/*
 * Checks how a folder of wavetables becomes a tree of nodes, how that tree is sorted, turned into
 * menus and searched by path. The scan and menu tests work on real directories: TreeFolder copies
 * the fixtures into a temporary place and adds awkward folders and links, and scanFolder reads the
 * result. RecordingMenu stands where a real menu would be and keeps the calls in order, so that
 * nesting and flags can be compared afterwards. The path test links its nodes by hand and needs no
 * disk.
 */
#include "script/WaveTableTree.h"

#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <locale>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One recorded call of either kind. A sub-menu leaves command, flags and user at zero; an item
// leaves id at zero.
struct MenuCall {
    bool subMenu;
    int parent;
    std::string title;
    int command;
    std::uint32_t flags;
    void* user;
    int id; // of a sub-menu
};

class RecordingMenu : public WaveTableMenuBuilder {
public:
    int addSubMenu(int parentMenu, const char* title) override {
        // The id is raised before use, so the first sub-menu is 101 and the second 102. Starting
        // above 100 keeps them apart from 0, the parent the tests pass for the top level.
        calls.push_back({true, parentMenu, title, 0, 0, nullptr, ++lastId});
        return lastId;
    }
    void addMenuItem(int parentMenu, int command, const char* title, const char*, std::uint32_t flags,
                     void* userData) override {
        calls.push_back({false, parentMenu, title, command, flags, userData, 0});
    }
    std::vector<MenuCall> calls;
    int lastId = 100;
};

// The fixture tree copied, with folders that hold nothing and a link back up the tree.
struct TreeFolder {
    // The copy lets a test delete entries without touching the fixtures. Link targets are relative
    // to the folder that holds the link: "../.." inside Pads/Deep is the tables folder, and "."
    // inside Pads is Pads itself, so following either without a check would never end.
    TreeFolder() {
        fs::copy(fs::path(KORVANE_FIXTURES_DIR) / "wavetables", dir.path() / "tables",
                 fs::copy_options::recursive);
        fs::create_directories(dir.path() / "tables" / "Empty" / "Inner" / "Innermost");
        fs::create_directory_symlink("../..", dir.path() / "tables" / "Pads" / "Deep" / "up");
        fs::create_directory_symlink(".", dir.path() / "tables" / "Pads" / "here");
    }
    std::string root() const { return (dir.path() / "tables").string(); }
    ktest::TempDir dir;
};

// Lists the direct children in sibling order and marks folders with a slash, so one comparison
// covers order and kind.
std::vector<std::string> childNames(const WaveTableTree* node) {
    std::vector<std::string> names;
    for (const WaveTableTree* c = node->firstChild(); c; c = c->nextSibling())
        names.push_back(c->name + (c->isFolder ? "/" : ""));
    return names;
}

// Looks at direct children only, compares names exactly and returns null when none matches.
const WaveTableTree* child(const WaveTableTree* node, const std::string& name) {
    for (const WaveTableTree* c = node->firstChild(); c; c = c->nextSibling())
        if (c->name == name) return c;
    return nullptr;
}

} // namespace

TEST(WaveTableTree, ScanKeepsWavetablesFilesFirstAndDropsEmptyFolders) {
    TreeFolder folder;
    WaveTableTree root;
    // The counters start at 99 to show that a scan with the root flag set resets them instead of
    // adding.
    std::int32_t folders = 99, files = 99;
    ktest::LogCapture log;
    WaveTableTree::scanFolder(&root, folder.root(), true, &folders, &files);
    EXPECT_EQ(root.name, folder.root());
    EXPECT_TRUE(root.isFolder);
    // Empty is gone although it has sub-folders, because no wavetable lies anywhere below it.
    EXPECT_EQ(childNames(&root), (std::vector<std::string>{"A.wav", "a2.TQM", "b.tqm", "Pads/"}));
    const WaveTableTree* pads = child(&root, "Pads");
    ASSERT_NE(pads, nullptr);
    // A plain byte comparison would put the capital W before the i; this order shows that letter
    // case is ignored. Neither link appears as a folder.
    EXPECT_EQ(childNames(pads), (std::vector<std::string>{"imports-warm.tqm", "Warm-WT64.wav", "Deep/"}));
    const WaveTableTree* deep = child(pads, "Deep");
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(childNames(deep), (std::vector<std::string>{"broken.tqm", "self.tqm"}));
    // Pads and Deep make 2, the start folder itself not being counted; 3 files at the top, 2 in
    // Pads and 2 in Deep make 7.
    EXPECT_EQ(folders, 2);
    EXPECT_EQ(files, 7);
    EXPECT_NE(log.joined().find("Pads <- "), std::string::npos);
    EXPECT_NE(log.joined().find("leads back to a folder being scanned"), std::string::npos);

    // A scan below the root keeps adding to the counters.
    fs::remove(fs::path(folder.root()) / "Pads" / "Deep" / "up");
    WaveTableTree sub;
    // With the flag false the node is named by its last path part, and Deep adds 1 folder to 2
    // while 4 files are added to 7. The link "up" had to go first, since it points above the
    // folder where this scan starts.
    WaveTableTree::scanFolder(&sub, folder.root() + "/Pads", false, &folders, &files);
    EXPECT_EQ(sub.name, "Pads");
    EXPECT_EQ(folders, 3);
    EXPECT_EQ(files, 11);
}

TEST(WaveTableTree, SortsWithoutLetterCaseWhateverLocaleTheHostSets) {
    ktest::TempDir dir;
    // The files are empty because names alone decide here. The escaped name is UTF-8 with a
    // two-byte letter at its start and another before the dot.
    for (const char* n : {"b.wav", "A.wav", "a2.wav", "\xc3\xa9t\xc3\xa9.tqm", "E.tqm", "f.tqm"})
        ktest::writeFile(dir / n, "");
    auto scanned = [&] {
        WaveTableTree root;
        WaveTableTree::scanFolder(&root, dir.path().string(), true);
        return childNames(&root);
    };
    // The lead byte 0xC3 is higher than any ASCII letter, so that name comes last. With letter
    // case respected, E.tqm would stand before a2.wav.
    const std::vector<std::string> expected{"A.wav", "a2.wav", "b.wav",
                                            "E.tqm", "f.tqm",  "\xc3\xa9t\xc3\xa9.tqm"};
    EXPECT_EQ(scanned(), expected);
    // A host that sets the C locale from the user's environment changes nothing.
    const std::string savedC = std::setlocale(LC_ALL, nullptr);
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "C.UTF-8", "en_US.UTF-8"}) {
        // A null result means that the locale is not installed and the current one is unchanged.
        // Both spellings of UTF-8 are tried because systems name it differently.
        if (!std::setlocale(LC_ALL, name)) continue;
        SCOPED_TRACE(name);
        EXPECT_EQ(scanned(), expected);
    }
    // Restored from a copied string, since the text setlocale returns may be overwritten by later
    // calls.
    std::setlocale(LC_ALL, savedC.c_str());
    // Under another global collation the order is that collation's, and UTF-8 names stay whole.
    const std::locale saved = std::locale::global(std::locale::classic());
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "C.UTF-8"}) {
        try {
            // The constructor throws for an unknown name before global() is reached, so a skipped
            // name changes nothing.
            std::locale::global(std::locale(name));
        } catch (const std::runtime_error&) {
            continue; // not installed here
        }
        SCOPED_TRACE(name);
        const std::vector<std::string> names = scanned();
        ASSERT_EQ(names.size(), 6u);
        EXPECT_NE(std::find(names.begin(), names.end(), "\xc3\xa9t\xc3\xa9.tqm"), names.end());
        for (std::size_t i = 1; i < names.size(); ++i) {
            const WaveTableTree a(names[i - 1], false), b(names[i], false);
            // Only asks that no name sorts before its predecessor. This holds under any collation
            // and also accepts names that compare equal, so no exact order has to be written down.
            EXPECT_FALSE(WaveTableTree::lessByName(&b, &a)) << names[i - 1] << " " << names[i];
        }
    }
    std::locale::global(saved);
}

TEST(WaveTableTree, FillsTheThreeMenuForms) {
    TreeFolder folder;
    WaveTableTree root;
    WaveTableTree::scanFolder(&root, folder.root(), true);
    // The search helper returns const nodes, while the menu functions take mutable ones and hand
    // them back as user data.
    WaveTableTree* pads = const_cast<WaveTableTree*>(child(&root, "Pads"));
    WaveTableTree* deep = const_cast<WaveTableTree*>(child(pads, "Deep"));
    WaveTableTree* current = const_cast<WaveTableTree*>(child(deep, "self.tqm"));
    ASSERT_NE(current, nullptr);
    // The two differ by the bit 0x40000, which marks the entry belonging to the current node.
    constexpr std::uint32_t on = 0x60000, off = 0x20000;

    RecordingMenu whole;
    WaveTableTree::addToMenu(root.firstChild(), 0, whole, current, true);
    std::vector<std::string> shape;
    for (const MenuCall& c : whole.calls) {
        // Kind, parent id and title in one string let a single comparison check both order and
        // nesting.
        shape.push_back((c.subMenu ? "sub " : "item ") + std::to_string(c.parent) + " " + c.title);
        if (!c.subMenu) {
            EXPECT_EQ(c.command, 5);
            EXPECT_EQ(c.flags, c.user == current ? on : off) << c.title;
            EXPECT_EQ(static_cast<WaveTableTree*>(c.user)->name, c.title);
        }
    }
    // The walk goes depth first: Pads gets id 101 and is filled before it ends, and Deep, met
    // inside it, gets 102 with 101 as its parent.
    EXPECT_EQ(shape, (std::vector<std::string>{"item 0 A.wav", "item 0 a2.TQM", "item 0 b.tqm", "sub 0 Pads",
                                               "item 101 imports-warm.tqm", "item 101 Warm-WT64.wav",
                                               "sub 101 Deep", "item 102 broken.tqm", "item 102 self.tqm"}));

    RecordingMenu folders;
    WaveTableTree::addFoldersToMenu(root.firstChild(), folders, current);
    ASSERT_EQ(folders.calls.size(), 2u);
    EXPECT_EQ(folders.calls[0].title, "Pads");
    // Pads stays unmarked although the current node lies deeper below it, as only the direct
    // parent is marked.
    EXPECT_EQ(folders.calls[0].flags, off);
    EXPECT_EQ(folders.calls[1].title, "Deep");
    EXPECT_EQ(folders.calls[1].flags, on); // the folder that holds the current node
    EXPECT_EQ(folders.calls[1].user, deep);
    EXPECT_EQ(folders.calls[1].parent, 0);

    RecordingMenu files;
    WaveTableTree::addFilesToMenu(deep->firstChild(), files, current);
    ASSERT_EQ(files.calls.size(), 2u);
    EXPECT_EQ(files.calls[0].title, "broken.tqm");
    EXPECT_EQ(files.calls[0].flags, off);
    EXPECT_EQ(files.calls[1].flags, on);
    EXPECT_EQ(files.calls[1].command, 5);

    // Without sibling walking only the node itself.
    RecordingMenu one;
    WaveTableTree::addToMenu(root.firstChild(), 0, one, nullptr, false);
    ASSERT_EQ(one.calls.size(), 1u);
    EXPECT_EQ(one.calls[0].title, "A.wav");
}

TEST(WaveTableTree, AnUnreadableFolderGivesAnEmptyNode) {
    WaveTableTree root;
    // Starting at 5 shows that the counters are reset even when the folder can't be read.
    std::int32_t folders = 5, files = 5;
    WaveTableTree::scanFolder(&root, "/nonexistent/korvane/tables", true, &folders, &files);
    EXPECT_EQ(root.getFirstChild(), nullptr);
    EXPECT_EQ(folders, 0);
    EXPECT_EQ(files, 0);
}

TEST(WaveTableTree, PathsOfNodesAndLookupsByPath) {
    // root "/w" with "Pad.wav", "Pads/" {"Deep/" {"x.wav"}}, "Z/" {"Pad.wav"}: names that are
    // prefixes of each other must not lead the lookup astray.
    WaveTableTree root("/w", true);
    auto* padFile = new WaveTableTree("Pad.wav", false);
    auto* pads = new WaveTableTree("Pads", true);
    auto* deep = new WaveTableTree("Deep", true);
    auto* x = new WaveTableTree("x.wav", false);
    auto* z = new WaveTableTree("Z", true);
    auto* zPad = new WaveTableTree("Pad.wav", false);
    root.addChild(padFile);
    // Siblings appended this way must also learn their parent, as the path of x climbs through
    // pads up to the root.
    padFile->appendSibling(pads);
    pads->appendSibling(z);
    pads->addChild(deep);
    deep->addChild(x);
    z->addChild(zPad);

    EXPECT_EQ(WaveTableTree::fullPath(&root), "/w");
    EXPECT_EQ(WaveTableTree::relativePath(&root), "");
    EXPECT_EQ(WaveTableTree::relativePath(padFile), "Pad.wav");
    EXPECT_EQ(WaveTableTree::relativePath(x), "Pads/Deep/x.wav");
    EXPECT_EQ(WaveTableTree::fullPath(x), "/w/Pads/Deep/x.wav");
    // A separator already at the end is not doubled.
    EXPECT_EQ(WaveTableTree::joinPath("/w/", "a.wav"), "/w/a.wav");

    const struct {
        const char* path;
        const WaveTableTree* found;
    } cases[] = {{"/w", &root},
                 {"/w/Pad.wav", padFile},
                 {"/w/Pads", pads},
                 {"/w/Pads/Deep/x.wav", x},
                 {"/w/Z/Pad.wav", zPad},
                 {"/w/Pads/Deep/y.wav", nullptr},
                 {"/w/Pad", nullptr},
                 {"", nullptr},
                 {"/other/Pad.wav", nullptr}};
    for (const auto& c : cases)
        EXPECT_EQ(WaveTableTree::findByPath(&root, c.path), c.found) << c.path;
    // From a node inside the tree: that node, its children and its following siblings.
    EXPECT_EQ(WaveTableTree::findByPath(pads, "/w/Z/Pad.wav"), zPad);
    // padFile stands before pads, and the search doesn't go backwards.
    EXPECT_EQ(WaveTableTree::findByPath(pads, "/w/Pad.wav"), nullptr);

    // Descends while a node has exactly one child: Pads leads to Deep and then to x.wav. The root
    // has three children and is returned as it is.
    EXPECT_EQ(WaveTableTree::skipSingleChildChain(pads), x);
    EXPECT_EQ(WaveTableTree::skipSingleChildChain(&root), &root);
    EXPECT_EQ(WaveTableTree::skipSingleChildChain(nullptr), nullptr);
}
