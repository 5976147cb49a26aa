// File and folder operations beyond reading and writing: links, tree copy and move, permissions, the
// recycle bin, revealing in the file manager, volumes, listing and counting; failures are logged.
#include "foundation/AM_FileSystem.h"

#include "foundation/AM_Log.h"
#include "sdk/win32/ErrorText.h"
#include "sdk/win32/FileManager.h"
#include "sdk/win32/RecycleBin.h"
#include "sdk/win32/ShellLinks.h"

#include <algorithm>
#include <cerrno>
#include <fmt/format.h>
#include <sys/stat.h>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

// The finished text is passed as an argument for "%s", not as the format, so a percent sign in a
// path is printed as it stands.
template <typename... Args> void logFs(fmt::format_string<Args...> format, Args&&... args) {
    const std::string text = fmt::format(format, std::forward<Args>(args)...);
    AM_printMessage("%s", text);
}

// The owner's read, write and execute bits together: 0x100 + 0x80 + 0x40.
constexpr unsigned kOwnerAll = 0x1C0;

} // namespace

namespace AM_FilesystemSupport {

AM_LinkResolution resolveLink(const fs::path& link) {
    AM_LinkResolution result;
    std::error_code ec;
    if (auto target = win32::readLink(link)) {
        // A link counts as resolved only when its target exists; otherwise target stays empty and
        // the code below describes the path itself.
        if (fs::exists(*target, ec)) {
            result.target = *target;
            result.resolved = true;
            result.isFolder = fs::is_directory(*target, ec);
            return result;
        }
        logFs("Could not resolve link for {}. Error '{}'.", link.string(), win32::systemErrorText(ENOENT));
    } else {
        logFs("Could not load link {} - most likely that is not a link. Error '{}'.", link.string(),
              win32::systemErrorText(EINVAL));
    }
    ec.clear();
    const bool folder = fs::is_directory(link, ec);
    // A path that does not exist is an ordinary answer, not a folder, so only other errors are
    // logged.
    if (ec && ec != std::errc::no_such_file_or_directory)
        logFs("Could not determine if {} is a directory.", link.string());
    else
        result.isFolder = folder;
    return result;
}

bool copyDirectory(const fs::path& source, const fs::path& destination) {
    std::error_code ec;
    // Links are not followed in either check: a dangling link can be copied as source, and one at
    // the destination blocks the copy. Both refusals return before anything is written.
    if (!fs::exists(fs::symlink_status(source, ec)) || fs::exists(fs::symlink_status(destination, ec)))
        return false;
    auto fail = [&](const std::error_code& e) {
        logFs("Could not copy {} to {} - {}.", source.string(), destination.string(), e.message());
        return false;
    };
    const fs::file_status top = fs::symlink_status(source, ec);
    if (ec) return fail(ec);
    if (!fs::is_directory(top)) {
        // A link given as the source itself is also copied as a link, even when it points to a
        // folder.
        if (fs::is_symlink(top))
            fs::copy_symlink(source, destination, ec);
        else
            fs::copy_file(source, destination, fs::copy_options::none, ec);
        return ec ? fail(ec) : true;
    }

    // Gather first, then create every folder (parents before children), then copy the files.
    std::vector<std::pair<fs::path, fs::path>> pending{{source, destination}}, files;
    // Listing everything before the first write also keeps a destination inside the source from
    // being copied into itself, because it does not exist yet while the tree is read.
    std::vector<fs::path> folders{destination};
    while (!pending.empty()) {
        // The pair must be a copy: pop_back destroys the element, and emplace_back below may move
        // the vector's storage.
        auto [from, to] = pending.back();
        pending.pop_back();
        fs::directory_iterator it(from, ec), end;
        if (ec) return fail(ec);
        for (; it != end; it.increment(ec)) {
            const fs::file_status st = it->symlink_status(ec);
            if (ec) return fail(ec);
            const fs::path target = to / it->path().filename();
            // The status is that of the entry itself, so a link to a folder goes to the files and
            // is not descended into.
            if (fs::is_directory(st)) {
                pending.emplace_back(it->path(), target);
                // A folder is added when its parent is listed, before its own entries are read, so
                // parents precede children whatever order pending is worked off in.
                folders.push_back(target);
            } else {
                files.emplace_back(it->path(), target);
            }
        }
        // A failed increment turns the iterator into the end iterator, so the loop just stops and
        // the error has to be picked up here.
        if (ec) return fail(ec);
    }
    for (const fs::path& f : folders) {
        fs::create_directory(f, ec);
        if (ec) return fail(ec);
    }
    for (const auto& [from, to] : files) {
        if (fs::is_symlink(fs::symlink_status(from, ec)))
            fs::copy_symlink(from, to, ec);
        else
            fs::copy_file(from, to, fs::copy_options::none, ec);
        // The first failure ends the copy; folders and files made so far stay at the destination.
        if (ec) return fail(ec);
    }
    return true;
}

bool move(const fs::path& source, const fs::path& destination) {
    std::error_code ec;
    // On POSIX systems a rename replaces an existing destination file, whereas the copy below
    // refuses any existing destination.
    fs::rename(source, destination, ec);
    if (!ec) return true;
    // A rename cannot cross file systems: copy, then remove the source.
    if (ec != std::errc::cross_device_link) return false;
    if (!copyDirectory(source, destination)) return false;
    // Reached only after a complete copy, so a failed copy leaves the source untouched. If the
    // removal fails, the result is false although the destination is complete.
    fs::remove_all(source, ec);
    return !ec;
}

bool makeWritableDirectory(const fs::path& path) {
    std::error_code ec;
    // Links are followed here, so a link to a folder is accepted as a folder.
    const fs::file_status st = fs::status(path, ec);
    if (fs::exists(st) && !fs::is_directory(st)) return false;
    // Also taken when the status could not be read at all; create_directories then supplies the
    // error to log.
    if (!fs::exists(st)) {
        fs::create_directories(path, ec);
        if (ec) {
            logFs("Could not create dir at {} - {}.", path.string(), ec.message());
            return false;
        }
    }
    return makeWritable(path);
}

bool makeWritable(const fs::path& path) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    // All three owner bits must be set for this shortcut. A file with mode 0644 gives 0x180
    // instead of 0x1C0, so it goes on to the call below, which adds write and leaves missing read
    // or execute bits as they are.
    if (!ec && (static_cast<unsigned>(st.permissions()) & kOwnerAll) == kOwnerAll) return true;
    // The read-only attribute of Windows is the missing owner write bit here.
    if (!ec) fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
    // Catches both a failed status, such as for a missing path, and a failed change of
    // permissions.
    if (ec) {
        logFs("Error: Failed to fix permissions for '{}': {}", path.string(), ec.message());
        return false;
    }
    return true;
}

