// The DSSI host of the side-by-side benchmark (amsynth): control inputs at their default hints,
// audio inputs silent, the notes as ALSA sequencer events in the first block.
#include "PeerHosts.h"

#include <dlfcn.h>
#include <dssi.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace peers {

namespace {

// Loads a synthesizer from a shared library, runs it block by block and reports the processor
// time, the audio length and the peak. runDssi connects each port to memory it owns, with
// defaultOf choosing the value of each control input, then activates, renders, deactivates, cleans
// up and closes the library. Only run_synth lies between the two clock readings, so the peak scan
// is not counted.
LADSPA_Data defaultOf(const LADSPA_PortRangeHint& h, double rate) {
    const LADSPA_PortRangeHintDescriptor d = h.HintDescriptor;
    float low = h.LowerBound, high = h.UpperBound;
    // With this hint the bounds are multiples of the sample rate: an upper bound of 0.5 becomes
    // 24000 at 48 kHz.
    if (LADSPA_IS_HINT_SAMPLE_RATE(d)) low *= static_cast<float>(rate), high *= static_cast<float>(rate);
    // The logarithm needs both bounds above zero; otherwise the linear form is used.
    const bool log = LADSPA_IS_HINT_LOGARITHMIC(d) && low > 0.0f && high > 0.0f;
    const auto between = [&](float w) {
        // For bounds 20 and 20000 the middle is about 632 on the logarithmic scale and 10010 on
        // the linear one.
        return log ? std::exp(std::log(low) * (1.0f - w) + std::log(high) * w) : low * (1.0f - w) + high * w;
    };
    switch (d & LADSPA_HINT_DEFAULT_MASK) {
    case LADSPA_HINT_DEFAULT_MINIMUM:
        return low;
    case LADSPA_HINT_DEFAULT_LOW:
        return between(0.25f);
    case LADSPA_HINT_DEFAULT_MIDDLE:
        return between(0.5f);
    case LADSPA_HINT_DEFAULT_HIGH:
        return between(0.75f);
    case LADSPA_HINT_DEFAULT_MAXIMUM:
        return high;
    case LADSPA_HINT_DEFAULT_1:
        return 1.0f;
    case LADSPA_HINT_DEFAULT_100:
        return 100.0f;
    case LADSPA_HINT_DEFAULT_440:
        return 440.0f;
    default:
        return LADSPA_IS_HINT_BOUNDED_BELOW(d) ? low : 0.0f;
    }
}

} // namespace

Result runDssi(const std::string& file, const Run& run) {
    Result r;
    // RTLD_NOW resolves the symbols at load, so a missing function fails here and not in the
    // middle of a run.
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        r.error = std::string("cannot load ") + file + ": " + dlerror();
        return r;
    }
    const auto entry = reinterpret_cast<DSSI_Descriptor_Function>(dlsym(library, "dssi_descriptor"));
    const DSSI_Descriptor* dssi = entry != nullptr ? entry(0) : nullptr;
    if (dssi == nullptr || dssi->LADSPA_Plugin == nullptr || dssi->run_synth == nullptr) {
        r.error = file + " has no DSSI synthesizer";
        dlclose(library);
        return r;
    }
    const LADSPA_Descriptor& ladspa = *dssi->LADSPA_Plugin;
    LADSPA_Handle handle = ladspa.instantiate(&ladspa, static_cast<unsigned long>(run.sampleRate));
    if (handle == nullptr) {
        r.error = "the DSSI plug-in did not instantiate";
        dlclose(library);
        return r;
    }
    const unsigned long n = run.blockFrames;
    // The plug-in is given addresses inside these vectors, so neither they nor the inner buffers
    // may be resized after connect_port.
    std::vector<LADSPA_Data> controls(ladspa.PortCount, 0.0f);
    std::vector<std::vector<LADSPA_Data>> audio(ladspa.PortCount);
    std::vector<int> outputs;
    for (unsigned long p = 0; p < ladspa.PortCount; ++p) {
        const LADSPA_PortDescriptor d = ladspa.PortDescriptors[p];
        if (LADSPA_IS_PORT_AUDIO(d)) {
            audio[p].assign(n, 0.0f);
            ladspa.connect_port(handle, p, audio[p].data());
            if (LADSPA_IS_PORT_OUTPUT(d)) outputs.push_back(static_cast<int>(p));
        } else {
            // Output controls are connected as well, because the plug-in needs somewhere to write
            // them.
            controls[p] =
                LADSPA_IS_PORT_INPUT(d) ? defaultOf(ladspa.PortRangeHints[p], run.sampleRate) : 0.0f;
            ladspa.connect_port(handle, p, &controls[p]);
        }
    }
    // LADSPA lets a plug-in leave activate and deactivate null.
    if (ladspa.activate != nullptr) ladspa.activate(handle);
    std::vector<snd_seq_event_t> notes;
    for (int key : run.keys) {
        snd_seq_event_t e;
        std::memset(&e, 0, sizeof e);
        e.type = SND_SEQ_EVENT_NOTEON;
        e.time.tick = 0;
        e.data.note.channel = 0;
        e.data.note.note = static_cast<unsigned char>(key);
        e.data.note.velocity = 100;
        notes.push_back(e);
    }
    // Rounds to whole blocks: 1 s at 48 kHz in blocks of 512 is 93.75, so 94 blocks run, and
    // audioSeconds is taken from those 48128 frames.
    const auto blocks =
        static_cast<std::uint64_t>(std::llround(run.seconds * run.sampleRate / static_cast<double>(n)));
    for (std::uint64_t b = 0; b < blocks; ++b) {
        // The notes go in with the first block and no note-off follows, so they stay held to the
        // end.
        snd_seq_event_t* events = b == 0 && !notes.empty() ? notes.data() : nullptr;
        const unsigned long count = b == 0 ? static_cast<unsigned long>(notes.size()) : 0;
        const double before = processCpuNow();
        dssi->run_synth(handle, n, events, count);
        r.processCpuSeconds += processCpuNow() - before;
        for (int p : outputs)
            for (float x : audio[static_cast<std::size_t>(p)])
                r.peak = std::max(r.peak, static_cast<double>(std::fabs(x)));
    }
    r.audioSeconds = static_cast<double>(blocks * n) / run.sampleRate;
    if (ladspa.deactivate != nullptr) ladspa.deactivate(handle);
    // Must come before dlclose, since both the function and its descriptor live in the library.
    ladspa.cleanup(handle);
    dlclose(library);
    return r;
}

} // namespace peers
