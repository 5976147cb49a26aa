// The voice circuit's clusters: in a cluster-mode chunk the rest of each non-current voice's
// chunk renders on a worker thread (one per voice index) or as a task of the host's thread pool,
// while the audio thread renders the current voice and every part before a note event.
//
// Threads. The audio thread owns a cluster while it is idle (1) or done (4); a renderer owns it
// from ready (2, claimed by an exchange to rendering, 3) until it stores done. The state is an
// atomic with release/acquire order, so it alone hands the cluster's data over. The first worker
// of a group of four voice indices is woken through its cluster's signal counter (a futex notify,
// no lock on the audio thread), renders every cluster of its group still ready, and checks the
// quit flag before every wait: one wake per group, as a wake costs about half a voice's render.
// At the wait the audio thread renders every cluster still ready itself and spins, without a
// lock, only on clusters being rendered.
//
// Output order. Every voice of a cluster-mode chunk renders into its cluster's own channels, on
// whichever thread; the sum runs in the order in which the voices were handed over, which is the
// order of the audio-thread render, so both give the same samples bit for bit.
//
// Cost. A wake and the hand-over of a group cost some microseconds of CPU (2-14 us per group of
// four measured on a loaded machine), as much as a light voice's render, so workers (or the host
// pool) get only work that pays: a group wakes when its voices' expected render time reaches the
// minimum hand-over work (30 us: four voices of the default patch, about 5 us each, stay here).
// The expectation is the measured render time per 16-frame unit of the voices rendered in
// clusters (every kTimedEvery-th cluster chunk is timed). A chunk in which no group can pay renders as
// without clusters; every kProbeChunks-th such chunk renders in clusters on the audio thread to measure
// again.
#pragma once

#include "engine/AM_CircuitContext.h"
#include "params/AM_RunRecord.h"

#include <atomic>
#include <cstdint>
#include <thread>

class AM_IEngineRoot;
class AM_VoiceCircuit;

class AM_VoiceClusters {
public:
    static constexpr std::int32_t kClusters = 16;
    static constexpr std::int32_t kClusterFloats = 1536; // a cluster's channels and sources must fit
    // Workers wake per group of voice indices: the first worker of a group renders all of it.
    // A full group wakes at once, a group of at least kVoicesPerWakeAtEnd at the wait.
    static constexpr std::int32_t kVoicesPerWake = 4;
    static constexpr std::int32_t kVoicesPerWakeAtEnd = 2;
    static constexpr std::int32_t kGroups = kClusters / kVoicesPerWake;
    static constexpr std::int64_t kMinHandOverWorkNs = 30000;
    static constexpr std::int32_t kProbeChunks = 64;
    static constexpr std::int32_t kTimedEvery = 8;
    enum State : std::int32_t { kIdle = 1, kReady = 2, kRendering = 3, kDone = 4 };

    // Starts the 16 workers unless the engine offers a host thread pool; then registers the
    // cluster task with the engine instead.
    AM_VoiceClusters(AM_VoiceCircuit& circuit, AM_IEngineRoot* engine);
    // Ends and joins every worker, then frees the cluster block.
    ~AM_VoiceClusters();
    AM_VoiceClusters(const AM_VoiceClusters&) = delete;
    AM_VoiceClusters& operator=(const AM_VoiceClusters&) = delete;

    // ---- audio thread, in this order per cluster-mode chunk ----
    // channels: the circuit's channel rows [firstRow, firstRow + rows); sources: the context's
    // source count. parallel: whether voices may render apart (no shared modulation writes);
    // candidates: the voices that may be handed over, of length units each.
    // False when the clusters cannot take this chunk or it would not pay (every voice then
    // renders here as usual).
    bool begin(AM_CircuitContext& context, std::int32_t firstRow, std::int32_t rows, bool parallel,
               std::int32_t candidates, std::int32_t length);
    // Renders a span on the audio thread into the voice's cluster channels.
    void renderHere(std::int32_t start, std::int32_t length, AM_RunRecord& record, AM_CircuitContext& context,
                    bool idle, bool current);
    // Hands the rest of a voice's chunk to its cluster; false: render it here (renderHere).
    bool dispatch(std::int32_t start, std::int32_t length, AM_RunRecord& record, AM_CircuitContext& context);
    // Waits for every handed-out cluster and adds the voices' channels into the context's.
    void finish(AM_CircuitContext& context);

