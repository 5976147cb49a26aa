/*
 * Checks the conversion between a parameter's stored value and the text a user sees and types.
 * Records get their unit through setUnit, which splits a name such as "pitch" into a shown unit
 * and a scale; format then applies the scale and parse inverts it. Tables pin single texts in each
 * direction, and round trips feed format's output back into parse. Refused texts must leave the
 * caller's value untouched.
 */
#include "params/AM_ParameterText.h"

#include "params/ParameterInfo.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace parametertext {

// The record is built without a unit, so setUnit alone decides both the unit field and the scale.
// Values beyond the limits passed here are still expected as they are: 1500 Hz shows as "1.5kHz",
// not as 200.
ParameterInfo floatWithUnit(const char* unit) {
    ParameterInfo record("P", "Param", AM_ParamKind::kFloat, -200, 200, 0, "");
    AM_ParameterText::setUnit(record, unit);
    return record;
}

// The returned string copies the local buffer up to its terminating zero, so format has to end its
// text within the 64 bytes.
std::string textOf(const char* unit, double value) {
    char out[64];
    AM_ParameterText::format(floatWithUnit(unit), value, out, sizeof out);
    return out;
}

// Value comes before text here, while ParseCase has text before value; the brace-initialised rows
// depend on that order.
struct TextCase {
    const char* unit;
    double value;
    const char* text;
};

