// The meta, mark and tag folders in tests: a browser built by the preset manager's tree builder
// over a real database of written presets, dragged items of every kind, a drag session, a GUI
// side that answers questions from a queue and records them, and a list model that records what
// the folders hand it (applying marks and meta values to the database where a test needs the
// result).
#pragma once

#include "BrowserTestSupport.h"
#include "browser/ModulePresetList.h"
#include "browser/PresetDrag.h"
#include "browser/PresetFolderFactory.h"
#include "browser/PresetFolderModel.h"
#include "foundation/AM_DataFolder.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_PresetManager.h"
#include "presetdb/PresetScanSupport.h"
#include "presetdb/TagTestSupport.h"
#include "sdk/win32/KnownFolders.h"
#include "sdk/win32/SettingsStore.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ktest {

// A dragged item as the clipboard would hand it over.
struct FakeDragItem final : PresetDragItem {
    // Entries, texts and user values are independent of each other: a test fills in just what the
    // folder under test will ask for, and nothing checks that they agree.
    std::vector<PresetDragEntry> list;
    std::map<int, std::string> texts;
    std::map<std::string, std::string> user;
    // Returned for whichever list asks; the list itself is not looked at.
    int compatibility = 0;
    std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)> provider;
    int providerCalls = 0;

    const std::vector<PresetDragEntry>& entries() const override { return list; }
    std::optional<std::string> text(int kind) const override {
        const auto found = texts.find(kind);
        // A kind without text gives nullopt, while an empty text that was stored is returned as
        // such.
        return found == texts.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    int checkProductCompatibility(const ModulePresetList&) const override { return compatibility; }
    std::optional<std::filesystem::path> callProvider(const std::filesystem::path& folder, int) override {
        // Counted even when no provider is set, so a test can prove that a drop did or did not ask
        // for the file.
        ++providerCalls;
        // The requested kind is ignored; a missing provider answers like one that could not make
        // the file.
        return provider ? provider(folder) : std::nullopt;
    }
    std::optional<std::string> userText(const std::string& key) const override {
        const auto found = user.find(key);
        return found == user.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    void setUserText(const std::string& key, const std::string& value) override { user[key] = value; }
};

// A folder of the tree, dragged from the folder view.
inline std::unique_ptr<FakeDragItem> treeFolderItem(const PresetFolder& folder) {
    auto item = std::make_unique<FakeDragItem>();
    item->list.push_back({1, PresetFileKind::kFolder, true, {}});
    // The folder travels by its path in the tree, as text, since the entry has no path on disk.
    // The text is copied now, so a later rename of the folder does not change the dragged item.
    item->texts[PresetFileKind::kFolderDBPath] = folder.treePath();
    return item;
}
// A file or folder on disk of the given kind.
inline std::unique_ptr<FakeDragItem> pathItem(const std::filesystem::path& path,
                                              int kind = PresetFileKind::kTavrPreset) {
    auto item = std::make_unique<FakeDragItem>();
    // The path is not checked, so an item for a file that does not exist can be made as well.
    item->list.push_back({1, kind, false, path});
    return item;
}

// A drag ready to be handed to a folder, with everything it points to kept alive beside it. drag
// refers to session and to the items by plain pointers into this rig, so the rig has to stay where
// it was built while the drag is in use.
struct DragRig {
    AM_DragDrop::SessionCore core;
    AM_DragDrop::Session session{core};
    // Owns the items that drag.items points to. They live on the heap, so their addresses stay the
    // same when this vector grows.
    std::vector<std::unique_ptr<FakeDragItem>> owned;
    PresetDrag drag;

    explicit DragRig(std::uint32_t allowed = 2 | 4 | 16 | 32) {
        core.allowedEffects = allowed;
        drag.session = &session;
    }
    FakeDragItem& add(std::unique_ptr<FakeDragItem> item) {
        // The plain pointer must be taken before the move on the next line, which leaves item
        // empty.
        drag.items.push_back(item.get());
        owned.push_back(std::move(item));
        // The reference stays valid when more items are added, so a test can go on filling the
        // item.
        return *owned.back();
    }
};

// Records what the folders hand the model; marks and meta values reach the database when asked.
struct RecordingFolderModel final : PresetFolderModel {
    // One shape for all operations; fields an operation has no use for keep a zero or empty value.
    // first holds the meta kind, the mark or the tag ID, and second is the end of a tag range.
    // flag holds noQuestion, writeBack or replace, depending on the call.
    struct Call {
        std::string what;
        std::vector<std::filesystem::path> paths;
        std::string text;
        std::int64_t first = 0, second = 0;
        bool flag = false;
        // Filled by importFavourites; kept optional so a test can tell a mark that was not given
        // from mark 0.
        std::optional<std::int32_t> markA, markB;
    };
    // Not owned. While it is null the calls are recorded and nothing is written.
    AM_Presets::Database::Impl* db = nullptr;
    std::vector<Call> calls;
    // The answer assignMetaToPaths gives; false also keeps it from writing to the database.
    bool changes = true;

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Call& c : calls)
            out.push_back(c.what);
        return out;
    }
    const Call* last(const std::string& what) const {
        // Searches from the newest call back. The pointer leads into calls, so it must not be kept
        // across another operation, which may move the vector's contents.
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->what == what) return &*it;
        return nullptr;
    }
    // The files below the paths (a directory gives all its files).
    static std::vector<std::filesystem::path> filesBelow(const std::vector<std::filesystem::path>& paths) {
        std::vector<std::filesystem::path> files;
        for (const auto& p : paths) {
            if (std::filesystem::is_directory(p)) {
                // Goes through subfolders too, but returns files alone. A path that is not a
                // directory, even one that does not exist, is passed on unchanged.
                for (const auto& e : std::filesystem::recursive_directory_iterator(p))
                    if (e.is_regular_file()) files.push_back(e.path());
            } else {
                files.push_back(p);
            }
        }
        return files;
    }

    bool assignMetaToPaths(int kind, const std::vector<std::filesystem::path>& paths,
                           const std::string& value, bool noQuestion) override {
        // Recorded before changes is looked at, so a refused assignment can be seen as well.
        calls.push_back({"assignMetaToPaths", paths, value, kind, 0, noQuestion, {}, {}});
        if (db && changes)
            for (const auto& f : filesBelow(paths))
                if (const auto id = db->findPresetIDForFile(f)) db->updatePresetField(*id, kind, value);
        return changes;
    }
    bool renameMetaValue(int kind, const std::string& oldValue, const std::string& newValue) override {
        // Both names share the text field: renaming Bo to Al is recorded as "Bo>Al". The database
        // is left as it is.
        calls.push_back({"renameMetaValue", {}, oldValue + ">" + newValue, kind, 0, false, {}, {}});
        return true;
    }
    std::uint32_t setMetaOfPaths(const std::vector<std::filesystem::path>& paths, int kind,
                                 const std::string& value) override {
        // Unlike assignMetaToPaths this does not write to the database even when one is set. The
        // result counts the paths given, so a folder with five files counts as 1.
        calls.push_back({"setMetaOfPaths", paths, value, kind, 0, false, {}, {}});
        return static_cast<std::uint32_t>(paths.size());
    }
    void setMarkOfPaths(const std::vector<std::filesystem::path>& paths, std::int32_t mark) override {
        calls.push_back({"setMarkOfPaths", paths, {}, mark, 0, false, {}, {}});
        if (db)
            for (const auto& f : filesBelow(paths))
                if (const auto id = db->findPresetIDForFile(f)) db->setTagInRange(*id, mark);
    }
    int setTagOnPaths(const std::vector<std::filesystem::path>& paths, std::int64_t tagID) override {
        calls.push_back({"setTagOnPaths", paths, {}, tagID, 0, false, {}, {}});
        if (db)
            for (const auto& f : paths)
                if (const auto id = db->findPresetIDForFile(f)) db->addTag(*id, tagID);
        // Counts paths without a known preset too, so it is no measure of how many presets got the
        // tag.
        return static_cast<int>(paths.size());
    }
    int clearTagRangeOnPaths(const std::vector<std::filesystem::path>& paths, std::int64_t first,
                             std::int64_t last, bool writeBack) override {
        // writeBack is kept in flag and has no other effect; the tags go from the database, not
        // from the preset files.
        calls.push_back({"clearTagRangeOnPaths", paths, {}, first, last, writeBack, {}, {}});
        if (db)
            for (const auto& f : paths)
                if (const auto id = db->findPresetIDForFile(f)) db->removeTagsInRange(*id, first, last);
        return static_cast<int>(paths.size());
    }
    void writeMetaOfEntries(const std::vector<PresetListItem*>& entries) override {
        Call c{"writeMetaOfEntries", {}, {}, 0, 0, false, {}, {}};
        for (const PresetListItem* e : entries)
            c.paths.push_back(e->path());
        calls.push_back(c);
    }
    void updateTagMetaParameter(std::int64_t tagID) override {
        calls.push_back({"updateTagMetaParameter", {}, {}, tagID, 0, false, {}, {}});
    }
    AM_ProductNames productNames() const override { return AM_ProductNames{"TAVR", "Korvane", "Solo"}; }
    void importFavourites(const std::filesystem::path& path, bool replace,
                          std::optional<std::int32_t> sourceMark,
                          std::optional<std::int32_t> targetMark) override {
        // The single path becomes a list of one, so tests read it like the paths of the other
        // calls.
        calls.push_back({"importFavourites", {path}, {}, 0, 0, replace, sourceMark, targetMark});
    }
};

