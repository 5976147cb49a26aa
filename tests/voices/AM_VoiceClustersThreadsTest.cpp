// The voice circuit's clusters on worker threads and host-pool tasks: when a chunk hands voices
// out, that the output equals the audio-thread render sample for sample, the floating-point mode
// of renderers, life and death of the workers, and per-note modulation of voices in cluster mode.
#include "engine/AM_FloatingPointGuard.h"
#include "engine/AM_MainLoopCircuit.h"
#include "support/AudioThreadChecker.h"
#include "support/LogCapture.h"
#include "voices/AM_ParaModSet.h"
#include "voices/AM_VoiceClusters.h"
#include "voices/VoiceRenderRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// A per-voice tone: a sine at the voice's KeyFollow pitch times Gate and its "Lvl", added once
// into each of the circuit's two channels. Keeps everything it learns in its voice state.
class ToneVoice : public AM_AudioObject {
public:
    // One record per voice, laid out by the circuit at childStride intervals. The tests read it
    // through toneState after a chunk to see under which conditions that voice was last rendered.
    struct State {
        // Counted in cycles, not radians, and carried from one render to the next so that the sine
        // goes on without a jump between chunks.
        double phase;
        std::int32_t flushToZero; // 1 when the last render ran with FTZ and DAZ on
        float seenLevel;
        float seenGlide;
        std::int32_t runs;
    };
    explicit ToneVoice(AM_AudioObjectOwner* owner) : AM_AudioObject(owner, "Tone: Tone") {
        numChannels = 2;
        numParameters = 1;
        level = ParameterInfo("Lvl", "Level", AM_ParamKind::kFloat, 0.0f, 1.0f, 1.0f, "");
        level.flags = AM_ParamFlag::kMidiLearnable | AM_ParamFlag::kAutomatable;
        level.extraFlags = AM_ParamExtraFlag::kHostModulatable;
    }
    std::int32_t getVoiceDataSize() override { return sizeof(State); }
    // The level's base value is the float at the start of this block. getParameterPointer hands
    // out that address, and the per-note test reads it back there.
    std::int32_t getSharedDataSize() override { return 16; }
    const ParameterInfo* getParameterInfo(std::int32_t i) override { return i == 0 ? &level : nullptr; }
    void* getParameterPointer(std::int32_t i) override { return i == 0 ? getSharedState() : nullptr; }
    AM_ProcessRoutine getProcessRoutine(AM_ProcessContext&) override { return &ToneVoice::render; }
    // start and length count units of 16 frames: each unit holds four modulation steps of four
    // frames. With start 0 and length 4 the loops cover steps 0 to 15 and so frames 0 to 63. The
    // method is static, so the module and the voice's state come from the run record.
    static void render(std::int32_t& start, std::int32_t& length, AM_RunRecord& record,
                       AM_ProcessContext& context) {
        auto& ctx = static_cast<AM_CircuitContext&>(context);
        auto* self = static_cast<ToneVoice*>(record.module);
        auto* st = static_cast<State*>(record.voiceState);
        // Read once per call, so a per-note value must be in the parameter block before the voice
        // renders and stay there until it is done.
        const float gain = *static_cast<const float*>(record.parameterBlock);
        const std::uint32_t mode = AM_FloatingPointGuard::controlState();
        const std::uint32_t wanted =
            AM_FloatingPointGuard::kFlushToZero | AM_FloatingPointGuard::kDenormalsAreZero;
        // Both bits have to be set; a thread with only one of them counts as 0.
        st->flushToZero = (mode & wanted) == wanted ? 1 : 0;
        st->seenLevel = gain;
        // The pointer is null until ClusterRig has engaged the engine and aims it at the circuit's
        // settings. What is read is whatever the settings hold while this voice renders.
        st->seenGlide = self->glide != nullptr ? *self->glide : 0.0f;
        ++st->runs;
        for (std::int32_t step = 4 * start; step < 4 * (start + length); ++step) {
            // Maps a window value of -1 to key 0 and 0 to key 64; 0.078125 gives 0.078125 * 64 +
            // 64 = 69.
            const float key = ctx.modWindows[self->keySource][step] * 64.0f + 64.0f;
            const float gate = ctx.modWindows[self->gateSource][step];
            // Cycles per frame. Key 69 at 48000 Hz gives 440 / 48000, about 0.00917, and key 81
            // gives twice that.
            const double increment = 440.0 * std::exp2((key - 69.0) / 12.0) / ctx.sampleRate;
            for (std::int32_t f = 4 * step; f < 4 * step + 4; ++f) {
                const float x =
                    0.1f * gain * gate * static_cast<float>(std::sin(6.283185307179586 * st->phase));
                // Voices add into the same channels, so the caller must clear them first. Float
                // sums also depend on the order of adding, which is why an exact match between
                // renderers needs the voices summed in the same order.
                ctx.work[record.outputChannel][f] += x;
                // Half the level of the first channel, so that swapped or doubled channels change
                // the output.
                ctx.work[record.outputChannel + 1][f] += 0.5f * x;
                st->phase += increment;
            }
        }
    }
    ParameterInfo level;
    std::int32_t gateSource = 0, keySource = 0;
    const float* glide = nullptr;
};

