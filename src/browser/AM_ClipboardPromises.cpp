// Fulfilling clipboard promises in fresh temporary folders, and removing them afterwards.
#include "browser/AM_ClipboardPromises.h"

#include "foundation/AM_Log.h"
#include "presetfile/AM_FileKind.h"
#include "soundsets/AM_UnpackJob.h"

#include <fmt/format.h>
#include <system_error>

namespace fs = std::filesystem;

namespace AM_Clipboard {

namespace {

std::string pathText(const std::optional<fs::path>& path) {
    return path ? path->string() : "[std::nullopt]";
}

// Whether path lies inside folder, judged on the lexically normal forms (no ".." may climb out).
bool liesInside(const fs::path& path, const fs::path& folder) {
    const fs::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    if (relative.empty() || relative.is_absolute()) return false;
    const auto first = relative.begin();
    return first != relative.end() && *first != ".." && *first != ".";
}

} // namespace

fs::path promisesFolder(const fs::path& folder) {
    return folder / "com.tavr.clipboard-promises";
}

std::optional<fs::path> tempFolder() {
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (ec) return std::nullopt;
    std::string base = promisesFolder(temp).string();
    if (base.size() > 261) return std::nullopt;
    for (int n = 1; n < 100000; ++n) {
        const fs::path candidate = base + "." + std::to_string(n);
        if (fs::create_directory(candidate, ec)) return candidate;
        if (ec && ec != std::errc::file_exists) {
            AM_printMessage("%s", fmt::format("ERROR: can not create promise folder '{}' - {}",
                                              candidate.string(), ec.message()));
            return std::nullopt;
        }
    }
    return std::nullopt;
}

PromisedFile::PromisedFile(PromisedFile&& other) noexcept
    : item_(other.item_), kind_(other.kind_), unpack_(other.unpack_), path_(std::move(other.path_)),
      folder_(std::move(other.folder_)), produced_(other.produced_) {
    other.produced_ = false;
    other.folder_.reset();
}

void PromisedFile::setProduced(fs::path path, fs::path folder) {
    path_ = std::move(path);
    folder_ = std::move(folder);
    produced_ = true;
}

PromisedFile::~PromisedFile() {
    if (!produced_) return;
    // The whole fresh folder goes: the file or unpacked tree and anything a provider left beside it.
    const std::optional<fs::path> victim = folder_ ? folder_ : path_;
    std::error_code ec;
    if (victim) fs::remove_all(*victim, ec);
    if (ec || !victim)
        AM_printMessage("%s", fmt::format("PathHelper could not delete path '{}' - {}", pathText(victim),
                                          ec ? ec.message() : std::string("no path")));
}

std::optional<fs::path> unpackPromises(PromisedFile& record) {
    if (record.produced()) return record.path();
    const Item& item = record.item();
    const Query plain{{record.kind()}, Entry::kFile, true, false, true};
    try {
        if (record.kind() == AM_FileKind::PackedFolder && record.unpack()) {
            const Entry* zip = item.findEntry(plain);
            if (!zip || !zip->holdsPath()) return std::nullopt;
            const std::optional<fs::path> folder = tempFolder();
            if (!folder) return std::nullopt;
            const fs::path target = *folder / zip->path().stem();
            record.setProduced(target, *folder);
            // The archive reader refuses entries that would leave the target.
            if (!AM_FileArchive::unpackSynced(zip->path(), target)) {
                AM_printMessage("%s", fmt::format("ERROR: can not unpack '{}' into '{}'",
                                                  zip->path().string(), target.string()));
                return std::nullopt;
            }
            return target;
        }
        if (item.findEntry(Query{{record.kind()}, Entry::kFile, true, true, true})) {
            const std::optional<fs::path> folder = tempFolder();
            if (!folder) return std::nullopt;
            std::optional<fs::path> made = item.callProvider(*folder, record.kind());
            record.setProduced(made ? *made : *folder, *folder);
            if (!made) return std::nullopt;
            std::error_code ec;
            if (!liesInside(*made, *folder) || fs::is_symlink(*made, ec)) {
                AM_printMessage("%s", fmt::format("ERROR: refusing promised path '{}' outside '{}'",
                                                  made->string(), folder->string()));
                return std::nullopt;
            }
            return made;
        }
        if (const Entry* e = item.findEntry(plain); e && e->holdsPath()) return e->path();
    } catch (const std::exception& e) {
        AM_printMessage("%s", fmt::format("ERROR: can not fulfil clipboard promise '{}' - {}",
                                          pathText(record.path()), e.what()));
    }
    return std::nullopt;
}

} // namespace AM_Clipboard
