// The command-line host's note lists ("start:key:velocity:length, ..."): any text parses or is
// refused with a message, and every parsed note lies in range.
#include "NoteSource.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<khost::NoteEvent> events;
    std::string error;
    if (khost::parseNoteList(std::string(reinterpret_cast<const char*>(data), size), events, error)) {
        for (const khost::NoteEvent& e : events)
            if (e.key < 0 || e.key > 127 || !(e.velocity >= 0.0 && e.velocity <= 1.0) ||
                !std::isfinite(e.seconds) || e.seconds < 0.0)
                std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
