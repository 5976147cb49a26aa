// The "Grid Structure" block as a preset or host state delivers it: any bytes of any length.
// A refused block leaves the layout in effect; an accepted one is always within the grid's limits,
// runs a chunk, and reads back as a block that is accepted again unchanged.
#include "engine/AM_GridCircuit.h"
#include "engine/CircuitRig.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct GridRig {
    GridRig() {
        grid = rig.setRoot(new AM_GridCircuit(&rig.owner));
        const char* names[] = {"Dly1: Delay", "Rev1: Reverb", "Pha1: Phaser", "Dst1: Dist"};
        for (int i = 0; i < 4; ++i)
            grid->add(new ktest::SignalModule(&rig.owner, names[i], 2, float(i + 1)));
        rig.engage();
    }
    std::vector<std::uint8_t> block() {
        std::int32_t size = 0;
        const void* data = grid->getParameterData(grid->structureParameterIndex(), &size);
        if (!data || size != static_cast<std::int32_t>(AM_GridStructure::kBytes)) std::abort();
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        return {bytes, bytes + size};
    }
    ktest::CircuitRig rig;
    AM_GridCircuit* grid = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static GridRig g;
    if (size > 4096) return 0;
    std::vector<std::uint8_t> copy(data, data + size); // exactly the input's bytes
    std::int32_t index = g.grid->structureParameterIndex();
    g.grid->setParameterComplex(index, copy.data(), static_cast<std::int32_t>(copy.size()));
    g.rig.refresh();
    g.rig.chunk(0.5f);
    for (const AM_GridStructure* s : {&g.grid->parameterCopy(), &g.grid->currentLayout()})
        if (s->check() != AM_GridStructure::Check::kOk) std::abort();

    // What the grid holds now is a block it accepts as it stands.
    std::vector<std::uint8_t> held = g.block();
    index = g.grid->structureParameterIndex();
    g.grid->setParameterComplex(index, held.data(), static_cast<std::int32_t>(held.size()));
    if (g.block() != held) std::abort();
    return 0;
}
