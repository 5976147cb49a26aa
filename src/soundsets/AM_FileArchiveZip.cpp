// ZIP reader and writer on libzip.
#include "soundsets/AM_FileArchiveZip.h"

#include "soundsets/AM_ArchiveLog.h"

#include <zip.h>

namespace fs = std::filesystem;

namespace AM_FileArchive::ZIP {

namespace {

// Wraps libzip in both directions, unpacking an existing archive and building a new one.
// Reader::open turns the archive's directory into entries_; loadFile then unpacks one entry whole
// into memory, while openStream hands it out piece by piece through ZipStream. Writer collects
// additions after create, and writeOut, reached through close or commit, is where libzip reads the
// added data and writes the file. Both classes treat a non-null archive_ as the open state and
// keep the handle when zip_close fails, so that their destructors can discard it.
std::string zipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

std::string archiveErrorText(zip_t* archive) {
    return zip_error_strerror(zip_get_error(archive));
}

// Writer names: UTF-8, every '\' a '/'.
std::string zipName(const fs::path& name) {
    std::string s = name.string();
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

// Owns the open member and closes it in the destructor, hence no copies, which would close it
// twice. It reads through the Reader's archive, which has to stay open while the stream is read.
class ZipStream final : public EntryStream {
public:
    ZipStream(zip_file_t* file, std::uint64_t size, std::string name, std::string archive)
        : file_(file), expected_(size), name_(std::move(name)), archive_(std::move(archive)) {}
    ~ZipStream() override { zip_fclose(file_); }
    ZipStream(const ZipStream&) = delete;
    ZipStream& operator=(const ZipStream&) = delete;

    // Returns the bytes read, 0 at a verified end, or -1. For a member declared as 10 bytes, reads
    // of 6, 4 and 0 succeed, while 0 right after the 6 gives -1. The caller has to read on until
    // 0, as the CRC is checked there, and pass a size above 0, since an empty read before the end
    // counts as an early end.
    std::int64_t read(void* buffer, std::size_t size) override {
        const zip_int64_t n = zip_fread(file_, buffer, size);
        if (n < 0) {
            // A damaged member (a CRC mismatch) fails here, at its end.
            archiveLog("ERROR: while reading file {} in zip archive `{}': {}.", name_, archive_,
                       zip_file_strerror(file_));
            return -1;
        }
        read_ += static_cast<std::uint64_t>(n);
        // A stream that ends early or runs long does not match its directory record.
        if ((n == 0 && read_ != expected_) || read_ > expected_) return -1;
        return n;
    }

private:
    zip_file_t* file_;
    std::uint64_t expected_;
    std::uint64_t read_ = 0;
    std::string name_, archive_; // for the log
};

} // namespace

zip_t* openArchive(const fs::path& path, int flags) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_file_create(path.c_str(), 0, -1, &error);
    if (!source) {
        archiveLog("ERROR: Could not open archive-file {} - {}", path.string(), zip_error_strerror(&error));
        zip_error_fini(&error);
        return nullptr;
    }
    zip_t* archive = zip_open_from_source(source, flags, &error);
    if (!archive) {
        archiveLog("ERROR: Could not open archive {} - {}", path.string(), zip_error_strerror(&error));
        // libzip takes over the source only when the open succeeds, so here it still has to be
        // freed.
        zip_source_free(source);
        zip_error_fini(&error);
        return nullptr;
    }
    zip_error_fini(&error);
    return archive;
}

Reader::~Reader() {
    // A failed zip_close leaves the handle allocated, so it has to be discarded or it leaks.
    if (archive_ && !close()) zip_discard(archive_);
}

bool Reader::open(const fs::path& path, Filter filter) {
    if (archive_) return false; // one listing per reader
    archive_ = openArchive(path, 0);
    if (!archive_) return false;
    path_ = path;
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive_, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
        if (!(st.valid & ZIP_STAT_NAME) || !st.name) continue;
        const std::string stored = st.name;
        // The filter sees the name as stored, with its backslashes and trailing slash, and true
        // means leave out.
        if (filter(fs::path(stored))) continue;
        std::string name = stored;
        for (char& c : name)
            if (c == '\\') c = '/';
        const std::uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        if (size == 0 && !name.empty() && name.back() == '/')
            name.pop_back(); // folders are stored as "name/"
        // Separators are rewritten before this check, so that "a\..\b" reaches it as three
        // elements rather than one name.
        const std::optional<fs::path> safe = safeEntryPath(name);
        if (!safe) {
            archiveLog("ERROR: Refusing entry {} of zip archive `{}' - its path leaves the archive.", stored,
                       path.string());
            continue;
        }
        Entry entry;
        entry.path = *safe;
        entry.size = size;
        entry.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        if (st.valid & ZIP_STAT_CRC) entry.crc = st.crc;
        // libzip's own number, which differs from the position in entries_ once an entry is
        // skipped: with the first one filtered out, entries_[0] has index 1.
        entry.index = static_cast<std::uint64_t>(i);
        entries_.push_back(std::move(entry));
    }
    readConfig();
    return true;
}

