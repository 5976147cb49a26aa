// A project reopened with a factory preset in it, as a host does it: a new instance given the
// saved state at once, its editor opened while the preset database is still opening, and a second
// instance opened once it is ready. Both inspectors show the preset's own info, in VST3 and CLAP.
#include "BrowserPageRig.h"
#include "ClapTestHost.h"
#include "Vst3TestFrame.h"
#include "Vst3TestHost.h"

#include "browserviews/AM_View_PresetInspector.h"
#include "controls/AM_View_Header.h"
#include "layout/AM_View_Label.h"
#include "plugin/AM_PluginEditor.h"
#include "plugin/clap/AM_CLAP_Plugin.h"
#include "plugin/vst3/AM_VST3_ViewInterface.h"
#include "presetdb/AM_PresetManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Named, not anonymous: a unity batch puts this file together with the other editor tests.
namespace reopenedpreset {

namespace fs = std::filesystem;
using keditor::pollLong;

// What the inspector shows, one field a line; the preset's own meta block as it should read.
constexpr const char* kKotoSteps = "Koto Steps\n"
                                   "by Korvane\n"
                                   "in Korvane Factory\n"
                                   "A narrow square through a resonant band-pass, plucked and quickly "
                                   "dampened.\n"
                                   "Pentatonic lines.\n"
                                   "categories shown";

// One host process: instances started from a state (or none), each with its editor open in the
// host window; the newest one's editor is the one looked at.
class Sessions : public browserrig::BrowserEditor {
public:
    // An empty state starts a fresh instance. Otherwise the state goes in before the editor is
    // created, so the editor comes up on restored data, and the new instance becomes the one the
    // other methods look at.
    virtual void start(const std::string& state) = 0;
    // The newest instance's state, so it has to be read before quit(), while that instance still
    // exists.
    virtual std::string state() = 0;
    // Every instance closed, as when the host quits.
    virtual void quit() = 0;
    // Whether the newest instance's editor attached to the host window. It must be true before
    // manager() or window() is used, since both go through that editor without a check.
    virtual bool opened() = 0;
    // The preset file loaded from the host's own preset menu.
    virtual bool hostLoads(const fs::path& file) = 0;

