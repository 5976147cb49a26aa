// The editors' logic that needs no display: the ".fxp" image byte for byte, the preset-name split,
// the key and modifier maps of both VST formats, the NKS property calls and key states, the CLAP
// GUI's refusals and its GUI ring against a host that never flushes, and the change flags that
// carry engine notifications to the editor's tick.
#include "ClapTestHost.h"
#include "Vst2Host.h"

#include "engineroot/Korvane_AudioMan.h"
#include "foundation/AM_AudioThread.h"
#include "params/ParameterInfo.h"
#include "plugin/AM_Base_View_Interface.h"
#include "plugin/AM_EditorChangeFlags.h"
#include "plugin/AM_FxpImage.h"
#include "plugin/clap/AM_CLAP_Plugin.h"
#include "plugin/clap/AM_CLAP_View_Interface.h"
#include "plugin/vst2/AM_VST2_Main.h"
#include "plugin/vst2/AM_VST_Edit.h"
#include "plugin/vst2/AM_VST_Editor.h"
#include "plugin/vst3/AM_VST3_ViewInterface.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Reads four bytes with the highest first: 0, 0, 1, 44 gives 256 + 44 = 300. The caller has to
// make sure that at + 3 is inside the vector. The casts come before the shifts because a byte of
// 0x80 or more, promoted to int, would shift into the sign bit.
std::uint32_t bigEndianAt(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
           static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

TEST(AM_FxpImage, HoldsTheStateBehindASixtyByteBigEndianHeader) {
    const std::string state = "#pgm=x\nabc";
    const std::vector<std::uint8_t> image =
        AM_Fxp::buildProgramImage(state.data(), state.size(), 0x54705134, 300, "");
    ASSERT_EQ(image.size(), state.size() + 60);
    // The size field leaves out the first eight bytes of the image. Ten bytes of state make an
    // image of 70 and a field of 62, which is the state plus 52. The id 0x54705134 appears as the
    // characters TpQ4, and 300 as 0, 0, 1, 44.
    std::vector<std::uint8_t> expected = {
        'C', 'c', 'n', 'K', 0, 0, 0, static_cast<std::uint8_t>(state.size() + 52),
        'F', 'P', 'C', 'h', 0, 0, 0, 1,
        'T', 'p', 'Q', '4', 0, 0, 0, 1,
        0,   0,   1,   44};
    expected.reserve(image.size());
    // The empty name passed above has to come out as this text. Ten characters are copied without
    // the terminator, and the resize to 56 then fills the rest of the 28-byte name field with
    // zeros.
    const char name[] = "initialize";
    expected.insert(expected.end(), name, name + 10);
    expected.resize(56, 0);
    expected.insert(expected.end(), {0, 0, 0, static_cast<std::uint8_t>(state.size())});
    expected.insert(expected.end(), state.begin(), state.end());
    EXPECT_EQ(image, expected);

    // A long name is cut to 27 bytes and keeps its terminator; no state gives no image.
    const auto named = AM_Fxp::buildProgramImage(state.data(), state.size(), 1, 0, std::string(40, 'n'));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&named[28]), 27), std::string(27, 'n'));
    // The name field runs from byte 28 to byte 55, so this is its last byte. The following check
    // shows that the size field does not depend on the name's length.
    EXPECT_EQ(named[55], 0);
    EXPECT_EQ(bigEndianAt(named, 4), state.size() + 52);
    EXPECT_TRUE(AM_Fxp::buildProgramImage(state.data(), 0, 1, 0, "").empty());
    // A null pointer gives an empty image even when the size claims five bytes.
    EXPECT_TRUE(AM_Fxp::buildProgramImage(nullptr, 5, 1, 0, "").empty());
}

