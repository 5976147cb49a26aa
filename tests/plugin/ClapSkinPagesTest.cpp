// The shipped editor as a user meets it: opened once through clap_entry and the gui extension under
// the tests' Xvfb, every case works in that one window. It loads without complaint, binds every
// published parameter (or names it as left out), gives every source selector a jack and every
// source an output jack, lays each page out without overlap or cut text at 100 % and 150 %, is
// photographed page by page, and answers a user's gestures: pages, a knob, a cable, MIDI learn and
// the on-screen keyboard.
#include "ClapTestHost.h"
#include "EditorTestRig.h"
#include "ShippedEditor.h"

#include "controls/AM_View_Display.h"
#include "controls/AM_View_Grid.h"
#include "controls/AM_View_InfoDisplay.h"
#include "controls/AM_View_Knob.h"
#include "controls/AM_View_Meter.h"
#include "controls/AM_View_ValueDisplay.h"
#include "editors/AM_View_ADSREnvelope.h"
#include "editors/AM_View_DataGraph.h"
#include "editors/AM_View_GenericStep.h"
#include "engine/AM_GridCircuit.h"
#include "engineroot/Korvane_AudioMan.h"
#include "foundation/AM_Tree.h"
#include "graphics/AM_AGG_Context.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_View_Pane.h"
#include "guibase/AM_GuiObject.h"
#include "layout/AM_View_Label.h"
#include "layout/AM_View_PreferencesMenu.h"
#include "params/ParameterInfo.h"
#include "patching/AM_View_WireIn.h"
#include "patching/AM_View_WireOut.h"
#include "plugin/AM_PluginEditor.h"
#include "plugin/clap/AM_CLAP_Plugin.h"
#include "support/LogCapture.h"
#include "voices/AM_MidiAssignMap.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <thread>

// Named, not anonymous: a unity batch puts this file together with the other editor tests.
namespace skinpages {

namespace fs = std::filesystem;
using keditor::HostWindow;

using keditor::kShippedData;
constexpr int kWidth = keditor::kShippedWidth, kHeight = keditor::kShippedHeight;
constexpr float kBigScale = keditor::kShippedBigScale;
const fs::path& kDejaVu = keditor::kDejaVuSans;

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

// The control and every control above it visible: what the window shows of it.
bool onScreen(const AM_ViewControl& c) {
    for (const AM_ViewControl* at = &c; at; at = at->getParentControl())
        if (!at->isVisible(false)) return false;
    return true;
}

// A parameter set to a value and the text its control shows for it.
struct ShownCase {
    const char* module;
    const char* parameter;
    float value;
    const char* shown;
};

struct Binding {
    AM_ViewControl* control;
    std::string port;
};

// The whole editor, opened once for every case of this suite.
class ClapSkinPages : public ::testing::Test {
protected:
    static void SetUpTestSuite() { editor = std::make_unique<Editor>(); }
    static void TearDownTestSuite() { editor.reset(); }

    // Opens on the Voice page: the start-up patch's cables from the bay are in the first paint.
    struct Editor : keditor::ShippedEditor {
        explicit Editor(bool hostThreadPool = false) : ShippedEditor(hostThreadPool, 6) {
            // What the first paint leaves once the cables' images are done, before anything else.
            if (!hostThreadPool && open &&
                keditor::pollUntil([&] { pump(); }, [&] { return parent.viewable(window()); })) {
                firstPaint = settledShot();
                firstRepainted = repaintedShot();
            }
        }
        // The window's pixels once they stayed the same for a while of pumping (cable images come
        // from a thread; the frame's displays refresh on slower timers).
        std::vector<std::uint32_t> settledShot() {
            const float s = manager().getGuiScale();
            const int w = static_cast<int>(std::lround(kWidth * s)),
                      h = static_cast<int>(std::lround(kHeight * s));
            std::vector<std::uint32_t> last;
            int same = 0;
            for (int round = 0; round < 80; ++round) {
                for (int i = 0; i < 3; ++i)
                    pump();
                std::vector<std::uint32_t> now = parent.pixels(window(), w, h);
                same = !now.empty() && now == last ? same + 1 : 0;
                if (same == 10) return now;
                last = std::move(now);
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
            return last;
        }
        // The same state drawn afresh, the whole window at once.
        std::vector<std::uint32_t> repaintedShot() {
            manager().redrawAll();
            return settledShot();
        }
        // The editor's pixels inside a control's box (its edge left out) at the current scale.
        std::vector<std::uint32_t> drawn(const AM_ViewControl& c) {
            const float s = manager().getGuiScale();
            const int w = static_cast<int>(std::lround(kWidth * s)),
                      h = static_cast<int>(std::lround(kHeight * s));
            const auto all = parent.pixels(window(), w, h);
            const AM_Rect& b = c.getBounds();
            std::vector<std::uint32_t> out;
            if (all.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) return out;
            for (int y = static_cast<int>(b.y * s) + 1;
                 y < std::min(h, static_cast<int>((b.y + b.height) * s) - 1); ++y)
                for (int x = static_cast<int>(b.x * s) + 1;
                     x < std::min(w, static_cast<int>((b.x + b.width) * s) - 1); ++x)
                    out.push_back(all[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                      static_cast<std::size_t>(x)]);
            return out;
        }
        // Sends a value as the host does, with the next block.
        void hostSets(std::int32_t id, double value) {
            ctest::InputEvents events;
            events.param(0, static_cast<clap_id>(engine().getPublishedIndex(id)), value);
            render(&events);
        }
        std::vector<std::uint32_t> firstPaint, firstRepainted;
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
                if (port && port->parameter)
                    out.insert({static_cast<std::int32_t>(port->parameter->ParamID), {&c, d->name}});
            }
        });
        return out;
    }
};
std::unique_ptr<ClapSkinPages::Editor> ClapSkinPages::editor;

TEST_F(ClapSkinPages, LoadsWithoutAComplaintInTheLog) {
    for (const char* fault :
         {"can't find", "couldn't find", "Couldn't find", "WOOOPS", "CONSISTENCY ERROR",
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
            missing += module + ":" + info->shortName + " (" + info->longName + ", type " +
                       std::to_string(info->type) + ", " + std::to_string(info->minValue) + ".." +
                       std::to_string(info->maxValue) + ", flags " + std::to_string(info->flags) + ")\n";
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
            jacked = jacked || (std::string(at->second.control->getTypeName()) == "Wire In" &&
                                at->second.port == "Wire Param");
        if (!jacked) unjacked += module + ":" + info->shortName + "\n";
        for (std::int32_t v = 1; v < count; ++v)
            if (std::string(names[v]) != "n/a") sources.insert(names[v]);
    }
    EXPECT_TRUE(unjacked.empty()) << "source selectors without an input jack:\n" << unjacked;
    EXPECT_GT(sources.size(), 60u);
    for (const std::string& s : sources)
        EXPECT_NE(editor->find(("Wire@" + s).c_str()), nullptr) << "no output jack for " << s;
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
            SCOPED_TRACE("page " + std::string(editor->pages().getLayerName(page)) + " at " +
                         std::to_string(scale));
            editor->showPage(page);
            std::vector<AM_ViewControl*> shown;
            forEachControl(editor->find("KvFrame"), [&](AM_ViewControl& c) {
                if (onScreen(c)) shown.push_back(&c);
            });
            ASSERT_GT(shown.size(), 20u);
            for (AM_ViewControl* c : shown) {
                const AM_Rect& b = c->getBounds();
                EXPECT_TRUE(b.x >= 0 && b.y >= 0 && b.x + b.width <= kWidth && b.y + b.height <= kHeight)
                    << c->getName();
                if (auto* label = dynamic_cast<AM_View_Label*>(c)) {
                    measure.setFontSize(label->getFontSize() * scale);
                    EXPECT_LE(measure.getTextWidth(label->getText()), b.width * scale)
                        << c->getName() << " '" << label->getText() << "'";
                }
            }
            // A caption below a value box keeps a gap, so the two never read as one line.
            for (AM_ViewControl* value : shown) {
                const std::string type = value->getTypeName();
                if (type != "ValueDisplay" && type != "Display") continue;
                const AM_Rect& v = value->getBounds();
                for (AM_ViewControl* c : shown) {
                    if (!dynamic_cast<AM_View_Label*>(c)) continue;
                    const AM_Rect& l = c->getBounds();
                    const float across = std::min(v.x + v.width, l.x + l.width) - std::max(v.x, l.x);
                    const float gap = l.y - (v.y + v.height);
                    EXPECT_FALSE(across > 0.0f && gap >= 0.0f && gap < 3.0f)
                        << c->getName() << " sits " << gap << " below " << value->getName();
                }
            }
            const auto holds = [](const AM_Rect& a, const AM_Rect& b) {
                return a.x <= b.x && a.y <= b.y && a.x + a.width >= b.x + b.width &&
                       a.y + a.height >= b.y + b.height;
            };
            for (std::size_t i = 0; i < shown.size(); ++i)
                for (std::size_t j = i + 1; j < shown.size(); ++j) {
                    const AM_Rect& a = shown[i]->getBounds();
                    const AM_Rect& b = shown[j]->getBounds();
                    const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
                    const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
                    if (w > 0.01f && h > 0.01f) {
                        EXPECT_TRUE(holds(a, b) || holds(b, a))
                            << shown[i]->getName() << " overlaps " << shown[j]->getName();
                    }
                }
            EXPECT_FALSE(
                editor->parent
                    .screenshot("skin-page" + std::to_string(page) + (scale == 1.0f ? "-100" : "-150"))
                    .empty());
        }
    }
    editor->scale(1.0f);
}

