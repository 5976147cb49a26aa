// The tree of wavetable folders and files (".wav", ".tqm") that the wavetable selector shows as a
// menu. Built and read on the GUI thread; a rebuild deletes the old tree first.
#pragma once

#include "foundation/AM_Tree.h"

#include <cstdint>
#include <string>
#include <utility>

// What the tree needs of the menu being built: the view manager implements it.
class WaveTableMenuBuilder {
public:
    virtual ~WaveTableMenuBuilder() = default;
    // Adds a sub-menu under parentMenu and answers its id.
    virtual int addSubMenu(int parentMenu, const char* title) = 0;
    virtual void addMenuItem(int parentMenu, int command, const char* title, const char* shortcut,
                             std::uint32_t flags, void* userData) = 0;
};

class WaveTableTree : public AM_Tree {
public:
    static constexpr int kTopMenu = 0;
    static constexpr int kMenuCommand = 5;
    static constexpr std::uint32_t kItemCheckable = 0x20000;
    static constexpr std::uint32_t kItemChecked = 0x60000; // checkable and checked

    WaveTableTree() = default;
    WaveTableTree(std::string nodeName, bool folder) : name(std::move(nodeName)), isFolder(folder) {}

    const char* getName() const override { return name.c_str(); }

    // Fills node from the folder: files (by lessByName) before sub-folders at each level, folders
    // without any wavetable below them left out. As root the node is named by the whole path and the
    // counters start at 0; each level adds the folders and files it kept. A link to a folder that is
    // already on the walk is not entered.
    static void scanFolder(WaveTableTree* node, const std::string& folderPath, bool root,
                           std::int32_t* folders = nullptr, std::int32_t* files = nullptr);
    // Upper-cased, NFD, then the global locale's collation: letter case does not count.
    static bool lessByName(const WaveTableTree* a, const WaveTableTree* b);

    // The node and (walkSiblings) its following siblings: folders with children as sub-menus, the
    // rest as items; the current node checked.
    static void addToMenu(WaveTableTree* node, int parentMenu, WaveTableMenuBuilder& menu,
                          const WaveTableTree* current, bool walkSiblings);
    // Every folder with children, depth first, as items of the top menu; the current node's folder checked.
    static void addFoldersToMenu(WaveTableTree* node, WaveTableMenuBuilder& menu,
                                 const WaveTableTree* current);
    // The files among the node and its following siblings as items of the top menu.
    static void addFilesToMenu(WaveTableTree* node, WaveTableMenuBuilder& menu, const WaveTableTree* current);

    // Paths are UTF-8 text with '/' between the names. The root (the node without a parent) is
    // named by the whole folder path; fullPath is the root's name joined with the names below it.
    static std::string fullPath(const WaveTableTree* node);
    // The same without the root: empty for the root, the node's name for a child of the root.
    static std::string relativePath(const WaveTableTree* node);
    static std::string joinPath(const std::string& folder, const std::string& relative);
    // Depth first from node (the node, its children, its following siblings): the first node
    // whose full path is path, or null. Only folders on the way to the path are entered.
    static WaveTableTree* findByPath(WaveTableTree* node, const std::string& path);
    // While the node has exactly one child, that child.
    static WaveTableTree* skipSingleChildChain(WaveTableTree* node);

    WaveTableTree* firstChild() const { return static_cast<WaveTableTree*>(getFirstChild()); }
    WaveTableTree* nextSibling() const { return static_cast<WaveTableTree*>(getNextSibling()); }

    std::string name;
    bool isFolder = false;
};
