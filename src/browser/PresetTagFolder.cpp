// Tag, untagged and double-name folders: counting and listing, tag drops and removing a tag.
#include "browser/PresetTagFolder.h"

#include "browser/ModulePresetList.h"
#include "browser/PresetFolderDrops.h"
#include "browser/PresetFolderModel.h"
#include "browser/PresetFolderQueries.h"
#include "presetdb/AM_ListingQueries.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_PresetFormats.h"
#include "presetdb/AM_TagModel.h"

#include <algorithm>
#include <limits>

namespace fs = std::filesystem;

namespace {

// Both ends go to clearTagRangeOnPaths when presets are dropped on the untagged folder. The upper
// one is the largest signed 32-bit number, so the range takes in the tags from 10000 up that fit
// in 32 bits.
constexpr std::int64_t kFirstCategoryTag = 10000;
constexpr std::int64_t kLastCategoryTag = 2147483647;
// Used for both the count and the list, so both queries must select the presets under the alias p.
// Tags up to 19999 do not matter to it: a preset whose only tag is 19999 still matches, one with
// tag 20000 does not.
const char* const kUntaggedCondition =
    "p.presetID NOT IN (SELECT DISTINCT m.presetID FROM tagMap m WHERE m.tagID > 19999 )";

// Gives the native file check the form of a path filter for countPathsInTree.
bool isNativeTagTarget(const fs::path& p) {
    return AM_Presets::isNativePresetFile(p);
}

// The range of tags a change within the tag's group clears: for a sub-group all sub-groups of its
// parent, for a top group the group itself; none when no group holds the tag.
std::optional<std::pair<std::int64_t, std::int64_t>> changeRange(const AM_Tags::Description& model,
                                                                 std::int64_t tagID) {
    // Sub-groups are searched before top groups, so when a sub-group and its parent both hold the
    // tag, the narrower one decides. The first match wins in both passes.
    const AM_Tags::TagGroup* holder = nullptr;
    for (const auto& g : model.groups)
        if (g->parentID && g->holds(tagID)) {
            holder = g.get();
            break;
        }
    if (!holder) {
        for (const auto& g : model.groups)
            if (!g->parentID && g->holds(tagID)) {
                holder = g.get();
                break;
            }
        if (!holder) return std::nullopt;
        // A top group has no siblings to clear, so its own span is the answer.
        return std::make_pair(holder->minTagID, holder->maxTagID);
    }
    // The parent is looked up by the ID the sub-group names. If no group has that ID, the
    // sub-group's own range is used instead.
    const AM_Tags::TagGroup* parent = nullptr;
    for (const auto& g : model.groups)
        if (g->tagGroupID == *holder->parentID) parent = g.get();
    if (!parent) return std::make_pair(holder->minTagID, holder->maxTagID);
    // Starting from the opposite extremes lets the first sibling with tags set both ends. Siblings
    // 100-109 and 120-129 give 100-129, which also covers the gap 110-119 between them.
    std::int64_t first = std::numeric_limits<std::int64_t>::max();
    std::int64_t last = std::numeric_limits<std::int64_t>::min();
    // Groups without tags keep their empty range out of the span.
    for (const AM_Tags::TagGroup* sibling : AM_Tags::subGroups(model, *parent))
        if (sibling->minTagID <= sibling->maxTagID) {
            first = std::min(first, sibling->minTagID);
            last = std::max(last, sibling->maxTagID);
        }
    // Still reversed only when no sibling had a tag range; the holder's own range is the fallback.
    if (first > last) return std::make_pair(holder->minTagID, holder->maxTagID);
    return std::make_pair(first, last);
}

} // namespace

// ---------------------------------------------------------------- tag folders

PresetTagFolder::PresetTagFolder(std::string name, std::int64_t tagID)
    : PresetFolderWithCountInName(std::move(name)), tagID_(tagID) {}

std::optional<std::string> PresetTagFolder::iconName(bool wanted) const {
    return wanted ? std::optional<std::string>("BrowserIcon-TagsFolder") : std::nullopt;
}

// The filter runs anew on each call, so a tag folder appears as soon as presets are found below
// it. The hidden folders stay in children_, which goes on owning all of them; the result holds
// borrowed pointers.
std::vector<PresetFolder*> PresetTagFolder::children() const {
    std::vector<PresetFolder*> shown;
    for (const auto& c : children_)
        if (c->hasPresetsBelow()) shown.push_back(c.get());
    return shown;
}

// Uses the same tag, junk setting and display root as presetList(), so the count and the rows
// agree. Without an owner the folder is empty.
std::uint32_t PresetTagFolder::presetCount() {
    const ModulePresetList* list = owner();
    if (!list) return 0;
    return countFolderPresets(
        *this, AM_Presets::tagFolderCountQuery(tagID_, list->showJunk(), displayRootDatabasePath(*list)));
}

std::vector<PresetListItem> PresetTagFolder::presetList() {
    const ModulePresetList* list = owner();
    if (!list) return {};
    return listFolderPresets(
        *this, AM_Presets::tagFolderListQuery(tagID_, list->showJunk(), displayRootDatabasePath(*list)));
}

