// Finding the data folder and the numbered folders below it, the known user folders, the plug-in file,
// shortcut targets and registry strings; nothing is cached, so every call searches again.
#include "foundation/AM_DataFolder.h"

#include "foundation/AM_FileSystem.h"
#include "foundation/AM_Log.h"
#include "sdk/win32/ModulePath.h"
#include "sdk/win32/ShellLinks.h"

#include <exception>
#include <fmt/format.h>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

template <typename... Args> void logFolder(fmt::format_string<Args...> format, Args&&... args) {
    // The finished text is passed on as an argument and not as the format, so a percent sign in a
    // path is logged as it stands.
    const std::string text = fmt::format(format, std::forward<Args>(args)...);
    AM_printMessage("%s", text);
}

// "Korvane" gives "Korvane.data". The component is used letter for letter, and AM_isDataFolder
// compares folder names with this same result.
std::string dataFolderName(const std::string& component) {
    return component + ".data";
}

// The whole name matches ".+\.data\.lnk": at least one character before the suffix, none of them
// a line terminator (which '.' does not match).
bool isDataShortcutName(const std::string& name) {
    static const std::string suffix = ".data.lnk";
    // The size test comes first so that the subtraction after it can't wrap, and it also refuses a
    // bare ".data.lnk". "Korvane.data.lnk" has 16 characters against the suffix's 9, which leaves
    // the head "Korvane".
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string head = name.substr(0, name.size() - suffix.size());
    // The two Unicode line terminators are three bytes each in UTF-8, so they are searched as
    // whole sequences. find_first_of would match their single bytes inside other characters.
    return head.find_first_of("\n\r") == std::string::npos &&
           head.find("\xE2\x80\xA8") == std::string::npos && head.find("\xE2\x80\xA9") == std::string::npos;
}

// A settings path made canonical when it exists; logged and kept as it is when that fails.
fs::path canonicalCandidate(const fs::path& candidate, const char* what) {
    try {
        // Both calls are the throwing overloads, which is why the catch is needed. A path that is
        // simply missing is returned unchanged without a log line, and the caller's
        // AM_isDataFolder test then turns it down.
        if (fs::exists(candidate)) return fs::canonical(candidate);
    } catch (const std::exception& e) {
        logFolder("ERROR: {} could not be resolved for {} - {}.", candidate.string(), what, e.what());
    }
    return candidate;
}

// Tells which types lie below the data folder. 16, 22 and 24 are counted although findDirectory_
// answers them earlier, through the lookup of their base folder. The others (7, 9 to 11, 13, 17,
// 18 and 21) need no data folder or have no answer.
bool usesDataFolder(int type) {
    return (type >= 0 && type <= 6) || type == 8 || type == 12 || (type >= 14 && type <= 16) || type == 19 ||
           type == 20 || (type >= 22 && type <= 24);
}

