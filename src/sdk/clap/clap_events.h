// Our declarations of the CLAP event records, event lists, audio buffers and the process record,
// in the standard's names and the published x86-64 layout (checked by a test).
#pragma once

#include "sdk/clap/clap_core.h"

#include <cstdint>

extern "C" {

// Lays out what passes between host and plug-in in one process call. Each event record begins with
// a clap_event_header, so a list can hand out header pointers to records of different lengths; the
// reader checks space_id and type, then casts to the full record. Events come in through in_events
// and leave through out_events, two callback tables that clap_process carries beside the audio
// buffers.
typedef std::int64_t clap_beattime;
typedef std::int64_t clap_sectime;
// Positions are fixed-point with 31 fraction bits: 1.5 beats is 3221225472. The LL matters, as a
// 32-bit int cannot hold 1 << 31 as a positive number.
static constexpr std::int64_t CLAP_BEATTIME_FACTOR = 1LL << 31;
static constexpr std::int64_t CLAP_SECTIME_FACTOR = 1LL << 31;

typedef struct clap_event_header {
    std::uint32_t size; // of the whole event
    std::uint32_t time; // frames into the block
    std::uint16_t space_id;
    std::uint16_t type;
    std::uint32_t flags;
} clap_event_header_t;

// Type numbers have meaning only within a space, so test space_id against this before comparing
// type with the constants below.
static constexpr std::uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;
enum : std::uint32_t { CLAP_EVENT_IS_LIVE = 1, CLAP_EVENT_DONT_RECORD = 2 };

enum : std::uint16_t {
    CLAP_EVENT_NOTE_ON = 0,
    CLAP_EVENT_NOTE_OFF = 1,
    CLAP_EVENT_NOTE_CHOKE = 2,
    CLAP_EVENT_NOTE_END = 3,
    CLAP_EVENT_NOTE_EXPRESSION = 4,
    CLAP_EVENT_PARAM_VALUE = 5,
    CLAP_EVENT_PARAM_MOD = 6,
    CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
    CLAP_EVENT_PARAM_GESTURE_END = 8,
    CLAP_EVENT_TRANSPORT = 9,
    CLAP_EVENT_MIDI = 10,
    CLAP_EVENT_MIDI_SYSEX = 11,
    CLAP_EVENT_MIDI2 = 12,
};

enum : std::int32_t {
    CLAP_NOTE_EXPRESSION_VOLUME = 0,
    CLAP_NOTE_EXPRESSION_PAN = 1,
    CLAP_NOTE_EXPRESSION_TUNING = 2,
    CLAP_NOTE_EXPRESSION_VIBRATO = 3,
    CLAP_NOTE_EXPRESSION_EXPRESSION = 4,
    CLAP_NOTE_EXPRESSION_BRIGHTNESS = 5,
    CLAP_NOTE_EXPRESSION_PRESSURE = 6,
};

// key ends at offset 26, so velocity sits at 32 after six bytes of padding and the record takes 40
// bytes. header.size has to count the padding, as sizeof does.
typedef struct clap_event_note {
    clap_event_header_t header;
    std::int32_t note_id; // -1: unknown or any
    std::int16_t port_index;
    std::int16_t channel; // 0..15, -1 any
    std::int16_t key;     // 0..127, -1 any
    double velocity;      // 0..1
} clap_event_note_t;

typedef struct clap_event_note_expression {
    clap_event_header_t header;
    std::int32_t expression_id;
    std::int32_t note_id;
    std::int16_t port_index;
    std::int16_t channel;
    std::int16_t key;
    double value;
} clap_event_note_expression_t;

typedef struct clap_event_param_value {
    clap_event_header_t header;
    clap_id param_id;
    // The plug-in's own pointer for the parameter, handed back by the host to save a lookup. It
    // may be null, and then param_id has to be used.
    void* cookie;
    std::int32_t note_id;
    std::int16_t port_index;
    std::int16_t channel;
    std::int16_t key;
    double value;
} clap_event_param_value_t;

typedef struct clap_event_param_mod {
    clap_event_header_t header;
    clap_id param_id;
    void* cookie;
    std::int32_t note_id;
    std::int16_t port_index;
    std::int16_t channel;
    std::int16_t key;
    // An offset on top of the parameter's value, not a replacement: 0.5 with an amount of 0.2
    // sounds as 0.7 while the value stays 0.5.
    double amount;
} clap_event_param_mod_t;

typedef struct clap_event_param_gesture {
    clap_event_header_t header;
    clap_id param_id;
} clap_event_param_gesture_t;

// Bits to be combined: 19 is 1 + 2 + 16, a playing transport with tempo and beat position. A HAS
// bit that is clear means the matching fields of clap_event_transport hold nothing usable.
enum : std::uint32_t {
    CLAP_TRANSPORT_HAS_TEMPO = 1,
    CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 2,
    CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 4,
    CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 8,
    CLAP_TRANSPORT_IS_PLAYING = 16,
    CLAP_TRANSPORT_IS_RECORDING = 32,
    CLAP_TRANSPORT_IS_LOOP_ACTIVE = 64,
    CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL = 128,
};

typedef struct clap_event_transport {
    clap_event_header_t header;
    std::uint32_t flags;
    clap_beattime song_pos_beats;
    clap_sectime song_pos_seconds;
    double tempo; // beats per minute
    double tempo_inc;
    clap_beattime loop_start_beats;
    clap_beattime loop_end_beats;
    clap_sectime loop_start_seconds;
    clap_sectime loop_end_seconds;
    clap_beattime bar_start;
    std::int32_t bar_number;
    std::uint16_t tsig_num;
    std::uint16_t tsig_denom;
} clap_event_transport_t;

typedef struct clap_event_midi {
    clap_event_header_t header;
    std::uint16_t port_index;
    std::uint8_t data[3];
} clap_event_midi_t;

typedef struct clap_event_midi_sysex {
    clap_event_header_t header;
    std::uint16_t port_index;
    // Only the pointer is part of the record, so header.size covers the 40 bytes of the struct and
    // not the message it points to.
    const std::uint8_t* buffer;
    std::uint32_t size;
} clap_event_midi_sysex_t;

typedef struct clap_event_midi2 {
    clap_event_header_t header;
    std::uint16_t port_index;
    std::uint32_t data[4];
} clap_event_midi2_t;

// Valid indexes run from 0 to size() - 1, and events are ordered by header time, so a block can be
// split at each event in one pass.
typedef struct clap_input_events {
    void* ctx;
    std::uint32_t (*size)(const struct clap_input_events* list);
    const clap_event_header_t* (*get)(const struct clap_input_events* list, std::uint32_t index);
} clap_input_events_t;

typedef struct clap_output_events {
    void* ctx;
    // The host copies header->size bytes; false when it has no room.
    bool (*try_push)(const struct clap_output_events* list, const clap_event_header_t* event);
} clap_output_events_t;

typedef struct clap_audio_buffer {
    // One pointer per channel. The samples are in data32 or in data64, so check which one is set
    // before reading.
    float** data32;
    double** data64;
    std::uint32_t channel_count;
    std::uint32_t latency;
    // Bit n stands for channel n: 3 marks channels 0 and 1 as holding one value throughout the
    // block.
    std::uint64_t constant_mask;
} clap_audio_buffer_t;

typedef struct clap_process {
    std::int64_t steady_time; // -1 when unknown
    // Event times count from the start of this block, so they stay below this number.
    std::uint32_t frames_count;
    const clap_event_transport_t* transport; // null: free-running host
    const clap_audio_buffer_t* audio_inputs;
    clap_audio_buffer_t* audio_outputs;
    std::uint32_t audio_inputs_count;
    std::uint32_t audio_outputs_count;
    const clap_input_events_t* in_events;
    const clap_output_events_t* out_events;
} clap_process_t;

} // extern "C"
