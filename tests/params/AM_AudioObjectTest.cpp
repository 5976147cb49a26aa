/*
 * Checks a module tree's bookkeeping against expected values worked out by hand: names, voice and
 * shared memory, parameter, output and buffer numbering, event chains, reset order, randomizing
 * and input lists. Most cases build a small tree of test modules, let a fake engine assign memory
 * or number the modules, and then compare the pointers, indices and strides with the expected
 * figures. The order matters: modules are added before the engine runs, and the owner collects
 * parameters before values are set or randomized through it. Error paths are read from captured
 * log text and assertion messages. Random results can be exact because the generator starts from a
 * fixed state.
 */
#include "params/AM_AudioObject.h"

#include "ModuleFakes.h"
#include "support/AssertionText.h"
#include "support/LogCapture.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>

using ktest::FakeEngine;
using ktest::FakeOwner;
using ktest::floatParam;
using ktest::intParam;
using ktest::TestModule;

// A short name holds at most seven characters, whether or not there is a colon: "Ninechars" is cut
// to "Ninecha". Spaces before the colon are dropped, so "Osc : Oscillator" gives "Osc".
TEST(AM_AudioObject, ShortNameIsThePartBeforeTheColon) {
    struct Case {
        const char* name;
        const char* shortName;
    };
    // The null case ends as "untitle" because the substitute name "untitled" has eight characters
    // and goes through the same cut to seven.
    for (const Case c : {Case{"PCore: Core", "PCore"}, Case{"StdAlne: StandAloneParams", "StdAlne"},
                         Case{"Osc : Oscillator", "Osc"}, Case{"Ninechars: X", "Ninecha"},
                         Case{"NoColonAtAll", "NoColon"}, Case{nullptr, "untitle"}}) {
        TestModule m(nullptr, c.name);
        EXPECT_STREQ(m.getShortName(), c.shortName) << (c.name ? c.name : "null");
    }
    TestModule none(nullptr, nullptr);
    EXPECT_STREQ(none.getName(), "untitled");
    // The full name is cut as well, to 31 characters plus the terminator, so longer names that
    // differ only after that point become equal.
    TestModule longName(nullptr, "Long: a name far longer than thirty-one characters");
    EXPECT_EQ(std::strlen(longName.getName()), 31u);
}

// The text may be shorter than the short name but not longer. A wrong character is forgiven only
// in the last place: "PCorx" matches "PCore", while "PXore", wrong in the second place, does not.
// An empty text matches too, so a caller who wants a real name must check for that first.
TEST(AM_AudioObject, MatchesShortNameAcceptsBeginningsAndALastCharacterSlip) {
    TestModule m(nullptr, "PCore: Core");
    struct Case {
        const char* text;
        bool matches;
    };
    for (const Case c : {Case{"PCore", true}, Case{"PCorx", true}, Case{"PCo", true}, Case{"", true},
                         Case{"PCoreX", false}, Case{"PXore", false}, Case{"Osc", false}})
        EXPECT_EQ(m.matchesShortName(c.text), c.matches) << c.text;
}

TEST(AM_AudioObject, AddLogsAShortNameConflictAndKeepsBoth) {
    auto* root = new TestModule(nullptr, "Main: Main");
    auto* a = new TestModule(nullptr, "Osc: First");
    auto* inner = new TestModule(nullptr, "Sub: Sub");
    root->add(a);
    a->add(inner);
    // Capture starts after the first adds, so the text found below can only come from adding the
    // second "Osc".
    ktest::LogCapture log;
    auto* b = new TestModule(nullptr, "Osc: Second");
    // The existing "Osc" is not below the module that adds but is its parent. A search of the
    // adding module's own subtree would miss the conflict.
    inner->add(b); // the search starts at the root, whichever module adds
    EXPECT_TRUE(log.contains(
        "AM_AudioObject::add: new item \"Osc: Second\" is conflicting with module \"Osc: First"));
    // Only direct children count: the new module sits one level deeper, under the inner one, and
    // leaves this number at 1.
    EXPECT_EQ(a->countChildren(), 1u);
    EXPECT_EQ(b->getParent(), inner);
    EXPECT_EQ(root->findModuleByShortName("Osc"), a); // depth first: the first one wins
    // The conflict hides the second module from a search by short name only; its full name still
    // finds it.
    EXPECT_EQ(root->findModuleByName("Osc: Second"), b);
    delete root;
}

