// The voice clusters: their block, workers, hand-over, wait and sum.
#include "voices/AM_VoiceClusters.h"

#include "engine/AM_FloatingPointGuard.h"
#include "engine/AM_IEngineRoot.h"
#include "foundation/AM_AudioThread.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_Memory.h"
#include "foundation/AM_ThreadName.h"
#include "voices/AM_VoiceCircuit.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// The clusters start on a multiple of this, so it must stay a power of two: the constructor rounds
// up with a bit mask.
constexpr std::uintptr_t kVkBlockAlign = 256;
// How many pauses finish() spends on one cluster still rendering before it starts yielding the
// core.
constexpr int kVkSpinsBeforeYield = 256;

void vkPause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// A plain function the engine can call with an untyped target; the constructor registers it
// together with this object.
void vkRunTask(void* target, std::uint32_t index) {
    static_cast<AM_VoiceClusters*>(target)->renderTask(index);
}

// The steady clock never steps back, so the difference of two readings cannot come out negative.
std::int64_t vkNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Either the host's thread pool renders the clusters or this object starts one worker per cluster,
// never both. The workers start last, since each reads its cluster at once.
AM_VoiceClusters::AM_VoiceClusters(AM_VoiceCircuit& circuit_, AM_IEngineRoot* engine_)
    : circuit(circuit_), engine(engine_) {
    // The extra 256 bytes leave room to move the start up to the boundary. A block at 0x1010 gives
    // 0x1010 + 0xFF = 0x110F, masked to 0x1100.
    const std::uint64_t bytes = kClusters * sizeof(Cluster) + kVkBlockAlign;
    rawBlock = AM_TRACKED_ALLOC(bytes);
    const auto aligned =
        (reinterpret_cast<std::uintptr_t>(rawBlock) + kVkBlockAlign - 1) & ~(kVkBlockAlign - 1);
    clusters = reinterpret_cast<Cluster*>(aligned);
    for (std::int32_t i = 0; i < kClusters; ++i)
        new (&clusters[i]) Cluster();

    hostPool = engine != nullptr && engine->hasThreadPoolRequest();
    if (hostPool) {
        engine->setClusterTask(&vkRunTask, this);
        return;
    }
    for (std::int32_t i = 0; i < kClusters; ++i) {
        workers[i] = std::thread(&AM_VoiceClusters::workerThread, this, i);
        ++workersStarted;
    }
}

// The quit flag is set before any signal moves, so a worker that wakes finds it. The joins come
// before the clusters are destroyed, because the workers wait on signals that live inside them.
AM_VoiceClusters::~AM_VoiceClusters() {
    quit.store(true, std::memory_order_release);
    for (std::int32_t i = 0; i < workersStarted; ++i) {
        clusters[i].signal.fetch_add(1, std::memory_order_release);
        clusters[i].signal.notify_all();
        workers[i].join();
    }
    // Withdraws the task only while the engine still holds this object's, so a registration made
    // for another target stays in place.
    if (hostPool && engine != nullptr && engine->hasClusterTask(this))
        engine->setClusterTask(nullptr, nullptr);
    for (std::int32_t i = 0; i < kClusters; ++i)
        clusters[i].~Cluster();
    AM_printMessage("alignedBuffers256 dealloced from %X",
                    static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(clusters)));
    // The block is freed through the address the allocator gave, not through the aligned one.
    AM_TRACKED_FREE(rawBlock);
}

// ---------------------------------------------------------------- renderers

