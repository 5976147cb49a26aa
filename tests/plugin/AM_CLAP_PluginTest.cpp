// The CLAP plug-in through its CLAP record: extensions, ports, the checked life cycle, process
// with the host's events, what goes back to the host, the engine's messages and the audio
// thread's rules.
#include "plugin/clap/AM_CLAP_Plugin.h"
#include "ClapTestHost.h"
#include "engine/AM_CircuitContext.h"
#include "engine/AM_NoteCounter.h"
#include "engineroot/Korvane_AudioMan.h"
#include "params/ParameterInfo.h"
#include "support/AllocationCounter.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using ctest::InputEvents;
using ctest::OutputEvents;
using ctest::TestHost;

namespace {

// Runs the plug-in through the C record a host holds and checks the effect in three places: the
// engine behind it, the captured log, and the calls and events that came back to TestHost. The
// helpers lead from the record to the plug-in object and on to its engine, so a test can send an
// event from outside and read the result inside. Tests of ordinary processing start from ready(),
// those of the life cycle take create, activate and startProcessing one by one. AsRole sets which
// thread the host claims to be on, which decides whether a message is handled at once or has to
// wait.
AM_CLAP_Plugin& instanceOf(const TestHost& host) {
    return *static_cast<AM_CLAP_Plugin*>(AM_CLAP_PluginBase::from(host.plugin));
}

// Dereferences the engine pointer without a check, so call it only once the host has created its
// instance.
Korvane_AudioMan& engineOf(const TestHost& host) {
    return *instanceOf(host).getEngine();
}

// Returns -1 when the engine has no counter, so that a test expecting 0 held notes cannot pass by
// accident.
int pressed(const TestHost& host, int channel, int key) {
    const AM_NoteCounter* counter = engineOf(host).getNoteCounter();
    if (counter == nullptr) return -1;
    // Note-ons not yet matched by a note-off.
    return counter->channels[channel].pressed[key] - counter->channels[channel].pendingEnd[key];
}

// The first automatable published float parameter that is no meter.
std::int32_t automatableIndex(Korvane_AudioMan& engine) {
    // The published index must lead back to the same internal index, because tests compare the
    // param_id of outgoing events with it. Returns -1 if nothing fits, which callers have to
    // assert against.
    for (std::int32_t i = 0; i < engine.getNumParameters(false); ++i) {
        const ParameterInfo* info = engine.getParameterInfo(i, false);
        if (info != nullptr && (info->flags & AM_ParamFlag::kAutomatable) &&
            info->kind() == AM_ParamKind::kFloat && engine.getPublishedIndex(i) >= 0 &&
            engine.getInternalIndex(engine.getPublishedIndex(i)) == i && info->maxValue > info->minValue)
            return i;
    }
    return -1;
}

} // namespace

TEST(AM_CLAP_Plugin, OffersTheExtensionsOfItsTable) {
    TestHost host;
    ASSERT_NE(host.create(), nullptr);
    for (const char* id :
         {CLAP_EXT_STATE, CLAP_EXT_PRESET_LOAD, CLAP_EXT_RENDER, CLAP_EXT_LATENCY, CLAP_EXT_AUDIO_PORTS,
          CLAP_EXT_PARAMS, CLAP_EXT_QUICK_CONTROLS, CLAP_EXT_NOTE_PORTS, CLAP_EXT_THREAD_POOL,
          CLAP_EXT_TIMER_SUPPORT, CLAP_EXT_POSIX_FD_SUPPORT, CLAP_EXT_GUI})
        EXPECT_NE(host.plugin->get_extension(host.plugin, id), nullptr) << id;
    // The refused ones and voice info (only other products) answer none.
    for (const char* id : {CLAP_EXT_VOICE_INFO, "clap.state-context.draft/1", "clap.track-info",
                           "clap.audio-ports-config", "clap.note-name", "clap.tail", "clap.unknown"})
        EXPECT_EQ(host.plugin->get_extension(host.plugin, id), nullptr) << id;
    const auto* render = host.ext<clap_plugin_render_t>(CLAP_EXT_RENDER);
    EXPECT_FALSE(render->has_hard_realtime_requirement(host.plugin));
    // Offline shows up in the engine as mode 1 and real time as 0. The value 2 is neither and must
    // be refused.
    EXPECT_TRUE(render->set(host.plugin, CLAP_RENDER_OFFLINE));
    EXPECT_EQ(engineOf(host).getRenderMode(), 1);
    EXPECT_TRUE(render->set(host.plugin, CLAP_RENDER_REALTIME));
    EXPECT_EQ(engineOf(host).getRenderMode(), 0);
    EXPECT_FALSE(render->set(host.plugin, 2));
    EXPECT_EQ(host.ext<clap_plugin_latency_t>(CLAP_EXT_LATENCY)->get(host.plugin), 16u);
}

