// Folder selection, the selection of entries, the current preset and its parameters, loading
// entries and dropped files, stepping to the next and previous preset across folders, the preset
// snapshot, and tuning files.
#include "browser/AM_PresetListViewMan.h"
#include "browser/ModulePresetList.h"
#include "browser/PresetFileFolder.h"
#include "foundation/AM_FinalAction.h"
#include "foundation/AM_Log.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_PresetFormats.h"
#include "voices/AM_TuningFile.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Counts a load or engine write in progress for as long as it lives, also through an exception.
struct LoadScope {
    // A reference, so the list's own counter changes. Copying is deleted because a copy would
    // count down a second time without having counted up.
    int& depth;
    explicit LoadScope(int& d) : depth(d) { ++depth; }
    ~LoadScope() { --depth; }
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;
};

// Accepts both separators: "/Local/Bass" and "Local\Bass" both give "Bass". A path without a
// separator comes back whole, and one that ends in a separator gives an empty string.
std::string lastTreeComponent(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

} // namespace

// The list keeps ownership through rootFolder_, so the returned pointer is valid only until the
// root is replaced. The entries go first because their folder() may lead into the old tree.
// Selection and display root both start out at the new root.
AM_Presets::TreeFolder* ModulePresetList::createRootFolder() {
    entries_.clear();
    rootFolder_ = std::make_unique<PresetRootFolder>(this);
    rootFolder_->setParent(nullptr);
    selectedFolderPath_ = rootFolder_->treePath();
    displayRootPath_ = rootFolder_->treePath();
    return rootFolder_.get();
}

// A returned ID implies that viewMan_ is set, which is why callers use viewMan_ without another
// check once they hold one.
std::optional<std::int32_t> ModulePresetList::coreParameter(const char* name) const {
    return viewMan_ ? viewMan_->findParameterByName("PCore", name) : std::nullopt;
}

// ---------------------------------------------------------------- display root and parameters

void ModulePresetList::setDisplayRootFolder(PresetFolder* folder) {
    // Choosing the present display root again ends here, so nothing is stored or sent twice.
    if (!folder || !folder->canBeDisplayRoot() || folder->treePath() == displayRootPath_) return;
    displayRootPath_ = folder->treePath();
    // Writes displayRootPath_, so it has to follow the assignment above.
    storeDisplayFolderParameter();
    if (!folder->isExpanded()) folder->setExpanded(true);
    AM_printMessage("setDisplayRootFolder('%s')", displayRootPath_.c_str());
    onEveryFolder([](PresetFolder& f) { f.onDisplayRootChanged(); });
    refreshList(true);
    sendMessage(PresetListMessage::kFoldersChanged, 0, listName_.data());
    countState_ = 1;
}