void AM_VoiceClusters::workerThread(std::int32_t index) {
    AM_STD::setThreadName("com.tavr.Korvane.voice-renderer " + std::to_string(index));
    AM_AudioThread::Scope audio;
    Cluster& c = clusters[index];
    // Read before the first scan for ready clusters. A signal sent during a scan then differs from
    // this value, and the wait below returns at once instead of missing it.
    std::uint32_t seen = c.signal.load(std::memory_order_acquire);
    for (;;) {
        // Before every wait: a quit sent before this worker first waited must end it too.
        if (quit.load(std::memory_order_acquire)) return;
        // One wake serves the worker's group: it takes every cluster of it still ready.
        bool rendered = false;
        // From the worker's own cluster to the end of its group. With four voices per wake, worker
        // 4 covers 4 to 7 and worker 6 only 6 and 7, which is why wakeGroup() signals the group's
        // first worker.
        for (std::int32_t i = index; i < std::min(kClusters, (index / kVoicesPerWake + 1) * kVoicesPerWake);
             ++i) {
            std::int32_t expected = kReady;
            // The exchange is the claim: worker, host task and audio thread all try it, and just
            // one of them moves a cluster from ready to rendering.
            if (clusters[i].state.compare_exchange_strong(expected, kRendering, std::memory_order_acq_rel)) {
                render(clusters[i]);
                byWorkers.fetch_add(1, std::memory_order_relaxed);
                rendered = true;
            }
        }
        // Scans again before sleeping, since more clusters of the group may have become ready
        // during the render.
        if (rendered) continue;
        c.signal.wait(seen, std::memory_order_acquire);
        seen = c.signal.load(std::memory_order_acquire);
    }
}

// The caller must have moved the cluster to kRendering first; that gives this thread sole use of
// its record and context.
void AM_VoiceClusters::render(Cluster& c) {
    {
        AM_FloatingPointGuard flushToZero;
        // Local copies go to the circuit, so c.length still holds the handed-over length when the
        // units are noted.
        std::int32_t start = c.start, length = c.length;
        if (c.timed) {
            const std::int64_t from = vkNowNs();
            circuit.renderCluster(start, length, c.record, c.context, false, false);
            c.renderNs = vkNowNs() - from;
            c.renderUnits = c.length;
        } else {
            circuit.renderCluster(start, length, c.record, c.context, false, false);
        }
    }
    // Comes last: the release store publishes the rendered rows and the timing to the audio
    // thread, which reads the state with acquire in finish().
    c.state.store(kDone, std::memory_order_release);
}

// The index is a position in the hand-over list, not a cluster number. If voices 5 and 2 were
// handed over, index 0 renders cluster 5, and index 2 does nothing.
void AM_VoiceClusters::renderTask(std::uint32_t index) {
    if (index >= static_cast<std::uint32_t>(handedCount)) return;
    Cluster& c = clusters[handed[index]];
    std::int32_t expected = kReady;
    // A cluster someone else has already claimed is left alone, so a late task is harmless to it.
    if (c.state.compare_exchange_strong(expected, kRendering, std::memory_order_acq_rel)) render(c);
}

// ---------------------------------------------------------------- audio thread

void AM_VoiceClusters::resetChunk() {
    // Clears what belongs to one chunk. The cost estimate and the counts of declined and clustered
    // chunks carry over, as they span many chunks.
    orderCount = 0;
    handedCount = 0;
    handedUnits = 0;
    hereNs = 0;
    hereUnits = 0;
    std::fill(std::begin(contributed), std::end(contributed), false);
    std::fill(std::begin(groupReady), std::end(groupReady), 0);
    std::fill(std::begin(groupUnits), std::end(groupUnits), 0);
}

// A negative unitNs means no cost has been measured yet, and then nothing pays unless the
// threshold is off. With 5000 ns a unit and a threshold of 30000, 8 units pay (40000) and 4 do not
// (20000).
bool AM_VoiceClusters::pays(std::int32_t units) const {
    return minWorkNs <= 0 ||
           (unitNs >= 0.0 && static_cast<double>(units) * unitNs >= static_cast<double>(minWorkNs));
}

// Adds the time spent on the audio thread to that of the clusters. In an untimed chunk the units
// stay 0 and the estimate is left as it was.
void AM_VoiceClusters::learnCost() {
    std::int64_t ns = hereNs;
    std::int32_t units = hereUnits;
    for (std::int32_t i = 0; i < kClusters; ++i) {
        ns += clusters[i].renderNs;
        units += clusters[i].renderUnits;
    }
    if (units <= 0) return;
    // A quarter of each chunk's figure: a preempted render moves the estimate only a little.
    const double sample = static_cast<double>(ns) / static_cast<double>(units);
    // The first sample is taken whole. Later, an estimate of 4000 and a sample of 8000 give 4000 +
    // 0.25 * 4000 = 5000.
    unitNs = unitNs < 0.0 ? sample : unitNs + 0.25 * (sample - unitNs);
}

