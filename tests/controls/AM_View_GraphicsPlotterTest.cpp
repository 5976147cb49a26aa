// The graphics scene over scene blocks built in the test: placement, empty and bad slots, the
// count and size checks, the background, and the changed byte.
#include "FilterRig.h"

#include "controls/AM_View_GraphicsPlotter.h"
#include "graphics/AM_Colour.h"
#include "params/ParameterInfo.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kfilter;
using kpane::PaneEditor;

namespace {

// The scene comes straight from the test's block instead of the engine.
class TestScene : public AM_View_GraphicsPlotter {
public:
    using AM_View_GraphicsPlotter::AM_View_GraphicsPlotter;
    // Answers null once port 0 has no parameter, so a test can unbind the scene while its block
    // still holds entries.
    const void* getParameterValuePointer(int n) override {
        return n == 0 && ports[0].parameter ? block : nullptr;
    }
    // Sixteen entries of 20 bytes fill 0 to 319, the 8-byte count follows at 320 and the changed
    // byte at 328, which makes 329 bytes in use. The rest is spare.
    unsigned char block[400] = {};
};

struct SceneEntry {
    float x, y;
    int32_t graphic;
    float opacity, scale;
};

// Packs each entry into 20 bytes in the order x, y, graphic, opacity, scale. The count is passed
// separately, so a test can claim a number that differs from the entries written. Nothing here
// stops at 16 entries, so a longer list would run into the count.
void putEntries(TestScene& s, std::initializer_list<SceneEntry> entries, uint64_t count) {
    std::size_t at = 0;
    for (const SceneEntry& e : entries) {
        std::memcpy(s.block + at, &e.x, 4);
        std::memcpy(s.block + at + 4, &e.y, 4);
        std::memcpy(s.block + at + 8, &e.graphic, 4);
        std::memcpy(s.block + at + 12, &e.opacity, 4);
        std::memcpy(s.block + at + 16, &e.scale, 4);
        at += 20;
    }
    std::memcpy(s.block + 320, &count, 8);
}

struct SceneRig {
    // The default capacity is the smallest the scene accepts: 320 + 8 + 1 = 329.
    SceneRig(float capacity = 329.0f) : info("Scene", "Scene", 4, 0, capacity, 0, "") {
        scene = new TestScene(e.manager.get(), {10, 20, 100, 50});
        e.top->addChild(scene, AM_ViewControl::kAllLayers, false);
        for (int i = 0; i < 3; ++i) {
            graphics[i] =
                new SolidGraphic(e.manager.get(), i == 0 ? "g0" : (i == 1 ? "g1" : "g2"), 0x00ff00ffu, 10, 8);
            e.manager->addGraphic(graphics[i]);
        }
        scene->setGraphic(graphics[0], 0);
        scene->setGraphic(graphics[1], 1);
        // Slot 19 is the last one the scene accepts, so the third graphic sits on the upper limit
        // that the slot checks probe.
        scene->setGraphic(graphics[2], 19);
        scene->connectParameterPort(0, &info);
        e.show();
    }
    PaneEditor e;
    ParameterInfo info;
    TestScene* scene = nullptr;
    SolidGraphic* graphics[3] = {};
};

} // namespace

TEST(GraphicsScene, EntriesAreDrawnCentredScaledAndFadedSkippingEmptySlots) {
    SceneRig r;
    // The second entry names slot 7, which has no graphic. It must be skipped without ending the
    // loop, as the third entry is still expected.
    putEntries(*r.scene,
               {{0.5f, 0.5f, 0, 1.0f, 1.0f}, {0.1f, 0.1f, 7, 1.0f, 1.0f}, {0.25f, 1.0f, 1, 0.5f, 2.0f}}, 3);
    auto c = makeContext(r.e, 200, 100);
    r.scene->paint(*c);
    ASSERT_EQ(r.graphics[0]->draws.size(), 1u);
    const AM_Rect a = r.graphics[0]->draws[0].rect;
    EXPECT_FLOAT_EQ(a.x, 10 + 50 - 5);
    EXPECT_FLOAT_EQ(a.y, 20 + 25 - 4);
    EXPECT_FLOAT_EQ(a.width, 10);
    ASSERT_EQ(r.graphics[1]->draws.size(), 1u);
    const AM_Rect b = r.graphics[1]->draws[0].rect;
    // Scale 2 turns the 10 by 8 graphic into 20 by 16, so half of the scaled size is taken off the
    // centre: x is 35 - 10 = 25 and y is 70 - 8 = 62.
    EXPECT_FLOAT_EQ(b.x, 10 + 25 - 10);
    EXPECT_FLOAT_EQ(b.y, 20 + 50 - 8);
    EXPECT_FLOAT_EQ(b.height, 16);
    EXPECT_FLOAT_EQ(r.graphics[1]->draws[0].opacity, 0.5f);
    EXPECT_EQ(channel(px(*c, 60, 45), 8), 0xFF); // the first entry's green
}

