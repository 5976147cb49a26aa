// Marks and tags of presets, the engine's meta parameters of the current preset, the tag
// inspector switch, importing favourites, consolidating the library, and the file kinds and paths
// the list takes.
#include "browser/AM_PresetListViewMan.h"
#include "browser/ModulePresetList.h"
#include "browser/PresetFileFolder.h"
#include "foundation/AM_Log.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_PresetFormats.h"
#include "presetdb/AM_TagModel.h"
#include "presetfile/AM_FileKind.h"

#include <chrono>
#include <fmt/format.h>
#include <set>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Sent by toggleTagInspector together with the list's name.
constexpr int kTagInspectorToggled = 118;

// Every regular file at or below the paths: a directory gives all its files at any depth.
std::vector<fs::path> filesBelow(const std::vector<fs::path>& paths) {
    std::vector<fs::path> files;
    // Paths that do not exist add nothing. Nothing removes duplicates: a file given by itself and
    // also through its directory is returned twice.
    for (const fs::path& path : paths) {
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            // An iteration error ends the walk of this directory, but the files found so far are
            // kept. Directories without read permission are skipped instead of counting as errors.
            for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec),
                 end;
                 !ec && it != end; it.increment(ec)) {
                // Kept apart from ec, so that one entry whose type cannot be read does not end the
                // walk.
                std::error_code typeError;
                if (it->is_regular_file(typeError)) files.push_back(it->path());
            }
        } else if (fs::is_regular_file(path, ec)) {
            files.push_back(path);
        }
    }
    return files;
}

// The tag's own group, a sub-group before a top-level one.
const AM_Tags::TagGroup* groupOf(const AM_Tags::Description& model, std::int64_t tagID) {
    return AM_Tags::groupOfTag(model, tagID);
}

