// The module base class: names, the module tree and its searches, voice groups, memory sizing and
// assignment, and the recursive walks over parameters, messages and process set-up.
#include "params/AM_AudioObject.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_Memory.h"
#include "foundation/AM_NumberText.h"
#include "params/AM_AudioObjectOwner.h"
#include "params/AM_ProcessContext.h"
#include "params/AM_RandomState.h"
#include "params/ParameterInfo.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Adding 15 and clearing the low four bits gives the next multiple of 16: 20 becomes 35 and then
// 32, while 16 and 0 stay as they are. Both memory sizings pass through here, so each module's
// state starts a multiple of 16 bytes into the block.
std::int32_t roundUp16(std::int32_t bytes) {
    return (bytes + 15) & ~15;
}

// The long part of an instance name: the text after the first colon and the character after it.
const char* longPart(const char* name) {
    // "PCore: Core" gives "Core". A name without a colon is its own long part, and a colon at the
    // very end gives an empty text, so the result stays inside the string.
    const char* colon = std::strchr(name, ':');
    if (!colon) return name;
    return colon[1] != '\0' ? colon + 2 : colon + 1;
}

// Copies text cut to capacity - 1 characters; dest is always terminated.
void copyNameCut(char* dest, std::size_t capacity, const char* text) {
    // capacity counts the terminator and must be at least 1, because the zero is written whatever
    // the length of the text.
    std::size_t n = 0;
    while (n + 1 < capacity && text[n] != '\0') {
        dest[n] = text[n];
        ++n;
    }
    dest[n] = '\0';
}

} // namespace

// ---------------------------------------------------------------- construction

AM_AudioObject::AM_AudioObject(AM_AudioObjectOwner* owner_, const char* instanceName) : owner(owner_) {
    messageMask = AM_ModuleFlag::kAudioModule;
    copyNameCut(name, sizeof name, instanceName ? instanceName : "untitled");

    // shortName: the part before the first colon, at most 7 characters, without trailing blanks.
    std::size_t n = std::strcspn(name, ":");
    // With no colon strcspn gives the whole length, so the cut applies there too. "Filter 2: Low"
    // has 8 characters before the colon; the cut leaves "Filter " and the loop below drops the
    // blank, giving "Filter". Trimming has to follow the cut for that reason.
    if (n > static_cast<std::size_t>(kShortNameMax)) n = kShortNameMax;
    while (n > 0 && name[n - 1] == ' ')
        --n;
    std::memcpy(shortName, name, n);
    shortName[n] = '\0';
}

AM_AudioObject::~AM_AudioObject() {
    // The record goes with its last user, which need not be its creator. It was built by placement
    // new in tracked memory, so its destructor is called by hand and data is freed before the
    // record that points to it.
    if (sharedMemory && --sharedMemory->refCount <= 0) {
        AM_printMessage("%s deletes sharedMemoryRec of size %d", name, sharedMemory->size);
        if (sharedMemory->data) AM_TRACKED_FREE(sharedMemory->data);
        sharedMemory->~SharedMemoryRecord();
        AM_TRACKED_FREE(sharedMemory);
    }
    sharedMemory = nullptr;
}

// ---------------------------------------------------------------- tree

void AM_AudioObject::addChild(AM_Tree* node) {
    auto* module = dynamic_cast<AM_AudioObject*>(node);
    AM_ASSERT_TEXT(module != nullptr, "AM_AudioObject children must be audio objects");

    // The search runs before the module is linked in, since afterwards it could find the module
    // itself. It compares the new module's own short name, not those of modules already below it.
    if (auto* root = dynamic_cast<AM_AudioObject*>(getRoot())) {
        if (AM_AudioObject* existing = root->findModuleByShortName(module->shortName))
            AM_printMessage("AM_AudioObject::add: new item \"%s\" is conflicting with module \"%s",
                            module->name, existing->name);
    }
    AM_Tree::addChild(module);
    // The new module and its subtree take over this module's voice group; siblings is false so
    // that neighbours in the chain are left alone.
    module->setVoiceGroup(voiceGroup, true, false);
}