// How a rig renders its voices: with MultiCore off, on the circuit's own workers, on threads the
// host's pool request starts, or with a host pool that turns down each request.
enum class Renderers { kOff, kWorkers, kPoolThreads, kPoolRefuses };

// Builds an engine with a voice circuit around one ToneVoice and drives it by hand, chunk by
// chunk. Notes go in through note, settings through set, and chunk renders 64 frames; the counters
// then show which path the voices took.
struct ClusterRig {
    // minWork: the clusters' minimum hand-over work; 0 hands over every voice, however light.
    explicit ClusterRig(Renderers mode_, bool paraMods = false, std::int64_t minWork = 0) : mode(mode_) {
        // Must come before engage, so that the circuit is built with the host's pool already
        // known. Without a request the clusters start their own workers.
        if (mode == Renderers::kPoolThreads || mode == Renderers::kPoolRefuses)
            engine.setThreadPoolRequest(&request, this);
        engine.build = [this, paraMods](ktest::TestEngine& e) {
            e.addModule(new ktest::ControllerSources(&e));
            if (paraMods) paraMods_ = &AM_ParaModSet::create(e);
            vc = new AM_VoiceCircuit(&e);
            vc->useStandardParameters();
            vc->useVoiceCountTable(true);
            tone = new ToneVoice(&e);
            vc->add(tone);
            e.addModule(vc);
            e.getMainLoopCircuit()->getModulatorRegistry().voiceParameterInterface =
                static_cast<iProcessableParamVoiceManager*>(vc);
        };
        engine.engage();
        AM_CircuitContext& c = context();
        // These four fields describe the same rate and must be changed together; ToneVoice takes
        // its pitch from sampleRate.
        c.sampleRate = 48000.0f;
        c.inverseSampleRate = 1.0f / 48000.0f;
        c.sampleRateDouble = 48000.0;
        c.secondsPerFrame = 1.0 / 48000.0;
        AM_MainLoopCircuit* main = engine.getMainLoopCircuit();
        record = main->getRunRecord(main->findRecordByShortName("VCC"));
        // ToneVoice reads its gate and key from the circuit's modulation outputs, whose numbers
        // can be taken only once the circuit has been built.
        tone->gateSource = vc->firstOutput;
        tone->keySource = vc->firstOutput + 3;
        tone->glide = &vc->getSettings()->glide;
        set(AM_VoiceParam::kVoices, 7); // 16 voices
        set(AM_VoiceParam::kMultiCore, mode == Renderers::kOff ? 0.0f : 1.0f);
        clusters().setMinimumHandOverWork(minWork);
    }
    // Plays the host's part in the pool protocol: true means that all count tasks have already
    // run, false that none has. A refused request is still counted in requests, but adds nothing
    // to tasks.
    static bool request(void* host, std::uint32_t count) {
        auto* rig = static_cast<ClusterRig*>(host);
        rig->requests.fetch_add(1);
        if (rig->mode == Renderers::kPoolRefuses) return false;
        std::vector<std::thread> threads;
        threads.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i)
            threads.emplace_back([rig, i] {
                // Each pool thread counts as an audio thread while it renders, as the thread that
                // calls chunk does.
                AM_AudioThread::Scope audio;
                rig->engine.runClusterTask(i);
            });
        // The request returns only after the last task has ended, since the caller goes on to use
        // the rendered voices.
        for (std::thread& t : threads)
            t.join();
        rig->tasks.fetch_add(static_cast<std::int32_t>(count));
        return true;
    }
    AM_CircuitContext& context() { return *engine.getCircuitContext(); }
    // j counts from the circuit's first own parameter, not from the engine's first. The change is
    // applied at once, so the next chunk already runs with it.
    void set(std::int32_t j, float value) {
        engine.setParameterValue(vc->parameterOffset + vc->firstOwnParameter() + j, value, false);
        AM_AudioThread::Scope audio;
        vc->applyPendingChanges();
    }
    // A velocity of 0 releases the key. position is the frame within the next chunk and should
    // stay below 64.
    void note(std::int32_t channel, float key, float velocity, std::int32_t position = 0) {
        AM_AudioThread::Scope audio;
        vc->receiveMidiEvent(AM_MidiEventType::kNote, channel, key, velocity, position,
                             AM_VoiceCircuit::kNoTag);
    }
    // One chunk of 64 frames; its two channels go to out.
    void chunk(std::vector<float>* out = nullptr) {
        AM_AudioThread::Scope audio;
        AM_CircuitContext& c = context();
        // ToneVoice adds to these channels, so what the last chunk left would otherwise sound
        // again.
        std::memset(c.work[0], 0, sizeof c.work[0]);
        std::memset(c.work[1], 0, sizeof c.work[1]);
        // Four units of 16 frames make the 64 frames of a chunk; unitCounter below moves on by the
        // same four.
        std::int32_t start = 0, n = 4;
        engine.getMainLoopCircuit()->collectActiveModules(*engine.getMainLoopCircuit()->getRunRecord(0), c);
        AM_VoiceCircuit::processChunk(start, n, *record, c);
        c.unitCounter += 4;
        if (out != nullptr) {
            // The channels follow each other instead of interleaving: 64 floats of the first, then
            // 64 of the second, 128 per chunk.
            out->insert(out->end(), c.work[0], c.work[0] + 64);
            out->insert(out->end(), c.work[1], c.work[1] + 64);
        }
    }
    AM_VoiceClusters& clusters() { return *vc->getClusters(); }
    // childStride is in bytes, hence the cast to char. Voice 2's state starts 2 * childStride
    // bytes after voice 0's.
    ToneVoice::State& toneState(std::int32_t voice) {
        return *reinterpret_cast<ToneVoice::State*>(static_cast<char*>(tone->voiceState) +
                                                    static_cast<std::ptrdiff_t>(voice) *
                                                        vc->getSettings()->childStride);
    }
    // Checked between chunks: a cluster in another state would mean that a voice was still waiting
    // or rendering after its chunk had returned.
    bool allIdle() {
        for (std::int32_t i = 0; i < AM_VoiceClusters::kClusters; ++i)
            if (clusters().state(i) != AM_VoiceClusters::kIdle) return false;
        return true;
    }

    Renderers mode;
    ktest::TestEngine engine;
    AM_VoiceCircuit* vc = nullptr;
    ToneVoice* tone = nullptr;
    AM_ParaModSet* paraMods_ = nullptr;
    AM_RunRecord* record = nullptr;
    // requests counts calls to the host, tasks the single voices its threads have rendered.
    std::atomic<std::int32_t> requests{0}, tasks{0};
};

