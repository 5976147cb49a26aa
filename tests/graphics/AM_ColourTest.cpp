/*
 * Checks a colour on its own and as a gradient, which is a colour with further colours as its
 * children. The tests cover naming, copying, sampling, pixel conversion, HSV and the adjustments,
 * mostly by setting channels, calling one operation and comparing all four channels through a
 * shared helper. Gradients come from a second helper that builds a red to blue pair inside a
 * test's own tree. The counter behind made-up names is shared by all colours, so tests read it
 * first and compare relative to that value instead of expecting fixed numbers.
 */
#include "graphics/AM_Colour.h"

#include "graphics/ColourTree.h"
#include "support/LogCapture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

// The tolerance absorbs float rounding but is far below one byte level (1/255, about 0.0039), so a
// channel that is off by one level still fails. The text in what names the case in a failure.
void expectRGBA(const AM_Colour& c, float r, float g, float b, float a, const char* what = "") {
    EXPECT_NEAR(c.getRed(), r, 1e-5) << what;
    EXPECT_NEAR(c.getGreen(), g, 1e-5) << what;
    EXPECT_NEAR(c.getBlue(), b, 1e-5) << what;
    EXPECT_NEAR(c.getAlpha(), a, 1e-5) << what;
}

// A gradient red (at 0) -> blue stop at 0.5, owned by the tree.
AM_Colour* makeGradient(ktest::ColourTree& tree, float stopLocation = 0.5f) {
    // This two-argument form replaces the name GRADIENT with a made-up one, so tests must ask the
    // gradient for its name.
    auto* gradient = new AM_Colour(&tree, "GRADIENT");
    gradient->setRGBAf(1, 0, 0, 1);
    auto* stop = new AM_Colour(&tree, "stop", 0x0000FFFF);
    stop->setLocation(stopLocation);
    stop->setStop(true);
    gradient->addChild(stop);
    tree.addColour(gradient);
    return gradient;
}

// The constructor without arguments makes a scratch colour: it has no kind bit and does not
// advance the counter, so using one never shifts the made-up names.
TEST(AM_Colour, DefaultIsATemporaryOpaqueBlackPlainColour) {
    const int32_t counter = AM_Colour::colourCounter();
    AM_Colour c;
    EXPECT_STREQ(c.getName(), "plain colour");
    expectRGBA(c, 0, 0, 0, 1);
    EXPECT_TRUE(c.isTemporary());
    EXPECT_FALSE(c.isStop());
    EXPECT_EQ(c.getLocation(), 0.0f);
    EXPECT_EQ(c.getStateWord() & AM_Colour::kKindColour, 0u);
    EXPECT_EQ(AM_Colour::colourCounter(), counter);
}

// Every constructor that takes an owner and a name counts the colour and sets the kind bit, even
// for a null owner. Names are cut to 31 characters.
TEST(AM_Colour, OwnerConstructorsSetTheKindBitEvenWithoutOwnerAndCutNames) {
    ktest::ColourTree tree;
    const int32_t counter = AM_Colour::colourCounter();
    AM_Colour loose(nullptr, "loose");
    AM_Colour owned(&tree, "owned", 0xFF800040);
    AM_Colour longName(&tree, "a colour name that is much longer than thirty-one");
    AM_Colour empty(&tree, "");
    EXPECT_EQ(AM_Colour::colourCounter(), counter + 4);
    EXPECT_NE(loose.getStateWord() & AM_Colour::kKindColour, 0u);
    EXPECT_NE(owned.getStateWord() & AM_Colour::kKindColour, 0u);
    EXPECT_TRUE(loose.isTemporary());
    EXPECT_FALSE(owned.isTemporary());
    // The value is read as red, green, blue, alpha from the top byte down: FF, 80, 00, 40 give
    // 255, 128, 0 and 64 out of 255.
    expectRGBA(owned, 1.0f, 128 / 255.0f, 0.0f, 64 / 255.0f);
    EXPECT_EQ(std::string(longName.getName()), std::string("a colour name that is much long"));
    EXPECT_STREQ(empty.getName(), "");
    // The colour loose was made earlier but has no owner, so it takes no instance number and the
    // first owned colour gets 0.
    EXPECT_EQ(owned.getInstanceNumber(), 0);
    EXPECT_EQ(longName.getInstanceNumber(), 1);
}

