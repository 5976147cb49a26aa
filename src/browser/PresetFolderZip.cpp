// Packing preset folders into zip archives: a tree of the browser's folders, or a file folder's
// directory as it is on disk.
#include "browser/PresetFileFolder.h"
#include "browser/PresetFolderPacking.h"
#include "foundation/AM_FileView.h"
#include "foundation/AM_Log.h"
#include "soundsets/AM_FileArchive.h"
#include "soundsets/AM_FileArchiveZip.h"
#include "soundsets/AM_InstallPlan.h"

#include <algorithm>
#include <deque>
#include <fmt/format.h>

namespace fs = std::filesystem;

namespace {

// Writes zip archives in two ways. zipTree walks a tree of browser folders and gives a folder its
// own archive directory, filled from its preset list, so files from different places on disk can
// end up side by side. pack copies one directory through an archive reader and keeps the layout
// found there. Both hand the writer views of files, and a view has to stay alive until the next
// commit or close. A single file that fails is logged and passed over, while an archive that
// cannot be created ends the work.
template <typename... Args> void zipLog(fmt::format_string<Args...> format, Args&&... args) {
    AM_printMessage("%s", fmt::format(format, std::forward<Args>(args)...));
}

// The names from root down to folder, root's own first, each made one safe path component.
fs::path relativePath(const PresetFolder& folder, const PresetFolder& root) {
    // The walk goes upwards, so the names are read back in reverse: for root "Bank" and a folder
    // "Pads" in it they are collected as Pads, Bank and joined as "Bank/Pads".
    std::vector<std::string> names;
    for (const PresetFolder* f = &folder; f; f = f->parent()) {
        names.push_back(sanitizeDropName(f->fileName()));
        if (f == &root) break;
    }
    fs::path rel;
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        rel /= *it;
    return rel;
}

// Adds one preset file; a file that cannot be read becomes an empty entry. The view must outlive
// the next commit.
bool addZipPresetFile(AM_FileArchive::Writer& writer, const fs::path& name, const fs::path& source,
                      AM_FileView::View& view) {
    // Gives addBuffer a real address to point at although the length passed is 0.
    static const std::uint8_t kNothing = 0;
    view = AM_FileView::open(source);
    if (view) return writer.addFileView(name, *view, false);
    return writer.addBuffer(name, &kNothing, 0, false);
}

bool zipNameTaken(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

bool zipTree(const fs::path& zipPath, PresetFolder& root) {
    AM_FileArchive::ZIP::Writer writer(".zip");
    if (!writer.create(zipPath)) {
        zipLog("ERROR: could not create zip archive at '{}'.", zipPath.string());
        return false;
    }
    // Breadth first: a folder's directory is added before its children are taken from the queue,
    // so parents precede what lies below them.
    std::deque<PresetFolder*> queue{&root};
    while (!queue.empty()) {
        PresetFolder* f = queue.front();
        queue.pop_front();
        const fs::path rel = relativePath(*f, root);
        if (!writer.addDirectory(rel)) {
            zipLog("ERROR: Could not add dir '{}' to archive '{}'.", rel.string(), zipPath.string());
            return false;
        }
        // Names written for this folder alone; the same file name in another folder is no clash.
        std::vector<std::string> added;
        std::vector<std::pair<fs::path, std::string>> clashes;
        const auto add = [&](const fs::path& source, const std::string& name) {
            AM_FileView::View view;
            if (addZipPresetFile(writer, rel / name, source, view))
                added.push_back(name);
            else
                zipLog("ERROR: Could not add file '{}' to archive '{}'", source.string(), zipPath.string());
            // Commits while view is still in scope. Moved out of the lambda, the commit would come
            // after the view is gone.
            writer.commit();
        };
        for (const PresetListItem& entry : f->presetList()) {
            const fs::path source = entry.path();
            const std::string name = source.filename().string();
            if (zipNameTaken(added, name))
                clashes.emplace_back(source, name);
            else
                add(source, name);
        }
        // Clashing files wait until the first pass is over, so that a preset really called "Pad
        // 2.vkp" keeps its name. With Pad.vkp, Pad.vkp and Pad 2.vkp in the list, the second
        // Pad.vkp tries n = 2, finds that name taken and is written as "Pad 3.vkp".
        for (const auto& [source, name] : clashes) {
            const std::string stem = fs::path(name).stem().string();
            const std::string extension = fs::path(name).extension().string();
            std::string candidate;
            for (int n = 2;; ++n) {
                candidate = fmt::format("{} {}{}", stem, n, extension);
                if (!zipNameTaken(added, candidate)) break;
            }
            add(source, candidate);
        }
        for (PresetFolder* child : f->children())
            queue.push_back(child);
    }
    return true;
}

void PresetFileFolder::pack(PresetDragItem&, int, const fs::path& target) {
    AM_FileArchive::ZIP::Writer writer(".zip");
    std::unique_ptr<AM_FileArchive::Reader> reader = AM_FileArchive::createReader(fsPath_);
    if (!reader) {
        zipLog("ERROR: pack failed, source dir '{}' has not archive format or doesn't exists.",
               fsPath_.string());
        return;
    }
    zipLog("packing '{}' into '{}'", fsPath_.string(), target.string());
    // The install filter judges names inside the archive; a folder reader hands it full paths.
    const fs::path root = fsPath_;
    // For fsPath_ "/sets/Pads" the path "/sets/Pads/a.vkp" is judged as "a.vkp"; relative paths
    // pass unchanged.
    const auto skipped = [root](const fs::path& p) {
        return AM_FileArchive::skippedByNameFilter(p.is_absolute() ? p.lexically_relative(root) : p);
    };
    // The source is opened before the target is created, so an unreadable source leaves no new
    // archive behind.
    if (!reader->open(fsPath_, skipped)) {
        zipLog("ERROR: pack failed, could not load source file list for '{}'.", fsPath_.string());
        return;
    }
    if (!writer.create(target)) {
        zipLog("ERROR: pack failed, writer could not create archive at '{}'.", target.string());
        return;
    }
    std::vector<AM_FileView::View> held;
    try {
        for (const AM_FileArchive::Entry& entry : reader->getEntries()) {
            // Both conditions must hold: an entry with a size is loaded as a file even when it has
            // no crc.
            const bool directory = !entry.crc && entry.size == 0;
            if (directory) {
                if (!writer.addDirectory(entry.path))
                    zipLog("Error: could not add dir '{}' to archive '{}'.", entry.path.string(),
                           target.string());
                continue;
            }
            AM_FileView::View view = reader->loadFile(entry.path);
            if (!view) {
                zipLog("Error: could not get file '{}' in archive '{}'.", entry.path.string(),
                       fsPath_.string());
                continue;
            }
            if (!writer.addFileView(entry.path, *view, false))
                zipLog("Error: could not write file '{}' to archive '{}'.", entry.path.string(),
                       target.string());
            // Keeps the view alive after this pass of the loop, since the writer may still need it
            // at the next commit.
            held.push_back(std::move(view));
            // At most 100 loaded files wait in memory for the archive.
            if (held.size() >= 100) {
                writer.commit();
                held.clear();
            }
        }
    } catch (const std::exception& e) {
        zipLog("ERROR: pack failed, {}.", e.what());
    }
    // Reached after an exception as well, so the entries added so far are still closed into the
    // archive. The remaining views, fewer than 100 after a normal run, are released only after the
    // close.
    writer.close();
    held.clear();
}
