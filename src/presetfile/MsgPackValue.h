// msgpack-c as the chunk kinds use it. Only .cpp files include this header: msgpack-c is large,
// and the chunk headers hand a MessagePack value around as the opaque MsgPackValue.
#pragma once

#include "presetfile/MsgPackStream.h"

// GCC 12 takes msgpack's own zone operator new and delete (malloc and free) for a mismatched pair
// where it inlines them at -Og.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
#include <msgpack.hpp>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include <stdexcept>
#include <string>

struct MsgPackValue {
    const msgpack::object& object;
};

using MsgPackPacker = msgpack::packer<MsgPackStream>;

// Strings are written with the raw-header forms: fixstr, then str 16 from 32 bytes, str 32 from
// 65,536; never str 8 (the plain packing writes str 8 from 32 to 255 bytes).
inline void AM_packString(MsgPackPacker& packer, const std::string& text) {
    if (text.size() > 0xffffffffu) throw std::length_error("string too long for MessagePack");
    const auto length = static_cast<std::uint32_t>(text.size());
    packer.pack_v4raw(length);
    packer.pack_v4raw_body(text.data(), length);
}