// True means the chunk goes through the clusters and needs finish() to reach the output. The rows
// and the hand-over flag are set only then. A probe also returns true, but with hand-over off:
// dispatch() refuses each voice and the audio thread renders.
bool AM_VoiceClusters::begin(AM_CircuitContext& context, std::int32_t firstRow_, std::int32_t rows,
                             bool parallel, std::int32_t candidates, std::int32_t length) {
    resetChunk();
    for (std::int32_t i = 0; i < kClusters; ++i) {
        clusters[i].state.store(kIdle, std::memory_order_relaxed);
        clusters[i].renderNs = 0;
        clusters[i].renderUnits = 0;
    }
    // Without a voice to hand over the clusters would only add their copies.
    if (!parallel || candidates <= 0) return false;
    // Judges a single wake's worth of voices, because a wake has to be repaid by its own group,
    // however many other candidates there are.
    const bool handOver = pays(std::min(candidates, kVoicesPerWake) * length);
    if (!handOver) {
        // Now and then a chunk renders in clusters, here, to learn what the voices cost now.
        if (unitNs >= 0.0 && ++declinedChunks < kProbeChunks) return false;
        // Reached at once while no cost is known, otherwise after kProbeChunks declined chunks.
        declinedChunks = 0;
    }
    // A probe is timed; of the chunks that hand over, every kTimedEvery-th.
    timedChunk = !handOver || ++clusterChunks >= kTimedEvery;
    if (timedChunk) clusterChunks = 0;
    const std::int32_t sources = std::max(0, context.modSourceCount);
    // Checks the copies' size against a fixed budget before anything is handed over. The message
    // is logged once, as the same layout would fail again in each chunk.
    if (rows * AM_CircuitContext::kChunkFrames + sources * 17 > kClusterFloats) {
        if (!fitLogged) {
            fitLogged = true;
            AM_printMessage(
                "ALERT! voice clusters: %d channels and %d sources need more than %d floats; voices render "
                "on the audio thread",
                rows, sources, kClusterFloats);
        }
        return false;
    }
    // Clamped in this order so that firstRow + rowCount never passes kWorkChannels. If there were
    // 8 channels, first row 6 with 4 rows would leave 2.
    firstRow = std::clamp(firstRow_, 0, AM_CircuitContext::kWorkChannels);
    rowCount = std::clamp(rows, 0, AM_CircuitContext::kWorkChannels - firstRow);
    parallelChunk = handOver;
    return true;
}

// Records the voice's place in the summing order at its first part, and widens its frame range for
// later ones. Units 1 to 2 and then 2 to 4 give frames 16 to 32, then 16 to 64.
void AM_VoiceClusters::noteContribution(std::int32_t voice, std::int32_t start, std::int32_t length) {
    Cluster& c = clusters[voice];
    const std::int32_t first = 16 * start, end = 16 * (start + length);
    if (!contributed[voice]) {
        contributed[voice] = true;
        order[orderCount++] = voice;
        c.firstFrame = first;
        c.endFrame = end;
        return;
    }
    c.firstFrame = std::min(c.firstFrame, first);
    c.endFrame = std::max(c.endFrame, end);
}

