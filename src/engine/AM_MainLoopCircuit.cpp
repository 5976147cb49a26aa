// The engine's top circuit: the four smoothed MIDI controller sources and their windows, the master
// output, resting chunks, value-change notes, and the standard and simple process routines.
#include "engine/AM_MainLoopCircuit.h"

#include "engine/AM_CircuitContext.h"
#include "foundation/AM_Log.h"
#include "params/AM_ParaMan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

std::int32_t align16(std::int32_t bytes) {
    return (bytes + 15) & ~15;
}

const ParameterInfo* ownRecord(std::int32_t i) {
    static const std::array<ParameterInfo, 3> records = [] {
        ParameterInfo output("CcOp", "Output", AM_ParamKind::kFloat, 0.0f, 200.0f, 100.0f, "");
        output.flags = 7;
        ParameterInfo random("RnDm", "Random", AM_ParamKind::kFloat, 0.0f, 100.0f, 10.0f, "");
        random.flags = 0x403;
        ParameterInfo randomize("RnDmB", "Randomize", AM_ParamKind::kInteger, 0.0f, 1.0f, 0.0f, "");
        randomize.flags = 0x2480;
        return std::array<ParameterInfo, 3>{output, random, randomize};
    }();
    return i >= 0 && i < 3 ? &records[i] : nullptr;
}

// Values [first, end) of a window, both multiples of 4 (whole units): one vector store a unit.
void fillWindow(float* window, std::int32_t first, std::int32_t end, float value) {
    if (first == 0 && end == AM_CircuitContext::kWindowValues) { // a whole chunk: four stores
        std::fill_n(window, AM_CircuitContext::kWindowValues, value);
        return;
    }
    for (std::int32_t v = first; v < end; v += 4)
        for (std::int32_t k = 0; k < 4; ++k)
            window[v + k] = value;
}

// Window values of a chunk for one source.
void writeWindow(AM_CircuitContext& ctx, std::int32_t source, std::int32_t start, std::int32_t length,
                 AM_MainLoopCircuit::Controller& c) {
    if (source < 0 || source >= AM_CircuitContext::kMaxSources) return;
    float* window = ctx.modWindows[source];
    const std::int32_t first = 4 * start;
    const std::int32_t end = std::min(4 * (start + length), AM_CircuitContext::kWindowValues);
    if (c.slope == 0.0f) {
        // A local copy: the window's stores could otherwise be c.current's, read again each step.
        fillWindow(window, first, end, c.current);
        return;
    }
    float value = c.current;
    for (std::int32_t v = first; v < end; ++v) {
        value += c.slope;
        window[v] = value;
    }
    c.current = value;
}

// The SMOOTH slope: steep far from the target, gentle close to it; it never shrinks during an
// approach. Returns true when the chunk's projection passes the target (the chunk holds it).
bool smoothSlope(AM_MainLoopCircuit::Controller& c, float m, float inverseRate, std::int32_t length) {
    const float q = (1.05f - std::fabs(m)) * 0.5f;
    const float d = 12.0f * inverseRate * m / (q * q);
    if (std::fabs(d) > std::fabs(c.slope)) c.slope = d;
    const float projected = c.current + c.slope * 4.0f * static_cast<float>(length);
    return m > 0.0f ? projected > c.target : projected < c.target;
}

} // namespace

AM_MainLoopCircuit::AM_MainLoopCircuit(AM_AudioObjectOwner* owner_, std::int32_t channels)
    : AM_CircuitObject(owner_, "main: Main Output", channels, 0) {
    numParameters += kOwnParameters;
    numOutputs = kControllerSources;
    numOutputBuffers = kControllerSources;
}

std::int32_t AM_MainLoopCircuit::getVoiceDataSize() {
    return circuitVoiceBytes() + kControllerSources * static_cast<std::int32_t>(sizeof(Controller));
}

std::int32_t AM_MainLoopCircuit::getSharedDataSize() {
    return circuitSharedBytes() + align16(static_cast<std::int32_t>(sizeof(MainShared)));
}

const ParameterInfo* AM_MainLoopCircuit::getParameterInfo(std::int32_t index) {
    if (index < kOwnParameters) return ownRecord(index);
    return AM_CircuitObject::getParameterInfo(index - kOwnParameters);
}

std::int32_t AM_MainLoopCircuit::getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) {
    names = nullptr;
    if (index < kOwnParameters) return 0;
    return AM_CircuitObject::getParameterValueNames(index - kOwnParameters, names);
}