// Start-up lines are for the log file: no alerts about effects that exist, no foreign system name.
TEST(AM_CLAP_Plugin, StartsWithoutFalseAlertsOrAForeignPlatformName) {
    // Has to exist before the host does, since the lines under test are written while the instance
    // is being created.
    ktest::LogCapture log;
    TestHost host;
    ASSERT_NE(host.create(), nullptr);
    EXPECT_FALSE(log.contains("can not find")) << log.joined();
    EXPECT_FALSE(log.contains("Win64"));
#if defined(__linux__) && defined(__x86_64__)
    EXPECT_TRUE(log.contains("Linux64\n"));
#endif
}

// Hosts built on CLAP 1.2 ask for the final ids of the preset-load and quick-controls drafts.
TEST(AM_CLAP_Plugin, AnswersTheFinalPresetLoadAndRemoteControlsIds) {
    ktest::TempDir dir;
    TestHost host;
    ASSERT_NE(host.create(), nullptr);
    const auto* load = host.ext<clap_plugin_preset_load_final_t>(CLAP_EXT_PRESET_LOAD_FINAL);
    const auto* remote = host.ext<clap_plugin_remote_controls_t>(CLAP_EXT_REMOTE_CONTROLS);
    ASSERT_NE(load, nullptr);
    ASSERT_NE(remote, nullptr);
    // With no pages, even index 0 is out of range, so get must fail.
    EXPECT_EQ(remote->count(host.plugin), 0u);
    clap_remote_controls_page_t page{};
    EXPECT_FALSE(remote->get(host.plugin, 0, &page));

    Korvane_AudioMan& engine = engineOf(host);
    const std::int32_t transpose = engine.getParameter("VCC", "Trsp");
    ASSERT_GE(transpose, 0);
    // The state is saved with the transpose at 7 and the live value then moved to 1. A successful
    // load therefore shows as 7, and a refused one that still touched the engine would show as
    // something other than 1.
    engine.setParameterValue(transpose, 7.0f, false);
    std::int32_t length = 0;
    const char* text = engine.getStateInfo(&length, 0, nullptr);
    const std::filesystem::path preset = dir.path() / "seven.vkp";
    // Binary mode and the explicit length write exactly the bytes the engine reported, without
    // newline translation and without relying on a terminator.
    std::ofstream(preset, std::ios::binary).write(text, length);
    engine.setParameterValue(transpose, 1.0f, false);

    // Three requests that must be refused: a location inside the plug-in, a load key naming an
    // entry within a file, and a file location without a path.
    EXPECT_FALSE(load->from_location(host.plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, nullptr));
    EXPECT_FALSE(
        load->from_location(host.plugin, CLAP_PRESET_DISCOVERY_LOCATION_FILE, preset.c_str(), "inner"));
    EXPECT_FALSE(load->from_location(host.plugin, CLAP_PRESET_DISCOVERY_LOCATION_FILE, nullptr, nullptr));
    EXPECT_FLOAT_EQ(engine.getParameterValue(transpose, false), 1.0f);
    EXPECT_TRUE(
        load->from_location(host.plugin, CLAP_PRESET_DISCOVERY_LOCATION_FILE, preset.c_str(), nullptr));
    EXPECT_FLOAT_EQ(engine.getParameterValue(transpose, false), 7.0f);
}