TEST(AM_FxpImage, APresetFileNameSplitsAtItsLastDotWithThreeCharactersAfter) {
    struct Row {
        const char* text;
        bool split;
        const char* name;
        const char* extension;
    };
    // The last dot in "Lead.fxp.de" has only two characters after it, so the one before it splits
    // and the extension becomes ".fxp.de". "Abc.de" has no fitting dot and stays whole. The four
    // characters of "abcd" are refused, which is a different outcome from a name without
    // extension.
    const Row rows[] = {{"Init.fxp", true, "Init", ".fxp"},
                        {"Abc.de", true, "Abc.de", ""},
                        {"abcd", false, "", ""},
                        {"a.b.fxp", true, "a.b", ".fxp"},
                        {"Lead.fxp.de", true, "Lead", ".fxp.de"},
                        {"NoExtension", true, "NoExtension", ""}};
    for (const Row& r : rows) {
        // Fresh strings for each row keep an earlier result from passing for this one.
        std::string name, extension;
        EXPECT_EQ(AM_Fxp::splitPresetFileName(r.text, name, extension), r.split) << r.text;
        if (!r.split) continue;
        EXPECT_EQ(name, r.name) << r.text;
        EXPECT_EQ(extension, r.extension) << r.text;
    }
}

TEST(AM_Base_View_Interface, NormalizesIntoTheRangeAndGivesZeroWithoutOne) {
    ParameterInfo flat("Flat", "Flat", AM_ParamKind::kFloat, 5.0f, 5.0f, 5.0f, "");
    ParameterInfo wide("Wide", "Wide", AM_ParamKind::kFloat, -100.0f, 100.0f, 0.0f, "");
    // A range without width would mean 0 divided by 0, so the answer is fixed at zero.
    EXPECT_EQ(AM_Base_View_Interface::normalize(flat, 5.0f), 0.0); // not the plain minimum
    // 0 lies 100 above the minimum in a range 200 wide, hence 0.5. The next two values lie outside
    // the range and are held at its ends.
    EXPECT_EQ(AM_Base_View_Interface::normalize(wide, 0.0f), 0.5);
    EXPECT_EQ(AM_Base_View_Interface::normalize(wide, 400.0f), 1.0);
    EXPECT_EQ(AM_Base_View_Interface::normalize(wide, -400.0f), 0.0);
}

TEST(AM_VST_Editor, KeyMapPassesCharactersAboveTheTableAndDropsPlainLetters) {
    struct Row {
        int character, virtualKey, key;
    };
    // Each row gives the character, the virtual key and the expected result, where 0 means the key
    // is not taken. Codes 12 and 13 map to 30 and 29, so a simple offset would swap them. A
    // character passes with virtual key 60 but is dropped with 57 or 0.
    const Row rows[] = {{0, 40, 'g'}, {0, 41, 'c'},   {0, 44, 'h'}, {0, 22, 8},  {0, 4, 13},
                        {0, 6, 27},   {0, 11, 28},    {0, 12, 30},  {0, 13, 29}, {0, 14, 31},
                        {'a', 0, 0},  {'x', 60, 'x'}, {'q', 57, 0}, {0, 7, 0}};
    for (const Row& r : rows)
        EXPECT_EQ(AM_VST_Editor::mapKey(r.character, r.virtualKey), r.key) << r.virtualKey;
}

// Fault mended: a bit is set when its key is held (not when it is not), so a plain key is no
// Alt shortcut.
TEST(AM_VST3_ViewInterface, KeysAndHeldModifiersMapToTheGuis) {
    struct Key {
        int code, key;
    };
    // Codes 128 and 129 become '0' and '1', the distance from 128 added to '0'. This map cannot be
    // shared with the VST2 one: code 7 gives 32 here and 0 there, and code 22 gives 0 here and 8
    // there.
    for (const Key k : {Key{129, '1'}, Key{128, '0'}, Key{40, 'g'}, Key{44, 'h'}, Key{7, 32}, Key{4, 13},
                        Key{6, 27}, Key{11, 28}, Key{14, 31}, Key{0, 0}, Key{22, 0}})
        EXPECT_EQ(AM_VST3_ViewInterface::mapKey(k.code), k.key) << k.code;
    using namespace Steinberg;
    struct Mods {
        int vst3;
        std::uint32_t gui;
    };
    // Control and command both set bit 4. Held modifiers are combined, so shift and alternate give
    // 1 + 8 = 9.
    for (const Mods m : {Mods{0, 0u}, Mods{kShiftKey, 1u}, Mods{kControlKey, 4u}, Mods{kCommandKey, 4u},
                         Mods{kAlternateKey, 8u}, Mods{kShiftKey | kAlternateKey, 9u}})
        EXPECT_EQ(AM_VST3_ViewInterface::mapModifiers(m.vst3), m.gui) << m.vst3;
}