// The two grandchildren join their parent before that parent joins the root, so at that time there
// is no group 3 to take over. The last add has to walk down the new subtree, or they would keep
// their old group.
TEST(AM_AudioObject, AddHandsTheVoiceGroupToTheWholeNewSubtree) {
    TestModule root(nullptr, "Main: Main");
    root.setVoiceGroup(3, false, false);
    auto* a = new TestModule(nullptr, "A: A");
    auto* a1 = new TestModule(nullptr, "A1: A1");
    auto* a2 = new TestModule(nullptr, "A2: A2");
    a->add(a1);
    a->add(a2);
    root.add(a);
    EXPECT_EQ(a->getVoiceGroup(), 3);
    EXPECT_EQ(a1->getVoiceGroup(), 3);
    EXPECT_EQ(a2->getVoiceGroup(), 3);
}

// The child asks for 20 bytes and gets 32, the next multiple of 16. With 16 voices that makes 512
// bytes in all, and each voice's copy starts 32 bytes after the one before.
TEST(AM_AudioObject, VoiceStateIsRoundedTo16AndReplicatedPerVoice) {
    TestModule circuit(nullptr, "VCC: Voices", {}, 0);
    circuit.setVoices(16);
    auto* child = new TestModule(nullptr, "Env: Env", {}, 20);
    circuit.add(child);

    FakeEngine engine(circuit);
    engine.assign();
    // The size is kept in words of four bytes, so 32 bytes are stored as 8.
    EXPECT_EQ(child->voiceStateWords * 4, 32);
    EXPECT_EQ(engine.voiceBytes, 16 * 32);
    EXPECT_EQ(child->voiceStride, 32);
    EXPECT_EQ(child->voiceCopies, 16);
    EXPECT_EQ(engine.voiceEnd - static_cast<char*>(child->voiceState), 16 * 32);
    EXPECT_EQ(engine.sharedEnd - engine.block, engine.sharedBytes);
    // Voice 0 was marked in prepare, before replication: voice 5 starts 160 bytes on, with the mark.
    const char* voice5 = static_cast<char*>(child->voiceState) + 5 * child->voiceStride;
    EXPECT_EQ(voice5 - static_cast<char*>(child->voiceState), 160);
    std::uint32_t mark = 0;
    // The mark is copied out as bytes, which avoids reading raw state memory through a pointer of
    // another type.
    std::memcpy(&mark, voice5, 4);
    EXPECT_EQ(mark, child->mark);
}

// One voice takes 2 x 32 bytes for the grouped module and 16 for the one after it, 80 in all, so
// four voices need 320. If the instance count were left out, a voice would get only 48 bytes and
// the second instance would lie over the next module.
TEST(AM_AudioObject, ChannelGroupInstancesAreCountedInTheVoiceMemory) {
    // Two instances of 32 bytes in each of 4 voices: nothing may overlap the next voice or module.
    TestModule circuit(nullptr, "VCC: Voices", {}, 0);
    circuit.setVoices(4);
    auto* grouped = new TestModule(nullptr, "Grp: Grouped", {}, 32);
    grouped->setInstances(2);
    auto* after = new TestModule(nullptr, "Aft: After", {}, 16);
    circuit.add(grouped);
    circuit.add(after);

    FakeEngine engine(circuit);
    engine.assign();
    EXPECT_EQ(engine.voiceBytes, 4 * (64 + 16));
    // The stride is the size of a whole voice over both modules, not the module's own 64 bytes.
    // Stepping by 64 would land in the other module's state.
    EXPECT_EQ(grouped->voiceStride, 80);
    EXPECT_EQ(static_cast<char*>(after->voiceState) - static_cast<char*>(grouped->voiceState), 64);
    // Instances of one voice lie next to each other, 32 bytes apart, inside the module's 64 bytes.
    EXPECT_EQ(static_cast<char*>(grouped->getVoiceState(1)) - static_cast<char*>(grouped->getVoiceState(0)),
              32);
    // The voice area must end inside the allocated block, and the next check shows that it has no
    // gaps: it starts at the first module and is exactly as long as the counted bytes.
    EXPECT_LE(engine.voiceEnd, engine.block + engine.blockBytes);
    EXPECT_EQ(engine.voiceEnd - static_cast<char*>(grouped->voiceState), engine.voiceBytes);
}

