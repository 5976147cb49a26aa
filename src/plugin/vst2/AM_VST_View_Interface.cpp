// The VST2 editor's side of the instance: edits to the engine, automatable ones also to the host between
// beginEdit and endEdit, the window size, the state hand-over and the dialog parent.
#include "plugin/vst2/AM_VST_View_Interface.h"

#include "engineroot/Korvane_AudioMan.h"
#include "foundation/AM_Log.h"
#include "params/ParameterInfo.h"
#include "plugin/vst2/AM_VST_Edit.h"
#include "plugin/vst2/AM_VST_Editor.h"

AM_VST_View_Interface::AM_VST_View_Interface(AM_VST_Edit& p, AM_VST_Editor& e)
    : AM_Base_View_Interface(p.getEngine(), &p.editorChanges()), plugin(p), editor(e) {}

AM_VST_View_Interface::~AM_VST_View_Interface() {
    AM_printMessage("AM_VST_View_Interface::~AM_VST_View_Interface()");
}

void AM_VST_View_Interface::hostEdit(const ParameterInfo& info, float value) {
    // A parameter without range goes out as 0, not as its plain value.
    plugin.setParameterAutomated(info.publishedIndex, static_cast<float>(normalize(info, value)));
}

void AM_VST_View_Interface::touchParameter(std::int32_t id, bool begin) {
    const ParameterInfo* info = getParameterInfo(id, false);
    if (!info || !(info->flags & AM_ParamFlag::kAutomatable)) return;
    if (begin)
        plugin.beginEdit(info->publishedIndex);
    else
        plugin.endEdit(info->publishedIndex);
}

void AM_VST_View_Interface::setWindowSize(std::int32_t width, std::int32_t height) {
    editor.sizeWindow(width, height);
}

void AM_VST_View_Interface::setStateInfo(const char* text, std::uint32_t bytes, const char* listName) {
    AM_Base_View_Interface::setStateInfo(text, bytes, listName);
    plugin.updateDisplay();
}

void* AM_VST_View_Interface::getDialogParent() {
    return editor.getCore().getHandle();
}

void AM_VST_View_Interface::presetLoadedInEditor(const char* name) {
    if (name && *name) plugin.applyProgramName(name);
}