// Reads the selected folder from "PFold" and the display root from "DFold", and applies them only
// if the selected folder is the display root or lies below it. While a pending preset is applied,
// the present display root is used instead of "DFold". Past the first check, each way out goes
// through finish, which empties the selection of entries.
void ModulePresetList::setDisplayRootFolderFromAudioMan() {
    // Loads and name writes of this list raise loadDepth_. A callback that arrives during one must
    // not change folders halfway through.
    if (loadDepth_ > 0 || !rootFolder_) return;
    const std::optional<std::int32_t> pfold = coreParameter("PFold");
    const std::string selectedPath = pfold ? viewMan_->getStringParameter(*pfold) : std::string();

    PresetFolder* display = nullptr;
    if (applyingPendingPreset_) {
        display = displayRootFolder();
    } else {
        const std::optional<std::int32_t> dfold = coreParameter("DFold");
        const std::string displayPath = dfold ? viewMan_->getStringParameter(*dfold) : std::string();
        if (!displayPath.empty())
            display = sameTreePath(displayPath, rootFolder_->treePath())
                          ? rootFolder_.get()
                          : rootFolder_->findByPath(displayPath, false);
        if (!display) display = rootFolder_.get();
    }

    const auto finish = [this] {
        selection_.clear();
        sendMessage(PresetListMessage::kSelectionChanged, 0, this);
    };
    if (selectedPath.empty()) return finish();
    PresetFolder* folder = sameTreePath(selectedPath, rootFolder_->treePath())
                               ? rootFolder_.get()
                               : rootFolder_->findByPath(selectedPath, false);
    // The empty path has returned above, so front() has a character to read. "Local/Bass" is tried
    // again as "/Local/Bass", and if that fails a folder is looked up by the last component,
    // "Bass".
    if (!folder && selectedPath.front() != '/') folder = rootFolder_->findByPath("/" + selectedPath, false);
    if (!folder) folder = rootFolder_->findChildByName(lastTreeComponent(selectedPath), false);
    if (!folder) return finish();

    // Climbs from the folder through its parents and notes whether it meets display, the folder
    // itself included. Without a display folder the loop does not run and the result stays false.
    bool inside = false;
    for (const PresetFolder* f = folder; f && display; f = f->parent())
        inside = inside || f == display;
    PresetFolder* selected = selectedFolder();
    // The stored path moves the selection only away from a file folder. If another kind of folder
    // or none is selected, that stays, and only the display root can still change.
    if (folder != selected && dynamic_cast<PresetFileFolder*>(selected)) {
        if (!inside) return finish();
        selectFolder(folder, true);
    } else if (!inside) {
        return finish();
    }
    // Unlike setDisplayRootFolder, this neither writes "DFold" nor refreshes the list nor sends
    // kFoldersChanged.
    if (display && display->canBeDisplayRoot() && !applyingPendingPreset_ &&
        display->treePath() != displayRootPath_) {
        displayRootPath_ = display->treePath();
        if (!display->isExpanded()) display->setExpanded(true);
        AM_printMessage("setDisplayRootFolderFromAudioMan('%s')", displayRootPath_.c_str());
        onEveryFolder([](PresetFolder& f) { f.onDisplayRootChanged(); });
        countState_ = 1;
    }
    finish();
}

// A null argument stands for the current name or extension. The two are joined with one dot: "Pad"
// with "ext" or with ".ext" gives "Pad.ext", and an empty extension gives "Pad.".
void ModulePresetList::sendPresetNameToAudioMan(const std::string* name, const std::string* extension) {
    const std::optional<std::int32_t> pfile = coreParameter("PFile");
    if (!pfile) return;
    const std::string& n = name ? *name : currentName_;
    const std::string& e = extension ? *extension : currentExtension_;
    const std::string text = n + (!e.empty() && e.front() == '.' ? "" : ".") + e;
    // Held during the write, so a setCurrentPreset call made in reaction to it returns at once.
    LoadScope scope(loadDepth_);
    AM_printMessage("AM_View_Interface::sendPresetNameToAudioMan() %s", text.c_str());
    viewMan_->setStringParameter(*pfile, text);
}

// Null stands for the selected folder; if there is none either, the parameter keeps its old value.
void ModulePresetList::storeFolderParameter(PresetFolder* folder) {
    if (!folder) folder = selectedFolder();
    const std::optional<std::int32_t> pfold = coreParameter("PFold");
    if (pfold && folder) viewMan_->setStringParameter(*pfold, folder->treePath());
}

void ModulePresetList::storeDisplayFolderParameter() {
    const std::optional<std::int32_t> dfold = coreParameter("DFold");
    if (dfold && !displayRootPath_.empty()) viewMan_->setStringParameter(*dfold, displayRootPath_);
}

// ---------------------------------------------------------------- folders and selection

void ModulePresetList::selectFolder(AM_Presets::TreeFolder* folder, int notify) {
    // A folder of a type other than PresetFolder turns into null here, which the other overload
    // ignores.
    selectFolder(dynamic_cast<PresetFolder*>(folder), notify != 0);
}

