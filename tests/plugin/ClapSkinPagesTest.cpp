// The shipped editor as a user meets it: opened once through clap_entry and the gui extension under
// the tests' Xvfb, every case works in that one window. It loads without complaint, binds every
// published parameter (or names it as left out), gives every source selector a jack and every
// source an output jack, lays each page out without overlap or cut text at 100 % and 150 %, is
// photographed page by page, and answers a user's gestures: pages, a knob, a cable, MIDI learn and
// the on-screen keyboard.
#include "ClapTestHost.h"
#include "EditorTestRig.h"

#include "engineroot/Korvane_AudioMan.h"
#include "foundation/AM_Tree.h"
#include "graphics/AM_AGG_Context.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_View_Pane.h"
#include "guibase/AM_GuiObject.h"
#include "layout/AM_View_Label.h"
#include "params/ParameterInfo.h"
#include "plugin/AM_PluginEditor.h"
#include "plugin/clap/AM_CLAP_Plugin.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>

// Named, not anonymous: a unity batch puts this file together with the other editor tests.
namespace skinpages {

namespace fs = std::filesystem;
using keditor::HostWindow;

const fs::path kShippedData = fs::path(KORVANE_FIXTURES_DIR) / ".." / ".." / "data" / "Korvane.data";
constexpr int kWidth = 1064, kHeight = 692;
constexpr float kBigScale = 1.5f;
const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

AM_CLAP_Plugin& clapPluginOf(const clap_plugin_t* p) { return *static_cast<AM_CLAP_Plugin*>(AM_CLAP_PluginBase::from(p)); }

// The skin's own notes: "// left out: Module:Parameter - reason" ("*" stands for every module).
std::vector<std::pair<std::string, std::string>> leftOut() {
    std::vector<std::pair<std::string, std::string>> out;
    std::ifstream in(kShippedData / "Data" / "Scripts" / "Korvane.txt");
    const std::regex note(R"(^// left out: ([^:]+):(\S+) - .+)");
    std::smatch m;
    for (std::string line; std::getline(in, line);)
        if (std::regex_match(line, m, note)) out.emplace_back(m[1], m[2]);
    return out;
}

// A module's short name ("VCC" of "VCC: VoiceCircuit").
std::string moduleOf(Korvane_AudioMan& engine, const ParameterInfo& info) {
    const char* name = engine.getModuleName(info.moduleIndex);
    const std::string text = name ? name : "";
    return text.substr(0, text.find(':'));
}

template <typename Visit> void forEachControl(AM_Tree* node, Visit&& visit) {
    for (AM_Tree* at = node ? node->getFirstChild() : nullptr; at; at = at->getNextSibling()) {
        if (auto* control = dynamic_cast<AM_ViewControl*>(at)) visit(*control);
        forEachControl(at, visit);
    }
}

struct Binding {
    AM_ViewControl* control;
    std::string port;
};

// The whole editor, opened once for every case of this suite.
class ClapSkinPages : public ::testing::Test {
protected:
    static void SetUpTestSuite() { editor = std::make_unique<Editor>(); }
    static void TearDownTestSuite() { editor.reset(); }

    struct Editor {
        keditor::DataFolder data{false};
        HostWindow parent{static_cast<int>(kWidth * kBigScale) + 2, static_cast<int>(kHeight * kBigScale) + 2};
        ctest::TestHost host;
        ktest::LogCapture log;
        std::string loadLog;
        bool open = false;
        const clap_plugin_gui_t* gui = nullptr;