// Every value box shows its whole text, unit and all, for any value of its parameter at 100 % and
// 150 % (an envelope's "312.5ms" under its contour is not cut to "312.5m").
TEST_F(ClapSkinPages, EveryValueBoxShowsItsWholeTextAcrossItsRange) {
    ASSERT_TRUE(fs::exists(kDejaVu)) << "scripts/setup installs fonts-dejavu-core";
    AM_AGG_Context measure(64, 64);
    Korvane_AudioMan& engine = editor->engine();
    std::vector<AM_View_ValueDisplay*> boxes;
    forEachControl(editor->find("KvFrame"), [&](AM_ViewControl& c) {
        if (auto* box = dynamic_cast<AM_View_ValueDisplay*>(&c)) boxes.push_back(box);
    });
    ASSERT_GT(boxes.size(), 20u);
    for (AM_View_ValueDisplay* box : boxes) {
        AM_ViewPort* port = box->findPortByName("meter / parameter");
        if (!port || !port->parameter || port->parameter->kind() == AM_ParamKind::kMeter) continue;
        const ParameterInfo& info = *port->parameter;
        const std::int32_t id = static_cast<std::int32_t>(info.ParamID);
        const float old = engine.getParameterValue(id, false);
        float widest = 0.0f;
        std::string widestText;
        for (float scale : {1.0f, kBigScale}) {
            measure.setScale(scale);
            for (int step = 0; step <= 400; ++step) {
                engine.setParameterValue(id, info.minValue + (info.maxValue - info.minValue) * step / 400.0f,
                                         false);
                const std::string text = box->formatValue();
                measure.setFontSize(box->fittedFontSize(measure, text.c_str()));
                const float w = measure.getTextWidthInUnits(text);
                if (w > widest) widest = w, widestText = text;
            }
        }
        engine.setParameterValue(id, old, false);
        EXPECT_LE(widest, box->getBounds().width) << box->getName() << " '" << widestText << "'";
    }
}

// The value boxes under the knobs say what the number means: a level in percent, a gain in dB, a
// cutoff in Hz, an envelope time in ms or s, a tuning in semitones or cents.
TEST_F(ClapSkinPages, ValueBoxesShowTheirParametersUnits) {
    const ShownCase cases[] = {
        {"Osc1", "Vol", 50.0f, "50%"},         {"Osc2", "PMDpt", -5.0f, "-5%"},
        {"Filt1", "Res", 12.6f, "12.6%"},      {"Dist1", "Output", -6.0f, "-6dB"},
        {"Dist1", "Input", 24.0f, "24dB"},     {"SpRev1", "Wet", 7.26f, "7.26%"},
        {"main", "CcOp", 150.0f, "150%"},      {"ENV1", "Atk", 50.0f, "2.5s"},
        {"ENV2", "Rel", 10.0f, "20ms"},        {"LFO1", "Rate", 2.5f, "2.5oct"},
        {"Filt1", "Cutoff", 69.0f, "440Hz"},   {"Filt3", "Cutoff", 150.0f, "47.36kHz"},
        {"Osc1", "Tune", 7.0f, "7st"},         {"VCC", "FTun", -12.5f, "-12.5ct"},
        {"Dist1", "CntFreq", 69.0f, "110Hz"},  {"Delay1", "LDel", 3.0f, "3/16"},
        {"Scope1", "frq", -3.0f, "125ms"},     {"Filt2", "FMDpt", -12.0f, "-6dB"},
        {"Osc3", "FVal", 2.0f, "2oct"},        {"Lag2", "Release", 1.0f, "10ms"},
        {"PhsIV", "Qtz1", 4.0f, "4 steps"},    {"Seq1", "Div", 4.0f, "4x"},
        {"Seq1", "SnMo", 1.5f, "Snap 2.5"},    {"Seq1", "SnMD", -2.0f, "-2 snaps"},
        {"SpRev1", "Shake", 0.25f, "50%"},     {"Scope1", "scl", -1.0f, "0.5x"},
        {"Delay1", "RDel", 4.1f, "4.1 16ths"}, {"Delay1", "CDel", 4.0f, "1/4"},
    };
    Korvane_AudioMan& engine = editor->engine();
    for (const ShownCase& c : cases) {
        SCOPED_TRACE(std::string(c.module) + ":" + c.parameter);
        const std::int32_t id = engine.getParameter(c.module, c.parameter);
        ASSERT_GE(id, 0);
        auto* box = editor->find<AM_View_ValueDisplay>(
            ("Kv" + std::string(c.module) + "_" + c.parameter + "V").c_str());
        ASSERT_NE(box, nullptr);
        const float old = engine.getParameterValue(id, false);
        engine.setParameterValue(id, c.value, false);
        EXPECT_EQ(box->formatValue(), c.shown);
        engine.setParameterValue(id, old, false);
    }
}

// The page and the host read one text: every value box on the pages shows what the host's
// value_to_text gives for the same value, and that text names its unit.
TEST_F(ClapSkinPages, EveryValueBoxShowsTheTextTheHostShows) {
    Korvane_AudioMan& engine = editor->engine();
    const auto* params = editor->host.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    ASSERT_NE(params, nullptr);
    int compared = 0;
    forEachControl(editor->find("MainPane"), [&](AM_ViewControl& c) {
        auto* box = dynamic_cast<AM_View_ValueDisplay*>(&c);
        AM_ViewPort* port = box ? box->findPortByName("meter / parameter") : nullptr;
        if (!port || !port->parameter || port->parameter->kind() != AM_ParamKind::kFloat) return;
        const std::int32_t published =
            engine.getPublishedIndex(static_cast<std::int32_t>(port->parameter->ParamID));
        if (published < 0) return;
        char host[64] = {};
        const double value =
            engine.getParameterValue(static_cast<std::int32_t>(port->parameter->ParamID), false);
        ASSERT_TRUE(params->value_to_text(editor->host.plugin, static_cast<clap_id>(published), value, host,
                                          sizeof host));
        EXPECT_EQ(box->formatValue(), host) << c.getName();
        ++compared;
        EXPECT_TRUE(std::regex_search(std::string(host), std::regex("[%a-zA-Z/]")))
            << c.getName() << " shows no unit";
    });
    EXPECT_GT(compared, 100);
}

// A list value reads as its name: the Voice page's lists that showed their index before.
TEST_F(ClapSkinPages, ListValuesShowTheirNames) {
    const ShownCase cases[] = {{"PhsIV", "FiltHP", 2.0f, "50 Hz"},
                               {"PhsIV", "FiltPr", 1.0f, "On"},
                               {"VCC", "MTunS", 1.0f, "File"},
                               {"Osc1", "Reset", 1.0f, "gate"}};
    Korvane_AudioMan& engine = editor->engine();
    for (const ShownCase& c : cases) {
        SCOPED_TRACE(std::string(c.module) + ":" + c.parameter);
        const std::int32_t id = engine.getParameter(c.module, c.parameter);
        ASSERT_GE(id, 0);
        auto* menu =
            editor->find<AM_View_Display>(("Kv" + std::string(c.module) + "_" + c.parameter).c_str());
        ASSERT_NE(menu, nullptr);
        const float old = engine.getParameterValue(id, false);
        engine.setParameterValue(id, c.value, false);
        EXPECT_EQ(menu->valueText(c.value), c.shown);
        engine.setParameterValue(id, old, false);
    }
}

