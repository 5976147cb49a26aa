// A slider's snap positions: loaded from a module's block of positions and labels, and the snapping of a
// value to the nearest position (or to 0 or 1 beyond the outermost ones).
#include "controls/AM_SliderSnapList.h"

#include "foundation/AM_Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Empties the list first, so a missing or short block leaves no old entries behind. The sort at
// the end gives the order that both scans in snap depend on.
void AM_SliderSnapList::load(const void* block, std::size_t size) {
    count = 0;
    if (!block) return;
    if (size < kBlockBytes) {
        AM_printMessage("snapping block of %d bytes is too short", static_cast<int>(size));
        return;
    }
    const auto* bytes = static_cast<const unsigned char*>(block);
    uint64_t stored = 0;
    // The count follows the 16 entry slots, at byte 16 * 24 = 384. It is limited while still 64
    // bits wide: a stored 2^32 gives 16, where narrowing first would give 0.
    std::memcpy(&stored, bytes + kMaxEntries * kEntryBytes, sizeof stored);
    const int n = static_cast<int>(std::min<uint64_t>(stored, kMaxEntries));
    for (int i = 0; i < n; ++i) {
        const unsigned char* at = bytes + static_cast<std::size_t>(i) * kEntryBytes;
        Entry& e = entries[count];
        std::memcpy(&e.position, at, sizeof e.position);
        // A NaN would break the sort's ordering. The skipped entry's slot is filled by the next
        // one, as count has not moved.
        if (!std::isfinite(e.position)) continue;
        std::memcpy(e.label, at + sizeof(float), kLabelSize - 1);
        e.label[kLabelSize - 1] = '\0';
        ++count;
    }
    std::stable_sort(entries, entries + count,
                     [](const Entry& a, const Entry& b) { return a.position > b.position; });
}

float AM_SliderSnapList::snap(float b) const {
    if (count == 0) return b;
    // From the low end up, the first hit is the lowest entry at or above b; the second scan
    // mirrors this from the top. With entries 0.8 and 0.3, b = 0.5 finds both and snaps to 0.3.
    const Entry* ceiling = nullptr;
    for (int i = count - 1; i >= 0 && !ceiling; --i)
        if (entries[i].position >= b) ceiling = &entries[i];
    const Entry* floor = nullptr;
    for (int i = 0; i < count && !floor; ++i)
        if (entries[i].position <= b) floor = &entries[i];
    if (ceiling && floor) {
        const float up = std::fabs(ceiling->position - b), down = std::fabs(floor->position - b);
        return up < down ? ceiling->position : floor->position;
    }
    if (ceiling) return std::fabs(ceiling->position - b) < std::fabs(b) ? ceiling->position : 0.0f;
    return std::fabs(floor->position - b) < std::fabs(1.0f - b) ? floor->position : 1.0f;
}
