// Drop names, promised folders, directory trees of preset folders and the check of dropped files.
#include "browser/PresetFolderPacking.h"

#include "browser/AM_PresetListViewMan.h"
#include "browser/ModulePresetList.h"
#include "browser/PresetDrag.h"
#include "browser/PresetFolder.h"
#include "foundation/AM_FileNames.h"
#include "foundation/AM_Log.h"
#include "presetfile/AM_ParserScan.h"

#include <cctype>
#include <fmt/format.h>
#include <vector>

namespace fs = std::filesystem;

// Writes a preset folder to disk for a drop and checks files dropped in. getPromisedPaths settles
// a clean target name, resolves a clash with an existing entry, then writes either a zip archive
// or, through pack and writeTree, a directory tree. An entry being replaced is first renamed aside
// and is deleted only after the new one exists; on failure it is renamed back. Errors thrown while
// copying end up in getPromisedPaths, which logs them and returns an empty path.
// validateDroppedPresets stands apart and rejects a whole drop at its first unsuitable file.
std::string sanitizeDropName(std::string_view name) {
    std::string out(name);
    // Replacing comes before trimming, so blanks made at the ends go too: ".My:Patch?" becomes
    // "_My Patch".
    for (char& c : out)
        if (std::string_view("\"%*/:<=>?\\|").find(c) != std::string_view::npos) c = ' ';
    if (!out.empty() && out.front() == '.') out.front() = '_';
    // The cast is needed because isspace is undefined for negative char values, which non-ASCII
    // bytes can have.
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!out.empty() && space(out.back()))
        out.pop_back();
    std::size_t first = 0;
    while (first < out.size() && space(out[first]))
        ++first;
    out.erase(0, first);
    return out.empty() ? std::string("folder") : out;
}

void writeTree(PresetDragItem& item, const fs::path& targetDir, PresetFolder& folder) {
    fs::create_directories(targetDir);
    std::vector<fs::path> clashes;
    for (const PresetListItem& entry : folder.presetList()) {
        const fs::path source = entry.path();
        const fs::path dest = targetDir / source.filename();
        // The preset already lies in the target directory. Without this test it would count as a
        // clash and be copied beside itself under a numbered name.
        if (dest == source) continue;
        std::error_code ec;
        if (!fs::exists(dest, ec)) {
            fs::copy_file(source, dest, fs::copy_options::none);
            item.setUserText(dest.string(), source.string());
        } else {
            // Clashes wait until the other presets and the sub-folders are written, so a numbered
            // name cannot take a name that one of those still needs.
            clashes.push_back(source);
        }
    }
    for (PresetFolder* child : folder.children())
        writeTree(item, targetDir / sanitizeDropName(child->fileName()), *child);
    for (const fs::path& source : clashes) {
        const fs::path dest = AM_STD::nextNumberedPath(
            targetDir, source.stem().string(), static_cast<std::size_t>(-1), source.extension().string());
        fs::copy_file(source, dest, fs::copy_options::none);
        item.setUserText(dest.string(), source.string());
    }
}

// The kind is not used: whatever it is, a directory tree is written.
void PresetFolder::pack(PresetDragItem& item, int, const fs::path& target) {
    writeTree(item, target, *this);
}

namespace {

// The word is used in messages only; decisions go by the kind itself.
const char* kindWordOf(int kind) {
    if (kind == PresetFileKind::kFolder) return "Folder";
    if (kind == PresetFileKind::kPackedFolder) return "ZipArchive";
    return "File";
}

// The asked-for name as one path component; "." and ".." never reach the file system.
std::string promisedName(const PresetDragItem& item, const PresetFolder& folder) {
    // A "DropName" set on the item wins over the folder's own file name, and both go through the
    // same clean-up.
    const std::string name = sanitizeDropName(item.userText("DropName").value_or(folder.fileName()));
    // Sanitizing replaces a leading dot before it trims blanks, so "/.." still comes out as ".."
    // and has to be caught here.
    return name == ".." || name == "." ? std::string("folder") : name;
}

// With extensionOf this splits "Lead.vkp" into "Lead" and ".vkp", so that a number can go before
// the extension.
std::string stemOf(const std::string& name) {
    return fs::path(name).stem().string();
}
std::string extensionOf(const std::string& name) {
    return fs::path(name).extension().string();
}

// Puts the entry that was moved aside back at target, dropping whatever half of the new one is there.
void restoreAside(const fs::path& aside, const fs::path& target) {
    // An empty aside means nothing was replaced, so target is left alone.
    if (aside.empty()) return;
    std::error_code ec;
    // Target has to go first, since a rename onto a non-empty directory fails. Only the result of
    // the rename is reported.
    fs::remove_all(target, ec);
    fs::rename(aside, target, ec);
    if (ec)
        AM_printMessage("%s", fmt::format("ERROR: Could not restore '{}' from '{}' - {}", target.string(),
                                          aside.string(), ec.message()));
}

} // namespace

