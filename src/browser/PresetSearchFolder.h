// The folders of the database's two search lists: one per list (the search history, the saved
// searches), with one child per stored search that lists the presets the search finds below the
// display root.
#pragma once

#include "browser/PresetFolder.h"

#include <memory>
#include <string>
#include <vector>

namespace AM_Presets {
class ActionMenu;
class SearchList;
struct SearchItem;
} // namespace AM_Presets

class PresetSearchFolder final : public PresetFolder {
public:
    // listKind 1 the search history, 0 the saved searches; a null list shows no searches.
    PresetSearchFolder(std::string name, std::shared_ptr<AM_Presets::SearchList> searchList, int listKind);

    const std::shared_ptr<AM_Presets::SearchList>& searchList() const { return searchList_; }
    int listKind() const { return listKind_; }

    std::optional<std::string> iconName(bool wanted) const override;
    std::uint32_t presetCount() override;
    bool hasPresetsBelow() override;
    void onDatabaseReady() override { rebuildItems(); }
    void onSearchesChanged() override { rebuildItems(); }
    // True for the history (it has "Clear"); adds the list's entries when a menu is given.
    bool addContextMenuItems(AM_Presets::ActionMenu* menu);
    const std::vector<std::string>& contextCommands() const override;
    void runCommand(const std::string& label, const std::vector<std::string>& arguments) override;
    std::string typeName() const override { return "Search"; }

    // One child per search of the list, in the list's order.
    void rebuildItems();

private:
    std::shared_ptr<AM_Presets::SearchList> searchList_;
    int listKind_;
};

class PresetSearchItemFolder final : public PresetFolderWithCountInName {
public:
    explicit PresetSearchItemFolder(std::shared_ptr<AM_Presets::SearchItem> searchItem);

    const std::shared_ptr<AM_Presets::SearchItem>& searchItem() const { return searchItem_; }
    const std::string& searchText() const { return searchText_; }
    PresetSearchFolder* searchFolder() const;

    std::optional<std::string> iconName(bool wanted) const override;
    bool canRename() const override;
    std::uint32_t presetCount() override;
    std::vector<PresetListItem> presetList() override;
    bool isSearchResult() const override { return true; }
    void resetCache() override;
    void onDatabaseReady() override { refreshText(); }
    void onTagsChanged(bool) override { refreshText(); }
    void onMetaChanged(int) override { refreshText(); }
    void onDisplayRootChanged() override { refreshText(); }
    void onFolderContentChanged() override { refreshText(); }
    void onSearchItemChanged() override { refreshText(); }
    bool hasPresetsBelow() override { return true; }
    void rename(const std::string& newName) override;
    bool addContextMenuItems(AM_Presets::ActionMenu* menu);
    const std::vector<std::string>& contextCommands() const override;
    void runCommand(const std::string& label, const std::vector<std::string>& arguments) override;
    const std::string& fileName() const override { return title(); }
    std::string typeName() const override { return "Search"; }
    // The search text, or "all presets" while it is empty.
    const std::string& title() const override;

    // An unnamed search shows what it searches; the count is stale afterwards.
    void refreshText();
    // Moves the search from the history into the saved searches and selects its new folder.
    void saveSearch();
    void deleteSearch();

private:
    std::shared_ptr<AM_Presets::SearchItem> searchItem_;
    std::string searchText_;
};

namespace AM_Presets {
class Database;
}

// The folder over the database's search history (kind 1) or saved searches (kind 0), named by
// that list; without lists it shows none.
std::unique_ptr<PresetSearchFolder> makeSearchFolder(const std::shared_ptr<AM_Presets::Database>& database,
                                                     int kind);
