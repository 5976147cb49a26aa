// Step and scale editors over a real engine: the real modulation mappers "MMap1" and "MMap2"
// (a 512-byte "Stps" row, the "Run" meter, the "Num" count index 0..17), a module with a 16-byte
// scale record and display switches (step mode, wave mode and value), the control rig's manager
// with its recorded menus and undo history, and named colours for every slot.
#pragma once

#include "editors/AM_View_GenericStep.h"
#include "editors/AM_View_Scale4.h"
#include "graphics/AM_AGG_Context.h"
#include "gui/AM_View_Interface.h"
#include "gui/ViewControlRig.h"
#include "voices/AM_ModMapper.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace kstep {

// "Scal" is a 16-byte block (type 0x304) held by the module; the rest are 4-byte variables.
class ScaleModule : public ktest::TestModule {
public:
    using ktest::TestModule::TestModule;
    void* getParameterPointer(std::int32_t i) override {
        if (i == 0) return &record;
        if (i == 6) return shortRow;
        return ktest::TestModule::getParameterPointer(i);
    }
    ScaleCurves record;
    float shortRow[16] = {};
};

inline void buildEditorModules(ktest::TestEngine& e, std::vector<AM_AudioObject*>& modules) {
    for (const char* mapper : {"MMap1: MMap1", "MMap2: MMap2"}) {
        auto* m = new AM_ModMapper(&e, mapper);
        m->setAlwaysActive(true);
        e.addModule(m);
        modules.push_back(m);
    }
    modules.push_back(
        new ScaleModule(&e, "KSc: KeyScale",
                        {ParameterInfo("Scal", "Key Scale", 0x304, 0, 16, 0, ""),
                         ParameterInfo("Lvl", "Level", AM_ParamKind::kMeter, 0, 1, 0, ""),
                         ktest::intParam("Mode", "Step Mode", 0, 5, 2),
                         ParameterInfo("Wave", "Wave Mode", AM_ParamKind::kMeter, 0, 1, 0, ""),
                         ParameterInfo("WVal", "Wave Value", AM_ParamKind::kMeter, -1, 1, 0, ""),
                         ParameterInfo("Pos", "Position", AM_ParamKind::kMeter, 0, 1, 0, ""),
                         ParameterInfo("Blk", "Short Row", 0x904, 0, 64, 0, "")}));
    e.addModule(modules.back());
}

using Row = std::array<float, AM_View_GenericStep::kMaxSteps>;

// The shared rig's interface passes every complex value as text; binary blocks travel whole, at
// the parameter's capacity, as a format's interface sends them.
class BlockViewInterface : public kvc::TouchingViewInterface {
public:
    using kvc::TouchingViewInterface::TouchingViewInterface;
    void view_setParameter(std::int32_t id, const void* value) override {
        const ParameterInfo* info = getParameterInfo(id, false);
        if (info && value && info->kind() == AM_ParamKind::kComplex && !AM_ParamKind::isText(info->type)) {
            engine.setParameterValueComplex(id, value, static_cast<std::int32_t>(info->maxValue));
            AM_View_Interface::view_setParameter(id, value);
            return;
        }
        kvc::TouchingViewInterface::view_setParameter(id, value);
    }
};

// The control rig with that interface: an engaged engine, the interface, then the manager.
struct BlockRig {
    explicit BlockRig(std::function<void(ktest::TestEngine&)> build) {
        engine.build = std::move(build);
        engine.description.hasModSources = true;
        engine.engage();
        viewMan.vi = &vi;
        vi.attach(&viewMan);
    }
    kvc::TestControl* makeRoot() {
        auto* top = viewMan.addTop(new kvc::TestControl(&viewMan, {0, 0, 400, 300}, true));
        top->setName("root");
        top->setScriptPersistent(false);
        top->setVisible(true, AM_ViewControl::kAllLayers, false);
        return top;
    }
    const ParameterInfo* param(const char* module, const char* name) {
        return vi.findParameterByName(module, name);
    }

    ktest::TestEngine engine;
    BlockViewInterface vi{engine};
    kvc::ControlViewMan viewMan;
};

