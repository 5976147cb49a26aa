// The scanner table, the compatibility tables and the header-line reader. Files are read through
// read-only memory-mapped views (AM_FileView); a view is not zero-terminated, so every search stays
// inside it.
#include "presetfile/AM_ParserScan.h"

#include "foundation/AM_FileView.h"
#include "foundation/AM_Log.h"
#include "presetfile/AM_FileKind.h"
#include "presetfile/AM_ModuleTypeName.h"

#include <array>
#include <atomic>
#include <fmt/format.h>
#include <system_error>

namespace fs = std::filesystem;

namespace AM_Parser {
namespace {

// A mapped view of the whole file, or none. A scan meets missing, non-regular and empty files
// routinely: those give none without a log line; only a file that exists and cannot be mapped is
// logged (by the view).
AM_FileView::View openView(const fs::path& path) {
    std::error_code ec;
    // file_size is asked only for a regular file, and ec is tested last because a failing
    // file_size returns the largest possible value, not 0, and would otherwise pass as a non-empty
    // file.
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) == 0 || ec) return nullptr;
    return AM_FileView::open(path);
}

// The text points into the mapping, so it is valid only while the caller holds the view. A null
// view gives an empty text.
std::string_view textOf(const AM_FileView::View& view) {
    return view ? std::string_view(reinterpret_cast<const char*>(view->data()), view->size())
                : std::string_view{};
}

enum class PresetKind { None, Whole, Tuning, Module };

// Expects a name already passed through moduleTypeName, since the comparison is exact. A non-empty
// name other than "main" and "Tuning" counts as a module.
PresetKind presetKindOf(std::string_view moduleType) {
    if (moduleType.empty()) return PresetKind::None;
    if (moduleType == "main") return PresetKind::Whole;
    if (moduleType == "Tuning") return PresetKind::Tuning;
    return PresetKind::Module;
}

// A preset of the first product loads into the second.
constexpr std::array<std::array<std::string_view, 2>, 8> kCompatibleProducts = {{
    {"Pellor2", "PellorHZ"},
    {"Pellorette", "Pellor2"},
    {"Pellorette", "PellorHZ"},
    {"PellorQX", "Pellor2"},
    {"PellorQX", "PellorHZ"},
    {"Grennik", "VaxmereVA"},
    {"Quenlit", "Korvane"},
    {"KorvaneQX", "Korvane"},
}};

// An empty product field matches any product. Empty module fields still demand that the requested
// and the preset module are equal; see isCompatiblePreset.
struct ModuleRow {
    std::string_view presetProduct, runningProduct, presetModule, requestedModule; // empty matches anything
};
// Rows are matched in one direction, so each product pair is listed twice, once each way.
// kCompatibleProducts differs: its pairs hold only in the direction written.
constexpr std::array<ModuleRow, 13> kCompatibleModules = {{
    {"PellorHZ", "Pellor2", "", ""},
    {"Pellor2", "PellorHZ", "", ""},
    {"PellorHZ", "Pellorette", "", ""},
    {"Pellorette", "PellorHZ", "", ""},
    {"Pellor2", "Pellorette", "", ""},
    {"Pellorette", "Pellor2", "", ""},
    {"PellorHZ", "Pellorize", "", ""},
    {"Pellorize", "PellorHZ", "", ""},
    {"Pellorize", "Pellor2", "", ""},
    {"Pellor2", "Pellorize", "", ""},
    {"Pellorize", "Pellorette", "", ""},
    {"Pellorette", "Pellorize", "", ""},
    // Tuning module presets fit every product.
    {"", "", "Tuning", "Tuning"},
}};

// Applied inside readHeaderLines, so the product comparisons on its results see only the new
// spelling and the tables need no row for the old one.
constexpr std::array<std::array<std::string_view, 2>, 1> kProductRenames = {{{"Nox Bright", "Noxbright"}}};

// Changes only A to Z, independent of the locale. Other bytes, such as those of UTF-8 sequences,
// pass through untouched.
std::string lowerAscii(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

std::string lowerExtension(const fs::path& path) {
    return lowerAscii(path.extension().string());
}

// The text after the first occurrence of key up to the line end; empty when the key is absent or
// no line end follows it. found tells the two apart.
std::string_view lineValue(std::string_view text, std::string_view key, bool& found) {
    const std::size_t at = text.find(key);
    // found stays true for a key whose line is cut off. In readHeaderLines a truncated "#AM="
    // therefore gives an empty product and does not fall back to "\nM=".
    found = at != std::string_view::npos;
    if (!found) return {};
    const std::size_t start = at + key.size();
    // For "#AM=Pellor2\n" the key is at 0, start is 4 and the line end is at 11, so the value is
    // the 7 characters "Pellor2".
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) return {};
    return text.substr(start, end - start);
}

