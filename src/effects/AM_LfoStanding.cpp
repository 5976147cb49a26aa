// AM_Lfo as a child of a standing silent voice (see AM_StandingChild): its voice state is all
// clock, and moving the clock is its render; over a block at rest, the render's steps at once.
#include "effects/AM_Lfo.h"

#include "effects/AM_LfoJump.h"
#include "effects/AM_LfoStep.h"
#include "engine/AM_CircuitContext.h"
#include "params/AM_RandomState.h"
#include "params/AM_RelaxedAccess.h"
#include "params/AM_RestRun.h"
#include "params/AM_RunRecord.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>

bool AM_Lfo::mayStand(const AM_RunRecord& record, const AM_ProcessContext&, Reads&) {
    const auto* p = static_cast<const AM_LfoParams*>(record.parameterBlock);
    // "single" shares voice 0's cycle and cache among the voices: not one voice's clock.
    return record.module == this && record.voiceState != nullptr && p != nullptr &&
           record.routine == &AM_Lfo::processFourOutputs && p->restart != kSingleRestart &&
           p->outputIndex > 0 && p->outputIndex + kOutputs <= AM_CircuitContext::kMaxSources &&
           firstOutput == p->outputIndex && numOutputs == kOutputs;
}

bool AM_Lfo::readsSourcesOf(const AM_AudioObject*, std::int32_t first, std::int32_t count,
                            const AM_RunRecord& record) const {
    const auto* p = static_cast<const AM_LfoParams*>(record.parameterBlock);
    if (p == nullptr) return true;
    const auto within = [first, count](std::int32_t s) { return s >= first && s < first + count; };
    return within(AM_Relaxed::loadInt(&p->freqModSource)) || within(AM_Relaxed::loadInt(&p->depthModSource));
}

double AM_Lfo::increment(const AM_LfoParams& p, const AM_ProcessContext& context, float x,
                         KeptIncrement& kept) {
    const auto xBits = std::bit_cast<std::uint32_t>(x);
    const auto rateBits = std::bit_cast<std::uint32_t>(context.sampleRate);
    const auto tempoBits = std::bit_cast<std::uint64_t>(context.tempo);
    if (kept.valid && kept.x == xBits && kept.sampleRate == rateBits && kept.tempo == tempoBits &&
        kept.sync == p.sync)
        return kept.inc;
    kept = KeptIncrement{tempoBits, xBits, rateBits, p.sync, true, increment(p, context, x)};
    return kept.inc;
}

