// Our declarations of the SDK's effect-GUI base and the view container a host gives it, in the
// SDK's names: the host makes the GUI object through the effect's GUI factory, hands it the
// instance's effect parameters, then a view container (the host's parent window, its size, the
// modifier keys, parameter clicks) and takes the container away again before it deletes the GUI.
#pragma once

#include "sdk/aax/AAX.h"

#include <cstdint>

class AAX_CEffectParameters;

// A size or position: the vertical component first, as the SDK has it.
struct AAX_Point {
    float vert = 0.0f;
    float horz = 0.0f;
};

// Modifier bits of GetModifiers.
enum AAX_EModifiers : std::uint32_t {
    AAX_eModifiers_Shift = 1,
    AAX_eModifiers_Control = 2,
    AAX_eModifiers_Option = 4,
    AAX_eModifiers_Command = 8,
};

class AAX_IViewContainer {
public:
    virtual ~AAX_IViewContainer() = default;
    // The host's native parent window (an X11 window id here).
    virtual void* GetPtr() = 0;
    virtual AAX_Result SetViewSize(const AAX_Point& size) = 0;
    virtual AAX_Result GetModifiers(std::uint32_t* modifiers) = 0;
    // The host's handling of a click on a parameter's control (automation menus).
    virtual AAX_Result HandleParameterMouseDown(AAX_CParamID id, std::uint32_t modifiers) = 0;
};

class AAX_CEffectGUI {
public:
    AAX_CEffectGUI() = default;
    virtual ~AAX_CEffectGUI() = default;
    AAX_CEffectGUI(const AAX_CEffectGUI&) = delete;
    AAX_CEffectGUI& operator=(const AAX_CEffectGUI&) = delete;

    // The instance's data model, then CreateViewContents.
    AAX_Result Initialize(AAX_CEffectParameters* parameters) {
        mParameters = parameters;
        CreateViewContents();
        return AAX_SUCCESS;
    }
    // A container makes the view in it; nullptr takes it down.
    AAX_Result SetViewContainer(AAX_IViewContainer* container) {
        if (mContainer != nullptr) DeleteViewContainer();
        mContainer = container;
        if (mContainer != nullptr) CreateViewContainer();
        return AAX_SUCCESS;
    }

    virtual AAX_Result GetViewSize(AAX_Point* size) const = 0;
    virtual AAX_Result ParameterUpdated(AAX_CParamID id) = 0;

protected:
    virtual void CreateViewContents() = 0;
    virtual void CreateViewContainer() = 0;
    virtual void DeleteViewContainer() = 0;
    AAX_CEffectParameters* GetEffectParameters() const { return mParameters; }
    AAX_IViewContainer* GetViewContainer() const { return mContainer; }

private:
    AAX_CEffectParameters* mParameters = nullptr;
    AAX_IViewContainer* mContainer = nullptr;
};
