// The VST2 entry: VSTPluginMain (the library exports the same code as "main" as well, through the
// linker) builds one plug-in with its editor for a host that answers its version.
#include "plugin/vst2/AM_VST2_Main.h"
#include "foundation/AM_Log.h"
#include "plugin/vst2/AM_VST_Edit.h"

#include <exception>

extern "C" AEffect* VSTPluginMain(audioMasterCallback audioMaster) {
    if (audioMaster == nullptr) {
        AM_printMessage("%s", "VST2 refused VSTPluginMain without a host callback (0)");
        return nullptr;
    }
    if (audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    try {
        auto* plugin = new AM_VST_Edit(audioMaster);
        plugin->setHasEditor(true);
        return plugin->getAeffect();
    } catch (const std::exception& error) {
        AM_printMessage("VSTPluginMain failed: %s", error.what());
    } catch (const char* text) {
        AM_printMessage("VSTPluginMain failed: %s", text);
    }
    return nullptr;
}
