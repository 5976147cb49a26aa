// The slider family's frame costs: painting 200 sliders and 50 meters into one frame, and a tick
// of 50 meters whose values did not change (which must paint nothing).
#include "controls/AM_View_Meter.h"
#include "controls/AM_View_Slider.h"
#include "controls/SliderRig.h"
#include "graphics/AM_AGG_Context.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Builds a panel of 200 sliders and 50 meters bound to a test rig's parameters, then times
// painting all of them and ticking the meters alone. The constructor delivers the meter values and
// ticks once, so both benchmarks start with the values already taken up. The tick benchmark relies
// on this: it compares the rig's redraw list before and after the loop.
struct BenchPanel {
    BenchPanel() {
        AM_Colour* panel = r.viewMan.addNamedColour("panel", 0x303438FF);
        AM_Colour* edge = r.viewMan.addNamedColour("edge", 0x8A9099FF);
        AM_Colour* bar = r.viewMan.addNamedColour("bar", 0x4FC36BFF);
        auto dress = [&](AM_ViewControl* c) {
            c->setColour(panel, 0), c->setColour(edge, 1), c->setColour(bar, 2);
        };
        for (int i = 0; i < 200; ++i) {
            // Sliders fill 5 rows of 40. The last one, i = 199, sits at x = 975, y = 420 and ends
            // at y = 523, just above the meters, which start at 530.
            auto* s = r.add(new AM_View_Slider(&r.viewMan, {static_cast<float>(i % 40) * 25.0f,
                                                            static_cast<float>(i / 40) * 105.0f, 24, 103}));
            s->connectParameterPort(0, r.p(i % 2 ? "Big" : "Bip"));
            dress(s);
            sliders.push_back(s);
        }
        for (int i = 0; i < 50; ++i) {
            auto* m =
                r.add(new AM_View_Meter(&r.viewMan, {static_cast<float>(i % 10) * 105.0f,
                                                     530.0f + static_cast<float>(i / 10) * 18.0f, 103, 16}));
            m->connectParameterPort(0, r.p("Feed"));
            m->connectParameterPort(1, r.p("Multi"));
            dress(m);
            meters.push_back(m);
        }
        r.meter("Feed", 0.6f);
        AM_MultiMeterRecord record{{40, 80, 120, 160, 255, 255, 255, 255}, 200};
        r.arrive("Sld", "Multi", &record);
        // Takes up the values that have just arrived. Without this tick, the first timed one would
        // see a change and ask for redraws.
        tick();
    }
    void tick() {
        for (AM_View_Meter* m : meters)
            m->timer();
    }
    // The rig comes first and so is destroyed last; the two vectors hold plain pointers and delete
    // nothing.
    kslider::Rig r;
    std::vector<AM_View_Slider*> sliders;
    std::vector<AM_View_Meter*> meters;
};

void BM_Paint200SlidersAnd50Meters(benchmark::State& state) {
    BenchPanel panel;
    AM_AGG_Context context(1000, 630);
    for (auto _ : state) {
        for (AM_View_Slider* s : panel.sliders)
            s->paint(context);
        for (AM_View_Meter* m : panel.meters)
            m->paint(context);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 250);
}
BENCHMARK(BM_Paint200SlidersAnd50Meters)->Unit(benchmark::kMillisecond);

void BM_TickOf50UnchangedMeters(benchmark::State& state) {
    BenchPanel panel;
    const std::size_t before = panel.r.viewMan.redraws.size();
    for (auto _ : state)
        panel.tick();
    // Checked once after the loop, to keep the comparison out of the timing. A single extra redraw
    // in any iteration turns the result into an error.
    if (panel.r.viewMan.redraws.size() != before)
        state.SkipWithError("an unchanged meter asked for a redraw");
    state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_TickOf50UnchangedMeters);

} // namespace
