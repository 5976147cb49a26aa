// The clipboard formats as X11 selection targets: the format table, file and URI lists, texts, the
// private folders for promised files, and conversion between clipboard content and a data object.
#include "platform/AM_ClipboardFormats.h"

#include "foundation/AM_Log.h"
#include "presetfile/AM_FileKind.h"
#include "presetfile/AM_ParserScan.h"

#include <fmt/format.h>
#include <utf8.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace AM_Win {

namespace fs = std::filesystem;
using AM_GuiClipboard::Clipboard;
using AM_GuiClipboard::Item;

// Carries content between the program's clipboard items and a DataObject, which holds byte strings
// under selection target names. This table links kinds and targets in both directions, and its
// order matters: a lookup by kind takes the first row, so kind 23 is written as UTF8_STRING, while
// a lookup by target accepts all three text rows. addItemsToDataObject writes, making promised
// files in a private folder when needed. readItemFromDataObject reads, trying file paths first and
// turning to texts and audio when there are none.
const std::vector<FormatRow>& formatTable() {
    static const std::vector<FormatRow> table = {
        {23, "CF_UNICODETEXT", "UTF8_STRING"},
        {23, "CF_TEXT", "text/plain"},
        {23, "CF_OEMTEXT", "STRING"},
        {20, "text/com.tavr.tqm", "text/com.tavr.tqm"},
        {22, "CF_WAVE", "audio/x-wav"},
        {21, "image/svg+xml", "image/svg+xml"},
        {8, "text/com.tavr.module-preset", "text/com.tavr.module-preset"},
        {9, "text/com.tavr.preset", "text/com.tavr.preset"},
        {19, "application/com.tavr.soundset", "application/com.tavr.soundset"},
        {18, "text/com.tavr.favourites;charset=UTF-8", "text/com.tavr.favourites;charset=UTF-8"},
        {27, "text/com.tavr.product", "text/com.tavr.product"},
        {28, "text/com.tavr.sub-product", "text/com.tavr.sub-product"},
        {29, "text/com.tavr.short-module-type", "text/com.tavr.short-module-type"},
        {30, "text/com.tavr.folder-db-path", "text/com.tavr.folder-db-path"},
        {24, "application/xml", "application/xml"},
        {25, "application/json", "application/json"},
        {4, "application/zip", "application/zip"},
        {3, "application/com.tavr.folder-packed+zip", "application/com.tavr.folder-packed+zip"},
    };
    return table;
}

const FormatRow* rowForKind(int32_t kind) {
    for (const FormatRow& r : formatTable())
        if (r.kind == kind) return &r;
    return nullptr;
}

// The comparison is exact, so a target with an added charset or different case finds no row and
// gives null.
const FormatRow* rowForTarget(std::string_view target) {
    for (const FormatRow& r : formatTable())
        if (target == r.target) return &r;
    return nullptr;
}

void registerClipboardFormats(void (*intern)(const char*, void*), void* context) {
    static std::mutex mutex;
    // The lock is held while intern runs, so the callback must not call this function again.
    std::lock_guard<std::mutex> lock(mutex);
    for (const FormatRow& r : formatTable())
        intern(r.target, context);
    intern(kUriListTarget, context);
    intern(kFileListTarget, context);
}

void DataObject::set(const std::string& target, std::string bytes) {
    // A target occurs once at most: setting it again replaces the bytes and keeps its place in the
    // order.
    for (auto& f : formats)
        if (f.first == target) {
            f.second = std::move(bytes);
            return;
        }
    formats.emplace_back(target, std::move(bytes));
}

// The pointer aims into the object itself; don't hold it across a later set.
const std::string* DataObject::get(std::string_view target) const {
    for (const auto& f : formats)
        if (f.first == target) return &f.second;
    return nullptr;
}

