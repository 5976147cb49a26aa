// The button tests: the editor rig over a module of integer parameters of several ranges (flagged
// ones among them), a module of defaults for the parameter-control placement, and a test control
// that offers button actions and counts how often each runs.
#pragma once

#include "controls/AM_View_Button.h"
#include "controls/AM_View_Radio.h"
#include "controls/View_ButtonAction.h"
#include "editors/EditorRig.h"
#include "support/LogCapture.h"

#include <map>
#include <string>

namespace kbutton {

// Builds the parameters, the action-offering control and the rig that button tests share. The rig
// passes buildButtonModules to the editor rig's constructor, so both modules are described before
// a test asks for a parameter by name. Buttons are then made and bound through the rig, and values
// set from outside go through the engine first and the view interface second. Integer parameters
// start at the first bound they are given, real ones at 0.
inline ParameterInfo whole(const char* name, float lo, float hi, std::uint32_t flags = 0) {
    ParameterInfo p(name, name, AM_ParamKind::kInteger, lo, hi, lo, "");
    p.flags = flags;
    return p;
}
inline ParameterInfo real(const char* name, std::uint32_t flags = 0) {
    ParameterInfo p(name, name, AM_ParamKind::kFloat, 0, 1, 0, "");
    p.flags = flags;
    return p;
}

inline void buildButtonModules(ktest::TestEngine& e) {
    // The ranges include edge cases: "Zero" holds a single value, "Huge" starts below zero and
    // runs to ten million, and "Back" has its bounds reversed, so it starts at 5.
    e.addModule(new keditor::BlockModule(
        &e, "Btn: Buttons",
        {whole("Four", 0, 3), whole("Mirror", 0, 3), whole("Two", 0, 1), whole("Hover", 0, 1, 0x100),
         whole("Locked", 0, 3, 0x20000000u), whole("Bits", 0, 7), whole("One", 0, 1), whole("Three", 0, 3),
         whole("Zero", 0, 0), whole("Wide", 0, 65535), whole("Wide2", 0, 65535), whole("Huge", -10, 1e7f),
         whole("Back", 5, -5)}));
    e.addModule(
        new keditor::BlockModule(&e, "Def: Defaults",
                                 {real("A"), real("B"), real("C"), real("D"), whole("Sw", 0, 1),
                                  whole("Num", 0, 127), real("Hid", 0x100), real("Int", 0x10000000u)}));
}

// A control offering actions by name; perform counts per action name.
class ActionControl : public kvc::TestControl, public View_AbstractButtonActionProvider {
public:
    class Counted : public View_ButtonAction {
    public:
        Counted(ActionControl* owner, const std::string& n, bool byType)
            : View_ButtonAction(owner, n, byType), owner(owner) {}
        // The count is kept in the owner under the action's name, and the map starts a new name at
        // 0, so an action that never ran has no entry.
        void perform() override { ++owner->runs[getName()]; }
        ActionControl* owner;
    };
    ActionControl(AM_IViewMan* manager, const char* controlName, const char* type = "TestTable")
        : kvc::TestControl(manager, {0, 0, 40, 20}), typeName(type) {
        setName(controlName);
        addAction(new Counted(this, "next Page", false));
        addAction(new Counted(this, "previous Page", false));
        addAction(new Counted(this, "init plugin state", true));
    }
    View_AbstractButtonActionProvider* getButtonActionProvider() override { return this; }
    std::string getOwnerName() const override { return getName(); }
    std::string getOwnerTypeName() const override { return typeName; }
    std::map<std::string, int> runs;
    std::string typeName;
};

struct Rig : keditor::EditorRig {
    Rig() : keditor::EditorRig(buildButtonModules) {}
    const ParameterInfo* p(const char* name) { return param("Btn", name); }
    float value(const char* name) { return engine.getParameterValue(id("Btn", name), false); }
    // The engine is written first. The interface is then told the value read back, not v itself,
    // so the controls see what was really stored.
    void set(const char* name, float v) {
        const std::int32_t i = id("Btn", name);
        engine.setParameterValue(i, v, false);
        vi.extern_setParameter(i, vi.getParameterValue(i), false);
    }
    // The on value is set before the port is connected, so the button already has it when it meets
    // the parameter. A null name leaves the button unbound.
    AM_View_Button* button(const char* parameter, float onValue = 1.0f) {
        auto* b = add(new AM_View_Button(&viewMan, {0, 0, 26, 12}));
        b->setOnValue(onValue);
        if (parameter) b->connectParameterPort(0, p(parameter));
        return b;
    }
};

} // namespace kbutton