// A made-up name uses the counter's value from before the constructor advances it. If that name is
// taken, numbers are tried from 1 upwards, with a log line for each clash.
TEST(AM_Colour, MadeUpNamesUseTheCounterAndTheFirstFreeNumberOnAClash) {
    ktest::ColourTree tree;
    ktest::LogCapture log;
    const int32_t n = AM_Colour::colourCounter();
    auto* unnamed = new AM_Colour(&tree, nullptr);
    EXPECT_EQ(std::string(unnamed->getName()), "Colour " + std::to_string(n));
    tree.addColour(unnamed);

    auto* gradient = new AM_Colour(&tree, "GRADIENT");
    EXPECT_EQ(std::string(gradient->getName()), "Gradient " + std::to_string(n + 1));
    EXPECT_FALSE(gradient->isGradient()) << "stops come later";
    tree.addColour(gradient);
    AM_Colour literal(&tree, "GRADIENT", 0xFFFFFFFF);
    EXPECT_STREQ(literal.getName(), "GRADIENT") << "only the two-argument form makes gradient names";

    // The next made-up name is "Colour c" with c the counter: take it and "Colour 1" beforehand.
    tree.addColour(new AM_Colour(&tree, "Colour 1"));
    // Making the blocking colour advances the counter as well, hence the + 1. With the counter at
    // 7, c is 8; after the constructor the counter is 8, and the next made-up name clashes with
    // "Colour 8".
    const int32_t c = AM_Colour::colourCounter() + 1;
    tree.addColour(new AM_Colour(&tree, ("Colour " + std::to_string(c)).c_str()));
    ASSERT_EQ(AM_Colour::colourCounter(), c);
    // Finds the number the constructor should settle on, since colours made earlier in this test
    // may already hold some of the low ones.
    int k = 1;
    while (tree.findColour(("Colour " + std::to_string(k)).c_str()))
        ++k;
    // Drops earlier messages so that the count below covers only the constructor of walked.
    log.clear();
    AM_Colour walked(&tree, nullptr);
    EXPECT_EQ(std::string(walked.getName()), "Colour " + std::to_string(k));
    EXPECT_EQ(log.count("already exists!"), k); // the counter's name, then 1 .. k - 1
    EXPECT_TRUE(log.contains("Colour 'Colour " + std::to_string(c) + "' already exists!"));
    EXPECT_TRUE(log.contains("Colour 'Colour 1' already exists!"));
}

TEST(AM_Colour, WithoutOwnerAnUnnamedColourIsNamedFromTheCounter) {
    const int32_t n = AM_Colour::colourCounter();
    AM_Colour c(nullptr, nullptr);
    EXPECT_EQ(std::string(c.getName()), "Colour " + std::to_string(n));
    AM_Colour g(nullptr, "GRADIENT");
    EXPECT_EQ(std::string(g.getName()), "Gradient " + std::to_string(n + 1));
}