// The count is kept in the folder name, so it has to be marked stale as well as dropping what the
// base class caches.
void PresetTagFolder::resetCache() {
    PresetFolderWithCountInName::resetCache();
    markCountStale();
}

// Decides what a drop would do and leaves that decision in the drag. drop() reads the stored
// effect back instead of working it out again, so this has to run first for a change of tag to
// happen.
PresetDropInfo PresetTagFolder::dropMenu(PresetDrag& drag) {
    PresetDropInfo info;
    const ModulePresetList* list = owner();
    if (!list) return info;
    const std::vector<fs::path> paths = collectDraggedPresetPaths(drag, *list, false);
    AM_Presets::Database* database = list->database(1);
    if (paths.empty() || !database) return info;
    std::size_t tagged = 0;
    for (const fs::path& p : paths) {
        // A file the database does not know has no ID and counts as not yet tagged.
        const std::optional<std::int64_t> id = database->impl().findPresetIDForFile(p);
        if (id && database->impl().hasTag(*id, tagID_)) ++tagged;
    }
    // Nothing is left to add. The text explains why, and storing 0 replaces an effect that another
    // folder may have left in the same drag.
    if (tagged == paths.size()) {
        info.text = paths.size() == 1 ? "Preset has already Tag %1" : "Presets have already Tag %1";
        info.argument = fileName();
        drag.storeEffect(0);
        return info;
    }
    // Counts the presets that would gain the tag: of 5 dragged with 2 tagged already, 3.
    info.count = static_cast<std::int32_t>(paths.size() - tagged);
    std::uint32_t effect = 0;
    // Effect 16 changes the tag and 32 adds it, as the texts below show. Once some of the presets
    // have the tag, only adding is possible. Otherwise the alternate state prefers changing and
    // the normal state adding, each falling back to the other when the drag does not offer the
    // first choice.
    const auto offered = [&](std::uint32_t e) { return drag.offers(e) ? e : 0u; };
    if (tagged > 0)
        effect = offered(32);
    else if (drag.alternate)
        effect = offered(16) ? 16 : offered(32);
    else
        effect = offered(32) ? 32 : offered(16);
    info.effect = static_cast<std::int32_t>(effect);
    drag.storeEffect(effect);
    // With neither effect on offer, the text stays empty.
    if (effect == 16 || effect == 32) {
        info.text = effect == 16 ? "Change Tag To %1" : "Add Tag %1";
        info.argument = fileName();
    }
    return info;
}

// Returns all dragged paths, including presets that had the tag before.
std::vector<std::string> PresetTagFolder::drop(PresetDrag& drag) {
    ModulePresetList* list = owner();
    if (!list) return {};
    const std::vector<fs::path> paths = collectDraggedPresetPaths(drag, *list, false);
    if (paths.empty()) return {};
    AM_Presets::Database* database = list->database(1);
    if (!database) return {};
    // Clearing must come before setting: the range normally includes tagID_ itself, so the other
    // order would take away the new tag. Files unknown to the database are skipped here but still
    // reach setTagOnPaths. When no group holds the tag there is no range, and a change acts like
    // an add.
    if (drag.storedEffect() == 16)
        if (const auto range = changeRange(database->impl().tagModel(), tagID_))
            for (const fs::path& p : paths)
                if (const std::optional<std::int64_t> id = database->impl().findPresetIDForFile(p))
                    database->impl().removeTagsInRange(*id, range->first, range->second);
    if (PresetFolderModel* model = list->folderModel()) model->setTagOnPaths(paths, tagID_);
    return toPathTexts(paths);
}

// Works in stages: first the database, then the files, then the current preset's tag parameter,
// and last the delegates, who thus find the database already up to date.
void PresetTagFolder::removeFromPresets(const std::vector<PresetListItem*>& presets) {
    ModulePresetList* list = owner();
    AM_Presets::Database* database = list ? list->database(1) : nullptr;
    if (!database) return;
    std::vector<PresetListItem*> natives;
    bool current = false;
    for (PresetListItem* entry : presets) {
        // Null entries and presets with another extension keep their tags. The comparison is
        // exact, including case.
        if (!entry || entry->record().extension != ".vkp") continue;
        database->impl().removeTag(entry->record().presetID, tagID_);
        natives.push_back(entry);
        // Once true it stays true, so the parameter is refreshed once however many entries are
        // passed.
        current =
            current || (list->currentPresetID() && *list->currentPresetID() == entry->record().presetID);
    }
    PresetFolderModel* model = list->folderModel();
    if (model) {
        // Written after the loop, when the tag is gone from the database for all collected
        // entries.
        model->writeMetaOfEntries(natives);
        if (current) model->updateTagMetaParameter(tagID_);
    }
    // Iterates over a copy, so a delegate may register or unregister others during tagsChanged
    // without upsetting the loop.
    const std::vector<AM_Presets::DatabaseUpdatesDelegate*> delegates = database->impl().delegates();
    for (AM_Presets::DatabaseUpdatesDelegate* d : delegates)
        d->tagsChanged(database);
}

