// The inspector's tag editing: the context menu of the tag buttons and tag-group headers, removing
// and setting tags, writing a group's names back into the engine, and the search from the tags.
#include "browserviews/AM_View_PresetInspector.h"

#include "browser/ModulePresetList.h"
#include "browser/PresetSearchFolder.h"
#include "controls/AM_View_Header.h"
#include "gui/AM_ViewMan.h"
#include "presetdb/AM_DatabaseSearchLists.h"
#include "presetdb/AM_ListingQueries.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_PresetMeta.h"
#include "presetdb/AM_SearchItem.h"
#include "presetdb/AM_TagModel.h"

#include <boost/any.hpp>

#include <algorithm>
#include <ctime>

namespace {

// The pointer form of any_cast returns null for another type where the reference form would throw.
// A missing key and a value of the wrong type therefore both end as an empty result.
std::optional<std::int64_t> inspectorUserId(const AM_UserDataMixIn& holder, const char* key) {
    const boost::any* value = holder.findUserData(key);
    if (!value) return std::nullopt;
    if (const auto* id = boost::any_cast<std::int64_t>(value)) return *id;
    return std::nullopt;
}

// Searches top-level groups and subgroups alike. The model owns the group returned, so the pointer
// is good only as long as the model keeps it.
const AM_Tags::TagGroup* inspectorGroupWithId(const AM_Tags::Description& model, std::int64_t groupID) {
    for (const auto& g : model.groups)
        if (g->tagGroupID == groupID) return g.get();
    return nullptr;
}

// What a context click was on: a tag (with its name) or a tag-group header.
struct InspectorMenuTarget {
    // The value -1 stands for "no ID", the same value buildTagMenu() falls back to when a control
    // carries none.
    bool isTag = false;
    std::int64_t tagID = -1;
    std::int64_t groupID = -1;
    std::string tagName;
};

} // namespace

// A tag button is a sender requestMenu() knows, so the click counts as handled even when no menu
// could be built.
std::pair<bool, bool> AM_View_PresetInspector::contextClick(AM_StateButton::Control& button,
                                                            const AM_Point& at, uint32_t modifiers) {
    const bool handled = requestMenu(&button, at.x, at.y, modifiers);
    return {handled, handled};
}

// The result tells whether the sender is one of the inspector's tag controls, not whether a menu
// opened. A click on a tag header with no preset loaded is thus still used up.
bool AM_View_PresetInspector::requestMenu(AM_ViewControl* sender, float x, float y, uint32_t flags) {
    // The test for a null sender matters: header pointers are null while their sections do not
    // exist, and a null sender would compare equal to them.
    const bool known =
        dynamic_cast<AM_StateButton::Control*>(sender) ||
        (sender && (sender == categoriesHeader || sender == featuresHeader || sender == characterHeader));
    if (!known) return false;
    std::optional<AM_Menu::Menu> menu = buildTagMenu(sender);
    // Just the flag with value 4 is passed on: flags of 6 become 4, and flags of 3 become 0.
    if (menu)
        if (auto* manager = dynamic_cast<AM_ViewMan*>(viewMan))
            manager->openMenu(x, y, flags & 4u ? 4u : 0u, std::move(*menu));
    return true;
}

// Puts the menu together from the top: removal of the clicked tag, the search entry, then the tags
// of the group. An empty result means no menu at all, while an unknown group still gives the menu
// with its first entries.
std::optional<AM_Menu::Menu> AM_View_PresetInspector::buildTagMenu(AM_ViewControl* sender) {
    InspectorMenuTarget target;
    if (auto* button = dynamic_cast<AM_StateButton::Control*>(sender)) {
        target.isTag = true;
        target.tagID = inspectorUserId(*button, "TagID").value_or(-1);
        target.groupID = inspectorUserId(*button, "TagGroupID").value_or(-1);
        target.tagName = button->getText();
    } else if (sender &&
               (sender == categoriesHeader || sender == featuresHeader || sender == characterHeader)) {
        target.groupID = inspectorUserId(*static_cast<AM_View_Header*>(sender), "TagGroupID").value_or(-1);
    } else {
        return std::nullopt;
    }
    ModulePresetList* list = findList();
    if (!list || !list->currentPresetID() || !list->sharedDatabase()) return std::nullopt;
    // While the database is not ready the entries are shown but disabled.
    const bool ready = list->database(1) != nullptr;
    AM_Menu::Menu menu;
    if (target.isTag) {
        const std::int64_t tagID = target.tagID;
        // The action may run long after this function has returned, so it captures copies and not
        // the local target. The inspector may be gone by then, which is why *owner is tested at
        // the time of the click.
        menu.addAction("Remove Tag '" + target.tagName + "'", nullptr,
                       [owner = menuTarget, tagID] {
                           if (*owner) (*owner)->removeTag(tagID);
                       })
            ->setEnabled(ready);
        menu.addSeparator();
    }
    menu.addAction("Create Search from Tags", nullptr,
                   [owner = menuTarget] {
                       if (*owner) (*owner)->createSearchFromTags();
                   })
        ->setEnabled(ready);
    menu.addSeparator();

    // The check marks and counts come from the database record, not from the engine parameters
    // that the shown values are read from.
    std::optional<AM_Presets::PresetMeta> record;
    if (AM_Presets::Database* db = readableDatabase(list))
        record = db->impl().readPresetInfo(*list->currentPresetID());
    const AM_Tags::Description& model = list->sharedDatabase()->impl().tagModel();
    const AM_Tags::TagGroup* group = inspectorGroupWithId(model, target.groupID);
    if (!group) return menu;
    const std::vector<const AM_Tags::TagGroup*> subs = AM_Tags::subGroups(model, *group);
    const AM_Presets::PresetMeta* shown = record ? &*record : nullptr;
    // A group without subgroups lists its own tags. With subgroups the tags go either into one
    // submenu for each, or into one flat list under their alternative names.
    if (subs.empty()) {
        addTagItems(menu, *group, shown, ready, false);
    } else if (model.displaysGroups) {
        for (const AM_Tags::TagGroup* sub : subs) {
            // The number in the title is how many tags of the subgroup the preset holds, for
            // example "Keys (2)". Without a record or an entry it is 0.
            std::size_t count = 0;
            if (record)
                if (auto it = record->tags.find(sub->tagGroupID); it != record->tags.end())
                    count = it->second.size();
            const std::string title = sub->name + " (" + std::to_string(count) + ")";
            addTagItems(*menu.addSubMenu(title.c_str()), *sub, shown, ready, false);
        }
    } else {
        for (const AM_Tags::TagGroup* sub : subs)
            addTagItems(menu, *sub, shown, ready, true);
    }
    return menu;
}

