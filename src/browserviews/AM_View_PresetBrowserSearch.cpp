// The browser's current search: made from the search field's text and the tag filter's choice,
// taken over from a selected search folder, and given up again.
#include "browserviews/AM_View_PresetBrowser.h"

#include "browser/ModulePresetList.h"
#include "browser/PresetFolder.h"
#include "browser/PresetSearchFolder.h"
#include "browserviews/AM_View_TagFilter.h"
#include "gui/AM_AGG_ViewMan.h"
#include "layout/AM_LayoutStack.h"
#include "presetdb/AM_DatabaseSearchLists.h"
#include "presetdb/AM_ListingQueries.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_SearchItem.h"

#include <ctime>

namespace {

// Raises the browser's guard against its own notifications for one scope.
class PresetBrowserBusy {
public:
    // The count, not a flag, lets guarded scopes nest: two open guards make the depth 2, and the
    // browser counts as busy until the outer one has brought it back to 0. The destructor lowers
    // it on an early return too, so createSearch can leave anywhere.
    explicit PresetBrowserBusy(int32_t& depth) : depth(depth) { ++depth; }
    ~PresetBrowserBusy() { --depth; }
    PresetBrowserBusy(const PresetBrowserBusy&) = delete;
    PresetBrowserBusy& operator=(const PresetBrowserBusy&) = delete;

private:
    // A reference to the browser's own counter, so the guard must not outlive the browser.
    int32_t& depth;
};

// The tag group the filter should show for a search: the group named by the first whole-group
// choice, else the group holding the first included tag (sub-groups before top-level groups).
const AM_Tags::TagGroup* presetBrowserGroupToShow(const AM_Tags::Description& model,
                                                  const std::vector<std::int64_t>& included,
                                                  const std::vector<std::int64_t>& allInGroup) {
    // A whole-group choice decides alone. If the first ID in allInGroup matches no group of the
    // model, the result is null and the included tags are not consulted.
    if (!allInGroup.empty()) {
        for (const auto& group : model.groups)
            if (group->tagGroupID == allInGroup.front()) return group.get();
        return nullptr;
    }
    if (included.empty()) return nullptr;
    const std::int64_t tag = included.front();
    // Two passes rather than one, because the order of model.groups must not decide: a tag held by
    // both a top-level group and a sub-group yields the sub-group even when the top-level group is
    // listed first.
    for (const auto& group : model.groups)
        if (group->parentID && group->holds(tag)) return group.get();
    for (const auto& group : model.groups)
        if (!group->parentID && group->holds(tag)) return group.get();
    return nullptr;
}

// The field shows a restricted search as its text followed by "@" and the folder pattern; the
// search language has no such token, so an edited text hands the pattern back as words. The
// folder stays with the search: the token is taken out before the text is parsed.
std::string presetBrowserWithoutPathToken(const std::string& text, const std::string& searchPath) {
    if (searchPath.empty()) return text;
    const std::string token = "@" + searchPath;
    // Only the first occurrence of the token is taken out. With the path "/Bass", the text "warm
    // @/Bass pad" becomes "warm " plus " pad"; the two blanks that now meet are reduced to one
    // further down, which gives "warm pad".
    const std::size_t at = text.find(token);
    if (at == std::string::npos) return text;
    std::string out = text.substr(0, at) + text.substr(at + token.size());
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // A token at either end of the text leaves a blank there, so "pad @/Bass" must lose its
    // trailing blank to become "pad". The empty test covers a text that held nothing but the
    // token.
    while (!out.empty() && blank(out.front()))
        out.erase(out.begin());
    while (!out.empty() && blank(out.back()))
        out.pop_back();
    const std::size_t doubled = out.find("  ");
    if (doubled != std::string::npos) out.erase(doubled, 1);
    return out;
}

} // namespace

// Gives the folder pattern a new search is restricted to. An empty result means no restriction:
// there is no list, the display root is empty or "/", or it is the root folder itself.
std::string AM_View_PresetBrowser::searchFolderPath() const {
    ModulePresetList* list = findList();
    if (!list) return {};
    const std::string& path = list->displayRootPath();
    if (path.empty() || path == "/") return {};
    PresetFolder* root = list->rootFolder();
    // The root can be named in two ways, by its own tree path or by a path that findByPath
    // resolves to the root, and both mean that the whole list is shown.
    if (root && (path == root->treePath() || root->findByPath(path, false) == root)) return {};
    // The folder and what lies below it, never a sibling that merely starts with its name; the
    // pattern's metacharacters in folder names are taken literally.
    return AM_Presets::folderSearchPath(path);
}