struct Question {
    std::string caption, text;
    std::vector<std::string> labels;
};

// The GUI side of the engine rig, with questions answered from a queue (else the last label).
class AnsweringViewMan final : public AM_PresetListViewMan {
public:
    // Puts its own question queue in front of the engine rig. Questions asked through this object
    // are answered and recorded here and do not reach the rig's own lists, while the calls below
    // are passed on unchanged. inner must outlive this object, as it is held by reference.
    explicit AnsweringViewMan(EngineViewMan& inner) : inner_(inner) {}
    std::deque<std::string> answers;
    std::vector<Question> questions;

    std::string askQuestion(const std::string& caption, const std::string& text,
                            const std::vector<std::string>& labels) override {
        questions.push_back({caption, text, labels});
        // An empty queue picks the last label: with "Replace" and "Cancel" the answer is "Cancel".
        // Without labels it is an empty string.
        if (answers.empty()) return labels.empty() ? std::string() : labels.back();
        std::string a = answers.front();
        answers.pop_front();
        return a;
    }
    AM_Object* rootControl() override { return inner_.rootControl(); }
    std::optional<std::string> readPreference(const std::string& s, const std::string& k,
                                              std::int32_t id) override {
        return inner_.readPreference(s, k, id);
    }
    void storePreference(const std::string& s, const std::string& k, const std::string& v, std::int32_t a,
                         std::int32_t b, bool save) override {
        inner_.storePreference(s, k, v, a, b, save);
    }
    AM_PreferencesView* preferences() override { return inner_.preferences(); }
    AM_IdleTaskList* idleTasks() override { return inner_.idleTasks(); }
    void queueMessageBox(const std::string& t, const std::string& b) override {
        inner_.queueMessageBox(t, b);
    }
    AM_ProductNames productNames() override { return inner_.productNames(); }
    void beginUndoStep() override { inner_.beginUndoStep(); }
    void requestControlsRefresh() override { inner_.requestControlsRefresh(); }
    void presetNameChanged() override { inner_.presetNameChanged(); }
    void setPresetDatabaseReadyOnce() override { inner_.setPresetDatabaseReadyOnce(); }
    void sendInstallFinished() override { inner_.sendInstallFinished(); }
    std::optional<std::int32_t> findParameterByName(const std::string& m, const std::string& p) override {
        return inner_.findParameterByName(m, p);
    }
    float getParameterValue(std::int32_t id) override { return inner_.getParameterValue(id); }
    std::string getStringParameter(std::int32_t id) override { return inner_.getStringParameter(id); }
    void setStringParameter(std::int32_t id, const std::string& t) override {
        inner_.setStringParameter(id, t);
    }
    void setParameterData(std::int32_t id, const void* d, std::int32_t n) override {
        inner_.setParameterData(id, d, n);
    }
    std::vector<char> getStateInfo(const std::string& n) override { return inner_.getStateInfo(n); }
    void setStateInfo(const char* d, std::uint32_t n, const std::string& name) override {
        inner_.setStateInfo(d, n, name);
    }
    void sendInterComMessage(const std::string& a, const std::string& s, const std::string& b) override {
        inner_.sendInterComMessage(a, s, b);
    }
    std::optional<std::int32_t> findModuleRecord(const std::string& m) override {
        return inner_.findModuleRecord(m);
    }
    // The last call passed on. Saving and export calls such as saveFormat, savePresetAsFxp and
    // showErrorBox are not, so through this object they run the base class's version and not the
    // rig's.
    void refreshModuleControls(std::int32_t i) override { inner_.refreshModuleControls(i); }

private:
    EngineViewMan& inner_;
};

