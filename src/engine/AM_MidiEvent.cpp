// Serialized form of one event.
#include "engine/AM_MidiEvent.h"

#include <cstring>

namespace {

void putWord(std::string& out, std::uint32_t v) {
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<char>((v >> (8 * b)) & 0xFF));
}
std::uint32_t getWord(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint32_t floatBits(float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}
float bitsFloat(std::uint32_t v) {
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

} // namespace

std::int32_t AM_MidiEvent::getSerializedSize() const {
    std::string stream;
    serialize(stream);
    return static_cast<std::int32_t>(stream.size());
}

void AM_MidiEvent::serialize(std::string& out) const {
    putWord(out, static_cast<std::uint32_t>(kSerialMarker));
    putWord(out, static_cast<std::uint32_t>(type));
    putWord(out, static_cast<std::uint32_t>(id));
    putWord(out, floatBits(field1));
    putWord(out, floatBits(field2));
    putWord(out, static_cast<std::uint32_t>(timestamp));
}

bool AM_MidiEvent::deserialize(const void* data, std::size_t size, std::size_t& consumed) {
    consumed = 0;
    const auto* p = static_cast<const unsigned char*>(data);
    if (p == nullptr || size < 4) return false;
    consumed = 4;
    if (static_cast<std::int32_t>(getWord(p)) != kSerialMarker) return false;
    if (size < static_cast<std::size_t>(kSerializedSize)) return false;
    type = static_cast<std::int32_t>(getWord(p + 4));
    id = static_cast<std::int32_t>(getWord(p + 8));
    field1 = bitsFloat(getWord(p + 12));
    field2 = bitsFloat(getWord(p + 16));
    timestamp = static_cast<std::int32_t>(getWord(p + 20));
    consumed = static_cast<std::size_t>(kSerializedSize);
    return true;
}