// Makes the folder the selected one and refills entries_ from it, so pointers, references and
// indexes into entries_ from before the call must not be used afterwards. A nested call, for
// instance from a message handler, does nothing while selecting_ is set.
void ModulePresetList::selectFolder(PresetFolder* folder, bool notify) {
    if (selecting_ || !folder) return;
    selecting_ = true;
    // Needed for the early return below: without the reset, selecting_ would stay true and block
    // all later selections.
    const AM_STD::FinalAction clear([this] { selecting_ = false; });
    // If the folder is gone from disk, the old path and entries stay in place.
    if (auto* fsFolder = dynamic_cast<PresetFSFolder*>(folder))
        if (!verifyPathExists(fsFolder->fsPath(), false)) return;

    // Has to be worked out before selectedFolderPath_ is overwritten.
    const bool changed = folder->treePath() != selectedFolderPath_;
    entries_.clear();
    selectedFolderPath_ = folder->treePath();
    for (PresetFolder* a = folder->parent(); a; a = a->parent())
        if (!a->isExpanded()) a->setExpanded(true);
    entries_ = folder->presetList();

    if (changed) {
        selection_.clear();
        if (currentPresetID_) {
            // In the current preset's own file system folder the entry is matched by name, in
            // other folders by ID. Either way nothing is selected unless a current ID is set.
            const bool byName =
                dynamic_cast<PresetFSFolder*>(folder) && folder->treePath() == currentFolderPath_;
            for (const PresetListItem& e : entries_) {
                if (byName ? e.record().name == currentName_ : e.record().presetID == *currentPresetID_) {
                    addToSelection(&e, false);
                    break;
                }
            }
        }
        sendMessage(PresetListMessage::kFolderSelected, 0, moduleName_.data());
    } else {
        // The same folder was read again. The selection holds paths, not pointers, so it outlives
        // the refill, and only paths that no longer have an entry are dropped.
        std::erase_if(selection_, [this](const fs::path& p) { return findEntryForPath(p) == nullptr; });
    }
    if (notify) {
        broadcastFolderContentChanged();
        broadcastPresetListChanged();
        sendMessage(PresetListMessage::kSelectionChanged, 0, this);
    }
}

void ModulePresetList::refreshList(bool notify) {
    // With a database assigned but not available there is nothing to list. selectedFolderPath_ is
    // left alone, so a later refresh can return to the same folder.
    if (presetDatabase_ && !database(0)) {
        entries_.clear();
        currentPresetID_.reset();
        return;
    }
    PresetFolder* folder = selectedFolder();
    // When the selected folder no longer exists, the root's first child takes its place, or the
    // root itself if it has no children.
    if (!folder && rootFolder_)
        folder = rootFolder_->childCount() > 0 ? rootFolder_->firstChild() : rootFolder_.get();
    selectFolder(folder, notify);
}

// Keeps selection_ free of duplicates. The message goes out on request even if the entry was null
// or already selected; removeFromSelection, in contrast, sends nothing for null.
void ModulePresetList::addToSelection(const PresetListItem* entry, bool notify) {
    if (entry && !isSelected(entry)) selection_.push_back(entry->path());
    if (notify) sendMessage(PresetListMessage::kSelectionChanged, 0, this);
}

void ModulePresetList::removeFromSelection(const PresetListItem* entry, bool notify) {
    if (!entry) return;
    std::erase(selection_, entry->path());
    if (notify) sendMessage(PresetListMessage::kSelectionChanged, 0, this);
}

bool ModulePresetList::isSelected(const PresetListItem* entry) const {
    return entry && std::find(selection_.begin(), selection_.end(), entry->path()) != selection_.end();
}

// Name and extension must match exactly, and the ID as well if one is set. The pointer leads into
// entries_ and lasts only until the next refill; without a match the result is null and -1.
std::pair<const PresetListItem*, int> ModulePresetList::findCurrentPresetInList() const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const PresetRecord& r = entries_[i].record();
        if (r.name == currentName_ && r.extension == currentExtension_ &&
            (!currentPresetID_ || r.presetID == *currentPresetID_))
            return {&entries_[i], static_cast<int>(i)};
    }
    return {nullptr, -1};
}

// Compares the parts of the record one by one: "/a/Pad.ext" needs the name "Pad", the extension
// ".ext" with its dot, and the folder "/a".
const PresetListItem* ModulePresetList::findEntryByPath(const fs::path& path) const {
    for (const PresetListItem& e : entries_)
        if (e.record().name == path.stem().string() && e.record().extension == path.extension().string() &&
            e.record().folder == path.parent_path())
            return &e;
    return nullptr;
}

const PresetListItem* ModulePresetList::findEntryForPath(const fs::path& path) const {
    for (const PresetListItem& e : entries_)
        if (e.path() == path) return &e;
    return nullptr;
}

// Ignores the folder, so of two entries with the same file name in different folders the first is
// returned.
std::pair<const PresetListItem*, int> ModulePresetList::indexOfFile(const fs::path& path) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].record().name == path.stem().string() &&
            entries_[i].record().extension == path.extension().string())
            return {&entries_[i], static_cast<int>(i)};
    return {nullptr, -1};
}

