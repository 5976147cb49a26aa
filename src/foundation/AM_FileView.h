// Read-only views of whole files: memory-mapped, or a buffer its creator filled (entries read
// out of compressed packages), through one interface. A loaded view is immutable and may be read
// from several threads. An empty owning pointer stands for "no file".
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace AM_FileView {

struct Buffer {
    class Impl {
    public:
        virtual ~Impl() = default;
        virtual const std::uint8_t* data() const = 0; // nullptr when empty
        virtual std::uint64_t size() const = 0;
    };
};

struct FileMap {
    class Impl final : public Buffer::Impl {
    public:
        Impl();
        ~Impl() override;
        Impl(const Impl&) = delete;
        Impl& operator=(const Impl&) = delete;
        // Maps the whole file read-only; false (logged) when it cannot be mapped or is empty.
        bool load(const std::filesystem::path& path);
        const std::uint8_t* data() const override;
        std::uint64_t size() const override;

    private:
        struct Mapping;
        std::unique_ptr<Mapping> mapping_;
    };
};

struct Buffered {
    class Impl final : public Buffer::Impl {
    public:
        std::vector<std::uint8_t> bytes;
        const std::uint8_t* data() const override { return bytes.empty() ? nullptr : bytes.data(); }
        std::uint64_t size() const override { return bytes.size(); }
    };
};

using View = std::unique_ptr<Buffer::Impl>;

// A mapped view of the file, or an empty pointer when it could not be loaded (missing or empty file).
View open(const std::filesystem::path& path);

// A buffered view that owns bytes (which may be none).
View fromBytes(std::vector<std::uint8_t> bytes);

const std::uint8_t* getData(const View& view);
std::uint64_t getSize(const View& view);

} // namespace AM_FileView
