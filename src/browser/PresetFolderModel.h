// The list-model operations that the author, bank, mark and tag folders hand their drops, renames
// and commands to: assigning and renaming meta values, marks, tags and favourites imports, each
// with the model's own questions, write-back into the files and notifications. A list without
// them (none set) leaves those drops and commands without effect.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class PresetListItem;
struct AM_ProductNames;

class PresetFolderModel {
public:
    virtual ~PresetFolderModel() = default;

    // Every native preset at or below the paths gets the value of the meta kind (1 author, 7 bank);
    // without noQuestion the model asks first when the value exists already. True when it changed
    // something.
    virtual bool assignMetaToPaths(int kind, const std::vector<std::filesystem::path>& paths,
                                   const std::string& value, bool noQuestion) = 0;
    // Every preset whose field is oldValue gets newValue (merging after a question).
    virtual bool renameMetaValue(int kind, const std::string& oldValue, const std::string& newValue) = 0;
    // Sets the field of the native presets of the files without asking; the rows changed.
    virtual std::uint32_t setMetaOfPaths(const std::vector<std::filesystem::path>& paths, int kind,
                                         const std::string& value) = 0;
    // The mark (-1 none) on every preset at or below the paths.
    virtual void setMarkOfPaths(const std::vector<std::filesystem::path>& paths, std::int32_t mark) = 0;
    // The tag on the native presets of the paths, within the category limit; the presets handled.
    virtual int setTagOnPaths(const std::vector<std::filesystem::path>& paths, std::int64_t tagID) = 0;
    // Removes the tags first..last from the native presets of the paths; the presets handled.
    virtual int clearTagRangeOnPaths(const std::vector<std::filesystem::path>& paths, std::int64_t first,
                                     std::int64_t last, bool writeBack) = 0;
    // Writes the database's meta of the native presets among the entries into their files.
    virtual void writeMetaOfEntries(const std::vector<PresetListItem*>& entries) = 0;
    // Refreshes the engine's meta text of the tag group holding the tag for the current preset.
    virtual void updateTagMetaParameter(std::int64_t tagID) = 0;
    // Imports a favourites file: replace or merge, from one mark of the file (none: all) into one
    // mark (none: the file's own).
    // The engine's maker, main-product and sub-product names, as favourites files carry them.
    virtual AM_ProductNames productNames() const = 0;
    virtual void importFavourites(const std::filesystem::path& path, bool replace,
                                  std::optional<std::int32_t> sourceMark,
                                  std::optional<std::int32_t> targetMark) = 0;
};
