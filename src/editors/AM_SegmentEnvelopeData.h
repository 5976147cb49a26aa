// The record of a segment envelope as the engine stores it (904 bytes, little-endian): 32 slots in
// 8 groups of 4; an active slot starts a segment that runs to the next active slot or the end of
// its group. Also the segment curves in unit coordinates (x 0..1 across the segment, level 0..1)
// and the ratchet that repeats a curve inside its segment. Plain data; editor thread only.
#pragma once

#include "spline/AM_BezierSegment.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct SegmentEnvelopeData {
    static constexpr int kSlots = 32;
    static constexpr float kMinRatchet = 1.0f, kMaxRatchet = 4.0f;
    enum WaveType : int32_t { kSaw = 0, kSquare = 1, kTriangle = 2 };

    uint8_t reserved0[8] = {};
    int32_t waveType[kSlots] = {};
    int32_t active[kSlots] = {};
    float shape[kSlots] = {};
    float endLevel[kSlots] = {};
    float startLevel[kSlots] = {};
    float ratchet[kSlots] = {};
    uint8_t reserved1[kSlots * 4] = {};

    // Active every fourth slot, shape i x 0.0625 - 1, start level 1, end level 0, ratchet 1.
    SegmentEnvelopeData();
    // Non-finite floats become 0 (a ratchet 1); ratchets into 1..4. Reserved bytes stay.
    void sanitize();
    bool isActive(int slot) const { return slot >= 0 && slot < kSlots && active[slot] > 0; }
    // The number of slots the segment starting at slot covers (to the next active slot or group end).
    int extent(int slot) const;
    // The unit curve of the segment at slot, ratchet applied.
    std::vector<AM_BezierSegment> curve(int slot) const;
};

static_assert(sizeof(SegmentEnvelopeData) == 904);
static_assert(offsetof(SegmentEnvelopeData, waveType) == 8 && offsetof(SegmentEnvelopeData, active) == 136 &&
              offsetof(SegmentEnvelopeData, shape) == 264 && offsetof(SegmentEnvelopeData, endLevel) == 392 &&
              offsetof(SegmentEnvelopeData, startLevel) == 520 &&
              offsetof(SegmentEnvelopeData, ratchet) == 648 &&
              offsetof(SegmentEnvelopeData, reserved1) == 776);

// One cubic per shape piece: saw (any type but 1 and 2), square, triangle; s start, e end, c shape.
std::vector<AM_BezierSegment> AM_segmentShapeCurve(int32_t waveType, float s, float e, float c);
// Repeats the cubics r times inside the unit width (morphing between whole numbers), e the base level.
void AM_applyRatchet(std::vector<AM_BezierSegment>& cubics, float r, float e);
