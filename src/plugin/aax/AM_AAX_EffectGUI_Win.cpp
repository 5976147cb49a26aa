// The AAX effect-GUI object: building the view interface, view manager and window in the host's view
// container and taking them down, the view size, parameter updates and the mapping of key modifiers.
#include "plugin/aax/AM_AAX_EffectGUI_Win.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_ProductRecord.h"
#include "gui/AM_AGG_ViewMan.h"
#include "platform/AM_WindowsWindow.h"
#include "plugin/aax/AM_AAX_ViewInterface.h"
#include "sdk/aax/AAX_CEffectParameters.h"

#include <cctype>
#include <cstring>

AAX_CEffectGUI* AM_AAX_EffectGUI_Win::Create() {
    return new AM_AAX_EffectGUI_Win();
}

AM_AAX_EffectGUI_Win::~AM_AAX_EffectGUI_Win() {
    AM_printMessage("~AM_AAX_EffectGUI_Win");
    if (viewInterface) DeleteViewContainer();
}

void AM_AAX_EffectGUI_Win::CreateViewContents() {
    AM_printMessage("Hello CreateViewContents");
}

void AM_AAX_EffectGUI_Win::CreateViewContainer() {
    AAX_IViewContainer* c = GetViewContainer();
    AAX_CEffectParameters* parameters = GetEffectParameters();
    if (c == nullptr || parameters == nullptr) return;
    void* parent = c->GetPtr();
    viewInterface = std::make_unique<AM_AAX_ViewInterface>(*parameters, *this, parent);
    AM_ProductRecord product;
    AM_AAX_PluginInfoBlock info{};
    if (viewInterface->getPluginInfo(info)) {
        product.maker.assign(info.maker, strnlen(info.maker, sizeof info.maker));
        product.component.assign(info.component, strnlen(info.component, sizeof info.component));
        product.product.assign(info.product, strnlen(info.product, sizeof info.product));
    }
    if (!editor.open(*viewInterface, product, static_cast<AM_WindowHandle>(parent), nullptr)) {
        AM_printMessage("AM_AAX_EffectGUI_Win::CreateViewContainer: the editor window could not be made");
        return;
    }
    if (AM_AGG_ViewMan* manager = editor.getViewMan())
        manager->setModifierSource([this] { return getKeyModifiers(); });
    // The container takes the height first, as GetViewSize and setWindowSize give it.
    AAX_Point size;
    size.vert = static_cast<float>(editor.getHeight());
    size.horz = static_cast<float>(editor.getWidth());
    c->SetViewSize(size);
    viewInterface->presentPresetChanged();
}

void AM_AAX_EffectGUI_Win::DeleteViewContainer() {
    AM_printMessage("/AM_AAX_EffectGUI_Win::DeleteViewContainer");
    editor.close(); // the window, then the manager
    viewInterface.reset();
    AM_printMessage("/AM_AAX_EffectGUI_Win::DeleteViewContainer");
}

AAX_Result AM_AAX_EffectGUI_Win::GetViewSize(AAX_Point* size) const {
    AM_printMessage("AM_AAX_EffectGUI_Win::GetViewSize (AAX_Point * oViewSize ) const");
    if (size == nullptr) return AAX_ERROR_NULL_OBJECT;
    AM_AGG_ViewMan* manager = editor.getViewMan();
    if (manager == nullptr) {
        size->vert = size->horz = 300.0f;
        return AAX_SUCCESS;
    }
    const AM_Rect root = manager->getRootBounds();
    size->vert = root.height;
    size->horz = root.width;
    return AAX_SUCCESS;
}

AAX_Result AM_AAX_EffectGUI_Win::ParameterUpdated(AAX_CParamID id) {
    if (!viewInterface || id == nullptr) return AAX_SUCCESS;
    // An id without a leading hexadecimal digit ("MasterBypassID") names no published parameter.
    if (!std::isxdigit(static_cast<unsigned char>(id[0]))) return AAX_SUCCESS;
    const ParameterInfo* info = viewInterface->getParameterInfo(AM_AAX_parseHexId(id), true);
    if (!info || info->kind() == AM_ParamKind::kMeter || (info->flags & AM_ParamFlag::kInternal))
        return AAX_SUCCESS;
    const auto index = static_cast<std::int32_t>(info->ParamID);
    if (const void* value = viewInterface->getParameterValue(index))
        viewInterface->extern_setParameter(index, value, false);
    return AAX_SUCCESS;
}

std::uint32_t AM_AAX_EffectGUI_Win::mapModifiers(std::uint32_t container, int button, bool swapped) {
    std::uint32_t m = container & 3u;
    if (container & 4u) m |= 8u;
    if (container & 8u) m |= 4u;
    // Bit 2 is the button that acts as the right one.
    if ((button == 1 && swapped) || (button == 2 && !swapped)) m |= 2u;
    return m;
}

std::uint32_t AM_AAX_EffectGUI_Win::getKeyModifiers() {
    std::uint32_t container = 0;
    AAX_IViewContainer* c = GetViewContainer();
    if (c == nullptr || c->GetModifiers(&container) != AAX_SUCCESS) {
        AM_printMessage("AAX: Unable to get key modifiers!");
        return 0;
    }
    // The pointer's state already names the button that acts as the right one.
    const bool rightActing = (AM_WindowsWindow::pointerModifiers() & 2u) != 0;
    return mapModifiers(container, rightActing ? (AM_WindowsWindow::buttonsSwapped() ? 1 : 2) : 0,
                        AM_WindowsWindow::buttonsSwapped());
}
