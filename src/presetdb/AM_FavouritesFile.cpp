// The favourites file: export of one mark or all favourite marks, import onto the rows of the same
// files, and the summary that the drop menu and the file-type scan read.
#include "presetdb/AM_FavouritesFile.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_ReplaceFile.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_PresetTree.h"
#include "presetfile/AM_ParserScan.h"

#include <cstdlib>
#include <fmt/format.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <sstream>

namespace AM_Presets {

namespace {

using Json = nlohmann::json;

// Turns favourite marks into JSON text and back, naming each preset by folder, name and extension
// instead of its ID. Export collects the rows of each chosen mark into one array and replaces the
// target only once the whole text is built. Import checks three product fields first, then
// resolves entries to preset IDs and counts what was set, already right or not found. The summary
// reader shares the JSON helpers but needs no database. These helpers report trouble by throwing,
// and the outer functions turn that into a log line or an error text.
const char* const kMarksKey = "tag-category-fav";

Json readJsonFile(const std::filesystem::path& path) {
    // Binary mode hands the bytes to the parser unchanged. Text that is not valid JSON makes parse
    // throw, just as a failed open does.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("the file cannot be opened");
    std::ostringstream text;
    text << in.rdbuf();
    return Json::parse(text.str());
}

std::string stringMember(const Json& object, const char* key) {
    // at() throws when the member is missing or the value is not an object, so callers need no
    // check of their own.
    const Json& value = object.at(key);
    if (!value.is_string()) throw std::runtime_error(std::string("\"") + key + "\" is not a string");
    return value.get<std::string>();
}

// "Junk" 0, "Favourite n" n for 1..99, anything else -1.
std::int32_t markOfKey(const std::string& key) {
    if (key == "Junk") return 0;
    // Favourite has 9 characters, so with a space and one digit a key has at least 11, and the
    // number starts at offset 10. Favourite 12 gives 12; Favourite 0 and Favourite 100 give -1.
    if (!key.starts_with("Favourite") || key.size() < 11) return -1;
    const long n = std::strtol(key.c_str() + 10, nullptr, 10);
    return n >= 1 && n <= 99 ? static_cast<std::int32_t>(n) : -1;
}

std::string withSeparators(std::string text, char from, char to) {
    for (char& c : text)
        if (c == from) c = to;
    return text;
}

std::optional<std::string> favouritesProduct(const std::filesystem::path& path) {
    FavouritesFileInfo info = readFavouritesFile(path);
    // A file that is not valid JSON or lacks one of the three product fields is not recognised as
    // a favourites file.
    if (info.error) return std::nullopt;
    return std::move(info.subProduct);
}

} // namespace

FavouritesFileInfo readFavouritesFile(const std::filesystem::path& path) {
    FavouritesFileInfo info;
    try {
        const Json file = readJsonFile(path);
        info.manufacturer = stringMember(file, "manufacturer");
        info.mainProduct = stringMember(file, "main_product");
        info.subProduct = stringMember(file, "sub_product");
        // A file without the marks member is still valid and reports an empty list.
        const auto marks = file.find(kMarksKey);
        // The JSON object is sorted by key as text, so the marks come in the order Favourite 1,
        // Favourite 10, Favourite 2, Junk. Unknown names stay in as -1.
        if (marks != file.end() && marks->is_object())
            for (const auto& [key, value] : marks->items())
                info.marks.push_back(markOfKey(key));
    } catch (const std::exception& e) {
        info.error = fmt::format("Error scanning favourites file {} - {}", path.string(), e.what());
    }
    return info;
}

void installFavouritesProductReader() {
    AM_Parser::setFavouritesProductReader(&favouritesProduct);
}

void Database::Impl::exportFavourites(const std::filesystem::path& file, const std::string& manufacturer,
                                      const std::string& mainProduct, const std::string& subProduct,
                                      std::optional<std::int32_t> mark) {
    try {
        Json object = Json::object();
        object["file_type"] = "favourites";
        object["manufacturer"] = manufacturer;
        object["main_product"] = mainProduct;
        object["sub_product"] = subProduct;
        Json& marks = object[kMarksKey] = Json::object();

        const AM_Tags::TagGroup* group = AM_Tags::findGroup(*tagModel_, "Favourites", AM_Tags::compareBytes);
        // Without the group the count is 0, written stays empty, and the loop over it never
        // touches the null group.
        const std::int32_t count = group ? static_cast<std::int32_t>(group->tags.size()) : 0;
        // A single requested mark may be 0, the junk mark, while the export of all starts at 1 and
        // leaves junk out: with 10 tags it writes 1 to 9.
        std::vector<std::int32_t> written;
        if (mark) {
            if (*mark >= 0 && *mark < count) written.push_back(*mark);
        } else {
            for (std::int32_t m = 1; m < count; ++m)
                written.push_back(m);
        }
        for (const std::int32_t m : written) {
            AM_Sqlite::Statement query(
                connection_, "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM main.presets p JOIN "
                             "main.tagMap m ON m.presetID = p.presetID WHERE m.tagID = ?;");
            query.bindInt64(1, group->tags[static_cast<std::size_t>(m)].tagID);
            // Created before the rows are read, so a mark without presets still appears, as an
            // empty array.
            Json& entries = marks[markName(m)] = Json::array();
            for (const PresetListItem& item : readPresetListItems(query))
                entries.push_back({{"db_path", withSeparators(item.databaseFolder, '\\', '/')},
                                   {"name", item.name},
                                   {"extension", item.extension}});
        }
        // A text that is not UTF-8 fails here, before the old file is touched.
        const std::string text = object.dump(4, ' ', false, Json::error_handler_t::strict) + "\n";
        // The caller gets no result; a failed write shows only in the log.
        switch (AM_replaceFile(file, text)) {
        case AM_ReplaceResult::Replaced:
            break;
        case AM_ReplaceResult::CannotCreate:
            AM_printMessage("%s", fmt::format("ERROR: Could not open/create file at '{}'", file.string()));
            break;
        case AM_ReplaceResult::WriteFailed:
            AM_printMessage("%s", fmt::format("Error writing favourties file to {} - {}", file.string(),
                                              "the file could not be written"));
            break;
        }
    } catch (const std::exception& e) {
        AM_printMessage("%s",
                        fmt::format("Error writing favourties file to {} - {}", file.string(), e.what()));
    }
}

FavouritesImportResult Database::Impl::importFavourites(const std::filesystem::path& file,
                                                        const std::string& manufacturer,
                                                        const std::string& mainProduct,
                                                        const std::string& subProduct,
                                                        std::optional<std::int32_t> sourceMark,
                                                        std::optional<std::int32_t> targetMark) {
    FavouritesImportResult result;
    try {
        const Json object = readJsonFile(file);
        struct Header {
            const char* key;
            const char* label;
            const std::string& expected;
        };
        // Checked before any mark is touched: the first field that differs ends the import with
        // its message and nothing set.
        for (const Header& header : {Header{"manufacturer", "manufacturer", manufacturer},
                                     Header{"main_product", "main product", mainProduct},
                                     Header{"sub_product", "sub product", subProduct}}) {
            const std::string value = stringMember(object, header.key);
            if (value != header.expected) {
                result.error =
                    fmt::format("{} is {}, but expected {}.", header.label, value, header.expected);
                return result;
            }
        }
        // All marks include 0 here, unlike in the export, so a junk list in the file is applied
        // too.
        std::vector<std::int32_t> tried;
        if (sourceMark)
            tried.push_back(*sourceMark);
        else
            for (std::int32_t m = 0; m < markCount(); ++m)
                tried.push_back(m);

        const auto marks = object.find(kMarksKey);
        if (marks == object.end() || !marks->is_object()) return result;
        for (const std::int32_t i : tried) {
            // sourceMark 3 with targetMark 5 reads the list of 3 and sets 5; a target without a
            // source gathers all lists onto that one mark.
            const std::int32_t target = targetMark ? *targetMark : i;
            const auto member = marks->find(markName(i));
            if (member == marks->end()) continue;
            result.marksFound.push_back(i);
            if (!member->is_array()) continue;
            for (const Json& entry : *member) {
                if (!entry.is_object()) throw std::runtime_error("an entry is not an object");
                const std::string path = stringMember(entry, "db_path");
                const std::string extension = stringMember(entry, "extension");
                const std::string name = stringMember(entry, "name");
                // Entries hold forward slashes and the database uses backslashes, so /Local/Pads
                // is looked up as \Local\Pads. A preset that is not found is logged and counted,
                // and the import goes on.
                const auto id = findPresetID(name, extension, withSeparators(path, '/', '\\'));
                if (!id) {
                    AM_printMessage("%s", fmt::format("Error: file '{}/{}{}' not found. Can not apply {}.",
                                                      path, name, extension, markName(target)));
                    ++result.notFound;
                    continue;
                }
                // Skips the write when the preset already has the mark and counts it apart.
                if (tagInRange(*id) == target) {
                    ++result.unchanged;
                } else {
                    setTagInRange(*id, target);
                    ++result.set;
                }
            }
        }
    } catch (const std::exception& e) {
        // The partly filled result is thrown away, so a caller gets counts or an error, never
        // both.
        result = FavouritesImportResult{};
        result.error = fmt::format("Error reading favourites file {} - {}", file.string(), e.what());
    }
    return result;
}

} // namespace AM_Presets
