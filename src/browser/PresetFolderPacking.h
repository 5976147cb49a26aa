// Writing a folder of the preset tree to disk as a receiver asks for it: the name a dropped folder
// gets, and the folder's presets and sub-folders copied as a directory tree.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class PresetDragItem;
class PresetFolder;

// A folder name made safe as one path component: the characters a file name must not hold become
// blanks, a leading "." becomes "_", white space goes from both ends, and nothing left gives "folder".
std::string sanitizeDropName(std::string_view name);

// Copies the folder's presets into targetDir (made when missing) and its sub-folders below it; a
// file whose name is taken is copied under the next free numbered name after the sub-folders.
// The item's user data maps every written file to its source.
void writeTree(PresetDragItem& item, const std::filesystem::path& targetDir, PresetFolder& folder);

// The tree under root in a new zip archive: every entry lies below a top directory named after
// root; a file name met twice in one folder is numbered ("Lead 2.vkp"). False when the archive or
// a directory could not be made (logged); files that fail are logged and left out.
bool zipTree(const std::filesystem::path& zipPath, PresetFolder& root);

class ModulePresetList;
// Whether every dropped file may be loaded into the list; the first that may not is reported in a
// "Drag & Drop Error" box.
bool validateDroppedPresets(ModulePresetList& list, const std::vector<std::filesystem::path>& paths);
