// The in-memory byte stream that MessagePack chunks are packed into and read from. Its write
// operation is the one the msgpack-c packer calls.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class MsgPackStream {
public:
    void write(const char* data, std::size_t size) { bytes.append(data, size); }
    const char* data() const { return bytes.data(); }
    std::size_t size() const { return bytes.size(); }
    std::string_view view() const { return bytes; }
    void clear() { bytes.clear(); }

private:
    std::string bytes;
};