TEST(AM_ParameterText, EachUnitShowsTheQuantityItsValueStandsFor) {
    // The curved scales can be checked by hand. "envtime" fits 0.02 ms times the cube: 50 gives
    // 125000 x 0.02 = 2500 ms, shown as 2.5s. "lagtime" fits 10 ms x (2^v - 1): 10 gives 10230 ms.
    // "pitch" doubles every 12 steps around 69 = 440 Hz, and "snap" counts from 1. A "/16" value
    // reduces to a fraction only when whole, so 4.1 stays in 16ths, and -0.001 must not show as
    // "-0.00".
    const TextCase cases[] = {
        {"%", 50.0, "50%"},          {"%", -5.0, "-5%"},
        {"%", 7.26, "7.26%"},        {"%", 12.6, "12.6%"},
        {"dB", -6.0, "-6dB"},        {"dB/2", -12.0, "-6dB"},
        {"Hz", 1500.0, "1.5kHz"},    {"ms", 12.34, "12.34ms"},
        {"st", 7.0, "7st"},          {"st", -12.5, "-12.5st"},
        {"ct", 12.5, "12.5ct"},      {"oct", 2.5, "2.5oct"},
        {"/16", 4.0, "1/4"},         {"pitch", 69.0, "440Hz"},
        {"pitch", 57.0, "220Hz"},    {"pitch", 150.0, "47.36kHz"},
        {"pitch", 60.0, "261.6Hz"},  {"pitch-24", 69.0, "110Hz"},
        {"envtime", 50.0, "2.5s"},   {"envtime", 10.0, "20ms"},
        {"envtime", 100.0, "20s"},   {"envtime", 0.0, "0ms"},
        {"2^s", -3.0, "125ms"},      {"2^s", 1.0, "2s"},
        {"lagtime", 0.0, "0ms"},     {"lagtime", 1.0, "10ms"},
        {"lagtime", 10.0, "10.23s"}, {"x", 4.0, "4x"},
        {"2^x", -1.0, "0.5x"},       {"2^x", 5.0, "32x"},
        {"steps", 4.0, "4 steps"},   {"snaps", -2.5, "-2.5 snaps"},
        {"%x2", 0.5, "100%"},        {"%x2", -0.125, "-25%"},
        {"snap", 0.0, "Snap 1"},     {"snap", 7.5, "Snap 8.5"},
        {"snap", 8.0, "Snap 9"},     {"steps", 1.0, "1 step"},
        {"snaps", -1.0, "-1 snap"},  {"/", 2.0, "/2"},
        {"voices", 1.0, "1 voice"},  {"voices", 4.0, "4 voices"},
        {"/16", 3.0, "3/16"},        {"/16", 16.0, "1/1"},
        {"/16", 6.0, "3/8"},         {"/16", 4.1, "4.1 16ths"},
        {"", 3.14159, "3.14"},       {"furlongs", -0.001, "0.00"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(textOf(c.unit, c.value), c.text) << c.unit << " " << c.value;
}

// Whoever reads the unit field as text (a VST2 host's label) reads the unit the text shows; the
// scale behind it is only for this table.
TEST(AM_ParameterText, TheUnitFieldNamesTheShownUnitFirst) {
    EXPECT_STREQ(floatWithUnit("pitch").unit, "Hz");
    EXPECT_STREQ(floatWithUnit("envtime").unit, "ms");
    EXPECT_STREQ(floatWithUnit("dB/2").unit, "dB");
    EXPECT_STREQ(floatWithUnit("%").unit, "%");
    EXPECT_STREQ(floatWithUnit("snap").unit, "Snap");
    // Scale 0 means the value is shown in its unit without conversion, so a plain "%" has none,
    // while "pitch" and "envtime" need distinct non-zero ones.
    EXPECT_EQ(floatWithUnit("%").unitScale, 0);
    EXPECT_NE(floatWithUnit("pitch").unitScale, floatWithUnit("envtime").unitScale);
    EXPECT_NE(floatWithUnit("pitch").unitScale, 0);
    EXPECT_TRUE(AM_ParameterText::hasUnit(floatWithUnit("envtime")));
    EXPECT_FALSE(AM_ParameterText::hasUnit(floatWithUnit("")));
    EXPECT_FALSE(AM_ParameterText::hasUnit(floatWithUnit("Hertz")));
    EXPECT_STREQ(floatWithUnit("Hertz").unit, "");
    // A scale another unit is set over is gone: the field and the scale change together.
    ParameterInfo replaced = floatWithUnit("pitch");
    AM_ParameterText::setUnit(replaced, "Hertz");
    EXPECT_EQ(replaced.unitScale, 0);
    replaced = floatWithUnit("pitch");
    // The record's own setUnit has to clear the scale too. With the pitch scale left behind, 440
    // would be taken as a note number instead of as 440 Hz.
    replaced.setUnit("Hz");
    char plain[32];
    AM_ParameterText::format(replaced, 440.0, plain, sizeof plain);
    EXPECT_STREQ(plain, "440Hz");
    // A unit a record was built with shows too; a name the table does not know stays a number.
    const ParameterInfo built("P", "Param", AM_ParamKind::kFloat, 0, 100, 0, "Hz");
    char out[32];
    AM_ParameterText::format(built, 1500.0, out, sizeof out);
    EXPECT_STREQ(out, "1.5kHz");
    // Only AM_ParameterText::setUnit turns a scale name into a scale. Passed to the constructor,
    // "pitch" gives no scale, so 69 prints as a bare number with two decimals.
    const ParameterInfo odd("P", "Param", AM_ParamKind::kFloat, 0, 100, 0, "pitch");
    AM_ParameterText::format(odd, 69.0, out, sizeof out);
    EXPECT_STREQ(out, "69.00");
}

struct ParseCase {
    const char* unit;
    const char* text;
    double value;
};

TEST(AM_ParameterText, ATypedTextReadsBackInTheUnitItShows) {
    // A number without a unit counts in the scale's base unit, so "2500" under "envtime" is 2500
    // ms and gives 50. Surrounding spaces, a decimal comma, an exponent and lower-case "snap" are
    // accepted too.
    const ParseCase cases[] = {
        {"pitch", "440Hz", 69.0},    {"pitch", " 1kHz ", 69.0 + 12.0 * std::log2(1000.0 / 440.0)},
        {"pitch", "220", 57.0},      {"envtime", "2.5s", 50.0},
        {"envtime", "2500ms", 50.0}, {"envtime", "2500", 50.0},
        {"%", "12%", 12.0},          {"ct", "3,5", 3.5},
        {"2^s", "125ms", -3.0},      {"", "1e3", 1000.0},
        {"snap", "Snap 3", 2.0},     {"snap", "snap 1.5", 0.5},
        {"snap", "2", 1.0},          {"lagtime", "10.23s", 10.0},
        {"steps", "4 steps", 4.0},   {"2^x", "0.5x", -1.0},
        {"steps", "1 step", 1.0},    {"/", "/3", 3.0},
    };
    for (const ParseCase& c : cases) {
        double value = -1.0;
        ASSERT_TRUE(AM_ParameterText::parse(floatWithUnit(c.unit), c.text, value)) << c.unit << " " << c.text;
        EXPECT_NEAR(value, c.value, 1e-9) << c.unit << " " << c.text;
    }
}

TEST(AM_ParameterText, ATextWithoutANumberOrAQuantityOutsideTheScaleIsRefused) {
    // 7.0 marks a value parse has not written; the single check at the end covers all the refusals
    // above it.
    double value = 7.0;
    EXPECT_FALSE(AM_ParameterText::parse(floatWithUnit("%"), "loud", value));
    EXPECT_FALSE(AM_ParameterText::parse(floatWithUnit("pitch"), "0Hz", value));
    EXPECT_FALSE(AM_ParameterText::parse(floatWithUnit("pitch"), "-5Hz", value));
    EXPECT_FALSE(AM_ParameterText::parse(floatWithUnit("envtime"), "-1ms", value));
    // "Snap 9" is value 8, the end of the scale, so 10 is out of range. The zero and negative
    // quantities above have no logarithm to give a pitch.
    EXPECT_FALSE(AM_ParameterText::parse(floatWithUnit("snap"), "Snap 10", value));
    EXPECT_FALSE(AM_ParameterText::parse(floatWithUnit("snap"), "Snap", value));
    EXPECT_FALSE(AM_ParameterText::parse(floatWithUnit("2^x"), "0x", value));
    EXPECT_FALSE(AM_ParameterText::parse(floatWithUnit(""), "", value));
    EXPECT_FALSE(AM_ParameterText::parse(floatWithUnit("/16"), "1/0", value));
    EXPECT_FALSE(AM_ParameterText::parse(floatWithUnit("/16"), "1/4 bars", value));
    EXPECT_EQ(value, 7.0);
}

// What hosts rely on: a shown text typed back gives the value within half a hundredth, and shows
// the same text again.
TEST(AM_ParameterText, EveryShownTextReadsBackToItsValueAndItsText) {
    // 12.3456 % shows as "12.35%" and reads back 0.0044 off, inside the tolerance. Non-whole "/16"
    // values also make parse accept the "16ths" wording.
    for (const char* unit : {"%", "dB", "dB/2", "Hz", "ms", "st", "ct", "pitch", "pitch-24", "envtime", "2^s",
                             "lagtime", "x", "steps", "snaps", "%x2", "/16"})
        for (double v : {0.3, 1.0, 12.3456, 69.0, 99.99, 150.0}) {
            const std::string text = textOf(unit, v);
            double back = 0.0;
            ASSERT_TRUE(AM_ParameterText::parse(floatWithUnit(unit), text, back)) << unit << " " << v;
            EXPECT_NEAR(back, v, 0.005) << unit << " " << text;
            EXPECT_EQ(textOf(unit, back), text) << unit << " " << v;
        }
}

// The key mask of the tuning's quantiser names its keys, bit 0 = C; no key and every key let every
// note through, so both read "all". Names, sharps or flats, or the bare mask read back.
TEST(AM_ParameterText, AKeyMaskReadsAsTheNamesOfItsKeys) {
    const TextCase shown[] = {{"keys", 0.0, "all"},
                              {"keys", 4095.0, "all"},
                              {"keys", 0x091, "C E G"},
                              {"keys", 1.0, "C"},
                              {"keys", 2048.0, "B"},
                              {"keys", 0x402, "C# A#"},
                              {"keys", 4094.0, "C# D D# E F F# G G# A A# B"}};
    for (const TextCase& c : shown)
        EXPECT_EQ(textOf(c.unit, c.value), c.text) << c.value;
    // 0x091 is 1 + 16 + 128 = 145, bits 0, 4 and 7, hence C, E and G. Flats map to the key below,
    // so Eb and Bb set bits 3 and 10 (0x408), and Cb wraps round to B, bit 11.
    const ParseCase read[] = {{"keys", "C E G", 0x091}, {"keys", "c, e,g", 0x091}, {"keys", "Eb Bb", 0x408},
                              {"keys", "all", 0.0},     {"keys", "145", 0x091},    {"keys", "Cb", 2048.0}};
    for (const ParseCase& c : read) {
        double value = -1.0;
        ASSERT_TRUE(AM_ParameterText::parse(floatWithUnit(c.unit), c.text, value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    for (const char* bad : {"", "H", "C+", "5000", "none"}) {
        double value = 7.0;
        EXPECT_FALSE(AM_ParameterText::parse(floatWithUnit("keys"), bad, value)) << bad;
        EXPECT_EQ(value, 7.0) << bad;
    }
    // Visits 111 masks from 1 to 4071. 0 and 4095 share the text "all", which reads back as 0, so
    // the full mask cannot make the round trip and stays out.
    for (double mask = 1.0; mask < 4095.0; mask += 37.0) {
        double back = -1.0;
        ASSERT_TRUE(AM_ParameterText::parse(floatWithUnit("keys"), textOf("keys", mask), back));
        EXPECT_EQ(back, mask);
    }
}

// The scales that hold only within a range, inside it: a morph position and a display gain.
TEST(AM_ParameterText, ABoundedScalesTextReadsBackWithinItsRange) {
    const struct {
        const char* unit;
        double values[4];
    } cases[] = {{"snap", {0.0, 0.3, 7.99, 8.0}}, {"2^x", {-5.0, -1.3, 0.0, 4.99}}};
    // The low end needs more than two decimals: 2^-5 is 0.03125, and a text of "0.03x" would read
    // back as about -5.06, outside the tolerance.
    for (const auto& c : cases)
        for (double v : c.values) {
            const std::string text = textOf(c.unit, v);
            double back = 0.0;
            ASSERT_TRUE(AM_ParameterText::parse(floatWithUnit(c.unit), text, back)) << c.unit << " " << v;
            EXPECT_NEAR(back, v, 0.005) << c.unit << " " << text;
        }
}

} // namespace parametertext
