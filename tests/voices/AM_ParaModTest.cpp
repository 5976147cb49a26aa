// Per-note parameter modulation: a ParaMod's entries (replacement, match score, zero values,
// binding) and the pool of 16 that takes the host's values.
#include "voices/AM_ParaMod.h"
#include "engine/AM_MainLoopCircuit.h"
#include "engine/EngineRig.h"
#include "voices/AM_ParaModSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One value to set, where -1 as channel or key stands for any.
struct Value {
    std::int16_t channel, key;
    float value;
};

// Lists the entries in stored order as channel/key=value, for example "0/60=1 0/62=2", or "" if
// there are none. The value is cut to an integer, so tests that compare this text use whole
// numbers.
std::string entriesOf(const AM_ParaMod& mod) {
    std::string out;
    for (const AM_ParaMod::PModValue& e : mod.getEntries())
        out += (out.empty() ? "" : " ") + std::to_string(e.channel) + "/" + std::to_string(e.key) + "=" +
               std::to_string(static_cast<int>(e.value));
    return out;
}

// Voice v plays channel notes[v].first, key notes[v].second; -1 has no note.
class FakeVoices : public iProcessableParamVoiceManager {
public:
    // A voice outside notes gets -1 for both fields and false, which is how a test presents a
    // voice without a note.
    bool getVoiceNote(std::int32_t voice, std::int32_t& channel, std::int32_t& key) override {
        if (voice < 0 || voice >= static_cast<std::int32_t>(notes.size())) {
            channel = key = -1;
            return false;
        }
        channel = notes[static_cast<std::size_t>(voice)].first;
        key = notes[static_cast<std::size_t>(voice)].second;
        return true;
    }
    bool isNotePlaying(std::int32_t, std::int32_t) override { return false; }
    std::vector<std::pair<std::int32_t, std::int32_t>> notes;
};

// Takes entries as given, in that order (setValue would replace some).
class RawParaMod : public AM_ParaMod {
public:
    // Needed for the equal score cases: setting 0/60=8 and then 0/60=9 through setValue would
    // leave only the second.
    RawParaMod() : AM_ParaMod(nullptr, 1, nullptr) {}
    // PModValue takes value, key, channel, the reverse of the field order in Value.
    void append(const Value& v) { entries.push_back(PModValue{v.value, v.key, v.channel}); }
};

// Asks for the modulation of one voice, starting from a value of 0, so 0 is also what a test sees
// when no entry matches.
float modulationFor(AM_ParaMod& mod, std::int32_t voice) {
    AM_ProcessContext context;
    float value = 0.0f;
    return mod.getModulation(nullptr, voice, 0, 15, context, &value, nullptr);
}

