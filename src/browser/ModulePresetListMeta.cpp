// Author and bank values of many presets at once (rename, merge, assign, set), and writing the
// database's meta fields back into the meta blocks of native preset files.
#include "browser/AM_PresetListViewMan.h"
#include "browser/ModulePresetList.h"
#include "presetdb/AM_ListingQueries.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_PresetFormats.h"
#include "presetdb/AM_PresetManager.h"

#include <set>

#include <deque>
#include <fmt/format.h>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The SQL condition for the kind, with one placeholder for the value. Null marks a kind that
// cannot be renamed or assigned, and callers return false on it before changing anything.
const char* valueCondition(int kind) {
    return kind == 1 ? "p.author=?" : kind == 7 ? "p.bank=?" : nullptr;
}

// Replaces the last component of a tree path when it equals the old value.
void renameLastComponent(std::string& treePath, const std::string& oldValue, const std::string& newValue) {
    // Either separator ends a component. In "Banks/Old" the last one is at 5, so the comparison
    // starts at 6 and renaming "Old" to "New" gives "Banks/New". The whole rest must match, so
    // "Banks/Older" stays as it is, and a path without separators is compared in full.
    const std::size_t cut = treePath.find_last_of("\\/");
    const std::size_t start = cut == std::string::npos ? 0 : cut + 1;
    if (treePath.compare(start, std::string::npos, oldValue) == 0)
        treePath.replace(start, std::string::npos, newValue);
}

} // namespace

// Tells every delegate of the database. Without a database the list calls its own handler with a
// null database instead.
void ModulePresetList::broadcastMetaChanged(int kind) {
    if (presetDatabase_) {
        // A copy, so a delegate that registers or unregisters during its call does not disturb
        // this loop.
        const std::vector<AM_Presets::DatabaseUpdatesDelegate*> delegates =
            presetDatabase_->impl().delegates();
        for (AM_Presets::DatabaseUpdatesDelegate* d : delegates)
            d->metaChanged(presetDatabase_.get(), kind);
    } else {
        metaChanged(nullptr, kind);
    }
}

// Renames a value for all presets that carry it and returns false when the kind is not supported
// or the user declines. The order matters: collect the affected presets, change the database, then
// rewrite the files from it.
bool ModulePresetList::renameMetaValue(int kind, const std::string& oldValue, const std::string& newValue) {
    AM_Presets::Database* db = database(1);
    const char* condition = valueCondition(kind);
    if (!db || !condition) return false;
    AM_Presets::Database::Impl& impl = db->impl();
    const std::string typeName = metaKindName(kind);
    // A count, not a first presetID, answers "exists": an id of 0 would read as none.
    const std::string existsQuery = AM_Presets::folderCountQuery(condition, showJunk(), displayRootPath_);
    // A new value already in use means the two sets would become one and could not be told apart
    // later, so the user is asked first. Without a view manager the answer is empty, which counts
    // as a refusal.
    if (impl.queryIntWithParams(existsQuery, {newValue}) >= 1) {
        const std::string answer =
            viewMan_ ? viewMan_->askQuestion(
                           fmt::format("Same {}", typeName),
                           fmt::format("There is already a {} named '{}'.\nWhat to do?", typeName, newValue),
                           {"Cancel", "Merge"})
                     : std::string();
        if (answer != "Merge") return false;
    }
    // Every preset that carries the old value gets its file rewritten, wherever it lies: the
    // database changes them all, and a file left with the old value would bring it back on the
    // next scan.
    const std::vector<PresetRecord> changed = impl.queryPresetListWithParams(
        AM_Presets::folderListQuery(condition, true, std::nullopt), {oldValue});
    // Must follow the query above: after this call no row would match the old value any more.
    impl.updateBankName(kind, oldValue, newValue);
    std::set<std::int64_t> written;
    for (const PresetRecord& row : changed) {
        // The listing may give several rows for one preset; only the first leads to a write.
        if (!written.insert(row.presetID).second) continue;
        const fs::path file = row.folder / (row.name + row.extension);
        if (!AM_Presets::isNativePresetFile(file)) continue;
        // The fields are read after the update, so the file receives the new value.
        AM_Presets::writeMetaBlock(file, impl.readPresetInfo(row.presetID), db);
    }
    // The stored tree paths may end in the renamed value. They are adjusted before the broadcast,
    // so listeners find them naming the new node.
    renameLastComponent(displayRootPath_, oldValue, newValue);
    renameLastComponent(selectedFolderPath_, oldValue, newValue);
    renameLastComponent(currentFolderPath_, oldValue, newValue);
    writeBankMeta();
    broadcastMetaChanged(kind);
    return true;
}