// The copy constructor copies the whole tree below the colour, prefixes each name with "Copy of "
// and keeps locations and stop marks. It leaves the counter alone.
TEST(AM_Colour, DeepCopyCopiesStopsUnderTheNewNameWithoutCounting) {
    ktest::ColourTree tree;
    AM_Colour* gradient = makeGradient(tree, 0.75f);
    auto* nested = new AM_Colour(&tree, "nested", 0x00FF0080);
    gradient->getStop(1)->addChild(nested);
    const int32_t counter = AM_Colour::colourCounter();

    AM_Colour copy(*gradient, &tree);
    EXPECT_EQ(AM_Colour::colourCounter(), counter);
    EXPECT_EQ(std::string(copy.getName()), std::string("Copy of ") + gradient->getName());
    ASSERT_EQ(copy.getStopCount(), 2);
    AM_Colour* stop = copy.getStop(1);
    EXPECT_STREQ(stop->getName(), "Copy of stop");
    EXPECT_FLOAT_EQ(stop->getLocation(), 0.75f);
    EXPECT_TRUE(stop->isStop());
    expectRGBA(*stop, 0, 0, 1, 1);
    // The copied stop must point to the copy as its parent, not to the source gradient.
    EXPECT_EQ(stop->getParent(), &copy);
    ASSERT_EQ(stop->getStopCount(), 2);
    EXPECT_STREQ(stop->getStop(1)->getName(), "Copy of nested");

    // The name has 29 characters; with the 8 of the prefix that makes 37, so 23 of them survive
    // the cut to 31, the last being a space.
    AM_Colour longName(nullptr, "twenty-nine characters long..");
    AM_Colour longCopy(longName, nullptr);
    EXPECT_EQ(std::string(longCopy.getName()), "Copy of twenty-nine characters ");
    EXPECT_TRUE(longCopy.isTemporary());
}

// With the flag set, copyFrom makes the number of stops match the source, adding or removing as
// needed. The count includes the colour itself, so a plain colour has 1.
TEST(AM_Colour, CopyFromGrowsAndShrinksTheStops) {
    ktest::ColourTree tree;
    AM_Colour* three = makeGradient(tree);
    three->addChild(new AM_Colour(&tree, "third", 0x00FF00FF));
    AM_Colour target;
    target.copyFrom(*three, true);
    ASSERT_EQ(target.getStopCount(), 3);
    expectRGBA(target, 1, 0, 0, 1);
    expectRGBA(*target.getStop(1), 0, 0, 1, 1);
    expectRGBA(*target.getStop(2), 0, 1, 0, 1);
    EXPECT_EQ(target.getStop(2)->getLocation(), 0.0f) << "locations are not copied";

    AM_Colour plain(nullptr, "plain", 0x11223344);
    target.copyFrom(plain, true);
    EXPECT_EQ(target.getStopCount(), 1);
    EXPECT_FALSE(target.isGradient());
    EXPECT_EQ(target.getStop(1), nullptr);

    target.copyFrom(*three, false);
    EXPECT_EQ(target.getStopCount(), 1) << "without stops only the channels";
}

// One sample: where on the gradient to look, the opacity to apply, and the channels expected.
struct ColourAtCase {
    const char* what;
    float position, opacity;
    float r, g, b, a;
};

TEST(AM_Colour, ColourAtInterpolatesBetweenTheNearestStops) {
    ktest::ColourTree tree;
    AM_Colour* gradient = makeGradient(tree); // red at 0, blue at 0.5
    // Making the stop half transparent shows that alpha is interpolated too: halfway between 1 and
    // 0.5 it is 0.75.
    gradient->getStop(1)->setRGBAf(0, 0, 1, 0.5f);
    // Positions past the last stop keep its colour and negative ones count as 0. Opacity
    // multiplies the sampled alpha, so 1 at opacity 0.5 gives 0.5.
    const ColourAtCase cases[] = {
        {"halfway at 0.25", 0.25f, 1.0f, 0.5f, 0.0f, 0.5f, 0.75f},
        {"the stop itself at 0.75", 0.75f, 1.0f, 0.0f, 0.0f, 1.0f, 0.5f},
        {"beyond 1", 1.5f, 1.0f, 0.0f, 0.0f, 1.0f, 0.5f},
        {"negative as 0", -3.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f},
        {"at the stop", 0.5f, 1.0f, 0.0f, 0.0f, 1.0f, 0.5f},
        {"opacity scales alpha", 0.0f, 0.5f, 1.0f, 0.0f, 0.0f, 0.5f},
    };
    AM_Colour out;
    for (const ColourAtCase& c : cases) {
        out.colourAt(gradient, c.position, c.opacity);
        expectRGBA(out, c.r, c.g, c.b, c.a, c.what);
    }
    AM_Colour plain(nullptr, "p", 0x336699FF);
    out.colourAt(&plain, 0.9f, 0.25f);
    expectRGBA(out, 0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 0.25f, "plain");
    // No source at all gives black, with the opacity as its alpha.
    out.colourAt(nullptr, 0.5f, 0.5f);
    expectRGBA(out, 0, 0, 0, 0.5f, "none");
}

