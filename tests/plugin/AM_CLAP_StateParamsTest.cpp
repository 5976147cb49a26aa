// The CLAP plug-in's state and parameter extension, through the CLAP records.
#include "ClapTestHost.h"
#include "engineroot/Korvane_AudioMan.h"
#include "params/ParameterInfo.h"
#include "plugin/clap/AM_CLAP_Plugin.h"
#include "presetfile/AM_HostStateCheck.h"
#include "support/AllocationCounter.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>

using ctest::InputEvents;
using ctest::OutputEvents;
using ctest::TestHost;

namespace {

AM_CLAP_Plugin& pluginOf(const TestHost& host) {
    return *static_cast<AM_CLAP_Plugin*>(AM_CLAP_PluginBase::from(host.plugin));
}
Korvane_AudioMan& engineIn(const TestHost& host) {
    return *pluginOf(host).getEngine();
}

struct Bytes {
    std::string data;
    std::size_t at = 0;
    bool failRead = false;
    clap_ostream_t out{this, [](const clap_ostream_t* s, const void* b, std::uint64_t n) -> std::int64_t {
                           const std::uint64_t take = n < 777 ? n : 777; // a host that takes little at a time
                           static_cast<Bytes*>(s->ctx)->data.append(static_cast<const char*>(b), take);
                           return static_cast<std::int64_t>(take);
                       }};
    clap_istream_t in{this, [](const clap_istream_t* s, void* b, std::uint64_t n) -> std::int64_t {
                          auto* self = static_cast<Bytes*>(s->ctx);
                          if (self->failRead && self->at > 0) return -1;
                          const std::size_t take = std::min<std::size_t>(n, self->data.size() - self->at);
                          std::memcpy(b, self->data.data() + self->at, take);
                          self->at += take;
                          return static_cast<std::int64_t>(take);
                      }};
};

std::string fileName(Korvane_AudioMan& engine) {
    const std::int32_t index = engine.getParameter("PCore", "PFile");
    const char* text = static_cast<const char*>(engine.getParameterValueComplex(index, false));
    return text != nullptr ? text : "";
}

void setFileName(Korvane_AudioMan& engine, const std::string& name) {
    engine.setParameterValueComplex(engine.getParameter("PCore", "PFile"), name.c_str(),
                                    static_cast<std::int32_t>(name.size() + 1));
}

std::string save(const TestHost& host) {
    Bytes b;
    EXPECT_TRUE(host.ext<clap_plugin_state_t>(CLAP_EXT_STATE)->save(host.plugin, &b.out));
    return b.data;
}

bool load(const TestHost& host, const std::string& text, bool failRead = false) {
    Bytes b;
    b.data = text;
    b.failRead = failRead;
    return host.ext<clap_plugin_state_t>(CLAP_EXT_STATE)->load(host.plugin, &b.in);
}

// A published float parameter with a range, and its published id.
clap_id floatParam(Korvane_AudioMan& engine, const char* module, const char* name) {
    const std::int32_t index = engine.getParameter(module, name);
    return index >= 0 ? static_cast<clap_id>(engine.getPublishedIndex(index)) : CLAP_INVALID_ID;
}

// The attack time of the first envelope at two points of its range: the value a state holds and
// the one the engine has when a load is refused.
struct AttackValues {
    std::int32_t index = -1;
    const ParameterInfo* info = nullptr;
    float saved = 0, current = 0;
    explicit AttackValues(Korvane_AudioMan& engine) : index(engine.getParameter("ENV1", "Atk")) {
        if (index < 0) return;
        info = engine.getParameterInfo(index, false);
        saved = info->minValue + 0.37f * (info->maxValue - info->minValue);
        current = info->minValue + 0.81f * (info->maxValue - info->minValue);
    }
    float tolerance() const { return 1e-4f * (info->maxValue - info->minValue); }
};

} // namespace

