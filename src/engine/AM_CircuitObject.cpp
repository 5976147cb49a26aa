// The circuit base: child list and messages, memory sizes, routing parameters, prepare, the run records
// and active list, and the chunk loop that runs the children, shared by the top, grid and voice circuits.
#include "engine/AM_CircuitObject.h"

#include "engine/AM_CircuitContext.h"
#include "engine/AM_ParameterProcessor.h"
#include "foundation/AM_AudioThread.h"
#include "foundation/AM_Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr std::uint32_t kCircuitParamFlags = 0x84; // notify + automatable
constexpr std::uint32_t kSyncTriggerFlags = 0x104;

const AM_NameSlot kOffOn[2] = {"Off", "On"};

// Rounds up to the next multiple of 16 by adding 15 and clearing the low four bits: 40 becomes 55,
// then 48, while 48 stays 48. align8 does the same with 8.
std::int32_t align16(std::int32_t bytes) {
    return (bytes + 15) & ~15;
}
std::int32_t align8(std::int32_t bytes) {
    return (bytes + 7) & ~7;
}

// Built on the first call and shared by all circuits. prepare copies it into the circuit's own
// records and renames the copies there, so the template itself keeps the plain name "Active". The
// default of 1 means a module is on.
const ParameterInfo& activeTemplate() {
    static const ParameterInfo info = [] {
        ParameterInfo p("Active", "Active", AM_ParamKind::kInteger, 0.0f, 1.0f, 1.0f, "");
        p.flags = kCircuitParamFlags;
        return p;
    }();
    return info;
}

const ParameterInfo& syncTriggerTemplate() {
    static const ParameterInfo info = [] {
        ParameterInfo p("CiTr", "Sync Trigger", AM_ParamKind::kInteger, 0.0f, 1.0f, 1.0f, "");
        p.flags = kSyncTriggerFlags;
        return p;
    }();
    return info;
}

// An unchecked cast, cheap enough for the chunk path. A context of any other type would be
// undefined behaviour.
AM_CircuitContext& circuitContext(AM_ProcessContext& context) {
    return static_cast<AM_CircuitContext&>(context);
}

} // namespace

AM_CircuitObject::AM_CircuitObject(AM_AudioObjectOwner* owner_, const char* instanceName,
                                   std::int32_t channels, std::int32_t baseChannel_)
    : AM_AudioObject(owner_, instanceName), channelCount(channels), baseChannel(baseChannel_) {
    numChannels = channels;
    messageMask |= AM_ModuleFlag::kCircuit | AM_ModuleFlag::kMidiEvents;
    // The elements are atomics, so they are stored one by one. Relaxed order is enough, as nothing
    // else can use the object during construction.
    for (auto& v : visible)
        v.store(0, std::memory_order_relaxed);
    for (auto& v : oversizeLogged)
        v.store(false, std::memory_order_relaxed);
}

AM_CircuitObject::~AM_CircuitObject() = default;

// ---------------------------------------------------------------- tree and messages

void AM_CircuitObject::receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) {
    // Ignored until both the shared state and the context exist, since the run records are built
    // in prepare.
    if (kind == AM_ModuleMessage::kAnnounce && sharedState && context) {
        // A child's routine can change with its settings: ask again. Only before the audio thread
        // runs, or from the thread the framework uses for it (the routine pointer is one word).
        SharedState* s = getCircuitState();
        for (std::int32_t i = 0; i < s->runRecordCount; ++i) {
            AM_RunRecord& r = s->runRecords[i];
            // Null data refreshes the routine of every record that has a module. Otherwise the
            // parameter block picks the records; copies of a replicated child share one block, so
            // they are refreshed together.
            if (r.module && (data == nullptr || r.parameterBlock == data))
                r.routine = r.module->getProcessRoutine(*context);
        }
    } else if (kind == AM_VoiceMessage::kProcessorConnected) {
        // A processor without a successor is the tail of its chain, so lastProcessor follows the
        // tail as processors connect.
        if (auto* processor = dynamic_cast<AM_ParameterProcessor*>(sender))
            if (!processor->successor) lastProcessor = processor;
    }
    // The base class gets each message too, including the two kinds handled above.
    AM_AudioObject::receiveMessage(sender, kind, index, data);
}

// Besides joining the tree, a child reserves its run records and bypass entry here. These counts
// size the shared block and must match the walk over the children in prepare, so children have to
// be added before the memory is sized.
void AM_CircuitObject::addChild(AM_Tree* node) {
    auto* child = dynamic_cast<AM_AudioObject*>(node);
    AM_ASSERT_TEXT(child != nullptr, "circuit children must be audio objects");
    if (child->getNumChannels() > channelCount) {
        AM_printMessage("CIRCUIT ERROR: AudioObject %s needs more Channels than available! %d vs %d",
                        child->name, child->getNumChannels(), channelCount);
        return; // not added: the caller keeps it
    }
    AM_AudioObject::addChild(child);

    // A replicated child gets one record per channel group: a 2-channel child in an 8-channel
    // circuit runs as 4 copies. The lower bounds of 1 avoid a division by zero and a count of zero
    // when the child reports no channels.
    std::int32_t copies = 1;
    if (channelGrouping != 0 && (child->getMessageMask() & AM_ModuleFlag::kGroupReplicated)) {
        const std::int32_t size = std::max(1, child->getNumChannels());
        copies = std::max(1, channelCount / size);
        child->instances = copies;
    }
    // Tested after the child has joined the tree. A child over the limit therefore stays a child,
    // but reserves no records and adds no parameter.
    if (runRecordCount + copies > kMaxRunRecords) {
        AM_printMessage("ERROR: circuit %s holds at most %d run records; %s does not run", name,
                        kMaxRunRecords, child->name);
        return;
    }
    runRecordCount += copies;
    // One parameter per bypassable child, however many copies of it run.
    if (isBypassable(child)) {
        ++numParameters;
        ++bypassCount;
    }
}

// ---------------------------------------------------------------- sizes

std::int32_t AM_CircuitObject::circuitSharedBytes() const {
    // Sums the parts in the order in which prepare lays them out: state, bypass entries, run
    // records, then one 4-byte order entry per record. Both places must use the same alignment
    // steps, or the arrays would run into the subclass data that starts at this size.
    std::int32_t bytes = align16(static_cast<std::int32_t>(sizeof(SharedState)));
    bytes += align8(bypassCount * static_cast<std::int32_t>(sizeof(BypassEntry)));
    bytes += runRecordCount * static_cast<std::int32_t>(sizeof(AM_RunRecord));
    bytes += runRecordCount * 4;
    return align16(bytes);
}

