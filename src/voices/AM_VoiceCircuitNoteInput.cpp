// How MIDI events enter the voice circuit: controller state, held keys, the sustain pedal, the
// note history with its priority searches, all-notes-off and the return to a held key.
#include "voices/AM_VoiceCircuit.h"

#include "engine/AM_MidiEvent.h"
#include "foundation/AM_Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// floor(key + 0.5) as the key index; -1 for keys outside 0..127 (and NaN).
std::int32_t vcCheckedKeyIndex(float key) {
    // The range is tested before the conversion, since converting an unrepresentable float to an
    // integer is undefined. The negated form also rejects NaN, which fails both comparisons. 127.4
    // gives 127, while 127.5 rounds to 128 and gives -1.
    const float rounded = std::floor(key + 0.5f);
    if (!(rounded >= 0.0f && rounded <= 127.0f)) return -1;
    return static_cast<std::int32_t>(rounded);
}

// A key index for tables of 128 entries from a key already checked at the entry.
std::int32_t vcTableKey(float key) {
    return std::clamp(vcCheckedKeyIndex(key), 0, 127);
}

} // namespace

void AM_VoiceCircuit::receiveMidiEvent(std::int32_t type, std::int32_t channel, float key, float value,
                                       std::int32_t position) {
    receiveMidiEvent(type, channel, key, value, position, kNoTag);
}

void AM_VoiceCircuit::receiveMidiEvent(std::int32_t type, std::int32_t channel, float key, float value,
                                       std::int32_t position, std::int32_t tag) {
    using namespace AM_MidiEventType;
    applyPendingChanges();
    if (settings == nullptr) return;
    // Channels index the per-channel tables: events from elsewhere are dropped here.
    if (channel < 0 || channel >= kChannels) return;
    switch (type) {
    case kNote: {
        const std::int32_t k = vcCheckedKeyIndex(key);
        if (k <= 0) return; // key 0, and keys outside 0..127
        const std::int32_t v = static_cast<std::int32_t>(value);
        const std::int32_t mode = effectiveMode();
        if (v <= 0) {
            const bool monoOrLegato = mode == kVoiceModeMono || mode == kVoiceModeLegato;
            // A withheld note-off returns before noteOff, so heldCount still includes the press.
            // In mono and legato modes with two or more presses on the channel, the note-off goes
            // through despite the pedal, which lets the voice move back to another held key.
            if (sustain[channel] != 0 && (!monoOrLegato || countHeldOnChannel(channel) < 2)) {
                ++sustainedOffs[channel][k];
                return;
            }
            // One note-off ends every press of its key on its channel: hosts send one after two
            // note-ons as often as two, and a note left sounding is worse than one ended early.
            // The later note-off of a host that sends two then finds nothing to end.
            std::int32_t presses = std::max<std::int32_t>(1, heldCount[channel][k]);
            // With heldCount at 2 the body runs twice. The minimum of 1 lets a note-off without a
            // counted press through once. heldCount is read again after each pass because placing
            // the event can change it, for instance when a held note is replayed.
            do {
                noteOff(channel, key);
                placeNoteEvent(channel, key, value, position, tag, mode, v);
            } while (--presses > 0 && heldCount[channel][k] > 0);
            break;
        }
        // The key has to be in the history before the event is placed, because assignNoteOn
        // compares it with the other held keys there.
        noteOn(channel, key, value);
        placeNoteEvent(channel, key, value, position, tag, mode, v);
        break;
    }
    case kPitchBend:
        pitchBend[channel] = value;
        controllersChanged();
        pitchWheelMeter = value * 100.0f;
        break;
    case kModWheel:
        modWheel[channel] = value;
        controllersChanged();
        modWheelMeter = value * 100.0f;
        break;
    case kPressure:
        pressureEvent(channel, key, value);
        break;
    case kAllNotesOff:
        allNotesOff(channel, position, tag);
        break;
    case kSustain:
        sustainEvent(channel, value, position);
        break;
    case kControlA:
        controlA[channel] = value;
        controllersChanged();
        break;
    case kControlB:
        controlB[channel] = value;
        controllersChanged();
        break;
    default:
        break; // 1, 2, 6, 8, 10..16 and above 18 are not the circuit's
    }
}

