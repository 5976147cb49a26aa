// Our CLAP declarations against the published x86-64 layout: hosts read these records directly,
// so every size and offset of a record we fill or read must match.
#include "sdk/clap/clap.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// One layout check kept as plain data, so a wrong number becomes a failed expectation when the
// test runs and not a build error that hides the rest. The macros below build the rows, and the
// loop in the first test compares them.
struct LayoutRow {
    // Points at a string literal made by the macro, so the row owns nothing. It is the only thing
    // that tells one failing row from another.
    const char* field;
    // The compiler supplies actual, while expected is the number typed into the row. Both macros
    // fill the members by position, so keep this order: swapped values would still compile and
    // only mislabel the two numbers in a failure message.
    std::size_t actual, expected;
};

// The preprocessor turns T into text and joins it to the literal before it:
// KL_SIZE(clap_version_t, 12) gives the label "sizeof clap_version_t", the value
// sizeof(clap_version_t) and 12. n has to be a non-negative constant, since the braces reject a
// narrowing conversion to std::size_t. A size row also covers padding after the last member, which
// offsets alone would not show.
#define KL_SIZE(T, n)                                                                                        \
    LayoutRow {                                                                                              \
        "sizeof " #T, sizeof(T), n                                                                           \
    }
// KL_AT(clap_version_t, minor, 4) gives the label "clap_version_t.minor", that member's offset and
// 4. Offsets catch what the size misses: two pointers that trade places leave sizeof unchanged but
// move both members. f must be the member's exact name, so renaming a member in the header stops
// the build here. A struct's first member lies at offset 0 in these plain C records and needs no
// row.
#define KL_AT(T, f, n)                                                                                       \
    LayoutRow {                                                                                              \
#T "." #f, offsetof(T, f), n                                                                         \
    }

} // namespace