// Eight notes started and released inside chunks at different frames, on two channels.
std::vector<float> playScene(ClusterRig& rig) {
    std::vector<float> out;
    const float keys[8] = {48, 52, 55, 60, 64, 67, 71, 74};
    for (std::int32_t c = 0; c < 48; ++c) {
        // Positions run from 5 to 5 + 7 * 7 = 54, so each note starts inside its chunk. Even notes
        // go to channel 0 and odd ones to channel 1.
        if (c < 8) rig.note(c & 1, keys[c], 60.0f + 8.0f * static_cast<float>(c), 5 + 7 * c);
        if (c == 30) rig.note(0, keys[0], 0.0f, 17);
        // keys[3] was started on channel 1, so its release must go there too. Six of the eight
        // notes stay held to the end.
        if (c == 34) rig.note(1, keys[3], 0.0f, 40);
        rig.chunk(&out);
    }
    return out;
}

TEST(AM_VoiceClustersThreads, EightVoicesRenderTheSameOnEveryKindOfRenderer) {
    ClusterRig off(Renderers::kOff);
    const std::vector<float> reference = playScene(off);
    float peak = 0.0f;
    for (float x : reference)
        peak = std::max(peak, std::fabs(x));
    ASSERT_GT(peak, 0.05f); // the scene sounds
    EXPECT_EQ(off.clusters().handedOut(), 0);

    for (Renderers mode : {Renderers::kWorkers, Renderers::kPoolThreads, Renderers::kPoolRefuses}) {
        SCOPED_TRACE(static_cast<int>(mode));
        ClusterRig rig(mode);
        const std::vector<float> out = playScene(rig);
        ASSERT_EQ(out.size(), reference.size());
        // Compares bits, not values within a tolerance, so even a different order of summing the
        // voices would fail here. The size check above keeps memcmp inside both buffers.
        EXPECT_EQ(std::memcmp(out.data(), reference.data(), out.size() * sizeof(float)), 0);
        EXPECT_GT(rig.clusters().handedOut(), 20);
        EXPECT_TRUE(rig.allIdle());
        if (mode == Renderers::kWorkers) {
            EXPECT_EQ(rig.clusters().workerCount(), 16);
            // One wake per group of voices, not one per voice handed out.
            EXPECT_GT(rig.clusters().wakeCount(), 0);
            // On average a wake must cover at least two voices: 30 wakes call for 60 or more
            // voices handed out.
            EXPECT_LE(2 * rig.clusters().wakeCount(), rig.clusters().handedOut());
        } else {
            EXPECT_TRUE(rig.clusters().usesHostPool());
            EXPECT_EQ(rig.clusters().workerCount(), 0);
            EXPECT_GT(rig.requests.load(), 0);
            // In pool mode each voice handed out is one task. A refused request still counts its
            // voices as handed out, but no task runs and the output has to match all the same.
            EXPECT_EQ(rig.tasks.load(), mode == Renderers::kPoolThreads ? rig.clusters().handedOut() : 0);
        }
    }
}