// prepare places the subclass's voice data at this offset, so the result is rounded to keep that
// start on a multiple of 16.
std::int32_t AM_CircuitObject::circuitVoiceBytes() const {
    return align16(static_cast<std::int32_t>(sizeof(VoiceState)));
}

bool AM_CircuitObject::isBypassable(AM_AudioObject* child) {
    return (child->getMessageMask() & AM_ModuleFlag::kBypassable) != 0;
}

// Covers just the base part. A subclass that keeps data behind subclassData has to report a larger
// size, since that pointer starts exactly where these bytes end.
std::int32_t AM_CircuitObject::getSharedDataSize() {
    return circuitSharedBytes();
}
std::int32_t AM_CircuitObject::getVoiceDataSize() {
    return circuitVoiceBytes();
}

// ---------------------------------------------------------------- configuration

void AM_CircuitObject::setChannelGrouping(std::int32_t grouping) {
    // addChild and prepare both read this value, so it has to be set before the first child. A
    // later change would make the record count disagree with the walk in prepare.
    channelGrouping = grouping;
}

void AM_CircuitObject::enableSyncTrigger(bool on) {
    // Without this test, a repeated call with the same value would move numParameters a second
    // time.
    if (on == syncTrigger) return;
    syncTrigger = on;
    numParameters += on ? 1 : -1;
}

// Appends one selector with values 0 to choices - 1 and returns its index, or -1 when the limit is
// reached. The first selector has the short name "CrcR", the second "CrcR2". Must be called before
// prepare, which copies the routing records and fixes the parameter numbering.
std::int32_t AM_CircuitObject::addRoutingParameter(std::int32_t choices, const char* routeName,
                                                   std::int32_t defaultValue) {
    const std::int32_t n = static_cast<std::int32_t>(routing.size());
    if (n >= kMaxRouting) {
        AM_printMessage("ERROR: circuit %s takes at most %d routing selectors", name, kMaxRouting);
        return -1;
    }
    std::string shortText = "CrcR";
    std::string number;
    if (n > 0) number = std::to_string(n + 1);
    shortText += number;
    std::string longText = routeName && routeName[0] ? routeName : "Circuit Routing " + number;
    RoutingParameter entry;
    entry.choices = choices;
    entry.record = ParameterInfo(shortText.c_str(), longText.c_str(), AM_ParamKind::kInteger, 0.0f,
                                 static_cast<float>(choices - 1), static_cast<float>(defaultValue), "");
    // Adds to the flags the constructor set, where the two templates above replace them.
    entry.record.flags |= kCircuitParamFlags;
    routing.push_back(entry);
    ++numParameters;
    return n;
}

// The table is kept by pointer, so it has to outlive the circuit and hold at least as many names
// as the selector has choices. An index out of range is ignored, which covers the -1 of a failed
// addRoutingParameter.
void AM_CircuitObject::setRoutingValueNames(std::int32_t n, const AM_NameSlot* names) {
    if (n >= 0 && n < static_cast<std::int32_t>(routing.size())) routing[n].names = names;
}

std::int32_t AM_CircuitObject::getCircuitParameterCount() const {
    // Parameters are numbered in this order: routing selectors, bypass switches, sync trigger. The
    // lookups below subtract the routing count to reach a bypass entry.
    return static_cast<std::int32_t>(routing.size()) + bypassCount + (syncTrigger ? 1 : 0);
}

// ---------------------------------------------------------------- prepare