// The loop walks the sibling chain and recursion goes down into children, so the stack grows with
// the depth of the tree and not with the number of siblings. Started on a module inside a chain,
// it does not see the siblings before it.
AM_AudioObject* AM_AudioObject::findModuleByName(const char* text) {
    for (AM_AudioObject* m = this; m; m = m->nextModule()) {
        if (std::strcmp(m->name, text) == 0) return m;
        if (m->firstChild)
            if (AM_AudioObject* hit = m->firstChildModule()->findModuleByName(text)) return hit;
    }
    return nullptr;
}

AM_AudioObject* AM_AudioObject::findModuleByShortName(const char* text) {
    for (AM_AudioObject* m = this; m; m = m->nextModule()) {
        if (std::strcmp(m->shortName, text) == 0) return m;
        if (m->firstChild)
            if (AM_AudioObject* hit = m->firstChildModule()->findModuleByShortName(text)) return hit;
    }
    return nullptr;
}

// Indices are 0 until kNumberModules has been broadcast, so before that a search for 0 returns the
// module it starts on.
AM_AudioObject* AM_AudioObject::findModuleByIndex(std::int32_t index) {
    for (AM_AudioObject* m = this; m; m = m->nextModule()) {
        if (m->moduleIndex == index) return m;
        if (m->firstChild)
            if (AM_AudioObject* hit = m->firstChildModule()->findModuleByIndex(index)) return hit;
    }
    return nullptr;
}

// A shorter text matches as a prefix, and an empty one matches every module. A longer text fails,
// because the comparison reaches the short name's terminator.
bool AM_AudioObject::matchesShortName(const char* text) {
    // A text of the short name's own length matches when all but its last character agree.
    std::size_t n = std::strlen(text);
    if (n == std::strlen(shortName) && n > 0) --n;
    return std::strncmp(text, shortName, n) == 0;
}

void AM_AudioObject::setVoiceGroup(std::int32_t group, bool children, bool siblings) {
    voiceGroup = group;
    // Below this module siblings is set to true, since the call goes to the first child and must
    // reach the rest of that chain.
    if (children && firstChild) firstChildModule()->setVoiceGroup(group, true, true);
    if (siblings && nextSibling) nextModule()->setVoiceGroup(group, children, true);
}

void AM_AudioObject::setRevision(std::int32_t revision_) {
    revision = revision_;
    if (firstChild) firstChildModule()->setRevision(revision_);
}

// ---------------------------------------------------------------- framework messages

void AM_AudioObject::setUsageBit(std::int32_t source) {
    if (source < 1) return; // 0 is "none"
    AM_ASSERT_TEXT(source <= kMaxModulationOutputs, "Modulators exceed 46, need to increse ModUsageBits");
    // Each word holds 23 sources: source 23 sets bit 22 of word 0 and source 24 sets bit 0 of word
    // 1. isNeeded tests these bits against the context's words, so both sides must use the same
    // split.
    if (source <= 23)
        usageBits[0] |= 1u << (source - 1);
    else
        usageBits[1] |= 1u << (source - 24);
}

