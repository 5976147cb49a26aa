// The engine root's bypass path: one latency ring per channel, fed while the engine renders and
// read while the host bypasses it, so that the bypassed signal keeps the reported latency and a
// switch either way continues the stream where it was.
#include "engineroot/AM_AudioMan.h"

#include "engine/AM_SampleDelay.h"
#include "foundation/AM_AudioThread.h"
#include "foundation/AM_Log.h"

#include <algorithm>

void AM_AudioMan::releaseSampleDelays() {
    for (sampleDelay*& ring : sampleDelays) {
        delete ring;
        ring = nullptr;
    }
}

bool AM_AudioMan::createSampleDelays(std::int32_t count, std::int32_t length) {
    releaseSampleDelays();
    const std::int32_t n = std::clamp(count, 0, kSampleDelays);
    for (std::int32_t i = 0; i < n; ++i) {
        auto* ring = new sampleDelay();
        if (!ring->allocate(length)) {
            delete ring;
            releaseSampleDelays();
            AM_printMessage("ERROR AM_AudioMan::createSampleDelays: no ring of %d samples", length);
            return false;
        }
        sampleDelays[i] = ring;
    }
    return true;
}

const sampleDelay* AM_AudioMan::getSampleDelay(std::int32_t channel) const {
    return channel >= 0 && channel < kSampleDelays ? sampleDelays[channel] : nullptr;
}

void AM_AudioMan::delayOutputs() {
    AM_AudioThread::Scope audioThread;
    const AM_HostBlock& io = block.io;
    const std::int32_t frames = std::max(io.frames, 0);
    const std::int32_t channels =
        std::clamp(description.outputCount, 0, static_cast<std::int32_t>(AM_HostBlock::kChannels));
    std::int32_t copied = 0;
    for (; copied < channels; ++copied) {
        const float* in = io.inputs[copied];
        float* out = io.outputs[copied];
        sampleDelay* ring = sampleDelays[copied];
        if (in == nullptr || out == nullptr || ring == nullptr || ring->ring == nullptr) break;
        // A mono host hands one output buffer for both channels: the second pass would read
        // what the first wrote when the host processes in place.
        bool repeated = false;
        for (std::int32_t earlier = 0; earlier < copied; ++earlier)
            repeated = repeated || io.outputs[earlier] == out;
        if (repeated) continue;
        std::int32_t latency = description.latency;
        if (latency > ring->mask) {
            AM_printMessage("ALERT! sampleDelay::set(): inLen (%d) >= mask (%d)", latency, ring->mask);
            latency = ring->mask;
        }
        ring->setDelay(latency);
        // The frame written now leaves the ring latency frames later; latency 0 passes it through.
        for (std::int32_t f = 0; f < frames; ++f)
            out[f] = ring->process(in[f]);
    }
    AM_LevelMeter& m = block.meters;
    for (std::int32_t c = 0; c < AM_LevelMeter::kChannels; ++c) {
        const bool used = c < copied;
        m.inputLevels[c] = m.outputLevels[c] = used ? 0.0f : -1.0f;
        m.inputPeaks[c] = m.outputPeaks[c] = 0.0f;
    }
}

void AM_AudioMan::feedInputDelays() {
    const AM_HostBlock& io = block.io;
    const std::int32_t frames = std::max(io.frames, 0);
    const std::int32_t channels =
        std::clamp(description.outputCount, 0, static_cast<std::int32_t>(AM_HostBlock::kChannels));
    for (std::int32_t c = 0; c < channels; ++c) {
        const float* in = io.inputs[c];
        sampleDelay* ring = sampleDelays[c];
        if (in == nullptr || ring == nullptr || ring->ring == nullptr) continue;
        for (std::int32_t f = 0; f < frames; ++f)
            ring->write(in[f]);
    }
}