// With reload set, entries_ is refilled first, which ends the life of earlier entry pointers. If
// no folder is selected, the existing entries are searched.
const PresetListItem* ModulePresetList::findEntryByPresetID(std::int64_t presetID, bool reload) {
    if (reload)
        if (PresetFolder* folder = selectedFolder()) entries_ = folder->presetList();
    for (const PresetListItem& e : entries_)
        if (e.record().presetID == presetID) return &e;
    return nullptr;
}

bool ModulePresetList::hasEntryWithPresetID(std::optional<std::int64_t> presetID) const {
    if (!presetID) return false;
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const PresetListItem& e) { return e.record().presetID == *presetID; });
}

// ---------------------------------------------------------------- the current preset

ModulePresetList::CurrentPreset ModulePresetList::currentPreset() const {
    // Copies the five members that the loaders overwrite before they know whether loading works;
    // restoreCurrentPreset writes the same five back.
    return {currentName_, currentExtension_, currentFolderPath_, selectedFolderPath_, currentPresetID_};
}

// Does not bring back selection_, so the loaders change that only after loadFromFile has
// succeeded.
void ModulePresetList::restoreCurrentPreset(const CurrentPreset& saved) {
    currentName_ = saved.name;
    currentExtension_ = saved.extension;
    currentFolderPath_ = saved.folderPath;
    selectedFolderPath_ = saved.selectedFolderPath;
    currentPresetID_ = saved.presetID;
}

// Sets the current preset first, then loads, and puts the old values back if the load fails.
// Selection, parameters and notifications follow only on success.
bool ModulePresetList::loadPreset(const PresetListItem& entry) {
    if (viewMan_) viewMan_->beginUndoStep();
    // The entry lives in the list, which the load may refill: keep what is needed.
    const PresetRecord record = entry.record();
    const fs::path file = entry.path();
    const CurrentPreset before = currentPreset();
    currentName_ = record.name;
    currentExtension_ = record.extension;
    currentFolderPath_ = record.databaseFolder;
    currentPresetID_ = record.presetID;
    // The selected folder changes only if it is empty or the list does not hold the preset. A
    // preset loaded from a search result therefore leaves the search selected.
    if (selectedFolderPath_ != currentFolderPath_ &&
        (selectedFolderPath_.empty() || !hasEntryWithPresetID(currentPresetID_)))
        selectedFolderPath_ = currentFolderPath_;

    // Lives until the return, so the notifications below also run with loadDepth_ raised, and a
    // setCurrentPreset call they cause has no effect.
    LoadScope scope(loadDepth_);
    if (!loadFromFile(file)) {
        // The host would save this name with the old sound: the current preset stays as it was.
        restoreCurrentPreset(before);
        return false;
    }
    for (const PresetListItem& e : entries_) {
        if (e.record().presetID != *currentPresetID_) continue;
        selection_.clear();
        addToSelection(&e, true);
        // Leaving the loop at once matters: addToSelection has sent a message, and a receiver that
        // refills entries_ would make the iterator invalid.
        break;
    }
    if (isMainList()) {
        sendPresetNameToAudioMan();
        storeFolderParameter();
    }
    notifyPresetChanged(true);
    viewMan_->sendInterComMessage("AudioMan", "PRESET_CHANGED_VIA_GUI", "");
    return true;
}

bool ModulePresetList::loadPresetFile(const fs::path& path) {
    if (viewMan_) viewMan_->beginUndoStep();
    // Taken before the database lookup, which already overwrites ID and folder.
    const CurrentPreset before = currentPreset();
    if (AM_Presets::Database* db = database(0)) {
        // A file that has an entry goes through loadPreset, which takes ID and folder from the
        // record and selects the entry.
        if (const PresetListItem* entry = findEntryForPath(path)) return loadPreset(*entry);
        // A file the database does not know gets no ID and an empty folder path.
        currentPresetID_ = db->impl().findPresetIDForFile(path);
        currentFolderPath_ = currentPresetID_ ? db->impl().toDatabasePath(path.parent_path()) : std::string();
    }
    currentName_ = path.stem().string();
    currentExtension_ = path.extension().string();
    if (selectedFolderPath_ != currentFolderPath_ && !hasEntryWithPresetID(currentPresetID_))
        selectedFolderPath_ = currentFolderPath_;

    LoadScope scope(loadDepth_);
    if (!loadFromFile(path)) {
        restoreCurrentPreset(before);
        return false;
    }
    selection_.clear();
    sendMessage(PresetListMessage::kSelectionChanged, 0, this);
    if (isMainList()) {
        sendPresetNameToAudioMan();
        storeFolderParameter();
    }
    notifyPresetChanged(true);
    viewMan_->sendInterComMessage("AudioMan", "PRESET_CHANGED_VIA_GUI", "");
    return true;
}