// Answers what the preset manager asks while it builds a list: where the data lies, which product
// this is, and who makes the lists and folders. vm and data must be set before the manager is
// given this host.
struct FolderTreeHost final : AM_Presets::PresetListHost {
    AM_PresetListViewMan* vm = nullptr;
    std::filesystem::path data;
    PresetFolderFactory factory;
    std::optional<std::filesystem::path> dataFolder() override { return data; }
    AM_ProductNames pluginInfo() override { return AM_ProductNames{"TAVR", "Korvane", "Solo"}; }
    std::unique_ptr<AM_Presets::PresetListModel> makePresetList(const std::string& subProduct,
                                                                const std::string& listName,
                                                                const std::string& moduleName,
                                                                int kind) override {
        // Each call makes a new list that the caller owns. Its type here is what allows
        // BuiltBrowser::build to cast the result to ModulePresetList.
        return std::make_unique<ModulePresetList>(vm, subProduct, listName, moduleName, kind);
    }
    AM_Presets::FolderFactory& folders() override { return factory; }
};

// The tag words of the tests' presets: "Favourites: 10" gives Junk and Favourite 1 to 9.
inline std::string folderTestTagDefinition() {
    // Replaces the first line of kTagDefinition and keeps the rest. With "A: 5" as the first line,
    // the line break is at 4 and the copy starts at 5, the first character of the second line.
    return std::string("Favourites: 10\n") +
           (kTagDefinition + std::string_view(kTagDefinition).find('\n') + 1);
}

