// Archive kinds, factories, name checks and the parts of the reader every kind shares.
#include "soundsets/AM_FileArchive.h"

#include "soundsets/AM_ArchiveLog.h"
#include "soundsets/AM_FileArchiveDir.h"
#include "soundsets/AM_FileArchiveZip.h"
#include "soundsets/AM_SoundsetKeys.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace fs = std::filesystem;

namespace AM_FileArchive {

// The directory test comes first, so a folder named "x.zip" is read as a folder. Otherwise only
// the extension counts, compared case-sensitively, and the path need not exist.
int getArchiveKind(const fs::path& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return KindFolder;
    const std::string ext = path.extension().string();
    if (ext == kLocaleExtension) return KindLocale;
    if (ext == kSoundsetExtension) return KindSoundset;
    if (ext == ".zip") return KindZip;
    return KindNone;
}

AM_FileView::View openFileView(const fs::path& path) {
    std::error_code ec;
    if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) == 0 && !ec)
        return AM_FileView::fromBytes({});
    return AM_FileView::open(path);
}

// The three ZIP-based kinds share one reader. A missing "x.zip" still gets one, because the kind
// comes from the name.
std::unique_ptr<Reader> createReader(const fs::path& path) {
    switch (getArchiveKind(path)) {
    case KindFolder:
        return std::make_unique<DIR::Reader>();
    case KindZip:
    case KindSoundset:
    case KindLocale:
        return std::make_unique<ZIP::Reader>();
    default:
        return nullptr;
    }
}

std::unique_ptr<Writer> createWriter(int kind) {
    switch (kind) {
    case KindZip:
        return std::make_unique<ZIP::Writer>(".zip");
    case KindSoundset:
        return std::make_unique<ZIP::Writer>(kSoundsetExtension);
    case KindLocale:
        return std::make_unique<ZIP::Writer>(kLocaleExtension);
    default:
        return nullptr;
    }
}

// symlink_status does not follow links, so even a dangling link at that name counts as present.
bool isArchivePath(const fs::path& folder) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(folder / kConfigFileName, ec));
}

std::vector<std::string> splitByRegex(const std::string& text, const std::regex& expression) {
    std::vector<std::string> pieces;
    // Without this an empty text would yield one empty piece, since a text with no match is
    // returned whole.
    if (text.empty()) return pieces;
    for (std::sregex_token_iterator it(text.begin(), text.end(), expression, -1), end; it != end; ++it)
        pieces.push_back(it->str());
    return pieces;
}

// Each part wraps within its own field and never carries into the next: 1.2.3 gives 65536 + 512 +
// 3 = 66051, while a minor of 256 becomes 0. The largest result is exactly the 32-bit maximum.
std::uint32_t packVersion(int major, int minor, int patch) {
    const auto cut = [](int v, std::uint32_t width) { return static_cast<std::uint32_t>(v) % width; };
    return cut(major, 65536) * 65536 + cut(minor, 256) * 256 + cut(patch, 256);
}

std::optional<fs::path> safeEntryPath(const std::string& name) {
    std::string n = name;
    for (char& c : n)
        if (c == '\\') c = '/';
    if (n.empty() || n.front() == '/') return std::nullopt;
    // A drive ("C:", "C:x") makes the name absolute or drive-relative on Windows.
    if (n.size() >= 2 && n[1] == ':') return std::nullopt;
    // Compares whole elements, so "a..b" passes, while "a\..\b", by now "a/../b", is refused at
    // its second element. A trailing '/' only adds an empty last element, which is accepted.
    std::size_t start = 0;
    while (start <= n.size()) {
        std::size_t end = n.find('/', start);
        if (end == std::string::npos) end = n.size();
        if (n.compare(start, end - start, "..") == 0 && end - start == 2) return std::nullopt;
        start = end + 1;
    }
    return fs::path(n);
}

