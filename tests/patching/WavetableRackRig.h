// An offscreen editor for the wavetable selector and rack tests: the overlay tests' view interface
// plus an oscillator's wavetable parameter (a 624-byte reference) and its load status, with a
// stand-in engine that loads the referenced file through the real loader when the test says so.
// The wavetable folder is the test data folder's "Wavetables", filled with WAV files written by
// the WAV writer.
#pragma once

#include "foundation/AM_DataFolder.h"
#include "gui/OverlayRig.h"
#include "patching/AM_View_WavetableSelector.h"
#include "script/AM_Wavetable.h"
#include "script/AM_WavetablePath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kwtrack {

class WavetableInterface : public koverlay::OverlayInterface {
public:
    WavetableInterface() {
        add("WaveTable", AM_ParamKind::kComplex, 0.0f, 624.0f);
        add("WaveStatus", AM_ParamKind::kFloat, 0.0f, 1.0f);
        reference.kind = AM_WavetableRef::kKindNothing;
    }
    const void* getParameterValue(std::int32_t id) override {
        if (id == idOf("WaveTable")) return &reference;
        if (id == idOf("WaveStatus")) return &status;
        return koverlay::OverlayInterface::getParameterValue(id);
    }
    void view_setParameter(std::int32_t id, const void* value) override {
        if (id == idOf("WaveTable") && value) {
            std::memcpy(&reference, value, sizeof reference);
            sentReferences.push_back(reference);
            status = 0.0f;
            return;
        }
        koverlay::OverlayInterface::view_setParameter(id, value);
    }
    // What the oscillator does with the reference it holds: load it, then report progress 1.
    std::int32_t finishLoad(const std::filesystem::path& folder) {
        AM_Wavetable record;
        const std::int32_t code = reference.kind == AM_WavetableRef::kKindFile
                                      ? AM_loadReferencedWavetable(record, reference, folder)
                                      : 0;
        status = 1.0f;
        return code;
    }
    AM_WavetableRef reference;
    float status = 0.0f;
    std::vector<AM_WavetableRef> sentReferences;
};

class Editor {
public:
    Editor() {
        AM_View_WavetableSelector::releaseSharedTree();
        manager = std::make_unique<kinit::InitViewMan>(&vi);
        AM_ViewPluginDescription d;
        d.product = kviewman::product();
        d.instanceKey = "wavetable-rack-tests";
        manager->setPluginDescription(d);
        manager->initialize(AM_Rect{0.0f, 0.0f, 600.0f, 400.0f});
        top = new AM_View_Pane(manager.get(), {0.0f, 0.0f, 600.0f, 400.0f});
        top->setName("root");
        manager->registerControl(top, nullptr);
        top->setScriptPersistent(false);
        top->setVisible(true, AM_ViewControl::kAllLayers, false);
    }
    ~Editor() {
        manager->beforeDelete();
        manager.reset();
        AM_View_WavetableSelector::releaseSharedTree();
    }
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // The data folder's "Wavetables", created.
    std::filesystem::path folder() const {
        const AM_ProductRecord p = kviewman::product();
        return *SFindDirectory(15, 0, p.maker, p.component, p.product, kAM_CreateFolder);
    }
    // A wavetable file of three 64-sample frames (the name decides the cycle length) or a script.
    void addTable(const std::string& relative) {
        const std::filesystem::path file = folder() / std::filesystem::u8path(relative);
        std::filesystem::create_directories(file.parent_path());
        if (file.extension() == ".tqm" || file.extension() == ".TQM") {
            ktest::writeFile(file, "Formula\n");
            return;
        }
        AM_WavetableRef geometry;
        geometry.cycleLength = 64;
        geometry.frameCount = 3;
        std::vector<float> samples(64 * 3, 0.25f);
        ASSERT_TRUE(AM_WavLoader::writeWav(geometry, file.string().c_str(), "test table", samples.data()));
    }
    AM_View_WavetableSelector* selector(const AM_Rect& rect = {10.0f, 10.0f, 160.0f, 40.0f}) {
        auto* s = new AM_View_WavetableSelector(manager.get(), rect);
        top->addChild(s, AM_ViewControl::kAllLayers, false);
        s->setScriptPersistent(false);
        s->setVisible(true, AM_ViewControl::kAllLayers, false);
        s->connectParameterPort(0, param("WaveTable"));
        s->connectParameterPort(1, param("WaveStatus"));
        return s;
    }
    // The framework's call when the parameter changed: the selector reads the engine's record.
    void echo(AM_View_WavetableSelector* s) { s->setPortValue(0, &vi.reference); }
    void setReference(AM_View_WavetableSelector* s, const char* path, std::int32_t source,
                      std::int32_t kind) {
        AM_WavetableRef ref;
        std::snprintf(ref.path, sizeof ref.path, "%s", path);
        ref.source = source;
        ref.kind = kind;
        vi.reference = ref;
        echo(s);
    }

    const ParameterInfo* param(const char* name) { return vi.findParameterByName("PCore", name); }
    std::vector<std::string> menuTexts() const {
        std::vector<std::string> out;
        const AM_ViewMenuTable& t = manager->getMenuTable();
        for (std::int32_t i = 1; i <= t.getItemCount(); ++i)
            out.emplace_back(t.getItem(i).text ? t.getItem(i).text : "");
        return out;
    }
    const AM_ViewMenuItem* menuItem(const char* text) const {
        const AM_ViewMenuTable& t = manager->getMenuTable();
        for (std::int32_t i = 0; i <= t.getItemCount(); ++i)
            if (t.getItem(i).text && std::strcmp(t.getItem(i).text, text) == 0) return &t.getItem(i);
        return nullptr;
    }
    // Chooses a menu item as the window would after the menu closed.
    bool choose(AM_ViewControl* control, const char* text, std::int32_t context = 0) {
        const AM_ViewMenuItem* item = menuItem(text);
        if (!item) return false;
        control->handleEditCommand(0, 0, context, true, static_cast<std::uint32_t>(item->value), item->data);
        return true;
    }

    kviewman::DataFolder data;
    WavetableInterface vi;
    std::unique_ptr<kinit::InitViewMan> manager;
    AM_View_Pane* top = nullptr;
};

} // namespace kwtrack