// The memory record is counted by its users: the creator holds one reference and each further
// module adds one. The log is declared outside the scopes so that it still records what the
// destructors write.
TEST(AM_AudioObject, SharedMemoryGrowsZeroedAndIsFreedByTheLastUser) {
    ktest::LogCapture log;
    {
        TestModule creator(nullptr, "Tap: Tap");
        auto* first = static_cast<unsigned char*>(creator.getSharedMemory(100));
        ASSERT_NE(first, nullptr);
        std::memset(first, 0xAB, 100);
        // A smaller request keeps the block and its address; only a larger one changes it.
        EXPECT_EQ(creator.getSharedMemory(50), first);
        // The old content is not carried over when the block grows: the 0xAB pattern is gone and
        // all 200 bytes read zero. A module that asks for more must therefore fill its data again,
        // and should take the pointer anew.
        auto* grown = static_cast<unsigned char*>(creator.getSharedMemory(200));
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(grown[i], 0) << i;
        EXPECT_EQ(creator.sharedMemory->size, 200);

        {
            TestModule user(nullptr, "Use: User");
            user.useSharedMemory(creator.sharedMemory);
            EXPECT_EQ(creator.sharedMemory->refCount, 2);
            // Handing over the same record twice is logged and not counted. A second count would
            // never be given back, and the memory would outlive its last user.
            user.useSharedMemory(creator.sharedMemory);
            EXPECT_TRUE(log.contains("Duplicate Shared Memory Pointer ERROR in Use: User"));
            EXPECT_EQ(creator.sharedMemory->refCount, 2);
        }
        // The user has left its scope and returned its reference, but the creator still holds one,
        // so nothing may be deleted yet.
        EXPECT_EQ(creator.sharedMemory->refCount, 1);
        EXPECT_FALSE(log.contains("deletes sharedMemoryRec"));
    }
    EXPECT_TRUE(log.contains("Tap: Tap deletes sharedMemoryRec of size 200"));
}

// A tree of four modules with eight parameters, where the index of a parameter in the whole tree
// differs from its index in its own module. The owner and the host are members of the fixture, so
// they outlive the modules.
class SubtreeParameters : public testing::Test {
protected:
    // Root (2) -> A (3) -> A1 (1); then B (2): subtree indices 0-1, 2-4, 5, 6-7.
    SubtreeParameters() {
        root = new TestModule(&owner, "Main: Main", {floatParam("R0", 0, 1, 0.5f), intParam("R1", 0, 4, 2)});
        a = new TestModule(&owner, "A: A",
                           {floatParam("A0", 0, 1, 0), floatParam("A1", 0, 1, 0), intParam("A2", 0, 3, 3)});
        a1 = new TestModule(&owner, "A1: A1", {floatParam("AA0", -1, 1, 0)});
        b = new TestModule(&owner, "B: B", {intParam("B0", 0, 9, 1), floatParam("B1", 0, 10, 5)});
        root->add(a);
        a->add(a1);
        root->add(b);
        // The host is set and the engine numbers only after the tree is complete, so that all four
        // modules receive an index.
        root->setHost(&host);
        engine = std::make_unique<FakeEngine>(*root);
        engine->number(host);
    }
    // The destructor body runs before the members are destroyed, so the modules go while host and
    // owner still exist.
    ~SubtreeParameters() override { delete root; }