TEST(AM_ParaMod, SetValueReplacesTheEntriesItsGivenFieldsCover) {
    struct Case {
        const char* name;
        std::vector<Value> values;
        const char* entries;
    };
    // A replaced entry is not overwritten in place. The old ones go and the new one joins the end,
    // so setting 0/60 again after 0/62 gives "0/62=2 0/60=3".
    const Case cases[] = {
        {"distinct notes append", {{0, 60, 1}, {0, 62, 2}, {1, 60, 3}}, "0/60=1 0/62=2 1/60=3"},
        {"same channel and key replaces", {{0, 60, 1}, {0, 62, 2}, {0, 60, 3}}, "0/62=2 0/60=3"},
        {"any channel replaces that key everywhere",
         {{0, 60, 1}, {1, 60, 2}, {0, 62, 3}, {-1, 60, 4}},
         "0/62=3 -1/60=4"},
        {"any key replaces that channel's entries",
         {{0, 60, 1}, {1, 60, 2}, {0, 62, 3}, {0, -1, 4}},
         "1/60=2 0/-1=4"},
        {"any channel and key replaces all", {{0, 60, 1}, {1, 61, 2}, {-1, 60, 3}, {-1, -1, 5}}, "-1/-1=5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AM_ParaMod mod(nullptr, 1, nullptr);
        // Each value gets a later time: three values use 1, 2 and 3 and leave time at 4, so the
        // expected stamp is time - 1.
        std::int64_t time = 1;
        for (const Value& v : c.values)
            mod.setValue(v.channel, v.key, v.value, time++);
        EXPECT_EQ(entriesOf(mod), c.entries);
        EXPECT_EQ(mod.getTimeStamp(), time - 1);
    }
}

TEST(AM_ParaMod, VoiceGetsTheBestMatchingEntryAndTheOlderOfEqualScores) {
    struct Case {
        const char* name;
        std::vector<Value> values; // oldest first
        std::int32_t channel, key;
        float expected;
    };
    // Score comes before age: in the second row the newer exact entry wins with 5 over the older
    // 1. Age decides only between equal scores, as with 0/60=8 and 0/60=9, where 8 wins.
    const Case cases[] = {
        {"any channel with the key beats the exact note", {{-1, 60, 3}, {0, 60, 5}}, 0, 60, 3},
        {"exact note beats the channel's any key", {{0, -1, 1}, {0, 60, 5}}, 0, 60, 5},
        {"any key and channel matches everything", {{-1, -1, 7}}, 3, 10, 7},
        {"older of equal scores wins", {{0, -1, 1}, {0, -1, 2}}, 0, 60, 1},
        {"older of two exact entries wins", {{0, 60, 8}, {0, 60, 9}}, 0, 60, 8},
        {"other channel does not match", {{1, 60, 4}}, 0, 60, 0},
        {"other key does not match", {{0, 61, 4}}, 0, 60, 0},
        {"channel wide entry when the key has none", {{0, 61, 4}, {0, -1, 6}}, 0, 60, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawParaMod mod;
        FakeVoices voices;
        // Voice 0 is the only one with a note, and it is the voice asked for below.
        voices.notes = {{c.channel, c.key}};
        mod.setVoiceManager(&voices);
        for (const Value& v : c.values)
            mod.append(v);
        EXPECT_FLOAT_EQ(modulationFor(mod, 0), c.expected);
    }
}

TEST(AM_ParaMod, WithoutVoiceManagerOrNoteTheNewestEntryApplies) {
    AM_ParaMod mod(nullptr, 1, nullptr);
    EXPECT_EQ(modulationFor(mod, 0), 0.0f);
    mod.setValue(0, 60, 2.0f, 1);
    mod.setValue(1, 64, 3.0f, 2);
    // The newest entry counts here, unlike the tie between equal scores, which goes to the older
    // one.
    EXPECT_EQ(modulationFor(mod, 0), 3.0f);
    FakeVoices voices; // knows no voice
    mod.setVoiceManager(&voices);
    // getVoiceNote returns false for voice 4, and the result is the same as without a manager.
    EXPECT_EQ(modulationFor(mod, 4), 3.0f);
}

TEST(AM_ParaMod, ZeroEntriesGoAndEmptyAfterAValueReportsTrue) {
    AM_ParaMod mod(nullptr, 1, nullptr);
    EXPECT_FALSE(mod.removeZeroEntries()); // never set
    mod.setValue(0, 60, 0.0f, 5);
    mod.setValue(0, 61, 2.0f, 5);
    mod.setValue(0, 62, 0.0f, 5);
    // Both zeros go, but 0/61=2 remains, so the ParaMod is not empty and the answer is false.
    EXPECT_FALSE(mod.removeZeroEntries());
    EXPECT_EQ(entriesOf(mod), "0/61=2");
    mod.setValue(0, 61, 0.0f, 6);
    // The zero at time 6 replaced the last value, so removing it empties the ParaMod, this time
    // after it had values.
    EXPECT_TRUE(mod.removeZeroEntries());
    EXPECT_FALSE(mod.hasEntries(true, true));
}

TEST(AM_ParaMod, HasEntriesAsksForGivenChannelAndKeyExactly) {
    AM_ParaMod mod(nullptr, 1, nullptr);
    mod.setValue(0, -1, 1.0f, 1);
    // The arguments say whether channel and key are given. 0/-1 has a given channel and any key,
    // so it answers to (true, false) alone.
    EXPECT_TRUE(mod.hasEntries(true, false));
    EXPECT_FALSE(mod.hasEntries(true, true));
    EXPECT_FALSE(mod.hasEntries(false, false));
    mod.setValue(-1, 60, 1.0f, 2);
    EXPECT_TRUE(mod.hasEntries(false, true));
}

TEST(AM_ParaMod, BindingAnotherParameterDropsEntriesAndResetKeepsTheBinding) {
    AM_ParaMod mod(nullptr, 1, nullptr);
    mod.bindParameter(7);
    mod.setValue(0, 60, 1.0f, 3);
    // Binding the same parameter again must leave the entries in place.
    mod.bindParameter(7);
    EXPECT_EQ(entriesOf(mod), "0/60=1");
    mod.bindParameter(8);
    EXPECT_EQ(entriesOf(mod), "");
    mod.setValue(0, 60, 1.0f, 4);
    mod.reset();
    EXPECT_EQ(entriesOf(mod), "");
    EXPECT_EQ(mod.getTimeStamp(), 0);
    EXPECT_EQ(mod.getBoundParameter(), 8);
}

TEST(AM_ParaMod, SetValueNeverGrowsTheEntryArray) {
    AM_ParaMod mod(nullptr, 1, nullptr);
    // A vector that outgrows its storage gets a larger capacity, so an unchanged capacity at the
    // end shows that no such growth took place.
    const std::size_t capacity = mod.getEntries().capacity();
    std::int64_t time = 1;
    // These are 17 channels times 129 keys, 2193 different pairs. Both loops start at -1 because a
    // wide entry set later would drop the narrower ones it covers and keep the table small.
    for (std::int16_t channel = -1; channel < 16; ++channel)
        for (std::int16_t key = -1; key < 128; ++key)
            mod.setValue(channel, key, 1.0f, time++);
    // Out-of-range notes beyond the table: the oldest is dropped instead.
    for (std::int16_t key = 200; key < 260; ++key)
        mod.setValue(20, key, 1.0f, time++);
    EXPECT_EQ(mod.getEntries().capacity(), capacity);
    EXPECT_LE(mod.getEntries().size(), capacity);
}

// ---------------------------------------------------------------- the pool

struct PoolRig {
    // The callback must be in place before engage(), which has to run it for set to be filled. It
    // captures this, so the rig must stay at its address. The rig only points to the set and does
    // not delete it.
    PoolRig() {
        engine.build = [this](ktest::TestEngine& e) { set = &AM_ParaModSet::create(e); };
        engine.engage();
    }
    AM_ParaMod& mod(std::int32_t i) { return *set->get(i); }
    ktest::TestEngine engine;
    AM_ParaModSet* set = nullptr;
};

TEST(AM_ParaModSet, CreatesSixteenChainedParaModsInTheMainCircuitsRegistry) {
    PoolRig rig;
    AM_MainLoopCircuit::ModulatorRegistry& registry = rig.engine.getMainLoopCircuit()->getModulatorRegistry();
    EXPECT_EQ(registry.pool, rig.set);
    // ASSERT stops the test on a wrong size, before the loop indexes the list.
    ASSERT_EQ(registry.modulators.size(), 16u);
    for (std::int32_t i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        AM_ParaMod& m = rig.mod(i);
        EXPECT_EQ(std::string(m.getName()),
                  "PMod" + std::to_string(i + 1) + ": ParaMod " + std::to_string(i + 1));
        EXPECT_EQ(registry.modulators[static_cast<std::size_t>(i)], &m);
        EXPECT_EQ(m.getVoiceGroup(), -1);
        EXPECT_EQ(m.getNumChannels(), 2);
        EXPECT_EQ(m.numOutputs, 0);
        EXPECT_EQ(m.getBoundParameter(), -1);
        EXPECT_EQ(m.parentModule(), rig.engine.getMainLoopCircuit());
        // The chain follows the pool order and is open at both ends: the first has no predecessor
        // and the last no successor.
        EXPECT_EQ(m.successor, i < 15 ? &rig.mod(i + 1) : nullptr);
        EXPECT_EQ(m.predecessor, i > 0 ? &rig.mod(i - 1) : nullptr);
    }
    EXPECT_EQ(rig.engine.findModuleId("PMod16"), rig.mod(15).getModuleIndex());
}

TEST(AM_ParaModSet, PicksTheBoundThenAFreeThenTheOldestParaMod) {
    PoolRig rig;
    // Sixteen parameters fill the sixteen: each a free one in order, at times 10 .. 25.
    for (std::int32_t p = 0; p < 16; ++p)
        rig.set->setModulation(100 + p, 0, 60, 1.0f, 10 + p);
    for (std::int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(rig.mod(i).getBoundParameter(), 100 + i);
    // A bound parameter goes to its ParaMod.
    rig.set->setModulation(105, 1, 61, 2.0f, 30);
    // The new value is for another channel and key, so it joins the entry from time 15 instead of
    // replacing it.
    EXPECT_EQ(entriesOf(rig.mod(5)), "0/60=1 1/61=2");
    // A new one takes the oldest (ParaMod 0, time 10), whose entries go.
    rig.set->setModulation(200, 0, 62, 3.0f, 31);
    // Time 10 is the smallest of the sixteen stamps. The change of parameter from 100 to 200 also
    // drops the entry 0/60=1.
    EXPECT_EQ(rig.mod(0).getBoundParameter(), 200);
    EXPECT_EQ(entriesOf(rig.mod(0)), "0/62=3");
    EXPECT_EQ(rig.set->getLastTime(), 31);
}

TEST(AM_ParaModSet, AParaModLeftEmptyAtALaterTimeMakesThePoolReportTrue) {
    PoolRig rig;
    EXPECT_FALSE(rig.set->setModulation(100, 0, 60, 1.0f, 5));
    EXPECT_FALSE(rig.set->setModulation(100, 0, 60, 0.0f, 5)); // same time: no clearing yet
    EXPECT_EQ(entriesOf(rig.mod(0)), "0/60=0");
    // The later time is what clears the zero left in ParaMod 0, although this call sets a
    // different parameter.
    EXPECT_TRUE(rig.set->setModulation(101, 0, 60, 1.0f, 6));
    EXPECT_EQ(entriesOf(rig.mod(0)), "");
    // The new value goes to ParaMod 1, even though ParaMod 0 is empty by the end of the call.
    EXPECT_EQ(entriesOf(rig.mod(1)), "0/60=1");
}

TEST(AM_ParaModSet, ParaModsFollowTheVoiceManagerRegisteredAfterThem) {
    PoolRig rig;
    FakeVoices voices;
    // The manager is registered after the pool was created, so the ParaMods cannot have received
    // it at construction.
    rig.engine.getMainLoopCircuit()->getModulatorRegistry().voiceParameterInterface =
        static_cast<iProcessableParamVoiceManager*>(&voices);
    // Only one ParaMod takes this value, yet all sixteen must know the manager afterwards.
    rig.set->setModulation(100, 0, 60, 1.0f, 5);
    for (std::int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(rig.mod(i).getVoiceManager(), &voices);
    // voices is declared after rig and so destroyed first. Clearing the pointer keeps the engine
    // from holding a dead address while it shuts down.
    rig.engine.getMainLoopCircuit()->getModulatorRegistry().voiceParameterInterface = nullptr;
}

} // namespace
