// Archives: soundsets, locale packs and plain ZIP files, and the folders they unpack to.
//
// Every archive is read through one abstract Reader: it lists the entries once when opened,
// loads single entries as views, extracts single entries to files (never overwriting anything)
// and carries the values of the archive's config.json as user data. ZIP-based archives are written
// through one abstract Writer. The kind of a path (getArchiveKind) picks the implementation:
// 0 none, 1 folder (DIR::Reader), 2 ".zip", 3 ".tavr-soundset", 4 ".tavr-locale" (ZIP::Reader and
// ZIP::Writer). A reader or writer is used by one thread at a time; there are no locks.
//
// Archives are outside input: the listing refuses entry names that would leave the archive root,
// loads are capped, and each entry remembers its index inside the archive.
#pragma once

#include "foundation/AM_FileView.h"
#include "soundsets/AM_UserDataMixIn.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace AM_FileArchive {

enum Kind : int { KindNone = 0, KindFolder = 1, KindZip = 2, KindSoundset = 3, KindLocale = 4 };

// Largest entry loadFile brings into memory unless the caller asks for less. Extraction streams
// and is not limited by it.
inline constexpr std::uint64_t kLoadLimit = 256ull * 1024 * 1024;
// config.json is a few hundred bytes; anything near this is not a configuration.
inline constexpr std::uint64_t kConfigLoadLimit = 1024 * 1024;

struct Entry {
    std::filesystem::path path; // relative to the archive root, elements separated by '/'
    std::uint64_t size = 0;     // uncompressed bytes; 0 for folders
    std::uint64_t compressedSize = 0;
    std::optional<std::uint32_t> crc; // zlib crc32 of the content; none for folders of a folder reader
    std::uint64_t index = 0;          // position inside a ZIP archive (entries may be skipped in the listing)
};

// The findings of a verification, one report per soundset.
struct VerifyReport {
    std::filesystem::path path;
    std::vector<std::string> problems; // each one fails the soundset
    std::vector<std::string> manifest; // what was found and accepted, in order
};

// True for an item to leave out of the listing.
using Filter = std::function<bool(const std::filesystem::path&)>;

// A sequential read of one entry's bytes (extraction streams through it).
class EntryStream {
public:
    virtual ~EntryStream() = default;
    // Up to size bytes into buffer: the count read, 0 at the end, -1 on an error.
    virtual std::int64_t read(void* buffer, std::size_t size) = 0;
};

class Reader : public AM_UserDataMixIn {
public:
    ~Reader() override = default;
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Lists the archive (once per reader) and reads its config.json. The filter must be set.
    virtual bool open(const std::filesystem::path& path, Filter filter) = 0;
    virtual bool close() = 0;
    virtual std::filesystem::path getPath() const { return path_; }
    virtual const std::vector<Entry>& getEntries() const { return entries_; }
    // First entry equal element by element ('/' and '\' both separate elements), or nullptr.
    virtual const Entry* findEntry(const std::filesystem::path& path) const;
    // The whole content of an entry; none when it is missing, unreadable or larger than maxSize.
    virtual AM_FileView::View loadFile(const std::filesystem::path& path,
                                       std::uint64_t maxSize = kLoadLimit) = 0;
    // Writes the entry to destination, which must not exist and whose parent must exist.
    // On failure lastError says why; a partly written file is removed.
    virtual bool extractFile(const std::filesystem::path& path, const std::filesystem::path& destination);

    // The "title" of the configuration, else the archive's file name ("." for a trailing separator).
    std::string getTitle() const;

    // Reads config.json into the user data; only open calls it. True when a configuration of a known
    // type (or of no type) was read, even with warnings.
    bool readConfig();
    // Checks config.json strictly and appends the findings to the report.
    void verifyConfig(VerifyReport& report);

    std::string lastError; // text of the most recent failed extraction; never cleared by a success

protected:
    Reader() = default;
    // The entry's bytes in order; the default reads through loadFile (no size limit beyond kLoadLimit).
    virtual std::unique_ptr<EntryStream> openStream(const Entry& entry);

    std::filesystem::path path_;
    std::vector<Entry> entries_;
};

class Writer : public AM_UserDataMixIn {
public:
    ~Writer() override = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Names are stored as UTF-8 with '/' separators ('\' is converted). With overwrite an entry of
    // the same name is replaced, else adding an existing name fails. Added bytes are not copied:
    // the caller keeps them valid and unchanged until the next commit or close.
    virtual bool create(const std::filesystem::path& path) = 0;
    virtual bool close() = 0;
    virtual bool commit() = 0;
    // Adds the regular file at source; the writer keeps it mapped until the next commit or close.
    virtual bool addFileFromReader(const std::filesystem::path& name, const std::filesystem::path& source,
                                   bool overwrite) = 0;
    virtual bool addFileView(const std::filesystem::path& name, const AM_FileView::Buffer::Impl& view,
                             bool overwrite) = 0;
    virtual bool addBytes(const std::filesystem::path& name, const std::vector<std::uint8_t>& bytes,
                          bool overwrite) = 0;
    virtual bool addBuffer(const std::filesystem::path& name, const void* data, std::uint64_t size,
                           bool overwrite) = 0;
    virtual bool addDirectory(const std::filesystem::path& name) = 0;
    virtual std::string getExtension() const = 0;

    std::filesystem::path getPath() const { return path_; }

protected:
    Writer() = default;
    std::filesystem::path path_;
};

int getArchiveKind(const std::filesystem::path& path);
// A closed reader for kinds 1 to 4, none for anything else.
std::unique_ptr<Reader> createReader(const std::filesystem::path& path);
// A ZIP writer for kinds 2 to 4, none for anything else.
std::unique_ptr<Writer> createWriter(int kind);
// True when anything exists at folder/config.json.
bool isArchivePath(const std::filesystem::path& folder);

// The pieces between the matches, as std::sregex_token_iterator with submatch -1 yields them.
std::vector<std::string> splitByRegex(const std::string& text, const std::regex& expression);
// "[.]" (ECMAScript), the separator of version texts; built once.
const std::regex& versionSeparator();

// Packs "x", "x.x" or "x.x.x" parts as major * 65536 + minor * 256 + patch, each cut to its width.
std::uint32_t packVersion(int major, int minor, int patch);

// A view of the whole file: mapped, or an owning view of no bytes for an empty regular file (an empty
// file is a valid archive member, while a mapping refuses it). None when it cannot be mapped; the view
// has then logged why.
AM_FileView::View openFileView(const std::filesystem::path& path);

// An entry name as a relative path with '/' separators, or none when it would leave its root
// (a ".." element, a root, a drive) or is empty.
std::optional<std::filesystem::path> safeEntryPath(const std::string& name);

// Reduces a text from an archive (its title) to one file-name element: no separators, drive
// colons, control characters or characters Windows refuses; never "", "." or "..".
std::string toSafePathElement(const std::string& text);

} // namespace AM_FileArchive
