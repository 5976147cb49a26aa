// The size bounds of archive entries by kind and by expansion.
#include "soundsets/AM_EntryBounds.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace AM_FileArchive {

namespace {

struct EntryKind {
    const char* name;
    std::uint64_t maxBytes;
};

// Picks the size limit from the extension alone, lower-cased first, so "Cover.PNG" counts as an
// image. A name such as ".png" has no extension for std::filesystem and falls through to "file".
EntryKind kindOf(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const char* const presets[] = {".vkp",   ".fxp",      ".fxb",      ".nksf",
                                          ".nksfx", ".aupreset", ".vstpreset"};
    static const char* const images[] = {".png", ".svg", ".jpg", ".jpeg", ".gif", ".bmp"};
    static const char* const documents[] = {".txt", ".pdf", ".html", ".htm", ".md", ".rtf", ".json", ".xml"};
    for (const char* e : presets)
        if (extension == e) return {"preset", kMaxPresetEntryBytes};
    for (const char* e : images)
        if (extension == e) return {"image", kMaxImageEntryBytes};
    for (const char* e : documents)
        if (extension == e) return {"document", kMaxDocumentEntryBytes};
    // No 64-bit size exceeds this limit, so for other kinds only the expansion check in
    // entrySizeProblem can refuse the entry.
    return {"file", UINT64_MAX};
}

} // namespace

// The kind limit is tested first, so an entry that breaks both rules is reported for its size. A
// size equal to the limit passes: an image of 67108864 bytes is accepted, one byte more is
// refused.
std::optional<std::string> entrySizeProblem(const Entry& entry) {
    const EntryKind kind = kindOf(entry.path);
    if (entry.size > kind.maxBytes)
        return fmt::format("it unpacks to {} bytes, more than a {} may have ({} bytes)", entry.size,
                           kind.name, kind.maxBytes);
    // A folder soundset's files report no compressed size: they cannot expand.
    if (entry.compressedSize != 0 && entry.size > kFreelyExpandingBytes &&
        entry.size / entry.compressedSize >= kMaxExpansionRatio)
        return fmt::format("it expands from {} to {} bytes, more than {}:1", entry.compressedSize, entry.size,
                           kMaxExpansionRatio);
    return std::nullopt;
}

// Stops at the first refusal, so later entries are not examined; an empty listing gives nothing.
std::optional<std::string> oversizedEntry(const Reader& reader) {
    for (const Entry& entry : reader.getEntries())
        if (const std::optional<std::string> why = entrySizeProblem(entry))
            return fmt::format("'{}' in '{}' is refused: {}", entry.path.generic_string(),
                               reader.getPath().string(), *why);
    return std::nullopt;
}

} // namespace AM_FileArchive
