// Work of a child that belongs to its module rather than to a voice: a mapper nobody reads runs
// for its tap maps only, so once a chunk and for the current voice, not for every voice; heard,
// it runs for every voice again in that very chunk.
#include "params/AM_RunFlags.h"
#include "voices/AM_ModMapper.h"
#include "voices/VoiceRenderRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

// A mapper that records each run (voice, told unheard) before it runs as a mapper.
class SharedWorkMapper : public AM_ModMapper {
public:
    struct Run {
        std::int32_t voice;
        bool unheard;
    };
    using AM_ModMapper::AM_ModMapper;
    AM_ProcessRoutine getProcessRoutine(AM_ProcessContext&) override { return &recorded; }
    static void recorded(std::int32_t& start, std::int32_t& length, AM_RunRecord& record,
                         AM_ProcessContext& context) {
        auto* self = static_cast<SharedWorkMapper*>(record.module);
        self->runs.push_back({record.voiceNumber, (record.flags & AM_RunFlag::kUnheardOutputs) != 0});
        updateTapMaps(start, length, record, context);
    }
    std::vector<Run> runs;
};

void sharedWorkUsage(AM_CircuitContext& ctx, std::uint32_t bits) {
    const std::uint32_t word = 0x3F800000u | (bits & 0x7FFFFFu);
    std::memcpy(&ctx.modUsageWords[0], &word, sizeof word);
}

struct SharedWorkRig {
    SharedWorkRig()
        : rig(48000.0f, {}, 0, false, [this](ktest::TestEngine& e) {
              auto* vc = new AM_VoiceCircuit(&e);
              mapper = new SharedWorkMapper(&e, "MMap1: MMap1");
              mapper->allocateTapMaps();
              vc->add(mapper);
              return vc;
          }) {
        source = mapper->firstOutput;
        sharedWorkUsage(rig.context(), 0);
        for (const float key : {60.0f, 64.0f, 67.0f})
            rig.on(0, key);
    }
    // The voices the mapper ran for in one chunk, and whether any run was told it is unheard.
    std::set<std::int32_t> chunk(bool& unheard, std::size_t& runs) {
        mapper->runs.clear();
        rig.chunk();
        std::set<std::int32_t> voices;
        unheard = false;
        for (const auto& r : mapper->runs) {
            voices.insert(r.voice);
            unheard = unheard || r.unheard;
        }
        runs = mapper->runs.size();
        return voices;
    }
    SharedWorkMapper* mapper = nullptr;
    ktest::RenderRig rig;
    std::int32_t source = 0;
};

} // namespace

TEST(AM_VoiceRenderSharedWork, AnUnreadMapperRunsOnceAChunkAndForTheCurrentVoice) {
    SharedWorkRig r;
    ASSERT_GE(r.source, 1);
    ASSERT_LE(r.source, 23);
    bool unheard = false;
    std::size_t runs = 0;
    r.chunk(unheard, runs); // the notes start
    for (int k = 0; k < 4; ++k) {
        const std::set<std::int32_t> voices = r.chunk(unheard, runs);
        EXPECT_TRUE(unheard);
        EXPECT_LE(runs, 2u) << "not once per voice";
        EXPECT_EQ(voices.count(r.rig.context().currentVoice), 1u);
    }
    // A voice started between chunks becomes the current one in its chunk and runs the mapper
    // there (as does the voice current before it).
    r.rig.on(0, 71.0f);
    const std::int32_t before = r.rig.context().currentVoice;
    const std::set<std::int32_t> voices = r.chunk(unheard, runs);
    EXPECT_NE(r.rig.context().currentVoice, before);
    EXPECT_EQ(voices.count(r.rig.context().currentVoice), 1u);
    EXPECT_EQ(voices.count(before), 1u);
    EXPECT_LE(runs, 3u) << "not once per voice";
}

TEST(AM_VoiceRenderSharedWork, AMapperReadAgainRunsForEveryVoiceInThatChunk) {
    SharedWorkRig r;
    r.rig.chunks(3);
    bool unheard = false;
    std::size_t runs = 0;
    sharedWorkUsage(r.rig.context(), 1u << (r.source - 1));
    const std::set<std::int32_t> heard = r.chunk(unheard, runs);
    EXPECT_FALSE(unheard);
    EXPECT_EQ(heard.size(), 3u);
    EXPECT_EQ(runs, 3u);
    // Unread again: back to the current voice and one more run.
    sharedWorkUsage(r.rig.context(), 0);
    r.chunk(unheard, runs);
    EXPECT_TRUE(unheard);
    EXPECT_LE(runs, 2u);
}

// The mapper's own work still happens every chunk: a step count changed between chunks is taken
// up (its tap maps rebuilt) in the next one, though no voice hears the mapper.
TEST(AM_VoiceRenderSharedWork, AnUnreadMappersStepCountChangeIsBuiltInTheNextChunk) {
    SharedWorkRig r;
    r.rig.chunks(3);
    bool unheard = false;
    std::size_t runs = 0;
    for (const float number : {5.0f, 11.0f, 2.0f}) {
        const std::int32_t changes = r.mapper->getChangeCount();
        r.mapper->params()->number = static_cast<std::int32_t>(number);
        r.chunk(unheard, runs);
        EXPECT_EQ(r.mapper->getChangeCount(), changes + 1) << number;
        EXPECT_EQ(r.mapper->getBuiltCount(), r.mapper->getChangeCount()) << number;
        EXPECT_GE(runs, 1u);
    }
}
