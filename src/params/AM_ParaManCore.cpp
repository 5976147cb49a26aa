// AM_ParaMan as the module "PCore": the core parameters' records, variables, value names, data
// and the reactions to their changes.
#include "params/AM_ParaMan.h"

#include "foundation/AM_Log.h"
#include "params/AM_ProcessContext.h"
#include "params/AM_RelaxedAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Result of locate: the block a core index falls in, plus the position inside that block. The
// default kNone marks an index outside the module, which the callers answer with nullptr, 0 or no
// reaction.
struct CoreSlot {
    enum Kind { kMetaControl, kMetaSlot, kUsage, kMatrix, kFixed, kNone } kind = kNone;
    std::int32_t index = 0;  // meta control, slot (m x e + s), usage word, matrix slot or fixed index
    std::int32_t member = 0; // member within a meta or matrix slot
};

} // namespace

// Walks the blocks in their fixed order and subtracts each block's size until the rest fits: d
// meta controls, 3 x d x e slot values, 2 usage words, 5 x c matrix values, then the fixed
// parameters. With d = 4, e = 2, c = 3, index 37 becomes 33, 9, then 7, which is matrix slot 1,
// member 2; the fixed block starts at 45. The methods below all rely on this order, so a block
// moved or resized here shifts the index of everything after it.
static CoreSlot locate(std::int32_t a, std::int32_t d, std::int32_t e, std::int32_t c) {
    CoreSlot slot;
    if (a < 0) return slot;
    if (a < d) return {CoreSlot::kMetaControl, a, 0};
    a -= d;
    // The three values of one slot lie side by side, so the quotient is the slot and the remainder
    // the member: a rest of 5 gives slot 1, member 2.
    if (a < 3 * d * e) return {CoreSlot::kMetaSlot, a / 3, a % 3};
    a -= 3 * d * e;
    if (a < 2) return {CoreSlot::kUsage, a, 0};
    a -= 2;
    if (a < 5 * c) return {CoreSlot::kMatrix, a / 5, a % 5};
    a -= 5 * c;
    if (a < AM_Core::kFixedCount) return {CoreSlot::kFixed, a, 0};
    return slot;
}

