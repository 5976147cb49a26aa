// Our declarations of the CLAP extensions the plug-in offers or uses of its host, in the
// standard's names and the published x86-64 layout (checked by a test). An extension is a record
// of function pointers that plugin->get_extension or host->get_extension answers for its id.
#pragma once

#include "sdk/clap/clap_events.h"

#include <cstdint>

extern "C" {

// ---- ids ----
static constexpr const char CLAP_EXT_PARAMS[] = "clap.params";
static constexpr const char CLAP_EXT_STATE[] = "clap.state";
static constexpr const char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";
static constexpr const char CLAP_EXT_NOTE_PORTS[] = "clap.note-ports";
static constexpr const char CLAP_EXT_GUI[] = "clap.gui";
static constexpr const char CLAP_EXT_TIMER_SUPPORT[] = "clap.timer-support";
static constexpr const char CLAP_EXT_THREAD_POOL[] = "clap.thread-pool";
static constexpr const char CLAP_EXT_THREAD_CHECK[] = "clap.thread-check";
static constexpr const char CLAP_EXT_LATENCY[] = "clap.latency";
static constexpr const char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";
static constexpr const char CLAP_EXT_RENDER[] = "clap.render";
static constexpr const char CLAP_EXT_VOICE_INFO[] = "clap.voice-info";
static constexpr const char CLAP_EXT_LOG[] = "clap.log";
// The draft number is part of the id string, so a draft and its final form are separate extensions
// to a host that looks them up by text. Preset load has a record type for each form here, and the
// record returned must match the id that was asked for.
static constexpr const char CLAP_EXT_PRESET_LOAD[] = "clap.preset-load.draft/0";
static constexpr const char CLAP_EXT_QUICK_CONTROLS[] = "clap.quick-controls.draft/0";
// The final ids of CLAP 1.2 for the two drafts above.
static constexpr const char CLAP_EXT_PRESET_LOAD_FINAL[] = "clap.preset-load/2";
static constexpr const char CLAP_EXT_REMOTE_CONTROLS[] = "clap.remote-controls/2";
static constexpr const char CLAP_EXT_CONTEXT_MENU[] = "clap.context-menu/1";
// Only one set of context menu records is declared here, so a host found under this older id is
// used through the same clap_host_context_menu as one found under the final id.
static constexpr const char CLAP_EXT_CONTEXT_MENU_COMPAT[] = "clap.context-menu.draft/0";

// ---- params ----
enum : std::uint32_t {
    // These values are single bits meant to be combined with OR. A stepped parameter that can be
    // automated carries 1 | 32 = 33, so test a flag with & and not with ==.
    CLAP_PARAM_IS_STEPPED = 1,
    CLAP_PARAM_IS_PERIODIC = 2,
    CLAP_PARAM_IS_HIDDEN = 4,
    CLAP_PARAM_IS_READONLY = 8,
    CLAP_PARAM_IS_BYPASS = 16,
    CLAP_PARAM_IS_AUTOMATABLE = 32,
    // The per-note, per-key, per-channel and per-port bits refine the plain automatable bit; they
    // are set in addition to it. Per-note automation, for example, is 32 | 64 = 96. The modulation
    // bits follow the same pattern from 1024 on.
    CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 64,
    CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 128,
    CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 256,
    CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 512,
    CLAP_PARAM_IS_MODULATABLE = 1024,
    CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID = 2048,
    CLAP_PARAM_IS_MODULATABLE_PER_KEY = 4096,
    CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL = 8192,
    CLAP_PARAM_IS_MODULATABLE_PER_PORT = 16384,
    CLAP_PARAM_REQUIRES_PROCESS = 32768,
};
typedef std::uint32_t clap_param_info_flags;

// The plug-in fills this record in storage that the host owns. The two 32-bit fields at the front
// make up 8 bytes, so the pointer after them is aligned without padding. Reordering fields would
// break the binary layout that hosts rely on.
typedef struct clap_param_info {
    clap_id id;
    clap_param_info_flags flags;
    // Chosen by the plug-in and handed back by the host in parameter events, so that the plug-in
    // can reach its parameter without a lookup. An event may carry null here, so the id must
    // remain enough to find the parameter.
    void* cookie;
    char name[CLAP_NAME_SIZE];
    char module[CLAP_PATH_SIZE];
    // The range is in the parameter's own plain units, not normalised to 0..1, and the default has
    // to lie within it. Events and get_value use the same units.
    double min_value;
    double max_value;
    double default_value;
} clap_param_info_t;

// Only get_info takes an index, from 0 to count - 1; the other calls that name a parameter take
// its id. A host therefore walks the indices once to learn the ids, and ids must stay stable
// across versions because saved automation refers to them.
typedef struct clap_plugin_params {
    std::uint32_t (*count)(const clap_plugin_t* plugin);
    bool (*get_info)(const clap_plugin_t* plugin, std::uint32_t param_index, clap_param_info_t* param_info);
    bool (*get_value)(const clap_plugin_t* plugin, clap_id param_id, double* out_value);
    // The capacity counts the terminating zero, so a buffer of 16 holds at most 15 characters of
    // text.
    bool (*value_to_text)(const clap_plugin_t* plugin, clap_id param_id, double value, char* out_buffer,
                          std::uint32_t out_buffer_capacity);
    bool (*text_to_value)(const clap_plugin_t* plugin, clap_id param_id, const char* param_value_text,
                          double* out_value);
    // Carries parameter changes both ways while no processing takes place. It must not overlap a
    // process call, and it runs on the audio thread when the plug-in is active and on the main
    // thread otherwise, so it must not block or allocate.
    void (*flush)(const clap_plugin_t* plugin, const clap_input_events_t* in,
                  const clap_output_events_t* out);
} clap_plugin_params_t;

// Tells the host how much of what it has cached is stale. Values, text and info can be reread
// while the plug-in runs, but RESCAN_ALL covers changes such as added or removed parameters and
// needs the plug-in to be deactivated first.
enum : std::uint32_t {
    CLAP_PARAM_RESCAN_VALUES = 1,
    CLAP_PARAM_RESCAN_TEXT = 2,
    CLAP_PARAM_RESCAN_INFO = 4,
    CLAP_PARAM_RESCAN_ALL = 8,
};
// CLEAR_ALL is a bit of its own with the value 1; it is not the union of the other two, which
// would be 2 | 4 = 6.
enum : std::uint32_t {
    CLAP_PARAM_CLEAR_ALL = 1,
    CLAP_PARAM_CLEAR_AUTOMATIONS = 2,
    CLAP_PARAM_CLEAR_MODULATIONS = 4
};

typedef struct clap_host_params {
    void (*rescan)(const clap_host_t* host, std::uint32_t flags);
    void (*clear)(const clap_host_t* host, clap_id param_id, std::uint32_t flags);
    // May be called from any thread but the audio thread, which exchanges its events through
    // process or flush anyway. The host answers later with a flush or a process call.
    void (*request_flush)(const clap_host_t* host);
} clap_host_params_t;

// ---- state ----
typedef struct clap_plugin_state {
    // A stream may accept or deliver fewer bytes than requested, so both directions have to loop
    // until the data is complete or the stream reports an error.
    bool (*save)(const clap_plugin_t* plugin, const clap_ostream_t* stream);
    bool (*load)(const clap_plugin_t* plugin, const clap_istream_t* stream);
} clap_plugin_state_t;

typedef struct clap_host_state {
    void (*mark_dirty)(const clap_host_t* host);
} clap_host_state_t;

// ---- audio ports ----
static constexpr const char CLAP_PORT_MONO[] = "mono";
static constexpr const char CLAP_PORT_STEREO[] = "stereo";
static constexpr const char CLAP_PORT_SURROUND[] = "surround";
enum : std::uint32_t {
    CLAP_AUDIO_PORT_IS_MAIN = 1,
    CLAP_AUDIO_PORT_SUPPORTS_64BITS = 2,
    CLAP_AUDIO_PORT_PREFERS_64BITS = 4,
    CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 8,
};

// The port id is the lasting identity of a port, while the index passed to get is only its present
// position.
typedef struct clap_audio_port_info {
    clap_id id;
    char name[CLAP_NAME_SIZE];
    std::uint32_t flags;
    std::uint32_t channel_count;
    // Compare this by content and not by address, since the other side of the interface has its
    // own copy of the constants. The string has to outlive the call that filled the record, which
    // the static arrays above do.
    const char* port_type;
    // Names a port of the opposite direction with which this one may share its buffer, so that
    // processing can happen in place.
    clap_id in_place_pair; // CLAP_INVALID_ID: none
} clap_audio_port_info_t;

typedef struct clap_plugin_audio_ports {
    // Inputs and outputs are numbered separately: index 0 with is_input true and index 0 with
    // is_input false are two different ports.
    std::uint32_t (*count)(const clap_plugin_t* plugin, bool is_input);
    bool (*get)(const clap_plugin_t* plugin, std::uint32_t index, bool is_input,
                clap_audio_port_info_t* info);
} clap_plugin_audio_ports_t;

// ---- note ports ----
enum : std::uint32_t {
    CLAP_NOTE_DIALECT_CLAP = 1,
    CLAP_NOTE_DIALECT_MIDI = 2,
    CLAP_NOTE_DIALECT_MIDI_MPE = 4,
    CLAP_NOTE_DIALECT_MIDI2 = 8,
};

typedef struct clap_note_port_info {
    clap_id id;
    // A mask of the dialect bits, whereas the preferred dialect is exactly one of them. A port
    // that takes CLAP and MIDI but favours CLAP has 1 | 2 = 3 here and 1 in the next field.
    std::uint32_t supported_dialects;
    std::uint32_t preferred_dialect;
    char name[CLAP_NAME_SIZE];
} clap_note_port_info_t;

typedef struct clap_plugin_note_ports {
    std::uint32_t (*count)(const clap_plugin_t* plugin, bool is_input);
    bool (*get)(const clap_plugin_t* plugin, std::uint32_t index, bool is_input, clap_note_port_info_t* info);
} clap_plugin_note_ports_t;

// ---- timer support ----
typedef struct clap_plugin_timer_support {
    void (*on_timer)(const clap_plugin_t* plugin, clap_id timer_id);
} clap_plugin_timer_support_t;

typedef struct clap_host_timer_support {
    // The host picks the id and writes it through timer_id. The plug-in must keep it, because
    // on_timer reports it back and unregister_timer needs it.
    bool (*register_timer)(const clap_host_t* host, std::uint32_t period_ms, clap_id* timer_id);
    bool (*unregister_timer)(const clap_host_t* host, clap_id timer_id);
} clap_host_timer_support_t;

// ---- thread pool ----
typedef struct clap_plugin_thread_pool {
    // Calls for different indices may run at the same time on several threads, so tasks must not
    // write to shared data without synchronisation. A request for 4 tasks leads to the indices 0
    // to 3, in no fixed order.
    void (*exec)(const clap_plugin_t* plugin, std::uint32_t task_index);
} clap_plugin_thread_pool_t;

// The request returns after the tasks are finished, so the results can be used straight away. When
// it is refused, the plug-in has to do the work itself within the same process call.
typedef struct clap_host_thread_pool {
    // Audio thread, inside process: runs num_tasks calls of exec; false when it could not.
    bool (*request_exec)(const clap_host_t* host, std::uint32_t num_tasks);
} clap_host_thread_pool_t;

// ---- thread check ----
typedef struct clap_host_thread_check {
    bool (*is_main_thread)(const clap_host_t* host);
    bool (*is_audio_thread)(const clap_host_t* host);
} clap_host_thread_check_t;

// ---- latency ----
typedef struct clap_plugin_latency {
    // The delay is counted in samples, so the time it stands for depends on the sample rate.
    std::uint32_t (*get)(const clap_plugin_t* plugin);
} clap_plugin_latency_t;

typedef struct clap_host_latency {
    // Only while the plug-in activates; otherwise the plug-in asks for a restart.
    void (*changed)(const clap_host_t* host);
} clap_host_latency_t;

// ---- render ----
typedef std::int32_t clap_plugin_render_mode;
// The enum has the typedef as its underlying type, which fixes the width of the mode at 32 bits in
// calls across the interface.
enum : clap_plugin_render_mode { CLAP_RENDER_REALTIME = 0, CLAP_RENDER_OFFLINE = 1 };

typedef struct clap_plugin_render {
    bool (*has_hard_realtime_requirement)(const clap_plugin_t* plugin);
    bool (*set)(const clap_plugin_t* plugin, clap_plugin_render_mode mode);
} clap_plugin_render_t;

// ---- POSIX fd support ----
enum : std::uint32_t { CLAP_POSIX_FD_READ = 1, CLAP_POSIX_FD_WRITE = 2, CLAP_POSIX_FD_ERROR = 4 };

typedef struct clap_plugin_posix_fd_support {
    void (*on_fd)(const clap_plugin_t* plugin, int fd, std::uint32_t flags);
} clap_plugin_posix_fd_support_t;

// POSIX gives the number of a closed descriptor to the next file opened, so unregister a
// descriptor before closing it. Otherwise the host could go on watching an unrelated file.
typedef struct clap_host_posix_fd_support {
    bool (*register_fd)(const clap_host_t* host, int fd, std::uint32_t flags);
    bool (*modify_fd)(const clap_host_t* host, int fd, std::uint32_t flags);
    bool (*unregister_fd)(const clap_host_t* host, int fd);
} clap_host_posix_fd_support_t;

// ---- gui ----
static constexpr const char CLAP_WINDOW_API_WIN32[] = "win32";
static constexpr const char CLAP_WINDOW_API_COCOA[] = "cocoa";
static constexpr const char CLAP_WINDOW_API_X11[] = "x11";
static constexpr const char CLAP_WINDOW_API_WAYLAND[] = "wayland";

// An unsigned long has 8 bytes on 64-bit Linux and 4 on 64-bit Windows. The union in clap_window
// keeps its size in both cases because its pointer members take 8.
typedef unsigned long clap_xwnd; // an X11 Window id

// The api string tells which member of the union is valid, so compare it with the CLAP_WINDOW_API
// constants by content before reading a handle.
typedef struct clap_window {
    const char* api;
    union {
        void* cocoa;
        clap_xwnd x11;
        void* win32;
        void* ptr;
    };
} clap_window_t;

// Three bools and one byte of padding come before the two 32-bit numbers: 3 + 1 + 4 + 4 = 12
// bytes, which the assertion below checks. The aspect ratio only counts when preserve_aspect_ratio
// is set.
typedef struct clap_gui_resize_hints {
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    std::uint32_t aspect_ratio_width;
    std::uint32_t aspect_ratio_height;
} clap_gui_resize_hints_t;

// The editor's life starts with create and ends with destroy, and the calls on size, parent and
// visibility belong in between. An embedded window gets set_parent, a floating one set_transient
// and suggest_title. The order of the pointers is the binary interface, so none may be moved or
// inserted.
typedef struct clap_plugin_gui {
    bool (*is_api_supported)(const clap_plugin_t* plugin, const char* api, bool is_floating);
    bool (*get_preferred_api)(const clap_plugin_t* plugin, const char** api, bool* is_floating);
    bool (*create)(const clap_plugin_t* plugin, const char* api, bool is_floating);
    void (*destroy)(const clap_plugin_t* plugin);
    bool (*set_scale)(const clap_plugin_t* plugin, double scale);
    bool (*get_size)(const clap_plugin_t* plugin, std::uint32_t* width, std::uint32_t* height);
    bool (*can_resize)(const clap_plugin_t* plugin);
    bool (*get_resize_hints)(const clap_plugin_t* plugin, clap_gui_resize_hints_t* hints);
    // Both arguments are read and written: the host proposes a size and the plug-in replaces it
    // with the nearest one it can show. It does not resize anything itself; set_size does.
    bool (*adjust_size)(const clap_plugin_t* plugin, std::uint32_t* width, std::uint32_t* height);
    bool (*set_size)(const clap_plugin_t* plugin, std::uint32_t width, std::uint32_t height);
    bool (*set_parent)(const clap_plugin_t* plugin, const clap_window_t* window);
    bool (*set_transient)(const clap_plugin_t* plugin, const clap_window_t* window);
    void (*suggest_title)(const clap_plugin_t* plugin, const char* title);
    bool (*show)(const clap_plugin_t* plugin);
    bool (*hide)(const clap_plugin_t* plugin);
} clap_plugin_gui_t;

typedef struct clap_host_gui {
    void (*resize_hints_changed)(const clap_host_t* host);
    bool (*request_resize)(const clap_host_t* host, std::uint32_t width, std::uint32_t height);
    bool (*request_show)(const clap_host_t* host);
    bool (*request_hide)(const clap_host_t* host);
    // With was_destroyed true the window is already gone, and the host still calls destroy so that
    // the plug-in can release the rest of its editor.
    void (*closed)(const clap_host_t* host, bool was_destroyed);
} clap_host_gui_t;

static_assert(sizeof(clap_window_t) == 16 && sizeof(clap_gui_resize_hints_t) == 12, "clap gui records");
// The plug-in table has 15 pointers of 8 bytes, 120 in total, and the host table has 5, which
// gives 40. A lost or added entry stops the build here, but two swapped entries would go
// unnoticed.
static_assert(sizeof(clap_plugin_gui_t) == 120 && sizeof(clap_host_gui_t) == 40, "clap gui records");

// ---- voice info ----
enum : std::uint64_t { CLAP_VOICE_INFO_SUPPORTS_OVERLAPPING_NOTES = 1 };

typedef struct clap_voice_info {
    // The number of voices in use by the current patch, from 1 up to voice_capacity, which is the
    // number the plug-in has allocated. A 16-voice synth set to mono play reports 1 and 16.
    std::uint32_t voice_count;
    std::uint32_t voice_capacity;
    std::uint64_t flags;
} clap_voice_info_t;

typedef struct clap_plugin_voice_info {
    bool (*get)(const clap_plugin_t* plugin, clap_voice_info_t* info);
} clap_plugin_voice_info_t;

typedef struct clap_host_voice_info {
    void (*changed)(const clap_host_t* host);
} clap_host_voice_info_t;

// ---- log ----
typedef std::int32_t clap_log_severity;
// The values 0 to 4 rise in severity, but the last two say which side broke the rules of the
// interface. A filter that compares with >= will treat them as worse than fatal.
enum : clap_log_severity {
    CLAP_LOG_DEBUG = 0,
    CLAP_LOG_INFO = 1,
    CLAP_LOG_WARNING = 2,
    CLAP_LOG_ERROR = 3,
    CLAP_LOG_FATAL = 4,
    CLAP_LOG_HOST_MISBEHAVING = 5,
    CLAP_LOG_PLUGIN_MISBEHAVING = 6,
};

typedef struct clap_host_log {
    void (*log)(const clap_host_t* host, clap_log_severity severity, const char* msg);
} clap_host_log_t;

// ---- preset load, draft 0 ----
typedef struct clap_plugin_preset_load {
    bool (*from_file)(const clap_plugin_t* plugin, const char* path);
} clap_plugin_preset_load_t;

// ---- preset load, final ----
enum : std::uint32_t {
    CLAP_PRESET_DISCOVERY_LOCATION_FILE = 0,   // location is a file path
    CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN = 1, // presets inside the plug-in; location is null
};
typedef struct clap_plugin_preset_load_final {
    // Here load_key selects one preset inside a container that holds several, and it may be null
    // when the location alone identifies the preset.
    bool (*from_location)(const clap_plugin_t* plugin, std::uint32_t location_kind, const char* location,
                          const char* load_key);
} clap_plugin_preset_load_final_t;

// ---- remote controls (final form of quick controls) ----
static constexpr std::uint32_t CLAP_REMOTE_CONTROLS_COUNT = 8;
// The caller owns the record. A page has a fixed 8 slots, so slots without a parameter must hold
// CLAP_INVALID_ID. A zero would name the parameter with the id 0.
typedef struct clap_remote_controls_page {
    char section_name[CLAP_NAME_SIZE];
    clap_id page_id;
    char page_name[CLAP_NAME_SIZE];
    clap_id param_ids[CLAP_REMOTE_CONTROLS_COUNT];
    bool is_for_preset;
} clap_remote_controls_page_t;
typedef struct clap_plugin_remote_controls {
    std::uint32_t (*count)(const clap_plugin_t* plugin);
    bool (*get)(const clap_plugin_t* plugin, std::uint32_t page_index, clap_remote_controls_page_t* page);
} clap_plugin_remote_controls_t;

// ---- context menu ----
enum : std::uint32_t { CLAP_CONTEXT_MENU_TARGET_KIND_GLOBAL = 0, CLAP_CONTEXT_MENU_TARGET_KIND_PARAM = 1 };
typedef struct clap_context_menu_target {
    std::uint32_t kind;
    // Names the parameter when kind is PARAM; a global target has nothing to identify.
    clap_id id;
} clap_context_menu_target_t;

typedef std::uint32_t clap_context_menu_item_kind_t;
// The kind decides which record item_data points to, and the builder casts by it, so a wrong
// pairing reads foreign memory. A submenu that was begun must also be ended, since the items in
// between belong to it.
enum : clap_context_menu_item_kind_t {
    CLAP_CONTEXT_MENU_ITEM_ENTRY = 0,         // clap_context_menu_entry_t
    CLAP_CONTEXT_MENU_ITEM_CHECK_ENTRY = 1,   // clap_context_menu_check_entry_t
    CLAP_CONTEXT_MENU_ITEM_SEPARATOR = 2,     // no data
    CLAP_CONTEXT_MENU_ITEM_BEGIN_SUBMENU = 3, // clap_context_menu_submenu_t
    CLAP_CONTEXT_MENU_ITEM_END_SUBMENU = 4,   // no data
    CLAP_CONTEXT_MENU_ITEM_TITLE = 5,         // clap_context_menu_item_title_t
};
typedef struct clap_context_menu_entry {
    const char* label;
    bool is_enabled;
    clap_id action_id;
} clap_context_menu_entry_t;
// The second bool falls into what is padding in the plain entry, so both records have 16 bytes
// with action_id at offset 12. They still need their own item kinds.
typedef struct clap_context_menu_check_entry {
    const char* label;
    bool is_enabled;
    bool is_checked;
    clap_id action_id;
} clap_context_menu_check_entry_t;
typedef struct clap_context_menu_item_title {
    const char* title;
    bool is_enabled;
} clap_context_menu_item_title_t;
typedef struct clap_context_menu_submenu {
    const char* label;
    bool is_enabled;
} clap_context_menu_submenu_t;

// A table with its own state: whoever implements the builder keeps its data in ctx and gets it
// back through the builder pointer passed to both functions.
typedef struct clap_context_menu_builder {
    void* ctx;
    bool (*add_item)(const struct clap_context_menu_builder* builder, clap_context_menu_item_kind_t item_kind,
                     const void* item_data);
    bool (*supports)(const struct clap_context_menu_builder* builder,
                     clap_context_menu_item_kind_t item_kind);
} clap_context_menu_builder_t;

typedef struct clap_host_context_menu {
    // The host adds its own items for the target to the caller's menu through the builder. When
    // the user picks one, its action_id goes back through perform with the same target.
    bool (*populate)(const clap_host_t* host, const clap_context_menu_target_t* target,
                     const clap_context_menu_builder_t* builder);
    bool (*perform)(const clap_host_t* host, const clap_context_menu_target_t* target, clap_id action_id);
    // Ask this before popup: a host that cannot show a menu itself still works through populate
    // and perform.
    bool (*can_popup)(const clap_host_t* host);
    bool (*popup)(const clap_host_t* host, const clap_context_menu_target_t* target,
                  std::int32_t screen_index, std::int32_t x, std::int32_t y);
} clap_host_context_menu_t;

static_assert(sizeof(clap_context_menu_target_t) == 8 && sizeof(clap_context_menu_entry_t) == 16,
              "clap menu records");
// One data pointer and two functions make 24 bytes, and four functions make 32.
static_assert(sizeof(clap_context_menu_builder_t) == 24 && sizeof(clap_host_context_menu_t) == 32,
              "clap menu records");

} // extern "C"