void AM_CircuitObject::prepare(AM_ProcessContext& context_) {
    // Kept by pointer and read long after this call, by updateVoices, receiveMessage and the
    // request stamps, so the context has to outlive its use here.
    context = &context_;
    const std::int32_t routingCount = static_cast<std::int32_t>(routing.size());

    // 1. Own parameter records: routing, one "Active" per bypass entry, the sync trigger.
    ownRecords.assign(static_cast<std::size_t>(routingCount + bypassCount + (syncTrigger ? 1 : 0)),
                      activeTemplate());
    // The whole vector was filled with the "Active" template. The front is replaced by the routing
    // records, and the bypass records in the middle get their names when the children are walked.
    for (std::int32_t i = 0; i < routingCount; ++i)
        ownRecords[i] = routing[i].record;
    if (syncTrigger) ownRecords.back() = syncTriggerTemplate();

    // 2. Shared state layout.
    auto* base = static_cast<char*>(sharedState);
    auto* s = reinterpret_cast<SharedState*>(base);
    // The same steps as in circuitSharedBytes, in the same order. The counts must not have changed
    // since the block was allocated.
    std::int32_t offset = align16(static_cast<std::int32_t>(sizeof(SharedState)));
    s->bypassEntries = bypassCount > 0 ? reinterpret_cast<BypassEntry*>(base + offset) : nullptr;
    offset += align8(bypassCount * static_cast<std::int32_t>(sizeof(BypassEntry)));
    s->runRecords = reinterpret_cast<AM_RunRecord*>(base + offset);
    offset += runRecordCount * static_cast<std::int32_t>(sizeof(AM_RunRecord));
    s->runOrder = reinterpret_cast<std::int32_t*>(base + offset);
    // The record count is the storage and stays fixed after this. The order length is how many
    // entries of runOrder are played, and later plans may shorten it.
    s->runRecordCount = runRecordCount;
    s->runOrderLength = runRecordCount;
    s->circuitRow = circuitIndex;
    s->subclassData = base + circuitSharedBytes();
    // An empty list until collectActiveModules runs for the first time.
    s->activeList[0] = kActiveListEnd;
    if (auto* v = static_cast<VoiceState*>(voiceState))
        v->subclassVoice = static_cast<char*>(voiceState) + circuitVoiceBytes();
    // Keeps the number reserved by addChild as the upper limit, while bypassCount restarts at 0
    // and counts the entries that are really filled. The parameter records above were already
    // sized by the reserved number.
    const std::int32_t declaredBypass = bypassCount;
    bypassCount = 0;

    // These vectors run parallel to the run records: they are indexed by record, not by position
    // in the order, and so stay valid when a plan reorders the modules.
    recordModules.assign(static_cast<std::size_t>(runRecordCount), nullptr);
    recordGroups.assign(static_cast<std::size_t>(runRecordCount), 0);
    recordProcessor.assign(static_cast<std::size_t>(runRecordCount), nullptr);
    recordCircuit.assign(static_cast<std::size_t>(runRecordCount), nullptr);
    // 0 stands for nothing applied yet: a request is taken when its ticket is above the value
    // stored here.
    appliedSeq.assign(static_cast<std::size_t>(runRecordCount), 0);

    // Copies of one replicated child share the parameter block but get a voice state per group, so
    // they sound with the same settings and separate histories.
    auto fillRecord = [&](std::int32_t i, AM_AudioObject* child, std::int32_t group) {
        s->runOrder[i] = i;
        // The shared block is raw memory, so the record is constructed in place to get its default
        // field values before the ones below are set.
        AM_RunRecord& r = *new (&s->runRecords[i]) AM_RunRecord();
        r.module = child;
        r.routine = child->getProcessRoutine(context_);
        r.voiceState = child->getVoiceState(group);
        r.parameterBlock = child->getSharedState();
        // Bit 0 is the active bit that the code below tests and switches, so modules start
        // switched on.
        r.flags = 3;
        r.fadeTime = kFadeSeconds;
        recordModules[i] = child;
        recordGroups[i] = group;
        // The casts are made once here, so that collectActiveModules need not repeat them for
        // every record on the audio thread.
        recordProcessor[i] = dynamic_cast<AM_ParameterProcessor*>(child);
        recordCircuit[i] = dynamic_cast<AM_CircuitObject*>(child);
    };

    // Without grouping each child has one record, in tree order. Its channels are its own offsets
    // shifted by the circuit's base channel.
    if (channelGrouping == 0) {
        std::int32_t i = 0;
        for (AM_AudioObject* child = firstChildModule(); child && i < runRecordCount;
             child = child->nextModule(), ++i) {
            fillRecord(i, child, 0);
            AM_RunRecord& r = s->runRecords[i];
            r.inputChannel = static_cast<std::uint8_t>(child->getInputChannelOffset() + baseChannel);
            r.outputChannel = static_cast<std::uint8_t>(child->getOutputChannelOffset() + baseChannel);
            if (isBypassable(child) && bypassCount < declaredBypass) {
                // Entry b belongs to the b-th bypassable child and remembers its record.
                // parameterChanged and getParameterPointer rely on this numbering.
                s->bypassEntries[bypassCount] = BypassEntry{0, i};
                char shortText[8] = {};
                // The short name is the instance name up to a colon, cut to 6 characters:
                // "Osc1:left" gives "Osc1" and "Active Osc1". The buffer is zeroed and longer than
                // 6, so the text stays terminated.
                const std::size_t n = std::min<std::size_t>(std::strcspn(child->name, ":"), 6);
                std::memcpy(shortText, child->name, n);
                char longText[40];
                std::snprintf(longText, sizeof longText, "Active %s", shortText);
                ownRecords[static_cast<std::size_t>(routingCount + bypassCount)].setNames(shortText,
                                                                                          longText);
                ++bypassCount;
            }
        }
    } else {
        AM_AudioObject* child = firstChildModule();
        std::int32_t group = 0;
        std::int32_t i = 0;
        for (; i < runRecordCount && child; ++i) {
            // A child that is not replicated takes the full width, which makes the test below move
            // on after one record.
            const std::int32_t size = (child->getMessageMask() & AM_ModuleFlag::kGroupReplicated)
                                          ? std::max(1, child->getNumChannels())
                                          : channelCount;
            fillRecord(i, child, group);
            AM_RunRecord& r = s->runRecords[i];
            r.inputChannel = r.outputChannel = static_cast<std::uint8_t>(group * size);
            // Moves to the next child when another group would not fit. With 8 channels and size
            // 2, groups 0 to 3 start at channels 0, 2, 4 and 6, and group 3 ends the child because
            // 5 x 2 is above 8. With size 3 it ends after group 1, which matches the 8 / 3 = 2
            // copies counted in addChild.
            if ((group + 2) * size > channelCount) {
                child = child->nextModule();
                group = 0;
            } else {
                ++group;
            }
        }
        // Fewer records were filled than reserved. The rest are constructed with the active bit
        // off and kept out of the order, so later loops over the record count meet valid objects.
        if (i < runRecordCount) {
            AM_printMessage("ERROR: %d CircuitModules set up, %d expected\n", i, runRecordCount);
            for (std::int32_t k = i; k < runRecordCount; ++k) {
                new (&s->runRecords[k]) AM_RunRecord();
                s->runRecords[k].flags = 0;
                s->runOrder[k] = k;
            }
            s->runOrderLength = i;
        }
    }
    s->bypassEntryCount = bypassCount;

    // Needs recordModules complete, since it turns module pointers into record indices.
    collectLinkedRecords();
    // The writer copy starts as the audio side does; nothing is pending.
    std::unique_lock<std::mutex> lock(lockWriter());
    plan = AM_RunPlan();
    plan.orderLength = s->runOrderLength;
    for (std::int32_t i = 0; i < runRecordCount; ++i) {
        plan.order[i] = s->runOrder[i];
        plan.inputChannel[i] = s->runRecords[i].inputChannel;
        plan.outputChannel[i] = s->runRecords[i].outputChannel;
    }
    for (std::int32_t i = 0; i < runRecordCount; ++i) {
        // The value 2 marks a record that is part of the order; isActive tests that bit.
        visible[i].store(i < s->runOrderLength ? 2 : 0, std::memory_order_relaxed);
        // The on/off state sits in bit 0 and the ticket in the bits above. The ticket starts at 0,
        // so the first request with a higher one replaces this value.
        asked[i].store(static_cast<std::uint64_t>(s->runRecords[i].flags & 1), std::memory_order_relaxed);
    }
}

void AM_CircuitObject::updateVoices() {
    if (!sharedState || !context) return;
    SharedState* s = getCircuitState();
    for (std::int32_t i = 0; i < s->runRecordCount; ++i) {
        AM_RunRecord& r = s->runRecords[i];
        // Fills in routines that are still missing and leaves the others alone. Replacing a
        // routine that is already set is the job of the announce message.
        if (!r.routine && r.module) r.routine = r.module->getProcessRoutine(*context);
    }
}

// ---------------------------------------------------------------- parameters

const ParameterInfo* AM_CircuitObject::getParameterInfo(std::int32_t index) {
    const std::int32_t routingCount = static_cast<std::int32_t>(routing.size());
    if (index < 0) return nullptr;
    // After prepare the circuit's own records answer, with the module names in them. Before that
    // the templates stand in, and a bypass switch still has the general name.
    if (!ownRecords.empty())
        return index < static_cast<std::int32_t>(ownRecords.size()) ? &ownRecords[index] : nullptr;
    if (index < routingCount) return &routing[index].record;
    if (syncTrigger && index >= routingCount + bypassCount) return &syncTriggerTemplate();
    return &activeTemplate();
}