// A preset file whose meta block holds the given lines ("Author:\n'Bo'\n\n...").
inline std::string presetWithMeta(const std::string& meta) {
    // The end of the block follows meta directly, so meta has to end with its own line break.
    // metaLines("Bo") already ends with an empty line.
    return "/*@Meta\n\n" + meta + "*/\n#AM=Korvane\n#Vers=1A2B\n#cm=PCore\nSBase=7\n";
}
inline std::string metaLines(const std::string& author, const std::string& bank = {},
                             const std::string& categories = {}) {
    std::string text;
    // An empty value leaves its whole section out, so a preset without an author has no Author
    // line instead of an empty one.
    if (!author.empty()) text += "Author:\n'" + author + "'\n\n";
    if (!bank.empty()) text += "Bank:\n'" + bank + "'\n\n";
    if (!categories.empty()) text += "Categories:\n'" + categories + "'\n\n";
    return text;
}

// The editor's "Presets" list built by the preset manager over presets written beforehand.
struct BuiltBrowser : ::testing::Test {
    // Declared before vm, which keeps a reference to it, and so destroyed after it.
    EngineViewMan engineVm;
    AnsweringViewMan vm{engineVm};
    win32::MemorySettingsStore store;
    FolderTreeHost host;
    // One instance shared by the whole process, which is why both SetUp and TearDown close what it
    // holds.
    AM_PresetManagerImpl& manager = AM_PresetManager::instance();
    std::unique_ptr<AM_Presets::PresetListModel> made;
    // The same object as made, under its real type; null until build and not to be used after
    // TearDown has reset made.
    ModulePresetList* list = nullptr;
    RecordingFolderModel model;
    // Read in build, so a test has to change it before that call.
    bool recordModel = true; // false: the folders talk to the list's own operations

