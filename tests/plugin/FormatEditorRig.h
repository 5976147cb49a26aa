// The editor of each format opened the way the editor tests open it: a CLAP instance with its gui
// shown in a host window, a VST3 instance's view on the host's frame, and the X window each shows.
#pragma once

#include "ClapTestHost.h"
#include "EditorTestRig.h"
#include "Vst3TestFrame.h"
#include "Vst3TestHost.h"

#include "plugin/AM_PluginEditor.h"
#include "plugin/clap/AM_CLAP_Plugin.h"
#include "plugin/vst3/AM_VST3_ViewInterface.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace keditor {

// The X window of an editor; 0 when none is open.
inline XWindowId windowOf(const AM_PluginEditor* editor) {
    return editor ? static_cast<XWindowId>(reinterpret_cast<std::uintptr_t>(editor->getHandle())) : 0;
}

inline AM_CLAP_Plugin& clapPluginOf(const clap_plugin_t* plugin) {
    return *static_cast<AM_CLAP_Plugin*>(AM_CLAP_PluginBase::from(plugin));
}

// A CLAP instance, active, offering the timer and fd extensions an editor needs.
struct ClapEditorRig {
    ClapEditorRig() : gui(host.createWithGui()) {}
    bool create() { return gui->create(host.plugin, CLAP_WINDOW_API_X11, false); }
    // Parents the created gui in that window and shows it (again, for a window moved while open).
    bool show(const HostWindow& parent) {
        clap_window_t window{CLAP_WINDOW_API_X11, {}};
        window.x11 = parent.id();
        return gui->set_parent(host.plugin, &window) && gui->show(host.plugin);
    }
    bool open(const HostWindow& parent) { return create() && show(parent); }
    AM_PluginEditor* editor() const { return clapPluginOf(host.plugin).getEditor(); }
    XWindowId editorWindow() const { return windowOf(editor()); }
    void step() { host.runLoop(); }

    ctest::TestHost host;
    const clap_plugin_gui_t* gui = nullptr;
};

inline AM_PluginEditor& vst3EditorOf(Steinberg::IPlugView* view) {
    return static_cast<AM_VST3_ViewInterface*>(view)->getEditor();
}
inline XWindowId vst3EditorWindowOf(Steinberg::IPlugView* view) {
    return windowOf(&vst3EditorOf(view));
}

// A VST3 instance's editor view as hosts hold it: the component handler set, the view made and
// given the frame; at the end removed (when still attached), unframed and released.
struct Vst3EditorRig {
    explicit Vst3EditorRig(vtest::TestFrame& hostFrame) : frame(hostFrame) {
        EXPECT_EQ(vst.controller->setComponentHandler(&handler), Steinberg::kResultOk);
        view = vst.controller->createView("editor");
        EXPECT_NE(view, nullptr);
        if (view) {
            EXPECT_EQ(view->setFrame(&frame), Steinberg::kResultOk);
        }
    }
    ~Vst3EditorRig() {
        if (view) {
            if (attachedNow) view->removed();
            view->setFrame(nullptr);
            view->release();
        }
        vst.controller->setComponentHandler(nullptr);
    }
    Vst3EditorRig(const Vst3EditorRig&) = delete;
    Vst3EditorRig& operator=(const Vst3EditorRig&) = delete;

    bool attach(const HostWindow& parent) {
        attachedNow = view && view->attached(parent.handle(), Steinberg::kPlatformTypeX11EmbedWindowID) ==
                                  Steinberg::kResultOk;
        return attachedNow;
    }
    Steinberg::tresult remove() {
        attachedNow = false;
        return view->removed();
    }
    AM_PluginEditor& editor() { return vst3EditorOf(view); }
    XWindowId editorWindow() { return vst3EditorWindowOf(view); }
    void step() { frame.run(); }

    vtest::TestFrame& frame;
    vtest::Handler handler;
    vtest::Instance vst;
    Steinberg::IPlugView* view = nullptr;
    bool attachedNow = false;
};

} // namespace keditor