// No list value on a page reads as a bare number: every menu and switch text of an integer names its
// value (the engine's value names) or says its unit, at each value of its range. A count says its
// number: the scope's crossings (2^n zero crossings per logged frequency).
TEST_F(ClapSkinPages, NoListValueOnAPageShowsABareNumber) {
    const std::regex bare(R"(-?[0-9]+)");
    const std::set<std::string> counts = {"KvScope1_pcV"};
    int checked = 0;
    forEachControl(editor->find("MainPane"), [&](AM_ViewControl& c) {
        auto* shown = dynamic_cast<AM_View_Display*>(&c);
        AM_ViewPort* port = shown ? shown->findPortByName("integer") : nullptr;
        if (!port || !port->parameter || port->parameter->kind() != AM_ParamKind::kInteger) return;
        const ParameterInfo& info = *port->parameter;
        const AM_NameSlot* names = nullptr;
        if (counts.count(c.getName()) || editor->engine().getParameterValueNames(
                                             static_cast<std::int32_t>(info.ParamID), names, false) > 0)
            return;
        const float step = std::max(1.0f, std::floor((info.maxValue - info.minValue) / 64.0f));
        for (float v = info.minValue; v <= info.maxValue; v += step) {
            const std::string text = shown->valueText(v);
            EXPECT_FALSE(std::regex_match(text, bare)) << c.getName() << " shows " << text << " for " << v;
        }
        ++checked;
    });
    EXPECT_GT(checked, 5);
}

// A whole number with a unit says it beside its rotary switch, as the host does: a transposition
// in semitones, a sequencer row's rate divisor.
TEST_F(ClapSkinPages, WholeNumbersShowTheirUnits) {
    const ShownCase cases[] = {{"VCC", "Trsp", -12.0f, "-12st"}, {"Seq1", "Mul2", 2.0f, "/2"}};
    for (const ShownCase& c : cases) {
        SCOPED_TRACE(std::string(c.module) + ":" + c.parameter);
        auto* box =
            editor->find<AM_View_Display>(("Kv" + std::string(c.module) + "_" + c.parameter + "V").c_str());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->valueText(c.value), c.shown);
    }
}

// The step grid draws what a preset sets and edits the step: a step set to 80 % is redrawn, and a
// step dragged up rises (the steps are not host parameters: the host sees nothing move). The lamp
// over a step and the bar under it show the step playing and its value.
TEST_F(ClapSkinPages, AStepOfTheSequencerShowsItsValueAndADragRaisesIt) {
    editor->showPage(4); // Sequencer
    AM_ViewControl* step = editor->find("KvSeq1_V3_5");
    ASSERT_NE(step, nullptr);
    ASSERT_TRUE(step->isVisible(false));
    Korvane_AudioMan& engine = editor->engine();
    const std::int32_t id = engine.getParameter("Seq1", "V3_5");
    ASSERT_GE(id, 0);
    engine.setParameterValue(id, 0.0f, false);
    for (int i = 0; i < 3; ++i)
        editor->pump();
    const auto atZero = editor->drawn(*step);
    ASSERT_FALSE(atZero.empty());
    engine.setParameterValue(id, 80.0f, false);
    EXPECT_TRUE(keditor::pollUntil([&] { editor->pump(); }, [&] { return editor->drawn(*step) != atZero; }))
        << "a step set to 80 % looks as it did at 0";
    engine.setParameterValue(id, 0.0f, false);
    ASSERT_TRUE(keditor::pollUntil([&] { editor->pump(); }, [&] { return editor->drawn(*step) == atZero; }));

    const auto before = editor->hostValues();
    const auto [x, y] = editor->centre(*step);
    editor->parent.drag(editor->window(), {x, y}, {x, y - 12});
    ASSERT_TRUE(keditor::pollUntil([&] { editor->pumpAndRender(); },
                                   [&] { return engine.getParameterValue(id, false) > 0.0f; }));
    EXPECT_EQ(editor->hostValues(), before);
    engine.setParameterValue(id, 0.0f, false);

    // Under the step the value the snapshot morph plays there (snapshot 1 at morph 0).
    AM_ViewControl* now = editor->find("KvSeq1_SVM5");
    ASSERT_NE(now, nullptr);
    ASSERT_TRUE(onScreen(*now));
    const std::int32_t first = engine.getParameter("Seq1", "V1_5");
    ASSERT_GE(first, 0);
    const float firstBefore = engine.getParameterValue(first, false);
    engine.setParameterValue(first, 0.0f, false);
    for (int i = 0; i < 3; ++i)
        editor->pumpAndRender();
    const auto still = editor->drawn(*now);
    engine.setParameterValue(first, 80.0f, false);
    EXPECT_TRUE(
        keditor::pollUntil([&] { editor->pumpAndRender(); }, [&] { return editor->drawn(*now) != still; }))
        << "the value the morph plays is not drawn";
    engine.setParameterValue(first, firstBefore, false);

    // Over the steps a lamp follows the step a held note's sequencer plays.
    std::vector<AM_ViewControl*> lamps;
    for (int k = 1; k <= 16; ++k)
        lamps.push_back(editor->find(("KvSeq1_SRL" + std::to_string(k)).c_str()));
    ASSERT_TRUE(std::all_of(lamps.begin(), lamps.end(), [](AM_ViewControl* l) { return l && onScreen(*l); }));
    // A lit lamp holds the accent colour (KvAccent).
    const auto anyLit = [&] {
        return std::any_of(lamps.begin(), lamps.end(), [&](AM_ViewControl* l) {
            const auto p = editor->drawn(*l);
            return std::find(p.begin(), p.end(), 0xFFE3A33Fu) != p.end();
        });
    };
    ctest::InputEvents held;
    held.note(CLAP_EVENT_NOTE_ON, 0, 0, 60, 0.9);
    editor->render(&held);
    EXPECT_TRUE(keditor::pollUntil([&] { editor->pumpAndRender(); }, anyLit))
        << "no lamp shows the step playing";
    ctest::InputEvents allOff;
    allOff.midi(0, 0xB0, 123, 0);
    editor->render(&allOff);
    for (int i = 0; i < 2000 && editor->render() > 1e-4f; ++i) {
    }
}

// The Envelopes page draws each envelope's contour and each modulator's wave from the module's own
// parameters: a value the host sends changes the picture, and the value put back restores it.
TEST_F(ClapSkinPages, TheEnvelopesPageShapesFollowTheirModulesParameters) {
    editor->showPage(2); // Envelopes
    struct PictureCase {
        const char* module;
        const char* parameter;
        float value;
        const char* control; // the picture drawn from the module
    };
    const PictureCase cases[] = {
        {"ENV1", "Sus", 20.0f, "KvENV1_Shape"},   {"ENV2", "FR", -80.0f, "KvENV2_Shape"},
        {"ENV3", "Atk", 80.0f, "KvENV3_Shape"},   {"ENV4", "Rel", 90.0f, "KvENV4_Shape"},
        {"LFO1", "Sym", 10.0f, "KvLFO1_Wave"},    {"LFO2", "Phse", 25.0f, "KvLFO2_Wave"},
        {"LFO1", "Polar", 1.0f, "KvLFO1_Wave"},   {"Ramp1", "Up", 60.0f, "KvRamp1_Wave"},
        {"Ramp2", "Clock", 2.0f, "KvRamp2_Wave"},
    };
    Korvane_AudioMan& engine = editor->engine();
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(std::string(c.module) + ":" + c.parameter);
        AM_ViewControl* picture = editor->find(c.control);
        ASSERT_NE(picture, nullptr);
        ASSERT_TRUE(onScreen(*picture));
        const std::int32_t id = engine.getParameter(c.module, c.parameter);
        ASSERT_GE(id, 0);
        const float old = engine.getParameterValue(id, false);
        ASSERT_NE(old, c.value);
        for (int i = 0; i < 3; ++i)
            editor->pump();
        const auto before = editor->drawn(*picture);
        ASSERT_FALSE(before.empty());
        // A parameter the host is not offered (Polarity) comes from a preset or state: the engine's value.
        const auto set = [&](float v) {
            if (engine.getPublishedIndex(id) >= 0)
                editor->hostSets(id, v);
            else
                engine.setParameterValue(id, v, false);
        };
        set(c.value);
        EXPECT_TRUE(keditor::pollUntil([&] { editor->pumpAndRender(); },
                                       [&] { return editor->drawn(*picture) != before; }))
            << "the picture did not change";
        EXPECT_EQ(engine.getParameterValue(id, false), c.value);
        set(old);
        EXPECT_TRUE(keditor::pollUntil([&] { editor->pumpAndRender(); },
                                       [&] { return editor->drawn(*picture) == before; }))
            << "the value put back left another picture";
    }
}

