// The product's envelope generator: its parameter table, stage changes on gates and modes, and the
// per-voice rendering of exponential segments scaled by velocity and a level source.
#include "synth/Korvane_ADSR.h"

#include "params/AM_ParameterRow.h"

#include "engine/AM_CircuitContext.h"
#include "engine/AM_FastPow2.h"
#include "engine/AM_InterCom.h"
#include "foundation/AM_Log.h"
#include "params/AM_AudioObjectOwner.h"
#include "params/AM_GateMessages.h"
#include "params/AM_RelaxedAccess.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

using AdsrRow = AM_ParameterRow;

constexpr std::uint32_t kAdsrInt = AM_ParamKind::kInteger;
constexpr std::uint32_t kAdsrFloat = AM_ParamKind::kFloat;
constexpr std::uint32_t kAdsrText = AM_ParamKind::kComplexText;

// Records are fetched by parameter index, so the rows must stay in the order of the index
// constants. The Trigger row's maximum of 1 is a placeholder that getParameterInfo replaces with
// one derived from the installed name list.
constexpr AdsrRow kAdsrRows[Korvane_ADSR::kParameterCount] = {
    {"Atk", "Attack", kAdsrFloat, 0, 100, 1, 0xF},
    {"Dec", "Decay", kAdsrFloat, 0, 100, 50, 0xF},
    {"Sus", "Sustain", kAdsrFloat, 0, 100, 100, 0xF},
    {"FR", "Fall-Rise", kAdsrFloat, -100, 100, 0, 0xF},
    {"Rel", "Release", kAdsrFloat, 0, 100, 20, 0xF},
    {"Vel", "Velocity", kAdsrFloat, 0, 100, 0, 0xF},
    {"VSrc", "VelocitySource", kAdsrInt, 0, 0, 0, 0x30110, 0, 0, "Vel"},
    {"RMod", "RateMod", kAdsrFloat, -100, 100, 0, 0xF},
    {"RMSrc", "RateModSource", kAdsrInt, 0, 0, 0, 0x14, 0, 0, "RMod"},
    {"LMod", "LevelMod", kAdsrFloat, -100, 100, 0, 0xF},
    {"LMSrc", "LevelModSource", kAdsrInt, 0, 0, 0, 0x14, 0, 0, "LMod"},
    {"CRate", "ConstantRate", kAdsrInt, 0, 1, 0, 0x4},
    {"Snappy", "SnappyMode", kAdsrInt, 0, 1, 0, 0x4},
    {"FRRng", "FallRiseRange", kAdsrFloat, 0, 100, 100, 0xF},
    {"Label", "Label", kAdsrText, 0, 32, 0, 0x8000000},
    {"Attr", "Attract", kAdsrFloat, 0, 100, 0, 0xB},
    {"Lag", "Lag", kAdsrFloat, 0, 100, 0, 0xB},
    {"Trig", "Trigger", kAdsrInt, 0, 1, 0, 0x84},
};

const auto& adsrTable() {
    return AM_parameterTable<kAdsrRows>();
}

// Gives the part after the first colon, or the whole name if there is none. One character after
// the colon is skipped unread as the separator: "E1: Env" gives "Env", and "E1:" gives an empty
// string.
const char* longPartOf(const char* name) {
    const char* colon = std::strchr(name, ':');
    if (!colon) return name;
    return colon[1] != '\0' ? colon + 2 : colon + 1;
}

// A source as the envelope reads it, the unit's first control value: from its window, or the
// envelope's own last output (which it has not yet written into the window), or 0 for none. Found
// once a span, read at each unit.
struct AdsrSource {
    const float* window; // null: not read from a window
    bool own;
    float at(std::int32_t unit, float lastOutput) const {
        // A unit is four control values, so unit 2 starts at window[8]. The own case uses the
        // output passed by the caller, which moves on as the span is rendered.
        return window != nullptr ? window[4 * unit] : own ? lastOutput : 0.0f;
    }
};

inline AdsrSource adsrSource(const AM_CircuitContext& c, std::int32_t source, std::int32_t own) {
    // This range check must come before modWindows is indexed. Index 0 stands for no source and
    // reads as 0.
    if (source <= 0 || source >= AM_CircuitContext::kMaxSources) return {nullptr, false};
    if (source == own) return {nullptr, true};
    return {c.modWindows[source], false};
}

