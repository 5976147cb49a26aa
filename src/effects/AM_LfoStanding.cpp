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
#include <cstring>
#include <utility>

// Each test keeps the clock to what the methods below can move alone: this module's own
// four-output render, with a voice state and a parameter block, and outputs registered at the
// place the block names. An outputIndex of 0 is refused, as is one whose four outputs would pass
// the end of the source table. The reads argument is left untouched; modulation sources are
// answered for by readsSourcesOf.
bool AM_Lfo::mayStand(const AM_RunRecord& record, const AM_ProcessContext&, Reads&) {
    const auto* p = static_cast<const AM_LfoParams*>(record.parameterBlock);
    // "single" shares voice 0's cycle and cache among the voices: not one voice's clock.
    return record.module == this && record.voiceState != nullptr && p != nullptr &&
           record.routine == &AM_Lfo::processFourOutputs && p->restart != kSingleRestart &&
           p->outputIndex > 0 && p->outputIndex + kOutputs <= AM_CircuitContext::kMaxSources &&
           firstOutput == p->outputIndex && numOutputs == kOutputs;
}

// Tells whether either modulation source lies in the half-open range from first to first + count.
// With first 8 and count 4, sources 8 to 11 match and 12 does not. Without a parameter block the
// sources are unknown, so the answer is yes, the one that assumes a dependency.
bool AM_Lfo::readsSourcesOf(const AM_AudioObject*, std::int32_t first, std::int32_t count,
                            const AM_RunRecord& record) const {
    const auto* p = static_cast<const AM_LfoParams*>(record.parameterBlock);
    if (p == nullptr) return true;
    const auto within = [first, count](std::int32_t s) { return s >= first && s < first + count; };
    return within(AM_Relaxed::loadInt(&p->freqModSource)) || within(AM_Relaxed::loadInt(&p->depthModSource));
}

// Keeps one result of the three-argument increment, keyed by the inputs that may change it: sync,
// tempo, sample rate and x. Any further input that calculation comes to read must join this key,
// or a stale increment would be returned.
double AM_Lfo::increment(const AM_LfoParams& p, const AM_ProcessContext& context, float x,
                         KeptIncrement& kept) {
    // Keys are compared as bits, not as numbers: a NaN then matches itself instead of missing
    // forever, and 0 and -0 count as different inputs.
    const auto xBits = std::bit_cast<std::uint32_t>(x);
    const auto rateBits = std::bit_cast<std::uint32_t>(context.sampleRate);
    const auto tempoBits = std::bit_cast<std::uint64_t>(context.tempo);
    if (kept.valid && kept.x == xBits && kept.sampleRate == rateBits && kept.tempo == tempoBits &&
        kept.sync == p.sync)
        return kept.inc;
    kept = KeptIncrement{tempoBits, xBits, rateBits, p.sync, true, increment(p, context, x)};
    return kept.inc;
}

