// The base of records that travel as raw 32-bit little-endian words (control events, MIDI events).
// A record appends its words to a byte string and reads them back from a byte range whose size it
// checks first; a record that cannot be read leaves itself unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class AM_Serializable {
public:
    virtual ~AM_Serializable() = default;

    // Bytes that serialize appends.
    virtual std::int32_t getSerializedSize() const = 0;
    virtual void serialize(std::string& out) const = 0;
    // Reads one record from data (size bytes available). False when the data is short or not such a
    // record; consumed receives the bytes read.
    virtual bool deserialize(const void* data, std::size_t size, std::size_t& consumed) = 0;

protected:
    AM_Serializable() = default;
    AM_Serializable(const AM_Serializable&) = default;
    AM_Serializable& operator=(const AM_Serializable&) = default;

    static void putWord(std::string& out, std::uint32_t v) {
        for (int b = 0; b < 4; ++b)
            out.push_back(static_cast<char>((v >> (8 * b)) & 0xFF));
    }
    static void putFloat(std::string& out, float f) {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        putWord(out, v);
    }
    static std::uint32_t wordAt(const unsigned char* p) {
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
               (std::uint32_t(p[3]) << 24);
    }
    static float floatAt(const unsigned char* p) {
        const std::uint32_t v = wordAt(p);
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
};
