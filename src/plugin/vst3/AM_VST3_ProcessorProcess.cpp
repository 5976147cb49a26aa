// The VST3 process call: the host's parameter changes (every point, applied in the chunk it
// falls in), note events, transport, the audio buffers and the engine-side changes that go back
// to the host.
#include "engine/AM_CircuitContext.h"
#include "engine/AM_FloatingPointGuard.h"
#include "engine/AM_HostBlock.h"
#include "engine/AM_MidiEvent.h"
#include "engineroot/Korvane_AudioMan.h"
#include "foundation/AM_AudioThread.h"
#include "foundation/AM_Log.h"
#include "params/ParameterInfo.h"
#include "plugin/vst3/AM_VST3_Processor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Runs one host block on the audio thread: VST3Process checks the state, takes in the parameter
// points, passes notes to the engine, updates the transport and then renders. Points lie in a list
// sorted by offset, which applyPointsBefore works off from the front; what is left over is applied
// after the engine has run. Each step relies on the ones before it, as the point counters are
// reset at the start and read while rendering. Engine-side changes leave through the host's output
// list at the end, while restart requests are only collected in pendingRestart.
constexpr double kDefaultTempo = 120.0;

// min + normalized x (max - min); integers rounded, halves up.
float plainOf(const ::ParameterInfo& info, double normalized) {
    // With a single-value range the normalized value has no effect.
    if (info.maxValue == info.minValue) return info.minValue;
    double plain = info.minValue + normalized * (static_cast<double>(info.maxValue) - info.minValue);
    // With a range of 0 to 10, 0.25 gives 2.5 and becomes 3; with -3 to 3 it gives -1.5 and
    // becomes -1.
    if (info.kind() == AM_ParamKind::kInteger) plain = std::floor(plain + 0.5);
    return static_cast<float>(plain);
}

// Clamped so that the host gets 0..1 even if the engine's value lies outside the range: 15 in 0 to
// 10 gives 1.0.
double normalizedOf(const ::ParameterInfo& info, double plain) {
    if (info.maxValue == info.minValue) return 0.0;
    return std::clamp((plain - info.minValue) / (static_cast<double>(info.maxValue) - info.minValue), 0.0,
                      1.0);
}

// The steady clock never jumps with the system time, so the difference isEchoOfOwnChange takes is
// a true elapsed time.
std::int64_t vst3SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Clamps, then rounds halves up: 0.5 gives floor(64.0) = 64 and 1.0 gives floor(127.5) = 127. NaN
// and infinity become 0.
std::int32_t roundTo127(double normalized) {
    const double v = std::isfinite(normalized) ? std::clamp(normalized, 0.0, 1.0) : 0.0;
    return static_cast<std::int32_t>(std::floor(v * 127.0 + 0.5));
}

} // namespace

// Stamps an internal parameter index with the time of a change made on the plug-in's side. Relaxed
// order is enough, as the stamp guards no other data.
void AM_VST3_Processor::noteOwnChange(std::int32_t index) {
    if (index >= 0 && index < ownChangeCount)
        ownChangeAt[static_cast<std::size_t>(index)].store(vst3SteadyNanoseconds(),
                                                           std::memory_order_relaxed);
}

// True when the plug-in changed the parameter less than kEchoWindowNs ago and the host now sends a
// different value. setParamNormalized drops such a value, so a late answer can't overwrite the
// newer one.
bool AM_VST3_Processor::isEchoOfOwnChange(std::int32_t index, double normalized) const {
    if (index < 0 || index >= ownChangeCount || !engine) return false;
    const std::int64_t at = ownChangeAt[static_cast<std::size_t>(index)].load(std::memory_order_relaxed);
    // Zero means the parameter was never stamped.
    if (at == 0 || vst3SteadyNanoseconds() - at > kEchoWindowNs) return false;
    const ::ParameterInfo* info = engine->getParameterInfo(index, false);
    // The comparison is exact. A value equal to the engine's is no echo, and letting it through
    // sets what is already there.
    return info != nullptr && normalizedOf(*info, engine->getParameterValue(index, false)) != normalized;
}

tresult AM_VST3_Processor::process(ProcessData& data) {
    return VST3Process(data);
}

