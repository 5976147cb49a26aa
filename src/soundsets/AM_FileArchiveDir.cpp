// The folder reader: lists with Boost's recursive directory iteration, crc32 through a mapping.
#include "soundsets/AM_FileArchiveDir.h"

#include "soundsets/AM_ArchiveLog.h"

#include <boost/filesystem.hpp>
#include <zlib.h>

namespace fs = std::filesystem;
namespace bfs = boost::filesystem;

namespace AM_FileArchive::DIR {

namespace {

std::uint32_t crcOf(const AM_FileView::View& view) {
    uLong crc = crc32_z(0L, Z_NULL, 0);
    if (view && view->size()) crc = crc32_z(crc, view->data(), view->size());
    return static_cast<std::uint32_t>(crc);
}

// Whether an element below the root, the file itself included, is a symbolic link: a link may
// point anywhere, so it is refused as a ZIP entry that leaves the archive is.
bool passesThroughLink(const fs::path& root, const fs::path& rel) {
    fs::path at = root;
    for (const fs::path& element : rel) {
        at /= element;
        std::error_code ec;
        if (fs::is_symlink(fs::symlink_status(at, ec))) return true;
    }
    return false;
}

} // namespace

bool Reader::open(const fs::path& path, Filter filter) {
    path_ = path;
    root_ = path;
    const bfs::path root(path.string());
    boost::system::error_code ec;
    bfs::recursive_directory_iterator it(root, bfs::directory_options::skip_permission_denied, ec);
    for (const bfs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        const fs::path full(it->path().string());
        if (filter(full)) continue; // a refused folder is still walked
        fs::path rel = full.lexically_relative(path);
        boost::system::error_code sec;
        const bfs::file_status st = bfs::symlink_status(it->path(), sec);
        if (sec) continue;
        if (bfs::is_symlink(st)) {
            archiveLog("ERROR: Refusing entry {} of folder `{}' - it is a symbolic link.",
                       rel.generic_string(), path.string());
            continue;
        }
        if (bfs::is_directory(st)) {
            entries_.push_back({rel, 0, 0, std::nullopt, 0});
        } else if (bfs::is_regular_file(st)) {
            const std::uint64_t size = bfs::file_size(it->path(), sec);
            if (sec) continue;
            // A file that cannot be mapped counts as empty; the view has logged why.
            AM_FileView::View view = openFileView(full);
            entries_.push_back({rel, size, size, crcOf(view), 0});
        }
    }
    readConfig();
    return true;
}

AM_FileView::View Reader::loadFile(const fs::path& path, std::uint64_t maxSize) {
    // The argument is relative to the root; nothing outside the folder is served.
    const std::optional<fs::path> rel = safeEntryPath(path.string());
    if (!rel || passesThroughLink(root_, *rel)) return nullptr;
    AM_FileView::View view = openFileView(root_ / *rel);
    if (view && view->size() > maxSize) {
        archiveLog("ERROR: file {} in folder `{}' has {} bytes, more than the limit of {}.", rel->string(),
                   root_.string(), view->size(), maxSize);
        return nullptr;
    }
    return view;
}

bool Reader::extractFile(const fs::path& path, const fs::path& destination) {
    const std::optional<fs::path> rel = safeEntryPath(path.string());
    const fs::path source = root_ / rel.value_or(fs::path());
    try {
        if (!rel || passesThroughLink(root_, *rel))
            throw bfs::filesystem_error(
                "path leaves the archive folder", bfs::path(source.string()),
                boost::system::errc::make_error_code(boost::system::errc::invalid_argument));
        bfs::copy_file(bfs::path(source.string()), bfs::path(destination.string()), bfs::copy_options::none);
    } catch (const bfs::filesystem_error& e) {
        archiveLog("ERROR: Could not copy file {} to {} - {}", source.string(), destination.string(),
                   e.what());
        lastError = e.what();
        return false;
    }
    return true;
}

} // namespace AM_FileArchive::DIR
