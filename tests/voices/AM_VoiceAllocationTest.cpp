// Note input and voice allocation as scripted voiceScenarios: events and chunks in, voice states,
// stamp order, keys, pending event times, held keys and log lines out.
#include "support/LogCapture.h"
#include "voices/VoiceCircuitRig.h"

#include <gtest/gtest.h>

#include <sstream>

using ktest::VoiceRig;
namespace P = AM_VoiceParam;

namespace {

// Cases fill this by position, so the member order is part of the table below: {7, 1, 3, 1} sets
// voicesIndex 7, stack 1, mode 3 and priority 1, and the members left out keep these defaults. A
// new member belongs at the end, or the existing cases shift.
struct ScenarioSetup {
    // This is the value of the Voices parameter, not a count; 2 gives 4 voices.
    std::int32_t voicesIndex = 7; // 16 voices
    std::int32_t stack = 1;
    std::int32_t mode = 0;
    std::int32_t priority = 0;
    // When empty, the circuit keeps its built-in modes, where 1 is mono, 2 legato and 3 duo;
    // otherwise mode is an index into these names.
    std::vector<std::string> modeNames = {};
    std::int32_t continuousEnv = 0;
};

struct VoiceScenarioCase {
    const char* name;
    ScenarioSetup setup;
    // "on ch key [velocity [position]]", "off ch key [position]", "pedal ch value",
    // "allOff ch", "chunk", "mark" (later summaries list only voices stamped from here on).
    const char* script;
    // Compared as one exact string, so the order of the voices counts as well. An empty string
    // means that no voice took a note.
    const char* voices;         // VoiceRig::summary
    const char* keys = nullptr; // VoiceRig::keys, when checked
    const char* log = nullptr;  // lines the scenario must log, separated by '\n'
};

// Cuts the script at each ';' and turns every step into one rig call, in script order. The last
// step needs no ';' and a trailing one adds no step, but an empty step between two of them fails
// as unknown. The function returns void because FAIL() needs it.
void playScenario(VoiceRig& rig, const std::string& script, std::uint32_t& mark) {
    std::istringstream steps(script);
    std::string step;
    while (std::getline(steps, step, ';')) {
        std::istringstream in(step);
        std::string op;
        in >> op;
        if (op == "on") {
            int ch = 0, pos = 0;
            float key = 0, vel = 100;
            in >> ch >> key;
            // The default is set again because a failed read of malformed text stores 0. In "on 0
            // 60" the read finds nothing more, the stream stays failed, and the read of pos below
            // fails too, giving velocity 100 and position 0.
            if (!(in >> vel)) vel = 100;
            if (!(in >> pos)) pos = 0;
            // Positions are finer than the times in the summary: 40 is expected as @2, which is 40
            // / 16 with the rest dropped.
            rig.on(ch, key, vel, pos);
        } else if (op == "off") {
            int ch = 0, pos = 0;
            float key = 0;
            in >> ch >> key;
            if (!(in >> pos)) pos = 0;
            rig.off(ch, key, pos);
        } else if (op == "pedal") {
            int ch = 0;
            float value = 0;
            in >> ch >> value;
            rig.event(AM_MidiEventType::kSustain, ch, 0.0f, value);
        } else if (op == "allOff") {
            int ch = 0;
            in >> ch;
            rig.event(AM_MidiEventType::kAllNotesOff, ch, 0.0f, 0.0f);
        } else if (op == "chunk") {
            rig.chunk();
        } else if (op == "mark") {
            // Voices stamped before this counter value are only counted by the later summary, as
            // in "v0=start:80@0 | 15 earlier". A second mark would replace the first.
            mark = rig.vc->getActionCounter();
        } else {
            // FAIL() leaves only this function; the test body goes on and compares the state
            // reached so far.
            FAIL() << "unknown step " << step;
        }
    }
}

std::vector<AM_NameSlot> modeNameSlots(const std::vector<std::string>& names) {
    std::vector<AM_NameSlot> out(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        AM_fillNameSlot(out[i], names[i].c_str());
    return out;
}

// Voice i gets key 40 + 2 * i, so voice 0 holds 40 and voice 15 holds 70, and the closing chunk
// lets them all start sounding. The text ends in ';' so that further steps can be appended
// directly.
const std::string kSixteenHeldKeys = "on 0 40;on 0 42;on 0 44;on 0 46;on 0 48;on 0 50;on 0 52;on 0 54;"
                                     "on 0 56;on 0 58;on 0 60;on 0 62;on 0 64;on 0 66;on 0 68;on 0 70;chunk;";

// The composed scripts are function statics because the table keeps their c_str() pointers, and
// copies of a case copy just the pointer. They have to be built before the table that refers to
// them.
const std::vector<VoiceScenarioCase>& voiceScenarios() {
    // Key 60 is pressed twice and 61 to 74 once each, which fills all 16 voices. Key 80 then needs
    // a steal, and the older of the two voices on 60 is expected to give way.
    static const std::string doubled =
        "on 0 60;on 0 60;on 0 61;on 0 62;on 0 63;on 0 64;on 0 65;on 0 66;on 0 67;"
        "on 0 68;on 0 69;on 0 70;on 0 71;on 0 72;on 0 73;on 0 74;chunk;mark;on 0 80";
    // Key 57 is one semitone from both voice 8 on 56 and voice 9 on 58, so the tie itself is
    // tested.
    static const std::string nearest = kSixteenHeldKeys + "mark;on 0 57";
    static const std::string pending =
        "on 0 40;on 0 42;on 0 44;on 0 46;on 0 48;on 0 50;on 0 52;on 0 54;"
        "on 0 56;on 0 58;on 0 60;on 0 62;on 0 64;on 0 66;on 0 68;on 0 70;mark;on 0 90";
    // Voice 0 restarted last: every active voice older than it ties as a doubled candidate, and
    // the last of them is taken before the nearest key.
    static const std::string newestVoice0 = kSixteenHeldKeys + "off 0 40;chunk;on 0 80;chunk;mark;on 0 57";
    // An empty {} in the fifth place of a setup keeps the built-in modes and merely makes room for
    // continuousEnv. In the early note-off cases, position 16 is one unit and is moved out to pr4,
    // while 160 is already ten units and stays at pr10.
    static const std::vector<VoiceScenarioCase> all = {
        {"KeyZeroChangesNothing", {}, "on 0 0", "", "held | hist"},
        {"KeysRoundingOutsideTheRangeAreDropped", {}, "on 0 127.6;on 0 -3", "", "held | hist"},
        {"NotesTakeVoicesInOrderAfterReset",
         {},
         "on 0 60;on 0 62;on 0 64 100 40",
         "v0=start:60@0 v1=start:62@0 v2=start:64@2"},
        {"PedalHoldsNoteOffsAndReleasesThemInKeyOrder",
         {},
         "on 0 64;on 0 60;chunk;pedal 0 127;off 0 64;off 0 60",
         "v0=active:64 v1=active:60",
         "held 0:60=1 0:60~1 0:64=1 0:64~1 | hist 0:60 0:64"},
        {"PedalUpSendsTheCountedReleases",
         {},
         "on 0 64;on 0 60;chunk;pedal 0 127;off 0 64;off 0 60;pedal 0 0",
         "v1=sRel:60@0 v0=sRel:64@0",
         "held | hist"},
        {"MonoReleasingTheSoundingKeyUnderThePedalResumesTheOther",
         {7, 1, 1},
         "on 0 60;chunk;on 0 64;chunk;pedal 0 127;off 0 64",
         "v0=fast:60 v1=sFast:64@0 v2=start:60@0",
         "held 0:60=1 | hist 0:60"},
        // Hosts send one note-off after two note-ons as well as two: one ends every press of the key.
        {"OneNoteOffOfADoublePressReleasesBothVoices",
         {},
         "on 0 60;on 0 60;chunk;off 0 60",
         "v0=sRel:60@0 v1=sRel:60@0",
         "held | hist 0:60"},
        {"OneNoteOffOfADoublePressHeldByThePedalReleasesBothAtPedalUp",
         {},
         "on 0 60;on 0 60;chunk;pedal 0 127;off 0 60;pedal 0 0",
         "v0=sRel:60@0 v1=sRel:60@0",
         "held | hist 0:60"},
        {"OneNoteOffOfADoublePressOnlyEndsItsOwnChannel",
         {},
         "on 0 60;on 0 60;on 1 60;chunk;off 0 60",
         "v2=active:60 v0=sRel:60@0 v1=sRel:60@0",
         "held 1:60=1 | hist 0:60 1:60"},
        // The first note-off ended both presses (leaving the older entry behind, stale); the second
        // finds no voice to end and only clears that entry.
        {"SecondNoteOffOfADoublePressEndsNothingMore",
         {},
         "on 0 60;on 0 60;chunk;off 0 60;off 0 60",
         "v0=sRel:60@0 v1=sRel:60@0",
         "held | hist"},
        {"AllNotesOffOnOneChannelClearsTheHeldCountsOfAll",
         {},
         "on 5 60;on 2 62;allOff 2",
         "v0=start:60@0 v1=start:62@0 pr4",
         "held | hist 5:60"},
        {"MonoLowestIgnoresAHigherKey",
         {7, 1, 1, 1},
         "on 0 60;chunk;on 0 64",
         "v0=active:60",
         "held 0:60=1 0:64=1 | hist 0:60 0:64"},
        {"MonoLowestTakesALowerKey", {7, 1, 1, 1}, "on 0 60;chunk;on 0 55", "v0=sFast:60@0 v1=start:55@0"},
        {"MonoLowestTakesAnEqualKey", {7, 1, 1, 1}, "on 0 60;chunk;on 0 60", "v0=sFast:60@0 v1=start:60@0"},
        {"MonoHighestIgnoresALowerKey", {7, 1, 1, 2}, "on 0 60;chunk;on 0 55", "v0=active:60"},
        {"DuoHasNoPriorityRuleButPlaysTheLowestHeldKey",
         {7, 1, 3, 1},
         "on 0 60;chunk;on 0 64",
         "v0=start:60@0 L"},
        {"MonoFastReleasesTheSoundingVoice",
         {7, 1, 1},
         "on 0 60;chunk;on 0 64 100 32",
         "v0=sFast:60@2 v1=start:64@2"},
        {"MonoWithContinuousEnvRestartsTheSoundingVoice",
         {7, 1, 1, 0, {}, 1},
         "on 0 60;chunk;on 0 64",
         "v0=start:64@0"},
        // The cancelled start leaves v0 the newest idle voice, which ContinuousEnv takes again.
        {"MonoWithContinuousEnvReusesTheNewestIdleVoice",
         {7, 1, 1, 0, {}, 1},
         "on 0 60;on 0 64",
         "v0=start:64@0"},
        {"LegatoContinuesTheSoundingVoice", {7, 1, 2}, "on 0 60;chunk;on 0 64", "v0=start:64@0 L"},
        {"DuoContinuesTheSoundingVoice", {7, 1, 3}, "on 0 60;chunk;on 0 64", "v0=start:64@0 L"},
        {"Poly2ReusesTheNewestReleasedVoice",
         {7, 1, 3, 0, {"poly", "mono", "legato", "poly2"}},
         "on 0 60;on 0 62;chunk;off 0 60;off 0 62;on 0 64",
         "v0=sRel:60@0 v1=start:64@0"},
        {"PolyTakesAnIdleVoiceBeforeAReleasedOne",
         {},
         "on 0 60;chunk;off 0 60;on 0 64",
         "v0=sRel:60@0 v1=start:64@0"},
        {"DoubledNoteIsStolenFirst",
         {},
         doubled.c_str(),
         "v0=start:80@0 | 15 earlier",
         nullptr,
         "holding candidate: Voice 0, Note 60"},
        {"NearestKeyIsStolenAndTheEarlierClusterWinsATie", {}, nearest.c_str(), "v8=start:57@0 | 15 earlier"},
        {"WithEveryVoiceStartingTheOldestStartIsTaken",
         {},
         pending.c_str(),
         "v0=start:90@0 | 15 earlier",
         nullptr,
         "ALERT! Voice To steal can't find nearest!\nfound triggered"},
        {"TheSurveyTiesOnVoiceZerosStamp",
         {},
         newestVoice0.c_str(),
         "v15=start:57@0 | 15 earlier",
         nullptr,
         "holding candidate: Voice 15, Note 70"},
        {"EarlyNoteOffIsHeldFourUnits", {}, "on 0 60 100 0;off 0 60 16", "v0=start:60@0 pr4"},
        {"LateNoteOffBeforeTheStartKeepsItsDistance", {}, "on 0 60 100 0;off 0 60 160", "v0=start:60@0 pr10"},
        {"EarlyNoteOffSoundsFourUnitsAfterTheStart", {}, "on 0 60 100 0;off 0 60 16;chunk", "v0=sRel:60@4"},
        {"BeyondTheVoicesSettingTheNearestHeldVoiceIsFastReleased",
         {2},
         "on 0 48;on 0 55;on 0 60;on 0 67;chunk;mark;on 0 62",
         "v4=start:62@0 v2=sFast:60 | 3 earlier"},
        {"BeyondTheVoicesSettingTheOldestReleasingVoiceGoesFirst",
         {5},
         "on 0 60;on 0 61;on 0 62;on 0 63;on 0 64;on 0 65;on 0 66;on 0 67;chunk;off 0 61;off 0 "
         "63;chunk;mark;on 0 72",
         "v8=start:72@0 v1=sFast:61 | 7 earlier"},
        {"StacksMoveTogether",
         {7, 3},
         "on 0 60;on 0 64",
         "v0=start:60@0 v1=start:60@0 v2=start:60@0 v3=start:64@0 "
         "v4=start:64@0 v5=start:64@0"},
        {"ArpeggiatorModeFeedsTheScheduler",
         {7, 1, 0, 0, {"arpeggiator"}},
         "on 0 60",
         "",
         nullptr,
         "neither mono nor poly 3"},
    };
    return all;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const VoiceScenarioCase& s, std::ostream* os) {
    *os << s.name;
}

class VoiceScenario : public ::testing::TestWithParam<VoiceScenarioCase> {};

} // namespace

TEST_P(VoiceScenario, Plays) {
    const VoiceScenarioCase& s = GetParam();
    const std::vector<AM_NameSlot> names = modeNameSlots(s.setup.modeNames);
    VoiceRig rig([&](AM_VoiceCircuit& vc) {
        if (!names.empty()) vc.setVoiceModeNames(names.data(), static_cast<std::int32_t>(names.size()));
    });
    rig.set(P::kVoices, static_cast<float>(s.setup.voicesIndex));
    rig.set(P::kVoiceStack, static_cast<float>(s.setup.stack));
    rig.set(P::kNotePriority, static_cast<float>(s.setup.priority));
    // Set after the mode names are in place, since with custom names this value selects one of
    // them: 3 with "poly2" as the fourth name.
    rig.set(P::kMode, static_cast<float>(s.setup.mode));
    rig.set(P::kContinuousEnv, static_cast<float>(s.setup.continuousEnv));
    {
        // Whatever the settings were before, the scenario starts from a reset circuit.
        AM_AudioThread::Scope audio;
        rig.vc->reset();
    }
    ktest::LogCapture log;
    std::uint32_t mark = 0;
    playScenario(rig, s.script, mark);
    // The text follows stamp order, not voice numbers: releasing keys 60 and 64 at pedal up gives
    // v1 before v0.
    EXPECT_EQ(rig.summary(mark), s.voices);
    if (s.keys) {
        EXPECT_EQ(rig.keys(), s.keys);
    }
    if (s.log) {
        std::istringstream lines(s.log);
        for (std::string line; std::getline(lines, line);)
            EXPECT_TRUE(log.contains(line)) << line << " in " << log.joined();
    }
}

// The case names become part of the test names, so they must be unique and may contain only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(AM_VoiceCircuit, VoiceScenario, ::testing::ValuesIn(voiceScenarios()),
                         [](const ::testing::TestParamInfo<VoiceScenarioCase>& info) {
                             return std::string(info.param.name);
                         });