tresult AM_VST3_Processor::VST3Process(ProcessData& data) {
    AM_AudioThread::Scope audioScope;
    AM_FloatingPointGuard flushToZero; // events and parameter ramps are audio-thread arithmetic too
    // Read once, so that the message below shows the same states the decision was based on.
    const bool isSetUp = setUp.load(), isActive = active.load();
    if (!engine || !isSetUp || !isActive) {
        AM_printMessage("VST3 process refused: engine %d setup %d active %d", engine ? 1 : 0, isSetUp ? 1 : 0,
                        isActive ? 1 : 0);
        return kNotInitialized;
    }
    const std::thread::id self = std::this_thread::get_id();
    // The exchange stores the current thread and yields the previous one; a default id means no
    // block has run before.
    const std::thread::id last = audioThread.exchange(self, std::memory_order_relaxed);
    // The flag is exchanged last, so it is set only when the thread really differs, and the
    // message appears once.
    if (last != self && last != std::thread::id() && !secondAudioThreadLogged.exchange(true))
        AM_printMessage("VST3 process called on a second audio thread (%d samples)", data.numSamples);
    // Refused before any change is taken in. Zero samples is valid and goes through the whole
    // sequence, which lets a host send changes without audio.
    if (data.numSamples < 0) {
        AM_printMessage("VST3 process refused %d samples", data.numSamples);
        return kInvalidArgument;
    }
    // Parameter changes come first, so mapping points and program switches are with the engine
    // before the notes of the same block.
    applyParameterChanges(data);
    applyEvents(data);
    applyTransport(data);
    renderAudio(data);
    // Restart flags wait for the host's tick or a main-thread call: the host wants them on its UI thread.
    return kResultOk;
}

void AM_VST3_Processor::applyParameterChanges(ProcessData& data) {
    // Reset ahead of the null check; otherwise a block without changes would still see the points
    // of the previous one.
    pointCount = pointsApplied = 0;
    IParameterChanges* changesIn = data.inputParameterChanges;
    if (changesIn == nullptr) return;
    const int32 queues = changesIn->getParameterCount();
    for (int32 q = 0; q < queues; ++q) {
        IParamValueQueue* queue = changesIn->getParameterData(q);
        if (queue == nullptr) continue;
        const ParamID id = queue->getParameterId();
        const int32 count = queue->getPointCount();
        // Bypass and program switch once per block: their last point counts.
        const bool lastOnly = id == kBypassId || isProgramId(id);
        // For bypass and program a queue of 3 points starts at index 2 and reads only that one.
        for (int32 i = lastOnly ? count - 1 : 0; i < count; ++i) {
            // An empty queue gives a start of -1 for these ids.
            if (i < 0) break;
            int32 offset = 0;
            ParamValue value = 0.0;
            // One unreadable or non-finite point is skipped without losing the others in its
            // queue.
            if (queue->getPoint(i, offset, value) != kResultOk || !std::isfinite(value)) continue;
            offset = std::max<int32>(0, offset);
            // Parameters wait for the chunk their point falls in; MIDI-mapping points become
            // events at their offset now, and the engine's queue times them.
            if (id < kMidiMapBase && pointCount < kPointSlots) {
                // Insertion from the back keeps the list sorted across queues, which
                // applyPointsBefore depends on. Points at 0, 64, 64 followed by one at 32 move
                // both 64s up and put 32 in slot 1.
                std::int32_t at = pointCount++;
                // The strict comparison leaves points with equal offsets in the order they
                // arrived.
                while (at > 0 && points[static_cast<std::size_t>(at - 1)].offset > offset) {
                    points[static_cast<std::size_t>(at)] = points[static_cast<std::size_t>(at - 1)];
                    --at;
                }
                points[static_cast<std::size_t>(at)] = ParameterPoint{id, offset, value};
            } else {
                // Bypass, program and unknown ids also end up here, as do parameter points once
                // all kPointSlots are taken; those take effect at once rather than at their
                // offset.
                applyParameterChange(id, value, offset);
            }
        }
    }
}

// Applies the waiting points whose delayed time lies before end and remembers how far it got in
// pointsApplied, so repeated calls with a growing end apply each point once.
void AM_VST3_Processor::applyPointsBefore(std::uint32_t end, std::uint32_t delay) {
    while (pointsApplied < pointCount) {
        const ParameterPoint& p = points[static_cast<std::size_t>(pointsApplied)];
        // The list is sorted by offset, so the first point that is too late ends the search. The
        // delay goes through the MIDI queue's own calculation, which keeps points and events on
        // the same time scale.
        if (AM_MidiQueue::delayedTime(static_cast<std::uint32_t>(p.offset), delay) >= end) break;
        ++pointsApplied;
        applyParameterChange(p.id, p.value, p.offset);
    }
}

