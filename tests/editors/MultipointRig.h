// The multi-point editor and the wave-order strip over a real engine and view interface: a module
// that publishes the two block kinds of the editor (and the strip's "Cluster"), a view interface
// that carries binary blocks whole, and controls joined under one root as a script joins them.
#pragma once

#include "../gui/ViewControlRig.h"
#include "editors/AM_View_MultiOrder.h"
#include "editors/AM_View_Multipoint.h"

#include <cstring>
#include <vector>

namespace kmp {

constexpr std::uint32_t kCurveType = 516, kWavesType = 1028, kClusterType = 772;

// A test module whose block parameters have storage of their full capacity.
class BlockModule : public ktest::TestModule {
public:
    BlockModule(AM_AudioObjectOwner* owner, const char* moduleName, std::vector<ParameterInfo> table)
        : ktest::TestModule(owner, moduleName, std::move(table)) {
        blocks.resize(records.size());
        for (std::size_t i = 0; i < records.size(); ++i)
            if (records[i].kind() == AM_ParamKind::kComplex)
                blocks[i].assign(static_cast<std::size_t>(records[i].maxValue), 0);
    }
    void* getParameterPointer(std::int32_t i) override {
        if (i >= 0 && i < static_cast<std::int32_t>(blocks.size()) &&
            !blocks[static_cast<std::size_t>(i)].empty())
            return blocks[static_cast<std::size_t>(i)].data();
        return ktest::TestModule::getParameterPointer(i);
    }
    std::vector<std::vector<unsigned char>> blocks;
};

inline BlockModule* gWaves = nullptr;
inline float gWaveTableSize = 8192.0f;

inline void buildWaveModule(ktest::TestEngine& e) {
    e.addModule(gWaves = new BlockModule(
                    &e, "Wav: Waves",
                    {ParameterInfo("Curve", "Wave Curve", kCurveType, 0, 8196, 0, ""),
                     ParameterInfo("Tables", "Wave Tables", kWavesType, 0, gWaveTableSize, 0, ""),
                     ktest::floatParam("Select", "Wave Select", 1, 16, 1),
                     ktest::intParam("Mode", "Wave Mode", 0, 3, 0),
                     ParameterInfo("Cluster", "Wave Cluster", kClusterType, 0, 64, 0, "")}));
    // The module's own start-up content: the editor's default waves.
    AM_Multipoint::PointSet start;
    AM_Multipoint::setDefault(start);
    std::memcpy(gWaves->blocks[0].data(), &start, sizeof start);
}

// A strip that keeps the tile menu it would show.
class RecordingStrip : public AM_View_MultiOrder {
public:
    using AM_View_MultiOrder::AM_View_MultiOrder;
    void openTileMenu(float x, float y, AM_Menu::Menu&& menu) override {
        (void)x, (void)y;
        shown = std::make_unique<AM_Menu::Menu>(std::move(menu));
        table = std::make_unique<AM_ViewMenuTable>();
        shown->buildTopLevelInto(*table);
    }
    // Runs the entry of the shown menu with the title; false when there is none.
    bool choose(const char* title) {
        if (!shown) return false;
        for (std::size_t i = 0; i < shown->getCount(); ++i)
            if (auto* action = dynamic_cast<AM_Menu::Action*>(shown->getItem(i));
                action && action->getTitle() == title)
                return shown->invoke(action->getCommandId());
        return false;
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (std::size_t i = 0; shown && i < shown->getCount(); ++i)
            out.push_back(shown->getItem(i)->getTitle());
        return out;
    }
    std::unique_ptr<AM_Menu::Menu> shown;
    std::unique_ptr<AM_ViewMenuTable> table;
};

struct EditorRig {
    EditorRig() {
        engine.build = buildWaveModule;
        engine.description.hasModSources = true;
        engine.engage();
        viewMan.vi = &vi;
        vi.attach(&viewMan);
        root = viewMan.addTop(new kvc::TestControl(&viewMan, {0, 0, 400, 300}, true));
        root->setName("root");
        root->setScriptPersistent(false);
        root->setVisible(true, AM_ViewControl::kAllLayers, false);
    }
    template <typename T> T* add(T* control) {
        root->addChild(control, AM_ViewControl::kAllLayers, true);
        control->setScriptPersistent(false);
        return control;
    }
    // An editor at (0, 0, 210, 110): the drawing area is (5, 5, 200, 100).
    AM_View_Multipoint* addEditor(bool bind = true) {
        auto* editor = add(new AM_View_Multipoint(&viewMan, {0, 0, 210, 110}));
        if (bind)
            for (int i = 0; i < 4; ++i)
                editor->connectParameterPort(i, param(kNames[i]));
        return editor;
    }
    // A strip at (0, 200, 200, 16).
    RecordingStrip* addStrip() { return add(new RecordingStrip(&viewMan, {0, 200, 200, 16})); }
    const ParameterInfo* param(const char* name) { return vi.findParameterByName("Wav", name); }
    std::int32_t id(const char* name) { return static_cast<std::int32_t>(param(name)->ParamID); }
    const void* stored(const char* name) { return engine.getParameterValueComplex(id(name), false); }
    int sends(const char* name) { return vi.blockSends[id(name)]; }
    float value(const char* module, const char* name) {
        return engine.getParameterValue(vi.idOf(module, name), false);
    }

    static constexpr const char* kNames[4] = {"Curve", "Tables", "Select", "Mode"};
    ktest::TestEngine engine;
    kgui::BlockViewInterface vi{engine};
    kvc::ControlViewMan viewMan;
    kvc::TestControl* root = nullptr;
};

} // namespace kmp
