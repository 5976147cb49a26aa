// An offscreen editor for the pane tests: the window-level manager over a view interface that
// answers parameter values and connections, a top pane, and helpers to add panes and counting
// children (kvm::PaintControl logs every paint).
#pragma once

#include "ViewManInputRig.h"
#include "gui/AM_View_Pane.h"
#include "params/ParameterInfo.h"

#include <map>
#include <memory>

namespace kpane {

using kvm::Log;
using kvm::PaintControl;

// Sets up an offscreen editor with one top pane, to which tests add panes and paint-logging
// controls before they look at the log, the pixels and the values sent. PaneInterface answers from
// its values map but only notes what is sent, so a send does not change what is read back. The
// usual order is to build the tree, call show() once, then act and count.
class PaneInterface : public kvm::RecordingInterface {
public:
    const void* getParameterValue(std::int32_t id) override {
        auto it = values.find(id);
        // An unknown id gives null. The address of a map entry stays valid while other ids are
        // added.
        return it == values.end() ? nullptr : &it->second;
    }
    bool connect(AM_ViewPort*, std::int32_t, bool) override { return true; }
    void view_setParameter(std::int32_t id, const void* value) override {
        sent.push_back(id);
        sentValues.push_back(*static_cast<const float*>(value));
    }
    void selectPageByNumber(std::int32_t n) override { pages.push_back(n); }
    std::map<std::int32_t, float> values;
    std::vector<float> sentValues;
    std::vector<std::int32_t> pages;
};

class PaneEditor {
public:
    explicit PaneEditor(float width = 400.0f, float height = 300.0f) {
        manager = std::make_unique<kvm::CountingViewMan>(&vi);
        AM_ViewPluginDescription d;
        d.instanceKey = "pane-tests";
        manager->setPluginDescription(d);
        manager->initialize(AM_Rect{0.0f, 0.0f, width, height});
        top = new AM_View_Pane(manager.get(), {0.0f, 0.0f, width, height});
        top->setName("Top");
        manager->registerControl(top, nullptr);
    }
    // The manager is destroyed here in the body because log is declared after it and would
    // otherwise go first, while the PaintControls still hold its address.
    ~PaneEditor() {
        manager->beforeDelete();
        manager.reset();
    }
    PaneEditor(const PaneEditor&) = delete;
    PaneEditor& operator=(const PaneEditor&) = delete;

    // Without a parent the new pane goes under top. The mask is handed to addChild to say on which
    // layers the pane belongs.
    AM_View_Pane* pane(const AM_Rect& rect, AM_ViewControl* parent = nullptr,
                       uint32_t mask = AM_ViewControl::kAllLayers) {
        auto* p = new AM_View_Pane(manager.get(), rect);
        (parent ? parent : top)->addChild(p, mask, false);
        return p;
    }
    PaintControl* child(const char* name, const AM_Rect& rect, uint32_t rgba, AM_ViewControl* parent,
                        uint32_t mask = AM_ViewControl::kAllLayers, uint32_t stateBits = 0) {
        auto* c = new PaintControl(manager.get(), name, rect, rgba, &log, stateBits);
        parent->addChild(c, mask, false);
        return c;
    }
    void show() {
        top->setVisible(true, AM_ViewControl::kAllLayers, false);
        top->setScriptPersistent(false);
        manager->draw(nullptr);
        // The first draw paints everything visible; clearing the log afterwards makes count()
        // start from zero for what the test does next.
        log.clear();
    }
    AM_AGG_Context& context() { return manager->getWindowContext(); }
    std::uint32_t pixel(int x, int y) {
        AM_AGG_Context& c = context();
        return c.getPixels()[static_cast<std::size_t>(y) * c.getRowLength() + x];
    }
    int count(const std::string& prefix) const {
        int n = 0;
        for (const auto& line : log)
            n += line.rfind(prefix, 0) == 0;
        return n;
    }
    PaneInterface vi;
    std::unique_ptr<kvm::CountingViewMan> manager;
    AM_View_Pane* top = nullptr;
    Log log;
};

} // namespace kpane