// Atomic so that installing the reader and scanning may happen on different threads. Null until
// setFavouritesProductReader is called.
std::atomic<FavouritesProductReader> gFavouritesReader{nullptr};

using Expected = std::optional<std::string_view>;
using Scanner = TypeScanResult (*)(const fs::path&, Expected);

// Ignores the expected product and reports the one found, so a caller that cares has to compare
// the product itself.
TypeScanResult scanPresetTextFile(const fs::path& path, Expected) {
    const AM_FileView::View view = openView(path);
    if (!view) {
        AM_printMessage("Error(determinteTypeFromFile): Can't parse vkp file %s", path.string());
        return {};
    }
    std::string module, product;
    readHeaderLines(textOf(view), module, product);
    int kind = AM_FileKind::None;
    if (module == "main")
        kind = AM_FileKind::TavrPreset;
    else if (module == "Tuning")
        kind = AM_FileKind::Tuning;
    else if (!module.empty())
        kind = AM_FileKind::ModulePreset;
    // Without a "#cm=" value the kind is still None here. determineTypeFromFile then goes on
    // searching and drops the product with the rest of this result.
    return {kind, product, module};
}

TypeScanResult scanEmbeddedPresetText(const fs::path& path, Expected expected) {
    const AM_FileView::View view = openView(path);
    if (!view) {
        AM_printMessage("Error(determinteTypeFromFile): Can't parse file '%s'", path.string());
        return {};
    }
    std::string module, product;
    readHeaderLines(textOf(view), module, product);
    // The expected product must be equal after the rename in readHeaderLines; the compatibility
    // tables are not consulted.
    if (expected && *expected != product) return {};
    // The registry matches extensions case-sensitively; a bare ".fxp" would be a stem, not an extension.
    const int kind = AM_FileKind::kindOfPath(fs::path("x" + lowerExtension(path)));
    // Two sources must agree: the text has to name a whole preset and the extension has to be
    // registered as a native patch. A module preset in such a container gives kind 0.
    if (module == "main" && AM_FileKind::isKindOf(kind, AM_FileKind::NativePatch))
        return {kind, product, module};
    return {};
}

TypeScanResult scanFavourites(const fs::path& path, Expected expected) {
    // Loaded once into a local, so the pointer tested is the pointer called even if another one is
    // stored in between.
    const FavouritesProductReader reader = gFavouritesReader.load();
    if (!reader) return {};
    std::optional<std::string> product = reader(path);
    if (!product || (expected && *expected != *product)) return {};
    return {AM_FileKind::Favourites, *product, {}};
}

// Decided by the extension alone, without opening the file. The module is filled in so that the
// result resembles that of a tuning preset read from text.
TypeScanResult scanTuning(const fs::path&, Expected) {
    return {AM_FileKind::Tuning, {}, "Tuning"};
}

// The kind is a template argument so that each instance is a plain function that fits the Scanner
// slot. The file is not opened, so even an empty one gets its kind.
template <int Kind> TypeScanResult byExtension(const fs::path&, Expected) {
    return {Kind, {}, {}};
}

struct ScannerEntry {
    std::array<std::string_view, 3> extensions; // unused slots are empty
    Scanner scan;
};

// Tried in order; the first non-zero kind wins.
const std::array<ScannerEntry, 12>& scannerTable() {
    // Extensions are compared with the result of lowerExtension, so they must be written in lower
    // case and with the dot.
    static const std::array<ScannerEntry, 12> table = {{
        {{".vkp"}, &scanPresetTextFile},
        {{".fxp", ".vstpreset", ".tfx"}, &scanEmbeddedPresetText},
        {{".tavr-soundset"}, &byExtension<AM_FileKind::Soundset>},
        {{".zip"}, &byExtension<AM_FileKind::PackedFolder>},
        {{".tun"}, &scanTuning},
        {{".wav"}, &byExtension<AM_FileKind::WavAudio>},
        {{".svg"}, &byExtension<AM_FileKind::SvgImage>},
        {{".tqm"}, &byExtension<AM_FileKind::TqmScript>},
        {{".tavr-fav"}, &scanFavourites},
        {{".mid", ".midi"}, &byExtension<AM_FileKind::MidiFile>},
        {{".json"}, &byExtension<AM_FileKind::Json>},
        {{".xml"}, &byExtension<AM_FileKind::Xml>},
    }};
    return table;
}

} // namespace