// For voices that stay on the audio thread. Their output still goes through a cluster, so that
// finish() adds it at its place among the handed-over voices and not ahead of them.
void AM_VoiceClusters::renderHere(std::int32_t start, std::int32_t length, AM_RunRecord& record,
                                  AM_CircuitContext& context, bool idle, bool current) {
    const std::int32_t voice = record.voiceNumber;
    const std::int32_t first = 16 * start, frames = 16 * length;
    // A voice without a cluster, or a range outside the chunk, renders straight into the circuit's
    // rows.
    if (voice >= kClusters || first < 0 || frames <= 0 || first + frames > AM_CircuitContext::kChunkFrames) {
        circuit.renderCluster(start, length, record, context, idle, current);
        return;
    }
    // The voice renders alone into the circuit's rows, which then go to its cluster.
    alignas(16) float saved[AM_CircuitContext::kWorkChannels][AM_CircuitContext::kChunkFrames];
    const std::size_t bytes = static_cast<std::size_t>(frames) * sizeof(float);
    // Sets the rows' present content aside and clears them, so that what stands there after the
    // render is this voice alone.
    for (std::int32_t r = firstRow; r < firstRow + rowCount; ++r) {
        std::memcpy(&saved[r][first], &context.work[r][first], bytes);
        std::memset(&context.work[r][first], 0, bytes);
    }
    std::int32_t s = start, n = length;
    // Only ordinary renders count towards the cost; idle and current ones would distort the figure
    // per unit.
    if (timedChunk && !idle && !current) {
        const std::int64_t from = vkNowNs();
        circuit.renderCluster(s, n, record, context, idle, current);
        hereNs += vkNowNs() - from;
        hereUnits += length;
    } else {
        circuit.renderCluster(s, n, record, context, idle, current);
    }
    Cluster& c = clusters[voice];
    // Moves the voice out to its cluster and puts the saved content back, leaving the circuit's
    // rows as they were before the call.
    for (std::int32_t r = firstRow; r < firstRow + rowCount; ++r) {
        std::memcpy(&c.context.work[r][first], &context.work[r][first], bytes);
        std::memcpy(&context.work[r][first], &saved[r][first], bytes);
    }
    noteContribution(voice, start, length);
}

// Fills the cluster on the audio thread while it is idle and no renderer may touch it.
void AM_VoiceClusters::prepareCluster(Cluster& c, std::int32_t start, std::int32_t length,
                                      AM_RunRecord& record, AM_CircuitContext& context) {
    AM_CircuitContext& d = c.context;
    copyForVoice(d, context, firstRow, rowCount, start, length);
    // A renderer sends no events and applies no slots (those chunks stay on the audio thread).
    d.gateEventReceiver = nullptr;
    // These come after copyForVoice(), which has just copied the live values over them.
    d.noteListener = nullptr;
    d.slotCount = 0;
    d.circuitCount = 0;
    c.record = record;
    c.start = start;
    c.length = length;
    c.renderNs = 0;
    c.renderUnits = 0;
    c.timed = timedChunk;
    // Must stay the last step. From here another thread may claim the cluster, and the release
    // store makes all the fields above visible to it.
    c.state.store(kReady, std::memory_order_release);
}

void AM_VoiceClusters::copyProcessPart(AM_ProcessContext& d, const AM_ProcessContext& from) {
    // The selector table is read only below its count: the rest of it is not copied.
    static_assert(std::is_trivially_copyable_v<AM_ProcessContext> &&
                  std::is_standard_layout_v<AM_ProcessContext>);
    // The copy goes in two pieces around the table: everything before it, then everything from the
    // count on. The assertions keep the offsets and the byte copies valid if the struct changes.
    constexpr std::size_t head = offsetof(AM_ProcessContext, selectorSources);
    constexpr std::size_t tail = offsetof(AM_ProcessContext, selectorSourceCount);
    static_assert(tail == head + sizeof(AM_ProcessContext::selectorSources), "nothing between the two");
    auto* to = reinterpret_cast<unsigned char*>(&d);
    const auto* src = reinterpret_cast<const unsigned char*>(&from);
    std::memcpy(to, src, head);
    std::memcpy(to + tail, src + tail, sizeof(AM_ProcessContext) - tail);
    // The clamp keeps a negative or oversized count from reading or writing outside the table.
    const std::int32_t selectors =
        std::clamp(from.selectorSourceCount, 0, AM_ProcessContext::kSelectorSources);
    std::copy_n(from.selectorSources, selectors, d.selectorSources);
}

