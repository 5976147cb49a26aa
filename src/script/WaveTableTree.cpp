// Scanning the wavetable folder into a tree, its sort order, and the three menu forms.
#include "script/WaveTableTree.h"

#include "foundation/AM_Log.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <memory>
#include <set>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The match is exact, so "pad.wav" and "pad.WAV" pass but "pad.Wav" does not. A file called just
// ".wav" has no extension and is left out.
bool isWavetableFile(const fs::path& p) {
    const std::string e = p.extension().string();
    return e == ".wav" || e == ".WAV" || e == ".tqm" || e == ".TQM";
}

// Gives the path as UTF-8 bytes in a plain string, the form in which node names are stored.
std::string utf8Of(const fs::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

// The key lessByName collates. Only ASCII bytes are upper-cased: a single-byte locale would
// otherwise rewrite the bytes of UTF-8 sequences.
std::string sortKey(const std::string& name) {
    // A default-constructed locale is a copy of the current global one, which lessByName also
    // collates with.
    const std::locale global;
    std::string upper(name);
    for (char& c : upper)
        if (static_cast<unsigned char>(c) < 0x80) c = std::toupper(c, global);
    // Decomposing makes a precomposed accented letter and the same letter with a combining accent
    // give one key. The result is allocated with malloc, hence the free below.
    utf8proc_uint8_t* nfd = utf8proc_NFD(reinterpret_cast<const utf8proc_uint8_t*>(upper.c_str()));
    if (!nfd) return upper; // not UTF-8: the bytes as they are
    std::string key(reinterpret_cast<const char*>(nfd));
    std::free(nfd);
    return key;
}

using NodeList = std::vector<std::unique_ptr<WaveTableTree>>;

// Moves the nodes into the tree in list order, after any children already there. Each pointer is
// released to the tree, so the list holds only nulls afterwards.
void appendChildren(WaveTableTree* node, NodeList& list) {
    // Appending after the last child keeps the chain walk short for folders of thousands of files.
    AM_Tree* last = nullptr;
    for (AM_Tree* c = node->getFirstChild(); c; c = c->getNextSibling())
        last = c;
    for (auto& n : list) {
        WaveTableTree* raw = n.release();
        if (last)
            last->appendSibling(raw);
        else
            node->addChild(raw);
        last = raw;
    }
}

// walk: the folders (canonical) from the root down to this one.
void scan(WaveTableTree* node, const fs::path& folder, std::set<fs::path>& walk, std::int32_t* folders,
          std::int32_t* files) {
    std::error_code ec;
    NodeList fileNodes, folderNodes;
    // The error_code forms keep an unreadable folder from throwing. An error ends the loop, and
    // the entries found up to then are still sorted and added.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        std::error_code typeEc;
        if (it->is_directory(typeEc)) {
            const fs::path canonical = fs::canonical(p, typeEc);
            // Only folders on the current path are refused. A link inside "a/b" that points to "a"
            // would recurse without end and is skipped, while a folder reached through two
            // separate links is scanned twice.
            if (typeEc || walk.count(canonical)) {
                if (!typeEc)
                    AM_printMessage("WARNING: skipping %s: it leads back to a folder being scanned",
                                    utf8Of(p));
                continue;
            }
            auto child = std::make_unique<WaveTableTree>(utf8Of(p.filename()), true);
            AM_printMessage("%s <- %s", child->name, utf8Of(p));
            walk.insert(canonical);
            scan(child.get(), p, walk, folders, files);
            // Must undo the insert once the subfolder is done, or a later link to it from a
            // sibling folder would be mistaken for a loop.
            walk.erase(canonical);
            // Folders with no wavetables anywhere below them are dropped here. They have added
            // nothing to the totals, so folders and files match the nodes kept in the tree.
            if (child->getFirstChild()) folderNodes.push_back(std::move(child));
        } else if (isWavetableFile(p)) {
            fileNodes.push_back(std::make_unique<WaveTableTree>(utf8Of(p.filename()), false));
        }
    }
    if (ec) AM_printMessage("WARNING: cannot read folder %s: %s", utf8Of(folder), ec.message());
    auto less = [](const std::unique_ptr<WaveTableTree>& a, const std::unique_ptr<WaveTableTree>& b) {
        return WaveTableTree::lessByName(a.get(), b.get());
    };
    std::sort(fileNodes.begin(), fileNodes.end(), less);
    std::sort(folderNodes.begin(), folderNodes.end(), less);
    if (folders) *folders += static_cast<std::int32_t>(folderNodes.size());
    if (files) *files += static_cast<std::int32_t>(fileNodes.size());
    // Files go in before folders, so each level lists its sorted files first and its sorted
    // subfolders after them.
    appendChildren(node, fileNodes);
    appendChildren(node, folderNodes);
}

} // namespace