// Dragging a point of an envelope's contour sets the stage behind it, and only that stage, as the
// host reads it: the sustain point down lowers the sustain, the peak to the right lengthens the attack.
TEST_F(ClapSkinPages, DraggingAnEnvelopesPointSetsTheStageTheHostReads) {
    editor->showPage(2); // Envelopes
    auto* shape = editor->find<AM_View_ADSREnvelope>("KvENV2_Shape");
    ASSERT_NE(shape, nullptr);
    ASSERT_TRUE(onScreen(*shape));
    struct Drag {
        int point;
        int dx, dy;
        const char* parameter;
        bool rises;
    };
    const Drag drags[] = {{2, 0, 20, "Sus", false}, {1, 12, 0, "Atk", true}, {4, 10, 0, "Rel", true}};
    Korvane_AudioMan& engine = editor->engine();
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.parameter);
        const std::int32_t id = engine.getParameter("ENV2", d.parameter);
        ASSERT_GE(id, 0);
        const float old = engine.getParameterValue(id, false);
        const auto before = editor->hostValues();
        const MSEGPoint& p = shape->current().points[d.point];
        const AM_Point at = shape->toScreen(p.x, p.level);
        const std::pair<int, int> from{static_cast<int>(std::lround(at.x)),
                                       static_cast<int>(std::lround(at.y))};
        editor->parent.drag(editor->window(), from, {from.first + d.dx, from.second + d.dy});
        ASSERT_TRUE(keditor::pollUntil([&] { editor->pumpAndRender(); },
                                       [&] {
                                           const float now = engine.getParameterValue(id, false);
                                           return d.rises ? now > old : now < old;
                                       }))
            << "the drag left the stage at " << old;
        const auto after = editor->hostValues();
        int changed = 0;
        for (const auto& [hostId, v] : after)
            changed += before.count(hostId) && before.at(hostId) != v;
        EXPECT_EQ(changed, 1) << "the host sees exactly the dragged stage move";
        // The release may still be on its way: the stage settles before the host puts it back.
        float last = engine.getParameterValue(id, false);
        int still = 0;
        ASSERT_TRUE(keditor::pollUntil([&] { editor->pumpAndRender(); },
                                       [&] {
                                           const float now = engine.getParameterValue(id, false);
                                           still = now == last ? still + 1 : 0;
                                           last = now;
                                           return still >= 10;
                                       }));
        engine.setParameterValue(id, old, false);
        EXPECT_TRUE(keditor::pollUntil(
            [&] { editor->pumpAndRender(); },
            [&] {
                const void* shown = shape->getParameterValuePointer(0);
                AM_ViewControl* box = editor->find(("KvENV2_" + std::string(d.parameter) + "V").c_str());
                const void* boxed = box ? box->getParameterValuePointer(0) : nullptr;
                float v = 0.0f;
                if (boxed) std::memcpy(&v, boxed, sizeof v);
                return shown && boxed && v == old;
            }))
            << "the page shows the value the host put back";
    }
}

// The effect grid tells running effects from idle ones, and a click switches one, in the engine as
// on the page.
TEST_F(ClapSkinPages, TheEffectGridShowsWhichEffectsRunAndAClickSwitchesOne) {
    editor->showPage(5); // Effects
    auto* grid = editor->find<AM_View_Grid>("KvFXGrid_Grid");
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->isVisible(false));
    AM_GridCircuit* circuit = editor->engine().getEffectGrid();
    ASSERT_NE(circuit, nullptr);
    const auto running = [&] {
        return (circuit->parameterCopy().cells[0][0].flags & AM_View_Grid::kActive) != 0;
    };
    const bool wasRunning = running();
    const auto before = editor->drawn(*grid);
    ASSERT_FALSE(before.empty());
    const AM_Rect& b = grid->getBounds();
    const float s = editor->manager().getGuiScale();
    const int x = static_cast<int>((b.x + b.width / grid->getColumns() / 2) * s);
    const int y = static_cast<int>((b.y + b.height / grid->getRows() / 2) * s);
    editor->parent.click(editor->window(), x, y);
    ASSERT_TRUE(keditor::pollUntil([&] { editor->pumpAndRender(); }, [&] { return running() != wasRunning; }))
        << "the first effect did not switch; grid " << grid->getColumns() << "x" << grid->getRows()
        << " clicked at " << x << "," << y;
    EXPECT_TRUE(keditor::pollUntil([&] { editor->pump(); }, [&] { return editor->drawn(*grid) != before; }))
        << "a switched effect looks as it did";
    editor->parent.click(editor->window(), x, y);
    ASSERT_TRUE(
        keditor::pollUntil([&] { editor->pumpAndRender(); }, [&] { return running() == wasRunning; }));
    EXPECT_TRUE(keditor::pollUntil([&] { editor->pump(); }, [&] { return editor->drawn(*grid) == before; }));
}

// At 150 %, an effect switched on changes its own block only: no line of its signal runs over the
// blocks of the effects that are off, nor over their names.
TEST_F(ClapSkinPages, ASwitchedOnEffectLeavesTheOtherBlocksAsTheyWere) {
    editor->scale(kBigScale);
    editor->showPage(5); // Effects
    auto* grid = editor->find<AM_View_Grid>("KvFXGrid_Grid");
    ASSERT_NE(grid, nullptr);
    AM_GridCircuit* circuit = editor->engine().getEffectGrid();
    ASSERT_NE(circuit, nullptr);
    ASSERT_EQ(grid->getColumns(), 1);
    ASSERT_GE(grid->getRows(), 3);
    const float s = editor->manager().getGuiScale();
    const auto running = [&](int row) {
        return (circuit->parameterCopy().cells[row][0].flags & AM_View_Grid::kActive) != 0;
    };
    // A one-column grid's rows share its height.
    const auto cellOf = [&](int row) {
        const AM_Rect& b = grid->getBounds();
        const float h = b.height / static_cast<float>(grid->getRows());
        return AM_Rect{b.x, b.y + h * static_cast<float>(row), b.width, h};
    };
    const auto centre = [&](int row) {
        const AM_Rect r = cellOf(row);
        return std::pair<int, int>{static_cast<int>((r.x + r.width / 2) * s),
                                   static_cast<int>((r.y + r.height / 2) * s)};
    };
    const auto toggle = [&](int row) {
        const bool was = running(row);
        editor->parent.click(editor->window(), centre(row).first, centre(row).second);
        return keditor::pollUntil([&] { editor->pumpAndRender(); }, [&] { return running(row) != was; });
    };
    // Every block off, then the second effect on.
    std::vector<int> wereOn;
    for (int row = 0; row < grid->getRows(); ++row)
        if (running(row)) {
            wereOn.push_back(row);
            ASSERT_TRUE(toggle(row)) << "row " << row;
        }
    const auto blocks = [&] {
        std::vector<std::vector<std::uint32_t>> out;
        const auto shot = editor->settledShot();
        const int w = static_cast<int>(std::lround(kWidth * s));
        for (int row = 0; row < grid->getRows(); ++row) {
            const AM_Rect r = cellOf(row);
            std::vector<std::uint32_t> inside;
            for (int y = static_cast<int>((r.y + 5) * s); y < static_cast<int>((r.y + r.height - 5) * s); ++y)
                for (int x = static_cast<int>((r.x + 6) * s); x < static_cast<int>((r.x + r.width - 6) * s);
                     ++x)
                    inside.push_back(shot.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                             static_cast<std::size_t>(x)));
            out.push_back(std::move(inside));
        }
        return out;
    };
    const auto off = blocks();
    ASSERT_TRUE(toggle(1));
    const auto lit = blocks();
    EXPECT_TRUE(lit[1] != off[1]) << "the switched effect looks as it did";
    for (int row = 0; row < grid->getRows(); ++row) {
        if (row == 1) continue;
        EXPECT_TRUE(lit[static_cast<std::size_t>(row)] == off[static_cast<std::size_t>(row)])
            << "row " << row;
    }
    EXPECT_FALSE(editor->parent.screenshot("skin-effect-grid-150").empty());
    ASSERT_TRUE(toggle(1));
    for (int row : wereOn)
        ASSERT_TRUE(toggle(row)) << "row " << row;
    editor->scale(1.0f);
}

