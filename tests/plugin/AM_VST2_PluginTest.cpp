// The VST2 instrument through its entry and effect record, driven by the small host the tool
// uses (with the entry linked in): construction, the record, parameters, the program, chunks,
// MIDI, time, host texts, speaker arrangements, notifications and the entry checks.
#include "Vst2Host.h"
#include "engine/AM_CircuitContext.h"
#include "engine/AM_MidiEvent.h"
#include "engine/KorvaneRig.h"
#include "engineroot/Korvane_AudioMan.h"
#include "foundation/AM_NameSlot.h"
#include "params/AM_ParameterText.h"
#include "params/ParameterInfo.h"
#include "plugin/vst2/AM_VST2_Main.h"
#include "plugin/vst2/AM_VST2_Midi.h"
#include "plugin/vst2/AM_VST_base.h"
#include "presetfile/AM_HostStateCheck.h"
#include "sdk/win32/ModulePath.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// One plug-in made through VSTPluginMain. Strict: a call the plug-in refused fails the test
// unless the test says how many it expects.
struct Vst2Instance {
    khost::Vst2Host host;
    // Null when creation failed or the record does not belong to an AM_VST_base. The pointer is
    // borrowed: the host owns the effect.
    AM_VST_base* plugin = nullptr;
    // Read only in the destructor, so a test may set it at any point before the instance goes out
    // of scope, even after the refused calls.
    int expectedBadCalls = 0;
    // 4096 frames, the block size that resume() announces. run() must not be asked for more, as it
    // hands these buffers over without checking the length.
    std::vector<float> left = std::vector<float>(4096), right = std::vector<float>(4096);

    explicit Vst2Instance(const std::string& product = "korvane tests", VstInt32 level = kVstProcessLevelUser)
        : host(product) {
        // Level and entry are set before create() because construction already asks the host: with
        // kVstProcessLevelUnknown the render mode is -1 as soon as the instance exists.
        host.setProcessLevel(level);
        host.setEntry(&VSTPluginMain);
        std::string error;
        // EXPECT lets the constructor run on after a failure, since a fatal ASSERT cannot be used
        // in a constructor. A test that must stop on a missing plug-in asserts on the plugin field
        // itself.
        EXPECT_TRUE(host.create(error)) << error;
        plugin = dynamic_cast<AM_VST_base*>(AudioEffect::of(host.effect()));
    }
    // The body runs before the members are destroyed, so the plug-in still exists when its count
    // is read. A refusal nobody announced therefore fails the test, and so does an announced one
    // that did not happen.
    ~Vst2Instance() {
        if (plugin != nullptr) {
            EXPECT_EQ(plugin->badCallCount(), expectedBadCalls);
        }
    }
    AEffect* e() const { return host.effect(); }
    // Dereferences plugin without a check, so it may only be called after a successful creation.
    Korvane_AudioMan& engine() const { return *plugin->getEngine(); }
    VstIntPtr d(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                float opt = 0.0f) {
        return host.dispatch(opcode, index, value, ptr, opt);
    }
    std::string text(VstInt32 opcode, VstInt32 index = 0) {
        char buffer[256];
        // The fill shows what the plug-in really wrote: a text without its terminator comes back
        // with a tail of 'U' characters instead of passing on zeroed memory. The last byte is then
        // set to 0, so the string ends inside the buffer whatever happened.
        std::memset(buffer, 0x55, sizeof buffer);
        d(opcode, index, 0, buffer);
        buffer[255] = 0;
        return buffer;
    }
    void resume(float rate = 48000.0f) {
        d(effSetSampleRate, 0, 0, nullptr, rate);
        // Has to come before effMainsChanged: once resumed, the plug-in answers effSetBlockSize
        // with 0 and counts a bad call.
        d(effSetBlockSize, 0, 4096);
        d(effMainsChanged, 0, 1);
    }
    void run(VstInt32 frames) {
        float* out[2] = {left.data(), right.data()};
        // The input table is null because the instrument has no inputs. processReplacing
        // overwrites left and right, so each run() leaves only the latest block there.
        e()->processReplacing(e(), nullptr, out, frames);
    }
    // Sends one short message, with delta as its frame offset into the next block. The event and
    // its list live on this stack frame, so they are valid only until the dispatch returns.
    void midi(std::uint8_t status, std::uint8_t d1, std::uint8_t d2, VstInt32 delta = 0) {
        VstMidiEvent m{};
        m.type = kVstMidiType;
        m.byteSize = sizeof m;
        m.deltaFrames = delta;
        m.midiData[0] = static_cast<char>(status);
        m.midiData[1] = static_cast<char>(d1);
        m.midiData[2] = static_cast<char>(d2);
        VstEvents events{};
        events.numEvents = 1;
        events.events[0] = reinterpret_cast<VstEvent*>(&m);
        EXPECT_EQ(d(effProcessEvents, 0, 0, &events), 1);
    }
    // The host index of a record: published id when automatable, else internal + 10000.
    static VstInt32 hostIndexOf(const ParameterInfo& info) {
        return (info.flags & AM_ParamFlag::kAutomatable)
                   ? static_cast<VstInt32>(info.publishedIndex)
                   : static_cast<VstInt32>(info.ParamID) + AM_VST_base::kInternalBase;
    }
};

double rmsDbOfSamples(const float* samples, std::size_t n) {
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    // The 1e-12 keeps the logarithm away from zero, so silence reads -240 dB instead of minus
    // infinity, while a constant 1.0 reads 0 dB. With n of 0 the sum is divided by 1 and the
    // answer is -240 dB too.
    return 20.0 * std::log10(std::sqrt(sum / static_cast<double>(n == 0 ? 1 : n)) + 1e-12);
}

// The state with one line put after the first, sealed as if written so: "#lock" lines take effect
// in project recall only.
std::string withLine(const std::string& chunk, const std::string& line) {
    // "a\nb" with the line "x" becomes "a\nx\nb". Without any line break find gives npos, end + 1
    // wraps to 0, and the new line lands in front of the whole text.
    const std::size_t end = chunk.find('\n');
    const std::string edited = chunk.substr(0, end + 1) + line + "\n" + chunk.substr(end + 1);
    // The seal that came with the chunk belongs to the unedited text, so it is taken off before
    // the edited text is sealed again.
    return AM_HostStateCheck::seal(AM_HostStateCheck::withoutSeal(edited));
}

} // namespace

TEST(AM_VST2_Entry, AHostAnsweringVersionZeroGetsNoPlugin) {
    khost::Vst2Host host;
    host.setEntry(&VSTPluginMain);
    // A VST2 entry first asks the host for its version, and 0 means there is no usable host. The
    // entry then has to give back no record at all, which the null effect below confirms.
    host.setVersionAnswer(0);
    std::string error;
    EXPECT_FALSE(host.create(error));
    EXPECT_EQ(host.effect(), nullptr);
    // Opened only after the first refusal, so the line looked for below belongs to the call with
    // the null callback.
    ktest::LogCapture log;
    EXPECT_EQ(VSTPluginMain(nullptr), nullptr);
    EXPECT_TRUE(log.contains("VST2 refused VSTPluginMain without a host callback"));
}