void AM_AudioObject::receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) {
    // This reading of data holds for the numbering messages alone; the other cases cast data to
    // their own type and leave counter untouched.
    auto* counter = static_cast<std::int32_t*>(data);
    switch (kind) {
    case AM_ModuleMessage::kInterCom:
        if (auto* source = dynamic_cast<AM_CommandSource*>(sender))
            receiveCommand(source->getCurrentSubject(), source->getCurrentBody());
        break;
    case AM_ModuleMessage::kWriteModuleRow: {
        AM_ModuleRow& row = static_cast<AM_ModuleRow*>(data)[moduleIndex];
        // The whole field is copied, not just the text up to the first zero, because with rowMark
        // 1 further names follow that zero.
        std::memcpy(row.shortName, shortName, sizeof row.shortName);
        copyNameCut(row.longName, sizeof row.longName, longPart(name));
        row.moduleIndex = moduleIndex;
        row.voiceGroup = voiceGroup;
        row.rowMark = rowMark;
        break;
    }
    case AM_ModuleMessage::kNumberOutputs:
        if (numOutputs > 0) {
            // The counter hands out consecutive ranges: at 1, a module with three outputs takes
            // sources 1 to 3 and leaves 4 for the next. Modules without outputs leave the counter
            // alone and keep firstOutput at 0.
            firstOutput = *counter;
            *counter += numOutputs;
            for (std::int32_t s = firstOutput; s < firstOutput + numOutputs; ++s)
                setUsageBit(s);
        }
        break;
    case AM_ModuleMessage::kNumberOutputBuffers:
        if (numOutputBuffers > 0) {
            firstOutputBuffer = *counter;
            *counter += numOutputBuffers;
        }
        break;
    // The list is indexed by source number, so kNumberOutputs must have run first and the list
    // must reach up to the highest source number.
    case AM_ModuleMessage::kCollectOutputInfo: {
        auto* list = static_cast<ModulationSourceName*>(data);
        for (std::int32_t i = 0; i < numOutputs; ++i)
            getOutputInfo(i, list[firstOutput + i]);
        break;
    }
    case AM_ModuleMessage::kNumberModules:
        moduleIndex = (*counter)++;
        break;
    // Each module writes its own slot, which needs the indices from kNumberModules and a table
    // with room for every index given out.
    case AM_ModuleMessage::kFillModuleTable:
        static_cast<AM_AudioObject**>(data)[moduleIndex] = this;
        break;
    case AM_ModuleMessage::kNumberCircuits:
        if (isCircuit()) circuitIndex = (*counter)++;
        break;
    case AM_ModuleMessage::kFillCircuitMap:
        // Modules that are not circuits still have the initial -1 here and write nothing, so the
        // map holds circuits alone.
        if (circuitIndex >= 0) static_cast<std::int32_t*>(data)[circuitIndex] = moduleIndex;
        break;
    case AM_ModuleMessage::kDataDiagnostics:
        printDataDiagnostics(data);
        break;
    default:
        AM_Tree::receiveMessage(sender, kind, index, data);
        break;
    }
}

void AM_AudioObject::getOutputInfo(std::int32_t output, ModulationSourceName& out) {
    const char* text = longPart(name);
    // The output number is added only when there are several to tell apart: "PCore: Core" with two
    // outputs gives "Core 0" and "Core 1", with one output just "Core". bipolar is not written
    // here and keeps the caller's value.
    if (numOutputs >= 2) {
        char numbered[kNameField + 16];
        std::snprintf(numbered, sizeof numbered, "%s %d", text, static_cast<int>(output));
        copyNameCut(out.name, sizeof out.name, numbered);
    } else {
        copyNameCut(out.name, sizeof out.name, text);
    }
    out.flags = 0xA0000; // category 10
    out.valueCount = 1;
}

// ---------------------------------------------------------------- memory

std::int32_t AM_AudioObject::computeSharedMemory() {
    const std::int32_t s = roundUp16(getSharedDataSize());
    sharedStateWords = s / 4;
    std::int32_t total = s;
    if (firstChild) total += firstChildModule()->computeSharedMemory();
    if (nextSibling) total += nextModule()->computeSharedMemory();
    return total;
}

std::int32_t AM_AudioObject::computeVoiceMemory() {
    const std::int32_t v = roundUp16(getVoiceDataSize());
    // With 20 bytes and 2 instances each instance takes 32 bytes, so 16 words are stored for both
    // together; getVoiceState divides them again.
    voiceStateWords = v * instances / 4;
    // Every instance counts: assignMemory hands out voiceStateWords, so the block and the voice
    // stride of an enclosing circuit must cover all of them.
    std::int32_t total = voiceStateWords * 4;
    // Only the children are multiplied by the voice count; this module's own state and its
    // siblings exist once at this level. A child chain of 96 bytes under 4 voices adds 384.
    if (firstChild) total += firstChildModule()->computeVoiceMemory() * voices;
    if (nextSibling) total += nextModule()->computeVoiceMemory();
    return total;
}