    AM_ObjectHost host{16};
    FakeOwner owner;
    TestModule* root = nullptr;
    TestModule* a = nullptr;
    TestModule* a1 = nullptr;
    TestModule* b = nullptr;
    std::unique_ptr<FakeEngine> engine;
};

// An index is resolved by taking off the counts of the modules passed on the way. Index 7 minus 2
// for the root, 3 for A and 1 for A1 leaves 1, the second parameter of B.
TEST_F(SubtreeParameters, IndicesCountOwnThenFirstChildThenNextSibling) {
    EXPECT_EQ(root->countParameters(true), 8);
    EXPECT_EQ(root->countParameters(false), 2);
    const char* expected[] = {"R0", "R1", "A0", "A1", "A2", "AA0", "B0", "B1"};
    for (int i = 0; i < 8; ++i) {
        const ParameterInfo* info = root->getParameterInfoRecursive(i);
        ASSERT_NE(info, nullptr) << i;
        EXPECT_STREQ(info->shortName, expected[i]) << i;
    }
    // Indices outside 0 to 7 give null on both sides, for records and, past the end, for value
    // pointers.
    EXPECT_EQ(root->getParameterInfoRecursive(-1), nullptr);
    EXPECT_EQ(root->getParameterInfoRecursive(8), nullptr);

    EXPECT_EQ(root->getParameterPointerRecursive(5), a1->getParameterPointer(0));
    EXPECT_EQ(root->getParameterPointerRecursive(7), b->getParameterPointer(1));
    EXPECT_EQ(root->getParameterPointerRecursive(8), nullptr);
}

// The copy gets the place of the parameter filled in: index 6 in the tree becomes local index 0 in
// B, together with B's module index.
TEST_F(SubtreeParameters, CopiesCarryTheOwnersModuleIndexAndLocalIndex) {
    ParameterInfo out;
    root->copyParameterInfo(6, out);
    EXPECT_STREQ(out.shortName, "B0");
    EXPECT_EQ(out.moduleIndex, b->moduleIndex);
    EXPECT_EQ(out.parameterIndex, 0);
    root->copyParameterInfo(5, out);
    EXPECT_STREQ(out.shortName, "AA0");
    EXPECT_EQ(out.moduleIndex, a1->moduleIndex);
    // The module records themselves are untouched.
    EXPECT_EQ(a1->records[0].moduleIndex, -1);
}

TEST_F(SubtreeParameters, AMissingRecordFailsTheAssertion) {
    a->missingInfo = true;
    ktest::LogCapture log;
    // Index 3 in the tree is local index 1 in A, after the root's two parameters, and the log
    // names that local index.
    const std::string text = ktest::assertionText([&] { root->getParameterInfoRecursive(3); });
    EXPECT_NE(text.find("Object does not return ParameterInfo for declared numer of parameters"),
              std::string::npos);
    EXPECT_TRUE(log.contains("getParameterInfo ( 1 ) is NULL in A: A"));
}

TEST_F(SubtreeParameters, ModulesAreNumberedDepthFirstInRegistrationOrder) {
    EXPECT_EQ(engine->moduleCount, 4);
    EXPECT_EQ(engine->moduleTable[root->moduleIndex], root);
    EXPECT_EQ(engine->moduleTable[a->moduleIndex], a);
    EXPECT_EQ(engine->moduleTable[a1->moduleIndex], a1);
    EXPECT_EQ(engine->moduleTable[b->moduleIndex], b);
    EXPECT_EQ(root->findModuleByIndex(b->moduleIndex), b);

    // Each module writes to the row given by its own index without being told the length, so the
    // array needs a row for each numbered module.
    std::vector<AM_ModuleRow> rows(4);
    host.broadcast(nullptr, AM_ModuleFlag::kAudioModule, AM_ModuleMessage::kWriteModuleRow, 0, rows.data());
    EXPECT_STREQ(rows[a1->moduleIndex].shortName, "A1");
    EXPECT_STREQ(rows[a1->moduleIndex].longName, "A1");
    EXPECT_EQ(rows[a1->moduleIndex].moduleIndex, a1->moduleIndex);
}