// Replaces refused characters first, then trims, then shortens. The order matters because cutting
// can expose a new trailing dot or blank, which is why the trim is repeated. "a:b." becomes "a_b",
// and ".." is trimmed to nothing and ends as "_".
std::string toSafePathElement(const std::string& text) {
    // 200 bytes leave room for ".json" and backup suffixes below the usual 255-byte name limit.
    constexpr std::size_t kMaxBytes = 200;
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // The control-character test must precede strchr, which would also match a zero byte
        // against the list's terminator.
        const bool refused = c < 0x20 || c == 0x7f || std::strchr("/\\:<>\"|?*", ch) != nullptr;
        out.push_back(refused ? '_' : ch);
    }
    // Windows drops trailing dots and blanks, and leading blanks make names that look equal differ.
    while (!out.empty() && (out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    std::size_t lead = 0;
    while (lead < out.size() && out[lead] == ' ')
        ++lead;
    out.erase(0, lead);
    if (out.size() > kMaxBytes) {
        std::size_t cut = kMaxBytes;
        // out[cut] is the first byte to be dropped. If it continues a character, the cut moves
        // back to that character's lead byte: a three-byte character starting at 199 leaves 199
        // bytes.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
            --cut; // UTF-8 boundary
        out.resize(cut);
        while (!out.empty() && (out.back() == ' ' || out.back() == '.'))
            out.pop_back();
    }
    if (out.empty()) out = "_";
    return out;
}

namespace {

fs::path withForwardSlashes(const fs::path& path) {
    std::string s = path.string();
    for (char& c : s)
        if (c == '\\') c = '/';
    return fs::path(s);
}

class ViewStream final : public EntryStream {
public:
    explicit ViewStream(AM_FileView::View view) : view_(std::move(view)) {}
    std::int64_t read(void* buffer, std::size_t size) override {
        // offset_ never passes the view's size, so the subtraction cannot wrap. At the end n is 0,
        // which callers take as the end of the entry.
        const std::size_t n = std::min(size, static_cast<std::size_t>(view_->size()) - offset_);
        if (n) std::memcpy(buffer, view_->data() + offset_, n);
        offset_ += n;
        return static_cast<std::int64_t>(n);
    }

private:
    AM_FileView::View view_; // never empty
    std::size_t offset_ = 0;
};

} // namespace

// Both sides are compared as paths, so repeated separators make no difference. With duplicate
// names the earliest entry in the listing wins.
const Entry* Reader::findEntry(const fs::path& path) const {
    const fs::path wanted = withForwardSlashes(path);
    for (const Entry& e : entries_)
        if (e.path == wanted) return &e;
    return nullptr;
}

// This default holds the whole entry in memory while it is read, and an entry that loadFile
// refuses gives no stream, which extractFile reports as unreadable. A reader that can decode
// piecemeal overrides it.
std::unique_ptr<EntryStream> Reader::openStream(const Entry& entry) {
    AM_FileView::View view = loadFile(entry.path);
    if (!view) return nullptr;
    return std::make_unique<ViewStream>(std::move(view));
}

// Checks the destination, its parent and the source before creating anything, so these failures
// leave the disk untouched. After that, bytes are copied in blocks of up to 64 KiB: an entry of
// 100000 bytes takes reads of 65536, 34464 and 0.
bool Reader::extractFile(const fs::path& path, const fs::path& destination) {
    std::error_code ec;
    // Looks at the link itself, so a dangling link also blocks the extraction.
    if (fs::exists(fs::symlink_status(destination, ec))) {
        lastError = fmt::format("Destination file '{}' already exists.", destination.string());
        return false;
    }
    const fs::path parent = destination.parent_path();
    if (!fs::exists(parent, ec)) {
        lastError = fmt::format("Destination parent directory '{}' does not exist.", parent.string());
        return false;
    }
    const Entry* entry = findEntry(path);
    std::unique_ptr<EntryStream> stream = entry ? openStream(*entry) : nullptr;
    if (!stream) {
        lastError = fmt::format("Could not read file '{}' from archive.", path.string());
        return false;
    }
    // "x": never replace a file that appeared since the check above.
    std::FILE* out = std::fopen(destination.c_str(), "wbx");
    if (!out) {
        lastError = std::strerror(errno);
        archiveLog("ERROR: Could not open file for writing at '{}' - {}", destination.string(), lastError);
        return false;
    }
    std::vector<char> buffer(64 * 1024);
    bool ok = true;
    for (;;) {
        const std::int64_t n = stream->read(buffer.data(), buffer.size());
        if (n < 0) {
            lastError = fmt::format("Could not read file '{}' from archive.", path.string());
            ok = false;
            break;
        }
        if (n == 0) break;
        if (std::fwrite(buffer.data(), 1, static_cast<std::size_t>(n), out) != static_cast<std::size_t>(n)) {
            lastError = std::strerror(errno);
            archiveLog("ERROR: Could not write file at '{}' - {}", destination.string(), lastError);
            ok = false;
            break;
        }
    }
    // Buffered bytes may reach the disk only here, so a full disk can show up at the close. The ok
    // test keeps the text of an earlier error, while the file is closed in either case.
    if (std::fclose(out) != 0 && ok) {
        lastError = std::strerror(errno);
        archiveLog("ERROR: Could not write file at '{}' - {}", destination.string(), lastError);
        ok = false;
    }
    // Reached only after the exclusive open succeeded, so the file removed is the one this call
    // created.
    if (!ok) fs::remove(destination, ec);
    return ok;
}

// The pointer form of any_cast gives null for a value that is not a string, so a title of another
// type falls back to the file name instead of throwing. An empty title string is returned as it
// is.
std::string Reader::getTitle() const {
    if (const boost::any* title = findUserData(kKeyTitle))
        if (const std::string* s = boost::any_cast<std::string>(title)) return *s;
    const std::string name = path_.filename().string();
    return name.empty() ? "." : name;
}

} // namespace AM_FileArchive