std::int32_t AM_CircuitObject::getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) {
    names = nullptr;
    const std::int32_t routingCount = static_cast<std::int32_t>(routing.size());
    if (index >= 0 && index < routingCount) {
        // A selector without a name table reports 0 names, as does the sync trigger at the end,
        // and leaves the pointer null.
        if (!routing[index].names) return 0;
        names = routing[index].names;
        return routing[index].choices;
    }
    if (index >= routingCount && index < routingCount + bypassCount) {
        names = kOffOn;
        return 2;
    }
    return 0;
}

void* AM_CircuitObject::getParameterPointer(std::int32_t index) {
    SharedState* s = getCircuitState();
    if (!s) return nullptr;
    const std::int32_t routingCount = static_cast<std::int32_t>(routing.size());
    // Points into the shared state, where the parameter values live as integers. The sync trigger
    // has no cell here, so its index gives null.
    if (index >= 0 && index < routingCount) return &s->routingValues[index];
    const std::int32_t b = index - routingCount;
    if (b >= 0 && b < s->bypassEntryCount) return &s->bypassEntries[b].value;
    return nullptr;
}

// The new state is read from the bypass entry, not from the arguments, so the value has to be
// stored before this call. On the audio thread the change goes through a queue; on other threads
// it goes into the writer's plan under the lock.
void AM_CircuitObject::parameterChanged(std::int32_t& index, float& /*value*/, float& /*extra*/) {
    const std::int32_t routingCount = static_cast<std::int32_t>(routing.size());
    if (index >= 0 && index < routingCount) return; // the engine's routing handler does nothing here
    SharedState* s = getCircuitState();
    const std::int32_t b = index - routingCount;
    if (!s || b < 0 || b >= s->bypassEntryCount) {
        // With the sync trigger enabled, the index after the last bypass entry is a real
        // parameter, so the alert is left out.
        if (!syncTrigger)
            AM_printMessage("ALERT: AM_CircuitObject got bypass info for non-existing Module\n");
        return;
    }
    const bool on = s->bypassEntries[b].value != 0;
    const std::int32_t record = s->bypassEntries[b].record;

    // The audio thread must not wait for the writer's mutex, so it queues the request, and
    // applyAudioRequests carries it out when the circuit next looks for a plan.
    if (AM_AudioThread::isCurrent()) {
        if (askedActive(record) == on) return;
        const std::int64_t stamp =
            context ? std::atomic_ref<std::int64_t>(context->unitCounter).load(std::memory_order_relaxed) : 0;
        // Both sides draw tickets from the same counter, so a higher number means a later request
        // whichever thread made it.
        const std::uint32_t ticket = requestClock.fetch_add(1, std::memory_order_relaxed) + 1;
        // The asked state is raised only when the queue took the request. After a full queue it
        // still shows the old state, so a repeat of the same change is not filtered out above.
        if (audioRequests.tryPush(AudioRequest{record, static_cast<std::uint8_t>(on ? 1 : 0), ticket, stamp}))
            raiseAsked(record, ticket, on);
        else
            audioRequestsDropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    std::unique_lock<std::mutex> lock(lockWriter());
    // Tested under the lock, so two writer threads asking for the same state do not both add a
    // request.
    if (askedActive(record) == on) return;
    requestActive(record, on, AM_RunPlan::kBypass);
    // linkedFirst holds the bounds of this record's part of linkedRecords. The search starts at
    // position 1, as in applyAudioRequests, so a linked record in first place, or one outside the
    // order, is not switched along.
    if (record >= 0 && record + 1 < static_cast<std::int32_t>(linkedFirst.size()))
        for (std::int32_t k = linkedFirst[record]; k < linkedFirst[record + 1]; ++k)
            for (std::int32_t pos = 1; pos < plan.orderLength; ++pos)
                if (plan.order[pos] == linkedRecords[k]) {
                    requestActive(linkedRecords[k], on, AM_RunPlan::kBypassLinked);
                    break;
                }
    // One plan carries the module and its linked ones, so the audio thread takes their changes
    // together.
    publishPlan();
}

// Builds a flat list with a bounds array. With 4 records, where record 0 links to 2 and 3 and
// record 2 links to 0, linkedRecords is 2, 3, 0 and linkedFirst is 0, 2, 2, 3, 3. An empty part
// has equal bounds. The allocation happens here, and the audio thread later just reads both
// vectors.
void AM_CircuitObject::collectLinkedRecords() {
    linkedFirst.assign(static_cast<std::size_t>(runRecordCount) + 1, 0);
    linkedRecords.clear();
    std::vector<AM_AudioObject*> linked;
    for (std::int32_t i = 0; i < runRecordCount; ++i) {
        linkedFirst[i] = static_cast<std::int32_t>(linkedRecords.size());
        linked.clear();
        if (recordModules[i]) recordModules[i]->getLinkedModules(linked);
        // Linked modules without a record in this circuit are dropped. For a replicated module the
        // first record is taken.
        for (AM_AudioObject* module : linked)
            for (std::int32_t r = 0; r < runRecordCount; ++r)
                if (recordModules[r] == module) {
                    linkedRecords.push_back(r);
                    break;
                }
    }
    linkedFirst[runRecordCount] = static_cast<std::int32_t>(linkedRecords.size());
}

void AM_CircuitObject::applyAudioRequests() {
    // Runs on the audio thread and empties the queue, switching each requested record and then its
    // linked ones. It searches the audio side's run order, so takeNewPlan has to install a new
    // order first.
    SharedState* s = getCircuitState();
    AudioRequest request;
    auto apply = [&](std::int32_t record, AM_RunPlan::Kind kind) {
        if (request.ticket <= appliedSeq[record]) return; // the writer side asked later
        appliedSeq[record] = request.ticket;
        applyRequest(s->runRecords[record], request.value, kind, request.stamp);
    };
    while (audioRequests.tryPop(request)) {
        if (request.record < 0 || request.record >= s->runRecordCount) continue;
        apply(request.record, AM_RunPlan::kBypass);
        for (std::int32_t k = linkedFirst[request.record]; k < linkedFirst[request.record + 1]; ++k)
            for (std::int32_t pos = 1; pos < s->runOrderLength; ++pos)
                if (s->runOrder[pos] == linkedRecords[k]) {
                    // When the request was queued, just the module's own record had its asked
                    // state raised. The linked ones follow here under the same ticket.
                    raiseAsked(linkedRecords[k], request.ticket, request.value != 0);
                    apply(linkedRecords[k], AM_RunPlan::kBypassLinked);
                    break;
                }
    }
}

// ---------------------------------------------------------------- writer side

bool AM_CircuitObject::askedActive(std::int32_t record) const {
    // Gives the state last asked for, which can be ahead of what the audio thread has applied. An
    // index out of range counts as off.
    return record >= 0 && record < kMaxRunRecords && (asked[record].load(std::memory_order_acquire) & 1) != 0;
}

// The caller holds the writer lock and publishes afterwards. The plan has one request slot per
// record, so a second change before publishing replaces the first.
void AM_CircuitObject::requestActive(std::int32_t record, bool on, AM_RunPlan::Kind kind) {
    if (record < 0 || record >= runRecordCount) return;
    const std::uint32_t ticket = requestClock.fetch_add(1, std::memory_order_relaxed) + 1;
    plan.requestSeq[record] = ticket;
    plan.requestValue[record] = on ? 1 : 0;
    plan.requestKind[record] = kind;
    // The stamp lets the crossfade tell a fresh request from one that waited. The counter is a
    // plain field, so it is read through an atomic reference.
    plan.requestStamp[record] =
        context ? std::atomic_ref<std::int64_t>(context->unitCounter).load(std::memory_order_relaxed) : 0;
    raiseAsked(record, ticket, on);
}

void AM_CircuitObject::raiseAsked(std::int32_t record, std::uint32_t ticket, bool on) {
    // Packs ticket and state into one word, so both change in a single step: ticket 5 gives 11 for
    // on and 10 for off.
    const std::uint64_t wanted = (static_cast<std::uint64_t>(ticket) << 1) | (on ? 1u : 0u);
    std::uint64_t current = asked[record].load(std::memory_order_relaxed);
    // A failed exchange reloads current, and the loop ends as soon as an equal or newer ticket is
    // stored. A late thread therefore cannot overwrite a more recent request.
    while ((current >> 1) < ticket &&
           !asked[record].compare_exchange_weak(current, wanted, std::memory_order_acq_rel,
                                                std::memory_order_relaxed)) {
    }
}

void AM_CircuitObject::publishVisibleState() {
    // Reports the writer's order, so isActive reflects a change at once, even before the audio
    // thread has taken the plan.
    bool inOrder[kMaxRunRecords] = {};
    for (std::int32_t p = 0; p < plan.orderLength; ++p)
        inOrder[plan.order[p]] = true;
    for (std::int32_t i = 0; i < runRecordCount; ++i) {
        visible[i].store(inOrder[i] ? 2 : 0, std::memory_order_relaxed);
    }
}

// Called with the writer lock held. A plan carries the latest request of each record, not just the
// new one, so the audio thread can miss one plan and still get its requests from the next; the
// tickets keep it from applying a request twice.
void AM_CircuitObject::publishPlan() {
    publishVisibleState();
    if (sharedState) exchange.publish(plan);
}

std::int32_t AM_CircuitObject::getRunOrderEntry(std::int32_t position) {
    std::unique_lock<std::mutex> lock(lockWriter());
    // Answers from the writer's plan, which can be ahead of the order the audio thread is playing.
    return position >= 0 && position < plan.orderLength ? plan.order[position] : -1;
}

std::int32_t AM_CircuitObject::getRunOrderLength() {
    std::unique_lock<std::mutex> lock(lockWriter());
    return plan.orderLength;
}

void AM_CircuitObject::setRunOrderCount(std::int32_t count) {
    std::unique_lock<std::mutex> lock(lockWriter());
    // A count of 0 empties the order, after which setModule appends modules one at a time. Entries
    // past the count stay in the plan, so a larger count brings them back.
    plan.orderLength = std::clamp(count, 0, runRecordCount);
    publishPlan();
}

void AM_CircuitObject::setModule(const char* instanceName, std::int32_t inputChannel,
                                 std::int32_t outputChannel) {
    std::int32_t record = -1;
    if (firstChild && instanceName)
        if (AM_AudioObject* module = firstChildModule()->findModuleByName(instanceName))
            for (std::int32_t i = 0; i < static_cast<std::int32_t>(recordModules.size()); ++i)
                if (recordModules[i] == module) {
                    record = i;
                    break;
                }
    std::unique_lock<std::mutex> lock(lockWriter());
    // Also fails for a known module when the order is full, as it normally is after prepare.
    // setRunOrderCount has to make room first.
    if (record < 0 || plan.orderLength >= runRecordCount) {
        AM_printMessage("AM_CircuitObject::setModule( '%s' ) failed\n", instanceName ? instanceName : "");
        return;
    }
    plan.order[plan.orderLength++] = record;
    // The channels are stored as given. Unlike in prepare, the base channel is not added, so the
    // caller passes final work buffer rows.
    plan.inputChannel[record] = static_cast<std::uint8_t>(inputChannel);
    plan.outputChannel[record] = static_cast<std::uint8_t>(outputChannel);
    publishPlan();
}

std::int32_t AM_CircuitObject::findRecordByShortName(const char* text) const {
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(recordModules.size()); ++i)
        if (recordModules[i] && std::strcmp(recordModules[i]->getShortName(), text) == 0) return i;
    return -1;
}

