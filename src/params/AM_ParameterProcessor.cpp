// The parameter processor base: slots bound to target parameters, their per-chunk entries with
// the target modules, and the apply and restore of one slot's modulation.
#include "params/AM_VoiceServices.h"

#include "foundation/AM_Log.h"
#include "params/AM_AudioObjectOwner.h"
#include "params/AM_ProcessContext.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// The processor's shared data copied for one evaluation; processors keep theirs small.
constexpr std::int32_t kPpLocalBytes = 256;
} // namespace

// A record's processor and slot index are fixed here for the object's lifetime, which lets
// applyForVoice get from a bare input record back to the slot that owns it.
AM_ParameterProcessor::AM_ParameterProcessor(AM_AudioObjectOwner* owner_, const char* instanceName,
                                             AM_ParameterProcessor* previous)
    : AM_AudioObject(owner_, instanceName), predecessor(previous) {
    // A predecessor that already has a successor keeps it; reset() then finds the chain's end and
    // appends this processor there.
    if (previous != nullptr && previous->successor == nullptr) previous->successor = this;
    for (std::int32_t i = 0; i < kSlots; ++i) {
        slots[i].entry.processor = this;
        slots[i].entry.slot = i;
    }
}

void AM_ParameterProcessor::reset() {
    if (successor == nullptr && predecessor != nullptr) {
        // Moves predecessor forward to the current tail. With A already followed by B, a processor
        // built on A ends up behind B. If the predecessor already links here, the walk stops at
        // this and changes nothing.
        for (AM_ParameterProcessor* p = predecessor; p != nullptr && p != this; p = p->successor) {
            predecessor = p;
            if (p->successor == nullptr) {
                p->successor = this;
                return;
            }
        }
    }
    if (!registered) {
        sendToHost(0, AM_VoiceMessage::kProcessorConnected, 0, nullptr);
        registered = true;
    }
}

// Only the shared word changes here. The slot is rebound when registerForChunk next finds that the
// word differs from the entry's target id.
void AM_ParameterProcessor::writeSlotTarget(std::int32_t slot, std::int32_t id) {
    auto* words = static_cast<std::int32_t*>(getSharedState());
    if (words != nullptr && validSlot(slot)) words[kLeadingWords + slot] = id;
}

AM_AudioObject* AM_ParameterProcessor::findModule(std::int32_t moduleIndex) {
    AM_AudioObject* top = this;
    while (top->parentModule() != nullptr)
        top = top->parentModule();
    return top->findModuleByIndex(moduleIndex);
}

void AM_ParameterProcessor::registerForChunk(AM_ProcessContext& context) {
    const auto* words = static_cast<const std::int32_t*>(getSharedState());
    const std::int32_t count = std::clamp(getSlotCount(), 0, kSlots);
    for (std::int32_t i = 0; i < count; ++i) {
        Slot& s = slots[i];
        // setTarget stores the id even when binding fails, so a bad id is looked up and reported
        // once, not on every chunk.
        if (words != nullptr && s.entry.targetId != words[kLeadingWords + i])
            setTarget(owner, words[kLeadingWords + i], i);
        if (s.entry.targetModule == nullptr) continue;
        // Clears the link left from an earlier chunk before the record joins the target's list
        // again; applyForVoice follows these next links.
        s.entry.next = nullptr;
        s.entry.previous =
            s.entry.targetModule->addInput(&s.entry, static_cast<std::int32_t>(context.unitCounter));
        if (s.entry.previous != nullptr) s.entry.previous->next = &s.entry;
    }
}

void AM_ParameterProcessor::setTarget(AM_AudioObjectOwner* engine, std::int32_t id, std::int32_t slot) {
    if (!validSlot(slot)) return;
    Slot& s = slots[slot];
    // Pairs with the addInputConnection(true) at the end, so each successful binding is released
    // once before the slot is bound again.
    if (s.entry.targetModule != nullptr) {
        s.entry.targetModule->addInputConnection(false);
        s.entry.targetModule = nullptr;
    }
    s.address = nullptr;
    s.entry.targetId = id;
    s.entry.info = nullptr;
    // An id of zero or below leaves the slot unbound without an alert.
    if (id <= 0) return;
    const ParameterInfo* info = engine != nullptr ? engine->getParameterInfo(id, false) : nullptr;
    const bool isFloat = info != nullptr && info->kind() == AM_ParamKind::kFloat;
    const bool learnable = info != nullptr && (info->flags & AM_ParamFlag::kMidiLearnable) != 0;
    const bool hostModulated = info != nullptr &&
                               (info->extraFlags & AM_ParamExtraFlag::kHostModulatable) != 0 &&
                               (info->flags & AM_ParamFlag::kAutomatable) != 0;
    // Two routes qualify: a float parameter that is MIDI learnable, or one of any kind that is
    // both host modulatable and automatable. Either implies a non-null info, so the dereference is
    // reached only with a record.
    AM_AudioObject* module =
        (isFloat && learnable) || hostModulated ? findModule(info->moduleIndex) : nullptr;
    if (module == nullptr) {
        // Each number is 1 for a failed condition: no record, not a float, not learnable. 0 0 0
        // therefore means the parameter qualified but its module was not found.
        AM_printMessage("ALERT! - Wrong parameter for AM_ParameterProcessor %d %d %d",
                        info == nullptr ? 1 : 0, isFloat ? 0 : 1, learnable ? 0 : 1);
        return;
    }
    s.entry.targetModule = module;
    s.entry.info = info;
    module->addInputConnection(true);
}