// With two stops at the same location, a position before them blends towards the later one and a
// position after them takes the earlier one, so the order of the children matters.
TEST(AM_Colour, ColourAtTiesTakeTheFirstStopBelowAndTheLastAbove) {
    ktest::ColourTree tree;
    AM_Colour* gradient = makeGradient(tree); // stop "stop" blue at 0.5
    auto* twin = new AM_Colour(&tree, "twin", 0x00FF00FF);
    twin->setLocation(0.5f);
    gradient->addChild(twin);
    AM_Colour out;
    // Halfway between red at 0 and green at 0.5, which gives half of each.
    out.colourAt(gradient, 0.25f, 1.0f); // upper: the last at 0.5 (green)
    expectRGBA(out, 0.5f, 0.5f, 0.0f, 1.0f, "below the twins");
    out.colourAt(gradient, 0.75f, 1.0f); // lower: the first at 0.5 (blue)
    expectRGBA(out, 0.0f, 0.0f, 1.0f, 1.0f, "above the twins");
}

// Both functions write blue, green, red, alpha and multiply the colour by alpha. toPixel uses the
// alpha already cut to a byte, pixelAt the exact product, so red 0.998 gives 253 in one and 254 in
// the other.
TEST(AM_Colour, PixelsTruncateFromTheExactOrTheByteAlpha) {
    AM_Colour c;
    c.setRGBAf(0.998f, 0.5f, 0.25f, 0.999f);
    uint8_t own[4], sampled[4];
    c.toPixel(own);
    c.pixelAt(sampled, 0.3f);
    EXPECT_EQ(own[3], 254); // trunc(254.745)
    EXPECT_EQ(own[2], 253); // trunc(0.998 x 254)
    EXPECT_EQ(own[1], 127);
    EXPECT_EQ(own[0], 63);
    EXPECT_EQ(sampled[3], 254);
    EXPECT_EQ(sampled[2], 254); // trunc(0.998 x 254.745)
    EXPECT_EQ(sampled[1], 127);
    EXPECT_EQ(sampled[0], 63);
}

TEST(AM_Colour, SetARGB32UnpremultipliesAndATransparentPixelIsTransparentBlack) {
    AM_Colour c;
    // The input is premultiplied ARGB: alpha 0x80 is 128 and red 0x40 is 64, so the plain red is
    // 64 / 128 = 0.5.
    c.setARGB32(0x80400000);
    expectRGBA(c, 0.5f, 0.0f, 0.0f, 128 / 255.0f);
    // With alpha 0 there is nothing to divide by, so the colour bytes are dropped.
    c.setARGB32(0x00FFFFFF);
    expectRGBA(c, 0, 0, 0, 0);
    c.setRGBA32(0x11223344);
    EXPECT_EQ(c.getRGBA32(), 0x11223344u);
}

