// Module type names: what a module instance name ("ENV2", "Osc/Main", "AmpEnv") says about the kind
// of module a module preset fits. The preset manager of the database layer hands these on.
#pragma once

#include <string>
#include <string_view>

namespace AM_ModuleTypeName {

// Copy of text up to, not including, the first '/'.
std::string stripAfterSlash(std::string_view text);

// Cut at '/', trailing digits and blanks stripped; "AmpEnv" and "ModEnv" become "Env".
std::string moduleTypeName(std::string_view instanceName);

} // namespace AM_ModuleTypeName
