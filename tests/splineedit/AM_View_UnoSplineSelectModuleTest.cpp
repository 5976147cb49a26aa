// The curve list selector bound to a curve-set module: the entry count of the positions parameter,
// previews fetched by rebinding port 2, the table sent on a click and on release, and a picture.
#include "splineedit/AM_View_UnoSplineSelect.h"

#include "CurveModuleRig.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/PngWriter.h"
#include "gui/AM_ViewMan.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace unosplineselectmoduletest {

using Select = AM_View_UnoSplineSelect;
using kcurvemod::usedPositions;

// Curve k: a rise to a peak whose place and height depend on k, with curved segments.
UnoSpline::Array shapedCurve(int k) {
    const float step = static_cast<float>(k % 7);
    const float peak = 0.15f + 0.11f * step, top = 0.35f + 0.09f * step;
    UnoSpline::Array a = kcurvemod::makeCurve({{0.0f, 0.1f}, {peak, top}, {1.0f, 0.05f}}, "shaped");
    a.points[0].OV = {0.0f, 0.8f};
    a.points[1].IV = {0.3f, 1.0f};
    a.points[1].OV = {0.2f, 0.0f};
    a.points[2].IV = {1.0f, 0.9f};
    return a;
}

struct UnoSelectModuleRig {
    kcurvemod::CurveModuleRig rig;
    Select* select = nullptr;

    explicit UnoSelectModuleRig(kcurvemod::CurveModuleOptions options = {}) : rig(options) {
        select = rig.add(new Select(&rig.viewMan, {0, 0, 500, 120}));
    }
    void bind() {
        select->connectParameterPort(Select::kPortDescriptor, rig.param("Crv", "CurveMD"));
        select->connectParameterPort(Select::kPortPositions, rig.param("Crv", "CrvPos"));
    }
    void shapeAll() {
        for (int k = 0; k < 32; ++k)
            rig.writeCurve(k, shapedCurve(k));
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            select->timer();
    }
    float x(float position) const { return 50.0f + 400.0f * position / 100.0f; }
};

TEST(AM_View_UnoSplineSelectModule, ThePositionsParameterGivesTheEntryCountUpToThirtyTwo) {
    ktest::LogCapture log;
    UnoSelectModuleRig r;
    r.select->connectParameterPort(Select::kPortPositions, r.rig.param("Crv", "CrvPos"));
    EXPECT_EQ(r.select->getPositionCount(), 32); // 256 bytes
    EXPECT_FALSE(log.contains("using the first"));

    // A numeric parameter is refused and the count stays.
    r.select->connectParameterPort(Select::kPortPositions, r.rig.param("Lsn", "PreSw"));
    EXPECT_EQ(r.select->getPositionCount(), 32);
    EXPECT_EQ(r.select->getParamInfo(Select::kPortPositions), r.rig.param("Crv", "CrvPos"));

    // A block of 9328 bytes would be 1166 entries: the table keeps its 32, and what is sent back
    // leaves the bytes behind them as the module had them.
    UnoSelectModuleRig big;
    const kcurvemod::Bytes before = big.rig.read("Crv", "Crv1");
    big.select->connectParameterPort(Select::kPortPositions, big.rig.curveParam(0));
    EXPECT_EQ(big.select->getPositionCount(), 32);
    EXPECT_TRUE(log.contains(
        "WARNING: AM_View_UnoSplineSelect::connectParameterPort Curve 1 holds 1166 positions, using "
        "the first 32"));
    big.select->sendPositions();
    const kcurvemod::Bytes after = big.rig.read("Crv", "Crv1");
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(std::equal(after.begin() + 256, after.end(), before.begin() + 256));
    EXPECT_EQ(big.rig.sends("Crv", "Crv1"), 1);
}

