// Every published parameter as CLAP and VST3 hosts see it: display texts read back to the value
// they show, typed texts stay inside the range, and the reported defaults are a fresh instance's.
#include "ClapTestHost.h"
#include "Vst3TestHost.h"
#include "engineroot/Korvane_AudioMan.h"
#include "params/ParameterInfo.h"
#include "plugin/clap/AM_CLAP_Plugin.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Integer and reference parameters count as stepped and the other kinds as continuous. valuesOf
// picks its values and sameValue its tolerance by this answer, so a kind moved from one group to
// the other changes both.
bool isStepped(const ::ParameterInfo& r) {
    return r.kind() == AM_ParamKind::kInteger || r.kind() == AM_ParamKind::kReference;
}

// The plain values worth a round trip: every step of a stepped parameter (at most 200 of them,
// spread over the range) and values between steps, as hosts' automation sets them; else the ends,
// the default, points between them and a hair below zero.
std::vector<double> valuesOf(const ::ParameterInfo& r) {
    std::vector<double> values;
    const double lo = r.minValue, hi = r.maxValue;
    if (isStepped(r)) {
        const double steps = std::floor(hi - lo);
        // Ranges of up to 200 steps are walked one by one, wider ones in strides. With 500 steps
        // the stride is ceil(2.5) = 3, so the walk ends at 498 and the maximum has to be added
        // after the loop.
        const double stride = std::max(1.0, std::ceil(steps / 200.0));
        for (double s = 0.0; s <= steps; s += stride)
            values.push_back(lo + s);
        values.push_back(hi);
        // The divided fractions land at fixed distances from the ends whatever the width: lo +
        // 0.4, which rounds down to the first step, lo + 0.5, which rounds up to the second, and
        // hi - 0.3, which rounds up to the last. The divisions need hi > lo, which the calling
        // test makes sure of.
        for (double f : {0.4 / (hi - lo), 0.58333, 0.5 / (hi - lo), 1.0 - 0.3 / (hi - lo)})
            values.push_back(lo + f * (hi - lo));
    } else {
        for (double f : {0.0, 0.1, 0.25, 0.333, 0.5, 0.77, 1.0})
            values.push_back(lo + f * (hi - lo));
        // With two decimals this value would come out as "-0.00", a text the round trip counts as
        // a failure. It is in range only when zero lies strictly inside.
        if (lo < 0.0 && hi > 0.0) values.push_back(-0.001);
    }
    // The clamp keeps a default outside the range from adding a value that the range checks would
    // then reject.
    values.push_back(std::clamp(static_cast<double>(r.defaultValue), lo, hi));
    return values;
}

// Where two values are the same for a host: the same step, or the same shown hundredth.
bool sameValue(const ::ParameterInfo& r, double a, double b) {
    // Both offsets from the minimum are rounded with halves going up. With a minimum of 0, 2.5 and
    // 3.4 are both step 3, while 2.4 is step 2.
    if (isStepped(r)) return std::floor(a - r.minValue + 0.5) == std::floor(b - r.minValue + 0.5);
    // Half a hundredth is what rounding to two decimals can lose. The relative part leaves room
    // for float precision in large values: at 10000 it adds 0.01, for 0.015 in all.
    return std::fabs(a - b) <= 0.005 + 1e-6 * std::max(1.0, std::fabs(a));
}

// The flag is the one the tests pass to getNumParameters, so i counts through the same list. The
// tests also use this index as the CLAP and the VST3 parameter id.
const ::ParameterInfo* published(Korvane_AudioMan& engine, std::int32_t i) {
    return engine.getParameterInfo(i, true);
}

} // namespace

