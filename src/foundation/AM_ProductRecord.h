// The names and definition flags of the product an engine runs, as preferences and folders use them.
#pragma once

#include <string>

struct AM_ProductRecord {
    std::string makerName;
    std::string componentName; // names the data folder
    std::string productName;
    bool firstDefinitionFlag = false; // set when the plug-in definition has kind 0
    bool hasModSources = false;       // the second definition flag
};
