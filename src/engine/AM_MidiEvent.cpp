// Serialized form of one event.
#include "engine/AM_MidiEvent.h"

// Serializes into a throwaway string and counts its bytes, so the result follows whatever
// serialize() appends: six 4-byte words, 24 bytes, the same number as kSerializedSize.
std::int32_t AM_MidiEvent::getSerializedSize() const {
    std::string stream;
    serialize(stream);
    return static_cast<std::int32_t>(stream.size());
}

// The word order is the format: deserialize() reads the same fields back at fixed offsets 0, 4, 8,
// 12, 16 and 20, so both change together with kSerializedSize.
void AM_MidiEvent::serialize(std::string& out) const {
    putWord(out, static_cast<std::uint32_t>(kSerialMarker));
    putWord(out, static_cast<std::uint32_t>(type));
    putWord(out, static_cast<std::uint32_t>(id));
    putFloat(out, field1);
    putFloat(out, field2);
    putWord(out, static_cast<std::uint32_t>(timestamp));
}

bool AM_MidiEvent::deserialize(const void* data, std::size_t size, std::size_t& consumed) {
    consumed = 0;
    const auto* p = static_cast<const unsigned char*>(data);
    if (p == nullptr || size < 4) return false;
    // From here a failure still reports the marker's 4 bytes as consumed, whether the marker is
    // wrong or the rest is cut short.
    consumed = 4;
    if (static_cast<std::int32_t>(wordAt(p)) != kSerialMarker) return false;
    if (size < static_cast<std::size_t>(kSerializedSize)) return false;
    type = static_cast<std::int32_t>(wordAt(p + 4));
    id = static_cast<std::int32_t>(wordAt(p + 8));
    field1 = floatAt(p + 12);
    field2 = floatAt(p + 16);
    timestamp = static_cast<std::int32_t>(wordAt(p + 20));
    consumed = static_cast<std::size_t>(kSerializedSize);
    return true;
}