// Adds one checkable item for each tag of the group. A null record, or one without this group,
// leaves all of them unchecked.
void AM_View_PresetInspector::addTagItems(AM_Menu::Menu& menu, const AM_Tags::TagGroup& group,
                                          const AM_Presets::PresetMeta* record, bool enabled,
                                          bool byAlternative) {
    const std::vector<std::int64_t>* held = nullptr;
    if (record)
        if (auto it = record->tags.find(group.tagGroupID); it != record->tags.end()) held = &it->second;
    for (const AM_Tags::Tag& tag : group.tags) {
        // A tag without alternatives keeps its own name, so the flat list has no untitled item.
        const std::string& title =
            byAlternative && !tag.alternatives.empty() ? tag.alternatives.front() : tag.name;
        const bool checked = held && std::find(held->begin(), held->end(), tag.tagID) != held->end();
        const std::int64_t tagID = tag.tagID;
        // The mark is captured when the menu is built, so a click does the opposite of what the
        // user saw: a checked tag is removed, an unchecked one added.
        AM_Menu::Action* action = menu.addAction(title, nullptr, [owner = menuTarget, tagID, checked] {
            if (!*owner) return;
            if (checked)
                (*owner)->removeTag(tagID);
            else
                (*owner)->addTag(tagID);
        });
        action->flags |= AM_Menu::kCheckable | (checked ? AM_Menu::kChecked : 0u);
        // Without a record the marks tell nothing about the preset, so the items are disabled too.
        action->setEnabled(enabled && record);
    }
}

// ---------------------------------------------------------------- the edits

void AM_View_PresetInspector::removeTag(std::int64_t tagID) {
    // Changes the database first, then the preset file and the parameter, and tells others last,
    // so that they hear of a finished edit.
    ModulePresetList* list = findList();
    if (!list || !list->currentPresetID()) return;
    // Tags change only while the database is ready.
    AM_Presets::Database* db = list->database(1);
    if (!db) return;
    const std::int64_t presetID = *list->currentPresetID();
    refreshSuspended = true;
    db->impl().removeTag(presetID, tagID);
    list->writeMetaToFile(presetID);
    list->updateTagMetaParameter(tagID);
    list->broadcastTagsChanged();
    refreshSuspended = false;
    // The refresh held back above is only noted here, together with the tag, and not run inside
    // the edit.
    refreshPending = true;
    tagToSync = tagID;
}

// Hands the whole change to the list in one call, with the same suspend and pending steps as
// removeTag().
void AM_View_PresetInspector::addTag(std::int64_t tagID) {
    ModulePresetList* list = findList();
    if (!list || !list->currentPresetID()) return;
    refreshSuspended = true;
    list->setPresetTag(*list->currentPresetID(), tagID, 2);
    refreshSuspended = false;
    refreshPending = true;
    tagToSync = tagID;
}

