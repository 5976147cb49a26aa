// The preset browser model: the folder tree of a preset list and the list model that fills its
// views.
//
// How the parts fit. Every preset list (`ModulePresetList`) owns one tree of `PresetFolder` nodes
// under a `PresetRootFolder`. The preset manager's tree builder (presetdb) assembles the tree
// through the `AM_Presets::TreeFolder` and `FolderFactory` interfaces that these classes
// implement: file folders for directories on disk (`PresetDBFolder` listed through the preset
// database, `PresetFSFolder` straight from the disk), grouping folders (`PresetVirtualFolder`) and
// the counting folders of marks, tags, banks and searches (`PresetFolderWithCountInName`). A
// folder counts and lists the presets it stands for as `PresetListItem` entries; the list model
// keeps the entries of the selected folder, the selection and the current preset, loads presets
// into the engine through `AM_PresetListViewMan` and tells its views of every change by numbered
// broadcasts through the editor's root control.
//
// Tree paths are UTF-8 texts: the root is "\", children are joined with '\' ("\User\Pads"), the
// same form as the preset database's folder paths. Everything runs on the GUI thread.
#pragma once

#include "browser/AM_ClipboardItem.h"
#include "browser/PresetDrag.h"
#include "browser/PresetListItem.h"
#include "presetdb/AM_PresetTree.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ModulePresetList;
class PresetFileFolder;
namespace AM_Presets {
class ActionMenu;
}

// The display name of a meta kind: 1 "Author" ... 7 "Bank", empty for any other kind.
std::string metaKindName(int kind);

// Whether two tree paths name the same folder: compared by component, '/' and '\' both separators,
// a leading separator being a component of its own.
bool sameTreePath(std::string_view a, std::string_view b);

class PresetFolder : public AM_Presets::TreeFolder {
public:
    explicit PresetFolder(std::string name);
    ~PresetFolder() override;
    PresetFolder(const PresetFolder&) = delete;
    PresetFolder& operator=(const PresetFolder&) = delete;

    // ---- AM_Presets::TreeFolder (the tree builder's view)
    const std::string& name() const override { return name_; }
    std::string path() const override { return path_; }
    std::filesystem::path fileSystemPath() const override { return {}; }
    std::size_t childCount() const override { return children_.size(); }
    TreeFolder* child(std::size_t index) const override { return children_[index].get(); }
    bool containsPresets() override { return !presetList().empty(); }
    // Takes a folder of this model only (every folder the browser's factory makes).
    TreeFolder* addChild(std::unique_ptr<TreeFolder> child) override;
    void setExpanded(bool expanded) override { expanded_ = expanded; }
    void setDraggable(bool draggable) override { draggable_ = draggable; }

    // ---- diagnostics and flags
    void dump() const;
    void print() const;
    bool isExpanded() const { return expanded_; }
    bool isShownInTree() const;
    const std::string& nameRef() const { return name_; }
    const std::string& treePath() const { return path_; }
    int depth() const { return depth_; }
    PresetFolder* parent() const { return parent_; }
    bool shownInView() const { return shownInView_; }
    void setShownInView(bool shown) { shownInView_ = shown; }
    bool countStale() const { return countStale_; }

    virtual bool isRoot() const { return false; }
    virtual std::string displayName() { return name_; }
    // The name of the graphic shown before the folder when icons are wanted; none for no icon.
    virtual std::optional<std::string> iconName(bool wanted) const;
    virtual std::string typeName() const = 0;
    virtual const std::string& title() const { return name_; }
    virtual const std::string& fileName() const { return name_; }
    virtual std::optional<std::int64_t> tagId() const { return std::nullopt; }
    // A folder of search results: stepping past its last preset tells the views first.
    virtual bool isSearchResult() const { return false; }

    // ---- permissions of the folder view's context menu
    virtual int supportedActions(int /*flag*/) const { return 52; }
    virtual bool canRename() const { return false; }
    virtual bool canMove() const { return false; }
    virtual bool canCreateSubfolder() const { return false; }
    virtual bool canDelete() const { return false; }
    virtual std::string deleteLabel() const { return "Move to Recycle Bin"; }
    // The folder's delete entry of the context menu; base: a greyed "Move to Trash" that does
    // nothing. Nothing without a menu.
    virtual void addDeleteMenuItem(AM_Presets::ActionMenu* menu);
    virtual std::string removeLabel() const { return {}; }
    virtual void removeFromPresets(const std::vector<PresetListItem*>& /*presets*/) {}
    virtual bool canBeDisplayRoot() const { return false; }
    virtual bool canDrag(int /*flags*/) const { return draggable_; }
    virtual std::optional<std::string> nameRequest() const { return std::nullopt; }
    virtual std::vector<std::string> pendingPaths() const { return {}; }
    virtual const std::vector<std::string>& contextCommands() const;
    virtual void runCommand(const std::string& /*label*/, const std::vector<std::string>& /*arguments*/) {}
    virtual void rename(const std::string& /*newName*/) {}

