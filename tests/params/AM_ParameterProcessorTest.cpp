// The parameter processor base: which targets a slot accepts, how a slot's modulation is written
// into a parameter block (range, clamp, NaN, offsets, modules inside a parent), the nesting of
// processors that modulate processors, the restore order and the chain announcement.
#include "engine/AM_CircuitContext.h"
#include "engine/EngineRig.h"
#include "params/AM_VoiceServices.h"
#include "params/ParameterInfo.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// A module whose parameters are the floats of its parameter block.
class BlockTarget : public AM_AudioObject {
public:
    // The table is taken by value and moved into records, so each test keeps its own parameter
    // set. The flags are added to the bits the base class has already put into messageMask, not
    // assigned over them.
    BlockTarget(AM_AudioObjectOwner* owner, const char* name, std::vector<ParameterInfo> table,
                std::uint32_t flags = 0)
        : AM_AudioObject(owner, name), records(std::move(table)) {
        // Counted from records because table has been moved from by this point and its size can no
        // longer be relied on.
        numParameters = static_cast<std::int32_t>(records.size());
        messageMask |= flags;
    }
    std::int32_t getVoiceDataSize() override { return 16; }
    std::int32_t getSharedDataSize() override {
        // The block has at least four words: one parameter gives 4 * max(4, 1) = 16 bytes. The
        // tests that copy or compare 16 bytes depend on this minimum.
        return 4 * std::max<std::int32_t>(4, numParameters + extraWords);
    }
    // Hands out an address inside records, so that vector must not be resized while a caller may
    // still hold the pointer.
    const ParameterInfo* getParameterInfo(std::int32_t i) override {
        return i >= 0 && i < numParameters ? &records[static_cast<std::size_t>(i)] : nullptr;
    }
    void* getParameterPointer(std::int32_t i) override {
        if (i < 0 || i >= numParameters) return nullptr;
        // The override replaces the address for each valid index, which lets a test aim a
        // parameter outside the block without touching value() or setValue().
        if (pointerOverride != nullptr) return pointerOverride;
        // With the proxy flag set, the parameter lives in the parent's block. Index 0 with
        // holderOffset 2 is then word 2 of the parent, at byte 8. The module must already have a
        // parent when this is called.
        AM_AudioObject* holder = (messageMask & AM_ModuleFlag::kAudioProxy) ? parentModule() : this;
        return static_cast<float*>(holder->getSharedState()) + i + holderOffset;
    }
    // The answer that decides whether a modulated result is limited to the parameter's range. With
    // false, 8 plus 5 in a range of 0 to 10 stays 13.
    bool hookTrue() override { return clamps; }
    AM_ProcessRoutine getProcessRoutine(AM_ProcessContext&) override { return nullptr; }
    // Reads this module's own block directly, without going through getParameterPointer, so
    // neither the proxy flag, holderOffset nor pointerOverride has an effect here or in
    // setValue().
    float value(std::int32_t i) { return static_cast<float*>(getSharedState())[i]; }
    void setValue(std::int32_t i, float v) { static_cast<float*>(getSharedState())[i] = v; }

    std::vector<ParameterInfo> records;
    bool clamps = true;
    std::int32_t extraWords = 0;
    std::int32_t holderOffset = 0;
    void* pointerOverride = nullptr;
};

// Builds a record with default value 0. The default kind and flag make it acceptable as a slot
// target, so a test that wants a refusal has to pass something else.
ParameterInfo param(const char* name, float lo, float hi, std::uint32_t flags = AM_ParamFlag::kMidiLearnable,
                    std::uint32_t kind = AM_ParamKind::kFloat) {
    ParameterInfo p(name, name, kind, lo, hi, 0.0f, "");
    p.flags = flags;
    return p;
}