// Takes over a name without loading anything, and does nothing during a load, which sets these
// members itself. A given ID is used as it is; otherwise the database is asked.
void ModulePresetList::setCurrentPreset(const std::string& name, const std::string& extension,
                                        std::optional<std::int64_t> presetID) {
    if (loadDepth_ > 0) return;
    // Comes first because it can select another folder, and the lookup below prefers the selected
    // folder. It also empties the selection, which is filled again below if the preset has an
    // entry.
    setDisplayRootFolderFromAudioMan();
    currentName_ = name;
    // "ext" becomes ".ext" and an empty extension stays empty. The dot matters because
    // findCurrentPresetInList compares extensions as plain strings.
    currentExtension_ = extension.empty() || extension.front() == '.' ? extension : "." + extension;
    if (presetID) {
        currentPresetID_ = presetID;
    } else if (AM_Presets::Database* db = database(0)) {
        PresetFolder* selected = rootFolder_ && !selectedFolderPath_.empty()
                                     ? rootFolder_->findByPath(selectedFolderPath_, false)
                                     : nullptr;
        const std::optional<std::int64_t> found = lookUpCurrentPresetID(*db, selected);
        if (found && !selected && !hasEntryWithPresetID(found))
            selectedFolderPath_ = db->impl().presetPath(*found);
        currentPresetID_ = found;
    }
    if (const PresetListItem* entry = findCurrentPresetInList().first) {
        currentFolderPath_ = entry->record().databaseFolder;
        selection_.clear();
        addToSelection(entry, true);
    }
    // Later calls do not replace the snapshot while snapshotTaken_ is set. This step must follow
    // the assignments above, because storePresetSnapshot copies the current name, extension and
    // ID.
    if (!snapshotTaken_) {
        snapshotTaken_ = true;
        storePresetSnapshot();
    }
    notifyPresetChanged(false);
}

// Prefers a match in the selected folder, then the present ID if it is among the presets of the
// same name and format, then the first of those. If the query gives 7, 9 and 12, a present ID of 9
// stays, while 5 is replaced by 7.
std::optional<std::int64_t> ModulePresetList::lookUpCurrentPresetID(AM_Presets::Database& db,
                                                                    PresetFolder* selected) {
    if (selected)
        if (auto found = db.impl().findPresetID(currentName_, currentExtension_, selected->treePath()))
            return found;
    // Loaded from elsewhere (the host's program list, a state): the inspector shows its info at once.
    const std::vector<std::int64_t> ids =
        db.impl().queryPresetColumn(currentName_, AM_Presets::formatFromExtension(currentExtension_));
    if (currentPresetID_ && std::find(ids.begin(), ids.end(), *currentPresetID_) != ids.end())
        return currentPresetID_;
    if (!ids.empty()) return ids.front();
    return std::nullopt;
}

// ---------------------------------------------------------------- next and previous