// Fills node from a folder on disk. A root keeps the whole path as its name, which fullPath and
// findByPath build on, and starts the totals at 0; other nodes keep only the last path component
// and add to the caller's totals. Children the node already has are kept, and the new ones follow
// them.
void WaveTableTree::scanFolder(WaveTableTree* node, const std::string& folderPath, bool root,
                               std::int32_t* folders, std::int32_t* files) {
    if (!node) return;
    // The char8_t pointer makes the path constructor read the bytes as UTF-8 on every platform.
    const fs::path folder(reinterpret_cast<const char8_t*>(folderPath.c_str()));
    if (root) {
        node->name = folderPath;
        if (folders) *folders = 0;
        if (files) *files = 0;
    } else {
        node->name = utf8Of(folder.filename());
        AM_printMessage("%s <- %s", node->name, folderPath);
    }
    node->isFolder = true;
    std::set<fs::path> walk;
    std::error_code ec;
    const fs::path canonical = fs::canonical(folder, ec);
    // The starting folder belongs to the walk too, so a link back to it is caught at any depth.
    if (!ec) walk.insert(canonical);
    scan(node, folder, walk, folders, files);
}

bool WaveTableTree::lessByName(const WaveTableTree* a, const WaveTableTree* b) {
    const std::string ka = sortKey(a->name), kb = sortKey(b->name);
    const auto& collate = std::use_facet<std::collate<char>>(std::locale());
    // Names that differ only in ASCII case give equal keys, and neither is then less than the
    // other, as std::sort requires. The order depends on the global locale at the time of the
    // scan.
    return collate.compare(ka.data(), ka.data() + ka.size(), kb.data(), kb.data() + kb.size()) < 0;
}

// Builds nested menus, one submenu for each folder with children; a folder without children
// becomes a plain item. walkSiblings applies to the first level only, so false adds just the given
// node with everything below it. Each item carries its node pointer, so the tree must outlive the
// menu's use of it.
void WaveTableTree::addToMenu(WaveTableTree* node, int parentMenu, WaveTableMenuBuilder& menu,
                              const WaveTableTree* current, bool walkSiblings) {
    for (WaveTableTree* n = node; n; n = walkSiblings ? n->nextSibling() : nullptr) {
        if (n->isFolder && n->getFirstChild()) {
            const int sub = menu.addSubMenu(parentMenu, n->getName());
            addToMenu(n->firstChild(), sub, menu, current, true);
        } else {
            menu.addMenuItem(parentMenu, kMenuCommand, n->getName(), nullptr,
                             n == current ? kItemChecked : kItemCheckable, n);
        }
    }
}