TEST(AM_VST2_Entry, TheRecordDescribesAStereoSynthWithChunksAndAnEditor) {
    // Capture starts before the instance is made, because the unique ID and latency lines looked
    // for below are written while the plug-in is being constructed.
    ktest::LogCapture log;
    Vst2Instance p;
    ASSERT_NE(p.plugin, nullptr);
    const AEffect& r = *p.e();
    EXPECT_EQ(r.magic, kEffectMagic);
    EXPECT_EQ(r.uniqueID, 0x54705134);
    // Masking first leaves other flags out of the comparison; the three named ones must all be
    // set.
    EXPECT_EQ(r.flags & (effFlagsCanReplacing | effFlagsIsSynth | effFlagsProgramChunks),
              effFlagsCanReplacing | effFlagsIsSynth | effFlagsProgramChunks);
    EXPECT_EQ(r.flags & effFlagsHasEditor, effFlagsHasEditor);
    EXPECT_EQ(r.flags & effFlagsNoSoundInStop, 0);
    EXPECT_EQ(r.numInputs, 0);
    EXPECT_EQ(r.numOutputs, 2);
    // Holds while no preset folder is found: the current sound is then the single program. With
    // presets present the count is the number of presets.
    EXPECT_EQ(r.numPrograms, 1);
    EXPECT_EQ(r.numParams, p.engine().getNumParameters(true));
    EXPECT_GT(r.numParams, 100);
    EXPECT_EQ(r.initialDelay, p.engine().getPluginInfo().latency);
    // One byte for each part of the version: 1, 1 and 2 give 0x010102, matching the "1.1.2" in the
    // product string.
    EXPECT_EQ(r.version, 0x010102);
    EXPECT_EQ(r.resvd1, 0);
    EXPECT_EQ(r.resvd2, 0);
    for (char c : r.future)
        EXPECT_EQ(c, 0);
    EXPECT_NE(r.processDoubleReplacing, nullptr);
    // 1416646964 is 0x54705134 in decimal, the same value as uniqueID above.
    EXPECT_TRUE(log.contains("Setting plugin's unique ID to 1416646964"));
    EXPECT_TRUE(log.contains("LATENCY Korvane 1.1.2:" + std::to_string(r.initialDelay)));
    EXPECT_EQ(p.text(effGetProgramName), "initialize");
    EXPECT_STREQ(p.engine().getPluginApi(), "VST2");
    EXPECT_STREQ(p.engine().getHostName(), "korvane tests");

    // Before the editor opens its rectangle is the default size; idle and close do nothing.
    ERect* rect = nullptr;
    // The host passes the address of a pointer, and the plug-in points it at a rectangle of its
    // own, so nothing here has to be freed.
    EXPECT_EQ(p.d(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 1220);
    EXPECT_EQ(rect->bottom - rect->top, 720);
    EXPECT_EQ(p.d(effEditIdle), 0);
    EXPECT_EQ(p.d(effEditClose), 0);
    EXPECT_EQ(p.d(9999), 0); // unknown opcodes too
}

TEST(AM_VST2_Entry, HostTextsCategoryAndCanDo) {
    Vst2Instance p;
    EXPECT_EQ(p.text(effGetEffectName), "Korvane");
    EXPECT_EQ(p.text(effGetProductString), "Korvane 1.1.2");
    EXPECT_EQ(p.text(effGetVendorString), "tavr");
    EXPECT_EQ(p.d(effGetVendorVersion), 0x010102);
    EXPECT_EQ(p.d(effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(p.d(effGetVstVersion), 2400);
    // Texts are matched whole: "receiveVstEvents" answers 1, but the same text with an X added
    // answers 0, as does the empty string. Unknown abilities get 0, not the -1 that VST2 keeps for
    // a definite no.
    const struct {
        const char* text;
        VstIntPtr answer;
    } cases[] = {{"receiveVstEvents", 1},
                 {"receiveVstMidiEvent", 1},
                 {"receiveVstTimeInfo", 1},
                 {"2in2out", 1},
                 {"plugAsChannelInsert", 1},
                 {"plugAsSend", 1},
                 {"sendVstEvents", 0},
                 {"bypass", 0},
                 {"", 0},
                 {"receiveVstEventsX", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(p.d(effCanDo, 0, 0, const_cast<char*>(c.text)), c.answer) << c.text;

    VstPinProperties pin{};
    // Pins count from 0 while their texts count from 1, so index 1 is "Korvane-Out2". The short
    // label keeps six letters of the name plus the number, seven characters that fit the
    // eight-byte field with its terminator. Index 2 is past the last output and answers 0.
    EXPECT_EQ(p.d(effGetOutputProperties, 1, 0, &pin), 1);
    EXPECT_STREQ(pin.label, "Korvane-Out2");
    EXPECT_STREQ(pin.shortLabel, "Korvan2");
    EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
    EXPECT_EQ(p.d(effGetOutputProperties, 2, 0, &pin), 0);
    EXPECT_EQ(p.d(effGetInputProperties, 0, 0, &pin), 0); // an instrument has no inputs
}

TEST(AM_VST2_Entry, TheHostNameDecidesItsRules) {
    {
        ktest::LogCapture log;
        Vst2Instance p("Digital Performer");
        EXPECT_EQ(p.engine().getPluginInfo().inputCount, 0);
        EXPECT_TRUE(log.contains("fix for Digital Performer VST2 (no inputs)"));
    }
    {
        // Without a product string the host is the running program's file name.
        Vst2Instance p("");
        // Passes only while the test program is itself called korvane_plugin_tests, so renaming
        // that target means changing this text.
        EXPECT_STREQ(p.engine().getHostName(), "korvane_plugin_tests");
    }
}

TEST(AM_VST2_Entry, TheLibraryFileNameGivesTheFolderAndTheStereoOverride) {
    // The folder keeps its closing slash and the file name starts after the last one; the third
    // row puts a dot in a folder name to show that it does not disturb the split. Only "_2io" in
    // the file name forces stereo.
    const struct {
        const char* path;
        const char* folder;
        const char* file;
        bool stereo;
    } cases[] = {
        {"/opt/vst/Korvane.so", "/opt/vst/", "Korvane.so", false},
        {"/opt/vst/Korvane_2io.so", "/opt/vst/", "Korvane_2io.so", true},
        {"/home/u/.sounds/Korvane.so", "/home/u/.sounds/", "Korvane.so", false},
    };
    for (const auto& c : cases) {
        ktest::LogCapture log;
        // Set before the instance exists, so that construction already sees this path, and kept
        // until the inner scope has destroyed it.
        win32::setModulePathOverride(std::filesystem::path(c.path));
        {
            Vst2Instance p;
            char folder[512] = {};
            p.plugin->copyDllFolder(folder);
            EXPECT_STREQ(folder, c.folder) << c.path;
            EXPECT_STREQ(p.plugin->getDllFolderTail(), c.file) << c.path;
            EXPECT_EQ(p.plugin->isForcedStereo(), c.stereo) << c.path;
            EXPECT_EQ(log.contains("Force Stereo"), c.stereo) << c.path;
            EXPECT_EQ(p.e()->numOutputs, 2);
        }
        // The override is global to the process. Left in place it would give each later test in
        // this program the last row's folder.
        win32::setModulePathOverride(std::nullopt);
    }
}

TEST(AM_VST2_Entry, TheProcessLevelSetsTheRenderMode) {
    {
        ktest::LogCapture log;
        Vst2Instance p("korvane tests", kVstProcessLevelUnknown);
        // An unknown level leaves the mode at -1, distinct from realtime (0) and offline (1).
        EXPECT_EQ(p.engine().getRenderMode(), -1);
        EXPECT_TRUE(log.contains("AM_VST_base getCurrentProcessLevel() < 1"));
    }
    {
        Vst2Instance p("korvane tests", kVstProcessLevelUser);
        EXPECT_EQ(p.engine().getRenderMode(), 0);
        // Offline from the first block after resume.
        p.host.setProcessLevel(kVstProcessLevelOffline);
        p.resume();
        // Resume alone does not change the mode; it only makes the next block ask the host. The
        // step from 0 to 1 comes with the first run().
        EXPECT_EQ(p.engine().getRenderMode(), 0);
        p.run(64);
        EXPECT_EQ(p.engine().getRenderMode(), 1);
        p.host.setProcessLevel(kVstProcessLevelRealtime);
        p.run(64); // asked on every block while offline
        EXPECT_EQ(p.engine().getRenderMode(), 0);
        p.host.setProcessLevel(kVstProcessLevelOffline);
        p.run(64); // no longer asked: realtime blocks wait for the next suspend, resume, start or stop
        EXPECT_EQ(p.engine().getRenderMode(), 0);
        // Makes the next block ask for the level again. The host has said offline since before the
        // previous block, yet only the block after this call goes to 1.
        p.d(effStartProcess);
        p.run(64);
        EXPECT_EQ(p.engine().getRenderMode(), 1);
    }
}

// ---------------------------------------------------------------- parameters

TEST(AM_VST2_Parameters, HighIndexesAddressInternalParameters) {
    Vst2Instance p;
    // Host index 10003 is the internal base 10000 plus 3, so the record to compare with is
    // internal parameter 3, not published parameter 3.
    const ParameterInfo* third = p.engine().getParameterInfo(3, false);
    ASSERT_NE(third, nullptr);
    const AM_ModuleInfo* module = p.engine().getModuleInfo(third->moduleIndex);
    ASSERT_NE(module, nullptr);
    const std::string name = p.text(effGetParamName, 10003);
    // rfind with start position 0 only matches at the very beginning, so this is a prefix test.
    // The part after the colon may be the long or the short name.
    EXPECT_EQ(name.rfind(std::string(module->shortName) + ": ", 0), 0u) << name;
    // A range without width or a complex parameter has no maximum to reach by writing 1.0; for
    // those only the name is checked.
    if (third->maxValue != third->minValue && third->kind() != AM_ParamKind::kComplex) {
        p.e()->setParameter(p.e(), 10003, 1.0f);
        EXPECT_NEAR(p.engine().getParameterValue(3, false), third->maxValue,
                    1e-3 * (third->maxValue - third->minValue));
        EXPECT_NEAR(p.e()->getParameter(p.e(), 10003), 1.0f, 1e-3);
    }
}

TEST(AM_VST2_Parameters, NormalizedValuesBecomePlainValuesRoundedForWholeNumbers) {
    Vst2Instance p;
    Korvane_AudioMan& engine = p.engine();
    const ParameterInfo* integer = nullptr;
    const ParameterInfo* continuous = nullptr;
    const ParameterInfo* fixed = nullptr;
    // Takes the first unlocked record of each kind by its properties, so the test does not depend
    // on particular parameter names. The integer and the continuous one must exist, the fixed one
    // may be missing.
    for (std::int32_t i = 0; i < engine.getNumParameters(false); ++i) {
        const ParameterInfo* r = engine.getParameterInfo(i, false);
        if (r == nullptr || (r->flags & AM_ParamFlag::kLocked)) continue;
        if (!integer && r->kind() == AM_ParamKind::kInteger && r->minValue == 0.0f && r->maxValue == 4.0f)
            integer = r;
        if (!continuous && r->kind() == AM_ParamKind::kFloat && r->maxValue - r->minValue > 1.0f)
            continuous = r;
        // A plain value of 0 is left out because it would equal the expected position 0, and the
        // check at the end could not tell the two apart.
        if (!fixed && r->kind() != AM_ParamKind::kComplex && r->maxValue == r->minValue &&
            r->minValue != 0.0f)
            fixed = r;
    }
    ASSERT_NE(integer, nullptr);
    ASSERT_NE(continuous, nullptr);
    const VstInt32 i = Vst2Instance::hostIndexOf(*integer);
    // The range is 0..4, so 0.6 stands for 2.4 and is rounded to 2. Reading back gives 2 / 4 =
    // 0.5, not the 0.6 that was sent. Further down 0.63 stands for 2.52 and rounds up to 3.
    p.e()->setParameter(p.e(), i, 0.6f); // 2.4
    EXPECT_FLOAT_EQ(engine.getParameterValue(static_cast<std::int32_t>(integer->ParamID), false), 2.0f);
    EXPECT_FLOAT_EQ(p.e()->getParameter(p.e(), i), 0.5f);
    p.e()->setParameter(p.e(), i, 0.63f); // 2.52
    EXPECT_FLOAT_EQ(engine.getParameterValue(static_cast<std::int32_t>(integer->ParamID), false), 3.0f);

    const VstInt32 c = Vst2Instance::hostIndexOf(*continuous);
    p.e()->setParameter(p.e(), c, 0.25f);
    // A quarter of the way through the range, with no rounding: a range of 10 to 30 would give 15.
    EXPECT_NEAR(engine.getParameterValue(static_cast<std::int32_t>(continuous->ParamID), false),
                continuous->minValue + 0.25 * (continuous->maxValue - continuous->minValue), 1e-3);
    EXPECT_NEAR(p.e()->getParameter(p.e(), c), 0.25f, 1e-5);
    // A range without width has no position: 0, not its plain value.
    if (fixed != nullptr) {
        EXPECT_EQ(p.e()->getParameter(p.e(), Vst2Instance::hostIndexOf(*fixed)), 0.0f);
    }
}

TEST(AM_VST2_Parameters, NamesLabelsAndDisplays) {
    ktest::LogCapture log;
    Vst2Instance p;
    Korvane_AudioMan& engine = p.engine();
    // Each flag records that one branch of the checks was reached. Without them the loop could
    // pass although no parameter in the table used, say, value names.
    bool sawShortForm = false, sawAttack = false, sawValueName = false, sawNumber = false,
         sawUnitText = false;
    for (VstInt32 i = 0; i < p.e()->numParams; ++i) {
        const ParameterInfo* r = engine.getParameterInfo(i, true);
        ASSERT_NE(r, nullptr);
        const AM_ModuleInfo* m = engine.getModuleInfo(r->moduleIndex);
        ASSERT_NE(m, nullptr);
        const std::string name = p.text(effGetParamName, i);
        const std::string longForm = std::string(m->shortName) + ": " + r->longName;
        const std::string shortForm = std::string(m->shortName) + ": " + r->shortName;
        // The long name unless that is longer than 23 characters.
        EXPECT_EQ(name, longForm.size() <= 23 ? longForm : shortForm.substr(0, 23)) << i;
        sawShortForm |= longForm.size() > 23;
        sawAttack |= name == "ENV1: Attack";

        const std::string label = p.text(effGetParamLabel, i);
        const std::string display = p.text(effGetParamDisplay, i);
        if (AM_ParameterText::hasUnit(*r)) {
            // Number and unit read as the text the other formats show ("440" "Hz" for a cutoff held
            // as a pitch), never the stored number beside the unit.
            char whole[64] = {};
            AM_ParameterText::format(*r, engine.getParameterValue(i, true), whole, sizeof whole);
            std::string joined = display + " " + label, expected = whole;
            // Spaces are dropped on both sides, so "440" and "Hz" match a whole text written as
            // "440 Hz" or "440Hz". Parameters with a unit then skip the checks below, which expect
            // the stored number.
            joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
            expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
            EXPECT_EQ(joined, expected) << name;
            sawUnitText = true;
            continue;
        }
        // The record's own unit, never a "%" guessed from a range of 0..100.
        EXPECT_EQ(label, r->unit) << name;

        const AM_NameSlot* names = nullptr;
        const std::int32_t count =
            r->kind() == AM_ParamKind::kInteger ? engine.getParameterValueNames(i, names, true) : 0;
        const float plain = engine.getParameterValue(i, true);
        // Value names are counted from the minimum: with a range starting at 1, a value of 3 uses
        // names[2]. The index is checked before use, and a value outside the list is expected as a
        // number with two decimals.
        const int at = static_cast<int>(std::lround(plain - r->minValue));
        if (count > 0 && at >= 0 && at < count) {
            EXPECT_EQ(display, std::string(names[at]).substr(0, 23)) << name;
            sawValueName = true;
        } else {
            char number[64];
            std::snprintf(number, sizeof number, "%.2f", static_cast<double>(plain));
            EXPECT_EQ(display, number) << name;
            sawNumber = true;
        }
    }
    // Long names are found among the internal parameters.
    for (std::int32_t i = 0; i < engine.getNumParameters(false) && !sawShortForm; ++i) {
        const ParameterInfo* r = engine.getParameterInfo(i, false);
        const AM_ModuleInfo* m = r != nullptr ? engine.getModuleInfo(r->moduleIndex) : nullptr;
        if (m == nullptr || std::string(m->shortName).size() + 2 + std::strlen(r->longName) <= 23) continue;
        EXPECT_EQ(p.text(effGetParamName, AM_VST_base::kInternalBase + i),
                  (std::string(m->shortName) + ": " + r->shortName).substr(0, 23));
        sawShortForm = true;
    }
    // On failure the five flags are printed as digits in this same order, so 11011 means that no
    // value name was seen.
    EXPECT_TRUE(sawShortForm && sawAttack && sawValueName && sawNumber && sawUnitText)
        << sawShortForm << sawAttack << sawValueName << sawNumber << sawUnitText;
    // A parameter without a record.
    EXPECT_EQ(p.text(effGetParamLabel, p.e()->numParams + 5), "unit");
    EXPECT_TRUE(
        log.contains("Warning: AM_VST_base::getParameterLabel paramInfo is null. That's unexpected!"));
}

// A value held in one unit and shown in another reads in the shown unit, number and label apart.
TEST(AM_VST2_Parameters, ConvertedValuesShowTheirShownNumberAndUnit) {
    Vst2Instance p;
    Korvane_AudioMan& engine = p.engine();
    // A cutoff is held as a pitch: 69 is 440 Hz, and 150 is 440 * 2^(81/12), about 47359 Hz, shown
    // as 47.36 kHz. A delay of 4 sixteenths reads as the note value 1/4 with an empty label, while
    // 4.1 is no such fraction and keeps its number with "16ths".
    const struct {
        const char* module;
        const char* parameter;
        float value;
        const char* display;
        const char* label;
    } cases[] = {{"Filt1", "Cutoff", 69.0f, "440", "Hz"}, {"Filt3", "Cutoff", 150.0f, "47.36", "kHz"},
                 {"ENV1", "Atk", 50.0f, "2.5", "s"},      {"Osc1", "Vol", 50.0f, "50", "%"},
                 {"Delay1", "LDel", 4.0f, "1/4", ""},     {"Delay1", "RDel", 4.1f, "4.1", "16ths"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.module) + ":" + c.parameter);
        // The engine is addressed by internal index and the host by published index. Both lookups
        // are checked for a negative answer before use, as a parameter missing from either table
        // would otherwise be read at a wrong index.
        const std::int32_t internal = engine.getParameter(c.module, c.parameter);
        ASSERT_GE(internal, 0);
        const std::int32_t published = engine.getPublishedIndex(internal);
        ASSERT_GE(published, 0);
        engine.setParameterValue(internal, c.value, false);
        EXPECT_EQ(p.text(effGetParamDisplay, published), c.display);
        EXPECT_EQ(p.text(effGetParamLabel, published), c.label);
    }
}

TEST(AM_VST2_Parameters, AnEngineChangeComesBackAsTheSameValue) {
    Vst2Instance p;
    Korvane_AudioMan& engine = p.engine();
    for (std::int32_t i = 0; i < engine.getNumParameters(false); ++i) {
        const ParameterInfo* r = engine.getParameterInfo(i, false);
        if (r == nullptr || r->kind() != AM_ParamKind::kInteger || r->minValue != 0.0f || r->maxValue != 4.0f)
            continue;
        engine.setParameterValue(i, 3.0f, false);
        // Calls the engine's notification by hand: code 1 with the parameter's index and the
        // plug-in as the user pointer. On the host's 0..1 scale the value 3 of 0..4 is 0.75, and
        // the engine must still hold exactly 3 afterwards.
        AM_VST_base::audioManHostCallback(1, i, p.plugin, 0);
        EXPECT_FLOAT_EQ(engine.getParameterValue(i, false), 3.0f);
        return;
    }
    // Reached only when the loop found nothing to try, so an empty search cannot count as a pass.
    FAIL() << "no integer parameter 0..4";
}

// ---------------------------------------------------------------- the program

TEST(AM_VST2_Program, NamesAreCutTo63AndShownIn24Bytes) {
    Vst2Instance p;
    const std::string seventy(70, 'n');
    p.d(effSetProgramName, 0, 0, const_cast<char*>(seventy.c_str()));
    // Two limits apply: 63 characters are stored, but only 23 are shown to the host.
    EXPECT_EQ(std::string(p.plugin->storedProgramName()), std::string(63, 'n'));
    char shown[64];
    std::memset(shown, 0x55, sizeof shown);
    p.d(effGetProgramName, 0, 0, shown);
    // 20 characters and three dots make 23, and the terminator fills byte 24. The fill value at
    // shown[24] proves that the write stopped there.
    EXPECT_EQ(std::string(shown), "nnnnnnnnnnnnnnnnnnnn...");
    EXPECT_EQ(shown[24], 0x55); // nothing written past the 24 bytes
    EXPECT_GE(p.host.updateDisplays(), 1);

    // Exactly 23 characters still pass whole. With 24, the first 20 are kept and "..." replaces
    // the rest.
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {{"Lead", "Lead"},
                 {"twenty-three characters", "twenty-three characters"},
                 {"twenty-four characters..", "twenty-four characte..."}};
    for (const auto& c : cases) {
        p.d(effSetProgramName, 0, 0, const_cast<char*>(c.name));
        EXPECT_EQ(p.text(effGetProgramName), c.shown) << c.name;
        char indexed[64] = {};
        // No presets are installed, so index 7 names no listed program; the answer is the current
        // program's name, cut in the same way.
        EXPECT_EQ(p.d(effGetProgramNameIndexed, 7, -1, indexed), 1);
        EXPECT_STREQ(indexed, c.shown);
    }
}

TEST(AM_VST2_Program, TracktionSeesUnderscoresForByte0xAB) {
    // Spelled as single characters because in a string literal the escape \xAB would take the
    // following B as one more hex digit.
    const char name[] = {'A', static_cast<char>(0xAB), 'B', 0};
    // Reaper is the control: the same name must reach it with the byte unchanged, so the
    // replacement is tied to the host's name.
    for (const char* host : {"Tracktion", "Reaper"}) {
        Vst2Instance p(host);
        p.d(effSetProgramName, 0, 0, const_cast<char*>(name));
        EXPECT_EQ(p.text(effGetProgramName), std::string(host) == "Tracktion" ? "A_B" : std::string(name))
            << host;
    }
}

// ---------------------------------------------------------------- chunks

TEST(AM_VST2_Chunks, ABankChunkLeadsWithTheProgramAProgramChunkDoesNot) {
    Vst2Instance p;
    std::string bank, program;
    ASSERT_TRUE(p.host.saveState(bank));
    ASSERT_TRUE(p.host.saveState(program, true));
    // The bank begins with the program line and the program chunk must not. Both checks are prefix
    // tests, so "#pgm=" further inside the text would not count.
    EXPECT_EQ(bank.rfind("#pgm=initialize\n", 0), 0u);
    EXPECT_NE(program.rfind("#pgm=", 0), 0u);
    EXPECT_GT(program.size(), 100u);
    // A long name travels whole in the bank.
    const std::string forty(40, 'x');
    p.d(effSetProgramName, 0, 0, const_cast<char*>(forty.c_str()));
    ASSERT_TRUE(p.host.saveState(bank));
    EXPECT_EQ(bank.rfind("#pgm=" + forty + "\n", 0), 0u);
}

TEST(AM_VST2_Chunks, ShortChunksAreRefusedAndTheProgramLineRenames) {
    Vst2Instance p;
    std::string bank;
    ASSERT_TRUE(p.host.saveState(bank));
    // 0: the host learns the chunk was not taken.
    EXPECT_EQ(p.d(effSetChunk, 0, 8, const_cast<char*>("#pgm=abc")), 0);
    EXPECT_STREQ(p.plugin->storedProgramName(), "initialize");
    // Only the first line is swapped and nothing is sealed again, unlike in withLine. The load
    // must still succeed, so a new program name may not make the rest of the state invalid.
    const std::string renamed = "#pgm=Warm Pad\n" + bank.substr(bank.find('\n') + 1);
    ASSERT_TRUE(p.host.loadState(renamed));
    EXPECT_STREQ(p.plugin->storedProgramName(), "Warm Pad");
    EXPECT_EQ(p.text(effGetProgramName), "Warm Pad");
    // The state itself still loads: a value set before saving returns.
    const VstInt32 attack = p.host.findParam("ENV1: Attack");
    ASSERT_GE(attack, 0);
    const float saved = p.host.getParam(attack);
    // Moves the value at least 0.4 away from the saved one, whichever half of the range it was in,
    // so its return can only come from the load.
    p.host.setParam(attack, saved > 0.5f ? 0.1f : 0.9f);
    ASSERT_TRUE(p.host.loadState(renamed));
    EXPECT_NEAR(p.host.getParam(attack), saved, 1e-5);
}

// Chunks this plug-in did not write answer 0 and leave the sound and the program name alone.
TEST(AM_VST2_Chunks, ChunksThisPlugInDidNotWriteAreRefused) {
    Vst2Instance p;
    std::string bank, program;
    ASSERT_TRUE(p.host.saveState(bank));
    ASSERT_TRUE(p.host.saveState(program, true));
    std::string noise(65536, '\0');
    // A fixed seed gives the same noise on each run, so a failure can be repeated. The top byte is
    // taken because the low bits of such a generator repeat after short periods.
    std::uint32_t x = 4242;
    for (char& c : noise)
        c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
    std::string foreign = "#pgm=Other\n" + program;
    // Both texts have 11 characters, so the chunk keeps its length and differs only in the product
    // named. If the marker were missing, replace would throw instead of leaving the chunk valid.
    foreign.replace(foreign.find("#AM=Korvane"), 11, "#AM=Grennik");
    // Noise, plain text behind a program line, another product's state, a bank cut to its first
    // third, and a program without its last 40 bytes. The cut ones begin correctly, so checking
    // only the start would accept them.
    const std::string rows[] = {noise, "#pgm=Renamed\nA line of text\n", foreign,
                                bank.substr(0, bank.size() / 3), program.substr(0, program.size() - 40)};
    for (const std::string& chunk : rows) {
        EXPECT_EQ(p.d(effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), const_cast<char*>(chunk.data())),
                  0)
            << chunk.substr(0, 24);
        EXPECT_STREQ(p.plugin->storedProgramName(), "initialize");
        std::string now;
        ASSERT_TRUE(p.host.saveState(now));
        // Comparing a full new bank with the first one covers the program name and the saved state
        // at once, so a chunk applied in part would show up here.
        EXPECT_EQ(now, bank);
    }
    // The same instance still takes both of its own chunks, which shows that the refusals came
    // from the content. Index 0 means bank, index 1 program.
    EXPECT_EQ(p.d(effSetChunk, 0, static_cast<VstIntPtr>(bank.size()), bank.data()), 1);
    EXPECT_EQ(p.d(effSetChunk, 1, static_cast<VstIntPtr>(program.size()), program.data()), 1);
}

TEST(AM_VST2_Chunks, ProjectRecallOnlyRightAfterCreation) {
    // Recall needs at most one processed block and, for ordinary hosts, a low age: 1000 ms still
    // counts, 2500 ms does not. For CAKEWALK 60000 ms is no obstacle, but a second block ends
    // recall there too.
    const struct {
        const char* host;
        std::int64_t ageMs;
        int blocks;
        bool recall;
    } cases[] = {
        {"korvane tests", 0, 0, true},    {"korvane tests", 0, 1, true}, {"korvane tests", 2500, 0, false},
        {"korvane tests", 0, 2, false},   {"CAKEWALK", 60000, 1, true},  {"Cakewalk", 60000, 2, false},
        {"korvane tests", 1000, 1, true}, // a second to spare for a slow machine
    };
    for (const auto& c : cases) {
        Vst2Instance p(c.host);
        const VstInt32 attack = p.host.findParam("ENV1: Attack");
        ASSERT_GE(attack, 0);
        const ParameterInfo* r = p.engine().getParameterInfo(attack, true);
        ASSERT_NE(r, nullptr);
        const std::int32_t internal = static_cast<std::int32_t>(r->ParamID);
        // The parameter must start unlocked, or a lock found after the load would say nothing
        // about recall.
        ASSERT_EQ(p.engine().getParameterInfo(internal, false)->flags & AM_ParamFlag::kLocked, 0u);
        std::string bank;
        ASSERT_TRUE(p.host.saveState(bank));
        if (c.blocks > 0) p.resume();
        for (int b = 0; b < c.blocks; ++b)
            p.run(64);
        // Makes the instance older without waiting. It comes after the blocks and right before the
        // load, so that the age given in the row is the one the load sees.
        p.plugin->ageForTests(c.ageMs);
        const std::string lock = "#lock=ENV1:" + std::string(r->shortName);
        // The load succeeds in all rows; outside project recall only the "#lock" line is ignored,
        // not the state.
        ASSERT_TRUE(p.host.loadState(withLine(bank, lock)));
        const bool locked =
            (p.engine().getParameterInfo(internal, false)->flags & AM_ParamFlag::kLocked) != 0;
        EXPECT_EQ(locked, c.recall) << c.host << " " << c.ageMs << " ms, " << c.blocks << " blocks";
    }
}

// Hosts may pass no output table, or null channels in one: each such call is reported as the
// host's fault and writes nothing, at any length; events still reach the next block.
TEST(AM_VST2_Process, MissingOutputBuffersAreSafe) {
    Vst2Instance p;
    // Four calls for each of three lengths make 12. A call with 0 frames is reported as well, so
    // the missing table is noticed before the length matters.
    p.expectedBadCalls = 12;
    p.resume();
    float* nulls[2] = {nullptr, nullptr};
    double* doubleNulls[2] = {nullptr, nullptr};
    for (VstInt32 frames : {0, 64, 300}) {
        p.e()->processReplacing(p.e(), nullptr, nullptr, frames);
        p.e()->processReplacing(p.e(), nullptr, nulls, frames);
        p.e()->processDoubleReplacing(p.e(), nullptr, nullptr, frames);
        p.e()->processDoubleReplacing(p.e(), nullptr, doubleNulls, frames);
    }
    p.midi(0x90, 60, 100);
    double sum = 0.0;
    // Eight blocks of 256 are 2048 frames, about 43 ms at 48 kHz, which gives the note time to
    // rise above the limit after the refused calls.
    for (int b = 0; b < 8; ++b) {
        p.run(256);
        for (int i = 0; i < 256; ++i)
            sum += static_cast<double>(p.left[static_cast<std::size_t>(i)]) *
                   p.left[static_cast<std::size_t>(i)];
    }
    EXPECT_GT(sum, 1e-3);
}

// ---------------------------------------------------------------- MIDI and time

TEST(AM_VST2_Midi, TheTableOfEngineCalls) {
    using K = AM_VST2_MidiCall;
    // The low four bits of the status are the channel, so 0x9F is channel 15. A note-off becomes a
    // note of velocity 0, even when it carries 64 as in the 0x83 row. Pressure is divided by 127,
    // and channel pressure has -1 for its note. Pitch bend is (d2 * 128 + d1 - 8192) / 8192: 0 and
    // 64 give 0, 127 and 127 give 8191 / 8192. The offset is passed on unchanged, even when
    // negative.
    const struct {
        std::uint8_t status, d1, d2;
        std::int32_t delta;
        K::Kind kind;
        std::int32_t type, channel;
        float field1, field2;
        std::int32_t offset;
    } cases[] = {
        {0x90, 60, 100, 5, K::kEvent, AM_MidiEventType::kNote, 0, 60, 100, 5},
        {0x9F, 61, 0, 0, K::kEvent, AM_MidiEventType::kNote, 15, 61, 0, 0},
        {0x83, 62, 64, -4, K::kEvent, AM_MidiEventType::kNote, 3, 62, 0, 0},
        {0xA1, 40, 127, 7, K::kEvent, AM_MidiEventType::kPressure, 1, 40, 1.0f, 7},
        {0xB2, 1, 64, 9, K::kController, 0, 2, 1, 64, 9},
        {0xC0, 5, 0, 0, K::kProgram, 0, 0, 5, 0, 0},
        {0xD4, 127, 0, 1, K::kEvent, AM_MidiEventType::kPressure, 4, -1, 1.0f, 1},
        {0xE0, 0, 0, 0, K::kEvent, AM_MidiEventType::kPitchBend, 0, 0, -1.0f, 0},
        {0xE0, 0, 64, 0, K::kEvent, AM_MidiEventType::kPitchBend, 0, 0, 0.0f, 0},
        {0xE5, 127, 127, 0, K::kEvent, AM_MidiEventType::kPitchBend, 5, 0, 8191.0f / 8192.0f, 0},
        {0x40, 1, 2, 0, K::kNone, 0, 0, 0, 0, 0},
        {0xF8, 0, 0, 0, K::kNone, 0, 8, 0, 0, 0},
        {0x90, 0xFF, 0xFF, 0, K::kEvent, AM_MidiEventType::kNote, 0, 127, 127, 0}, // data bytes keep 7 bits
    };
    for (const auto& c : cases) {
        const AM_VST2_MidiCall call = AM_VST2_translateMidi(c.status, c.d1, c.d2, c.delta);
        const std::string what = "status " + std::to_string(c.status);
        EXPECT_EQ(call.kind, c.kind) << what;
        // For ignored messages only the kind is compared, so the other columns in those rows carry
        // no promise.
        if (c.kind == K::kNone) continue;
        EXPECT_EQ(call.type, c.type) << what;
        EXPECT_EQ(call.channel, c.channel) << what;
        EXPECT_FLOAT_EQ(call.field1, c.field1) << what;
        EXPECT_FLOAT_EQ(call.field2, c.field2) << what;
        EXPECT_EQ(call.offset, c.offset) << what;
    }
}

TEST(AM_VST2_Midi, NotesSoundAndStop) {
    Vst2Instance p;
    p.resume();
    p.midi(0x90, 60, 100);
    // Starts far below the limit, so silence cannot pass. The loudest of 20 blocks is kept, about
    // 213 ms in all, because the attack may leave the first ones quiet.
    double loud = -200.0;
    for (int b = 0; b < 20; ++b) {
        p.run(512);
        loud = std::max(loud, rmsDbOfSamples(p.left.data(), 512));
    }
    EXPECT_GT(loud, -50.0);
    p.midi(0x80, 60, 0);
    // 400 blocks of 512 are about 4.3 seconds at 48 kHz, room for the release to fade. Only the
    // last block is measured afterwards.
    for (int b = 0; b < 400; ++b)
        p.run(512);
    EXPECT_LT(rmsDbOfSamples(p.left.data(), 512), -90.0);
}

TEST(AM_VST2_Midi, AProgramChangeLoadsTheProgramAndNamesIt) {
    // Declared first and so destroyed last: the folder stays in place for both instances. The
    // files are written before the second instance is made.
    ktest::KorvaneDataFolder folder;
    {
        Vst2Instance maker;
        maker.engine().setParameterValue(maker.engine().getParameter("VCC", "Trsp"), 5.0f, false);
        std::string program;
        ASSERT_TRUE(maker.host.saveState(program, true));
        ktest::writeFile(folder.midiPrograms() / "bright.vkp", program);
        ktest::writeFile(folder.midiPrograms() / "dark.vkp", program); // a bank needs two
    }
    Vst2Instance p;
    const std::int32_t transpose = p.engine().getParameter("VCC", "Trsp");
    // If the start value were already 5, the check after the load would prove nothing.
    ASSERT_NE(p.engine().getParameterValue(transpose, false), 5.0f);
    p.resume();
    p.midi(0xC0, 0, 0);
    // The name changes as soon as the event is taken, while the parameter values wait for the
    // queued work below.
    EXPECT_STREQ(p.plugin->storedProgramName(), "0:0 bright");
    p.engine().runQueuedMidiWork(); // the idle work applies it, not the audio thread
    EXPECT_FLOAT_EQ(p.engine().getParameterValue(transpose, false), 5.0f);
    p.midi(0xC0, 9, 0); // no such program: nothing changes
    EXPECT_STREQ(p.plugin->storedProgramName(), "0:0 bright");
}

// The shipped presets as the host's programs: counted in the record, named by index, and choosing
// one in the host loads it; choosing the current one again keeps the sound as it is.
TEST(AM_VST2_Program, TheHostListsThePresetsAndChoosingOneLoadsIt) {
    ktest::KorvaneDataFolder folder;
    const char* names[] = {"Acid", "Big name longer than the host shows", "Warm"};
    {
        Vst2Instance maker;
        const std::int32_t transpose = maker.engine().getParameter("VCC", "Trsp");
        // Each preset gets its own transpose, 1, 2 or 3, so the value alone tells later which one
        // was loaded.
        for (int i = 0; i < 3; ++i) {
            maker.engine().setParameterValue(transpose, static_cast<float>(i + 1), false);
            std::string program;
            ASSERT_TRUE(maker.host.saveState(program, true));
            // The first two go into one folder and the third into another. The host sees a single
            // list that runs through both.
            ktest::writeFile(folder.presets() / (i < 2 ? "Bass" : "Pad") / (std::string(names[i]) + ".vkp"),
                             program);
        }
    }
    Vst2Instance p;
    const std::int32_t transpose = p.engine().getParameter("VCC", "Trsp");
    EXPECT_EQ(p.e()->numPrograms, 3);
    const char* shown[] = {"Acid", "Big name longer than...", "Warm"};
    for (int i = 0; i < 3; ++i) {
        char text[64];
        std::memset(text, 0x55, sizeof text);
        EXPECT_EQ(p.d(effGetProgramNameIndexed, i, -1, text), 1);
        EXPECT_STREQ(text, shown[i]) << i;
    }
    EXPECT_EQ(p.text(effGetProgramName), "initialize"); // the current sound, not yet a program
    const float startup = p.engine().getParameterValue(transpose, false);
    const struct {
        VstIntPtr program;
        float transpose;
        const char* name;
    } cases[] = {{2, 3.0f, "Warm"}, {1, 2.0f, "Big name longer than..."}, {0, 1.0f, "Acid"}};
    // Goes through the list from the end, so the first choice already differs from program 0.
    // Choosing the program that is current would load nothing.
    for (const auto& c : cases) {
        p.d(effSetProgram, 0, c.program);
        EXPECT_EQ(p.d(effGetProgram), c.program);
        EXPECT_FLOAT_EQ(p.engine().getParameterValue(transpose, false), c.transpose) << c.name;
        EXPECT_EQ(p.text(effGetProgramName), c.name);
    }
    // The last program loaded sets transpose to 1, so a start value of 1 would have hidden a load
    // that did nothing.
    EXPECT_NE(startup, 1.0f);
    p.engine().setParameterValue(transpose, 7.0f, false);
    p.d(effSetProgram, 0, 0); // the same program again: the edit stays
    EXPECT_FLOAT_EQ(p.engine().getParameterValue(transpose, false), 7.0f);
    p.d(effSetProgram, 0, 3); // beyond the list: refused by the record's count
    EXPECT_EQ(p.d(effGetProgram), 0);
    // Three programs allow indexes 0 to 2, so the call with 3 is the one refusal the destructor
    // has to find.
    p.expectedBadCalls = 1;
}

TEST(AM_VST2_Time, WithoutAnAnswerTheBlockPlays120In44FromZeroStopped) {
    Vst2Instance p;
    p.host.setGiveTime(false);
    p.resume();
    p.run(256);
    // A reference to the engine's own context, so the checks below see what each later block wrote
    // without fetching it again.
    const AM_CircuitContext& c = *p.engine().getCircuitContext();
    EXPECT_EQ(p.host.lastTimeRequest(), 0xAE06);
    EXPECT_DOUBLE_EQ(c.tempo, 120.0);
    EXPECT_FLOAT_EQ(c.quartersPerBar, 4.0f);
    EXPECT_DOUBLE_EQ(c.barStart, 0.0);
    EXPECT_EQ(c.hostPlaying, 0);

    // The host's answer: tempo, time signature, position; a zero tempo or signature falls back.
    VstTimeInfo& t = p.host.timeInfo();
    p.host.setGiveTime(true);
    t = VstTimeInfo{};
    t.tempo = 90.0;
    t.timeSigNumerator = 6;
    t.timeSigDenominator = 8;
    t.ppqPos = 12.5;
    t.barStartPos = 12.0;
    t.flags = kVstTransportPlaying | kVstTransportChanged | kVstTempoValid | kVstPpqPosValid | kVstBarsValid |
              kVstTimeSigValid;
    p.run(256);
    EXPECT_DOUBLE_EQ(c.tempo, 90.0);
    // A 6/8 bar holds 6 * 4 / 8 = 3 quarters.
    EXPECT_FLOAT_EQ(c.quartersPerBar, 3.0f);
    EXPECT_DOUBLE_EQ(c.barStart, 12.0);
    EXPECT_EQ(c.hostPlaying, 1);
    // The flags still declare tempo and signature valid, so the plug-in has to look at the values
    // as well. A denominator of 0 would otherwise end up in the division for the bar length.
    t.tempo = 0.0;
    t.timeSigDenominator = 0;
    p.run(256);
    EXPECT_DOUBLE_EQ(c.tempo, 120.0);
    EXPECT_FLOAT_EQ(c.quartersPerBar, 4.0f);
}

TEST(AM_VST2_Process, DoubleAndAccumulatingBlocksRenderAsTheFloatBlock) {
    const int frames = 3000; // more than one of the float pieces in some hosts' block sizes
    // Holds the left channel of eight float blocks, 24000 samples. The later parts compare against
    // it at b * frames + i, so they must use the same note, rate and block length.
    std::vector<float> reference(frames * 8);
    {
        Vst2Instance p;
        p.resume();
        p.midi(0x90, 64, 110);
        for (int b = 0; b < 8; ++b) {
            p.run(frames);
            std::copy(p.left.begin(), p.left.begin() + frames, reference.begin() + b * frames);
        }
    }
    // Guards the comparisons below: two silent renders would agree perfectly.
    EXPECT_GT(rmsDbOfSamples(reference.data(), reference.size()), -50.0);
    {
        Vst2Instance p;
        p.d(effSetSampleRate, 0, 0, nullptr, 48000.0f);
        // Each call of 3000 frames is rendered as 1024 + 1024 + 952, so the result must not depend
        // on where the pieces are cut.
        p.d(effSetBlockSize, 0, 1024); // pieces of 1024 frames inside
        p.d(effMainsChanged, 0, 1);
        p.midi(0x90, 64, 110);
        std::vector<double> l(frames), r(frames);
        double* out[2] = {l.data(), r.data()};
        double worst = 0.0;
        for (int b = 0; b < 8; ++b) {
            p.e()->processDoubleReplacing(p.e(), nullptr, out, frames);
            for (int i = 0; i < frames; ++i)
                worst = std::max(worst, std::fabs(l[i] - reference[b * frames + i]));
        }
        EXPECT_LT(worst, 1e-6);
    }
    {
        Vst2Instance p;
        p.resume();
        p.midi(0x90, 64, 110);
        ktest::LogCapture log;
        double worst = 0.0;
        for (int b = 0; b < 8; ++b) {
            // Filled anew for each block because process() adds to the buffer; otherwise the
            // previous block would still be in the sum. The 0.25 is subtracted again before
            // comparing.
            std::fill(p.left.begin(), p.left.end(), 0.25f);
            std::fill(p.right.begin(), p.right.end(), 0.25f);
            float* out[2] = {p.left.data(), p.right.data()};
            p.e()->process(p.e(), nullptr, out, frames);
            for (int i = 0; i < frames; ++i)
                worst = std::max(worst, std::fabs(p.left[i] - 0.25 - reference[b * frames + i]));
        }
        EXPECT_LT(worst, 1e-6); // added into what was there
    }
}

// ---------------------------------------------------------------- arrangements and notifications

TEST(AM_VST2_Speakers, AWiderHostArrangementIsReplacedAndAnsweredFalse) {
    Vst2Instance p;
    VstSpeakerArrangement in{}, out{};
    in.type = kSpeakerArrEmpty;
    in.numChannels = 0;
    out.type = kSpeakerArr51;
    out.numChannels = 6;
    // The input arrangement travels in the value argument as an integer and the output one in the
    // pointer. Six channels are answered with 0, and the plug-in then holds stereo, as the next
    // query shows.
    EXPECT_EQ(p.d(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out), 0);
    // The query fills these with the addresses of arrangements the plug-in owns, so they are only
    // looked at here.
    VstSpeakerArrangement* gotIn = nullptr;
    VstSpeakerArrangement* gotOut = nullptr;
    EXPECT_EQ(p.d(effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&gotIn), &gotOut), 1);
    ASSERT_NE(gotOut, nullptr);
    EXPECT_EQ(gotOut->numChannels, 2);
    EXPECT_EQ(gotOut->type, kSpeakerArrStereo);
    out.type = kSpeakerArrStereo;
    out.numChannels = 2;
    EXPECT_EQ(p.d(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out), 1);
    EXPECT_EQ(p.d(effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&gotIn), &gotOut), 1);
    EXPECT_EQ(gotOut->type, kSpeakerArrStereo);
    // Surround-aware blocks still render into both outputs.
    p.resume();
    p.midi(0x90, 60, 100);
    for (int b = 0; b < 10; ++b)
        p.run(512);
    // Reads the right channel, where other tests use the left, so a render that filled just one
    // output would fail.
    EXPECT_GT(rmsDbOfSamples(p.right.data(), 512), -60.0);
}

TEST(AM_VST2_Notifications, PresetNameAndLatencyReachTheHost) {
    ktest::LogCapture log;
    Vst2Instance p;
    // The engine's value is set first and the notification follows, because codes 2 and 3 are sent
    // here with index and value 0: the plug-in has to fetch the new name or latency itself.
    p.engine().setPresetName("Glass Bells");
    AM_VST_base::audioManHostCallback(2, 0, p.plugin, 0);
    EXPECT_EQ(p.text(effGetProgramName), "Glass Bells");

    // Counted from here, so earlier reports to the host do not matter: one latency change must
    // cause exactly one more.
    const int before = p.host.ioChanges();
    p.engine().getPluginInfo().latency = 80;
    AM_VST_base::audioManHostCallback(3, 0, p.plugin, 0);
    EXPECT_EQ(p.e()->initialDelay, 80);
    EXPECT_EQ(p.host.ioChanges(), before + 1);
    EXPECT_TRUE(log.contains("Korvane 1.1.2 VST telling korvane tests about 80 samples latency"));
}

// ---------------------------------------------------------------- checks

TEST(AM_VST2_Checks, BadCallsAreRefusedAndNamed) {
    ktest::LogCapture log;
    Vst2Instance p;
    // Before resume a block is refused and the outputs get silence.
    std::fill(p.left.begin(), p.left.end(), 0.5f);
    p.run(128);
    EXPECT_EQ(p.left[0], 0.0f);
    EXPECT_EQ(p.plugin->getBlockCounter(), 0);
    EXPECT_TRUE(log.contains("VST2 refused processReplacing (128)"));
    // Host null pointers.
    EXPECT_EQ(p.d(effGetParamName, 3, 0, nullptr), 0);
    EXPECT_TRUE(log.contains("VST2 refused effGetParamName (3)"));
    EXPECT_EQ(p.d(effGetChunk, 0, 0, nullptr), 0);
    EXPECT_EQ(p.d(effProcessEvents, 0, 0, nullptr), 0);
    p.resume();
    p.e()->processReplacing(p.e(), nullptr, nullptr, 64);
    p.e()->setParameter(p.e(), 0, 2.0f); // outside 0..1
    p.e()->setParameter(p.e(), 0, std::nanf(""));
    EXPECT_EQ(p.d(effSetBlockSize, 0, 256), 0); // while resumed
    // Eight refusals: the block before resume, three null pointers (name, chunk, events), the
    // missing output table, the values 2.0 and NaN, and the block size while resumed.
    p.expectedBadCalls = 8;
}

TEST(AM_VST2_Checks, RatesTheEngineCannotRunAreRefused) {
    ktest::LogCapture log;
    Vst2Instance p;
    p.resume(44100.0f);
    const AM_CircuitContext& context = *p.engine().getCircuitContext();
    // NaN compares false with any bound, so a check that only asks whether the rate is too low or
    // too high would let it through. After each attempt the engine must still run at 44100.
    for (const float rate : {0.0f, 1.0f, 100.0f, 1e6f, std::nanf("")}) {
        p.d(effSetSampleRate, 0, 0, nullptr, rate);
        EXPECT_EQ(context.sampleRateDouble, 44100.0) << rate;
    }
    EXPECT_TRUE(log.contains("AM_VST_base::setSampleRate refused rate 100.0"));
    p.expectedBadCalls = 5;
}

TEST(AM_VST2_Checks, NothingHappensAfterClose) {
    // Uses the host directly, as the destructor of Vst2Instance would read the bad call count from
    // a plug-in that no longer exists.
    khost::Vst2Host host;
    host.setEntry(&VSTPluginMain);
    std::string error;
    ASSERT_TRUE(host.create(error)) << error;
    AEffect* e = host.effect();
    // Sent through the record's own function pointer, as a host does. The local e is kept to go on
    // calling the record after the close.
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    // The record stays and answers 0; nothing reaches the freed plug-in.
    EXPECT_EQ(AudioEffect::of(e), nullptr);
    // Before the close this opcode answers 0x010102, so 0 shows that the call no longer reaches
    // the plug-in.
    EXPECT_EQ(e->dispatcher(e, effGetVendorVersion, 0, 0, nullptr, 0.0f), 0);
    float left[16] = {}, right[16] = {};
    float* out[2] = {left, right};
    e->processReplacing(e, nullptr, out, 16);
    EXPECT_EQ(e->getParameter(e, 0), 0.0f);
    e->setParameter(e, 0, 0.5f);
}

// The block counter and the render-mode check cross between the audio and the main thread.
TEST(AM_VST2_Threads, TheBlockCounterAndRenderModeCheckCrossThreads) {
    Vst2Instance p;
    p.resume();
    std::atomic<bool> done{false};
    // The audio thread renders into buffers of its own, so the plug-in is the only thing both
    // threads work on.
    std::thread audio([&] {
        std::vector<float> l(256), r(256);
        float* out[2] = {l.data(), r.data()};
        for (int b = 0; b < 300; ++b)
            p.e()->processReplacing(p.e(), nullptr, out, 256);
        done.store(true);
    });
    std::int64_t seen = 0;
    while (!done.load()) {
        // Start and stop make the next block ask for the process level again, so this loop keeps
        // requesting that check while the other thread performs it.
        p.d(effStartProcess);
        const std::int64_t now = p.plugin->getBlockCounter();
        // Equal values are allowed, as this loop can come round before another block is done; the
        // count must only never go back.
        EXPECT_GE(now, seen);
        seen = now;
        p.d(effStopProcess);
    }
    // Joined before the last read, so all blocks are finished, and before p is destroyed, which
    // the thread still uses until then.
    audio.join();
    // All 300 blocks are counted, so starting and stopping in between neither resets the counter
    // nor causes a block to be refused.
    EXPECT_EQ(p.plugin->getBlockCounter(), 300);
}