// ---------------------------------------------------------------- [no Tags]

std::optional<std::string> PresetUntaggedFolder::iconName(bool wanted) const {
    return wanted ? std::optional<std::string>("BrowserIcon-UntaggedFolder") : std::nullopt;
}

// Shares kUntaggedCondition with presetList(), so the two select the same presets.
std::uint32_t PresetUntaggedFolder::presetCount() {
    const ModulePresetList* list = owner();
    if (!list) return 0;
    return countFolderPresets(*this, AM_Presets::folderCountQuery(kUntaggedCondition, list->showJunk(),
                                                                  displayRootDatabasePath(*list)));
}

std::vector<PresetListItem> PresetUntaggedFolder::presetList() {
    const ModulePresetList* list = owner();
    if (!list) return {};
    return listFolderPresets(*this, AM_Presets::folderListQuery(kUntaggedCondition, list->showJunk(),
                                                                displayRootDatabasePath(*list)));
}

void PresetUntaggedFolder::resetCache() {
    PresetFolderWithCountInName::resetCache();
    markCountStale();
}

// Offers removal only if at least one dragged path is a native preset and at least one carries
// category tags.
PresetDropInfo PresetUntaggedFolder::dropMenu(PresetDrag& drag) {
    PresetDropInfo info;
    const ModulePresetList* list = owner();
    if (!list) return info;
    const std::vector<fs::path> paths = collectDraggedPresetPaths(drag, *list, false);
    AM_Presets::Database* database = list->database(0);
    if (paths.empty() || !database || countPathsInTree(*list, paths, isNativeTagTarget) < 1) return info;
    int tagged = 0;
    // The count covers just the presets that lose something: with 4 dragged, one unknown to the
    // database and one without category tags, it is 2.
    for (const fs::path& p : paths)
        if (const std::optional<std::int64_t> id = database->impl().findPresetIDForFile(p))
            if (database->impl().countCategoryTags(*id) > 0) ++tagged;
    if (tagged == 0) return info;
    info.count = tagged;
    // Removal is offered as effect 16 alone; a drag that does not allow it gets 0.
    info.effect = drag.offers(16) ? 16 : 0;
    info.text = "Remove All Tags";
    drag.storeEffect(static_cast<std::uint32_t>(info.effect));
    return info;
}

// Does not consult the stored effect, since this folder has a single action. All dragged paths are
// returned, whether or not they had tags.
std::vector<std::string> PresetUntaggedFolder::drop(PresetDrag& drag) {
    ModulePresetList* list = owner();
    if (!list) return {};
    const std::vector<fs::path> paths = collectDraggedPresetPaths(drag, *list, false);
    if (paths.empty()) return {};
    if (PresetFolderModel* model = list->folderModel())
        model->clearTagRangeOnPaths(paths, kFirstCategoryTag, kLastCategoryTag, true);
    return toPathTexts(paths);
}

// ---------------------------------------------------------------- Duplicate Names

std::optional<std::string> PresetDoubleNameFolder::iconName(bool wanted) const {
    return wanted ? std::optional<std::string>("BrowserIcon-SearchFolder") : std::nullopt;
}

namespace {

// The display root's database path, none for the whole database.
std::optional<std::string> doubleNameRoot(const ModulePresetList& list) {
    // An empty path and a lone slash of either kind all stand for the whole database, so the
    // queries get no path condition.
    const std::string& root = list.displayRootPath();
    if (root.empty() || root == "/" || root == "\\") return std::nullopt;
    return root;
}

} // namespace

std::uint32_t PresetDoubleNameFolder::presetCount() {
    const ModulePresetList* list = owner();
    if (!list) return 0;
    // The inner select finds the doubled names, the outer one counts presets with such a name. The
    // path condition belongs to the inner select alone: a name found twice below the root and once
    // elsewhere counts 3, while one found once below and once elsewhere counts 0.
    std::string sql =
        "SELECT COUNT(p.presetID) FROM presets p WHERE p.name IN (SELECT p.name FROM presets p ";
    // The fragments are joined as plain text, so the blanks at their ends are needed to keep the
    // SQL words apart.
    if (const std::optional<std::string> root = doubleNameRoot(*list))
        sql += "WHERE " + AM_Presets::pathFilterClause(*root, "p.path") + " ";
    sql += "GROUP BY p.name HAVING COUNT(*) > 1);";
    return countFolderPresets(*this, sql);
}

std::vector<PresetListItem> PresetDoubleNameFolder::presetList() {
    const ModulePresetList* list = owner();
    if (!list) return {};
    return listFolderPresets(*this, AM_Presets::doubleNamesListQuery(doubleNameRoot(*list)));
}

// onTagsChanged leaves the count alone in this folder, but a cache reset must still refresh it.
void PresetDoubleNameFolder::resetCache() {
    PresetFolderWithCountInName::resetCache();
    markCountStale();
}
