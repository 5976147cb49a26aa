/*
 * Drives the value formatters through one table of inputs and expected texts, then through their
 * edge cases: no record, a small buffer, duplicate and unknown names. A fake context answers the
 * lookups a reference parameter needs, turning a parameter id into a record and that record's
 * module index into a module name. Formatters are found by name in a list of siblings that starts
 * at the root.
 */
#include "params/AM_ValueToStringObject.h"

#include "params/ParameterInfo.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

ParameterInfo record(std::uint32_t type) {
    return ParameterInfo("P", "Param", type, -1000, 100000, 0, "");
}

class FakeFormatContext : public AM_FormatContext {
public:
    // Id 7 is the one reference target that resolves; other ids give null. The fake ignores who
    // asks, so each case can reuse the same target.
    const ParameterInfo* getParameterInfo(std::int32_t id) override { return id == 7 ? &target : nullptr; }
    const char* getModuleName(std::int32_t moduleIndex) override {
        return moduleIndex == 3 ? "ENV1" : nullptr;
    }
    bool isFineDisplay() override { return fineDisplay; }

    ParameterInfo target = ParameterInfo("Att", "Attack", AM_ParamKind::kFloat, 0, 1, 0, "");
    bool fineDisplay = false;
};

// One row: the formatter's registered name, the parameter kind, the raw value, the context's
// fine-display switch and the exact text expected.
struct FormatCase {
    const char* formatter;
    std::uint32_t type;
    float value;
    bool fine;
    const char* text;
};

} // namespace

TEST(AM_ValueToStringObject, EveryRegisteredFormatterWritesItsTexts) {
    std::unique_ptr<AM_ValueToStringObject> root(AM_createStandardFormatters());
    FakeFormatContext context;
    // Index 3 is the module the fake can name, which lets a reference value of 7 become "ENV1:
    // Attack".
    context.target.moduleIndex = 3;
    const std::uint32_t I = AM_ParamKind::kInteger, F = AM_ParamKind::kFloat, M = AM_ParamKind::kMeta;
    const std::uint32_t R = AM_ParamKind::kReference, T = AM_ParamKind::kComplexText;
    // Several rows sit on rounding edges. Generic integers truncate (3.9 gives "3") while ratio
    // integers round (3.6 gives "4:1"). For hertz, a float picks its unit before rounding, so
    // 999.9 stays "1000Hz", but an integer is rounded first, so 999.6 becomes "1.00kHz". Balance
    // keeps the louder side at 100 and scales the other: 25 is half of the centre value 50, hence
    // "100 : 50".
    const FormatCase cases[] = {
        {"generic", I, 3.9f, false, "3"},
        {"generic", F, 3.456f, false, "3.46"},
        {"generic", M, -1.5f, false, "-1.50"},
        {"generic", AM_ParamKind::kMeter, 1.0f, false, "unknown value"},
        {"generic", T, 1.0f, false, "unknown value"},
        {"generic", R, -1.0f, false, "none"},
        {"generic", R, 7.0f, false, "ENV1: Attack"},
        {"ratio", F, 1.5f, false, "1.50 : 1"},
        {"ratio", F, 2.0f, false, "2.0 : 1"},
        {"ratio", F, 12.4f, false, "12 : 1"},
        {"ratio", I, 3.6f, false, "4:1"},
        {"hertz", F, 999.9f, false, "1000Hz"},
        {"hertz", F, 1000.0f, false, "1.00kHz"},
        {"hertz", F, 9.5f, false, "9.50Hz"},
        {"hertz", F, 10.0f, false, "10.0Hz"},
        {"hertz", I, 999.6f, false, "1.00kHz"},
        {"hertz", I, 440.0f, false, "440Hz"},
        {"msec", F, 0.5f, false, "0.50ms"},
        {"msec", F, 12.34f, false, "12.3ms"},
        {"msec", F, 150.2f, false, "150ms"},
        {"msec", F, 2500.0f, false, "2.50s"},
        {"msec", I, 20.4f, false, "20ms"},
        {"percent", F, 55.4f, false, "55%"},
        {"percent", F, 5.25f, false, "5.2%"},
        {"percent", F, 55.4f, true, "55.40%"},
        {"percent", I, 49.5f, false, "50%"},
        {"mix", F, 30.0f, false, "70 : 30"},
        {"mix", F, 30.25f, false, "69.75 : 30.25"},
        {"mix", F, 30.0f, true, "70.00 : 30.00"},
        {"mix", I, 30.0f, false, "70 : 30"},
        {"balance", F, 50.0f, false, "100 : 100"},
        {"balance", F, 25.0f, false, "100 : 50"},
        {"balance", F, 25.0f, true, "100.0 : 50.0"},
        {"dbval", F, -12.345f, false, "-12.3dB"},
        {"dbval", F, -100.0f, false, "-100dB"},
        {"dbval", F, 3.14159f, false, "3.14dB"},
        {"dbval", I, -6.0f, false, "-6dB"},
        {"ips", F, 60.0f, false, "60ips"},
        {"ips", F, -12.34f, false, "-12.3ips"},
        {"ips", F, 1.0f, false, "1.00ips"},
        {"ips", I, 12.0f, false, "12ips"},
        {"onoff", I, 0.0f, false, "Off"},
        {"onoff", I, -1.0f, false, "Off"},
        {"onoff", I, 1.0f, false, "On"},
        {"onoff", F, 1.0f, false, "1.00"},
        {"onetwo", I, 1.0f, false, "2"},
        {"bipolarUnipolar", I, 0.0f, false, "Bipolar"},
        {"empty", F, 5.0f, false, ""},
    };
    for (const FormatCase& c : cases) {
        AM_ValueToStringObject* formatter = root->findFormatter(c.formatter);
        ASSERT_NE(formatter, nullptr) << c.formatter;
        const ParameterInfo info = record(c.type);
        context.fineDisplay = c.fine;
        // The buffer starts with text so that the "empty" row proves an empty string was really
        // written, not that nothing happened.
        char out[64] = "untouched";
        formatter->format(&context, &info, c.value, out, sizeof out);
        EXPECT_STREQ(out, c.text) << c.formatter << " " << c.value;
    }
}