// Makes a new search item, files it in the history and makes it the browser's current search, then
// selects the folder in the list that stands for it. Without a list or search lists it returns
// early, and the search held before stays current.
void AM_View_PresetBrowser::createSearch(const std::string& text, const std::vector<std::int64_t>& included,
                                         const std::vector<std::int64_t>& allInGroup,
                                         const std::string& folderRestriction) {
    // Must be up before selectFolder below. While the depth is above 0, clearSearch returns at
    // once, so a takeFolderSearch reached from that selection cannot drop the item just made.
    PresetBrowserBusy busy(searchBusy);
    ModulePresetList* list = findList();
    AM_Presets::Database* db = usableDatabase();
    AM_Presets::DatabaseSearchLists* lists = db ? db->impl().searchLists() : nullptr;
    if (!list || !lists) return;
    auto item = AM_Presets::SearchItem::makeShared();
    item->ID = lists->history.nextFreeID();
    item->created = static_cast<std::int64_t>(std::time(nullptr));
    item->setSearch(text, included, allInGroup, db->impl().tagModel());
    item->searchPath = folderRestriction;
    // An item the history refuses never becomes current; the browser keeps the search it had.
    if (!lists->history.add(item)) return;
    // Set before the folder is selected, so that takeFolderSearch finds its folder's item equal to
    // the current one and leaves it alone.
    searchItem = item;
    PresetFolder* root = list->rootFolder();
    // The folder is recognised by the identity of its shared item, not by text or ID, so an older
    // search with the same text is not picked. If no folder carries the item, the selection stays
    // as it is and the search is still current.
    PresetFolder* found = root ? root->findDescendant([&item](const PresetFolder& f) {
        const auto* folder = dynamic_cast<const PresetSearchItemFolder*>(&f);
        return folder && folder->searchItem() == item;
    })
                               : nullptr;
    if (found) list->selectFolder(found, true);
}

void AM_View_PresetBrowser::showTagsInFilter(const std::vector<std::int64_t>& included,
                                             const std::vector<std::int64_t>& allInGroup) {
    AM_View_TagFilter* filter = tagFilter();
    if (!filter) return;
    filter->includedTags = included;
    filter->allInGroup = allInGroup;
    filter->applySelection();
    if (AM_Layout::Stack* content = filter->contentStack()) AM_Layout::Base::invalidateLayout(content);
    filter->invalidate();
}

void AM_View_PresetBrowser::clearSearch() {
    if (searchBusy > 0) return;
    // The history keeps a search for something; one for nothing leaves it with the browser's hold.
    if (searchItem)
        if (AM_Presets::Database* db = usableDatabase())
            if (AM_Presets::DatabaseSearchLists* lists = db->impl().searchLists())
                lists->history.release(searchItem);
    searchItem.reset();
    if (AM_View_TagFilter* filter = tagFilter()) {
        // The focus goes before showTagsInFilter, whose applySelection call then already works
        // without a focused group.
        filter->focusedGroup.reset();
        showTagsInFilter({}, {});
    }
    if (AM_View_TextInput* field = searchField()) field->clearText();
}

// Takes over the search of the folder now selected in the named list. The old search is given up
// first, so selecting an ordinary folder, or a call for another list, ends it as well.
void AM_View_PresetBrowser::takeFolderSearch(const char* name) {
    clearSearch();
    ModulePresetList* list = findList();
    if (!list || !name || list->moduleName() != name) return;
    const auto* folder = dynamic_cast<const PresetSearchItemFolder*>(list->selectedFolder());
    // After an effective clearSearch the current item is null, so the last test matters when
    // clearSearch was held back by the guard: the folder is then the one createSearch has just
    // selected, and there is nothing to take over.
    if (!folder || !folder->searchItem() || folder->searchItem() == searchItem) return;
    // A copy of the shared pointer keeps the item alive through the host message and the filter
    // update, whatever happens to the folder meanwhile.
    const std::shared_ptr<AM_Presets::SearchItem> item = folder->searchItem();
    if (tagFilter() && (!item->tagsIncluded.empty() || !item->allInGroup.empty())) {
        if (const auto& db = list->sharedDatabase()) {
            const AM_Tags::TagGroup* group =
                presetBrowserGroupToShow(db->impl().tagModel(), item->tagsIncluded, item->allInGroup);
            if (group && group->parentID)
                sendToHost(0, kMsgFocusTagGroup, static_cast<int32_t>(group->tagGroupID),
                           const_cast<char*>(list->moduleName().c_str()));
        }
        showTagsInFilter(item->tagsIncluded, item->allInGroup);
    }
    searchItem = item;
    // Marks the item as borrowed from the folder. The next edit of text or tags clears the mark
    // and makes a new search, so the stored one keeps its content.
    itemFromFolder = 1;
    updateSearchText();
}