// Overwrites both outputs, leaving the product empty when its line is missing, and returns true in
// either case; callers judge by the strings.
bool readHeaderLines(std::string_view text, std::string& module, std::string& product) {
    bool found = false;
    // Passing the saved name through moduleTypeName makes it comparable with a requested module
    // that scanPresetText has converted the same way.
    module = AM_ModuleTypeName::moduleTypeName(lineValue(text, "#cm=", found));
    std::string_view p = lineValue(text, "#AM=", found);
    // The line feed in the key ties it to a line start; a bare "M=" could match in the middle of
    // another line.
    if (!found) p = lineValue(text, "\nM=", found);
    // Copied because p points into the caller's text, while the product has to outlive the mapped
    // view.
    product.assign(p);
    for (const auto& rename : kProductRenames) {
        if (product == rename[0]) product.assign(rename[1]);
    }
    return true;
}

// The order of the arguments matters. A "Pellorette" preset fits a running "Pellor2" and gives 0,
// but a "Pellor2" preset in a running "Pellorette" gives 1, because no row lists that direction.
int isCompatibleProduct(std::string_view runningProduct, std::string_view presetProduct) {
    if (runningProduct == presetProduct) return 0;
    for (const auto& row : kCompatibleProducts) {
        if (row[0] == presetProduct && row[1] == runningProduct) return 0;
    }
    return 1;
}

int isCompatiblePreset(std::string_view runningProduct, std::string_view presetProduct,
                       std::string_view requestedModule, std::string_view presetModule) {
    // Tested before the equality check, so a whole preset is refused by a module list even when
    // product and module are equal.
    if (presetModule == "main") return kScanOtherKind;
    if (runningProduct == presetProduct && requestedModule == presetModule) return kScanLoadable;
    for (const ModuleRow& row : kCompatibleModules) {
        const bool running = row.runningProduct.empty() || row.runningProduct == runningProduct;
        const bool preset = row.presetProduct.empty() || row.presetProduct == presetProduct;
        // The first alternative serves the Tuning row, which names its modules. The second serves
        // the product rows: without its equality test, their empty module fields would let a
        // preset of one module into another.
        const bool modules =
            (row.requestedModule == requestedModule && row.presetModule == presetModule) ||
            (requestedModule == presetModule && row.presetModule.empty() && row.requestedModule.empty());
        if (running && preset && modules) return kScanLoadable;
    }
    return kScanOtherKind;
}

// The path supplies only the extension and the file is not opened here; the contents come from
// text.
TypeScanResult scanPresetText(const fs::path& path, std::string_view text, std::string_view runningProduct,
                              std::string_view requestedModule, bool acceptNks, bool acceptHostFormats) {
    try {
        // A backup ("x.vkp.bak") scans like the file it backs up.
        std::string ext = lowerExtension(path);
        // For "x.vkp.bak" the stem is "x.vkp", which yields ".vkp". Only one ".bak" is removed, so
        // "x.vkp.bak.bak" ends as unknown.
        if (ext == ".bak") ext = lowerExtension(path.stem());

        const std::string requested = AM_ModuleTypeName::moduleTypeName(requestedModule);
        const PresetKind requestedKind = presetKindOf(requested);

        if (ext == ".vkp") {
            std::string module, product;
            readHeaderLines(text, module, product);
            // Different kinds are settled before any product is compared, and the name returned is
            // the module found. Past this line both kinds are the same.
            if (presetKindOf(module) != requestedKind) return {kScanOtherKind, module, {}};
            if (requestedKind == PresetKind::Whole) {
                if (isCompatibleProduct(runningProduct, product) == 0) return {kScanLoadable, {}, {}};
                return {kScanOtherProduct, product, {}};
            }
            if (isCompatiblePreset(runningProduct, product, requested, module) == 0)
                return {kScanLoadable, {}, {}};
            // Reached for example when both sides are modules but not the same one. The name then
            // carries both parts, as in "Korvane:" followed by the module type.
            return {kScanOtherKind, fmt::format("{}:{}", product, module), {}};
        }
        // These containers are considered only for a whole-preset list. For a module list they
        // fall through to kScanUnknown.
        if (requestedKind == PresetKind::Whole) {
            const bool hostFormat = ext == ".fxp" || ext == ".vstpreset" || ext == ".tfx";
            const bool nks = ext == ".nksf" || ext == ".nksfx";
            if ((acceptHostFormats && hostFormat) || (acceptNks && nks)) {
                std::string module, product;
                // The key search covers the whole text, so header lines are found even when other
                // data of the container precedes them.
                readHeaderLines(text, module, product);
                if (isCompatibleProduct(runningProduct, product) == 0) return {kScanLoadable, {}, {}};
                return {kScanOtherProduct, product, {}};
            }
        }
        // A ".tun" file has no header lines to judge, so the extension alone makes it a tuning.
        if (ext == ".tun") {
            if (requested == "Tuning") return {kScanLoadable, {}, {}};
            return {kScanOtherKind, "Tuning", {}};
        }
        if (runningProduct == "Tellum" && requestedKind == PresetKind::Whole && requestedModule == "main" &&
            (ext == ".wav" || ext == ".tqm"))
            return {kScanAcceptedNonPreset, {}, {}};
        return {kScanUnknown, {}, {}};
    } catch (const std::exception&) {
        // String and path operations may throw, for instance when memory runs out. Such a file is
        // reported as unknown, which keeps exceptions from the caller.
        return {kScanUnknown, {}, {}};
    }
}