TEST(GraphicsScene, CountSlotAndBlockSizeAreChecked) {
    // Each limit is tried on both sides: slots 19 and 20, capacities 329 and 328. A block one byte
    // short draws nothing at all, while a count that is too high is cut to 16.
    struct Case {
        const char* name;
        float capacity;
        int32_t slot;
        uint64_t count;
        std::size_t drawsOfSlot19;
    } cases[] = {
        {"slot 19", 329.0f, 19, 1, 1},         {"slot 20", 329.0f, 20, 1, 0},
        {"slot -1", 329.0f, -1, 1, 0},         {"count past 16 stops at 16", 329.0f, 19, 1000000, 16},
        {"block too small", 328.0f, 19, 1, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        SceneRig r(k.capacity);
        for (int i = 0; i < 16; ++i)
            putEntries(*r.scene, {}, 0);
        // Every one of the 16 entries names the same slot, so the number of draws tells how many
        // entries were read.
        for (int i = 0; i < 16; ++i) {
            const SceneEntry entry{0.5f, 0.5f, k.slot, 1.0f, 1.0f};
            std::memcpy(r.scene->block + i * 20, &entry.x, 4);
            std::memcpy(r.scene->block + i * 20 + 4, &entry.y, 4);
            std::memcpy(r.scene->block + i * 20 + 8, &entry.graphic, 4);
            std::memcpy(r.scene->block + i * 20 + 12, &entry.opacity, 4);
            std::memcpy(r.scene->block + i * 20 + 16, &entry.scale, 4);
        }
        std::memcpy(r.scene->block + 320, &k.count, 8);
        auto c = makeContext(r.e, 200, 100);
        r.scene->paint(*c);
        EXPECT_EQ(r.graphics[2]->draws.size(), k.drawsOfSlot19);
    }
}

TEST(GraphicsScene, WithoutABoundParameterOnlyTheBackground) {
    SceneRig r;
    r.scene->connectParameterPort(0, nullptr);
    putEntries(*r.scene, {{0.5f, 0.5f, 0, 1.0f, 1.0f}}, 1);
    r.scene->setColour(r.e.manager->findColour("blue"), AM_View_GraphicsPlotter::kColourBackground);
    auto c = makeContext(r.e, 200, 100);
    r.scene->paint(*c);
    EXPECT_TRUE(r.graphics[0]->draws.empty());
    // (15, 25) lies inside the scene's bounds and (5, 5) outside, so the background has to stay
    // within them.
    EXPECT_EQ(px(*c, 15, 25) & 0xFFu, 0xFFu);
    EXPECT_EQ(px(*c, 5, 5), 0u);
}

TEST(GraphicsScene, TimerRedrawsOnceWhenTheChangedByteIsSetAndClearsIt) {
    SceneRig r;
    r.scene->block[328] = 1;
    const uint32_t before = r.scene->getRedrawCount();
    r.scene->timer();
    // The scene clears the byte in the block it was given, not in a copy; that is why the second
    // timer call finds nothing to do.
    EXPECT_EQ(r.scene->block[328], 0);
    EXPECT_EQ(r.scene->getRedrawCount(), before + 1);
    r.scene->timer();
    EXPECT_EQ(r.scene->getRedrawCount(), before + 1);
}
