// Fuzzes MsgPackChunk::read on every chunk kind: the first byte picks the kind, the rest is the
// chunk's MessagePack data. A kind that reads is written back, which validates it again.
#include "presetfile/AM_Exception.h"
#include "presetfile/ControllerAssignmentChunk.h"
#include "presetfile/MsgPackStream.h"
#include "presetfile/ParameterAssignmetChunk.h"
#include "presetfile/PluginInfoChunk.h"
#include "presetfile/SoundInfoChunk.h"

#include <msgpack.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::unique_ptr<MsgPackChunk> chunk;
    switch (data[0] % 4) {
    case 0:
        chunk = std::make_unique<SoundInfoChunk>();
        break;
    case 1:
        chunk = std::make_unique<ControllerAssignmentChunk>();
        break;
    case 2:
        chunk = std::make_unique<ParameterAssignmetChunk>();
        break;
    default:
        chunk = std::make_unique<PluginInfoChunk>();
        break;
    }
    MsgPackStream in;
    in.write(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        if (chunk->read(in, in.size())) {
            MsgPackStream out;
            chunk->write(out);
        }
    } catch (const AM_Exception&) {
    } catch (const msgpack::type_error&) {
    } catch (const msgpack::unpack_error&) {
    }
    return 0;
}