// The expected numbers assume 8-byte pointers with 8-byte alignment. In clap_plugin_entry_t, for
// instance, the version takes 12 bytes, 4 bytes of padding bring init to 16, and three pointers
// end at 40, the size listed. A build with 4-byte pointers would fail many rows without any
// declaration being wrong.
TEST(ClapLayout, RecordsMatchThePublishedSizesAndOffsets) {
    // The array takes its length from the rows, so a new record needs only its own lines here.
    // Gaps between offsets also fix the length of embedded arrays: in clap_param_info_t, name runs
    // from 16 to 272, which is 256 bytes, module from 272 to 1296, which is 1024, and three 8-byte
    // values then end at 1320. Changing a name-length constant would therefore show up in the
    // offsets after it.
    const LayoutRow rows[] = {
        KL_SIZE(clap_version_t, 12),
        KL_AT(clap_version_t, minor, 4),
        KL_AT(clap_version_t, revision, 8),
        KL_SIZE(clap_plugin_entry_t, 40),
        KL_AT(clap_plugin_entry_t, init, 16),
        KL_AT(clap_plugin_entry_t, deinit, 24),
        KL_AT(clap_plugin_entry_t, get_factory, 32),
        KL_SIZE(clap_plugin_factory_t, 24),
        KL_AT(clap_plugin_factory_t, get_plugin_descriptor, 8),
        KL_AT(clap_plugin_factory_t, create_plugin, 16),
        KL_SIZE(clap_vst2_converter_t, 48),
        KL_AT(clap_vst2_converter_t, vst2_plugin_name, 8),
        KL_AT(clap_vst2_converter_t, clap_plugin_id, 16),
        KL_AT(clap_vst2_converter_t, convert_state, 24),
        KL_AT(clap_vst2_converter_t, convert_normalized_value, 32),
        KL_AT(clap_vst2_converter_t, convert_plain_value, 40),
        KL_SIZE(clap_vst2_converter_factory_t, 16),
        KL_AT(clap_vst2_converter_factory_t, get, 8),
        KL_SIZE(clap_plugin_descriptor_t, 88),
        KL_AT(clap_plugin_descriptor_t, id, 16),
        KL_AT(clap_plugin_descriptor_t, name, 24),
        KL_AT(clap_plugin_descriptor_t, vendor, 32),
        KL_AT(clap_plugin_descriptor_t, url, 40),
        KL_AT(clap_plugin_descriptor_t, manual_url, 48),
        KL_AT(clap_plugin_descriptor_t, support_url, 56),
        KL_AT(clap_plugin_descriptor_t, version, 64),
        KL_AT(clap_plugin_descriptor_t, description, 72),
        KL_AT(clap_plugin_descriptor_t, features, 80),
        KL_SIZE(clap_plugin_t, 96),
        KL_AT(clap_plugin_t, plugin_data, 8),
        KL_AT(clap_plugin_t, init, 16),
        KL_AT(clap_plugin_t, destroy, 24),
        KL_AT(clap_plugin_t, activate, 32),
        KL_AT(clap_plugin_t, deactivate, 40),
        KL_AT(clap_plugin_t, start_processing, 48),
        KL_AT(clap_plugin_t, stop_processing, 56),
        KL_AT(clap_plugin_t, reset, 64),
        KL_AT(clap_plugin_t, process, 72),
        KL_AT(clap_plugin_t, get_extension, 80),
        KL_AT(clap_plugin_t, on_main_thread, 88),
        KL_SIZE(clap_host_t, 88),
        KL_AT(clap_host_t, host_data, 16),
        KL_AT(clap_host_t, name, 24),
        KL_AT(clap_host_t, vendor, 32),
        KL_AT(clap_host_t, url, 40),
        KL_AT(clap_host_t, version, 48),
        KL_AT(clap_host_t, get_extension, 56),
        KL_AT(clap_host_t, request_restart, 64),
        KL_AT(clap_host_t, request_process, 72),
        KL_AT(clap_host_t, request_callback, 80),
        KL_SIZE(clap_process_t, 64),
        KL_AT(clap_process_t, frames_count, 8),
        KL_AT(clap_process_t, transport, 16),
        KL_AT(clap_process_t, audio_inputs, 24),
        KL_AT(clap_process_t, audio_outputs, 32),
        KL_AT(clap_process_t, audio_inputs_count, 40),
        KL_AT(clap_process_t, audio_outputs_count, 44),
        KL_AT(clap_process_t, in_events, 48),
        KL_AT(clap_process_t, out_events, 56),
        KL_SIZE(clap_audio_buffer_t, 32),
        KL_AT(clap_audio_buffer_t, data64, 8),
        KL_AT(clap_audio_buffer_t, channel_count, 16),
        KL_AT(clap_audio_buffer_t, latency, 20),
        KL_AT(clap_audio_buffer_t, constant_mask, 24),
        KL_SIZE(clap_event_header_t, 16),
        KL_AT(clap_event_header_t, time, 4),
        KL_AT(clap_event_header_t, space_id, 8),
        KL_AT(clap_event_header_t, type, 10),
        KL_AT(clap_event_header_t, flags, 12),
        KL_SIZE(clap_event_note_t, 40),
        KL_AT(clap_event_note_t, note_id, 16),
        KL_AT(clap_event_note_t, port_index, 20),
        KL_AT(clap_event_note_t, channel, 22),
        KL_AT(clap_event_note_t, key, 24),
        KL_AT(clap_event_note_t, velocity, 32),
        KL_SIZE(clap_event_note_expression_t, 40),
        KL_AT(clap_event_note_expression_t, expression_id, 16),
        KL_AT(clap_event_note_expression_t, note_id, 20),
        KL_AT(clap_event_note_expression_t, port_index, 24),
        KL_AT(clap_event_note_expression_t, channel, 26),
        KL_AT(clap_event_note_expression_t, key, 28),
        KL_AT(clap_event_note_expression_t, value, 32),
        KL_SIZE(clap_event_param_value_t, 56),
        KL_AT(clap_event_param_value_t, param_id, 16),
        KL_AT(clap_event_param_value_t, cookie, 24),
        KL_AT(clap_event_param_value_t, note_id, 32),
        KL_AT(clap_event_param_value_t, port_index, 36),
        KL_AT(clap_event_param_value_t, channel, 38),
        KL_AT(clap_event_param_value_t, key, 40),
        KL_AT(clap_event_param_value_t, value, 48),
        KL_SIZE(clap_event_param_mod_t, 56),
        KL_AT(clap_event_param_mod_t, amount, 48),
        KL_SIZE(clap_event_param_gesture_t, 20),
        KL_AT(clap_event_param_gesture_t, param_id, 16),
        KL_SIZE(clap_event_transport_t, 104),
        KL_AT(clap_event_transport_t, flags, 16),
        KL_AT(clap_event_transport_t, song_pos_beats, 24),
        KL_AT(clap_event_transport_t, song_pos_seconds, 32),
        KL_AT(clap_event_transport_t, tempo, 40),
        KL_AT(clap_event_transport_t, tempo_inc, 48),
        KL_AT(clap_event_transport_t, loop_start_beats, 56),
        KL_AT(clap_event_transport_t, loop_end_beats, 64),
        KL_AT(clap_event_transport_t, loop_start_seconds, 72),
        KL_AT(clap_event_transport_t, loop_end_seconds, 80),
        KL_AT(clap_event_transport_t, bar_start, 88),
        KL_AT(clap_event_transport_t, bar_number, 96),
        KL_AT(clap_event_transport_t, tsig_num, 100),
        KL_AT(clap_event_transport_t, tsig_denom, 102),
        KL_SIZE(clap_event_midi_t, 24),
        KL_AT(clap_event_midi_t, port_index, 16),
        KL_AT(clap_event_midi_t, data, 18),
        KL_SIZE(clap_event_midi_sysex_t, 40),
        KL_AT(clap_event_midi_sysex_t, buffer, 24),
        KL_AT(clap_event_midi_sysex_t, size, 32),
        KL_SIZE(clap_event_midi2_t, 36),
        KL_AT(clap_event_midi2_t, data, 20),
        KL_SIZE(clap_input_events_t, 24),
        KL_AT(clap_input_events_t, size, 8),
        KL_AT(clap_input_events_t, get, 16),
        KL_SIZE(clap_output_events_t, 16),
        KL_AT(clap_output_events_t, try_push, 8),
        KL_SIZE(clap_istream_t, 16),
        KL_AT(clap_istream_t, read, 8),
        KL_SIZE(clap_ostream_t, 16),
        KL_AT(clap_ostream_t, write, 8),
        KL_SIZE(clap_param_info_t, 1320),
        KL_AT(clap_param_info_t, flags, 4),
        KL_AT(clap_param_info_t, cookie, 8),
        KL_AT(clap_param_info_t, name, 16),
        KL_AT(clap_param_info_t, module, 272),
        KL_AT(clap_param_info_t, min_value, 1296),
        KL_AT(clap_param_info_t, max_value, 1304),
        KL_AT(clap_param_info_t, default_value, 1312),
        KL_SIZE(clap_plugin_params_t, 48),
        KL_AT(clap_plugin_params_t, get_info, 8),
        KL_AT(clap_plugin_params_t, get_value, 16),
        KL_AT(clap_plugin_params_t, value_to_text, 24),
        KL_AT(clap_plugin_params_t, text_to_value, 32),
        KL_AT(clap_plugin_params_t, flush, 40),
        KL_SIZE(clap_host_params_t, 24),
        KL_AT(clap_host_params_t, clear, 8),
        KL_AT(clap_host_params_t, request_flush, 16),
        KL_SIZE(clap_plugin_state_t, 16),
        KL_AT(clap_plugin_state_t, load, 8),
        KL_SIZE(clap_host_state_t, 8),
        KL_SIZE(clap_audio_port_info_t, 288),
        KL_AT(clap_audio_port_info_t, name, 4),
        KL_AT(clap_audio_port_info_t, flags, 260),
        KL_AT(clap_audio_port_info_t, channel_count, 264),
        KL_AT(clap_audio_port_info_t, port_type, 272),
        KL_AT(clap_audio_port_info_t, in_place_pair, 280),
        KL_SIZE(clap_plugin_audio_ports_t, 16),
        KL_AT(clap_plugin_audio_ports_t, get, 8),
        KL_SIZE(clap_note_port_info_t, 268),
        KL_AT(clap_note_port_info_t, supported_dialects, 4),
        KL_AT(clap_note_port_info_t, preferred_dialect, 8),
        KL_AT(clap_note_port_info_t, name, 12),
        KL_SIZE(clap_plugin_note_ports_t, 16),
        KL_AT(clap_plugin_note_ports_t, get, 8),
        KL_SIZE(clap_plugin_timer_support_t, 8),
        KL_SIZE(clap_host_timer_support_t, 16),
        KL_AT(clap_host_timer_support_t, unregister_timer, 8),
        KL_SIZE(clap_plugin_thread_pool_t, 8),
        KL_SIZE(clap_host_thread_pool_t, 8),
        KL_SIZE(clap_host_thread_check_t, 16),
        KL_AT(clap_host_thread_check_t, is_audio_thread, 8),
        KL_SIZE(clap_plugin_latency_t, 8),
        KL_SIZE(clap_host_latency_t, 8),
        KL_SIZE(clap_plugin_render_t, 16),
        KL_AT(clap_plugin_render_t, set, 8),
        KL_SIZE(clap_plugin_posix_fd_support_t, 8),
        KL_SIZE(clap_host_posix_fd_support_t, 24),
        KL_SIZE(clap_voice_info_t, 16),
        KL_AT(clap_voice_info_t, voice_capacity, 4),
        KL_AT(clap_voice_info_t, flags, 8),
        KL_SIZE(clap_plugin_voice_info_t, 8),
        KL_SIZE(clap_host_voice_info_t, 8),
        KL_SIZE(clap_host_log_t, 8),
        KL_SIZE(clap_plugin_preset_load_t, 8),
        KL_SIZE(clap_plugin_preset_load_final_t, 8),
        KL_SIZE(clap_plugin_remote_controls_t, 16),
        KL_SIZE(clap_remote_controls_page_t, 552),
        KL_AT(clap_remote_controls_page_t, page_id, 256),
        KL_AT(clap_remote_controls_page_t, page_name, 260),
        KL_AT(clap_remote_controls_page_t, param_ids, 516),
        KL_AT(clap_remote_controls_page_t, is_for_preset, 548),
    };
    // EXPECT_EQ and not ASSERT_EQ, so one run lists every row that is off. One member of the wrong
    // width usually shifts several after it, and the first failing label within a record points
    // nearest to the cause. The label is streamed because every failure reports this same source
    // line.
    for (const LayoutRow& r : rows)
        EXPECT_EQ(r.actual, r.expected) << r.field;
}

