// The VST2 editor's side of the instance: edits go to the engine, and automatable ones to the host
// as automation between beginEdit and endEdit. Main thread.
#pragma once

#include "plugin/AM_Base_View_Interface.h"

class AM_VST_Edit;
class AM_VST_Editor;

class AM_VST_View_Interface : public AM_Base_View_Interface {
public:
    AM_VST_View_Interface(AM_VST_Edit& plugin, AM_VST_Editor& editor);
    ~AM_VST_View_Interface() override;

    void touchParameter(std::int32_t id, bool begin) override;
    void setWindowSize(std::int32_t width, std::int32_t height) override;
    void setStateInfo(const char* text, std::uint32_t bytes, const char* listName) override;
    void* getDialogParent() override;
    // The host reads the name back as the program's name (effGetProgramName).
    void presetLoadedInEditor(const char* name) override;

protected:
    void hostEdit(const ParameterInfo& info, float value) override;

private:
    AM_VST_Edit& plugin;
    AM_VST_Editor& editor;
};
