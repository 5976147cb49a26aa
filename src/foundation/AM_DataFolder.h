// The data folder ("<component>.data") and every folder below it that the system asks for by
// number, plus the known user folders and the plug-in file itself. The same search runs on every
// call (nothing is cached), so a created or relocated folder is found by the next call.
//
// Search order for the data folder: in a bundle, its Contents/Resources; next to the plug-in
// file; the link "<component>.data.lnk"
// there; the user setting "DataPath" under "Software\TAVR\<component>"; the shared setting
// "DataPath" under "Software\TAVR\VST" (the folder that holds it); any "*.data.lnk" link next
// to the plug-in, whose target's parent may hold it. Any thread; never the audio thread.
#pragma once

#include "sdk/win32/KnownFolders.h"
#include "sdk/win32/SettingsStore.h"

#include <filesystem>
#include <optional>
#include <string>

// Names from the engine's product record. The component name names the data folder
// ("Korvane" -> "Korvane.data"), the product name the product's own sub-folders; the maker
// name enters no path.
struct AM_ProductNames {
    std::string maker;
    std::string component;
    std::string product;
    // Shown when a valid data folder could not be stored.
    std::string supportAddress = "https://tavr.example/faq";
};

// Create modes of the folder lookups.
constexpr int kAM_CreateFolder = 0;    // create a missing folder
constexpr int kAM_FolderMustExist = 1; // absent when missing
constexpr int kAM_DoNotCreate = 2;     // the path, whether it exists or not; the disk is not touched

// The settings keys the search reads and the relocation writes.
inline constexpr const char* kAM_SettingsKeyPrefix = "Software\\TAVR\\";
inline constexpr const char* kAM_SharedSettingsKey = "Software\\TAVR\\VST";
inline constexpr const char* kAM_DataPathValue = "DataPath";

// Folder type 0-24, domain 0 (user) or 1 (shared). See the .cpp for the table.
std::optional<std::filesystem::path> SFindDirectory(int type, int domain, const std::string& maker,
                                                    const std::string& component, const std::string& product,
                                                    int createMode);

// The folder of one module's files below "Modules" ("Tuning" is the Tunefiles folder). Created when missing.
std::optional<std::filesystem::path> SFindModuleDirectory(int domain, const std::string& maker,
                                                          const std::string& component,
                                                          const std::string& product,
                                                          const std::string& moduleName);

// With a record: SFindDirectory with its names and create mode 0 whatever createMode says.
// Without: empty names and createMode, so only the known folders and the plug-in file answer.
std::optional<std::filesystem::path> AM_findProductDirectory(int type, int domain,
                                                             const AM_ProductNames* record, int createMode);

std::optional<std::filesystem::path> AM_findDataFolder(const std::string& component);

// Exists, is a folder, its last element is exactly "<component>.data" (case matters), holds "Data".
bool AM_isDataFolder(const std::filesystem::path& path, const std::string& component);

// Applies a create mode. A path that exists but is no folder (judged without following links) is
// taken as a link; its target is the answer when it is an existing folder.
std::optional<std::filesystem::path> AM_ensureFolder(const std::filesystem::path& path, int createMode);

// The file that holds the plug-in, made canonical; absent when it does not exist.
std::optional<std::filesystem::path> AM_getPluginFilePath();

std::optional<std::filesystem::path> AM_getKnownFolder(win32::KnownFolder folder);

// The target of a link file, when the target exists.
std::optional<std::filesystem::path> AM_getShortcutTarget(const std::filesystem::path& shortcut);

std::optional<std::string> AM_readRegistryString(win32::SettingsRoot root, const std::string& subKey,
                                                 const std::string& valueName);
