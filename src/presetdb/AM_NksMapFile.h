// The NKS mapping file: lines that map the product's tags onto the NKS taxonomy, checked and
// written into the NKS tables of the tags database (and NKSKind/NKSVersion of tagGlobals).
#pragma once

#include "presetdb/AM_Sqlite.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace AM_Tags {

// The NKS taxonomy the names are checked against; kind 0 instrument, 1 effect; version 0 NKS 1.0,
// 1 NKS 1.5.
struct NksNameCheck {
    std::function<bool(std::string_view type, std::string_view subtype, int kind, int version)>
        isKnownTypeAndSubtype;
    std::function<bool(std::string_view name, int kind, int version)> isKnownType;
};

// Reads the whole file and logs "nksmap file '%s' parsed with %d errors."; answers the error
// count. Line errors are counted and skipped; only a failed tagGlobals update raises.
int parseNksMap(const std::filesystem::path& file, const AM_Sqlite::Connection& connection,
                const NksNameCheck& names);

// The text form of the same, for files already read.
int parseNksMapText(std::string_view text, const std::string& fileName,
                    const AM_Sqlite::Connection& connection, const NksNameCheck& names);

void setNksKind(int kind, const AM_Sqlite::Connection& connection);
void setNksVersion(int version, const AM_Sqlite::Connection& connection);

// One row kind each; tokens[0] is the keyword. 0 on success, 1 on an error (logged).
int createTypeMap(int line, const std::vector<std::string>& tokens, const AM_Sqlite::Connection& connection,
                  int kind, int version, int maptype, const NksNameCheck& names);
int createFeatureOrApplicationMap(int line, const std::vector<std::string>& tokens,
                                  const AM_Sqlite::Connection& connection, int kind, int version,
                                  const NksNameCheck& names);
int createCharacterMap(int line, const std::vector<std::string>& tokens,
                       const AM_Sqlite::Connection& connection, int kind, int version,
                       const NksNameCheck& names);
int createCategoryModeMap(int line, const std::vector<std::string>& tokens,
                          const AM_Sqlite::Connection& connection, int kind, int version,
                          const NksNameCheck& names);
int addPreDefinedType(int line, const std::vector<std::string>& tokens,
                      const AM_Sqlite::Connection& connection, int kind, int version,
                      const NksNameCheck& names);
int addPreDefinedMode(int line, const std::string& mode, const AM_Sqlite::Connection& connection, int kind,
                      int version, const NksNameCheck& names);

} // namespace AM_Tags