// Both calls must leave the caller's buffer alone, so a caller that needs a defined text has to
// initialise the buffer first.
TEST(AM_ValueToStringObject, NothingIsWrittenWithoutARecordOrAReferencedModule) {
    AM_HertzValueToStringObject hertz;
    FakeFormatContext context;
    char out[16] = "untouched";
    hertz.format(&context, nullptr, 1.0f, out, sizeof out);
    EXPECT_STREQ(out, "untouched");
    const ParameterInfo reference = record(AM_ParamKind::kReference);
    hertz.format(&context, &reference, 7.0f, out, sizeof out); // target's module 0 has no name
    EXPECT_STREQ(out, "untouched");
}

TEST(AM_ValueToStringObject, TextsAreCutToTheCallersBuffer) {
    AM_MixValueToStringObject mix;
    const ParameterInfo info = record(AM_ParamKind::kFloat);
    // Six bytes hold five characters and the terminator, so "69.75 : 30.25" is cut right after its
    // first number. The null context also shows that this float case needs no lookups.
    char out[6];
    mix.format(nullptr, &info, 30.25f, out, sizeof out);
    EXPECT_STREQ(out, "69.75");
}

TEST(AM_ValueToStringObject, RegistryKeepsTheFirstOfTwoNamesAndWarnsOnUnknownNames) {
    std::unique_ptr<AM_ValueToStringObject> root(AM_createStandardFormatters());
    // The pointer is kept so that the later lookup can prove the refused registration did not
    // replace the first "hertz".
    AM_ValueToStringObject* hertz = root->findFormatter("hertz");
    ktest::LogCapture capture;
    EXPECT_FALSE(AM_registerValueToString(root.get(), new AM_MsecValueToStringObject("hertz")));
    EXPECT_TRUE(capture.contains("ValueToStringObject already registered"));
    EXPECT_EQ(root->findFormatter("hertz"), hertz);
    EXPECT_EQ(AM_findValueToString(root.get(), "furlongs"), nullptr);
    EXPECT_TRUE(capture.contains("NO SUCH VALUE TO STRING OBJECT KNOWN"));

    // Registration order is the GUI's start-up order.
    std::string order;
    // Walking the siblings exposes the whole registration order, so adding or moving a formatter
    // means updating this string.
    for (AM_Tree* node = root.get(); node; node = node->getNextSibling())
        order += std::string(node->getName()) + " ";
    EXPECT_EQ(order,
              "generic ratio hertz msec percent mix balance dbval ips onoff empty onetwo bipolarUnipolar ");
}

TEST(AM_ValueToStringObject, NamesAreCutTo31CharactersAndDefaulted) {
    AM_ValueToStringObject unnamed(nullptr);
    EXPECT_STREQ(unnamed.getName(), "noSetATValueToStringObject");
    // The name has 36 characters, of which the first 31 remain.
    AM_ValueToStringObject longName("abcdefghijklmnopqrstuvwxyz0123456789");
    EXPECT_EQ(std::string(longName.getName()).size(), 31u);
}