// Publishes the held keys, then passes the event to the voices, or to the scheduler when the mode
// is neither poly nor mono. The history is compacted last, once the searches started by this event
// are done.
void AM_VoiceCircuit::placeNoteEvent(std::int32_t channel, float key, float value, std::int32_t position,
                                     std::int32_t tag, std::int32_t mode, std::int32_t v) {
    updateNoteState();
    if (!isPolyMode() && !isMonoMode()) {
        AM_printMessage("neither mono nor poly %d", mode);
        scheduler->putEvent(vcCheckedKeyIndex(key), std::max(0, v),
                            static_cast<std::uint32_t>(std::max(0, position)));
    } else {
        assignVoice(channel, key, value, position, tag);
    }
    // In mono and legato modes a new note under the pedal releases the notes withheld before it.
    // This follows assignVoice, so the new note already has its voice when the old note-offs
    // arrive.
    if ((mode == kVoiceModeMono || mode == kVoiceModeLegato) && v > 0 && sustain[channel] != 0 &&
        countSustainedOnChannel(channel) != 0)
        releaseSustainedNotes(channel, position);
    compactNoteHistory();
}

// A negative key applies the value to the whole keyboard. Other keys are cut to an index and not
// rounded, so 60.9 addresses key 60, and values from 127 upward address key 127.
void AM_VoiceCircuit::pressureEvent(std::int32_t channel, float key, float value) {
    noteState->lastPressure = value;
    controllersChanged();
    if (key < 0.0f) {
        for (std::int32_t k = 0; k < kKeys; ++k) {
            polyPressure[channel][k] = value;
            noteState->pressurePerKey[k] = value;
        }
        return;
    }
    const std::int32_t k = key >= 127.0f ? 127 : key > 0.0f ? static_cast<std::int32_t>(key) : 0;
    noteState->pressurePerKey[k] = value;
    polyPressure[channel][k] = value;
}

void AM_VoiceCircuit::sustainEvent(std::int32_t channel, float value, std::int32_t position) {
    if (value >= 64.0f) {
        sustain[channel] = 1;
        noteState->lastSustain = 1;
        scheduler->setPedal(1);
        return;
    }
    // Cleared before the withheld notes are released; with the pedal still marked down,
    // receiveMidiEvent could withhold them again.
    sustain[channel] = 0;
    noteState->lastSustain = 0;
    scheduler->setPedal(2);
    releaseSustainedNotes(channel, position);
}

// Sends ordinary note-offs for the keys found in the voices, their events, the history and the
// scheduler, so that the usual release paths run. The pedal is lifted afterwards, which also
// releases note-offs it withheld during the earlier steps.
void AM_VoiceCircuit::allNotesOff(std::int32_t channel, std::int32_t position, std::int32_t tag) {
    auto off = [&](float key) {
        receiveMidiEvent(AM_MidiEventType::kNote, channel, key, 0.0f, position, tag);
    };
    for (std::int32_t i = 0; i < kMaxVoices; ++i) {
        const voiceData& v = myVoiceData[i];
        if (v.event.channel != channel) continue;
        auto sounding = [&v] {
            return v.noteStarted != 0 && v.event.velocity > 0 && v.playing == AM_VoicePlaying::kSounding;
        };
        if (sounding()) {
            off(static_cast<float>(v.key));
            if (v.key2 != v.key) off(static_cast<float>(v.key2));
        }
        // Evaluated afresh, because the note-offs sent just above may already have changed this
        // voice.
        if (v.state == AM_VoiceState::kScheduleStart || sounding()) {
            off(v.event.key);
            if (v.event.key2 != v.event.key) off(v.event.key2);
        }
    }
    for (std::int32_t i = 0; i < kHistorySize; ++i)
        if (history[i].channel == channel && history[i].velocity > 0.0f) off(history[i].key);
    std::uint8_t held[kKeys] = {};
    // The counts are copied first, so that events sent below can't change the loop limits.
    for (std::int32_t k = 0; k < kKeys - 1; ++k)
        held[k] = scheduler->heldCount(k);
    receiveMidiEvent(AM_MidiEventType::kSustain, channel, 0.0f, 0.0f, position, tag);
    for (std::int32_t k = 0; k < kKeys - 1; ++k)
        for (std::int32_t n = 0; n < held[k]; ++n)
            off(static_cast<float>(k));
    noteState->lastSustain = 0;
    std::memset(noteState->heldPerKey, 0, sizeof noteState->heldPerKey);
    std::memset(heldCount, 0, sizeof heldCount);
}

// historyWrite points at the newest entry of a ring, and a full ring overwrites its oldest. The
// mask needs kHistorySize to be a power of two. heldPerKey adds up presses from all channels and
// stops at 255; heldCount keeps the channels apart.
void AM_VoiceCircuit::noteOn(std::int32_t channel, float key, float velocity) {
    historyWrite = (historyWrite + 1) & (kHistorySize - 1);
    history[historyWrite] = NoteHistoryEntry{channel, key, velocity};
    const std::int32_t k = vcTableKey(key);
    if (noteState->heldPerKey[k] < 255) ++noteState->heldPerKey[k];
    ++heldCount[channel][k];
}