TEST(AM_CLAP_Plugin, PortsAreOneStereoOutputAndOneNoteInput) {
    TestHost host;
    host.create();
    const auto* audio = host.ext<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    EXPECT_EQ(audio->count(host.plugin, true), 0u);
    ASSERT_EQ(audio->count(host.plugin, false), 1u);
    clap_audio_port_info_t info;
    // Filled with a pattern so that a field the plug-in forgets to set does not read as a
    // plausible 0; the id, for one, is expected to be 0.
    std::memset(&info, 0x5A, sizeof info);
    ASSERT_TRUE(audio->get(host.plugin, 0, false, &info));
    EXPECT_EQ(info.id, 0u);
    EXPECT_STREQ(info.name, "Main Output");
    EXPECT_EQ(info.flags, CLAP_AUDIO_PORT_IS_MAIN);
    EXPECT_EQ(info.channel_count, 2u);
    EXPECT_STREQ(info.port_type, "stereo");
    // There is no input port to share a buffer with, so the output names no in-place partner.
    EXPECT_EQ(info.in_place_pair, CLAP_INVALID_ID);
    EXPECT_FALSE(audio->get(host.plugin, 1, false, &info));
    EXPECT_FALSE(audio->get(host.plugin, 0, true, &info));

    const auto* notes = host.ext<clap_plugin_note_ports_t>(CLAP_EXT_NOTE_PORTS);
    EXPECT_EQ(notes->count(host.plugin, true), 1u);
    EXPECT_EQ(notes->count(host.plugin, false), 0u);
    clap_note_port_info_t n;
    ASSERT_TRUE(notes->get(host.plugin, 0, true, &n));
    EXPECT_EQ(n.id, 0u);
    // Dialects are bits in CLAP: 3 is CLAP notes (1) plus MIDI (2), and the preferred 1 is CLAP
    // notes.
    EXPECT_EQ(n.supported_dialects, 3u);
    EXPECT_EQ(n.preferred_dialect, 1u);
    EXPECT_STREQ(n.name, "MIDI Input");
    EXPECT_FALSE(notes->get(host.plugin, 0, false, &n));
    EXPECT_FALSE(notes->get(host.plugin, 1, true, &n));
}

TEST(AM_CLAP_Plugin, TheBaseRefusesCallsOutOfOrderOrOnTheWrongThread) {
    TestHost host;
    host.expectMisbehaviour = true;
    ASSERT_NE(host.create(), nullptr);
    const clap_plugin_t* p = host.plugin;
    // The calls run in turn on one instance that is initialised but not active. Each must be
    // refused, so none changes the state that the next one starts from.
    const struct {
        const char* what;
        std::function<bool()> call; // true: the call was accepted
    } cases[] = {
        {"init twice", [&] { return p->init(p); }},
        {"process before activate", [&] { return host.process(64) != CLAP_PROCESS_ERROR; }},
        {"start before activate",
         [&] {
             ctest::AsRole a(ctest::Role::kAudio);
             return p->start_processing(p);
         }},
        {"deactivate before activate",
         [&] {
             // deactivate returns nothing, so acceptance is read from the host's counter: no
             // complaint means the call was taken. This works only because the loop sets the
             // counter to 0 before each case.
             p->deactivate(p);
             return host.misbehaviour == 0;
         }},
        {"activate at rate 0", [&] { return p->activate(p, 0.0, 1, 512); }},
        {"activate at 1 Hz", [&] { return p->activate(p, 1.0, 1, 512); }},
        {"activate at 100 Hz", [&] { return p->activate(p, 100.0, 1, 512); }},
        {"activate at 1 MHz", [&] { return p->activate(p, 1e6, 1, 512); }},
        {"activate with min above max", [&] { return p->activate(p, 48000.0, 512, 64); }},
        {"activate on the audio thread",
         [&] {
             // The role lasts until the end of the lambda, so the cases that follow run as the
             // main thread again.
             ctest::AsRole a(ctest::Role::kAudio);
             return p->activate(p, 48000.0, 1, 512);
         }},
    };
    for (const auto& c : cases) {
        host.misbehaviour = 0;
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_GT(host.misbehaviour, 0) << c.what;
    }
    EXPECT_TRUE(host.logged("sample rate: 0.0"));
    EXPECT_TRUE(host.logged("sample rate: 100.0"));
    EXPECT_TRUE(host.logged("min 512 max 64"));
    EXPECT_TRUE(host.logged("thread-error: this code must be running on the main thread"));

    ASSERT_TRUE(host.activate());
    host.misbehaviour = 0;
    EXPECT_FALSE(p->activate(p, 48000.0, 1, 512)) << "double activate";
    EXPECT_EQ(host.process(64), CLAP_PROCESS_ERROR) << "process before start";
    {
        // The host's thread check is a hint: an offline render may start on any thread.
        ctest::AsRole other(ctest::Role::kMain);
        // Unlike the cases above, this call is reported to the host and still succeeds; refusing
        // it would break hosts that render offline from their main thread.
        EXPECT_TRUE(p->start_processing(p)) << "start on a thread the host calls main";
        p->stop_processing(p);
    }
    EXPECT_EQ(host.misbehaviour, 2);
    EXPECT_TRUE(host.logged("is not on an audio thread"));
    ASSERT_TRUE(host.startProcessing());
    EXPECT_EQ(host.process(64), CLAP_PROCESS_CONTINUE);
}