// One slot; adds its "Depth" (a parameter in its own block, after the slot ids) to the target.
class DepthProcessor : public AM_ParameterProcessor {
public:
    // The depth comes after the ids of all kSlots slots, whatever slotCount says, so its position
    // stays the same when a test uses a second slot.
    static constexpr std::int32_t kDepthWord = kLeadingWords + kSlots;
    // The depth passed in is merely kept in initial. It reaches the block through setDepth() once
    // the block exists.
    DepthProcessor(AM_AudioObjectOwner* owner, const char* name, AM_ParameterProcessor* previous,
                   float depth_)
        : AM_ParameterProcessor(owner, name, previous), depthRecord(param("Depth", -100.0f, 100.0f)),
          initial(depth_) {
        numParameters = 1;
    }
    std::int32_t getSharedDataSize() override { return 4 * (kDepthWord + 1); }
    // The record has the default learnable flag, so one processor's depth can itself be the target
    // of another processor's slot.
    const ParameterInfo* getParameterInfo(std::int32_t i) override { return i == 0 ? &depthRecord : nullptr; }
    // Null while there is no shared block. setDepth() copies through this pointer without a check,
    // so it must not be called that early.
    void* getParameterPointer(std::int32_t i) override {
        return i == 0 && getSharedState() != nullptr
                   ? static_cast<std::int32_t*>(getSharedState()) + kDepthWord
                   : nullptr;
    }
    AM_ProcessRoutine getProcessRoutine(AM_ProcessContext&) override { return nullptr; }
    // After engage (the parameter manager writes the defaults there).
    void setDepth(float depth) { std::memcpy(getParameterPointer(0), &depth, 4); }
    std::int32_t getBoundParameter() override { return slotTarget(0); }
    std::int32_t getSlotCount() override { return slotCount; }
    // Returns the depth as the amount to add and records what it was called with. The depth is
    // read from data, not from the processor's own block: when another processor modulates this
    // one, data is the modulated copy, and reading the own block would lose that contribution.
    float getModulation(AM_AudioObject*, std::int32_t voice, std::int32_t, std::int32_t, AM_ProcessContext&,
                        float* value, void* data) override {
        seenVoice = voice;
        seenValue = *value;
        float depth = 0.0f;
        std::memcpy(&depth, static_cast<std::int32_t*>(data) + kDepthWord, 4);
        return depth;
    }
    void receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) override {
        AM_ParameterProcessor::receiveMessage(sender, kind, index, data);
    }
    ParameterInfo depthRecord;
    float initial = 0.0f;
    std::int32_t slotCount = 1;
    // Starts at a number that no test passes as a voice, so a processor that was never asked
    // cannot be mistaken for one called with voice 0.
    std::int32_t seenVoice = -2;
    float seenValue = 0.0f;
};

// Counts the processor announcements (message 28) that reach the registry.
class AnnouncementListener : public AM_AudioObject {
public:
    explicit AnnouncementListener(AM_AudioObjectOwner* owner) : AM_AudioObject(owner, "Ear: Ear") {}
    std::int32_t getVoiceDataSize() override { return 0; }
    std::int32_t getSharedDataSize() override { return 0; }
    AM_ProcessRoutine getProcessRoutine(AM_ProcessContext&) override { return nullptr; }
    // Notes the sender of each announcement in order of arrival, duplicates included, so the size
    // of senders shows whether a processor announced itself twice. The message then goes on to the
    // base class.
    void receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) override {
        if (kind == AM_VoiceMessage::kProcessorConnected) senders.push_back(sender);
        AM_AudioObject::receiveMessage(sender, kind, index, data);
    }
    std::vector<AM_Object*> senders;
};