// An idle tick costs nothing for the pages not shown: their value boxes and meters leave the
// timer chain, and a value that moved meanwhile is shown the moment the page is.
TEST_F(ClapSkinPages, HiddenValueBoxesLeaveTheTimerAndShowTheValueWhenTheirPageIsShown) {
    editor->showPage(0);
    auto* box = editor->find<AM_View_ValueDisplay>("KvFilt1_ResV"); // on the Filters page
    ASSERT_NE(box, nullptr);
    ASSERT_FALSE(box->isVisible(false));
    const auto chain = [] {
        std::vector<AM_ViewControl*> out;
        for (AM_ViewControl* c = editor->manager().getTimerChainHead(); c; c = c->getNextInTimerChain())
            out.push_back(c);
        return out;
    };
    int hiddenBoxes = 0;
    forEachControl(editor->manager().getTopView(), [&](AM_ViewControl& c) {
        hiddenBoxes += !c.isVisible(false) && !c.needsTimerWhileHidden() && c.wantsTimer();
    });
    EXPECT_GT(hiddenBoxes, 50);
    for (AM_ViewControl* c : chain())
        EXPECT_TRUE(c->isVisible(false) || c->needsTimerWhileHidden())
            << c->getName() << " ticks while hidden";
    // Step editors and graphs have nothing to do hidden either.
    const auto isGraph = [](AM_ViewControl& c) {
        return dynamic_cast<AM_View_GenericStep*>(&c) != nullptr ||
               dynamic_cast<AM_View_DataGraph*>(&c) != nullptr;
    };
    int hiddenGraphs = 0;
    forEachControl(editor->manager().getTopView(), [&](AM_ViewControl& c) {
        hiddenGraphs += !c.isVisible(false) && c.wantsTimer() && isGraph(c);
    });
    EXPECT_GT(hiddenGraphs, 0);
    for (AM_ViewControl* c : chain())
        EXPECT_FALSE(!c->isVisible(false) && isGraph(*c)) << c->getName() << " ticks while hidden";

    Korvane_AudioMan& engine = editor->engine();
    const std::int32_t id = engine.getParameter("Filt1", "Res");
    ASSERT_GE(id, 0);
    const float old = engine.getParameterValue(id, false);
    const float moved = old > 50.0f ? 20.0f : 80.0f;
    engine.setParameterValue(id, moved, false);
    for (int i = 0; i < 3; ++i)
        editor->pump();
    editor->pages().selectLayer(1);
    EXPECT_EQ(box->getShownValue(), moved) << "the page was shown with the value of before";
    editor->pump();
    const auto now = chain();
    EXPECT_NE(std::find(now.begin(), now.end(), box), now.end()) << "shown, the box is polled again";
    engine.setParameterValue(id, old, false);
    editor->pages().selectLayer(0); // back to where the tabs are
    editor->pump();
}

// The idle sweep reads only what is shown: knobs and sliders on the pages not shown are left out,
// and a knob the host moved meanwhile shows the host's value the moment its page is shown.
TEST_F(ClapSkinPages, AKnobOnAHiddenPageMovedByTheHostShowsTheHostsValueWhenItsPageIsShown) {
    editor->showPage(0);
    auto* knob = editor->find<AM_View_Knob>("KvFilt1_Res"); // on the Filters page
    ASSERT_NE(knob, nullptr);
    ASSERT_FALSE(knob->isVisible(false));
    AM_ViewControl& port = *knob; // getValue(0): the port's value; the knob's own: its drawn position
    int hiddenKnobs = 0;
    forEachControl(editor->manager().getTopView(), [&](AM_ViewControl& c) {
        hiddenKnobs += !c.isVisible(false) && !c.needsValuesWhileHidden() && dynamic_cast<AM_View_Knob*>(&c);
    });
    EXPECT_GT(hiddenKnobs, 20);

    Korvane_AudioMan& engine = editor->engine();
    const std::int32_t id = engine.getParameter("Filt1", "Res");
    ASSERT_GE(id, 0);
    const float old = engine.getParameterValue(id, false);
    const float moved = old > 50.0f ? 20.0f : 80.0f;
    editor->pages().selectLayer(1);
    const float drawnBefore = knob->getValue(); // the engine's value, shown
    editor->pages().selectLayer(0);
    editor->pump();
    ASSERT_FALSE(knob->isVisible(false));
    ctest::InputEvents events;
    events.param(0, static_cast<clap_id>(engine.getPublishedIndex(id)), moved);
    editor->render(&events);
    ASSERT_FLOAT_EQ(engine.getParameterValue(id, false), moved);
    for (int i = 0; i < 3; ++i)
        editor->pump();

    editor->pages().selectLayer(1);
    ASSERT_TRUE(knob->isVisible(false));
    EXPECT_EQ(port.getValue(0), moved) << "the page was shown with the value of before";
    const float drawn = knob->getValue();
    EXPECT_NE(drawn, drawnBefore);
    editor->pump();
    EXPECT_EQ(knob->getValue(), drawn) << "the tick after showing moved it again";

    // Shown, the knob follows the host within one tick.
    ctest::InputEvents back;
    back.param(0, static_cast<clap_id>(engine.getPublishedIndex(id)), old);
    editor->render(&back);
    editor->host.runTimers();
    EXPECT_EQ(port.getValue(0), old);
    EXPECT_EQ(knob->getValue(), drawnBefore);
    editor->pages().selectLayer(0); // back to where the tabs are
    editor->pump();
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
    ASSERT_TRUE(
        keditor::pollUntil([&] { editor->pumpAndRender(); },
                           [&] { return editor->engine().getParameterValue(id, false) > engineBefore; }));
    const auto after = editor->hostValues();
    int changed = 0;
    for (const auto& [id, v] : after)
        changed += before.count(id) && before.at(id) != v;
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
    // Whatever an earlier case left sounding (a released key's effect tails) dies away first.
    ctest::InputEvents allOff;
    allOff.midi(0, 0xB0, 123, 0);
    editor->render(&allOff);
    for (int i = 0; i < 2000 && editor->render() > 1e-4f; ++i) {
    }
    // The suite shares one editor: the patch goes back as it was at the end.
    const float idBefore = editor->engine().getParameterValue(id, false);
    const float outBefore = editor->engine().getParameterValue(out, false);
    // The voice's output taken from filter 1's low pass, whose input is not patched yet: silence.
    editor->engine().setParameterValue(id, 0.0f, false);
    editor->engine().setParameterValue(out, 12.0f, false); // "Lowpass1"
    ctest::InputEvents note;
    note.note(CLAP_EVENT_NOTE_ON, 0, 0, 60, 0.9);
    editor->render(&note);
    float unpatched = 0.0f;
    for (int i = 0; i < 8; ++i)
        unpatched = std::max(unpatched, editor->render());

    editor->parent.drag(editor->window(), editor->centre(*output), editor->centre(*input));
    ASSERT_TRUE(keditor::pollUntil([&] { editor->pumpAndRender(); },
                                   [&] {
                                       return editor->engine().getParameterValue(id, false) == 8.0f; // "Osc1"
                                   }));
    float patched = 0.0f;
    for (int i = 0; i < 8; ++i)
        patched = std::max(patched, editor->render());
    EXPECT_LT(unpatched, 1e-3f);
    EXPECT_GT(patched, 1e-2f);
    ctest::InputEvents off;
    off.note(CLAP_EVENT_NOTE_OFF, 0, 0, 60, 0.0);
    editor->render(&off);
    editor->engine().setParameterValue(id, idBefore, false);
    editor->engine().setParameterValue(out, outBefore, false);
    for (int i = 0; i < 4; ++i)
        editor->pumpAndRender();
}