TEST(AM_VoiceClustersThreads, VoicesAreHandedOverOnlyWhenTheirMeasuredWorkPays) {
    ClusterRig off(Renderers::kOff);
    const std::vector<float> reference = playScene(off);
    struct Case {
        Renderers mode;
        std::int64_t minWork; // ns per group
        bool handsOut;
    };
    // A minimum of 1 ns is met by any real voice, while 1000000000 ns is a full second, far more
    // than 64 frames of these tones take.
    const Case cases[] = {
        {Renderers::kWorkers, 1, true},
        {Renderers::kPoolThreads, 1, true},
        {Renderers::kWorkers, 1000000000, false},
        {Renderers::kPoolThreads, 1000000000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(c.mode) << " minimum " << c.minWork);
        ClusterRig rig(c.mode, false, c.minWork);
        const std::vector<float> out = playScene(rig);
        ASSERT_EQ(out.size(), reference.size());
        EXPECT_EQ(std::memcmp(out.data(), reference.data(), out.size() * sizeof(float)), 0);
        // Chunks that render in clusters on the audio thread measure what a voice costs.
        EXPECT_GT(rig.clusters().unitCostEstimate(), 0.0);
        EXPECT_EQ(rig.clusters().handedOut() > 0, c.handsOut);
        if (c.mode == Renderers::kWorkers) {
            EXPECT_EQ(rig.clusters().wakeCount() > 0, c.handsOut);
        } else {
            EXPECT_EQ(rig.requests.load() > 0, c.handsOut);
        }
        EXPECT_TRUE(rig.allIdle());
    }
}

TEST(AM_VoiceClustersThreads, ClusterModeFollowsMultiCoreModeAndStack) {
    struct Case {
        float multiCore, mode, stack;
        bool handsOut;
    };
    // In mono the stack decides: 1 and 2 keep the voices on the audio thread, 3 hands some out.
    // With MultiCore off not even a stack of 3 does.
    const Case cases[] = {
        {0, kVoiceModePoly, 1, false}, {1, kVoiceModePoly, 1, true},  {1, kVoiceModeArpeggiator, 1, false},
        {1, kVoiceModeMono, 1, false}, {1, kVoiceModeMono, 2, false}, {1, kVoiceModeMono, 3, true},
        {0, kVoiceModeMono, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "MultiCore " << c.multiCore << " mode " << c.mode << " stack " << c.stack);
        ClusterRig rig(Renderers::kWorkers);
        rig.set(AM_VoiceParam::kMultiCore, c.multiCore);
        rig.set(AM_VoiceParam::kMode, c.mode);
        rig.set(AM_VoiceParam::kVoiceStack, c.stack);
        // Lets the new settings go through a whole chunk before the first note arrives.
        rig.chunk();
        rig.note(0, 60, 100);
        rig.note(0, 64, 100);
        for (std::int32_t i = 0; i < 4; ++i)
            rig.chunk();
        EXPECT_EQ(rig.clusters().handedOut() > 0, c.handsOut);
        if (!c.handsOut) {
            EXPECT_EQ(rig.clusters().wakeCount(), 0);
        }
        EXPECT_TRUE(rig.allIdle());
    }
}