void* AM_MainLoopCircuit::getParameterPointer(std::int32_t index) {
    if (index == 0) return &outputLevel;
    if (index < kOwnParameters) {
        MainShared* m = mainShared();
        if (!m) return nullptr;
        return index == 1 ? static_cast<void*>(&m->random) : static_cast<void*>(&m->randomize);
    }
    return AM_CircuitObject::getParameterPointer(index - kOwnParameters);
}

void AM_MainLoopCircuit::parameterChanged(std::int32_t& index, float& value, float& extra) {
    if (index == 2) {
        if (value != 0.0f) {
            AM_printMessage("randomizing...\n");
            MainShared* m = mainShared();
            const float amount = m ? m->random : 10.0f;
            if (auto* root = dynamic_cast<AM_AudioObject*>(getRoot())) root->randomizeAll(amount);
        }
        return;
    }
    if (index < kOwnParameters) return; // "Output" and "Random" only store their value
    std::int32_t baseIndex = index - kOwnParameters;
    AM_CircuitObject::parameterChanged(baseIndex, value, extra);
}

AM_ProcessRoutine AM_MainLoopCircuit::getProcessRoutine(AM_ProcessContext&) {
    return routineSelector != 0 ? &AM_MainLoopCircuit::processStandard : &AM_MainLoopCircuit::processSimple;
}

void AM_MainLoopCircuit::getOutputInfo(std::int32_t output, ModulationSourceName& out) {
    static const char* const names[kControllerSources] = {"ModWhl", "PitchW", "CtrlA", "CtrlB"};
    static const std::uint32_t flags[kControllerSources] = {0x60002, 0x50003, 0x70002, 0x70002};
    std::memset(out.name, 0, sizeof out.name);
    if (output >= 0 && output < kControllerSources) {
        std::snprintf(out.name, sizeof out.name, "%s", names[output]);
        out.flags = flags[output];
        out.bipolar = output == 1 ? 1 : 0; // pitch bend, -1..1
    } else {
        char text[kNameField + 16];
        std::snprintf(text, sizeof text, "%s %d", name, static_cast<int>(output));
        std::memcpy(out.name, text, sizeof out.name - 1);
        out.flags = 0xa0000;
    }
    out.valueCount = 1;
}

void AM_MainLoopCircuit::prepare(AM_ProcessContext& context_) {
    AM_CircuitObject::prepare(context_);
    if (MainShared* m = mainShared()) m->firstSource = firstOutputBuffer;
}

void AM_MainLoopCircuit::receiveMidiEvent(std::int32_t type, std::int32_t, float, float field2,
                                          std::int32_t) {
    std::int32_t j = -1;
    switch (type) {
    case 3:
        j = kPitchWheel;
        break;
    case 4:
        j = kModWheel;
        break;
    case 17:
        j = kControlA;
        break;
    case 18:
        j = kControlB;
        break;
    default:
        return;
    }
    if (Controller* c = controllers()) {
        c[j].target = field2;
        c[j].slope = 0.0f;
    }
}