namespace {

constexpr std::int32_t kLfoRestChunkValues = 4 * AM_RestRun::kFullUnits;
// Values looked ahead for the next blocks' run (16 blocks of 256 frames).
constexpr std::int32_t kLfoQuietAhead = 1024;

// The frequency and depth sources' last values over the full and the last chunk's lengths.
[[gnu::always_inline]] inline void lfoRestSources(const AM_CircuitContext& c, const AM_LfoParams& p,
                                                  std::int32_t last, std::uint32_t out[4]) {
    // The order is fixed: frequency at the full length, frequency at the last length, then depth
    // the same way. repeatRest compares this array whole against the stored one, so both must be
    // filled here. Bits are kept so that the comparison is exact.
    out[0] = std::bit_cast<std::uint32_t>(AM_lfoSourceEnd(c, p.freqModSource, 0, AM_RestRun::kFullUnits));
    out[1] = std::bit_cast<std::uint32_t>(AM_lfoSourceEnd(c, p.freqModSource, 0, last));
    out[2] = std::bit_cast<std::uint32_t>(AM_lfoSourceEnd(c, p.depthModSource, 0, AM_RestRun::kFullUnits));
    out[3] = std::bit_cast<std::uint32_t>(AM_lfoSourceEnd(c, p.depthModSource, 0, last));
}

// Bytes equal, eight at a time (the block is small and compared every block).
template <std::size_t kBytes> [[gnu::always_inline]] inline bool lfoSameBytes(const void* a, const void* b) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    // Differences are gathered by OR with no early exit, so the cost is the same whether the
    // blocks match or not. Padding bytes take part too: a difference there only causes a miss,
    // never a false match.
    std::uint64_t differ = 0;
    [&]<std::size_t... k>(std::index_sequence<k...>) {
        const auto word = [&](std::size_t at) {
            std::uint64_t u = 0, w = 0;
            std::memcpy(&u, x + at, 8);
            std::memcpy(&w, y + at, 8);
            differ |= u ^ w;
        };
        (word(8 * k), ...);
    }
    (std::make_index_sequence<kBytes / 8>{});
    if constexpr (kBytes % 8 != 0) {
        // The last eight bytes, overlapping those before them.
        static_assert(kBytes > 8);
        // For 68 bytes, eight words cover bytes 0 to 63 and this load covers 60 to 67, so four
        // bytes are compared twice and none is read past the end. The assertion above keeps the
        // start of this load from falling before the block.
        std::uint64_t u = 0, w = 0;
        std::memcpy(&u, x + kBytes - 8, 8);
        std::memcpy(&w, y + kBytes - 8, 8);
        differ |= u ^ w;
    }
    return differ == 0;
}

// The four outputs at level into the windows at index (the windows only where asked) and to.
[[gnu::always_inline]] inline void lfoRestWrite(AM_CircuitContext& c, std::int32_t out,
                                                const AM_LfoValues& at, std::int32_t index, float level,
                                                float* to, bool windows) {
    // The level is applied only here, on the way out; the AM_LfoValues passed in stay unscaled,
    // and finishRest stores them so in the voice.
    const float tri = at.tri * level, sq = at.sq * level, rnd = at.rnd * level, sine = at.sine * level;
    if (windows) {
        c.modWindows[out][index] = tri;
        c.modWindows[out + 1][index] = sq;
        c.modWindows[out + 2][index] = rnd;
        c.modWindows[out + 3][index] = sine;
    }
    if (to != nullptr) {
        to[0] = tri;
        to[1] = sq;
        to[2] = rnd;
        to[3] = sine;
    }
}

} // namespace

// The kept run counts only if the voice stands exactly where the run left it and the set-up is the
// same, so a restart or a render that moved the phase drops it by itself. With 40 steps left, 100
// after the crossing and 64 values wanted, 40 is too few but 40 + 1 + 100 is enough, so the result
// is -1.
[[gnu::always_inline]] inline int AM_Lfo::quietRunHolds(const AM_LfoVoice& s, const QuietSetUp& u,
                                                        std::int32_t values) const {
    const QuietRun& q = quietRun;
    if (!(q.voice == &s && q.phase == s.phase && q.previous == s.previousPosition && q.inc == u.inc &&
          q.offset == u.offset && q.split == u.split && q.symmetry == u.symmetry && q.latched == u.latched))
        return 0;
    if (q.steps >= values) return 1;
    return q.nextSteps >= 0 && q.steps + 1 + q.nextSteps >= values ? -1 : 0;
}