// Works in three stages: types that need no names, types nested in another type's folder, and then
// folders joined to the data folder that AM_findDataFolder returns. Nested types go back through
// SFindDirectory, one level deep, because their base types 3, 8 and 1 are plain ones. Exceptions
// are left to SFindDirectory, so call that and not this function.
std::optional<fs::path> findDirectory_(int type, int domain, const std::string& maker,
                                       const std::string& component, const std::string& product,
                                       int createMode) {
    if (type < 0 || type > 24) return std::nullopt;
    switch (type) {
    case 7:
        if (domain == 0) return AM_getKnownFolder(win32::KnownFolder::Documents);
        if (domain == 1) return AM_getKnownFolder(win32::KnownFolder::PublicDocuments);
        return std::nullopt;
    case 11:
        return AM_getKnownFolder(win32::KnownFolder::Desktop);
    case 13:
        return AM_getKnownFolder(win32::KnownFolder::Downloads);
    case 21:
        return AM_getPluginFilePath();
    case 9:
    case 10:
    case 17:
    case 18:
        return std::nullopt;
    case 16:
    case 22:
    case 24: {
        // Type 16 lies in folder 3, 22 in 8 and 24 in 1. Type 24 forces domain 1, so for component
        // "Korvane" without a product it is "Presets/Korvane/MIDI Programs" below the data folder,
        // even when the caller asked for the user domain.
        const int baseType = type == 16 ? 3 : type == 22 ? 8 : 1;
        const int baseDomain = type == 24 ? 1 : domain;
        auto base = SFindDirectory(baseType, baseDomain, maker, component, product, createMode);
        // The create mode applies to the base as well: kAM_FolderMustExist ends here when the base
        // is missing, while kAM_DoNotCreate can hand back a base that isn't there and still join
        // the name to it.
        if (!base) return std::nullopt;
        const char* name = type == 16 ? ".previews" : type == 22 ? "Themes" : "MIDI Programs";
        return AM_ensureFolder(*base / name, createMode);
    }
    default:
        break;
    }
    // An empty component would make the search look for a folder called just ".data", so it is
    // refused before any searching.
    if (!usesDataFolder(type) || component.empty()) return std::nullopt;
    auto root = AM_findDataFolder(component);
    if (!root) return std::nullopt;
    // Only type 1 uses this fallback: with component "Korvane", an empty product and domain 0 the
    // path ends in "UserPresets/Korvane". Type 3 adds a sub-folder only for a product that was
    // given, otherwise it stays at "NKS".
    const std::string& name = product.empty() ? component : product;
    fs::path path = *root;
    switch (type) {
    case 0:
        path /= "Data";
        break;
    case 1:
        path = path / (domain == 0 ? "UserPresets" : "Presets") / name;
        break;
    case 2:
        path /= "Modules";
        break;
    case 3:
        path /= "NKS";
        if (!product.empty()) path /= product;
        break;
    case 4:
        path /= "MetaAssignment";
        break;
    case 5:
        path /= "Tunefiles";
        break;
    case 6:
        path /= "CCMaps";
        break;
    case 8:
        path /= "Support";
        break;
    case 12:
        path /= "Documentation";
        break;
    case 14:
        path /= "PresetDatabase";
        break;
    case 15:
        path /= "Wavetables";
        break;
    case 19:
        path /= "Backups";
        break;
    case 20:
        path /= "Receipts";
        break;
    case 23:
        path /= "Locale";
        break;
    default:
        return std::nullopt;
    }
    // The answer may differ from the path built above: when that path is a link to a folder, the
    // link's target is returned.
    return AM_ensureFolder(path, createMode);
}

} // namespace

// The error_code overloads turn an unreadable path into a plain false instead of an exception.
// Links are followed for the folder test, but the name compared is the last element of the path as
// given, so a path ending in a separator fails because its last element is empty.
bool AM_isDataFolder(const fs::path& path, const std::string& component) {
    std::error_code ec;
    if (!fs::is_directory(path, ec)) return false;
    if (path.filename().string() != dataFolderName(component)) return false;
    return fs::exists(path / "Data", ec);
}

std::optional<fs::path> AM_getPluginFilePath() {
    try {
        auto module = win32::modulePath();
        if (!module) return std::nullopt;
        // Links are resolved here, so the search looks beside the real plug-in file and not beside
        // a link to it. weakly_canonical accepts a path whose end is missing, hence the separate
        // existence test below.
        fs::path p = fs::weakly_canonical(fs::absolute(*module));
        if (!fs::exists(p)) return std::nullopt;
        return p;
    } catch (const fs::filesystem_error&) {
        AM_printMessage("ERROR: Could not find binary path");
        return std::nullopt;
    }
}

std::optional<fs::path> AM_getKnownFolder(win32::KnownFolder folder) {
    return win32::knownFolderPath(folder);
}

