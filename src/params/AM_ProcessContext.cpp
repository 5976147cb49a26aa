// The processing block's time base per block: the host's quarter and bar position, song position
// advance with loops and rewinds, swing, and the end-of-chunk counters.
#include "params/AM_ProcessContext.h"

#include <atomic>
#include <bit>

#include "foundation/AM_Log.h"

#include "params/AM_RelaxedAccess.h"
#include "params/AM_SyncLists.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kMaxBarSearch = 100001;

double cutToMicro(double x) {
    return std::floor(x * 1000000.0) / 1000000.0;
}

} // namespace

void AM_ProcessContext::setCurrentQuarter(double hostQuarter, double hostBarStart, bool playing) {
    previousBarStart = barStart;
    previousHostPosition = hostPosition;
    hostPosition = hostQuarter;
    barStart = hostBarStart;

    const std::int32_t nowPlaying = playing ? 1 : 0;
    if (nowPlaying && !hostPlaying) {
        // Through the log, which on the audio thread waits in its ring: nothing here writes.
        AM_printMessage("HostPlaying changed: inQuarter: %.6f, lastQuarter %.6f currentQuarter %.6f \n",
                        hostQuarter, lastHostPosition, songPosition);
        playbackStarted = 1;
    }
    if (nowPlaying != hostPlaying) {
        barTarget = hostBarStart;
        previousBarStart = hostBarStart;
        previousHostPosition = hostQuarter;
    }
    hostPlaying = nowPlaying;

    // Checked before either path: the bar arithmetic of a stopped host divides by it too.
    if (quartersPerBar <= 0.0f) quartersPerBar = 4.0f;

    if (hostQuarter == lastHostPosition && !playbackStarted) {
        barStart = std::floor(songPosition / quartersPerBar) * quartersPerBar;
        return;
    }

    songPosition = lastHostPosition = hostQuarter;
    int steps = 0;
    while (barStart > hostQuarter && steps < kMaxBarSearch) {
        barStart -= quartersPerBar;
        ++steps;
    }
    if (steps == kMaxBarSearch) {
        AM_printMessage("setCurrentQuarter - this must be endless\n");
        AM_printMessage("UpBeatQuarter %.6f\n", barStart);
        AM_printMessage("inQuarter %.6f\n", hostQuarter);
        AM_printMessage("QuartersPerBar %.6f\n", static_cast<double>(quartersPerBar));
    }
}

void AM_ProcessContext::advanceSongPosition(int frames) {
    const double b = songPosition;
    const int units = frames / 16;
    unitsLeft = std::max(0, unitsLeft - units);
    chunkUnits = units;

    const double chunkSeconds = frames * secondsPerFrame;
    const double e = chunkSeconds * tempo / 60.0;

    if (hostPlaying) {
        double nextBar = barStart + quartersPerBar;
        if (b > nextBar) nextBar += quartersPerBar;
        const double l = cutToMicro(barStart);
        const double m = cutToMicro(previousBarStart);
        bool jump = false;
        if (l > m) {
            jump = b >= barTarget && l > barTarget;
        } else if (m > l && !(hostPosition > previousHostPosition)) {
            // The bar line went back without the host moving forward: a loop or a rewind.
            jump = b >= 0.0 && m >= barTarget;
            barTarget = 0.0;
        }
        if (b + e >= nextBar) {
            if (!playbackStarted) barCrossed = 1;
            barTarget = nextBar;
        } else if (jump) {
            if (!playbackStarted) barCrossed = 1;
            barTarget = barStart;
        }
    }

    chunkAdvance = e;

    // The swing is set from the host's threads while blocks render.
    const float swing = AM_Relaxed::load(swingAmount);
    if (swing > 0.0f) {
        // One swing cycle spans two notes of the base value.
        const int base = std::clamp(swingBase, 0, kSyncNoteCount - 1);
        const double cyclesPerQuarter = AM_SyncNoteRates[base] * 0.5;
        double p = b;
        if (swingTrigger) {
            bool moved = false;
            while (swingOrigin > b) {
                swingOrigin -= 1.0 / cyclesPerQuarter;
                moved = true;
            }
            if (moved) swingPosition = b;
            p = b - swingOrigin;
        }
        const double c = (p + e) * cyclesPerQuarter;
        const double whole = std::floor(c);
        double f = c - whole;
        if (f < 0.0) f += 1.0;
        swingPhase = f;
        const double k = swing / 100.0;
        const double shaped = (k * f + (1.0 - k)) * f;
        swingLight = shaped > 0.5 ? 1.0f : 0.0f;
        swingShapedPhase = shaped;
        if (whole > swingPosition) swingPosition = whole;
        chunkAdvance = shaped + whole - swingPosition;
        const double span = chunkSeconds * cyclesPerQuarter;
        swingTempo = span > 0.0 ? std::max(1.0, chunkAdvance * 60.0 / span) : tempo;
    } else {
        swingTempo = tempo;
        swingPhase = swingShapedPhase = 0.5;
        swingPosition = b;
        swingLight = 1.0f;
    }

    nextSongPosition = b + e;
}

void AM_ProcessContext::endChunk() {
    songPosition = nextSongPosition;
    swingPosition += chunkAdvance;
    // Other threads stamp their run-order changes with this counter (atomic_ref reads it there).
    std::atomic_ref<std::int64_t>(unitCounter).store(unitCounter + chunkUnits, std::memory_order_relaxed);
    blockStart = 0;
    previousBarStart = barStart;
    playbackStarted = 0;
    barCrossed = 0;
}
