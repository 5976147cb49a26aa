// The clipboard formats of the editor and the conversion between clipboard content and what is
// offered to other programs. The 18-row table ties file kinds to format names; on X11 each name is
// a selection target of the same name, except the three text formats (UTF8_STRING, text/plain,
// STRING). File paths travel as text/uri-list (and as the wide file-list block, for readers that
// want it). A DataObject is the ordered set of (target, bytes) one side offers; the X11 selection
// and XDND code move DataObjects between clients. GUI thread, except the table (read-only).
#pragma once

#include "platform/AM_GuiClipboard.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace AM_Win {

struct FormatRow {
    int32_t kind;
    const char* name;   // the format's own name
    const char* target; // its X11 selection target
};

// The table, front to back; lookups take the first row of a kind or target.
const std::vector<FormatRow>& formatTable();
const FormatRow* rowForKind(int32_t kind);
const FormatRow* rowForTarget(std::string_view target);
// Interns every target once per process (serialised); the X side passes its interning call.
void registerClipboardFormats(void (*intern)(const char* target, void* context), void* context);

constexpr const char* kUriListTarget = "text/uri-list";
constexpr const char* kFileListTarget = "DROPFILES";

class DataObject {
public:
    // Replaces the bytes of a target already offered, else appends it.
    void set(const std::string& target, std::string bytes);
    const std::string* get(std::string_view target) const;
    bool offers(std::string_view target) const { return get(target) != nullptr; }
    bool empty() const { return formats.empty(); }
    const std::vector<std::pair<std::string, std::string>>& all() const { return formats; }
    void clear() { formats.clear(); }

private:
    std::vector<std::pair<std::string, std::string>> formats;
};

// Strict UTF-8 to UTF-16 (surrogate pairs above U+FFFF); nothing for text that is not valid UTF-8.
std::optional<std::u16string> toUtf16Strict(std::string_view text);
// The file-list block: a 20-byte header (names at offset 20, point 0,0, non-client 0, wide 1) then
// each path in UTF-16 with its zero, and one more zero. Nothing when a path is not valid UTF-8.
std::optional<std::string> buildFileList(const std::vector<std::filesystem::path>& paths);
// Paths of a file-list block; nothing when the block is malformed (sizes checked).
std::optional<std::vector<std::filesystem::path>> parseFileList(std::string_view block);
// text/uri-list of file URIs (percent-encoded, CRLF lines) and back; non-file URIs and comments
// are skipped when reading.
std::string buildUriList(const std::vector<std::filesystem::path>& paths);
std::vector<std::filesystem::path> parseUriList(std::string_view list);

// Offers the paths as text/uri-list and the file-list block; false when they cannot be offered.
bool setFileList(DataObject& data, const std::vector<std::filesystem::path>& paths);
// The paths a data object offers (text/uri-list); empty when none.
std::vector<std::filesystem::path> readFileList(const DataObject& data);
// The 8-bit text of a kind's first-row target, up to its first zero byte.
std::optional<std::string> readText(const DataObject& data, int32_t kind);

// The private folder for promised files, "com.tavr.clipboard-promises" under the user's runtime
// folder (or cache folder), emptied and made afresh with mode 0700; an empty path on failure.
std::filesystem::path promisesFolder();

// Writer: the content's path entries as one file list (promised files made in the promise folder,
// whose path is filled in on first need), then the first item's data and text entries. False only
// when the content has no item.
bool addItemsToDataObject(DataObject& data, const AM_GuiClipboard::Clipboard& content,
                          std::filesystem::path& promiseFolder, std::vector<std::filesystem::path>& paths);
// Path reader: one item per recognised path; true when the data offered at least one path.
bool createItemsFromDataObject(const DataObject& data, AM_GuiClipboard::Clipboard& content);
// Full reader: content cleared first; paths, else one item of every known format offered.
bool readItemFromDataObject(const DataObject& data, AM_GuiClipboard::Clipboard& content);

// The provider of a dropped path: copies it into folder under a free name ("Name 1.ext", "Name 2.ext" ...
// when taken).
std::optional<std::filesystem::path> copyIntoFolder(const std::filesystem::path& source,
                                                    const std::filesystem::path& folder);

} // namespace AM_Win
