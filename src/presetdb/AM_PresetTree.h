// What the preset manager's tree builders need of the preset browser model: the folders of a
// list's tree, the factory that makes each kind of folder, the list itself and the GUI side of the
// instance that asks for a list. The browser model implements these; the builders only assemble.
#pragma once

#include "presetdb/AM_DatabaseUpdatesDelegate.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class AM_IdleTaskList;
struct AM_ProductNames;

namespace AM_Tags {
struct Tag;
}

namespace AM_Presets {

class Database;

// One folder of a list's tree (PresetFolder).
class TreeFolder {
public:
    virtual ~TreeFolder() = default;
    virtual const std::string& name() const = 0;
    // The tree path: the names of the ancestors and the folder joined with '\'; for the domain
    // folders this is the database root of their scan root.
    virtual std::string path() const = 0;
    // The folder on disk of a file folder; empty for every other kind.
    virtual std::filesystem::path fileSystemPath() const = 0;
    virtual std::size_t childCount() const = 0;
    virtual TreeFolder* child(std::size_t index) const = 0;
    virtual bool containsPresets() = 0;
    // Attaches the child (its setParent) and appends it, taking ownership; returns it.
    virtual TreeFolder* addChild(std::unique_ptr<TreeFolder> child) = 0;
    virtual void setExpanded(bool expanded) = 0;
    // Every folder starts draggable; the builders clear it on the fixed roots.
    virtual void setDraggable(bool draggable) = 0;
};

// Makes the folder kinds of the browser model, each detached until a parent adopts it.
class FolderFactory {
public:
    virtual ~FolderFactory() = default;
    // PresetDBFolder: a folder on disk listed through the database.
    virtual std::unique_ptr<TreeFolder> databaseFolder(const std::string& name,
                                                       const std::filesystem::path& folder) = 0;
    // PresetFSFolder: a folder on disk listed from the file system, without database.
    virtual std::unique_ptr<TreeFolder> fileSystemFolder(const std::string& name,
                                                         const std::filesystem::path& folder) = 0;
    // PresetVirtualFolder: only groups other folders.
    virtual std::unique_ptr<TreeFolder> virtualFolder(const std::string& name,
                                                      std::optional<std::string> icon) = 0;
    // PresetFavouriteParentFolder ("Favourites").
    virtual std::unique_ptr<TreeFolder> favouriteParentFolder(const std::string& name) = 0;
    // PresetFavouriteFolder: the presets carrying one mark (0 junk, 1.. favourites).
    virtual std::unique_ptr<TreeFolder> favouriteFolder(const std::string& name, std::int32_t mark) = 0;
    // PresetTagFolder named by the tag, or by its first alternative name when asked and it has one.
    virtual std::unique_ptr<TreeFolder> tagFolder(const AM_Tags::Tag& tag, bool takeFirstAlternative) = 0;
    virtual std::unique_ptr<TreeFolder> tagFolder(const std::string& name, std::int64_t tagID) = 0;
    virtual std::unique_ptr<TreeFolder> untaggedFolder(const std::string& name) = 0;
    virtual std::unique_ptr<TreeFolder> bankParentFolder(const std::string& name) = 0;
    virtual std::unique_ptr<TreeFolder> authorParentFolder(const std::string& name) = 0;
    virtual std::unique_ptr<TreeFolder> doubleNameFolder(const std::string& name) = 0;
    // PresetSearchFolder of the database's search history (kind 1) or saved searches (kind 0),
    // named by that list.
    virtual std::unique_ptr<TreeFolder> searchFolder(const std::shared_ptr<Database>& database, int kind) = 0;
};

// The browser model of one preset list (ModulePresetList). Lives on the GUI thread.
class PresetListModel : public DatabaseUpdatesDelegate {
public:
    // Creates the root folder, selects it and makes it the display root.
    virtual TreeFolder* createRootFolder() = 0;
    virtual void setDatabase(std::shared_ptr<Database> database) = 0;
    // A preset name of the list must be shorter than this.
    virtual void setNameLimit(std::uint64_t limit) = 0;
    // A boolean preference of the list's "PresetBrowser" section.
    virtual bool preference(const std::string& name) const = 0;
    // Recreates missing domain roots and rebuilds the file folders from the directory cache.
    virtual void rebuildFileFolders() = 0;
    virtual void selectFolder(TreeFolder* folder, int flag) = 0;
    // Expands the top folders down to the list's "Folder Expansion Level".
    virtual void applyFolderExpansionLevel() = 0;
    // The idle tasks of the list's GUI manager, where the database's timer tick runs.
    virtual AM_IdleTaskList* idleTasks() = 0;
};

// The GUI side of the instance that asks for a list (its view manager and view interface).
class PresetListHost {
public:
    virtual ~PresetListHost() = default;
    // The view manager's folder 3, the product data folder of the editor; none while unset.
    virtual std::optional<std::filesystem::path> dataFolder() = 0;
    // The engine's identity record: maker, main product (component) and sub-product names.
    virtual AM_ProductNames pluginInfo() = 0;
    // A new, empty browser model (ModulePresetList's constructor).
    virtual std::unique_ptr<PresetListModel> makePresetList(const std::string& subProduct,
                                                            const std::string& listName,
                                                            const std::string& moduleName, int kind) = 0;
    virtual FolderFactory& folders() = 0;
};

// The name of a mark: 0 "Junk", -1 "None", 1..98 "Favourite <n>", any other "?".
std::string markName(std::int32_t mark);

// The folder of one domain (1 the product's presets, 2 the module's own, 5 the tunings) in the
// given variant (0 user, 1 installed) as a database folder named name; none (logged) when the
// folder cannot be found.
std::unique_ptr<TreeFolder> scanPresetFolders(FolderFactory& folders, int domain, int variant,
                                              const std::string& name, const AM_ProductNames& product,
                                              const std::string& folderName);

// Kind 4 (the tunings) gives domain 5, kind 2 (a module's own list) domain 2, every other kind 1.
int domainOfListKind(int kind);

} // namespace AM_Presets