TEST(AM_View_UnoSplineSelectModule, PreviewsFillOnePerFiveTicksInSlotOrder) {
    UnoSelectModuleRig r;
    r.shapeAll();
    r.bind();
    r.rig.writePositions(usedPositions({0, 40, 100}, 1));
    ASSERT_EQ(r.select->getSelected(), 1);

    // Fetches on ticks 1, 7, 13, ...: the countdown of 5 runs out on the sixth tick.
    std::vector<int> fetchTicks;
    int last = r.select->getRenderIndex();
    for (int tick = 1; tick <= 187; ++tick) {
        r.select->timer();
        if (r.select->getRenderIndex() != last) {
            last = r.select->getRenderIndex();
            fetchTicks.push_back(tick);
            ASSERT_EQ(last, static_cast<int>(fetchTicks.size()) - 1) << "slot order";
            EXPECT_EQ(r.select->getParamInfo(Select::kPortRenderCurve), r.rig.curveParam(last));
        }
    }
    ASSERT_EQ(fetchTicks.size(), 32u);
    for (std::size_t k = 0; k < fetchTicks.size(); ++k)
        EXPECT_EQ(fetchTicks[k], 1 + 6 * static_cast<int>(k));
    ASSERT_EQ(r.select->getPreviewCount(), 32u);
    for (int k = 0; k < 32; ++k) {
        const std::vector<AM_Point>* preview = r.select->getPreview(k);
        ASSERT_NE(preview, nullptr);
        const std::vector<AM_Point> want = Select::buildPreviewPolyline(shapedCurve(k));
        ASSERT_EQ(preview->size(), want.size()) << k;
        EXPECT_GT(want.size(), 10u);
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_FLOAT_EQ((*preview)[i].y, want[i].y) << k;
    }

    // Then only the selected slot, about every 61 ticks.
    r.ticks(5);
    EXPECT_EQ(r.select->getRenderIndex(), 31);
    r.ticks(1);
    EXPECT_EQ(r.select->getRenderIndex(), 1);
    EXPECT_EQ(r.select->getParamInfo(Select::kPortRenderCurve), r.rig.curveParam(1));
    EXPECT_EQ(r.select->getFetchCountdown(), 60);
    r.rig.writePositions(usedPositions({0, 40, 100}, 2));
    r.ticks(60);
    EXPECT_EQ(r.select->getRenderIndex(), 1);
    r.ticks(1);
    EXPECT_EQ(r.select->getRenderIndex(), 2);
}

TEST(AM_View_UnoSplineSelectModule, AfterMessageSeventyEveryDirtySlotIsFetchedAtOnce) {
    UnoSelectModuleRig r;
    r.bind();
    r.rig.writePositions(usedPositions({0, 40, 100}, 2));
    r.ticks(187);
    ASSERT_EQ(r.select->getPreviewCount(), 32u);
    // While port 2 is bound elsewhere, a changed curve goes unseen.
    r.rig.writeCurve(5, shapedCurve(5));
    EXPECT_EQ(r.select->getPreview(5)->size(), 0u);

    r.select->receiveMessage(nullptr, AM_ViewMan::kMsgRefreshParameters, 0, nullptr);
    r.ticks(1);
    for (int s = 0; s < 32; ++s)
        EXPECT_FALSE(r.select->isDirty(s)) << s;
    EXPECT_EQ(r.select->getPreview(5)->size(), Select::buildPreviewPolyline(shapedCurve(5)).size());
    EXPECT_EQ(r.select->getRenderIndex(), 31);
    EXPECT_EQ(r.select->getFetchCountdown(), 10);
    r.ticks(10);
    EXPECT_EQ(r.select->getRenderIndex(), 31);
    r.ticks(1);
    EXPECT_EQ(r.select->getRenderIndex(), 2);

    // The bound curve's changes arrive by themselves.
    r.rig.writeCurve(2, shapedCurve(9));
    EXPECT_EQ(r.select->getPreview(2)->size(), Select::buildPreviewPolyline(shapedCurve(9)).size());
}

