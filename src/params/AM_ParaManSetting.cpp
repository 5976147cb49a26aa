// AM_ParaMan: setting values with smoothing, the per-chunk ramps and meta controls, modulation
// usage, complex values, locks, programs and the binary parameter state.
#include "params/AM_ParaMan.h"
#include "params/AM_ParaManHostTable.h"

#include "foundation/AM_AudioThread.h"
#include "foundation/AM_Log.h"
#include "params/AM_BinaryState.h"
#include "params/AM_ProcessContext.h"
#include "params/AM_RelaxedAccess.h"
#include "params/AM_SourceReader.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// Rounds halves upwards on both sides of zero, unlike std::round: 2.5 becomes 3 and -2.5 becomes
// -2. The result is whole already, so the integer casts that follow cut nothing off.
float roundHalfUp(float v) {
    return std::floor(v + 0.5f);
}
// The kinds that carry one number. Meters and complex values are left out, so queueHostSet keeps
// no read-back value for them and the binary loader does not test their records for a finite
// float.
bool isNumeric(std::uint32_t kind) {
    return kind == AM_ParamKind::kInteger || kind == AM_ParamKind::kFloat || kind == AM_ParamKind::kMeta ||
           kind == AM_ParamKind::kReference;
}
// Integer and reference parameters have a 32-bit integer behind the pointer, the other kinds a
// float, so the kind must belong to the same parameter as the pointer. A ramp passing 2.6 on its
// way gives an integer variable 3.
void writeVariable(void* variable, std::uint32_t kind, float value) {
    if (kind == AM_ParamKind::kInteger || kind == AM_ParamKind::kReference)
        AM_Relaxed::storeInt(variable, static_cast<std::int32_t>(roundHalfUp(value)));
    else
        AM_Relaxed::storeFloat(variable, value);
}

// Holds the table lock for a scope; for calls from host, editor and engaging threads.
class TableGuard {
public:
    // Unlike HostTable this takes the lock alone and leaves the state gate as it is, so by itself
    // it does not hold off blocks while the audio thread owns the table. The lock counts re-entry,
    // so scopes on one thread may nest.
    explicit TableGuard(AM_ParaManLock& lock) : lock(lock) { lock.lock(); }
    ~TableGuard() { lock.unlock(); }
    TableGuard(const TableGuard&) = delete;
    TableGuard& operator=(const TableGuard&) = delete;

private:
    AM_ParaManLock& lock;
};

} // namespace

// ---------------------------------------------------------------- setParam

void AM_ParaMan::setParam(std::int32_t id, float value, float /*sampleRate*/, bool immediate) {
    // The thread and the table's owner choose the way: the audio thread queues, another thread
    // queues while the audio thread owns the table, and otherwise the set is applied here under
    // the lock. On the two queued ways the module hears of the value when the queue is drained,
    // not before this returns.
    if (AM_AudioThread::isCurrent()) {
        // Never the lock: the set waits for the start of the next block or chunk, in order.
        queueSet(id, value, immediate);
        return;
    }
    tableLock.lock();
    if (handsToAudio()) {
        // Queued inside the lock, where the activation changes: the audio thread applies it, or
        // the deactivation does.
        queueHostSet(id, value, immediate);
        tableLock.unlock();
        return;
    }
    drainPending(); // the audio thread's earlier sets first: this later one wins
    setParamLocked(id, value, immediate);
    tableLock.unlock();
}

// The flag changes under the same lock under which setParam tests who owns the table, so a host
// set is either queued before the switch and drained here or sees the new owner. The release store
// pairs with the acquire loads in processChunk and applyWaitingSets, which then see the table as
// this thread left it.
void AM_ParaMan::setEngineActive(bool active) {
    TableGuard guard(tableLock);
    drainPending(); // no block runs now: what waits is applied here
    audioOwned.store(active, std::memory_order_release);
}

// Leaves no read-back value, unlike queueHostSet: until the drain getParameterValue still answers
// with the old one.
void AM_ParaMan::queueSet(std::int32_t id, float value, bool immediate) {
    pushPending(id, value, immediate, nextTicket());
}

// The queue entry and the read-back slot share one ticket, by which clearHostSet later knows
// whether the slot still belongs to the set just applied. The queue gets the raw value, because
// setParamLocked does its own clamping and rounding.
void AM_ParaMan::queueHostSet(std::int32_t id, float value, bool immediate) {
    const ParameterInfo* info = getInfo(id);
    const std::uint64_t ticket = nextTicket();
    if (hostSets && info && !std::isnan(value) && isNumeric(info->kind())) {
        // What the table will answer once the set is applied: the value in range, whole for
        // integers and references.
        float shown = std::clamp(value, info->minValue, info->maxValue);
        const std::uint32_t kind = info->kind();
        if (kind == AM_ParamKind::kInteger || kind == AM_ParamKind::kReference) shown = roundHalfUp(shown);
        // Bit 63 marks the slot as taken, since 0.0f has all bits clear and would otherwise look
        // like an empty slot. The ticket's low bits lie above the 32 bits of the float. The slot
        // is filled before the push, so a drain that applies the set at once finds it and clears
        // it.
        hostSets[id].store((std::uint64_t{1} << 63) | (ticket & kTicketMask) << 32 |
                               std::bit_cast<std::uint32_t>(shown),
                           std::memory_order_release);
    }
    pushPending(id, value, immediate, ticket);
    noteValueChange(); // the value read back has moved already
}

