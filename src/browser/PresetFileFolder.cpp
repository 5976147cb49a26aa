// File folders: permissions, listing and counting from the disk or the database, and rebuilding
// the sub-folders from the disk or from the database's directory cache.
#include "browser/PresetFileFolder.h"

#include "browser/ModulePresetList.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_WinHelpers.h"
#include "presetdb/AM_ListingQueries.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_Sqlite.h"

#include <algorithm>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Backs the tree's disk folders with two sources: PresetFSFolder scans its directory for counts
// and listings, while PresetDBFolder asks the preset database for them and scans the disk only to
// find sub-folders. Rebuilding destroys the old children, adopts new ones and sorts them by name,
// so pointers to child folders do not survive it. The owning ModulePresetList supplies the list
// kind, the database and the junk setting, and carries out renames and deletions; without an
// owner, listings are empty.
fs::path withoutEndingSeparator(const fs::path& path) {
    std::string text = path.string();
    // Stopping at one character keeps the root "/" intact, while "/a/b//" becomes "/a/b".
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\'))
        text.pop_back();
    return fs::path(text);
}

// Device and inode identify a directory however its path is spelled, and stat follows links, so a
// link equals its target. A path that cannot be read counts as different.
bool sameDirectory(const struct stat& a, const fs::path& b) {
    struct stat other {};
    return ::stat(b.c_str(), &other) == 0 && other.st_dev == a.st_dev && other.st_ino == a.st_ino;
}

// The error_code form keeps an entry that vanishes during a scan from throwing; it just counts as
// no regular file.
bool isRegularFile(const fs::directory_entry& entry) {
    std::error_code ec;
    return entry.is_regular_file(ec);
}

} // namespace

PresetFileFolder::PresetFileFolder(std::string name, const fs::path& fsPath)
    : PresetFolder(std::move(name)), fsPath_(withoutEndingSeparator(fsPath)) {}

std::optional<std::string> PresetFileFolder::iconName(bool wanted) const {
    return wanted ? std::optional<std::string>("BrowserIcon-FileFolder") : std::nullopt;
}

bool PresetFileFolder::directoryExists() const {
    std::error_code ec;
    const fs::file_status status = fs::status(fsPath_, ec);
    return !ec && fs::exists(status);
}

bool PresetFileFolder::canDelete() const {
    return directoryExists() && depth_ >= 2;
}

bool PresetFileFolder::canMove() const {
    return directoryExists() && depth_ > 1;
}

// A folder at depth 5 may still get a child, which then sits at depth 6; that child may not get
// one.
bool PresetFileFolder::canCreateSubfolder() const {
    return directoryExists() && depth_ < 6;
}

bool PresetFileFolder::canRename() const {
    if (!directoryExists() || !parent_) return false;
    // A folder directly below the depth 0 ancestor keeps its name.
    const PresetFolder* top = const_cast<PresetFileFolder*>(this)->ancestorAtDepth(0);
    return parent_ != top && name_ != "MIDI Programs";
}

// Climbs from this folder through its parents and stops at the first that is no file folder. If
// "/p/a" holds a link to "/p", the link matches the parent and is reported. This relies on the
// parent links, so a folder must be attached before its directory is scanned.
bool PresetFileFolder::isOnOwnPath(const fs::path& dir) const {
    struct stat wanted {};
    if (::stat(dir.c_str(), &wanted) != 0) return false;
    for (const PresetFolder* f = this; f; f = f->parent()) {
        const auto* file = dynamic_cast<const PresetFileFolder*>(f);
        if (!file) break;
        if (sameDirectory(wanted, file->fsPath_)) return true;
    }
    return false;
}

int PresetFileFolder::listKind() const {
    const ModulePresetList* list = owner();
    return list ? list->kind() : -1;
}

void PresetFileFolder::sortChildrenByName() {
    std::sort(children_.begin(), children_.end(),
              [](const std::unique_ptr<PresetFolder>& a, const std::unique_ptr<PresetFolder>& b) {
                  return AM_compareNatural(a->nameRef(), b->nameRef()) < 0;
              });
}

// ---------------------------------------------------------------- PresetFSFolder

std::uint32_t PresetFSFolder::presetCount() {
    // Unlike presetList, this also counts without an owner, with kind -1. A directory that cannot
    // be opened gives 0, and an error during the scan ends it with the count reached so far.
    const int kind = listKind();
    std::uint32_t count = 0;
    std::error_code ec;
    for (fs::directory_iterator it(fsPath_, ec), end; !ec && it != end; it.increment(ec))
        if (isRegularFile(*it) && isPresetFileForList(kind, it->path())) ++count;
    return count;
}

std::vector<PresetListItem> PresetFSFolder::presetList() {
    std::vector<PresetListItem> entries;
    ModulePresetList* list = owner();
    if (!list || !list->verifyPathExists(fsPath_, true)) return entries;
    const int kind = list->kind();
    std::error_code ec;
    // The first argument is the number of entries made so far, so items get 0, 1, 2 in the order
    // the directory yields them. The sort below moves the items but leaves these numbers, so they
    // are not positions in the result.
    for (fs::directory_iterator it(fsPath_, ec), end; !ec && it != end; it.increment(ec))
        if (isRegularFile(*it) && isPresetFileForList(kind, it->path()))
            entries.emplace_back(static_cast<std::int64_t>(entries.size()), it->path(), path_, this);
    std::sort(entries.begin(), entries.end(), [](const PresetListItem& a, const PresetListItem& b) {
        return AM_compareNatural(a.key(), b.key()) < 0;
    });
    return entries;
}