TEST_F(SubtreeParameters, GetParameterValueReadsIntegersAsIntegers) {
    // The stored integer 3 must be converted by value. Its bits taken as a float would give about
    // 4.2e-45.
    EXPECT_FLOAT_EQ(a->getParameterValue(2), 3.0f);
    EXPECT_FLOAT_EQ(root->getParameterValue(0), 0.5f);
    // An index past the module's own two parameters reads as zero.
    EXPECT_FLOAT_EQ(root->getParameterValue(9), 0.0f);
}

TEST_F(SubtreeParameters, SetParameterViaOwnerUsesTheGlobalIdAndNotifiesTheHost) {
    owner.collect(*root);
    // The offset of B is the count of parameters before it in the tree, 2 + 3 + 1 = 6, so its
    // local parameter 1 has the global id 7. Both the stored value and the host callback use that
    // id.
    ASSERT_EQ(b->getParameterOffset(), 6);
    b->setParameterViaOwner(1, 7.5f, true);
    EXPECT_FLOAT_EQ(owner.values[7], 7.5f);
    ASSERT_EQ(owner.callbacks.size(), 1u);
    EXPECT_EQ(owner.callbacks[0].kind, 1);
    EXPECT_EQ(owner.callbacks[0].value, 7);
    EXPECT_FLOAT_EQ(b->getParameterViaOwner(1), 7.5f);
}

// Outputs are numbered from 1 and output buffers from 0. Source n sets bit n - 1, so sources 2 and
// 3 give 0x2 + 0x4 = 0x6. Only the root carries the circuit flag, and the others keep a circuit
// index of -1.
TEST(AM_AudioObject, NumberingMessagesCountOutputsBuffersAndCircuits) {
    AM_ObjectHost host(16);
    TestModule root(nullptr, "Main: Main");
    root.addFlags(AM_ModuleFlag::kCircuit);
    auto* lfo = new TestModule(nullptr, "LFO1: Lfo");
    lfo->setOutputs(1);
    lfo->setOutputBuffers(2);
    auto* env = new TestModule(nullptr, "ENV1: Env1");
    env->setOutputs(2);
    env->setOutputBuffers(1);
    root.add(lfo);
    root.add(env);
    root.setHost(&host);

    FakeEngine engine(root);
    engine.number(host);
    EXPECT_EQ(engine.sourceCount, 3);
    EXPECT_EQ(lfo->firstOutput, 1);
    EXPECT_EQ(env->firstOutput, 2);
    EXPECT_EQ(lfo->usageBits[0], 0x1u);
    EXPECT_EQ(env->usageBits[0], 0x6u);
    EXPECT_EQ(engine.bufferCount, 3);
    EXPECT_EQ(lfo->firstOutputBuffer, 0);
    EXPECT_EQ(env->firstOutputBuffer, 2);
    EXPECT_EQ(engine.circuitCount, 1);
    EXPECT_EQ(root.circuitIndex, 0);
    EXPECT_EQ(lfo->circuitIndex, -1);

    std::vector<std::int32_t> circuitMap(1, -1);
    host.broadcast(nullptr, AM_ModuleFlag::kAudioModule, AM_ModuleMessage::kFillCircuitMap, 0,
                   circuitMap.data());
    EXPECT_EQ(circuitMap[0], root.moduleIndex);

    // Three sources need four entries, because they are numbered from 1 and write to the entry of
    // their own number.
    std::vector<ModulationSourceName> sources(4);
    host.broadcast(nullptr, AM_ModuleFlag::kAudioModule, AM_ModuleMessage::kCollectOutputInfo, 0,
                   sources.data());
    // A module with one output lends the source its plain long name; with several, a number from 0
    // is appended.
    EXPECT_STREQ(sources[1].name, "Lfo");
    EXPECT_STREQ(sources[2].name, "Env1 0");
    EXPECT_STREQ(sources[3].name, "Env1 1");
    EXPECT_EQ(sources[1].flags, 0xA0000u);
    EXPECT_EQ(sources[3].valueCount, 1);
}

