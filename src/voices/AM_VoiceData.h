// The voice circuit's records: voice states and modes, the voice record, the note history entry,
// the settings block (the circuit's parameter block) and the circuit-wide note state that opens
// its per-voice block. Plain data; the circuit and the renderer work on them in place.
#pragma once

#include <cstdint>

class note_scheduler;

// Voice states. 2 is never a voice state: row 2 of the survey holds the doubled candidate.
namespace AM_VoiceState {
constexpr std::int32_t kScheduleStart = 0; // a start is due at chunksTillNextEvent
constexpr std::int32_t kActive = 1;        // sounding and held
constexpr std::int32_t kDoubledRow = 2;
constexpr std::int32_t kScheduleRelease = 3;     // a note-off is due at chunksTillNextEvent
constexpr std::int32_t kReleasing = 4;           // released; envelopes run their release
constexpr std::int32_t kScheduleFastRelease = 5; // being taken back: a fast fade is due
constexpr std::int32_t kFastReleasing = 6;
constexpr std::int32_t kIdle = 7;
constexpr std::int32_t kCount = 8;
} // namespace AM_VoiceState

// voiceData::playing.
namespace AM_VoicePlaying {
constexpr std::int32_t kSilent = 0;
constexpr std::int32_t kSounding = 1;
constexpr std::int32_t kFading = 2;
} // namespace AM_VoicePlaying

// Values of chunksTillNextEvent at or above kNoEvent mean "no event"; the markers tell who left
// the voice without one (they help when reading a voice dump).
namespace AM_VoiceMarker {
constexpr std::int32_t kNoEvent = 0xFFFFFF;
constexpr std::int32_t kAfterReset = 0x7FFFFFF1;
constexpr std::int32_t kStartDropped = 0x7FFFFFFA; // mono: a scheduled start of the channel was cancelled
constexpr std::int32_t kFadeDropped = 0x7FFFFFFB;  // mono: a pending fade of the channel was dropped
constexpr std::int32_t kAfterFadeOut = 0x7FFFFFFC;
constexpr std::int32_t kAfterStart = 0x7FFFFFFD;
constexpr std::int32_t kAfterRelease = 0x7FFFFFFE;
constexpr std::int32_t kNone = 0x7FFFFFFF;
} // namespace AM_VoiceMarker

// The effective voice mode (VoiceCircuitSettings::effectiveMode).
enum VoiceMode : std::int32_t {
    kVoiceModePoly = 0,
    kVoiceModeMono = 1,
    kVoiceModeLegato = 2,
    kVoiceModeArpeggiator = 3,
    kVoiceModeDuo = 4,
    kVoiceModeUnison = 5,
    kVoiceModePoly2 = 6,
};

// "Note Priority".
namespace AM_NotePriority {
constexpr std::int32_t kLast = 0;
constexpr std::int32_t kLowest = 1;
constexpr std::int32_t kHighest = 2;
} // namespace AM_NotePriority

struct NoteEvent {
    std::int32_t channel = 0;
    std::int32_t stackIndex = 0;
    std::int32_t keyIndex = 0; // floor(key + 0.5)
    std::int32_t keyIndex2 = 0;
    float key = 0.0f;
    float key2 = 0.0f;
    std::int32_t velocity = 0; // 0..127; 0 = released
};

struct voiceData {
    static constexpr int kSourceValues = 64;
    static constexpr std::int32_t kNoFade = 1024;

    std::int32_t index;
    std::uint32_t stamp;              // actionCounter at the last assignment or release; smaller is older
    std::int32_t state;               // AM_VoiceState
    std::int32_t playing;             // AM_VoicePlaying
    std::int32_t chunksTillNextEvent; // 16-frame units from the chunk start; >= kNoEvent: none
    std::int32_t resetPending;
    std::int32_t noteStarted;
    std::int32_t unitsSinceEnd;
    std::int32_t startSample;
    std::uint8_t legato;
    std::uint8_t wasFading;
    std::uint8_t sourcesCleared;
    std::int32_t channel;
    std::int32_t stackIndex;
    std::int32_t key, key2;
    std::int32_t duoLow, duoHigh;
    float pitch, pitch2;
    float velocity; // note velocity / 127
    NoteEvent event;
    std::int32_t renderA, renderB;
    std::int32_t releaseUnits; // units left in the gate fade; kNoFade = none
    float alternate;
    float random;
    float stackSpread;
    std::int32_t renderC;
    float glideProgress, glideProgress2;
    float glideStart, glideStart2;
    float gate;
    float gateStep;
    float pressure;
    float controllers[4]; // mod wheel, pitch bend, Control A, Control B (smoothed)
    float sourceValues[kSourceValues];
    std::uint8_t pendingRelease; // a note-off came before the scheduled start
    std::int32_t releaseDelay;   // units between that start and its release, at least 4
};

struct NoteHistoryEntry {
    std::int32_t channel = 0;
    float key = 0.0f;
    float velocity = 0.0f; // 0 = released or stale
};

// The circuit's parameter block. Every voice parameter but the four wheel values lives here.
struct VoiceCircuitSettings {
    std::int32_t voices;
    std::int32_t voiceStack;
    std::int32_t effectiveMode; // VoiceMode
    std::int32_t mode;
    std::int32_t glideMode;
    float glide;
    float glide2;
    float glideRange;
    std::int32_t pitchBendUp;
    std::int32_t pitchBendDown;
    std::int32_t drift;
    std::int32_t tuningMode;
    char tuning[64];        // the "Tuning" text; the record's capacity
    float tuningTable[128]; // semitones per key
    std::int32_t transpose;
    float fineTuneCents;
    float voiceDetune[8];     // Voice1..Voice8
    std::int32_t firstOutput; // source number of the circuit's first modulation output
    note_scheduler* scheduler;
    std::int32_t maxVoices;
    std::int32_t childStride; // bytes from one voice copy of a child's state to the next
    std::int32_t continuousEnv;
    std::int32_t notePriority;
    const float* const* glideFactors;
    std::int32_t glideFactorCount;
    std::int32_t multiCore;
    std::int32_t internalNote;
    std::int32_t internalVel;
    std::int32_t modWheelSource; // the engine's "ModWheel" source
    std::uint32_t keyPressed[4]; // bit k: key k is held on some channel
    std::int32_t quantizeKeyBits;
};

// Opens the circuit's per-voice block, before the circuit record and the voice records.
struct VoiceCircuitNoteState {
    float pressurePerKey[128]; // any channel, last received
    float lastPressure;
    void* circuitRecord;
    voiceData* voices;
    float alternateSign; // +1 or -1
    std::int32_t activityReported;
    std::int32_t lastSustain;
    std::uint8_t heldPerKey[128]; // pressed count per key over all channels
    std::int32_t soundingVoices;
};

// The renderer's record that precedes the voices.
struct VoiceCircuitRecord {
    std::int32_t words[16];
};

// Rebuilt by surveyVoices over the first voice of every cluster.
struct VoiceSurvey {
    struct Row {
        voiceData* oldest = nullptr;
        std::int32_t oldestIndex = -1;
        std::uint32_t oldestStamp = 0;
        voiceData* newest = nullptr;
        std::int32_t newestIndex = -1;
        std::uint32_t newestStamp = 0;
        std::int32_t count = 0;
    };
    Row rows[AM_VoiceState::kCount];
    Row& doubledCandidate() { return rows[AM_VoiceState::kDoubledRow]; }
};
