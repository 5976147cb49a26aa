// ZIP archives (".zip", ".tavr-soundset", ".tavr-locale") read and written with libzip.
#pragma once

#include "soundsets/AM_FileArchive.h"

struct zip;

namespace AM_FileArchive::ZIP {

// Opens a ZIP file with libzip flags (0 to read; ZIP_CREATE | ZIP_EXCL to create;
// ZIP_CREATE | ZIP_CHECKCONS to reopen); nullptr after a log line on failure.
struct zip* openArchive(const std::filesystem::path& path, int flags);

class Reader final : public AM_FileArchive::Reader {
public:
    Reader() = default;
    ~Reader() override;

    // False when the file is not a readable ZIP archive; then no path and no entries are kept.
    // Entries whose names would leave the archive root are refused with a log line.
    bool open(const std::filesystem::path& path, Filter filter) override;
    // Releases the handle and clears the path; entries and user data stay.
    bool close() override;
    // Decompresses the entry into memory; refuses entries larger than maxSize.
    AM_FileView::View loadFile(const std::filesystem::path& path,
                               std::uint64_t maxSize = kLoadLimit) override;

protected:
    std::unique_ptr<EntryStream> openStream(const Entry& entry) override;

private:
    struct zip* archive_ = nullptr;
};

class Writer final : public AM_FileArchive::Writer {
public:
    explicit Writer(std::string extension) : extension_(std::move(extension)) {}
    ~Writer() override;

    bool create(const std::filesystem::path& path) override;
    bool close() override;
    bool commit() override;
    bool addFileFromReader(const std::filesystem::path& name, const std::filesystem::path& source,
                           bool overwrite) override;
    bool addFileView(const std::filesystem::path& name, const AM_FileView::Buffer::Impl& view,
                     bool overwrite) override;
    bool addBytes(const std::filesystem::path& name, const std::vector<std::uint8_t>& bytes,
                  bool overwrite) override;
    bool addBuffer(const std::filesystem::path& name, const void* data, std::uint64_t size,
                   bool overwrite) override;
    bool addDirectory(const std::filesystem::path& name) override;
    std::string getExtension() const override { return extension_; }

private:
    // Writes the archive to disk and releases the views held for it; false (logged) when libzip
    // fails, and the archive then stays open.
    bool writeOut();

    struct zip* archive_ = nullptr;
    std::string extension_;
    std::vector<AM_FileView::View> heldViews_; // files added from disk, released once written
};

} // namespace AM_FileArchive::ZIP