TEST(AM_CLAP_Plugin, TheLowestAndHighestRatesTheEngineRunsAreTaken) {
    // 1000 and 768000 are the limits themselves. The odd rate between them shows, by exact
    // comparison, that the engine receives the fraction and not a rounded rate.
    for (const double rate : {1000.0, 1234.5678, 768000.0}) {
        SCOPED_TRACE(rate);
        TestHost host;
        ASSERT_NE(host.create(), nullptr);
        ASSERT_TRUE(host.activate(rate));
        ASSERT_TRUE(host.startProcessing());
        EXPECT_EQ(engineOf(host).getCircuitContext()->sampleRateDouble, rate);
        InputEvents in;
        in.note(CLAP_EVENT_NOTE_ON, 0, 0, 60, 0.9);
        ASSERT_EQ(host.process(512, &in), CLAP_PROCESS_CONTINUE);
        for (int b = 0; b < 8; ++b)
            host.process(512);
        // Looks at the last block only. The bound of 4.0 is no level test; it catches filters or
        // oscillators that run away at extreme rates.
        for (std::size_t i = 0; i < 512; ++i)
            ASSERT_TRUE(std::isfinite(host.left[i]) && std::fabs(host.left[i]) < 4.0f) << i;
    }
}

TEST(AM_CLAP_Plugin, WhatCannotBeARateIsRefusedAndNothingChanges) {
    TestHost host;
    host.expectMisbehaviour = true;
    ASSERT_NE(host.create(), nullptr);
    ASSERT_TRUE(host.activate(48000.0));
    host.plugin->deactivate(host.plugin);
    // The record was called directly, past TestHost, so the host's own flag has to be brought into
    // line by hand before activate is used again.
    host.active = false;
    // 999 and 768001 lie just outside the accepted range. NaN needs its own case because every
    // ordered comparison with it is false, so a test for too low or too high alone would let it
    // through.
    const double refused[] = {0.0, -44100.0, std::nan(""), INFINITY, 999.0, 768001.0, 1e12};
    for (const double rate : refused) {
        EXPECT_FALSE(host.activate(rate)) << rate;
        EXPECT_EQ(engineOf(host).getCircuitContext()->sampleRateDouble, 48000.0) << rate;
    }
    // One complaint for each refused rate, seven in total; the successful calls before and after
    // add none.
    EXPECT_EQ(host.misbehaviour, static_cast<int>(std::size(refused)));
    EXPECT_TRUE(host.activate(1000.0));
}