// Takes back one press and returns how many remain on the key over all channels. The history entry
// stays live until this channel's count reaches 0, so the first of two note-offs leaves the key
// available to the priority searches.
std::int32_t AM_VoiceCircuit::noteOff(std::int32_t channel, float key) {
    const std::int32_t k = vcTableKey(key);
    if (heldCount[channel][k] > 0) --heldCount[channel][k];
    for (std::int32_t step = 0; step < kHistorySize; ++step) {
        // The mask also wraps negative positions: in a ring of 8, historyWrite 1 and step 3 give
        // -2, which becomes slot 6.
        NoteHistoryEntry& e = history[(historyWrite - step) & (kHistorySize - 1)];
        if (e.key == key && e.channel == channel && e.velocity > 0.0f) {
            if (heldCount[channel][k] == 0) e.velocity = 0.0f;
            break;
        }
    }
    if (noteState->heldPerKey[k] != 0) --noteState->heldPerKey[k];
    return noteState->heldPerKey[k];
}

// Takes back the press that a replay is about to add again through noteOn. heldCount is lowered
// without a test for 0, so callers must pass an entry whose key is still held.
void AM_VoiceCircuit::releaseHeldKey(NoteHistoryEntry& entry) {
    entry.velocity = 0.0f;
    const std::int32_t k = vcTableKey(entry.key);
    if (noteState->heldPerKey[k] != 0) --noteState->heldPerKey[k];
    if (entry.channel >= 0 && entry.channel < kChannels) --heldCount[entry.channel][k];
}

// Moves one live entry per call into the newest released slot, keeping the order of the live
// entries. Read from the newest, released, A, B becomes A, released, B, and a later call moves B
// up.
void AM_VoiceCircuit::compactNoteHistory() {
    std::int32_t released = -1;
    for (std::int32_t step = 0; step < kHistorySize; ++step) {
        const std::int32_t i = (historyWrite - step) & (kHistorySize - 1);
        if (released < 0) {
            if (history[i].velocity == 0.0f) released = i;
            continue;
        }
        if (history[i].velocity > 0.0f) {
            history[released] = history[i];
            history[i].velocity = 0.0f;
            return;
        }
    }
}

// Packs the held keys into four 32-bit words; key 60 sets bit 28 of word 1.
void AM_VoiceCircuit::updateNoteState() {
    std::uint32_t bits[4] = {};
    for (std::int32_t k = 0; k < kKeys; ++k)
        if (noteState->heldPerKey[k] != 0) bits[k >> 5] |= 1u << (k & 31);
    std::memcpy(settings->keyPressed, bits, sizeof bits);
}

// Counts presses and not distinct keys, so one key pressed twice gives 2.
std::int32_t AM_VoiceCircuit::countHeldOnChannel(std::int32_t channel) const {
    std::int32_t n = 0;
    for (std::int32_t k = 0; k < kKeys; ++k)
        n += heldCount[channel][k];
    return n;
}

std::int32_t AM_VoiceCircuit::countSustainedOnChannel(std::int32_t channel) const {
    std::int32_t n = 0;
    for (std::int32_t k = 0; k < kKeys; ++k)
        n += sustainedOffs[channel][k];
    return n;
}

void AM_VoiceCircuit::releaseSustainedNotes(std::int32_t channel, std::int32_t position) {
    for (std::int32_t k = 0; k < kKeys; ++k) {
        // Cleared first: a note-off that the pedal holds back again is counted anew, not lost.
        const std::int32_t n = sustainedOffs[channel][k];
        sustainedOffs[channel][k] = 0;
        for (std::int32_t i = 0; i < n; ++i)
            receiveMidiEvent(AM_MidiEventType::kNote, channel, static_cast<float>(k), 0.0f, position, kNoTag);
    }
}

// Finds the lowest or highest held key on the channel and counts its live entries in equalCount;
// other priorities give null. The pointer leads into the ring, so a later note may overwrite what
// it points at.
NoteHistoryEntry* AM_VoiceCircuit::findPriorityNote(std::int32_t channel, std::int32_t& equalCount) {
    equalCount = 0;
    const std::int32_t priority = settings->notePriority;
    if (priority != AM_NotePriority::kLowest && priority != AM_NotePriority::kHighest) return nullptr;
    NoteHistoryEntry* best = nullptr;
    for (std::int32_t step = 0; step < kHistorySize; ++step) {
        NoteHistoryEntry& e = history[(historyWrite - step) & (kHistorySize - 1)];
        if (e.channel != channel || e.velocity <= 0.0f) continue;
        // After two presses and two releases of one key, noteOff has cleared just the newer entry.
        // The older one is recognised here by its zero count and removed.
        if (heldCount[channel][vcTableKey(e.key)] == 0) {
            e.velocity = 0.0f; // stale
            continue;
        }
        // Walking back, the newest of equal keys comes first and stays.
        if (best == nullptr || (priority == AM_NotePriority::kLowest ? e.key < best->key : e.key > best->key))
            best = &e;
    }
    if (best == nullptr) return nullptr;
    for (const NoteHistoryEntry& e : history)
        if (e.channel == channel && e.velocity > 0.0f && e.key == best->key) ++equalCount;
    return best;
}