void AM_AudioObject::assignMemory(char*& voiceCursor, char*& sharedCursor, AM_ProcessContext& context) {
    // Both pointers are taken before the cursors move. A module that asks for no bytes still gets
    // an address, the one where the next state begins, so a pointer that is not null does not
    // prove that the module has state.
    voiceState = voiceCursor;
    sharedState = sharedCursor;
    voiceCursor += voiceStateWords * 4;
    sharedCursor += sharedStateWords * 4;
    if (firstChild) {
        AM_AudioObject* child = firstChildModule();
        child->assignMemory(voiceCursor, sharedCursor, context);
        if (voices > 1) {
            // The call on the first child measures the whole chain of children, which is exactly
            // what one voice occupies. Copies placed this far apart therefore do not overlap.
            const std::int32_t stride = child->computeVoiceMemory();
            child->replicateVoices(voices, stride);
            // Assigning the children has already moved the cursor past voice 0, so only the
            // remaining voices are skipped. With a stride of 96 and 4 voices that is 288 more, 384
            // together, matching computeVoiceMemory.
            voiceCursor += (stride * (voices - 1)) & ~3;
        }
    }
    if (nextSibling) nextModule()->assignMemory(voiceCursor, sharedCursor, context);
    // Children run this before their circuit replicates them, so what they write into voice 0
    // while preparing reaches the other voices. The circuit's own prepare comes after the copies
    // exist.
    prepare(context);
}

void AM_AudioObject::replicateVoices(std::int32_t copies, std::int32_t stride) {
    voiceStride = stride;
    voiceCopies = copies;
    if (voiceState) {
        char* voice0 = static_cast<char*>(voiceState);
        const std::int32_t step = stride & ~3;
        // Copying starts at voice 1, as voice 0 is the source. With a stride of 96 and 4 copies
        // the targets lie at 96, 192 and 288 bytes. Each module copies just its own words, for all
        // its instances; its children and siblings copy theirs below.
        for (std::int32_t k = 1; k < copies; ++k)
            std::memcpy(voice0 + static_cast<std::ptrdiff_t>(k) * step, voice0, voiceStateWords * 4);
    }
    if (firstChild) firstChildModule()->replicateVoices(copies, stride);
    if (nextSibling) nextModule()->replicateVoices(copies, stride);
    // The hook runs last, when the copies of the subtree and of the following siblings are also
    // complete.
    voicesReplicated();
}

void* AM_AudioObject::getVoiceState(std::int32_t instance) {
    if (!voiceState) return nullptr;
    // 16 words over 2 instances make 8 each, so instance 1 starts 32 bytes in. The instance number
    // is not checked; the caller keeps it below instances.
    const std::int32_t wordsPerInstance = instances > 0 ? voiceStateWords / instances : 0;
    return static_cast<std::uint32_t*>(voiceState) + instance * wordsPerInstance;
}

// A request that fits returns the existing block with its contents. A larger one replaces the
// block, so pointers from earlier calls become invalid; modules holding the same record find the
// new block through its data field. Asking for 0 bytes on a fresh record returns null.
void* AM_AudioObject::getSharedMemory(std::int32_t bytes) {
    if (!sharedMemory) {
        sharedMemory = new (AM_TRACKED_ALLOC(sizeof(SharedMemoryRecord))) SharedMemoryRecord;
        sharedMemory->creator = this;
        sharedMemory->refCount = 1;
    }
    if (sharedMemory->size < bytes) {
        // A growing request loses the previous contents.
        if (sharedMemory->data) AM_TRACKED_FREE(sharedMemory->data);
        sharedMemory->data = AM_TRACKED_ALLOC(static_cast<std::uint64_t>(bytes));
        std::memset(sharedMemory->data, 0, static_cast<std::size_t>(bytes));
        sharedMemory->size = bytes;
    }
    return sharedMemory->data;
}

// The first record wins: a second one is logged and not counted, and passing null then does
// nothing. The reference taken here is the one the destructor gives back.
void AM_AudioObject::useSharedMemory(SharedMemoryRecord* record) {
    if (sharedMemory) {
        if (record) AM_printMessage("Duplicate Shared Memory Pointer ERROR in %s", name);
        return;
    }
    sharedMemory = record;
    if (record) ++record->refCount;
}

// Own work comes last, so updateVoices runs after the modules below this one and those following
// it have been updated.
void AM_AudioObject::updateVoicesAll() {
    if (firstChild) firstChildModule()->updateVoicesAll();
    if (nextSibling) nextModule()->updateVoicesAll();
    updateVoices();
}

// ---------------------------------------------------------------- parameters