// Shared ending of the stepped and the quiet paths. Callers must have moved quietRun.steps past
// this block, or set it to 0, beforehand, since the count left decides whether a new run is
// searched.
[[gnu::always_inline]] inline void AM_Lfo::finishRest(const AM_RestRun& run, AM_LfoVoice& s,
                                                      const AM_LfoCycle& cycle, const AM_LfoValues& v,
                                                      bool firstHalf, double inc, double offset,
                                                      std::int32_t out, float lastLevel,
                                                      AM_ProcessContext& context) {
    auto& c = static_cast<AM_CircuitContext&>(context);
    // A unit holds four values, so a last chunk of 2 units ends at index 7 of the windows.
    lfoRestWrite(c, out, v, 4 * run.last - 1, lastLevel, nullptr, true);
    QuietRun& q = quietRun;
    const std::int32_t values = 4 * run.units();
    // The kept run is renewed only when it could not carry another block of this same length,
    // either alone or across its one following step. Otherwise the search is spared and only the
    // run's starting point moves on.
    if (q.steps < values && !(q.nextSteps >= 0 && q.steps + 1 + q.nextSteps >= values)) {
        // How far the next blocks run so, from here (the last value's half holds within the run).
        const bool latchedNow = s.symmetryLatch >= 0.0f;
        const AM_LfoJump ahead = AM_lfoJump(cycle.phase, inc, offset, cycle.split, cycle.symmetry, latchedNow,
                                            firstHalf, kLfoQuietAhead);
        // Members not listed fall back to their defaults, so nextSteps becomes -1 and an old
        // crossing cannot outlive the run it belonged to.
        q = QuietRun{&s,          cycle.phase,    cycle.previous, inc,       offset,     cycle.split,
                     ahead.delta, cycle.symmetry, latchedNow,     firstHalf, ahead.steps};
        // A run that reached the look-ahead limit was cut by the limit and not by an event, so
        // there is no special step after it to examine.
        if (ahead.steps > 0 && ahead.steps < kLfoQuietAhead) {
            // The step after the run as the render steps it: one that moves nothing but the phase
            // and g (no wrap, the same half and rising part, g on the rise), and the run from there.
            const double across = ahead.phase + inc, pos = offset + across;
            const double g = AM_lfoCycleAt(pos, cycle.split);
            if (!(pos > 2.0) && (pos < cycle.split) == firstHalf && g > ahead.g &&
                (latchedNow || static_cast<float>(g) < cycle.symmetry)) {
                const AM_LfoJump next = AM_lfoJump(across, inc, offset, cycle.split, cycle.symmetry,
                                                   latchedNow, firstHalf, kLfoQuietAhead);
                q.across = across;
                q.nextDelta = next.delta;
                // May be 0, which still means that the crossing step itself is usable; only -1
                // says that there is none.
                q.nextSteps = next.steps;
            }
        }
    } else {
        q.phase = cycle.phase;
        q.previous = cycle.previous;
    }
    // The voice is left as if each value had been rendered: phase and position of the last value,
    // its outputs before level, and all units of the block counted, not only those of the last
    // chunk.
    s.phase = cycle.phase;
    s.previousPosition = cycle.previous;
    s.values[0] = v.tri;
    s.values[1] = v.sq;
    s.values[2] = v.rnd;
    s.values[3] = v.sine;
    s.countUnits(run.units());
    AM_Relaxed::store(valueMeter, v.tri);
    renderedUntil.store(c.unitCounter + run.last, std::memory_order_relaxed);
}

