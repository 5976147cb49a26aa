/*
 * Checks the strategies that morph one spline curve into another. A strategy takes pointers to a
 * source and a target, matches them into an ordered list of index pairs with roles, and then
 * morph(amount, out) builds an in-between curve from that list; crossfade instead works on two
 * matched copies. Matching has to come before morphing, and because the strategy keeps the
 * pointers, both curves must outlive it. Matching can also write to the caller's curves, through
 * selection flags, a moved first point or a morph vector, so the tests check those side effects as
 * well.
 */
#include "spline/UnoSplineMorph.h"
#include "spline/UnoSplineArray.h"

#include "SplineTestCurves.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

using UnoSpline::Array;
using UnoSpline::InterConnect;
using UnoSpline::Vec2;
namespace {

using Extremum = UnoSpline::PeaksAndValleys_Morph::Extremum;

// (sourceIndex, targetIndex, sourceRole, targetRole)
using MorphPair = std::tuple<int, int, int, int>;

// Keeps the list order, so comparisons also pin down the order in which a strategy adds its pairs.
// In the tables a role of 0 means the point is used once; 1, 2 and 3 mark the first, a middle and
// the last use of a shared point.
std::vector<MorphPair> pairsOf(const UnoSpline::UNO_Morph& m) {
    std::vector<MorphPair> out;
    for (int k = 0; k < m.getNumInterConnects(); ++k) {
        const InterConnect& c = m.getInterConnect(k);
        out.emplace_back(c.sourceIndex, c.targetIndex, c.sourceRole, c.targetRole);
    }
    return out;
}

std::vector<std::pair<int, int>> indicesOf(const UnoSpline::UNO_Morph& m) {
    std::vector<std::pair<int, int>> out;
    for (int k = 0; k < m.getNumInterConnects(); ++k)
        out.emplace_back(m.getInterConnect(k).sourceIndex, m.getInterConnect(k).targetIndex);
    return out;
}

// Compares the whole record, including point slots beyond numPoints, so it demands a plain copy
// rather than an equal-looking curve.
bool sameBytes(const Array& a, const Array& b) {
    return std::memcmp(&a, &b, sizeof(Array)) == 0;
}

// Loops over types 0 to 4 rely on this numbering; 4 reaches peaks and valleys through the default
// branch.
std::unique_ptr<UnoSpline::UNO_Morph> strategy(int morphType) {
    switch (morphType) {
    case 0:
        return std::make_unique<UnoSpline::Crossfade_Morph>();
    case 1:
        return std::make_unique<UnoSpline::PointByPoint_Morph>();
    case 2:
        return std::make_unique<UnoSpline::ClosestX_Morph>();
    case 3:
        return std::make_unique<UnoSpline::ClosestXY_Morph>();
    default:
        return std::make_unique<UnoSpline::PeaksAndValleys_Morph>();
    }
}

// 256 points at x = (i / 255)^power, y 0.5. Evenly spread points against squared ones make the
// distance strategies want about 320 pairs.
Array spacedCurve(int power) {
    Array c;
    for (int i = 0; i < Array::kMaxPoints; ++i) {
        UnoSpline::Point p;
        // With power 2, point 128 sits near x 0.25 instead of 0.5, so the two spacings drift
        // apart. As y is the same everywhere, only the x distance decides, for the strategy that
        // also looks at y too.
        p.XY = {std::pow(static_cast<float>(i) / 255.0f, static_cast<float>(power)), 0.5f};
        c.insertPoint(p, -1);
    }
    return c;
}

void expectVecNear(Vec2 got, Vec2 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-6) << what;
    EXPECT_NEAR(got.y, want.y, 1e-6) << what;
}

} // namespace

