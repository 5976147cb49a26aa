// The mark folders: one per numbered favourite under "Favourites", and "Junk" at the top of the
// tree. A mark folder lists the presets carrying its mark (Junk included whatever "ShowJunk"
// says); dropping presets or folders marks them, dropping another mark folder moves its presets;
// a dropped favourites file is imported after a question about the old marks; the folder or the
// parent packs as a favourites file.
#pragma once

#include "browser/PresetFolder.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class PresetFavouriteFolder final : public PresetFolderWithCountInName {
public:
    PresetFavouriteFolder(std::string name, std::int32_t mark);

    // 0 "Junk", -1 "None", 1..98 "Favourite <n>", any other "?".
    static std::string markName(std::int32_t mark);
    // 0 "JunkIcon", -1 "FavIcon-None", 1..98 "FavIcon-<n>", any other none.
    static std::optional<std::string> markIcon(std::int32_t mark);

    // The favourites file a dragged item carries: a promised one is written once per item into a
    // fresh folder of its own; empty when there is none.
    static std::filesystem::path favouritesFileOfItem(PresetDragItem& item);
    // The feedback for a dropped favourites file; without a target (the parent) any file but one
    // of Junk only, with one only a file of one mark.
    static void favouritesDropMenu(PresetDrag& drag, PresetDragItem& item, PresetDropInfo& info,
                                   std::optional<std::int32_t> target);
    // Asks what to do with the old marks (unless ask is false: merge), then lets the model import.
    static void importDroppedFavourites(PresetDragItem& item, std::optional<std::int32_t> target,
                                        ModulePresetList& list, bool ask);
    // The first item of the drag with a favourites entry; none without one.
    static PresetDragItem* favouritesItem(const PresetDrag& drag);

    std::int32_t mark() const { return mark_; }
    // The tag id of the mark: the mark group's tag at that position; none without one.
    std::optional<std::int64_t> markTagID() const;

    PresetDropInfo dropMenu(PresetDrag& drag) override;
    std::vector<std::string> drop(PresetDrag& drag) override;
    // Kind Folder: the presets as a folder at target; kind Favourites: this mark's favourites file
    // (database ready only). Any other kind: nothing.
    void pack(PresetDragItem& item, int kind, const std::filesystem::path& target) override;
    // Mode 1 a promised favourites file of this mark, mode 2 the packed folder, mode 0 the folder.
    void copyToClipboard(AM_Clipboard::Content& content, const AM_Clipboard::FileProvider& promiser,
                         int mode) override;
    int supportedActions(int flag) const override { return flag ? 5 : 52; }
    std::optional<std::string> iconName(bool wanted) const override;
    bool canDelete() const override { return true; }
    std::string deleteLabel() const override;
    // The delete label's entry; greyed without an owner or when the folder cannot be deleted.
    void addDeleteMenuItem(AM_Presets::ActionMenu* menu) override;
    std::uint32_t presetCount() override;
    std::vector<PresetListItem> presetList() override;
    void resetCache() override;
    void runCommand(const std::string& label, const std::vector<std::string>& arguments) override;
    std::optional<std::int64_t> tagId() const override { return mark_; }
    std::string typeName() const override { return "Favourite"; }

private:
    mutable std::string deleteText_;
    std::int32_t mark_;
};

class PresetFavouriteParentFolder final : public PresetFolder {
public:
    explicit PresetFavouriteParentFolder(std::string name) : PresetFolder(std::move(name)) {}

    PresetDropInfo dropMenu(PresetDrag& drag) override;
    std::vector<std::string> drop(PresetDrag& drag) override;
    // Kind Favourites: every mark's favourites file (database ready only).
    void pack(PresetDragItem& item, int kind, const std::filesystem::path& target) override;
    // Mode 1 a promised favourites file of every mark, mode 2 the packed folder, mode 0 nothing.
    void copyToClipboard(AM_Clipboard::Content& content, const AM_Clipboard::FileProvider& promiser,
                         int mode) override;
    int supportedActions(int) const override { return 5; }
    std::optional<std::string> iconName(bool wanted) const override;
    bool canDrag(int flags) const override { return (flags & 1) != 0; }
    std::string typeName() const override { return "Favourites"; }
};
