// The built library as a host meets it, through each format's real entry (clap_entry,
// VSTPluginMain here, GetPluginFactory in Vst3HostStyleTest.cpp): create, activate, a block of no
// frames, notes, parameter changes from a thread other than the main one, state save and load
// with bad states, destroy. Each cycle also runs alone in a process of its own, whose library
// must report as many tracked blocks freed as allocated when it unloads.
#include "ClapTestHost.h"
#include "Vst2Host.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kClapLibrary = KORVANE_PLUGIN_FILE;
const char* const kVst2Library = KORVANE_VST2_FILE;

// A byte string that serves as both ends of a CLAP state stream: writes append to it, reads
// advance a separate position. Both callbacks find the object through ctx, which holds this, so a
// copy would still read and write the original; keep each instance where it was made.
struct StateStream {
    std::string bytes;
    std::size_t at = 0;
    // Takes the whole of each write and reports n, so a save never meets a short write here.
    clap_ostream_t out{this, [](const clap_ostream_t* s, const void* b, std::uint64_t n) -> std::int64_t {
                           static_cast<StateStream*>(s->ctx)->bytes.append(static_cast<const char*>(b), n);
                           return static_cast<std::int64_t>(n);
                       }};
    clap_istream_t in{this, [](const clap_istream_t* s, void* b, std::uint64_t n) -> std::int64_t {
                          auto* self = static_cast<StateStream*>(s->ctx);
                          // Hands out at most what is left. With 10 bytes stored, reads of 8
                          // return 8, then 2, then 0, and 0 is how CLAP marks the end of the
                          // stream.
                          const std::size_t take = std::min<std::size_t>(n, self->bytes.size() - self->at);
                          std::memcpy(b, self->bytes.data() + self->at, take);
                          self->at += take;
                          return static_cast<std::int64_t>(take);
                      }};
};

// States no host should get a "yes" for: empty, random, a line of text, and a cut-off one.
std::vector<std::string> badStatesLike(const std::string& good) {
    // A fixed seed gives the same noise on each run, so a failure can be repeated. The top byte of
    // the wrapping 32-bit generator is used because its low bits repeat after short periods.
    std::string noise(20000, '\0');
    std::uint32_t x = 2718;
    for (char& c : noise)
        c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
    // The cut-off state begins exactly like a good one, so only noticing the missing end can
    // reject it: of 1001 bytes, the first 500 remain.
    return {"", noise, "not a state\n", good.substr(0, good.size() / 2)};
}

// The published id of the first float parameter the host may automate.
clap_id firstAutomatableFloat(const ctest::TestHost& host) {
    const auto* params = host.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    for (std::uint32_t i = 0; i < params->count(host.plugin); ++i) {
        clap_param_info_t info{};
        // Stepped parameters are passed over because the caller ramps through fractions of the
        // range and compares the result closely, which rounding to steps would upset. An empty
        // range would leave nothing to ramp.
        if (params->get_info(host.plugin, i, &info) && (info.flags & CLAP_PARAM_IS_AUTOMATABLE) &&
            !(info.flags & CLAP_PARAM_IS_STEPPED) && info.max_value > info.min_value)
            return info.id;
    }
    return CLAP_INVALID_ID;
}

} // namespace