TypeScanResult scanFile(const fs::path& path, std::string_view runningProduct,
                        std::string_view requestedModule) {
    // The view must stay in this local until the scan returns, since the text points into it. The
    // result owns its strings and can leave.
    const AM_FileView::View view = openView(path);
    if (!view) return {kScanUnreadable, {}, {}};
    return scanPresetText(path, textOf(view), runningProduct, requestedModule, false, true);
}

// Stops at the first file that does not fit. Directory order is unspecified, so with several
// misfits the code returned depends on which is met first. An empty folder gives 0.
int scanFolder(const fs::path& folder, std::string_view runningProduct, std::string_view requestedModule) {
    try {
        std::error_code ec;
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        // increment(ec) reports a failure through ec, where ++ would throw; either an error or the
        // end stops the walk.
        for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            // A separate error code: storing a failed type query in ec would end the whole walk.
            std::error_code typeEc;
            const bool directory = it->is_directory(typeEc);
            if (name.starts_with('.') || name == "__MACOSX") {
                // Must be called before the loop's increment, which is where the iterator would
                // descend into the directory.
                if (directory) it.disable_recursion_pending();
                continue;
            }
            if (directory) continue;
            switch (scanFile(it->path(), runningProduct, requestedModule).type) {
            case kScanLoadable:
            case kScanAcceptedNonPreset:
                break;
            case kScanOtherProduct:
                return kScanOtherProduct;
            case kScanOtherKind:
                return kScanOtherKind;
            default:
                // Unknown and unreadable files end here. A single text file among loadable presets
                // therefore turns the result from 0 into 3.
                return kScanAcceptedNonPreset;
            }
        }
        return kScanLoadable;
    } catch (const std::exception&) {
        return kScanAcceptedNonPreset;
    }
}

TypeScanResult determineTypeFromFile(const fs::path& path, std::optional<std::string_view> expectedProduct) {
    try {
        std::error_code ec;
        const fs::file_status status = fs::status(path, ec);
        if (ec || status.type() == fs::file_type::not_found) {
            AM_printMessage("Error(determinteTypeFromFile): can't find file path:%s", path.string());
            return {};
        }
        // Answered before the extension is looked at, so a directory named "x.zip" is a Folder and
        // not a PackedFolder.
        if (fs::is_directory(status)) return {AM_FileKind::Folder, {}, {}};
        const std::string ext = lowerExtension(path);
        for (const ScannerEntry& entry : scannerTable()) {
            for (std::string_view e : entry.extensions) {
                // The empty test is needed because a file without an extension has an empty ext,
                // which would equal the unused slots and run scanners that do not belong to it.
                if (e.empty() || e != ext) continue;
                TypeScanResult r = entry.scan(path, expectedProduct);
                // A scanner that declines does not end the search; a later entry with the same
                // extension would still get its turn.
                if (r.type != AM_FileKind::None) return r;
            }
        }
        return {};
    } catch (const std::exception&) {
        AM_printMessage("Error(determinteTypeFromFile): exception while accessing path:%s", path.string());
        return {};
    }
}

// Takes effect for scans that load the pointer afterwards. Storing null removes the reader again.
void setFavouritesProductReader(FavouritesProductReader reader) {
    gFavouritesReader.store(reader);
}

} // namespace AM_Parser
