// An instance at rest through the CLAP entry: the silent current voice's stand, compared once at
// the start of each block and left so inside it while nothing moves, renders bit for bit as when
// it is compared in every chunk, over notes, tails, rests and everything a host changes meanwhile.
#include "ClapTestHost.h"
#include "engineroot/Korvane_AudioMan.h"
#include "plugin/clap/AM_CLAP_Plugin.h"
#include "voices/AM_VoiceCircuit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using ctest::InputEvents;
using ctest::TestHost;

namespace {

namespace fs = std::filesystem;

constexpr double kRate = 48000.0;

// The demo's effects patch: a delay and a reverb whose tails ring on after the notes.
std::string effectsPatch() {
    const fs::path file = fs::path(KORVANE_DATA_FOLDER).parent_path().parent_path() / "scripts" / "demo-effects.state";
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool loadState(TestHost& host, const std::string& data) {
    struct Reader {
        const std::string& data;
        std::size_t at = 0;
    } reader{data};
    clap_istream_t in{&reader, [](const clap_istream_t* s, void* b, std::uint64_t n) -> std::int64_t {
                          auto* r = static_cast<Reader*>(s->ctx);
                          const std::size_t take = std::min<std::size_t>(n, r->data.size() - r->at);
                          std::memcpy(b, r->data.data() + r->at, take);
                          r->at += take;
                          return static_cast<std::int64_t>(take);
                      }};
    const auto* state = host.ext<clap_plugin_state_t>(CLAP_EXT_STATE);
    return state != nullptr && state->load(host.plugin, &in);
}

clap_id paramId(TestHost& host, const char* name) {
    const auto* params = host.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    for (std::uint32_t i = 0; params != nullptr && i < params->count(host.plugin); ++i) {
        clap_param_info_t info{};
        if (params->get_info(host.plugin, i, &info) && std::strcmp(info.name, name) == 0) return info.id;
    }
    ADD_FAILURE() << "no parameter " << name;
    return CLAP_INVALID_ID;
}

struct Render {
    std::vector<float> left, right;
    std::int64_t stood = 0, uncompared = 0, rested = 0;
    // Frames at the end of each phase that were exact silence (the rest's own blocks).
    std::vector<std::size_t> silentTail;
    float peak = 0.0f;
};

struct Case {
    const char* name;
    std::uint32_t block;
    bool effects;
};

// The script: at each phase's first block its events, then blocks up to the phase's length.
Render play(const Case& c, bool compareEveryChunk) {
    Render out;
    TestHost host;
    host.create();
    if (c.effects) {
        EXPECT_TRUE(loadState(host, effectsPatch()));
    }
    EXPECT_TRUE(host.activate(kRate, 4096));
    EXPECT_TRUE(host.startProcessing());
    Korvane_AudioMan* engine = static_cast<AM_CLAP_Plugin*>(AM_CLAP_PluginBase::from(host.plugin))->getEngine();
    auto* voices = dynamic_cast<AM_VoiceCircuit*>(engine->findModule("VCC"));
    EXPECT_NE(voices, nullptr);
    if (voices == nullptr) return out;
    voices->setStandCompareEveryChunk(compareEveryChunk);
    const clap_id cutoff = paramId(host, "Filt1: Cutoff");
    const clap_id output = paramId(host, "main: Output");
    const clap_id count = paramId(host, "VCC: Voices");

    clap_event_transport_t transport;
    std::memset(&transport, 0, sizeof transport);
    InputEvents::header(transport.header, sizeof transport, 0, CLAP_EVENT_TRANSPORT);
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_TIME_SIGNATURE | CLAP_TRANSPORT_HAS_BEATS_TIMELINE;
    transport.tempo = 120.0;
    transport.tsig_num = transport.tsig_denom = 4;
    const auto beats = [&transport](double b) { transport.song_pos_beats = static_cast<clap_beattime>(b * CLAP_BEATTIME_FACTOR); };

    // Events fall inside the block, after its first chunk where the block has more than one.
    const std::uint32_t mid = c.block * 5 / 8;
    struct Phase {
        double seconds;
        std::function<void(InputEvents&)> events;
    };
    const std::vector<Phase> phases = {
        {0.3, [](InputEvents&) {}},
        {0.4, [&](InputEvents& e) { e.note(CLAP_EVENT_NOTE_ON, mid, 0, 60, 0.8); }},
        {3.0, [](InputEvents& e) { e.note(CLAP_EVENT_NOTE_OFF, 0, 0, 60, 0.0); }}, // release and tails to silence
        {0.5, [&](InputEvents& e) { e.param(mid, cutoff, 60.0); }},                  // moved while at rest
        {0.3, [&](InputEvents& e) { e.note(CLAP_EVENT_NOTE_ON, mid, 0, 64, 1.0); }}, // heard with it at once
        {2.5, [](InputEvents& e) { e.note(CLAP_EVENT_NOTE_OFF, 5, 0, 64, 0.0); }},
        // Another voice sounds on while the last one started, the displayed one, falls silent.
        {0.2, [&](InputEvents& e) { e.note(CLAP_EVENT_NOTE_ON, mid, 0, 62, 0.9); }},
        {0.1, [&](InputEvents& e) { e.note(CLAP_EVENT_NOTE_ON, mid, 0, 65, 0.9); }},
        {1.5, [&](InputEvents& e) { e.note(CLAP_EVENT_NOTE_OFF, mid, 0, 65, 0.0); }},
        {2.5, [&](InputEvents& e) { e.note(CLAP_EVENT_NOTE_OFF, mid, 0, 62, 0.0); }},
        {0.5, [&](InputEvents& e) { e.param(mid, count, 2.0); }},                 // a voice setting
        {0.5, [&](InputEvents& e) { e.midi(mid, 0xE0, 0x00, 0x50); }},             // pitch bend while at rest
        {0.5, [&](InputEvents&) { transport.tempo = 90.0; }},
        {0.5, [&](InputEvents&) {
             transport.flags |= CLAP_TRANSPORT_IS_PLAYING;
             beats(16.0);
         }},
        {0.5, [&](InputEvents&) { beats(3.0); }}, // a jump back
        {0.3, [&](InputEvents& e) {
             e.param(mid, output, 50.0);
             e.note(CLAP_EVENT_NOTE_ON, mid, 0, 67, 0.7);
         }},
        {3.0, [](InputEvents& e) { e.note(CLAP_EVENT_NOTE_OFF, 0, 0, 67, 0.0); }},
    };
    double position = 0.0;
    for (const Phase& phase : phases) {
        const auto frames = static_cast<std::size_t>(phase.seconds * kRate);
        std::size_t done = 0, silentRun = 0;
        bool first = true;
        while (done < frames) {
            InputEvents events;
            if (first) phase.events(events);
            first = false;
            if (transport.flags & CLAP_TRANSPORT_IS_PLAYING) {
                beats(position);
                position += c.block * transport.tempo / 60.0 / kRate;
            }
            EXPECT_EQ(host.process(c.block, &events, nullptr, &transport), CLAP_PROCESS_CONTINUE);
            for (std::uint32_t k = 0; k < c.block; ++k) {
                out.left.push_back(host.left[k]);
                out.right.push_back(host.right[k]);
                out.peak = std::max({out.peak, std::fabs(host.left[k]), std::fabs(host.right[k])});
                silentRun = host.left[k] == 0.0f && host.right[k] == 0.0f ? silentRun + 1 : 0;
            }
            done += c.block;
        }
        out.silentTail.push_back(silentRun);
    }
    out.stood = voices->chunksStood();
    out.uncompared = voices->chunksStoodUncompared();
    out.rested = voices->chunksRested();
    return out;
}

class ClapIdleStand : public ::testing::TestWithParam<Case> {};

TEST_P(ClapIdleStand, RendersBitForBitAsWhenTheStandIsComparedInEveryChunk) {
    const Case& c = GetParam();
    const Render left = play(c, false);
    const Render compared = play(c, true);
    ASSERT_EQ(left.left.size(), compared.left.size());
    ASSERT_GT(left.peak, 0.01f) << "the notes sound";
    ASSERT_GE(left.silentTail.size(), 3u);
    if (!c.effects) { // the releases reach exact silence well before each rest's end
        EXPECT_GT(left.silentTail[2], static_cast<std::size_t>(0.5 * kRate));
        EXPECT_GT(left.silentTail.back(), static_cast<std::size_t>(0.5 * kRate));
    }
    std::size_t differ = 0, firstDiffer = 0;
    for (std::size_t i = left.left.size(); i-- > 0;)
        if (std::memcmp(&left.left[i], &compared.left[i], sizeof(float)) != 0 ||
            std::memcmp(&left.right[i], &compared.right[i], sizeof(float)) != 0) {
            ++differ;
            firstDiffer = i;
        }
    EXPECT_EQ(differ, 0u) << "first at frame " << firstDiffer;
    EXPECT_EQ(left.stood, compared.stood);
    EXPECT_GT(left.stood, 0);
    EXPECT_EQ(compared.uncompared, 0);
    EXPECT_EQ(compared.rested, 0);
    // Blocks of one chunk compare at every chunk; longer ones leave the compare out inside them,
    // while the effects' grid runs nothing (it does here: its delay and reverb are on).
    if (c.effects) {
        EXPECT_EQ(left.uncompared, 0);
    } else if (c.block > 64) {
        EXPECT_GT(left.uncompared, left.stood / 3) << "stood " << left.stood;
        EXPECT_GT(left.rested, left.uncompared / 2) << "uncompared " << left.uncompared; // most ran nothing else
    } else {
        EXPECT_EQ(left.uncompared, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, ClapIdleStand,
                         ::testing::Values(Case{"startup_32", 32, false}, Case{"startup_256", 256, false},
                                           Case{"startup_odd_100", 100, false}, Case{"effects_256", 256, true},
                                           Case{"effects_odd_173", 173, true}, Case{"effects_32", 32, true}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
