// The file-type scan: which file kind a path holds, and whether a preset text fits the running
// product and the module a preset list shows. Only the header lines ("#AM=", the first "#cm=") of
// memory-mapped files are read; nothing is loaded. No exception leaves these functions.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace AM_Parser {

// For determineTypeFromFile: type is a file kind (AM_FileKind), name and second the product and
// the module found in the file. For the preset scans: type is a ScanCode, name explains a mismatch.
struct TypeScanResult {
    int type = 0;
    std::string name;
    std::string second;
};

enum ScanCode : int {
    kScanLoadable = 0,          // same or compatible product, same preset kind, compatible module
    kScanOtherProduct = 1,      // a whole preset of an incompatible product; name = that product
    kScanOtherKind = 2,         // another preset kind, or a module preset that does not fit
    kScanAcceptedNonPreset = 3, // not a preset, but a file the running product lists with its presets
    kScanUnknown = 4,           // not a preset text this scan knows
    kScanUnreadable = 5,        // the file cannot be mapped or is empty
};

// Module and product of a preset text's header lines. A value runs to the first CR or LF; a key
// with no line end after it (a truncated file) yields no value.
bool readHeaderLines(std::string_view text, std::string& module, std::string& product);

// 0 when equal or listed as compatible, else 1.
int isCompatibleProduct(std::string_view runningProduct, std::string_view presetProduct);

// 0 or 2. Module names are module type names.
int isCompatiblePreset(std::string_view runningProduct, std::string_view presetProduct,
                       std::string_view requestedModule, std::string_view presetModule);

TypeScanResult scanPresetText(const std::filesystem::path& path, std::string_view text,
                              std::string_view runningProduct, std::string_view requestedModule,
                              bool acceptNks, bool acceptHostFormats);

// Maps the file and scans it with host formats accepted and NKS refused.
TypeScanResult scanFile(const std::filesystem::path& path, std::string_view runningProduct,
                        std::string_view requestedModule);

// 0 to 3 over every file below folder, skipping names that begin with '.' and "__MACOSX".
int scanFolder(const std::filesystem::path& folder, std::string_view runningProduct,
               std::string_view requestedModule);

// The file kind of a path, by its extension and, for presets, its header lines.
TypeScanResult determineTypeFromFile(const std::filesystem::path& path,
                                     std::optional<std::string_view> expectedProduct = std::nullopt);

// What the favourites scanner needs of the preset database: the product a favourites file names,
// or nothing when the file does not read. Installed once by the database layer; without a reader
// favourites files scan as kind 0.
using FavouritesProductReader = std::optional<std::string> (*)(const std::filesystem::path& path);
void setFavouritesProductReader(FavouritesProductReader reader);

} // namespace AM_Parser