struct EditorRig {
    EditorRig() {
        AM_View_GenericStep::resetSharedState();
        root = rig.makeRoot();
    }
    // A step editor at (x, y), 132 x 68 unless given, visible under the root.
    AM_View_GenericStep* addStep(const AM_Rect& rect = {10, 10, 132, 68}) {
        auto* c = new AM_View_GenericStep(&rig.viewMan, rect);
        root->addChild(c, AM_ViewControl::kAllLayers, true);
        c->setScriptPersistent(false);
        return c;
    }
    AM_View_Scale4* addScale(const AM_Rect& rect = {10, 10, 132, 68}) {
        auto* c = new AM_View_Scale4(&rig.viewMan, rect);
        root->addChild(c, AM_ViewControl::kAllLayers, true);
        c->setScriptPersistent(false);
        return c;
    }
    // Binds "Stps" and "Num" of a mapper.
    void bindMapper(AM_View_GenericStep* c, const char* mapper = "MMap1") {
        c->connectParameterPort(AM_View_GenericStep::kPortSteps, rig.param(mapper, "Stps"));
        c->connectParameterPort(AM_View_GenericStep::kPortNumSteps, rig.param(mapper, "Num"));
    }
    std::int32_t id(const char* module, const char* name) { return rig.vi.idOf(module, name); }
    // What the engine holds of a mapper's row.
    Row engineRow(const char* mapper = "MMap1") {
        Row out{};
        std::memcpy(out.data(), rig.vi.getParameterValue(id(mapper, "Stps")), sizeof out);
        return out;
    }
    void setEngineRow(const Row& row, const char* mapper = "MMap1") {
        rig.vi.view_setParameter(id(mapper, "Stps"), row.data());
    }
    void setValue(const char* module, const char* name, float v) {
        rig.vi.view_setParameter(id(module, name), &v);
    }
    // Meters belong to the engine: the tests write them where the module keeps them.
    void setMeter(const char* module, const char* name, float v) {
        for (AM_AudioObject* m : modules) {
            if (std::strcmp(m->getShortName(), module) != 0) continue;
            for (std::int32_t i = 0; i < m->numParameters; ++i)
                if (std::strcmp(m->getParameterInfo(i)->shortName, name) == 0)
                    std::memcpy(m->getParameterPointer(i), &v, sizeof v);
        }
    }
    void colourAll(AM_ViewControl* c) {
        static constexpr std::uint32_t kColours[8] = {0x1E2228FF, 0x6A7480FF, 0xE8EEF4FF, 0x4FA3E0FF,
                                                      0xFFFFFFFF, 0xF0B040FF, 0xF04060FF, 0x2A4A6AFF};
        for (int i = 0; i < 8; ++i) {
            char slot[40];
            std::snprintf(slot, sizeof slot, "paint%d", i);
            AM_Colour* colour = rig.viewMan.findColour(slot);
            if (!colour) colour = rig.viewMan.addNamedColour(slot, kColours[i]);
            c->setColour(colour, i);
        }
    }
    const AM_ParameterReadout& readout() { return rig.viewMan.readouts[0]; }

    std::vector<AM_AudioObject*> modules; // owned by the engine
    BlockRig rig{[this](ktest::TestEngine& e) { buildEditorModules(e, modules); }};
    kvc::TestControl* root = nullptr;
};

inline constexpr std::uint32_t kBackgroundRGB = 0x1E2228, kLineRGB = 0x4FA3E0, kSelectRGB = 0xF0B040,
                               kMeterRGB = 0xF04060, kFillRGB = 0x2A4A6A, kDotRGB = 0xE8EEF4;
// 0xRRGGBB of a pixel (premultiplied 0xAARRGGBB; the tests read opaque ones).
inline std::uint32_t rgbAt(const AM_Context& c, int x, int y) {
    return c.getPixels()[y * c.getRowLength() + x] & 0xFFFFFFu;
}

// The pointer position of step i at value v in an editor (the middle of the step).
inline AM_Point at(AM_View_GenericStep* c, int i, float v) {
    const AM_Rect inner = c->getInnerRect();
    const float w = std::trunc(inner.width / static_cast<float>(c->getStepCount()));
    return {inner.x + (static_cast<float>(i) + 0.5f) * w, inner.y + inner.height * 0.5f * (1.0f - v)};
}

} // namespace kstep
