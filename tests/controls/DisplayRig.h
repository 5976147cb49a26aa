// Displays over a real engine and view interface: a module "Sel" with integer parameters of
// several ranges (one with value names, one of them "#hidden"), float targets in two menu-listed
// modules, and a reference parameter in a matrix module followed by two companions.
#pragma once

#include "controls/AM_View_Display.h"
#include "gui/ViewControlRig.h"

#include <string>
#include <vector>

namespace kdisplay {

// Integer parameters with value names where a table is given.
class NamedModule : public ktest::TestModule {
public:
    // Names are matched to parameters by position: the first list belongs to the first entry of
    // the table, and so on. Parameters past the last list have no names.
    NamedModule(AM_AudioObjectOwner* owner, const char* name, std::vector<ParameterInfo> table,
                std::vector<std::vector<std::string>> names = {})
        : ktest::TestModule(owner, name, std::move(table)) {
        for (const auto& list : names) {
            // Each list gets a row of exactly its own length, even an empty one, so that later
            // lists stay in line with their parameters.
            slots.emplace_back(list.size());
            for (std::size_t i = 0; i < list.size(); ++i)
                AM_fillNameSlot(slots.back()[i], list[i].c_str());
        }
    }
    // Returns the number of names and points the caller at the row inside slots. For an index out
    // of range or an empty row it returns 0 and leaves the pointer as it was, so callers must
    // check the count first. The negative test has to come before slots is indexed.
    std::int32_t getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) override {
        if (index < 0 || index >= static_cast<std::int32_t>(slots.size()) || slots[index].empty()) return 0;
        names = slots[static_cast<std::size_t>(index)].data();
        return static_cast<std::int32_t>(slots[static_cast<std::size_t>(index)].size());
    }
    // Indexed by parameter, then by name. Pointers into these rows are handed out, so they must
    // not be resized after construction.
    std::vector<std::vector<AM_NameSlot>> slots;
};

inline ParameterInfo integer(const char* s, const char* l, float lo, float hi, float def = 0) {
    return ParameterInfo(s, l, AM_ParamKind::kInteger, lo, hi, def, "");
}
inline ParameterInfo target(const char* s, const char* l) {
    ParameterInfo p(s, l, AM_ParamKind::kFloat, 0, 1, 0, "");
    p.flags |= AM_ParamFlag::kMidiLearnable;
    return p;
}

inline void buildModules(ktest::TestEngine& e) {
    // Wave has four values, 0 to 3, and one name for each, so value 1 is "#hidden". Bank starts at
    // 10 rather than 0, so its default of 12 is the third value, at offset 2.
    e.addModule(new NamedModule(&e, "Sel: Selectors",
                                {integer("Wave", "Waveform", 0, 3), integer("R49", "Range 49", 0, 49),
                                 integer("R50", "Range 50", 0, 50), integer("R39", "Range 39", 0, 39),
                                 integer("R40", "Range 40", 0, 40), integer("Bank", "Bank", 10, 14, 12)},
                                {{"Sine", "#hidden", "Square", "Noise"}}));
    e.addModule(new ktest::TestModule(&e, "Osc: Oscillator",
                                      {target("Pitch", "Pitch"), target("Fine", "Fine Tune")}));
    e.addModule(new ktest::TestModule(&e, "Flt: Filter", {target("Cut", "Cutoff")}));
    ParameterInfo ref("Tgt", "Target", AM_ParamKind::kReference, -1, 10000, -1, "");
    ref.flags |= 0x10000u;
    // Without name lists slots stays empty, and each parameter here reports 0 names.
    e.addModule(new NamedModule(
        &e, "MM: Matrix", {ref, integer("Amt", "Slot #1 Amount", 0, 2), integer("Pol", "Polarity", 0, 1)}));
    ParameterInfo source = integer("Src", "Source", 0, 28, 4);
    source.flags |= AM_ParamFlag::kModSource;
    e.addModule(new ktest::TestModule(&e, "Mod: Mods",
                                      {source, integer("Wav2", "Wave 2", 0, 3), integer("Xav", "Xave", 0, 3),
                                       integer("Wav3", "Wave 3", 0, 3)}));
}

struct DisplayRig {
    DisplayRig() = default;
    explicit DisplayRig(std::function<void(ktest::TestEngine&)> build) : rig(std::move(build)) {}

    // Must stay declared before root, whose initializer calls makeRoot() and uses this manager.
    // The constructor taking a build function replaces buildModules here, and root is still made
    // afterwards.
    kvc::ControlRig rig{buildModules};
    kvc::TestControl* root = makeRoot();

    // A 600 x 400 root, outside layout editing.
    kvc::TestControl* makeRoot() {
        auto* top = rig.viewMan.addTop(new kvc::TestControl(&rig.viewMan, {0, 0, 600, 400}, true));
        top->setName("root");
        top->setScriptPersistent(false);
        top->setVisible(true, AM_ViewControl::kAllLayers, false);
        return top;
    }

    AM_View_Display* display(const char* module, const char* parameter,
                             const AM_Rect& rect = {10, 10, 64, 12}) {
        auto* d = new AM_View_Display(&rig.viewMan, rect);
        root->addChild(d, AM_ViewControl::kAllLayers, false);
        d->setScriptPersistent(false);
        d->setVisible(true, AM_ViewControl::kAllLayers, false);
        // A null module leaves the display unconnected, and parameter is then ignored.
        if (module) d->connectParameter("integer", module, parameter, nullptr);
        return d;
    }
    float value(const char* module, const char* parameter) { return rig.value(module, parameter); }
    // Goes through the view interface, which takes the value by address.
    void set(const char* module, const char* parameter, float v) {
        rig.vi.view_setParameter(rig.vi.idOf(module, parameter), &v);
    }
    std::vector<std::string> texts(std::int32_t menu = 0) const {
        std::vector<std::string> out;
        // A separator keeps its place as "-", so positions in the result match those in the
        // recorded menu.
        for (const kvc::MenuItem& item : rig.viewMan.itemsOf(menu))
            out.push_back(item.flags & 0x80000u ? "-" : item.text);
        return out;
    }
};

} // namespace kdisplay
