// The reader of an unpacked archive: a folder walked recursively with Boost filesystem.
#pragma once

#include "soundsets/AM_FileArchive.h"

namespace AM_FileArchive::DIR {

class Reader final : public AM_FileArchive::Reader {
public:
    Reader() = default;

    // Always true: a missing or unreadable folder lists nothing. Reads every file once for its crc.
    bool open(const std::filesystem::path& path, Filter filter) override;
    bool close() override { return true; }
    // A memory mapping of root/path.
    AM_FileView::View loadFile(const std::filesystem::path& path,
                               std::uint64_t maxSize = kLoadLimit) override;
    // Copies root/path; fails when destination exists.
    bool extractFile(const std::filesystem::path& path, const std::filesystem::path& destination) override;

    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
};

} // namespace AM_FileArchive::DIR