// The stage that follows one whose end was reached.
inline std::int32_t nextStage(std::int32_t stage, std::int32_t mode, std::int32_t noteGate, float fallRise) {
    if (mode == Korvane_ADSR::kLoopMode) {
        switch (stage) {
        case Korvane_ADSR::kAttackStage:
            return Korvane_ADSR::kDecayStage;
        case Korvane_ADSR::kDecayStage:
            // With no fall-rise the sustain segment settles on the sustain level. Anywhere
            // strictly between 0 and 100 that never meets an end limit, so a loop entering it
            // would stall there; it goes straight to release instead.
            return fallRise == 0.0f ? Korvane_ADSR::kReleaseStage : Korvane_ADSR::kSustainStage;
        case Korvane_ADSR::kSustainStage:
            return Korvane_ADSR::kReleaseStage;
        default:
            // The cycle restarts as long as the note gate is on. After note-off this same release
            // end leads to the finished stage.
            return noteGate == 1 ? Korvane_ADSR::kAttackStage : Korvane_ADSR::kFinished;
        }
    }
    switch (stage) {
    case Korvane_ADSR::kAttackStage:
        return Korvane_ADSR::kDecayStage;
    case Korvane_ADSR::kDecayStage:
    case Korvane_ADSR::kSustainStage:
        // Sustain follows itself, so outside loop mode reaching a limit does not end the note; a
        // closing gate does.
        return Korvane_ADSR::kSustainStage;
    default:
        return Korvane_ADSR::kFinished;
    }
}

// Whether a and b are the same float, bit for bit.
bool adsrSameBits(float a, float b) {
    // Comparing bits makes a NaN equal to itself and keeps +0 and -0 apart, so a match means that
    // later arithmetic gets the very same input.
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Whether two blocks hold the same bytes: sixteen at a time (the last sixteen overlapping the ones
// before), without a call.
bool adsrSameBlock(const Korvane_ADSRParams& a, const Korvane_ADSRParams& b) {
    constexpr std::size_t kBytes = sizeof a;
    static_assert(kBytes >= 16);
    const auto* x = reinterpret_cast<const unsigned char*>(&a);
    const auto* y = reinterpret_cast<const unsigned char*>(&b);
    const auto same = [x, y](std::size_t at) {
        return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + at)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + at)));
    };
    // The tail is loaded first, so a size that is no multiple of sixteen needs no special case.
    // For 40 bytes, this load covers 24 to 39 and the loop adds the loads at 0 and 16.
    __m128i all = same(kBytes - 16);
    for (std::size_t at = 0; at + 16 < kBytes; at += 16)
        all = _mm_and_si128(all, same(at));
    // The mask has one bit per byte, so 0xFFFF means that all sixteen columns matched in each
    // load. A false mismatch costs no more than a full render.
    return _mm_movemask_epi8(all) == 0xFFFF;
}

// Whether a held voice's span [first, end) reads what its last span read, bit for bit: its block,
// velocity, rate, and at each unit its level source and (when read) its rate source.
bool adsrHeldReadsTheSame(const Korvane_ADSRVoice& s, const Korvane_ADSRParams& p, const AM_CircuitContext& c,
                          std::int32_t own, std::int32_t first, std::int32_t end) {
    if (!adsrSameBlock(s.heldBlock, p) || !adsrSameBits(AM_Relaxed::load(s.velocity), s.heldVelocity) ||
        !adsrSameBits(c.sampleRate, s.heldSampleRate))
        return false;
    const AdsrSource levelIn = adsrSource(c, p.levelModSource, own);
    // Must agree with the way processSpan derives its rate amount. When that amount is zero the
    // rate source has no effect, and its movement need not end the hold.
    const bool ratesRead = p.rateModSource != 0 && p.rateMod * 0.05f != 0.0f;
    const AdsrSource rateIn = adsrSource(c, p.rateModSource, own);
    for (std::int32_t unit = first; unit < end; ++unit)
        if (!adsrSameBits(levelIn.at(unit, s.lastOutput), s.heldLevelIn) ||
            (ratesRead && !adsrSameBits(rateIn.at(unit, s.lastOutput), s.heldRateIn)))
            return false;
    return true;
}

} // namespace

// The trigger's record is kept in the object because its maximum depends on this instance's name
// list, while the other records come from the shared table.
Korvane_ADSR::Korvane_ADSR(AM_AudioObjectOwner* owner_, const char* instanceName)
    : AM_AudioObject(owner_, instanceName), triggerInfo(adsrTable().records[kTrigger]) {
    numParameters = kParameterCount;
    numOutputs = 1;
    messageMask |= AM_ModuleFlag::kGateEvents | AM_ModuleFlag::kModulationSource | AM_GateMessage::kReceivers;
    keepsWords = true; // the trigger's outputs, kept as the Trigger parameter changes
    // The last digit in the name wins: a name ending in 12 shows as "ADSR 2", and a name without
    // digits as "ADSR 0".
    int number = 0;
    for (const char* c = name; *c; ++c)
        if (*c >= '0' && *c <= '9') number = *c - '0';
    std::snprintf(displayName, sizeof displayName, "ADSR %d", number);
}

