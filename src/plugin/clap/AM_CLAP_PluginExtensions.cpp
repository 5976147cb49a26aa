// The extension records the CLAP plug-in offers: each entry finds the instance behind the CLAP
// record and calls its operation. What is not listed here (state context, track info,
// audio-ports config, note name, tail, voice info) is answered with none.
// The preset-load and quick-controls drafts are also answered under their final CLAP 1.2 ids.
#include "plugin/clap/AM_CLAP_Plugin.h"

#include <cstring>

// Bridges the C function tables that a CLAP host calls to the methods of the plug-in instance. The
// host asks for an id, extension() finds it in a table and returns a constant record of function
// pointers, and those functions recover the instance from the clap_plugin_t they receive. Most go
// through mainSelf, which yields null when a call must be refused; the caller then returns false,
// 0 or nothing. The thread-pool and params-flush entries use self instead, because they may run
// off the main thread. The records hold no instance data, so instances share them.
struct AM_CLAP_PluginCalls {
    static AM_CLAP_Plugin* self(const clap_plugin_t* p) {
        // The cast down is unchecked: it is valid only because these records are handed out by
        // AM_CLAP_Plugin::extension(), so the object behind p is an AM_CLAP_Plugin.
        return static_cast<AM_CLAP_Plugin*>(AM_CLAP_PluginBase::from(p));
    }
    // Main-thread entries refuse other threads, like the core calls do.
    static AM_CLAP_Plugin* mainSelf(const clap_plugin_t* p, const char* call) {
        AM_CLAP_Plugin* s = self(p);
        // The tests run from left to right. A null instance or a call before init is refused
        // silently, and a wrong thread is refused with a log line that carries the name in call.
        return s != nullptr && s->isInitialised() && s->checkMainThread(call) ? s : nullptr;
    }