void AM_View_PresetBrowser::updateSearchText() {
    AM_View_TextInput* field = searchField();
    ModulePresetList* list = findList();
    if (!field || !searchItem || !list || !list->sharedDatabase()) return;
    const std::string shown =
        searchItem->toDisplayString(list->sharedDatabase()->impl().tagModel(), searchMode == 0);
    field->setText(shown.c_str());
}

void AM_View_PresetBrowser::textEntered(AM_View_TextInput& field, const char* text, bool accepted) {
    searchTextEntered(field, text ? text : "", !accepted);
}

// Searches while the user types, by comparing the manager's edit text with the text seen on the
// previous call. When the field is not the one being edited, the remembered text is cleared, so
// the next edit starts afresh.
void AM_View_PresetBrowser::followSearchTyping() {
    AM_View_TextInput* field = searchField();
    auto* manager = dynamic_cast<AM_AGG_ViewMan*>(viewMan);
    if (!field || !manager || !manager->isTextInputActive() || manager->getTextInputControl() != field) {
        typedSearch.clear();
        return;
    }
    const std::string typed = manager->getEditText();
    if (typed == typedSearch) return;
    // The first look only notes what the field opened with; a change after it searches.
    const bool opened = typedSearch.empty() && typed == field->getText();
    typedSearch = typed;
    if (!opened) searchTextEntered(*field, typed, false);
}

// There are three cases: no current search makes one, a search borrowed from a folder is replaced
// by a new one, and the browser's own search is changed in place and filed again with update.
void AM_View_PresetBrowser::searchTextEntered(AM_View_TextInput& input, const std::string& typed,
                                              bool cancelled) {
    if (&input != searchField()) return;
    const std::string text =
        searchItem ? presetBrowserWithoutPathToken(typed, searchItem->searchPath) : typed;
    AM_View_TagFilter* filter = tagFilter();
    static const std::vector<std::int64_t> kNone;
    if (!searchItem) {
        if (cancelled && (!filter || filter->includedTags.empty() || filter->allInGroup.empty())) return;
        createSearch(text, filter ? filter->includedTags : kNone, filter ? filter->allInGroup : kNone,
                     searchFolderPath());
    } else if (itemFromFolder) {
        itemFromFolder = 0;
        // With searchMode 0 the filter's tags are left out, and setSearch gets two empty lists
        // beside the text.
        const bool withTags = filter && searchMode;
        createSearch(text, withTags ? filter->includedTags : kNone, withTags ? filter->allInGroup : kNone,
                     searchFolderPath());
    } else if (AM_Presets::Database* db = usableDatabase()) {
        if (AM_Presets::DatabaseSearchLists* lists = db->impl().searchLists()) {
            const bool withTags = filter && searchMode;
            // A new text keeps the folder the search was restricted to.
            const std::string path = searchItem->searchPath;
            searchItem->setSearch(text, withTags ? filter->includedTags : kNone,
                                  withTags ? filter->allInGroup : kNone, db->impl().tagModel());
            searchItem->searchPath = path;
            lists->history.update(searchItem);
        }
        if (ModulePresetList* list = findList()) list->refreshList(true);
    }
    updateSearchText();
    // The filter is set from the item's tags after the search was made or changed, so it shows
    // what the search holds, even where searchMode 0 left the filter's former choice out.
    if (filter && searchItem) showTagsInFilter(searchItem->tagsIncluded, searchItem->allInGroup);
}

void AM_View_PresetBrowser::tagFilterChanged(const std::vector<std::int64_t>& included,
                                             const std::vector<std::int64_t>& allInGroup) {
    if (!searchItem) {
        createSearch("", included, allInGroup, searchFolderPath());
        return;
    }
    if (itemFromFolder) {
        itemFromFolder = 0;
        // Copied because createSearch replaces searchItem, which may free the old item while its
        // text is still being referred to.
        const std::string text = searchItem->searchString;
        createSearch(text, included, allInGroup, searchFolderPath());
        return;
    }
    // The browser's own search takes the new tags directly; its text and folder restriction stay.
    // The history is updated before the list is refreshed.
    searchItem->tagsIncluded = included;
    searchItem->allInGroup = allInGroup;
    if (AM_Presets::Database* db = usableDatabase()) {
        if (AM_Presets::DatabaseSearchLists* lists = db->impl().searchLists())
            lists->history.update(searchItem);
        if (ModulePresetList* list = findList()) list->refreshList(true);
    }
}
