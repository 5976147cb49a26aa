// A voice circuit's child whose render of a silent voice reads nothing but its parameter block,
// the voice's state, the context's windows, rates and usage words, and what it names here.
// Such a render, having left all of that as it found it, would leave it so again while none of
// it moves: the circuit may then leave the render out (see AM_VoiceCircuitStand.cpp).
#pragma once

#include "params/AM_RunRecord.h"

#include <cstddef>
#include <cstdint>

class AM_AudioObject;
struct AM_ProcessContext;
struct AM_RestRun;

class AM_StandingChild {
public:
    // Memory beyond the block and the voice state that the render reads (module state).
    struct Reads {
        static constexpr int kMax = 4;
        const void* at[kMax] = {};
        std::size_t bytes[kMax] = {};
        int count = 0;
        bool add(const void* p, std::size_t n) {
            if (count == kMax) return false;
            at[count] = p;
            bytes[count++] = n;
            return true;
        }
    };
    // A byte span of the voice state or the block.
    struct Span {
        std::size_t from, to;
    };
    static constexpr int kMaxSpans = 4;

    // Whether the render of record (the voice's copy, its flags set) may be left out while all it
    // reads stands; reads gets what it reads besides. false: it always runs.
    virtual bool mayStand(const AM_RunRecord& record, const AM_ProcessContext& context, Reads& reads) = 0;
    // Counts of the module's (atomics other threads move) that the render reads: up to 4, as many
    // on every call (a child with none is not asked again).
    virtual int standingMarks(std::uint32_t /*marks*/[4]) const { return 0; }
    // The spans of the voice state (in order, apart) left out of the comparison: those a render
    // that may stand neither reads nor writes, and those its clock moves.
    virtual int leftOutSpans(Span /*spans*/[kMaxSpans]) const { return 0; }
    // Likewise the spans of the block such a render does not read.
    virtual int leftOutBlockSpans(Span /*spans*/[kMaxSpans]) const { return 0; }
    // Whether the voice state is written by nothing but the voice's render, the voice's gate
    // events and the module's reset and prepare (each of which ends the stand): it is then
    // compared once, after the render that takes the stand, not every chunk.
    virtual bool voiceStateRenderOnly() const { return false; }
    // A clock in the voice state that moves while the voice stands.
    virtual bool hasClock() const { return false; }
    // After a render: whether moving the clock alone over a chunk leaves every byte of the voice
    // state outside the clock spans as it is, and sends nothing.
    virtual bool clockStands(const AM_RunRecord& /*record*/) const { return true; }
    // Moves the clock of record's voice over length units from start as the render of those
    // units would: one chunk, or the chunks of a block at rest in one run.
    virtual void moveClock(std::int32_t /*start*/, std::int32_t /*length*/, const AM_RunRecord& /*record*/,
                           AM_ProcessContext& /*context*/) {}
    // A clock whose outputs move with it (its module's sources): while no other child of the
    // chain reads them, the circuit leaves their windows and kept values out of the comparison,
    // moves the clock chunk by chunk (one chunk of at most four units a call, which writes every
    // value of its outputs' windows over the units) and keeps them as the render does.
    virtual bool clockMovesOutputs() const { return false; }
    // As moveClock for such a clock in a chunk of a block at rest: nothing reads its
    // outputs' windows there but their last values, so those may be all it writes of them.
    virtual void moveClockToLastValues(std::int32_t start, std::int32_t length, const AM_RunRecord& record,
                                       AM_ProcessContext& context) {
        moveClock(start, length, record, context);
    }
    // As moveClockToLastValues over each chunk of a block at rest (run) in turn, in one call, for
    // a clock that reads none of its own outputs: keptBefore (one value an output) gets the last
    // values of its outputs' windows as the chunk before the last left them (run.chunks > 1).
    // mayDraw false: a run that would draw from the shared random state is not taken (the draws
    // of several clocks keep the chunks' order). false: not taken, nothing moved.
    virtual bool moveClockOverRest(const AM_RestRun& /*run*/, const AM_RunRecord& /*record*/,
                                   AM_ProcessContext& /*context*/, float* /*keptBefore*/, bool /*mayDraw*/) {
        return false;
    }
    // Whether the render of record may read the sources [first, first + count) or take gate
    // messages from module (true unless the child knows it does not).
    virtual bool readsSourcesOf(const AM_AudioObject* /*module*/, std::int32_t /*first*/,
                                std::int32_t /*count*/, const AM_RunRecord& /*record*/) const {
        return true;
    }

protected:
    ~AM_StandingChild() = default;
};

// A child whose voice state (Voice) is all clock and whose render, its record's routine, moves
// it and writes its outputs: a clock with moving outputs (the LFO, the ramp).
template <typename Voice> class AM_RenderClockChild : public AM_StandingChild {
public:
    int leftOutSpans(Span spans[kMaxSpans]) const override {
        spans[0] = {0, sizeof(Voice)};
        return 1;
    }
    bool hasClock() const override { return true; }
    bool clockMovesOutputs() const override { return true; }
    void moveClock(std::int32_t start, std::int32_t length, const AM_RunRecord& record,
                   AM_ProcessContext& context) override {
        AM_RunRecord copy = record; // the routine may write its record
        record.routine(start, length, copy, context);
    }

protected:
    ~AM_RenderClockChild() = default;
};
