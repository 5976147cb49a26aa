// Writing a folder of the preset tree to disk as a receiver asks for it: the name a dropped folder
// gets, and the folder's presets and sub-folders copied as a directory tree.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

class PresetDragItem;
class PresetFolder;

// A folder name made safe as one path component: the characters a file name must not hold become
// blanks, a leading "." becomes "_", white space goes from both ends, and nothing left gives "folder".
std::string sanitizeDropName(std::string_view name);

// Copies the folder's presets into targetDir (made when missing) and its sub-folders below it; a
// file whose name is taken is copied under the next free numbered name after the sub-folders.
// The item's user data maps every written file to its source.
void writeTree(PresetDragItem& item, const std::filesystem::path& targetDir, PresetFolder& folder);