// The Settings tab of the frame opens the preferences page from its own script: the editor's and
// the engine's preferences in named groups, each with a value box a click can open.
TEST_F(ClapSkinPages, TheSettingsTabShowsThePreferencesPage) {
    int settings = -1;
    for (int i = 0; i < editor->pages().getLayerCount(); ++i)
        if (const char* name = editor->pages().getLayerName(i); name && std::string(name) == "Settings")
            settings = i;
    ASSERT_GE(settings, 0) << "the frame has a Settings tab";
    editor->showPage(settings);
    AM_ViewControl* pane = editor->find("preferencesPane");
    auto* menu = editor->find<AM_View_PreferencesMenu>("KvPrefs");
    ASSERT_TRUE(pane && menu) << "PreferencesMenu.txt is part of the skin";
    EXPECT_TRUE(pane->isVisible(false) && menu->isVisible(false));
    for (int i = 0; i < 4; ++i)
        editor->pump();
    std::map<std::string, std::size_t> rows;
    for (const auto& group : menu->getGroups())
        rows[group.name] = group.rows.size();
    EXPECT_GE(rows["Editor"], 3u) << "window size, gamma, smooth text, mouse wheel";
    EXPECT_GE(rows["Audio and MIDI"], 3u);
    EXPECT_EQ(rows.count("AllViews") + rows.count("AudioPrefs"), 0u) << "every group has its shown name";
    EXPECT_GE(menu->getValueBoxes().size(), rows["Editor"] + rows["Audio and MIDI"])
        << "every row drawn with its box";
    // Every row shows one of its values, the engine's audio preferences too (the controllers' "none").
    for (const auto& group : menu->getGroups())
        for (const AM_PreferenceRecord* row : group.rows)
            EXPECT_STRNE(menu->shownValue(*row), "-select-") << row->name << " = '" << row->value << "'";
    ktest::LogCapture again;
    editor->manager().findPreferencesPane();
    EXPECT_FALSE(again.contains("still not loaded")) << again.joined();
    editor->showPage(0);
    EXPECT_FALSE(pane->isVisible(false)) << "the page hides with its tab";
}

// A cable from a page to the patch bay is drawn all the way: where it crosses the bay the pixels
// are the cable's, not the bay's own.
TEST_F(ClapSkinPages, ACableFromAPageIsDrawnAcrossThePatchBay) {
    Korvane_AudioMan& engine = editor->engine();
    const std::int32_t id = engine.getParameter("PhsIV", "OutSrc1");
    ASSERT_GE(id, 0);
    const float old = engine.getParameterValue(id, false);
    engine.setParameterValue(id, 11.0f, false); // "Osc4", well inside the bay
    editor->showPage(6);                        // Voice
    auto* input = editor->find<AM_View_WireIn>("KvPhsIV_OutSrc1");
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(keditor::pollUntil([&] { editor->pump(); },
                                   [&] { return input->getSourceJack() == editor->find("Wire@Osc4"); }));
    const AM_Point* path = nullptr;
    const int count = input->getCablePath(&path);
    ASSERT_GE(count, 2);
    // Points of the cable over the bay, clear of the output jack itself.
    const AM_Rect& bay = editor->find("KvBay")->getBounds();
    const AM_Rect& jack = input->getSourceJack()->getBounds();
    std::vector<std::pair<int, int>> over;
    for (int i = 0; i + 1 < count; ++i)
        for (float t = 0.0f; t < 1.0f; t += 0.25f) {
            const int x = static_cast<int>(path[i].x + t * (path[i + 1].x - path[i].x));
            const int y = static_cast<int>(path[i].y + t * (path[i + 1].y - path[i].y));
            if (x > bay.x + 4 && x < jack.x - 8) over.emplace_back(x, y);
        }
    ASSERT_GE(over.size(), 12u) << "the cable crosses the bay";
    const auto differing = [&](const std::vector<std::uint32_t>& reference) {
        int n = 0;
        for (std::size_t i = 0; i < over.size(); ++i)
            n += editor->parent.pixel(editor->window(), over[i].first, over[i].second) != reference[i];
        return n;
    };
    const auto sample = [&] {
        std::vector<std::uint32_t> out;
        for (const auto& [x, y] : over)
            out.push_back(editor->parent.pixel(editor->window(), x, y));
        return out;
    };
    // The bay without the cable, drawn afresh.
    engine.setParameterValue(id, 0.0f, false);
    ASSERT_TRUE(
        keditor::pollUntil([&] { editor->pump(); }, [&] { return input->getSourceJack() == nullptr; }));
    editor->manager().redrawAll();
    for (int i = 0; i < 4; ++i)
        editor->pump();
    const std::vector<std::uint32_t> bare = sample();
    engine.setParameterValue(id, 11.0f, false);
    EXPECT_TRUE(keditor::pollUntil([&] { editor->pump(); },
                                   [&] { return differing(bare) * 10 >= static_cast<int>(over.size()) * 8; }))
        << differing(bare) << " of " << over.size() << " points of the cable over the bay drawn";
    engine.setParameterValue(id, old, false);
    for (int i = 0; i < 4; ++i)
        editor->pump();
}

// Pixels that differ between two shots of the window, with the box around them.
struct ShotDifference {
    int count = 0, left = 0, top = 0, right = -1, bottom = -1;
};
ShotDifference shotDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                              int width) {
    ShotDifference d;
    if (a.size() != b.size() || width <= 0)
        return {static_cast<int>(std::max(a.size(), b.size())), 0, 0, 0, 0};
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        const int x = static_cast<int>(i % static_cast<std::size_t>(width)),
                  y = static_cast<int>(i / static_cast<std::size_t>(width));
        if (d.count++ == 0) d.left = d.right = x, d.top = d.bottom = y;
        d.left = std::min(d.left, x), d.right = std::max(d.right, x);
        d.top = std::min(d.top, y), d.bottom = std::max(d.bottom, y);
    }
    return d;
}
std::string describe(const ShotDifference& d) {
    return std::to_string(d.count) + " pixels differ in x " + std::to_string(d.left) + ".." +
           std::to_string(d.right) + ", y " + std::to_string(d.top) + ".." + std::to_string(d.bottom);
}

// The cables look the same however the window came to be drawn: the first paint of the start-up
// patch on the Voice page, then pages without and with those cables shown in turn, each equal to a
// full repaint of that state (a cable reaches from its page over the patch bay).
TEST_F(ClapSkinPages, CablesAfterTheFirstPaintAndAfterPageSwitchesEqualAFullRepaint) {
    ASSERT_FALSE(editor->firstPaint.empty());
    const ShotDifference first = shotDifference(editor->firstPaint, editor->firstRepainted, kWidth);
    EXPECT_EQ(first.count, 0) << "first paint: " << describe(first);

    int settings = -1;
    for (int i = 0; i < editor->pages().getLayerCount(); ++i)
        if (const char* name = editor->pages().getLayerName(i); name && std::string(name) == "Settings")
            settings = i;
    ASSERT_GE(settings, 0);
    // A parameter an earlier case touched shows in the name box for a while; a shot taken before that
    // ends and its repaint after it would differ without any paint being wrong.
    const auto transientShown = [&] {
        bool shown = false;
        forEachControl(editor->manager().getTopView(), [&](AM_ViewControl& c) {
            if (const auto* info = dynamic_cast<AM_View_InfoDisplay*>(&c))
                shown |= info->getInfoCountdown() > 0;
        });
        return shown;
    };
    ASSERT_TRUE(keditor::pollFor(
        10, [&] { editor->pump(); }, [&] { return !transientShown(); }));
    for (const int page : {0, 6, settings, 6}) {
        editor->showPage(page);
        const std::vector<std::uint32_t> shown = editor->settledShot();
        EXPECT_FALSE(editor->parent.screenshot("cables-after-switch-to-page" + std::to_string(page)).empty());
        const ShotDifference d = shotDifference(shown, editor->repaintedShot(), kWidth);
        EXPECT_EQ(d.count, 0) << "page " << page << ": " << describe(d);
    }
    editor->showPage(0);
}