std::optional<std::u16string> toUtf16Strict(std::string_view text) {
    // Checking first means the conversion below meets no bad sequence and doesn't throw; a bad
    // text is refused as a whole.
    if (!utf8::is_valid(text.begin(), text.end())) return std::nullopt;
    std::u16string out;
    utf8::utf8to16(text.begin(), text.end(), std::back_inserter(out));
    return out;
}

namespace {

// Stores the low byte first whatever the machine's own order: 20 becomes the bytes 14 00 00 00 in
// hexadecimal. The four bytes must already exist in b.
void put32(std::string& b, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFFu);
}
uint32_t get32(std::string_view b, std::size_t at) {
    uint32_t v = 0;
    // Each byte passes through unsigned char, because a negative char would be sign-extended and
    // set all the higher bits.
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]))
             << (8 * i);
    return v;
}

void appendUtf16(std::string& b, const std::u16string& s) {
    for (char16_t c : s) {
        b.push_back(static_cast<char>(c & 0xFF));
        b.push_back(static_cast<char>(c >> 8));
    }
    // Two zero bytes end the name.
    b.append(2, '\0');
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

// Builds a 20-byte header, the names in UTF-16 with a terminator each, and an empty name as the
// end mark. The single path "/a" takes 20 + 6 + 2 = 28 bytes. One name that isn't valid UTF-8
// refuses the whole list.
std::optional<std::string> buildFileList(const std::vector<fs::path>& paths) {
    std::string block(20, '\0');
    put32(block, 0, 20); // names start after the header
    put32(block, 16, 1); // wide names
    for (const fs::path& p : paths) {
        auto wide = toUtf16Strict(p.string());
        if (!wide) return std::nullopt;
        appendUtf16(block, *wide);
    }
    block.append(2, '\0');
    return block;
}

std::optional<std::vector<fs::path>> parseFileList(std::string_view block) {
    if (block.size() < 20) return std::nullopt;
    const uint32_t offset = get32(block, 0);
    // Accepts just wide names that start behind the header and inside the block. The rest must
    // have an even length because the loop reads two bytes at a time.
    if (get32(block, 16) != 1 || offset < 20 || offset > block.size() || (block.size() - offset) % 2 != 0)
        return std::nullopt;
    std::vector<fs::path> paths;
    std::u16string name;
    bool terminated = false;
    for (std::size_t at = offset; at + 1 < block.size(); at += 2) {
        const char16_t c = static_cast<char16_t>(static_cast<unsigned char>(block[at]) |
                                                 static_cast<unsigned char>(block[at + 1]) << 8);
        if (c != 0) {
            name.push_back(c);
            continue;
        }
        // An empty name closes the list; bytes after it are ignored.
        if (name.empty()) {
            terminated = true;
            break;
        }
        std::string utf8Name;
        try {
            utf8::utf16to8(name.begin(), name.end(), std::back_inserter(utf8Name));
        } catch (const utf8::exception&) {
            return std::nullopt; // an unpaired surrogate
        }
        paths.emplace_back(utf8Name);
        name.clear();
    }
    // A block that ends without the closing empty name counts as cut off and is refused whole,
    // even if some names were read.
    if (!terminated) return std::nullopt;
    return paths;
}

std::string buildUriList(const std::vector<fs::path>& paths) {
    std::string out;
    for (const fs::path& p : paths) {
        out += "file://";
        for (unsigned char c : p.string()) {
            if (std::isalnum(c) || std::strchr("/-._~", c))
                out += static_cast<char>(c);
            else
                out += fmt::format("%{:02X}", c);
        }
        out += "\r\n";
    }
    return out;
}

// Bad lines are skipped one by one, so the result may be shorter than the list; this differs from
// parseFileList, which refuses the whole block.
std::vector<fs::path> parseUriList(std::string_view list) {
    std::vector<fs::path> paths;
    std::size_t at = 0;
    while (at < list.size()) {
        std::size_t end = list.find('\n', at);
        if (end == std::string_view::npos) end = list.size();
        std::string_view line = list.substr(at, end - at);
        at = end + 1;
        // Lines may end in CR LF or a bare LF, and the last may have no ending.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (line.substr(0, 7) != "file://") continue;
        line.remove_prefix(7);
        // "file://host/path": only the local host (empty or "localhost") is ours.
        const std::size_t slash = line.find('/');
        if (slash == std::string_view::npos) continue;
        const std::string_view hostName = line.substr(0, slash);
        if (!hostName.empty() && hostName != "localhost") continue;
        line.remove_prefix(slash);
        std::string decoded;
        bool ok = true;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] != '%') {
                decoded += line[i];
                continue;
            }
            // Both digits must lie inside the line, so a trailing "%2" gives -1 and drops the
            // line.
            const int hi = i + 2 < line.size() ? hexValue(line[i + 1]) : -1;
            const int lo = i + 2 < line.size() ? hexValue(line[i + 2]) : -1;
            if (hi < 0 || lo < 0) {
                ok = false;
                break;
            }
            decoded += static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        // A decoded zero byte would end the name early in system calls, so such a path is left
        // out.
        if (ok && !decoded.empty() && decoded.find('\0') == std::string::npos) paths.emplace_back(decoded);
    }
    return paths;
}