// Low and high are usable only when the result is true; an empty search leaves 128 and 0.
bool AM_VoiceCircuit::getHistoryKeyRange(std::int32_t channel, float& low, float& high) {
    low = 128.0f;
    high = 0.0f;
    bool found = false;
    for (const NoteHistoryEntry& e : history) {
        if (e.channel != channel || e.velocity <= 0.0f) continue;
        low = std::min(low, e.key);
        high = std::max(high, e.key);
        found = true;
    }
    return found;
}

bool AM_VoiceCircuit::getHeldKeyRange(std::int32_t channel, std::int32_t& low, std::int32_t& high) {
    low = 128;
    high = 0;
    if (channel < 0 || channel >= kChannels) return false;
    // Keys are visited upward, so the first held one is the lowest and the last one seen is the
    // highest.
    for (std::int32_t k = 0; k < kKeys; ++k)
        if (heldCount[channel][k] != 0) {
            if (low == 128) low = k;
            high = k;
        }
    return low != 128;
}

// Returns a mono channel to another held key when the sounding one is released. True means that a
// note-on was replayed and assignNoteOff has nothing more to do; false leaves the ordinary release
// to it.
bool AM_VoiceCircuit::resumeHeldNote(std::int32_t channel, float key, float /*velocity*/,
                                     std::int32_t position) {
    const std::int32_t k = vcTableKey(key);
    const AM_VoiceCounts c = counts();
    std::int32_t released1 = -1, released2 = -1;
    for (std::int32_t cluster = 0; cluster < c.maxClusters && released1 < 0; ++cluster) {
        const voiceData& v = myVoiceData[cluster * c.stack];
        const bool live = v.state == AM_VoiceState::kScheduleStart || v.state == AM_VoiceState::kActive;
        if (live && v.channel == channel && (v.key == k || v.key2 == k)) {
            released1 = v.key;
            released2 = v.key2;
        }
    }
    // Second choice: a note that is scheduled but not yet taken into v.key and v.key2 is found by
    // its event.
    for (std::int32_t cluster = 0; cluster < c.maxClusters && released1 < 0; ++cluster) {
        const voiceData& v = myVoiceData[cluster * c.stack];
        if (v.state == AM_VoiceState::kScheduleStart && v.event.channel == channel &&
            (v.event.keyIndex == k || v.event.keyIndex2 == k)) {
            released1 = v.event.keyIndex;
            released2 = v.event.keyIndex2;
        }
    }
    // The released key was not the one playing, so the current note must not be triggered again.
    if (released1 < 0) return false;

    NoteHistoryEntry* taken = nullptr;
    const std::int32_t priority = settings->notePriority;
    if (priority == AM_NotePriority::kLowest || priority == AM_NotePriority::kHighest) {
        std::int32_t count = 0;
        for (std::int32_t attempt = 0; attempt < kHistorySize && taken == nullptr; ++attempt) {
            NoteHistoryEntry* e = findPriorityNote(channel, count);
            if (e == nullptr) break;
            if (heldCount[channel][vcTableKey(e->key)] == 0)
                e->velocity = 0.0f;
            else
                taken = e;
        }
    } else {
        // Without a ranked priority the most recent held key wins. The keys just released are
        // passed over, and entries without a counted press are cleared on the way.
        for (std::int32_t step = 0; step < kHistorySize && taken == nullptr; ++step) {
            NoteHistoryEntry& e = history[(historyWrite - step) & (kHistorySize - 1)];
            if (e.channel != channel || e.velocity <= 0.0f) continue;
            const std::int32_t ek = vcTableKey(e.key);
            if (ek == released1 || ek == released2) continue;
            if (heldCount[channel][ek] != 0)
                taken = &e;
            else
                e.velocity = 0.0f;
        }
    }
    if (taken == nullptr) return false;
    // Copied because releaseHeldKey sets the entry's velocity to 0, and a replay with velocity 0
    // would be a note-off. Releasing before replaying keeps the count level: one press goes from 1
    // to 0 and back to 1.
    const NoteHistoryEntry replay = *taken;
    releaseHeldKey(*taken);
    receiveMidiEvent(AM_MidiEventType::kNote, channel, replay.key, replay.velocity, position, kNoTag);
    return true;
}