// Learn as a user does it: the toggle, a click on the knob under the overlay, a turn of a hardware
// controller; from then on that controller moves the parameter, the host's value and the knob, and
// it still does after the host saved and reloaded the state.
TEST_F(ClapSkinPages, MidiLearnThroughTheOverlayLetsAControllerMoveTheKnob) {
    constexpr std::uint8_t kCC = 21;
    editor->showPage(1);
    AM_ViewControl* learn = editor->find("KvLearnBtn");
    AM_ViewControl* overlay = editor->find("MidiLearnPane");
    AM_ViewControl* knob = editor->find("KvFilt1_Cutoff");
    ASSERT_TRUE(learn && overlay && knob);
    Korvane_AudioMan& engine = editor->engine();
    const std::int32_t id = engine.getParameter("Filt1", "Cutoff");
    ASSERT_GE(id, 0);
    const ParameterInfo& info = *engine.getParameterInfo(id, false);
    const clap_id hostId = static_cast<clap_id>(info.publishedIndex);
    const auto [lx, ly] = editor->centre(*learn);
    editor->parent.click(editor->window(), lx, ly);
    ASSERT_TRUE(keditor::pollUntil([&] { editor->pump(); }, [&] { return overlay->isVisible(false); }));
    const auto [kx, ky] = editor->centre(*knob);
    editor->parent.click(editor->window(), kx, ky);
    for (int i = 0; i < 10; ++i)
        editor->pumpAndRender();
    EXPECT_TRUE(editor->manager().isMidiLearnTarget(id))
        << "a click under the overlay learns the knob's parameter";
    ASSERT_EQ(engine.getMidiLearnTargetCount(), 1) << "the engine waits for a controller";

    const auto turn = [&](std::uint8_t value) {
        ctest::InputEvents cc;
        cc.midi(0, 0xB0, kCC, value);
        editor->render(&cc);
        for (int i = 0; i < 4; ++i)
            editor->pumpAndRender();
    };
    const auto movedTo = [&](float wanted) {
        return keditor::pollUntil(
            [&] { editor->pumpAndRender(); },
            [&] { return engine.getParameterValue(id, false) == wanted && knob->getValue(0) == wanted; });
    };
    turn(64); // the controller the user turns first is the one learned
    ASSERT_EQ(engine.getMidiLearnTargetCount(), 0);
    // The audio thread hands the learn to the idle work, which writes the assignment.
    ASSERT_TRUE(keditor::pollUntil([&] { editor->pumpAndRender(); },
                                   [&] {
                                       const MidiAssignMap* map = engine.getMidiAssignMap();
                                       for (std::int32_t i = 0; map && i < map->getNumberOfMIDIassigns(); ++i)
                                           if (map->row(i).parameter == id && map->row(i).controller == kCC)
                                               return true;
                                       return false;
                                   }));
    ASSERT_NE(engine.getParameterValue(id, false), info.minValue);
    turn(0);
    EXPECT_TRUE(movedTo(info.minValue))
        << engine.getParameterValue(id, false) << " shown " << knob->getValue(0);
    EXPECT_EQ(editor->hostValue(hostId), info.minValue);
    turn(127);
    EXPECT_TRUE(movedTo(info.maxValue))
        << engine.getParameterValue(id, false) << " shown " << knob->getValue(0);

    editor->parent.click(editor->window(), lx, ly);
    EXPECT_TRUE(keditor::pollUntil([&] { editor->pump(); }, [&] { return !overlay->isVisible(false); }));

    std::string state;
    clap_ostream_t out{&state, [](const clap_ostream_t* s, const void* b, std::uint64_t n) -> std::int64_t {
                           static_cast<std::string*>(s->ctx)->append(static_cast<const char*>(b), n);
                           return static_cast<std::int64_t>(n);
                       }};
    const auto* stateExt = editor->host.ext<clap_plugin_state_t>(CLAP_EXT_STATE);
    ASSERT_TRUE(stateExt->save(editor->host.plugin, &out));
    std::size_t at = 0;
    std::pair<std::string*, std::size_t*> reader{&state, &at};
    clap_istream_t in{&reader, [](const clap_istream_t* s, void* b, std::uint64_t n) -> std::int64_t {
                          auto* r = static_cast<std::pair<std::string*, std::size_t*>*>(s->ctx);
                          const std::size_t take = std::min<std::size_t>(n, r->first->size() - *r->second);
                          std::memcpy(b, r->first->data() + *r->second, take);
                          *r->second += take;
                          return static_cast<std::int64_t>(take);
                      }};
    ASSERT_TRUE(stateExt->load(editor->host.plugin, &in));
    for (int i = 0; i < 4; ++i)
        editor->pumpAndRender();
    ASSERT_EQ(engine.getParameterValue(id, false), info.maxValue);
    turn(0);
    EXPECT_TRUE(movedTo(info.minValue)) << "the assignment outlives a reload of the state";

    engine.clearMidiAssignments();
    engine.setParameterValue(id, info.defaultValue, false);
    turn(info.defaultValue == info.minValue ? 127 : 0);
    EXPECT_EQ(engine.getParameterValue(id, false), info.defaultValue) << "a cleared assignment moves nothing";
}

TEST_F(ClapSkinPages, AKeyOfTheOnScreenKeyboardSoundsInTheNextBlock) {
    AM_ViewControl* keys = editor->find("KvKeys");
    ASSERT_NE(keys, nullptr);
    ctest::InputEvents allOff;
    allOff.midi(0, 0xB0, 123, 0);
    editor->render(&allOff);
    for (int i = 0; i < 2000 && editor->render() > 1e-4f; ++i) {
    }
    ASSERT_LT(editor->render(), 1e-4f) << "silence before the key";
    const AM_Rect& b = keys->getBounds();
    const int x = static_cast<int>(b.x + b.width * 0.43f), y = static_cast<int>(b.y + b.height * 0.85f);
    editor->parent.click(editor->window(), x, y);
    for (int i = 0; i < 5; ++i)
        editor->pump();
    float peak = 0.0f;
    for (int i = 0; i < 4; ++i)
        peak = std::max(peak, editor->render());
    EXPECT_GT(peak, 1e-3f);
    editor->parent.click(editor->window(), x, y); // the keyboard latches: a second click releases
    for (int i = 0; i < 5; ++i)
        editor->pumpAndRender();
}

// The filled black keys lie where the keyboard hears black keys: read from the window along a row
// across the keyboard's upper part, each of the 25 black runs plays its own note when clicked.
TEST_F(ClapSkinPages, EveryDrawnBlackKeyPlaysItsOwnNote) {
    Korvane_AudioMan& engine = editor->engine();
    const std::int32_t note = engine.getParameter("VCC", "RNote");
    AM_ViewControl* keys = editor->find("KvKeys");
    ASSERT_TRUE(note >= 0 && keys);
    for (int i = 0; i < 4; ++i)
        editor->pump();
    const AM_Rect& b = keys->getBounds();
    const int row = static_cast<int>(b.y + b.height * 0.3f), right = static_cast<int>(b.x + b.width);
    const std::vector<std::uint32_t> pixels = editor->parent.pixels(editor->window(), right, row + 1);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(right * (row + 1)));
    const auto isBlackKey = [&](int x) {
        const std::uint32_t p = pixels[static_cast<std::size_t>(row * right + x)];
        return std::abs(static_cast<int>((p >> 16) & 0xff) - 0x1e) < 12 &&
               std::abs(static_cast<int>((p >> 8) & 0xff) - 0x23) < 12 &&
               std::abs(static_cast<int>(p & 0xff) - 0x29) < 12;
    };
    std::vector<std::pair<int, int>> runs; // first and last x of each black run
    for (int x = static_cast<int>(b.x); x < right; ++x) {
        if (!isBlackKey(x)) continue;
        if (!runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else
            runs.emplace_back(x, x);
    }
    ASSERT_EQ(runs.size(), 25u) << "the black keys drawn";
    constexpr int kBlackInOctave[5] = {1, 3, 6, 8, 10};
    for (int j = 0; j < 25; ++j) {
        const int wanted = 36 + 12 * (j / 5) + kBlackInOctave[j % 5];
        EXPECT_GE(runs[static_cast<std::size_t>(j)].second - runs[static_cast<std::size_t>(j)].first, 8) << j;
        editor->parent.click(
            editor->window(),
            (runs[static_cast<std::size_t>(j)].first + runs[static_cast<std::size_t>(j)].second) / 2, row);
        EXPECT_TRUE(keditor::pollUntil(
            [&] { editor->pumpAndRender(); },
            [&] { return engine.getParameterValue(note, false) == static_cast<float>(wanted); }))
            << "black key " << j << " played " << engine.getParameterValue(note, false) << ", not " << wanted;
    }
    // The keyboard latches: a second click on the last key releases it.
    editor->parent.click(editor->window(), (runs.back().first + runs.back().second) / 2, row);
    for (int i = 0; i < 5; ++i)
        editor->pumpAndRender();
}