TEST(AM_CLAP_State, IsTheProgramLineThenTheEngineState) {
    TestHost host;
    host.create();
    Korvane_AudioMan& engine = engineIn(host);
    // "default.vkp" and "..." never reach a host.
    EXPECT_NE(fileName(engine), "default.vkp");
    EXPECT_NE(fileName(engine), "...");
    const struct {
        const char* name;
        const char* saved;
    } names[] = {{"Warm Pad", "Warm Pad"},
                 {".x", "initialize"},
                 {".abc", ".abc"},
                 {"..pad", "initialize"},
                 {"", "initialize"}};
    for (const auto& n : names) {
        setFileName(engine, n.name);
        const std::string state = save(host);
        const std::string head = std::string("#pgm=") + n.saved + "\n";
        ASSERT_EQ(state.substr(0, head.size()), head) << n.name;
        std::int32_t length = 0;
        const char* text = engine.getStateInfo(&length, 0, nullptr);
        EXPECT_EQ(std::string(AM_HostStateCheck::withoutSeal(state).substr(head.size())),
                  std::string(text, static_cast<std::size_t>(length)))
            << n.name;
        EXPECT_TRUE(AM_HostStateCheck::isOwnState(state, "Korvane")) << n.name;
    }
}

TEST(AM_CLAP_State, LoadRestoresValuesAndTheNameAndAFailedReadChangesNothing) {
    TestHost first, second;
    first.create();
    second.create();
    Korvane_AudioMan& a = engineIn(first);
    Korvane_AudioMan& b = engineIn(second);
    const std::int32_t index = a.getParameter("ENV1", "Atk");
    ASSERT_GE(index, 0);
    const ParameterInfo* info = a.getParameterInfo(index, false);
    const float value = info->minValue + 0.37f * (info->maxValue - info->minValue);
    a.setParameterValue(index, value, false);
    setFileName(a, "Glass Bell");
    const std::string state = save(first);
    ASSERT_TRUE(load(second, state));
    EXPECT_NEAR(b.getParameterValue(index, false), value, 1e-4f * (info->maxValue - info->minValue));
    EXPECT_EQ(fileName(b), "Glass Bell");
    EXPECT_EQ(save(second), state);

    // The "#pgm=" line names the program over the name inside the text; without the line the
    // text's own name is all that arrives.
    const std::string text = state.substr(state.find('\n') + 1);
    setFileName(b, "Kept");
    ASSERT_TRUE(load(second, "#pgm=Outer Name\n" + text));
    EXPECT_EQ(fileName(b), "Outer Name");
    setFileName(b, "Kept");
    ASSERT_TRUE(load(second, text));
    EXPECT_EQ(fileName(b), "Glass Bell");

    // A stream that fails half-way answers false and the sound stays.
    const float before = b.getParameterValue(index, false);
    std::string other = state;
    EXPECT_FALSE(load(second, other + std::string(10000, ' '), true));
    EXPECT_EQ(b.getParameterValue(index, false), before);
}

