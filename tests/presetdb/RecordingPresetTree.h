// A recording browser model for the preset manager's tree builders: folders that keep what they
// were made as and told, a list that logs its calls, and a host that hands both out. The tree
// prints as one line per folder, so a test compares the whole tree at once.
#pragma once

#include "PresetDbTestSupport.h"
#include "foundation/AM_DataFolder.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetTree.h"
#include "presetdb/AM_TagModel.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ktest {

// Builds an in-memory copy of the folder tree that the tree builders ask for, so that it can be
// compared as text. A builder gets its list from RecordingListHost, asks the list for a root
// folder, and hangs folders made by the host's factory methods under it with addChild. The list
// owns the root and each folder owns its children, while parent pointers only look upwards. The
// list also logs calls in order, so a test can check the sequence as well as the final tree.
struct RecordedFolder final : AM_Presets::TreeFolder {
    std::string kind;
    std::string folderName;
    std::optional<std::string> icon;
    std::filesystem::path folder;
    std::int64_t id = -1; // mark, tag id or search kind
    // Three states: unset means nobody called setExpanded, which print() tells apart from an
    // explicit false.
    std::optional<bool> expanded;
    bool draggable = true;
    RecordedFolder* parent = nullptr;
    std::vector<std::unique_ptr<RecordedFolder>> children;

    RecordedFolder(std::string k, std::string n) : kind(std::move(k)), folderName(std::move(n)) {}

    const std::string& name() const override { return folderName; }
    std::string path() const override {
        // The root's name is left out: Bass below User below the root gives "User\Bass". A folder
        // not yet added to a parent also returns an empty path, whatever its name.
        if (!parent) return {};
        const std::string above = parent->path();
        return above.empty() ? folderName : above + "\\" + folderName;
    }
    std::filesystem::path fileSystemPath() const override { return folder; }
    std::size_t childCount() const override { return children.size(); }
    // The index is not checked and must be below childCount().
    TreeFolder* child(std::size_t index) const override { return children[index].get(); }
    // A folder on disk holding a native preset of its own.
    bool containsPresets() override {
        // With the error code, a missing or unreadable folder gives an empty listing and so false,
        // not an exception. Only direct entries count; presets in sub-folders don't.
        std::error_code ec;
        if (folder.empty()) return false;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (entry.path().extension() == ".vkp") return true;
        return false;
    }
    TreeFolder* addChild(std::unique_ptr<TreeFolder> child) override {
        // The cast is unchecked, so a child must be a RecordedFolder, as the ones made by
        // RecordingListHost are. Ownership passes to children, and the returned pointer stays
        // valid when that vector grows, because only the unique_ptrs move.
        auto* recorded = static_cast<RecordedFolder*>(child.release());
        recorded->parent = this;
        children.emplace_back(recorded);
        return recorded;
    }
    void setExpanded(bool value) override { expanded = value; }
    void setDraggable(bool value) override { draggable = value; }

    // "<indent>kind 'name'" with the icon, "collapsed" (told so) and "fixed" (not draggable).
    void print(std::string& out, int depth = 0) const {
        // Two spaces per level: a collapsed, fixed Virtual folder Tags at depth 1 prints as "
        // Virtual 'Tags' collapsed fixed".
        out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + kind + " '" + folderName + "'";
        if (icon) out += " icon=" + *icon;
        // An unset optional is not equal to false, so a folder that was never told prints nothing
        // here.
        if (expanded == false) out += " collapsed";
        if (!draggable) out += " fixed";
        out += "\n";
        for (const auto& c : children)
            c->print(out, depth + 1);
    }
    const RecordedFolder* find(const std::string& wanted) const {
        // Searches depth first, starting with this folder. When several folders share a name, the
        // first in print order is returned.
        if (folderName == wanted) return this;
        for (const auto& c : children)
            if (const RecordedFolder* found = c->find(wanted)) return found;
        return nullptr;
    }
};