Korvane_ADSR::~Korvane_ADSR() = default;

Korvane_ADSRVoice* Korvane_ADSR::voiceAt(std::int32_t voice) {
    // Returns null before the voice state exists or for an index out of range, so callers must
    // test the result.
    if (!voiceState || voice < 0 || voice >= voiceCount()) return nullptr;
    // The two low bits of the stride are cleared before stepping, which keeps each voice on a
    // four-byte boundary relative to the first.
    const std::ptrdiff_t step = voiceStride & ~3;
    return reinterpret_cast<Korvane_ADSRVoice*>(static_cast<char*>(voiceState) + voice * step);
}

// ---------------------------------------------------------------- parameters

const ParameterInfo* Korvane_ADSR::getParameterInfo(std::int32_t index) {
    if (index < 0 || index >= kParameterCount) return nullptr;
    if (index == kTrigger) {
        // The value is an index into the name list: five names give a maximum of 4, and an empty
        // list gives 0. It is refreshed at each query, so a list installed later is picked up.
        triggerInfo.maxValue = static_cast<float>(std::max<std::int32_t>(0, triggerNameCount - 1));
        return &triggerInfo;
    }
    return &adsrTable().records[index];
}

std::int32_t Korvane_ADSR::getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) {
    if (index == kTrigger && triggerNames) {
        names = triggerNames;
        return triggerNameCount;
    }
    names = nullptr;
    return 0;
}

void* Korvane_ADSR::getParameterPointer(std::int32_t index) {
    Korvane_ADSRParams* p = params();
    // Answered before the block is tested, since the label lives in the object and is available
    // even without a parameter block.
    if (index == kLabel) return displayName;
    if (!p || index < 0 || index >= kParameterCount) return nullptr;
    switch (index) {
    case kAttack:
        return &p->attack;
    case kDecay:
        return &p->decay;
    case kSustain:
        return &p->sustain;
    case kFallRise:
        return &p->fallRise;
    case kRelease:
        return &p->release;
    case kVelocity:
        return &p->velocity;
    case kVelocitySource:
        return &p->velocitySource;
    case kRateMod:
        return &p->rateMod;
    case kRateModSource:
        return &p->rateModSource;
    case kLevelMod:
        return &p->levelMod;
    case kLevelModSource:
        return &p->levelModSource;
    case kConstantRate:
        return &p->constantRate;
    case kSnappyMode:
        return &p->snappyMode;
    case kFallRiseRange:
        return &p->fallRiseRange;
    case kAttract:
        return &p->attract;
    case kLag:
        return &p->lag;
    case kTrigger:
        return &p->trigger;
    default:
        return nullptr;
    }
}

AM_AudioObject* Korvane_ADSR::findModuleByLongName(const char* longName) {
    // The host's own lookup has priority; a miss there falls through to the walk below.
    if (auto* host = dynamic_cast<AM_InterComHost*>(owner))
        if (AM_AudioObject* found = host->findModule(longName)) return found;
    // Without an engine root (or before its module records exist) the tree answers.
    auto* root = dynamic_cast<AM_AudioObject*>(getRoot());
    // If the root is not an audio object, the search starts at this module and covers it, the
    // siblings after it and their children.
    if (!root) root = this;
    struct Walk {
        // Depth first: a module is compared, then its children, then its next sibling. With
        // duplicate long names the first one met in that order is returned.
        static AM_AudioObject* find(AM_AudioObject* m, const char* text) {
            for (; m; m = m->nextModule()) {
                if (std::strcmp(longPartOf(m->name), text) == 0) return m;
                if (AM_AudioObject* child = m->firstChildModule())
                    if (AM_AudioObject* hit = find(child, text)) return hit;
            }
            return nullptr;
        }
    };
    return Walk::find(root, longName);
}

