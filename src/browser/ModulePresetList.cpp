// The preset list model: construction and destruction, preferences, the folder rows and the
// expansion level, the messages to the views, and the save-name and backup helpers.
#include "browser/ModulePresetList.h"
#include "browser/ModulePresetListFolderModel.h"

#include "browser/AM_PresetListViewMan.h"
#include "browser/PresetFileFolder.h"
#include "foundation/AM_FileNames.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_Object.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_PresetManager.h"

#include <cctype>
#include <cstdlib>

namespace fs = std::filesystem;

ModulePresetList::ModulePresetList(AM_PresetListViewMan* viewMan, std::string subProductName,
                                   std::string listName, std::string moduleName, int kind)
    : viewMan_(viewMan), listName_(std::move(listName)), moduleName_(std::move(moduleName)),
      folderName_(AM_PresetManager::modulePresetFolderName(listName_)),
      typeName_(AM_PresetManager::moduleTypeName(moduleName_)), subProductName_(std::move(subProductName)),
      kind_(kind) {
    if (AM_IdleTaskList* tasks = idleTasks()) tasks->addIdleTask(this);
    prefs_ = std::make_unique<PresetBrowserPrefs>(viewMan_, [this](bool value) { onShowJunkChanged(value); });
    ownFolderModel_ = std::make_unique<ModulePresetListFolderModel>(*this);
    folderModel_ = ownFolderModel_.get();
}

ModulePresetList::~ModulePresetList() {
    AM_IdleTaskList* tasks = idleTasks();
    if (tasks) tasks->removeIdleTask(this);
    if (presetDatabase_) presetDatabase_->removeUpdatesDelegate(this, tasks);
    if (fileObserver_) fileObserver_->removeListener(this);
    prefs_.reset();
    entries_.clear();
    presetDatabase_.reset();
    rootFolder_.reset();
}

AM_IdleTaskList* ModulePresetList::idleTasks() {
    return viewMan_ ? viewMan_->idleTasks() : nullptr;
}

void ModulePresetList::setDatabase(std::shared_ptr<AM_Presets::Database> database) {
    presetDatabase_ = std::move(database);
}

bool ModulePresetList::preference(const std::string& name) const {
    const PreferencesSyncedValue* value = prefs_->find(name);
    return value && value->value();
}

AM_Presets::Database* ModulePresetList::database(int mode) const {
    if (!presetDatabase_) return nullptr;
    const int state = presetDatabase_->impl().scanState();
    if (state == 6 || (mode == 0 && (state == 2 || state == 3))) return presetDatabase_.get();
    return nullptr;
}

PresetFolder* ModulePresetList::selectedFolder() const {
    if (selectedFolderPath_.empty() || !rootFolder_) return nullptr;
    PresetFolder* folder = sameTreePath(rootFolder_->treePath(), selectedFolderPath_)
                               ? rootFolder_.get()
                               : rootFolder_->findByPath(selectedFolderPath_, false);
    if (auto* file = dynamic_cast<PresetFileFolder*>(folder)) {
        std::error_code ec;
        if (!fs::exists(file->fsPath(), ec)) return nullptr;
    }
    return folder;
}

PresetFolder* ModulePresetList::displayRootFolder() const {
    if (displayRootPath_.empty() || !rootFolder_) return nullptr;
    if (sameTreePath(displayRootPath_, rootFolder_->treePath())) return rootFolder_.get();
    return rootFolder_->findByPath(displayRootPath_, false);
}

PresetFolder* ModulePresetList::fileFolderNamed(const std::string& name) const {
    return rootFolder_ ? rootFolder_->findChildByName(name, true) : nullptr;
}

// ---------------------------------------------------------------- preferences

void ModulePresetList::appendPreferences(std::vector<const PreferenceDefinition*>& list) {
    for (const PreferenceDefinition& d : PresetBrowserPrefs::definitions())
        list.push_back(&d);
}

std::vector<const PreferenceDefinition*> ModulePresetList::preferences() {
    const auto& d = PresetBrowserPrefs::definitions();
    using P = PresetBrowserPrefs;
    return {&d[P::kShowJunk],
            &d[P::kShowEmptyFolders],
            &d[P::kShowTagInspector],
            &d[P::kShowPresetInspector],
            &d[P::kDuplicateNamesFolder],
            &d[P::kProfilePresetScan],
            &d[P::kSlowPresetScan],
            &d[P::kShowFolderIcons],
            &d[P::kConsolidateLibrary]};
}

void ModulePresetList::onShowJunkChanged(bool) {
    onEveryFolder([](PresetFolder& f) { f.onTagsChanged(true); });
    countState_ = 1;
    broadcastPresetListChanged();
    refreshList(true);
}

int ModulePresetList::folderExpansionLevel() const {
    const std::optional<std::string> stored =
        viewMan_ ? viewMan_->readPreference("PresetManager", "Folder Expansion Level", 1) : std::nullopt;
    if (!stored) return 1;
    static const char* const kLevels[] = {"none",     "top level only", "one down",
                                          "two down", "three down",     "all levels"};
    for (int i = 0; i < 6; ++i)
        if (*stored == kLevels[i]) return i == 5 ? 999 : i;
    const char* text = stored->c_str();
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0') return -1;
    return value < 5 ? static_cast<int>(value) : 999;
}

void ModulePresetList::applyFolderExpansionLevel() {
    if (!rootFolder_) return;
    const int level = folderExpansionLevel();
    rootFolder_->setExpanded(true);
    if (rootFolder_->childCount() == 0) return;
    for (PresetFolder* f = rootFolder_->firstChild(); f; f = f->next(true))
        f->setExpanded(level >= f->depth());
}

