// Raw MIDI bytes from the host, in pieces of any length, then a block through the engine root.
// Each call uses no more bytes than it was given, and the output stays finite.
#include "engine/AM_NoteCounter.h"
#include "engine/EngineRig.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Rig {
    Rig() {
        engine.build = [](ktest::TestEngine& e) { e.addModule(new ktest::TestModule(&e, "Keys: Keys")); };
        engine.setPluginId(0x4d494442);
        engine.engage();
        engine.setNoteCounter(&counter);
        AM_CircuitContext& c = *engine.getCircuitContext();
        c.sampleRate = 48000.0f;
        c.inverseSampleRate = 1.0f / 48000.0f;
        c.sampleRateDouble = 48000.0;
        c.secondsPerFrame = 1.0 / 48000.0;
        engine.reset();
    }
    void block(std::int32_t frames) {
        in.assign(static_cast<std::size_t>(frames), 0.25f);
        outL.assign(in.size(), 0.0f);
        outR.assign(in.size(), 0.0f);
        AM_HostBlock& io = engine.getHostBlock();
        io.frames = frames;
        io.inputs[0] = in.data();
        io.inputs[1] = in.data();
        io.outputs[0] = outL.data();
        io.outputs[1] = outR.data();
        engine.process();
        for (std::size_t k = 0; k < in.size(); ++k)
            if (!std::isfinite(outL[k]) || !std::isfinite(outR[k])) std::abort();
    }
    ktest::TestEngine engine;
    AM_NoteCounter counter;
    std::vector<float> in, outL, outR;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Rig rig;
    // Each piece: a length byte (0..15), a timestamp byte, then that many bytes.
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::int32_t length = data[at] & 15;
        const std::int32_t timestamp = data[at + 1];
        at += 2;
        const std::int32_t available = static_cast<std::int32_t>(size - at);
        const std::int32_t given = length < available ? length : available;
        std::vector<std::uint8_t> piece(data + at, data + at + given); // exactly the bytes given
        const std::int32_t used = rig.engine.receiveMidiBytes(piece.data(), given, timestamp);
        if (used < 0 || used > given) std::abort();
        at += static_cast<std::size_t>(given);
    }
    rig.block(256);
    return 0;
}
