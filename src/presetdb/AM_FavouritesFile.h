// The favourites exchange file (".tavr-fav", JSON): marks named by folder, name and extension, so
// they apply to any database that holds the same preset files. The summary reads a file without a
// database; export and import are operations of the database object.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace AM_Presets {

struct FavouritesFileInfo {
    std::string manufacturer;
    std::string mainProduct;
    std::string subProduct;
    // One per member of "tag-category-fav" in key order: 0 "Junk", n "Favourite n" (1..99), else -1.
    std::vector<std::int32_t> marks;
    // Set when reading failed; the fields above hold what was read before.
    std::optional<std::string> error;
};

struct FavouritesImportResult {
    std::vector<std::int32_t> marksFound;
    std::int32_t unchanged = 0;
    std::int32_t notFound = 0;
    std::int32_t set = 0;
    std::optional<std::string> error;
};

// Never throws.
FavouritesFileInfo readFavouritesFile(const std::filesystem::path& path);

// The file-type scan recognises favourites files through the summary; installed once per process.
void installFavouritesProductReader();

} // namespace AM_Presets