// Puts the folders of all levels into one flat menu, each parent before its subfolders. The
// checked entry is the folder that directly holds current, not the folders above it.
void WaveTableTree::addFoldersToMenu(WaveTableTree* node, WaveTableMenuBuilder& menu,
                                     const WaveTableTree* current) {
    const AM_Tree* currentFolder = current ? current->getParent() : nullptr;
    for (WaveTableTree* n = node; n; n = n->nextSibling()) {
        if (!n->isFolder || !n->getFirstChild()) continue;
        menu.addMenuItem(kTopMenu, kMenuCommand, n->getName(), nullptr,
                         n == currentFolder ? kItemChecked : kItemCheckable, n);
        addFoldersToMenu(n->firstChild(), menu, current);
    }
}

// Lists only the files on the level of node and does not descend into folders.
void WaveTableTree::addFilesToMenu(WaveTableTree* node, WaveTableMenuBuilder& menu,
                                   const WaveTableTree* current) {
    for (WaveTableTree* n = node; n; n = n->nextSibling())
        if (!n->isFolder)
            menu.addMenuItem(kTopMenu, kMenuCommand, n->getName(), nullptr,
                             n == current ? kItemChecked : kItemCheckable, n);
}

std::string WaveTableTree::joinPath(const std::string& folder, const std::string& relative) {
    if (relative.empty()) return folder;
    if (folder.empty()) return relative;
    // Avoids a doubled slash: "/" and "a" give "/a", while "/w" and "a" give "/w/a".
    return folder.back() == '/' ? folder + relative : folder + "/" + relative;
}

// Climbs from the node and puts each name in front, stopping before the root, whose name is a
// whole path. A file x.wav in Deep in Bass gives "Bass/Deep/x.wav"; the root itself and null give
// an empty string.
std::string WaveTableTree::relativePath(const WaveTableTree* node) {
    std::string path;
    for (const AM_Tree* n = node; n && n->getParent(); n = n->getParent()) {
        const std::string& own = static_cast<const WaveTableTree*>(n)->name;
        path = path.empty() ? own : own + "/" + path;
    }
    return path;
}

// For the root the relative part is empty, so joinPath returns the root's name unchanged.
std::string WaveTableTree::fullPath(const WaveTableTree* node) {
    if (!node) return {};
    const AM_Tree* root = node;
    while (root->getParent())
        root = root->getParent();
    return joinPath(static_cast<const WaveTableTree*>(root)->name, relativePath(node));
}

namespace {

WaveTableTree* waveTableFindBelow(WaveTableTree* first, const std::string& parentPath, bool atRoot,
                                  const std::string& path) {
    for (WaveTableTree* n = first; n; n = n->nextSibling()) {
        const std::string own = atRoot ? n->name : WaveTableTree::joinPath(parentPath, n->name);
        if (own == path) return n;
        // Descends only where own is a whole leading part of the path: "/w/Bass" is not searched
        // for "/w/Bassline/x.wav", because the next character is not a slash. The size test comes
        // first so that path[own.size()] is a real character, and the back() test covers a root
        // such as "/".
        if (n->getFirstChild() && path.size() > own.size() && path.compare(0, own.size(), own) == 0 &&
            (path[own.size()] == '/' || own.back() == '/'))
            if (WaveTableTree* found = waveTableFindBelow(n->firstChild(), own, false, path)) return found;
    }
    return nullptr;
}

} // namespace

// Searches node, its later siblings and everything below them. The path must equal the fullPath
// form character for character, as nothing is normalised.
WaveTableTree* WaveTableTree::findByPath(WaveTableTree* node, const std::string& path) {
    if (!node || path.empty()) return nullptr;
    const auto* parent = static_cast<const WaveTableTree*>(node->getParent());
    return waveTableFindBelow(node, parent ? fullPath(parent) : std::string(), parent == nullptr, path);
}

// Follows only children until a node has none or several. With a root holding just "Bass", which
// holds two files, the result is "Bass"; if it holds one file, the result is that file. Null comes
// back as null.
WaveTableTree* WaveTableTree::skipSingleChildChain(WaveTableTree* node) {
    while (node && node->getFirstChild() && !node->getFirstChild()->getNextSibling())
        node = node->firstChild();
    return node;
}