// Returns the path written, or an empty path when the user stops, the old entry cannot be moved or
// writing fails.
fs::path PresetFolder::getPromisedPaths(PresetDragItem& item, int kind, const fs::path& targetDir) {
    const std::string kindWord = kindWordOf(kind);
    const std::string name = promisedName(item, *this);
    const ModulePresetList* list = owner();
    AM_PresetListViewMan* vm = list ? list->viewMan() : nullptr;
    // Serves both a failed move aside and a failed deletion afterwards. The log gets the system's
    // error, the message box only general advice.
    const auto replaceFailed = [&](const fs::path& path, const std::error_code& error) {
        AM_printMessage("%s", fmt::format("ERROR: Could not delete {} '{}' - {}", kindWord, path.string(),
                                          error.message()));
        if (vm)
            vm->queueMessageBox(fmt::format("Error replacing {} {}", kindWord, name),
                                "Make sure target folder can be accessed.");
    };
    // A replaced entry waits here until the new one is written, so a failed write loses nothing.
    fs::path aside;
    try {
        fs::path target = targetDir / name;
        std::error_code ec;
        // symlink_status does not follow links, so a dangling link also counts as a taken name.
        if (fs::exists(fs::symlink_status(target, ec))) {
            if (kind == PresetFileKind::kPackedFolder) {
                // An archive never asks; it takes a numbered name at once.
                target = AM_STD::nextNumberedPath(targetDir, stemOf(name), static_cast<std::size_t>(-1),
                                                  extensionOf(name));
            } else {
                bool canReplace = true;
                // If one of this folder's own presets lies directly in target, replacing would
                // move away the source about to be copied, so "Replace" is not offered.
                if (kind == PresetFileKind::kFolder)
                    for (const PresetListItem& entry : presetList())
                        if (entry.record().folder.string() == target.string()) canReplace = false;
                static const std::string kReplace = "Replace", kKeepBoth = "Keep Both", kStop = "Stop";
                std::vector<std::string> options;
                if (canReplace) options.push_back(kReplace);
                options.push_back(kKeepBoth);
                options.push_back(kStop);
                // With no view manager there is nobody to ask, and the answer is "Stop": nothing
                // existing is touched.
                const std::string answer =
                    vm ? vm->askQuestion(fmt::format("At '{}' {} '{}' already exists.", targetDir.string(),
                                                     kindWord, name),
                                         "What to do?", options)
                       : kStop;
                if (answer == kReplace && canReplace) {
                    // The aside name is in the same directory, so moving is a plain rename. For
                    // "Bass" it is ".delete.Bass", or a numbered one when that is taken.
                    aside = targetDir / (".delete." + name);
                    if (fs::exists(fs::symlink_status(aside, ec)))
                        aside = AM_STD::nextNumberedPath(targetDir, ".delete." + name,
                                                         static_cast<std::size_t>(-1), "");
                    std::error_code moveError;
                    fs::rename(target, aside, moveError);
                    if (moveError) {
                        // Nothing was moved, so restoreAside must find no aside to put back.
                        aside.clear();
                        replaceFailed(target, moveError);
                        // Whatever is still there is not ours to write into.
                        if (fs::exists(fs::symlink_status(target, ec))) return {};
                    }
                } else if (answer == kKeepBoth) {
                    // A folder name is numbered as a whole, because a dot in it is no extension:
                    // "Vol.2" would otherwise split into "Vol" and ".2".
                    target = kind == PresetFileKind::kFolder
                                 ? AM_STD::nextNumberedPath(targetDir, name, static_cast<std::size_t>(-1), "")
                                 : AM_STD::nextNumberedPath(targetDir, stemOf(name),
                                                            static_cast<std::size_t>(-1), extensionOf(name));
                } else {
                    return {};
                }
            }
        }
        bool written = true;
        if (kind == PresetFileKind::kPackedFolder)
            written = zipTree(target, *this);
        else
            pack(item, kind, target);
        // A folder that cannot write the kind (a favourites file while the database is not ready)
        // leaves nothing: no path to hand out.
        if (!written || !fs::exists(fs::symlink_status(target, ec))) {
            // zipTree logs its own failure; this message covers a writer that returned normally
            // but left nothing at target.
            if (written)
                AM_printMessage("%s", fmt::format("Error: getPromisedPaths at '{}' for {} {} failed - {}.",
                                                  targetDir.string(), kindWord, name, "nothing was written"));
            restoreAside(aside, target);
            return {};
        }
        // The new entry exists now, so the old one may go. If deleting it fails, that is reported,
        // yet the new path is still returned.
        if (!aside.empty()) {
            std::error_code removeError;
            fs::remove_all(aside, removeError);
            if (removeError) replaceFailed(aside, removeError);
        }
        return target;
    } catch (const std::exception& e) {
        AM_printMessage("%s", fmt::format("Error: getPromisedPaths at '{}' for {} {} failed - {}.",
                                          targetDir.string(), kindWord, name, e.what()));
        // target is out of scope here, but aside is only set when target is still targetDir /
        // name, so the path is the same.
        restoreAside(aside, targetDir / name);
        return {};
    }
}

// No paths at all count as valid. Checking stops at the first bad file, so at most one box is
// queued.
bool validateDroppedPresets(ModulePresetList& list, const std::vector<fs::path>& paths) {
    for (const fs::path& path : paths) {
        const int type = AM_Parser::scanFile(path, list.subProductName(), list.typeName()).type;
        // Types 0 and 3 pass. Types 1, 2 and 5 have their own text below, and whatever else comes
        // back is reported as an unknown format.
        if (type == 0 || type == 3) continue;
        const char* text = type == 1   ? "Presets in drag are designed for a different product."
                           : type == 2 ? "Presets in drag are designed for a different module."
                           : type == 5 ? "Files can't be accessed."
                                       : "Files of unknown format.";
        // The box depends on a view manager; the refusal does not.
        if (AM_PresetListViewMan* vm = list.viewMan()) vm->queueMessageBox("Drag & Drop Error", text);
        return false;
    }
    return true;
}
