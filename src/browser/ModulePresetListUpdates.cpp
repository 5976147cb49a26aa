// Following the database and the file system: the database's update calls, rebuilding the file
// folders from the directory caches (or the disk), and the timer tick that applies a preset
// posted from another thread.
#include "browser/AM_PresetListViewMan.h"
#include "browser/ModulePresetList.h"
#include "browser/PresetFileFolder.h"
#include "foundation/AM_FinalAction.h"
#include "presetdb/AM_DirectoryCache.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace fs = std::filesystem;

// Translates the database's update calls into work on the list, its folder tree and the views:
// folders are told, the list is refreshed and messages go out, mostly with countState_ set to 1 at
// the end. rebuildFileFolders() brings the file folders back in line with a directory cache, or
// with the disk when there is no database. A preset chosen on another thread takes a separate
// path: postCurrentPreset() leaves its name under listMutex_ and raises pendingPreset_, and the
// next onTimer() picks it up and applies it.
void ModulePresetList::presetListChanged(AM_Presets::Database*) {
    sendMessage(PresetListMessage::kListChanged, 0, listName_.data());
    countState_ = 1;
}

void ModulePresetList::folderContentChanged(AM_Presets::Database*) {
    refreshList(false);
    onEveryFolder([](PresetFolder& f) { f.onFolderContentChanged(); });
    sendMessage(PresetListMessage::kContentChanged, 0, listName_.data());
    countState_ = 1;
}

// The rebuild has to come first, so that refreshList() and the calls to each folder already meet
// the new children.
void ModulePresetList::foldersChanged(AM_Presets::Database*, bool rebuild) {
    if (rebuild) rebuildFileFolders();
    refreshList(false);
    onEveryFolder([](PresetFolder& f) { f.onFolderContentChanged(); });
    sendMessage(PresetListMessage::kFoldersChanged, 0, listName_.data());
    countState_ = 1;
}

void ModulePresetList::tagsChanged(AM_Presets::Database*) {
    onEveryFolder([](PresetFolder& f) { f.onTagsChanged(true); });
    broadcastPresetListChanged();
    refreshList(true);
    countState_ = 1;
}

void ModulePresetList::metaChanged(AM_Presets::Database*, int kind) {
    onEveryFolder([kind](PresetFolder& f) { f.onMetaChanged(kind); });
    notifyFoldersChanged();
    broadcastFolderContentChanged();
    broadcastPresetListChanged();
    refreshList(true);
    countState_ = 1;
}

void ModulePresetList::searchItemChanged(AM_Presets::Database*) {
    onEveryFolder([](PresetFolder& f) { f.onSearchItemChanged(); });
    countState_ = 1;
}

// Moving the pointer out leaves presetDatabase_ null, so a later rebuildFileFolders() takes the
// disk branch and a second closing call does nothing.
void ModulePresetList::databaseClosing(AM_Presets::Database*) {
    // The database may go away with the last reference: keep it alive until it is unregistered.
    std::shared_ptr<AM_Presets::Database> closing = std::move(presetDatabase_);
    if (closing) closing->removeUpdatesDelegate(this, idleTasks());
}

void ModulePresetList::installFinished(AM_Presets::Database*) {
    if (viewMan_) viewMan_->sendInstallFinished();
}

