// Reading the NKS mapping file: each line's keyword and arguments checked against the NKS taxonomy and
// inserted into the NKS tables of the tags database, with the kind and version set in tagGlobals.
#include "presetdb/AM_NksMapFile.h"

#include "foundation/AM_FileView.h"
#include "foundation/AM_Log.h"
#include "presetdb/AM_SplitByRegex.h"

#include <optional>
#include <sqlite3.h>

namespace AM_Tags {

namespace {

// Arguments are quoted: the first and last character go, whatever they are.
std::string unquoted(const std::string& argument) {
    // 'Bass' with its quotes becomes Bass. The size test also keeps the subtraction below from
    // wrapping around. Nothing is trimmed, so with a blank before the opening quote the blank is
    // cut and the quote stays.
    if (argument.size() < 2) return {};
    return argument.substr(1, argument.size() - 2);
}

std::string argumentOf(const std::vector<std::string>& tokens, std::size_t index) {
    // Token 0 is the keyword, so arguments start at index 1. A missing argument reads as empty
    // text, which is how a Category line with three arguments gets an empty subtype.
    return index < tokens.size() ? unquoted(tokens[index]) : std::string();
}

bool knownType(const NksNameCheck& names, std::string_view name, int kind, int version) {
    // When no check function is set, every name counts as unknown, so the lines are reported as
    // errors and not inserted unchecked.
    return names.isKnownType && names.isKnownType(name, kind, version);
}

bool knownPair(const NksNameCheck& names, std::string_view type, std::string_view subtype, int kind,
               int version) {
    return names.isKnownTypeAndSubtype && names.isKnownTypeAndSubtype(type, subtype, kind, version);
}

// Binds the texts, steps, and reports a step that did not complete.
int insertRow(int line, const AM_Sqlite::Connection& connection, const char* sql,
              std::optional<std::int64_t> leadingInt, const std::vector<std::string>& texts,
              const char* queryMessage) {
    // Returns 0 or 1 so that the parser can add the result to its error count. queryMessage must
    // take two integers, the line and the SQLite result code, in that order.
    AM_Sqlite::Statement s(connection, sql);
    // SQLite numbers its placeholders from 1. With a leading integer that value takes place 1 and
    // the texts follow from 2, so the order of the texts must be the column order of the
    // statement.
    int position = 1;
    if (leadingInt) s.bindInt64(position++, *leadingInt);
    for (const std::string& text : texts)
        s.bindText(position++, text);
    const int rc = s.step();
    // An INSERT returns no rows, so SQLITE_DONE is the only result that means success.
    if (rc != SQLITE_DONE) {
        AM_printMessage(queryMessage, line, rc);
        return 1;
    }
    return 0;
}

// The minimum and maximum decide whether a line is accepted, while "expected" is only printed.
// They differ for Category, which takes 3 or 4 arguments but names 4 in its message.
struct MapKeyword {
    const char* name;
    std::size_t minArguments;
    std::size_t maxArguments;
    int expected; // the count named in the error
};

// A keyword added here also needs its own branch at the end of parseNksMapText; without one it
// would fall into the last else and be stored as a Mode.
constexpr MapKeyword kMapKeywords[] = {
    {"Category", 3, 4, 4},     {"MonoCategory", 4, 4, 4}, {"PolyCategory", 4, 4, 4},
    {"Feature", 2, 2, 2},      {"Application", 2, 2, 2},  {"Character", 2, 2, 2},
    {"CategoryMode", 3, 3, 3}, {"Type", 2, 2, 2},         {"Mode", 1, 1, 1},
};

// The comparison is exact, including case. The result points into the static table and is null for
// an unknown keyword.
const MapKeyword* mapKeyword(const std::string& keyword) {
    for (const MapKeyword& k : kMapKeywords)
        if (keyword == k.name) return &k;
    return nullptr;
}

} // namespace

// The UPDATE has no WHERE, so it sets every row of tagGlobals and does nothing if the table is
// empty. The parser passes 0 for Synth and 1 for FX.
void setNksKind(int kind, const AM_Sqlite::Connection& connection) {
    AM_Sqlite::exec(connection, ("UPDATE tagGlobals SET NKSKind=" + std::to_string(kind) + ";").c_str());
}

// Stores the parser's code and not the version number: 0 stands for 1.0 and 1 for 1.5.
void setNksVersion(int version, const AM_Sqlite::Connection& connection) {
    AM_Sqlite::exec(connection,
                    ("UPDATE tagGlobals SET NKSVersion=" + std::to_string(version) + ";").c_str());
}

// Maps a category and subcategory to an NKS type and subtype. Only the NKS side is checked against
// the taxonomy; the other two names are stored as the file gives them. maptype is 0 for Category,
// 1 for MonoCategory and 2 for PolyCategory.
int createTypeMap(int line, const std::vector<std::string>& tokens, const AM_Sqlite::Connection& connection,
                  int kind, int version, int maptype, const NksNameCheck& names) {
    const std::string category = argumentOf(tokens, 1), subcategory = argumentOf(tokens, 2);
    const std::string type = argumentOf(tokens, 3), subtype = argumentOf(tokens, 4);
    if (!knownPair(names, type, subtype, kind, version)) {
        AM_printMessage("ERROR(%d): '%s':'%s' is not a correct NKS type! (mapped from '%s':'%s')", line, type,
                        subtype, category, subcategory);
        return 1;
    }
    // A runtime_error costs only this line: it is logged and counted, and the parser goes on.
    // Exceptions of other types leave the parser. The other insert functions below do the same.
    try {
        return insertRow(line, connection,
                         "INSERT INTO NKSTypes(maptype,category,subcategory,type,subtype) VALUES(?,?,?,?,?);",
                         maptype, {category, subcategory, type, subtype},
                         "ERROR(line %d): createTypeMap - query returned %d");
    } catch (const std::runtime_error& e) {
        AM_printMessage("ERROR(line %d): createTypeMap - sqlite error:%s\n", line, std::string(e.what()));
        return 1;
    }
}

// Features and applications share one table that does not record which of the two a row came from.
// The difference lies only in the kind used for the name check, which the parser fixes by keyword:
// 0 for Feature, 1 for Application.
int createFeatureOrApplicationMap(int line, const std::vector<std::string>& tokens,
                                  const AM_Sqlite::Connection& connection, int kind, int version,
                                  const NksNameCheck& names) {
    const std::string feature = argumentOf(tokens, 1), mode = argumentOf(tokens, 2);
    if (!knownType(names, mode, kind, version)) {
        AM_printMessage("ERROR(line %d): '%s' is not a correct NKS mode! (mapped from feature:'%s')", line,
                        mode, feature);
        return 1;
    }
    try {
        return insertRow(line, connection,
                         "INSERT INTO NKSFeatureApplicationModes(feature,mode) VALUES(?,?);", std::nullopt,
                         {feature, mode},
                         "ERROR(line %d): createFeatureOrApplicationMap - query returned %d");
    } catch (const std::runtime_error& e) {
        AM_printMessage("ERROR(line %d): createFeatureApplicationMap - sqlite error:%s\n", line,
                        std::string(e.what()));
        return 1;
    }
}

// Only the mode is checked against the taxonomy, so a misspelled character name is stored without
// an error.
int createCharacterMap(int line, const std::vector<std::string>& tokens,
                       const AM_Sqlite::Connection& connection, int kind, int version,
                       const NksNameCheck& names) {
    const std::string character = argumentOf(tokens, 1), mode = argumentOf(tokens, 2);
    if (!knownType(names, mode, kind, version)) {
        AM_printMessage("ERROR(line %d): '%s' is not a correct NKS mode! (mapped from character:'%s')", line,
                        mode, character);
        return 1;
    }
    try {
        return insertRow(line, connection, "INSERT INTO NKSCharacterModes(character,mode) VALUES(?,?);",
                         std::nullopt, {character, mode},
                         "ERROR(line %d): createCharacterMap - query returned %d");
    } catch (const std::runtime_error& e) {
        AM_printMessage("ERROR(line %d): createCharacterMap - sqlite error:%s\n", line,
                        std::string(e.what()));
        return 1;
    }
}

// The category and subcategory together map to one mode; here too only the mode is checked.
int createCategoryModeMap(int line, const std::vector<std::string>& tokens,
                          const AM_Sqlite::Connection& connection, int kind, int version,
                          const NksNameCheck& names) {
    const std::string category = argumentOf(tokens, 1), subcategory = argumentOf(tokens, 2);
    const std::string mode = argumentOf(tokens, 3);
    if (!knownType(names, mode, kind, version)) {
        AM_printMessage("ERROR(line %d): '%s' is not a correct NKS mode! (mapped from '%s':'%s')", line, mode,
                        category, subcategory);
        return 1;
    }
    try {
        return insertRow(line, connection,
                         "INSERT INTO NKSCategoryModes(category,subcategory,mode) VALUES(?,?,?);",
                         std::nullopt, {category, subcategory, mode},
                         "ERROR(line %d): createCategoryModeMap - query returned %d");
    } catch (const std::runtime_error& e) {
        AM_printMessage("ERROR(line %d): createCategoryModeMap - sqlite error:%s\n", line,
                        std::string(e.what()));
        return 1;
    }
}

// Both arguments are NKS names, so the whole pair is checked and nothing in the row comes from the
// preset side.
int addPreDefinedType(int line, const std::vector<std::string>& tokens,
                      const AM_Sqlite::Connection& connection, int kind, int version,
                      const NksNameCheck& names) {
    const std::string type = argumentOf(tokens, 1), subtype = argumentOf(tokens, 2);
    if (!knownPair(names, type, subtype, kind, version)) {
        AM_printMessage("ERROR(line %d):  '%s':'%s' is not a correct predefined NKS type!", line, type,
                        subtype);
        return 1;
    }
    try {
        return insertRow(line, connection, "INSERT INTO NKSPreDefinedTypes(type,subtype) VALUES(?,?);",
                         std::nullopt, {type, subtype},
                         "ERROR(line %d): addPreDefinedType - query returned %d");
    } catch (const std::runtime_error& e) {
        AM_printMessage("ERROR(line %d): addPreDefinedType - sqlite error:%s\n", line, std::string(e.what()));
        return 1;
    }
}

// Takes the single argument still quoted, unlike its siblings, which get the whole token list. The
// check and the row use the unquoted name, while the error message shows the argument as written.
int addPreDefinedMode(int line, const std::string& mode, const AM_Sqlite::Connection& connection, int kind,
                      int version, const NksNameCheck& names) {
    const std::string name = unquoted(mode);
    if (!knownType(names, name, kind, version)) {
        AM_printMessage("ERROR(line %d): '%s' is not a correct predefinded NKS mode!", line, mode);
        return 1;
    }
    try {
        return insertRow(line, connection, "INSERT INTO NKSPreDefinedModes(mode) VALUES(?);", std::nullopt,
                         {name}, "ERROR(line %d): addPreDefinedMode - query returned %d\n");
    } catch (const std::runtime_error& e) {
        AM_printMessage("Tags::addPreDefinedMode - sqlite error:%s\n", std::string(e.what()));
        return 1;
    }
}

// Works through the text line by line, and each line is judged by the kind and version lines above
// it. A faulty line is logged, counted and skipped, and the rest is still read. No transaction is
// opened here, so rows inserted before an error stay unless the caller undoes them.
int parseNksMapText(std::string_view text, const std::string& fileName,
                    const AM_Sqlite::Connection& connection, const NksNameCheck& names) {
    int version = 1;
    // Written up front so that a text without a version line leaves the stored version equal to
    // the one used in the checks, not a value from an earlier file.
    setNksVersion(1, connection);
    std::optional<int> kind;
    bool versionSet = false;
    bool headerChecked = false;
    int errors = 0;
    int line = 0;
    for (const std::string& piece : AM_STD::splitByRegex(text, "[\n\r]")) {
        // Counted before blank and comment lines are skipped, so that they are included in the
        // reported numbers.
        ++line;
        if (piece.empty() || piece.front() == '/') continue;
        const std::vector<std::string> tokens = AM_STD::splitByRegex(piece, "[,]");
        if (tokens.empty()) continue;
        const std::string& keyword = tokens.front();
        // A second kind line is accepted and applies to the lines after it; rows already inserted
        // are not checked again, and tagGlobals keeps the last kind.
        if (keyword == "Synth" || keyword == "FX") {
            kind = keyword == "FX" ? 1 : 0;
            AM_printMessage(*kind ? "NKSMapping: FX" : "NKSMapping: Synth");
            setNksKind(*kind, connection);
            continue;
        }
        // The whole token has to match, so a blank at the end of the line makes it an unknown
        // keyword.
        if (keyword == "NKSVersion=1.0" || keyword == "NKSVersion=1.5") {
            version = keyword == "NKSVersion=1.5" ? 1 : 0;
            versionSet = true;
            AM_printMessage(version ? "NKSMapping: NKS Version 1.5" : "NKSMapping: NKS Version 1.0");
            setNksVersion(version, connection);
            continue;
        }
        const MapKeyword* map = mapKeyword(keyword);
        if (!map) {
            AM_printMessage("ERROR(line %d): keyword %s not recognized.", line, keyword);
            ++errors;
            continue;
        }
        // Checked once, at the first known map keyword, so a missing header adds at most two
        // errors however many lines follow. A file without map keywords is not checked at all.
        // Parsing goes on after either error.
        if (!headerChecked) {
            headerChecked = true;
            if (!kind) {
                AM_printMessage("ERROR: NKSMap needs 'Synth' or 'FX' before map keywords.");
                ++errors;
            }
            if (!versionSet) {
                AM_printMessage(
                    "ERROR: NKSMap needs 'NKSVersion=1.0' or 'NKSVersion=1.5' before map keywords.");
                ++errors;
            }
        }
        // An empty optional is unequal to 1, so an Application line is also refused when no kind
        // line came before it. The hint is added only when the kind is known to be Synth.
        if (keyword == "Application" && kind != 1) {
            const std::string format = std::string("ERROR(line %d): used keyword %s in an effect!") +
                                       (kind == 0 ? " use 'Feature' instead." : "");
            AM_printMessage(format.c_str(), line, keyword);
            ++errors;
            continue;
        }
        // The mirror case: Feature needs the kind to be Synth, and a missing kind is refused here
        // as well.
        if (keyword == "Feature" && kind != 0) {
            const std::string format = std::string("ERROR(line %d): used keyword %s in an effect!") +
                                       (kind == 1 ? " use 'Application' instead." : "");
            AM_printMessage(format.c_str(), line, keyword);
            ++errors;
            continue;
        }
        // The keyword itself is the first token and is not counted, so a full Category line has
        // five tokens and four arguments.
        const std::size_t arguments = tokens.size() - 1;
        // The insert functions treat missing arguments as empty, so this is where short lines are
        // stopped. It also guarantees that tokens[1] exists for the Mode branch.
        if (arguments < map->minArguments || arguments > map->maxArguments) {
            AM_printMessage("ERROR(line %d): keyword %s expects %d arguments.", line, keyword, map->expected);
            ++errors;
            continue;
        }
        // Without a kind line the checks use the kind the tags file holds by default (effect).
        const int checkKind = kind.value_or(1);
        // Feature and Application can pass their kind as a constant because the checks above let
        // them through only with that kind. The last else is Mode, the one table keyword without a
        // branch of its own.
        if (keyword == "Category")
            errors += createTypeMap(line, tokens, connection, checkKind, version, 0, names);
        else if (keyword == "MonoCategory")
            errors += createTypeMap(line, tokens, connection, checkKind, version, 1, names);
        else if (keyword == "PolyCategory")
            errors += createTypeMap(line, tokens, connection, checkKind, version, 2, names);
        else if (keyword == "Feature")
            errors += createFeatureOrApplicationMap(line, tokens, connection, 0, version, names);
        else if (keyword == "Application")
            errors += createFeatureOrApplicationMap(line, tokens, connection, 1, version, names);
        else if (keyword == "Character")
            errors += createCharacterMap(line, tokens, connection, checkKind, version, names);
        else if (keyword == "CategoryMode")
            errors += createCategoryModeMap(line, tokens, connection, checkKind, version, names);
        else if (keyword == "Type")
            errors += addPreDefinedType(line, tokens, connection, checkKind, version, names);
        else
            errors += addPreDefinedMode(line, tokens[1], connection, checkKind, version, names);
    }
    AM_printMessage("nksmap file '%s' parsed with %d errors.", fileName, errors);
    return errors;
}

int parseNksMap(const std::filesystem::path& file, const AM_Sqlite::Connection& connection,
                const NksNameCheck& names) {
    const AM_FileView::View view = AM_FileView::open(file);
    // The text is copied with its explicit size, because the mapped bytes need not end in a NUL.
    const std::string text(reinterpret_cast<const char*>(AM_FileView::getData(view)),
                           static_cast<std::size_t>(AM_FileView::getSize(view)));
    return parseNksMapText(text, file.string(), connection, names);
}

} // namespace AM_Tags