// Sorts a change by id range: published parameters below kInternalBase, internal ones from there
// to kMidiMapBase, then mapping, bypass and program. An id that fits none is logged and dropped.
void AM_VST3_Processor::applyParameterChange(ParamID id, ParamValue value, int32 sampleOffset) {
    if (id < kMidiMapBase) {
        const bool published = id < kInternalBase;
        // Internal ids are shifted by kInternalBase, so kInternalBase + 5 means internal index 5.
        // The published flag has to go along with the index, since 5 names a different numbering
        // in each case.
        const std::int32_t index = static_cast<std::int32_t>(published ? id : id - kInternalBase);
        const ::ParameterInfo* info = engine->getParameterInfo(index, published);
        if (info == nullptr) return;
        engine->setParameterValue(index, plainOf(*info, value), published);
        return;
    }
    if (isMidiMapId(id)) {
        applyMidiMapping(id, value, sampleOffset, true);
        return;
    }
    if (id == kBypassId) {
        // Exactly 0.5 counts as off.
        const bool now = value > 0.5;
        if (now == bypassed) return;
        bypassed = now;
        engine->setHostBypassed(now);
        return;
    }
    if (isProgramId(id)) {
        const std::int32_t program = programOfNormalized(value);
        const std::int32_t old = currentProgram.load(std::memory_order_relaxed);
        // A host may repeat the same program in each block; only a real change loads one.
        if (program == old) return;
        AM_printMessage("Program %d -> %d", old, program);
        currentProgram.store(program, std::memory_order_relaxed);
        // Choosing the "no program" entry still updates currentProgram but keeps the sound.
        if (program != noProgram()) engine->setMidiProgram(program);
        // Flags are merged with an atomic or, so requests already waiting aren't lost.
        pendingRestart.fetch_or(kParamValuesChanged | kParamTitlesChanged);
        return;
    }
    AM_printMessage("VST3 got bad parameter %d", static_cast<int>(id));
}

// Turns a mapping parameter back into a MIDI event. Both the process call and setParamNormalized
// use it, and both check the id with isMidiMapId first, as it is used as an array index here.
void AM_VST3_Processor::applyMidiMapping(ParamID id, ParamValue normalized, int32 sampleOffset,
                                         bool fromProcess) {
    const std::int32_t offset = static_cast<std::int32_t>(id - kMidiMapBase);
    // An offset of 7 * kMidiChannels + 2 is controller 7 on channel 2, counted from 0.
    const std::int32_t controller = offset / kMidiChannels, channel = offset % kMidiChannels;
    const std::int32_t value = roundTo127(normalized);
    // Only the 7-bit value is kept for getParamNormalized, while pressure and pitch bend go to the
    // engine at full resolution.
    midiMap[static_cast<std::size_t>(offset)].store(static_cast<std::uint8_t>(value),
                                                    std::memory_order_relaxed);
    // Clamped separately, because the two float events below don't use the rounded value.
    const double n = std::isfinite(normalized) ? std::clamp(normalized, 0.0, 1.0) : 0.0;
    if (controller == kAfterTouch) {
        engine->receiveMidiEvent(AM_MidiEventType::kPressure, channel, -1.0f, static_cast<float>(n),
                                 sampleOffset);
    } else if (controller == kPitchBend) {
        // Bend runs from -1 to 1: 0.5 is the centre and gives 0, 0.25 gives -0.5.
        engine->receiveMidiEvent(AM_MidiEventType::kPitchBend, channel, 0.0f,
                                 static_cast<float>(n * 2.0 - 1.0), sampleOffset);
    } else {
        engine->handleMidiController(channel, controller, value, sampleOffset);
        // Bank select changes the program names the host shows.
        if (controller == 0 && fromProcess) pendingRestart.fetch_or(kParamTitlesChanged);
    }
}

