// The loaders of the other hosts' preset formats (".fxp", ".vstpreset", NKS, ".tfx"). Until they
// read their containers, such a file loads nothing, so the current preset stays as it was.
#include "browser/ModulePresetList.h"
#include "foundation/AM_Log.h"

namespace fs = std::filesystem;

namespace {
bool notReadYet(const fs::path& path) {
    AM_printMessage("Error: the preset format of %s is not read yet\n", path.string().c_str());
    return false;
}
} // namespace

bool ModulePresetList::loadFxpPreset(const fs::path& path) { return notReadYet(path); }
bool ModulePresetList::loadVst3Preset(const fs::path& path) { return notReadYet(path); }
bool ModulePresetList::loadNksPreset(const fs::path& path) { return notReadYet(path); }
bool ModulePresetList::loadTfxPreset(const fs::path& path) { return notReadYet(path); }