    static bool stateSave(const clap_plugin_t* p, const clap_ostream_t* stream) {
        AM_CLAP_Plugin* s = mainSelf(p, "clap_plugin_state.save");
        // A refused call returns false with the stream untouched, which the host sees as a failed
        // save.
        return s != nullptr && s->stateSave(stream);
    }
    static bool stateLoad(const clap_plugin_t* p, const clap_istream_t* stream) {
        AM_CLAP_Plugin* s = mainSelf(p, "clap_plugin_state.load");
        return s != nullptr && s->stateLoad(stream);
    }
    static bool presetFromFile(const clap_plugin_t* p, const char* path) {
        AM_CLAP_Plugin* s = mainSelf(p, "clap_plugin_preset_load.from_file");
        return s != nullptr && s->presetLoadFromFile(path);
    }
    // Only preset files: the plug-in holds no presets of its own and no file holds several.
    static bool presetFromLocation(const clap_plugin_t* p, std::uint32_t kind, const char* location,
                                   const char* key) {
        AM_CLAP_Plugin* s = mainSelf(p, "clap_plugin_preset_load.from_location");
        // The location is a path only for the file kind, so the kind is tested before the text is
        // used as one.
        if (s == nullptr || kind != CLAP_PRESET_DISCOVERY_LOCATION_FILE || location == nullptr) return false;
        // A null key and an empty key both mean the file as a whole; a key such as "a" would name
        // one preset inside it and is refused.
        if (key != nullptr && key[0] != 0) return false;
        // Ends in the same operation as from_file, so the draft and the final extension load a
        // preset in the same way.
        return s->presetLoadFromFile(location);
    }
    // A constant answer that needs no instance: the plug-in does not demand real-time rendering,
    // so the host is free to render offline.
    static bool hardRealtime(const clap_plugin_t*) { return false; }
    static bool renderSet(const clap_plugin_t* p, clap_plugin_render_mode mode) {
        AM_CLAP_Plugin* s = mainSelf(p, "clap_plugin_render.set");
        return s != nullptr && s->renderSetMode(mode);
    }
    static std::uint32_t latency(const clap_plugin_t* p) {
        AM_CLAP_Plugin* s = mainSelf(p, "clap_plugin_latency.get");
        // The 0 of a refused call looks the same to the host as a plug-in without latency; the log
        // line from a wrong thread is the one difference.
        return s != nullptr ? s->latencyGet() : 0;
    }
    static std::uint32_t audioPortsCount(const clap_plugin_t* p, bool isInput) {
        AM_CLAP_Plugin* s = mainSelf(p, "clap_plugin_audio_ports.count");
        return s != nullptr ? s->audioPortsCount(isInput) : 0;
    }
    static bool audioPortsGet(const clap_plugin_t* p, std::uint32_t index, bool isInput,
                              clap_audio_port_info_t* info) {
        AM_CLAP_Plugin* s = mainSelf(p, "clap_plugin_audio_ports.get");
        // On refusal info is left unwritten, so the host must look at the result before reading
        // it. The other entries that fill a record or a value for the host work the same way.
        return s != nullptr && s->audioPortsInfo(index, isInput, info);
    }
    static std::uint32_t notePortsCount(const clap_plugin_t* p, bool isInput) {
        AM_CLAP_Plugin* s = mainSelf(p, "clap_plugin_note_ports.count");
        return s != nullptr ? s->notePortsCount(isInput) : 0;
    }
    static bool notePortsGet(const clap_plugin_t* p, std::uint32_t index, bool isInput,
                             clap_note_port_info_t* info) {
        AM_CLAP_Plugin* s = mainSelf(p, "clap_plugin_note_ports.get");
        return s != nullptr && s->notePortsInfo(index, isInput, info);
    }
    static void poolExec(const clap_plugin_t* p, std::uint32_t task) {
        // Uses self because the host runs these tasks on its pool's worker threads, where a
        // main-thread check would refuse them. It also logs nothing and tests no life-cycle flag,
        // so threadPoolExec itself must cope with several tasks running at once.
        if (AM_CLAP_Plugin* s = self(p)) s->threadPoolExec(task);
    }
    static void onTimer(const clap_plugin_t* p, clap_id id) {
        if (AM_CLAP_Plugin* s = mainSelf(p, "clap_plugin_timer_support.on_timer")) s->onTimer(id);
    }
    static void onFd(const clap_plugin_t* p, int fd, std::uint32_t flags) {
        // The descriptor and its flags are passed on as they come; on a wrong thread the event is
        // dropped after the log line.
        if (AM_CLAP_Plugin* s = mainSelf(p, "clap_plugin_posix_fd_support.on_fd")) s->onFd(fd, flags);
    }
    // ---- gui ----
    static bool guiIsApiSupported(const clap_plugin_t* p, const char* api, bool floating) {
        AM_CLAP_Plugin* s = mainSelf(p, "clap_plugin_gui.is_api_supported");
        return s != nullptr && s->guiIsApiSupported(api, floating);
    }
    // States no preference and leaves both outputs unwritten, so a host must choose an api itself
    // and ask about it through is_api_supported.
    static bool guiGetPreferredApi(const clap_plugin_t*, const char**, bool*) { return false; }
    static bool guiCreate(const clap_plugin_t* p, const char* api, bool floating) {
        AM_CLAP_Plugin* s = mainSelf(p, "clap_plugin_gui.create");
        return s != nullptr && s->guiCreate(api, floating);
    }
    static void guiDestroy(const clap_plugin_t* p) {
        if (AM_CLAP_Plugin* s = mainSelf(p, "clap_plugin_gui.destroy")) s->guiDestroy();
    }
    static bool guiSetScale(const clap_plugin_t* p, double scale) {
        AM_CLAP_Plugin* s = mainSelf(p, "clap_plugin_gui.set_scale");
        return s != nullptr && s->guiSetScale(scale);
    }
    static bool guiGetSize(const clap_plugin_t* p, std::uint32_t* width, std::uint32_t* height) {
        AM_CLAP_Plugin* s = mainSelf(p, "clap_plugin_gui.get_size");
        return s != nullptr && s->guiGetSize(width, height);
    }
    static bool guiCanResize(const clap_plugin_t* p) {
        AM_CLAP_Plugin* s = mainSelf(p, "clap_plugin_gui.can_resize");
        return s != nullptr && s->guiCanResize();
    }
    static bool guiResizeHints(const clap_plugin_t* p, clap_gui_resize_hints_t* hints) {
        AM_CLAP_Plugin* s = mainSelf(p, "clap_plugin_gui.get_resize_hints");
        return s != nullptr && s->guiResizeHints(hints);
    }
    static bool guiAdjustSize(const clap_plugin_t* p, std::uint32_t* width, std::uint32_t* height) {
        AM_CLAP_Plugin* s = mainSelf(p, "clap_plugin_gui.adjust_size");
        return s != nullptr && s->guiAdjustSize(width, height);
    }
    static bool guiSetSize(const clap_plugin_t* p, std::uint32_t width, std::uint32_t height) {
        AM_CLAP_Plugin* s = mainSelf(p, "clap_plugin_gui.set_size");
        return s != nullptr && s->guiSetSize(width, height);
    }
    static bool guiSetParent(const clap_plugin_t* p, const clap_window_t* window) {
        AM_CLAP_Plugin* s = mainSelf(p, "clap_plugin_gui.set_parent");
        return s != nullptr && s->guiSetParent(window);
    }
    // Refused for every window, without a look at the instance; the title suggestion below is
    // likewise accepted and ignored.
    static bool guiSetTransient(const clap_plugin_t*, const clap_window_t*) { return false; }
    static void guiSuggestTitle(const clap_plugin_t*, const char*) {}
    static bool guiShow(const clap_plugin_t* p) {
        AM_CLAP_Plugin* s = mainSelf(p, "clap_plugin_gui.show");
        return s != nullptr && s->guiShow();
    }
    // Nothing is done to the window: true just means that the instance is initialised and the call
    // came on the main thread. Unlike show, there is no plug-in operation behind it.
    static bool guiHide(const clap_plugin_t* p) { return mainSelf(p, "clap_plugin_gui.hide") != nullptr; }
    static std::uint32_t paramsCount(const clap_plugin_t* p) {
        AM_CLAP_Plugin* s = mainSelf(p, "clap_plugin_params.count");
        return s != nullptr ? s->paramsCount() : 0;
    }
    static bool paramsInfo(const clap_plugin_t* p, std::uint32_t index, clap_param_info_t* info) {
        AM_CLAP_Plugin* s = mainSelf(p, "clap_plugin_params.get_info");
        return s != nullptr && s->paramsInfo(index, info);
    }
    static bool paramsValue(const clap_plugin_t* p, clap_id id, double* value) {
        AM_CLAP_Plugin* s = mainSelf(p, "clap_plugin_params.get_value");
        return s != nullptr && s->paramsValue(id, value);
    }
    static bool paramsToText(const clap_plugin_t* p, clap_id id, double value, char* buffer,
                             std::uint32_t size) {
        AM_CLAP_Plugin* s = mainSelf(p, "clap_plugin_params.value_to_text");
        // buffer and size go on unchanged, so the bound on the written text is kept by
        // paramsValueToText and not here.
        return s != nullptr && s->paramsValueToText(id, value, buffer, size);
    }
    static bool paramsFromText(const clap_plugin_t* p, clap_id id, const char* text, double* value) {
        AM_CLAP_Plugin* s = mainSelf(p, "clap_plugin_params.text_to_value");
        return s != nullptr && s->paramsTextToValue(id, text, value);
    }
    static void paramsFlush(const clap_plugin_t* p, const clap_input_events_t* in,
                            const clap_output_events_t* out) {
        // mainSelf would refuse a flush from the audio thread, so the null and init tests are made
        // by hand here.
        AM_CLAP_Plugin* s = self(p);
        if (s == nullptr || !s->isInitialised()) return;
        // While processing the audio thread flushes (an offline render's may be any thread: the
        // host's check is only noted); otherwise the main thread.
        if (s->isProcessing()) s->noteAudioThread("clap_plugin_params.flush");
        s->paramsFlush(in, out);
    }
    static std::uint32_t quickControlsCount(const clap_plugin_t*) { return 0; } // the product has no pages
    // With a count of 0 no index is valid, so each request is declined and the page is not
    // touched.
    static bool quickControlsGet(const clap_plugin_t*, std::uint32_t, void*) { return false; }
    static bool remoteControlsGet(const clap_plugin_t*, std::uint32_t, clap_remote_controls_page_t*) {
        return false;
    }
};