// Bytes this plug-in did not write answer false, log one line each and leave the sound and the
// program name as they were; the state it wrote still loads.
TEST(AM_CLAP_State, LoadRefusesWhatThisPlugInDidNotWrite) {
    TestHost host;
    host.create();
    Korvane_AudioMan& engine = engineIn(host);
    const std::int32_t index = engine.getParameter("ENV1", "Atk");
    ASSERT_GE(index, 0);
    const ParameterInfo* info = engine.getParameterInfo(index, false);
    const float saved = info->minValue + 0.37f * (info->maxValue - info->minValue);
    const float current = info->minValue + 0.81f * (info->maxValue - info->minValue);
    engine.setParameterValue(index, saved, false);
    setFileName(engine, "Saved");
    const std::string good = save(host);
    const std::string text = good.substr(good.find('\n') + 1);
    auto makeCurrent = [&] {
        engine.setParameterValue(index, current, false);
        setFileName(engine, "Current");
    };
    makeCurrent();

    std::string noise(1 << 20, '\0');
    std::uint32_t x = 12345;
    for (char& c : noise)
        c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
    std::string foreign = good;
    foreign.replace(foreign.find("#AM=Korvane"), 11, "#AM=Grennik");
    const struct {
        const char* what;
        std::string bytes;
    } bad[] = {
        {"empty", ""},
        {"random", noise},
        {"a line of text", "Hello, this is not a state\n"},
        {"the program line alone", "#pgm=Saved\n"},
        {"another product's state", foreign},
        {"another plug-in's binary state", std::string("VC2!\x10\0\0\0<?xml version=\"1.0\"?><state/>", 36)},
        {"a VST3 frame around our state", std::string(4, '\x7f') + good},
    };
    for (const auto& b : bad) {
        ktest::LogCapture log;
        EXPECT_FALSE(load(host, b.bytes)) << b.what;
        EXPECT_EQ(log.count("AM_CLAP_Plugin::stateLoad refused"), 1) << b.what;
        EXPECT_EQ(engine.getParameterValue(index, false), current) << b.what;
        EXPECT_EQ(fileName(engine), "Current") << b.what;
    }
    // Cut after every tenth byte: only a cut into the zeros before the seal that keeps one of them
    // leaves the state whole (a state without its seal is read on its structure, a text without its
    // zero was cut off); a cut into the seal is damage.
    const std::size_t sealAt = AM_HostStateCheck::withoutSeal(good).size();
    ASSERT_LT(sealAt, good.size());
    int refused = 0;
    for (std::size_t cut = 10; cut < good.size(); cut += 10) {
        const bool whole =
            cut <= sealAt && good[cut - 1] == '\0' && good.find_first_not_of('\0', cut) == sealAt;
        EXPECT_EQ(load(host, good.substr(0, cut)), whole) << "cut at " << cut << " of " << good.size();
        if (whole) {
            makeCurrent();
            continue;
        }
        ++refused;
        ASSERT_EQ(engine.getParameterValue(index, false), current) << "cut at " << cut;
    }
    EXPECT_GT(refused, 100);
    // Without its seal the state loads; with half a seal it is damaged.
    EXPECT_TRUE(load(host, good.substr(0, sealAt)));
    makeCurrent();
    EXPECT_FALSE(load(host, good.substr(0, sealAt + 8)));
    EXPECT_EQ(engine.getParameterValue(index, false), current);
    EXPECT_EQ(fileName(engine), "Current");
    // Cut at its last line feed, the text stops inside its last line (its data section's).
    ASSERT_NE(good.find("$$$$"), std::string::npos);
    EXPECT_FALSE(load(host, good.substr(0, good.rfind('\n', sealAt))));
    EXPECT_EQ(engine.getParameterValue(index, false), current);
    // Cut just after it, the text has lost its zero: cut off too.
    EXPECT_FALSE(load(host, good.substr(0, good.rfind('\n', sealAt) + 1)));
    EXPECT_EQ(engine.getParameterValue(index, false), current);

    // What this plug-in wrote loads, with or without its program line.
    ASSERT_TRUE(load(host, good));
    EXPECT_NEAR(engine.getParameterValue(index, false), saved, 1e-4f * (info->maxValue - info->minValue));
    EXPECT_EQ(fileName(engine), "Saved");
    makeCurrent();
    ASSERT_TRUE(load(host, text));
    EXPECT_NEAR(engine.getParameterValue(index, false), saved, 1e-4f * (info->maxValue - info->minValue));
}

TEST(AM_CLAP_Params, InfoFlagsNamesAndModules) {
    TestHost host;
    host.create();
    Korvane_AudioMan& engine = engineIn(host);
    const auto* params = host.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    const std::uint32_t n = params->count(host.plugin);
    ASSERT_EQ(n, static_cast<std::uint32_t>(engine.getNumParameters(true)));
    ASSERT_GT(n, 0u);
    clap_param_info_t info;
    EXPECT_FALSE(params->get_info(host.plugin, n, &info));
    int stepped = 0, automatable = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        ASSERT_TRUE(params->get_info(host.plugin, i, &info));
        const ParameterInfo* r = engine.getParameterInfo(static_cast<std::int32_t>(i), true);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(info.id, i);
        EXPECT_EQ(info.min_value, r->minValue);
        EXPECT_EQ(info.max_value, r->maxValue);
        // The default is the fresh instance's value (the start-up state's), not the table's.
        EXPECT_EQ(info.default_value, engine.getParameterValue(static_cast<std::int32_t>(i), true))
            << info.name;
        const bool isStepped = r->kind() == AM_ParamKind::kInteger || r->kind() == AM_ParamKind::kReference;
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, isStepped) << info.name;
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_READONLY) != 0, (r->flags & AM_ParamFlag::kLocked) != 0)
            << info.name;
        const bool auto_ = (r->flags & AM_ParamFlag::kAutomatable) != 0;
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0, auto_) << info.name;
        const bool mod = auto_ && (r->extraFlags & AM_ParamExtraFlag::kHostModulatable);
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_MODULATABLE) != 0, mod) << info.name;
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_MODULATABLE_PER_KEY) != 0,
                  mod && (r->extraFlags & AM_ParamExtraFlag::kHostModPerKey))
            << info.name;
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL) != 0,
                  mod && (r->extraFlags & AM_ParamExtraFlag::kHostModPerChannel))
            << info.name;
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_BYPASS) != 0,
                  strcasecmp(r->longName, "Bypass") == 0 || strcasecmp(r->shortName, "Bypass") == 0);
        const char* module = engine.getModuleName(r->moduleIndex);
        if (module != nullptr && std::strstr(module, ": ") != nullptr) {
            EXPECT_STREQ(info.module, module);
            const std::string expected = std::string(module, std::strstr(module, ": ")) + ": " + r->longName;
            EXPECT_EQ(std::string(info.name), expected);
        }
        stepped += isStepped;
        automatable += auto_;
    }
    EXPECT_GT(stepped, 0);
    EXPECT_GT(automatable, 0);
    // The oscillator's tune, named with the module's short name before the parameter's long name.
    const std::int32_t tune = engine.getParameter("Osc1", "Tune");
    ASSERT_GE(tune, 0);
    ASSERT_TRUE(
        params->get_info(host.plugin, static_cast<std::uint32_t>(engine.getPublishedIndex(tune)), &info));
    EXPECT_STREQ(info.name, "Osc1: Tune");
    EXPECT_STREQ(info.module, "Osc1: Oscillator1");
}

