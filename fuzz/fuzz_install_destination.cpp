// Fuzzes where archive entries are installed: entry names as an archive lists them, mapped for
// sub-product lists taken from the input. Every destination must stay inside its folder.
#include "sdk/win32/DebugOutput.h"
#include "soundsets/AM_FileArchive.h"
#include "soundsets/AM_FolderMap.h"
#include "soundsets/AM_InstallPlan.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace AM_FileArchive;

namespace {

void quiet(const char*, void*) {}

// Lines of the input: the first names the sub-products (separated by '|'), the rest are entries.
std::vector<std::string> lines(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            out.emplace_back();
        else
            out.back().push_back(static_cast<char>(data[i]));
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    win32::setDebugOutputHook(&quiet, nullptr);
    const std::vector<std::string> input = lines(data, size);
    std::vector<std::string> subProducts;
    std::string sub;
    for (char c : input[0] + "|") {
        if (c != '|') {
            sub.push_back(c);
            continue;
        }
        subProducts.push_back(sub);
        sub.clear();
    }
    // The map as makeFolderMap builds it for the safe sub-products, without a data folder.
    FolderMap map;
    const fs::path root = "/data";
    for (const ContentFolder& row : contentFolders())
        for (const std::string& s : subProducts) {
            if (!isSafeSubProduct(s)) continue;
            ContentFolder mapped = row;
            mapped.destination = root / row.name / s;
            mapped.subProduct = s;
            map.push_back(mapped);
        }
    for (std::size_t i = 1; i < input.size(); ++i) {
        const std::optional<fs::path> entry = safeEntryPath(input[i]);
        if (!entry || skippedByNameFilter(*entry)) continue;
        for (bool nks : {false, true}) {
            const auto found = map.findDestination(*entry, subProducts, nks);
            if (!found) continue;
            if (found->rest.is_absolute() || found->rest.has_root_name()) std::abort();
            for (const fs::path& element : found->rest)
                if (element == "..") std::abort();
            const fs::path whole = (found->base / found->rest).lexically_normal();
            const auto [end, unused] =
                std::mismatch(found->base.begin(), found->base.end(), whole.begin(), whole.end());
            if (end != found->base.end()) std::abort();
        }
    }
    return 0;
}