void Korvane_ADSR::parameterChanged(std::int32_t& index, float& value, float&) {
    // Trigger is the one parameter that needs work here: its value selects a name that must be
    // resolved into a mode and a source module.
    if (index != kTrigger) return;
    for (std::int32_t v = 0; v < voiceCount(); ++v)
        if (Korvane_ADSRVoice* s = voiceAt(v)) {
            // A gate left open by the former source would never be closed, since receiveMessage
            // drops messages from other senders. Clearing held as well forces a full render next.
            AM_Relaxed::storeInt(&s->externalGate, 0);
            s->held = 0;
        }
    // The old source and its recorded outputs are dropped before the choice is examined, so the
    // early return below leaves plain gate mode with no source attached.
    triggerSource = nullptr;
    keepTrigger(0, 0);
    Korvane_ADSRParams* p = params();
    // The float is truncated to an index. An index outside the list, or a missing list, falls back
    // to gate mode.
    const std::int32_t choice = static_cast<std::int32_t>(value);
    if (!triggerNames || choice < 0 || choice >= triggerNameCount) {
        if (p) p->triggerMode = kGateMode;
        return;
    }
    const char* chosen = triggerNames[choice];
    // A name that matches none of the fixed choices below is taken as the long name of a module.
    std::int32_t mode = kModuleGateMode;
    if (std::strcmp(chosen, "Gate") == 0) {
        mode = kGateMode;
    } else if (std::strcmp(chosen, "Loop") == 0) {
        mode = kLoopMode;
    } else if (std::strncmp(chosen, "ModSeq", 6) == 0) {
        // The sequencer lanes of the voice module: "ModSeq1" lane mask 1, "ModSeq2" mask 2.
        mode = kLaneGateMode;
        laneMask = chosen[6] == '2' ? 2 : 1;
        triggerSource = findModuleByLongName("Korvane");
    } else {
        triggerSource = findModuleByLongName(chosen);
    }
    // Source outputs are recorded just for a module trigger that was found. The other modes pass
    // an empty range, which clears the record.
    const bool fromModule = mode == kModuleGateMode && triggerSource != nullptr;
    keepTrigger(fromModule ? triggerSource->firstOutput : 0, fromModule ? triggerSource->numOutputs : 0);
    if (p) p->triggerMode = mode;
}

bool Korvane_ADSR::readsSourcesOf(const AM_AudioObject* module, std::int32_t first, std::int32_t count,
                                  const AM_RunRecord& record) const {
    const auto* p = static_cast<const Korvane_ADSRParams*>(record.parameterBlock);
    // The range is half open: first 5 with count 2 matches sources 5 and 6.
    const auto within = [first, count](std::int32_t s) { return s >= first && s < first + count; };
    // Without a parameter block the sources cannot be known, so the answer is yes, the cautious
    // one.
    return p == nullptr || (module != nullptr && module == triggerSource) ||
           within(AM_Relaxed::loadInt(&p->levelModSource)) || within(AM_Relaxed::loadInt(&p->rateModSource));
}

void Korvane_ADSR::keepTrigger(std::int32_t first, std::int32_t count) {
    std::uint32_t words[2] = {0, 0};
    // Source 0 means none and has no bit. Sources 1 to 23 use bits 0 to 22 of the first word and
    // 24 to 46 the same bits of the second: first 23 with count 2 sets bit 22 of word 0 and bit 0
    // of word 1.
    for (std::int32_t s = std::max(first, 1); s < first + count; ++s) {
        if (s <= 23)
            words[0] |= 1u << (s - 1);
        else if (s <= 46)
            words[1] |= 1u << (s - 24);
    }
    keepSourcesRead(words[0], words[1]);
}

void Korvane_ADSR::addSourcesRead(std::uint32_t words[2]) const {
    words[0] |= keptSourcesRead(0);
    words[1] |= keptSourcesRead(1);
}

void Korvane_ADSR::setTriggerSourceNames(const AM_NameSlot* names, std::int32_t count) {
    // Just the pointer is stored, so the array must outlive its use here. A null list forces the
    // count to 0, which parameterChanged and getParameterInfo rely on.
    triggerNames = names;
    triggerNameCount = names ? std::max<std::int32_t>(0, count) : 0;
}

// ---------------------------------------------------------------- life cycle

AM_ProcessRoutine Korvane_ADSR::getProcessRoutine(AM_ProcessContext&) {
    return &Korvane_ADSR::processEnvelope;
}

void Korvane_ADSR::reset() {
    for (std::int32_t v = 0; v < voiceCount(); ++v)
        if (Korvane_ADSRVoice* s = voiceAt(v)) {
            // Makes the next event of kind 3 start the envelope afresh instead of continuing from
            // the level kept here.
            s->restartPending = 1;
            s->held = 0;
            // Zeroed state reads as an attack: a voice that never had a note would rise by itself.
            if (s->noteGate == 0) {
                s->stage = kFinished;
                s->level = 0.0f;
                s->lastOutput = 0.0f;
            }
        }
}

void Korvane_ADSR::getOutputInfo(std::int32_t output, ModulationSourceName& out) {
    AM_AudioObject::getOutputInfo(output, out);
    out.flags = 0x590000;
    out.valueCount = 1;
}

void Korvane_ADSR::prepare(AM_ProcessContext&) {
    // The render routine works from the block and finds its output window through this index. It
    // writes nothing while the index is outside 1 to kMaxSources - 1.
    if (Korvane_ADSRParams* p = params()) p->outputIndex = firstOutput;
}

// ---------------------------------------------------------------- gate events and messages

