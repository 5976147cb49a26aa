// A scratch folder for targets whose parser reads files: one per process, emptied after every
// input and removed when the fuzzer exits, so a long run leaves nothing behind in /tmp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

namespace kfuzz {

class ScratchFolder {
public:
    static ScratchFolder& get() {
        static ScratchFolder* folder = new ScratchFolder; // never destroyed: the exit handlers use it
        return *folder;
    }
    const std::filesystem::path& path() const { return root_; }

    // Writes bytes to root/name (folders created) and answers the path.
    std::filesystem::path write(const std::filesystem::path& name, const std::uint8_t* data,
                                std::size_t size) {
        const std::filesystem::path p = root_ / name;
        std::error_code ec;
        std::filesystem::create_directories(p.parent_path(), ec);
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        if (size) out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return p;
    }
    // Removes everything inside the folder, keeping the folder.
    void clear() {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(root_, ec))
            std::filesystem::remove_all(e.path(), ec);
    }

private:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvane-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        root_ = pattern;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(get().root_, ec);
        });
    }
    std::filesystem::path root_;
};

} // namespace kfuzz