namespace {

// A voice's context from another's: all but the process part, the sources' windows and the
// channel rows.
void vcCopyAllButWindows(AM_CircuitContext& d, const AM_CircuitContext& context, std::size_t sources) {
    d.modSourceCount = context.modSourceCount;
    d.currentVoice = context.currentVoice;
    d.currentKey = context.currentKey;
    d.currentVelocity = context.currentVelocity;
    d.smoothingMode = context.smoothingMode;
    d.gateEventReceiver = context.gateEventReceiver;
    d.noteListener = context.noteListener;
    d.slotCount = context.slotCount;
    d.circuitCount = context.circuitCount;
    // In whole blocks of eight (the sources' few dozen values: no library call, no string move);
    // the values past the count that come along belong to no source.
    static_assert(AM_CircuitContext::kMaxSources % 8 == 0 && sizeof(float) == sizeof(std::int32_t));
    // Rounded up to whole blocks: 13 sources give (13 + 7) / 8 = 2 blocks, so 16 values. The
    // assertion above makes the last block end inside the arrays.
    const std::size_t blocks = std::min<std::size_t>((sources + 7) / 8, AM_CircuitContext::kMaxSources / 8);
    for (std::size_t b = 0; b < 8 * blocks; b += 8) {
        std::memcpy(d.modLastValues + b, context.modLastValues + b, 8 * sizeof(float));
        std::memcpy(d.modActivity + b, context.modActivity + b, 8 * sizeof(std::int32_t));
    }
}

// One more than the count, kept within the arrays: a count of 12 gives 13, and a full table stays
// at kMaxSources.
std::size_t vcSourcesOf(const AM_CircuitContext& context) {
    return static_cast<std::size_t>(
        std::clamp(context.modSourceCount + 1, 0, AM_CircuitContext::kMaxSources));
}

} // namespace

void AM_VoiceClusters::copyForVoice(AM_CircuitContext& d, const AM_CircuitContext& context,
                                    std::int32_t firstRow, std::int32_t rows, std::int32_t start,
                                    std::int32_t length) {
    const std::size_t n = vcSourcesOf(context);
    copyProcessPart(d, context);
    vcCopyAllButWindows(d, context, n);
    std::memcpy(d.modWindows, context.modWindows, n * sizeof context.modWindows[0]);
    // The voice's range starts from silence because finish() adds whatever stands there to the
    // output.
    for (std::int32_t r = firstRow; r < firstRow + rows; ++r)
        std::memset(&d.work[r][16 * start], 0, static_cast<std::size_t>(16 * length) * sizeof(float));
}

// Copies only the windows whose bit is set; the others keep what d already held, as does the
// process part when processPart is false. The channel rows are not touched.
void AM_VoiceClusters::copyForGroupVoice(AM_CircuitContext& d, const AM_CircuitContext& context,
                                         const std::uint64_t (&windows)[2], bool processPart) {
    static_assert(AM_CircuitContext::kMaxSources == 128, "two words of window bits");
    const std::size_t n = vcSourcesOf(context);
    if (processPart) copyProcessPart(d, context);
    vcCopyAllButWindows(d, context, n);
    for (std::size_t w = 0; w < 2; ++w) {
        // Masks off bits at or past the source count. With 70 sources, the first word keeps all 64
        // bits and the second has 6 below, mask 63. A shift by 64 would be undefined, hence the
        // separate case.
        const std::size_t below = n > 64 * w ? n - 64 * w : 0;
        std::uint64_t bits = windows[w] & (below >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << below) - 1);
        // Each pass handles the lowest set bit and then clears it, so the loop runs once per
        // marked window.
        for (; bits != 0; bits &= bits - 1) {
            const std::size_t source = 64 * w + static_cast<std::size_t>(std::countr_zero(bits));
            std::memcpy(d.modWindows[source], context.modWindows[source], sizeof d.modWindows[0]);
        }
    }
}

