// Turns an analyser block (FFT size, sample rate, packed spectrum) into one decibel value per column on
// a logarithmic frequency axis: spline between bins at the low end, the largest bin at the high end.
#include "editors/AM_DataGraphSpectrum.h"

#include "engine/AM_FastAmpToDb.h"
#include "engine/AM_Spectrum.h"
#include "foundation/AM_Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Checks the block, turns its spectrum into magnitudes, and walks the columns from minHz to maxHz
// by multiplying a fractional bin position by a constant ratio. The walk has two phases that share
// the position and the column index: interpolation while a column is narrower than a bin, then a
// peak search. Label frequencies are noted along the way, and the path is replaced only at the
// end.
int g_spectrumRateCountdown = 0;

// The curve runs from p1 at t = 0 to p2 at t = 1, with p0 and p3 shaping the slopes. take must run
// after every change of the points, because at uses only p1 and the stored coefficients.
struct CatmullRom {
    float p0, p1, p2, p3, lin, quad, cubic;
    void take() {
        lin = (p2 - p0) / 2.0f;
        cubic = -p0 / 2.0f + 3.0f * p1 / 2.0f - 3.0f * p2 / 2.0f + p3 / 2.0f;
        quad = p0 - 5.0f * p1 / 2.0f + 2.0f * p2 - p3 / 2.0f;
    }
    float at(float t) const { return p1 + t * (lin + t * (quad + t * cubic)); }
};
} // namespace

AM_DataGraphSpectrum::Result AM_DataGraphSpectrum::build(const std::uint8_t* block, std::size_t bytes,
                                                         float width, float height, float rangeDb,
                                                         AM_DataGraphPath& path) {
    std::int32_t size = 2048;
    float rate = 44100.0f;
    if (block) {
        std::memcpy(&size, block, 4);
        if (bytes < kBlockBytes || !AM_DataGraph::spectrumSizeValid(size)) {
            path.clear();
            return WrongBlock;
        }
        std::memcpy(&rate, block + 4, 4);
        // The negated form also catches NaN. The log line appears for the first bad rate and then
        // once per 101, since blocks may arrive on every redraw.
        if (!(rate >= 10000.0f && rate <= 300000.0f)) {
            if (--g_spectrumRateCountdown < 0) {
                AM_printMessage("sample rate %d in spectrum out of bounds. Set to 44k1 default.",
                                static_cast<int>(rate));
                g_spectrumRateCountdown = 100;
            }
            rate = 44100.0f;
        } else if (maxHz > rate / 2.0f) {
            maxHz = rate / 2.0f;
        }
        std::memcpy(bins, block + 8, sizeof(bins));
        AM_math::magnitudeSpectrum(bins, size);
    } else {
        AM_printMessage("Spectrum = NULL");
        AM_printMessage("No spectrum available; drawing straight line in data graph.");
        std::fill(std::begin(bins), std::end(bins), 1.0f);
    }

    labelCount = AM_DataGraph::spectrumLabelColumns(width, labelColumns);
    const int cols = AM_DataGraph::spectrumColumnCount(width);
    const float hzPerBin = rate / static_cast<float>(size);
    const float startBin = minHz / hzPerBin, endBin = maxHz / hzPerBin;
    // An end below the start would make the ratio fall under 1 and the walk run backwards. Labels
    // and bins have been updated by now, but the path has not.
    if (startBin < 0.0f || startBin > 500.0f || endBin < startBin) {
        AM_printMessage("DataGraph Error: startBin %f, endBin %f", startBin, endBin);
        return BadBinRange;
    }
    // With 2048 points at 44100 Hz, 50 to 21000 Hz is bin 2.32 to 975.2; over 600 columns the
    // ratio is about 1.0101, so columns reach one bin in width near bin 99.
    const float ratio = std::pow(endBin / startBin, 1.0f / width);
    auto db = [this](int bin) { return AM_fastAmpToDb(bins[std::clamp(bin, 0, 1023)]); };

    int nextLabel = 0;
    auto noteLabel = [&](int col, float o) {
        if (nextLabel < labelCount && col >= labelColumns[nextLabel]) labelHz[nextLabel++] = o * hzPerBin;
    };

    float o = startBin;
    int col = 0;
    int bin = static_cast<int>(std::floor(o));
    CatmullRom s{db(bin < 1 ? bin : bin - 1), db(bin), db(bin + 1), db(std::min(bin, 1021) + 2), 0, 0, 0};
    s.take();
    // Low part: a column spans less than one bin, so the spline interpolates between bins.
    while (col < cols) {
        const int b = static_cast<int>(std::floor(o));
        // The position advances by less than one bin per column here, so the floor rises by at
        // most one and shifting in a single new point is enough.
        if (b != bin) {
            bin = b;
            s.p0 = s.p1;
            s.p1 = s.p2;
            s.p2 = s.p3;
            s.p3 = db(std::min(bin, 1021) + 2);
            s.take();
        }
        columns[col] = s.at(o - std::floor(o));
        noteLabel(col, o);
        ++col;
        const float next = o * ratio;
        const bool wide = next - o >= 1.0f;
        o = next;
        if (wide) break;
    }
    // High part: a column spans one bin or more and shows the largest of them.
    int from = static_cast<int>(std::floor(o));
    for (; col < cols; ++col) {
        o *= ratio;
        const int to = std::min(static_cast<int>(std::floor(o)), 1024);
        float peak = 0.0f;
        // The range excludes to but covers at least one bin: from 120 to 122 reads bins 120 and
        // 121. The next column starts where this one ended, so no narrow peak falls between
        // columns.
        for (int k = std::min(from, 1023); k < std::max(to, from + 1) && k < 1024; ++k)
            peak = std::max(peak, bins[k]);
        columns[col] = AM_fastAmpToDb(peak);
        noteLabel(col, o);
        from = std::max(to, from + 1);
    }

    path.clear();
    path.styleFlag = 1;
    for (int c = 0; c < cols; ++c)
        path.add(static_cast<float>(c), AM_DataGraph::dbToY(columns[c], height, rangeDb));
    return Built;
}