AM_AudioObject* AM_CircuitObject::getRecordModule(std::int32_t record) const {
    return record >= 0 && record < static_cast<std::int32_t>(recordModules.size()) ? recordModules[record]
                                                                                   : nullptr;
}

AM_RunRecord* AM_CircuitObject::getRunRecord(std::int32_t i) {
    SharedState* s = getCircuitState();
    // Takes a record index, not a position in the run order.
    return s && i >= 0 && i < s->runRecordCount ? &s->runRecords[i] : nullptr;
}

std::int32_t AM_CircuitObject::isActive(std::int32_t m) {
    // Asks the enclosing circuits first: if this circuit is off in its parent, everything in it
    // counts as off. An index of 0 or the circuit's own index asks about the circuit itself.
    std::int32_t up = 1;
    if (parent)
        if (auto* p = dynamic_cast<AM_AudioObject*>(parent); p && p->isCircuit())
            up = p->isActive(moduleIndex);
    if (up == 0 || m == 0 || m == moduleIndex) return up;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(recordModules.size()); ++i) {
        if (!recordModules[i] || recordModules[i]->moduleIndex != m) continue;
        // A copy outside the run order is passed over and the search goes on. The answer is the
        // state asked for, so a module that is still fading out already reports 0.
        if (visible[i].load(std::memory_order_relaxed) & 2)
            return static_cast<std::int32_t>(asked[i].load(std::memory_order_acquire) & 1);
    }
    return 0;
}