void AM_VST3_Processor::applyEvents(ProcessData& data) {
    IEventList* events = data.inputEvents;
    if (events == nullptr) return;
    const int32 count = events->getEventCount();
    for (int32 i = 0; i < count; ++i) {
        // Cleared for each event, so nothing from the previous one carries over.
        Event e{};
        if (events->getEvent(i, e) != kResultOk) continue;
        // A negative offset is moved to the start of the block.
        const std::int32_t offset = std::max<int32>(0, e.sampleOffset);
        switch (e.type) {
        case Event::kNoteOnEvent:
        case Event::kNoteOffEvent: {
            // The note's data sits in a union, so the type decides which member may be read in the
            // lines below.
            const bool on = e.type == Event::kNoteOnEvent;
            const std::int32_t channel = on ? e.noteOn.channel : e.noteOff.channel;
            const std::int32_t pitch =
                std::clamp<std::int32_t>(on ? e.noteOn.pitch : e.noteOff.pitch, 0, 127);
            // Tuning is in cents: pitch 60 with a tuning of 50 reaches the engine as 60.5.
            float tuning = on ? e.noteOn.tuning : e.noteOff.tuning;
            if (!std::isfinite(tuning)) tuning = 0.0f;
            // Both kinds travel as one event type, and a note off is marked by velocity 0. A note
            // on at 0.5 becomes 63.5.
            float velocity = on ? e.noteOn.velocity * 127.0f : 0.0f;
            if (!std::isfinite(velocity)) velocity = 0.0f;
            // A channel outside 0 to 15 falls back to 0, so the note is kept rather than dropped.
            engine->receiveMidiEvent(AM_MidiEventType::kNote, channel > 15 || channel < 0 ? 0 : channel,
                                     static_cast<float>(pitch) + tuning / 100.0f,
                                     std::clamp(velocity, 0.0f, 127.0f), offset);
            break;
        }
        case Event::kPolyPressureEvent: {
            const std::int32_t channel = e.polyPressure.channel;
            const float pressure = std::isfinite(e.polyPressure.pressure) ? e.polyPressure.pressure : 0.0f;
            // Unlike channel pressure from the mapping, this event carries the key's pitch.
            engine->receiveMidiEvent(AM_MidiEventType::kPressure, channel > 15 || channel < 0 ? 0 : channel,
                                     static_cast<float>(e.polyPressure.pitch), pressure, offset);
            break;
        }
        default:
            break;
        }
    }
}

void AM_VST3_Processor::applyTransport(ProcessData& data) {
    AM_CircuitContext* c = engine->getCircuitContext();
    // Leaves lastPlaying untouched, so a start or stop is still noticed once there is a context.
    if (c == nullptr) return;
    double tempo = kDefaultTempo, project = 0.0, bar = 0.0;
    std::int32_t numerator = 4, denominator = 4;
    bool playing = false;
    // Without a process context the block runs at the defaults and counts as stopped.
    if (const ProcessContext* p = data.processContext) {
        tempo = p->tempo;
        numerator = p->timeSigNumerator;
        denominator = p->timeSigDenominator;
        project = p->projectTimeMusic;
        bar = p->barPositionMusic;
        playing = (p->state & ProcessContext::kPlaying) != 0;
    }
    // Acts on the change only; resetting on each block while playing would cut off the sound.
    if (playing != lastPlaying) {
        lastPlaying = playing;
        engine->transportPending.store(true);
        if (playing) engine->reset();
    }
    // Covers NaN as well as zero and negative tempos, all of which would upset later divisions by
    // the tempo.
    if (!std::isfinite(tempo) || tempo <= 0.0) tempo = kDefaultTempo;
    // Both are replaced together, since a default for one half could form a meter nobody set.
    if (numerator <= 0 || denominator <= 0) numerator = denominator = 4;
    c->tempo = tempo;
    // The bar length in quarter notes: 6/8 gives 6 * 4 / 8 = 3, and 4/4 gives 4.
    c->quartersPerBar = static_cast<float>(numerator) * 4.0f / static_cast<float>(denominator);
    if (!std::isfinite(project)) project = 0.0;
    if (!std::isfinite(bar)) bar = 0.0;
    // Position and bar start are finite by now, so the context isn't handed a NaN.
    c->setCurrentQuarter(project, bar, playing);
    c->barStart = bar;
}

