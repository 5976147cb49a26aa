// The soundset content folders and their map to the product's data folders per sub-product, with the
// look-up of one archive entry's destination, refusing paths that leave it.
#include "soundsets/AM_FolderMap.h"

#include "foundation/AM_DataFolder.h"
#include "soundsets/AM_ArchiveLog.h"

namespace fs = std::filesystem;

namespace AM_FileArchive {

namespace {

// Turns an archive entry's path into a place on disk in two steps. makeFolderMap crosses the rows
// of contentFolders with the usable sub-products and keeps the pairs whose folder SFindDirectory
// finds. findDestination then picks a row by the entry's first one or two elements and cuts the
// leading part off to get the path below that row's folder. Each step guards its input or result:
// isSafeSubProduct for names that go into a folder lookup, staysBelow for the remaining path.
bool equalsIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Judges by spelling, without touching the disk: "a/../b" is refused although it would end up
// inside, and an empty path passes and means the base folder itself.
bool staysBelow(const fs::path& rest) {
    if (rest.has_root_name() || rest.has_root_directory()) return false;
    for (const fs::path& element : rest)
        if (element == "..") return false;
    return true;
}

} // namespace

const std::vector<ContentFolder>& contentFolders() {
    // The columns are name, variant, kind and match; makeFolderMap fills the last two fields in
    // its copies.
    static const std::vector<ContentFolder> table = {
        {"Presets", 0, 1, MatchSubProduct, {}, {}}, // variant 0: the user presets folder
        {"NKS Presets", 1, 3, MatchSubProduct, {}, {}},   {"NKS Previews", 1, 3, MatchPreviews, {}, {}},
        {"Documentation", 1, 12, MatchTopFolder, {}, {}}, {"Modules", 1, 2, MatchTopFolder, {}, {}},
        {"Wavetables", 1, 15, MatchTopFolder, {}, {}},    {"Tunefiles", 1, 5, MatchTop, {}, {}},
    };
    return table;
}

bool isSafeSubProduct(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char ch : name) {
        // Unsigned, so that the bytes of UTF-8 letters, 0x80 and up, are not negative and taken
        // for control characters where char is signed.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f || ch == '/' || ch == '\\' || ch == ':') return false;
    }
    return true;
}

FolderMap makeFolderMap(const std::string& maker, const std::string& product,
                        const std::vector<std::string>& subProducts) {
    std::vector<std::string> usable;
    for (const std::string& sub : subProducts) {
        if (isSafeSubProduct(sub))
            usable.push_back(sub);
        else
            archiveLog("ERROR: sub-product '{}' is not a folder name, its content is not installed.", sub);
    }
    FolderMap map;
    for (const ContentFolder& row : contentFolders()) {
        for (const std::string& sub : usable) {
            // Pellor2 content of the product PellorHZ is looked up with Pellor2 as the product;
            // other pairs keep the product's name.
            const std::string& productName = (product == "PellorHZ" && sub == "Pellor2") ? sub : product;
            const std::optional<fs::path> folder =
                SFindDirectory(row.kind, row.variant, maker, productName, sub, kAM_DoNotCreate);
            if (!folder) {
                archiveLog("FolderMap: Can't find mapping for sub-dir {}.", row.name.string());
                continue;
            }
            ContentFolder mapped = row;
            mapped.destination = *folder;
            mapped.subProduct = sub;
            map.push_back(std::move(mapped));
        }
    }
    return map;
}

std::optional<FolderMap::Destination> FolderMap::findDestination(const fs::path& entry,
                                                                 const std::vector<std::string>& subProducts,
                                                                 bool installNksContent) const {
    auto element = entry.begin();
    if (element == entry.end()) return std::nullopt;
    const std::string top = element->string();
    const std::string second =
        std::next(element) != entry.end() ? std::next(element)->string() : std::string();
    if (!installNksContent && (top == "NKS Presets" || top == "NKS Previews")) return std::nullopt;

    const ContentFolder* row = nullptr;
    for (const ContentFolder& folder : *this) {
        if (folder.name.string() != top) continue;
        // The first fit wins. Rows matched by the top folder alone can occur once for each
        // sub-product, so with two of them shared content such as "Wavetables" goes to the folder
        // of the first.
        if (folder.match == MatchTop || folder.match == MatchTopFolder || folder.subProduct == second) {
            row = &folder;
            break;
        }
    }
    if (!row) return std::nullopt;

    fs::path rest;
    if (row->match == MatchTop || row->match == MatchTopFolder) {
        for (auto it = std::next(entry.begin()); it != entry.end(); ++it)
            rest /= *it;
    } else {
        if (second.empty()) return std::nullopt;
        bool found = false;
        // Keeps what follows the first element that names a sub-product in any ASCII case:
        // "Presets/Pellor2/Bass/Deep.x" leaves "Bass/Deep.x".
        for (const fs::path& part : entry) {
            if (found) {
                rest /= part;
                continue;
            }
            for (const std::string& sub : subProducts)
                if (equalsIgnoringAsciiCase(part.string(), sub)) found = true;
        }
        if (!found) {
            archiveLog("ERROR[map]: no subproduct for path {}", entry.string());
            return std::nullopt;
        }
        // "Bass/Deep.ogg" becomes "Bass/.previews/Deep.ogg"; a path without that extension is
        // treated as a folder, so "Bass" becomes "Bass/.previews".
        if (row->match == MatchPreviews) {
            // NKS previews live in hidden ".previews" folders next to the NKS presets.
            if (rest.extension() == ".ogg")
                rest = rest.parent_path() / ".previews" / rest.filename();
            else
                rest /= ".previews";
        }
    }
    // Comes last so that it covers rest in the form in which it is returned.
    if (!staysBelow(rest)) return std::nullopt;
    return Destination{row->destination, rest};
}

} // namespace AM_FileArchive