// ---------------------------------------------------------------- audio side

bool AM_CircuitObject::takeNewPlan() {
    // Called on the audio thread. Queued requests are handled even without a new plan, but the
    // result is true only when the order and channels were replaced.
    const AM_RunPlan* p = exchange.take();
    if (!p) {
        if (!audioRequests.empty()) applyAudioRequests();
        return false;
    }
    SharedState* s = getCircuitState();
    ++planCount;
    // The order is installed before any request is applied, because the search for linked records
    // walks it.
    s->runOrderLength = std::clamp(p->orderLength, 0, s->runRecordCount);
    for (std::int32_t i = 0; i < s->runOrderLength; ++i)
        s->runOrder[i] = p->order[i];
    // Covers the records outside the order too, so their channels are right when a later plan
    // brings them back.
    for (std::int32_t i = 0; i < s->runRecordCount; ++i) {
        AM_RunRecord& r = s->runRecords[i];
        r.inputChannel = p->inputChannel[i];
        r.outputChannel = p->outputChannel[i];
        if (p->requestSeq[i] > appliedSeq[i]) { // newer than what the audio thread applied last
            appliedSeq[i] = p->requestSeq[i];
            applyRequest(r, p->requestValue[i], p->requestKind[i], p->requestStamp[i]);
        }
    }
    // Made on the audio thread after the writer's requests that this plan carries.
    if (!audioRequests.empty()) applyAudioRequests();
    return true;
}

void AM_CircuitObject::applyRequest(AM_RunRecord& r, std::uint8_t value, std::uint8_t kind,
                                    std::int64_t stamp) {
    // A layout request switches at once, with no crossfade. The bypass kinds set the active bit
    // and leave a crossfade for runModuleChunked to carry out.
    const std::int32_t bit = value ? 1 : 0;
    if (kind == AM_RunPlan::kLayout) {
        // Resets the module only on a change from off to on, so a repeated layout request does not
        // cut off its sound.
        if (bit && !(r.flags & 1)) {
            if (r.module) r.module->reset();
            r.flags |= 1;
        } else if (!bit) {
            r.flags &= ~1;
        }
        return;
    }
    if (bit == (r.flags & 1)) return;
    if (bit == 0) {
        // A fade position of 0 is the processed sound and 1 the dry one. Still at 1 during a fade
        // means the module was switched on but no chunk has moved the fade yet, so the two
        // requests cancel out.
        if (r.crossfading && r.fadePosition == 1.0f) {
            r.crossfading = false;
        } else {
            r.changeStamp = stamp;
            // A fade already under way keeps its position and just turns round: at 0.3 it goes on
            // from 0.3, which avoids a jump. A new fade starts at the processed end.
            if (!r.crossfading) {
                r.crossfading = true;
                r.fadePosition = 0.0f;
            }
        }
        r.fadeDirection = true;
    } else {
        // The mirror case: switched off and on again before the fade moved, so nothing needs
        // fading.
        if (r.crossfading && r.fadePosition == 0.0f) {
            r.crossfading = false;
        } else {
            r.changeStamp = stamp;
            if (!r.crossfading) {
                r.crossfading = true;
                r.fadePosition = 1.0f;
            }
        }
        r.fadeDirection = false;
    }
    // The bit changes right away, although the fade has yet to run. runModule tests crossfading
    // first, so a module that was switched off keeps running until the fade ends.
    r.flags = (r.flags & ~1) | bit;
    // Linked modules are switched on without this reset.
    if (bit && kind == AM_RunPlan::kBypass && r.module) r.module->reset();
}

AM_ProcessRoutine AM_CircuitObject::getProcessRoutine(AM_ProcessContext&) {
    return &AM_CircuitObject::processChunk;
}

void AM_CircuitObject::processChunk(std::int32_t& start, std::int32_t& length, AM_RunRecord& record,
                                    AM_ProcessContext& context_) {
    auto* self = static_cast<AM_CircuitObject*>(record.module);
    AM_CircuitContext& ctx = circuitContext(context_);
    // routeInputs gets no start or length, so it reads the chunk position from here.
    if (auto* v = static_cast<VoiceState*>(record.voiceState)) {
        v->chunkLength = length;
        v->chunkStart = start;
    }
    // Comes before the order is read, so one chunk runs with one order from start to end.
    self->takePublishedPlan();
    SharedState* s = self->getCircuitState();
    // Read once, so that applying and restoring the slots stay paired within the chunk.
    const bool modulated = ctx.hasModulationSlots();
    if (modulated) ctx.applySlots(s->circuitRow, start, length);
    for (std::int32_t pos = 0; pos < s->runOrderLength; ++pos) {
        AM_RunRecord& child = s->runRecords[s->runOrder[pos]];
        // The mode is handed down by each parent, so nested circuits pass it on in turn.
        child.mode = record.mode;
        self->runModule(start, length, child, context_);
    }
    // The slots are put back after the last child, so the next chunk applies its modulation to the
    // unmodulated values.
    if (modulated) ctx.restoreSlots(s->circuitRow);
}

namespace {
// The alert and 0 for each of the child's sources [first, end) whose last value is the unwritten marker.
[[gnu::cold, gnu::noinline]] void clearUnwrittenOutputs(const AM_AudioObject* child, AM_CircuitContext& ctx,
                                                        std::int32_t first, std::int32_t end) {
    for (std::int32_t src = first; src < end; ++src) {
        // An exact comparison works because the marker was copied bit for bit and not calculated.
        if (ctx.modLastValues[src] != AM_CircuitContext::kUnwrittenMarker) continue;
        AM_printMessage("ALERT! ModSource value <-> buffer section mismatch %s %d", child->name, src);
        ctx.modLastValues[src] = 0.0f;
    }
}
} // namespace