std::optional<fs::path> AM_getShortcutTarget(const fs::path& shortcut) {
    auto target = win32::readLink(shortcut);
    std::error_code ec;
    // An error while looking counts as a missing target. The target may be a file or a folder, so
    // callers check the kind themselves.
    if (!target || !fs::exists(*target, ec)) return std::nullopt;
    return target;
}

std::optional<std::string> AM_readRegistryString(win32::SettingsRoot root, const std::string& subKey,
                                                 const std::string& valueName) {
    auto text = win32::settingsStore().readString(root, subKey, valueName);
    if (!text) return std::nullopt;
    // Registry strings can carry their terminating NUL. Left in, it would become part of the path
    // and spoil the comparison of folder names.
    std::erase(*text, '\0');
    return text;
}

// A candidate that fails AM_isDataFolder only moves the search to its next place, so a stale
// setting or link doesn't hide a good folder further on. The order decides which folder wins when
// several are valid; changing it can switch an installation to other data.
std::optional<fs::path> AM_findDataFolder(const std::string& component) {
    const std::string name = dataFolderName(component);
    std::optional<fs::path> pluginFolder;
    if (auto file = AM_getPluginFilePath(); file && file->has_parent_path()) {
        fs::path folder = file->parent_path();
        try {
            // When the folder can't be resolved, pluginFolder stays empty: the places beside the
            // plug-in are skipped and the two settings are still tried.
            if (fs::exists(folder)) pluginFolder = fs::canonical(folder);
        } catch (const std::exception& e) {
            logFolder("ERROR: {} could not be resolved for binary path - {}.", folder.string(), e.what());
            pluginFolder.reset();
        }
    }
    if (pluginFolder) {
        // Inside a bundle (".../Contents/x86_64-linux/Korvane.so") the data lives in Contents/Resources.
        if (pluginFolder->parent_path().filename() == "Contents") {
            const fs::path resources = pluginFolder->parent_path() / "Resources" / name;
            if (AM_isDataFolder(resources, component)) return resources;
        }
        if (AM_isDataFolder(*pluginFolder / name, component)) return *pluginFolder / name;
        std::error_code ec;
        const fs::path shortcut = *pluginFolder / (name + ".lnk");
        // The entry is judged without following it; whether its target exists is left to
        // AM_getShortcutTarget.
        if (fs::exists(fs::symlink_status(shortcut, ec)))
            if (auto target = AM_getShortcutTarget(shortcut); target && AM_isDataFolder(*target, component))
                return target;
    }
    if (auto user = AM_readRegistryString(win32::SettingsRoot::CurrentUser, kAM_SettingsKeyPrefix + component,
                                          kAM_DataPathValue)) {
        // This setting names the data folder itself, while the shared one below names the folder
        // around it and gets the name appended.
        fs::path candidate = canonicalCandidate(*user, "product dir");
        if (AM_isDataFolder(candidate, component)) return candidate;
    }
    if (auto shared = AM_readRegistryString(win32::SettingsRoot::LocalMachine, kAM_SharedSettingsKey,
                                            kAM_DataPathValue)) {
        fs::path candidate = canonicalCandidate(*shared, "common install dir") / name;
        if (AM_isDataFolder(candidate, component)) return candidate;
    }
    if (pluginFolder) {
        std::error_code ec;
        // A read error ends the loop quietly. The order of entries is unspecified, so among
        // several fitting links whichever comes first decides.
        for (fs::directory_iterator it(*pluginFolder, ec), end; !ec && it != end; it.increment(ec)) {
            if (!isDataShortcutName(it->path().filename().string())) continue;
            auto target = AM_getShortcutTarget(it->path());
            if (!target || target->parent_path().empty()) continue;
            // Another product's link can lead here: "Other.data.lnk" pointing to "/lib/Other.data"
            // makes "/lib/Korvane.data" the candidate. The target itself needn't be a data folder.
            fs::path candidate = target->parent_path() / name;
            if (AM_isDataFolder(candidate, component)) return candidate;
        }
    }
    return std::nullopt;
}