TEST(AM_CLAP_Params, ValuesAreClampedAndTextsConvertBothWays) {
    TestHost host;
    host.create();
    Korvane_AudioMan& engine = engineIn(host);
    const auto* params = host.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    const clap_id id = floatParam(engine, "Osc1", "Vol"); // a level in percent
    ASSERT_NE(id, CLAP_INVALID_ID);
    const ParameterInfo* r = engine.getParameterInfo(static_cast<std::int32_t>(id), true);
    double value = -1.0;
    ASSERT_TRUE(params->get_value(host.plugin, id, &value));
    EXPECT_GE(value, r->minValue);
    EXPECT_LE(value, r->maxValue);
    EXPECT_FALSE(params->get_value(host.plugin, 0xFFFF0, &value));

    char text[64];
    EXPECT_TRUE(params->value_to_text(host.plugin, id, 0.5, text, sizeof text));
    EXPECT_STREQ(text, "0.5%");
    EXPECT_FALSE(params->value_to_text(host.plugin, id, 0.5, nullptr, 10));
    EXPECT_FALSE(params->value_to_text(host.plugin, id, 0.5, text, 0));
    const struct {
        const char* text;
        bool ok;
        double value;
    } texts[] = {{"0,5", true, 0.5}, {"0.25", true, 0.25}, {" -3", true, r->minValue}, {"12 ms", true, 12.0},
                 {"", false, 0.0},   {"abc", false, 0.0},  {",", false, 0.0}};
    for (const auto& t : texts) {
        double v = 99.0;
        EXPECT_EQ(params->text_to_value(host.plugin, id, t.text, &v), t.ok) << t.text;
        if (t.ok) {
            EXPECT_DOUBLE_EQ(v, t.value) << t.text;
        }
    }
    // A time on the envelope's curve shows and reads as the time it stands for.
    const clap_id attack = floatParam(engine, "ENV1", "Atk");
    ASSERT_NE(attack, CLAP_INVALID_ID);
    EXPECT_TRUE(params->value_to_text(host.plugin, attack, 50.0, text, sizeof text));
    EXPECT_STREQ(text, "2.5s");
    for (const char* typed : {"2.5s", "2500ms", "2500"}) {
        double v = 0.0;
        EXPECT_TRUE(params->text_to_value(host.plugin, attack, typed, &v)) << typed;
        EXPECT_NEAR(v, 50.0, 1e-9) << typed;
    }

    // An integer parameter with value names shows the name; beyond the list the number.
    for (std::uint32_t i = 0; i < params->count(host.plugin); ++i) {
        const ParameterInfo* p = engine.getParameterInfo(static_cast<std::int32_t>(i), true);
        const AM_NameSlot* names = nullptr;
        const std::int32_t n = engine.getParameterValueNames(static_cast<std::int32_t>(i), names, true);
        if (p->kind() != AM_ParamKind::kInteger || names == nullptr || n <= 0) continue;
        ASSERT_TRUE(params->value_to_text(host.plugin, i, p->minValue, text, sizeof text));
        EXPECT_STREQ(text, names[0]);
        ASSERT_TRUE(params->value_to_text(host.plugin, i, p->minValue + n, text, sizeof text));
        char number[32];
        std::snprintf(number, sizeof number, "%.2f", static_cast<double>(p->minValue + n));
        EXPECT_STREQ(text, number);
        break;
    }
}