namespace {

// The quick-controls draft record: page count and page get.
struct QuickControlsRecord {
    // The host calls through these pointers by position, so their order and signatures are fixed
    // by the draft and must not be changed. The page is a void pointer because its layout is not
    // needed when none is written.
    std::uint32_t (*count)(const clap_plugin_t* plugin);
    bool (*get)(const clap_plugin_t* plugin, std::uint32_t index, void* page);
};

using C = AM_CLAP_PluginCalls;
// These records are filled by position, so the functions must stand in the order of the CLAP
// struct. They have static storage, so a pointer given to a host stays valid while the plug-in
// library is loaded, even after the instance that returned it is destroyed.
const clap_plugin_state_t stateRecord = {&C::stateSave, &C::stateLoad};
const clap_plugin_preset_load_t presetLoadRecord = {&C::presetFromFile};
const clap_plugin_preset_load_final_t presetLoadFinalRecord = {&C::presetFromLocation};
const clap_plugin_render_t renderRecord = {&C::hardRealtime, &C::renderSet};
const clap_plugin_latency_t latencyRecord = {&C::latency};
const clap_plugin_audio_ports_t audioPortsRecord = {&C::audioPortsCount, &C::audioPortsGet};
const clap_plugin_note_ports_t notePortsRecord = {&C::notePortsCount, &C::notePortsGet};
const clap_plugin_thread_pool_t threadPoolRecord = {&C::poolExec};
const clap_plugin_timer_support_t timerRecord = {&C::onTimer};
const clap_plugin_posix_fd_support_t posixFdRecord = {&C::onFd};
// Take care with the order: several neighbours share a signature, such as set_parent and
// set_transient or show and hide, and swapping them would compile and call the wrong operation.
const clap_plugin_gui_t guiRecord = {
    &C::guiIsApiSupported, &C::guiGetPreferredApi, &C::guiCreate,       &C::guiDestroy,    &C::guiSetScale,
    &C::guiGetSize,        &C::guiCanResize,       &C::guiResizeHints,  &C::guiAdjustSize, &C::guiSetSize,
    &C::guiSetParent,      &C::guiSetTransient,    &C::guiSuggestTitle, &C::guiShow,       &C::guiHide};
const clap_plugin_params_t paramsRecord = {&C::paramsCount,  &C::paramsInfo,     &C::paramsValue,
                                           &C::paramsToText, &C::paramsFromText, &C::paramsFlush};
// The count function also serves the remote-controls record below, so giving one extension pages
// means splitting the two first.
const QuickControlsRecord quickControlsRecord = {&C::quickControlsCount, &C::quickControlsGet};
// The same page count; the final page record differs from the draft's, but with no pages neither is written.
const clap_plugin_remote_controls_t remoteControlsRecord = {&C::quickControlsCount, &C::remoteControlsGet};

} // namespace

