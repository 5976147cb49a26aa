// The AAX editor: the effect-GUI object the host asks the effect's GUI factory for. Its view
// container gives the host's parent window; CreateViewContainer builds the view interface, the
// view manager and the window in it, DeleteViewContainer takes them down (window first). The
// host's harness drives the GUI tick (tick) and the X connection (pumpEvents). Main thread.
#pragma once

#include "plugin/AM_PluginEditor.h"
#include "sdk/aax/AAX_CEffectGUI.h"

#include <cstdint>
#include <memory>

class AM_AAX_ViewInterface;

class AM_AAX_EffectGUI_Win : public AAX_CEffectGUI {
public:
    // The effect-GUI factory's creation function.
    static AAX_CEffectGUI* Create();

    AM_AAX_EffectGUI_Win() = default;
    ~AM_AAX_EffectGUI_Win() override;

    AAX_Result GetViewSize(AAX_Point* size) const override;
    AAX_Result ParameterUpdated(AAX_CParamID id) override;
    // The container's modifiers for the view manager: 1 and 2 as they are, 4 and 8 swapped, and
    // bit 2 for the pressed mouse button that acts as the right one.
    virtual std::uint32_t getKeyModifiers();
    // The modifier bits of container modifiers with a pressed button (0 none, 1 left, 2 right).
    static std::uint32_t mapModifiers(std::uint32_t container, int button, bool swapped);

    void tick() { editor.tick(); }
    AM_PluginEditor& getEditor() { return editor; }
    AM_AAX_ViewInterface* getViewInterface() const { return viewInterface.get(); }
    AAX_IViewContainer* container() const { return GetViewContainer(); }
    AAX_CEffectParameters* effectParameters() const { return GetEffectParameters(); }

protected:
    void CreateViewContents() override;
    void CreateViewContainer() override;
    void DeleteViewContainer() override;

private:
    std::unique_ptr<AM_AAX_ViewInterface> viewInterface;
    AM_PluginEditor editor;
};