int ModulePresetList::loadNextPreset() {
    // The result is the index reached by stepping. It is -1 also when the fallback at the end has
    // loaded a preset, so callers cannot read -1 as "nothing loaded".
    if (presetDatabase_ && !database(0)) return -1;
    // The mutex is recursive, so code reached from the loads below can lock it again on the same
    // thread.
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    PresetFolder* current = rootFolder_ && !currentFolderPath_.empty()
                                ? rootFolder_->findByPath(currentFolderPath_, false)
                                : nullptr;
    if (current) {
        // A list that already holds the current preset, such as a search result, is kept and
        // stepped through. Otherwise the preset's own folder is selected first.
        if (!hasEntryWithPresetID(currentPresetID_)) selectFolder(current, true);
        auto [entry, index] = findCurrentPresetInList();
        if (entry) {
            PresetFolder* selected = selectedFolder();
            if (entry->folder() != selected) {
                selectFolder(selected, true);
                // The refill may have left entry dangling and the old index wrong, so only the
                // index is looked up again. If that gives -1, the walk through the folders takes
                // over.
                index = findCurrentPresetInList().second;
            }
            // With three entries, index 1 loads entry 2, but from index 2 the test 3 < 3 fails and
            // the search moves on to the following folders.
            if (index >= 0 && static_cast<std::size_t>(index) + 1 < entries_.size()) {
                loadPreset(entries_[static_cast<std::size_t>(index) + 1]);
                return index + 1;
            }
            if (selected && selected->isSearchResult()) {
                sendMessage(PresetListMessage::kPastSearchResults, 0, moduleName_.data());
                sendMessage(PresetListMessage::kFolderSelected, 0, moduleName_.data());
            }
            // Each folder has to be selected to see its entries; empty ones are passed over.
            for (PresetFolder* f = selected ? selected->next(true) : nullptr; f; f = f->next(true)) {
                selectFolder(f, true);
                if (!entries_.empty()) {
                    loadPreset(entries_.front());
                    return 0;
                }
            }
            selectFolder(fileFolderNamed("Local"), true);
        }
    }
    // Starts over from "Local" when no later folder has a preset, or when the current folder or
    // preset was not found. The walk ends at the first folder that is not a PresetFileFolder.
    for (PresetFolder* f = fileFolderNamed("Local"); f && dynamic_cast<PresetFileFolder*>(f);
         f = f->next(true)) {
        selectFolder(f, true);
        if (!entries_.empty()) {
            loadPreset(entries_.front());
            break;
        }
    }
    return -1;
}

int ModulePresetList::loadPreviousPreset() {
    if (presetDatabase_ && !database(0)) return -1;
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    PresetFolder* current = rootFolder_ && !currentFolderPath_.empty()
                                ? rootFolder_->findByPath(currentFolderPath_, false)
                                : nullptr;
    // Without a known position, stepping back starts from the last file folder that follows; once
    // the earlier folders are used up, the call at the end goes to the last folder of the tree.
    if (!current) return lastPresetFrom(false);
    if (!hasEntryWithPresetID(currentPresetID_)) selectFolder(current, true);
    auto [entry, index] = findCurrentPresetInList();
    if (!entry) return lastPresetFrom(false);
    PresetFolder* selected = selectedFolder();
    if (entry->folder() != selected) {
        selectFolder(selected, true);
        index = findCurrentPresetInList().second;
    }
    // Index 0 and a failed lookup of -1 both go on to the preceding folders.
    if (index > 0) {
        loadPreset(entries_[static_cast<std::size_t>(index) - 1]);
        return index - 1;
    }
    for (PresetFolder* f = selected ? selected->previous(true) : nullptr; f; f = f->previous(true)) {
        selectFolder(f, true);
        if (!entries_.empty()) {
            // Read before loadPreset, which may refill entries_ and change its size.
            const int last = static_cast<int>(entries_.size()) - 1;
            loadPreset(entries_.back());
            return last;
        }
    }
    return lastPresetFrom(true);
}

// Runs forward from the current folder, or from "Local", then walks back until a folder has
// entries and loads the last one. With file folders A, B and C followed by a search folder S, a
// start at A turns back at C without wrap and at S with it. The result is -1 even after a load.
int ModulePresetList::lastPresetFrom(bool wrap) {
    PresetFolder* f = rootFolder_ && !currentFolderPath_.empty()
                          ? rootFolder_->findByPath(currentFolderPath_, false)
                          : nullptr;
    if (!f) f = fileFolderNamed("Local");
    if (!f) return -1;
    for (PresetFolder* n = f->next(true); n && (wrap || dynamic_cast<PresetFileFolder*>(n));
         n = n->next(true))
        f = n;
    for (; f; f = f->previous(true)) {
        selectFolder(f, true);
        if (!entries_.empty()) {
            loadPreset(entries_.back());
            break;
        }
    }
    return -1;
}

// ---------------------------------------------------------------- snapshot

