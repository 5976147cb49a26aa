// The folder kinds the preset manager's tree builder asks for, made as this model's folders.
// Search folders group their children for now: they count and list nothing until their own class
// replaces them here.
#pragma once

#include "presetdb/AM_PresetTree.h"

// Implements the abstract folder factory of the preset tree, so the tree builder can create
// browser folders without knowing their classes. The builder calls one method per folder it needs
// and receives a unique_ptr, which makes it the owner. There are no data members, so calls do not
// depend on each other or on their order.
class PresetFolderFactory final : public AM_Presets::FolderFactory {
public:
    std::unique_ptr<AM_Presets::TreeFolder> databaseFolder(const std::string& name,
                                                           const std::filesystem::path& folder) override;
    std::unique_ptr<AM_Presets::TreeFolder> fileSystemFolder(const std::string& name,
                                                             const std::filesystem::path& folder) override;
    // An empty optional stands for no icon given.
    std::unique_ptr<AM_Presets::TreeFolder> virtualFolder(const std::string& name,
                                                          std::optional<std::string> icon) override;
    std::unique_ptr<AM_Presets::TreeFolder> favouriteParentFolder(const std::string& name) override;
    std::unique_ptr<AM_Presets::TreeFolder> favouriteFolder(const std::string& name,
                                                            std::int32_t mark) override;
    // takeFirstAlternative has an effect only when the tag has alternatives; otherwise the folder
    // gets the tag's own name.
    std::unique_ptr<AM_Presets::TreeFolder> tagFolder(const AM_Tags::Tag& tag,
                                                      bool takeFirstAlternative) override;
    // For callers that have just a name and an ID, not a whole Tag.
    std::unique_ptr<AM_Presets::TreeFolder> tagFolder(const std::string& name, std::int64_t tagID) override;
    std::unique_ptr<AM_Presets::TreeFolder> untaggedFolder(const std::string& name) override;
    std::unique_ptr<AM_Presets::TreeFolder> bankParentFolder(const std::string& name) override;
    std::unique_ptr<AM_Presets::TreeFolder> authorParentFolder(const std::string& name) override;
    std::unique_ptr<AM_Presets::TreeFolder> doubleNameFolder(const std::string& name) override;
    // The database is passed as a shared pointer, unlike the plain values the other methods take.
    std::unique_ptr<AM_Presets::TreeFolder>
    searchFolder(const std::shared_ptr<AM_Presets::Database>& database, int kind) override;
};
