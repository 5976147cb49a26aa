// The model behind the preset browser views of one preset list: the folder tree, the presets of
// the selected folder, the selection, the current preset, the "PresetBrowser" preferences, and
// the loading of preset files into the engine. The list "Presets" is backed by the preset
// database; module and tuning lists by the file system alone.
//
// Files: ModulePresetList.cpp (construction, preferences, messages, helpers),
// ModulePresetListSelection.cpp (folders, selection, current preset, next and previous),
// ModulePresetListUpdates.cpp (database notifications, rebuilding the file folders, the timer),
// ModulePresetListLoading.cpp (loading files by list kind and format).
//
// Threads: the GUI thread, except the posted current preset (postCurrentPreset), which any thread
// may write under listMutex.
#pragma once

#include "browser/PresetBrowserPrefs.h"
#include "browser/PresetFolder.h"
#include "browser/PresetListItem.h"
#include "foundation/AM_TimerClient.h"
#include "presetdb/AM_FilesystemObserver.h"
#include "presetdb/AM_PresetTree.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class AM_PresetListViewMan;
class PresetDBFolder;
namespace AM_Clipboard {
class Content;
class Item;
struct ListIdentity;
} // namespace AM_Clipboard
class PresetFolderModel;

// The messages a list broadcasts to its views (index, pointer as in each comment).
namespace PresetListMessage {
inline constexpr int kNameChanged = 63;        // 0, the current name (text)
inline constexpr int kListChanged = 70;        // 1 after a load else 0, listName (text)
inline constexpr int kContentChanged = 71;     // 0, listName
inline constexpr int kFoldersChanged = 72;     // 0, listName
inline constexpr int kSearchesChanged = 114;   // 0, typeName
inline constexpr int kPastSearchResults = 115; // 0, moduleName
inline constexpr int kFolderSelected = 116;    // 0, moduleName
inline constexpr int kDatabaseReady = 120;     // 0, listName
inline constexpr int kScanning = 121;          // 0 requested, 1 scanning, 2 another instance scans
inline constexpr int kScanWriting = 122;       // 0, listName
inline constexpr int kSelectionChanged = 126;  // 0, the list object
} // namespace PresetListMessage