bool PresetFSFolder::containsPresets() {
    ModulePresetList* list = owner();
    if (!list || !list->verifyPathExists(fsPath_, true)) return false;
    const int kind = list->kind();
    std::error_code ec;
    for (fs::directory_iterator it(fsPath_, ec), end; !ec && it != end; it.increment(ec))
        if (isRegularFile(*it) && isPresetFileForList(kind, it->path())) return true;
    return false;
}

void PresetFSFolder::resetCache() {
    PresetFileFolder::resetCache();
    rebuildChildren();
}

void PresetFSFolder::rebuildChildren() {
    destroyChildren();
    std::error_code ec;
    for (fs::directory_iterator it(fsPath_, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code dirError;
        // is_directory follows links, so a linked directory becomes a child too, unless it leads
        // back to this folder or a file folder above it.
        if (!it->is_directory(dirError) || isOnOwnPath(it->path())) continue;
        adoptChild(makeChild(it->path().filename().string(), it->path()));
    }
    sortChildrenByName();
}

std::unique_ptr<PresetFileFolder> PresetFSFolder::makeChild(const std::string& name,
                                                            const fs::path& fsPath) const {
    return std::make_unique<PresetFSFolder>(name, fsPath);
}

// ---------------------------------------------------------------- PresetDBFolder

void PresetDBFolder::setPath(const std::string& path) {
    // The base call must come first, since both conditions are built from path_. A path
    // "User/80's" gives p.path = 'User/80''s'. Anything that changes path_ without coming through
    // here leaves the conditions stale.
    PresetFileFolder::setPath(path);
    sqlCondition_ = "p.path = '" + AM_Sqlite::escapeQuotes(path_) + "'";
    subtreeCondition_ = AM_Presets::pathFilterClause(path_, "p.path");
}

std::uint32_t PresetDBFolder::presetCount() {
    ModulePresetList* list = owner();
    AM_Presets::Database* database = list ? list->database(0) : nullptr;
    if (!database) return 0;
    try {
        const int count =
            database->count(AM_Presets::folderCountQuery(listCondition(), list->showJunk(), std::nullopt));
        // A negative count must not reach the cast, where -1 would become 4294967295. As a
        // database error also gives 0, a zero does not prove that the folder is empty.
        return count > 0 ? static_cast<std::uint32_t>(count) : 0;
    } catch (const std::exception& e) {
        AM_printMessage("sqlite error:%s\n", e.what());
        return 0;
    }
}

std::vector<PresetListItem> PresetDBFolder::presetList() {
    ModulePresetList* list = owner();
    AM_Presets::Database* database = list ? list->database(0) : nullptr;
    // A database was obtained only through a list, so list is not null once the first test has
    // passed.
    if (!database || !list->verifyPathExists(fsPath_, true)) return {};
    std::vector<PresetRecord> records;
    try {
        records = database->impl().queryPresetList(
            AM_Presets::folderListQuery(listCondition(), list->showJunk(), std::nullopt),
            [](const PresetRecord& a, const PresetRecord& b) {
                return AM_compareNatural(a.name, b.name) < 0;
            });
    } catch (const std::exception& e) {
        AM_printMessage("sqlite error:%s\n", e.what());
        return {};
    }
    return PresetListItem::buildList(std::move(records), this);
}

void PresetDBFolder::rebuildChildren() {
    destroyChildren();
    std::error_code ec;
    // The iterator and its error live across the whole loop, so the test after it catches both a
    // failed opening and a failure midway. Children adopted before the failure stay.
    fs::directory_iterator it(fsPath_, ec);
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code dirError;
        // A link back to a folder on the way down from the domain root would never end.
        if (!it->is_directory(dirError) || isOnOwnPath(it->path())) continue;
        adoptChild(makeChild(it->path().filename().string(), it->path()));
    }
    if (ec)
        AM_printMessage("Warning: Can't access directory: %s error: %s\n", fsPath_.string().c_str(),
                        ec.message().c_str());
    sortChildrenByName();
    // Recursion waits until the children are adopted, because isOnOwnPath in each child climbs
    // through its parent to detect link cycles. The cast holds because makeChild here creates only
    // PresetDBFolder objects.
    for (const auto& c : children_)
        static_cast<PresetDBFolder*>(c.get())->rebuildChildren();
}

// Each sub-folder gets its own subtree before it is adopted, the reverse of rebuildChildren. That
// works because the cache is a finite tree and no link check, which would need the parents, takes
// place.
void PresetDBFolder::buildChildrenFromCache(const AM_Presets::Database::DirectoryCache* entry) {
    destroyChildren();
    if (!entry) return;
    for (const AM_Presets::Database::DirectoryCache& sub : entry->children) {
        auto folder = std::make_unique<PresetDBFolder>(sub.fsPath.filename().string(), sub.fsPath);
        folder->buildChildrenFromCache(&sub);
        adoptChild(std::move(folder));
    }
    sortChildrenByName();
}

std::unique_ptr<PresetFileFolder> PresetDBFolder::makeChild(const std::string& name,
                                                            const fs::path& fsPath) const {
    return std::make_unique<PresetDBFolder>(name, fsPath);
}

// Both calls rebuild or remove this folder: nothing may touch it afterwards.
void PresetFileFolder::rename(const std::string& newName) {
    if (ModulePresetList* list = owner()) list->renameFolder(this, newName);
}

void PresetFileFolder::addDeleteMenuItem(AM_Presets::ActionMenu* menu) {
    if (menu) addDeleteAction(*menu, deleteLabel(), owner() && canDelete());
}

void PresetFileFolder::runCommand(const std::string& label, const std::vector<std::string>&) {
    // The command is recognised by its text, so deleteLabel must answer the same now as when
    // addDeleteMenuItem built the entry; otherwise the choice is ignored.
    if (label != deleteLabel()) return;
    if (ModulePresetList* list = owner()) list->deleteFolder(this, false);
}