// Returns the stored record where it can be used as it is, and otherwise a copy in scratch adapted
// to this index. Scratch is one shared member, so the next call for a meta slot, matrix or fixed
// parameter overwrites what an earlier pointer shows; copy the record if two are needed at once.
// An index outside the module gives nullptr.
const ParameterInfo* AM_ParaMan::coreInfo(std::int32_t a) {
    const AM_Core::Records& r = AM_Core::records();
    const CoreSlot slot = locate(a, metaCount, targetsPerMeta, matrixCount);
    switch (slot.kind) {
    case CoreSlot::kMetaControl:
        return &r.metaControl[slot.index];
    case CoreSlot::kMetaSlot: {
        // Undoes m x e + s. The lower bound of 1 keeps the division defined for any
        // targetsPerMeta.
        const std::int32_t m = slot.index / std::max(1, targetsPerMeta),
                           s = slot.index % std::max(1, targetsPerMeta);
        // Two neighbouring meta controls share one pad, the even one as X and the odd one as Y.
        // For m = 3, s = 0 the pad is 2, so the up member gets the long name "XY2 Up1" and a short
        // name ending in "41".
        const bool x = m % 2 == 0;
        const int pad = m / 2 + 1;
        scratch = r.metaSlot[slot.member];
        char shortText[32], longText[64]; // room for any two ints; setNames cuts to the record's length
        static const char* const prefix[3] = {"MT", "ML", "MR"};
        std::snprintf(shortText, sizeof shortText, "%s%d%d", prefix[slot.member], m + 1, s + 1);
        if (slot.member == AM_Core::kMetaTarget)
            std::snprintf(longText, sizeof longText, x ? "XY%d TargetX%d" : "XY%d TargetY%d", pad, s + 1);
        else if (slot.member == AM_Core::kMetaUp)
            std::snprintf(longText, sizeof longText, x ? "XY%d Right%d" : "XY%d Up%d", pad, s + 1);
        else
            std::snprintf(longText, sizeof longText, x ? "XY%d Left%d" : "XY%d Down%d", pad, s + 1);
        scratch.setNames(shortText, longText);
        // The template record is shared by all slots of this member, so the identity has to be
        // written into the copy.
        scratch.ParamID = static_cast<std::uint32_t>(a);
        scratch.parameterIndex = a;
        return &scratch;
    }
    case CoreSlot::kUsage:
        return &r.usage[slot.index];
    case CoreSlot::kMatrix: {
        scratch = r.matrix[slot.member];
        static const char* const shortFormat[5] = {"MMT%d", "MMS%d", "MMD%d", "MMVS%d", "MMVD%d"};
        static const char* const longFormat[5] = {"Matrix%d Target", "Matrix%d Source", "Matrix%d Depth",
                                                  "Matrix%d ViaSrc", "Matrix%d Via"};
        char shortText[32], longText[64]; // room for any two ints; setNames cuts to the record's length
        std::snprintf(shortText, sizeof shortText, shortFormat[slot.member], slot.index + 1);
        std::snprintf(longText, sizeof longText, longFormat[slot.member], slot.index + 1);
        scratch.setNames(shortText, longText);
        // Source choices run from 0 to the engine's source count less one: 20 sources give a
        // maximum of 19. Without an engine, or with a count of 0, the maximum is 0.
        if (slot.member == AM_Core::kMatrixSource || slot.member == AM_Core::kMatrixViaSrc)
            scratch.maxValue =
                static_cast<float>(std::max(0, (engine ? engine->getModulationSourceCount() : 1) - 1));
        scratch.ParamID = static_cast<std::uint32_t>(a);
        scratch.parameterIndex = a;
        return &scratch;
    }
    case CoreSlot::kFixed: {
        scratch = r.fixed[slot.index];
        if (slot.index == AM_Core::kChLay && engine && std::strcmp(engine->getHostName(), "Live") == 0)
            scratch.defaultValue = 2;
        // Must follow the host check above: with fewer than three outputs the default drops to 0
        // together with the maximum, even in Live, where a default of 2 would otherwise lie above
        // the range.
        if ((slot.index == AM_Core::kChLay || slot.index == AM_Core::kSurrO) && engine &&
            engine->getOutputCount() < 3)
            scratch.maxValue = scratch.defaultValue = 0;
        return &scratch;
    }
    default:
        return nullptr;
    }
}

const ParameterInfo* AM_ParaMan::getParameterInfo(std::int32_t index) {
    return coreInfo(index);
}

// Returns the number of names and points names at the first one; 0 with nullptr means the
// parameter has none. The slots belong to this object or to AM_Core, so the caller only reads
// them.
std::int32_t AM_ParaMan::getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) {
    names = nullptr;
    const CoreSlot slot = locate(index, metaCount, targetsPerMeta, matrixCount);
    if (slot.kind != CoreSlot::kFixed) return 0;
    switch (slot.index) {
    case AM_Core::kAPI:
        // Parameters that show a single text offer it as a list of one name.
        names = &apiName;
        return 1;
    case AM_Core::kArch:
        names = &archName;
        return 1;
    case AM_Core::kBranchN:
        names = &branchName;
        return 1;
    case AM_Core::kHashSh:
        names = &commitHash;
        return 1;
    case AM_Core::kCtrlA:
    case AM_Core::kCtrlB: {
        std::int32_t n = 0;
        names = AM_Core::controllerNames(n);
        return n;
    }
    default:
        return AM_Core::fixedValueNames(slot.index, names);
    }
}

