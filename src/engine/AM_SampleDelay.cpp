// Allocation of the delay ring.
#include "engine/AM_SampleDelay.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_Memory.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr const char* kSource = "ObjectLibrary\\AM_SampleDelay";
constexpr std::int32_t kMaxLength = 1 << 24;
} // namespace

sampleDelay::~sampleDelay() {
    release();
}

// allocate starts here as well as the destructor, so the record must come out reusable: with ring
// nulled, a second call frees nothing.
void sampleDelay::release() {
    if (ring != nullptr) AM_STD::trackedFree(ring, kSource, __LINE__);
    ring = nullptr;
    delay = length = mask = writeIndex = 0;
    enabled = 0;
    std::fill(state, state + 4, 0.0f);
}

bool sampleDelay::allocate(std::int32_t wanted) {
    release();
    // A power of two shares no bit with its predecessor: 8 & 7 is 0, while 12 & 11 is 8. The wrap
    // by mask relies on this.
    if (wanted < 2 || wanted > kMaxLength || (wanted & (wanted - 1)) != 0) {
        AM_printMessage("[sampleDelay::allocate] length %d is not a power of two in 2..16777216", wanted);
        return false;
    }
    ring = static_cast<float*>(
        AM_STD::trackedAlloc(static_cast<std::uint64_t>(wanted) * sizeof(float), kSource, __LINE__));
    if (ring == nullptr) return false;
    std::memset(ring, 0, static_cast<std::size_t>(wanted) * sizeof(float));
    delay = wanted - 1;
    mask = wanted - 1;
    length = wanted;
    writeIndex = 0;
    enabled = 1;
    return true;
}

void sampleDelay::setDelay(std::int32_t frames) {
    // An empty record has length 0; the inner max turns the upper bound -1 into 0, so clamp gets
    // ordered bounds.
    delay = std::clamp(frames, 0, std::max(length - 1, 0));
}
