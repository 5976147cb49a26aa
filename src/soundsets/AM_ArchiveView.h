// A read-only view of a whole file or of an archive entry's bytes: either a memory mapping of a
// file or an owned byte vector. Move-only; destroying it unmaps the file or frees the bytes.
// Views are independent of the reader that made them and may be handed to another thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

class AM_ArchiveView {
public:
    AM_ArchiveView() = default;
    ~AM_ArchiveView();
    AM_ArchiveView(AM_ArchiveView&& other) noexcept;
    AM_ArchiveView& operator=(AM_ArchiveView&& other) noexcept;
    AM_ArchiveView(const AM_ArchiveView&) = delete;
    AM_ArchiveView& operator=(const AM_ArchiveView&) = delete;

    // Maps the whole file; none (after a log line) when it cannot be opened or mapped.
    static std::optional<AM_ArchiveView> open(const std::filesystem::path& file);
    // Owns the bytes and views them.
    static AM_ArchiveView fromBytes(std::vector<std::uint8_t> bytes);

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool isMapped() const { return mapped_; }

private:
    void release() noexcept;

    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
    std::vector<std::uint8_t> bytes_;
};