// The NKS hosts' property calls and key states, through the effect record.
struct NksHost {
    // The hook is set before create, so questions the plug-in asks while it is being created are
    // already answered. The hook captures this, so the object must stay where it was built.
    NksHost() {
        host.setEntry(&VSTPluginMain);
        host.setAnswerHook(
            [this](VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float, VstIntPtr& result) {
                if (opcode == audioMasterCanDo && ptr &&
                    std::strcmp(static_cast<const char*>(ptr), "NIMKPIVendorSpecificCallbacks") == 0) {
                    // The answer is taken from nks at the time of the call, so a test can change
                    // the host's mind after creation.
                    result = nks ? 1 : -1;
                    return true;
                }
                if (opcode != audioMasterVendorSpecific) return false;
                const auto* bytes = static_cast<const std::uint8_t*>(ptr);
                // The index, the size and the first two bytes are copied, so the record does not
                // depend on the sender's buffer. A vendor call therefore has to carry at least two
                // bytes.
                sent.push_back({index, static_cast<int>(value), bytes[0], bytes[1]});
                result = 1;
                return true;
            });
        std::string error;
        // An ASSERT cannot be used in a constructor because it returns from the function, so a
        // failed creation is reported here and the test goes on.
        EXPECT_TRUE(host.create(error)) << error;
        plugin = dynamic_cast<AM_VST_Edit*>(AudioEffect::of(host.effect()));
    }
    VstIntPtr vendor(VstInt32 request, VstInt32 property, VstIntPtr value, void* ptr) {
        // The request goes in the upper 16 bits of the index and the property in the lower 16, so
        // a property must stay below 65536.
        return host.dispatch(effVendorSpecific, request << 16 | property, value, ptr);
    }
    struct Sent {
        VstInt32 index;
        int size;
        std::uint8_t a, b;
    };
    khost::Vst2Host host{"korvane tests"};
    AM_VST_Edit* plugin = nullptr;
    bool nks = true;
    std::vector<Sent> sent;
};

TEST(AM_VST_Edit, AnswersTheNksPropertiesAtTheirSizes) {
    NksHost n;
    char canDo[] = "NKSCallbacks";
    EXPECT_EQ(n.host.dispatch(effCanDo, 0, 0, canDo), 1);
    struct Row {
        VstInt32 property;
        std::int64_t value;
        std::int64_t size;
        std::uint8_t settable;
    };
    for (const Row r : {Row{12, 3, 4, 0}, Row{13, 0, 4, 1}, Row{28, 1, 1, 0}, Row{32, 1, 8, 1}}) {
        std::uint8_t out[16];
        // The filler makes an overrun visible: after a property of four bytes, out[4] must still
        // be 0xAA.
        std::memset(out, 0xAA, sizeof out);
        ASSERT_EQ(n.vendor(AM_VST_Edit::kNksGet, r.property, 0, out), 1) << r.property;
        std::int64_t got = 0;
        // Only the property's own bytes are copied into a zeroed 64-bit number, which gives the
        // value on a little-endian machine.
        std::memcpy(&got, out, static_cast<std::size_t>(r.size));
        EXPECT_EQ(got, r.value) << r.property;
        EXPECT_EQ(out[r.size], 0xAA) << r.property; // nothing past its size
        std::memset(out, 0, sizeof out);
        ASSERT_EQ(n.vendor(AM_VST_Edit::kNksInfo, r.property, 0, out), 1);
        std::int64_t size = 0;
        // The information record starts with the size in eight bytes, followed by the settable
        // flag at byte 8.
        std::memcpy(&size, out, sizeof size);
        EXPECT_EQ(size, r.size) << r.property;
        EXPECT_EQ(out[8], r.settable) << r.property;
    }
    std::uint8_t out[16] = {};
    EXPECT_EQ(n.vendor(AM_VST_Edit::kNksGet, 99, 0, out), 0);
    EXPECT_EQ(n.vendor(AM_VST_Edit::kNksGet, 12, 0, nullptr), 0);
    std::int32_t mode = 2;
    EXPECT_EQ(n.vendor(AM_VST_Edit::kNksSet, 13, 4, &mode), 1);
    // The size has to match exactly: property 13 takes four bytes and refuses three, and property
    // 32 takes eight and refuses four. Property 34 carries no data, so a null pointer with size 0
    // is accepted there.
    EXPECT_EQ(n.vendor(AM_VST_Edit::kNksSet, 13, 3, &mode), 0);
    EXPECT_EQ(n.vendor(AM_VST_Edit::kNksSet, 13, 4, nullptr), 0);
    std::int64_t version = 2;
    EXPECT_EQ(n.vendor(AM_VST_Edit::kNksSet, 32, 8, &version), 1);
    EXPECT_EQ(n.vendor(AM_VST_Edit::kNksSet, 32, 4, &version), 0);
    EXPECT_EQ(n.vendor(AM_VST_Edit::kNksSet, 34, 0, nullptr), 1);
    EXPECT_EQ(n.vendor(0x1234, 12, 0, out), 0);
}