TEST(AM_HostParameters, EveryPublishedTextReadsBackToItsValueInClapAndVst3) {
    ktest::LogCapture log;
    ctest::TestHost clap;
    clap.create();
    Korvane_AudioMan& engine =
        *static_cast<AM_CLAP_Plugin*>(AM_CLAP_PluginBase::from(clap.plugin))->getEngine();
    const auto* params = clap.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    vtest::Instance vst3;
    const std::int32_t n = engine.getNumParameters(true);
    ASSERT_GT(n, 0);
    // Ranges and kinds are read from the CLAP plug-in's engine and then applied to the separate
    // VST3 instance, so the two have to publish equally many parameters.
    ASSERT_EQ(vst3.object().getEngine()->getNumParameters(true), n);

    // The limit of 20 is tested between parameters only, so the last one may go past it. The other
    // two counters show at the end that the loops did real work.
    int failures = 0, checked = 0, names = 0;
    for (std::int32_t i = 0; i < n && failures < 20; ++i) {
        const ::ParameterInfo* r = published(engine, i);
        ASSERT_NE(r, nullptr) << i;
        // An empty range would make valuesOf and the normalizing below divide by zero. Written as
        // a negation, the test also skips a range holding a NaN.
        if (!(r->maxValue > r->minValue)) continue;
        const clap_id id = static_cast<clap_id>(i);
        // The display text of every list entry is accepted and names its own entry.
        const AM_NameSlot* list = nullptr;
        const std::int32_t count =
            r->kind() == AM_ParamKind::kInteger ? engine.getParameterValueNames(i, list, true) : 0;
        // Entry p stands for minValue + p: with a minimum of 1, entry 0 has to read as 1. Entries
        // beyond the maximum are left out.
        for (std::int32_t p = 0; list != nullptr && p < count && r->minValue + p <= r->maxValue; ++p) {
            double v = -1e9;
            ++names;
            if (!params->text_to_value(clap.plugin, id, list[p], &v) || v != r->minValue + p) {
                ADD_FAILURE() << r->longName << " (" << i << "): entry " << p << " '" << list[p]
                              << "' reads as " << v;
                ++failures;
            }
        }
        for (const double value : valuesOf(*r)) {
            ++checked;
            // CLAP: value -> text -> value.
            char text[256] = {};
            ASSERT_TRUE(params->value_to_text(clap.plugin, id, value, text, sizeof text));
            double back = -1e9;
            const bool read = params->text_to_value(clap.plugin, id, text, &back);
            // The text of the value read back is the same text: the display never shifts a step.
            char shownAgain[256] = {};
            if (read) params->value_to_text(clap.plugin, id, back, shownAgain, sizeof shownAgain);
            // A value between steps need not come back unchanged: lo + 0.4 may return as lo, since
            // sameValue compares steps. The second display must match the first exactly, though,
            // and after a refusal shownAgain is still empty.
            if (!read || back < r->minValue || back > r->maxValue || !sameValue(*r, value, back) ||
                std::string(shownAgain) != text || std::string(text) == "-0.00") {
                ADD_FAILURE() << "CLAP " << r->longName << " (" << i << "): " << value << " -> '" << text
                              << "' -> " << (read ? std::to_string(back) : std::string("refused")) << " -> '"
                              << shownAgain << "'";
                ++failures;
            }
            // VST3: normalized -> text -> normalized, compared as plain values.
            const double normalized =
                (value - r->minValue) / (static_cast<double>(r->maxValue) - r->minValue);
            Steinberg::Vst::String128 string{};
            ASSERT_EQ(vst3.controller->getParamStringByValue(id, normalized, string), Steinberg::kResultOk);
            // Starting below the range makes a call that reports success without writing a result
            // fail the check on again.
            Steinberg::Vst::ParamValue again = -1.0;
            const bool ok = vst3.controller->getParamValueByString(id, string, again) == Steinberg::kResultOk;
            // The way back uses the controller's own mapping while the way in was computed here,
            // so a controller whose mapping is not this linear one shows up as a difference.
            const double plain = vst3.controller->normalizedParamToPlain(id, again);
            if (!ok || again < 0.0 || again > 1.0 || !sameValue(*r, value, plain)) {
                ADD_FAILURE() << "VST3 " << r->longName << " (" << i << "): " << value << " -> '"
                              << vtest::utf8Of(string) << "' -> "
                              << (ok ? std::to_string(plain) : std::string("refused"));
                ++failures;
            }
        }
    }
    // Each parameter with a real range gives at least seven values, so this fails when nearly all
    // were skipped. The next check fails when no named list entry was read.
    EXPECT_GT(checked, n);
    EXPECT_GT(names, 0);
}

