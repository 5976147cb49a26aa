// The voice circuit engaged in the test engine as the product configures it, with a recording
// per-voice child, helpers that play events on the audio thread and a chunk step that applies the
// state changes falling due the way the renderer does.
#pragma once

#include "engine/AM_CircuitContext.h"
#include "engine/AM_MidiEvent.h"
#include "engine/EngineRig.h"
#include "foundation/AM_AudioThread.h"
#include "foundation/AM_Object.h"
#include "foundation/AM_ObjectHost.h"
#include "voices/AM_VoiceCircuit.h"
#include "voices/AM_VoiceCircuitParameters.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace ktest {

// A per-voice child: records gate events (voice, kind, velocity, pitch) and each run, and ends
// its voice on demand (flag 0x20).
class RecordingVoiceModule : public AM_AudioObject {
public:
    // One gate event copied by value, since receiveGateEvent gets its arguments as references that
    // last only for the call.
    struct Gate {
        std::int32_t voice, kind;
        float velocity, pitch;
    };
    explicit RecordingVoiceModule(AM_AudioObjectOwner* owner) : AM_AudioObject(owner, "Rec: Recorder") {
        // The bit is ORed in so that whatever mask the base class has set stays in place.
        messageMask |= AM_ModuleFlag::kGateEvents;
    }
    std::int32_t getVoiceDataSize() override { return 64; }
    std::int32_t getSharedDataSize() override { return 16; }
    void receiveGateEvent(std::int32_t& voice, std::int32_t& kind, float& velocity, float& pitch,
                          AM_ProcessContext&) override {
        gates.push_back({voice, kind, velocity, pitch});
    }
    void process(std::int32_t& start, std::int32_t& length, AM_RunRecord& record,
                 AM_ProcessContext&) override {
        // A run is kept as "voice:start+length": voice 2 run from unit 0 for 4 units gives
        // "2:0+4".
        runs.push_back(std::to_string(record.voiceNumber) + ":" + std::to_string(start) + "+" +
                       std::to_string(length));
        // ORed so that the record's other flags survive. endVoice is not cleared here, so the flag
        // is raised again at each run of that voice until the test changes it.
        if (endVoice == record.voiceNumber) record.flags |= 0x20;
    }
    std::vector<Gate> gates;
    std::vector<std::string> runs;
    // Voices are numbered from 0, so -1 matches none and no voice is ended.
    std::int32_t endVoice = -1;
};

// Every framework message that reaches it, as "kind/index".
class MessageObserver : public AM_Object {
public:
    // Only the kind is stored. The message then goes on to the base class, so observing it does
    // not replace the normal handling.
    void receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) override {
        seen.push_back(kind);
        AM_Object::receiveMessage(sender, kind, index, data);
    }
    std::int32_t count(std::int32_t kind) const {
        return static_cast<std::int32_t>(std::count(seen.begin(), seen.end(), kind));
    }
    std::vector<std::int32_t> seen;
};

class VoiceEngine : public TestEngine {
public:
    using TestEngine::TestEngine;
    // The flag keeps its value until the next call, so a test that turns it on must also turn it
    // off to go on as usual.
    void setResetting(bool on) { block.resetting = on; }
};

class NoteListenerRecord : public AM_NoteListener {
public:
    // Events pile up in the order they arrive and are not cleared here, so a test interested in
    // later ones must clear the list or remember its size.
    void voiceEvent(std::int32_t voice, std::int32_t kind) override { events.push_back({voice, kind}); }
    std::vector<std::pair<std::int32_t, std::int32_t>> events;
};

// Two ways to drive the circuit: event(), set() and chunk() call it directly and step its voice
// states without rendering, while runBlock() goes through the engine's own process call.
struct VoiceRig {
    // configure runs after the standard setup, so it can override it, and before the recorder is
    // added. It may be left empty.
    explicit VoiceRig(std::function<void(AM_VoiceCircuit&)> configure = {}) {
        // Nothing is built yet at this point: vc and recorder stay null until the engine calls
        // this function, which must have happened by the time the lines after engage() use vc.
        engine.build = [this, configure](TestEngine& e) {
            vc = new AM_VoiceCircuit(&e);
            vc->useStandardParameters();
            vc->useVoiceCountTable(true);
            vc->setAuxFlag(0);
            if (configure) configure(*vc);
            recorder = new RecordingVoiceModule(&e);
            vc->add(recorder);
            e.addModule(vc);
        };
        engine.listen();
        engine.engage();
        AM_CircuitContext& c = *engine.getCircuitContext();
        // These four fields express one sample rate in different forms, so a test that changes the
        // rate must change them together.
        c.sampleRate = 48000.0f;
        c.inverseSampleRate = 1.0f / 48000.0f;
        c.sampleRateDouble = 48000.0;
        c.secondsPerFrame = 1.0 / 48000.0;
        c.noteListener = &listener;
        observer.setHost(vc->getHost());
        // Drops the callbacks recorded during setup, so that a test sees only those caused by its
        // own actions.
        engine.callbacks.clear();
    }
    // A destructor's body runs before the members are destroyed, so the observer leaves its host
    // while the engine still exists.
    ~VoiceRig() { observer.setHost(nullptr); }
    // The build function holds this rig's address and the context holds the listener's, so a copy
    // would still point into the first rig.
    VoiceRig(const VoiceRig&) = delete;
    VoiceRig& operator=(const VoiceRig&) = delete;