TEST(HostStyle, ClapThroughClapEntry) {
    // RTLD_NOW resolves the library's functions here, so a missing symbol fails the load and not a
    // later call; RTLD_LOCAL keeps its symbols from serving other libraries.
    void* library = dlopen(kClapLibrary, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto* entry = static_cast<const clap_plugin_entry_t*>(dlsym(library, "clap_entry"));
    ASSERT_NE(entry, nullptr);
    {
        // The enclosing block ends the host's lifetime before dlclose, since entry points into the
        // library.
        ctest::TestHost host("korvane host-style", {1, 1, 1}, entry);
        ASSERT_NE(host.create(), nullptr);
        ASSERT_TRUE(host.activate(48000.0, 1024));
        const clap_id id = firstAutomatableFloat(host);
        ASSERT_NE(id, CLAP_INVALID_ID);
        const auto* params = host.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
        clap_param_info_t info{};
        // get_info takes an index, not an id, so the loop walks the list again and stops with info
        // filled in for the chosen id.
        for (std::uint32_t i = 0; params->get_info(host.plugin, i, &info) && info.id != id; ++i) {
        }
        const double last = info.min_value + 0.6 * (info.max_value - info.min_value);
        double sum = 0.0;
        // The host's audio thread: a block of no frames and no ports, then notes and automation.
        std::thread audio([&] {
            ctest::AsRole role(ctest::Role::kAudio);
            // A failed ASSERT here leaves only this lambda; the test goes on after the join, where
            // sum is still 0 and fails its check.
            ASSERT_TRUE(host.startProcessing());
            ctest::InputEvents first;
            first.param(0, id, info.min_value);
            // Zeroed, so it has no frames and no audio ports; a steady_time of -1 tells the
            // plug-in that no steady clock is available.
            clap_process_t empty{};
            empty.steady_time = -1;
            empty.in_events = &first.record;
            empty.out_events = &host.discard.record;
            EXPECT_EQ(host.plugin->process(host.plugin, &empty), CLAP_PROCESS_CONTINUE);
            for (int b = 0; b < 24; ++b) {
                ctest::InputEvents events;
                // Events are added in time order, as CLAP requires: the note at 10 or 0 comes
                // before the parameter at 100. The note is held until frame 16 * 256 = 4096 and
                // the remaining 8 blocks play its release.
                if (b == 0) events.note(CLAP_EVENT_NOTE_ON, 10, 0, 57, 0.9);
                if (b == 16) events.note(CLAP_EVENT_NOTE_OFF, 0, 0, 57, 0.0);
                // Climbs in 24 equal steps and lands on last in the final block: for a range of 0
                // to 1, from 0.025 up to 0.6.
                events.param(100, id, info.min_value + (b + 1) / 24.0 * (last - info.min_value));
                EXPECT_EQ(host.process(256, &events), CLAP_PROCESS_CONTINUE);
                for (std::uint32_t i = 0; i < 256; ++i)
                    sum += static_cast<double>(host.left[i]) * host.left[i];
            }
            host.stopProcessing();
        });
        // sum is a plain double written by the audio thread, so it may be read only after the
        // join.
        audio.join();
        EXPECT_GT(sum, 1e-3);
        double value = 0.0;
        ASSERT_TRUE(params->get_value(host.plugin, id, &value));
        EXPECT_NEAR(value, last, 1e-3 * (info.max_value - info.min_value));

        const auto* state = host.ext<clap_plugin_state_t>(CLAP_EXT_STATE);
        StateStream saved;
        ASSERT_TRUE(state->save(host.plugin, &saved.out));
        for (const std::string& bad : badStatesLike(saved.bytes)) {
            StateStream in;
            in.bytes = bad;
            EXPECT_FALSE(state->load(host.plugin, &in.in)) << bad.size() << " bytes";
        }
        // The good state must still load after the refusals, so a rejected state may not leave the
        // plug-in unable to take another.
        StateStream again;
        again.bytes = saved.bytes;
        EXPECT_TRUE(state->load(host.plugin, &again.in));
        host.destroy();
    }
    EXPECT_EQ(dlclose(library), 0);
}

TEST(HostStyle, Vst2ThroughVSTPluginMain) {
    khost::Vst2Host host("korvane host-style");
    std::string error;
    ASSERT_TRUE(host.load(kVst2Library, error)) << error;
    ASSERT_TRUE(host.create(error)) << error;
    AEffect* e = host.effect();
    // Rate and block size are set while the effect is switched off, before effMainsChanged turns
    // it on.
    host.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    host.dispatch(effSetBlockSize, 0, 512);
    host.dispatch(effMainsChanged, 0, 1);
    const VstInt32 attack = host.findParam("ENV1: Attack");
    ASSERT_GE(attack, 0);
    double sum = 0.0;
    // VST2 hosts call processReplacing, processEvents and setParameter on their audio thread.
    std::thread audio([&] {
        std::vector<float> left(512), right(512);
        float* out[2] = {left.data(), right.data()};
        e->processReplacing(e, nullptr, out, 0);
        for (int b = 0; b < 24; ++b) {
            VstMidiEvent note{};
            note.type = kVstMidiType;
            note.byteSize = sizeof note;
            // Status bytes for channel 0: 0x90 starts the note, 0x80 ends it.
            note.midiData[0] = static_cast<char>(b == 16 ? 0x80 : 0x90);
            note.midiData[1] = 57;
            note.midiData[2] = 100;
            VstEvents events{};
            events.numEvents = 1;
            events.events[0] = reinterpret_cast<VstEvent*>(&note);
            // Sent ahead of processReplacing so that the events belong to the coming block. note
            // and events live until the end of the iteration, so the pointers stay valid through
            // that call.
            if (b == 0 || b == 16) host.dispatch(effProcessEvents, 0, 0, &events);
            e->setParameter(e, attack, 0.01f * static_cast<float>(b));
            e->processReplacing(e, nullptr, out, 512);
            for (float s : left)
                sum += static_cast<double>(s) * s;
        }
    });
    audio.join();
    EXPECT_GT(sum, 1e-3);
    // The last block, b = 23, set 0.01 * 23 = 0.23.
    EXPECT_NEAR(host.getParam(attack), 0.23f, 1e-3f);

    std::string bank;
    ASSERT_TRUE(host.saveState(bank));
    for (const std::string& bad : badStatesLike(bank))
        EXPECT_FALSE(host.loadState(bad)) << bad.size() << " bytes";
    EXPECT_TRUE(host.loadState(bank));
    host.dispatch(effMainsChanged, 0, 0);
    host.unload();
}

// Each cycle alone in a fresh process, through to the library's unload: its memory record must
// report every tracked block freed.
TEST(HostStyle, EachFormatFreesEveryTrackedBlockByUnload) {
    std::array<char, 4096> self{};
    // readlink adds no terminating zero, so the path is built from the returned length n.
    const ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
    ASSERT_GT(n, 0);
    const std::string record = "AM_MemoryRecord closing down with ";
    // This test is not in the list, so a child never starts children of its own.
    for (const char* test : {"HostStyle.ClapThroughClapEntry", "HostStyle.Vst2ThroughVSTPluginMain",
                             "Vst3HostStyle.Vst3ThroughGetPluginFactory"}) {
        SCOPED_TRACE(test);
        // popen captures only standard output; 2>&1 brings the log, sent to stderr, into the same
        // pipe.
        const std::string command = "KORVANE_LOG=stderr '" +
                                    std::string(self.data(), static_cast<std::size_t>(n)) +
                                    "' --gtest_filter=" + test + " 2>&1";
        FILE* child = popen(command.c_str(), "r");
        ASSERT_NE(child, nullptr);
        std::string output;
        std::array<char, 65536> buffer{};
        // Reads to the end before pclose, as a child facing a full pipe would otherwise block.
        for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), child)) > 0;)
            output.append(buffer.data(), got);
        EXPECT_EQ(pclose(child), 0) << output.substr(output.size() > 4000 ? output.size() - 4000 : 0);
        int reports = 0, used = 0;
        for (std::size_t at = output.find(record); at != std::string::npos;
             at = output.find(record, at + 1)) {
            ++reports;
            // Unequal starting values, so that unparsed counts could not pass as a match.
            long allocated = -1, freed = -2;
            ASSERT_EQ(std::sscanf(output.c_str() + at + record.size(), "%ld allocations vs %ld freed",
                                  &allocated, &freed),
                      2);
            EXPECT_EQ(allocated, freed) << output.substr(at, 80);
            // A report of 0 against 0 matches but proves nothing, so at least one must show real
            // allocations.
            if (allocated > 0) ++used;
        }
        EXPECT_GE(used, 1) << "no memory record of the loaded library (" << reports << " reports)";
    }
}