    void SetUp() override {
        // The settings and the public folder are redirected before anything else, so the manager
        // works on the test's own data and not on the user's.
        win32::setSettingsStore(&store);
        win32::setPublicFoldersRoot(engineVm.data.dir / "public");
        // Drops whatever an earlier test left open in the shared manager.
        manager.closeAll();
        host.vm = &vm;
        host.data = engineVm.data.dir / "Editor";
        // Written here so that the tag definition is in place before a test can call build.
        writeFile(host.data / "Solo_Presets.tags", folderTestTagDefinition());
        writeFile(host.data / "Solo.nksmap", "Synth\nNKSVersion=1.5\n");
    }
    void TearDown() override {
        // The list goes first, while the manager, the settings and the recording model it may
        // refer to still exist.
        made.reset();
        manager.closeAll();
        // The store is a member of this fixture, so the global pointer to it must be cleared
        // before the fixture is destroyed.
        win32::setSettingsStore(nullptr);
        win32::setPublicFoldersRoot(std::nullopt);
    }
    std::filesystem::path local() const { return engineVm.data.data() / "Presets" / "Solo"; }
    std::filesystem::path user() const { return engineVm.data.data() / "UserPresets" / "Solo"; }
    std::filesystem::path preset(const std::string& relative, const std::string& meta = {}) {
        const std::filesystem::path file = local() / relative;
        // Call this before build, whose scan brings the file into the database.
        writeFile(file, presetWithMeta(meta));
        return file;
    }
    // A failed assertion leaves this method but not the test that called it, so list may still be
    // null or its database not ready when the test goes on.
    void build() {
        made = manager.createPresetList(host, "Presets", "main", 0, 64);
        // Valid because FolderTreeHost::makePresetList creates exactly this type.
        list = static_cast<ModulePresetList*>(made.get());
        ASSERT_NE(list->sharedDatabase(), nullptr);
        // The scan has to finish first; a lookup before that could miss presets that are on disk.
        waitForScan(list->sharedDatabase()->impl());
        ASSERT_NE(list->database(1), nullptr) << "the database is ready";
        model.db = &db();
        // Without this call the folders work through the list's own operations, and model.calls
        // stays empty.
        if (recordModel) list->setFolderModel(&model);
    }
    // Needs a successful build, as list is null before it; folder, idOf and tagId depend on the
    // same.
    AM_Presets::Database::Impl& db() { return list->sharedDatabase()->impl(); }
    PresetFolder* folder(const std::string& path) { return list->rootFolder()->findByPath(path, false); }
    std::int64_t idOf(const std::filesystem::path& file) {
        // A file without a row in the database gives -1, so a test can compare without unwrapping
        // an optional.
        return db().findPresetIDForFile(file).value_or(-1);
    }
    std::int64_t tagId(const std::string& group, const std::string& tag) {
        return tagIdOf(db().tagModel(), group, tag);
    }
    static std::vector<std::string> childNames(const PresetFolder& f) {
        std::vector<std::string> names;
        for (const PresetFolder* c : f.children())
            names.push_back(c->nameRef());
        return names;
    }
};

} // namespace ktest