TEST(UnoSplineMorph, AmountsZeroAndOneCopyTheCurves) {
    for (int type = 0; type <= 4; ++type) {
        SCOPED_TRACE(type);
        Array source = ktest::curveOf({{0, 0}, {0.3f, 0.8f}, {1, 0.2f}});
        Array target = ktest::curveOf({{0, 1}, {0.5f, 0.1f}, {0.7f, 0.6f}, {1, 1}});
        // Handles away from the defaults reveal a copy that carries over positions but not
        // handles.
        source.points[1].OV = {0.1f, 0.9f};
        target.points[2].IV = {0.2f, 0.4f};
        auto m = strategy(type);
        m->setCurvesAndMatch(&source, &target);
        // Starts with a point of its own, so leftovers from an earlier result would be noticed.
        Array out = ktest::curveOf({{0.5f, 0.5f}});
        m->morph(0.0f, out);
        // Crossfade morphs between its matched copies, which hold additional points so that both
        // have the same x values. Its end results are therefore compared with those copies, while
        // the other strategies must return the caller's curves unchanged.
        const auto* crossfade = dynamic_cast<const UnoSpline::Crossfade_Morph*>(m.get());
        if (crossfade) {
            ASSERT_EQ(out.numPoints, crossfade->SourceMatched.numPoints);
            for (int i = 0; i < out.numPoints; ++i) {
                expectVecNear(out.points[i].XY, crossfade->SourceMatched.points[i].XY, "XY");
                expectVecNear(out.points[i].OV, crossfade->SourceMatched.points[i].OV, "OV");
            }
            m->morph(1.0f, out);
            ASSERT_EQ(out.numPoints, crossfade->TargetMatched.numPoints);
            for (int i = 0; i < out.numPoints; ++i) {
                expectVecNear(out.points[i].XY, crossfade->TargetMatched.points[i].XY, "XY");
                expectVecNear(out.points[i].IV, crossfade->TargetMatched.points[i].IV, "IV");
                expectVecNear(out.points[i].OV, crossfade->TargetMatched.points[i].OV, "OV");
            }
        } else {
            EXPECT_TRUE(sameBytes(out, source));
            m->morph(1.0f, out);
            EXPECT_TRUE(sameBytes(out, target));
        }
    }
}