TEST(AM_Colour, HsvRoundTripAndHue360IsHue0) {
    AM_Colour c;
    c.setRGBAf(1.0f, 0.5f, 0.0f, 1.0f);
    EXPECT_NEAR(c.rgbToHsv(), 30.0f, 1e-4);
    EXPECT_NEAR(c.getSaturation(), 1.0f, 1e-6);
    EXPECT_NEAR(c.getValue(), 1.0f, 1e-6);
    // Overwrites only the channels. The hue, saturation and value stored by rgbToHsv are kept
    // separately, and hsvToRgb rebuilds the orange from them.
    c.setRGBAf(0, 0, 0, 1);
    c.hsvToRgb();
    expectRGBA(c, 1.0f, 0.5f, 0.0f, 1.0f, "back");

    for (float hue : {0.0f, 60.0f, 120.0f, 180.0f, 240.0f, 300.0f, 359.0f}) {
        AM_Colour h;
        h.setHSV(hue, 0.6f, 0.8f);
        h.hsvToRgb();
        EXPECT_NEAR(h.rgbToHsv(), hue, 1e-3);
    }
    AM_Colour a, b;
    a.setHSV(360.0f, 1.0f, 1.0f);
    a.hsvToRgb();
    b.setHSV(0.0f, 1.0f, 1.0f);
    b.hsvToRgb();
    expectRGBA(a, b.getRed(), b.getGreen(), b.getBlue(), 1.0f, "360");
    a.setHSV(10.0f, -0.5f, 0.5f);
    a.hsvToRgb();
    EXPECT_EQ(a.getSaturation(), 0.0f);
    expectRGBA(a, 0.5f, 0.5f, 0.5f, 1.0f, "negative saturation is grey");
}

// Hue goes round the circle: 350 + 20 gives 10, and 10 - 20 gives 350. Saturation and value stop
// at 0 and 1, so 0.9 + 0.2 becomes 1.
TEST(AM_Colour, ShiftHsvWrapsHueAndClampsTheRest) {
    AM_Colour c;
    c.setHSV(350.0f, 0.9f, 0.1f);
    c.shiftHSV(20.0f, 0.2f, -0.5f);
    EXPECT_NEAR(c.getHue(), 10.0f, 1e-4);
    EXPECT_EQ(c.getSaturation(), 1.0f);
    EXPECT_EQ(c.getValue(), 0.0f);
    c.shiftHSV(-20.0f, -2.0f, 2.0f);
    EXPECT_NEAR(c.getHue(), 350.0f, 1e-4);
    EXPECT_EQ(c.getSaturation(), 0.0f);
    EXPECT_EQ(c.getValue(), 1.0f);
}

// The arguments are exposure, offset, gamma, hue, saturation and value, each neutral at 0. Alpha
// stays as it was.
TEST(AM_Colour, AdjustmentsChangeNothingAtZeroAndApplyToEveryStop) {
    ktest::ColourTree tree;
    AM_Colour* gradient = makeGradient(tree);
    gradient->setRGBAf(0.2f, 0.4f, 0.6f, 0.5f);
    gradient->getStop(1)->setRGBAf(0.1f, 0.3f, 0.45f, 1.0f);
    gradient->applyAdjustments(0, 0, 0, 0, 0, 0);
    expectRGBA(*gradient, 0.2f, 0.4f, 0.6f, 0.5f, "zeros");

    // Doubling takes blue from 0.6 to 1.2, which is clamped to 1.
    gradient->applyAdjustments(3, 0, 0, 0, 0, 0); // gain 2
    expectRGBA(*gradient, 0.4f, 0.8f, 1.0f, 0.5f, "exposure 3 doubles");
    expectRGBA(*gradient->getStop(1), 0.2f, 0.6f, 0.9f, 1.0f, "stop too");

    AM_Colour c;
    c.setRGBAf(0.25f, 0.0f, 0.81f, 1.0f);
    // The exponent is 1 / (1 + 1), a square root: 0.25 becomes 0.5 and 0.81 becomes 0.9.
    c.applyAdjustments(0, 0, 1, 0, 0, 0); // exponent 1/2
    expectRGBA(c, 0.5f, 0.0f, 0.9f, 1.0f, "gamma");
    c.setRGBAf(0.25f, 0.0f, 0.95f, 1.0f);
    c.applyAdjustments(0, 10, 0, 0, 0, 0); // + 0.1
    expectRGBA(c, 0.35f, 0.1f, 1.0f, 1.0f, "offset");
    c.setRGBAf(1.0f, 0.0f, 0.0f, 1.0f);
    // Red has hue 0, so 120 turns it green; -50 lowers the value from 1 to 0.5.
    c.applyAdjustments(0, 0, 0, 120, 0, -50); // green at half value
    expectRGBA(c, 0.0f, 0.5f, 0.0f, 1.0f, "hue and value shifts");
}

