// The scan of a skin's Images folder into PNG and SVG graphics, each named after its file and filed
// under the category of its folder, and the table of those category names.
#include "graphics/AM_ImageFolderScan.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_AGG_Graphic.h"
#include "graphics/AM_MultiFrameGraphic.h"
#include "graphics/AM_View_SVG.h"
#include "guibase/AM_IViewMan.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The position in the table is the category number, and graphics write that number into their
// GRAPHIC line, so reordering the names changes what saved scripts mean. There must be exactly
// kCount names: a missing one would be a null pointer in the comparison of getPathIndex.
constexpr const char* kPathNames[AM_GraphicPaths::kCount] = {"no path",    "Shapes", "Controls", "Panes",
                                                             "Animations", "Icons",  "Stickers", "Other",
                                                             "Stacks",     "Cursors"};

// Icons are small: a larger file is not an icon of ours and is not read into memory.
constexpr std::uintmax_t kImageScanMaxSvgBytes = 1u << 20;

bool imageScanEndsWith(const std::string& name, const char* tail) {
    const std::size_t n = std::strlen(tail);
    // The name must be longer than the tail, so a file called just ".svg" does not match.
    return name.size() > n && name.compare(name.size() - n, n, tail) == 0;
}

struct ScanEntry {
    std::string name;
    bool directory = false;
};

} // namespace

int AM_GraphicPaths::getPathIndex(const char* name) {
    if (!name) return 0;
    for (int i = 0; i < kCount; ++i)
        if (std::strcmp(kPathNames[i], name) == 0) return i;
    return 0;
}

const char* AM_GraphicPaths::getPathName(int index) {
    return index >= 0 && index < kCount ? kPathNames[index] : kPathNames[0];
}

void AM_ImageFolderScan::loadImages(const std::filesystem::path& folder, int32_t themeNumber) {
    // The scan state lives in members shared by all levels of the recursion, so it is set anew for
    // each run.
    theme = themeNumber;
    std::filesystem::path root = folder;
    if (root.empty()) {
        const auto images = manager.getImagesPath();
        if (!images || images->empty()) return;
        root = *images;
    }
    pathIndex = 0;
    loadingEnabled = true;
    strip = nullptr;
    scanImageFolder(root, "root", 1);
    // The strip belongs to the manager, so the pointer is not kept beyond the scan.
    strip = nullptr;
}

void AM_ImageFolderScan::scanImageFolder(const std::filesystem::path& folder, const char* /*folderName*/,
                                         int depth) {
    namespace fs = std::filesystem;
    std::vector<ScanEntry> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        AM_printMessage("AM_AGG_ViewMan::scanImageFolder: cannot read '%s': %s", folder.string().c_str(),
                        ec.message().c_str());
        return;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        // Links are not followed: a link back up the tree would make the scan endless.
        if (it->is_symlink(typeError)) continue;
        const bool directory = it->is_directory(typeError);
        if (!directory && !it->is_regular_file(typeError)) continue;
        entries.push_back({it->path().filename().string(), directory});
    }
    if (ec)
        AM_printMessage("AM_AGG_ViewMan::scanImageFolder: reading '%s' stopped: %s", folder.string().c_str(),
                        ec.message().c_str());
    // Directory order differs between platforms, so entries are collected and sorted first to make
    // the load order repeatable. The comparison goes by character code: "10.png" comes before
    // "2.png", and numbered frames need leading zeros to stay in sequence.
    std::sort(entries.begin(), entries.end(),
              [](const ScanEntry& a, const ScanEntry& b) { return a.name < b.name; });

    for (const ScanEntry& e : entries) {
        // Applies to folders too: one with a name of one or two characters is skipped with
        // everything in it.
        if (e.name.size() < 3) continue;
        if (e.directory) {
            loadingEnabled = true;
            // Files take the category of the folder they lie in. Entering "Icons" sets 5 and
            // coming back restores the old number, so files sorted after that folder are not filed
            // as icons.
            const int savedIndex = pathIndex;
            // depth is the level of the folder being read, the root being 1. Animations in root/A
            // is met while A is read at depth 2, and its files follow at depth 3, which is why the
            // file branches below test for 3. pathIndex is left alone here, so the frames keep the
            // outer category while the strip gets its own.
            const bool frameFolder = depth == 2 && (e.name == "Animations" || e.name == "Stickers");
            if (frameFolder) {
                auto* multi = new AM_MultiFrameGraphic(&manager, theme);
                strip = multi;
                const bool owned = manager.addGraphic(multi);
                multi->setName(e.name.c_str());
                multi->setPathIndex(AM_GraphicPaths::getPathIndex(e.name.c_str()));
                // A false answer means the manager did not take the graphic, so it is still ours
                // to delete. With strip cleared, the folder's images are then treated as single
                // graphics.
                if (!owned) {
                    delete multi; // no registry to keep it
                    strip = nullptr;
                }
            } else {
                strip = nullptr;
                if (depth == 2 && e.name != manager.getSkinName()) loadingEnabled = false;
                pathIndex = AM_GraphicPaths::getPathIndex(e.name.c_str());
            }
            scanImageFolder(folder / e.name, e.name.c_str(), depth + 1);
            loadingEnabled = true;
            pathIndex = savedIndex;
            continue;
        }
        // Frame strips take no vector images: an ".svg" file in such a folder fails this test and
        // then the ".png" test as well.
        if (loadingEnabled && e.name.size() >= 5 && imageScanEndsWith(e.name, ".svg") &&
            !(depth == 3 && strip)) {
            std::error_code sized;
            const std::uintmax_t bytes = std::filesystem::file_size(folder / e.name, sized);
            // The size is checked before the file is opened, and a file whose size cannot be
            // determined is skipped like one that is too large.
            if (sized || bytes > kImageScanMaxSvgBytes) continue;
            std::ifstream in(folder / e.name, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            auto* svg = new AM_View_SVG(text, &manager);
            svg->setName(e.name.c_str());
            svg->setPathIndex(pathIndex);
            if (!manager.addGraphic(svg)) delete svg;
            continue;
        }
        // At least five characters means one before the extension, and it also keeps the unsigned
        // size() - 4 from wrapping round.
        if (!loadingEnabled || e.name.size() < 5 || e.name.compare(e.name.size() - 4, 4, ".png") != 0)
            continue;
        auto* graphic = new AM_AGG_Graphic(&manager, folder / e.name, e.name.c_str(), theme);
        graphic->setPathIndex(pathIndex);
        if (depth == 3 && strip) {
            // The strip files the frame by name among its children and takes it over, so it is not
            // registered with the manager separately.
            strip->addChild(graphic);
        } else {
            if (!manager.addGraphic(graphic)) delete graphic;
            strip = nullptr;
        }
    }
}
