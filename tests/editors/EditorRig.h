// The graphical editors over a real engine and view interface: a module whose binary blocks have
// storage of their declared size, a view interface that hands blocks over whole (not as texts),
// and the control rig's manager with its undo history and recorded menus.
#pragma once

#include "graphics/AM_AGG_Context.h"
#include "gui/ViewControlRig.h"
#include "support/LogCapture.h"

#include <cstring>
#include <vector>

namespace keditor {

// A module whose complex parameters live in buffers of their declared size.
class BlockModule : public ktest::TestModule {
public:
    BlockModule(AM_AudioObjectOwner* owner, const char* name, std::vector<ParameterInfo> table)
        : ktest::TestModule(owner, name, std::move(table)) {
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
    std::vector<std::vector<std::uint8_t>> blocks;
};

struct EditorRig {
    // metas and targets: the meta axes of "PCore" and the targets of each (none by default).
    explicit EditorRig(std::function<void(ktest::TestEngine&)> build, std::int32_t metas = 0,
                       std::int32_t targets = 0) {
        engine.build = std::move(build);
        engine.description.hasModSources = true;
        if (metas > 0) engine.setMetaConfiguration(metas, targets);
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
    // The engine's block of a parameter.
    const std::uint8_t* block(const char* module, const char* name) {
        return static_cast<const std::uint8_t*>(vi.getParameterValue(id(module, name)));
    }
    // A block arriving from the engine: stored there, then announced to the connected controls.
    void arrive(const char* module, const char* name, const void* data) {
        const std::int32_t i = id(module, name);
        engine.setParameterValueComplex(i, data, static_cast<std::int32_t>(param(module, name)->maxValue));
        vi.extern_setParameter(i, vi.getParameterValue(i), false);
    }

    ktest::TestEngine engine;
    kgui::BlockViewInterface vi{engine};
    kvc::ControlViewMan viewMan;
    kvc::TestControl* root = nullptr;
};

} // namespace keditor