    // Turns a voice parameter number into the engine's id: with an offset of 100 and a first own
    // parameter of 3, j = 2 gives 105.
    std::int32_t id(std::int32_t j) { return vc->parameterOffset + vc->firstOwnParameter() + j; }
    // Sets voice parameter j as the host would, then lets the audio thread catch up.
    void set(std::int32_t j, float value) {
        // The value is set before the audio scope opens, so it arrives as from a host thread; only
        // applying it counts as audio thread work.
        engine.setParameterValue(id(j), value, false);
        AM_AudioThread::Scope audio;
        vc->applyPendingChanges();
    }
    float get(std::int32_t j) { return engine.getParameterValue(id(j), false); }
    void event(std::int32_t type, std::int32_t channel, float key, float value, std::int32_t position = 0) {
        AM_AudioThread::Scope audio;
        // Goes straight to the circuit, so the event takes effect without a runBlock().
        vc->receiveMidiEvent(type, channel, key, value, position, AM_VoiceCircuit::kNoTag);
    }
    void on(std::int32_t channel, float key, float velocity = 100.0f, std::int32_t position = 0) {
        event(AM_MidiEventType::kNote, channel, key, velocity, position);
    }
    void off(std::int32_t channel, float key, std::int32_t position = 0) {
        // A release is a note event with velocity 0; there is no separate note-off type here.
        event(AM_MidiEventType::kNote, channel, key, 0.0f, position);
    }
    voiceData& voice(std::int32_t i) { return *vc->getVoice(i); }
    // One host block of silence through the engine (queued MIDI reaches the circuit there).
    void runBlock(std::int32_t frames = 128) {
        // assign() both sizes and zeroes the buffers, so nothing is left over from an earlier
        // block. It may also move them, which is why the pointers below are set again each time.
        // Both input channels share the one silent buffer.
        input.assign(static_cast<std::size_t>(frames), 0.0f);
        outL.assign(input.size(), 0.0f);
        outR.assign(input.size(), 0.0f);
        AM_HostBlock& io = engine.getHostBlock();
        io.frames = frames;
        io.inputs[0] = io.inputs[1] = input.data();
        io.outputs[0] = outL.data();
        io.outputs[1] = outR.data();
        engine.process();
    }

    // One 4-unit chunk: fades begin, due events change the voice states, fades count down.
    void chunk() {
        constexpr std::int32_t n = 4;
        for (std::int32_t i = 0; i < AM_VoiceCircuit::kMaxVoices; ++i) {
            voiceData& v = voice(i);
            // A fast-releasing voice moves on only when playing has reached 0, so that its fade
            // can run out first. Each condition reads the state afresh, so one voice can advance
            // more than once in a chunk.
            if (v.state == AM_VoiceState::kFastReleasing && v.playing == 0) vc->advanceVoice(i);
            if (v.state == AM_VoiceState::kScheduleFastRelease) vc->advanceVoice(i);
            // Counts 0 to 3 fall due inside this 4-unit chunk, a count of 4 waits for the next
            // one, and an overdue negative count is taken as 0.
            const std::int32_t t = std::max(0, v.chunksTillNextEvent);
            if (t < n) {
                // Must be read before advanceVoice(), which moves the voice out of the state being
                // tested.
                const bool starting = v.state == AM_VoiceState::kScheduleStart;
                vc->advanceVoice(i);
                if (starting && v.pendingRelease) {
                    v.state = AM_VoiceState::kScheduleRelease;
                    v.event.velocity = 0;
                    // The countdown at the end of this same pass takes n off again, so n is added
                    // first: a delay of 6 is stored as 10 and stands at 6 when the chunk ends.
                    v.chunksTillNextEvent = v.releaseDelay + n;
                    v.pendingRelease = 0;
                    v.releaseDelay = 0;
                }
            }
            if (v.playing == AM_VoicePlaying::kFading) {
                // With 6 units left the fade stands at 2 after one chunk and at -2 after the
                // second, which silences the voice. Only playing changes here; the state follows
                // in a later chunk.
                v.releaseUnits -= n;
                if (v.releaseUnits < 1) v.playing = AM_VoicePlaying::kSilent;
            }
            // kNoEvent is a marker, not a time. Counting it down would turn it into an event that
            // comes due one day.
            if (v.chunksTillNextEvent < AM_VoiceMarker::kNoEvent) v.chunksTillNextEvent -= n;
        }
        vc->clearMonoVoices();
    }