// Tinting gives the colour the reference's direction at its own length, treating the channels as a
// vector. The reference's alpha is the strength of the tint.
TEST(AM_Colour, TintTowardsKeepsBrightnessAndAlpha) {
    AM_Colour c, ref;
    c.setRGBAf(0.2f, 0.2f, 0.2f, 0.7f);
    ref.setRGBAf(1.0f, 0.0f, 0.0f, 1.0f);
    c.tintTowards(ref);
    // The length of (0.2, 0.2, 0.2), about 0.346; full red as reference puts all of it into red.
    const float k = std::sqrt(3.0f) * 0.2f;
    expectRGBA(c, k, 0.0f, 0.0f, 0.7f, "full");

    c.setRGBAf(0.2f, 0.2f, 0.2f, 1.0f);
    // At half strength red is 0.5 x 0.346 + 0.5 x 0.2, about 0.273, and the other channels keep
    // 0.1.
    ref.setRGBAf(1.0f, 0.0f, 0.0f, 0.5f);
    c.tintTowards(ref);
    expectRGBA(c, 0.5f * k + 0.1f, 0.1f, 0.1f, 1.0f, "half");

    c.setRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    ref.setRGBAf(1.0f, 0.0f, 0.0f, 1.0f);
    c.tintTowards(ref);
    expectRGBA(c, 1.0f, 0.0f, 0.0f, 1.0f, "clamped at 1");

    // A black reference has no direction to take, so the tint part is 0 and half strength just
    // halves each channel.
    c.setRGBAf(0.4f, 0.6f, 0.8f, 1.0f);
    ref.setRGBAf(0.0f, 0.0f, 0.0f, 0.5f);
    c.tintTowards(ref);
    expectRGBA(c, 0.2f, 0.3f, 0.4f, 1.0f, "black reference");
}

// The scaling reaches stops of stops as well: deep goes from 128 / 255 to 64 / 255.
TEST(AM_Colour, ScaleAlphaReachesEveryStop) {
    ktest::ColourTree tree;
    AM_Colour* gradient = makeGradient(tree);
    gradient->getStop(1)->addChild(new AM_Colour(&tree, "deep", 0xFFFFFF80));
    gradient->scaleAlpha(0.5f);
    EXPECT_FLOAT_EQ(gradient->getAlpha(), 0.5f);
    EXPECT_FLOAT_EQ(gradient->getStop(1)->getAlpha(), 0.5f);
    EXPECT_NEAR(gradient->getStop(1)->getStop(1)->getAlpha(), 64 / 255.0f, 1e-3);
}

TEST(AM_Colour, TransparencyLooksAtStopsAndOptionallyTheNextSibling) {
    ktest::ColourTree tree;
    AM_Colour* gradient = makeGradient(tree);
    EXPECT_FALSE(gradient->hasTransparency(false));
    gradient->getStop(1)->setRGBAf(0, 0, 1, 0.5f);
    EXPECT_TRUE(gradient->hasTransparency(false));
    gradient->getStop(1)->setRGBAf(0, 0, 1, 1);
    // Added to the tree after the gradient, so it becomes the gradient's next sibling. Only the
    // call with true looks at it.
    tree.addColour(new AM_Colour(&tree, "glass", 0xFFFFFF10));
    EXPECT_FALSE(gradient->hasTransparency(false));
    EXPECT_TRUE(gradient->hasTransparency(true));
}

} // namespace