// Unlike setMetaOfPaths, this expands directories and, unless noQuestion is set, asks before
// joining an existing value. True means the request was carried out, even if no path led to a
// known preset.
bool ModulePresetList::assignMetaToPaths(int kind, const std::vector<fs::path>& paths,
                                         const std::string& value, bool noQuestion) {
    AM_Presets::Database* db = database(1);
    const char* condition = valueCondition(kind);
    if (!db || !condition) return false;
    AM_Presets::Database::Impl& impl = db->impl();
    if (!noQuestion) {
        const std::string typeName = metaKindName(kind);
        const std::string existsQuery = AM_Presets::folderCountQuery(condition, showJunk(), displayRootPath_);
        if (impl.queryIntWithParams(existsQuery, {value}) >= 1) {
            const std::string answer =
                viewMan_ ? viewMan_->askQuestion(
                               fmt::format("{} Already Exists", typeName),
                               fmt::format("A {} named '{}' already exists.\nWhat to do?", typeName, value),
                               {"Cancel", "Add"})
                         : std::string();
            if (answer != "Add") return false;
        }
    }
    std::vector<std::int64_t> presets;
    // Files found in a directory join the end of the queue and pass the same checks as files given
    // directly.
    std::deque<fs::path> queue(paths.begin(), paths.end());
    while (!queue.empty()) {
        const fs::path path = queue.front();
        queue.pop_front();
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec),
                 end;
                 !ec && it != end; it.increment(ec))
                if (std::error_code typeError; !it->is_directory(typeError)) queue.push_back(it->path());
        } else if (fs::is_regular_file(path, ec) && AM_Presets::isNativePresetFile(path)) {
            // A file counts only if the database has both an ID and a list entry for it.
            if (const std::optional<std::int64_t> id = impl.findPresetIDForFile(path))
                if (impl.readPresetListEntry(*id)) presets.push_back(*id);
        }
    }
    for (std::int64_t id : presets) {
        // The database comes first, since writeMetaToFile takes the value from there.
        impl.updatePresetField(id, kind, value);
        writeMetaToFile(id);
    }
    writeBankMeta();
    broadcastMetaChanged(kind);
    return true;
}

// Returns how many presets were updated. Paths are taken as they stand, so directories are not
// searched, and the kind is not checked against valueCondition.
unsigned ModulePresetList::setMetaOfPaths(const std::vector<fs::path>& paths, int kind,
                                          const std::string& value) {
    AM_Presets::Database* db = database(1);
    if (!db) return 0;
    unsigned count = 0;
    for (const fs::path& path : paths) {
        if (!AM_Presets::isNativePresetFile(path)) continue;
        const std::optional<std::int64_t> id = db->impl().findPresetIDForFile(path);
        if (!id) continue;
        db->impl().updatePresetField(*id, kind, value);
        ++count;
    }
    // Runs once the fields are updated and goes through the same paths again, skipping those the
    // loop skipped.
    writeMetaOfFiles(paths);
    writeBankMeta();
    broadcastMetaChanged(kind);
    return count;
}

// Rebuilds the path from the preset's row: folder "Bass", name "Sub" and extension ".vkp" give
// "Bass/Sub.vkp". An unknown preset or another extension is passed over silently.
void ModulePresetList::writeMetaToFile(std::int64_t presetID) {
    AM_Presets::Database* db = database(0);
    if (!db) return;
    const std::optional<PresetRecord> row = db->impl().readPresetListEntry(presetID);
    if (!row || row->extension != ".vkp") return;
    AM_Presets::writeMetaBlock(row->folder / (row->name + row->extension),
                               db->impl().readPresetInfo(presetID), db);
}

void ModulePresetList::writeMetaOfEntries(const std::vector<const PresetListItem*>& entries) {
    AM_Presets::Database* db = database(0);
    if (!db) return;
    for (const PresetListItem* entry : entries) {
        // Null entries are allowed and skipped. The path and ID come from the entry in memory, the
        // meta fields from the database.
        if (!entry || entry->record().extension != ".vkp") continue;
        AM_Presets::writeMetaBlock(entry->path(), db->impl().readPresetInfo(entry->record().presetID), db);
    }
}

// Writes what the database holds at this moment, so callers must finish their database changes
// first. Files it does not know are left untouched.
void ModulePresetList::writeMetaOfFiles(const std::vector<fs::path>& paths) {
    AM_Presets::Database* db = database(0);
    if (!db) return;
    for (const fs::path& path : paths) {
        if (!AM_Presets::isNativePresetFile(path)) continue;
        if (const std::optional<std::int64_t> id = db->impl().findPresetIDForFile(path))
            AM_Presets::writeMetaBlock(path, db->impl().readPresetInfo(*id), db);
    }
}
