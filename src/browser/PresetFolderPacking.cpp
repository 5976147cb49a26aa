// Drop names and directory trees of preset folders.
#include "browser/PresetFolderPacking.h"

#include "browser/PresetDrag.h"
#include "browser/PresetFolder.h"
#include "foundation/AM_FileNames.h"
#include "foundation/AM_Log.h"

#include <cctype>
#include <fmt/format.h>
#include <vector>

namespace fs = std::filesystem;

std::string sanitizeDropName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (std::string_view("\"%*/:<=>?\\|").find(c) != std::string_view::npos) c = ' ';
    if (!out.empty() && out.front() == '.') out.front() = '_';
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!out.empty() && space(out.back())) out.pop_back();
    std::size_t first = 0;
    while (first < out.size() && space(out[first])) ++first;
    out.erase(0, first);
    return out.empty() ? std::string("folder") : out;
}

void writeTree(PresetDragItem& item, const fs::path& targetDir, PresetFolder& folder) {
    fs::create_directories(targetDir);
    std::vector<fs::path> clashes;
    for (const PresetListItem& entry : folder.presetList()) {
        const fs::path source = entry.path();
        const fs::path dest = targetDir / source.filename();
        if (dest == source) continue;
        std::error_code ec;
        if (!fs::exists(dest, ec)) {
            fs::copy_file(source, dest, fs::copy_options::none);
            item.setUserText(dest.string(), source.string());
        } else {
            clashes.push_back(source);
        }
    }
    for (PresetFolder* child : folder.children()) writeTree(item, targetDir / sanitizeDropName(child->fileName()), *child);
    for (const fs::path& source : clashes) {
        const fs::path dest = AM_STD::nextNumberedPath(targetDir, source.stem().string(), static_cast<std::size_t>(-1),
                                                       source.extension().string());
        fs::copy_file(source, dest, fs::copy_options::none);
        item.setUserText(dest.string(), source.string());
    }
}