// Gives the address where a parameter's value is stored, so a caller can reach it without a copy.
// The result is nullptr when the owning object (table or context) is absent, and for values that
// have no plain variable, such as the Levels and updCplx data built in getParameterData.
void* AM_ParaMan::getParameterPointer(std::int32_t index) {
    using namespace AM_Core;
    const CoreSlot slot = locate(index, metaCount, targetsPerMeta, matrixCount);
    switch (slot.kind) {
    case CoreSlot::kMetaControl:
        return &metaValues[static_cast<std::size_t>(slot.index)];
    case CoreSlot::kMetaSlot:
        // A target has no direct address: it is set through parameterChanged, which rounds and
        // checks the id first. The same holds for the matrix target below.
        if (!table || slot.member == kMetaTarget) return nullptr;
        return slot.member == kMetaUp ? &table->metaTargets[slot.index].up
                                      : &table->metaTargets[slot.index].down;
    case CoreSlot::kUsage:
        return context ? &context->modUsageWords[slot.index] : nullptr;
    case CoreSlot::kMatrix: {
        MatrixSlot& m = matrix[static_cast<std::size_t>(slot.index)];
        switch (slot.member) {
        case kMatrixSource:
            return &m.source;
        case kMatrixDepth:
            return &m.depth;
        case kMatrixViaSrc:
            return &m.viaSource;
        case kMatrixVia:
            return &m.viaDepth;
        default:
            return nullptr;
        }
    }
    case CoreSlot::kFixed:
        break;
    default:
        return nullptr;
    }
    // Prefers the engine's live meter variable and falls back to a member of this object, so a
    // meter parameter has a valid address even without an engine. Each meter needs its own
    // fallback index.
    auto meter = [this](AM_ParaManEngine::Meter which, int own) -> void* {
        float* v = engine ? engine->getMeterVariable(which) : nullptr;
        return v ? v : &ownMeters[own];
    };
    switch (slot.index) {
    case kSBase:
        return context ? &context->swingBase : nullptr;
    case kSwing:
        return context ? &context->swingAmount : nullptr;
    case kSLite:
        return context ? &context->swingLight : nullptr;
    case kSTrig:
        return context ? &context->swingTrigger : nullptr;
    case kSelMod:
        return &selectedModule;
    case kPForm:
        return &presetFormat;
    case kPComp:
        return &presetCompression;
    case kPName:
        return &presetNamed;
    case kPProj:
        return &presetProject;
    case kPFold:
        return presetFolder;
    case kPFile:
        return presetFile;
    case kGFile:
        return guiFile;
    case kGScale:
        return &guiScale;
    case kMetaA:
        // This address points into a resizable buffer. It can become invalid when
        // resizeMetaBuffers enlarges that buffer, so fetch it again afterwards.
        return metaText[0].data();
    case kMetaD:
        return metaText[1].data();
    case kMetaH:
        return metaText[2].data();
    case kChLay:
        return &channelLayout;
    case kSurrO:
        return &surroundOptions;
    case kMidiLed:
        return meter(AM_ParaManEngine::Meter::kMidiActivity, 0);
    case kChanMet:
        return meter(AM_ParaManEngine::Meter::kChannelMeter, 1);
    case kLED:
        return &ledColour;
    case kPAGE:
        return &page;
    case kMidiL:
        return &midiLearn;
    case kMidiT:
        return &midiType;
    case kMidiC:
        return midiCommand;
    case kPagesOn:
        return &pagesOn;
    case kCoreN:
        return coreN;
    case kSlice:
        return context ? static_cast<void*>(&context->unitCounter) : nullptr;
    case kUIop:
        return &guiOpens;
    case kInVU:
        return meter(AM_ParaManEngine::Meter::kInputVU, 2);
    case kInPeak:
        return meter(AM_ParaManEngine::Meter::kInputPeak, 3);
    case kOutVU:
        return meter(AM_ParaManEngine::Meter::kOutputVU, 4);
    case kOutPeak:
        return meter(AM_ParaManEngine::Meter::kOutputPeak, 5);
    case kMidiA:
        return midiA;
    case kMidiP:
        return midiP;
    case kCPU:
        return &cpuLoad;
    case kMetaCat:
        return metaText[3].data();
    case kMetaF:
        return metaText[4].data();
    case kMetaCha:
        return metaText[5].data();
    case k0Instnc:
        return &doNotSaveInstance;
    case kOutDtd:
        return &outdated;
    case kDFold:
        return displayFolder;
    case kCtrlA:
        return &controlA;
    case kCtrlB:
        return &controlB;
    case kMetaB:
        return metaText[6].data();
    default:
        return nullptr; // Levels, Rev, updCplx, API, Arch, BranchN, HashSh
    }
}