TEST(AM_HostParameters, TypedNumbersAreClampedReadWithExponentsAndNonFiniteOnesRefused) {
    ctest::TestHost clap;
    clap.create();
    Korvane_AudioMan& engine =
        *static_cast<AM_CLAP_Plugin*>(AM_CLAP_PluginBase::from(clap.plugin))->getEngine();
    const auto* params = clap.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    vtest::Instance vst3;
    // A float parameter whose range holds 5 and 1000 is not, and an integer one.
    std::int32_t ranged = -1, stepped = -1;
    for (std::int32_t i = 0; i < engine.getNumParameters(true); ++i) {
        const ::ParameterInfo* r = published(engine, i);
        const AM_NameSlot* list = nullptr;
        // The limits serve the table below: 0.5, 2.5 and 5 lie inside the range, while 1e3 lies
        // above it and has to be clamped.
        if (ranged < 0 && r->kind() == AM_ParamKind::kFloat && r->minValue <= 0.0f && r->maxValue >= 10.0f &&
            r->maxValue < 1000.0f)
            ranged = i;
        // Parameters with value names are passed over, so that the typed "1.4" further down is
        // read as a number and not matched against list entries.
        if (stepped < 0 && r->kind() == AM_ParamKind::kInteger && r->maxValue - r->minValue >= 4.0f &&
            engine.getParameterValueNames(i, list, true) <= 0)
            stepped = i;
    }
    ASSERT_GE(ranged, 0);
    const ::ParameterInfo& r = *published(engine, ranged);
    // So many nines exceed the largest double, about 1.8e308. The text must be refused as not
    // finite, whereas 1e8 is finite and gets clamped.
    const std::string digits(100000, '9');
    // A comma counts as the decimal point, so "0,5e1" is 0.5 times 10, or 5. Blanks around the
    // number and a unit after it are accepted.
    const struct {
        std::string text;
        bool ok;
        double value;
    } cases[] = {
        {"1e3", true, r.maxValue}, {"5e-1", true, 0.5},        {"0,5e1", true, 5.0},
        {"1e8", true, r.maxValue}, {"-1e8", true, r.minValue}, {"  2.5 ms ", true, 2.5},
        {digits, false, 0.0},      {"-" + digits, false, 0.0}, {"1e999", false, 0.0},
        {"inf", false, 0.0},       {"nan", false, 0.0},        {"abc", false, 0.0},
    };
    for (const auto& c : cases) {
        const std::string shown = c.text.substr(0, 12);
        double v = -1e9;
        EXPECT_EQ(params->text_to_value(clap.plugin, static_cast<clap_id>(ranged), c.text.c_str(), &v), c.ok)
            << shown;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << shown;
        }
        if (c.text.size() > 100) continue; // VST3 texts hold 128 characters
        std::u16string wide(c.text.begin(), c.text.end());
        // The start value lies inside 0..1, so the range checks below hold for a refused text
        // whether the call leaves the value alone or writes a valid one.
        Steinberg::Vst::ParamValue normalized = 0.25;
        const Steinberg::tresult result = vst3.controller->getParamValueByString(
            static_cast<Steinberg::Vst::ParamID>(ranged), const_cast<Steinberg::Vst::TChar*>(wide.c_str()),
            normalized);
        EXPECT_EQ(result == Steinberg::kResultOk, c.ok) << shown;
        EXPECT_GE(normalized, 0.0) << shown;
        EXPECT_LE(normalized, 1.0) << shown;
        if (c.ok) {
            EXPECT_NEAR(vst3.controller->normalizedParamToPlain(static_cast<Steinberg::Vst::ParamID>(ranged),
                                                                normalized),
                        c.value, 1e-9)
                << shown;
        }
    }
    if (stepped >= 0) {
        const ::ParameterInfo& s = *published(engine, stepped);
        double v = 0.0;
        ASSERT_TRUE(params->text_to_value(clap.plugin, static_cast<clap_id>(stepped), "1.4", &v));
        // 1.4 rounds to step 1, which is then held in the range: a parameter from 2 to 8 would
        // give 2.
        EXPECT_EQ(v, std::clamp(1.0, static_cast<double>(s.minValue), static_cast<double>(s.maxValue)));
    }
}

TEST(AM_HostParameters, ReportedDefaultsAreTheValuesOfAFreshInstance) {
    ctest::TestHost clap;
    clap.create();
    const auto* params = clap.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    vtest::Instance vst3;
    int differing = 0;
    for (std::uint32_t i = 0; i < params->count(clap.plugin) && differing < 20; ++i) {
        clap_param_info_t info{};
        ASSERT_TRUE(params->get_info(clap.plugin, i, &info));
        double value = 0.0;
        ASSERT_TRUE(params->get_value(clap.plugin, info.id, &value));
        // The tolerance grows with the value above 1, so 20000 may differ by 0.02. The VST3 values
        // further down are normalized and need only the fixed part.
        if (std::fabs(value - info.default_value) > 1e-6 * std::max(1.0, std::fabs(value))) {
            ADD_FAILURE() << "CLAP " << info.name << ": default " << info.default_value << ", fresh "
                          << value;
            ++differing;
        }
        Steinberg::Vst::ParameterInfo v{};
        // The same index is asked of both formats, and the VST3 failure text borrows the CLAP
        // name, so the two lists have to run in the same order.
        ASSERT_EQ(vst3.controller->getParameterInfo(static_cast<Steinberg::int32>(i), v),
                  Steinberg::kResultOk);
        const double fresh = vst3.controller->getParamNormalized(v.id);
        if (std::fabs(fresh - v.defaultNormalizedValue) > 1e-6) {
            ADD_FAILURE() << "VST3 " << info.name << ": default " << v.defaultNormalizedValue << ", fresh "
                          << fresh;
            ++differing;
        }
    }
}
