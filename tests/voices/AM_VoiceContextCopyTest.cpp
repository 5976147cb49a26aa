// A voice's own context, prepared from the circuit's each chunk: the selector table is copied only
// as far as its count, so a table that grows or changes between chunks must reach the voice in the
// next chunk, and the fields around the table come along whole.
#include "engine/AM_CircuitContext.h"
#include "voices/AM_VoiceClusters.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

void contextCopySelectors(AM_CircuitContext& c, const std::vector<std::int32_t>& sources) {
    for (std::size_t k = 0; k < sources.size(); ++k)
        c.selectorSources[k] = sources[k];
    c.selectorSourceCount = static_cast<std::int32_t>(sources.size());
}

std::vector<std::int32_t> contextCopyRead(const AM_CircuitContext& c, std::int32_t upTo) {
    std::vector<std::int32_t> read;
    for (std::int32_t k = 0; k < upTo; ++k)
        read.push_back(c.selectorSource(k));
    return read;
}

} // namespace

TEST(AM_VoiceRenderSharedWork, AVoiceContextSeesTheSelectorTableOfEachChunk) {
    auto from = std::make_unique<AM_CircuitContext>();
    auto voice = std::make_unique<AM_CircuitContext>();
    // What the voice's context held before: a longer, stale table.
    contextCopySelectors(*voice, {99, 98, 97, 96, 95, 94});

    struct Chunk {
        std::vector<std::int32_t> sources;
        double tempo;
        std::uint32_t bipolar;
    };
    const Chunk chunks[] = {
        {{5, 6, 7}, 97.0, 0x11u},          // shorter than the stale table
        {{8, 9, 10, 11, 12}, 133.0, 0x2u}, // grown and changed between chunks
        {{}, 60.0, 0u},                    // emptied
        {{4, 3}, 120.0, 0x7u},
    };
    for (const Chunk& c : chunks) {
        contextCopySelectors(*from, c.sources);
        from->tempo = c.tempo;
        from->bipolarWords[1] = c.bipolar;
        from->unitCounter += 2;
        AM_VoiceClusters::copyForVoice(*voice, *from, 0, 0, 0, 2);
        SCOPED_TRACE(c.tempo);
        EXPECT_EQ(voice->selectorSourceCount, from->selectorSourceCount);
        EXPECT_EQ(contextCopyRead(*voice, 8), contextCopyRead(*from, 8));
        EXPECT_EQ(voice->tempo, c.tempo);
        EXPECT_EQ(voice->bipolarWords[1], c.bipolar);
        EXPECT_EQ(voice->unitCounter, from->unitCounter);
    }
}