// False means nothing was handed over or noted, and the voice still has to be rendered by the
// caller. Ranges are in units of 16 frames, at most 4 per chunk: start 3 with length 2 is refused.
bool AM_VoiceClusters::dispatch(std::int32_t start, std::int32_t length, AM_RunRecord& record,
                                AM_CircuitContext& context) {
    const std::int32_t voice = record.voiceNumber;
    if (!parallelChunk || voice >= kClusters || start < 0 || length <= 0 || start + length > 4) return false;
    Cluster& c = clusters[voice];
    // A cluster holds one hand-over per chunk, so a second part of the same voice is refused here.
    if (c.state.load(std::memory_order_relaxed) != kIdle) return false;
    noteContribution(voice, start, length);
    prepareCluster(c, start, length, record, context);
    ++handedTotal;
    handedUnits += length;
    const std::int32_t group = voice / kVoicesPerWake;
    groupUnits[group] += length;
    if (hostPool) {
        // The host's tasks are requested together in finish(), so this only lists the voice. The
        // workers' group is woken here, early, at the moment it fills up, while the audio thread
        // goes on preparing others.
        handed[handedCount++] = voice;
    } else if (++groupReady[group] == kVoicesPerWake && pays(groupUnits[group])) {
        wakeGroup(group);
    }
    return true;
}

void AM_VoiceClusters::wakeGroup(std::int32_t group) {
    // A wake costs the audio thread about half a voice's render: one per group of voices pays.
    Cluster& leader = clusters[group * kVoicesPerWake];
    // The value has to change before the notify: a worker not yet asleep compares it with the one
    // it saw and skips the wait.
    leader.signal.fetch_add(1, std::memory_order_release);
    leader.signal.notify_one();
    wakes.fetch_add(1, std::memory_order_relaxed);
}

// Closes a chunk on the audio thread. It starts what is still worth starting, renders the
// unclaimed clusters itself, waits for the rest, sums, and leaves all clusters idle. The output is
// complete even if no worker or host task ever ran.
void AM_VoiceClusters::finish(AM_CircuitContext& context) {
    if (hostPool && handedCount > 0 && pays(handedUnits)) {
        // A host that did not run them leaves them ready: they render below.
        if (engine != nullptr) engine->requestThreadPool(static_cast<std::uint32_t>(handedCount));
    }
    // Groups not full yet wake when they hold enough to pay; a lone voice renders here.
    if (!hostPool)
        for (std::int32_t g = 0; g < kGroups; ++g)
            if (groupReady[g] >= kVoicesPerWakeAtEnd && groupReady[g] < kVoicesPerWake && pays(groupUnits[g]))
                wakeGroup(g);
    // From the last cluster down: the workers take their groups from the front.
    for (std::int32_t i = kClusters - 1; i >= 0; --i) {
        // After this loop no cluster is left ready, so the wait below has only those being
        // rendered by others to look for.
        std::int32_t expected = kReady;
        if (clusters[i].state.compare_exchange_strong(expected, kRendering, std::memory_order_acq_rel))
            render(clusters[i]);
    }
    for (std::int32_t i = 0; i < kClusters; ++i) {
        // The acquire load pairs with the release store at the end of render(), so the rows and
        // timings are complete when read below. Idle clusters pass straight through.
        for (std::int32_t spins = 0; clusters[i].state.load(std::memory_order_acquire) == kRendering;
             ++spins) {
            if (spins < kVkSpinsBeforeYield)
                vkPause();
            else
                std::this_thread::yield();
        }
    }
    // In hand-over order: the same additions, in the same order, as rendering voice by voice.
    for (std::int32_t o = 0; o < orderCount; ++o) {
        // Floating-point sums depend on their order, so the voices are added as first noted and
        // not as they happened to finish.
        Cluster& c = clusters[order[o]];
        for (std::int32_t r = firstRow; r < firstRow + rowCount; ++r) {
            float* out = context.work[r];
            const float* in = c.context.work[r];
            for (std::int32_t f = c.firstFrame; f < c.endFrame; ++f)
                out[f] += in[f];
        }
    }
    // Has to run before the timings and the audio thread's own totals are cleared below.
    learnCost();
    for (std::int32_t i = 0; i < kClusters; ++i) {
        clusters[i].renderNs = 0;
        clusters[i].renderUnits = 0;
        clusters[i].state.store(kIdle, std::memory_order_release);
    }
    resetChunk();
}