TEST(AM_VoiceClustersThreads, AChunkWithOnlyTheCurrentVoiceHandsOutNothing) {
    ClusterRig rig(Renderers::kWorkers);
    rig.note(0, 60, 100);
    for (std::int32_t i = 0; i < 6; ++i)
        rig.chunk();
    EXPECT_EQ(rig.clusters().handedOut(), 0);
    EXPECT_EQ(rig.clusters().wakeCount(), 0);
    // Makes sure the zero counts above come from a voice that did render, not from silence.
    EXPECT_GT(rig.toneState(rig.context().currentVoice).runs, 0);
}

TEST(AM_VoiceClustersThreads, RenderersRunWithFlushToZeroAndTheCallersModeComesBack) {
    for (Renderers mode : {Renderers::kWorkers, Renderers::kPoolThreads, Renderers::kPoolRefuses}) {
        SCOPED_TRACE(static_cast<int>(mode));
        ClusterRig rig(mode);
        const std::uint32_t caller = AM_FloatingPointGuard::controlState();
        // Both bits are cleared for the calling thread, so a voice that reports them set can only
        // have got them from its renderer.
        const std::uint32_t plain =
            caller & ~(AM_FloatingPointGuard::kFlushToZero | AM_FloatingPointGuard::kDenormalsAreZero);
        for (std::int32_t k = 0; k < 6; ++k)
            rig.note(0, 60.0f + static_cast<float>(k), 100);
        AM_FloatingPointGuard::setControlState(plain);
        for (std::int32_t i = 0; i < 4; ++i)
            rig.chunk();
        EXPECT_EQ(AM_FloatingPointGuard::controlState(), plain);
        // Put back before the ASSERT below, which leaves the test when it fails and would
        // otherwise leave the thread in the changed mode.
        AM_FloatingPointGuard::setControlState(caller);
        ASSERT_GT(rig.clusters().handedOut(), 0);
        // Every voice but the current one rendered in a cluster, under FTZ and DAZ.
        const std::int32_t current = rig.context().currentVoice;
        for (std::int32_t v = 0; v < 16; ++v) {
            // Six notes leave many of the 16 voices unused; a state that was never rendered says
            // nothing about the mode.
            if (v == current || rig.toneState(v).runs == 0) continue;
            EXPECT_EQ(rig.toneState(v).flushToZero, 1) << "voice " << v;
        }
    }
}

// kPoolThreads is left out because the rig's own request allocates a vector and starts threads on
// the calling thread.
TEST(AM_VoiceClustersThreads, NothingIsAllocatedOnTheAudioThreadOrInARender) {
    for (Renderers mode : {Renderers::kWorkers, Renderers::kPoolRefuses}) {
        SCOPED_TRACE(static_cast<int>(mode));
        ClusterRig rig(mode);
        for (std::int32_t k = 0; k < 8; ++k)
            rig.note(k & 1, 50.0f + static_cast<float>(3 * k), 100, 9 * k);
        // The notes start in this chunk, outside the checker, so the check covers only chunks with
        // voices already sounding.
        rig.chunk();
        std::int64_t handed = rig.clusters().handedOut();
        {
            ktest::AudioThreadChecker checker;
            for (std::int32_t i = 0; i < 8; ++i)
                rig.chunk();
            checker.finish();
        }
        // Proves that voices were handed out while the checker watched; otherwise it would have
        // seen audio-thread renders only.
        EXPECT_GT(rig.clusters().handedOut(), handed);
    }
}

TEST(AM_VoiceClustersThreads, CircuitsMadeAndDestroyedInATightLoopNeverHang) {
    ktest::LogCapture log;
    for (std::int32_t i = 0; i < 12; ++i) {
        ktest::TestEngine engine;
        auto* vc = new AM_VoiceCircuit(&engine);
        EXPECT_EQ(vc->getClusters()->workerCount(), 16);
        // Some die before their workers first wait, some after a little while.
        if (i % 3 == 2) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        delete vc;
    }
    EXPECT_TRUE(log.contains("alignedBuffers256 dealloced from ")) << log.joined();
    // Destroying a circuit that rendered with its workers ends them too.
    {
        ClusterRig rig(Renderers::kWorkers);
        for (std::int32_t k = 0; k < 4; ++k)
            rig.note(0, 60.0f + static_cast<float>(k), 100);
        for (std::int32_t i = 0; i < 3; ++i)
            rig.chunk();
        EXPECT_GT(rig.clusters().workerRenders() + rig.clusters().handedOut(), 0);
    }
}

