// The search lists changed: the search folders rebuild and the selection finds its search again.
#include "browser/ModulePresetList.h"
#include "browser/PresetSearchFolder.h"
#include "presetdb/AM_SearchItem.h"
#include "presetdb/AM_SearchList.h"

// Carries the selected search across the rebuild as values, not as folder pointers. Name, ID,
// parent path and the ID of an equal search are copied before onSearchesChanged runs. Afterwards
// the parent is found by its path and its children are tried in turn: same ID and name, then the
// equal search, then "Local". If no search item folder was selected, nothing is selected again
// here.
void ModulePresetList::searchesChanged(AM_Presets::Database*) {
    // The search folders are made anew: remember the selected one by its search.
    std::optional<std::string> name;
    std::int64_t itemID = 0;
    std::string parentPath;
    std::optional<std::int64_t> equalID;
    if (auto* selected = dynamic_cast<PresetSearchItemFolder*>(selectedFolder())) {
        name = selected->nameRef();
        itemID = selected->searchItem()->ID;
        if (PresetSearchFolder* parent = selected->searchFolder()) {
            parentPath = parent->treePath();
            if (parent->searchList())
                for (const AM_Presets::SearchItemPtr& other : parent->searchList()->items)
                    if (other->ID != itemID && !other->empty() && *other == *selected->searchItem()) {
                        // The first other search with equal, non-empty content takes over if the
                        // selected one is not found again.
                        equalID = other->ID;
                        break;
                    }
        }
    }
    countState_ = 1;
    onEveryFolder([](PresetFolder& f) { f.onSearchesChanged(); });
    sendMessage(PresetListMessage::kSearchesChanged, 0, typeName_.data());
    if (!name) return;
    PresetFolder* parent =
        parentPath.empty() || !rootFolder_ ? nullptr : rootFolder_->findByPath(parentPath, false);
    const auto childWithID = [&](std::int64_t id, const std::string* wantedName) -> PresetFolder* {
        if (!parent) return nullptr;
        for (PresetFolder* child : parent->children()) {
            auto* item = dynamic_cast<PresetSearchItemFolder*>(child);
            if (item && item->searchItem()->ID == id && (!wantedName || item->nameRef() == *wantedName))
                return item;
        }
        return nullptr;
    };
    // The name must match too, so a search that kept its ID but got a new name fails here, and
    // equalID is then tried by ID alone.
    PresetFolder* next = childWithID(itemID, &*name);
    if (!next && equalID) next = childWithID(*equalID, nullptr);
    if (!next) next = fileFolderNamed("Local");
    selectFolder(next, true);
}