// Modulation of the processor's own settings lands in a local copy, leaving its shared state
// unchanged. False is returned only for a missing entry or target.
bool AM_ParameterProcessor::applyForVoice(AM_InputRecord* entry, std::int32_t voice, std::int32_t lastStep,
                                          AM_ProcessContext& context, void* parameterData,
                                          std::int32_t depth) {
    if (entry == nullptr || entry->targetModule == nullptr) return false;
    alignas(16) unsigned char local[kPpLocalBytes] = {};
    const std::int32_t size = std::clamp(getSharedDataSize(), 0, kPpLocalBytes);
    if (const void* own = getSharedState(); own != nullptr && size > 0)
        std::memcpy(local, own, static_cast<std::size_t>(size));
    // The depth limit ends cycles, such as two processors modulating each other; at the limit the
    // processor works from its unmodulated data.
    if (depth < kMaxDepth && hasInputConnections()) {
        // Processors that modulate this one write into the local copy of its data.
        for (AM_InputRecord* in = getFirstInput(); in != nullptr; in = in->next) {
            if (in->processor != nullptr)
                in->processor->applyForVoice(in, voice, lastStep, context, local, depth + 1);
            if (in == getLastInput()) break;
        }
    }
    return performSlot(entry->targetModule, voice, entry->slot, lastStep, context, parameterData, local);
}

bool AM_ParameterProcessor::performSlot(AM_AudioObject* target, std::int32_t voice, std::int32_t slot,
                                        std::int32_t lastStep, AM_ProcessContext& context,
                                        void* parameterData, void* processorData) {
    if (!validSlot(slot) || target == nullptr || parameterData == nullptr) return true;
    Slot& s = slots[slot];
    // Cleared first, so that an early return leaves restoreTargets nothing to write back.
    s.address = nullptr;
    const ParameterInfo* info = s.entry.info;
    if (info == nullptr) return true;
    // An audio proxy's fields are measured against its parent's data block.
    AM_AudioObject* holder =
        (target->getMessageMask() & AM_ModuleFlag::kAudioProxy) && target->parentModule() != nullptr
            ? target->parentModule()
            : target;
    const auto* field = static_cast<const char*>(target->getParameterPointer(info->parameterIndex));
    const auto* blockStart = static_cast<const char*>(holder->getSharedState());
    const std::int32_t size = holder->getSharedDataSize();
    // The offset is taken in the shared block and then applied to parameterData, which must have
    // the same layout. In a 64-byte block, a field at 24 passes, while one at 62 would end at 66
    // and is rejected.
    const std::ptrdiff_t offset = field != nullptr && blockStart != nullptr ? field - blockStart : -1;
    if (offset < 0 || offset + 4 > size) {
        AM_printMessage("Param %d Module %s - %s is outside param data struct", info->parameterIndex,
                        target->getName(), info->longName);
        AM_printMessage("paramSize %d, offsetInParamdata %d", size, static_cast<std::int32_t>(offset));
        return true;
    }
    void* address = static_cast<char*>(parameterData) + offset;
    const bool integer = info->kind() == AM_ParamKind::kInteger || info->kind() == AM_ParamKind::kReference;
    float base = 0.0f;
    if (integer) {
        std::int32_t v = 0;
        std::memcpy(&v, address, 4);
        base = static_cast<float>(v);
    } else {
        std::memcpy(&base, address, 4);
    }
    s.rangePerPercent = (info->maxValue - info->minValue) * 0.01f;
    // For a range symmetric about zero, 100 percent spans centre to end: -50 to 50 gives 0.5 per
    // percent, whereas 0 to 100 gives 1.
    if (info->minValue == -info->maxValue) s.rangePerPercent *= 0.5f;
    float value = base;
    const float amount = getModulation(target, voice, slot, lastStep, context, &value, processorData);
    // A slot remembers one write, so applying it again before restoreTargets loses the earlier
    // address and base.
    s.address = address;
    s.base = base;
    s.integer = integer;
    s.amount = amount;
    float result = base + amount;
    if (std::isnan(result)) {
        // Written, a NaN would poison the target's filter states for good.
        AM_printMessage("isnan %s AM_ModMatrix::performSlot %s %s %d %d %f -> %f", getName(),
                        target->getName(), info->longName, slot, lastStep, base, result);
        result = base;
    } else if (target->hookTrue()) {
        result = std::max(std::min(result, info->maxValue), info->minValue);
    }
    if (integer) {
        const auto v = static_cast<std::int32_t>(std::lround(result));
        std::memcpy(address, &v, 4);
    } else {
        std::memcpy(address, &result, 4);
    }
    return true;
}

void AM_ParameterProcessor::restoreTargets(AM_AudioObject* module) {
    // Runs backwards because slots may share a field. If slot 0 raises 0.5 to 0.7 and slot 1 then
    // raises it to 0.8, undoing slot 1 first gives 0.7, then 0.5; the other order would leave 0.7.
    for (std::int32_t i = std::clamp(getSlotCount(), 0, kSlots) - 1; i >= 0; --i) {
        Slot& s = slots[i];
        if (s.address == nullptr || s.entry.targetModule != module) continue;
        if (s.integer) {
            const auto v = static_cast<std::int32_t>(s.base);
            std::memcpy(s.address, &v, 4);
        } else {
            std::memcpy(s.address, &s.base, 4);
        }
        // A repeated call then skips this slot until performSlot writes again.
        s.address = nullptr;
    }
}
