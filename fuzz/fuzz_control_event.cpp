// Stored control and MIDI event records as a file or state delivers them: any bytes of any length,
// read as one record after another. A read never uses more bytes than it was given, a refused read
// changes nothing, and an accepted record writes back as the same words.
#include "engine/AM_MidiEvent.h"
#include "voices/ControlEvent.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void checkControl(const std::uint8_t* p, std::size_t left, std::size_t& used) {
    ControlEvent e(3, 44, 0.5f);
    const bool ok = e.deserialize(p, left, used);
    if (used > left) std::abort();
    if (!ok) {
        if (used != 0 || e.channel != 3 || e.control != 44 || !sameBits(e.value, 0.5f)) std::abort();
        return;
    }
    if (e.channel != 3 || (used != 8 && used != 12)) std::abort();
    std::string out;
    e.serialize(out);
    if (static_cast<std::int32_t>(out.size()) != e.getSerializedSize()) std::abort();
    // The marker form comes back byte for byte; a record without it comes back behind the marker.
    if (std::memcmp(out.data() + (12 - used), p, used) != 0) std::abort();
}

void checkMidi(const std::uint8_t* p, std::size_t left, std::size_t& used) {
    AM_MidiEvent e(2, 1, 7.0f, 0.25f, 9);
    const bool ok = e.deserialize(p, left, used);
    if (used > left) std::abort();
    if (!ok) {
        if (e.type != 2 || e.id != 1 || e.timestamp != 9 || !sameBits(e.field2, 0.25f)) std::abort();
        used = 0;
        return;
    }
    std::string out;
    e.serialize(out);
    if (out.size() != used || std::memcmp(out.data(), p, used) != 0) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    std::vector<std::uint8_t> copy(data, data + size); // exactly the input's bytes
    std::size_t at = 0;
    while (at < copy.size()) {
        const std::size_t left = copy.size() - at;
        std::size_t used = 0;
        checkMidi(copy.data() + at, left, used);
        if (used == 0) checkControl(copy.data() + at, left, used);
        at += used != 0 ? used : 1;
    }
    return 0;
}
