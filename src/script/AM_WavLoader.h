// The wavetable builder: three buffers of 2048-sample frames, the values script commands bind,
// the formula engine's state and a list of curves, and the frame operations (blend, move, import,
// interpolate, normalize, export, scriptify, formulas). Also WAV files of wavetables: reading any PCM
// or float RIFF WAVE file into float channels, and writing the frames of a wavetable as 32-bit float
// mono with the "tqWT" chunk (geometry and info text), through libgig's RIFF module.
#pragma once

#include "engine/AM_AudioBuffer.h"
#include "engine/AM_FFT.h"
#include "script/AM_MultiModeFilter.h"
#include "script/AM_WavetableRef.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AM_ScriptCurveBuilder;
struct AM_Wavetable;

// What readWav yields: the info text of the file's "tqWT" chunk (empty without one) and the samples.
struct AM_WavContent {
    char text[256] = {};
    AM_AudioBuffer buffer;
};

class AM_WavLoader {
public:
    static constexpr int kFrameSize = 2048;
    static constexpr int kFilterCount = 16;
    static constexpr int kMaxImportDepth = 5;
    static constexpr std::int32_t kDefaultSeed = 563784652;

    AM_WavLoader();
    ~AM_WavLoader();
    AM_WavLoader(const AM_WavLoader&) = delete;
    AM_WavLoader& operator=(const AM_WavLoader&) = delete;

    // Frees earlier buffers, then gives main, aux1 and aux2 capacity frames of zeros each and sets
    // the frame count to the capacity.
    void allocateBuffers(int capacity);
    int capacity() const { return capacity_; }
    // The buffer a Target/Source code names (anything unknown: main); null before allocateBuffers.
    float* buffer(std::int32_t code) const;

    // Combines count source samples into the destination by a Blend code (unknown codes replace).
    static void blendSamples(float* destination, const float* source, int count, std::int32_t mode);

    // Move: frames min(Start, End)..max(Start, End) of Source blended onto frames From.. of Target,
    // as if from copies taken before (overlap in one buffer is safe); cut at the last frame.
    void moveFrames();
    // 0, or 13 (too deep), 12 (range, path or load failure), 6 (fewer frames than From), 7 (cycle <= 1).
    std::int32_t importFrames();
    void interpolateFrames();
    void normalizeFrames();
    // Always 0; nothing is written unless Value is a file name inside the script's folder.
    std::int32_t exportWave();
    void spectrumToScript();

    // mode 0 Wave, 1 Spectrum, 2 Phase; 0, 9 (syntax or bin range), 10 (NaN), 11 (infinite).
    std::int32_t compileFormula(const char* text, std::int32_t mode);
    void setSeed(std::int32_t seed);
    // One draw of the builder's generator, in [0, 1).
    float nextRandom();

    // Formula closures (context: the builder, or a FrameView for the frame lookups).
    static double envelopeAt(void* builder, double x);
    static double formulaFilter(void* builder, std::int32_t mode, double input, double cutoff,
                                double resonance);
    struct FrameView {
        const float* samples = nullptr;
        int capacity = 0;
    };
    static double frameSample(void* view, double frame, double index);
    static double frameSampleLerp(void* view, double frame, double position);

    // The file a script names, confined to the script's folder: Value must be a relative path whose
    // target (links resolved) stays inside the folder of path. Empty when it does not, or when the
    // builder has no script path.
    std::string confinedPath(const char* name) const;

    // Runs a wavetable script (one command a line) into fresh buffers of capacity frames (1..256;
    // samplesPerFrame must be 2048). length bounds the text. progress, when given, receives
    // line / lines x 0.6 + 0.2 before each line. 0 on success; 8 for a line the parser rejects,
    // 9..11 for a formula, 6, 7, 12, 13 for an import; info then holds "Error in Line %d: %s (%s)".
    std::int32_t runScript(int capacity, int samplesPerFrame, const char* text, std::size_t length,
                           float* progress = nullptr);

