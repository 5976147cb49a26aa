// Asking the user for a data folder that the search did not find, and storing the choice in the
// user setting that the search reads third. Runs on the thread that handles the editor's
// "initialised" message; the dialogs have no owner window.
#pragma once

#include "foundation/AM_DataFolder.h"

#include <filesystem>
#include <string>

// Asks, lets the user pick a folder (the data folder itself or the folder holding it), checks it
// and stores it. True when a new path was stored.
bool AM_askForDataFolder(const AM_ProductNames& record);

// Stores the path as "DataPath" under "Software\TAVR\<component>" when it is a valid data folder.
bool AM_setDataFolderPath(const std::filesystem::path& path, const std::string& component);

// Forgets the folder chosen last, so the picker opens next to the plug-in file again (tests).
void AM_forgetDataFolderChoice();
