// The knob: painting 200 knobs with their graphics and modulation rings on an editor-sized context,
// and a drag of 100 events on one knob (each sent to the engine).
#include "controls/AM_View_Knob.h"
#include "controls/KnobRig.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Graphic.h"

#include <benchmark/benchmark.h>

namespace {

// A disc with the swept part of the track, as a knob skin draws it.
class DialGraphic : public AM_Graphic {
public:
    // The size equals the 48 x 48 bounds of the knobs that use it.
    explicit DialGraphic(AM_IViewMan* manager) : AM_Graphic(manager, 0) { setWidth(48), setHeight(48); }
    void drawFrame(AM_Context& context, const AM_Rect& rect, float position, float, float) override {
        const AM_Point centre{rect.x + rect.width / 2, rect.y + rect.height / 2};
        context.setColourHex(0x2A2F38FFu);
        context.fillCircle(centre, rect.width * 0.4f);
        context.setColourHex(0x4FA3E0FFu);
        // The arc sweeps 300 degrees from -150: position 0 gives an empty arc, 0.5 ends at 0 and 1
        // ends at 150. In a 48-pixel rect the disc has radius 19.2 and the track runs from 14.4 to
        // 17.28.
        context.fillArc(centre, rect.width * 0.3f, rect.width * 0.36f, -150, -150 + 300 * position);
    }
};

void BM_KnobPaintWithRings(benchmark::State& state) {
    kknob::Rig r;
    DialGraphic dial(&r.viewMan);
    r.viewMan.addNamedColour("ModMatrixBeamOver", 0xF08030FFu);
    r.set("MM1", "Depth1", 40);
    std::vector<AM_View_Knob*> knobs;
    for (int i = 0; i < 200; ++i) {
        // 20 columns by 10 rows. The last knob, i = 199, starts at (1150, 640) and ends at (1198,
        // 688), inside the 1220 x 720 context.
        const AM_Rect rect{10.0f + 60.0f * static_cast<float>(i % 20),
                           10.0f + 70.0f * static_cast<float>(i / 20), 48, 48};
        auto* k = r.add(new AM_View_Knob(&r.viewMan, rect));
        k->setGraphic(&dial, AM_View_Knob::kForeground);
        k->connectParameterPort(0, r.param("Flt", "Cut"));
        // The message carries the modulated parameter's id as its number and the depth parameter
        // as its payload. The cast is needed because the payload pointer is not const.
        k->receiveMessage(r.root, AM_View_ModClient::kMsgModulation, r.id("Flt", "Cut"),
                          (void*)r.param("MM1", "Depth1"));
        knobs.push_back(k);
    }
    AM_AGG_Context context(1220, 720);
    for (auto _ : state) {
        for (AM_View_Knob* k : knobs) {
            k->paint(context);
            // Overlays are a separate call after paint, so both are needed to time the complete
            // knob.
            k->paintOverlays(context);
        }
        benchmark::DoNotOptimize(context.getPixels());
    }
    state.SetItemsProcessed(state.iterations() * 200);
    // dial is declared after the rig and therefore destroyed first. Clearing the graphic keeps the
    // knobs, which belong to the rig's tree, from pointing at a dead object.
    for (AM_View_Knob* k : knobs)
        k->setGraphic(nullptr, AM_View_Knob::kForeground);
}
BENCHMARK(BM_KnobPaintWithRings)->Unit(benchmark::kMillisecond);

void BM_KnobDragOfAHundredEvents(benchmark::State& state) {
    kknob::Rig r;
    auto* k = r.add(new AM_View_Knob(&r.viewMan, {100, 100, 48, 48}));
    k->connectParameterPort(0, r.param("Flt", "Wide"));
    for (auto _ : state) {
        // Starts at the centre of the knob, 100 + 24 in both directions. Nothing resets the value
        // between passes, so a drag begins from wherever the previous one ended.
        k->mouseDown(124, 124, 0);
        // One pixel upwards per event, from y = 123 down to y = 24, which is also where the button
        // is released.
        for (int i = 1; i <= 100; ++i)
            k->mouseDrag(124, 124 - static_cast<float>(i), 0);
        k->mouseUp(124, 24, 0);
        benchmark::DoNotOptimize(k->getValue());
    }
    // Counts the 100 drag events only, although the press and release are timed too.
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_KnobDragOfAHundredEvents)->Unit(benchmark::kMicrosecond);

} // namespace