    // Loads a ".tqm" script (run in the record's builder) or a ".wav" file (cut into cycles; a
    // "-WT64".."-WT1024" suffix in the name gives the cycle length) into the record. 0 loaded,
    // 1 no such file, 2 no extension, not a wavetable or an unreadable WAV, 5 a WAV shorter than 32
    // samples, 9 the script failed (its error text becomes the record's display text). On 0 the
    // reference gets the cycle length, frame count and sample count.
    static std::int32_t loadWavetable(AM_Wavetable& record, AM_WavetableRef& ref, const char* path);
    // Reads a script file (below 16 MiB) and runs it with 256 frames; true when it ran without error.
    static bool loadScriptFile(AM_WavLoader& builder, const char* path, float* progress = nullptr);
    static constexpr std::uint64_t kMaxScriptBytes = 16ull * 1024 * 1024;
    // Tests may put another table loader in front of loadWavetable for Import; null restores it.
    using TableLoader = std::int32_t (*)(AM_Wavetable& record, AM_WavetableRef& ref, const char* path);
    static void setTableLoader(TableLoader loader);

    // Fields bound by the script commands.
    char path[512] = {};
    char name[256] = {};
    float* main = nullptr;
    float* aux1 = nullptr;
    float* aux2 = nullptr;
    std::int32_t importDepth = 0;
    char info[256] = {};
    std::int32_t frameCount = 256;
    const char* value = nullptr;
    std::int32_t blend = 0, source = 0, target = 0;
    std::int32_t start = 0, end = 255;
    std::int32_t lowest = 1, highest = 1023;
    std::int32_t direction = 0;
    std::int32_t from = 0;
    std::int32_t seed = 0;
    std::int32_t interpolationType = 0;
    std::int32_t weighting = 1;
    float interpolationThreshold = -60.0f;
    std::int32_t snippets = 500;
    std::int32_t metric = 0;
    float level = 0.0f;
    std::int32_t base = 0;
    std::int32_t envelopeCurve = 0;
    float T[8] = {};
    float L[9] = {};
    float frameRandom[256] = {};
    float sampleRandom[kFrameSize] = {};
    std::int32_t maxHarmonics = 32;
    float scriptifyThreshold = -60.0f;
    AM_MultiModeFilter filters[kFilterCount];
    std::int32_t filterSlot = 0;
    // The transforms of the spectral commands, made on first use: curve text and most scripts need
    // none, and making every size costs more than running such a script.
    AM_FFT& fft();
    std::uint32_t randomState[2] = {};
    // Where the Curve and PX commands build their curves; none: the lines are dropped.
    AM_ScriptCurveBuilder* curveBuilder = nullptr;

    // Files come with soundsets: a data chunk larger than this is refused rather than allocated.
    static constexpr std::uint64_t kMaxDataBytes = 256ull * 1024 * 1024;

    // Reads the file at the UTF-8 path. True when samples were read; on false the content's buffer
    // is left as it was and the reason is logged. Integer PCM is scaled by 1 / (2^bits - 0.5), so
    // full scale lands near +-0.5; float data is taken as it is; A-law, mu-law and other formats
    // read as silence of the right length.
    static bool readWav(AM_WavContent& content, const char* path);

    // Writes ref.cycleLength x ref.frameCount samples as 44100 Hz mono 32-bit float, chunks in the
    // order "fmt ", "tqWT", "data". infoText: up to 255 characters are kept. The file is written
    // beside the target and renamed over it, so a failed write leaves an existing file intact.
    // Failures are logged; the result tells whether the file was written.
    static bool writeWav(const AM_WavetableRef& ref, const char* path, const char* infoText,
                         const float* samples);

private:
    void freeBuffers();
    // Forward FFT of one frame into 1024 magnitudes and 1024 phases (the frame itself is untouched).
    void analyse(const float* frame, float* magnitudes, float* phases);
    // Packed spectrum from magnitudes and phases, Nyquist 0, inverse FFT into the frame.
    void synthesise(float* frame, const float* magnitudes, const float* phases);
    void morphFrame(float* frame, const float* mS, const float* mE, const float* pS, const float* pE,
                    double t);

    int capacity_ = 0;
    std::unique_ptr<AM_FFT> fft_;
};