bool AM_Lfo::moveClockOverRest(const AM_RestRun& run, const AM_RunRecord& record, AM_ProcessContext& context,
                               float* keptBefore, bool mayDraw) {
    const auto* params = static_cast<const AM_LfoParams*>(record.parameterBlock);
    auto* state = static_cast<AM_LfoVoice*>(record.voiceState);
    if (record.module != this || record.routine != &AM_Lfo::processFourOutputs || params == nullptr ||
        state == nullptr || params->restart == kSingleRestart || state->resyncPending != 0 ||
        run.chunks < 1 || run.last < 1 || run.last > AM_RestRun::kFullUnits || keptBefore == nullptr)
        return false;
    const AM_LfoParams& p = *params;
    AM_LfoVoice& s = *state;
    auto& c = static_cast<AM_CircuitContext&>(context);
    const std::int32_t out = p.outputIndex;
    if (out <= 0 || out + kOutputs > AM_CircuitContext::kMaxSources) return false;
    // The chunk's set-up for each of the run's two lengths (the sources hold still over the rest).
    struct SetUp {
        double inc;
        float depth;
    };
    const float dm = p.depthModDepth * 0.01f;
    const auto setUp = [&](std::int32_t length) {
        const float x = AM_lfoSourceEnd(c, p.freqModSource, 0, length) * p.freqModDepth + p.rate;
        return SetUp{increment(p, context, x, keptIncrement),
                     1.0f - dm + dm * AM_lfoSourceEnd(c, p.depthModSource, 0, length)};
    };
    const SetUp full = setUp(AM_RestRun::kFullUnits);
    const SetUp last = run.last == AM_RestRun::kFullUnits ? full : setUp(run.last);
    // A moving fade changes every value: chunk by chunk.
    const double sampleRate = c.sampleRate > 0.0f ? c.sampleRate : 44100.0;
    const bool fading = p.depthAndDelay != 0;
    const std::int64_t units = static_cast<std::int64_t>(s.unitsSinceRestart) + run.units();
    if (fading && s.fade < 1.0f && static_cast<double>(units) >= AM_lfoHoldOff(p, sampleRate)) return false;
    // Each step rounds by at most 2^-52 below 2: no wrap, no draw, while the bound stays below it.
    const std::int32_t values = 4 * run.units();
    if (!mayDraw && !(s.phase + values * (std::max(full.inc, last.inc) + 0x1p-48) < 2.0)) return false;

    const double swingE = 1.0 + p.swing * 0.005;
    const double offset = p.phase * 0.01;
    const bool positive = p.polarity == 1;
    AM_RandomState& draws = random();
    AM_LfoCycle cycle;
    cycle.phase = s.phase;
    cycle.previous = s.previousPosition;
    cycle.split = s.swingSplit > 0.0 ? s.swingSplit : swingE;
    cycle.symmetry = s.symmetryLatch >= 0.0f ? s.symmetryLatch : p.symmetry * 0.01f;
    // The gate as each chunk's end leaves it (setGate's own test, without its call).
    const std::int32_t voice = record.voiceNumber;
    const AM_LfoVoice* gateState = voiceAt(voice);
    const auto gateAtChunkEnd = [&](bool rising) {
        if (gateState != nullptr && (gateState->gateSent != 0) != rising)
            setGate(rising, voice, false, context);
    };
    constexpr std::int32_t kChunkValues = 4 * AM_RestRun::kFullUnits;
    // Values looked ahead for the next blocks' run (16 blocks of 256 frames).
    constexpr std::int32_t kQuietAhead = 1024;
    bool stepped = false, firstHalf = false;
    AM_LfoValues v, atTap;
    // Values [from, to) by inc, the last with its outputs (and those of value tap, where one
    // lies between): between steps where the state changes, runs in which nothing does (in which
    // the gate is the latch's: rising unless latched, and no output latches).
    const auto walk = [&](std::int32_t from, std::int32_t to, double inc, std::int32_t tap) {
        for (std::int32_t i = from; i < to - 1;) {
            if (stepped) {
                const bool latched = s.symmetryLatch >= 0.0f;
                const AM_LfoJump jump = AM_lfoJump(cycle.phase, inc, offset, cycle.split, cycle.symmetry,
                                                   latched, firstHalf, to - 1 - i);
                if (jump.steps > 0) {
                    if ((i + jump.steps) / kChunkValues != i / kChunkValues) gateAtChunkEnd(!latched);
                    if (tap >= i && tap < i + jump.steps) {
                        const double ph = cycle.phase + (tap - i + 1) * jump.delta;
                        atTap = AM_lfoValuesAt(static_cast<float>(AM_lfoCycleAt(ph + offset, cycle.split)),
                                               cycle.symmetry, s, positive);
                    }
                    cycle.phase = jump.phase;
                    cycle.previous = jump.g;
                    i += jump.steps;
                    continue;
                }
            }
            const float gf = static_cast<float>(AM_lfoStep(cycle, s, p, inc, offset, swingE, draws));
            stepped = true;
            firstHalf = cycle.pos < cycle.split;
            bool rising = false;
            if (i == tap) {
                atTap = AM_lfoValuesAt(gf, cycle.symmetry, s, positive);
                rising = atTap.rising;
            } else {
                rising = AM_lfoRisingLatched(gf, cycle.symmetry, s);
            }
            if (i % kChunkValues == kChunkValues - 1) gateAtChunkEnd(rising);
            ++i;
        }
        const float gf = static_cast<float>(AM_lfoStep(cycle, s, p, inc, offset, swingE, draws));
        stepped = true;
        firstHalf = cycle.pos < cycle.split;
        v = AM_lfoValuesAt(gf, cycle.symmetry, s, positive);
        gateAtChunkEnd(v.rising);
    };
    const auto write = [&](const AM_LfoValues& at, std::int32_t index, float level, float* to) {
        const float values4[kOutputs] = {at.tri * level, at.sq * level, at.rnd * level, at.sine * level};
        for (std::int32_t o = 0; o < kOutputs; ++o) {
            c.modWindows[out + o][index] = values4[o];
            if (to != nullptr) to[o] = values4[o];
        }
    };
    // The last chunk's first value; the chunk before it ends at lastFrom - 1 (run.chunks > 1).
    const std::int32_t lastFrom = kChunkValues * (run.chunks - 1);
    const float fullLevel = fading ? AM_lfoLevel(p, s.fade, full.depth) : 1.0f;
    const bool latched = s.symmetryLatch >= 0.0f;
    QuietRun& q = quietRun;
    if (full.inc == last.inc && q.voice == &s && q.steps >= values && q.phase == s.phase &&
        q.previous == s.previousPosition && q.inc == full.inc && q.offset == offset &&
        q.split == cycle.split && q.symmetry == cycle.symmetry && q.latched == latched) {
        // Nothing but the phase and g move over the block: the two chunks' ends from the run's product.
        if (run.chunks > 1) {
            const double ph = s.phase + lastFrom * q.delta;
            atTap = AM_lfoValuesAt(static_cast<float>(AM_lfoCycleAt(ph + offset, q.split)), q.symmetry, s,
                                   positive);
            write(atTap, kChunkValues - 1, fullLevel, keptBefore);
        }
        cycle.phase = s.phase + values * q.delta;
        cycle.previous = AM_lfoCycleAt(cycle.phase + offset, q.split);
        v = AM_lfoValuesAt(static_cast<float>(cycle.previous), q.symmetry, s, positive);
        gateAtChunkEnd(!latched);
        firstHalf = q.firstHalf;
        q.steps -= values;
    } else {
        if (run.chunks == 1) {
            walk(0, values, last.inc, -1);
        } else if (full.inc == last.inc) {
            walk(0, values, full.inc, lastFrom - 1);
            write(atTap, kChunkValues - 1, fullLevel, keptBefore);
        } else {
            walk(0, lastFrom, full.inc, -1);
            write(v, kChunkValues - 1, fullLevel, keptBefore);
            walk(lastFrom, values, last.inc, -1);
        }
        q.steps = 0;
    }
    write(v, 4 * run.last - 1, fading ? AM_lfoLevel(p, s.fade, last.depth) : 1.0f, nullptr);
    if (q.steps < values) {
        // How far the next blocks run so, from here (the last value's half holds within the run).
        const bool latchedNow = s.symmetryLatch >= 0.0f;
        const AM_LfoJump ahead = AM_lfoJump(cycle.phase, last.inc, offset, cycle.split, cycle.symmetry,
                                            latchedNow, firstHalf, kQuietAhead);
        q = QuietRun{&s,          cycle.phase,    cycle.previous, last.inc,  offset,     cycle.split,
                     ahead.delta, cycle.symmetry, latchedNow,     firstHalf, ahead.steps};
    } else {
        q.phase = cycle.phase;
        q.previous = cycle.previous;
    }
    s.phase = cycle.phase;
    s.previousPosition = cycle.previous;
    s.values[0] = v.tri;
    s.values[1] = v.sq;
    s.values[2] = v.rnd;
    s.values[3] = v.sine;
    s.countUnits(run.units());
    AM_Relaxed::store(valueMeter, v.tri);
    renderedUntil.store(c.unitCounter + run.last, std::memory_order_relaxed);
    return true;
}