void Korvane_ADSR::receiveGateEvent(std::int32_t& voice, std::int32_t& kind, float& velocity, float&,
                                    AM_ProcessContext&) {
    Korvane_ADSRVoice* s = voiceAt(voice);
    const Korvane_ADSRParams* p = params();
    if (!s || !p) return;
    // An event may change velocity or stage, so the held shortcut must not survive it.
    s->held = 0;

    if (p->triggerMode == kModuleGateMode || p->triggerMode == kLaneGateMode) {
        switch (kind) {
        case 1:
            AM_Relaxed::store(s->velocity, velocity);
            s->level = 0.0f;
            s->lastOutput = 0.0f;
            // With the seen gate at 0, a trigger that is already open counts as a rising edge in
            // the next span and starts the attack.
            s->externalGateSeen = 0;
            s->amplitudePending = 1;
            s->stage = kFinished;
            s->noteGate = 1; // waits for its trigger
            break;
        case 0:
            // The stage is left alone: processSpan combines this flag with the external gate, sees
            // the falling edge and starts the release itself.
            s->noteGate = 0;
            break;
        case 3:
            AM_printMessage("ALERT: we don't handle continuous stealing with external triggers");
            break;
        default:
            break;
        }
        return;
    }

    std::int32_t k = kind;
    // After a reset there is no output worth continuing from, so the first kind 3 event is handled
    // as a new note.
    if (k == 3 && s->restartPending) {
        s->restartPending = 0;
        s->lastOutput = 0.0f;
        k = 1;
    }
    switch (k) {
    case 1:
        AM_Relaxed::store(s->velocity, velocity);
        s->amplitudePending = 1;
        s->noteGate = 1;
        s->externalGateSeen = 0;
        // The note begins in the first stage that has something to do. With attack 0 and decay 50
        // it starts at level 100 in decay; with attack and decay both 0 it starts at the sustain
        // level.
        if (p->attack > 0.0f) {
            s->stage = kAttackStage;
            s->level = 0.0f;
        } else if (p->decay > 0.0f) {
            s->stage = kDecayStage;
            s->level = 100.0f;
        } else if (p->sustain > 0.0f || p->fallRise > 0.0f) {
            s->stage = kSustainStage;
            s->level = p->sustain;
        } else {
            s->stage = kFinished;
            s->level = 0.0f;
        }
        // A provisional output on the 0 to 1 scale. The first unit may read it for snappy timing
        // or when the envelope modulates itself.
        s->lastOutput = s->level * 0.01f;
        break;
    case 3: {
        s->noteGate = 1;
        const float previous = AM_Relaxed::load(s->velocity);
        if (p->velocity > 0.0f && velocity != previous) {
            // Rescale the level so that the output goes on without a step under the new velocity.
            const float e = p->velocity * 0.01f;
            // With the Velocity parameter at 100, an output of 0.5 and a new velocity of 0.25, the
            // level becomes 50 / 0.25 = 200. The floor of 0.001 prevents a division by zero at
            // velocity 0.
            s->level = s->lastOutput * 100.0f / std::max(0.001f, e * velocity + 1.0f - e);
        }
        if (p->attack > 0.0f) {
            // A rescaled level above 100 would be cut to 100 by the attack stage. Decay has no
            // such cut, so the level falls from where it is.
            s->stage = s->level > 100.0f ? kDecayStage : kAttackStage;
        } else {
            s->level = 100.0f;
            if (p->decay > 0.0f) {
                s->stage = kDecayStage;
            } else if (p->sustain > 0.0f || p->fallRise > 0.0f) {
                s->stage = kSustainStage;
                s->level = p->sustain;
            } else {
                s->stage = kFinished;
            }
        }
        AM_Relaxed::store(s->velocity, velocity);
        break;
    }
    case 0:
        s->noteGate = 0;
        // A finished voice stays finished; sending it to release would start it sounding again
        // from its stored level.
        if (s->stage < kFinished) s->stage = kReleaseStage;
        break;
    default:
        break;
    }
}