// Each usage word holds 23 sources. The counter carries the next free number from module to
// module: starting at 23, two outputs take bit 22 of the first word and bit 0 of the second, and
// leave 25 for the next module. Number 46 is the last that fits.
TEST(AM_AudioObject, UsageBitsSplitAt23AndStopAt46) {
    TestModule m(nullptr, "Many: Many");
    m.setOutputs(2);
    std::int32_t counter = 23;
    m.receiveMessage(nullptr, AM_ModuleMessage::kNumberOutputs, 0, &counter);
    EXPECT_EQ(m.usageBits[0], 1u << 22);
    EXPECT_EQ(m.usageBits[1], 1u << 0);
    EXPECT_EQ(counter, 25);

    TestModule last(nullptr, "Last: Last");
    last.setOutputs(1);
    counter = 46;
    EXPECT_NO_THROW(last.receiveMessage(nullptr, AM_ModuleMessage::kNumberOutputs, 0, &counter));
    EXPECT_EQ(last.usageBits[1], 1u << 22);

    TestModule over(nullptr, "Over: Over");
    over.setOutputs(1);
    ktest::LogCapture log;
    // The counter was moved on by the module before, which took number 46, so this output falls
    // past the end of the second word.
    const std::string text = ktest::assertionText(
        [&] { over.receiveMessage(nullptr, AM_ModuleMessage::kNumberOutputs, 0, &counter); });
    EXPECT_NE(text.find("Modulators exceed 46, need to increse ModUsageBits"), std::string::npos);
}

TEST(AM_AudioObject, ModulationSourcesAreNeededOnlyWhileAnOutputIsUsed) {
    FakeOwner owner;
    TestModule src(&owner, "LFO1: Lfo", {}, 0, AM_ModuleFlag::kModulationSource);
    src.setOutputs(1);
    std::int32_t counter = 24;
    src.receiveMessage(nullptr, AM_ModuleMessage::kNumberOutputs, 0, &counter);
    EXPECT_FALSE(src.isActiveNow());

    // The upper part is the bit pattern of the float 1.0; the usage bits lie in the 23 mantissa
    // bits below it. Source 24 is bit 0 of the second word.
    const std::uint32_t word = 0x3F800000u | 1u; // source 24 in use
    std::memcpy(&owner.context.modUsageWords[1], &word, 4);
    EXPECT_TRUE(src.isActiveNow());

    // A module without the modulation source flag does not depend on the usage words and counts as
    // active.
    TestModule plain(&owner, "Flt: Filter");
    EXPECT_TRUE(plain.isActiveNow());
    // These bytes, in little-endian order, are the pattern of 1.0 again with no usage bit set, so
    // the source falls idle until it is forced active.
    std::memcpy(&owner.context.modUsageWords[1], "\0\0\x80\x3f", 4);
    EXPECT_FALSE(src.isActiveNow());
    src.setAlwaysActive(true);
    EXPECT_TRUE(src.isActiveNow());
}