class ModulePresetList : public AM_Presets::PresetListModel,
                         public AM_TimerClient,
                         public AM_FilesystemObserver::Listener {
public:
    struct FolderRow {
        std::int32_t level;
        PresetFolder* folder;
    };
    struct PresetSnapshot {
        std::string name;
        std::string extension;
        std::string folderPath;
        std::optional<std::int64_t> presetID;
        std::vector<char> state;
    };

    ModulePresetList(AM_PresetListViewMan* viewMan, std::string subProductName, std::string listName,
                     std::string moduleName, int kind);
    ~ModulePresetList() override;
    ModulePresetList(const ModulePresetList&) = delete;
    ModulePresetList& operator=(const ModulePresetList&) = delete;

    // ---- AM_Presets::PresetListModel (the tree builder's calls)
    AM_Presets::TreeFolder* createRootFolder() override;
    void setDatabase(std::shared_ptr<AM_Presets::Database> database) override;
    void setNameLimit(std::uint64_t limit) override { nameLengthLimit_ = limit; }
    bool preference(const std::string& name) const override;
    void rebuildFileFolders() override;
    void selectFolder(AM_Presets::TreeFolder* folder, int notify) override;
    void applyFolderExpansionLevel() override;
    AM_IdleTaskList* idleTasks() override;

    // ---- AM_Presets::DatabaseUpdatesDelegate
    void scanStateChanged(AM_Presets::Database* owner, int state, int flag) override;
    void presetListChanged(AM_Presets::Database* owner) override;
    void folderContentChanged(AM_Presets::Database* owner) override;
    void foldersChanged(AM_Presets::Database* owner, bool rebuild) override;
    void tagsChanged(AM_Presets::Database* owner) override;
    void metaChanged(AM_Presets::Database* owner, int kind) override;
    void searchesChanged(AM_Presets::Database* owner) override;
    void searchItemChanged(AM_Presets::Database* owner) override;
    void databaseClosing(AM_Presets::Database* owner) override;
    void installFinished(AM_Presets::Database* owner) override;

    // ---- AM_TimerClient: applies a preset posted from another thread
    bool onTimer() override;
    // Any thread: the engine or host reports a new current preset; applied on the next tick.
    void postCurrentPreset(const std::string& name, const std::string& extension);

    // ---- identity and state
    const std::string& listName() const { return listName_; }
    const std::string& moduleName() const { return moduleName_; }
    const std::string& folderName() const { return folderName_; }
    const std::string& typeName() const { return typeName_; }
    const std::string& subProductName() const { return subProductName_; }
    int kind() const { return kind_; }
    bool isMainList() const { return listName_ == "Presets"; }
    std::uint64_t nameLengthLimit() const { return nameLengthLimit_; }
    PresetFolder* rootFolder() const { return rootFolder_.get(); }
    const std::string& selectedFolderPath() const { return selectedFolderPath_; }
    const std::string& displayRootPath() const { return displayRootPath_; }
    const std::string& currentName() const { return currentName_; }
    const std::string& currentExtension() const { return currentExtension_; }
    const std::string& currentFolderPath() const { return currentFolderPath_; }
    const std::optional<std::int64_t>& currentPresetID() const { return currentPresetID_; }
    const std::vector<PresetListItem>& entries() const { return entries_; }
    const std::vector<std::filesystem::path>& selection() const { return selection_; }
    const PresetSnapshot* snapshot() const { return snapshot_.get(); }
    bool foldersNeedUpdate() const { return foldersNeedUpdate_; }
    bool foldersDirty() const { return foldersDirty_; }
    int countState() const { return countState_; }
    // 1 asks the next timer step to refresh the folder rows and counts.
    void setCountState(int state) { countState_ = state; }
    std::recursive_mutex& listMutex() { return listMutex_; }
    void setTuneParameter(std::optional<std::int32_t> id) { tuneParameter_ = id; }
    void setGenerationalSaveSuppressed(bool suppressed) { generationalSaveSuppressed_ = suppressed; }

    AM_PresetListViewMan* viewMan() const { return viewMan_; }
    // The operations the meta, mark and tag folders hand their drops and commands to; none: nothing.
    PresetFolderModel* folderModel() const { return folderModel_; }
    void setFolderModel(PresetFolderModel* model) { folderModel_ = model; }
    const std::shared_ptr<AM_Presets::Database>& sharedDatabase() const { return presetDatabase_; }
    // The database while usable: mode 0 in scan states 2, 3 and 6, mode 1 only in 6; else null.
    AM_Presets::Database* database(int mode) const;
    bool showJunk() const { return (*prefs_)[PresetBrowserPrefs::kShowJunk].value(); }
    PresetBrowserPrefs& prefs() { return *prefs_; }
    PresetFolder* selectedFolder() const;
    PresetFolder* displayRootFolder() const;
    // The domain file folder of that name ("Local", "User") below the root.
    PresetFolder* fileFolderNamed(const std::string& name) const;

    // ---- preferences
    static void appendPreferences(std::vector<const PreferenceDefinition*>& list);
    // The nine listed on the preferences page.
    static std::vector<const PreferenceDefinition*> preferences();
    void onShowJunkChanged(bool value);
    // "Folder Expansion Level" of "PresetManager": 0..4, 999 all levels, -1 unreadable.
    int folderExpansionLevel() const;
    std::vector<FolderRow> folderRows(bool allFolders);

    // ---- messages and broadcasts
    void sendMessage(int message, int index, void* pointer);
    void notifyPresetChanged(bool loaded);
    void notifyFoldersChanged();
    void broadcastPresetListChanged();
    void broadcastFolderContentChanged();
    void broadcastTagsChanged();

    // ---- saving helpers
    // The name to save under: numbered when Generational Save finds the name taken.
    std::string makeSavePath(const std::string& name);
    // Where new presets go: the "User" folder's directory, else "Local"'s; none without either.
    std::optional<std::filesystem::path> defaultSaveFolder() const;
    // Renames the file to a free ".bak" name (at most two backups); raises the rename's error.
    static std::filesystem::path moveToBackup(const std::filesystem::path& path);

    // ---- folders, selection and the current preset
    void setDisplayRootFolder(PresetFolder* folder);
    void setDisplayRootFolderFromAudioMan();
    void sendPresetNameToAudioMan(const std::string* name = nullptr, const std::string* extension = nullptr);
    void storeFolderParameter(PresetFolder* folder = nullptr);
    void storeDisplayFolderParameter();
    void selectFolder(PresetFolder* folder, bool notify);
    void refreshList(bool notify);
    void addToSelection(const PresetListItem* entry, bool notify);
    void removeFromSelection(const PresetListItem* entry, bool notify);
    bool isSelected(const PresetListItem* entry) const;
    void clearSelection() { selection_.clear(); }
    std::pair<const PresetListItem*, int> findCurrentPresetInList() const;
    const PresetListItem* findEntryByPath(const std::filesystem::path& path) const;
    const PresetListItem* findEntryForPath(const std::filesystem::path& path) const;
    std::pair<const PresetListItem*, int> indexOfFile(const std::filesystem::path& path) const;
    const PresetListItem* findEntryByPresetID(std::int64_t presetID, bool reload);
    // True when the file went to the engine (a failed load leaves the current preset as it was).
    bool loadPreset(const PresetListItem& entry);
    bool loadPresetFile(const std::filesystem::path& path);
    void setCurrentPreset(const std::string& name, const std::string& extension,
                          std::optional<std::int64_t> presetID = std::nullopt);
    int loadNextPreset();
    int loadPreviousPreset();
    void storePresetSnapshot();
    void restorePresetSnapshot();
    void discardPresetSnapshot() { snapshot_.reset(); }
    // False (and the folders marked for rebuilding) when nothing is at the path.
    bool verifyPathExists(const std::filesystem::path& path, bool showMessage);
    bool loadTuning(const std::filesystem::path& path);

    // ---- loading files (by list kind, then by format)
    bool loadFromFile(const std::filesystem::path& path);
    bool loadByExtension(const std::filesystem::path& path);
    bool loadNativePreset(const std::filesystem::path& path);
    bool loadFxpPreset(const std::filesystem::path& path);
    bool loadVst3Preset(const std::filesystem::path& path);
    bool loadNksPreset(const std::filesystem::path& path);
    bool loadTfxPreset(const std::filesystem::path& path);
    bool loadModulePreset(const std::filesystem::path& path);

    // ---- the database's side of the updates
    void databaseReady(bool flag);

    // ---- Loading by format, saving and converting (ModulePresetListForeignFormats.cpp,
    // ModulePresetListSaving.cpp, ModulePresetListConverting.cpp)
    // Where a preset of the main list is written: extension with or without its dot, format code
    // 0 (the host's preset file), 1 (state text), 3 (NKS) or 45 (patch description), the file's
    // path (empty when the NKS folder cannot be used).
    struct SaveTarget {
        std::string extension;
        std::int32_t formatCode = 1;
        std::filesystem::path path;
    };
    // The running product's plug-in id (its definition record by the product's name); 0 without one.
    std::int32_t productPluginId() const;
    void setNameParameter(std::optional<std::int32_t> id) { nameParameter_ = id; }
    void setUserFolderRedirectSuppressed(bool suppressed) { userFolderRedirectSuppressed_ = suppressed; }
    // Checks and trims the name, then saves by kind. noQuestion replaces an existing file without
    // asking; keepSelection leaves the current preset and the selected folder; folder null: the
    // default save folder.
    bool savePreset(const std::string& name, bool noQuestion, bool keepSelection, PresetFolder* folder);
    // The file folder a main-list save goes into when none is given; null when there is none.
    PresetFileFolder* defaultSaveFileFolder() const;
    SaveTarget saveTarget(const std::string& name, PresetFolder* folder, std::int32_t saveFormat);
    // fileName inside the product's NKS folder; none when the folder is missing or not writable.
    std::optional<std::filesystem::path> nksPresetPath(const std::string& fileName);
    bool savePresetFile(const std::string& name, bool noQuestion, bool keepSelection, PresetFolder* folder);
    bool saveModulePreset(const std::string& name);
    // Loads each entry and saves it again in the save format beside its file (or into the NKS
    // folder), then gives the engine its sound of before. False when empty, cancelled or when the
    // NKS folder cannot be used.
    bool convertPresets(const std::vector<const PresetListItem*>& entries);
    // Writes the current sound as an NKS file; the folder parameters are empty in its state text.
    bool saveNksPreset(const std::string& name, const std::filesystem::path& path);

    // ---- marks, tags, meta fields, searches and the clipboard (ModulePresetListMarksTags.cpp,
    // ModulePresetListMeta.cpp, ModulePresetListSearches.cpp, ModulePresetListClipboard.cpp,
    // ModulePresetListPastePlan.cpp). Marks, tags and meta values change only while the database
    // is ready (scan state 6) and do nothing otherwise.
    void setMark(const std::vector<PresetListItem*>& entries, std::int32_t mark);
    void setMarkOfPaths(const std::vector<std::filesystem::path>& paths, std::int32_t mark);
    // mode 0 the database only; 1 also the file's meta block; 2 also the meta parameters, the
    // views and a message box when the category limit refuses the tag.
    bool setPresetTag(std::int64_t presetID, std::int64_t tagID, int mode);
    bool addTag(std::int64_t presetID, std::int64_t tagID, int mode);
    // The number of native presets handled, refused ones included.
    std::size_t setTagOnPaths(const std::vector<std::filesystem::path>& paths, std::int64_t tagID);
    std::size_t clearTagRangeOnPaths(const std::vector<std::filesystem::path>& paths, std::int64_t first,
                                     std::int64_t last, bool writeBack);
    void updateTagMetaParameter(std::int64_t tagID);
    void writeCategoriesMeta();
    void writeFeaturesMeta();
    void writeCharacterMeta();
    void writeBankMeta();
    void clearMetaParameters();
    // The current preset lies in the shipped bank (the "Local" folder), not among the user's.
    bool currentPresetIsShipped() const;
    bool isShippedFolder(const PresetFolder& folder) const;
    bool showTagInspector() const;
    void toggleTagInspector();
    void importFavourites(const std::filesystem::path& path, bool replace,
                          std::optional<std::int32_t> sourceMark = std::nullopt,
                          std::optional<std::int32_t> targetMark = std::nullopt);
    void consolidatePresets(const std::vector<PresetFolder*>& folders);
    // The file kinds the list takes; raises std::runtime_error("unsupported type") for another list kind.
    std::vector<int> supportedClipboardTypes() const;
    std::size_t countPathsInTree(const std::vector<std::filesystem::path>& paths,
                                 const std::function<bool(const std::filesystem::path&)>& filter) const;
    bool isPathInTree(const std::optional<std::filesystem::path>& path,
                      const std::function<bool(const std::filesystem::path&)>& filter) const;

    // Author (1) and bank (7) values; false when refused, asked and cancelled, or not ready.
    bool renameMetaValue(int kind, const std::string& oldValue, const std::string& newValue);
    bool assignMetaToPaths(int kind, const std::vector<std::filesystem::path>& paths,
                           const std::string& value, bool noQuestion);
    unsigned setMetaOfPaths(const std::vector<std::filesystem::path>& paths, int kind,
                            const std::string& value);
    void writeMetaToFile(std::int64_t presetID);
    void writeMetaOfEntries(const std::vector<const PresetListItem*>& entries);
    void writeMetaOfFiles(const std::vector<std::filesystem::path>& paths);
    // metaChanged on every delegate of the database, or on this list without one.
    void broadcastMetaChanged(int kind);

    // Clipboard contents: making items, what a paste would meet, pasting and moving into a folder.
    struct PasteInfo {
        enum : std::uint32_t { HasPackedFolders = 1, AllMovable = 2, HasOtherItems = 4 };
        std::uint32_t flags = 0;
        std::int64_t count = 0;
        std::int64_t inFolder = 0;
        std::int64_t sameVolume = 0;
        std::int64_t packed = 0;
        std::int64_t self = 0;
    };
    enum class ConflictAnswer { None, Replace, KeepBoth };
    struct TransferJob;
    class TransferPlan;
    // What the clipboard items of this list name and accept.
    AM_Clipboard::ListIdentity clipboardIdentity() const;
    void toClipboardItems(const std::vector<std::filesystem::path>& paths,
                          AM_Clipboard::Content& content) const;
    PasteInfo pasteInfo(PresetFolder* destination, const AM_Clipboard::Content& content) const;
    // The final paths of the top-level jobs; empty when nothing was planned or the user cancelled.
    std::vector<std::filesystem::path> pasteFromClipboard(PresetFolder* destination,
                                                          AM_Clipboard::Content& content);
    std::vector<std::filesystem::path> moveFromClipboard(PresetFolder* destination,
                                                         AM_Clipboard::Content& content);
    void reportRefusedItems(const AM_Clipboard::Content& content, const std::vector<int>& kinds,
                            const std::string& noneAcceptedTitle, const std::string& someAcceptedTitle);
    // Asks the clash question of a plan; none when the user cancelled.
    std::optional<ConflictAnswer> askTransferQuestion(const TransferPlan& plan, bool move,
                                                      const std::string& destination);

private:
    struct CurrentPreset {
        std::string name, extension, folderPath, selectedFolderPath;
        std::optional<std::int64_t> presetID;
    };
    CurrentPreset currentPreset() const;
    void restoreCurrentPreset(const CurrentPreset& saved);
    // Hands the state text of a mapped file (from offset on) to the engine; false when unreadable.
    bool applyMappedFile(const std::filesystem::path& path, std::uint64_t offset, const char* failureFormat);
    void onEveryFolder(const std::function<void(PresetFolder&)>& hook);
    std::optional<std::int32_t> coreParameter(const char* name) const;
    bool hasEntryWithPresetID(std::optional<std::int64_t> presetID) const;
    // The current name's row: in the selected folder (null: none), else in any folder, the
    // current row first. A name the host loaded may lie outside the folder the user browses.
    std::optional<std::int64_t> lookUpCurrentPresetID(AM_Presets::Database& db, PresetFolder* selected);
    PresetFolder* walkForEntries(PresetFolder* from, bool forward, bool fileFoldersOnly);
    int lastPresetFrom(bool wrap);

    AM_PresetListViewMan* viewMan_;
    std::unique_ptr<PresetFolderModel> ownFolderModel_;
    PresetFolderModel* folderModel_ = nullptr;
    std::string listName_;
    std::string moduleName_;
    std::string folderName_;
    std::string typeName_;
    std::string subProductName_;
    int kind_;
    std::unique_ptr<PresetFolder> rootFolder_;
    std::shared_ptr<AM_Presets::Database> presetDatabase_;
    bool foldersDirty_ = true;
    std::optional<std::int32_t> tuneParameter_;
    std::optional<std::int32_t> nameParameter_;
    std::string selectedFolderPath_;
    std::string displayRootPath_;
    std::string currentName_ = "...";
    std::string currentExtension_ = "host";
    std::string currentFolderPath_;
    bool snapshotTaken_ = false;
    std::uint64_t nameLengthLimit_ = 0;
    std::optional<std::int64_t> currentPresetID_;
    std::unique_ptr<PresetSnapshot> snapshot_;
    std::vector<std::filesystem::path> selection_;
    std::vector<PresetListItem> entries_;
    std::recursive_mutex listMutex_;
    int loadDepth_ = 0;
    bool generationalSaveSuppressed_ = false;
    bool userFolderRedirectSuppressed_ = false;
    bool foldersNeedUpdate_ = false;
    std::unique_ptr<PresetBrowserPrefs> prefs_;
    int countState_ = 1;
    std::vector<FolderRow> countRows_;
    bool selecting_ = false;
    bool applyingPendingPreset_ = false;
    std::string pendingName_;
    std::string pendingExtension_;
    std::atomic<bool> pendingPreset_{false};

    // ---- following the database and the disk; renaming, creating, deleting and duplicating
    // (ModulePresetListDatabaseUpdates.cpp, ModulePresetListFileEvents.cpp, ModulePresetListUpdates.cpp,
    // ModulePresetListRenaming.cpp, ModulePresetListDeleting.cpp, ModulePresetListDuplicating.cpp)
public:
    // When the editor gains the focus: takes the database's lock file when free; the holder
    // restarts an interrupted scan, every instance reloads when the change counter moved.
    void pollDatabase();
    void rescanDatabase();
    void rebuildFileFoldersTimed();
    // One time-sliced step of refreshing the stale counts of the folders the tree view showed;
    // true when a count was refreshed.
    bool updateFolderCounts(bool allowed);
    // The file-system observer of a list without a database (refreshed after folder changes); it
    // must outlive the list, which leaves it on destruction, or be cleared first.
    void setFileObserver(AM_FilesystemObserver* observer) { fileObserver_ = observer; }

    // AM_FilesystemObserver::Listener: a batch of events, kind 1 a directory.
    void onFileCreated(const std::filesystem::path& path, int kind) override {
        onFileCreatedOrRemoved(path, kind);
    }
    void onFileRemoved(const std::filesystem::path& path, int kind) override {
        onFileCreatedOrRemoved(path, kind);
    }
    void onFileModified(const std::filesystem::path& path, int kind) override;
    void onFileRenamed(const std::filesystem::path& oldPath, const std::filesystem::path& newPath,
                       int kind) override {
        onFileRenamedOrMoved(oldPath, newPath, kind);
    }
    void onFileMoved(const std::filesystem::path& oldPath, const std::filesystem::path& newPath,
                     int kind) override {
        onFileRenamedOrMoved(oldPath, newPath, kind);
    }
    void clearFileEvents() override;
    void onFileEventsEnd(bool inconclusive) override { flushFileEvents(inconclusive); }
    void onFileCreatedOrRemoved(const std::filesystem::path& path, int kind);
    void onFileRenamedOrMoved(const std::filesystem::path& oldPath, const std::filesystem::path& newPath,
                              int kind);
    void flushFileEvents(bool inconclusive);

    // Any thread: whether the views were last told of the start name "..." (no preset yet).
    bool showsStartName() const { return showsStartName_.load(); }
    // Any thread: the engine's new state named by its "PFile" text; posted (name without folders
    // and last extension, ".vkp") only while the start name is shown. True when posted.
    bool postPresetFromStateName(const std::string& fileText);

    // True once a rename was tried (also when it failed with a message); false when the name was
    // refused, the file is gone or the name is the same.
    bool renamePreset(const PresetListItem& entry, const std::string& newName);
    bool renameFolder(PresetFileFolder* folder, const std::string& newName);
    // The tree folder of the new directory, selected; none on failure.
    PresetFolder* createFolder(PresetFileFolder* parent, const std::string& name);

    // Moves the directory to the recycle bin (unless already gone) and forgets it.
    bool deleteFolder(PresetFileFolder* folder, bool alreadyGone);
    // Moves a file or directory to the recycle bin and forgets what the database and tree know.
    bool deletePath(const std::filesystem::path& path);
    // Forgets the paths that no longer exist; kind 1 folders, else files.
    bool updateDatabaseForFiles(const std::vector<std::filesystem::path>& paths, int kind);
    // Copies each entry's file under a free numbered name; the first copy is loaded.
    bool duplicatePresets(const std::vector<const PresetListItem*>& entries);

private:
    void checkChangeCounter(AM_Presets::Database& db);
    // The folder selected in place of one about to go: the one before it, else the first after its
    // subtree; none when there is neither.
    static PresetFolder* neighbourOf(PresetFolder* folder);
    // Moves selection, selected folder and current folder paths along with a renamed folder.
    void followRenamedFolder(const std::string& oldTreePath, const std::string& newTreePath,
                             const std::filesystem::path& oldFsPath, const std::filesystem::path& newFsPath);
    void refreshShowsStartName() { showsStartName_.store(currentName_ == "..."); }

    AM_FilesystemObserver* fileObserver_ = nullptr;
    bool contentChangedPending_ = false;
    bool listChangedPending_ = false;
    bool foldersChangedPending_ = false;
    std::atomic<bool> showsStartName_{true};
};
