// What the effects of a block at rest share: their input and output pairs hold +0 over the chunks
// (the block's own clears, or rows read so), and no module that rests writes them.
#pragma once

#include "engine/AM_BlockKernels.h"
#include "engine/AM_CircuitContext.h"
#include "params/AM_RestRun.h"
#include "params/AM_RunRecord.h"

#include <cstdint>

inline bool AM_restPairsSilent(const AM_RunRecord& record, const AM_RestRun& run,
                               const AM_ProcessContext& context) {
    const auto& ctx = static_cast<const AM_CircuitContext&>(context);
    for (const std::int32_t row : {record.inputChannel, record.outputChannel}) {
        if (row < 0 || row + 1 >= AM_CircuitContext::kWorkChannels) return false;
        const std::uint32_t bits = 3u << row;
        if ((run.zeroRows & bits) != bits &&
            !AM_BlockKernels::allPositiveZero(ctx.work[row], ctx.work[row + 1],
                                              AM_CircuitContext::kChunkFrames))
            return false;
    }
    return true;
}
