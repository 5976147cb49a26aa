// The product record as preferences use it: the product's names and the two definition flags
// the engine sets when the product's plug-in definition has kind 0.
#pragma once

#include "foundation/AM_DataFolder.h"

struct AM_ProductRecord : AM_ProductNames {
    bool firstDefinitionFlag = false; // set when the plug-in definition has kind 0
    bool hasModSources = false;       // the second definition flag
};