std::optional<fs::path> AM_ensureFolder(const fs::path& path, int createMode) {
    std::error_code ec;
    // symlink_status doesn't follow links, so a link with a missing target counts as existing. It
    // goes to resolveLink below and no folder is created in its place.
    const fs::file_status st = fs::symlink_status(path, ec);
    if (!fs::exists(st)) {
        if (createMode == kAM_FolderMustExist) return std::nullopt;
        if (createMode == kAM_DoNotCreate) return path;
        // Missing parents are created too, but only the last folder is passed to makeWritable.
        fs::create_directories(path, ec);
        if (ec || !fs::is_directory(path, ec)) return std::nullopt;
        AM_FilesystemSupport::makeWritable(path);
        return path;
    }
    if (fs::is_directory(st)) {
        AM_FilesystemSupport::makeWritable(path);
        return path;
    }
    // A link has no permission bits of its own to clear, so only its target is answered.
    AM_LinkResolution link = AM_FilesystemSupport::resolveLink(path);
    if (link.target && link.resolved && link.isFolder) return link.target;
    return std::nullopt;
}

std::optional<fs::path> SFindDirectory(int type, int domain, const std::string& maker,
                                       const std::string& component, const std::string& product,
                                       int createMode) {
    // Catches everything, so a filesystem error anywhere in the lookup reaches the caller as an
    // empty result with a log line. Nested lookups pass through here as well, and a failed base is
    // then just an absent one.
    try {
        return findDirectory_(type, domain, maker, component, product, createMode);
    } catch (...) {
        AM_printMessage("Error(SFindDirectory): failed for d:%d t:%d", domain, type);
        return std::nullopt;
    }
}

std::optional<fs::path> SFindModuleDirectory(int domain, const std::string& maker,
                                             const std::string& component, const std::string& product,
                                             const std::string& moduleName) {
    try {
        // The name must match exactly; "tuning" would get a folder of its own below "Modules".
        if (moduleName == "Tuning")
            return SFindDirectory(5, domain, maker, component, product, kAM_CreateFolder);
        auto modules = SFindDirectory(2, domain, maker, component, product, kAM_CreateFolder);
        if (!modules) {
            AM_printMessage("Error(SFindModuleDirectory): could not find module dir '%s'", moduleName);
            return std::nullopt;
        }
        const fs::path path = *modules / moduleName;
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(path, ec);
        if (!fs::exists(st)) {
            // Creates one level only, since the modules folder was ensured above. If the call
            // fails but the folder is there by now, for instance because another process made it,
            // the result still counts as success.
            fs::create_directory(path, ec);
            if (ec && !fs::is_directory(path)) {
                AM_printMessage("ErrorSFindModuleDirectory(): could not create dir '%s'", path.string());
                return std::nullopt;
            }
            return path;
        }
        if (fs::is_directory(st)) return path;
        // Same link rule as in AM_ensureFolder: the target is returned in place of the link, and a
        // link to a file or to nothing is refused.
        AM_LinkResolution link = AM_FilesystemSupport::resolveLink(path);
        if (link.target && link.resolved && link.isFolder) return link.target;
        AM_printMessage("Error(SFindModuleDirectory): could not resolve link or link is not a directory '%s'",
                        path.string());
        return std::nullopt;
    } catch (...) {
        AM_printMessage("Error(SFindModuleDirectory): failed for module :%s", moduleName);
        return std::nullopt;
    }
}

std::optional<fs::path> AM_findProductDirectory(int type, int domain, const AM_ProductNames* record,
                                                int createMode) {
    if (record)
        return SFindDirectory(type, domain, record->maker, record->component, record->product,
                              kAM_CreateFolder);
    // The empty component makes findDirectory_ refuse the types below the data folder, nested ones
    // included, which leaves 7, 11, 13 and 21.
    return SFindDirectory(type, domain, std::string(), std::string(), std::string(), createMode);
}
