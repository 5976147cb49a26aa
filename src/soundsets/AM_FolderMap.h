// Where the content of a soundset goes: the table of top folders an archive may hold, the map of
// those folders to the product's data folders for each sub-product, and the mapping of one entry.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace AM_FileArchive {

// How an entry finds its row: 0 and 1 by the top folder alone; 2 also needs the second element
// to name the row's sub-product; 3 is 2 with NKS previews moved into ".previews" folders.
enum FolderMatch : int { MatchTop = 0, MatchTopFolder = 1, MatchSubProduct = 2, MatchPreviews = 3 };

struct ContentFolder {
    std::filesystem::path name; // the top folder inside an archive
    int variant = 0;            // the domain of the folder lookup
    int kind = 0;               // folder kind of SFindDirectory
    int match = MatchTop;
    std::filesystem::path destination; // empty in the table
    std::string subProduct;            // empty in the table
};

// "Presets", "NKS Presets", "NKS Previews", "Documentation", "Modules", "Wavetables", "Tunefiles".
const std::vector<ContentFolder>& contentFolders();

// True when a sub-product name can be one folder name of a destination (not empty, ".", "..",
// and without separators, drive colons or control characters).
bool isSafeSubProduct(const std::string& name);

class FolderMap : public std::vector<ContentFolder> {
public:
    struct Destination {
        std::filesystem::path base; // a resolved destination folder
        std::filesystem::path rest; // the entry's path below it
    };

    // The destination of one archive entry, or none (with a log line when the entry names a
    // sub-product folder the walk cannot find). rest never leaves base.
    std::optional<Destination> findDestination(const std::filesystem::path& entry,
                                               const std::vector<std::string>& subProducts,
                                               bool installNksContent) const;
};

// One element per table row and sub-product whose folder can be found, in table order and, within
// a row, in sub-product order; nothing is created. Unsafe sub-products map nowhere.
FolderMap makeFolderMap(const std::string& maker, const std::string& product,
                        const std::vector<std::string>& subProducts);

} // namespace AM_FileArchive
