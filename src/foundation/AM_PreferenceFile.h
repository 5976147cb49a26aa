// The preference file of a product: one "V_PROPERTY" statement per line in the Support folder,
// read by the engine into its audio preferences and by the editor into its preference view.
//
// Reading and writing hold one process-wide lock, so the engine's reading and the editor's writing
// of the same file never overlap. The file lives in the product's Support folder; the operations
// that take a folder use the one given (absent: nothing is read or written).
#pragma once

#include "foundation/AM_PreferenceRecord.h"
#include "foundation/AM_ProductRecord.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

class AM_Preferences {
public:
    using Folder = std::optional<std::filesystem::path>;

    // "com.<maker>.<product>.Preferences.txt", and the name read when that one cannot be.
    static std::string mainFileName(const AM_ProductRecord& product);
    static std::string fallbackFileName(const AM_ProductRecord& product);

    // The product's Support folder (data folder type 8, shared domain), created when missing.
    static Folder supportFolder(const AM_ProductRecord& product);
    // loadPreferences in the product's Support folder.
    static void loadPreferences(const AM_ProductRecord& product, AM_IPreferencesStorage& storage);
    // Reads the main file into storage, or the fallback file when the main one is unreadable or empty.
    // A file with lines that cannot be used is copied aside first ("<name>.unreadable", numbered when
    // taken): the next save writes only what was understood, and the user's text must survive that.
    static void loadPreferences(const Folder& supportFolder, const AM_ProductRecord& product,
                                AM_IPreferencesStorage& storage);
    // Reads one file of the folder; true when it was read. unusableLines (when given) counts the
    // lines that are neither blank nor a record this reader stores, and a text cut by a NUL byte.
    static bool setPreferencesFromText(const std::string& fileName, const Folder& supportFolder,
                                       AM_IPreferencesStorage& storage, int32_t* unusableLines = nullptr);
    // Splits "group:name:value" ("\:" does not split) and stores it; true with exactly three parts.
    static bool parsePreferenceValue(int32_t id, const char* value, AM_IPreferencesStorage& storage);
    // Writes the author line and one line per record of the list, through a temporary file renamed
    // over the old one. False when nothing was written; the old file then stays.
    static bool savePreferences(const std::string& fileName, const AM_PreferenceRecord* first,
                                const Folder& supportFolder, const char* author);

    // The process-wide author text (at most 127 characters) written into every saved file.
    static std::string getAuthor();
    static void setAuthor(const char* author);

    // True while loadPreferences runs: stores do not write the file meanwhile.
    static bool isLoading();
    // False for a text that would not read back as written: an unescaped ':', a quote, a line end,
    // or a trailing backslash (which would escape the following separator).
    static bool isStorableText(const char* text);
};