// An engine with a listener, one target and a row of processors linked in creation order. The
// constructor engages the engine and sets the depths; tests then write slot targets, call
// registerAll() and finally applyTo(), because applying walks the entries that registration filed.
struct ProcessorRig {
    explicit ProcessorRig(std::int32_t processors = 1,
                          std::vector<ParameterInfo> table = {param("Cut", 0.0f, 10.0f)}) {
        // The lambda is stored in the engine, so it holds its own copies of processors and table
        // instead of references to constructor arguments. The module pointers are written through
        // this.
        engine.build = [=, this](ktest::TestEngine& e) {
            ear = new AnnouncementListener(&e);
            e.addModule(ear);
            target = new BlockTarget(&e, "Tgt: Target", table);
            e.addModule(target);
            DepthProcessor* previous = nullptr;
            for (std::int32_t i = 0; i < processors; ++i) {
                const std::string name = "P" + std::to_string(i) + ": Proc" + std::to_string(i);
                // The first processor gets a null predecessor and each later one the processor
                // made just before it, which gives the chain P0, P1, P2 and so on.
                auto* p = new DepthProcessor(&e, name.c_str(), previous, 1.0f);
                e.addModule(p);
                procs.push_back(p);
                previous = p;
            }
        };
        engine.engage();
        // Has to come after engage: earlier there may be no block to write to, and the default of
        // 0 would replace the depth.
        for (DepthProcessor* p : procs)
            p->setDepth(p->initial);
    }
    std::int32_t id(AM_AudioObject* module, std::int32_t local) {
        return engine.findParameterId(module, local);
    }
    AM_CircuitContext& context() { return *engine.getCircuitContext(); }
    // Every processor files its entries for a new chunk.
    void registerAll() {
        // Advanced once before the loop, so all processors register under the same new counter
        // value.
        context().unitCounter += 4;
        for (DepthProcessor* p : procs)
            p->registerForChunk(context());
    }
    // What a circuit does for a modulated module: each entry of its list, depth 0.
    bool applyTo(AM_AudioObject* module, void* data, std::int32_t voice = 0) {
        bool applied = false;
        for (AM_InputRecord* in = module->getFirstInput(); in != nullptr; in = in->next) {
            // The call stands to the left of the || on purpose. With the operands swapped, the
            // first success would short-circuit the rest and later entries would not be applied.
            applied = in->processor->applyForVoice(in, voice, 15, context(), data, 0) || applied;
            // The module's list ends at its last entry, whatever that entry's next pointer holds.
            // The null test in the loop head covers a module without entries.
            if (in == module->getLastInput()) break;
        }
        return applied;
    }
    ktest::TestEngine engine;
    AnnouncementListener* ear = nullptr;
    BlockTarget* target = nullptr;
    std::vector<DepthProcessor*> procs;
};