TEST(AM_CLAP_Params, HostAutomationIsIgnoredWhileTheEditorHoldsTheParameter) {
    ktest::LogCapture log;
    TestHost host;
    host.ready();
    AM_CLAP_Plugin& plugin = pluginOf(host);
    Korvane_AudioMan& engine = engineIn(host);
    const std::int32_t index = engine.getParameter("ENV1", "Atk");
    const clap_id id = static_cast<clap_id>(engine.getPublishedIndex(index));
    ASSERT_TRUE(engine.getParameterInfo(index, false)->flags & AM_ParamFlag::kAutomatable);
    const float lo = engine.getParameterInfo(index, false)->minValue;
    const float hi = engine.getParameterInfo(index, false)->maxValue;
    const float a = lo + 0.2f * (hi - lo), b = lo + 0.6f * (hi - lo), c = lo + 0.9f * (hi - lo);

    ASSERT_TRUE(plugin.pushGuiMessage({index, a, true, CLAP_EVENT_PARAM_GESTURE_BEGIN}));
    OutputEvents out;
    host.process(64, nullptr, &out);
    ASSERT_EQ(out.count(CLAP_EVENT_PARAM_GESTURE_BEGIN), 1);
    EXPECT_EQ(out.sizes[0], 56u);
    EXPECT_EQ(out.events[0].param.param_id, id);
    EXPECT_NEAR(engine.getParameterValue(index, false), a, 1e-5);

    InputEvents automation;
    automation.param(0, id, b);
    host.process(64, &automation);
    EXPECT_NEAR(engine.getParameterValue(index, false), a, 1e-5); // held by the editor

    plugin.pushGuiMessage({index, a, true, CLAP_EVENT_PARAM_GESTURE_BEGIN}); // again: logged, sent again
    plugin.pushGuiMessage({index, 0.0f, false, CLAP_EVENT_PARAM_GESTURE_END});
    plugin.pushGuiMessage({index, 0.0f, false, CLAP_EVENT_PARAM_GESTURE_END}); // not held any more
    OutputEvents out2;
    host.process(64, nullptr, &out2);
    EXPECT_EQ(out2.count(CLAP_EVENT_PARAM_GESTURE_BEGIN), 1);
    EXPECT_EQ(out2.count(CLAP_EVENT_PARAM_GESTURE_END), 2);
    EXPECT_TRUE(log.contains("GUI is already holding param " + std::to_string(id) + ", won't readd!"));
    EXPECT_TRUE(log.contains("GUI wasn't holding param " + std::to_string(id) + " anymore, so cannot drop!"));

    InputEvents later;
    later.param(0, id, c);
    host.process(64, &later);
    EXPECT_NEAR(engine.getParameterValue(index, false), c, 1e-5);

    // Flush outside processing applies as well; an unknown id is the host's mistake.
    host.stopProcessing();
    InputEvents flushed;
    flushed.param(0, id, a);
    flushed.param(0, 0xFFFFF0u, 1.0);
    host.expectMisbehaviour = true;
    host.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS)
        ->flush(host.plugin, &flushed.record, &host.discard.record);
    EXPECT_NEAR(engine.getParameterValue(index, false), a, 1e-5);
    EXPECT_TRUE(host.logged("host automating unknown parameter"));
}