TEST(AM_View_UnoSplineSelectModule, CurvesThatCannotBeFetchedShowTheirSlotNumbers) {
    struct Row {
        const char* what;
        std::string format;
        const char* logged;
    };
    const Row rows[] = {
        {"no parameter of that name", "Wav%d", nullptr},
        {"a format printf would read further", "Crv%s%d", "curveNameFormat 'Crv%s%d' refused"},
    };
    for (const Row& row : rows) {
        ktest::LogCapture log;
        UnoSelectModuleRig r;
        r.bind();
        kcurvemod::DescriptorFields fields;
        fields.curveNameFormat = row.format;
        r.rig.writeDescriptor(fields);
        EXPECT_STREQ(r.select->getDescriptor().curveNameFormat, row.format.c_str()) << row.what;
        r.ticks(100);
        EXPECT_EQ(r.select->getRenderIndex(), -1) << row.what;
        // The fill goes on past every missing curve (one slot per six ticks), each box empty.
        EXPECT_EQ(r.select->getPreviewCount(), 17u) << row.what;
        for (int k = 0; k < 17; ++k)
            EXPECT_TRUE(r.select->getPreview(k)->empty()) << row.what << k;
        if (row.logged) {
            EXPECT_TRUE(log.contains(row.logged)) << row.what;
        }
    }
    // A curve block without the curve tag is logged and shows no preview.
    ktest::LogCapture log;
    UnoSelectModuleRig r;
    r.rig.write("Crv", "Crv1", kcurvemod::Bytes(64, 0x7F));
    r.bind();
    r.ticks(1);
    EXPECT_EQ(r.select->getRenderIndex(), 0);
    EXPECT_TRUE(
        log.contains("AM_UnorderedSplineEditor::setParameterValue Port 2 is not an Unordered Spline"));
    ASSERT_NE(r.select->getPreview(0), nullptr);
    EXPECT_TRUE(r.select->getPreview(0)->empty());
    // A refused curve does not hold up the slots after it.
    r.rig.writeCurve(1, shapedCurve(4));
    r.ticks(6);
    EXPECT_EQ(r.select->getRenderIndex(), 1);
    ASSERT_NE(r.select->getPreview(1), nullptr);
    EXPECT_EQ(r.select->getPreview(1)->size(), Select::buildPreviewPolyline(shapedCurve(4)).size());
}

TEST(AM_View_UnoSplineSelectModule, AClickSendsTheEditedSlotAndTheReleaseTheNewPositions) {
    UnoSelectModuleRig r;
    r.bind();
    r.rig.writePositions(usedPositions({0, 50, 100}, 0));
    r.select->updateAxis();
    r.select->layoutPreviews(0, 50, 500, 50);
    r.ticks(12);
    const int sends = r.rig.sends("Crv", "CrvPos");

    ASSERT_TRUE(r.select->mouseDown(r.x(50), 20, 0));
    std::vector<kcurvemod::Slot> table = r.rig.readPositions();
    ASSERT_EQ(table.size(), 32u);
    EXPECT_EQ(table[0].state, 1u);
    EXPECT_EQ(table[1].state, 3u);
    EXPECT_EQ(r.rig.sends("Crv", "CrvPos"), sends + 1);

    // The drag moves the slot here only; the module hears of it on release.
    r.select->mouseDrag(r.x(20), 20, 0);
    EXPECT_FLOAT_EQ(r.select->getEntry(1).position, 20.0f);
    EXPECT_FLOAT_EQ(r.rig.readPositions()[1].position, 50.0f);
    EXPECT_EQ(r.rig.sends("Crv", "CrvPos"), sends + 1);
    r.select->mouseUp(r.x(20), 20, 0);
    table = r.rig.readPositions();
    EXPECT_FLOAT_EQ(table[1].position, 20.0f);
    EXPECT_FLOAT_EQ(table[0].position, 0.0f);
    EXPECT_FLOAT_EQ(table[2].position, 100.0f);
    EXPECT_EQ(r.rig.sends("Crv", "CrvPos"), sends + 2);

    // The module's own choice of slot comes back the other way.
    r.rig.writePositions(usedPositions({0, 20, 100}, 2));
    EXPECT_EQ(r.select->getSelected(), 2);
}

