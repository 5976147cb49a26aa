// The run order of a circuit and the activity of its run records, as non-audio threads change
// them (layouts, "Active" switches, setModule). A writer edits its own copy and publishes the
// whole plan; the audio thread takes the newest published plan at the start of a chunk. A plan is
// never seen half built, and neither side waits for the other.
#pragma once

#include <atomic>
#include <cstdint>

struct AM_RunPlan {
    static constexpr int kMaxRecords = 128;

    // How the audio thread applies an activity request.
    enum Kind : std::uint8_t {
        kLayout = 0,       // on: reset the module when it was off, set the active bit; off: clear it
        kBypass = 1,       // "Active" switch: crossfade, reset the child when switched on
        kBypassLinked = 2, // follows another child's switch: crossfade, no reset
    };

    std::int32_t orderLength = 0;
    std::int32_t order[kMaxRecords] = {};
    std::uint8_t inputChannel[kMaxRecords] = {};
    std::uint8_t outputChannel[kMaxRecords] = {};
    // Per record: the newest activity request. Its ticket comes from the circuit's one request
    // clock, which the audio thread's own requests share; a request is new for the audio thread
    // when its ticket is above the one it applied last.
    std::uint32_t requestSeq[kMaxRecords] = {};
    std::uint8_t requestValue[kMaxRecords] = {};
    std::uint8_t requestKind[kMaxRecords] = {};
    std::int64_t requestStamp[kMaxRecords] = {}; // unitCounter when the request was made
};

// Single writer (callers serialise), single reader (the audio thread): three buffers whose roles
// rotate through one atomic exchange.
class AM_RunPlanExchange {
public:
    AM_RunPlanExchange() = default;
    AM_RunPlanExchange(const AM_RunPlanExchange&) = delete;
    AM_RunPlanExchange& operator=(const AM_RunPlanExchange&) = delete;

    void publish(const AM_RunPlan& plan) {
        buffers[back] = plan;
        back = middle.exchange(back | kFresh, std::memory_order_acq_rel) & kIndexMask;
    }
    // Whether take would find a plan (reader side).
    bool fresh() const { return (middle.load(std::memory_order_acquire) & kFresh) != 0; }
    // The newest plan published since the last call, or nullptr.
    const AM_RunPlan* take() {
        if (!(middle.load(std::memory_order_acquire) & kFresh)) return nullptr;
        front = middle.exchange(front, std::memory_order_acq_rel) & kIndexMask;
        return &buffers[front];
    }

private:
    static constexpr std::uint32_t kFresh = 4;
    static constexpr std::uint32_t kIndexMask = 3;
    AM_RunPlan buffers[3];
    std::uint32_t back = 0;  // writer only
    std::uint32_t front = 2; // reader only
    std::atomic<std::uint32_t> middle{1};
};