// Builds the data of the two parameters that are computed on request. The result lies in a member
// that the next call for the same parameter overwrites; size may be null. Any other index logs a
// message and returns nullptr with size 0.
void* AM_ParaMan::getParameterData(std::int32_t index, std::int32_t* size) {
    const CoreSlot slot = locate(index, metaCount, targetsPerMeta, matrixCount);
    if (slot.kind == CoreSlot::kFixed && slot.index == AM_Core::kLevels) {
        // High nibble: input level of channel k, low nibble: its output level.
        for (int k = 0; k < 16; ++k) {
            const std::uint8_t in = AM_Core::levelCode(engine ? engine->getLevelMeter(k) : 0.0f);
            const std::uint8_t out = AM_Core::levelCode(engine ? engine->getLevelMeter(32 + k) : 0.0f);
            // An input code of 9 and an output code of 12 pack to 0x9C. The mask keeps a larger
            // output code from spilling into the input's nibble.
            levels[k] = static_cast<std::uint8_t>(in << 4 | (out & 0xF));
        }
        if (size) *size = 16;
        return levels;
    }
    if (slot.kind == CoreSlot::kFixed && slot.index == AM_Core::kUpdCplx) {
        // Reading consumes: each call takes one id out of the queue, and 0 tells the caller that
        // nothing is waiting. So a caller repeats the read until it gets 0.
        updCplxOut = 0;
        std::int32_t lowest = -1;
        // The lowest used entry goes first, which is not always the oldest. With 7 and 9 in
        // entries 0 and 1, reading 7 frees entry 0; a new id 5 lands there and is read before 9.
        for (int k = 0; k < kComplexQueueSize; ++k)
            if (complexQueue[k] != 0) {
                lowest = k;
                break;
            }
        if (lowest >= 0) {
            updCplxOut = complexQueue[lowest];
            complexQueue[lowest] = 0;
            complexQueued.fetch_sub(1, std::memory_order_relaxed);
        }
        if (size) *size = 4;
        return &updCplxOut;
    }
    AM_printMessage("AM_ParaMan::getParameterData ( int id ) wrong id!!!|n");
    if (size) *size = 0;
    return nullptr;
}

// Stores an id for getParameterData to hand out later. An id already waiting is not stored twice,
// so repeated changes before a read give one update.
void AM_ParaMan::queueComplexUpdate(std::int32_t id) {
    if (id == 0) return; // 0 marks a free entry
    for (std::int32_t queued : complexQueue)
        if (queued == id) return;
    for (std::int32_t& entry : complexQueue)
        if (entry == 0) {
            entry = id;
            // Raised only after the entry is written, with release order, so a thread that sees
            // the new count through an acquire load also sees the id.
            complexQueued.fetch_add(1, std::memory_order_release);
            return;
        }
    // With no free entry, the new id replaces the one in entry 0. The number of used entries stays
    // the same, so the count is left alone.
    complexQueue[0] = id;
}