// The result is borrowed from the model and valid only as long as the model keeps the group; null
// when no group has the ID.
const AM_Tags::TagGroup* groupById(const AM_Tags::Description& model, std::int64_t id) {
    for (const auto& g : model.groups)
        if (g->tagGroupID == id) return g.get();
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- marks

void ModulePresetList::setMark(const std::vector<PresetListItem*>& entries, std::int32_t mark) {
    AM_Presets::Database* db = database(1);
    // Unless scanState() is 6, nothing is written and nothing is broadcast. setMarkOfPaths has no
    // such condition.
    if (!db || db->impl().scanState() != 6) return;
    for (PresetListItem* entry : entries) {
        if (!entry) continue;
        // The mark is stored in the database as a tag ID. The record in memory is changed along
        // with it, so the entry shows the new mark without being read again.
        db->impl().setTagInRange(entry->record().presetID, mark);
        entry->record().mark = mark;
    }
    broadcastTagsChanged();
}

void ModulePresetList::setMarkOfPaths(const std::vector<fs::path>& paths, std::int32_t mark) {
    AM_Presets::Database* db = database(1);
    if (!db) return;
    bool marked = false;
    // Directories are expanded here, unlike in setTagOnPaths and clearTagRangeOnPaths, which take
    // each path as it stands.
    for (const fs::path& file : filesBelow(paths)) {
        const std::optional<std::int64_t> id = db->impl().findPresetIDForFile(file);
        if (!id) continue;
        db->impl().setTagInRange(*id, mark);
        // The search does not stop at the first match, so every loaded entry with this presetID
        // gets the mark.
        for (PresetListItem& entry : entries_)
            if (entry.record().presetID == *id) entry.record().mark = mark;
        marked = true;
    }
    // One broadcast covers the whole batch, and none is sent when no file was known to the
    // database.
    if (marked) broadcastTagsChanged();
}

// ---------------------------------------------------------------- tags

bool ModulePresetList::setPresetTag(std::int64_t presetID, std::int64_t tagID, int mode) {
    // Clears the tags that cannot stand beside the new one, then adds it through addTag, which
    // also explains mode. False means the tag was not set, be it for a missing database, an
    // unknown preset, an extension other than ".vkp" or a refusal by addTag.
    AM_Presets::Database* db = database(1);
    if (!db) return false;
    AM_Presets::Database::Impl& impl = db->impl();
    const std::optional<PresetRecord> row = impl.readPresetListEntry(presetID);
    if (!row || row->extension != ".vkp") return false;
    const AM_Tags::Description& model = impl.tagModel();
    // A tag without a group excludes nothing and goes straight to addTag. As an example of the
    // sub-group rule, take a group with tags 100 to 109: setting 100 clears the range 100 to 109
    // first, while setting 103 removes only 100 and leaves the other members alone.
    if (const AM_Tags::TagGroup* group = groupOf(model, tagID)) {
        // A pair starts at an even ID: setting 7 removes 6, and setting 6 removes 7.
        if (group->mode == 1) {
            // Opposite pairs: an odd tag's partner lies below it, an even tag's above.
            const std::int64_t partner = (tagID % 2 != 0) ? tagID - 1 : tagID + 1;
            if (impl.hasTag(presetID, partner)) impl.removeTag(presetID, partner);
        } else if (group->parentID && model.displaysGroups) {
            // The sub-group's own tag stands for the whole group: it excludes the group's members.
            if (tagID == group->minTagID)
                impl.removeTagsInRange(presetID, group->minTagID, group->maxTagID);
            else if (impl.hasTag(presetID, group->minTagID))
                impl.removeTag(presetID, group->minTagID);
        }
    }
    const bool added = addTag(presetID, tagID, mode);
    // Only mode 2 reports here. setTagOnPaths passes mode 1 and counts the refusals itself, so a
    // batch shows one message box instead of one per preset.
    if (!added && mode == 2 && viewMan_)
        viewMan_->queueMessageBox("Tag could not be set.",
                                  "Preset exceeded maximum number of category tags.");
    return added;
}

// The modes build on each other: 0 changes only the database, 1 also rewrites the preset file, and
// 2 also updates the current preset's meta parameter and broadcasts. When the database refuses the
// tag, none of these follow.
bool ModulePresetList::addTag(std::int64_t presetID, std::int64_t tagID, int mode) {
    AM_Presets::Database* db = database(1);
    if (!db || !db->impl().addTag(presetID, tagID)) return false;
    // Has to follow the database change, because writeMetaToFile reads the preset's fields back
    // from the database.
    if (mode >= 1) writeMetaToFile(presetID);
    if (mode >= 2) {
        // Works on the current preset, whichever presetID was tagged, by writing its tags out
        // again from the database.
        updateTagMetaParameter(tagID);
        broadcastTagsChanged();
    }
    return true;
}

// Returns how many paths were native files known to the database. Refused ones are included: three
// known files with one refusal give 3.
std::size_t ModulePresetList::setTagOnPaths(const std::vector<fs::path>& paths, std::int64_t tagID) {
    AM_Presets::Database* db = database(1);
    if (!db) return 0;
    std::size_t handled = 0, refused = 0;
    bool current = false;
    for (const fs::path& path : paths) {
        if (!AM_Presets::isNativePresetFile(path)) continue;
        const std::optional<std::int64_t> id = db->impl().findPresetIDForFile(path);
        if (!id) continue;
        ++handled;
        // Mode 1 writes each file at once but leaves the parameter update and the broadcast to the
        // end of the batch.
        if (!setPresetTag(*id, tagID, 1)) ++refused;
        // Once the current preset has been seen, the flag stays set for the rest of the loop.
        current = current || (currentPresetID_ && *currentPresetID_ == *id);
    }
    if (current) updateTagMetaParameter(tagID);
    broadcastTagsChanged();
    if (refused > 0 && viewMan_)
        viewMan_->queueMessageBox("Tag could not be set.",
                                  refused == 1 ? "Preset exceeded maximum number of category tags."
                                               : "Some presets exceeded maximum number of category tags.");
    return handled;
}

// Removes the tags from first to last from each known native file and returns how many such files
// there were. Without writeBack only the database changes: files, meta parameters and listeners
// are left to the caller.
std::size_t ModulePresetList::clearTagRangeOnPaths(const std::vector<fs::path>& paths, std::int64_t first,
                                                   std::int64_t last, bool writeBack) {
    AM_Presets::Database* db = database(1);
    if (!db) return 0;
    std::size_t handled = 0;
    bool current = false;
    for (const fs::path& path : paths) {
        if (!AM_Presets::isNativePresetFile(path)) continue;
        const std::optional<std::int64_t> id = db->impl().findPresetIDForFile(path);
        if (!id) continue;
        db->impl().removeTagsInRange(*id, first, last);
        ++handled;
        current = current || (currentPresetID_ && *currentPresetID_ == *id);
    }
    if (!writeBack) return handled;
    // Comes after all removals, since the meta blocks are filled from the database. The paths are
    // looked up a second time there.
    writeMetaOfFiles(paths);
    // The range may touch more than one tag group, so all three tag parameters are rewritten
    // instead of working out which ones changed.
    if (current) {
        writeCategoriesMeta();
        writeFeaturesMeta();
        writeCharacterMeta();
    }
    broadcastTagsChanged();
    return handled;
}

// ---------------------------------------------------------------- meta parameters

void ModulePresetList::updateTagMetaParameter(std::int64_t tagID) {
    // Finds the top-level group of the tag and rewrites the one parameter that belongs to it. Does
    // nothing without a current preset.
    AM_Presets::Database* db = database(0);
    if (!db || !currentPresetID_) return;
    const AM_Tags::Description& model = db->impl().tagModel();
    const AM_Tags::TagGroup* group = groupOf(model, tagID);
    // The names below are those of top-level groups, so a tag in a sub-group of "Categories" has
    // to be traced to its parent first. One step up is taken.
    if (group && group->parentID) group = groupById(model, *group->parentID);
    if (!group) return;
    if (group->name == "Categories")
        writeCategoriesMeta();
    else if (group->name == "Features")
        writeFeaturesMeta();
    else if (group->name == "Character")
        writeCharacterMeta();
}

namespace {

// The names of the preset's tags in the groups, in the groups' order, joined for a meta parameter.
std::string joinedTagNames(const AM_Tags::Description& model, const AM_Presets::PresetMeta& meta,
                           const std::vector<const AM_Tags::TagGroup*>& groups) {
    // The preset's tags are keyed by group ID. A group in which the preset has no tags is missing
    // from the map and adds nothing.
    std::vector<std::int64_t> ids;
    for (const AM_Tags::TagGroup* g : groups) {
        auto it = meta.tags.find(g->tagGroupID);
        if (it != meta.tags.end()) ids.insert(ids.end(), it->second.begin(), it->second.end());
    }
    return AM_Tags::tagNamesText(model, ids);
}

} // namespace

// Collects the tags from the sub-groups of "Categories", whereas the features and character
// writers read a single group directly.
void ModulePresetList::writeCategoriesMeta() {
    AM_Presets::Database* db = database(0);
    if (!db || !currentPresetID_ || !viewMan_) return;
    const AM_Tags::Description& model = db->impl().tagModel();
    const AM_Tags::TagGroup* categories = AM_Tags::findGroup(model, "Categories", AM_Tags::compareBytes);
    const std::optional<std::int32_t> parameter = coreParameter("MetaCat");
    // A tag model without the group, or an engine without the parameter, leaves the old text in
    // place instead of clearing it.
    if (!categories || !parameter) return;
    const AM_Presets::PresetMeta meta = db->impl().readPresetInfo(*currentPresetID_);
    viewMan_->setStringParameter(*parameter,
                                 joinedTagNames(model, meta, AM_Tags::subGroups(model, *categories)));
}

void ModulePresetList::writeFeaturesMeta() {
    AM_Presets::Database* db = database(0);
    if (!db || !currentPresetID_ || !viewMan_) return;
    const AM_Tags::Description& model = db->impl().tagModel();
    const AM_Tags::TagGroup* group = AM_Tags::findGroup(model, "Features", AM_Tags::compareBytes);
    const std::optional<std::int32_t> parameter = coreParameter("MetaF");
    if (!group || !parameter) return;
    // The text is built anew from all the preset's tags in the group, so additions and removals
    // are handled alike.
    viewMan_->setStringParameter(
        *parameter, joinedTagNames(model, db->impl().readPresetInfo(*currentPresetID_), {group}));
}

void ModulePresetList::writeCharacterMeta() {
    AM_Presets::Database* db = database(0);
    if (!db || !currentPresetID_ || !viewMan_) return;
    const AM_Tags::Description& model = db->impl().tagModel();
    const AM_Tags::TagGroup* group = AM_Tags::findGroup(model, "Character", AM_Tags::compareBytes);
    const std::optional<std::int32_t> parameter = coreParameter("MetaCha");
    if (!group || !parameter) return;
    viewMan_->setStringParameter(
        *parameter, joinedTagNames(model, db->impl().readPresetInfo(*currentPresetID_), {group}));
}

// The bank is a field of the preset and not a tag, so no tag model is needed. The methods that
// change author or bank values call this whatever the kind.
void ModulePresetList::writeBankMeta() {
    AM_Presets::Database* db = database(0);
    if (!db || !currentPresetID_ || !viewMan_) return;
    const std::optional<std::int32_t> parameter = coreParameter("MetaB");
    if (!parameter) return;
    viewMan_->setStringParameter(*parameter, db->impl().readPresetInfo(*currentPresetID_).bank);
}

// All or nothing: the IDs are collected first, and if one of the seven parameters is missing, none
// is cleared.
void ModulePresetList::clearMetaParameters() {
    if (!viewMan_) return;
    static const char* const kOrder[] = {"MetaA", "MetaD", "MetaH", "MetaB", "MetaCat", "MetaF", "MetaCha"};
    std::vector<std::int32_t> ids;
    for (const char* name : kOrder) {
        const std::optional<std::int32_t> id = coreParameter(name);
        if (!id) return;
        ids.push_back(*id);
    }
    for (std::int32_t id : ids)
        viewMan_->setStringParameter(id, std::string());
}

// ---------------------------------------------------------------- tag inspector, favourites, consolidation

bool ModulePresetList::showTagInspector() const {
    // A tag model with fewer than two groups hides the inspector whatever the preference says.
    // Without a database the preference alone decides.
    if (AM_Presets::Database* db = database(0); db && db->impl().tagModel().groups.size() < 2) return false;
    return (*prefs_)[PresetBrowserPrefs::kShowTagInspector].value();
}

// Flips what showTagInspector answers, not the stored value. While the tag model has fewer than
// two groups that answer is false, so each call stores true.
void ModulePresetList::toggleTagInspector() {
    (*prefs_)[PresetBrowserPrefs::kShowTagInspector].set(!showTagInspector());
    sendMessage(kTagInspectorToggled, 0, listName_.data());
}

void ModulePresetList::importFavourites(const fs::path& path, bool replace,
                                        std::optional<std::int32_t> sourceMark,
                                        std::optional<std::int32_t> targetMark) {
    AM_Presets::Database* db = database(1);
    if (!db) return;
    // The old marks must go before the import, or the imported ones would be removed with them.
    // With a targetMark only that mark is cleared.
    if (replace) {
        if (targetMark)
            db->removeTagEverywhere(std::vector<std::int64_t>{*targetMark});
        else
            db->removeTagEverywhere();
    }
    // Without a view manager the import runs with default-constructed names.
    const AM_ProductNames names = viewMan_ ? viewMan_->productNames() : AM_ProductNames{};
    const AM_Presets::FavouritesImportResult result = db->impl().importFavourites(
        path, names.maker, names.component, names.product, sourceMark, targetMark);
    // An error is shown but does not end the method: with replace the old marks are already gone,
    // so the listeners have to be told either way.
    if (result.error && viewMan_)
        viewMan_->askQuestion("Error during importing Favourites file", *result.error, {"OK"});
    broadcastTagsChanged();
    broadcastPresetListChanged();
    broadcastFolderContentChanged();
}

// Writes the database's meta fields into the file of each ".vkp" preset in the given folders and
// the folders visited below them. Only the main list does this, and only with a database.
void ModulePresetList::consolidatePresets(const std::vector<PresetFolder*>& folders) {
    if (!isMainList() || folders.empty() || !database(1)) return;
    const auto started = std::chrono::steady_clock::now();
    // Measures from started at each call, so the time in the last message includes the search
    // reported in the first.
    const auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    AM_printMessage("Starting to consolidate presets...");
    // A preset listed in several folders, or reached through overlapping ones, is written only
    // once.
    std::set<std::int64_t> ids;
    for (PresetFolder* folder : folders)
        PresetFolder::forEachFolder(folder, [&](PresetFolder& f) {
            for (const PresetListItem& entry : f.presetList())
                if (entry.record().extension == ".vkp") ids.insert(entry.record().presetID);
        });
    AM_printMessage("%s",
                    fmt::format("Found {} presets to consolidate in {:.6f} seconds.", ids.size(), seconds()));
    for (std::int64_t id : ids)
        writeMetaToFile(id);
    AM_printMessage("%s", fmt::format("Finished consolidating in {:.6f} seconds.", seconds()));
}

// ---------------------------------------------------------------- clipboard kinds and paths

std::vector<int> ModulePresetList::supportedClipboardTypes() const {
    // Kinds other than 0, 2 and 4 throw instead of giving an empty list, so callers must ask only
    // for these.
    switch (kind_) {
    case 0: {
        std::vector<int> kinds{AM_FileKind::Patch};
        for (int k : AM_FileKind::subKinds(AM_FileKind::Patch, true))
            kinds.push_back(k);
        return kinds;
    }
    case 2:
        return {AM_FileKind::ModulePreset};
    case 4:
        return {AM_FileKind::Tuning};
    default:
        throw std::runtime_error("unsupported type");
    }
}

// Without a root folder nothing counts. A path given twice is counted twice.
std::size_t ModulePresetList::countPathsInTree(const std::vector<fs::path>& paths,
                                               const std::function<bool(const fs::path&)>& filter) const {
    if (!rootFolder_) return 0;
    std::size_t count = 0;
    for (const fs::path& path : paths) {
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            // A directory counts when the tree holds that very folder, and the filter is not
            // asked. Any other path must pass the filter, if there is one, and have its parent
            // folder in the tree; the file itself need not be listed or even exist.
            if (rootFolder_->findFileFolder(path)) ++count;
        } else if ((!filter || filter(path)) && rootFolder_->findFileFolder(path.parent_path())) {
            ++count;
        }
    }
    return count;
}

bool ModulePresetList::isPathInTree(const std::optional<fs::path>& path,
                                    const std::function<bool(const fs::path&)>& filter) const {
    // An absent path is never in the tree.
    return path && countPathsInTree({*path}, filter) > 0;
}
