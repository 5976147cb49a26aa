// The folders that group presets by a meta field: the parents "Author" and "Bank", whose children
// are built from the database (one per value below the display root, then the placeholder child
// for presets without a value), and the value folders that list the presets carrying a value.
// Dropping onto a parent waits for a typed value; dropping onto a value folder assigns (or merges
// into) that value; renaming a value folder renames the value; its delete entry clears it.
#pragma once

#include "browser/PresetFolder.h"

#include <string>
#include <vector>

inline constexpr const char* kNoAuthorName = "[no Author]";
inline constexpr const char* kNoBankName = "[no Bank]";

// The presets whose field (1 author, 7 bank) holds one value; the placeholder child stands for the
// empty value.
class PresetMetaDataFolder final : public PresetFolderWithCountInName {
public:
    PresetMetaDataFolder(int metaKind, const std::string& value);

    int metaKind() const { return metaKind_; }
    const std::string& value() const { return parameters_.front(); }
    const std::string& condition() const { return condition_; }
    bool isPlaceholder() const { return value().empty(); }

    PresetDropInfo dropMenu(PresetDrag& drag) override;
    std::vector<std::string> drop(PresetDrag& drag) override;
    std::optional<std::string> iconName(bool wanted) const override;
    bool canRename() const override { return !isPlaceholder(); }
    bool canDelete() const override { return !isPlaceholder(); }
    std::string deleteLabel() const override;
    // The delete label's entry; greyed without an owner or when the folder cannot be deleted.
    void addDeleteMenuItem(AM_Presets::ActionMenu* menu) override;
    std::uint32_t presetCount() override;
    std::vector<PresetListItem> presetList() override;
    void resetCache() override;
    void rename(const std::string& newName) override;
    void runCommand(const std::string& label, const std::vector<std::string>& arguments) override;
    std::string typeName() const override { return metaKindName(metaKind_); }

private:
    // The dropped presets and folders; merge is set when one of them is a value folder of this kind.
    std::vector<std::filesystem::path> droppedPaths(PresetDrag& drag, bool& merge, std::string& mergeSource,
                                                    int& count) const;

    std::string condition_;
    std::vector<std::string> parameters_;
    int metaKind_;
};

// What the author and bank parents share: the children rebuilt from the database's values, the
// paths that wait for a typed value, and the hooks.
class PresetMetaParentFolder : public PresetFolder {
public:
    PresetMetaParentFolder(std::string name, int metaKind);

    int metaKind() const { return metaKind_; }
    // One child per value below the display root in case-insensitive order, then the placeholder;
    // children whose value remains are kept as they are. Nothing while the database is not usable.
    void rebuildChildren();

    bool hasPresetsBelow() override { return true; }
    void resetCache() override;
    void onDatabaseReady() override { rebuildChildren(); }
    void onMetaChanged(int kind) override;
    void onDisplayRootChanged() override;
    void onFolderContentChanged() override { rebuildChildren(); }
    void onPresetsChanged() override { rebuildChildren(); }
    std::vector<std::string> pendingPaths() const override { return pendingPaths_; }
    // The name request with the one typed name: the value goes to every native preset at or below
    // the waiting paths, the model asking first when the value exists.
    void runCommand(const std::string& label, const std::vector<std::string>& arguments) override;

protected:
    std::vector<std::string> pendingPaths_;

private:
    int metaKind_;
};

class PresetAuthorParentFolder final : public PresetMetaParentFolder {
public:
    explicit PresetAuthorParentFolder(std::string name) : PresetMetaParentFolder(std::move(name), 1) {}
    PresetDropInfo dropMenu(PresetDrag& drag) override;
    std::vector<std::string> drop(PresetDrag& drag) override;
    std::optional<std::string> iconName(bool wanted) const override;
    // Also refreshes the current preset's "MetaA" from the database.
    void onMetaChanged(int kind) override;
    std::optional<std::string> nameRequest() const override { return std::string("New Author..."); }
    std::string typeName() const override { return "Author"; }
};

class PresetBankParentFolder final : public PresetMetaParentFolder {
public:
    explicit PresetBankParentFolder(std::string name) : PresetMetaParentFolder(std::move(name), 7) {}
    PresetDropInfo dropMenu(PresetDrag& drag) override;
    std::vector<std::string> drop(PresetDrag& drag) override;
    std::optional<std::string> iconName(bool wanted) const override;
    std::optional<std::string> nameRequest() const override { return std::string("New Bank..."); }
    std::string typeName() const override { return "Bank"; }
};
