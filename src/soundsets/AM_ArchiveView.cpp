/*
 * Maps a regular file read-only or takes over a byte vector, and exposes either as one pointer and
 * size. The flag mapped_ decides who owns the memory: when set, release unmaps it, otherwise the
 * vector frees it. The destructor and move assignment both go through release, so each mapping is
 * undone once. A moved-from view is left empty and can be assigned again.
 */
#include "soundsets/AM_ArchiveView.h"

#include "soundsets/AM_ArchiveLog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

AM_ArchiveView::~AM_ArchiveView() { release(); }

// The member initialisers have already made this an empty view, so the release inside the
// assignment finds nothing to unmap.
AM_ArchiveView::AM_ArchiveView(AM_ArchiveView&& other) noexcept { *this = std::move(other); }

AM_ArchiveView& AM_ArchiveView::operator=(AM_ArchiveView&& other) noexcept {
    if (this == &other) return *this;
    release();
    mapped_ = std::exchange(other.mapped_, false);
    size_ = std::exchange(other.size_, 0);
    bytes_ = std::move(other.bytes_);
    other.bytes_.clear();
    const std::uint8_t* d = std::exchange(other.data_, nullptr);
    // A moved vector keeps its buffer, so the pointer stays valid; re-derive it to be sure.
    data_ = mapped_ ? d : (bytes_.empty() ? nullptr : bytes_.data());
    return *this;
}

void AM_ArchiveView::release() noexcept {
    // munmap needs the original size, so it runs before the fields are reset.
    if (mapped_ && data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
    mapped_ = false;
    data_ = nullptr;
    size_ = 0;
    bytes_.clear();
}

std::optional<AM_ArchiveView> AM_ArchiveView::open(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        archiveLog("ERROR: FileMap::Impl::load {} failed - is_open() returned false.", file.string());
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno;
        ::close(fd);
        archiveLog("ERROR: FileMap::Impl::load {} failed - {}.", file.string(),
                   S_ISREG(st.st_mode) ? std::strerror(err) : "not a regular file");
        return std::nullopt;
    }
    AM_ArchiveView view;
    // mmap refuses a length of zero, so an empty file yields a view with null data and size 0
    // instead of a failure.
    if (st.st_size > 0) {
        void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            const int err = errno;
            ::close(fd);
            archiveLog("ERROR: FileMap::Impl::load {} failed - {}.", file.string(), std::strerror(err));
            return std::nullopt;
        }
        // The mapping outlives its descriptor, which is why closing fd below leaves these bytes
        // readable.
        view.data_ = static_cast<const std::uint8_t*>(p);
        view.size_ = static_cast<std::size_t>(st.st_size);
        view.mapped_ = true;
    }
    ::close(fd);
    return view;
}

AM_ArchiveView AM_ArchiveView::fromBytes(std::vector<std::uint8_t> bytes) {
    AM_ArchiveView view;
    view.bytes_ = std::move(bytes);
    view.size_ = view.bytes_.size();
    view.data_ = view.bytes_.empty() ? nullptr : view.bytes_.data();
    return view;
}