void AM_CircuitObject::storeModulationOutputs(AM_AudioObject* child, AM_CircuitContext& ctx,
                                              std::int32_t start, std::int32_t length) {
    if (child->getMessageMask() & AM_ModuleFlag::kWritesAllSources) {
        // Source 0 is "none" and the real sources start at 1, so the count needs one more.
        const std::int32_t n = std::min(ctx.modSourceCount + 1, AM_CircuitContext::kMaxSources);
        for (std::int32_t src = 0; src < n; ++src)
            ctx.modLastValues[src] = ctx.endOfChunkValue(src, start, length);
        return;
    }
    // Clips the child's range to the window table, so an unset or oversized range cannot reach
    // outside the arrays.
    const std::int32_t first = std::max(child->firstOutput, 0);
    const std::int32_t end = std::min(child->firstOutput + child->numOutputs, AM_CircuitContext::kMaxSources);
    if (end <= first) return; // a third of the calls: nothing to store
    // The same window value for every source, found once (endOfChunkValue's 0 outside the window).
    const std::int32_t v = AM_CircuitContext::endOfChunkIndex(start, length);
    if (v < 0) {
        for (std::int32_t src = first; src < end; ++src)
            ctx.modLastValues[src] = 0.0f;
        return;
    }
    // The copy first, a call-free loop; a value the module did not write is put right afterwards.
    // The marker is found by its bits: a float compare would also test for NaN at every step. The
    // least of the values' bits xor the marker's is 0 where one is the marker: one xor and one min
    // a source. Most children publish one or two sources: a loop unrolled only twice keeps
    // the set-up short.
    std::uint32_t markerBits;
    const float marker = AM_CircuitContext::kUnwrittenMarker;
    // Copying the bytes is the well-defined way to see a float's bits as an integer.
    std::memcpy(&markerBits, &marker, 4);
    std::uint32_t least = ~0u;
#pragma GCC unroll 2
    for (std::int32_t src = first; src < end; ++src) {
        std::uint32_t bits;
        std::memcpy(&bits, &ctx.modWindows[src][v], 4);
        std::memcpy(&ctx.modLastValues[src], &bits, 4);
        least = std::min(least, bits ^ markerBits);
    }
    if (least == 0) [[unlikely]]
        clearUnwrittenOutputs(child, ctx, first, end);
}

void AM_CircuitObject::runModule(std::int32_t& start, std::int32_t& length, AM_RunRecord& record,
                                 AM_ProcessContext& context_) {
    // Runs one child in a fixed sequence: parameter modulation, the routine or the crossfade,
    // storing the modulation outputs, then undoing the modulation.
    AM_AudioObject* child = record.module;
    if (!child) return;
    AM_CircuitContext& ctx = circuitContext(context_);
    const bool wantsCopy = child->copiesParametersPerChunk();
    alignas(16) unsigned char temporary[kTempParameterBytes];
    bool copied = false;
    AM_ParameterProcessor* chain = nullptr;
    void* ownBlock = child->getSharedState();

    // A child that is fading out already has its active bit cleared, so it plays the rest of the
    // fade with unmodulated parameters.
    if ((record.flags & 1) && child->hasInputConnections()) {
        if (!child->isCircuit() && wantsCopy && ownBlock) {
            const std::int32_t size = child->getSharedDataSize();
            if (size > kTempParameterBytes || size < 0) {
                // Too large for the copy: the processors modulate the child's own block and
                // restore it afterwards.
                std::int32_t slot = 0;
                while (slot < static_cast<std::int32_t>(recordModules.size()) && recordModules[slot] != child)
                    ++slot;
                // The exchange returns the earlier value, so a record logs this once and not at
                // every chunk.
                if (slot >= kMaxRunRecords || !oversizeLogged[slot].exchange(true))
                    AM_printMessage("ALERT! AM_CircuitObject::runModule param size of %s larger than sizeof "
                                    "tmpParams: %d",
                                    child->name, size);
            } else {
                // The processors write into the copy and the child's own block stays untouched,
                // which is why a copied block needs no restoring after the run.
                std::memcpy(temporary, ownBlock, static_cast<std::size_t>(size));
                record.parameterBlock = temporary;
                copied = true;
            }
        }
        chain = routeInputs(child, record.parameterBlock, record.voiceNumber, context_);
    }

    // Tested before the active bit, because a child on its way to bypass has that bit cleared but
    // must still produce sound to fade from.
    if (record.crossfading)
        runModuleChunked(start, length, record, context_);
    else if ((record.flags & 1) && record.routine)
        record.routine(start, length, record, context_);

    // Also done for a child that did not run, so its last values do not stay frozen at an old
    // chunk.
    storeModulationOutputs(child, ctx, start, length);
    // Needed only where the processors changed the child's own block, and it has to follow the
    // routine that reads those values.
    if (chain && !copied) routeOutputs(child, chain, context_);
    // The temporary block lives on this call's stack, so the record must not point to it after the
    // return.
    record.parameterBlock = ownBlock;
}

AM_ParameterProcessor* AM_CircuitObject::routeInputs(AM_AudioObject* child, void* parameterBlock,
                                                     std::int32_t voice, AM_ProcessContext& context_) {
    if (!child->hasInputConnections() || child->isCircuit()) return nullptr;
    std::int32_t start = 0, length = 0;
    if (auto* v = static_cast<VoiceState*>(voiceState)) {
        // The position processChunk stored for the current chunk. Without a voice state both
        // values stay 0, which leads to the message below.
        start = v->chunkStart;
        length = v->chunkLength;
    }
    if (length == 0) AM_printMessage("%s has inObject %s with 0 chunks", name, child->name);
    bool changed = false;
    for (AM_InputRecord* in = child->getFirstInput(); in; in = in->next) {
        // The index is the last window value of the chunk: start 2 and length 2 give 4 x 4 - 1 =
        // 15. An input without a processor is skipped.
        if (in->processor &&
            in->processor->applyForVoice(in, voice, 4 * (start + length) - 1, context_, parameterBlock, 0))
            changed = true;
        // The walk is bounded by the child's last input, not just by a null next pointer.
        if (in == child->getLastInput()) break;
    }
    // Null tells runModule that there is nothing to restore. Otherwise the last input's processor
    // is returned, as the start of the walk in routeOutputs.
    if (!changed) return nullptr;
    AM_InputRecord* last = child->getLastInput();
    return last ? last->processor : nullptr;
}

void AM_CircuitObject::routeOutputs(AM_AudioObject* child, AM_ParameterProcessor* chain, AM_ProcessContext&) {
    if (!chain || !child->hasInputConnections() || child->isCircuit()) return;
    // Follows the successors from the processor that routeInputs returned and has each one put
    // back what it changed in this child.
    for (AM_ParameterProcessor* p = chain; p; p = p->successor)
        p->restoreTargets(child);
}