std::vector<ModulePresetList::FolderRow> ModulePresetList::folderRows(bool allFolders) {
    std::vector<FolderRow> rows;
    PresetFolder* top = displayRootFolder();
    if (!top) return rows;
    if (!top->isExpanded()) top->setExpanded(true);
    const bool junk = showJunk();
    for (PresetFolder* f = top->next(allFolders); f && f->depth() > top->depth(); f = f->next(allFolders)) {
        if (!junk && f->nameRef() == "Junk") continue;
        rows.push_back({f->depth() - top->depth(), f});
    }
    if (top == rootFolder_.get()) return rows;
    for (PresetFolder* t : rootFolder_->children()) {
        if (t == top || dynamic_cast<PresetFileFolder*>(t)) continue;
        bool contains = false;
        for (const PresetFolder* a = top; a; a = a->parent())
            contains = contains || a == t;
        if (contains || (!junk && t->nameRef() == "Junk")) continue;
        rows.push_back({t->depth(), t});
        for (PresetFolder* d = t->next(false); d && d->depth() > t->depth(); d = d->next(false))
            rows.push_back({d->depth(), d});
    }
    return rows;
}

// ---------------------------------------------------------------- messages

void ModulePresetList::sendMessage(int message, int index, void* pointer) {
    AM_Object* root = viewMan_ ? viewMan_->rootControl() : nullptr;
    if (root) root->sendToHost(0, message, index, pointer);
}

void ModulePresetList::notifyPresetChanged(bool loaded) {
    refreshShowsStartName();
    sendMessage(PresetListMessage::kListChanged, loaded ? 1 : 0, listName_.data());
    if (isMainList()) sendMessage(PresetListMessage::kNameChanged, 0, currentName_.data());
}

void ModulePresetList::notifyFoldersChanged() {
    if (presetDatabase_) {
        const std::vector<AM_Presets::DatabaseUpdatesDelegate*> delegates =
            presetDatabase_->impl().delegates();
        for (AM_Presets::DatabaseUpdatesDelegate* d : delegates)
            d->foldersChanged(presetDatabase_.get(), true);
    } else {
        foldersChanged(nullptr, true);
    }
}

void ModulePresetList::broadcastPresetListChanged() {
    if (presetDatabase_)
        presetDatabase_->impl().notifyPresetListChanged(this);
    else
        presetListChanged(nullptr);
}

void ModulePresetList::broadcastFolderContentChanged() {
    if (presetDatabase_)
        presetDatabase_->impl().notifyFolderContentChanged(this);
    else
        folderContentChanged(nullptr);
}

void ModulePresetList::broadcastTagsChanged() {
    if (presetDatabase_) {
        const std::vector<AM_Presets::DatabaseUpdatesDelegate*> delegates =
            presetDatabase_->impl().delegates();
        for (AM_Presets::DatabaseUpdatesDelegate* d : delegates)
            d->tagsChanged(presetDatabase_.get());
    } else {
        tagsChanged(nullptr);
    }
}

void ModulePresetList::onEveryFolder(const std::function<void(PresetFolder&)>& hook) {
    PresetFolder::forEachFolder(rootFolder_.get(), hook);
}

// ---------------------------------------------------------------- saving helpers

std::optional<fs::path> ModulePresetList::defaultSaveFolder() const {
    const bool intoUser =
        (*prefs_)[PresetBrowserPrefs::kAlwaysSaveIntoUserFolder].value() && !userFolderRedirectSuppressed_;
    auto* selected = dynamic_cast<PresetFileFolder*>(selectedFolder());
    auto* user = dynamic_cast<PresetFileFolder*>(fileFolderNamed("User"));
    if (selected && (!intoUser || !user || selected->ancestorAtDepth(1) == user)) return selected->fsPath();
    if (user) return user->fsPath();
    if (auto* local = dynamic_cast<PresetFileFolder*>(fileFolderNamed("Local"))) return local->fsPath();
    return std::nullopt;
}

std::string ModulePresetList::makeSavePath(const std::string& given) {
    std::string name = given.empty() ? folderName_ : given;
    if (name.empty()) name = "...";
    if (!(*prefs_)[PresetBrowserPrefs::kGenerationalSave].value() || generationalSaveSuppressed_) return name;
    const std::optional<fs::path> folder = defaultSaveFolder();
    std::error_code ec;
    if (!folder || !fs::is_directory(*folder, ec)) return name;
    const std::string extension = currentExtension_ == "host" ? ".vkp" : currentExtension_;
    if (!fs::exists(AM_STD::makeFilePath(*folder, name, extension), ec)) return name;
    const std::size_t limit = nameLengthLimit_ == 0 ? static_cast<std::size_t>(-1) : nameLengthLimit_;
    return AM_STD::nextNumberedPath(*folder, name, limit, extension).stem().string();
}

fs::path ModulePresetList::moveToBackup(const fs::path& path) {
    const fs::path first = path.string() + ".bak";
    const fs::path second = path.string() + ".bak1";
    std::error_code ec;
    fs::path target = first;
    if (fs::exists(first, ec)) {
        if (!fs::exists(second, ec)) {
            target = second;
        } else {
            for (const fs::path& old : {first, second, fs::path(path.string() + ".bak2")})
                fs::remove(old, ec);
        }
    }
    fs::rename(path, target); // raises the rename's error with the system error
    return target;
}