struct RecordingPresetList final : AM_Presets::PresetListModel {
    std::string description; // the constructor's arguments
    std::unique_ptr<RecordedFolder> root;
    std::shared_ptr<AM_Presets::Database> database;
    std::uint64_t nameLimit = 0;
    std::map<std::string, bool> preferences;
    std::vector<std::string> calls;
    RecordingIdleList idle;
    AM_Presets::TreeFolder* selected = nullptr;

    ~RecordingPresetList() override {
        // The destructor body runs while database and idle are both still alive, which the call
        // needs. After databaseClosing() there is no database left and nothing to undo.
        if (database) database->removeUpdatesDelegate(this, &idle);
    }
    AM_Presets::TreeFolder* createRootFolder() override {
        calls.push_back("createRootFolder");
        // A second call destroys the earlier tree, so folder pointers taken from it become
        // invalid. selected is moved to the new root for that reason.
        root = std::make_unique<RecordedFolder>("Root", "");
        selected = root.get();
        return root.get();
    }
    void setDatabase(std::shared_ptr<AM_Presets::Database> db) override {
        calls.push_back("setDatabase");
        // Only keeps a share of the database; this list is not registered as its delegate here.
        database = std::move(db);
    }
    void setNameLimit(std::uint64_t limit) override {
        calls.push_back("setNameLimit");
        nameLimit = limit;
    }
    bool preference(const std::string& name) const override {
        const auto found = preferences.find(name);
        // A preference the test did not set reads as false.
        return found != preferences.end() && found->second;
    }
    void rebuildFileFolders() override { calls.push_back("rebuildFileFolders"); }
    void selectFolder(AM_Presets::TreeFolder* folder, int flag) override {
        // Logs for example "selectFolder Bass 1". The folder must not be null, as its name is
        // read.
        calls.push_back("selectFolder " + folder->name() + " " + std::to_string(flag));
        selected = folder;
    }
    void applyFolderExpansionLevel() override { calls.push_back("applyFolderExpansionLevel"); }
    AM_IdleTaskList* idleTasks() override { return &idle; }

    void scanStateChanged(AM_Presets::Database*, int state, int) override {
        calls.push_back("scanStateChanged " + std::to_string(state));
    }
    void searchesChanged(AM_Presets::Database*) override { calls.push_back("searchesChanged"); }
    void databaseClosing(AM_Presets::Database*) override {
        calls.push_back("databaseClosing");
        // Unregisters while the share still keeps the database alive, then lets go of it. The
        // empty pointer stops the destructor from unregistering a second time.
        if (database) database->removeUpdatesDelegate(this, &idle);
        database.reset();
    }
    // This and the empty callbacks below leave no entry in calls, so a test comparing the log
    // won't see them.
    void presetListChanged(AM_Presets::Database*) override {}
    void folderContentChanged(AM_Presets::Database*) override {}
    void foldersChanged(AM_Presets::Database*, bool) override {}
    void tagsChanged(AM_Presets::Database*) override {}
    void metaChanged(AM_Presets::Database*, int) override {}
    void searchItemChanged(AM_Presets::Database*) override {}
    void installFinished(AM_Presets::Database*) override {}

    std::string tree() const {
        std::string out;
        // Before createRootFolder() the result is an empty string.
        if (root) root->print(out);
        return out;
    }
};

// Serves as host and folder factory in one, so folders() hands out the object itself and the host
// must outlive any builder using it.
struct RecordingListHost final : AM_Presets::PresetListHost, AM_Presets::FolderFactory {
    std::optional<std::filesystem::path> data;
    AM_ProductNames product{"TAVR", "Korvane", "Solo"};
    std::map<std::string, bool> preferences; // given to every list made

    std::optional<std::filesystem::path> dataFolder() override { return data; }
    AM_ProductNames pluginInfo() override { return product; }
    std::unique_ptr<AM_Presets::PresetListModel> makePresetList(const std::string& subProduct,
                                                                const std::string& listName,
                                                                const std::string& moduleName,
                                                                int kind) override {
        auto list = std::make_unique<RecordingPresetList>();
        // Joins the four arguments with bars, so an empty one shows as two bars in a row, or as a
        // leading bar for the first.
        list->description = subProduct + "|" + listName + "|" + moduleName + "|" + std::to_string(kind);
        // A copy taken now: changing the host's preferences later doesn't reach lists already
        // made.
        list->preferences = preferences;
        return list;
    }
    AM_Presets::FolderFactory& folders() override { return *this; }

