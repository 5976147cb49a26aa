// The graphical envelope editors: painting a full multi-stage envelope (32 segments with a fill and
// a shaded second envelope), painting the segment envelope with every slot active at ratchet 4 and
// the hexagon clip, a block's arrival (copy and check), and building the multi-XY pad's menu from
// a description of 64 entries.
#include "editors/AM_MultiXYMenuDescription.h"
#include "editors/AM_View_MultiStage.h"
#include "editors/AM_View_SegmentEnvelope.h"
#include "editors/EditorRig.h"
#include "graphics/AM_AGG_Context.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// Times painting, block arrival and menu building on data prepared once before each timed loop.
// The three editor benchmarks build their own rig from buildBlocks, whose single module supplies
// the parameters the editors connect to. Ports are connected before blocks come in, either through
// the rig's arrive or straight through setPortValue. The menu benchmark needs no rig and works
// from a plain byte buffer. Each loop hands one result to DoNotOptimize, so that the work before
// it counts as used.
void buildBlocks(ktest::TestEngine& e) {
    e.addModule(
        new keditor::BlockModule(&e, "Ed: Editors",
                                 {ParameterInfo("M1", "MSEG One", 1284, 0, 560, 0, ""),
                                  ParameterInfo("M2", "MSEG Two", 1284, 0, 560, 0, ""),
                                  ParameterInfo("Seg", "Segments", AM_ParamKind::kComplex, 0, 904, 0, "")}));
}

MSEGEnvelope fullEnvelope() {
    MSEGEnvelope e;
    e.numSegments = 32;
    e.loopStart = 4, e.loopEnd = 28;
    // 32 segments need 33 points, hence the inclusive bound. The values vary from point to point
    // so that no two neighbours are alike: point 4 is {8, 0.4, 0, -0.4} and point 5 is {10, 0.8,
    // 0.5, 0}.
    for (int i = 0; i <= 32; ++i)
        e.points[i] = {static_cast<float>(i) * 2, (i % 3) * 0.4f, (i % 2) ? 0.5f : 0.0f,
                       (i % 2) ? 0.0f : -0.4f};
    return e;
}

void BM_MultiStagePaint(benchmark::State& state) {
    keditor::EditorRig r{buildBlocks};
    AM_Colour* c = r.viewMan.addNamedColour("c", 0x8FD3FFFF);
    auto* ms = r.add(new AM_View_MultiStage(&r.viewMan, {0, 0, 400, 200}));
    for (int slot = 0; slot < AM_View_MultiStage::kColourCount; ++slot)
        ms->setColour(c, slot);
    ms->connectParameterPort(0, r.param("Ed", "M1"));
    ms->connectParameterPort(1, r.param("Ed", "M2"));
    const MSEGEnvelope e = fullEnvelope();
    r.arrive("Ed", "M1", &e);
    r.arrive("Ed", "M2", &e);
    // A writable array, because receiveMessage takes a non-const pointer and a string literal
    // would not convert to one.
    char bit[] = "MSEG2";
    ms->receiveMessage(nullptr, 35, 1, bit);
    ms->onDoubleClick(0, 0, 0);
    AM_AGG_Context context(400, 200);
    for (auto _ : state) {
        ms->paint(context);
        benchmark::DoNotOptimize(context.getPixels()[0]);
    }
}
BENCHMARK(BM_MultiStagePaint)->Unit(benchmark::kMicrosecond);

void BM_SegmentEnvelopePaintRatchetsClipped(benchmark::State& state) {
    keditor::EditorRig r{buildBlocks};
    AM_Colour* c = r.viewMan.addNamedColour("c", 0x8FD3FFFF);
    auto* se = r.add(new AM_View_SegmentEnvelope(&r.viewMan, {0, 0, 512, 128}));
    for (int slot = 0; slot < AM_View_SegmentEnvelope::kColourCount; ++slot)
        se->setColour(c, slot);
    se->connectParameterPort(0, r.param("Ed", "Seg"));
    se->hexagonClip = 8;
    SegmentEnvelopeData d;
    // All 32 slots are switched on, and the wave types cycle through 0, 1 and 2, so no single type
    // decides the result.
    for (int i = 0; i < 32; ++i)
        d.active[i] = 1, d.waveType[i] = i % 3, d.ratchet[i] = 4;
    r.arrive("Ed", "Seg", &d);
    AM_AGG_Context context(512, 128);
    for (auto _ : state) {
        se->paint(context);
        benchmark::DoNotOptimize(context.getPixels()[0]);
    }
}
BENCHMARK(BM_SegmentEnvelopePaintRatchetsClipped)->Unit(benchmark::kMicrosecond);

void BM_BlockArrival(benchmark::State& state) {
    keditor::EditorRig r{buildBlocks};
    auto* ms = r.add(new AM_View_MultiStage(&r.viewMan));
    auto* se = r.add(new AM_View_SegmentEnvelope(&r.viewMan));
    ms->connectParameterPort(0, r.param("Ed", "M1"));
    se->connectParameterPort(0, r.param("Ed", "Seg"));
    const MSEGEnvelope e = fullEnvelope();
    const SegmentEnvelopeData d;
    for (auto _ : state) {
        // The blocks go straight to the ports instead of through the rig's arrive, which keeps the
        // engine's delivery out of the measured time.
        ms->setPortValue(0, &e);
        se->setPortValue(0, &d);
        benchmark::DoNotOptimize(ms->current().numSegments);
    }
}
BENCHMARK(BM_BlockArrival);

void BM_MultiXYMenuDescription(benchmark::State& state) {
    // Zero filling terminates the names and clears unused bytes. The offsets below are written as
    // 32 and 4 + 28, so they hold only while kEntrySize is 32.
    std::vector<std::uint8_t> data(64 * AM_MultiXYMenu::kEntrySize, 0);
    for (std::size_t i = 0; i < 64; ++i) {
        std::uint32_t word = static_cast<std::uint32_t>(i);
        // The index sits in the low bits and the flags are added to it. Entries 0, 8, up to 56
        // open and 7, 15, up to 63 close, which gives eight balanced groups of eight.
        if (i % 8 == 0) word |= AM_MultiXYMenu::kOpensSubMenu;
        if (i % 8 == 7) word |= AM_MultiXYMenu::kClose1;
        // memcpy stores the word in native byte order without needing the byte buffer to be
        // aligned for a 32-bit write.
        std::memcpy(&data[i * 32], &word, 4);
        std::snprintf(reinterpret_cast<char*>(&data[i * 32 + 4]), 28, "Entry %zu", i);
    }
    for (auto _ : state) {
        // A new menu for each pass, or the entries would pile up over the iterations. Its
        // construction and destruction are part of the time.
        AM_Menu::Menu menu;
        AM_MultiXYMenu::build(menu, data.data(), data.size(), nullptr);
        benchmark::DoNotOptimize(menu.getCount());
    }
}
BENCHMARK(BM_MultiXYMenuDescription);

} // namespace