        Editor() {
            const fs::path installed = data.dir / "plug" / "Korvane.data";
            fs::copy(kShippedData, installed, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
            if (fs::exists(kDejaVu))
                fs::copy_file(kDejaVu, installed / "Data" / "Fonts" / AM_AGG_Context::kFallbackFontName);
            host.offerGui = host.offerFd = true;
            host.create();
            host.activate(48000.0, 512);
            host.startProcessing();
            gui = host.ext<clap_plugin_gui_t>(CLAP_EXT_GUI);
            if (!gui || !gui->create(host.plugin, CLAP_WINDOW_API_X11, false)) return;
            clap_window_t window{CLAP_WINDOW_API_X11, {}};
            window.x11 = parent.id();
            open = gui->set_parent(host.plugin, &window) && gui->show(host.plugin);
            loadLog = log.joined();
        }
        ~Editor() {
            if (gui) gui->destroy(host.plugin);
            host.stopProcessing();
            AM_AGG_Context::setFontFolder({});
        }
        AM_AGG_ViewMan& manager() { return *clapPluginOf(host.plugin).getEditor()->getViewMan(); }
        Korvane_AudioMan& engine() { return *clapPluginOf(host.plugin).getEngine(); }
        keditor::XWindowId window() {
            return static_cast<keditor::XWindowId>(
                reinterpret_cast<std::uintptr_t>(clapPluginOf(host.plugin).getEditor()->getHandle()));
        }
        template <typename T = AM_ViewControl> T* find(const char* name) {
            return dynamic_cast<T*>(AM_GuiObject::findDescendantByName(manager().getTopView(), name));
        }
        AM_View_Pane& pages() { return *find<AM_View_Pane>("MainPane"); }
        void pump() {
            host.runFds();
            host.runTimers();
        }
        // The GUI's parameter changes reach the engine with the next block.
        void pumpAndRender() {
            pump();
            render();
        }
        // Renders one block; the peak of both channels.
        float render(const ctest::InputEvents* in = nullptr) {
            host.process(512, in);
            float peak = 0.0f;
            for (std::uint32_t i = 0; i < 512; ++i)
                peak = std::max({peak, std::fabs(host.left[i]), std::fabs(host.right[i])});
            return peak;
        }
        void scale(float s) {
            manager().setGuiScale(s);
            keditor::pollUntil([&] { pump(); }, [&] {
                return parent.size(window()) == std::make_pair(static_cast<int>(std::lround(kWidth * s)),
                                                               static_cast<int>(std::lround(kHeight * s)));
            });
        }
        // The centre of a control in window pixels at the current scale.
        std::pair<int, int> centre(const AM_ViewControl& c) {
            const float s = manager().getGuiScale();
            const AM_Rect& b = c.getBounds();
            return {static_cast<int>((b.x + b.width / 2) * s), static_cast<int>((b.y + b.height / 2) * s)};
        }
        void showPage(int page) {
            keditor::pollUntil([&] { pump(); }, [&] { return parent.viewable(window()); });
            const float s = manager().getGuiScale();
            const int count = pages().getLayerCount();
            const AM_ViewControl& tabs = *find("KvTabs");
            const AM_Rect& b = tabs.getBounds();
            const int x = static_cast<int>((b.x + 1 + (b.width - 2) * (page + 0.5f) / count) * s);
            parent.click(window(), x, static_cast<int>((b.y + b.height / 2) * s));
            keditor::pollUntil([&] { pump(); }, [&] { return pages().getCurrentLayer() == page; });
            for (int i = 0; i < 4; ++i) pump();
        }
        double hostValue(clap_id id) {
            double v = 0.0;
            host.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS)->get_value(host.plugin, id, &v);
            return v;
        }
        std::map<clap_id, double> hostValues() {
            std::map<clap_id, double> out;
            const auto* params = host.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
            for (std::uint32_t i = 0; i < params->count(host.plugin); ++i) {
                clap_param_info_t info{};
                if (params->get_info(host.plugin, i, &info)) out[info.id] = hostValue(info.id);
            }
            return out;
        }
    };
    static std::unique_ptr<Editor> editor;

    void SetUp() override {
        std::string why;
        ASSERT_TRUE(HostWindow::serverRunning(&why)) << why;
        ASSERT_TRUE(editor && editor->open);
        ASSERT_FALSE(editor->manager().isFallbackMessageShown());
        editor->scale(1.0f);
    }