// The frame's level meters are rows of lamps, lamp k lit from its threshold (3 dB apart, -57 dB to
// 0 dB) up: a table of levels and how many lamps of each row they light.
TEST_F(ClapSkinPages, EachLevelLightsTheLampsUpToIt) {
    struct Case {
        float level;
        int lit;
    };
    const Case cases[] = {{-100.0f, 0}, {-58.0f, 0}, {-57.0f, 1}, {-55.0f, 1}, {-30.5f, 9},
                          {-6.1f, 17},  {-6.0f, 18}, {-0.1f, 19}, {0.0f, 20},  {6.0f, 20}};
    for (const char* row : {"KvVu", "KvPeak"}) {
        std::vector<AM_View_Meter*> lamps;
        for (int k = 0; k < 20; ++k) {
            lamps.push_back(editor->find<AM_View_Meter>((row + std::to_string(k)).c_str()));
            ASSERT_NE(lamps.back(), nullptr) << row << k;
            EXPECT_TRUE(lamps.back()->isRunningLight()) << row << k;
        }
        EXPECT_EQ(editor->find<AM_View_Meter>((std::string(row) + "20").c_str()), nullptr) << row;
        for (const Case& c : cases) {
            int lit = 0;
            for (AM_View_Meter* lamp : lamps)
                lit += lamp->inWindow(c.level);
            EXPECT_EQ(lit, c.lit) << row << " at " << c.level << " dB";
            // The lit lamps are the first ones: the row fills from the left.
            for (int k = 0; k < 20; ++k)
                EXPECT_EQ(lamps[k]->inWindow(c.level), k < c.lit) << row << k << " at " << c.level;
        }
    }
}

// In silence every lamp is dark (the row does not fill from 0 dB down); a sounding key lights some,
// on screen too.
TEST_F(ClapSkinPages, TheLevelLampsStayDarkInSilenceAndLightWithSound) {
    ctest::InputEvents allOff;
    allOff.midi(0, 0xB0, 123, 0);
    editor->render(&allOff);
    for (int i = 0; i < 2000 && editor->render() > 1e-5f; ++i) {
    }
    std::vector<AM_View_Meter*> lamps;
    for (const char* row : {"KvVu", "KvPeak"})
        for (int k = 0; k < 20; ++k)
            lamps.push_back(editor->find<AM_View_Meter>((row + std::to_string(k)).c_str()));
    ASSERT_EQ(std::count(lamps.begin(), lamps.end(), nullptr), 0);
    // The level falls back after the sound stops (the meter's ballistics): up to 20 s of silence.
    const auto anyLit = [&] {
        return std::any_of(lamps.begin(), lamps.end(),
                           [](AM_View_Meter* l) { return l->inWindow(l->getValue()); });
    };
    for (int i = 0; i < 2000 && anyLit(); ++i) {
        editor->render();
        if (i % 8 == 0) editor->pump();
    }
    for (AM_View_Meter* lamp : lamps)
        EXPECT_FALSE(lamp->inWindow(lamp->getValue())) << lamp->getName() << " lit at " << lamp->getValue();
    // What the window shows follows with the next paints, later on a loaded machine.
    std::vector<std::uint32_t> dark;
    const auto darkAlike = [&] {
        dark.clear();
        for (AM_View_Meter* lamp : lamps) {
            const auto [x, y] = editor->centre(*lamp);
            dark.push_back(editor->parent.pixel(editor->window(), x, y));
        }
        return std::count(dark.begin(), dark.end(), dark[0]) == static_cast<long>(dark.size());
    };
    EXPECT_TRUE(keditor::pollUntil([&] { editor->pumpAndRender(); }, darkAlike)) << "dark lamps look alike";
    ctest::InputEvents on;
    on.note(CLAP_EVENT_NOTE_ON, 0, 0, 57, 0.9);
    float peak = editor->render(&on);
    const auto litOnScreen = [&] {
        int n = 0;
        for (std::size_t i = 0; i < lamps.size(); ++i) {
            const auto [lx, ly] = editor->centre(*lamps[i]);
            n += lamps[i]->inWindow(lamps[i]->getValue()) &&
                 editor->parent.pixel(editor->window(), lx, ly) != dark[i];
        }
        return n;
    };
    EXPECT_TRUE(keditor::pollUntil(
        [&] {
            editor->pump();
            peak = std::max(peak, editor->render());
        },
        [&] { return litOnScreen() > 0; }))
        << "no lamp lit while the note sounds at peak " << peak;
    EXPECT_GT(peak, 1e-3f);
    ctest::InputEvents off;
    off.note(CLAP_EVENT_NOTE_OFF, 0, 0, 57, 0.0);
    editor->render(&off);
    editor->render(&allOff);
    // The next test starts in silence.
    for (int i = 0; i < 2000 && editor->render() > 1e-5f; ++i) {
    }
}

// An envelope's input jack offers the engine's sources in the product's menu order, with its groups.
TEST_F(ClapSkinPages, AnEnvelopeJackListsTheEnginesSourcesInTheModulationMenusGroups) {
    auto* jack = editor->find<AM_View_WireIn>("KvENV1_RMSrc");
    ASSERT_NE(jack, nullptr);
    AM_AGG_ViewMan& m = editor->manager();
    const std::int32_t menu = m.createMainMenu(static_cast<AM_ViewControl*>(jack), 0.0f, 0.0f, 0);
    jack->buildSourceMenu(menu);
    std::vector<std::string> texts;
    const AM_ViewMenuTable& table = m.getMenuTable();
    for (std::int32_t i = 1; i <= table.getItemCount(); ++i) {
        const AM_ViewMenuItem& item = table.getItem(i);
        texts.push_back(item.flags & AM_ViewMenuItem::kSeparator ? "-" : (item.text ? item.text : ""));
    }
    m.endMenu();
    ASSERT_GE(texts.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 8),
              (std::vector<std::string>{"none", "-", "ModWhl", "PitchW", "CtrlA", "CtrlB", "Pressure", "-"}));
    const auto sources =
        std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t != "-"; });
    EXPECT_EQ(sources, 31) << "the 30 sources and the default";
    EXPECT_EQ(texts.back(), "StackVoice");
}

// Every input jack bound to a selector offers that selector's sources in its menu, more than "none":
// the oscillators' own wide source lists, which the product's table does not cover, included.
TEST_F(ClapSkinPages, EveryInputJackOffersTheSourcesItsSelectorTakes) {
    AM_AGG_ViewMan& m = editor->manager();
    std::string empty;
    int jacks = 0;
    forEachControl(m.getTopView(), [&](AM_ViewControl& c) {
        auto* jack = dynamic_cast<AM_View_WireIn*>(&c);
        if (!jack || jack->getSourceNames().size() < 2) return;
        ++jacks;
        const std::int32_t menu = m.createMainMenu(static_cast<AM_ViewControl*>(jack), 0.0f, 0.0f, 0);
        jack->buildSourceMenu(menu);
        int sources = 0;
        const AM_ViewMenuTable& table = m.getMenuTable();
        for (std::int32_t i = 1; i <= table.getItemCount(); ++i) {
            const AM_ViewMenuItem& item = table.getItem(i);
            if (!(item.flags & AM_ViewMenuItem::kSeparator) && item.text && std::string(item.text) != "none")
                ++sources;
        }
        m.endMenu();
        if (sources == 0) empty += std::string(jack->getName()) + "\n";
    });
    EXPECT_GT(jacks, 60);
    EXPECT_TRUE(empty.empty()) << "input jacks whose source menu offers nothing:\n" << empty;
}

// Under a host that runs the voices on its thread pool the thread count is no setting.
TEST_F(ClapSkinPages, AHostThreadPoolLeavesTheThreadCountOffTheSettingsPage) {
    const auto threadCountIgnored = [](Editor& e) {
        auto* page = e.find<AM_View_PreferencesMenu>("KvPrefs");
        if (!page) return -1;
        const auto& ignored = page->getIgnoredPreferences();
        return static_cast<int>(std::count(ignored.begin(), ignored.end(), "Number Of Threads"));
    };
    EXPECT_EQ(threadCountIgnored(*editor), 0);
    Editor pooled(true);
    ASSERT_TRUE(pooled.open);
    EXPECT_TRUE(pooled.engine().hasThreadPoolRequest());
    EXPECT_EQ(threadCountIgnored(pooled), 1);
}

} // namespace skinpages