void AM_MainLoopCircuit::processStandard(std::int32_t& start, std::int32_t& length, AM_RunRecord& record,
                                         AM_ProcessContext& context_) {
    auto* self = static_cast<AM_MainLoopCircuit*>(record.module);
    auto& ctx = static_cast<AM_CircuitContext&>(context_);
    if (auto* v = static_cast<VoiceState*>(record.voiceState)) {
        v->chunkLength = length;
        v->chunkStart = start;
    }
    bool breaks = self->takePublishedPlan();
    SharedState* s = self->getCircuitState();
    MainShared* shared = self->mainShared();
    Controller* cs = self->controllers();
    const float steps = 4.0f * static_cast<float>(length);

    const std::int32_t firstSource = shared ? shared->firstSource : -1;
    // Controllers on their targets (the usual chunk): each window takes its target over the chunk's
    // values, as the loop below would give it, without the loop's bounds and smoothing steps.
    const bool windowsKnown =
        firstSource >= 0 && firstSource + kControllerSources <= AM_CircuitContext::kMaxSources;
    if (cs && length > 0 && windowsKnown && cs[0].target - cs[0].current == 0.0f &&
        cs[1].target - cs[1].current == 0.0f && cs[2].target - cs[2].current == 0.0f &&
        cs[3].target - cs[3].current == 0.0f) {
        // The targets are read first: the window stores could otherwise be theirs, read again.
        float values[kControllerSources];
        for (std::int32_t j = 0; j < kControllerSources; ++j) {
            values[j] = cs[j].target;
            cs[j].current = values[j];
            cs[j].slope = 0.0f;
        }
        const std::int32_t first = 4 * start;
        const std::int32_t end = std::min(4 * (start + length), AM_CircuitContext::kWindowValues);
        if (first == 0 && end == AM_CircuitContext::kWindowValues) { // whole windows: four stores each
            for (std::int32_t j = 0; j < kControllerSources; ++j)
                std::fill_n(ctx.modWindows[firstSource + j], AM_CircuitContext::kWindowValues, values[j]);
        } else {
            for (std::int32_t j = 0; j < kControllerSources; ++j)
                fillWindow(ctx.modWindows[firstSource + j], first, end, values[j]);
        }
        for (std::int32_t j = 0; j < kControllerSources; ++j)
            ctx.modLastValues[firstSource + j] = values[j];
        breaks = breaks || !self->controllersSettled; // the windows take new values once
        self->controllersSettled = true;
    } else if (cs && length > 0) {
        breaks = true;
        self->controllersSettled = false;
        for (std::int32_t j = 0; j < kControllerSources; ++j) {
            Controller& c = cs[j];
            const float m = c.target - c.current;
            if (m == 0.0f || std::fabs(m) < kSnapDistance) {
                c.current = c.target;
                c.slope = 0.0f;
            } else if (ctx.smoothingMode == 2) {
                if (smoothSlope(c, m, ctx.inverseSampleRate, length)) {
                    c.current = c.target;
                    c.slope = 0.0f;
                }
            } else if (ctx.smoothingMode == 1) {
                c.slope = m * 0.3f / steps;
            } else {
                c.slope = m / steps;
            }
            const std::int32_t source = shared->firstSource + j;
            writeWindow(ctx, source, start, length, c);
            if (c.slope != 0.0f && std::fabs(c.target - c.current) < kSnapDistance) {
                c.current = c.target;
                c.slope = 0.0f;
            }
            if (source >= 0 && source < AM_CircuitContext::kMaxSources) ctx.modLastValues[source] = c.current;
        }
    }

    const bool modulated = ctx.hasModulationSlots();
    if (modulated) ctx.applySlots(s->circuitRow, start, length);
    if (breaks || modulated) ++self->standBreaks;
    // The children run with the main record's mode; no child routine writes the main record.
    const auto mode = record.mode;
    AM_RunRecord* const records = s->runRecords;
    for (std::int32_t k = 0; k < kActiveListSize && s->activeList[k] != kActiveListEnd; ++k) {
        AM_RunRecord& child = records[s->activeList[k]];
        child.mode = mode;
        // The standing child learns of the values moved before it (the manager's chunk runs first).
        const bool standing = child.module != nullptr && child.module == self->standingChild;
        if (standing) self->noteValueChanges();
        if (s->needsRunModule[k]) {
            self->runModule(start, length, child, context_);
            ++self->standBreaks;
            continue;
        }
        const bool crossfading = child.crossfading;
        if (crossfading)
            self->runModuleChunked(start, length, child, context_);
        else if ((child.flags & 1) && child.routine)
            child.routine(start, length, child, context_);
        // Most children publish no modulation source: nothing to store, so no call.
        if (s->publishesSources[k]) storeModulationOutputs(child.module, ctx, start, length);
        // Looked at after the child ran: also a plan it took in its own routine counts.
        if (!standing && (crossfading || s->publishesSources[k] || !leavesStandAlone(child.module)))
            ++self->standBreaks;
    }
    self->noteValueChanges();
    if (modulated) ctx.restoreSlots(s->circuitRow);
}

bool AM_MainLoopCircuit::ownChunkRests(const AM_CircuitContext& ctx) {
    // No plan, no modulation, controllers settled on their targets (their windows hold them), no
    // value changed since the last chunk looked: nothing that moves the break count. A block's
    // first chunk may follow other blocks: what moves between them but the values (the host's
    // tempo and position), the children look at themselves, the standing child by its compare.
    const Controller* cs = controllers();
    const MainShared* shared = mainShared();
    if (!blockRest || cs == nullptr || shared == nullptr || !controllersSettled || ctx.hasModulationSlots() ||
        planWaiting())
        return false;
    if (shared->firstSource < 0 || shared->firstSource + kControllerSources > AM_CircuitContext::kMaxSources)
        return false;
    for (std::int32_t j = 0; j < kControllerSources; ++j)
        if (cs[j].target - cs[j].current != 0.0f || cs[j].slope != 0.0f) return false;
    return valueManager == nullptr || (valueManager->getValueChangeCount() == valueChangesSeen &&
                                       (ctx.blockStart != 0 || valueManager->getBlockCount() == blocksSeen));
}

