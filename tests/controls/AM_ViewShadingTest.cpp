// Shaded primitives and lights: intersection tables for the three shapes, the ambient-only grey,
// hard and soft shadows, the light position, the area light and the supersampled sphere.
#include "FilterRig.h"

#include "controls/AM_ViewShading.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kfilter;
using kpane::PaneEditor;

namespace {

AM_ViewPrimitive* primitive(PaneEditor& e, const AM_Rect& rect, int32_t shape, int32_t cap) {
    auto* p = new AM_ViewPrimitive(e.manager.get(), rect);
    e.top->addChild(p, AM_ViewControl::kAllLayers, false);
    p->baseShape = shape;
    p->capStyle = cap;
    return p;
}

AM_ViewLight* light(PaneEditor& e, const AM_Rect& rect) {
    auto* l = new AM_ViewLight(e.manager.get(), rect);
    e.top->addChild(l, AM_ViewControl::kAllLayers, false);
    return l;
}

// One ray and its expected result. On a miss the point is not compared, but the distance still is,
// since a shape reports a value there too.
struct RayCase {
    const char* name;
    AM_Vec3 origin, direction;
    bool hit;
    AM_Vec3 point;
    // For the sphere this is the ray's gap to the centre less the radius, negative on a hit. In
    // the tables below the box gives -100 or 100, and a cylinder missed from straight above gives
    // 10000.
    double distance;
    bool checkNormal;
    AM_Vec3 normal;
};

// Prepares the primitive once for the whole table, so the caller has to set shape fields such as
// bevel beforehand.
void checkRays(AM_ViewPrimitive& p, const RayCase* cases, std::size_t count) {
    p.prepare(nullptr, nullptr);
    for (std::size_t i = 0; i < count; ++i) {
        const RayCase& k = cases[i];
        SCOPED_TRACE(k.name);
        // No unit normal equals 9, 9, 9, so a normal that intersect leaves unwritten fails the
        // check instead of passing by chance.
        AM_Vec3 normal{9, 9, 9}, point;
        double distance = 0.0;
        EXPECT_EQ(p.intersect(k.origin, k.direction, &normal, point, distance, true), k.hit);
        // Sizes are single-precision fractions of the bounds.
        EXPECT_NEAR(distance, k.distance, 1e-5);
        if (k.hit) {
            EXPECT_NEAR(point.x, k.point.x, 1e-5);
            EXPECT_NEAR(point.y, k.point.y, 1e-5);
            EXPECT_NEAR(point.z, k.point.z, 1e-5);
        }
        if (k.checkNormal) {
            EXPECT_NEAR(normal.x, k.normal.x, 1e-9);
            EXPECT_NEAR(normal.y, k.normal.y, 1e-9);
            EXPECT_NEAR(normal.z, k.normal.z, 1e-9);
        }
    }
}

AM_Vec3 unitVector(double x, double y, double z) {
    const double l = std::sqrt(x * x + y * y + z * z);
    return {x / l, y / l, z / l};
}

} // namespace