void AM_CircuitObject::runModuleChunked(std::int32_t& start, std::int32_t& length, AM_RunRecord& record,
                                        AM_ProcessContext& context_) {
    AM_CircuitContext& ctx = circuitContext(context_);
    AM_AudioObject* child = record.module;
    const std::int32_t frames = length * 16;
    const std::int32_t first = start * 16;
    // A chunk outside the 64-frame row is dropped whole: the child does not run and the fade does
    // not move. Start 1 and length 2 are frames 16 to 47 and pass.
    if (frames <= 0 || first < 0 || first + frames > AM_CircuitContext::kChunkFrames) return;
    const std::int32_t channels = std::max(1, child->getNumChannels());
    float d = record.fadePosition;
    const bool towardsBypass = record.fadeDirection;

    // The input has to be saved before the routine runs, since the routine may write to the same
    // rows. The dry rows are numbered from the child's first channel, not by circuit channel.
    for (std::int32_t i = 0; i < channels; ++i) {
        const std::int32_t in = record.inputChannel + i;
        if (in < AM_CircuitContext::kWorkChannels && i < AM_CircuitContext::kWorkChannels)
            std::memcpy(&ctx.dry[i][first], &ctx.work[in][first],
                        static_cast<std::size_t>(frames) * sizeof(float));
    }
    // At the dry end of a fade back in, the module has not been heard, so its old state is cleared
    // before it becomes audible.
    if (d >= 1.0f && !towardsBypass) child->reset();
    // A request stamped before the current unit count whose fade has not moved yet is not faded:
    // the position jumps to its target and the fade ends with this chunk.
    if ((d <= 0.0f || d >= 1.0f) && record.changeStamp < ctx.unitCounter) d = towardsBypass ? 1.0f : 0.0f;
    if (record.routine) record.routine(start, length, record, context_);

    // The fade length in frames. A fadeTime of 0.125 at 48000 Hz gives 6000 steps, so a chunk of
    // 64 frames moves the position by about 0.011. The lower bound of 1 guards the division for
    // very short fades.
    const std::int32_t steps = static_cast<std::int32_t>(record.fadeTime * ctx.sampleRate);
    const float l = (towardsBypass ? 1.0f : -1.0f) / static_cast<float>(std::max(1, steps));
    const float m = d + static_cast<float>(frames) * l;
    std::int32_t h = 0, r = 0;
    // h is the number of frames to mix and r the number of dry frames after them. From 0.96875
    // with a step of 1/512, 64 frames would reach 1.09375, so h is 0.03125 x 512 = 16 and r is 48.
    // Coming back from 0.03125, h is again 16 and the later frames keep the routine's output.
    if (towardsBypass) {
        if (d >= 1.0f)
            r = frames;
        else if (m > 1.0f) {
            h = static_cast<std::int32_t>((1.0f - d) / l);
            r = frames - h;
        } else
            h = frames;
    } else {
        if (d <= 0.0f)
            r = frames;
        else if (m < 0.0f)
            h = static_cast<std::int32_t>(d / -l);
        else
            h = frames;
    }
    // Rounding in the divisions above could give a frame too many, so both parts are kept within
    // the chunk.
    h = std::clamp(h, 0, frames);
    r = std::clamp(r, 0, frames - h);

    for (std::int32_t i = 0; i < channels && i < AM_CircuitContext::kWorkChannels; ++i) {
        const std::int32_t outChannel = record.outputChannel + i;
        if (outChannel >= AM_CircuitContext::kWorkChannels) break;
        float* out = &ctx.work[outChannel][first];
        const float* dry = &ctx.dry[i][first];
        // Restarts for each channel, so all channels follow the same curve. At 0.25 the output is
        // three quarters processed and one quarter dry.
        float u = d;
        for (std::int32_t k = 0; k < h; ++k, u += l)
            out[k] = (1.0f - u) * out[k] + u * dry[k];
        for (std::int32_t k = h; k < h + r; ++k)
            out[k] = dry[k];
    }
    record.fadePosition = std::clamp(m, 0.0f, 1.0f);
    // Tests the unclamped end position. Once the flag is cleared, runModule goes by the active bit
    // alone, and a bypassed module stops running.
    if (m <= 0.0f || m >= 1.0f) record.crossfading = false;
}

void AM_CircuitObject::collectActiveModules(AM_RunRecord& /*own*/, AM_ProcessContext& context_) {
    SharedState* s = getCircuitState();
    if (!s) return;
    // Taken before the walk, so the list is built from the newest order and states.
    takePublishedPlan();
    std::int32_t n = 0;
    for (std::int32_t pos = 0; pos < s->runOrderLength; ++pos) {
        const std::int32_t index = s->runOrder[pos];
        AM_RunRecord& r = s->runRecords[index];
        AM_AudioObject* child = r.module;
        if (!child) continue;
        // Processors register whether or not they are switched on, since this comes before the
        // active test.
        if (AM_ParameterProcessor* p = recordProcessor[index]) p->registerForChunk(context_);
        // A child that is switched off stays listed until its fade has ended.
        if (((r.flags & 1) || r.crossfading) && r.routine) {
            // The last element is kept free for the end mark.
            if (n < kActiveListSize - 1) {
                s->activeList[n] = static_cast<std::uint8_t>(index);
                // Marks children whose parameters need the routing in runModule. Nested circuits
                // are left out, as routeInputs skips them too.
                s->needsRunModule[n] = child->hasInputConnections() && !child->isCircuit() ? 1 : 0;
                // Output counts and this flag are set while the tree is built, never on the audio thread.
                s->publishesSources[n] =
                    child->numOutputs > 0 || (child->getMessageMask() & AM_ModuleFlag::kWritesAllSources) ? 1
                                                                                                          : 0;
                ++n;
            } else if (n == kActiveListSize - 1) {
                // The list holds 63 entries; later children wait until earlier ones stop.
                ++n;
            }
        }
        // Nested circuits are visited even when they are off or did not fit in the list, so their
        // plans are still taken and their processors registered.
        if (child->isCircuit()) {
            // The record's own module was cast once at prepare.
            const auto slot = static_cast<std::size_t>(index);
            AM_CircuitObject* circuit = slot < recordModules.size() && recordModules[slot] == child
                                            ? recordCircuit[slot]
                                            : dynamic_cast<AM_CircuitObject*>(child);
            if (circuit) circuit->collectActiveModules(r, context_);
        }
    }
    // n can be one above the last index after an overflow, so the end mark is held at the final
    // element.
    s->activeList[std::min(n, kActiveListSize - 1)] = kActiveListEnd;
}