// Sets go into the ring; when it is full, the newest set of an id goes into that id's own slot, so
// what gets lost is an older value of the same parameter and not the last one. An id outside the
// table has no slot, so its set is dropped and counted when the ring is full.
void AM_ParaMan::pushPending(std::int32_t id, float value, bool immediate, std::uint64_t ticket) {
    if (!overflowSets || id < 0 || id >= count) {
        if (!pending.tryPush({id, value, ticket, immediate}))
            pendingDropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    std::atomic<std::uint64_t>& newest = overflowSets[id];
    // While the id's slot is taken, a newer set replaces it there even if the ring has room again.
    // With ticket 10 in the slot, ticket 11 overwrites it; sent through the ring it would be
    // applied first, as the drain empties the ring before the slots.
    if (newest.load(std::memory_order_acquire) == 0 && pending.tryPush({id, value, ticket, immediate}))
        return;
    // Bit 63 marks the slot as taken, the ticket starts at bit 33, bit 32 holds the immediate flag
    // and the low 32 bits hold the float. drainPending unpacks the same layout, so the two must
    // change together.
    const std::uint64_t packed = (std::uint64_t{1} << 63) | (ticket & kTicketMask) << 33 |
                                 (immediate ? std::uint64_t{1} << 32 : 0) |
                                 std::bit_cast<std::uint32_t>(value);
    newest.store(packed, std::memory_order_release);
    // Raised after the slot is written: a drain that takes down the flag just before this store
    // leaves it up again for the next drain. The other order could leave a filled slot that no
    // flag points to.
    overflowWaiting.store(true, std::memory_order_release);
}

// Answers with the clamped and rounded value of a host set that has not been applied yet. Returns
// false and leaves the argument untouched when nothing waits, which getBinaryParameterState relies
// on.
bool AM_ParaMan::waitingHostValue(std::int32_t id, float& value) const {
    if (!hostSets || id < 0 || id >= count) return false;
    const std::uint64_t packed = hostSets[id].load(std::memory_order_acquire);
    if (packed == 0) return false;
    value = std::bit_cast<float>(static_cast<std::uint32_t>(packed));
    return true;
}

// Empties the read-back slot once the table itself holds the value, or a later one. Until then
// getParameterValue prefers the slot to the table.
void AM_ParaMan::clearHostSet(std::int32_t id, std::uint64_t ticket) {
    if (!hostSets || id < 0 || id >= count) return;
    std::atomic<std::uint64_t>& slot = hostSets[id];
    std::uint64_t packed = slot.load(std::memory_order_acquire);
    // Cleared when the applied set is that one or later (tickets wrap: compared as a distance).
    while (packed != 0) {
        const std::uint32_t waiting = static_cast<std::uint32_t>(packed >> 32) & kTicketMask;
        // The distance from the waiting ticket to the applied one, modulo the mask. Applied 12
        // against waiting 12 gives 0 and clears the slot; applied 11 against waiting 12 wraps to
        // the mask's largest value, in the upper half, and the slot stays.
        if (((ticket - waiting) & kTicketMask) >= (kTicketMask >> 1)) return; // a newer set waits
        // A failed exchange reloads the slot, and the loop then judges the new content by its
        // ticket. A host set that arrives in between is therefore not wiped out with the old one.
        if (slot.compare_exchange_weak(packed, 0, std::memory_order_acq_rel, std::memory_order_acquire))
            return;
    }
}

// Applies the queue without waiting for a chunk. On the audio thread a closed gate or a taken lock
// makes it return with the sets still queued; other threads wait for the table.
void AM_ParaMan::applyWaitingSets() {
    if (!table || !hasWaitingSets()) return;
    if (AM_AudioThread::isCurrent()) {
        if (audioOwned.load(std::memory_order_acquire)) {
            // The owner: inside the state gate, which a load on another thread holds closed.
            if (!stateLoadGate.enterBlock()) return;
            drainPending();
            stateLoadGate.leaveBlock();
            return;
        }
        if (!tableLock.tryLock()) return; // the next chunk applies them
    } else {
        HostTable hold(*this);
        drainPending();
        return;
    }
    drainPending();
    tableLock.unlock();
}

// Needs the table held by the caller. The value is clamped, then either starts or redirects a ramp
// or is stored at once, and last the module and the host are told. A set that starts a ramp tells
// the module the target right away, before the variable has moved.
void AM_ParaMan::setParamLocked(std::int32_t id, float value, bool immediate) {
    if (!table || id < 0 || id >= count) {
        AM_printMessage("Can't set Parmeter with ID %d\n", id);
        return;
    }
    // During a load, and until the next chunk has reset a list marked -1, values are stored at
    // once. A ramp entered into such a list would be dropped by processChunkLocked before it
    // reached its target.
    immediate = immediate || loading != 0 || loadNesting >= 1 || table->activeRampCount == -1;
    ParameterInfo& info = infos[id];
    const std::uint32_t kind = info.kind();
    if (kind == AM_ParamKind::kComplex) return;
    if (kind == AM_ParamKind::kMeter) {
        AM_printMessage("AM_ParaMan::setParam k_meter %d %s\n", id, info.longName);
        return;
    }
    if (kind > AM_ParamKind::kReference) return;
    if (std::isnan(value)) {
        // Neither above nor below the range: it would pass the clamps and reach the module.
        AM_printMessage("ERROR AM_ParaMan::setParam NaN refused for %d %s\n", id, info.longName);
        return;
    }
    if (value > info.maxValue) value = info.maxValue;
    if (value < info.minValue) {
        // A value below the range of the parameter named "Revision" is reported as a preset of
        // another revision. The std::max keeps the cast defined: -2147483520 is the lowest float
        // above the smallest 32-bit integer, and a value such as -1e30 would not fit.
        if (std::strcmp(info.longName, "Revision") == 0)
            AM_printMessage("Preset for rev %d loaded into rev %d, %s",
                            static_cast<int>(std::max(value, -2147483520.0f)),
                            static_cast<int>(info.minValue), info.longName);
        else
            AM_printMessage("value < pinfo.minValue %s %f < %f", info.longName, static_cast<double>(value),
                            static_cast<double>(info.minValue));
        value = info.minValue;
    }
    void* variable = table->valuePointers[id];
    float& stored = table->values[id];
    bool plainStore = true;
    const std::int32_t rampIndex = table->rampSlot[id];
    if ((info.flags & AM_ParamFlag::kSmoothed) && rampIndex >= 0) {
        ParameterRamp& ramp = table->ramps[rampIndex];
        bool running = false;
        // Membership in the active list tells whether a ramp is running, not stepsLeft, because a
        // load can empty the list while a ramp still has steps left.
        for (std::int32_t k = 0; k < table->activeRampCount; ++k)
            if (table->activeRamps[k] == rampIndex) running = true;
        if (!running && ramp.stepsLeft > 0) {
            // A stale ramp (stopped by a state load) is finished at the new value.
            ramp.stepsLeft = 0;
            ramp.step = 0.0f;
            AM_Relaxed::store(ramp.target, value);
            AM_Relaxed::store(stored, value);
        }
        std::int32_t steps = kRampSteps;
        float share = 1.0f / kRampSteps;
        // Storing the value first makes the delta below 0. An immediate set to a new target over a
        // running ramp thus leaves the ramp in the list with one step of 0, and the next chunk
        // retires it at the target.
        if (immediate) {
            steps = 1;
            share = 1.0f;
            AM_Relaxed::store(stored, value);
        }
        const float oldTarget = ramp.target;
        AM_Relaxed::store(ramp.target, value);
        float delta = value - stored;
        // The value is there already and nothing moves it, so a ramp would have no distance to
        // cover. The plain store below still refreshes the variable.
        if (delta == 0.0f && !running) immediate = true;
        if (info.flags & AM_ParamFlag::kWraps) {
            // A wrapping parameter takes the shorter way round. In a range from 0 to 1, going from
            // 0.9 to 0.1 gives a delta of -0.8 and an alternative of 0.2, so the ramp climbs over
            // the top and processChunkLocked folds it back to the bottom.
            const float alternative = delta >= 0.0f ? delta - info.maxValue : delta + info.maxValue;
            if (std::fabs(alternative) < std::fabs(delta)) delta = alternative;
        }
        // Read before the steps are rewritten, since it decides below whether the ramp must be
        // added to the active list or is in it already.
        const std::int32_t hadSteps = ramp.stepsLeft;
        // Setting the same target again leaves a running ramp its remaining steps, so repeated
        // equal sets do not postpone its end. A new target starts a full count from the value
        // reached so far, which avoids a jump.
        if (oldTarget != value) {
            ramp.step = delta * share;
            ramp.stepsLeft = steps;
        }
        if (hadSteps <= 0) {
            if (immediate) {
                ramp.stepsLeft = 0;
                ramp.step = 0.0f;
                AM_Relaxed::store(stored, value);
                if (variable) writeVariable(variable, kind, value);
            } else {
                if (table->activeRampCount < 0) table->activeRampCount = 0;
                table->activeRamps[table->activeRampCount++] = rampIndex;
                // Without the mark processChunk and restsThrough would find nothing to do, and the
                // ramp would not move.
                markChunkWork();
                plainStore = false;
            }
        } else {
            // A running ramp keeps the stored value and the variable to itself, so that a new
            // target does not make them jump ahead. An immediate set writes both below as well.
            plainStore = immediate;
        }
    }
    if (plainStore) {
        // Table and variable get the same whole number, and the module and the comparison further
        // down see it too: 2.5 becomes 3 in all of them.
        const float v =
            (kind == AM_ParamKind::kInteger || kind == AM_ParamKind::kReference) ? roundHalfUp(value) : value;
        AM_Relaxed::store(stored, v);
        value = v;
        if (variable) {
            if (kind == AM_ParamKind::kFloat)
                AM_Relaxed::storeFloat(variable, v);
            else if (kind == AM_ParamKind::kInteger || kind == AM_ParamKind::kReference)
                AM_Relaxed::storeInt(variable, static_cast<std::int32_t>(v));
            // The old source has to lose this selector and the new one gain it, so the usage is
            // recounted from the variables. That works only after the store above. Selectors of
            // inactive modules are not counted, so their changes need no recount.
            if ((info.flags & AM_ParamFlag::kModSource) && moduleActive(moduleOf(id)))
                recomputeModUsage(false);
        }
    }
    AM_AudioObject* module = moduleOf(id);
    // A module without a variable for the parameter learns of the value in no other way; one with
    // a variable is told when it asks for it by flag. The value goes in by reference, and for a
    // reference parameter the module's correction is written back to the table.
    if (module && (!variable || (info.flags & AM_ParamFlag::kNotify))) {
        std::int32_t local = info.parameterIndex;
        float changed = value;
        float extra = 0.0f;
        module->parameterChanged(local, changed, extra);
        if (kind == AM_ParamKind::kReference && changed != value) AM_Relaxed::store(stored, changed);
    }
    if (module && (info.flags & AM_ParamFlag::kAnnounce))
        module->sendToHost(0, AM_ModuleMessage::kAnnounce, module->moduleIndex, module->sharedState);
    noteValueChange(); // after the stores and the module's own changes
}

// Looks for the answer in a fixed order: a waiting host set, the target of a smoothed parameter,
// the variable of a meter or an integer, then the table. A host that has just set a smoothed value
// reads its goal, not a point on the ramp. Unknown indices answer 0.
float AM_ParaMan::getParameterValue(std::int32_t index, bool byPublishedIndex) {
    if (!table) return 0.0f;
    if (byPublishedIndex) {
        if (index < 0 || index >= publishedCount) return 0.0f;
        index = table->publishedList[index];
    }
    if (index < 0 || index >= count) return 0.0f;
    float waiting = 0.0f;
    if (waitingHostValue(index, waiting)) return waiting; // a host's own set reads back before its block
    const ParameterInfo& info = infos[index];
    const void* variable = table->valuePointers[index];
    if ((info.flags & AM_ParamFlag::kSmoothed) && table->rampSlot[index] >= 0)
        return AM_Relaxed::load(table->ramps[table->rampSlot[index]].target);
    if (info.kind() == AM_ParamKind::kMeter)
        return variable ? AM_Relaxed::loadFloat(variable) : AM_Relaxed::load(table->values[index]);
    if (info.kind() == AM_ParamKind::kInteger && variable)
        return static_cast<float>(AM_Relaxed::loadInt(variable));
    // The table and not the variable, because the variable of a float may carry the offsets of
    // meta controls, which are not part of the parameter's own value.
    return AM_Relaxed::load(table->values[index]);
}

void* AM_ParaMan::getValuePointer(std::int32_t id) {
    return table && id >= 0 && id < count ? table->valuePointers[id] : nullptr;
}

// Chunks write through these pointers, so the table is held for the exchange; after the return no
// chunk writes to the old variable through this entry. It waits for the lock and so is not for the
// audio thread.
void AM_ParaMan::setValuePointer(std::int32_t id, void* pointer) {
    if (!table || id < 0 || id >= count) return;
    HostTable hold(*this);
    table->valuePointers[id] = pointer;
    noteValueChange();
}

// ---------------------------------------------------------------- processChunk

AM_ProcessRoutine AM_ParaMan::getProcessRoutine(AM_ProcessContext&) {
    return &AM_ParaMan::processRoutine;
}

// The static entry the run list calls. It finds the manager through the record, and a record
// without a module does nothing.
void AM_ParaMan::processRoutine(std::int32_t&, std::int32_t&, AM_RunRecord& record, AM_ProcessContext&) {
    if (record.module) static_cast<AM_ParaMan*>(record.module)->processChunk();
}

// Lets a block skip the manager while processChunk would return at once anyway. The conditions
// mirror the early exit there, and a new kind of chunk work has to be known to both.
bool AM_ParaMan::restsThrough(const AM_RunRecord& record, const AM_RestRun&, const AM_ProcessContext&) {
    // A set from another thread meanwhile waits for the next block's first chunk.
    return record.routine == &AM_ParaMan::processRoutine &&
           (!table || (!hasWaitingSets() && !chunkWork.load(std::memory_order_acquire)));
}

void AM_ParaMan::processChunk() {
    if (!table) return;
    // Nothing waits, no ramp runs, no meta control: the chunk leaves the table alone.
    if (!hasWaitingSets() && !chunkWork.load(std::memory_order_acquire)) return;
    // Waiting sets are applied before the ramps advance, so a ramp started by one of them takes
    // its first step in this same chunk.
    const auto work = [this] {
        drainPending();
        processChunkLocked();
        // Cleared only by the table's holder, as every setter marks it there.
        if (table->activeRampCount == 0 && !table->refreshLearnable && metaCount == 0)
            chunkWork.store(false, std::memory_order_release);
    };
    if (!AM_AudioThread::isCurrent()) {
        HostTable hold(*this);
        work();
        return;
    }
    if (audioOwned.load(std::memory_order_acquire)) {
        // The owner takes no lock; a load on another thread holds the gate and does this itself.
        if (!stateLoadGate.enterBlock()) return;
        work();
        stateLoadGate.leaveBlock();
        return;
    }
    // The table is busy on another thread: ramps and waiting sets wait for the next chunk.
    if (!tableLock.tryLock()) return;
    work();
    tableLock.unlock();
}

void AM_ParaMan::drainPending() {
    // In the order they were made, so the last set of an id wins: the newest-value slots after the
    // ring. A set that enters the ring while this drain is past it can be older than its id's slot
    // applied below: applyPending drops it by its ticket.
    PendingSet set;
    while (pending.tryPop(set))
        applyPending(set);
    // The flag comes down before the slots are scanned, so a set stored during the scan raises it
    // again for the next drain. The scan covers the whole table, which is why it depends on the
    // flag.
    if (!overflowSets || !overflowWaiting.exchange(false, std::memory_order_acq_rel)) return;
    for (std::int32_t id = 0; id < count; ++id) {
        // Taking the content and emptying the slot is one atomic step; a set written at the same
        // moment is either taken here or stays for the next drain.
        const std::uint64_t packed = overflowSets[id].exchange(0, std::memory_order_acq_rel);
        if (packed == 0) continue;
        PendingSet newest;
        newest.id = id;
        newest.value = std::bit_cast<float>(static_cast<std::uint32_t>(packed));
        newest.immediate = (packed >> 32 & 1) != 0;
        // The slot keeps the ticket's low bits; the set was made shortly before now.
        const std::uint64_t now = tickets.load(std::memory_order_relaxed);
        // Rebuilds the full ticket from its low bits by stepping back from the current count. If
        // the mask were 8 bits wide, a count of 0x205 and stored bits of 0xFE would be 7 apart,
        // giving ticket 0x1FE.
        newest.ticket = now - ((now - ((packed >> 33) & kTicketMask)) & kTicketMask);
        applyPending(newest);
    }
}

// Applies one queue entry with the table held. A set older than the last one applied to its id is
// dropped, so a late ring entry cannot undo the newer value from a slot. Lock commands carry no
// such test and act in ring order.
void AM_ParaMan::applyPending(const PendingSet& set) {
    if (set.command == PendingSet::kSet) {
        if (appliedTickets && set.id >= 0 && set.id < count) {
            std::uint64_t& applied = appliedTickets[set.id];
            if (set.ticket < applied) return; // a later set of the id is applied already
            applied = set.ticket;
        }
        setParamLocked(set.id, set.value, set.immediate);
        clearHostSet(set.id, set.ticket);
    } else {
        setLockFlag(set.id, set.command == PendingSet::kLock);
    }
}

// One chunk of table work, with the table held: ramps advance and their variables are written,
// then meta offsets go on top, then the sums are clamped. The order matters, as a ramp written
// after the offsets would erase them.
void AM_ParaMan::processChunkLocked() {
    ParameterTable& t = *table;
    // Targets that lost their meta control get their plain value back before the offsets of this
    // chunk are added.
    if (t.refreshLearnable) {
        t.refreshLearnable = 0;
        updateMetaParameters();
    }
    std::int32_t handled = 0;
    // A state load left the list at -1 and its values are stored already, so this chunk starts an
    // empty list and steps nothing.
    if (t.activeRampCount == -1) {
        t.activeRampCount = 0;
    } else {
        std::int32_t i = 0;
        while (i < t.activeRampCount) {
            ParameterRamp& ramp = t.ramps[t.activeRamps[i]];
            const std::int32_t id = ramp.id;
            // The last step stores the target itself instead of adding once more, so rounding
            // errors of the steps do not remain.
            if (--ramp.stepsLeft <= 0) {
                ramp.stepsLeft = -1;
                AM_Relaxed::store(t.values[id], ramp.target);
                --t.activeRampCount;
                // The last entry moves into the gap and i stays, so the moved ramp is handled
                // next. Removing the first of 3, 5, 8 leaves 8, 5, and 8 gets its step in this
                // chunk.
                t.activeRamps[i] = t.activeRamps[t.activeRampCount];
            } else {
                float v = t.values[id] + ramp.step;
                const ParameterInfo& info = t.infos[id];
                // Carries a wrapping value round the end of its range: from 0 to 1, 0.95 plus a
                // step of 0.1 becomes 0.05. This is the other half of the shorter way chosen in
                // setParamLocked.
                if (info.flags & AM_ParamFlag::kWraps) {
                    if (v < info.minValue)
                        v += info.maxValue - info.minValue;
                    else if (v > info.maxValue)
                        v -= info.maxValue - info.minValue;
                }
                AM_Relaxed::store(t.values[id], v);
                ++i;
            }
            t.changedList[handled] = id;
            // Also removes what an earlier chunk left in the mark, so the meta loop below does not
            // take this id for one that has its offset already.
            t.changeMarks[id] = handled;
            ++handled;
        }
    }
    for (std::int32_t k = handled - 1; k >= 0; --k) {
        const std::int32_t id = t.changedList[k];
        if (void* variable = t.valuePointers[id]) writeVariable(variable, t.infos[id].kind(), t.values[id]);
    }

    std::int32_t touched = 0;
    const std::int32_t e = t.targetsPerMeta;
    for (std::int32_t m = 0; m < t.metaCount; ++m) {
        const float f = t.values[t.metaControls[m]];
        for (std::int32_t j = 0; j < e; ++j) {
            MetaTargetSlot& slot = t.metaTargets[m * e + j];
            const std::int32_t target = slot.targetId;
            if (target < 0 || target >= count) continue;
            if (touched < ParameterTable::kTouchedMax) t.touchedTargets[touched++] = target;
            // The meta value is a percentage, with separate amounts for its two directions. At 40
            // and an up amount of 50 the offset is 20; at -50 and a down amount of -30 it is -15,
            // so a negative down amount lowers the target.
            const float offset = f > 0.0f ? f * slot.up * 0.01f : f * slot.down * -0.01f;
            slot.offset = offset;
            void* variable = t.valuePointers[target];
            if (!variable) continue;
            // The first control on a target starts from the table value, further ones add to that
            // sum. A value of 0.2 with offsets 0.1 and 0.3 gives 0.3, then 0.6. Starting from the
            // table keeps the offsets of earlier chunks from piling up.
            if (t.changeMarks[target] == -3) {
                AM_Relaxed::storeFloat(variable, AM_Relaxed::loadFloat(variable) + offset);
            } else {
                AM_Relaxed::storeFloat(variable, t.values[target] + offset);
                t.changeMarks[target] = -3;
            }
        }
    }
    for (std::int32_t k = 0; k < touched; ++k) {
        const std::int32_t id = t.touchedTargets[k];
        // A target reached by several controls is listed once for each, but clamped once. The -1
        // also ends the -3 state, so the next chunk starts from the table value again.
        if (t.changeMarks[id] == -1) continue;
        t.changeMarks[id] = -1;
        if (void* variable = t.valuePointers[id]) {
            const float x = AM_Relaxed::loadFloat(variable);
            const float lo = t.infos[id].minValue, hi = t.infos[id].maxValue;
            // Clamps without a branch. For a range of 0 to 1, 1.4 gives (1.4 + 1 + 0 - 0.4) / 2 =
            // 1, while 0.3 gives (0.3 + 1 + 0 - 0.7) / 2 = 0.3 and passes unchanged.
            AM_Relaxed::storeFloat(variable, (std::fabs(x - lo) + hi + lo - std::fabs(x - hi)) * 0.5f);
        }
    }
}

// ---------------------------------------------------------------- meta controls

void AM_ParaMan::setMetaTarget(std::int32_t meta, std::int32_t slotIndex, std::int32_t g) {
    // Binds a slot of a meta control to parameter g. A g of -2 keeps the target and just refreshes
    // the offset, and any other value outside the table clears the slot.
    if (!table || meta < 0 || meta >= metaCount || slotIndex < 0 || slotIndex >= targetsPerMeta) return;
    // The owner's own apply (a meta slot's value told on the audio thread) has the table already.
    std::optional<HostTable> hold;
    // The optional keeps a HostTable to the end of the function when one is needed. The audio
    // thread as owner must not build one, because it would wait for the lock.
    if (!AM_AudioThread::isCurrent() || !audioOwned.load(std::memory_order_acquire)) hold.emplace(*this);
    const std::int32_t metaId = table->metaControls[meta];
    const float a = getParameterValue(metaId, false);
    const std::int32_t s = meta * targetsPerMeta + slotIndex;
    MetaTargetSlot& slot = table->metaTargets[s];
    const std::int32_t old = slot.targetId;
    if (g != -2) {
        if (g < 0 || g >= count) g = -1;
        if (g >= 0) {
            setParam(g, getParameterValue(g, false), 0.0f, false);
            const float range = infos[g].maxValue - infos[g].minValue;
            // Each slot owns three consecutive parameters behind the meta controls themselves,
            // with the down amount right after the up amount. With 4 targets per meta, slot 2 of
            // meta 1 has s = 6, so its group starts 18 places after the first.
            const std::int32_t upId = parameterOffset + metaCount + 3 * s + AM_Core::kMetaUp;
            for (std::int32_t id : {upId, upId + 1}) {
                if (ParameterInfo* info = getInfoForEdit(id)) {
                    // The amounts are in units of the target, so their limits follow its range: a
                    // target from 20 to 120 allows -100 to 100. Amounts kept from a wider target
                    // are cut to fit below.
                    info->minValue = -range;
                    info->maxValue = range;
                }
            }
            slot.up = std::clamp(slot.up, -range, range);
            slot.down = std::clamp(slot.down, -range, range);
        }
        if (old != g) {
            if (old >= 0) {
                // Setting the old target to its own value writes it to the variable without the
                // offset. The learnable refresh in the next chunk then corrects variables that
                // still differ from the table.
                setParam(old, getParameterValue(old, false), 0.0f, false);
                table->refreshLearnable = 1;
                markChunkWork();
            }
            slot.targetId = g;
        }
    }
    slot.offset = a > 0.0f ? a * 0.01f * slot.up : a * -0.01f * slot.down;
    setParam(metaId, a, 0.0f, false);
}

// Points into the live table and takes no lock, so it gives no protection against a chunk that
// works on the same slot. Indices out of range give nullptr.
MetaTargetSlot* AM_ParaMan::getMetaTarget(std::int32_t meta, std::int32_t slot) {
    if (!table || meta < 0 || meta >= metaCount || slot < 0 || slot >= targetsPerMeta) return nullptr;
    return &table->metaTargets[meta * targetsPerMeta + slot];
}

// Each slot is cleared by a call that takes the table for itself, so off the audio thread a chunk
// may run between two of them and see some slots cleared and others not.
void AM_ParaMan::clearMetaTargets() {
    for (std::int32_t m = 0; m < metaCount; ++m)
        for (std::int32_t s = 0; s < targetsPerMeta; ++s)
            setMetaTarget(m, s, -1);
}

// A variable that differs from its table value still holds a meta offset or an outside write, and
// gets the table value back. Needs the table held; processChunkLocked calls it before adding new
// offsets.
void AM_ParaMan::updateMetaParameters() {
    if (!table) return;
    for (std::int32_t k = 0; k < table->learnableCount; ++k) {
        const std::int32_t id = table->learnable[k];
        void* variable = table->valuePointers[id];
        if (!variable) {
            AM_printMessage("ALERT! Metaparam has nullptr %d: %s", id, infos[id].longName);
            continue;
        }
        const float current = AM_Relaxed::loadFloat(variable);
        if (current != table->values[id]) {
            AM_printMessage("Updating %s %f -> %f", infos[id].longName, static_cast<double>(current),
                            static_cast<double>(table->values[id]));
            AM_Relaxed::storeFloat(variable, table->values[id]);
        }
    }
}

// ---------------------------------------------------------------- modulation usage

namespace {

// The usage words are read by the audio thread while another thread sets parameters: each word
// is read and written whole (relaxed), and a rebuild stores its result at once.
constexpr std::uint32_t kUsageWordBase = 0x3f800000u;

// Spreads sources 1 to 46 over two words of 23 bits, the size of a float's fraction: source 23 is
// bit 22 of the first word, source 24 is bit 0 of the second. Source 0 and numbers above 46 have
// no bit.
bool usageBitPlace(std::int32_t source, int& word, int& bit) {
    if (source < 1 || source > 46) return false;
    word = source <= 23 ? 0 : 1;
    bit = source <= 23 ? source - 1 : source - 24;
    return true;
}

// The flags sit in the fraction of a float whose exponent is that of 1.0, so each word read as a
// float is a normal number from 1 up to below 2. Source 3 alone gives 0x3f800004.
void markUsageBit(std::uint32_t (&words)[2], std::int32_t source, bool on) {
    int word = 0, bit = 0;
    if (!usageBitPlace(source, word, bit)) return;
    std::uint32_t raw = words[word];
    raw = on ? (raw | 1u << bit) : (raw & ~(1u << bit));
    words[word] = kUsageWordBase | (raw & 0x7fffffu);
}

void loadUsageWords(const AM_ProcessContext& context, std::uint32_t (&words)[2]) {
    for (int w = 0; w < 2; ++w)
        words[w] = std::bit_cast<std::uint32_t>(AM_Relaxed::load(context.modUsageWords[w]));
}

void storeUsageWords(AM_ProcessContext& context, const std::uint32_t (&words)[2]) {
    for (int w = 0; w < 2; ++w)
        AM_Relaxed::store(context.modUsageWords[w], std::bit_cast<float>(words[w]));
}

void writeUsageBit(AM_ProcessContext* context, std::int32_t source, bool on) {
    if (!context) return;
    std::uint32_t words[2];
    loadUsageWords(*context, words);
    markUsageBit(words, source, on);
    storeUsageWords(*context, words);
}

} // namespace

// Marks a source as permanently used. The count 255 is not an amount: countModUsage leaves it as
// it is and a rebuild keeps its bit. Sources 47 to 64 are counted but have no bit.
void AM_ParaMan::setModUsageBit(std::int32_t source) {
    if (source < 1 || source > 64) return;
    usage[source] = 255;
    writeUsageBit(context, source, true);
}

// Turns the selection counts into flags for the context. These words are plain integers, so the
// float exponent that markUsageBit adds is masked off again.
void AM_ParaMan::storeSelectedWords() {
    if (!context) return;
    std::uint32_t words[2] = {0, 0};
    for (std::int32_t n = 1; n <= 46; ++n)
        if (selections[n] > 0) markUsageBit(words, n, true);
    for (int w = 0; w < 2; ++w)
        std::atomic_ref<std::uint32_t>(context->modSelectedWords[w])
            .store(words[w] & 0x7fffffu, std::memory_order_relaxed);
}

// Adjusts two counts when a selector gains or loses a source. The selection count follows each
// call; the usage count drives the bit, which goes on with the first user and off with the last.
// After two adds and one removal the count is 1 and the bit stays on.
void AM_ParaMan::countModUsage(std::int32_t source, bool add) {
    if (source < 1 || source > 64) return;
    std::int32_t& selected = selections[source];
    if (add && selected < 254)
        ++selected;
    else if (!add && selected > 0)
        --selected;
    storeSelectedWords();
    std::int32_t& counter = usage[source];
    if (counter == 255) {
        writeUsageBit(context, source, true);
        return;
    }
    if (add) {
        if (counter == 0) writeUsageBit(context, source, true);
        // Counting stops at 254, because one more would turn an ordinary count into the permanent
        // mark 255.
        if (counter < 254) ++counter;
    } else if (counter <= 1) {
        counter = 0;
        writeUsageBit(context, source, false);
    } else {
        --counter;
    }
}

void AM_ParaMan::recomputeModUsage(bool resetUnused) {
    rebuildModUsage(resetUnused, false);
}

// Recounts from the selectors' variables. With resetUnused, selectors of inactive modules go back
// to their default; with selectionsOnly, the usage counts and their words stay as they are and
// just the selections are counted anew.
void AM_ParaMan::rebuildModUsage(bool resetUnused, bool selectionsOnly) {
    // Built aside and stored whole: the audio thread never sees the words half rebuilt.
    std::uint32_t words[2] = {kUsageWordBase, kUsageWordBase};
    // A selector whose module reports its reads itself (AM_SourceReader) is no selection.
    const auto countUsed = [&](std::int32_t source, bool reported) {
        if (source < 1 || source > 64) return;
        if (!reported && selections[source] < 254) ++selections[source];
        if (selectionsOnly) return;
        // The bit is set with the first use, when the count is still 0, and for permanent sources
        // on each use. Later users raise just the count.
        std::int32_t& counter = usage[source];
        if (counter == 255 || counter == 0) markUsageBit(words, source, true);
        if (counter != 255 && counter < 254) ++counter;
    };
    for (std::int32_t n = 1; n <= 64; ++n) {
        selections[n] = 0;
        if (selectionsOnly) continue;
        if (usage[n] == 255)
            markUsageBit(words, n, true);
        else
            usage[n] = 0;
    }
    if (table && count > 0) {
        const std::int32_t start = std::clamp(fixedId(0), 0, count - 1);
        // Parameters of one module lie side by side, so its activity and its reader interface are
        // looked up once per run of equal module indices and not for each parameter.
        std::int32_t runModule = -0x7fffffff;
        bool runActive = true;
        const AM_SourceReader* runReader = nullptr;
        for (std::int32_t k = 0; k < count; ++k) {
            // Walks down from the start id and wraps below 0: with 10 parameters and start 2, k =
            // 3 gives -1, which becomes 9. The added count is needed because % keeps the sign of a
            // negative number.
            const std::int32_t id = ((start - k) % count + count) % count;
            const ParameterInfo& info = infos[id];
            if (!(info.flags & AM_ParamFlag::kModSource)) continue;
            if (info.moduleIndex != runModule) {
                runModule = info.moduleIndex;
                runActive = moduleActive(moduleOf(id));
                runReader = dynamic_cast<const AM_SourceReader*>(moduleOf(id));
            }
            void* variable = table->valuePointers[id];
            if (!variable) continue;
            const std::int32_t source = AM_Relaxed::loadInt(variable);
            if (source == 0) continue;
            if (runActive) {
                std::int32_t number = source;
                // The selector holds a position in the list of selectable sources and not a source
                // number, so it is translated first. A position outside the list becomes 0, which
                // is not counted.
                if (info.flags & AM_ParamFlag::kRangeSelectable)
                    number = source >= 0 && source < selectableCount ? selectableSources[source] : 0;
                countUsed(number, runReader && runReader->reportsReadsOf(info.parameterIndex));
            } else if (resetUnused) {
                // Written straight to table and variable, past setParam, so the module is not told
                // and no further recount starts from inside this one.
                AM_Relaxed::store(table->values[id], info.defaultValue);
                AM_Relaxed::storeInt(variable, static_cast<std::int32_t>(info.defaultValue));
                noteValueChange();
            }
        }
    }
    if (context && !selectionsOnly) storeUsageWords(*context, words);
    storeSelectedWords();
}

// ---------------------------------------------------------------- complex values

const void* AM_ParaMan::readComplex(std::int32_t id, std::int32_t& size) {
    size = 0;
    AM_AudioObject* module = moduleOf(id);
    if (!module) return nullptr;
    const std::int32_t local = infos[id].parameterIndex;
    if (void* variable = module->getParameterPointer(local)) {
        size = static_cast<std::int32_t>(infos[id].maxValue);
        return variable;
    }
    return module->getParameterData(local, &size);
}

void AM_ParaMan::setParameterValueComplex(std::int32_t id, const void* data, std::int32_t length) {
    if (!data) {
        AM_printMessage("AM_ParaMan::setParameterValueComplex with NULL data");
        return;
    }
    const ParameterInfo* info = getInfo(id);
    if (!info) {
        AM_printMessage("WTF? AM_ParaMan::setParameterValueComplex Param %d is NULL", id);
        return;
    }
    if (info->kind() != AM_ParamKind::kComplex) return;
    if (length <= 0) {
        // Nothing to copy: a length of 0 never stands for the whole capacity of a shorter source.
        AM_printMessage("AM_ParaMan::setParameterValueComplex: no data for %s (%d bytes)", info->longName,
                        length);
        return;
    }
    const std::int32_t capacity = static_cast<std::int32_t>(info->maxValue);
    const bool text = AM_ParamKind::isText(info->type);
    AM_AudioObject* module = moduleOf(id);
    if (length > capacity && !text) {
        AM_printMessage("ALERT! PARAMAN COMPLEX PARAM TOO BIG (%d - %d) - %s %s", length, capacity,
                        module ? module->getName() : "", info->longName);
        return;
    }
    // A binary block above the capacity was refused above, while a text may come in a larger
    // buffer as long as its end falls within the capacity. With a capacity of 32 and a length of
    // 64, a text of 10 characters is taken and one of 40 is refused.
    const std::int32_t n = length < capacity ? length : capacity;
    if (n <= 0) return;
    if (text && strnlen(static_cast<const char*>(data), static_cast<std::size_t>(n)) >
                    static_cast<std::size_t>(n - 1)) {
        // No terminator inside n bytes: refused, never measured past them.
        AM_printMessage("ALERT! AM_AudioMan::setParameterValueComplex text too long for %s (%d)",
                        info->longName, n);
        return;
    }
    if (!module) return;
    TableGuard guard(tableLock);
    std::int32_t local = info->parameterIndex;
    void* variable = module->getParameterPointer(local);
    // Just n bytes are replaced; after a shorter block the rest of the variable keeps its earlier
    // content.
    if (variable) std::memcpy(variable, data, static_cast<std::size_t>(n));
    if (!variable || (info->flags & AM_ParamFlag::kNotify)) module->setParameterComplex(local, data, n);
    if (info->flags & AM_ParamFlag::kNotify) {
        float value = 0.0f, extra = 0.0f;
        module->parameterChanged(local, value, extra);
    }
    noteValueChange(); // a module told of a block may move values of its own
}

// Appends a chunk for each complex parameter marked as changed and takes the mark off, so the next
// call does not repeat it. With a module selected, the others are passed over and keep their marks
// for a later call.
void AM_ParaMan::collectChangedComplex(std::vector<std::uint8_t>& out) {
    for (std::int32_t id = 0; id < count; ++id) {
        ParameterInfo& info = infos[id];
        if (info.kind() != AM_ParamKind::kComplex || !(info.flags & AM_ParamFlag::kPresetBinaryMark))
            continue;
        if (info.flags & (AM_ParamFlag::kHidden | AM_ParamFlag::kDisplayOnly)) continue;
        if (selectedModule > 0 && info.moduleIndex != selectedModule) continue;
        info.flags &= ~AM_ParamFlag::kPresetBinaryMark;
        std::int32_t size = 0;
        const void* data = readComplex(id, size);
        if (!data) {
            AM_printMessage("dataPtr == NULL");
            continue;
        }
        AM_BinaryState::ChunkHeader header;
        header.size = static_cast<std::int32_t>(info.maxValue);
        std::memcpy(&header.minimumRaw, &info.minValue, 4);
        std::memcpy(&header.defaultRaw, &info.defaultValue, 4);
        // The payload has the full capacity whatever the module delivers: 10 bytes for a capacity
        // of 16 are followed by 6 zeros, and a longer answer is cut.
        std::vector<std::uint8_t> payload(static_cast<std::size_t>(std::max(header.size, 0)), 0);
        std::memcpy(payload.data(), data, static_cast<std::size_t>(std::clamp(size, 0, header.size)));
        AM_BinaryState::appendChunk(out, header, payload.data());
    }
}

// ---------------------------------------------------------------- locks and programs

void AM_ParaMan::lockParameter(const char* command, const char* argument) {
    if (!command || !argument) return;
    const bool lock = std::strcmp(command, "lock Parameter") == 0;
    if (!lock && std::strcmp(command, "unlock Parameter") != 0) return;
    char* end = nullptr;
    const long id = std::strtol(argument, &end, 10);
    if (end == argument || id < 0 || id >= count) return;
    if (handsToAudio()) {
        // The flags are the audio thread's while it owns the table: it sets them in turn.
        PendingSet set;
        set.id = static_cast<std::int32_t>(id);
        set.ticket = nextTicket();
        set.command = lock ? PendingSet::kLock : PendingSet::kUnlock;
        // Through the same ring as the sets, so the flag changes in its place among them. With the
        // ring full a host thread goes on to take the table itself, which the audio thread may not
        // wait for, so there the command is dropped.
        if (pending.tryPush(set)) return;
        if (AM_AudioThread::isCurrent()) {
            AM_printMessage("ALERT! %s %d dropped: the parameter ring is full", command,
                            static_cast<int>(id));
            return;
        }
    }
    HostTable hold(*this);
    setLockFlag(static_cast<std::int32_t>(id), lock);
}

// Needs the table held. The flag does not stop setParamLocked; it makes setBinaryParameterState
// keep the parameter's present value.
void AM_ParaMan::setLockFlag(std::int32_t id, bool lock) {
    if (id < 0 || id >= count) return;
    ParameterInfo& info = infos[id];
    if (lock) {
        info.flags |= AM_ParamFlag::kLocked;
        AM_printMessage("locked %s", info.longName);
    } else {
        info.flags &= ~AM_ParamFlag::kLocked;
        AM_printMessage("unlocked %s", info.longName);
    }
}

void AM_ParaMan::setProgram(std::int32_t newProgram, bool silently) {
    // Sent before the number is stored, so a receiver that reads the program during the message
    // still finds the old one. Setting the same number again sends nothing.
    if (!silently && newProgram != program) sendToHost(0, 98, newProgram, nullptr);
    program = newProgram;
}

// ---------------------------------------------------------------- binary state

void AM_ParaMan::reserveBinaryState(std::int32_t capacity) {
    if (capacity > static_cast<std::int32_t>(stateBuffer.size()))
        stateBuffer.assign(static_cast<std::size_t>(capacity), 0);
}

// Writes the program and the values of active modules as records into a buffer the manager owns.
// The next call overwrites it, so the caller has to copy what it wants to keep.
const std::uint8_t* AM_ParaMan::getBinaryParameterState(std::int32_t& size) {
    size = 0;
    if (!table) return nullptr;
    if (stateBuffer.size() <= 12) {
        // An upper estimate: 8 bytes per value, 4 of them the record's header, and the capacity
        // plus 4 more for a complex one, so a block of 100 bytes counts 112. The 32 cover the
        // program record, the rounding and the 16 bytes added at the end.
        std::int64_t need = 32;
        for (std::int32_t i = 0; i < count; ++i)
            need += 8 + (infos[i].kind() == AM_ParamKind::kComplex
                             ? static_cast<std::int64_t>(infos[i].maxValue) + 4
                             : 0);
        reserveBinaryState(static_cast<std::int32_t>(std::min<std::int64_t>(need, 0x7fffffff)));
    }
    TableGuard guard(tableLock);
    std::uint8_t* buffer = stateBuffer.data();
    const std::size_t capacity = stateBuffer.size();
    std::size_t position = 0;
    std::memset(buffer, 0, capacity);
    if (capacity > 12)
        AM_BinaryState::appendRecord(buffer, capacity, position, AM_BinaryState::kProgramId, &program, 4);
    std::int32_t runModule = -0x7fffffff;
    bool runActive = true;
    for (std::int32_t id = 0; id < count && id < AM_BinaryState::kReservedFirst; ++id) {
        const ParameterInfo& info = infos[id];
        const std::uint32_t kind = info.kind();
        if (kind == AM_ParamKind::kMeter || kind > AM_ParamKind::kReference) continue;
        if (info.flags & (AM_ParamFlag::kHidden | AM_ParamFlag::kDisplayOnly | AM_ParamFlag::kNotStored))
            continue;
        if (info.moduleIndex != runModule) {
            runModule = info.moduleIndex;
            AM_AudioObject* module = moduleOf(id);
            // A parameter without a module counts as active and is stored; those of an inactive
            // module are left out of the state.
            runActive = !module || module->isActiveNow();
        }
        if (!runActive) continue;
        if (kind == AM_ParamKind::kComplex) {
            const std::int32_t cap = static_cast<std::int32_t>(info.maxValue);
            // The record's size field has 16 bits, so a larger block cannot be described and is
            // left out.
            if (cap <= 0 || cap > 0xFFFF) continue;
            std::int32_t available = 0;
            const void* data = readComplex(id, available);
            const std::size_t at = position;
            // The record is reserved at full capacity without data, and the payload is copied in
            // behind its 4 header bytes. When the module has less, the zeros from the memset
            // remain. A record that does not fit is passed over.
            if (!AM_BinaryState::appendRecord(buffer, capacity, position, static_cast<std::uint16_t>(id),
                                              nullptr, static_cast<std::uint16_t>(cap)))
                continue;
            if (data)
                std::memcpy(buffer + at + 4, data, static_cast<std::size_t>(std::clamp(available, 0, cap)));
        } else {
            float value = kind == AM_ParamKind::kInteger ? table->values[id] : getParameterValue(id, false);
            waitingHostValue(id, value); // a host's set still waiting for its block is its value
            AM_BinaryState::appendRecord(buffer, capacity, position, static_cast<std::uint16_t>(id), &value,
                                         4);
        }
    }
    // Rounds up to a multiple of 4 and adds 16 zero bytes behind the records: a position of 21
    // becomes 24 and 40 is reported, but not more than the buffer holds.
    const std::size_t reported = ((position + 3) & ~static_cast<std::size_t>(3)) + 16;
    size = static_cast<std::int32_t>(std::min(reported, capacity));
    return buffer;
}

// Works in two passes. The first checks the records and returns before anything has changed, so a
// refused state leaves the values as they were; the second applies them with the gate closed and
// the lock held.
bool AM_ParaMan::setBinaryParameterState(const void* data, std::int32_t length) {
    std::vector<AM_BinaryState::Record> records;
    if (length < 0 || !AM_BinaryState::readRecords(static_cast<const std::uint8_t*>(data),
                                                   static_cast<std::size_t>(std::max(length, 0)), records)) {
        AM_printMessage("ERROR corrupt binary parameter state refused, values kept");
        return false;
    }
    for (const AM_BinaryState::Record& r : records) {
        bool bad = false;
        // Records with unknown or reserved ids pass this check and are skipped on applying, so a
        // state with more parameters than this table still loads.
        if (r.id == AM_BinaryState::kProgramId)
            bad = r.size != 4;
        else if (r.id < AM_BinaryState::kReservedFirst && r.id < count && isNumeric(infos[r.id].kind())) {
            float v;
            std::memcpy(&v, r.payload, 4);
            bad = r.size != 4 || !std::isfinite(v);
        }
        if (bad) {
            AM_printMessage(
                "ERROR corrupt binary parameter state refused, values kept (record %d of %d bytes)",
                static_cast<int>(r.id), static_cast<int>(r.size));
            return false;
        }
    }
    if (!table) return false;
    // The gate before the lock, in the same order as HostTable; two threads taking them in
    // opposite order could wait for each other.
    AM_StateLoadGate::Scope gate(stateLoadGate);
    TableGuard guard(tableLock);
    drainPending(); // the audio thread's waiting sets come before the state
    sendToHost(0, 89, 0, nullptr);
    // Kept and put back rather than cleared, so a load inside an outer one does not end the outer
    // one's loading state. While it is set, setParamLocked stores values without ramps.
    const std::uint8_t savedLoading = loading;
    loading = 1;
    // With no steps left and an empty list, setParamLocked takes these ramps for finished and
    // writes the loaded value directly.
    for (std::int32_t k = 0; k < table->activeRampCount; ++k)
        table->ramps[table->activeRamps[k]].stepsLeft = 0;
    table->activeRampCount = 0;
    for (const AM_BinaryState::Record& r : records) {
        if (r.id == AM_BinaryState::kProgramId) {
            std::int32_t p;
            std::memcpy(&p, r.payload, 4);
            setProgram(p, false);
            continue;
        }
        if (r.id >= AM_BinaryState::kReservedFirst || r.id >= count) continue;
        const ParameterInfo& info = infos[r.id];
        const std::uint32_t kind = info.kind();
        // Locked parameters keep their value through the load. Meters are written by the engine,
        // so a stored one has nothing to restore.
        if ((info.flags & AM_ParamFlag::kLocked) || kind == AM_ParamKind::kMeter ||
            kind > AM_ParamKind::kReference)
            continue;
        if (kind == AM_ParamKind::kComplex) {
            setParameterValueComplex(r.id, r.payload, r.size);
        } else {
            float v;
            std::memcpy(&v, r.payload, 4);
            setParameterValue(r.id, v, context ? context->sampleRate : 0.0f, true);
        }
    }
    // Tells the next chunk to start from an empty list, and until then makes further sets
    // immediate. The mark that follows ensures that this chunk really does its work.
    table->activeRampCount = -1;
    markChunkWork();
    loading = savedLoading;
    // Sent when the values are in place and the loading state is restored. The 0 sent at the start
    // and the revision sent here let receivers tell the two ends of the load apart.
    sendToHost(0, 89, AM_Core::kRevision, nullptr);
    return true;
}