TEST(AM_VST_Edit, KeyStatesAndLevelsGoOnlyToNksHosts) {
    NksHost n;
    std::uint8_t keys[16] = {};
    // The states are one bit per key for 128 keys. Key 60 is bit 4 of byte 7, as 60 / 8 = 7 and 60
    // % 8 = 4.
    keys[60 / 8] = static_cast<std::uint8_t>(1u << (60 % 8));
    n.plugin->sendKeyStates(keys);
    keys[60 / 8] = 0;
    n.plugin->sendKeyStates(keys);
    // Only changes are sent, so two rounds over 128 keys make two calls: key 60 with 127 when it
    // goes down and with 0 when it is released.
    ASSERT_EQ(n.sent.size(), 2u);
    EXPECT_EQ(n.sent[0].index, AM_VST_Edit::kNksHostBase + 19);
    EXPECT_EQ(n.sent[0].size, 2);
    EXPECT_EQ(n.sent[0].a, 60);
    EXPECT_EQ(n.sent[0].b, 127);
    EXPECT_EQ(n.sent[1].a, 60);
    EXPECT_EQ(n.sent[1].b, 0);
    n.sent.clear();
    n.plugin->sendKeyLevels(100);
    // Unlike the states, the levels are sent for all 128 keys, one call each, with the key number
    // in the first byte.
    ASSERT_EQ(n.sent.size(), 128u);
    EXPECT_EQ(n.sent[5].index, AM_VST_Edit::kNksHostBase + 20);
    EXPECT_EQ(n.sent[5].a, 5);
    EXPECT_EQ(n.sent[5].b, 15);

    n.sent.clear();
    n.nks = false;
    // Key 0 changes here, so there would be something to send. The silence below comes from the
    // host's refusal and not from unchanged keys.
    keys[0] = 1;
    n.plugin->sendKeyStates(keys);
    n.plugin->sendKeyLevels(50);
    EXPECT_TRUE(n.sent.empty());
}

// The engine's notifications reach an NKS host: key levels (kind 4) at once; the controller
// assignments (kind 5) of this product's empty layout fail their validation and send nothing.
TEST(AM_VST_Edit, EngineNotificationsBecomeVendorCallsAndAnEmptyLayoutSendsNothing) {
    ktest::LogCapture log;
    NksHost n;
    Korvane_AudioMan& engine = *n.plugin->getEngine();
    engine.callHostCallback(4, 100);
    ASSERT_EQ(n.sent.size(), 128u);
    EXPECT_EQ(n.sent[127].b, 15);
    // Without this the 128 level calls would still be in the list and the next check could not
    // tell what kind 5 sent.
    n.sent.clear();
    engine.callHostCallback(5, 0);
    EXPECT_TRUE(n.sent.empty());
    EXPECT_TRUE(n.plugin->controllerAssignmentBlock().empty());
    EXPECT_TRUE(log.contains("no pages!"));
}

// The host must have created its plug-in before this is called, and the reference is good only as
// long as that plug-in lives.
AM_CLAP_Plugin& clapOf(const ctest::TestHost& host) {
    return *static_cast<AM_CLAP_Plugin*>(AM_CLAP_PluginBase::from(host.plugin));
}