void Korvane_ADSR::receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) {
    if (kind != AM_GateMessage::kGateOn && kind != AM_GateMessage::kGateOff) {
        AM_AudioObject::receiveMessage(sender, kind, index, data);
        return;
    }
    // With no trigger source set, the sender test also fails for null, so no stray message gets
    // through.
    if (!sender || sender != static_cast<AM_Object*>(triggerSource)) return;
    // The optional data is a 32-bit lane mask, and a message with no lane in common with laneMask
    // is dropped. Without data there is no lane filter.
    if (data) {
        std::int32_t mask = 0;
        std::memcpy(&mask, data, sizeof mask);
        if ((mask & laneMask) == 0) return;
    }
    float v = 0.0f;
    if (kind == AM_GateMessage::kGateOn && data) {
        char query[48];
        // The velocity is asked of the source by text, for example "GateOn V:3|M:2" for voice 3
        // and lane mask 2. An unanswered query leaves v at 0.
        std::snprintf(query, sizeof query, "GateOn V:%d|M:%d", static_cast<int>(index),
                      static_cast<int>(laneMask));
        float answer = 0.0f;
        if (triggerSource->getNamedValue(query, &answer)) v = answer;
        // A gate below the lowest MIDI velocity is a lane that is barely open: ignore it.
        if (v > 0.0f && v < 1.0f / 127.0f) return;
    }
    // A negative index addresses all voices; otherwise the loop runs once.
    const std::int32_t first = index < 0 ? 0 : index;
    const std::int32_t last = index < 0 ? voiceCount() - 1 : index;
    for (std::int32_t k = first; k <= last; ++k) {
        Korvane_ADSRVoice* s = voiceAt(k);
        if (!s) continue;
        if (kind == AM_GateMessage::kGateOn) {
            AM_Relaxed::store(s->externalVelocity, v);
            // Zero means that no velocity was supplied, so the one from the note stays. The stage
            // is not touched here: processSpan acts on the gate when it next renders.
            if (v != 0.0f) AM_Relaxed::store(s->velocity, v);
            AM_Relaxed::storeInt(&s->externalGate, 1);
        } else {
            AM_Relaxed::storeInt(&s->externalGate, 0);
        }
    }
}

// ---------------------------------------------------------------- processing

void Korvane_ADSR::processEnvelope(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                                   AM_ProcessContext& context) {
    auto& s = *static_cast<Korvane_ADSRVoice*>(record.voiceState);
    const auto& p = *static_cast<const Korvane_ADSRParams*>(record.parameterBlock);
    auto& c = static_cast<AM_CircuitContext&>(context);
    const std::int32_t own = p.outputIndex;
    if (own <= 0 || own >= AM_CircuitContext::kMaxSources) return;
    const std::int32_t first = std::max<std::int32_t>(0, chunkStart);
    // A window holds four units, so the chunk is clipped to them: start 3 with length 2 renders
    // unit 3 alone.
    const std::int32_t end = std::min<std::int32_t>(4, chunkStart + chunkLength);
    if (end <= first) return;
    // A held voice that reads what it read: its units stand as they stood, its output as it was.
    if (s.held && p.triggerMode != kModuleGateMode && p.triggerMode != kLaneGateMode && s.stage < kFinished &&
        adsrHeldReadsTheSame(s, p, c, own, first, end)) {
        // The window must still be filled and marked active for its readers. The voice state is
        // left untouched, so the next span can take this path again.
        c.modActivity[own] = 1;
        float* window = c.modWindows[own];
        for (std::int32_t i = 4 * first; i < 4 * end; ++i)
            window[i] = s.lastOutput;
        return;
    }
    processSpan(s, p, c, own, first, end);
}