// The two chains are linked separately, and a module joins only those its flags ask for: A is
// passed over for MIDI, the root for gates, and A2 for both.
TEST(AM_AudioObject, EventChainsVisitInterestedModulesDepthFirst) {
    std::vector<std::string> received;
    auto make = [&](const char* name, std::uint32_t flags) {
        auto* m = new TestModule(nullptr, name, {}, 0, flags);
        m->received = &received;
        return m;
    };
    const std::uint32_t both = AM_ModuleFlag::kMidiEvents | AM_ModuleFlag::kGateEvents;
    TestModule* root = make("Main: Main", AM_ModuleFlag::kMidiEvents);
    TestModule* a = make("A: A", AM_ModuleFlag::kGateEvents);
    TestModule* a1 = make("A1: A1", both);
    TestModule* a2 = make("A2: A2", 0);
    TestModule* b = make("B: B", both);
    root->add(a);
    a->add(a1);
    a->add(a2);
    root->add(b);

    AM_MidiEventChain midiHead;
    AM_GateEventChain gateHead;
    // Linking returns the tail of the chain, the last module that joined. The cast picks the chain
    // base within the module, since it has one for each kind of event.
    EXPECT_EQ(root->linkMidiEventChain(&midiHead), static_cast<AM_MidiEventChain*>(b));
    EXPECT_EQ(root->linkGateEventChain(&gateHead), static_cast<AM_GateEventChain*>(b));

    midiHead.handleAndForward(2, 0, 7.0f, 0.5f, 0);
    std::int32_t voice = 3, kind = AM_GateKind::kGateOn;
    float va = 1.0f, vb = 0.0f;
    AM_ProcessContext context;
    gateHead.handleAndForward(voice, kind, va, vb, context);
    const std::vector<std::string> expected = {"Main:midi2", "A1:midi2",   "B:midi2",
                                               "A:gate3/1",  "A1:gate3/1", "B:gate3/1"};
    EXPECT_EQ(received, expected);

    // Relinking after a module lost interest does not leave a stale link behind.
    b->clearFlags(AM_ModuleFlag::kMidiEvents);
    root->linkMidiEventChain(&midiHead);
    received.clear();
    midiHead.handleAndForward(0, 0, 60.0f, 100.0f, 0);
    EXPECT_EQ(received, (std::vector<std::string>{"Main:midi0", "A1:midi0"}));
    delete root;
}

// Each module first resets its first child, then its next sibling, then itself. From the root this
// goes down to A and A1; A1 resets, A passes on to B, and only then do A and the root reset.
TEST(AM_AudioObject, ResetAllResetsChildrenAndSiblingsBeforeTheModule) {
    std::vector<std::string> received;
    auto* root = new TestModule(nullptr, "Main: Main");
    auto* a = new TestModule(nullptr, "A: A");
    auto* a1 = new TestModule(nullptr, "A1: A1");
    auto* b = new TestModule(nullptr, "B: B");
    for (TestModule* m : {root, a, a1, b})
        m->received = &received;
    root->add(a);
    a->add(a1);
    root->add(b);
    root->resetAll();
    EXPECT_EQ(received, (std::vector<std::string>{"A1:reset", "B:reset", "A:reset", "Main:reset"}));
    delete root;
}

// A float moves from its present value towards a random target by the amount in percent. An
// integer is not blended: a draw times 150 decides whether it stays, takes a new random value or
// returns to its default. The expected figures depend on the exact number of draws, so an extra
// draw anywhere in randomize shifts them.
TEST(AM_AudioObject, RandomizeDrawsFromTheEnginesGenerator) {
    AM_RandomState r;
    // The first draws of the generator from its construction state.
    EXPECT_EQ(r.next(), 0x21C77341u);
    EXPECT_EQ(r.next(), 0x35C9EA60u);
    AM_RandomState u;
    EXPECT_FLOAT_EQ(u.nextUnit(), 0.5582047700881958f);

    FakeOwner owner;
    TestModule m(&owner, "Rnd: Random",
                 {floatParam("F", 0, 10, 2), intParam("Hid", 0, 9, 1, AM_ParamFlag::kHidden),
                  intParam("I", 0, 8, 4), floatParam("Disp", 0, 1, 0, AM_ParamFlag::kDisplayOnly)});
    owner.collect(m);
    m.randomize(50.0f);
    // F: draw 0.5582 -> target 5.582, half way from 2. Hidden and display-only take no draw.
    EXPECT_NEAR(owner.values[0], 2.0f + 0.5f * (5.582047f - 2.0f), 1e-4);
    // I: d = 150 x 0.5775 = 86.6, not above 100 and not below 50: unchanged.
    EXPECT_FLOAT_EQ(owner.values[2], 4.0f);
    EXPECT_EQ(owner.sets, (std::vector<std::int32_t>{0, 2}));

    // Full amount: F takes draw 3; I draws d = 150 x 0.5249 = 78.7 below 100, so a second draw
    // 0.0689 x 8 = 0.55 rounds to 1.
    owner.values[2] = 7.0f;
    m.randomize(100.0f);
    EXPECT_FLOAT_EQ(owner.values[2], 1.0f);
    // Draw 6 gives d = 128.7: above 100 and above the amount of 100, back to the default.
    owner.values[2] = 7.0f;
    // This must be a reference: the reset and the four skipped draws have to act on the owner's
    // own generator.
    AM_RandomState& rs = owner.getRandomState();
    rs = AM_RandomState();
    for (int i = 0; i < 4; ++i)
        rs.next();
    m.randomize(100.0f); // F takes draw 5, I draw 6
    EXPECT_FLOAT_EQ(owner.values[2], 4.0f);
}