TEST(AM_CLAP_Gui, RefusesOtherWindowKindsAndAnswersTheDefaultSizeBeforeCreate) {
    ctest::TestHost host;
    host.create();
    const auto* gui = host.ext<clap_plugin_gui_t>(CLAP_EXT_GUI);
    ASSERT_NE(gui, nullptr);
    // Embedding in an X11 window is the one accepted combination. The loop below refuses floating
    // windows for each kind, X11 among them.
    EXPECT_TRUE(gui->is_api_supported(host.plugin, CLAP_WINDOW_API_X11, false));
    for (const char* api :
         {CLAP_WINDOW_API_X11, CLAP_WINDOW_API_WIN32, CLAP_WINDOW_API_COCOA, CLAP_WINDOW_API_WAYLAND})
        EXPECT_FALSE(gui->is_api_supported(host.plugin, api, true)) << api;
    EXPECT_FALSE(gui->is_api_supported(host.plugin, CLAP_WINDOW_API_WIN32, false));
    // The name is compared with its case: the CLAP constant is the lower-case "x11".
    EXPECT_FALSE(gui->is_api_supported(host.plugin, "X11", false));
    EXPECT_FALSE(gui->is_api_supported(host.plugin, nullptr, false));
    EXPECT_FALSE(gui->create(host.plugin, CLAP_WINDOW_API_WIN32, false));
    const char* api = nullptr;
    bool floating = true;
    EXPECT_FALSE(gui->get_preferred_api(host.plugin, &api, &floating));
    std::uint32_t w = 0, h = 0;
    ASSERT_TRUE(gui->get_size(host.plugin, &w, &h));
    EXPECT_EQ(w, 1220u);
    EXPECT_EQ(h, 720u);
    EXPECT_FALSE(gui->set_size(host.plugin, 300, 200)); // no window to size
    // The window has a fixed size, so the host is told not to offer resizing.
    EXPECT_FALSE(gui->can_resize(host.plugin));
    EXPECT_TRUE(gui->set_scale(host.plugin, 2.0));
}

TEST(AM_CLAP_View_Interface, AFullGuiRingAsksTheHostToFlushAHundredTimesThenDropsTheEdit) {
    ktest::LogCapture log;
    ctest::TestHost host;
    host.create();
    AM_CLAP_View_Interface vi(clapOf(host));
    const AM_CLAP_Plugin::GuiMessage edit{0, 1.0f, true, 5};
    int sent = 0;
    // The limit of 1000 ends the loop if the ring were ever to accept everything. The send that is
    // refused does not count in sent.
    while (sent < 1000 && vi.sendToAudio(edit))
        ++sent;
    // One slot stays free, so a full ring holds one message fewer than it has slots.
    EXPECT_EQ(sent, static_cast<int>(AM_CLAP_Plugin::kGuiRingSlots) - 1);
    // One flush request per message, then the hundred tries of the one that did not fit.
    EXPECT_EQ(host.flushRequests, sent + AM_CLAP_View_Interface::kFlushAttempts);
    EXPECT_TRUE(log.contains("Host didn't react to our request to flush the parameters. Parameter changes "
                             "via GUI will be dropped."));
    // Once the host flushes, the ring takes edits again.
    host.flushParams();
    // The dropped edit must not leave the view refusing for good: flushing empties the ring and
    // makes room again.
    EXPECT_TRUE(vi.sendToAudio(edit));
}

TEST(AM_CLAP_View_Interface, AModuleStateSetFromTheEditorAsksTheHostToRescanValues) {
    ctest::TestHost host;
    host.create();
    AM_CLAP_View_Interface vi(clapOf(host));
    const std::vector<char> state = vi.getStateInfo("");
    // An empty state would make the rescan check below meaningless, so the test stops here.
    ASSERT_FALSE(state.empty());
    const int before = host.rescans;
    vi.setStateInfo(state.data(), static_cast<std::uint32_t>(state.size()), "");
    // The count is compared with the one taken just before, so rescans requested during creation
    // do not matter. Exactly one more is expected for the whole state, not one per parameter.
    EXPECT_EQ(host.rescans, before + 1);
}