// A float needs flag 8, while a host-modulable parameter may be of another kind but needs flag 4.
// In the refusals with a known id, the second digit marks a kind that is not float and the third a
// missing flag 8, so an integer with flag 8 gives 0 1 0.
TEST(AM_ParameterProcessor, SetTargetAcceptsLearnableFloatsAndHostModulableParameters) {
    struct Case {
        const char* name;
        std::uint32_t kind, flags, extra;
        bool accepted;
        const char* alert; // the three flags of the refusal
    };
    const Case cases[] = {
        {"float with flag 8", AM_ParamKind::kFloat, AM_ParamFlag::kMidiLearnable, 0, true, nullptr},
        {"float without flag 8", AM_ParamKind::kFloat, 0, 0, false, "AM_ParameterProcessor 0 0 1"},
        {"integer with flag 8", AM_ParamKind::kInteger, AM_ParamFlag::kMidiLearnable, 0, false,
         "AM_ParameterProcessor 0 1 0"},
        {"host-modulable integer with flag 4", AM_ParamKind::kInteger, AM_ParamFlag::kAutomatable,
         AM_ParamExtraFlag::kHostModulatable, true, nullptr},
        {"host-modulable without flag 4", AM_ParamKind::kInteger, 0, AM_ParamExtraFlag::kHostModulatable,
         false, "AM_ParameterProcessor 0 1 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterInfo p = param("Cut", 0.0f, 10.0f, c.flags, c.kind);
        p.extraFlags = c.extra;
        ProcessorRig rig(1, {p});
        ktest::LogCapture log;
        DepthProcessor& proc = *rig.procs[0];
        const std::int32_t before = rig.target->inputConnections;
        // Binds directly, without a chunk registration, so the slot and the target's connection
        // count are checked straight after the call.
        proc.setTarget(&rig.engine, rig.id(rig.target, 0), 0);
        EXPECT_EQ(proc.slotModule(0), c.accepted ? rig.target : nullptr);
        EXPECT_EQ(rig.target->inputConnections, before + (c.accepted ? 1 : 0));
        if (c.alert != nullptr)
            EXPECT_TRUE(log.contains(std::string("ALERT! - Wrong parameter for ") + c.alert)) << log.joined();
        else
            EXPECT_FALSE(log.contains("Wrong parameter"));
    }
}

TEST(AM_ParameterProcessor, UnknownParameterIsRefusedAndRetargetingLeavesTheOldModule) {
    ProcessorRig rig;
    ktest::LogCapture log;
    DepthProcessor& proc = *rig.procs[0];
    // An id that belongs to no parameter sets all three digits of the alert, unlike the refusals
    // of known parameters, which begin with 0.
    proc.setTarget(&rig.engine, 99999, 0);
    EXPECT_TRUE(log.contains("ALERT! - Wrong parameter for AM_ParameterProcessor 1 1 1"));
    EXPECT_EQ(proc.slotModule(0), nullptr);
    // Through the shared data: the next chunk follows the id, and 0 lets go again.
    proc.writeSlotTarget(0, rig.id(rig.target, 0));
    rig.registerAll();
    EXPECT_EQ(proc.slotModule(0), rig.target);
    EXPECT_EQ(rig.target->inputConnections, 1);
    EXPECT_EQ(rig.target->getFirstInput()->processor, &proc);
    proc.writeSlotTarget(0, 0);
    rig.registerAll();
    EXPECT_EQ(proc.slotModule(0), nullptr);
    // The count going from 1 back to 0 shows that letting go also releases the connection on the
    // old module, not just the slot's pointer.
    EXPECT_EQ(rig.target->inputConnections, 0);
}

TEST(AM_ParameterProcessor, AppliesBasePlusAmountClampedAndRestoresTheBase) {
    struct Case {
        const char* name;
        float lo, hi, base, depth;
        bool clamps;
        // The range per percent is the width divided by 100: 10 / 100 = 0.1. For a range that runs
        // from -4 to 4 it is halved: 8 / 100 / 2 = 0.04.
        float expected, rangePerPercent;
    };
    // The sum is formed first and limited afterwards: 8 + 5 = 13 becomes 10, and 2 - 5 = -3
    // becomes 0.
    const Case cases[] = {
        {"inside the range", 0.0f, 10.0f, 2.0f, 3.0f, true, 5.0f, 0.1f},
        {"above the maximum", 0.0f, 10.0f, 8.0f, 5.0f, true, 10.0f, 0.1f},
        {"below the minimum", 0.0f, 10.0f, 2.0f, -5.0f, true, 0.0f, 0.1f},
        {"module declines clamping", 0.0f, 10.0f, 8.0f, 5.0f, false, 13.0f, 0.1f},
        {"bipolar range halves the range per percent", -4.0f, 4.0f, 1.0f, 1.0f, true, 2.0f, 0.04f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessorRig rig(1, {param("Cut", c.lo, c.hi)});
        DepthProcessor& proc = *rig.procs[0];
        std::memcpy(proc.getParameterPointer(0), &c.depth, 4);
        rig.target->clamps = c.clamps;
        rig.target->setValue(0, c.base);
        proc.writeSlotTarget(0, rig.id(rig.target, 0));
        rig.registerAll();
        // The module's own block is passed as data, so the result overwrites the base in place.
        // That is why restoreTargets() is needed below.
        EXPECT_TRUE(rig.applyTo(rig.target, rig.target->getSharedState(), 5));
        EXPECT_FLOAT_EQ(rig.target->value(0), c.expected);
        EXPECT_FLOAT_EQ(proc.slotRangePerPercent(0), c.rangePerPercent);
        EXPECT_EQ(proc.seenVoice, 5);
        // The processor is shown the value before modulation, not the sum or the limited result.
        EXPECT_FLOAT_EQ(proc.seenValue, c.base);
        proc.restoreTargets(rig.target);
        EXPECT_FLOAT_EQ(rig.target->value(0), c.base);
    }
}

TEST(AM_ParameterProcessor, NaNResultIsLoggedAndTheBaseWritten) {
    ProcessorRig rig;
    ktest::LogCapture log;
    DepthProcessor& proc = *rig.procs[0];
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN depth makes base plus amount NaN as well, which is the result the processor has to
    // catch before it writes.
    std::memcpy(proc.getParameterPointer(0), &nan, 4);
    rig.target->setValue(0, 3.0f);
    proc.writeSlotTarget(0, rig.id(rig.target, 0));
    rig.registerAll();
    rig.applyTo(rig.target, rig.target->getSharedState());
    // The message names the processor, the target module and the parameter, and ends with the 0
    // and 15 that applyTo() hands on.
    EXPECT_TRUE(log.contains("isnan P0: Proc0 AM_ModMatrix::performSlot Tgt: Target Cut 0 15"))
        << log.joined();
    EXPECT_EQ(rig.target->value(0), 3.0f);
}

TEST(AM_ParameterProcessor, ParameterOutsideItsOwnersBlockIsLoggedAndLeftAlone) {
    // Offsets below the block, past its end and a value straddling the end: none is written.
    for (std::int32_t offsetWords : {-1, 4, 3}) {
        SCOPED_TRACE(offsetWords);
        ProcessorRig rig;
        ktest::LogCapture log;
        DepthProcessor& proc = *rig.procs[0];
        unsigned char before[16];
        unsigned char* block = static_cast<unsigned char*>(rig.target->getSharedState());
        // Block of 16 bytes: word 3 is the last whole float, so a pointer 2 bytes on straddles.
        void* pointer = block + 4 * offsetWords + (offsetWords == 3 ? 2 : 0);
        // The three pointers start at bytes -4, 16 and 14 of the block. The last one begins
        // inside, but its four bytes reach up to byte 17, so a check of the start address alone
        // would let it through.
        rig.target->pointerOverride = pointer;
        proc.writeSlotTarget(0, rig.id(rig.target, 0));
        rig.registerAll();
        std::memcpy(before, block, 16);
        // The entry counts as applied even though nothing is written, so the return value does not
        // tell a caller that the parameter changed.
        EXPECT_TRUE(rig.applyTo(rig.target, block));
        EXPECT_TRUE(log.contains("is outside param data struct")) << log.joined();
        EXPECT_TRUE(log.contains("paramSize 16, offsetInParamdata")) << log.joined();
        EXPECT_EQ(std::memcmp(before, block, 16), 0);
        // Cleared while the rig still exists, so a later request for the pointer gets an address
        // inside the block again.
        rig.target->pointerOverride = nullptr;
    }
}

TEST(AM_ParameterProcessor, ModuleInsideItsParentIsModulatedInTheParentsBlock) {
    ktest::TestEngine engine;
    BlockTarget* parentModule = nullptr;
    BlockTarget* child = nullptr;
    DepthProcessor* proc = nullptr;
    engine.build = [&](ktest::TestEngine& e) {
        parentModule = new BlockTarget(&e, "Par: Parent", {param("Own", 0.0f, 10.0f)});
        // One parameter plus three extra words makes a block of 16 bytes, which leaves room for
        // the child's value at word 2 and matches the size of the copy below.
        parentModule->extraWords = 3;
        child = new BlockTarget(&e, "Kid: Child", {param("Kid", 0.0f, 10.0f)}, AM_ModuleFlag::kAudioProxy);
        child->holderOffset = 2; // the child's value is word 2 of the parent's block
        // The child is attached to its parent and not added to the engine itself, since its
        // parameter pointer is worked out from the parent's block.
        parentModule->add(child);
        e.addModule(parentModule);
        proc = new DepthProcessor(&e, "P0: Proc0", nullptr, 4.0f);
        e.addModule(proc);
    };
    engine.engage();
    proc->setDepth(4.0f);
    parentModule->setValue(2, 1.5f);
    proc->writeSlotTarget(0, engine.findParameterId(child, 0));
    engine.getCircuitContext()->unitCounter += 4;
    proc->registerForChunk(*engine.getCircuitContext());
    // The entry goes into the parent's list.
    ASSERT_NE(parentModule->getFirstInput(), nullptr);
    EXPECT_EQ(parentModule->getFirstInput()->processor, proc);
    alignas(16) float copy[4];
    std::memcpy(copy, parentModule->getSharedState(), sizeof copy);
    AM_InputRecord* in = parentModule->getFirstInput();
    // The result lands in the block passed in, at the same offset the parameter has in the
    // parent's shared state: copy[2] becomes 1.5 + 4 = 5.5 while the original keeps 1.5.
    EXPECT_TRUE(proc->applyForVoice(in, 0, 15, *engine.getCircuitContext(), copy, 0));
    EXPECT_FLOAT_EQ(copy[2], 5.5f);
    EXPECT_FLOAT_EQ(parentModule->value(2), 1.5f);
}

TEST(AM_ParameterProcessor, ProcessorsModulatingProcessorsStopAtTheFifthNestingLevel) {
    // P5 -> P4 -> ... -> P0 -> target, every depth 1: each level adds its own depth to the next.
    ProcessorRig rig(6);
    rig.target->setValue(0, 0.0f);
    rig.target->clamps = false;
    rig.procs[0]->writeSlotTarget(0, rig.id(rig.target, 0));
    for (std::int32_t i = 1; i < 6; ++i)
        rig.procs[i]->writeSlotTarget(0, rig.id(rig.procs[i - 1], 0));
    rig.registerAll();
    // Only P0 has an entry in the target's list; the others are reached by recursion from level 0.
    // P4 supplies 1, so P3 works with a depth of 2, P2 with 3, P1 with 4 and P0 with 5.
    EXPECT_TRUE(rig.applyTo(rig.target, rig.target->getSharedState()));
    // Levels P0..P4 apply (1 + 1 + 1 + 1 + 1); P5 would have made it 6.
    EXPECT_FLOAT_EQ(rig.target->value(0), 5.0f);
    // The processors' own blocks are untouched: they were modulated in copies.
    for (DepthProcessor* p : rig.procs) {
        float depth = 0.0f;
        std::memcpy(&depth, p->getParameterPointer(0), 4);
        EXPECT_EQ(depth, 1.0f);
    }
}

TEST(AM_ParameterProcessor, RestoreGoesFromTheLastSlotDownAndOnlyForTheNamedModule) {
    ProcessorRig rig(1, {param("A", 0.0f, 10.0f), param("B", 0.0f, 10.0f)});
    DepthProcessor& proc = *rig.procs[0];
    // Set before registration so that the second slot is handled too.
    proc.slotCount = 2;
    // Both slots on the same value: restored last slot first, the first slot's base wins.
    rig.target->setValue(0, 1.0f);
    proc.writeSlotTarget(0, rig.id(rig.target, 0));
    proc.writeSlotTarget(1, rig.id(rig.target, 0));
    rig.registerAll();
    // The slots stack: the first finds 1 and writes 2, the second finds 2 as its base and writes
    // 3.
    rig.applyTo(rig.target, rig.target->getSharedState());
    EXPECT_FLOAT_EQ(rig.target->value(0), 3.0f);
    proc.restoreTargets(rig.procs[0]); // another module: nothing happens
    EXPECT_FLOAT_EQ(rig.target->value(0), 3.0f);
    // Going backwards, the second slot puts back 2 and the first then puts back 1. The opposite
    // order would leave the target at 2, still modulated.
    proc.restoreTargets(rig.target);
    EXPECT_FLOAT_EQ(rig.target->value(0), 1.0f);
}

TEST(AM_ParameterProcessor, ChainLinksInCreationOrderAndEachAnnouncesItselfOnce) {
    ProcessorRig rig(3);
    EXPECT_EQ(rig.procs[0]->successor, rig.procs[1]);
    EXPECT_EQ(rig.procs[1]->successor, rig.procs[2]);
    EXPECT_EQ(rig.procs[2]->predecessor, rig.procs[1]);
    // engage reset every module once: three announcements; a second reset sends none.
    EXPECT_EQ(rig.ear->senders.size(), 3u);
    for (DepthProcessor* p : rig.procs)
        EXPECT_TRUE(p->isRegistered());
    // The announcement depends on the registered state, not on the reset itself, so resetting the
    // whole circuit again leaves the count at three.
    rig.engine.getMainCircuit()->resetAll();
    EXPECT_EQ(rig.ear->senders.size(), 3u);
    // A processor whose predecessor lost its successor links itself back on at its reset.
    rig.procs[1]->successor = nullptr;
    // P2 now points at P0, which already has P1 as its successor. After the reset P2 is expected
    // behind P1, where the link is free, and not directly behind P0.
    rig.procs[2]->predecessor = rig.procs[0];
    rig.procs[2]->reset();
    EXPECT_EQ(rig.procs[1]->successor, rig.procs[2]);
    EXPECT_EQ(rig.procs[2]->predecessor, rig.procs[1]);
}

} // namespace