void ModulePresetList::storePresetSnapshot() {
    // Filled completely before it replaces snapshot_, so an exception on the way leaves the old
    // snapshot in place.
    auto snap = std::make_unique<PresetSnapshot>();
    snap->name = currentName_;
    snap->extension = currentExtension_;
    // If the preset has no entry, folderPath stays empty, and a restore then keeps the current
    // folder.
    if (const PresetListItem* entry = findCurrentPresetInList().first)
        snap->folderPath = entry->record().databaseFolder;
    snap->presetID = currentPresetID_;
    if (viewMan_) snap->state = viewMan_->getStateInfo(listName_);
    snapshot_ = std::move(snap);
}

void ModulePresetList::restorePresetSnapshot() {
    if (!snapshot_ || !viewMan_) return;
    // A copy, so the values stay valid even if a call below leads to a new snapshot being stored.
    const PresetSnapshot snap = *snapshot_;
    const auto apply = [&] {
        viewMan_->setStateInfo(snap.state.data(), static_cast<std::uint32_t>(snap.state.size()), snap.name);
    };
    // The state is applied twice. This first time no LoadScope is held here, so a setCurrentPreset
    // call it causes can take effect; the second time one is held, and the members set just before
    // are protected from such a call.
    apply();
    if (isMainList()) {
        sendPresetNameToAudioMan();
        storeFolderParameter();
    }
    viewMan_->beginUndoStep();
    currentName_ = snap.name;
    currentExtension_ = snap.extension;
    currentPresetID_ = snap.presetID;
    if (!snap.folderPath.empty()) currentFolderPath_ = snap.folderPath;
    LoadScope scope(loadDepth_);
    apply();
    // selectedFolderPath_ is already the new path when refreshList runs, so selectFolder sees no
    // change for that folder and does not send kFolderSelected. That is why it is sent here.
    if (selectedFolderPath_ != currentFolderPath_ && !currentFolderPath_.empty()) {
        selectedFolderPath_ = currentFolderPath_;
        refreshList(true);
        storeFolderParameter();
        sendMessage(PresetListMessage::kFolderSelected, 0, moduleName_.data());
    }
    if (isMainList()) {
        sendPresetNameToAudioMan();
        storeFolderParameter();
    }
    selection_.clear();
    bool found = false;
    for (const PresetListItem& e : entries_)
        if (currentPresetID_ && e.record().presetID == *currentPresetID_) {
            addToSelection(&e, true);
            found = true;
            break;
        }
    // addToSelection has sent this message if an entry was found; otherwise it goes out here, so
    // receivers learn of the emptied selection in both cases.
    if (!found) sendMessage(PresetListMessage::kSelectionChanged, 0, this);
    notifyPresetChanged(true);
}

// ---------------------------------------------------------------- files

bool ModulePresetList::verifyPathExists(const fs::path& path, bool showMessage) {
    // With an error code, a path that cannot be examined counts as missing instead of throwing.
    std::error_code ec;
    if (fs::exists(path, ec)) return true;
    // exists() follows links, while symlink_status looks at the link itself. A link whose target
    // is gone fails without a message box or a folder update, since the link is still there.
    if (fs::is_symlink(fs::symlink_status(path, ec))) return false;
    if (showMessage && viewMan_)
        viewMan_->queueMessageBox("Files/Folder Changed Error",
                                  "File at " + path.string() + " could not be found. Will refresh now.");
    // Only requests the update; the folders are not rebuilt inside this call.
    foldersNeedUpdate_ = true;
    return false;
}

bool ModulePresetList::loadTuning(const fs::path& path) {
    if (!tuneParameter_) {
        AM_printMessage("Error can't load tuning: Tune Parameter ID not set.");
        return false;
    }
    if (!verifyPathExists(path, true)) return false;
    // An exception from opening, reading or parsing is logged below and turned into false. The
    // parameter is written last, so a failure before that leaves it unchanged.
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("the file could not be opened");
        std::ostringstream text;
        text << in.rdbuf();
        float values[128];
        AM_readTuningFile(values, text.str().c_str());
        // Limits the values only upwards: 151.5 becomes 150, while -3 stays.
        for (float& v : values)
            v = std::min(v, 150.0f);
        // The size is in bytes for all 128 values, 512 with four-byte floats. sizeof works here
        // because values is a real array, not a pointer.
        viewMan_->setParameterData(*tuneParameter_, values, static_cast<std::int32_t>(sizeof values));
        return true;
    } catch (const std::exception& e) {
        AM_printMessage("Error while loading '%s': %s", path.string().c_str(), e.what());
        return false;
    }
}