    // A voice's own context for a span, from the circuit's: the process part, the sources' windows,
    // last values and activity, the channel rows [firstRow, firstRow + rows) cleared for the span.
    static void copyForVoice(AM_CircuitContext& to, const AM_CircuitContext& from, std::int32_t firstRow,
                             std::int32_t rows, std::int32_t start, std::int32_t length);
    // As copyForVoice with no channel rows, but of the sources' windows only those whose bit is set
    // (source 64 w + k: bit k of windows[w]): a group's voice writes the others' span itself
    // before any of its children reads them. processPart false: to holds from's process part
    // already (copied in this chunk, nothing moved it since).
    static void copyForGroupVoice(AM_CircuitContext& to, const AM_CircuitContext& from,
                                  const std::uint64_t (&windows)[2], bool processPart);
    // The process part of a context, the selector table only as far as its count.
    static void copyProcessPart(AM_ProcessContext& to, const AM_ProcessContext& from);

    // Host pool task (any thread, inside the engine's request): renders the index-th handed-out
    // cluster.
    void renderTask(std::uint32_t index);

    // The render time (ns) a group must be expected to take before it is handed over; 0 hands
    // over every voice. Set before rendering or on the audio thread.
    void setMinimumHandOverWork(std::int64_t nanoseconds) { minWorkNs = nanoseconds; }
    // The expected render time of one voice per 16-frame unit (ns); negative before the first.
    double unitCostEstimate() const { return unitNs; }

    // ---- inspection ----
    bool usesHostPool() const { return hostPool; }
    std::int32_t workerCount() const { return workersStarted; }
    std::int32_t state(std::int32_t cluster) const {
        return cluster >= 0 && cluster < kClusters ? clusters[cluster].state.load(std::memory_order_acquire)
                                                   : 0;
    }
    // Wake-ups sent to workers, and clusters rendered by workers, tasks or the audio thread.
    std::int64_t wakeCount() const { return wakes.load(std::memory_order_relaxed); }
    std::int64_t workerRenders() const { return byWorkers.load(std::memory_order_relaxed); }
    std::int64_t handedOut() const { return handedTotal; }

private:
    struct alignas(64) Cluster {
        AM_CircuitContext context; // the renderer's own buffers and copies
        AM_RunRecord record;       // the circuit's run record for the voice
        std::int32_t start = 0;
        std::int32_t length = 0;
        std::atomic<std::int32_t> state{kIdle};
        std::atomic<std::uint32_t> signal{0};
        std::int32_t firstFrame = 0; // the voice's frames of this chunk, any thread
        std::int32_t endFrame = 0;
        std::int64_t renderNs = 0; // the renderer's time for renderUnits (0: not rendered)
        std::int32_t renderUnits = 0;
        bool timed = false; // whether the renderer times this render
    };
    void workerThread(std::int32_t index);
    void render(Cluster& cluster);
    void wakeGroup(std::int32_t group);
    void noteContribution(std::int32_t voice, std::int32_t start, std::int32_t length);
    void prepareCluster(Cluster& c, std::int32_t start, std::int32_t length, AM_RunRecord& record,
                        AM_CircuitContext& context);
    bool pays(std::int32_t units) const;
    void learnCost();
    void resetChunk();

    AM_VoiceCircuit& circuit;
    AM_IEngineRoot* engine = nullptr;
    bool hostPool = false;
    void* rawBlock = nullptr; // tracked: the 16 clusters, 256-aligned
    Cluster* clusters = nullptr;
    std::thread workers[kClusters];
    std::int32_t workersStarted = 0;
    std::atomic<bool> quit{false};
    std::atomic<std::int64_t> wakes{0};
    std::atomic<std::int64_t> byWorkers{0};
    std::int64_t handedTotal = 0;
    // This chunk: voices in hand-over order, the handed-out ones (pool path), the channel rows.
    std::int32_t order[kClusters] = {};
    std::int32_t orderCount = 0;
    bool contributed[kClusters] = {};
    std::int32_t handed[kClusters] = {};
    std::int32_t handedCount = 0;
    std::int32_t groupReady[kGroups] = {}; // clusters handed out per group (worker path)
    std::int32_t groupUnits[kGroups] = {};
    std::int32_t handedUnits = 0;
    std::int32_t firstRow = 0;
    std::int32_t rowCount = 0;
    bool parallelChunk = false;
    bool fitLogged = false;
    // The cost model (audio thread): the time of this chunk's renders here, the estimate per unit.
    std::int64_t minWorkNs = kMinHandOverWorkNs;
    double unitNs = -1.0;
    std::int64_t hereNs = 0;
    std::int32_t hereUnits = 0;
    std::int32_t declinedChunks = 0;
    std::int32_t clusterChunks = 0;
    bool timedChunk = false;
};