// An on-screen key the editor pressed before a block, then the host's all-notes-off at the block's
// first frame: the key was pressed first, so it ends, and the block's end reads back what was set.
TEST(AM_CLAP_Params, TheEditorsEditsMadeBeforeABlockComeBeforeItsEvents) {
    TestHost host;
    host.ready();
    AM_CLAP_Plugin& plugin = pluginOf(host);
    Korvane_AudioMan& engine = engineIn(host);
    const std::int32_t key = engine.getParameter("VCC", "RNote"),
                       velocity = engine.getParameter("VCC", "RVel");
    const std::int32_t held = engine.getParameter("VCC", "KeyP");
    ASSERT_TRUE(key >= 0 && velocity >= 0 && held >= 0);
    const auto anyHeld = [&] {
        const auto size = static_cast<std::size_t>(engine.getParameterInfo(held, false)->maxValue);
        const auto* map = static_cast<const std::uint8_t*>(engine.getParameterValueComplex(held, false));
        return map != nullptr && std::any_of(map, map + size, [](std::uint8_t b) { return b != 0; });
    };
    for (int i = 0; i < 4; ++i)
        host.process(512);
    ASSERT_FALSE(anyHeld());

    ASSERT_TRUE(plugin.pushGuiMessage({key, 62.0f, true, 5}));
    ASSERT_TRUE(plugin.pushGuiMessage({velocity, 90.0f, true, 5}));
    InputEvents allOff;
    allOff.midi(0, 0xB0, 123, 0);
    host.process(512, &allOff);
    EXPECT_EQ(engine.getParameterValue(velocity, false), 90.0f);
    for (int i = 0; i < 4; ++i)
        host.process(512);
    EXPECT_FALSE(anyHeld()) << "the key sounds on after the all-notes-off that came after it";
}

// A host stream larger than any state the plug-in writes is refused once it passes the bound,
// without reading the rest; the same state with a few blank lines loads.
TEST(AM_CLAP_State, LoadRefusesAStateLargerThanAnyThisPlugInWritesWithoutReadingItAll) {
    TestHost host;
    host.create();
    Korvane_AudioMan& engine = engineIn(host);
    const AttackValues attack(engine);
    ASSERT_GE(attack.index, 0);
    const std::int32_t index = attack.index;
    const float current = attack.current;
    engine.setParameterValue(index, attack.saved, false);
    const std::string good(AM_HostStateCheck::withoutSeal(save(host)));
    const std::size_t secondLine = good.find('\n', good.find('\n') + 1) + 1;
    auto padded = [&](std::size_t blankLines) {
        return good.substr(0, secondLine) + std::string(blankLines, '\n') + good.substr(secondLine);
    };
    engine.setParameterValue(index, current, false);
    {
        Bytes big;
        big.data = padded(AM_HostStateCheck::kMaxStateBytes + (1u << 20));
        ktest::LogCapture log;
        EXPECT_FALSE(host.ext<clap_plugin_state_t>(CLAP_EXT_STATE)->load(host.plugin, &big.in));
        EXPECT_EQ(log.count("AM_CLAP_Plugin::stateLoad refused"), 1);
        EXPECT_LE(big.at, AM_HostStateCheck::kMaxStateBytes + 4096);
        EXPECT_EQ(engine.getParameterValue(index, false), current);
    }
    ASSERT_TRUE(load(host, padded(1000)));
    EXPECT_NEAR(engine.getParameterValue(index, false), attack.saved, attack.tolerance());
}

// A large state is held once while it loads: the buffer filled from the stream is the one the
// reader reads, so one block of the state's size is allocated, not a second working copy.
TEST(AM_CLAP_State, ALargeStateLoadsFromTheOneBufferReadFromTheStream) {
    TestHost host;
    host.create();
    Korvane_AudioMan& engine = engineIn(host);
    const AttackValues attack(engine);
    ASSERT_GE(attack.index, 0);
    engine.setParameterValue(attack.index, attack.saved, false);
    const std::string good(AM_HostStateCheck::withoutSeal(save(host)));
    engine.setParameterValue(attack.index, attack.current, false);
    const std::size_t secondLine = good.find('\n', good.find('\n') + 1) + 1;
    Bytes big;
    big.data = good.substr(0, secondLine) + std::string(std::size_t{8} << 20, '\n') + good.substr(secondLine);
    bool loaded = false;
    std::int64_t stateSizedBlocks = 0;
    {
        ktest::AllocationCounter counter(big.data.size());
        loaded = host.ext<clap_plugin_state_t>(CLAP_EXT_STATE)->load(host.plugin, &big.in);
        stateSizedBlocks = counter.largeCount();
    }
    ASSERT_TRUE(loaded);
    EXPECT_NEAR(engine.getParameterValue(attack.index, false), attack.saved, attack.tolerance());
    EXPECT_EQ(stateSizedBlocks, 1);
}