std::int32_t AM_AudioObject::countParameters(bool subtree) {
    std::int32_t n = numParameters;
    if (subtree) {
        if (firstChild) n += firstChildModule()->countParameters(true);
        if (nextSibling) n += nextModule()->countParameters(true);
    }
    return n;
}

const ParameterInfo* AM_AudioObject::getParameterInfoRecursive(std::int32_t index) {
    if (index < 0) return nullptr;
    if (index < numParameters) {
        const ParameterInfo* info = getParameterInfo(index);
        if (!info) {
            AM_printMessage("getParameterInfo ( %d ) is NULL in %s", index, name);
            AM_ASSERT_TEXT(false, "Object does not return ParameterInfo for declared numer of parameters");
        }
        return info;
    }
    // The first child's subtree index covers the whole chain of children.
    std::int32_t j = index - numParameters;
    const ParameterInfo* fromChildren = nullptr;
    if (firstChild) {
        fromChildren = firstChildModule()->getParameterInfoRecursive(j);
        j -= firstChildModule()->countParameters(true);
    }
    // A negative j means the index fell inside the children, so their answer stands. With 3 own
    // parameters and 5 below, index 4 ends at j = -4 and returns the child's entry, while index 9
    // ends at j = 1 and asks the sibling for its parameter 1.
    if (j >= 0 && nextSibling) return nextModule()->getParameterInfoRecursive(j);
    return fromChildren;
}

void AM_AudioObject::copyParameterInfo(std::int32_t index, ParameterInfo& out) {
    if (index < 0) return;
    if (index < numParameters) {
        if (const ParameterInfo* info = getParameterInfo(index)) {
            // The description is copied before the indices are filled in, so the module's own
            // entry stays unchanged. moduleIndex must be numbered by then. When no parameter fits
            // the index, out is left as it was.
            out = *info;
            out.moduleIndex = moduleIndex;
            out.parameterIndex = index;
        }
        return;
    }
    std::int32_t j = index - numParameters;
    if (firstChild) {
        firstChildModule()->copyParameterInfo(j, out);
        j -= firstChildModule()->countParameters(true);
    }
    if (j >= 0 && nextSibling) nextModule()->copyParameterInfo(j, out);
}

void* AM_AudioObject::getParameterPointerRecursive(std::int32_t index) {
    if (index < 0) return nullptr;
    if (index < numParameters) return getParameterPointer(index);
    std::int32_t j = index - numParameters;
    if (firstChild) {
        // This returns early on a hit. If the index belongs to the children but has no pointer, j
        // turns negative below and the result is null, without asking the sibling.
        if (void* p = firstChildModule()->getParameterPointerRecursive(j)) return p;
        j -= firstChildModule()->countParameters(true);
    }
    if (j >= 0 && nextSibling) return nextModule()->getParameterPointerRecursive(j);
    return nullptr;
}

float AM_AudioObject::getParameterValue(std::int32_t index) {
    void* p = getParameterPointer(index);
    if (!p) return 0.0f;
    const ParameterInfo* info = getParameterInfo(index);
    // Without a description the variable is read as a float. Integer and reference kinds are
    // stored as int32 and must be converted; reading their bits as a float would give a different
    // number.
    const std::uint32_t kind = info ? info->kind() : AM_ParamKind::kFloat;
    if (kind == AM_ParamKind::kInteger || kind == AM_ParamKind::kReference)
        return static_cast<float>(*static_cast<const std::int32_t*>(p));
    return *static_cast<const float*>(p);
}

void AM_AudioObject::setParameterViaOwner(std::int32_t index, float value, bool notify) {
    if (!owner) return;
    // The offset must have been set before this call: with its initial -1, index 0 would turn into
    // id -1. The host is told after the value is stored.
    const std::int32_t id = parameterOffset + index;
    owner->setParameterValue(id, value, false);
    if (notify) owner->callHostCallback(1, id);
}

float AM_AudioObject::getParameterViaOwner(std::int32_t index) {
    return owner ? owner->getParameterValue(parameterOffset + index, false) : 0.0f;
}

