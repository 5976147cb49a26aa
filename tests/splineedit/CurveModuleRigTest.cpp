// The curve module rig itself: its parameters, and data blocks that carry NUL bytes travelling whole
// between engine and control in both directions.
#include "CurveModuleRig.h"

#include <gtest/gtest.h>

namespace {

// The port descriptor below points to this array, so it must live as long as the descriptor does.
const std::int32_t kCurveRigBlockTypes[] = {static_cast<std::int32_t>(kcurvemod::kBlockType)};
const AM_ViewPortDescriptor kCurveRigPorts[1] = {{0, "Block", 1, kCurveRigBlockTypes}};

// A control with one block port that keeps what it receives.
class CurveRigBlockControl : public AM_ViewControl {
public:
    explicit CurveRigBlockControl(AM_IViewMan* manager) : AM_ViewControl(manager, {0, 0, 10, 10}) {
        setupColoursAndGraphics(0, 1, kCurveRigPorts, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
    const char* getTypeName() const override { return "CurveRigBlock"; }
    // For a data block, maxValue is the size in bytes, so the copy takes the full block and does
    // not stop at a zero byte. value must point to at least that many bytes. An unbound port or a
    // null value records nothing, but the base class still gets the call.
    void setPortValue(std::int32_t n, const void* value) override {
        const ParameterInfo* info = getParamInfo(n);
        if (info && value) {
            const auto* p = static_cast<const unsigned char*>(value);
            received.emplace_back(p, p + static_cast<std::size_t>(info->maxValue));
        }
        AM_ViewControl::setPortValue(n, value);
    }
    std::vector<kcurvemod::Bytes> received;
};

} // namespace

TEST(CurveModuleRig, PublishesTheCurveSetParameters) {
    kcurvemod::CurveModuleRig rig;
    ASSERT_NE(rig.param("Crv", "CurveMD"), nullptr);
    EXPECT_EQ(rig.param("Crv", "CurveMD")->type, kcurvemod::kBlockType);
    EXPECT_FLOAT_EQ(rig.param("Crv", "CurveMD")->maxValue, 180.0f);
    EXPECT_FLOAT_EQ(rig.param("Crv", "CrvPos")->maxValue, 256.0f);
    for (int k = 0; k < 32; ++k)
        ASSERT_NE(rig.curveParam(k), nullptr) << k;
    // Names count from 1 while slots count from 0: slot 31 is "Crv32", so "Crv33" is the first
    // name past the end.
    EXPECT_EQ(rig.param("Crv", "Crv33"), nullptr);
    EXPECT_NE(rig.param("Crv", "PreCrv"), nullptr);
    EXPECT_NE(rig.param("Lsn", "PreSw"), nullptr);
    for (const char* g : {"Guide1", "Guide2", "Guide3"})
        EXPECT_NE(rig.param("Gde", g), nullptr) << g;
    // The stored descriptor is the default one, byte for byte.
    EXPECT_EQ(rig.read("Crv", "CurveMD"), kcurvemod::descriptorBytes());
    // Slot 4 is "Crv5". Its tag is present without any write because the rig copies a
    // default-constructed, named curve into each curve block while building the module.
    EXPECT_EQ(rig.readCurve(4).tag, kcurvemod::kCurveTag);

    // Without Guide1 the guide table starts at Guide2, so the later guides keep their names
    // although their indexes move down by one.
    kcurvemod::CurveModuleRig bare(
        {.withSwitch = false, .withGuide1 = false, .withDescriptorContent = false});
    EXPECT_EQ(bare.param("Lsn", "PreSw"), nullptr);
    EXPECT_EQ(bare.param("Gde", "Guide1"), nullptr);
    EXPECT_NE(bare.param("Gde", "Guide2"), nullptr);
    // The block exists at full size but stays zero-filled, so its tag word reads 0.
    EXPECT_EQ(kcurvemod::getU32(bare.read("Crv", "CurveMD"), 0), 0u);
}

TEST(CurveModuleRig, BlocksWithNulBytesTravelWholeBothWays) {
    kcurvemod::CurveModuleRig rig;
    auto* control = rig.add(new CurveRigBlockControl(&rig.viewMan));
    control->connectParameterPort(0, rig.param("Crv", "CrvPos"));
    // Binding already delivers one block, so the counts below start from 1.
    ASSERT_EQ(control->received.size(), 1u); // the current value on binding

    // Engine to control: the last entry lies behind many zero bytes.
    const kcurvemod::Bytes table = kcurvemod::positionBytes(
        {{0.0f, 1}, {0.0f, 0}, {0.5f, 3}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
         {},        {},        {},        {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {100.0f, 1}});
    // Stores the table in the engine and then delivers it to the connected port, which adds
    // exactly one entry to received. The first slot's position is 0.0, so the block begins with
    // four zero bytes, and slot 31 starts at byte 248.
    rig.writePositions(table);
    ASSERT_EQ(control->received.size(), 2u);
    EXPECT_EQ(control->received.back(), table);
    const auto slots = kcurvemod::readSlots(control->received.back());
    EXPECT_FLOAT_EQ(slots[31].position, 100.0f);
    // 3 is the used bit 1 together with the editing bit 2.
    EXPECT_EQ(slots[2].state, 3u);

    // Control to engine.
    const kcurvemod::Bytes back = kcurvemod::usedPositions({0.0f, 25.0f, 75.0f}, 2);
    // usedPositions() pads its three slots to the full 256 bytes, the size the parameter declares,
    // so the whole stored table can be compared with back.
    control->setPortValueFromNormalized(0, back.data());
    EXPECT_EQ(rig.read("Crv", "CrvPos"), back);
    // Only blocks going from the control side to the engine are counted; the earlier
    // writePositions() came from the engine side and leaves the count alone.
    EXPECT_EQ(rig.sends("Crv", "CrvPos"), 1);
    EXPECT_EQ(rig.readPositions()[2].state, kcurvemod::kSlotUsed | kcurvemod::kSlotEditing);
}

TEST(CurveModuleRig, DescriptorAndCurveTablesHaveTheWireLayout) {
    kcurvemod::DescriptorFields f;
    f.curveNameFormat = "Curve%d";
    f.gridXMaximum = 24, f.gridX = 8;
    const kcurvemod::Bytes d = kcurvemod::descriptorBytes(f);
    ASSERT_EQ(d.size(), 180u);
    // The tag 0x553A4D64 is stored lowest byte first, so byte 0 is 0x64 and byte 3 is 0x55.
    EXPECT_EQ(d[0], 0x64);
    EXPECT_EQ(d[3], 0x55); // 'U:Md' as a little-endian word
    EXPECT_EQ(kcurvemod::getText(d, 36, 32), "Curve%d");
    EXPECT_EQ(kcurvemod::getText(d, 140, 8), "Gde");
    EXPECT_EQ(kcurvemod::getU32(d, 172), 24u);
    EXPECT_EQ(kcurvemod::getU32(d, 176), 8u);

    const UnoSpline::Array c = kcurvemod::makeCurve({{0.0f, 0.2f}, {0.5f, 0.9f}, {1.0f, 0.1f}}, "Three");
    const kcurvemod::Bytes b = kcurvemod::curveBytes(c);
    EXPECT_EQ(kcurvemod::getU32(b, 0), kcurvemod::kCurveTag);
    // Reads the count straight from the record's bytes, which pins numPoints to offset 28: a field
    // added before it would fail here.
    EXPECT_EQ(kcurvemod::getU32(b, 28), 3u); // numPoints
    // Exact comparison is intended: the bytes are copied, not converted. toCurve() returns a
    // default curve if the size differs from the record's.
    EXPECT_EQ(kcurvemod::toCurve(b).points[1].XY.y, 0.9f);
    EXPECT_STREQ(kcurvemod::toCurve(b).name, "Three");
}