TEST(AM_View_UnoSplineSelectModule, BlocksTooSmallForTheirRecordAreRefused) {
    // A module with 64-byte blocks: one for a descriptor, one where a curve would be.
    kcurvemod::CurveSetModule* tiny = nullptr;
    kvc::ControlRig rig{[&tiny](ktest::TestEngine& e) {
        e.addModule(tiny = new kcurvemod::CurveSetModule(
                        &e, "Tny: Tiny",
                        {ParameterInfo("Desc", "Small Descriptor", kcurvemod::kBlockType, 0, 64, 0, ""),
                         ParameterInfo("Crv1", "Small Curve", kcurvemod::kBlockType, 0, 64, 0, "")}));
    }};
    auto* select = new Select(&rig.viewMan, {0, 0, 500, 120});
    rig.makeRoot()->addChild(select, AM_ViewControl::kAllLayers, false);
    select->setScriptPersistent(false);
    ASSERT_NE(tiny, nullptr);
    kcurvemod::putU32(tiny->blocks[0], 0, kcurvemod::kDescriptorTag);
    kcurvemod::putU32(tiny->blocks[1], 0, kcurvemod::kCurveTag);

    ktest::LogCapture log;
    select->connectParameterPort(Select::kPortDescriptor, rig.param("Tny", "Desc"));
    EXPECT_TRUE(log.contains(
        "AM_View_UnoSplineSelect::setParameterValue Port 0 holds 64 bytes, a ModuleDescriptor 180"));
    EXPECT_EQ(select->getDescriptor().curveCount, 2);

    // A whole descriptor (port 0 unbound) naming the small curve block: fetched, and refused.
    select->connectParameterPort(Select::kPortDescriptor, nullptr);
    kcurvemod::DescriptorFields fields;
    fields.curveModule = "Tny";
    select->setParameterValue(Select::kPortDescriptor, kcurvemod::descriptorBytes(fields).data());
    select->timer();
    EXPECT_EQ(select->getRenderIndex(), 0);
    EXPECT_TRUE(log.contains("Curve record refused: 64 bytes instead of 9328"));
    ASSERT_NE(select->getPreview(0), nullptr);
    EXPECT_TRUE(select->getPreview(0)->empty());
}

TEST(AM_View_UnoSplineSelectModule, BoxGraphicsAndTheHoverZoom) {
    UnoSelectModuleRig r;
    auto& vm = r.rig.viewMan;
    kvc::TestGraphic* back = vm.addNamedGraphic("selCurveBack");
    kvc::TestGraphic* high = vm.addNamedGraphic("selCurveHigh");
    r.select->setGraphic(back, 3);
    r.select->setGraphic(high, 4);
    r.bind();
    r.rig.writePositions(usedPositions({0, 50, 100}, 1));
    AM_AGG_Context context(500, 120);
    r.select->paint(context);
    r.ticks(12);
    back->drawn.clear();
    high->drawn.clear();
    r.select->paint(context);
    ASSERT_EQ(back->drawn.size(), 2u);
    ASSERT_EQ(high->drawn.size(), 1u);
    EXPECT_EQ(high->drawn[0].x, r.select->getBox(1).x);

    // The hovered box grows by a tenth on every side and stays inside the control.
    r.select->mouseMoved(450, 75);
    ASSERT_TRUE(r.select->isHoveringBox());
    back->drawn.clear();
    r.select->paint(context);
    ASSERT_EQ(back->drawn.size(), 2u);
    const AM_Rect grown = back->drawn.back(); // drawn last, on top
    EXPECT_FLOAT_EQ(grown.width, 120.0f);
    EXPECT_FLOAT_EQ(grown.height, 60.0f);
    EXPECT_FLOAT_EQ(grown.y, 45.0f);
    EXPECT_FLOAT_EQ(grown.x, 380.0f); // 390 would end past the right edge at 500
}

