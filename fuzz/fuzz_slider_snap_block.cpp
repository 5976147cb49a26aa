// Fuzzes the slider's "Snapping" block as it arrives in parameter data: 16 entries of a position
// and a 20-byte label, then a 64-bit count. At most 16 entries and 19 label characters are kept,
// sorted highest first, and every snap lands on an entry or a range end.
#include "controls/AM_SliderSnapList.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    AM_SliderSnapList list;
    list.load(data, size);
    if (list.size() < 0 || list.size() > AM_SliderSnapList::kMaxEntries) std::abort();
    for (int i = 0; i < list.size(); ++i) {
        if (std::strlen(list[i].label) >= AM_SliderSnapList::kLabelSize) std::abort();
        if (i > 0 && list[i].position > list[i - 1].position) std::abort();
    }
    for (float b : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        const float s = list.snap(b);
        bool known = s == 0.0f || s == 1.0f || (list.size() == 0 && s == b);
        for (int i = 0; i < list.size() && !known; ++i)
            known = s == list[i].position;
        if (!known) std::abort();
    }
    return 0;
}