TEST(AM_CLAP_View_Interface, AGestureEndWaitsForTheTickAfterItsValues) {
    ctest::TestHost host;
    host.create();
    AM_CLAP_View_Interface vi(clapOf(host));
    const std::int32_t atk = clapOf(host).getEngine()->getParameter("ENV1", "Atk");
    // A negative index would mean that the parameter was not found, and the calls below need a
    // real one.
    ASSERT_GE(atk, 0);
    vi.touchParameter(atk, true);
    const float v = 42.0f;
    vi.view_setParameter(atk, &v);
    vi.touchParameter(atk, false);
    // The value waits for the tick. An end sent at once would overtake it and reach the host
    // before the value it belongs to, so the end is held back too.
    EXPECT_EQ(vi.pendingValueCount(), 1u);
    EXPECT_EQ(vi.pendingGestureEndCount(), 1u);
    // Stands in for the editor's tick and empties both queues. The flush after it carries the
    // events on to the host.
    vi.flushGestures();
    EXPECT_EQ(vi.pendingValueCount(), 0u);
    EXPECT_EQ(vi.pendingGestureEndCount(), 0u);
    ctest::OutputEvents out;
    host.flushParams(&out);
    // Begin, value, end, in that order.
    std::vector<std::uint16_t> kinds;
    for (const auto& e : out.events)
        if (e.header.type == CLAP_EVENT_PARAM_GESTURE_BEGIN || e.header.type == CLAP_EVENT_PARAM_VALUE ||
            e.header.type == CLAP_EVENT_PARAM_GESTURE_END)
            kinds.push_back(e.header.type);
    // Other event types are filtered out above, so the comparison is about these three, their
    // order and their number.
    EXPECT_EQ(kinds, (std::vector<std::uint16_t>{CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_VALUE,
                                                 CLAP_EVENT_PARAM_GESTURE_END}));
}

// Engine notifications come on the audio thread while the editor's tick takes them on the GUI
// thread: every mark is taken exactly once, with no lock on either side.
TEST(AM_EditorChangeFlagsThreads, MarksFromTheAudioThreadAreTakenOnTheGuiThread) {
    AM_EditorChangeFlags flags;
    // The flags get their size before the second thread starts, so the two threads share only
    // marking and taking.
    flags.resize(64);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int round = 0; round < 2000; ++round)
            flags.mark(round % 64);
        // Set after the last mark. The loop on the other thread may see it and stop while the
        // newest marks are still waiting, so one more take follows after the join.
        done.store(true);
    });
    // The counts are touched by this thread alone and need no lock. 2000 rounds over 64 flags mark
    // each at least 31 times, but how often a mark is taken depends on timing, so only one is
    // required below.
    std::vector<int> taken(64, 0);
    while (!done.load())
        flags.take([&](std::int32_t i) { ++taken[static_cast<std::size_t>(i)]; });
    audio.join();
    flags.take([&](std::int32_t i) { ++taken[static_cast<std::size_t>(i)]; });
    for (int n : taken)
        EXPECT_GE(n, 1);
    // The return value is the number of flags taken. Everything was emptied just before, so a
    // second take finds nothing.
    EXPECT_EQ(flags.take([](std::int32_t) {}), 0);
    // With 64 flags the last index is 63, so this is the first one past the end.
    flags.mark(64); // out of range: ignored
    flags.mark(-1);
    EXPECT_EQ(flags.take([](std::int32_t) {}), 0);
}

// The engine reports a changed parameter from the audio thread (as a module does while it renders)
// while the GUI thread runs the editor's tick: the change reaches the editor's flags, nothing else.
TEST(AM_EditorChangeFlagsThreads, ClapEngineNotificationsFromTheAudioThreadReachTheEditorFlags) {
    ctest::TestHost host;
    host.ready();
    AM_CLAP_Plugin& plugin = clapOf(host);
    Korvane_AudioMan& engine = *plugin.getEngine();
    const std::int32_t atk = engine.getParameter("ENV1", "Atk");
    std::atomic<bool> done{false};
    std::thread audio([&] {
        // Both objects live until the thread's function ends, so all 500 notifications are made in
        // the audio role.
        ctest::AsRole role(ctest::Role::kAudio);
        AM_AudioThread::Scope scope;
        for (int i = 0; i < 500; ++i)
            engine.callHostCallback(1, atk);
        done.store(true);
    });
    // Only the GUI thread reads and writes this, so unlike done it need not be atomic. The
    // comparison binds tighter than the assignment, so once set it stays set through later takes.
    bool seen = false;
    while (!done.load())
        plugin.editorChanges().take([&](std::int32_t i) { seen |= i == atk; });
    audio.join();
    // Taken after the join to catch a notification that came between the loop's last take and the
    // end of the audio thread.
    plugin.editorChanges().take([&](std::int32_t i) { seen |= i == atk; });
    EXPECT_TRUE(seen);
}

} // namespace