bool setFileList(DataObject& data, const std::vector<fs::path>& paths) {
    // The block is built before anything is stored, so a refused name leaves the data object
    // unchanged.
    auto block = buildFileList(paths);
    if (!block) return false;
    data.set(kUriListTarget, buildUriList(paths));
    data.set(kFileListTarget, std::move(*block));
    return true;
}

std::vector<fs::path> readFileList(const DataObject& data) {
    // Reading uses the URI list alone, although setFileList writes both forms.
    if (const std::string* list = data.get(kUriListTarget)) return parseUriList(*list);
    return {};
}

std::optional<std::string> readText(const DataObject& data, int32_t kind) {
    const FormatRow* row = rowForKind(kind);
    const std::string* bytes = row ? data.get(row->target) : nullptr;
    if (!bytes) return std::nullopt;
    // Cuts at the first zero byte, or keeps everything when there is none. A missing format gives
    // nullopt, which differs from an empty text.
    return bytes->substr(0, bytes->find('\0'));
}

namespace {

// A folder of ours: a real directory (not a link) owned by this user, mode 0700.
bool privateFolder(const fs::path& folder) {
    // An existing entry is accepted at this point and judged by the checks that follow.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    // lstat looks at the entry itself, so a link fails the directory test. This must come before
    // chmod, which would follow a link.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) return false;
    return true;
}

fs::path privateBase() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        struct stat st {};
        // The runtime folder is used only when it is a directory of this user closed to group and
        // others; otherwise the cache folders are tried. A variable set to an empty text counts as
        // unset.
        if (::lstat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
            (st.st_mode & 077) == 0)
            return runtime;
    }
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache) return cache;
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".cache";
    return {};
}

} // namespace

// Each successful call hands out an empty folder, deleting the files of earlier promises, so
// callers should keep the returned path for as long as they add files.
fs::path promisesFolder() {
    const fs::path base = privateBase();
    if (base.empty()) return {};
    std::error_code ec;
    // The error isn't examined here: if the base can't be made, privateFolder fails on the next
    // step.
    fs::create_directories(base, ec);
    const fs::path ours = base / "com.tavr.Korvane";
    if (!privateFolder(ours)) {
        AM_printMessage("ERROR[promisesFolder]: %s is not a private folder", ours.string());
        return {};
    }
    const fs::path folder = ours / "com.tavr.clipboard-promises";
    // remove_all takes a link itself away, never what it points to.
    if (fs::exists(fs::symlink_status(folder, ec))) {
        ec.clear();
        fs::remove_all(folder, ec);
        if (ec) return {};
    }
    if (!privateFolder(folder)) return {};
    return folder;
}