TEST(AM_VoiceClustersThreads, PoolTaskIsRegisteredWithTheEngineAndRemovedWithTheCircuit) {
    ktest::TestEngine engine;
    engine.setThreadPoolRequest([](void*, std::uint32_t) { return false; }, nullptr);
    auto* vc = new AM_VoiceCircuit(&engine);
    EXPECT_TRUE(vc->getClusters()->usesHostPool());
    EXPECT_TRUE(engine.hasClusterTask(vc->getClusters()));
    delete vc;
    // The clusters went with the circuit and their address can no longer be asked for, so the
    // question is put with nullptr.
    EXPECT_FALSE(engine.hasClusterTask(nullptr));
    engine.runClusterTask(0); // nothing left to call
}

TEST(AM_VoiceClustersThreads, VoicesWithDifferentPerNoteValuesEachGetTheirOwn) {
    ClusterRig rig(Renderers::kWorkers, true);
    const std::int32_t level = rig.engine.findParameterId(rig.tone, 0);
    const std::int32_t glide = rig.vc->parameterOffset + rig.vc->firstOwnParameter() + AM_VoiceParam::kGlide;
    ASSERT_GE(level, 0);
    // The bases are 0.5 for the level and 10 for the glide; the per-note values below are offsets
    // added to them.
    rig.tone->setParameterViaOwner(0, 0.5f, false);
    rig.vc->getSettings()->glide = 10.0f;
    rig.note(0, 60, 100);
    rig.note(0, 64, 100);
    rig.note(1, 67, 100); // no per-note value: the bases
    // The notes must already be playing, because the offsets are set by channel and key for notes
    // that sound.
    rig.chunk();
    AM_ParaModPool* pool = rig.engine.getMainLoopCircuit()->getModulatorRegistry().pool;
    ASSERT_EQ(pool, rig.paraMods_);
    const std::int64_t now = rig.context().unitCounter;
    // Key 60 should see 0.5 + 0.25 = 0.75 and a glide of 10 + 5 = 15; key 64 should see 0.5 - 0.25
    // = 0.25 and 10 + 20 = 30.
    pool->setModulation(level, 0, 60, 0.25f, now);
    pool->setModulation(level, 0, 64, -0.25f, now);
    pool->setModulation(glide, 0, 60, 5.0f, now);
    pool->setModulation(glide, 0, 64, 20.0f, now);
    // Taken after the first chunk, which had no per-note values yet and may have handed voices
    // out; only the chunks that follow are judged.
    const std::int64_t handed = rig.clusters().handedOut();
    for (std::int32_t i = 0; i < 3; ++i)
        rig.chunk();
    std::int32_t seen = 0;
    for (std::int32_t v = 0; v < 16; ++v) {
        std::int32_t channel = -1, key = -1;
        if (!rig.vc->getVoiceNote(v, channel, key) || rig.vc->getVoice(v)->playing == 0) continue;
        const ToneVoice::State& st = rig.toneState(v);
        SCOPED_TRACE(key);
        if (key == 60) {
            EXPECT_FLOAT_EQ(st.seenLevel, 0.75f);
            EXPECT_FLOAT_EQ(st.seenGlide, 15.0f);
        } else if (key == 64) {
            EXPECT_FLOAT_EQ(st.seenLevel, 0.25f);
            EXPECT_FLOAT_EQ(st.seenGlide, 30.0f);
        } else {
            EXPECT_FLOAT_EQ(st.seenLevel, 0.5f);
            EXPECT_FLOAT_EQ(st.seenGlide, 10.0f);
        }
        ++seen;
    }
    // Without this count the loop could skip all the voices and pass without having checked one.
    EXPECT_EQ(seen, 3);
    // Every base is back after its voice.
    EXPECT_FLOAT_EQ(*static_cast<float*>(rig.tone->getSharedState()), 0.5f);
    EXPECT_FLOAT_EQ(rig.vc->getSettings()->glide, 10.0f);
    // Chunks with per-note modulation keep their voices on the audio thread.
    EXPECT_EQ(rig.clusters().handedOut(), handed);
}

} // namespace