bool Reader::close() {
    if (!archive_) return false;
    if (zip_close(archive_) != 0) {
        archiveLog("ERROR: Can't close zip archive `{}'", path_.string());
        return false;
    }
    archive_ = nullptr;
    path_.clear();
    return true;
}

AM_FileView::View Reader::loadFile(const fs::path& path, std::uint64_t maxSize) {
    const Entry* entry = findEntry(path);
    if (!entry) return nullptr;
    // The entries outlive close(), so a path can still be found when there is no handle to read
    // from.
    if (!archive_) {
        archiveLog("ERROR: Can't open file {} in zip archive `{}'", entry->path.string(), path_.string());
        return nullptr;
    }
    // The size comes from the archive's directory: check it before allocating.
    if (entry->size > maxSize) {
        archiveLog("ERROR: file {} in zip archive `{}' claims {} bytes, more than the limit of {}.",
                   entry->path.string(), path_.string(), entry->size, maxSize);
        return nullptr;
    }
    zip_file_t* file = zip_fopen_index(archive_, entry->index, 0);
    if (!file) {
        archiveLog("ERROR: Can't open file {} in zip archive `{}'", entry->path.string(), path_.string());
        return nullptr;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(entry->size));
    // An empty entry skips this read, as its vector may have no storage to point to; a member
    // declared as 100 bytes that yields 60 is rejected below.
    const zip_int64_t n = entry->size ? zip_fread(file, bytes.data(), entry->size) : 0;
    if (n < 0 || static_cast<std::uint64_t>(n) != entry->size) {
        archiveLog(
            "ERROR: while loading file {} in zip archive `{}'. Decompressed lenght is {} but expected {}.",
            entry->path.string(), path_.string(), n, entry->size);
        zip_fclose(file);
        return nullptr;
    }
    // libzip checks the CRC only when a read reaches the end of the member: read once more, and a
    // damaged member fails instead of passing its declared bytes on.
    char beyond = 0;
    // 0 means the end was reached with a matching CRC, a negative value an error, and 1 a member
    // longer than declared.
    if (const zip_int64_t tail = zip_fread(file, &beyond, 1); tail != 0) {
        archiveLog("ERROR: while loading file {} in zip archive `{}': {}.", entry->path.string(),
                   path_.string(),
                   tail < 0 ? zip_file_strerror(file) : "more bytes than its directory record declares");
        zip_fclose(file);
        return nullptr;
    }
    if (const int rc = zip_fclose(file); rc != 0)
        archiveLog("ERROR: while closing file {} in zip archive `{}': {}.", entry->path.string(),
                   path_.string(), zipErrorText(rc));
    return AM_FileView::fromBytes(std::move(bytes));
}

std::unique_ptr<EntryStream> Reader::openStream(const Entry& entry) {
    if (!archive_) return nullptr;
    zip_file_t* file = zip_fopen_index(archive_, entry.index, 0);
    if (!file) {
        archiveLog("ERROR: Can't open file {} in zip archive `{}'", entry.path.string(), path_.string());
        return nullptr;
    }
    return std::make_unique<ZipStream>(file, entry.size, entry.path.string(), path_.string());
}

Writer::~Writer() {
    // close() writes the archive, so destroying a Writer that was not closed still puts its
    // additions on disk; they are discarded only when that fails.
    if (archive_ && !close()) zip_discard(archive_);
}

