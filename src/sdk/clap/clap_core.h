// Our declarations of the CLAP core records in the standard's names: version, entry, factories,
// descriptor, host, plug-in, process, audio buffers and streams. The binary layout matches the
// published CLAP 1.x layout for x86-64 Linux (plain C records, natural alignment); a test checks
// every size and offset, since real hosts read these records directly.
#pragma once

#include <cstdint>

extern "C" {

// Defines the tables of function pointers through which a CLAP host and a plug-in library call
// each other. The host starts at the entry and asks it for a factory by id; the factory lists
// descriptors and creates a clap_plugin tied to the given clap_host. Apart from the entry's
// functions, each call takes its own record as first argument, so an implementation can find its
// state through plugin_data, host_data or ctx. Member order and width are the binary interface and
// cannot change.
typedef std::uint32_t clap_id;
static constexpr clap_id CLAP_INVALID_ID = 0xFFFFFFFFu;
static constexpr std::uint32_t CLAP_NAME_SIZE = 256;
static constexpr std::uint32_t CLAP_PATH_SIZE = 1024;

// Twelve bytes, aligned to four. A record that starts with it and goes on with a pointer therefore
// has four bytes of padding and continues at offset 16.
typedef struct clap_version {
    std::uint32_t major;
    std::uint32_t minor;
    std::uint32_t revision;
} clap_version_t;

static constexpr std::uint32_t CLAP_VERSION_MAJOR = 1;
static constexpr std::uint32_t CLAP_VERSION_MINOR = 1;
static constexpr std::uint32_t CLAP_VERSION_REVISION = 1;

// 0.x were development versions.
inline bool clap_version_is_compatible(const clap_version_t v) {
    // Looks at the major number alone: 0.26.0 is refused, while 1.0.0, 1.1.1 and any later major
    // pass.
    return v.major >= 1;
}

typedef struct clap_plugin_entry {
    clap_version_t clap_version;
    bool (*init)(const char* plugin_path);
    void (*deinit)(void);
    // The result is untyped: the caller casts it to the record that belongs to the id and must
    // handle null for an unknown one.
    const void* (*get_factory)(const char* factory_id);
} clap_plugin_entry_t;

typedef struct clap_plugin_descriptor {
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    // There is no count; a null pointer ends the list.
    const char* const* features;
} clap_plugin_descriptor_t;

typedef struct clap_host {
    clap_version_t clap_version;
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    const void* (*get_extension)(const struct clap_host* host, const char* extension_id);
    void (*request_restart)(const struct clap_host* host);
    void (*request_process)(const struct clap_host* host);
    void (*request_callback)(const struct clap_host* host);
} clap_host_t;

// Declaring the name is enough for a pointer parameter. The full record is in clap_events.h, which
// itself includes this header.
struct clap_process;

typedef std::int32_t clap_process_status;
// Error is 0, so a status left at zero reads as a failure and not as "continue".
enum : clap_process_status {
    CLAP_PROCESS_ERROR = 0,
    CLAP_PROCESS_CONTINUE = 1,
    CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
    CLAP_PROCESS_TAIL = 3,
    CLAP_PROCESS_SLEEP = 4,
};

// The calls nest: init, activate, start_processing, any number of process calls, then
// stop_processing, deactivate and destroy.
typedef struct clap_plugin {
    const clap_plugin_descriptor_t* desc;
    void* plugin_data;
    bool (*init)(const struct clap_plugin* plugin);
    void (*destroy)(const struct clap_plugin* plugin);
    // Block lengths stay within these two counts until deactivate, so buffers can be sized for
    // max_frames_count here and not during process.
    bool (*activate)(const struct clap_plugin* plugin, double sample_rate, std::uint32_t min_frames_count,
                     std::uint32_t max_frames_count);
    void (*deactivate)(const struct clap_plugin* plugin);
    bool (*start_processing)(const struct clap_plugin* plugin);
    void (*stop_processing)(const struct clap_plugin* plugin);
    void (*reset)(const struct clap_plugin* plugin);
    clap_process_status (*process)(const struct clap_plugin* plugin, const struct clap_process* process);
    const void* (*get_extension)(const struct clap_plugin* plugin, const char* id);
    void (*on_main_thread)(const struct clap_plugin* plugin);
} clap_plugin_t;

// Ids must be compared by content, not by address: a static constant gives each translation unit
// its own array.
static constexpr const char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";

typedef struct clap_plugin_factory {
    std::uint32_t (*get_plugin_count)(const struct clap_plugin_factory* factory);
    const clap_plugin_descriptor_t* (*get_plugin_descriptor)(const struct clap_plugin_factory* factory,
                                                             std::uint32_t index);
    // Null when creation fails. The instance is released through its own destroy; the factory has
    // no call for that.
    const clap_plugin_t* (*create_plugin)(const struct clap_plugin_factory* factory, const clap_host_t* host,
                                          const char* plugin_id);
} clap_plugin_factory_t;

// A read may deliver less than asked, so the reader repeats it: 100 bytes can arrive as 60 and
// then 40.
typedef struct clap_istream {
    void* ctx;
    // Bytes read, 0 at the end, -1 on error.
    std::int64_t (*read)(const struct clap_istream* stream, void* buffer, std::uint64_t size);
} clap_istream_t;

// A write may also be partial; the caller goes on from the count returned.
typedef struct clap_ostream {
    void* ctx;
    // Bytes written, -1 on error.
    std::int64_t (*write)(const struct clap_ostream* stream, const void* buffer, std::uint64_t size);
} clap_ostream_t;

// The draft VST2 converter factory of the 1.1.x releases.
static constexpr const char CLAP_VST2_CONVERTER_FACTORY_ID[] = "clap.vst2-converter-factory/draft0";

typedef struct clap_vst2_converter {
    std::uint32_t vst2_plugin_id;
    const char* vst2_plugin_name;
    const char* clap_plugin_id;
    bool (*convert_state)(const struct clap_vst2_converter* converter, const clap_istream_t* vst2,
                          const clap_ostream_t* clap);
    // Gives back both an id and a value, since numbering and scaling can differ between the two
    // formats. The outputs count only when the result is true.
    bool (*convert_normalized_value)(const struct clap_vst2_converter* converter, std::uint32_t vst2_param_id,
                                     double vst2_normalized_value, clap_id* clap_param_id,
                                     double* clap_normalized_value);
    bool (*convert_plain_value)(const struct clap_vst2_converter* converter, std::uint32_t vst2_param_id,
                                double vst2_plain_value, clap_id* clap_param_id, double* clap_plain_value);
} clap_vst2_converter_t;

typedef struct clap_vst2_converter_factory {
    std::uint32_t (*count)(const struct clap_vst2_converter_factory* factory);
    const clap_vst2_converter_t* (*get)(const struct clap_vst2_converter_factory* factory,
                                        std::uint32_t index);
} clap_vst2_converter_factory_t;

} // extern "C"