// Expansion is remembered by path, not by folder object, so it doesn't depend on the same objects
// surviving the rebuild. A path that is gone afterwards simply finds no match.
void ModulePresetList::rebuildFileFolders() {
    if (!rootFolder_) return;
    std::set<fs::path> expanded;
    PresetFolder::forEachFolder(rootFolder_.get(), [&](PresetFolder& f) {
        if (auto* file = dynamic_cast<PresetFileFolder*>(&f); file && file->isExpanded())
            expanded.insert(file->fsPath());
    });
    // Expansion comes back also when the rebuild ends by an exception.
    const AM_STD::FinalAction reexpand([&] {
        if (expanded.empty() || !rootFolder_) return;
        PresetFolder::forEachFolder(rootFolder_.get(), [&](PresetFolder& f) {
            if (auto* file = dynamic_cast<PresetFileFolder*>(&f); file && expanded.count(file->fsPath()))
                file->setExpanded(true);
        });
    });

    if (presetDatabase_) {
        std::vector<PresetDBFolder*> domains;
        // A missing folder, or one of another type, comes out of the cast as null and is left out.
        for (const char* name : {"Local", "User"})
            if (auto* folder = dynamic_cast<PresetDBFolder*>(fileFolderNamed(name)))
                domains.push_back(folder);
        // This runs before the caches are looked at, so the directories exist even if neither
        // cache is usable. An existing directory is no error; a real failure throws and leaves
        // through reexpand.
        for (PresetDBFolder* folder : domains)
            fs::create_directories(folder->fsPath());
        AM_Presets::Database::Impl& impl = presetDatabase_->impl();
        const auto rebuildFrom = [&](AM_Presets::Database::DirectoryCache& cache) {
            // A running scan holds the caches for its whole run; the ready state rebuilds after it.
            std::unique_lock<std::mutex> lock(impl.mutex(), std::try_to_lock);
            if (!lock.owns_lock()) return;
            // A folder without an entry in the cache keeps the children it has.
            for (PresetDBFolder* folder : domains)
                if (const AM_Presets::Database::DirectoryCache* entry = cache.find(folder->nameRef()))
                    folder->buildChildrenFromCache(entry);
        };
        // The scan cache takes precedence. One that is valid but has no children counts as
        // unusable, so the stored cache gets its turn; if that is empty too, the tree stays as it
        // is.
        if (impl.scanDirectoryCacheValid() && !impl.scanDirectoryCache().children.empty()) {
            rebuildFrom(impl.scanDirectoryCache());
        } else if (impl.storedDirectoryCacheValid() && !impl.storedDirectoryCache().children.empty()) {
            rebuildFrom(impl.storedDirectoryCache());
        }
        countState_ = 1;
    } else if (auto* local = dynamic_cast<PresetFileFolder*>(fileFolderNamed("Local"))) {
        fs::create_directories(local->fsPath());
        local->rebuildChildren();
        countState_ = 1;
    }
}

bool ModulePresetList::onTimer() {
    // This test needs no lock: the flag goes up only after both texts are written, and they are
    // read under the mutex below.
    if (!pendingPreset_.load()) return true;
    std::string name, extension;
    {
        // Texts and flag are taken in one locked step, so name and extension come from the same
        // post. The lock is released before the preset is applied; a post arriving meanwhile
        // raises the flag again for the next tick.
        std::lock_guard<std::recursive_mutex> lock(listMutex_);
        name = pendingName_;
        extension = pendingExtension_;
        pendingPreset_.exchange(false);
    }
    applyingPendingPreset_ = true;
    {
        // Clears the mark at the end of this block, also after an exception, and so before the
        // views are refreshed.
        const AM_STD::FinalAction clear([this] { applyingPendingPreset_ = false; });
        setCurrentPreset(name, extension);
    }
    if (viewMan_) {
        viewMan_->requestControlsRefresh();
        viewMan_->presetNameChanged();
    }
    return true;
}

// There is one slot, not a queue: of two posts between ticks only the later is applied.
void ModulePresetList::postCurrentPreset(const std::string& name, const std::string& extension) {
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    pendingName_ = name;
    pendingExtension_ = extension;
    pendingPreset_.exchange(true);
}

// Reduces a stored path to the bare preset name: "Bank/Lead.v1.vkp" loses the text from its last
// dot, then its folder, and "Lead.v1" is posted. Returns false when nothing is posted.
bool ModulePresetList::postPresetFromStateName(const std::string& fileText) {
    // The flag, not currentName, because the GUI thread writes the name at any time.
    if (!showsStartName() || fileText.empty()) return false;
    std::string name = fileText;
    if (name.size() > 4) {
        const std::size_t dot = name.find_last_of('.');
        const std::size_t folder = name.find_last_of("/\\");
        // A dot counts only behind the last separator: in "my.set/Lead" it belongs to the folder,
        // and the name stays "Lead".
        if (dot != std::string::npos && (folder == std::string::npos || dot > folder)) name.resize(dot);
    }
    if (const std::size_t folder = name.find_last_of("/\\"); folder != std::string::npos)
        name.erase(0, folder + 1);
    // A text such as "Bank/" ends up empty here.
    if (name.empty()) return false;
    postCurrentPreset(name, ".vkp");
    return true;
}