std::string permissionsToString(unsigned bits) {
    if (bits == 0) return "no_perms";
    // Must come before the groups, since this value has every bit set and would otherwise print
    // all the words.
    if (bits == 0xFFFF) return "perms_not_known";
    std::string out;
    struct Group {
        unsigned read, write, exe;
        const char* name;
    };
    const Group groups[] = {
        {0x100, 0x80, 0x40, "owner"}, {0x20, 0x10, 0x8, "group"}, {0x4, 0x2, 0x1, "others"}};
    for (const Group& g : groups) {
        const std::string n = g.name;
        // A full group is shortened to one word: 0x1E8 gives "owner_all group_read group_exe ".
        if ((bits & (g.read | g.write | g.exe)) == (g.read | g.write | g.exe)) {
            out += n + "_all ";
            continue;
        }
        if (bits & g.read) out += n + "_read ";
        if (bits & g.write) out += n + "_write ";
        if (bits & g.exe) out += n + "_exe ";
    }
    const std::pair<unsigned, const char*> extra[] = {{0x4000, "symlink_perms "}, {0x800, "set_uid_on_exe "},
                                                      {0x400, "set_gid_on_exe "}, {0x200, "sticky_bit "},
                                                      {0x1000, "add_perms "},     {0x2000, "remove_perms "}};
    for (const auto& [bit, word] : extra)
        if (bits & bit) out += word;
    return out;
}