// Writes the names of a whole group into the engine parameter, not just the one tag. Subgroups are
// searched before top-level groups, so a tag held by both kinds counts as a category.
void AM_View_PresetInspector::syncTagParameter(std::int64_t tagID) {
    ModulePresetList* list = findList();
    if (!list || !list->sharedDatabase()) return;
    AM_Presets::Database* db = readableDatabase(list);
    const AM_Tags::Description& model = list->sharedDatabase()->impl().tagModel();
    const AM_Tags::TagGroup* group = nullptr;
    for (const auto& g : model.groups)
        if (g->parentID && g->holds(tagID)) {
            group = g.get();
            break;
        }
    if (!group)
        for (const auto& g : model.groups)
            if (!g->parentID && g->holds(tagID)) {
                group = g.get();
                break;
            }
    if (!group) return;
    // Stays empty when the preset has no tags left, and the text is still sent, so removing the
    // last tag also reaches the engine.
    std::vector<std::int64_t> ids;
    if (db && list->currentPresetID()) {
        const AM_Presets::PresetMeta record = db->impl().readPresetInfo(*list->currentPresetID());
        const auto append = [&](const AM_Tags::TagGroup& g) {
            if (auto it = record.tags.find(g.tagGroupID); it != record.tags.end())
                ids.insert(ids.end(), it->second.begin(), it->second.end());
        };
        // One parameter holds the categories of all sibling subgroups. Writing only the changed
        // one would lose the rest: if groups 30 and 31 share a parent, a change in 31 must keep
        // the names from 30.
        if (group->parentID) {
            for (const auto& g : model.groups)
                if (g->parentID == group->parentID) append(*g);
        } else {
            append(*group);
        }
    }
    const std::string text = AM_Tags::tagNamesText(model, ids);
    // A subgroup's tag goes to the category port whatever the group is called. Among top-level
    // groups only "Features" is recognised by name; any other one uses the character port.
    const int port = group->parentID ? kCategory : group->name == "Features" ? kFeatures : kCharacter;
    // A text port: the whole text goes to the parameter, then the port stores it (and schedules the
    // refresh); the numeric path would read four bytes of a shorter text.
    sendPortValue(port, text.c_str());
    setPortValue(port, text.c_str());
}

// An empty result means that the search gets no path of its own, and createSearchFromTags() then
// leaves the item's path untouched. An empty display root gives "*" instead.
std::string AM_View_PresetInspector::searchPathForDisplayRoot() const {
    ModulePresetList* list = findList();
    if (!list) return {};
    const std::string& path = list->displayRootPath();
    if (path.empty()) return "*";
    PresetFolder* root = list->rootFolder();
    // When the display root is the tree's own root there is no narrower folder to search in, so no
    // path is returned. The lookup below catches a path that is written differently but leads to
    // the same root.
    if (!root || sameTreePath(path, root->treePath())) return {};
    if (root->findByPath(path, false) == root) return {};
    // The folder and everything below it, never a sibling that merely starts with its name.
    return AM_Presets::folderSearchPath(path);
}

// Turns the tags of the current preset into a new entry of the search history and selects the
// folder that belongs to it.
void AM_View_PresetInspector::createSearchFromTags() {
    ModulePresetList* list = findList();
    if (!list || !list->currentPresetID()) return;
    AM_Presets::Database* db = readableDatabase(list);
    if (!db) return;
    AM_Presets::Database::Impl& impl = db->impl();
    const AM_Tags::Description& model = impl.tagModel();
    const AM_Presets::PresetMeta record = impl.readPresetInfo(*list->currentPresetID());
    // The tags of all groups go into one flat list of included tags; the search is made with an
    // empty text.
    std::vector<std::int64_t> included;
    for (const auto& [groupID, ids] : record.tags)
        included.insert(included.end(), ids.begin(), ids.end());
    // The test protects begin(), which may not be dereferenced on an empty map. Only the first
    // group is looked at, and the host is told to focus it only if it is a subgroup.
    if (!record.tags.empty()) {
        const AM_Tags::TagGroup* first = inspectorGroupWithId(model, record.tags.begin()->first);
        if (first && first->parentID)
            sendToHost(0, kMsgFocusTagGroup, static_cast<int32_t>(first->tagGroupID),
                       const_cast<char*>(list->moduleName().c_str()));
    }
    const std::string searchPath = searchPathForDisplayRoot();
    AM_Presets::SearchItemPtr item;
    if (AM_Presets::DatabaseSearchLists* lists = impl.searchLists()) {
        auto made = AM_Presets::SearchItem::makeShared();
        made->ID = lists->history.nextFreeID();
        made->created = static_cast<std::int64_t>(std::time(nullptr));
        made->setSearch("", included, {}, model);
        if (!searchPath.empty()) made->searchPath = searchPath;
        // The item counts only if the history accepted it; otherwise it stays null and no folder
        // is looked for.
        if (lists->history.add(made)) item = made;
    }
    // The folder is matched by the identity of the item, so an older search with the same tags is
    // not taken for the new one. The first match is kept.
    PresetFolder* found = nullptr;
    if (item)
        PresetFolder::forEachFolder(list->rootFolder(), [&](PresetFolder& f) {
            auto* searchFolder = dynamic_cast<PresetSearchItemFolder*>(&f);
            if (!found && searchFolder && searchFolder->searchItem() == item) found = &f;
        });
    // Also called with null, when no item was added or no folder carries it.
    list->selectFolder(found, true);
}
