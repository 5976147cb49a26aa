// The module type a module instance name stands for ("ENV2", "Osc/Main", "AmpEnv"), which tells which
// module presets fit it.
#include "presetfile/AM_ModuleTypeName.h"

namespace AM_ModuleTypeName {

std::string stripAfterSlash(std::string_view text) {
    return std::string(text.substr(0, text.find('/')));
}

std::string moduleTypeName(std::string_view instanceName) {
    std::string name = stripAfterSlash(instanceName);
    while (!name.empty()) {
        const char c = name.back();
        if ((c >= '0' && c <= '9') || c == ' ' || c == '\t')
            name.pop_back();
        else
            break;
    }
    // Both envelopes share one module type, so their presets load into each other.
    if (name == "AmpEnv" || name == "ModEnv") return "Env";
    return name;
}

} // namespace AM_ModuleTypeName