    // Non-idle voices, oldest first: "v<i>=<state>:<event key>[@<units>][ pr<delay>][ L]".
    // Voices stamped before mark are only counted.
    std::string summary(std::uint32_t mark = 0) {
        // Indexed by the state's number, so the order must match AM_VoiceState; the mask with 7
        // keeps the index within the eight names.
        static const char* const names[] = {"start", "active", "?", "sRel", "rel", "sFast", "fast", "idle"};
        std::vector<std::int32_t> order;
        std::int32_t earlier = 0;
        for (std::int32_t i = 0; i < AM_VoiceCircuit::kMaxVoices; ++i) {
            if (voice(i).state == AM_VoiceState::kIdle) continue;
            if (voice(i).stamp < mark)
                ++earlier;
            else
                order.push_back(i);
        }
        // Voices were collected by rising index and the sort is stable, so equal stamps stay in
        // index order and the text is repeatable.
        std::stable_sort(order.begin(), order.end(),
                         [this](std::int32_t a, std::int32_t b) { return voice(a).stamp < voice(b).stamp; });
        std::string out;
        for (std::int32_t i : order) {
            const voiceData& v = voice(i);
            if (!out.empty()) out += " ";
            // A voice 3 in state 3 with key 60 and 6 units to go reads "v3=sRel:60@6".
            out +=
                "v" + std::to_string(i) + "=" + names[v.state & 7] + ":" + std::to_string(v.event.keyIndex);
            if (v.chunksTillNextEvent < AM_VoiceMarker::kNoEvent)
                out += "@" + std::to_string(v.chunksTillNextEvent);
            if (v.pendingRelease) out += " pr" + std::to_string(v.releaseDelay);
            if (v.legato) out += " L";
        }
        // With two voices below mark the text ends in "| 2 earlier", which stands alone when no
        // newer voice is listed.
        if (earlier > 0)
            out += (out.empty() ? "" : " ") + std::string("| ") + std::to_string(earlier) + " earlier";
        return out;
    }
    // Held counts "ch:key=n", sustained offs "ch:key~n" and held history entries "ch:key".
    std::string keys() {
        std::string held, history;
        for (std::int32_t c = 0; c < AM_VoiceCircuit::kChannels; ++c)
            for (std::int32_t k = 0; k < AM_VoiceCircuit::kKeys; ++k) {
                const std::string at = std::to_string(c) + ":" + std::to_string(k);
                if (vc->heldCountOf(c, k) != 0)
                    held += " " + at + "=" + std::to_string(vc->heldCountOf(c, k));
                if (vc->sustainedOffsOf(c, k) != 0)
                    held += " " + at + "~" + std::to_string(vc->sustainedOffsOf(c, k));
            }
        std::vector<std::string> entries;
        for (std::int32_t i = 0; i < AM_VoiceCircuit::kHistorySize; ++i) {
            const NoteHistoryEntry& e = vc->historyEntry(i);
            // An entry with velocity 0 is not held and is left out. The cast drops any fraction of
            // the key.
            if (e.velocity > 0.0f)
                entries.push_back(std::to_string(e.channel) + ":" + std::to_string(static_cast<int>(e.key)));
        }
        // Sorting makes the result independent of the history's slot order. The order is that of
        // text, so "0:100" comes before "0:60".
        std::sort(entries.begin(), entries.end());
        for (const std::string& e : entries)
            history += " " + e;
        // With nothing held or remembered this returns "held | hist".
        return "held" + held + " | hist" + history;
    }

    VoiceEngine engine;
    // Set by the build function; the rig itself never deletes vc or recorder.
    AM_VoiceCircuit* vc = nullptr;
    RecordingVoiceModule* recorder = nullptr;
    MessageObserver observer;
    NoteListenerRecord listener;
    std::vector<float> input, outL, outR;
};

} // namespace ktest