bool moveToRecycleBin(const fs::path& path) {
    const int rc = win32::moveToTrash(path);
    if (rc != 0) logFs("Error: SHFileOperation(FO_DELETE) returned {}.", rc);
    return rc == 0;
}

bool revealInExplorer(const fs::path& path) {
    const int rc = win32::revealInFileManager(path);
    if (rc == ENOENT) {
        logFs("ERROR revealing file or folder '{}': could not create item id list.", path.string());
        return false;
    }
    if (rc != 0) {
        logFs("ERROR revealing file or folder '{}': error #{}.", path.string(), rc);
        return false;
    }
    return true;
}

AM_VolumeAnswer pathsOnSameVolume(const fs::path& a, const fs::path& b) {
    AM_VolumeAnswer answer;
    auto device = [](const fs::path& p, std::error_code& ec) -> dev_t {
        // The path is made absolute so that going from parent to parent ends at the root; a
        // relative path would run out into an empty one.
        fs::path at = fs::absolute(p, ec);
        if (ec) return 0;
        // A path that does not exist yet lies on the volume of its nearest existing folder.
        while (true) {
            struct stat st {};
            if (::stat(at.c_str(), &st) == 0) return st.st_dev;
            // ENOTDIR means that a part of the path is a file; going up reaches that file, which
            // can be asked for its device. Other errors, such as denied access, end the search.
            if (errno != ENOENT && errno != ENOTDIR) break;
            // The root is its own parent, so without this stop the loop would never end.
            if (!at.has_relative_path()) break;
            at = at.parent_path();
        }
        ec = std::error_code(errno, std::generic_category());
        return 0;
    };
    std::error_code ec;
    const dev_t da = device(a, ec);
    // The second path is asked only when the first succeeded; the call would otherwise reset ec
    // and lose the first error.
    const dev_t db = ec ? 0 : device(b, ec);
    if (ec) {
        logFs("Error-pathsOnSameVolume: {}", ec.message());
        return answer;
    }
    answer.sameVolume = da == db;
    answer.valid = true;
    return answer;
}

std::vector<fs::path> list(const fs::path& folder, int sortMode) {
    std::vector<fs::path> out;
    std::error_code ec;
    // A missing folder or a plain file gives an empty list without a log line.
    if (!fs::is_directory(folder, ec)) return out;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        const std::string name = p.filename().string();
        if (!name.empty() && name[0] == '.') continue;
        // The whole path is tested, not just the name, so listing a folder that lies inside such a
        // folder gives nothing.
        if (p.string().find("__MACOSX") != std::string::npos) continue;
        out.push_back(p);
    }
    if (ec) {
        logFs("ERROR[AM_FilesystemSupport::list]: {}", ec.message());
        // Entries read before the error are still returned, unsorted.
        return out;
    }
    // Byte order puts capitals before small letters and "Take 10" before "Take 2".
    if (sortMode == 1)
        std::sort(out.begin(), out.end(),
                  [](const fs::path& x, const fs::path& y) { return x.native() < y.native(); });
    return out;
}

std::int64_t countFiles(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return 0;
    std::int64_t n = 0;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        // A separate error code keeps one unreadable entry from ending the loop, which stops on
        // ec.
        std::error_code fe;
        // Links are followed, so a link to a regular file is counted as well.
        if (it->is_regular_file(fe)) ++n;
    }
    // After a listing error this is the count reached so far, and nothing is logged.
    return n;
}

} // namespace AM_FilesystemSupport