    // Returns the concrete type, so the factory methods can fill in its fields before it is passed
    // on as a TreeFolder.
    static std::unique_ptr<RecordedFolder> make(const char* kind, const std::string& name) {
        return std::make_unique<RecordedFolder>(kind, name);
    }
    std::unique_ptr<AM_Presets::TreeFolder> databaseFolder(const std::string& name,
                                                           const std::filesystem::path& folder) override {
        auto f = make("DB", name);
        // Records the path but adds no children, unlike fileSystemFolder.
        f->folder = folder;
        return f;
    }
    // Like the real one, lists its sub-folders from the disk.
    std::unique_ptr<AM_Presets::TreeFolder> fileSystemFolder(const std::string& name,
                                                             const std::filesystem::path& folder) override {
        auto f = make("FS", name);
        f->folder = folder;
        std::vector<std::filesystem::path> below;
        std::error_code ec;
        // A folder that is missing or can't be read becomes a leaf, since the error code keeps the
        // iterator from throwing.
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (entry.is_directory()) below.push_back(entry.path());
        // Directory iteration has no defined order, so without the sort the printed tree could
        // differ between machines.
        std::sort(below.begin(), below.end());
        for (const auto& p : below)
            f->addChild(fileSystemFolder(p.filename().string(), p));
        return f;
    }
    std::unique_ptr<AM_Presets::TreeFolder> virtualFolder(const std::string& name,
                                                          std::optional<std::string> icon) override {
        auto f = make("Virtual", name);
        f->icon = std::move(icon);
        return f;
    }
    std::unique_ptr<AM_Presets::TreeFolder> favouriteParentFolder(const std::string& name) override {
        return make("Favourites", name);
    }
    std::unique_ptr<AM_Presets::TreeFolder> favouriteFolder(const std::string& name,
                                                            std::int32_t mark) override {
        auto f = make("Mark", name);
        // id carries the mark number here, a tag id in tag folders and the kind in search folders,
        // so read it together with kind.
        f->id = mark;
        return f;
    }
    std::unique_ptr<AM_Presets::TreeFolder> tagFolder(const AM_Tags::Tag& tag,
                                                      bool takeFirstAlternative) override {
        // A tag Sequence with the alternative Seq is named Seq when the flag is set. Without the
        // flag, or without alternatives, it stays Sequence.
        auto f = make("Tag", takeFirstAlternative && !tag.alternatives.empty() ? tag.alternatives.front()
                                                                               : tag.name);
        f->id = tag.tagID;
        return f;
    }
    std::unique_ptr<AM_Presets::TreeFolder> tagFolder(const std::string& name, std::int64_t tagID) override {
        auto f = make("Tag", name);
        f->id = tagID;
        return f;
    }
    std::unique_ptr<AM_Presets::TreeFolder> untaggedFolder(const std::string& name) override {
        return make("Untagged", name);
    }
    std::unique_ptr<AM_Presets::TreeFolder> bankParentFolder(const std::string& name) override {
        return make("Banks", name);
    }
    std::unique_ptr<AM_Presets::TreeFolder> authorParentFolder(const std::string& name) override {
        return make("Authors", name);
    }
    std::unique_ptr<AM_Presets::TreeFolder> doubleNameFolder(const std::string& name) override {
        return make("Doubles", name);
    }
    std::unique_ptr<AM_Presets::TreeFolder> searchFolder(const std::shared_ptr<AM_Presets::Database>&,
                                                         int kind) override {
        // Kind 1 is the history and every other value counts as saved searches. The database
        // argument is ignored, so the folder holds no share of it.
        auto f = make("Search", kind == 1 ? "Search History" : "Saved Searches");
        f->id = kind;
        return f;
    }
};

} // namespace ktest