void AM_AudioObject::randomize(float percent) {
    if (!owner) return;
    AM_RandomState& random = owner->getRandomState();
    for (std::int32_t i = 0; i < numParameters; ++i) {
        const std::int32_t id = owner->findParameterId(this, i);
        // A negative id means that the owner has no entry for this parameter, so it is left alone.
        // Hidden and display-only parameters are skipped next.
        if (id < 0) continue;
        const ParameterInfo* info = owner->getParameterInfo(id, false);
        if (!info || (info->flags & (AM_ParamFlag::kHidden | AM_ParamFlag::kDisplayOnly))) continue;
        const std::uint32_t kind = info->kind();
        if (kind != AM_ParamKind::kInteger && kind != AM_ParamKind::kFloat) continue;

        const float current = owner->getParameterValue(id, false);
        const float range = info->maxValue - info->minValue;
        float value = current;
        if (kind == AM_ParamKind::kFloat) {
            const float target = info->minValue + random.nextUnit() * range;
            // percent is the share of the way to the random target: from 2 towards 8 at 50 percent
            // gives 5, and 100 lands on the target.
            value = current + percent * 0.01f * (target - current);
        } else {
            // One draw in 0..150: above 100 back to the default; below the amount a new random value.
            const float d = 150.0f * random.nextUnit();
            if (d > 100.0f) value = info->defaultValue;
            // At 40 percent, a draw below 40 picks a new value, one above 100 takes the default,
            // and those between keep the current value. Above 100 percent both tests can hold, and
            // the random value then replaces the default. Rounding keeps the parameter a whole
            // number.
            if (percent > d) value = std::round(info->minValue + random.nextUnit() * range);
        }
        owner->setParameterValue(id, value, false);
    }
}

// Children and following siblings draw before this module does. Changing the order of the walk
// would give the modules different draws from the same random sequence.
void AM_AudioObject::randomizeAll(float percent) {
    if (firstChild) firstChildModule()->randomizeAll(percent);
    if (nextSibling) nextModule()->randomizeAll(percent);
    randomize(percent);
}

// ---------------------------------------------------------------- processing and activity

void AM_AudioObject::defaultProcessRoutine(std::int32_t& chunkStart, std::int32_t& chunkLength,
                                           AM_RunRecord& record, AM_ProcessContext& context) {
    // A static function has no module of its own, so the module comes from the run record, and the
    // virtual call then reaches the derived class.
    record.module->process(chunkStart, chunkLength, record, context);
}

AM_ProcessRoutine AM_AudioObject::getProcessRoutine(AM_ProcessContext&) {
    return &defaultProcessRoutine;
}

// Latencies add up along the chain, as for modules run one after another: active modules with 64
// and 32 samples give 96, and an inactive one adds 0. Children are counted for circuits only; for
// other modules their latency is left out.
std::int32_t AM_AudioObject::getActiveLatency() {
    std::int32_t total = isActiveNow() ? latency : 0;
    if (nextSibling) total += nextModule()->getActiveLatency();
    if (isCircuit() && firstChild) total += firstChildModule()->getActiveLatency();
    return total;
}

// A module that is not a modulation source is needed in any case. A source is needed when one of
// its output bits is also set in the context's usage words, and without a context it counts as
// unused.
bool AM_AudioObject::isNeeded(const AM_ProcessContext* context) {
    if (messageMask & AM_ModuleFlag::kAlwaysActive) return true;
    if (!(messageMask & AM_ModuleFlag::kModulationSource)) return true;
    if (!context) return false;
    return (usageBits[0] & context->modUsageBits(0)) != 0 || (usageBits[1] & context->modUsageBits(1)) != 0;
}

std::int32_t AM_AudioObject::isActive(std::int32_t) {
    if (messageMask & AM_ModuleFlag::kAlwaysActive) return 1;
    if (parent && parentModule()->isCircuit()) {
        // The circuit is asked about this child by its module index. An answer other than 1 is
        // final and passed on; with 1 the module must still be needed itself. kAlwaysActive is
        // tested first and bypasses the circuit's switch.
        const std::int32_t answer = parentModule()->isActive(moduleIndex);
        if (answer != 1) return answer;
    }
    return isNeeded(owner ? owner->getProcessContext() : nullptr) ? 1 : 0;
}

void AM_AudioObject::setAlwaysActive(bool on) {
    if (on)
        messageMask |= AM_ModuleFlag::kAlwaysActive;
    else
        messageMask &= ~AM_ModuleFlag::kAlwaysActive;
}