// Requires that quietRunHolds has just accepted the block: 1 goes with kAcross false, -1 with
// kAcross true. No step is made and no random value drawn; both chunk ends come from products.
template <bool kAcross>
[[gnu::always_inline]] inline void
AM_Lfo::restQuietly(const AM_RestRun& run, AM_LfoVoice& s, const QuietSetUp& u, std::int32_t voice,
                    const AM_LfoVoice* gateState, AM_ProcessContext& context, float* keptBefore) {
    // Nothing but the phase and g move over the block: the two chunks' ends from the run's product.
    auto& c = static_cast<AM_CircuitContext&>(context);
    QuietRun& q = quietRun;
    const std::int32_t values = 4 * run.units();
    if (run.chunks > 1) {
        // The number of values before the last chunk, hence also the number of steps to the end of
        // the chunk before it. With 3 chunks of 16 values, the phase after 32 steps belongs to
        // value 31, the last of the second chunk. With a single chunk keptBefore is not written.
        const std::int32_t lastFrom = kLfoRestChunkValues * (run.chunks - 1);
        const double ph = q.phaseAfter<kAcross>(lastFrom);
        const AM_LfoValues at = AM_lfoValuesAt(static_cast<float>(AM_lfoCycleAt(ph + u.offset, q.split)),
                                               q.symmetry, s, u.positive);
        // A full last chunk writes its own last value over this one.
        lfoRestWrite(c, u.out, at, kLfoRestChunkValues - 1, u.fullLevel, keptBefore,
                     run.last != AM_RestRun::kFullUnits);
    }
    AM_LfoCycle cycle;
    // Must be read before the counts below change, because phaseAfter uses steps to decide which
    // side of the crossing a value lies on.
    cycle.phase = q.phaseAfter<kAcross>(values);
    cycle.previous = AM_lfoCycleAt(cycle.phase + u.offset, q.split);
    cycle.split = u.split;
    cycle.symmetry = u.symmetry;
    const AM_LfoValues v = AM_lfoValuesAt(static_cast<float>(cycle.previous), q.symmetry, s, u.positive);
    // The gate as each chunk's end leaves it (setGate's own test, without its call).
    if (gateState != nullptr && (gateState->gateSent != 0) != !u.latched)
        setGate(!u.latched, voice, false, context);
    if (!kAcross || values <= q.steps) {
        q.steps -= values;
    } else { // on in the run from the step after the first
        // With 40 steps, 100 after the crossing and 64 values, 64 - 40 - 1 = 23 of the later steps
        // are used and 77 remain. The run then continues as a plain one with the later increment.
        q.steps = q.nextSteps - (values - q.steps - 1);
        q.delta = q.nextDelta;
        q.nextSteps = -1;
    }
    finishRest(run, s, cycle, v, q.firstHalf, u.inc, u.offset, u.out, u.lastLevel, context);
}

// The short way through a rest: when everything the set-up was made from is unchanged, it goes
// straight to the quiet run. On false nothing has been changed, so moveClockOverRest can start
// over from the full set-up.
bool AM_Lfo::repeatRest(const AM_RestRun& run, const AM_RunRecord& record, AM_ProcessContext& context,
                        float* keptBefore, bool mayDraw) {
    const RestRepeat& r = restRepeat;
    auto* s = static_cast<AM_LfoVoice*>(record.voiceState);
    // The state pointer, stride and copy count stand in for a call of voiceAt: while they and the
    // voice number are the same, the stored gateState is still the right one. A pending resync
    // would move the phase, so it rules out the short way.
    if (!r.valid || record.module != this || record.routine != &AM_Lfo::processFourOutputs ||
        record.parameterBlock != r.block || s != r.voice || record.voiceNumber != r.voiceNumber ||
        run.chunks != r.chunks || run.last != r.last || keptBefore == nullptr || s->resyncPending != 0 ||
        voiceState != r.states || voiceStride != r.stride || voiceCopies != r.copies)
        return false;
    const auto& c = static_cast<const AM_CircuitContext&>(context);
    const auto& p = *static_cast<const AM_LfoParams*>(record.parameterBlock);
    // Comparing the whole parameter block also covers the restart mode, output index, polarity and
    // delay settings, which therefore need no tests of their own here.
    if (!lfoSameBytes<sizeof p>(&p, &r.params)) return false;
    std::uint32_t sources[4];
    lfoRestSources(c, p, run.last, sources);
    // No hold-off test is needed for the fade: a set-up is only stored when fading is off or the
    // fade is complete, and its bits must still match.
    if (!lfoSameBytes<sizeof sources>(sources, r.sources) ||
        std::bit_cast<std::uint32_t>(c.sampleRate) != r.sampleRate ||
        std::bit_cast<std::uint64_t>(c.tempo) != r.tempo || std::bit_cast<std::uint32_t>(s->fade) != r.fade ||
        std::bit_cast<std::uint64_t>(s->swingSplit) != r.swingSplit ||
        std::bit_cast<std::uint32_t>(s->symmetryLatch) != r.symmetryLatch)
        return false;
    const QuietSetUp& u = r.setUp;
    const std::int32_t values = 4 * run.units();
    // The margin of 2^-48 per step exceeds the rounding of a step. From phase 1.5 with 64 values,
    // an increment of 0.005 reaches about 1.82 and passes, while 0.01 would reach 2.14 and is
    // refused, since that block could need a draw.
    if (!mayDraw && !(s->phase + values * (u.inc + 0x1p-48) < 2.0)) return false;
    const int holds = quietRunHolds(*s, u, values);
    if (holds == 0) return false;
    if (holds > 0)
        restQuietly<false>(run, *s, u, record.voiceNumber, r.gateState, context, keptBefore);
    else
        restQuietly<true>(run, *s, u, record.voiceNumber, r.gateState, context, keptBefore);
    return true;
}