// Layout alone is not enough: host and plugin find each other's factories and extensions by
// comparing id strings, and read events and flags by number. A wrong id still compiles and merely
// makes a lookup find nothing, so the values are spelled out here and not taken from the header
// under test.
TEST(ClapLayout, IdsAndConstantsAreThePublishedOnes) {
    // EXPECT_STREQ compares the characters. EXPECT_EQ on two literals would compare their
    // addresses, which says nothing about the text.
    EXPECT_STREQ(CLAP_PLUGIN_FACTORY_ID, "clap.plugin-factory");
    // The draft suffix is part of the id, so it has to match to the last character.
    EXPECT_STREQ(CLAP_VST2_CONVERTER_FACTORY_ID, "clap.vst2-converter-factory/draft0");
    EXPECT_STREQ(CLAP_EXT_AUDIO_PORTS, "clap.audio-ports");
    EXPECT_STREQ(CLAP_EXT_NOTE_PORTS, "clap.note-ports");
    EXPECT_STREQ(CLAP_EXT_TIMER_SUPPORT, "clap.timer-support");
    // The draft and the final preset-load extension are separate ids, and the version is attached
    // differently: ".draft/0" here, "/2" in the next.
    EXPECT_STREQ(CLAP_EXT_PRESET_LOAD, "clap.preset-load.draft/0");
    EXPECT_STREQ(CLAP_EXT_PRESET_LOAD_FINAL, "clap.preset-load/2");
    EXPECT_STREQ(CLAP_EXT_REMOTE_CONTROLS, "clap.remote-controls/2");
    // All 32 bits set, which leaves 0 usable as an ordinary id.
    EXPECT_EQ(CLAP_INVALID_ID, 0xFFFFFFFFu);
    // This is 2 to the 31st, the fixed-point scale of beat times: 16 beats are stored as
    // 34359738368. That no longer fits in 32 bits, hence the 64-bit literal.
    EXPECT_EQ(CLAP_BEATTIME_FACTOR, 2147483648LL);
    // An event's number goes into its header's type field and tells the receiver which record to
    // read it as.
    EXPECT_EQ(CLAP_EVENT_MIDI2, 12);
    // A single bit, 1 shifted left by 13, so it can be combined with other parameter flags by OR.
    EXPECT_EQ(CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL, 8192u);
    // Also a single bit, 1 shifted left by 6, in the transport's flags field, where several states
    // are set at once.
    EXPECT_EQ(CLAP_TRANSPORT_IS_LOOP_ACTIVE, 64u);
}