    // Builds the text in the layout of kKotoSteps so that one string comparison covers all the
    // fields. A missing piece gives a placeholder instead of a failure, so a poll can call this
    // while the editor is still filling and a failed test prints what was there.
    std::string inspectorShows() {
        auto* inspector = find<AM_View_PresetInspector>("_PresetInspectorView");
        if (!inspector || !inspector->getNameLabel() || !inspector->getAuthorLabel()) return "<no inspector>";
        const auto longText = [](AM_View_Header* header) -> std::string {
            auto* label = header ? dynamic_cast<AM_View_Label*>(header->getFirstChildControl()) : nullptr;
            if (!label) return "<none>";
            std::string text; // the lines as the label wrapped them
            // Joined with one space, the text compares equal wherever the label's width made it
            // wrap.
            for (const std::string& line : label->getLines())
                text += (text.empty() ? "" : " ") + line;
            return text;
        };
        // Text left in an invisible label must not count as shown, so visibility decides before
        // the text does. A null label reads as hidden too.
        const auto shown = [](AM_View_Label* label) -> std::string {
            return label && label->isVisible(false) ? label->getText() : "<hidden>";
        };
        // Only the name is taken without asking for its visibility. The categories count as shown
        // as soon as their header has one tag button; which tags they are is not compared.
        return std::string(inspector->getNameLabel()->getText()) + "\n" + shown(inspector->getAuthorLabel()) +
               "\n" + shown(inspector->getBankLabel()) + "\n" + longText(inspector->getDescriptionHeader()) +
               "\n" + longText(inspector->getUsageHeader()) + "\n" +
               (inspector->tagButtons(inspector->getCategoriesHeader()).empty() ? "no categories"
                                                                                : "categories shown");
    }
    std::string pathShown() {
        auto* inspector = find<AM_View_PresetInspector>("_PresetInspectorView");
        return inspector && inspector->getPathLabel() ? inspector->getPathLabel()->getText() : "<none>";
    }
};

// The project saved with Koto Steps loaded from the browser, then reopened: the editor opened
// at once (the database still opening), then a second instance's editor (the database ready).
void expectReopenedProjectShowsThePresetsInfo(Sessions& host) {
    std::string why;
    // Without an X server no editor can attach, so the test stops here with the reason instead of
    // failing later at opened().
    ASSERT_TRUE(keditor::HostWindow::serverRunning(&why)) << why;
    const auto pump = [&] { host.pump(); };
    host.start("");
    ASSERT_TRUE(host.opened());
    // The browser is used only after the first scan, so this session saves its state with a
    // finished database.
    ASSERT_TRUE(pollLong(pump, [&] { return host.scanned(); }));
    ASSERT_TRUE(host.showPage("Browser"));
    host.click(host.centre(*host.find("_DirectoryButton")));
    ASSERT_TRUE(host.openFolder("\\Local\\Bass")); // the user browses elsewhere
    ASSERT_TRUE(host.hostLoads(host.installed.folder / "Presets" / "Korvane" / "Pluck" / "Koto Steps.vkp"));
    // The load shows in the inspector only after further turns of the host's loop, hence the poll.
    // It also proves the expected text for a live load before the reopened sessions are held to
    // it.
    EXPECT_TRUE(pollLong(pump, [&] { return host.inspectorShows() == kKotoSteps; })) << host.inspectorShows();
    // Taken while the instance still runs; the VST3 host also notes its program value in this
    // call, which the next start() hands back.
    const std::string project = host.state();
    // Closes the instances and then the preset manager, so the database is no longer in use when
    // its folder is deleted below.
    host.quit();
    // The database to be built again: the reopened editor comes up before it is ready.
    fs::remove_all(host.installed.folder / "PresetDatabase");

    // There is no quit() between the rounds: the first editor stays open while the second instance
    // starts, and by then the first round has waited for the database. The checks look at the
    // newest instance, so each round judges its own editor.
    for (const char* when : {"while the database opens", "once the database is ready"}) {
        SCOPED_TRACE(when);
        host.start(project);
        ASSERT_TRUE(host.opened());
        // Both must hold in the same pass. Info shown from the state alone while the scan runs is
        // not enough; it has to be there with the scan finished as well.
        EXPECT_TRUE(pollLong(pump, [&] { return host.scanned() && host.inspectorShows() == kKotoSteps; }))
            << host.inspectorShows();
        EXPECT_STRNE(host.pathShown().c_str(), "[Loaded]");
    }
    host.quit();
}

// ---------------------------------------------------------------- VST3

class Vst3Sessions : public Sessions {
public:
    // Called here because the base class could no longer reach this override or runs. The host
    // window belongs to the base and is destroyed later, so the views detach while their parent
    // still exists.
    ~Vst3Sessions() override { quit(); }
    void start(const std::string& state) override {
        // On the heap, because the controller and the view keep pointers to the handler and the
        // frame inside it. When runs grows, only the unique_ptr moves and those addresses stay
        // valid.
        auto run = std::make_unique<Run>();
        run->vst.controller->setComponentHandler(&run->handler);
        if (!state.empty()) {
            // As Ardour restores a session: the parameters' values first, the program among them.
            EXPECT_EQ(run->vst.controller->setParamNormalized(kProgramParameter, program),
                      Steinberg::kResultOk);
            vtest::MemoryStream in;
            in.bytes = state;
            EXPECT_EQ(run->vst.component->setState(&in), Steinberg::kResultOk);
            // VST3 hosts give the component's state to the controller as well. It gets a stream of
            // its own, so it reads from the first byte whatever the component consumed.
            vtest::MemoryStream again;
            again.bytes = state;
            EXPECT_EQ(run->vst.controller->setComponentState(&again), Steinberg::kResultOk);
        }
        run->view = run->vst.controller->createView("editor");
        if (run->view) {
            // The frame goes in before attached(), because on Linux a VST3 view gets the host's
            // run loop through its frame and may ask for it while attaching.
            run->view->setFrame(&run->frame);
            run->open = run->view->attached(parent.handle(), Steinberg::kPlatformTypeX11EmbedWindowID) ==
                        Steinberg::kResultOk;
        }
        // Kept even when the editor did not open: opened() then answers false and quit() still
        // releases the view.
        runs.push_back(std::move(run));
    }
    std::string state() override {
        vtest::MemoryStream out;
        EXPECT_EQ(runs.back()->vst.component->getState(&out), Steinberg::kResultOk);
        // The program value belongs to the saved session, so it is stored beside the bytes for
        // start() to restore.
        program = runs.back()->vst.controller->getParamNormalized(kProgramParameter);
        return out.bytes;
    }
    // A VST3 host has no file to pass here; it picks an entry of the program parameter. The entry
    // is found by comparing the display text of each step with the file's name, so the folder
    // plays no part.
    bool hostLoads(const fs::path& file) override {
        Steinberg::Vst::IEditController& controller = *runs.back()->vst.controller;
        Steinberg::Vst::ParameterInfo info{};
        for (Steinberg::int32 i = 0; i < controller.getParameterCount(); ++i)
            if (controller.getParameterInfo(i, info) == Steinberg::kResultOk && info.id == kProgramParameter)
                break;
        // A stepCount of n means n + 1 values from 0 to 1, hence the <= below: 4 steps give 0,
        // 0.25, 0.5, 0.75 and 1. The minimum of 1 keeps the division valid for a parameter that
        // reports 0.
        const int steps = std::max(1, static_cast<int>(info.stepCount));
        for (int step = 0; step <= steps; ++step) {
            const double value = static_cast<double>(step) / steps;
            Steinberg::Vst::String128 text{};
            if (controller.getParamStringByValue(kProgramParameter, value, text) != Steinberg::kResultOk)
                continue;
            // Each UTF-16 unit is cut to one char, which is exact for ASCII names such as "Koto
            // Steps".
            std::string name;
            for (const Steinberg::Vst::TChar* c = text; *c; ++c)
                name += static_cast<char>(*c);
            // The stem drops the extension: "Koto Steps.vkp" is compared as "Koto Steps".
            if (name == file.stem().string())
                return controller.setParamNormalized(kProgramParameter, value) == Steinberg::kResultOk;
        }
        return false;
    }
    // Newest first. Each view is detached, loses its frame and is released before pop_back()
    // destroys the controller that made it and the frame it points to. A second call finds no runs
    // and merely closes the manager again.
    void quit() override {
        while (!runs.empty()) {
            if (Steinberg::IPlugView* view = runs.back()->view) {
                view->removed();
                view->setFrame(nullptr);
                view->release();
            }
            runs.pop_back();
        }
        // The manager is shared by the whole process and outlives the instances, so it is closed
        // apart from them, as the end of a real host process would do.
        AM_PresetManager::instance().closeAll();
    }
    bool opened() override { return !runs.empty() && runs.back()->open; }
    // Every open editor gets its turn, not just the newest, as in a host with several plug-in
    // windows.
    void pump() override {
        for (auto& run : runs)
            run->frame.run();
    }
    AM_AGG_ViewMan& manager() override {
        return *static_cast<AM_VST3_ViewInterface*>(runs.back()->view)->getEditor().getViewMan();
    }
    // The handle has a pointer's type but carries an X11 window id, so it goes through an integer
    // of pointer size.
    keditor::XWindowId window() override {
        return static_cast<keditor::XWindowId>(reinterpret_cast<std::uintptr_t>(
            static_cast<AM_VST3_ViewInterface*>(runs.back()->view)->getEditor().getHandle()));
    }

private:
    struct Run {
        // Made before the instance and gone after it: it holds both to the end.
        vtest::Handler handler;
        vtest::TestFrame frame;
        vtest::Instance vst;
        // Holds the reference createView() returned. Run has no destructor to give it back; quit()
        // does that.
        Steinberg::IPlugView* view = nullptr;
        bool open = false;
    };
    static constexpr Steinberg::Vst::ParamID kProgramParameter = 400001;
    std::vector<std::unique_ptr<Run>> runs;
    // Outlives quit(), so that a session started afterwards can restore the value noted by
    // state().
    double program = 0.0;
};

// An ASSERT that fails in the shared function returns from it early; the host's destructor then
// still closes what is open.
TEST(ReopenedProjectVst3, ShowsTheInfoOfThePresetItWasSavedWith) {
    Vst3Sessions host;
    expectReopenedProjectShowsThePresetsInfo(host);
}

// ---------------------------------------------------------------- CLAP

AM_CLAP_Plugin& clapPluginOf(const clap_plugin_t* p) {
    return *static_cast<AM_CLAP_Plugin*>(AM_CLAP_PluginBase::from(p));
}

// A growing buffer behind both CLAP stream directions. Both streams point back to this object
// through ctx, so it must stay where it was made and not be copied or moved.
struct ClapStateBytes {
    std::string data;
    std::size_t at = 0;
    clap_ostream_t out{this, [](const clap_ostream_t* s, const void* b, std::uint64_t n) -> std::int64_t {
                           // Takes the whole write at once and says so by returning n, so the
                           // plug-in has nothing left to repeat.
                           static_cast<ClapStateBytes*>(s->ctx)->data.append(static_cast<const char*>(b), n);
                           return static_cast<std::int64_t>(n);
                       }};
    clap_istream_t in{this, [](const clap_istream_t* s, void* b, std::uint64_t n) -> std::int64_t {
                          auto* self = static_cast<ClapStateBytes*>(s->ctx);
                          // Gives at most what is left, and 0 at the end, which CLAP reads as end
                          // of stream. With 10 bytes stored, three reads of 8 return 8, 2 and 0.
                          const std::size_t take = std::min<std::size_t>(n, self->data.size() - self->at);
                          std::memcpy(b, self->data.data() + self->at, take);
                          self->at += take;
                          return static_cast<std::int64_t>(take);
                      }};
};

class ClapSessions : public Sessions {
public:
    ~ClapSessions() override { quit(); }
    void start(const std::string& state) override {
        auto run = std::make_unique<Run>();
        ctest::TestHost& h = run->host;
        // Set before create(), so the plug-in finds these host extensions from its first query on.
        h.offerGui = h.offerFd = true;
        h.create();
        h.activate(48000.0, 512);
        if (!state.empty()) {
            ClapStateBytes bytes;
            bytes.data = state;
            EXPECT_TRUE(h.ext<clap_plugin_state_t>(CLAP_EXT_STATE)->load(h.plugin, &bytes.in));
        }
        run->gui = h.ext<clap_plugin_gui_t>(CLAP_EXT_GUI);
        if (run->gui && run->gui->create(h.plugin, CLAP_WINDOW_API_X11, false)) {
            clap_window_t window{CLAP_WINDOW_API_X11, {}};
            window.x11 = parent.id();
            // The window is shown only if embedding it succeeded, and the editor counts as open
            // only if both did.
            run->open = run->gui->set_parent(h.plugin, &window) && run->gui->show(h.plugin);
        }
        runs.push_back(std::move(run));
    }
    std::string state() override {
        ClapStateBytes bytes;
        const ctest::TestHost& h = runs.back()->host;
        EXPECT_TRUE(h.ext<clap_plugin_state_t>(CLAP_EXT_STATE)->save(h.plugin, &bytes.out));
        return bytes.data;
    }
    // CLAP's preset-load extension takes the file's path itself, so no search by name is needed. A
    // plug-in without the extension answers false.
    bool hostLoads(const fs::path& file) override {
        const ctest::TestHost& h = runs.back()->host;
        const auto* presetLoad = h.ext<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
        return presetLoad && presetLoad->from_file(h.plugin, file.string().c_str());
    }
    void quit() override {
        while (!runs.empty()) {
            // The gui must go while its plug-in is alive; pop_back() then destroys the host that
            // holds it.
            if (runs.back()->gui) runs.back()->gui->destroy(runs.back()->host.plugin);
            runs.pop_back();
        }
        AM_PresetManager::instance().closeAll();
    }
    bool opened() override { return !runs.empty() && runs.back()->open; }
    // File descriptors first, then timers, for every instance: these two callbacks are how an
    // editor in a CLAP host on Linux gets its events and its idle time.
    void pump() override {
        for (auto& run : runs) {
            run->host.runFds();
            run->host.runTimers();
        }
    }
    AM_AGG_ViewMan& manager() override {
        return *clapPluginOf(runs.back()->host.plugin).getEditor()->getViewMan();
    }
    keditor::XWindowId window() override {
        return static_cast<keditor::XWindowId>(reinterpret_cast<std::uintptr_t>(
            clapPluginOf(runs.back()->host.plugin).getEditor()->getHandle()));
    }

private:
    struct Run {
        ctest::TestHost host;
        const clap_plugin_gui_t* gui = nullptr;
        bool open = false;
    };
    std::vector<std::unique_ptr<Run>> runs;
};

TEST(ReopenedProjectClap, ShowsTheInfoOfThePresetItWasSavedWith) {
    ClapSessions host;
    expectReopenedProjectShowsThePresetsInfo(host);
}

} // namespace reopenedpreset
