// The view manager as the view interface needs it: InterCom delivery to the manager, the root of the
// control tree for name lookups, broadcasts through the manager's object host, the refresh and
// modulation-indicator requests carried out on its next tick, pages, the indicator, the key
// selection and the parameter value hint (readout 0 of AM_IViewMan). AM_ViewMan implements it.
#pragma once

#include "guibase/AM_IViewMan.h"

#include <cstdint>

class AM_Tree;

class AM_IViewInterfaceHost : public AM_IViewMan {
public:
    // An InterCom message addressed to "ViewMan".
    virtual void receiveCom(const char* subject, const char* body) = 0;
    // The first top-level control; searches of controls by name start there. nullptr when none.
    virtual AM_Tree* getRootControl() = 0;
    // Framework message to every registered object whose categories share a bit with mask
    // (0: every object).
    virtual void broadcast(std::uint32_t mask, std::int32_t kind, std::int32_t argument, void* pointer) = 0;
    // The manager is being torn down: parameter changes no longer reach controls.
    virtual bool isAboutToBeDeleted() const = 0;
    // The next tick reads every parameter into its controls again.
    virtual void requestFullRefresh() = 0;
    // The next tick updates the modulation indicators; force stays set until then.
    virtual void requestModulationUpdate(bool force) = 0;
    virtual void forwardIndicatorValue(float value) = 0;
    virtual void showPage(const char* pageName) = 0;
    virtual void clearKeySelection() = 0;
};