void AM_VST3_Processor::renderAudio(ProcessData& data) {
    // A missing bus or a null pointer counts as a bus without channels.
    auto channelsOf = [](const AudioBusBuffers* buses, int32 count, int32 index) -> int32 {
        if (buses == nullptr || index >= count) return 0;
        const AudioBusBuffers& b = buses[index];
        return b.channelBuffers32 != nullptr && b.numChannels > 0 ? b.numChannels : 0;
    };
    // Every call describes its own block: a block of no frames runs the engine over no buffers
    // (its changes and events are applied), never over the previous call's, which the host may
    // have freed.
    AM_HostBlock& io = engine->getHostBlock();
    io = AM_HostBlock();
    if (data.numSamples > 0) {
        const int32 outChannels = channelsOf(data.outputs, data.numOutputs, 0);
        if (outChannels == 0) {
            // The engine waits, and so do the queued changes; the host's points still count.
            applyPointsBefore(UINT32_MAX, 0);
            engine->applyWaitingParameterSets();
            return;
        }
        io.frames = data.numSamples;
        const ProcessDescription& info = engine->getPluginInfo();
        const int32 inChannels = channelsOf(data.inputs, data.numInputs, 0);
        // Up to three input channels are treated as a main bus plus a side chain. No input at all
        // also comes this way, so the outputs still get set.
        if (inChannels < 4) {
            if (info.inputCount >= 1 && inChannels > 0) {
                float** ch = data.inputs[0].channelBuffers32;
                io.inputs[0] = ch[0];
                // A mono source feeds both inputs from one buffer, also when the host passes two
                // channels under a mono arrangement.
                io.inputs[1] = inChannels >= 2 && mainInputArrangement != SpeakerArr::kMono ? ch[1] : ch[0];
            }
            const int32 sideChannels = channelsOf(data.inputs, data.numInputs, 1);
            if (info.inputCount >= 2 && sideChannels > 0) {
                float** ch = data.inputs[1].channelBuffers32;
                io.sideChains[0] = ch[0];
                io.sideChains[1] =
                    sideChannels >= 2 && sideChainArrangement != SpeakerArr::kMono ? ch[1] : ch[0];
            }
            float** out = data.outputs[0].channelBuffers32;
            io.outputs[0] = out[0];
            // A mono arrangement points both outputs at the same buffer. A single channel under
            // any other arrangement leaves the second output null.
            io.outputs[1] = outputArrangement == SpeakerArr::kMono ? out[0]
                            : outChannels >= 2                     ? out[1]
                                                                   : nullptr;
        } else {
            // With four or more inputs the channels map one to one and no side chain is read. The
            // limit of kChannels keeps the copy inside the block's arrays.
            if (info.inputCount >= 1)
                for (int32 i = 0; i < std::min<int32>(inChannels, AM_HostBlock::kChannels); ++i)
                    io.inputs[i] = data.inputs[0].channelBuffers32[i];
            for (int32 i = 0; i < std::min<int32>(outChannels, AM_HostBlock::kChannels); ++i)
                io.outputs[i] = data.outputs[0].channelBuffers32[i];
            // The loop has filled only the first slot here, so the second one shares its buffer.
            if (outChannels == 1) io.outputs[1] = io.outputs[0];
        }
    }
    // The listener is set just for the engine's run and removed right after, so no dispatch
    // outside this block reaches the point list.
    engine->setMidiDispatchListener(&pointDispatch);
    engine->process();
    engine->setMidiDispatchListener(nullptr);
    // Points past what the block rendered (short blocks render no chunk) apply after it.
    applyPointsBefore(UINT32_MAX, 0);
    engine->applyWaitingParameterSets();

    if (IParameterChanges* out = data.outputParameterChanges) {
        // Sends one value at offset 0 under the published index, the id the host knows. If the
        // host returns no queue, the value is skipped.
        const auto report = [out](const ::ParameterInfo& info, double plain) {
            int32 queueIndex = 0, pointIndex = 0;
            if (IParamValueQueue* queue = out->addParameterData(info.publishedIndex, queueIndex))
                queue->addPoint(0, normalizedOf(info, plain), pointIndex);
        };
        for (std::int32_t n = 0; n < changeCount; ++n) {
            const Change& c = changes[static_cast<std::size_t>(n)];
            // The recorded changes carry internal indexes, hence the false; parameters that can't
            // be automated aren't reported.
            const ::ParameterInfo* info = engine->getParameterInfo(c.index, false);
            if (info != nullptr && (info->flags & AM_ParamFlag::kAutomatable)) report(*info, c.value);
        }
        // These entries name only the parameter. Its value is read now, after the remaining points
        // are applied, so the host receives the latest one.
        changedForHost.take([&](std::int32_t index) {
            if (const ::ParameterInfo* info = engine->getParameterInfo(index, false))
                report(*info, engine->getParameterValue(index, false));
        });
    }
    // Emptied whether or not the host gave an output list. The early return for a missing output
    // skips this, which keeps the changes for a later block.
    changeCount = 0;
}