std::optional<fs::path> copyIntoFolder(const fs::path& source, const fs::path& folder) {
    std::error_code ec;
    fs::path target = folder / source.filename();
    // A taken name gets a number before the extension: "a.txt" becomes "a 1.txt", then "a 2.txt".
    for (int n = 1; fs::exists(fs::symlink_status(target, ec)) && n < 10000; ++n)
        target = folder / fmt::format("{} {}{}", source.stem().string(), n, source.extension().string());
    if (fs::is_directory(source, ec))
        fs::copy(source, target, fs::copy_options::recursive, ec);
    else
        fs::copy_file(source, target, ec);
    if (ec) {
        AM_printMessage("ERROR[createPathItemsFromDataObject]: copy failed");
        return std::nullopt;
    }
    return target;
}

// Returns false only for empty content; entries that fail are logged or skipped and the result is
// still true. Both promiseFolder and paths are filled for the caller.
bool addItemsToDataObject(DataObject& data, const Clipboard& content, fs::path& promiseFolder,
                          std::vector<fs::path>& paths) {
    if (content.items.empty()) return false;
    const auto pathEntries = content.collectEntries(AM_GuiClipboard::kSourcePath);
    for (const auto& [item, entry] : pathEntries) {
        if (entry->provided) {
            // The folder is fetched once and then reused, because another promisesFolder call
            // would delete the files already made for earlier entries.
            if (promiseFolder.empty()) promiseFolder = promisesFolder();
            if (promiseFolder.empty()) continue;
            if (auto made = content.items.front()->callProvider(promiseFolder, entry->kind))
                paths.push_back(*made);
        } else {
            paths.emplace_back(entry->value);
        }
    }
    // One path that isn't valid UTF-8 loses the whole file list, but the texts and data below are
    // still added.
    if (!pathEntries.empty() && !setFileList(data, paths))
        AM_printMessage("ERROR[addItemsToDataObject]: Failed to add paths.");
    // Several items are fine when the path entries match them in number, since a file list can
    // carry them all.
    if (content.items.size() > 1 && content.items.size() != pathEntries.size())
        AM_printMessage("%s",
                        fmt::format("WARNING: #{} items in clipboard, Windows only supports one item in "
                                    "clipboard. First item will be used.",
                                    content.items.size()));
    // Texts and data come from the first item alone. Path entries were handled above and match
    // neither branch.
    for (const auto& entry : content.items.front()->getEntries()) {
        const FormatRow* row = rowForKind(entry.kind);
        if (entry.source == AM_GuiClipboard::kSourceData) {
            // Empty data is refused here, whereas an empty text is stored.
            if (!row || entry.value.empty()) {
                AM_printMessage(
                    "%s",
                    fmt::format("ERROR[addItemsToDataObject]: Failed to add data of type {}", entry.kind));
                continue;
            }
            data.set(row->target, entry.value);
        } else if (entry.source == AM_GuiClipboard::kSourceText) {
            // The wide row takes only valid UTF-8: a text is refused whole, never cut.
            if (!row || (std::strcmp(row->name, "CF_UNICODETEXT") == 0 && !toUtf16Strict(entry.value))) {
                AM_printMessage(
                    "%s",
                    fmt::format("ERROR[addItemsToDataObject]: Failed to add string of type {}", entry.kind));
                continue;
            }
            data.set(row->target, entry.value);
        }
    }
    return true;
}