// With an amount of zero a float moves by nothing, and an integer's draw can never fall below the
// amount, so no new random value is taken. Only the return to the default is left.
TEST(AM_AudioObject, RandomizeByZeroOnlyReturnsIntegersToTheirDefault) {
    FakeOwner owner;
    TestModule m(&owner, "Rnd: Random", {floatParam("F", 0, 10, 2), intParam("I", 0, 8, 4)});
    owner.collect(m);
    int returned = 0;
    for (int round = 0; round < 200; ++round) {
        // Both values are set again in each round, since an integer that has returned to 4 would
        // otherwise be counted in all later rounds.
        owner.values[0] = 3.5f;
        owner.values[1] = 7.0f;
        m.randomize(0.0f);
        ASSERT_FLOAT_EQ(owner.values[0], 3.5f);
        ASSERT_TRUE(owner.values[1] == 7.0f || owner.values[1] == 4.0f);
        returned += owner.values[1] == 4.0f;
    }
    // One draw in three lands above 100 of 150.
    EXPECT_GT(returned, 30);
    EXPECT_LT(returned, 110);
}

TEST(AM_AudioObject, SideChainOnAnAgnosticModuleIsLoggedAndIgnored) {
    ktest::LogCapture log;
    TestModule m(nullptr, "Dly: Delay");
    float buffer[64] = {};
    m.setSideChainBuffer(1, buffer);
    EXPECT_TRUE(log.contains("ALERT! AM_AudioObject::setSideChainBuffer called on side chain agnostic module "
                             "Dly: Delay SideChain: 1"));
}

// The second argument is the chunk number. Within a chunk addInput returns the input added before,
// or null for the first; a new number drops the old list and starts again.
TEST(AM_AudioObject, InputListsRestartWithEachChunk) {
    TestModule m(nullptr, "Flt: Filter");
    // These made-up addresses serve only for comparison, so addInput must store them without
    // reading through them.
    AM_InputRecord* r1 = reinterpret_cast<AM_InputRecord*>(0x10);
    AM_InputRecord* r2 = reinterpret_cast<AM_InputRecord*>(0x20);
    AM_InputRecord* r3 = reinterpret_cast<AM_InputRecord*>(0x30);
    EXPECT_EQ(m.addInput(r1, 5), nullptr);
    EXPECT_EQ(m.addInput(r2, 5), r1);
    EXPECT_EQ(m.getFirstInput(), r1);
    EXPECT_EQ(m.getLastInput(), r2);
    EXPECT_EQ(m.addInput(r3, 6), nullptr);
    EXPECT_EQ(m.getFirstInput(), r3);

    // An AudioProxy's inputs go to its parent circuit.
    TestModule circuit(nullptr, "Osc: Osc");
    auto* proxy = new TestModule(nullptr, "Mod: Mod", {}, 0, AM_ModuleFlag::kAudioProxy);
    circuit.add(proxy);
    proxy->addInput(r1, 1);
    EXPECT_EQ(circuit.getFirstInput(), r1);
    EXPECT_EQ(proxy->getFirstInput(), nullptr);
}
