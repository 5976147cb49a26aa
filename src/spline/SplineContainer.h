// The ordered curve store of the older curve editor: a fixed block of 1024 Bezier segment records in
// which several curves follow one another. Each curve is a function of x, its segments laid end to
// end from x 0 to the curve's length. Used records are packed from 0; the first record with the
// unused flag ends them, and the last segment of each curve carries the end-of-curve flag.
#pragma once

#include "spline/AM_BezierSegment.h"

#include <array>
#include <cstdint>

struct SplineSegment : AM_BezierSegment {
    static constexpr uint8_t kModeMask = 0x07, kEndOfCurve = 0x40, kUnused = 0x80;
    static constexpr uint8_t kStartSelected = 0x01, kEndSelected = 0x02;
    enum : int { kStraight = 0, kJoined = 1, kFree = 2 };

    uint8_t flags = 0;
    int16_t reserved = 0;
    uint8_t selection = 0;

    int handleMode() const { return flags & kModeMask; }
    void setHandleMode(int mode) { flags = static_cast<uint8_t>((flags & ~kModeMask) | (mode & kModeMask)); }
    bool isEndOfCurve() const { return (flags & kEndOfCurve) != 0; }
    bool isUnused() const { return (flags & kUnused) != 0; }
    bool isVertical() const { return x3 == x0; }

    void clampY();
    // After clampY: straight recomputes the controls, joined puts both at their midpoint, free keeps
    // them inside the segment's x range.
    void applyHandleMode();
    // Shifts the whole segment so it starts at x; a new y moves the start and its control with it.
    void moveStartTo(float x, float y);
    // de Casteljau; both halves keep flags, reserved field and selection.
    void splitAt(float t, SplineSegment& left, SplineSegment& right) const;
    // Newton on X(t) = x from t (or the linear guess when t <= 0); exact 0 and 1 at the ends.
    float solveTAt(float x, float t) const;
};

class SplineContainer {
public:
    static constexpr int32_t kMaxSegments = 1024;

    SplineContainer();

    int32_t maxSegments = kMaxSegments;
    std::array<SplineSegment, kMaxSegments> segments{};

    int segmentsUsed() const;
    // -1 (logged) when there are fewer curves.
    int curveStart(int curve) const;
    // The curve's length: the end x of its last segment.
    float getCurve(int curve) const;
    int getNumSegments(int curve) const;
    bool isPointSelected(int curve, int point, uint8_t mask) const;
    // Both refuse (logged) when the container has no free record; nothing is overwritten then.
    bool insertCurve(const SplineSegment& segment);
    bool insertSegments(const SplineSegment& segment);
    // False (logged) when the point holds the curve's fixed start or end.
    bool removePoint(int curve, int point);
    // Lays every curve's segments end to end from x 0.
    void relink();

    // Record moves: the records from index up shift by one; the top one is dropped or cleared.
    void openRecord(int index);
    void closeRecord(int index);
};