TEST(AM_CLAP_Plugin, NoteEventsReachTheEngineAsTheHostMeantThem) {
    TestHost host;
    host.ready();
    InputEvents in;
    // CLAP and MIDI differ here: a CLAP note-on stays a note-on at velocity 0.0, while a MIDI
    // note-on of velocity 0 is a release. The second block relies on the MIDI rule.
    in.note(CLAP_EVENT_NOTE_ON, 0, 0, 60, 0.0); // velocity 0.0 is a note-on of velocity 1
    in.midi(10, 0x91, 62, 100);                 // MIDI note-on
    in.note(CLAP_EVENT_NOTE_ON, 20, 2, 64, 1.0);
    // A second held key on channel 2, so that the wildcard release cannot pass by ending only the
    // first key it finds.
    in.note(CLAP_EVENT_NOTE_ON, 30, 2, 65, 1.0);
    ASSERT_EQ(host.process(256, &in), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(pressed(host, 0, 60), 1);
    EXPECT_EQ(pressed(host, 1, 62), 1);
    EXPECT_EQ(pressed(host, 2, 64), 1);

    InputEvents off;
    off.midi(5, 0x91, 62, 0);                      // MIDI note-on of velocity 0 ends the note
    off.note(CLAP_EVENT_NOTE_OFF, 6, 2, -1, 0.0);  // wildcard key: every held key of channel 2
    off.note(CLAP_EVENT_NOTE_OFF, 7, -1, 60, 0.0); // wildcard channel
    ASSERT_EQ(host.process(256, &off), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(pressed(host, 1, 62), 0);
    EXPECT_EQ(pressed(host, 2, 64), 0);
    EXPECT_EQ(pressed(host, 2, 65), 0);
    EXPECT_EQ(pressed(host, 0, 60), 0);
}

TEST(AM_CLAP_Plugin, EventsOfShortBlocksAndBackwardTimesAreStillApplied) {
    ktest::LogCapture log;
    TestHost host;
    host.ready();
    InputEvents in;
    in.note(CLAP_EVENT_NOTE_ON, 100, 0, 48, 0.5);
    // Logged as event 1 at time 40: its position in the list, counted from 0, and its own time. It
    // is applied despite the warning.
    in.note(CLAP_EVENT_NOTE_ON, 40, 0, 50, 0.5); // earlier than the one before
    ASSERT_EQ(host.process(256, &in), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(pressed(host, 0, 48), 1);
    EXPECT_EQ(pressed(host, 0, 50), 1);
    EXPECT_TRUE(log.contains("AM_CLAP_Plugin::AM_CLAP_EventQueue: out of order event 1 - 40"))
        << log.joined();
    // A block shorter than a chunk renders no chunk; its events are not lost.
    InputEvents small;
    small.note(CLAP_EVENT_NOTE_ON, 3, 0, 52, 0.5);
    ASSERT_EQ(host.process(5, &small), CLAP_PROCESS_CONTINUE);
    // Gives the waiting note frames in which to be applied; the 5-frame block before it was too
    // short for that.
    host.process(64);
    EXPECT_EQ(pressed(host, 0, 52), 1);
}

TEST(AM_CLAP_Plugin, EventsTimedPastTheBlockKeepTheirOrderAndEndTheirNotes) {
    // Mean square in decibels: a steady 0.001 gives 1e-6 and so -60 dB. The added 1e-30 keeps the
    // logarithm finite for pure silence, which comes out at -300 dB.
    const auto rmsDb = [](const std::vector<float>& v, std::size_t n) {
        double sum = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            sum += static_cast<double>(v[i]) * v[i];
        return 10.0 * std::log10(sum / static_cast<double>(n) + 1e-30);
    };
    struct Case {
        const char* what;
        int offTime; // below 128: in the next block; 128 and above: after the on in its block; -1: none
    };
    for (const Case c : {Case{"on past the block, off at the next block's start", 0},
                         Case{"on and then an earlier off, both past the block", 200},
                         Case{"a note never ended still sounds", -1}}) {
        SCOPED_TRACE(c.what);
        ktest::LogCapture log;
        TestHost host;
        host.ready();
        InputEvents first, second;
        // Time 300 lies beyond the 128-frame block that carries it. The event must neither be
        // dropped nor be put off until after a release that follows it, or the note would hang.
        first.note(CLAP_EVENT_NOTE_ON, 300, 0, 64, 0.9);
        // For 200 the release joins the note-on in the first block, listed after it but with an
        // earlier time. Sorting by time would put the release first and leave the note sounding.
        // For 0 it goes into the second block, and for -1 it is not sent.
        if (c.offTime >= 128)
            first.note(CLAP_EVENT_NOTE_OFF, static_cast<std::uint32_t>(c.offTime), 0, 64, 0.0);
        else if (c.offTime >= 0)
            second.note(CLAP_EVENT_NOTE_OFF, static_cast<std::uint32_t>(c.offTime), 0, 64, 0.0);
        ASSERT_EQ(host.process(128, &first), CLAP_PROCESS_CONTINUE);
        ASSERT_EQ(host.process(128, &second), CLAP_PROCESS_CONTINUE);
        // The release fades out; a note that never ended still sounds.
        for (int b = 0; b < 200; ++b)
            host.process(512);
        // The two limits lie 30 dB apart, so a faded note and a held one cannot be mistaken for
        // each other after the 102400 frames rendered in between.
        if (c.offTime >= 0)
            EXPECT_LT(rmsDb(host.left, 512), -90.0);
        else
            EXPECT_GT(rmsDb(host.left, 512), -60.0);
    }
}

// Two note-ons of one key, then one release of any kind the host sends: nothing sounds once the
// release has faded.
TEST(AM_CLAP_Plugin, OneReleaseEndsAKeyPressedTwice) {
    const auto rmsDb = [](const std::vector<float>& v, std::size_t n) {
        double sum = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            sum += static_cast<double>(v[i]) * v[i];
        return 10.0 * std::log10(sum / static_cast<double>(n) + 1e-30);
    };
    struct Case {
        const char* what;
        bool midi;
        int channel, key; // of the note-off; -1: the wildcard
    };
    for (const Case c :
         {Case{"note events, the wildcard note-off", false, -1, -1},
          Case{"note events, a wildcard key on the channel", false, 0, -1},
          Case{"note events, one note-off", false, 0, 64}, Case{"MIDI, one note-off", true, 0, 64}}) {
        SCOPED_TRACE(c.what);
        TestHost host;
        host.ready();
        InputEvents on, off;
        // Both presses reach the same key in one block without a release between them, which is
        // what could leave a second voice behind after a single note-off.
        for (std::uint32_t time : {10u, 20u}) {
            if (c.midi)
                on.midi(time, 0x90, 64, 100);
            else
                on.note(CLAP_EVENT_NOTE_ON, time, 0, 64, 0.9);
        }
        if (c.midi)
            off.midi(0, 0x80, 64, 0);
        else
            off.note(CLAP_EVENT_NOTE_OFF, 0, c.channel, c.key, 0.0);
        ASSERT_EQ(host.process(128, &on), CLAP_PROCESS_CONTINUE);
        for (int b = 0; b < 20; ++b)
            host.process(512);
        // Proves that the note is still sounding after 10240 frames. Without this, the silence
        // checked later could come from a sound that dies away by itself.
        EXPECT_GT(rmsDb(host.left, 512), -60.0);
        ASSERT_EQ(host.process(128, &off), CLAP_PROCESS_CONTINUE);
        for (int b = 0; b < 200; ++b)
            host.process(512);
        EXPECT_LT(rmsDb(host.left, 512), -90.0);
        EXPECT_LT(rmsDb(host.right, 512), -90.0);
    }
}

TEST(AM_CLAP_Plugin, NoTransportMeans110BeatsPerMinuteInFourFour) {
    TestHost host;
    host.ready();
    AM_CircuitContext& c = *engineOf(host).getCircuitContext();
    // Values that no default produces, so the 110 and 4 read afterwards must have been written by
    // process.
    c.tempo = 99.0;
    c.quartersPerBar = 3.0f;
    host.process(64);
    EXPECT_EQ(c.tempo, 110.0);
    EXPECT_EQ(c.quartersPerBar, 4.0f);

    clap_event_transport_t t;
    std::memset(&t, 0, sizeof t);
    InputEvents::header(t.header, sizeof t, 0, CLAP_EVENT_TRANSPORT);
    t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_TIME_SIGNATURE;
    t.tempo = 90.0;
    // A bar of 6/8 lasts 6 * 4 / 8 = 3 quarters. The previous block left 4.0 there, so 3.0 has to
    // come from this transport.
    t.tsig_num = 6;
    t.tsig_denom = 8;
    host.process(64, nullptr, nullptr, &t);
    EXPECT_EQ(c.tempo, 90.0);
    EXPECT_EQ(c.quartersPerBar, 3.0f);
}

TEST(AM_CLAP_Plugin, PlaybackStartResetsTheEngineOnce) {
    ktest::LogCapture log;
    TestHost host;
    host.ready();
    clap_event_transport_t t;
    std::memset(&t, 0, sizeof t);
    InputEvents::header(t.header, sizeof t, 0, CLAP_EVENT_TRANSPORT);
    t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_IS_PLAYING;
    t.tempo = 120.0;
    t.tsig_num = t.tsig_denom = 4;
    // Drops whatever was logged while the host got ready, so that only resets caused by the
    // transport are counted.
    log.clear();
    // The playing flag is set in all four blocks, but only the first is a change from stopped to
    // playing. A reset in each block would cut off sounding notes.
    for (int i = 0; i < 4; ++i)
        host.process(64, nullptr, nullptr, &t);
    EXPECT_EQ(log.count("AM_AudioMan::reset()"), 1) << log.joined();
    t.flags &= ~CLAP_TRANSPORT_IS_PLAYING;
    host.process(64, nullptr, nullptr, &t);
    EXPECT_EQ(log.count("AM_AudioMan::reset()"), 1); // stopping resets nothing
}

TEST(AM_CLAP_Plugin, EngineChangesGoOutAfterTheBlockAndWaitThroughEmptyBlocks) {
    TestHost host;
    host.ready();
    AM_CLAP_Plugin& plugin = instanceOf(host);
    Korvane_AudioMan& engine = engineOf(host);
    const std::int32_t index = automatableIndex(engine);
    ASSERT_GE(index, 0);
    {
        ctest::AsRole audio(ctest::Role::kAudio);
        plugin.parameterChanged(index, 0.25f);
        plugin.parameterChanged(index, 0.5f); // the latest value wins, one event
        plugin.parameterChanged(-3, 1.0f);    // outside the table: dropped
        // The value packs the channel above bit 16 and the key below it: (3 << 16) | 61 is 196669
        // and comes out as channel 3, key 61.
        AM_CLAP_Plugin::audioManHostCallback(9, (3 << 16) | 61, &plugin, 0);
        AM_CLAP_Plugin::audioManHostCallback(9, (3 << 16) | 61, &plugin, 0); // the same note once
    }
    // A block of no frames has no last frame to stamp an event with, so the changes must stay
    // queued and not be sent or lost.
    OutputEvents empty;
    host.process(0, nullptr, &empty);
    EXPECT_EQ(empty.events.size(), 0u);
    OutputEvents out;
    host.process(300, nullptr, &out);
    ASSERT_EQ(out.count(CLAP_EVENT_PARAM_VALUE), 1);
    ASSERT_EQ(out.count(CLAP_EVENT_NOTE_END), 1);
    for (std::size_t i = 0; i < out.events.size(); ++i) {
        const auto& e = out.events[i];
        // Changes are stamped with the last frame of the block, 300 - 1 = 299. An event's time
        // must lie below the frame count.
        EXPECT_EQ(e.header.time, 299u);
        if (e.header.type == CLAP_EVENT_PARAM_VALUE) {
            // The size of the CLAP parameter event with 8-byte pointers and alignment; the note
            // event below takes 40. A host copies events by this size, so it must match the
            // struct.
            EXPECT_EQ(out.sizes[i], 56u);
            EXPECT_EQ(e.param.param_id, static_cast<clap_id>(engine.getPublishedIndex(index)));
            EXPECT_EQ(e.param.value, 0.5);
            // In CLAP -1 matches anything, so the value applies to the whole plug-in and not to
            // one note.
            EXPECT_EQ(e.param.note_id, -1);
            EXPECT_EQ(e.param.key, -1);
            EXPECT_EQ(e.header.flags, 0u);
        } else {
            EXPECT_EQ(out.sizes[i], 40u);
            EXPECT_EQ(e.note.channel, 3);
            EXPECT_EQ(e.note.key, 61);
            EXPECT_EQ(e.note.note_id, -1);
            EXPECT_EQ(e.note.velocity, 0.0);
        }
    }
    OutputEvents next;
    host.process(64, nullptr, &next);
    EXPECT_EQ(next.events.size(), 0u); // sent once
}

TEST(AM_CLAP_Plugin, AMainThreadMessageFromTheAudioThreadWaitsForTheIdleCallback) {
    TestHost host;
    host.ready();
    AM_CLAP_Plugin& plugin = instanceOf(host);
    {
        ctest::AsRole audio(ctest::Role::kAudio);
        AM_CLAP_Plugin::audioManHostCallback(2, 0, &plugin, 0);
    }
    // Rescan and mark-dirty are main-thread calls in CLAP, so nothing may reach the host before
    // the idle callback runs there.
    EXPECT_EQ(host.rescans, 0);
    EXPECT_EQ(host.dirty, 0);
    AM_CLAP_Plugin::idleCallback(&plugin);
    EXPECT_EQ(host.rescans, 1);
    EXPECT_EQ(host.dirty, 1);
    // From the main thread it is handled at once.
    AM_CLAP_Plugin::audioManHostCallback(2, 0, &plugin, 0);
    EXPECT_EQ(host.rescans, 2);
}

TEST(AM_CLAP_Plugin, WithoutTimerSupportAWaitingMessageAsksForAMainThreadCall) {
    TestHost host;
    // Must be set before ready(), because the plug-in registers its timer when it is activated.
    host.offerTimer = false;
    host.ready();
    AM_CLAP_Plugin& plugin = instanceOf(host);
    {
        ctest::AsRole audio(ctest::Role::kAudio);
        AM_CLAP_Plugin::audioManHostCallback(2, 0, &plugin, 0);
        AM_CLAP_Plugin::audioManHostCallback(2, 0, &plugin, 0);
    }
    // Two messages wait but only one call is requested; that single on_main_thread then handles
    // both, hence the two rescans.
    EXPECT_EQ(host.callbacks, 1);
    host.plugin->on_main_thread(host.plugin);
    EXPECT_EQ(host.rescans, 2);
}

TEST(AM_CLAP_Plugin, ALatencyChangeWhileActiveAsksForARestart) {
    TestHost host;
    host.ready();
    AM_CLAP_Plugin& plugin = instanceOf(host);
    // Sets the engine's own figure first, since the message only announces the change and the
    // latency extension has to answer 48 later on.
    engineOf(host).getPluginInfo().latency = 48;
    AM_CLAP_Plugin::audioManHostCallback(3, 48, &plugin, 0);
    // CLAP lets a plug-in change its latency only around activation. While active it can only ask
    // for a restart, and the change is reported once activate runs again.
    EXPECT_EQ(host.latencyChanges, 0);
    EXPECT_EQ(host.restarts, 1);
    // The host restarts: deactivating and activating again reports the new latency.
    host.stopProcessing();
    host.plugin->deactivate(host.plugin);
    // The timer lives only as long as the activation: none after deactivate, one after activate.
    // One left behind would add up with each restart.
    EXPECT_EQ(host.timers, 0);
    host.activate();
    EXPECT_EQ(host.timers, 1);
    EXPECT_EQ(host.latencyChanges, 1);
    EXPECT_EQ(host.ext<clap_plugin_latency_t>(CLAP_EXT_LATENCY)->get(host.plugin), 48u);
}

TEST(AM_CLAP_Plugin, ProcessAllocatesNothing) {
    TestHost host;
    host.ready();
    Korvane_AudioMan& engine = engineOf(host);
    const std::int32_t index = automatableIndex(engine);
    ASSERT_GE(index, 0);
    const clap_id id = static_cast<clap_id>(engine.getPublishedIndex(index));
    // Lets the work done only in the first block happen before counting starts.
    host.process(512); // first-block work
    // The event lists are built before the counter exists, so filling them is not charged to
    // process.
    InputEvents in;
    for (int k = 0; k < 8; ++k)
        in.note(CLAP_EVENT_NOTE_ON, 10 + k, 0, 60 + k, 0.7);
    in.midi(100, 0x90, 40, 90);
    in.midi(110, 0xB0, 1, 64);
    in.param(120, id, 0.3);
    // Both wildcards at once release whatever is held, which takes the release path through the
    // measured block too.
    in.note(CLAP_EVENT_NOTE_OFF, 300, -1, -1, 0.0);
    OutputEvents out;
    std::int64_t count = 0;
    {
        ktest::AllocationCounter counter;
        host.process(512, &in, &out);
        // An odd short block and an empty one follow, as they take other paths than a full block.
        host.process(17, nullptr, &out);
        host.process(0, nullptr, &out);
        // Read inside the scope and compared outside it, so that whatever the test framework
        // allocates stays out of the count.
        count = counter.count();
    }
    EXPECT_EQ(count, 0);
}