void AM_AudioObject::resetAll() {
    // An inactive module keeps its children from being reset, but the walk still goes on to its
    // siblings and its own reset still runs.
    if (firstChild && isActive(0) != 0) firstChildModule()->resetAll();
    if (nextSibling) nextModule()->resetAll();
    reset();
}

std::int32_t AM_AudioObject::addInputConnection(bool add) {
    const std::int32_t step = add ? 1 : -1;
    inputConnections += step;
    // The count rises after the connection number has changed. Together with the acquire load in
    // connectionChangeCount, a reader that sees the new count also sees the change. Removals raise
    // it too, so it tells that something changed, not how many connections exist.
    connectionChanges.fetch_add(1, std::memory_order_release);
    return step;
}

std::atomic<std::uint32_t> AM_AudioObject::connectionChanges{0};

bool AM_AudioObject::hasInputConnections() {
    // A plain container has inputs when any child has them. A circuit answers from its own count
    // alone, so connections between the modules inside it do not show.
    if (firstChild && !isCircuit()) {
        for (AM_AudioObject* c = firstChildModule(); c; c = c->nextModule())
            if (c->hasInputConnections()) return true;
    }
    return inputConnections != 0;
}

AM_InputRecord* AM_AudioObject::addInput(AM_InputRecord* record, std::int32_t chunkId) {
    // A proxy keeps no list of its own; the request climbs until it reaches an ancestor without
    // the flag or a module without a parent.
    if ((messageMask & AM_ModuleFlag::kAudioProxy) && parent)
        return parentModule()->addInput(record, chunkId);
    AM_InputRecord* previous = lastInput;
    lastInput = record;
    // The chunk id shows whether the list is stale, so nothing has to be cleared between chunks.
    // In a new chunk the first record becomes both first and last and nullptr is returned; a
    // second record returns the first one, for the caller to link on.
    if (chunkId == inputChunkId) return previous;
    inputChunkId = chunkId;
    firstInput = record;
    return nullptr;
}

void AM_AudioObject::setSideChainBuffer(std::int32_t sideChain, float*) {
    AM_printMessage(
        "ALERT! AM_AudioObject::setSideChainBuffer called on side chain agnostic module %s SideChain: %d\n",
        name, sideChain);
}

// ---------------------------------------------------------------- event chains

AM_MidiEventChain* AM_AudioObject::linkMidiEventChain(AM_MidiEventChain* link) {
    if (messageMask & AM_ModuleFlag::kMidiEvents) {
        link->nextMidiLink = this;
        nextMidiLink = nullptr; // the chain ends here until a later module links on
        link = this;
    }
    if (firstChild) link = firstChildModule()->linkMidiEventChain(link);
    if (nextSibling) link = nextModule()->linkMidiEventChain(link);
    return link;
}

// This works like the MIDI chain but through a link field of its own, so a module with both flags
// can stand in both chains at once.
AM_GateEventChain* AM_AudioObject::linkGateEventChain(AM_GateEventChain* link) {
    if (messageMask & AM_ModuleFlag::kGateEvents) {
        link->nextGateLink = this;
        nextGateLink = nullptr;
        link = this;
    }
    if (firstChild) link = firstChildModule()->linkGateEventChain(link);
    if (nextSibling) link = nextModule()->linkGateEventChain(link);
    return link;
}

// ---------------------------------------------------------------- diagnostics

void AM_AudioObject::printDataDiagnostics(void*) {
    const char* dashes = "--------------------------------------------------------------------";
    std::printf("\n%s\n", dashes);
    std::printf("DataDiagnostics Object %s:\n", name);
    std::printf("%s\n\n", dashes);
}

void AM_AudioObject::printTestValue(const char* label) {
    // A missing pointer is reported, while a value of exactly zero prints nothing, so the output
    // shows just the values that have moved away from zero.
    if (!testValue)
        std::printf("#TEST# NULL @ %s - (%s)\n", label, name);
    else if (*testValue != 0.0f)
        AM_NumberText::print(stdout, "#TEST# %f @ %s - (%s)\n", static_cast<double>(*testValue), label, name);
}