// Tries the stored set-up, then builds a new one, and takes the quiet run or walks the cycle.
// Every refusal comes before the voice's state or an output is written, so after false the caller
// still finds the voice at the start of the block.
bool AM_Lfo::moveClockOverRest(const AM_RestRun& run, const AM_RunRecord& record, AM_ProcessContext& context,
                               float* keptBefore, bool mayDraw) {
    if (repeatRest(run, record, context, keptBefore, mayDraw)) return true;
    const auto* params = static_cast<const AM_LfoParams*>(record.parameterBlock);
    auto* state = static_cast<AM_LfoVoice*>(record.voiceState);
    if (record.module != this || record.routine != &AM_Lfo::processFourOutputs || params == nullptr ||
        state == nullptr || params->restart == kSingleRestart || state->resyncPending != 0 ||
        run.chunks < 1 || run.last < 1 || run.last > AM_RestRun::kFullUnits || keptBefore == nullptr)
        return false;
    // Stays invalid until the end of this method, so a refused block, a differing increment or an
    // unfinished fade leaves no old set-up behind.
    restRepeat.valid = false;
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
    // Depth modulation blends between full level and the source. A depth of 50 gives dm = 0.5, and
    // a source of 0.2 then gives 1 - 0.5 + 0.5 x 0.2 = 0.6.
    const float dm = p.depthModDepth * 0.01f;
    const auto setUp = [&](std::int32_t length) {
        const float x = AM_lfoSourceEnd(c, p.freqModSource, 0, length) * p.freqModDepth + p.rate;
        return SetUp{increment(p, context, x, keptIncrement),
                     1.0f - dm + dm * AM_lfoSourceEnd(c, p.depthModSource, 0, length)};
    };
    const SetUp full = setUp(AM_RestRun::kFullUnits);
    // A shorter last chunk reads its sources at another length, so its increment and depth may
    // differ from those of the full chunks.
    const SetUp last = run.last == AM_RestRun::kFullUnits ? full : setUp(run.last);
    // A moving fade changes every value: chunk by chunk.
    const double sampleRate = c.sampleRate > 0.0f ? c.sampleRate : 44100.0;
    const bool fading = p.depthAndDelay != 0;
    // Summed in 64 bits because unitsSinceRestart may already stand at INT32_MAX, where a 32-bit
    // sum would overflow.
    const std::int64_t units = static_cast<std::int64_t>(s.unitsSinceRestart) + run.units();
    // The units at the block's end are tested, so a hold-off that runs out anywhere inside the
    // block is refused as well. Before that point the fade stands still, and one level holds for
    // the whole block.
    if (fading && s.fade < 1.0f && static_cast<double>(units) >= AM_lfoHoldOff(p, sampleRate)) return false;
    // Each step rounds by at most 2^-52 below 2: no wrap, no draw, while the bound stays below it.
    const std::int32_t values = 4 * run.units();
    if (!mayDraw && !(s.phase + values * (std::max(full.inc, last.inc) + 0x1p-48) < 2.0)) return false;

    // A swing of 50 puts the split at 1.25: the first cycle of the pair takes 1.25 of the double
    // cycle and the second 0.75.
    const double swingE = 1.0 + p.swing * 0.005;
    const double offset = p.phase * 0.01;
    const bool positive = p.polarity == 1;
    AM_RandomState& draws = random();
    AM_LfoCycle cycle;
    cycle.phase = s.phase;
    cycle.previous = s.previousPosition;
    // A latched split or symmetry wins over the parameter, so a knob moved in mid-cycle does not
    // bend the cycle under way.
    cycle.split = s.swingSplit > 0.0 ? s.swingSplit : swingE;
    cycle.symmetry = s.symmetryLatch >= 0.0f ? s.symmetryLatch : p.symmetry * 0.01f;
    // The gate as each chunk's end leaves it (setGate's own test, without its call).
    const std::int32_t voice = record.voiceNumber;
    const AM_LfoVoice* gateState = voiceAt(voice);
    const auto gateAtChunkEnd = [&](bool rising) {
        if (gateState != nullptr && (gateState->gateSent != 0) != rising)
            setGate(rising, voice, false, context);
    };
    constexpr std::int32_t kChunkValues = kLfoRestChunkValues;
    bool stepped = false, firstHalf = false;
    AM_LfoValues v, atTap;
    // Values [from, to) by inc, the last with its outputs (and those of value tap, where one
    // lies between): between steps where the state changes, runs in which nothing does (in which
    // the gate is the latch's: rising unless latched, and no output latches).
    const auto walk = [&](std::int32_t from, std::int32_t to, double inc, std::int32_t tap) {
        for (std::int32_t i = from; i < to - 1;) {
            // A jump needs to know which half the position lies in, and only a step made here
            // tells it, so the first value is always stepped.
            if (stepped) {
                const bool latched = s.symmetryLatch >= 0.0f;
                const AM_LfoJump jump = AM_lfoJump(cycle.phase, inc, offset, cycle.split, cycle.symmetry,
                                                   latched, firstHalf, to - 1 - i);
                if (jump.steps > 0) {
                    // The jump covers values i to i + steps - 1. With chunks of 16 values, 6 steps
                    // from i = 10 include value 15, and 16 / 16 differs from 10 / 16. Several
                    // chunk ends in one jump need only one report, since the gate stands still
                    // within it.
                    if ((i + jump.steps) / kChunkValues != i / kChunkValues) gateAtChunkEnd(!latched);
                    if (tap >= i && tap < i + jump.steps) {
                        // The tapped value is tap - i + 1 increments ahead: for i = 10 and tap =
                        // 15 that is 6. It is computed before the phase below is replaced by the
                        // jump's end.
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
                // Values whose outputs nobody reads still go through the latching, as later values
                // and the gate depend on it.
                rising = AM_lfoRisingLatched(gf, cycle.symmetry, s);
            }
            if (i % kChunkValues == kChunkValues - 1) gateAtChunkEnd(rising);
            ++i;
        }
        const float gf = static_cast<float>(AM_lfoStep(cycle, s, p, inc, offset, swingE, draws));
        stepped = true;
        firstHalf = cycle.pos < cycle.split;
        v = AM_lfoValuesAt(gf, cycle.symmetry, s, positive);
        // Needs no index test: each walk ends either at the start of the last chunk or at the end
        // of the block, both of them chunk ends.
        gateAtChunkEnd(v.rising);
    };
    // The last chunk's first value; the chunk before it ends at lastFrom - 1 (run.chunks > 1).
    const std::int32_t lastFrom = kChunkValues * (run.chunks - 1);
    // The fade cannot move in a block that got this far, so one level per chunk length is enough.
    // With depthAndDelay off, fade and depth modulation are both bypassed.
    const float fullLevel = fading ? AM_lfoLevel(p, s.fade, full.depth) : 1.0f;
    const float lastLevel = fading ? AM_lfoLevel(p, s.fade, last.depth) : 1.0f;
    const bool latched = s.symmetryLatch >= 0.0f;
    const QuietSetUp quiet{full.inc,  offset, cycle.split, cycle.symmetry, fullLevel,
                           lastLevel, out,    latched,     positive};
    // A quiet run has a single increment, so it can serve only when the full and the last chunk
    // share one.
    const int holds = full.inc == last.inc ? quietRunHolds(s, quiet, values) : 0;
    if (holds > 0) {
        restQuietly<false>(run, s, quiet, voice, gateState, context, keptBefore);
    } else if (holds < 0) {
        restQuietly<true>(run, s, quiet, voice, gateState, context, keptBefore);
    } else {
        if (run.chunks == 1) {
            walk(0, values, last.inc, -1);
        } else if (full.inc == last.inc) {
            // One walk passes the chunk boundary, so jumps may span it; the tap picks up the value
            // just before the last chunk on the way.
            walk(0, values, full.inc, lastFrom - 1);
            lfoRestWrite(c, out, atTap, kChunkValues - 1, fullLevel, keptBefore, true);
        } else {
            // With two increments the walk must stop at the boundary. Its final value is then the
            // one wanted, and no tap is needed.
            walk(0, lastFrom, full.inc, -1);
            lfoRestWrite(c, out, v, kChunkValues - 1, fullLevel, keptBefore, true);
            walk(lastFrom, values, last.inc, -1);
        }
        // The walk has moved the phase away from the kept run, and a count of 0 without a crossing
        // makes finishRest search a new one.
        quietRun.steps = 0;
        quietRun.nextSteps = -1;
        finishRest(run, s, cycle, v, firstHalf, last.inc, offset, out, lastLevel, context);
    }
    // The short way keeps a single increment and makes no hold-off test, so neither case may be
    // stored for it.
    if (full.inc != last.inc || (fading && s.fade < 1.0f)) return true;
    // The next block's set-up from the same inputs, as this one leaves the voice.
    RestRepeat& r = restRepeat;
    r.block = params;
    r.voice = state;
    r.voiceNumber = voice;
    r.chunks = run.chunks;
    r.last = run.last;
    r.states = voiceState;
    r.stride = voiceStride;
    r.copies = voiceCopies;
    r.gateState = gateState;
    r.tempo = std::bit_cast<std::uint64_t>(c.tempo);
    r.sampleRate = std::bit_cast<std::uint32_t>(c.sampleRate);
    r.fade = std::bit_cast<std::uint32_t>(s.fade);
    r.swingSplit = std::bit_cast<std::uint64_t>(s.swingSplit);
    r.symmetryLatch = std::bit_cast<std::uint32_t>(s.symmetryLatch);
    lfoRestSources(c, p, run.last, r.sources);
    // Copied as bytes, padding included, because repeatRest compares the bytes of the whole block.
    std::memcpy(&r.params, params, sizeof r.params);
    const bool latchedNow = s.symmetryLatch >= 0.0f;
    // Split and symmetry are chosen again from the voice, since the walk may have latched or
    // released them after the set-up at the top was made.
    r.setUp = QuietSetUp{last.inc,
                         offset,
                         s.swingSplit > 0.0 ? s.swingSplit : swingE,
                         latchedNow ? s.symmetryLatch : p.symmetry * 0.01f,
                         fullLevel,
                         lastLevel,
                         out,
                         latchedNow,
                         positive};
    r.valid = true;
    return true;
}