bool Writer::create(const fs::path& path) {
    if (archive_) {
        archiveLog("ERROR: Zip archive already open at {}.", path_.string());
        return false;
    }
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as existing too. ZIP_EXCL
    // below refuses a file that this check did not see.
    if (fs::exists(fs::symlink_status(path, ec))) {
        archiveLog("ERROR: Archive {} already exists.", path.string());
        return false;
    }
    archive_ = openArchive(path, ZIP_CREATE | ZIP_EXCL);
    if (!archive_) {
        archiveLog("ERROR: Could not create archive at {}.", path.string());
        return false;
    }
    path_ = path;
    return true;
}

bool Writer::writeOut() {
    if (!archive_) return false;
    // Added buffers and mappings are read here, which is why heldViews_ is cleared after success
    // and kept on failure, when the archive still refers to them.
    if (zip_close(archive_) != 0) {
        archiveLog("ERROR: Can't close zip archive `{}'", path_.string());
        return false;
    }
    archive_ = nullptr;
    heldViews_.clear();
    return true;
}

bool Writer::commit() {
    if (!writeOut()) return false;
    // Reopened at the kept path_ so that more can be added. If this fails, the earlier additions
    // are already on disk, but archive_ is null and further adds return false.
    archive_ = openArchive(path_, ZIP_CREATE | ZIP_CHECKCONS);
    if (!archive_) {
        archiveLog("ERROR: Could not create archive at {}.", path_.string());
        return false;
    }
    return true;
}

bool Writer::close() {
    if (!writeOut()) return false;
    path_.clear();
    return true;
}

// libzip does not copy data: the 0 passed to zip_source_buffer leaves ownership with the caller,
// who has to keep the memory alive and unchanged until commit or close has succeeded, or the
// Writer is gone.
bool Writer::addBuffer(const fs::path& name, const void* data, std::uint64_t size, bool overwrite) {
    if (!archive_) return false;
    zip_source_t* source = zip_source_buffer(archive_, data, size, 0);
    if (!source) {
        archiveLog("ERROR: Could not add file {} to archive, zip_source_buffer failed. - {}.", name.string(),
                   archiveErrorText(archive_));
        return false;
    }
    zip_flags_t flags = ZIP_FL_ENC_UTF_8;
    if (overwrite) flags |= ZIP_FL_OVERWRITE;
    // Success hands source to the archive, and failure leaves it to be freed here. Without
    // ZIP_FL_OVERWRITE a name already in the archive makes this fail.
    if (zip_file_add(archive_, zipName(name).c_str(), source, flags) < 0) {
        archiveLog("ERROR: Could not add file {} to archive, zip_file_add failed - {}.", name.string(),
                   archiveErrorText(archive_));
        zip_source_free(source);
        return false;
    }
    return true;
}

bool Writer::addFileView(const fs::path& name, const AM_FileView::Buffer::Impl& view, bool overwrite) {
    return addBuffer(name, view.data(), view.size(), overwrite);
}

bool Writer::addBytes(const fs::path& name, const std::vector<std::uint8_t>& bytes, bool overwrite) {
    return addBuffer(name, bytes.data(), bytes.size(), overwrite);
}

bool Writer::addFileFromReader(const fs::path& name, const fs::path& source, bool overwrite) {
    std::error_code ec;
    AM_FileView::View view;
    if (fs::is_regular_file(source, ec)) view = openFileView(source);
    if (!view) {
        archiveLog("ERROR: Could not add file {} to archive, could not load file {}.", name.string(),
                   source.string());
        return false;
    }
    if (!addFileView(name, *view, overwrite)) return false;
    heldViews_.push_back(std::move(view)); // a mapping's address survives the move
    return true;
}

bool Writer::addDirectory(const fs::path& name) {
    if (!archive_) return false;
    // libzip adds the trailing '/' that marks a folder when the name lacks it; Reader::open takes
    // it off again.
    if (zip_dir_add(archive_, zipName(name).c_str(), ZIP_FL_ENC_UTF_8) < 0) {
        archiveLog("ERROR: Could not add directory {} to archive, zip_dir_add failed - {}.", name.string(),
                   archiveErrorText(archive_));
        return false;
    }
    return true;
}

} // namespace AM_FileArchive::ZIP