TEST(ViewPrimitive, WithoutLightsAndColoursEveryCoveredPixelIsTheAmbientGrey) {
    struct Case {
        const char* name;
        bool registered;
        float origin; // the context shows layout (10, 10) at pixel (0, 0) when -10
    } cases[] = {
        {"registered", true, 0.0f}, {"painted directly", false, 0.0f}, {"shifted origin", true, -10.0f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        PaneEditor e;
        // Offsetting the layout by the negated origin puts the shape at pixel (0, 0) in each case:
        // 10 - 10 = 0 for the shifted one.
        const float at = -k.origin;
        auto* p = primitive(e, {at, at, 20, 20}, AM_ViewPrimitive::kCylinder, AM_ViewPrimitive::kFlat);
        auto c = makeContext(e, 20, 20);
        c->setOrigin(k.origin, k.origin);
        if (k.registered) c->addPrimitive(p, nullptr, nullptr);
        p->render(*c);
        EXPECT_EQ(px(*c, 10, 10), 0xFF1A1A1Au); // 0.1 of white: 26
        // The cylinder's radius is 8 around (10, 10). This pixel is 6 away and covered; (1, 1) is
        // over 12 away and (19, 10) is 9 away, so both stay untouched.
        EXPECT_EQ(px(*c, 4, 10), 0xFF1A1A1Au);
        EXPECT_EQ(px(*c, 1, 1), 0u);
        EXPECT_EQ(px(*c, 19, 10), 0u);
    }
}

TEST(ViewPrimitive, SphereIntersections) {
    PaneEditor e;
    auto* p = primitive(e, {0, 0, 20, 20}, AM_ViewPrimitive::kSphere, AM_ViewPrimitive::kFlat);
    const double h = std::sqrt(75.0);
    // The sphere has radius 10 and its centre at (10, 10, 10). At x = 15 the offset is 5, so the
    // surface lies sqrt(100 - 25) = sqrt(75) above the centre and the distance is 5 - 10 = -5. The
    // miss at x = 25 gives 15 - 10 = 5.
    const RayCase cases[] = {
        {"centre", {10, 10, 1000}, {0, 0, -1}, true, {10, 10, 20}, -10, true, {0, 0, 1}},
        {"off centre", {15, 10, 1000}, {0, 0, -1}, true, {15, 10, 10 + h}, -5, true, {0.5, 0, h / 10}},
        {"miss", {25, 10, 1000}, {0, 0, -1}, false, {}, 5, false, {}},
    };
    checkRays(*p, cases, std::size(cases));
}

TEST(ViewPrimitive, CappedCylinderIntersections) {
    PaneEditor e;
    auto* p = primitive(e, {0, 0, 20, 20}, AM_ViewPrimitive::kCylinder, AM_ViewPrimitive::kFlat);
    // The radius is 8 and the top lies at z = 10. The oblique ray falls 20 at 0.8 a step, so t =
    // 25 and x = 10 + 25 * 0.3 = 17.5, which is 7.5 from the axis: 7.5 - 8 = -0.5. The level ray
    // meets the side at 10 - 8 = 2.
    const RayCase cases[] = {
        {"straight down", {12, 10, 1000}, {0, 0, -1}, true, {12, 10, 10}, -6, true, {0, 0, 1}},
        {"straight down beside", {30, 10, 1000}, {0, 0, -1}, false, {}, 10000, false, {}},
        {"oblique onto the top", {10, 10, 30}, {0.3, 0, -0.8}, true, {17.5, 10, 10}, -0.5, false, {}},
        {"level into the side", {-20, 10, 5}, {1, 0, 0}, true, {2, 10, 5}, -8, false, {}},
    };
    checkRays(*p, cases, std::size(cases));
}

TEST(ViewPrimitive, CapNormalsOfDomeRipplesAndFlat) {
    PaneEditor e;
    auto* p = primitive(e, {0, 0, 20, 20}, AM_ViewPrimitive::kCylinder, AM_ViewPrimitive::kDome);
    p->prepare(nullptr, nullptr);
    // The dome's normal leans towards the axis: an offset of 4 gives -4 / 10 in x and sqrt(100 -
    // 16) / 10 in z. A flat cap points straight up even off the axis.
    struct Case {
        int32_t cap;
        double hx, hy;
        AM_Vec3 normal;
    } cases[] = {
        {AM_ViewPrimitive::kDome, 14, 10, {-0.4, 0, std::sqrt(84.0) / 10}},
        {AM_ViewPrimitive::kRipples, 14, 10, unitVector(-std::sin(0.04), 0, (std::cos(0.04) + 1) * 2)},
        {AM_ViewPrimitive::kRipples, 10, 10, {0, 0, 1}}, // on the axis
        {AM_ViewPrimitive::kFlat, 14, 12, {0, 0, 1}},
    };
    for (const auto& k : cases) {
        // prepare ran once, with the dome set, so capNormal has to read the style at the time of
        // the call for the other rows to hold.
        p->capStyle = k.cap;
        const AM_Vec3 n = p->capNormal(k.hx, k.hy);
        EXPECT_NEAR(n.x, k.normal.x, 1e-9) << k.cap;
        EXPECT_NEAR(n.y, k.normal.y, 1e-9) << k.cap;
        EXPECT_NEAR(n.z, k.normal.z, 1e-9) << k.cap;
    }
}

TEST(ViewPrimitive, BevelledBoxIntersections) {
    PaneEditor e;
    // x 0..40, y 2..18, z 0..10, bevel band 4.
    auto* p = primitive(e, {0, 0, 40, 20}, AM_ViewPrimitive::kBox, AM_ViewPrimitive::kFlat);
    p->bevel = 0.5f;
    const double k = std::sqrt(0.5);
    // The bevel changes the normal and not the hit height, which stays 10. The tilt grows from 0
    // at the band's inner border to 1 at the edge: x = 39 is 1 from the edge of a band 4 wide, so
    // the outward part is 3 / 4 and the upward part 1 / 4 before scaling. At x = 2 both are 1 / 2,
    // hence k.
    const RayCase cases[] = {
        {"inside the left band", {2, 10, 1000}, {0, 0, -1}, true, {2, 10, 10}, -100, true, {-k, 0, k}},
        {"on the band's inner border", {4, 10, 1000}, {0, 0, -1}, true, {4, 10, 10}, -100, true, {0, 0, 1}},
        {"middle", {20, 10, 1000}, {0, 0, -1}, true, {20, 10, 10}, -100, true, {0, 0, 1}},
        {"right band", {39, 10, 1000}, {0, 0, -1}, true, {39, 10, 10}, -100, true, unitVector(0.75, 0, 0.25)},
        {"bottom band", {20, 3, 1000}, {0, 0, -1}, true, {20, 3, 10}, -100, true, unitVector(0, -0.75, 0.25)},
        {"outside", {41, 10, 1000}, {0, 0, -1}, false, {}, 100, false, {}},
        {"slanted from above", {20, 10, 50}, {0, 0, -0.5}, true, {20, 10, 10}, -100, true, {0, 0, 1}},
        {"level from the left", {-10, 10, 5}, {1, 0, 0}, true, {0, 10, 5}, -100, true, {-1, 0, 0}},
        {"level beside", {-10, 30, 5}, {1, 0, 0}, false, {}, 100, false, {}},
    };
    checkRays(*p, cases, std::size(cases));
}

TEST(ViewLight, PositionIsTheSquaredPropertyAroundTheControlsCentre) {
    PaneEditor e;
    auto* l = light(e, {50, 20, 16, 16});
    // Each property is squared with its sign kept. The centre of the rectangle is (58, 28), so x =
    // -3 gives 58 - 9 = 49, y = 2 gives 28 + 4 = 32 and z = -5 gives -25.
    struct Case {
        float x, y, z;
        AM_Vec3 position;
    } cases[] = {{0, 0, 0, {58, 28, 0}}, {10, 0, 0, {158, 28, 0}}, {-3, 2, -5, {49, 32, -25}}};
    for (const auto& k : cases) {
        l->x = k.x, l->y = k.y, l->z = k.z;
        const AM_Vec3 p = l->getPosition();
        EXPECT_DOUBLE_EQ(p.x, k.position.x);
        EXPECT_DOUBLE_EQ(p.y, k.position.y);
        EXPECT_DOUBLE_EQ(p.z, k.position.z);
    }
}

TEST(ViewLight, SizeOneCastsHardShadowsOtherSizesSoftOnes) {
    // The shaded sphere's top at (10, 10, 20); the light 80 above it; a blocker sphere between.
    struct Case {
        const char* name;
        float size;
        bool blocker;
        float blockerX; // centre x of the blocker at height 60
        bool lit;
        // In the last row the blocker's centre is 7 from the ray and its radius is 5, a miss by 2.
        // That gives 2 / 9 * 4 = 0.889 and (0.889 + 1) * 0.5 = 0.944, a partial shadow where size
        // 1 gives full light.
        double intensity;
    } cases[] = {
        {"hard, open", 1.0f, false, 0, true, 1.0},
        {"hard, blocked", 1.0f, true, 10, false, 0.0},
        {"hard, passing beside", 1.0f, true, 17, true, 1.0},
        {"soft, open", 3.0f, false, 0, true, 1.0},
        {"soft, blocked", 3.0f, true, 10, false, 0.0},
        // Missing by 2 at 40 of the 80 units: u = 2 / 9 * 6400 / 1600.
        {"soft, passing beside", 3.0f, true, 17, true, (2.0 / 9.0 * 4.0 + 1.0) * 0.5},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh editor and context per case keep one row's blocker from shadowing the next.
        PaneEditor e;
        auto* shaded = primitive(e, {0, 0, 20, 20}, AM_ViewPrimitive::kSphere, AM_ViewPrimitive::kFlat);
        auto* l = light(e, {2, 2, 16, 16});
        l->z = 10.0f; // 100 up
        l->size = k.size;
        auto c = makeContext(e, 20, 20);
        c->addLight(l, nullptr, nullptr);
        c->addPrimitive(shaded, nullptr, nullptr);
        if (k.blocker) {
            auto* b =
                primitive(e, {k.blockerX - 5, 5, 10, 10}, AM_ViewPrimitive::kSphere, AM_ViewPrimitive::kFlat);
            b->extrusion = 60.0f;
            c->addPrimitive(b, nullptr, nullptr);
        }
        AM_Vec3 direction;
        double intensity = 0.0;
        EXPECT_EQ(l->illuminate(*c, shaded, {10, 10, 20}, direction, intensity), k.lit);
        if (k.lit) {
            EXPECT_NEAR(intensity, k.intensity, 1e-9);
            EXPECT_NEAR(direction.z, -1.0, 1e-9);
        }
    }
}

TEST(ViewLight, AreaLightCountsItsFourUnshadowedSamples) {
    PaneEditor e;
    auto* shaded = primitive(e, {0, 0, 20, 20}, AM_ViewPrimitive::kSphere, AM_ViewPrimitive::kFlat);
    auto* l = light(e, {2, 2, 16, 16});
    l->z = 10.0f;
    l->size = 2.0f; // samples 4 units off in x and y
    l->brightness = 2.0f;
    auto c = makeContext(e, 20, 20);
    c->addLight(l, nullptr, nullptr);
    c->addPrimitive(shaded, nullptr, nullptr);
    AM_Vec3 direction;
    double intensity = 0.0;
    ASSERT_TRUE(l->illuminateArea(*c, shaded, {10, 10, 20}, direction, intensity));
    EXPECT_DOUBLE_EQ(intensity, 2.0);
    EXPECT_NEAR(direction.x, 0.0, 1e-12);
    // A small blocker halfway along the first sample's ray only.
    auto* b = primitive(e, {6.5f, 6.5f, 3, 3}, AM_ViewPrimitive::kSphere, AM_ViewPrimitive::kFlat);
    b->extrusion = 60.0f;
    c->addPrimitive(b, nullptr, nullptr);
    ASSERT_TRUE(l->illuminateArea(*c, shaded, {10, 10, 20}, direction, intensity));
    // Three of four samples at brightness 2: 3 / 4 * 2 = 1.5.
    EXPECT_DOUBLE_EQ(intensity, 1.5);
    // The three open samples sit at +x, +x+y and +y of the light: their rays lean towards -x, -y.
    EXPECT_LT(direction.x, 0.0);
    EXPECT_LT(direction.y, 0.0);
}

TEST(ViewPrimitive, PaintSphereSupersamplesAndCoversByTheSamplesInside) {
    PaneEditor e;
    auto* p = primitive(e, {0, 0, 20, 20}, AM_ViewPrimitive::kSphere, AM_ViewPrimitive::kFlat);
    auto c = makeContext(e, 12, 12);
    p->paintSphere(*c, 5, 5, 3);
    // Coverage is the samples inside / 4 * 255: three give 191, one gives 64. The colour is scaled
    // along with it, from 26 to 19 (0x13) and to 6. The pixels at x = 2 and x = 8 differ although
    // both are 3 from the centre, as the samples are not symmetric about the pixel's coordinate.
    struct Spot {
        int x, y;
        uint32_t pixel;
    } spots[] = {
        {5, 5, 0xFF1A1A1Au}, // four samples: ambient 0.1 of white
        {2, 5, 0xBF131313u}, // three samples: coverage 191
        {8, 5, 0x40060606u}, // one sample: coverage 64
        {9, 5, 0u},          // none
    };
    for (const auto& s : spots)
        EXPECT_EQ(px(*c, s.x, s.y), s.pixel) << s.x << "," << s.y;
}

TEST(ViewPrimitive, OwnEditCommandsAreSwallowedOthersGoToTheBase) {
    // The low half of an item holds 5 for the swallowed commands and the high half the entry. In
    // the context menu entry 50 is swallowed and 49 is not, while in mode 0 entry 3 is; a low half
    // of 6 goes on to the base.
    struct Case {
        int32_t mode;
        uint32_t item;
        bool swallowed;
    } cases[] = {{0, 5u | (3u << 16), true},
                 {AM_ViewControl::kEditMenuContext, 5u | (50u << 16), true},
                 {AM_ViewControl::kEditMenuContext, 5u | (49u << 16), false},
                 {0, 6u, false}};
    for (const auto& k : cases)
        EXPECT_EQ(AM_ViewShadingEdit::swallowsCommand(k.mode, k.item), k.swallowed) << k.item;
}

TEST(ViewPrimitive, PaneRegistersItsLightAndPrimitiveChildren) {
    PaneEditor e;
    AM_View_Pane* pane = e.pane({0, 0, 40, 40});
    pane->useOffscreen = true;
    pane->setName("Panel");
    auto* p = new AM_ViewPrimitive(e.manager.get(), {0, 0, 40, 40});
    p->setName("Knob");
    pane->addChild(p, AM_ViewControl::kAllLayers, false);
    auto* l = new AM_ViewLight(e.manager.get(), {0, 0, 8, 8});
    l->setName("Sun");
    l->z = 10.0f;
    pane->addChild(l, AM_ViewControl::kAllLayers, false);
    e.show();
    // Makes the next paintTree fill the offscreen buffer anew, so that the registrations happen
    // while the log below is listening.
    pane->invalidateCache();
    ktest::LogCapture log;
    pane->paintTree(e.context(), pane->getBounds(), true, false, false);
    EXPECT_NE(log.joined().find("Panel adds Light Sun"), std::string::npos);
    EXPECT_NE(log.joined().find("Panel adds Primitive Knob"), std::string::npos);
    AM_Context* buffer = pane->getOffScreenContext();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->getLightCount(), 1);
    EXPECT_EQ(buffer->getPrimitiveCount(), 1);
    // Lit from straight above, the flat top is brighter than the ambient grey.
    EXPECT_GT(channel(px(*buffer, 20, 20), 16), 0x1A);
}
