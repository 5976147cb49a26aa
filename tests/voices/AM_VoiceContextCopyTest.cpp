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

// A group's voice takes from the voice before only the windows its set-up does not write: those
// marked, each whole and below the source count, and every source's last value and activity.
TEST(AM_VoiceRenderSharedWork, AGroupVoiceContextTakesTheMarkedWindowsOnly) {
    struct Case {
        const char* name;
        std::uint64_t windows[2];
        std::int32_t sourceCount;
    };
    const Case cases[] = {
        {"none", {0, 0}, 30},
        {"every", {~std::uint64_t{0}, ~std::uint64_t{0}}, 127},
        {"scattered", {0x8000'0000'0000'0005u, 0x1u}, 70},
        {"above the count", {0x0u, 0xF0u}, 66}, // sources 68-71 lie beyond sources 0-66
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto from = std::make_unique<AM_CircuitContext>();
        auto voice = std::make_unique<AM_CircuitContext>();
        from->modSourceCount = c.sourceCount;
        for (std::int32_t s = 0; s < AM_CircuitContext::kMaxSources; ++s) {
            for (std::int32_t k = 0; k < AM_CircuitContext::kWindowValues; ++k) {
                from->modWindows[s][k] = static_cast<float>(s) + 0.01f * static_cast<float>(k);
                voice->modWindows[s][k] = -1.0f; // what the voice's set-up left there
            }
            from->modLastValues[s] = static_cast<float>(s) + 0.5f;
            from->modActivity[s] = s % 3;
        }
        AM_VoiceClusters::copyForGroupVoice(*voice, *from, c.windows, true);
        EXPECT_EQ(voice->modSourceCount, c.sourceCount);
        for (std::int32_t s = 0; s < AM_CircuitContext::kMaxSources; ++s) {
            const bool below = s <= c.sourceCount;
            const bool copied = below && ((c.windows[s / 64] >> (s % 64)) & 1u) != 0;
            for (std::int32_t k = 0; k < AM_CircuitContext::kWindowValues; ++k)
                ASSERT_EQ(voice->modWindows[s][k], copied ? from->modWindows[s][k] : -1.0f) << s << " " << k;
            if (below) {
                EXPECT_EQ(voice->modLastValues[s], from->modLastValues[s]) << s;
                EXPECT_EQ(voice->modActivity[s], from->modActivity[s]) << s;
            }
        }
    }
}