// True means the data held file paths, even if each of them was skipped and no item was added.
bool createItemsFromDataObject(const DataObject& data, Clipboard& content) {
    const std::vector<fs::path> paths = readFileList(data);
    if (paths.empty()) return false;
    // These texts exist once for the whole data object, so the same values are attached to every
    // path.
    const auto subProduct = readText(data, AM_FileKind::SubProduct);
    const auto shortType = readText(data, AM_FileKind::ShortModuleType);
    const auto product = readText(data, AM_FileKind::Product);
    const auto folderDb = readText(data, AM_FileKind::FolderDbPath);
    // The content may already hold items, so the final comparison counts just those added here.
    const std::size_t before = content.items.size();
    for (const fs::path& path : paths) {
        auto item = std::make_shared<Item>();
        // With a sub-product text the kind comes from the path itself; without one the file is
        // scanned to find its type and names. Either way, a path of kind 0 is skipped.
        if (subProduct) {
            std::error_code ec;
            int kind = fs::is_directory(path, ec) ? int(AM_FileKind::Folder) : AM_FileKind::kindOfPath(path);
            if (kind == 0) continue;
            // A module preset whose short type is "main" is treated as a whole preset instead.
            if (kind == AM_FileKind::ModulePreset && shortType && *shortType == "main")
                kind = AM_FileKind::TavrPreset;
            // With a folder database path the item gets a provider that copies the file when
            // asked, instead of the path. The lambda holds its own copy of the path because it can
            // outlive this loop.
            if (folderDb)
                item->addProvider(
                    [path](const Item&, const fs::path& folder) { return copyIntoFolder(path, folder); },
                    kind);
            else
                *item = Item(path, kind);
            if (product) item->addText(AM_FileKind::Product, *product);
            item->addText(AM_FileKind::SubProduct, *subProduct);
            if (shortType) item->addText(AM_FileKind::ShortModuleType, *shortType);
            if (folderDb) item->addText(AM_FileKind::FolderDbPath, *folderDb);
        } else {
            const AM_Parser::TypeScanResult scan = AM_Parser::determineTypeFromFile(path);
            if (scan.type == 0) continue;
            *item = Item(path, scan.type);
            if (!scan.name.empty()) item->addText(AM_FileKind::SubProduct, scan.name);
            if (!scan.second.empty()) item->addText(AM_FileKind::ShortModuleType, scan.second);
        }
        content.items.push_back(std::move(item));
    }
    if (content.items.size() - before != paths.size())
        AM_printMessage("WARNING: clipboard contains paths and other items. Other items are ignored.");
    return true;
}

namespace {

// The numbers are kinds from formatTable. A new text kind must be added here too, or
// readItemFromDataObject will skip its bytes; kinds 3, 4 and 19 are skipped this way.
bool hasTextReader(int32_t kind) {
    switch (kind) {
    case 8:
    case 9:
    case 18:
    case 20:
    case 21:
    case 23:
    case 24:
    case 25:
    case 27:
    case 28:
    case 29:
    case 30:
        return true;
    default:
        return false;
    }
}

} // namespace

// The result tells whether file paths were found, not whether reading worked: texts or audio may
// have been added when it is false.
bool readItemFromDataObject(const DataObject& data, Clipboard& content) {
    // The old content goes first, so data with nothing readable leaves the clipboard empty, and
    // the change is still counted.
    content.clear();
    content.countChange();
    // File paths win: once there is one, loose texts and audio are not read as an item of their
    // own.
    if (createItemsFromDataObject(data, content)) return true;
    auto item = std::make_shared<Item>();
    // All readable targets go into one item. An owner offering several plain text targets yields
    // several entries of kind 23.
    for (const auto& [target, bytes] : data.all()) {
        const FormatRow* row = rowForTarget(target);
        if (!row) continue;
        // Audio keeps all its bytes, since zero bytes are ordinary there; texts are cut at the
        // first one.
        if (row->kind == AM_FileKind::WavAudio) {
            if (!bytes.empty()) item->addData(row->kind, bytes);
        } else if (hasTextReader(row->kind)) {
            if (std::strcmp(row->name, "CF_UNICODETEXT") == 0) {
                std::string text;
                // Invalid sequences are replaced instead of refusing the text, unlike on the
                // writing side. Other text targets keep their bytes as they came.
                utf8::replace_invalid(bytes.begin(), bytes.end(), std::back_inserter(text));
                item->addText(row->kind, text.substr(0, text.find('\0')));
            } else {
                item->addText(row->kind, bytes.substr(0, bytes.find('\0')));
            }
        }
    }
    // An item without entries is not added, so the content stays empty.
    if (!item->getEntries().empty()) {
        content.items.push_back(std::move(item));
        content.countChange();
    }
    return false;
}

} // namespace AM_Win