// The picture: six curves, the third selected, the pointer over the fifth box.
TEST(AM_View_UnoSplineSelectModule, PaintsAxisMarkersAndPreviews) {
    ktest::TempDir fonts;
#ifdef KORVANE_DEJAVU_SANS
    std::filesystem::copy_file(KORVANE_DEJAVU_SANS, fonts.path() / AM_AGG_Context::kFallbackFontName);
#endif
    AM_AGG_Context::setFontFolder(fonts.path());
    {
        UnoSelectModuleRig r;
        auto& vm = r.rig.viewMan;
        r.select->setColour(vm.addNamedColour("selLegend", 0xB0B8C0FF), 2);
        r.select->setColour(vm.addNamedColour("selLine", 0x4080FFFF), 3);
        r.select->setColour(vm.addNamedColour("selDot", 0x80C0FFFF), 4);
        r.select->setColour(vm.addNamedColour("selHigh", 0xFFD040FF), 5);
        r.select->setColour(vm.addNamedColour("selConnector", 0x506070FF), 6);
        r.select->setColour(vm.addNamedColour("selBack", 0x182028FF), 7);
        r.select->setColour(vm.addNamedColour("selPreview", 0x90A0B0FF), 8);
        r.select->setColour(vm.addNamedColour("selPreviewHigh", 0xFFE080FF), 9);
        r.shapeAll();
        r.bind();
        r.rig.writePositions(usedPositions({0, 18, 35, 60, 82, 100}, 2));
        r.ticks(6 * 32);
        AM_AGG_Context context(500, 120);
        r.select->paint(context); // lays the boxes out
        r.ticks(12);
        r.select->mouseMoved(r.select->getBox(4).x + 50, 75);
        context.setColourHex(0x0C1014FF);
        context.fillRect({0, 0, 500, 120});
        r.select->paint(context);
        const std::uint32_t* px = context.getPixels();
        const int row = context.getRowLength();
        auto at = [&](float x, float y) { return px[static_cast<int>(y) * row + static_cast<int>(x)]; };
        auto red = [](std::uint32_t p) { return (p >> 16) & 0xffu; };
        auto blue = [](std::uint32_t p) { return p & 0xffu; };
        // The axis in blue between markers, the selected marker in yellow, another marker light blue.
        const std::uint32_t axis = at(r.x(50), 20);
        EXPECT_GT(blue(axis), 0xC0u);
        EXPECT_LT(red(axis), 0x80u);
        const AM_Point selectedMarker = r.select->getMarker(2);
        EXPECT_GT(red(at(selectedMarker.x, selectedMarker.y)), 0xE0u);
        EXPECT_LT(blue(at(selectedMarker.x, selectedMarker.y)), 0x80u);
        const AM_Point plainMarker = r.select->getMarker(3);
        EXPECT_GT(blue(at(plainMarker.x, plainMarker.y)), 0xE0u);
        EXPECT_LT(red(at(plainMarker.x, plainMarker.y)), 0xA0u);
        // The hovered box is drawn larger and on top: its background reaches above the row.
        const AM_Rect hovered = r.select->getBox(4);
        auto rgb = [&](std::uint32_t p) { return p & 0xFFFFFFu; };
        EXPECT_EQ(rgb(at(hovered.x + hovered.width / 2, 47)), 0x182028u);
        EXPECT_EQ(rgb(at(hovered.x + hovered.width / 2, 119)), 0x0C1014u);
        // The selected preview's line crosses the middle of its box in the highlight colour.
        const AM_Rect box = r.select->getBox(2);
        bool lit = false;
        for (float y = box.y; y < box.y + box.height && !lit; y += 1)
            lit = red(at(box.x + box.width * 0.5f, y)) > 0x90u &&
                  red(at(box.x + box.width * 0.5f, y)) > blue(at(box.x + box.width * 0.5f, y)) + 0x30u;
        EXPECT_TRUE(lit);
        EXPECT_FALSE(ktest::writePng("curve-list-selector", context).empty());
    }
    AM_AGG_Context::setFontFolder({});
}

} // namespace unosplineselectmoduletest