    // Every port of the loaded tree that holds a parameter, by the parameter's index.
    std::multimap<std::int32_t, Binding> bindings() {
        std::multimap<std::int32_t, Binding> out;
        forEachControl(editor->manager().getTopView(), [&](AM_ViewControl& c) {
            for (int i = 0; i < c.getNumPorts(); ++i) {
                const AM_ViewPortDescriptor* d = c.getPortDescriptor(i);
                AM_ViewPort* port = d ? c.findPortByName(d->name) : nullptr;
                if (port && port->parameter) out.insert({static_cast<std::int32_t>(port->parameter->ParamID), {&c, d->name}});
            }
        });
        return out;
    }
};
std::unique_ptr<ClapSkinPages::Editor> ClapSkinPages::editor;

TEST_F(ClapSkinPages, LoadsWithoutAComplaintInTheLog) {
    for (const char* fault : {"can't find", "couldn't find", "Couldn't find", "WOOOPS", "CONSISTENCY ERROR",
                              "NO SUCH CONTROL TYPE", "Crazy Bounds", "wrong port", "no target", "wrong parameter type",
                              "failed to connect", "ERROR", "cannot load font", "No GUI resources"})
        EXPECT_EQ(editor->loadLog.find(fault), std::string::npos) << fault << "\n" << editor->loadLog;
    ktest::LogCapture again;
    editor->scale(kBigScale);
    EXPECT_FALSE(again.contains("can't find") || again.contains("ERROR")) << again.joined();
}

TEST_F(ClapSkinPages, EveryPublishedParameterIsBoundOrNamedAsLeftOut) {
    Korvane_AudioMan& engine = editor->engine();
    const auto bound = bindings();
    const auto notes = leftOut();
    std::string missing;
    int published = engine.getNumParameters(true), reachable = 0;
    for (std::int32_t i = 0; i < published; ++i) {
        const ParameterInfo* info = engine.getParameterInfo(i, true);
        ASSERT_NE(info, nullptr) << i;
        const std::string module = moduleOf(engine, *info);
        const bool isBound = bound.count(engine.getInternalIndex(i)) > 0;
        const bool excused = std::any_of(notes.begin(), notes.end(), [&](const auto& n) {
            return (n.first == "*" || n.first == module) && n.second == info->shortName;
        });
        reachable += isBound;
        if (!isBound && !excused)
            missing += module + ":" + info->shortName + " (" + info->longName + ", type " + std::to_string(info->type) +
                       ", " + std::to_string(info->minValue) + ".." + std::to_string(info->maxValue) + ", flags " +
                       std::to_string(info->flags) + ")\n";
    }
    EXPECT_TRUE(missing.empty()) << "published parameters without a control:\n" << missing;
    EXPECT_GT(reachable, published * 9 / 10);
}

TEST_F(ClapSkinPages, EverySourceSelectorHasAJackAndEverySourceAnOutputJack) {
    Korvane_AudioMan& engine = editor->engine();
    const auto bound = bindings();
    std::set<std::string> sources;
    std::string unjacked;
    for (std::int32_t i = 0; i < engine.getNumParameters(true); ++i) {
        const ParameterInfo* info = engine.getParameterInfo(i, true);
        const AM_NameSlot* names = nullptr;
        const std::int32_t count = engine.getParameterValueNames(i, names, true);
        // A source selector: its values are the modulation sources, "none" first.
        if (!names || count < 40 || std::string(names[0]) != "none") continue;
        const std::string module = moduleOf(engine, *info);
        bool jacked = false;
        for (auto [at, end] = bound.equal_range(engine.getInternalIndex(i)); at != end; ++at)
            jacked = jacked || (std::string(at->second.control->getTypeName()) == "Wire In" && at->second.port == "Wire Param");
        if (!jacked) unjacked += module + ":" + info->shortName + "\n";
        for (std::int32_t v = 1; v < count; ++v)
            if (std::string(names[v]) != "n/a") sources.insert(names[v]);
    }
    EXPECT_TRUE(unjacked.empty()) << "source selectors without an input jack:\n" << unjacked;
    EXPECT_GT(sources.size(), 60u);
    for (const std::string& s : sources) EXPECT_NE(editor->find(("Wire@" + s).c_str()), nullptr) << "no output jack for " << s;
}

// On every page at 100 % and 150 %: the visible controls lie inside the window, no two overlap
// unless one holds the other, and every label's text fits its box at the scaled font size.
TEST_F(ClapSkinPages, EveryPageFitsWithoutOverlapOrCutText) {
    ASSERT_TRUE(fs::exists(kDejaVu)) << "scripts/setup installs fonts-dejavu-core";
    AM_AGG_Context measure(64, 64);
    const int pageCount = editor->pages().getLayerCount();
    ASSERT_GE(pageCount, 7);
    for (float scale : {1.0f, kBigScale}) {
        editor->scale(scale);
        for (int page = 0; page < pageCount; ++page) {
            SCOPED_TRACE("page " + std::string(editor->pages().getLayerName(page)) + " at " + std::to_string(scale));
            editor->showPage(page);
            std::vector<AM_ViewControl*> shown;
            forEachControl(editor->find("KvFrame"), [&](AM_ViewControl& c) {
                if (c.isVisible(false)) shown.push_back(&c);
            });
            ASSERT_GT(shown.size(), 20u);
            for (AM_ViewControl* c : shown) {
                const AM_Rect& b = c->getBounds();
                EXPECT_TRUE(b.x >= 0 && b.y >= 0 && b.x + b.width <= kWidth && b.y + b.height <= kHeight) << c->getName();
                if (auto* label = dynamic_cast<AM_View_Label*>(c)) {
                    measure.setFontSize(label->getFontSize() * scale);
                    EXPECT_LE(measure.getTextWidth(label->getText()), b.width * scale) << c->getName() << " '"
                                                                                      << label->getText() << "'";
                }
            }
            const auto holds = [](const AM_Rect& a, const AM_Rect& b) {
                return a.x <= b.x && a.y <= b.y && a.x + a.width >= b.x + b.width && a.y + a.height >= b.y + b.height;
            };
            for (std::size_t i = 0; i < shown.size(); ++i)
                for (std::size_t j = i + 1; j < shown.size(); ++j) {
                    const AM_Rect& a = shown[i]->getBounds();
                    const AM_Rect& b = shown[j]->getBounds();
                    const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
                    const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
                    if (w > 0.01f && h > 0.01f) {
                        EXPECT_TRUE(holds(a, b) || holds(b, a)) << shown[i]->getName() << " overlaps " << shown[j]->getName();
                    }
                }
            EXPECT_FALSE(editor->parent.screenshot("skin-page" + std::to_string(page) + (scale == 1.0f ? "-100" : "-150")).empty());
        }
    }
    editor->scale(1.0f);
}

TEST_F(ClapSkinPages, AKnobDraggedUpRaisesTheParameterTheHostReads) {
    editor->showPage(1); // Filters
    AM_ViewControl* knob = editor->find("KvFilt1_Res");
    ASSERT_NE(knob, nullptr);
    ASSERT_TRUE(knob->isVisible(false));
    const auto before = editor->hostValues();
    const std::int32_t id = editor->engine().getParameter("Filt1", "Res");
    ASSERT_GE(id, 0);
    const float engineBefore = editor->engine().getParameterValue(id, false);
    const auto [x, y] = editor->centre(*knob);
    editor->parent.drag(editor->window(), {x, y}, {x, y - 60});
    ASSERT_TRUE(keditor::pollUntil([&] { editor->pumpAndRender(); }, [&] {
        return editor->engine().getParameterValue(id, false) > engineBefore;
    }));
    const auto after = editor->hostValues();
    int changed = 0;
    for (const auto& [id, v] : after) changed += before.count(id) && before.at(id) != v;
    EXPECT_EQ(changed, 1) << "the host sees exactly the knob's parameter move";
}

TEST_F(ClapSkinPages, ACableDraggedFromAnOutputPatchesTheInputAndTheSoundChanges) {
    editor->showPage(1); // Filters
    AM_ViewControl* input = editor->find("KvFilt1_FMSrc");
    AM_ViewControl* output = editor->find("Wire@Osc1");
    ASSERT_TRUE(input && output);
    const std::int32_t id = editor->engine().getParameter("Filt1", "FMSrc");
    const std::int32_t out = editor->engine().getParameter("PhsIV", "OutSrc1");
    ASSERT_TRUE(id >= 0 && out >= 0);
    // The voice's output taken from filter 1's low pass, whose input is not patched yet: silence.
    editor->engine().setParameterValue(id, 0.0f, false);
    editor->engine().setParameterValue(out, 12.0f, false); // "Lowpass1"
    ctest::InputEvents note;
    note.note(CLAP_EVENT_NOTE_ON, 0, 0, 60, 0.9);
    editor->render(&note);
    float unpatched = 0.0f;
    for (int i = 0; i < 8; ++i) unpatched = std::max(unpatched, editor->render());

    editor->parent.drag(editor->window(), editor->centre(*output), editor->centre(*input));
    ASSERT_TRUE(keditor::pollUntil([&] { editor->pumpAndRender(); }, [&] {
        return editor->engine().getParameterValue(id, false) == 8.0f; // "Osc1"
    }));
    float patched = 0.0f;
    for (int i = 0; i < 8; ++i) patched = std::max(patched, editor->render());
    EXPECT_LT(unpatched, 1e-3f);
    EXPECT_GT(patched, 1e-2f);
    ctest::InputEvents off;
    off.note(CLAP_EVENT_NOTE_OFF, 0, 0, 60, 0.0);
    editor->render(&off);
}

TEST_F(ClapSkinPages, MidiLearnShowsTheOverlayAndAClickThereLearnsTheKnob) {
    editor->showPage(1);
    AM_ViewControl* learn = editor->find("KvLearnBtn");
    AM_ViewControl* overlay = editor->find("MidiLearnPane");
    AM_ViewControl* knob = editor->find("KvFilt1_Cutoff");
    ASSERT_TRUE(learn && overlay && knob);
    const auto [lx, ly] = editor->centre(*learn);
    editor->parent.click(editor->window(), lx, ly);
    ASSERT_TRUE(keditor::pollUntil([&] { editor->pump(); }, [&] { return overlay->isVisible(false); }));
    const auto [kx, ky] = editor->centre(*knob);
    editor->parent.click(editor->window(), kx, ky);
    for (int i = 0; i < 10; ++i) editor->pumpAndRender();
    const std::int32_t id = editor->engine().getParameter("Filt1", "Cutoff");
    ASSERT_GE(id, 0);
    EXPECT_TRUE(editor->manager().isMidiLearnTarget(id)) << "a click under the overlay learns the knob's parameter";
    editor->parent.click(editor->window(), lx, ly);
    EXPECT_TRUE(keditor::pollUntil([&] { editor->pump(); }, [&] { return !overlay->isVisible(false); }));
}

TEST_F(ClapSkinPages, AKeyOfTheOnScreenKeyboardSoundsInTheNextBlock) {
    AM_ViewControl* keys = editor->find("KvKeys");
    ASSERT_NE(keys, nullptr);
    ctest::InputEvents allOff;
    allOff.midi(0, 0xB0, 123, 0);
    editor->render(&allOff);
    for (int i = 0; i < 2000 && editor->render() > 1e-4f; ++i) {}
    ASSERT_LT(editor->render(), 1e-4f) << "silence before the key";
    const AM_Rect& b = keys->getBounds();
    const int x = static_cast<int>(b.x + b.width * 0.43f), y = static_cast<int>(b.y + b.height * 0.85f);
    editor->parent.click(editor->window(), x, y);
    for (int i = 0; i < 5; ++i) editor->pump();
    float peak = 0.0f;
    for (int i = 0; i < 4; ++i) peak = std::max(peak, editor->render());
    EXPECT_GT(peak, 1e-3f);
    editor->parent.click(editor->window(), x, y); // the keyboard latches: a second click releases
    for (int i = 0; i < 5; ++i) editor->pump();
}

} // namespace skinpages