TEST(UnoSplineMorph, InBetweenPointsInterpolateAndTakeHandlesByRole) {
    // Source point 2 serves three pairs (roles first, middle, last); in the mirrored case the
    // target's point 2 does.
    Array three = ktest::curveOf({{0, 0}, {0.5f, 1}, {1, 0}});
    Array five = ktest::curveOf({{0, 0}, {0.25f, 0.5f}, {0.5f, 1}, {0.75f, 0.5f}, {1, 0}});
    for (int k = 0; k < 5; ++k) {
        // Different handles at each index, so an expected value also tells which point it was
        // taken from.
        five.points[k].IV = {0.1f * static_cast<float>(k), 0.05f * static_cast<float>(k)};
        five.points[k].OV = {0.2f * static_cast<float>(k), 0.15f * static_cast<float>(k)};
    }
    const Vec2 ivThree{2.0f / 3.0f, 2.0f / 3.0f}, ovThree{1.0f / 3.0f, 1.0f / 3.0f};
    auto lerp = [](Vec2 a, Vec2 b) { return Vec2{(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f}; };
    {
        UnoSpline::PointByPoint_Morph m;
        m.setCurvesAndMatch(&three, &five);
        Array out;
        m.morph(0.5f, out);
        ASSERT_EQ(out.numPoints, 5);
        // Halfway averages of the pairs (0,0), (1,1), (2,2), (2,3) and (2,4). For (1,1), x is (0.5
        // + 0.25) / 2 = 0.375 and y is (1 + 0.5) / 2 = 0.75; for (2,2), x is (1 + 0.5) / 2 = 0.75.
        const float xs[] = {0.0f, 0.375f, 0.75f, 0.875f, 1.0f};
        const float ys[] = {0.0f, 0.75f, 0.5f, 0.25f, 0.0f};
        for (int i = 0; i < 5; ++i)
            expectVecNear(out.points[i].XY, {xs[i], ys[i]}, "XY");
        expectVecNear(out.points[1].IV, lerp(ivThree, five.points[1].IV), "single: IV interpolated");
        expectVecNear(out.points[1].OV, lerp(ovThree, five.points[1].OV), "single: OV interpolated");
        // When one source point fans out over several target points, the segments between those
        // copies exist in the target alone, so there is nothing to blend and the partner's handle
        // is used as it is. For the first copy that is the outgoing side, for the last the
        // incoming side, for a middle one both. The handles facing outwards belong to segments of
        // both curves and are interpolated.
        expectVecNear(out.points[2].OV, five.points[2].OV, "first role: the partner's OV");
        expectVecNear(out.points[2].IV, lerp(ivThree, five.points[2].IV), "first role: IV interpolated");
        expectVecNear(out.points[3].OV, five.points[3].OV, "middle role: the partner's OV");
        expectVecNear(out.points[3].IV, five.points[3].IV, "middle role: the partner's IV");
        expectVecNear(out.points[4].IV, five.points[4].IV, "last role: the partner's IV");
        expectVecNear(out.points[4].OV, lerp(ovThree, five.points[4].OV), "last role: OV interpolated");
    }
    {
        UnoSpline::PointByPoint_Morph m;
        // With the curves swapped, the target's point 2 is the shared one, so the source now
        // supplies the unblended handles.
        m.setCurvesAndMatch(&five, &three);
        Array out;
        m.morph(0.5f, out);
        ASSERT_EQ(out.numPoints, 5);
        // MorphPair (3, 2): the target's middle role gives the source's own handles back.
        expectVecNear(out.points[3].OV, five.points[3].OV, "target middle role: the source's OV");
        expectVecNear(out.points[3].IV, five.points[3].IV, "target middle role: the source's IV");
        expectVecNear(out.points[2].OV, five.points[2].OV, "target first role: the source's OV");
        expectVecNear(out.points[2].IV, lerp(five.points[2].IV, ivThree),
                      "target first role: IV interpolated");
        EXPECT_EQ(out.points[3].MV.x, five.points[3].MV.x);
    }
}

TEST(UnoSplineMorph, APairWithRolesOnBothSidesTakesAHandleFromEach) {
    // Closest x pairs source point 1 twice and target point 0 twice; the pair (1, 0) is the first
    // use of source point 1 and the last of target point 0.
    Array source = ktest::curveOf({{0, 0}, {0.125f, 0.5f}, {0.875f, 0.5f}, {1, 0}});
    Array target = ktest::curveOf({{0, 0}, {0.5f, 1}, {1, 0}});
    source.points[1].IV = {0.9f, 0.8f};
    target.points[0].OV = {0.05f, 0.1f};
    UnoSpline::ClosestX_Morph m;
    m.setCurvesAndMatch(&source, &target);
    // Checked before morphing, because the handle expectations below hold for just this
    // combination of roles.
    ASSERT_EQ(pairsOf(m)[1], (MorphPair{1, 0, UnoSpline::RoleFirst, UnoSpline::RoleLast}));
    Array out;
    m.morph(0.25f, out);
    bool found = false;
    for (int i = 0; i < out.numPoints; ++i)
        if (std::fabs(out.points[i].XY.x - 0.09375f) < 1e-6) {
            expectVecNear(out.points[i].OV, {0.05f, 0.1f}, "source role first: the target's OV");
            expectVecNear(out.points[i].IV, {0.9f, 0.8f}, "target role last: the source's IV");
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST(UnoSplineMorph, PointByPointPairsByPosition) {
    struct Case {
        const char* name;
        int sourcePoints, targetPoints;
        std::vector<MorphPair> pairs;
    };
    // Pairs go index by index until the shorter curve runs out, and its last point then takes the
    // rest. In "3 into 5", source point 2 gets targets 2, 3 and 4 with roles 1, 2 and 3. With a
    // single source point the fan starts at the first pair.
    const Case cases[] = {
        {"3 into 5", 3, 5, {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 2, 1, 0}, {2, 3, 2, 0}, {2, 4, 3, 0}}},
        {"5 into 3", 5, 3, {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 2, 0, 1}, {3, 2, 0, 2}, {4, 2, 0, 3}}},
        {"equal counts", 3, 3, {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 2, 0, 0}}},
        {"one into three", 1, 3, {{0, 0, 1, 0}, {0, 1, 2, 0}, {0, 2, 3, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Array source, target;
        // The x values run past 1 and don't matter here, since this strategy goes by index alone.
        for (int i = 0; i < c.sourcePoints; ++i)
            source.insertPoint({{static_cast<float>(i), 0.5f}}, -1);
        for (int i = 0; i < c.targetPoints; ++i)
            target.insertPoint({{static_cast<float>(i), 0.2f}}, -1);
        UnoSpline::PointByPoint_Morph m;
        m.setCurvesAndMatch(&source, &target);
        EXPECT_EQ(pairsOf(m), c.pairs);
    }
}

TEST(UnoSplineMorph, ClosestXPairsInteriorPointsAndMarksTheTarget) {
    Array source = ktest::curveOf({{0, 0}, {0.125f, 0.5f}, {0.875f, 0.5f}, {1, 0}});
    Array target = ktest::curveOf({{0, 0}, {0.5f, 1}, {1, 0}});
    // Flags left over on the target must not survive matching, which uses the selection as its own
    // mark for points that a source point has reached.
    target.points[1].flags |= UnoSpline::Selected | UnoSpline::SegmentSelected;
    UnoSpline::ClosestX_Morph m;
    m.setCurvesAndMatch(&source, &target);
    // Interior source points reach the target's end points; target point 1 is left and takes the
    // nearest source point, the lower index on a tie.
    EXPECT_EQ(pairsOf(m),
              (std::vector<MorphPair>{{0, 0, 0, 1}, {1, 0, 1, 3}, {2, 2, 0, 1}, {1, 1, 3, 0}, {3, 2, 0, 3}}));
    // Target point 1 was paired from the target's side, so it stays unselected although it has a
    // pair.
    EXPECT_EQ(ktest::selectedOf(target), (std::vector<int>{0, 2}));
    EXPECT_FALSE(target.points[1].has(UnoSpline::SegmentSelected));
}

TEST(UnoSplineMorph, ClosestXYWeighsXAgainstY) {
    Array source = ktest::curveOf({{0, 0}, {0.5f, 0.5f}, {1, 0}});
    // For source point 1: point 2 is nearest in x, point 1 with x weighted by 3.14, point 3 by
    // plain distance.
    Array target = ktest::curveOf({{0, 0}, {0.45f, 0.1f}, {0.52f, 1.0f}, {0.7f, 0.5f}, {1, 0}});
    UnoSpline::ClosestX_Morph byX;
    byX.setCurvesAndMatch(&source, &target);
    EXPECT_EQ(indicesOf(byX)[1], (std::pair<int, int>{1, 2}));
    UnoSpline::ClosestXY_Morph byXY;
    byXY.setCurvesAndMatch(&source, &target);
    // With x weighted, the distances from source point 1 are about 0.43 to point 1, 0.50 to point
    // 2 and 0.63 to point 3. Unweighted, point 3 would win with 0.2.
    EXPECT_EQ(indicesOf(byXY)[1], (std::pair<int, int>{1, 1}));
}

TEST(UnoSplineMorph, ClosestXUsesTheSourceAtItsMorphVectors) {
    Array source = ktest::curveOf({{0, 0}, {0.25f, 0.5f}, {1, 0}});
    source.points[1].flags |= UnoSpline::HasMorphVector;
    // Moves the point from 0.25 to 0.85 for matching, so it goes to the target at 0.8. Its own x
    // would have chosen the target at 0.2, which is index 1.
    source.points[1].MV = {0.85f, 0.5f};
    Array target = ktest::curveOf({{0, 0}, {0.2f, 1}, {0.8f, 1}, {1, 0}});
    UnoSpline::ClosestX_Morph m;
    m.setCurvesAndMatch(&source, &target);
    EXPECT_EQ(indicesOf(m)[1], (std::pair<int, int>{1, 2}));
}

TEST(UnoSplineMorph, CrossfadeGivesBothCurvesEveryX) {
    struct Case {
        const char* name;
        std::initializer_list<ktest::XY> source, target;
        std::vector<float> xs;
    };
    // Both matched copies must hold the union of the x values. A jump has two points at one x, so
    // the other curve needs two points there as well; otherwise the indexes would drift apart
    // after it.
    const Case cases[] = {
        {"interleaved", {{0, 0}, {0.3f, 1}, {1, 0}}, {{0, 1}, {0.6f, 0}, {1, 1}}, {0, 0.3f, 0.6f, 1}},
        {"a jump in the source",
         {{0, 0}, {0.5f, 0}, {0.5f, 1}, {1, 1}},
         {{0, 0}, {1, 1}},
         {0, 0.5f, 0.5f, 1}},
        {"a jump in the target",
         {{0, 0}, {1, 1}},
         {{0, 0}, {0.25f, 0}, {0.25f, 1}, {1, 1}},
         {0, 0.25f, 0.25f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Array source = ktest::curveOf(c.source), target = ktest::curveOf(c.target);
        ktest::LogCapture log;
        UnoSpline::Crossfade_Morph m;
        m.setCurvesAndMatch(&source, &target);
        ASSERT_EQ(m.SourceMatched.numPoints, static_cast<int>(c.xs.size()));
        ASSERT_EQ(m.TargetMatched.numPoints, static_cast<int>(c.xs.size()));
        for (std::size_t i = 0; i < c.xs.size(); ++i) {
            EXPECT_FLOAT_EQ(m.SourceMatched.points[i].XY.x, c.xs[i]) << i;
            EXPECT_FLOAT_EQ(m.TargetMatched.points[i].XY.x, c.xs[i]) << i;
        }
        // The pair list holds just the two end pairs, in indexes of the original curves. The inner
        // points need no pairs because the matched copies correspond index by index.
        EXPECT_EQ(indicesOf(m),
                  (std::vector<std::pair<int, int>>{{0, 0}, {source.numPoints - 1, target.numPoints - 1}}));
        EXPECT_FALSE(log.contains("this should not of happened!"));
        // Halfway every point sits between its two matched twins.
        Array out;
        m.morph(0.5f, out);
        ASSERT_EQ(out.numPoints, static_cast<int>(c.xs.size()));
        for (int i = 0; i < out.numPoints; ++i)
            EXPECT_NEAR(out.points[i].XY.y,
                        (m.SourceMatched.points[i].XY.y + m.TargetMatched.points[i].XY.y) / 2, 1e-6);
    }
    // The target starts after the source's first x, so neither side has a jump where they part.
    Array source = ktest::curveOf({{0, 0}, {0.5f, 1}, {1, 0}});
    // The source has a point at 0 where the target has no curve yet, so the matched copies cannot
    // agree in x, and the mismatch has to be logged.
    Array target = ktest::curveOf({{0.2f, 0}, {1, 1}});
    ktest::LogCapture log;
    UnoSpline::Crossfade_Morph m;
    m.setCurvesAndMatch(&source, &target);
    EXPECT_TRUE(
        log.contains("this should not of happened! SourceMatched[ i ].x() != TargetMatched[ i ].x()"));
}

TEST(UnoSplineMorph, PeaksAndValleysExtremaLists) {
    struct Case {
        const char* name;
        std::initializer_list<ktest::XY> curve;
        std::vector<std::tuple<int, int, float, bool>> extrema;
    };
    // An entry gives the first and last index of an extremum, its value and whether it is a peak;
    // a plateau is one entry, as in points 1 to 2. A low start before an inner peak is not listed,
    // so the single hump begins with its peak at 1, whereas the plainly rising curve does list
    // point 0. A flat curve and a single point still give one peak and one valley.
    const Case cases[] = {
        {"a single hump", {{0, 0}, {0.5f, 1}, {1, 0}}, {{1, 1, 1.0f, true}, {2, 2, 0.0f, false}}},
        {"flat", {{0, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}}, {{0, 0, 0.5f, true}, {2, 2, 0.5f, false}}},
        {"a plateau on top",
         {{0, 0}, {0.25f, 1}, {0.5f, 1}, {1, 0}},
         {{1, 2, 1.0f, true}, {3, 3, 0.0f, false}}},
        {"rising", {{0, 0}, {1, 1}}, {{0, 0, 0.0f, false}, {1, 1, 1.0f, true}}},
        {"one point", {{0.5f, 0.3f}}, {{0, 0, 0.3f, true}, {0, 0, 0.3f, false}}},
        {"two humps",
         {{0, 0}, {0.2f, 0.8f}, {0.4f, 0.2f}, {0.6f, 0.9f}, {1, 0}},
         {{1, 1, 0.8f, true}, {2, 2, 0.2f, false}, {3, 3, 0.9f, true}, {4, 4, 0.0f, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::tuple<int, int, float, bool>> got;
        for (const Extremum& e : UnoSpline::PeaksAndValleys_Morph::extremaOf(ktest::curveOf(c.curve)))
            got.emplace_back(e.first, e.last, e.value, e.isPeak);
        EXPECT_EQ(got, c.extrema);
    }
}

TEST(UnoSplineMorph, PeaksAndValleysReductionChoosesByPlaceThenScore) {
    struct Case {
        const char* name;
        std::vector<Extremum> list, reduced;
    };
    // One call removes one entry. Two neighbours of the same kind that then touch are merged into
    // a single span that keeps the more extreme value: dropping the valley at 2 joins the peaks
    // 0..0 at 0.5 and 4..5 at 1.0 into 0..5 at 1.0, and valleys keep the lower value in the same
    // way. An entry inside the list is given up before one at an end; the scores decide when both
    // candidates stand alike.
    const Case cases[] = {
        {"peak at an end, valley inside: the valley goes",
         {{0, 0, 0.5f, true}, {2, 2, 0.4f, false}, {4, 5, 1.0f, true}, {7, 7, 0.0f, false}},
         {{0, 5, 1.0f, true}, {7, 7, 0.0f, false}}},
        {"peak inside, valley at an end: the peak goes",
         {{0, 0, 0.5f, false}, {2, 2, 0.6f, true}, {4, 5, 0.0f, false}, {7, 7, 1.0f, true}},
         {{0, 5, 0.0f, false}, {7, 7, 1.0f, true}}},
        {"both inside, the valley scores lower",
         {{0, 0, 1.0f, true}, {1, 1, 0.5f, false}, {2, 3, 0.6f, true}, {4, 4, 0.0f, false}},
         {{0, 3, 1.0f, true}, {4, 4, 0.0f, false}}},
        {"both inside, the peak scores lower",
         {{0, 0, 1.0f, true},
          {1, 1, 0.0f, false},
          {2, 2, 0.1f, true},
          {3, 4, 0.0f, false},
          {5, 5, 0.9f, true}},
         {{0, 0, 1.0f, true}, {1, 4, 0.0f, false}, {5, 5, 0.9f, true}}},
        {"both at the ends, equal scores: the valley goes",
         {{0, 0, 1.0f, true}, {1, 1, 0.0f, false}},
         {{0, 0, 1.0f, true}}},
        {"only peaks", {{0, 0, 1.0f, true}, {3, 3, 0.8f, true}}, {{3, 3, 0.8f, true}}},
        {"values beyond every score still shrink",
         {{0, 0, 500.0f, true}, {1, 1, -500.0f, false}},
         {{0, 0, 500.0f, true}}},
    };
    // Tuples bring the comparison and printing that EXPECT_EQ needs.
    auto asTuples = [](const std::vector<Extremum>& l) {
        std::vector<std::tuple<int, int, float, bool>> out;
        for (const Extremum& e : l)
            out.emplace_back(e.first, e.last, e.value, e.isPeak);
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Extremum> list = c.list;
        // The list has to get shorter in every case, even for values of 500 and -500, or repeated
        // reduction would not end.
        UnoSpline::PeaksAndValleys_Morph::reduce(list);
        EXPECT_EQ(asTuples(list), asTuples(c.reduced));
    }
}

TEST(UnoSplineMorph, ConnectToWalksInRoundedSteps) {
    UnoSpline::PeaksAndValleys_Morph m;
    struct Step {
        int a, b;
        std::vector<std::pair<int, int>> added;
    };
    // The cursor starts at (0, 0), and a walk takes as many steps as the larger of the two
    // distances, rounding both indexes. To (3, 1) that is three steps, with the target at 0.33,
    // 0.67 and 1, hence 0, 1, 1. From (3, 1) to (2, 5) the source runs 2.75, 2.5, 2.25, 2, hence
    // 3, 3, 2, 2: one index may go back as long as the other advances. Walking to the current
    // position adds nothing.
    const Step steps[] = {
        {3, 1, {{1, 0}, {2, 1}, {3, 1}}},
        {3, 1, {}},
        {2, 5, {{3, 2}, {3, 3}, {2, 4}, {2, 5}}},
        {1, 4, {}}, // both back: no pairs, the cursor jumps
        {2, 4, {{2, 4}}},
    };
    std::vector<std::pair<int, int>> all;
    for (const Step& s : steps) {
        m.connectTo(s.a, s.b);
        // The list is compared in full after each step, so a walk must also leave earlier pairs
        // alone. The last step shows that the cursor really jumped to (1, 4): from there one step
        // reaches (2, 4).
        all.insert(all.end(), s.added.begin(), s.added.end());
        EXPECT_EQ(indicesOf(m), all) << s.a << "," << s.b;
    }
}

TEST(UnoSplineMorph, PeaksAndValleysPairsExtremaInOrder) {
    struct Case {
        const char* name;
        std::initializer_list<ktest::XY> source, target;
        std::vector<MorphPair> pairs;
    };
    // After the pair (0, 0), the walk goes from extremum to extremum. In the second case the peaks
    // are source 1 and target 3, so three steps give (0,1), (1,2) and (1,3). In the third the
    // source has four extrema against two, so its list is reduced: the peaks at 1 and 3 merge into
    // the span 1 to 3, and its three points all go to the target's peak.
    const Case cases[] = {
        {"two single humps",
         {{0, 0}, {0.5f, 1}, {1, 0}},
         {{0, 0}, {0.3f, 1}, {1, 0}},
         {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 2, 0, 0}}},
        {"a hump into a later hump",
         {{0, 0}, {0.5f, 1}, {1, 0}},
         {{0, 0}, {0.25f, 0}, {0.5f, 0.2f}, {0.75f, 1}, {1, 0}},
         {{0, 0, 1, 0}, {0, 1, 3, 0}, {1, 2, 1, 0}, {1, 3, 3, 0}, {2, 4, 0, 0}}},
        {"two humps into one: the peaks merge over the valley",
         {{0, 0}, {0.2f, 0.8f}, {0.4f, 0.2f}, {0.6f, 0.9f}, {1, 0}},
         {{0, 0}, {0.5f, 1}, {1, 0}},
         {{0, 0, 0, 0}, {1, 1, 0, 1}, {2, 1, 0, 2}, {3, 1, 0, 3}, {4, 2, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Array source = ktest::curveOf(c.source), target = ktest::curveOf(c.target);
        UnoSpline::PeaksAndValleys_Morph m;
        m.setCurvesAndMatch(&source, &target);
        EXPECT_EQ(pairsOf(m), c.pairs);
    }
}

TEST(UnoSplineMorph, PeaksAndValleysStartsBothCurvesAtZero) {
    Array source = ktest::curveOf({{0.1f, 0}, {0.5f, 1}, {1, 0}});
    Array target = ktest::curveOf({{0.2f, 0}, {0.5f, 1}, {1, 0}});
    ktest::LogCapture log;
    UnoSpline::PeaksAndValleys_Morph m;
    // Matching writes to the caller's own curves here: the first x of each is set to 0 and the old
    // value is logged, 0.1 for the source and 0.2 for the target.
    m.setCurvesAndMatch(&source, &target);
    EXPECT_EQ(source.points[0].XY.x, 0.0f);
    EXPECT_EQ(target.points[0].XY.x, 0.0f);
    EXPECT_TRUE(log.contains("U[0].x() is 0.1000000"));
    EXPECT_TRUE(log.contains("L[0].x() is 0.2000000"));
    const std::string all = log.joined();
    EXPECT_LT(all.find("L[0].x()"), all.find("U[0].x()")) << "the target is set first";
}

TEST(UnoSplineMorph, PairListStopsAtItsCapacity) {
    for (int type : {2, 3}) {
        SCOPED_TRACE(type);
        Array source = spacedCurve(1), target = spacedCurve(2);
        ktest::LogCapture log;
        auto m = strategy(type);
        ASSERT_NO_THROW(m->setCurvesAndMatch(&source, &target));
        EXPECT_EQ(m->getNumInterConnects(), UnoSpline::UNO_Morph::kMaxInterConnects);
        // The alert is a warning, not a limit: pairs are still added after 100, up to the
        // capacity. There is no alert for 256 because no pair is added to a full list.
        EXPECT_TRUE(log.contains("ALERT! numInterConnects >= 100: 200"));
        EXPECT_TRUE(log.contains("ALERT! numInterConnects >= 100: 255"));
        EXPECT_FALSE(log.contains("ALERT! numInterConnects >= 100: 256"));
        // Many pairs are turned away, but one match reports the overflow a single time.
        EXPECT_EQ(log.count("Assert failed at "), 1);
        EXPECT_EQ(log.count("Message numInterConnects"), 1);
        Array out;
        m->morph(0.5f, out);
        EXPECT_EQ(out.numPoints, UnoSpline::UNO_Morph::kMaxInterConnects);
        // A second match logs its overflow again, once.
        log.clear();
        // The second match must start from an empty list and report anew; a report flag that was
        // never reset would keep it silent.
        m->match();
        EXPECT_EQ(log.count("Message numInterConnects"), 1);
    }
    // Peaks and valleys: the walk from (0, 0) along the source and then along the target.
    UnoSpline::PeaksAndValleys_Morph walk;
    ktest::LogCapture log;
    // This walk adds 255 pairs, (1, 0) to (255, 0), so the next one has a single slot left. It
    // goes to (255, 1) at index 255, and the remaining steps are dropped.
    ASSERT_NO_THROW(walk.connectTo(255, 0));
    ASSERT_NO_THROW(walk.connectTo(255, 255));
    EXPECT_EQ(walk.getNumInterConnects(), UnoSpline::UNO_Morph::kMaxInterConnects);
    EXPECT_EQ(walk.getInterConnect(255).sourceIndex, 255);
    EXPECT_EQ(walk.getInterConnect(255).targetIndex, 1);
    EXPECT_EQ(log.count("Message numInterConnects"), 1);
}

TEST(UnoSplineMorph, MatchingWithoutBothCurvesBuildsNoPairs) {
    const Array curve = ktest::curveOf({{0, 0}, {0.5f, 1}, {1, 0}});
    for (int type = 0; type <= 4; ++type) {
        SCOPED_TRACE(type);
        {
            auto m = strategy(type);
            EXPECT_FALSE(m->isReady());
            // Without curves, matching does nothing, and morphing must not touch the missing
            // pointers. It empties the output instead, even at amount 0, where there is no source
            // to copy.
            m->match();
            EXPECT_EQ(m->getNumInterConnects(), 0);
            Array out = curve;
            m->morph(0.5f, out);
            EXPECT_EQ(out.numPoints, 0);
            m->morph(0.0f, out);
            EXPECT_EQ(out.numPoints, 0);
        }
        for (bool emptySource : {true, false}) {
            Array a = curve, empty;
            Array* source = emptySource ? &empty : &a;
            Array* target = emptySource ? &a : &empty;
            auto m = strategy(type);
            m->setCurvesAndMatch(source, target);
            // Ready means that both curves are set, not that they have points.
            EXPECT_TRUE(m->isReady());
            EXPECT_EQ(m->getNumInterConnects(), 0);
            Array out = curve;
            m->morph(0.5f, out);
            EXPECT_EQ(out.numPoints, 0);
            m->morph(0.0f, out);
            // With one side empty there are no pairs and the halfway result is empty, but the end
            // amounts still copy the original curves. Here that holds for crossfade too.
            EXPECT_TRUE(sameBytes(out, *source));
            m->morph(1.0f, out);
            EXPECT_TRUE(sameBytes(out, *target));
        }
    }
}

TEST(UnoSplineMorph, EasedAmountFollowsTheEaseCurve) {
    Array source = ktest::curveOf({{0, 0}, {1, 1}});
    Array target = source;
    UnoSpline::PointByPoint_Morph m;
    m.setCurvesAndMatch(&source, &target);
    for (int i = 0; i <= 100; ++i) {
        const float x = static_cast<float>(i) / 100.0f;
        // With the ease values of a fresh curve the amount passes through practically unchanged.
        EXPECT_NEAR(m.easedAmount(x), x, 0.001) << x;
    }
    struct Ease {
        float out, in;
    };
    for (const Ease e : {Ease{0.5f, 0.0f}, Ease{0.0f, 0.5f}, Ease{0.9f, 0.9f}}) {
        SCOPED_TRACE(e.out);
        // Set after matching and without matching again: the ease values are read from the source
        // through the stored pointer when the amount is eased.
        source.morphEaseOut = e.out;
        source.morphEaseIn = e.in;
        float previous = m.easedAmount(0.0f);
        EXPECT_NEAR(previous, 0.0f, 1e-6);
        for (int i = 1; i <= 100; ++i) {
            const float y = m.easedAmount(static_cast<float>(i) / 100.0f);
            // The eased amount must not run backwards; the small margin allows for float rounding.
            EXPECT_GE(y, previous - 1e-6f) << i;
            previous = y;
        }
        // After the loop, previous holds the value for amount 1, so the morph still arrives fully
        // at the target.
        EXPECT_NEAR(previous, 1.0f, 1e-6);
    }
    // Easing out holds the morph back at first.
    source.morphEaseOut = 0.9f;
    source.morphEaseIn = 0.0f;
    EXPECT_LT(m.easedAmount(0.25f), 0.2f);
}

TEST(UnoSplineMorph, MorphVectorsMoveTheSourceBetweenAnchors) {
    struct Case {
        const char* name;
        std::initializer_list<ktest::XY> points;
        std::vector<std::pair<int, Vec2>> morphVectors;
        std::vector<ktest::XY> moved;
    };
    // A morph vector makes its point an anchor, and the points between anchors keep their relative
    // place in x while their y stays. In the second case point 2 goes from 0.5 to 0.75, so point
    // 1, halfway from 0, moves to 0.375, and point 3, halfway to 1, moves to 0.875. Point 0 and
    // the last point close off the range.
    const Case cases[] = {
        {"no morph vectors",
         {{0, 0.1f}, {0.25f, 0.2f}, {0.5f, 0.3f}, {1, 0.4f}},
         {},
         {{0, 0.1f}, {0.25f, 0.2f}, {0.5f, 0.3f}, {1, 0.4f}}},
        {"one anchor, then the last point",
         {{0, 0.1f}, {0.25f, 0.2f}, {0.5f, 0.3f}, {0.75f, 0.4f}, {1, 0.5f}},
         {{2, {0.75f, 0.6f}}},
         {{0, 0.1f}, {0.375f, 0.2f}, {0.75f, 0.6f}, {0.875f, 0.4f}, {1, 0.5f}}},
        {"point 0 never moves",
         {{0, 0.1f}, {0.5f, 0.2f}, {1, 0.3f}},
         {{0, {0.4f, 0.9f}}},
         {{0, 0.1f}, {0.5f, 0.2f}, {1, 0.3f}}},
        {"two anchors",
         {{0, 0}, {0.2f, 0}, {0.4f, 0}, {0.6f, 0}, {0.8f, 0}, {1, 0}},
         {{2, {0.2f, 0.5f}}, {4, {0.9f, 0.5f}}},
         {{0, 0}, {0.1f, 0}, {0.2f, 0.5f}, {0.55f, 0}, {0.9f, 0.5f}, {1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Array source = ktest::curveOf(c.points);
        for (const auto& [i, mv] : c.morphVectors) {
            source.points[i].flags |= UnoSpline::HasMorphVector;
            source.points[i].MV = mv;
        }
        const Array before = source;
        Array target = ktest::curveOf({{0, 0}, {1, 1}});
        UnoSpline::ClosestX_Morph m;
        // Sets the pointers directly instead of matching, so that nothing but the moving step
        // runs.
        m.source = &source;
        m.target = &target;
        m.applyMorphVectors();
        const std::vector<ktest::XY> got = ktest::pointsOf(m.getMovedSource());
        ASSERT_EQ(got.size(), c.moved.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, c.moved[i].first, 1e-6) << i;
            EXPECT_NEAR(got[i].second, c.moved[i].second, 1e-6) << i;
        }
        const int last = source.numPoints - 1;
        // The cases list their anchors in ascending order, so a first entry of 0 means there is no
        // usable anchor.
        const bool anchored = !c.morphVectors.empty() && c.morphVectors.front().first != 0;
        if (anchored) {
            // As soon as there is an anchor, the last point serves as the closing one, and its own
            // position is written into its MV in the caller's source.
            expectVecNear(source.points[last].MV, source.points[last].XY, "the last anchor stands at itself");
        } else {
            // Without an anchor the source must stay as it was, and the moved copy must match it
            // byte for byte in the points in use.
            EXPECT_FALSE(source.differsFrom(before));
            EXPECT_EQ(std::memcmp(m.getMovedSource().points, source.points,
                                  sizeof(UnoSpline::Point) * source.numPoints),
                      0);
        }
    }
}