// Out of line: the held voices' path above stays free of this one's register saves.
[[gnu::noinline]] void Korvane_ADSR::processSpan(Korvane_ADSRVoice& s, const Korvane_ADSRParams& p,
                                                 AM_CircuitContext& c, std::int32_t own, std::int32_t first,
                                                 std::int32_t end) {
    // Renders in this order: take over external gate edges, set up the modulation amounts, then
    // per unit derive the stage's target and time, run four steps and test for the stage's end.
    // The state is worked on in locals and written back at the end.
    float* window = c.modWindows[own];
    const bool external = p.triggerMode == kModuleGateMode || p.triggerMode == kLaneGateMode;
    float velocity = AM_Relaxed::load(s.velocity);
    if (external) {
        // The envelope runs while both the trigger and the note are on, so either one closing
        // counts as a falling edge.
        const std::int32_t gate = (AM_Relaxed::loadInt(&s.externalGate) != 0 && s.noteGate != 0) ? 1 : 0;
        const float ev = AM_Relaxed::load(s.externalVelocity);
        if (ev != 0.0f) velocity = ev;
        if (gate != s.externalGateSeen) {
            // A rising edge restarts the attack from any stage without clearing the level; a
            // falling edge releases a stage that is still running.
            if (gate)
                s.stage = kAttackStage;
            else if (s.stage < kFinished)
                s.stage = kReleaseStage;
            s.externalGateSeen = gate;
        }
    }

    c.modActivity[own] = 1;
    s.held = 0;
    if (s.stage >= kFinished) {
        // An armed voice waiting for its external trigger still counts as active although it
        // outputs zeros. Otherwise the finished voice reports no activity.
        if (!(external && s.noteGate == 1)) c.modActivity[own] = 0;
        for (std::int32_t i = 4 * first; i < 4 * end; ++i)
            window[i] = 0.0f;
        return;
    }

    const float lm = p.levelModSource != 0 ? p.levelMod * 0.01f : 0.0f;
    // The rate amount is an exponent of two: a parameter of 20 gives 1, so a source value of 1
    // doubles the stage time. Without a source both amounts are zero.
    const float rm = p.rateModSource != 0 ? p.rateMod * 0.05f : 0.0f;
    const float vs = p.velocity * 0.01f;
    // Velocity depth fades between no effect and full effect: depth 50 with velocity 0.5 gives
    // 0.25 + 0.5 = 0.75, and depth 0 gives 1.
    const float u = vs * velocity + (1.0f - vs);
    const double sampleRate = c.sampleRate > 0.0f ? c.sampleRate : 44100.0;

    const AdsrSource levelIn = adsrSource(c, p.levelModSource, own),
                     rateIn = adsrSource(c, p.rateModSource, own);
    float level = s.level;
    float lastOutput = s.lastOutput;
    float amplitude = s.amplitude;
    // A new note takes its amplitude at once instead of gliding from the previous note's.
    // Subtracting lm makes a source of 1 leave u unchanged: with lm 0.5 and u 1, a source of 0
    // gives 0.5, scaled to 0.005 because levels run to 100.
    if (s.amplitudePending) {
        const float l0 = levelIn.at(first, lastOutput);
        amplitude = (lm * l0 + u - lm) * 0.01f;
    }
    float lower = 0.0f, upper = 100.0f;
    float target = 0.0f, stageTime = 0.0f;
    std::int32_t stage = s.stage;
    // Matches no stage, so the first unit always sets up its target and time, and parameter edits
    // take effect at the next span.
    std::int32_t previousStage = -1;
    // Whether the last unit stood and its stage went on; a pending amplitude moved the output
    // under the first unit's reads.
    bool lastStood = false;
    const bool pendingAtStart = s.amplitudePending != 0;

    for (std::int32_t unit = first; unit < end; ++unit) {
        if (stage != previousStage) {
            float pt = 0.0f;
            switch (stage) {
            case kAttackStage:
                pt = p.attack;
                // An exponential never reaches its own target, so it aims past the end. From 0
                // towards 115 it crosses 100 with 15/115, about 13 %, of the way left.
                target = 115.0f;
                break;
            case kDecayStage:
                pt = p.decay;
                lower = p.sustain;
                // The target lies below the sustain level so that the limit is crossed in finite
                // time: sustain 50 with attract 0 aims at 49. With constant rate the target
                // ignores sustain, so the slope does not depend on it. A larger attract falls
                // faster.
                target = p.constantRate ? -1.0f - p.attract : p.sustain - 1.0f - p.attract;
                break;
            case kSustainStage: {
                const float f = p.fallRise;
                if (f == 0.0f) {
                    // Aiming at the sustain level itself lets the output follow later sustain
                    // edits at the decay's speed.
                    pt = p.decay;
                    target = p.sustain;
                } else if (f > 0.0f) {
                    // Small amounts are stretched towards very slow times: 5 gives 247.5. The two
                    // formulas meet at 10, where both give 90, so there is no jump.
                    pt = f < 10.0f ? 300.0f - 2.1f * f * f : 100.0f - f;
                    // The range scales the way left to the top: sustain 40 and range 50 aim at 40
                    // + 0.5 * 60 = 70. The limit then sits at 69, since 70 itself is approached
                    // but not reached.
                    target = p.fallRiseRange < 100.0f
                                 ? p.sustain + p.fallRiseRange * 0.01f * (100.0f - p.sustain)
                                 : 100.0f;
                    upper = target - 1.0f;
                } else {
                    pt = f > -10.0f ? 300.0f - 2.1f * f * f : 100.0f + f;
                    // The mirror case downwards: sustain 40 and range 50 aim at 40 - 20.5 = 19.5,
                    // with the limit at 20.5. At full range the target is -1 and the limit 0.
                    target = p.fallRiseRange < 100.0f
                                 ? p.sustain + p.fallRiseRange * 0.01f * (-1.0f - p.sustain)
                                 : -1.0f;
                    lower = target + 1.0f;
                }
                break;
            }
            case kReleaseStage:
                pt = p.release;
                target = -1.0f - p.attract;
                break;
            default:
                // Finished inside the span: the rest is silent, the levels stay as they were.
                s.stage = stage;
                for (std::int32_t i = 4 * unit; i < 4 * end; ++i)
                    window[i] = 0.0f;
                return;
            }
            // The cubic curve gives fine control over short times: 50 gives 250, which is 2.5
            // seconds, and 100 gives 2000, which is 20 seconds.
            const float q = pt * 0.01f;
            stageTime = 2000.0f * q * q * q;
        }
        previousStage = stage;

        float h = stageTime;
        if (rm != 0.0f) h *= AM_math::fastPow2Floor(rm * rateIn.at(unit, lastOutput));
        // Snappy timing follows the output: the stage time is about tripled near 0 and cut to
        // about 3/16 at an output of 1.
        if (p.snappyMode) h *= 3.0f * AM_math::fastPow2Floor(-4.0f * lastOutput);
        // The distance to the target shrinks to 1 % in h / 100 seconds.
        if (h != s.factorTime || sampleRate != s.factorRate) {
            // The factor is cached per voice because log and exp are costly, and is recomputed
            // when time or sample rate changes. The 4.0 is there because one step spans four
            // samples. A time of 0 gives factor 0, which puts the level on its target in one step.
            s.factor = h > 0.0f
                           ? std::exp(4.0 * std::log(0.01) / (static_cast<double>(h) * 0.01 * sampleRate))
                           : 0.0;
            s.factorTime = h;
            s.factorRate = sampleRate;
        }
        const double factor = s.factor;
        const double t = target;
        const float l = levelIn.at(unit, lastOutput);
        // The amplitude glides to this unit's modulated value in four equal steps, which avoids a
        // jump from one unit to the next.
        const float step = ((lm * l + u - lm) * 0.01f - amplitude) * 0.25f;
        // Decay and release may start above 100 after a kind 3 event rescaled the level, so
        // cutting them would cause a step.
        const bool cutAtTop = stage != kDecayStage && stage != kReleaseStage;
        float* out = window + 4 * unit;
        // A level and amplitude that a step leaves as they are (a sustain reached) stay so for
        // the unit's four steps: no serial chain to run.
        float next = static_cast<float>((level - t) * factor + t);
        if (cutAtTop && next > 100.0f) next = 100.0f;
        next = std::max(0.0f, next);
        lastStood = adsrSameBits(next, level) && adsrSameBits(amplitude + step, amplitude);
        if (lastStood) {
            lastOutput = amplitude * level;
            for (int k = 0; k < 4; ++k)
                out[k] = lastOutput;
            // The units after it, while the stage goes on and they read what this one read (the
            // same time and level source, bit for bit), stand as it did: the same values.
            const bool stageGoesOn = !(level <= lower || (cutAtTop && level >= upper));
            // Repeats the time calculation for the next unit exactly as the outer loop would. Any
            // difference in bits breaks off and leaves that unit to the full path.
            while (stageGoesOn && unit + 1 < end) {
                float h2 = stageTime;
                if (rm != 0.0f) h2 *= AM_math::fastPow2Floor(rm * rateIn.at(unit + 1, lastOutput));
                if (p.snappyMode) h2 *= 3.0f * AM_math::fastPow2Floor(-4.0f * lastOutput);
                if (!adsrSameBits(h2, h) || !adsrSameBits(levelIn.at(unit + 1, lastOutput), l)) break;
                ++unit;
                for (int k = 0; k < 4; ++k)
                    window[4 * unit + k] = lastOutput;
            }
        } else {
            for (int k = 0; k < 4; ++k) {
                level = static_cast<float>((level - t) * factor + t);
                amplitude += step;
                if (cutAtTop && level > 100.0f) level = 100.0f;
                level = std::max(0.0f, level);
                lastOutput = amplitude * level;
                out[k] = lastOutput;
            }
        }
        // The end is tested once per unit, after its four steps, so a new stage begins on a unit
        // boundary.
        if (level <= lower || (cutAtTop && level >= upper)) {
            // The limits go back to the full range before the stage changes, since a stage's setup
            // narrows just those it needs. Otherwise decay's lower limit would end a following
            // release at the sustain level.
            lower = 0.0f;
            upper = 100.0f;
            stage = nextStage(stage, p.triggerMode, s.noteGate, p.fallRise);
            lastStood = false;
        }
    }
    s.stage = stage;
    s.level = level;
    s.lastOutput = lastOutput;
    s.amplitude = amplitude;
    s.amplitudePending = 0;
    // Holding needs a last unit that stood still in a running stage, with no amplitude freshly
    // set. External modes are left out because their gate must be examined in each span.
    if (lastStood && !pendingAtStart && !external && stage < kFinished) {
        s.held = 1;
        s.heldBlock = p;
        s.heldVelocity = velocity;
        s.heldSampleRate = c.sampleRate;
        // The inputs are recorded as the last unit read them. adsrHeldReadsTheSame compares the
        // next span with these, so a new input to the rendering must be added in both places.
        s.heldLevelIn = levelIn.at(end - 1, lastOutput);
        s.heldRateIn = rateIn.at(end - 1, lastOutput);
    }
}