// Reacts to a changed value. The value is passed by reference because a target id is rounded and
// checked here, and the caller gets back the id really used, or -1 for no target.
void AM_ParaMan::parameterChanged(std::int32_t& index, float& value, float& /*extra*/) {
    using namespace AM_Core;
    const CoreSlot slot = locate(index, metaCount, targetsPerMeta, matrixCount);
    const std::int32_t de = metaCount * targetsPerMeta;
    const std::int32_t e = std::max(1, targetsPerMeta);
    switch (slot.kind) {
    case CoreSlot::kMetaSlot: {
        const std::int32_t m = slot.index / e, s = slot.index % e;
        if (slot.member == kMetaTarget) {
            // Rounds to the nearest id. The floor matters for -1: adding 0.5 gives -0.5, which a
            // plain cast would turn into parameter 0 instead of -1.
            std::int32_t g = static_cast<std::int32_t>(std::floor(value + 0.5f));
            const ParameterInfo* target = getInfo(g);
            // Targets lie after the whole meta block (controls and slots): a slot's own up or down
            // value as a target would re-set itself without end.
            const std::int32_t metaEnd = parameterOffset + metaCount + 3 * de;
            if (g != -1 && !(g >= metaEnd && target && target->kind() == AM_ParamKind::kFloat)) g = -1;
            value = static_cast<float>(g);
            setMetaTarget(m, s, g);
        } else if (table) {
            // A changed up or down value passes the stored target on again, so setMetaTarget runs
            // for each member of the slot.
            setMetaTarget(m, s, table->metaTargets[slot.index].targetId);
        }
        return;
    }
    case CoreSlot::kMatrix: {
        if (slot.member != kMatrixTarget) return;
        std::int32_t g = static_cast<std::int32_t>(std::floor(value + 0.5f));
        const ParameterInfo* target = getInfo(g);
        // A target must be known to getInfo, be of float kind and not lie below this parameter's
        // index; anything else is stored as -1.
        if (!(target && g >= index && target->kind() == AM_ParamKind::kFloat)) g = -1;
        value = static_cast<float>(g);
        matrix[static_cast<std::size_t>(slot.index)].targetId = g;
        // Called after the new target is stored, so the engine finds the current id when it looks
        // at the matrix.
        if (engine) engine->matrixChanged();
        return;
    }
    case CoreSlot::kFixed:
        break;
    default:
        return;
    }
    switch (slot.index) {
    case kPFile:
        // While a preset is loading, the name change stays silent towards the host.
        if (!presetLoading && owner) owner->callHostCallback(2, 0);
        return;
    case kMidiC: {
        // Two int32: argument, command.
        if (engine) engine->midiLearnCommand(midiCommand[1], midiCommand[0]);
        return;
    }
    case kCtrlA:
    case kCtrlB:
        if (owner) owner->callHostCallback(8, 0);
        return;
    default:
        return;
    }
}

// Puts the default preset name in place directly, without going through parameterChanged, so no
// host callback results from it.
void AM_ParaMan::resetPresetName() {
    std::memset(presetFile, 0, sizeof presetFile);
    // Copies at most one byte less than the buffer holds; the cleared last byte then always ends
    // the string.
    std::strncpy(presetFile, "initialize.vkp", sizeof presetFile - 1);
    presetRevision = AM_Core::kPresetRevision;
}

// Makes the text buffers at least as large as asked, with a minimum of 128 or 512 bytes, and never
// shrinks them. Enlarging a buffer clears its text, so call this before filling it. A description
// size of 600 replaces a 512-byte buffer with 600 zero bytes; a later request for 300 changes
// nothing.
void AM_ParaMan::resizeMetaBuffers(std::int32_t author, std::int32_t description, std::int32_t usageSize,
                                   std::int32_t categories, std::int32_t features, std::int32_t character,
                                   std::int32_t bank) {
    // The order must match the metaText indexes used in getParameterPointer; the bank text is
    // index 6 and is handled separately below.
    const std::int32_t sizes[6] = {std::max(author, 128),    std::max(description, 512),
                                   std::max(usageSize, 512), std::max(categories, 512),
                                   std::max(features, 512),  std::max(character, 512)};
    for (int i = 0; i < 6; ++i)
        if (static_cast<std::int32_t>(metaText[i].size()) < sizes[i])
            metaText[i].assign(static_cast<std::size_t>(sizes[i]), '\0');
    if (static_cast<std::int32_t>(metaText[6].size()) < std::max(bank, 128))
        metaText[6].assign(static_cast<std::size_t>(std::max(bank, 128)), '\0');
}

void AM_ParaMan::reset() {
    // The flag is set with the first message and not cleared here, so further resets do not send
    // it again.
    if (presetProject > 5 && !projectNoticeSent) {
        sendToHost(0, 65, 0, nullptr);
        projectNoticeSent = true;
    }
}
