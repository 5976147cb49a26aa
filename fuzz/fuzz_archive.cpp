// Fuzzes the ZIP listing and its size bounds, entry loading and extraction, and config.json
// reading in both modes.
// The input is tried as a whole ZIP file and, separately, as the text of a config.json.
#include "sdk/win32/DebugOutput.h"
#include "soundsets/AM_EntryBounds.h"
#include "soundsets/AM_FileArchive.h"
#include "soundsets/AM_SoundsetKeys.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace AM_FileArchive;

namespace {

// Serves the input as config.json, so the parser is reached without ZIP framing.
class MemoryReader final : public Reader {
public:
    MemoryReader(const std::uint8_t* data, std::size_t size) : bytes_(data, data + size) {
        path_ = "fuzz.tavr-soundset";
    }
    bool open(const fs::path&, Filter) override { return true; }
    bool close() override { return true; }
    AM_FileView::View loadFile(const fs::path& path, std::uint64_t maxSize = kLoadLimit) override {
        if (path != kConfigFileName || bytes_.size() > maxSize) return nullptr;
        return AM_FileView::fromBytes(bytes_);
    }

private:
    std::vector<std::uint8_t> bytes_;
};

// Held through a pointer that is never freed, so the exit handler still finds it.
const fs::path& workFolder() {
    static const fs::path* folder = [] {
        auto* p =
            new fs::path(fs::temp_directory_path() / ("korvane-fuzz-archive-" + std::to_string(::getpid())));
        fs::create_directories(*p);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(workFolder(), ec);
        });
        return p;
    }();
    return *folder;
}

void quiet(const char*, void*) {}

// The log stays quiet from before the first input.
[[maybe_unused]] const bool quietLog = (win32::setDebugOutputHook(&quiet, nullptr), true);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        MemoryReader config(data, size);
        config.readConfig();
        VerifyReport report;
        config.verifyConfig(report);
        (void)config.getTitle();
    }

    const fs::path& folder = workFolder();
    const fs::path zip = folder / "input.tavr-soundset";
    if (std::FILE* f = std::fopen(zip.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    std::unique_ptr<Reader> reader = createReader(zip);
    if (reader && reader->open(zip, [](const fs::path&) { return false; })) {
        VerifyReport report;
        reader->verifyConfig(report);
        (void)toSafePathElement(reader->getTitle());
        (void)oversizedEntry(*reader); // any declared sizes, a compressed size of 0 among them
        int extracted = 0;
        for (const Entry& e : reader->getEntries()) {
            // Listed paths must stay inside the destination.
            for (const fs::path& element : e.path)
                if (element == ".." || e.path.is_absolute()) __builtin_trap();
            (void)reader->loadFile(e.path, 1 << 20);
            if (e.crc && extracted < 4) {
                const fs::path out = folder / ("out" + std::to_string(extracted++));
                reader->extractFile(e.path, out);
                std::error_code ec;
                fs::remove(out, ec);
            }
        }
    }
    std::error_code ec;
    fs::remove(zip, ec);
    return 0;
}