    // ---- drag and drop
    // The feedback while a drag hovers over the folder; base: refused.
    virtual PresetDropInfo dropMenu(PresetDrag& /*drag*/) { return {}; }
    // Carries out the drop with the effect the feedback chose; the paths it acted on.
    virtual std::vector<std::string> drop(PresetDrag& /*drag*/) { return {}; }
    // A typed author or bank name: one with "/" or "\" is refused with the "Invalid Characters" box.
    bool checkNewName(const std::string& name) const;
    // Writes the folder into targetDir as a receiver asks: kind "Packed Folder" as a zip archive of
    // the tree, any other kind through pack. Asks what to do about an existing entry of the name;
    // the path written, empty when the user stopped or the writing failed.
    std::filesystem::path getPromisedPaths(PresetDragItem& item, int kind,
                                           const std::filesystem::path& targetDir);
    // The folder's presets and sub-folders as a folder tree at target.
    virtual void pack(PresetDragItem& item, int kind, const std::filesystem::path& target);
    // Appends the folder's clipboard item: mode 2 a promised zip archive, else a promised folder
    // that names its tree path; promiser makes the file when a receiver asks.
    virtual void copyToClipboard(AM_Clipboard::Content& content, const AM_Clipboard::FileProvider& promiser,
                                 int mode);

    // ---- tree structure
    virtual std::vector<PresetFolder*> children() const;
    const std::vector<std::unique_ptr<PresetFolder>>& ownedChildren() const { return children_; }
    // Stores the parent; on a tree under a root, recomputes paths and depths of the subtree.
    void setParent(PresetFolder* parent);
    // Attaches (setParent) and appends the child, taking ownership.
    PresetFolder* adoptChild(std::unique_ptr<PresetFolder> child);
    // Destroys that child; nothing when it is not one.
    void removeChild(PresetFolder* child);
    void destroyChildren() { children_.clear(); }
    // Tree order; all: into collapsed folders too.
    PresetFolder* next(bool all) const;
    PresetFolder* previous(bool all) const;
    PresetFolder* firstChild() const { return children_.front().get(); }
    PresetFolder* lastChild() const { return children_.back().get(); }
    PresetFolder* ancestorAtDepth(std::uint8_t depth);
    PresetFolder* findChildByName(const std::string& name, bool fileFoldersOnly) const;
    PresetFolder* findByPath(std::string_view path, bool fileFoldersOnly) const;
    PresetFileFolder* findFileFolder(const std::filesystem::path& fsPath) const;
    // Children first, then each child's subtree in order; the folder itself is never tested.
    PresetFolder* findDescendant(const std::function<bool(const PresetFolder&)>& predicate) const;
    std::uint32_t countVisibleDescendants(bool all) const;
    // The tree path from the top folder down to this one.
    std::string fullPath() const;
    // start first, then every folder below it (later siblings before earlier ones).
    static void forEachFolder(PresetFolder* start, const std::function<void(PresetFolder&)>& function);

    // ---- presets
    virtual std::uint32_t presetCount() { return 0; }
    virtual std::vector<PresetListItem> presetList() { return {}; }
    std::vector<std::filesystem::path> presetPaths();
    virtual bool hasPresetsBelow();
    virtual void updateCount() { countStale_ = false; }

    // ---- caches and change hooks
    virtual void resetCache();
    virtual void setPath(const std::string& path);
    virtual void onDatabaseReady() {}
    virtual void onTagsChanged(bool /*changed*/) {}
    virtual void onMetaChanged(int /*kind*/) {}
    virtual void onDisplayRootChanged() {}
    virtual void onFolderContentChanged() {}
    virtual void onPresetsChanged() {}
    virtual void onSearchesChanged() {}
    virtual void onSearchItemChanged() {}

    virtual ModulePresetList* owner() const;

protected:
    // Adds the entry title, enabled as given; when chosen it finds this folder again by its tree
    // path (the tree may have been rebuilt since) and runs the command of its delete label there.
    void addDeleteAction(AM_Presets::ActionMenu& menu, const std::string& title, bool enabled) const;

    std::string name_;
    int depth_ = 0;
    bool expanded_ = false;
    PresetFolder* parent_ = nullptr;
    std::vector<std::unique_ptr<PresetFolder>> children_;
    std::string path_;
    bool shownInView_ = false;
    bool countStale_ = true;
    bool draggable_ = true;
};

// The top of a list's tree: named "\", expanded, its path "\".
class PresetRootFolder final : public PresetFolder {
public:
    explicit PresetRootFolder(ModulePresetList* owner);
    bool isRoot() const override { return true; }
    bool canBeDisplayRoot() const override { return true; }
    void resetCache() override {}
    ModulePresetList* owner() const override { return owner_; }
    std::string typeName() const override { return {}; }

private:
    ModulePresetList* owner_;
};

// A folder that only groups others.
class PresetVirtualFolder final : public PresetFolder {
public:
    PresetVirtualFolder(std::string name, std::optional<std::string> icon);
    std::optional<std::string> iconName(bool wanted) const override;
    std::string typeName() const override { return {}; }

private:
    std::optional<std::string> icon_;
};

// The base of the folders that show their preset count after their title.
class PresetFolderWithCountInName : public PresetFolder {
public:
    explicit PresetFolderWithCountInName(std::string name) : PresetFolder(std::move(name)) {}
    std::string displayName() override;
    void updateCount() override;
    bool hasPresetsBelow() override;
    std::int32_t cachedCount() const { return count_; }
    // Any of these may change what the folder counts.
    void onDatabaseReady() override { markCountStale(); }
    void onTagsChanged(bool) override { markCountStale(); }
    void onDisplayRootChanged() override { markCountStale(); }
    void onFolderContentChanged() override { markCountStale(); }

protected:
    // The change hooks call this: the next display name shows " (*)" until counted again.
    void markCountStale() {
        displayText_.clear();
        countStale_ = true;
    }
    void rebuildDisplayText();

    std::string displayText_;
    std::int32_t count_ = 0;
};