bool AM_MainLoopCircuit::restBlock(AM_RunRecord& record, const AM_RestRun& run, AM_CircuitContext& ctx) {
    if (record.module != this || record.routine != &AM_MainLoopCircuit::processStandard || run.chunks < 1 ||
        standingChild == nullptr || !ownChunkRests(ctx))
        return false;
    SharedState* s = getCircuitState();
    if (s == nullptr) return false;
    AM_RunRecord* const records = s->runRecords;
    bool standingRuns = false;
    for (std::int32_t k = 0; k < kActiveListSize && s->activeList[k] != kActiveListEnd; ++k) {
        const AM_RunRecord& child = records[s->activeList[k]];
        if (s->needsRunModule[k] || child.crossfading || child.mode != record.mode) return false;
        const bool standing = child.module != nullptr && child.module == standingChild;
        // As processStandard's count: only the standing child may publish sources.
        if (!standing && (s->publishesSources[k] || !leavesStandAlone(child.module))) return false;
        if (!(child.flags & 1) || child.routine == nullptr) continue;
        if (child.module == nullptr || !child.module->restsThrough(child, run, ctx)) return false;
        standingRuns = standingRuns || standing;
    }
    if (!standingRuns) return false;
    if (auto* v = static_cast<VoiceState*>(record.voiceState)) {
        v->chunkLength = run.last;
        v->chunkStart = 0;
    }
    for (std::int32_t k = 0; k < kActiveListSize && s->activeList[k] != kActiveListEnd; ++k) {
        AM_RunRecord& child = records[s->activeList[k]];
        if ((child.flags & 1) && child.routine) child.module->restChunks(child, run, ctx);
        // A chunk's store reads the window value at its end; the windows hold the last chunk's
        // values now, and each store writes the same sources over: the last one's is what stays.
        if (s->publishesSources[k]) storeModulationOutputs(child.module, ctx, 0, run.last);
    }
    blockRestedChunks += run.chunks;
    return true;
}

std::uint32_t AM_MainLoopCircuit::valueChangeCount() const {
    return valueManager != nullptr ? valueManager->getValueChangeCount() : 0;
}

void AM_MainLoopCircuit::noteValueChanges() {
    if (valueManager == nullptr) return;
    // A block's end counts too: between blocks other threads write and the host moves the tempo.
    const std::uint32_t changes = valueManager->getValueChangeCount(), blocks = valueManager->getBlockCount();
    if (changes == valueChangesSeen && blocks == blocksSeen) return;
    if (changes == valueChangesSeen) ++blockEndBreaks;
    valueChangesSeen = changes;
    blocksSeen = blocks;
    ++standBreaks;
}

bool AM_MainLoopCircuit::leavesStandAlone(AM_AudioObject* module) {
    if (module == nullptr || !module->isCircuit()) return true;
    // A circuit whose running children only process audio (an effects grid with effects on): none
    // publishes a source, none runs with input connections or crossfading, none is a circuit with
    // children of another kind. The values they set move the manager's count as anyone's.
    const auto* state = static_cast<const SharedState*>(module->getSharedState());
    if (state == nullptr) return false;
    for (std::int32_t k = 0; k < kActiveListSize && state->activeList[k] != kActiveListEnd; ++k) {
        const AM_RunRecord& child = state->runRecords[state->activeList[k]];
        if (state->publishesSources[k] || state->needsRunModule[k] || child.crossfading ||
            !leavesStandAlone(child.module))
            return false;
    }
    return true;
}

void AM_MainLoopCircuit::processSimple(std::int32_t& start, std::int32_t& length, AM_RunRecord& record,
                                       AM_ProcessContext& context_) {
    auto* self = static_cast<AM_MainLoopCircuit*>(record.module);
    auto& ctx = static_cast<AM_CircuitContext&>(context_);
    ++self->standBreaks; // this path keeps no watch
    MainShared* shared = self->mainShared();
    if (Controller* cs = self->controllers(); cs && shared && length > 0) {
        for (std::int32_t j = 0; j < kControllerSources; ++j) {
            Controller& c = cs[j];
            const float m = c.target - c.current;
            if (m == 0.0f) continue;
            if (c.slope == 0.0f && smoothSlope(c, m, ctx.inverseSampleRate, length)) {
                c.current = c.target;
                c.slope = 0.0f;
            }
            writeWindow(ctx, shared->firstSource + j, start, length, c);
        }
    }
    processChunk(start, length, record, context_);
}
