// The rotary controls over a real engine and view interface: float parameters of chosen ranges,
// integer selectors with value names (one named "none", one "#hidden"), meter parameters, a
// modulation mapper module with its "Source", and the control rig's manager with its undo history
// and recorded menus, which also records the touch selection.
#pragma once

#include "controls/DisplayRig.h"
#include "graphics/AM_AGG_Context.h"
#include "gui/ViewControlRig.h"
#include "support/LogCapture.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace kknob {

inline ParameterInfo number(const char* s, float lo, float hi, float def,
                            std::uint32_t flags = AM_ParamFlag::kMidiLearnable) {
    ParameterInfo p(s, s, AM_ParamKind::kFloat, lo, hi, def, "");
    p.flags = flags;
    return p;
}
inline ParameterInfo meter(const char* s) {
    return ParameterInfo(s, s, AM_ParamKind::kMeter, 0, 1, 0, "");
}

// The module of the meters; the engine writes their values into its storage.
inline ktest::TestModule* gLights = nullptr;

inline void buildModules(ktest::TestEngine& e) {
    e.addModule(
        new ktest::TestModule(&e, "Rng: Ranges",
                              {number("R4001", 0, 4001, 0), number("R4000", 0, 4000, 0),
                               number("R190", 0, 190, 0), number("R130", 0, 130, 0), number("R75", 0, 75, 0),
                               number("R16", 0, 16, 0), number("R8", 0, 8, 0), number("R7.9", 0, 7.9f, 0)}));
    e.addModule(new ktest::TestModule(
        &e, "Flt: Filter",
        {number("Cut", 0, 100, 50), number("Wide", 1000, 4000, 2000), number("Twenty", 0, 20, 0),
         number("Ten", 0, 10, 5), number("Turn", 0, 720, 50), number("Sym", -100, 100, 0),
         number("Big", 0, 5000, 0), number("Hidden", 0, 1, 0, AM_ParamFlag::kHidden),
         number("Shown", 0, 1, 0, AM_ParamFlag::kDisplayOnly),
         number("NoLearn", 0, 1, 0, AM_ParamFlag::kNoMidiLearn), number("Flat", 5, 5, 5)}));
    ParameterInfo meta("Meta", "Meta", AM_ParamKind::kMeta, 0, 10, 0, "");
    e.addModule(new kdisplay::NamedModule(
        &e, "Sel: Selectors",
        {kdisplay::integer("Wave", "Waveform", 0, 3), kdisplay::integer("Mode", "Mode", 0, 7),
         kdisplay::integer("Many", "Many", 0, 39), kdisplay::integer("Forty", "Forty", 0, 40),
         kdisplay::integer("Huge", "Huge", 0, 249), kdisplay::integer("Mask", "Mask", 0, 255), meta,
         kdisplay::integer("Giga", "Giga", 0, 1e9f)},
        {{"Sine", "none", "Saw", "Square"}, {"A", "B", "#hidden", "D", "E", "F", "G", "H"}}));
    e.addModule(
        gLights = new ktest::TestModule(
            &e, "Lit: Lights",
            {meter("Red"), meter("Green"), meter("Blue"), meter("PosA"), meter("PosB"),
             kdisplay::integer("Pos", "Position", 0, 23), kdisplay::integer("Btn", "Button", 0, 1),
             kdisplay::integer("MaskA", "Mask A", 0, 255), kdisplay::integer("MaskB", "Mask B", 0, 255),
             kdisplay::integer("MaskC", "Mask C", 0, 255), kdisplay::integer("MaskD", "Mask D", 0, 255),
             kdisplay::integer("Row1", "Row 1", 0, 1), kdisplay::integer("Row2", "Row 2", 0, 1),
             kdisplay::integer("Row3", "Row 3", 0, 1), kdisplay::integer("Row4", "Row 4", 0, 1)}));
    e.addModule(new ktest::TestModule(&e, "MM1: Slot",
                                      {number("Amount", -100, 100, 0),
                                       kdisplay::integer("Source", "Source", 0, 10, 3),
                                       number("Depth1", -100, 100, 0)}));
}

// The control rig's manager; it also keeps the touch selection.
class KnobViewMan : public kvc::ControlViewMan {
public:
    void setTouchSelection(const char* text) override { touched.push_back(text ? text : ""); }
    std::vector<std::string> touched;
};

// Records the framework messages of one kind that reach the controls.
class MessageListener : public AM_GuiObject {
public:
    MessageListener(AM_IViewMan* manager, AM_ObjectHost* host, std::int32_t watched)
        : AM_GuiObject(manager), kind(watched) {
        messageMask = 0x800;
        setHost(host);
    }
    void receiveMessage(AM_Object* sender, std::int32_t k, std::int32_t index, void* data) override {
        if (k == kind)
            heard.push_back({index, data});
        else
            AM_GuiObject::receiveMessage(sender, k, index, data);
    }
    std::int32_t kind;
    std::vector<std::pair<std::int32_t, void*>> heard;
};

struct Rig {
    Rig() {
        engine.build = buildModules;
        engine.description.hasModSources = true;
        engine.engage();
        viewMan.vi = &vi;
        vi.attach(&viewMan);
        root = viewMan.addTop(new kvc::TestControl(&viewMan, {0, 0, 600, 400}, true));
        root->setName("root");
        root->setScriptPersistent(false);
        root->setVisible(true, AM_ViewControl::kAllLayers, false);
    }
    template <typename T> T* add(T* control) {
        root->addChild(control, AM_ViewControl::kAllLayers, false);
        control->setScriptPersistent(false);
        control->setVisible(true, AM_ViewControl::kAllLayers, false);
        return control;
    }
    const ParameterInfo* param(const char* module, const char* name) {
        return vi.findParameterByName(module, name);
    }
    std::int32_t id(const char* module, const char* name) {
        return static_cast<std::int32_t>(param(module, name)->ParamID);
    }
    float value(const char* module, const char* name) {
        return engine.getParameterValue(id(module, name), false);
    }
    void set(const char* module, const char* name, float v) { vi.view_setParameter(id(module, name), &v); }
    // A meter of "Lit" as the engine writes it.
    void meter(const char* name, float v) {
        *static_cast<float*>(gLights->getParameterPointer(param("Lit", name)->parameterIndex)) = v;
    }
    // Texts of a recorded menu, "-" for separators.
    std::vector<std::string> texts(std::int32_t menu = 0) const {
        std::vector<std::string> out;
        for (const kvc::MenuItem& item : viewMan.itemsOf(menu))
            out.push_back(item.flags & 0x80000u ? "-" : item.text);
        return out;
    }
    // Runs the timer chain n times (the manager's tick does this).
    static void tick(AM_ViewControl* control, int n = 1) {
        for (int i = 0; i < n; ++i)
            control->timer();
    }

    ktest::TestEngine engine;
    kvc::TouchingViewInterface vi{engine};
    KnobViewMan viewMan;
    kvc::TestControl* root = nullptr;
};

// What write puts into a file.
template <typename Write> std::string writtenBy(Write write) {
    std::FILE* file = std::tmpfile();
    write(file);
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;)
        text.push_back(static_cast<char>(c));
    std::fclose(file);
    return text;
}

// 0xRRGGBB of a pixel.
inline std::uint32_t rgbAt(const AM_Context& c, int x, int y) {
    return c.getPixels()[y * c.getRowLength() + x] & 0xFFFFFFu;
}

} // namespace kknob