// Called from getExtensionCall, which has already turned away a null id, so strcmp can be used
// directly. An extension is offered by adding its record above and one row here; without the row
// the host never sees it.
const void* AM_CLAP_Plugin::extension(const char* id) {
    struct Row {
        const char* id;
        const void* record;
    };
    // Built once and shared by all instances, since the rows point to constant records. The record
    // is a void pointer, so the compiler cannot notice an id paired with the wrong record.
    static const Row rows[] = {
        {CLAP_EXT_STATE, &stateRecord},
        {CLAP_EXT_PRESET_LOAD, &presetLoadRecord},
        {CLAP_EXT_RENDER, &renderRecord},
        {CLAP_EXT_LATENCY, &latencyRecord},
        {CLAP_EXT_AUDIO_PORTS, &audioPortsRecord},
        {CLAP_EXT_PARAMS, &paramsRecord},
        {CLAP_EXT_QUICK_CONTROLS, &quickControlsRecord},
        {CLAP_EXT_NOTE_PORTS, &notePortsRecord},
        {CLAP_EXT_THREAD_POOL, &threadPoolRecord},
        {CLAP_EXT_TIMER_SUPPORT, &timerRecord},
        {CLAP_EXT_POSIX_FD_SUPPORT, &posixFdRecord},
        {CLAP_EXT_GUI, &guiRecord},
        {CLAP_EXT_PRESET_LOAD_FINAL, &presetLoadFinalRecord},
        {CLAP_EXT_REMOTE_CONTROLS, &remoteControlsRecord},
    };
    // Compares the text and not the pointer, because the host passes its own copy of the id. The
    // first match wins, so ids must be unique.
    for (const Row& r : rows)
        if (std::strcmp(id, r.id) == 0) return r.record;
    // Null tells the host that the extension is not supported.
    return nullptr;
}
