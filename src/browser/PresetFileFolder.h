// The folders of the tree that stand for directories on disk: the domain folders ("User",
// "Local") and every sub-directory below them. A database folder lists and counts its presets
// through the preset database and rebuilds its sub-folders from the disk or from the database's
// directory cache; a file-system folder reads its directory itself.
#pragma once

#include "browser/PresetFolder.h"
#include "presetdb/AM_DirectoryCache.h"

#include <filesystem>
#include <memory>
#include <string>

class PresetFileFolder : public PresetFolder {
public:
    // A trailing separator of fsPath is dropped.
    PresetFileFolder(std::string name, const std::filesystem::path& fsPath);

    std::filesystem::path fileSystemPath() const override { return fsPath_; }
    const std::filesystem::path& fsPath() const { return fsPath_; }

    int supportedActions(int /*flag*/) const override { return 54; }
    std::optional<std::string> iconName(bool wanted) const override;
    // All false once the directory is gone. Domain folders (depth 1) are neither renamed, moved
    // nor deleted; "MIDI Programs" keeps its name; sub-folders reach depth 6 at most.
    bool canRename() const override;
    bool canMove() const override;
    bool canCreateSubfolder() const override;
    bool canDelete() const override;
    bool hasPresetsBelow() override { return true; }
    bool canBeDisplayRoot() const override { return true; }
    std::string typeName() const override { return "File Folder"; }
    // The owning list renames the directory, or deletes it for the delete label; nothing without one.
    void rename(const std::string& newName) override;
    void runCommand(const std::string& label, const std::vector<std::string>& arguments) override;
    // The delete label's entry; greyed without an owner or when the folder cannot be deleted.
    void addDeleteMenuItem(AM_Presets::ActionMenu* menu) override;
    // The directory as a zip archive at target, without configuration files and "__MACOSX".
    void pack(PresetDragItem& item, int kind, const std::filesystem::path& target) override;
    // Modes 0 and 1 offer the directory itself.
    void copyToClipboard(AM_Clipboard::Content& content, const AM_Clipboard::FileProvider& promiser,
                         int mode) override;
    // Move, copy or unpack the dragged clipboard content into the directory.
    PresetDropInfo dropMenu(PresetDrag& drag) override;
    std::vector<std::string> drop(PresetDrag& drag) override;

    // Destroys the children and makes them again from the folder's source, sorted by name.
    virtual void rebuildChildren() = 0;
    // A new, unattached folder of the same class.
    virtual std::unique_ptr<PresetFileFolder> makeChild(const std::string& name,
                                                        const std::filesystem::path& fsPath) const = 0;

protected:
    bool directoryExists() const;
    // Whether dir is this folder's directory or that of a file-folder ancestor (the same device and
    // inode), so a link back up the tree is not entered again.
    bool isOnOwnPath(const std::filesystem::path& dir) const;
    // The list kind of the owning list; -1 without an owner.
    int listKind() const;
    void sortChildrenByName();

    std::filesystem::path fsPath_;
};

// A directory read from the disk: one level per folder, the whole tree built as folders attach.
class PresetFSFolder final : public PresetFileFolder {
public:
    using PresetFileFolder::PresetFileFolder;

    std::uint32_t presetCount() override;
    std::vector<PresetListItem> presetList() override;
    // Stops at the first preset file.
    bool containsPresets() override;
    void resetCache() override;
    void rebuildChildren() override;
    std::unique_ptr<PresetFileFolder> makeChild(const std::string& name,
                                                const std::filesystem::path& fsPath) const override;
};

// A directory whose presets the preset database lists and counts.
class PresetDBFolder final : public PresetFileFolder {
public:
    using PresetFileFolder::PresetFileFolder;

    // "p.path = '<path>'" with the path's quotes doubled; empty until the folder has a path.
    const std::string& sqlCondition() const { return sqlCondition_; }
    // What the folder lists and counts: a domain folder right below the root ("Local", "User")
    // takes every preset below it, so a domain that holds only sub-folders does not look empty;
    // a deeper folder takes its own directory's presets (sqlCondition).
    const std::string& listCondition() const { return depth() == 1 ? subtreeCondition_ : sqlCondition_; }
    void setPath(const std::string& path) override;
    std::uint32_t presetCount() override;
    std::vector<PresetListItem> presetList() override;
    // From the disk, the whole tree below; an unreadable directory is logged and skipped.
    void rebuildChildren() override;
    // From the database's directory cache, without touching the disk; none: no children.
    void buildChildrenFromCache(const AM_Presets::Database::DirectoryCache* entry);
    std::unique_ptr<PresetFileFolder> makeChild(const std::string& name,
                                                const std::filesystem::path& fsPath) const override;

private:
    std::string sqlCondition_;
    std::string subtreeCondition_;
};
