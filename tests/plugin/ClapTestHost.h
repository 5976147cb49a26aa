// An in-process CLAP host for the plug-in's tests: it talks to the plug-in only through
// clap_entry and the CLAP records, like a real host, but on the test's own thread, which takes
// the role (main or audio) the test declares; the host's thread check answers from that role.
// Misbehaviour lines fail the test unless the test says it expects them (strictest checking).
#pragma once

#include "plugin/clap/AM_CLAP_Entry.h"
#include "sdk/clap/clap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace ctest {

// Which thread the plug-in is told it is on. kOther answers no to both the main-thread and the
// audio-thread question, so it stands for pool workers and for a render thread of the host's own.
enum class Role { kMain, kAudio, kOther };

// The role is kept per thread and starts as kMain on each new thread. A test that starts a thread
// has to declare another role there, or the thread check will report that thread as main.
inline Role& currentRole() {
    thread_local Role role = Role::kMain;
    return role;
}

// Declares the calling thread's role for a stretch.
struct AsRole {
    // The old role is saved in the initialiser, before the body overwrites it, so nested scopes
    // unwind in order: main, then audio inside it, then main again when the inner scope ends.
    explicit AsRole(Role r) : previous(currentRole()) { currentRole() = r; }
    ~AsRole() { currentRole() = previous; }
    AsRole(const AsRole&) = delete;
    AsRole& operator=(const AsRole&) = delete;
    Role previous;
};

// Storage big enough for whichever event is held. Each member begins with a clap_event_header_t,
// so header can be read whatever was written, and its type tells which member applies. The size of
// this union is also the largest event OutputEvents accepts.
union EventSlot {
    clap_event_header_t header;
    clap_event_note_t note;
    clap_event_midi_t midi;
    clap_event_param_value_t param;
    clap_event_param_mod_t mod;
    clap_event_transport_t transport;
    clap_event_note_expression_t expression;
};

// Input events of one block, in the order added (the host's order, not necessarily sorted).
struct InputEvents {
    std::vector<EventSlot> slots;
    // The record carries this object's own address as ctx. A copy would still point at the
    // original, which is why copying is deleted.
    clap_input_events_t record{this, &InputEvents::sizeCall, &InputEvents::getCall};

    // Up to 64 events fit without reallocating. Growth moves the slots and invalidates header
    // pointers already handed out by getCall, so add events between blocks and not while the
    // plug-in is reading them.
    InputEvents() { slots.reserve(64); }
    InputEvents(const InputEvents&) = delete;
    InputEvents& operator=(const InputEvents&) = delete;

    static std::uint32_t sizeCall(const clap_input_events_t* l) {
        return static_cast<std::uint32_t>(static_cast<InputEvents*>(l->ctx)->slots.size());
    }
    // Hands out a pointer into the vector, not a copy; an index at or past the end gives null.
    static const clap_event_header_t* getCall(const clap_input_events_t* l, std::uint32_t i) {
        auto* self = static_cast<InputEvents*>(l->ctx);
        return i < self->slots.size() ? &self->slots[i].header : nullptr;
    }
    // The size is that of the concrete event record, not of the union, because a receiver copies
    // or checks an event by this field. The event goes in the core space with no flags set.
    static void header(clap_event_header_t& h, std::uint32_t size, std::uint32_t time, std::uint16_t type) {
        h = clap_event_header_t{size, time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    }
    // One builder for the event types that share the note record, such as note on and note off;
    // the caller passes the type. The memset leaves port_index at 0, and a note_id of -1 means
    // that no particular id is given.
    void note(std::uint16_t type, std::uint32_t time, int channel, int key, double velocity) {
        EventSlot s;
        std::memset(&s, 0, sizeof s);
        header(s.note.header, sizeof s.note, time, type);
        s.note.note_id = -1;
        s.note.channel = static_cast<std::int16_t>(channel);
        s.note.key = static_cast<std::int16_t>(key);
        s.note.velocity = velocity;
        slots.push_back(s);
    }
    // Three raw MIDI bytes, status first; the port stays 0 from the memset.
    void midi(std::uint32_t time, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
        EventSlot s;
        std::memset(&s, 0, sizeof s);
        header(s.midi.header, sizeof s.midi, time, CLAP_EVENT_MIDI);
        s.midi.data[0] = a;
        s.midi.data[1] = b;
        s.midi.data[2] = c;
        slots.push_back(s);
    }
    // With note, port, channel and key all at -1 the change addresses the parameter as a whole and
    // not one voice. The cookie stays null from the memset, so the plug-in has to find the
    // parameter by its id.
    void param(std::uint32_t time, clap_id id, double value) {
        EventSlot s;
        std::memset(&s, 0, sizeof s);
        header(s.param.header, sizeof s.param, time, CLAP_EVENT_PARAM_VALUE);
        s.param.param_id = id;
        s.param.note_id = -1;
        s.param.port_index = s.param.channel = s.param.key = -1;
        s.param.value = value;
        slots.push_back(s);
    }
    // In CLAP the amount is an offset on top of the parameter's value and does not replace it, so
    // a test can send param and mod for the same id and expect both to count.
    void mod(std::uint32_t time, clap_id id, double amount) {
        EventSlot s;
        std::memset(&s, 0, sizeof s);
        header(s.mod.header, sizeof s.mod, time, CLAP_EVENT_PARAM_MOD);
        s.mod.param_id = id;
        s.mod.note_id = -1;
        s.mod.port_index = s.mod.channel = s.mod.key = -1;
        s.mod.amount = amount;
        slots.push_back(s);
    }
};

// What the plug-in sent back, copied as the host must ("size" bytes).
struct OutputEvents {
    std::vector<EventSlot> events;
    // Runs parallel to events: sizes[i] is the size the plug-in declared for events[i], which the
    // fixed-size slot alone would not show.
    std::vector<std::uint32_t> sizes;
    clap_output_events_t record{this, &OutputEvents::pushCall};
    OutputEvents() {
        // The reserved capacity is the limit, as pushCall refuses an event instead of growing the
        // vector. That keeps stored events in place and avoids allocation during a block. Events
        // of successive blocks add up until the test clears both vectors; clear() keeps the
        // capacity.
        events.reserve(4096);
        sizes.reserve(4096);
    }
    OutputEvents(const OutputEvents&) = delete;
    OutputEvents& operator=(const OutputEvents&) = delete;
    static bool pushCall(const clap_output_events_t* l, const clap_event_header_t* e) {
        auto* self = static_cast<OutputEvents*>(l->ctx);
        // The size check keeps the copy below inside the slot. Returning false is how a CLAP host
        // says that it did not take the event.
        if (self->events.size() == self->events.capacity() || e->size > sizeof(EventSlot)) return false;
        EventSlot s;
        std::memset(&s, 0, sizeof s);
        // The plug-in's record need only live for the length of this call, so its bytes are
        // copied. For events shorter than the slot, the rest stays zero from the memset.
        std::memcpy(&s, e, e->size);
        self->events.push_back(s);
        self->sizes.push_back(e->size);
        return true;
    }
    int count(std::uint16_t type) const {
        int n = 0;
        for (const EventSlot& s : events)
            n += s.header.type == type;
        return n;
    }
};

// One host with at most one plug-in instance. The usual order is create, activate,
// startProcessing, process, then destroy, and ready() runs the first three. The plug-in's calls
// arrive through record, whose host_data leads back to this object; they are counted or stored in
// the public fields for the test to check. Requests for a restart, a callback or a flush are only
// counted, so the test has to carry them out itself.
class TestHost {
public:
    // loaded: the clap_entry of a library the test loaded, instead of the one linked in.
    explicit TestHost(const char* name = "korvane-tests", clap_version_t version = {1, 1, 1},
                      const clap_plugin_entry_t* loaded = nullptr)
        : entry_(loaded != nullptr ? loaded : &clap_entry) {
        record.clap_version = version;
        // The callbacks are plain function pointers without captures, so this back pointer is
        // their only way to the instance. It must stay valid as long as the plug-in lives, hence
        // no copying.
        record.host_data = this;
        record.name = name;
        record.vendor = "tavr";
        record.url = "";
        record.version = "1";
        record.get_extension = &extensionCall;
        record.request_restart = [](const clap_host_t* h) { self(h)->restarts++; };
        record.request_process = [](const clap_host_t*) {};
        record.request_callback = [](const clap_host_t* h) { self(h)->callbacks++; };
        // The entry is initialised before a factory is asked for, as CLAP requires, and the
        // destructor makes the matching deinit call.
        entry_->init("/tests/Korvane.clap");
    }
    ~TestHost() {
        // The instance has to go before deinit, which ends the use of the whole library. The
        // checks come last so that they also cover what the plug-in logs or calls while it is
        // being torn down.
        destroy();
        entry_->deinit();
        if (!expectMisbehaviour) {
            EXPECT_EQ(misbehaviour, 0) << joinedLog();
        }
        // These are reported even when expectMisbehaviour is set; that flag only excuses the
        // misbehaviour lines in the log.
        for (const std::string& call : offMainThreadCalls)
            ADD_FAILURE() << call << " called off the main thread";
    }
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    static const clap_plugin_entry_t& entry() { return clap_entry; }
    // This and entry() use the clap_entry linked into the test, even on a host built with a loaded
    // one; create() goes through entry_ instead.
    static const clap_plugin_factory_t* factory() {
        return static_cast<const clap_plugin_factory_t*>(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
    }

    // Creates and initialises com.tavr.Korvane.
    const clap_plugin_t* create() {
        const auto* f =
            static_cast<const clap_plugin_factory_t*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
        // A null from the factory is returned to the caller without a test failure. When init
        // fails the test fails, but the instance is kept and destroy() still releases it.
        plugin = f->create_plugin(f, &record, "com.tavr.Korvane");
        if (plugin != nullptr && !plugin->init(plugin)) ADD_FAILURE() << "init failed";
        return plugin;
    }
    bool activate(double rate = 48000.0, std::uint32_t maxFrames = 4096) {
        // Runs in the caller's role, normally main, with a block range of 1 to maxFrames. The
        // result is remembered so that destroy() deactivates only after a successful activation.
        active = plugin->activate(plugin, rate, 1, maxFrames);
        return active;
    }
    // Created and active, offering the timer and fd extensions an editor needs; its gui.
    const clap_plugin_gui_t* createWithGui(double rate = 48000.0, std::uint32_t maxFrames = 4096) {
        // Set before create(), because the plug-in may look up the host's extensions as early as
        // init. The timer needs no line here as it is offered by default.
        offerGui = offerFd = true;
        create();
        activate(rate, maxFrames);
        return ext<clap_plugin_gui_t>(CLAP_EXT_GUI);
    }
    bool startProcessing() {
        // The scope lasts until the return, so the plug-in sees audioRole throughout
        // start_processing and the test's own role afterwards.
        AsRole audio(audioRole);
        processing = plugin->start_processing(plugin);
        return processing;
    }
    void stopProcessing() {
        AsRole audio(audioRole);
        // Without a successful start there is nothing to stop, so a second call does nothing.
        if (processing) plugin->stop_processing(plugin);
        processing = false;
    }
    void ready(double rate = 48000.0) {
        create();
        activate(rate);
        startProcessing();
    }
    void destroy() {
        // Lets a test destroy the plug-in itself; the destructor's later call then ends here.
        // Otherwise the steps undo the set-up in reverse: processing stops, then the plug-in is
        // deactivated, then destroyed.
        if (plugin == nullptr) return;
        stopProcessing();
        if (active) plugin->deactivate(plugin);
        active = false;
        plugin->destroy(plugin);
        plugin = nullptr;
    }
    // One block on the "audio thread": frames of stereo output into left/right.
    clap_process_status process(std::uint32_t frames, const InputEvents* in = nullptr,
                                OutputEvents* out = nullptr,
                                const clap_event_transport_t* transport = nullptr) {
        AsRole audio(audioRole);
        // The buffers grow but never shrink, and they are not cleared between blocks. After 512
        // frames and then 64, samples 64 to 511 are still those of the earlier block, so a test
        // should read only the frames it asked for.
        if (left.size() < frames) {
            left.resize(frames);
            right.resize(frames);
        }
        // Taken after the resize, which may have moved the samples.
        float* channels[2] = {left.data(), right.data()};
        // Two channels of 32-bit samples, no 64-bit data, no latency and no channel marked
        // constant.
        clap_audio_buffer_t output{channels, nullptr, 2, 0, 0};
        static InputEvents none;
        clap_process_t p{};
        // In CLAP, -1 means the host has no steady clock to offer. A null transport likewise means
        // a free-running host.
        p.steady_time = -1;
        p.frames_count = frames;
        p.transport = transport;
        p.audio_outputs = &output;
        p.audio_outputs_count = 1;
        // The plug-in is given valid lists even when the test passes none: an empty input list,
        // and discard to take the output.
        p.in_events = in != nullptr ? &in->record : &none.record;
        p.out_events = out != nullptr ? &out->record : &discard.record;
        return plugin->process(plugin, &p);
    }
    // The cast is unchecked, so T must be the record that belongs to id. It needs a created
    // plug-in and gives null for an extension the plug-in does not have.
    template <typename T> const T* ext(const char* id) const {
        return static_cast<const T*>(plugin->get_extension(plugin, id));
    }
    std::string joinedLog() const {
        std::string all;
        for (const std::string& l : log)
            all += l + "\n";
        return all;
    }
    bool logged(const std::string& fragment) const { return joinedLog().find(fragment) != std::string::npos; }

    clap_host_t record{};
    const clap_plugin_t* plugin = nullptr;
    bool active = false, processing = false;
    // Read each time the plug-in asks for an extension. Set them before create(), as a plug-in may
    // ask once and keep the answer.
    bool offerThreadCheck = true, offerTimer = true, offerPool = false, offerVoiceInfo = false,
         offerGui = false, offerFd = false, acceptResize = true, offerMenu = false;
    // The context menu it offers for a parameter: "Show Automation" (action 71), a separator, a
    // submenu "Mode" with "Write" (72, checked) and a disabled "Latch" (73). What it was asked:
    std::vector<clap_id> menusPopulated;
    std::vector<std::pair<clap_id, clap_id>> menuActionsRun; // parameter, action
    bool expectMisbehaviour = false;
    // The role its audio-thread calls take: kOther for an offline render on a thread of its own.
    Role audioRole = Role::kAudio;
    // timers goes down again when one is unregistered, so it is the number now running; the other
    // counters only go up in this class.
    int misbehaviour = 0, restarts = 0, callbacks = 0, rescans = 0, dirty = 0, latencyChanges = 0, timers = 0,
        voiceInfoChanges = 0, flushRequests = 0;
    std::atomic<std::uint32_t> poolTasks{0}; // tasks the host's pool ran
    // Registered timers (id to period) and file descriptors; resize requests the GUI made.
    std::map<clap_id, std::uint32_t> timerPeriods;
    std::set<int> fds;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> resizeRequests;
    // Ids count up from 7 and are not used again, so an id kept after unregistering cannot match a
    // later timer.
    clap_id nextTimerId = 7;
    // Runs every registered timer once, as the host's loop would (the timer callback may change the set).
    void runTimers() {
        const auto* timer = ext<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
        // Iterates over a copy, since on_timer may register or unregister timers and so invalidate
        // an iterator into the live map. The periods are not waited for; each call makes every
        // timer due.
        const std::map<clap_id, std::uint32_t> now = timerPeriods;
        for (const auto& [id, period] : now)
            timer->on_timer(plugin, id);
    }
    // The flush a host schedules after request_flush (main thread, not processing).
    void flushParams(OutputEvents* out = nullptr) {
        // The call is made in audioRole, the role CLAP asks for while the plug-in is active.
        AsRole audio(audioRole);
        const auto* params = ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
        static InputEvents none;
        params->flush(plugin, &none.record, out != nullptr ? &out->record : &discard.record);
    }
    void runFds() {
        const auto* fd = ext<clap_plugin_posix_fd_support_t>(CLAP_EXT_POSIX_FD_SUPPORT);
        // A copy for the same reason as in runTimers. Nothing polls the descriptors, so on_fd is
        // called with the read flag even when there is nothing to read.
        const std::set<int> now = fds;
        for (int f : now)
            fd->on_fd(plugin, f, CLAP_POSIX_FD_READ);
    }
    // One turn of the host's loop for an open editor: its file descriptors, then its timers.
    void runLoop() {
        runFds();
        runTimers();
    }
    // Loads a saved state from bytes in memory through the state extension.
    bool loadState(const std::string& bytes) {
        // Refers to the caller's bytes without copying them, which is enough because the stream is
        // used only during the load call below.
        struct Reader {
            const std::string& data;
            std::size_t at = 0;
        } reader{bytes};
        clap_istream_t in{&reader, [](const clap_istream_t* s, void* b, std::uint64_t n) -> std::int64_t {
                              auto* r = static_cast<Reader*>(s->ctx);
                              // Gives what is left when more is asked for, and 0 at the end, which
                              // the plug-in takes as the end of the stream. With 10 bytes and
                              // reads of 4, the results are 4, 4, 2 and 0.
                              const std::size_t take = std::min<std::size_t>(n, r->data.size() - r->at);
                              std::memcpy(b, r->data.data() + r->at, take);
                              r->at += take;
                              return static_cast<std::int64_t>(take);
                          }};
        const auto* state = ext<clap_plugin_state_t>(CLAP_EXT_STATE);
        return state != nullptr && state->load(plugin, &in);
    }
    // The id of the parameter of that name; without one, a test failure and CLAP_INVALID_ID.
    clap_id paramId(const char* name) const {
        const auto* params = ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
        // A plug-in without the params extension skips the loop and ends in the failure below. If
        // two parameters share a name, the first one wins.
        for (std::uint32_t i = 0; params != nullptr && i < params->count(plugin); ++i) {
            clap_param_info_t info{};
            if (params->get_info(plugin, i, &info) && std::strcmp(info.name, name) == 0) return info.id;
        }
        ADD_FAILURE() << "no parameter " << name;
        return CLAP_INVALID_ID;
    }
    // Every parameter's value, and its display text where it gives one, appended in the host's order.
    void appendValuesAndTexts(std::vector<double>& values, std::vector<std::string>& texts) const {
        const auto* params = ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
        for (std::uint32_t i = 0; params != nullptr && i < params->count(plugin); ++i) {
            clap_param_info_t info{};
            double value = 0.0;
            char text[256] = {};
            // A parameter whose info or value cannot be read adds nothing to either list. One
            // without a display text adds only a value, so the same index in the two lists need
            // not mean the same parameter.
            if (!params->get_info(plugin, i, &info) || !params->get_value(plugin, info.id, &value)) continue;
            values.push_back(value);
            if (params->value_to_text(plugin, info.id, value, text, sizeof text)) texts.emplace_back(text);
        }
    }
    // Host functions CLAP allows on the main thread only, called from another role.
    std::vector<std::string> offMainThreadCalls;
    std::vector<std::string> log;
    std::vector<float> left, right;
    OutputEvents discard;

private:
    const clap_plugin_entry_t* entry_;
    static TestHost* self(const clap_host_t* h) { return static_cast<TestHost*>(h->host_data); }
    // The host's side of a main-thread function: note a call from any other role.
    static TestHost* onMain(const clap_host_t* h, const char* name) {
        // A call from the wrong role is noted and then still carried out, so the test runs on and
        // the destructor reports it.
        TestHost* t = self(h);
        if (currentRole() != Role::kMain) t->offMainThreadCalls.emplace_back(name);
        return t;
    }
    static const void* extensionCall(const clap_host_t* h, const char* id) {
        // These tables are static and shared by all hosts, and hold no state of their own; each
        // function finds its host through the pointer it is given.
        static const clap_host_log_t logExt = {
            [](const clap_host_t* host, clap_log_severity s, const char* m) {
                TestHost* t = self(host);
                // Both severities count, whether the plug-in blames the host or itself. Every line
                // is also kept, so the destructor can print the whole log with a failure.
                if (s == CLAP_LOG_HOST_MISBEHAVING || s == CLAP_LOG_PLUGIN_MISBEHAVING) t->misbehaviour++;
                t->log.emplace_back(m);
            }};
        static const clap_host_thread_check_t checkExt = {
            [](const clap_host_t*) { return currentRole() == Role::kMain; },
            [](const clap_host_t*) { return currentRole() == Role::kAudio; }};
        // rescan and clear are checked for the main thread, while request_flush may come from
        // other threads and so goes through self.
        static const clap_host_params_t paramsExt = {
            [](const clap_host_t* host, std::uint32_t) { onMain(host, "params.rescan")->rescans++; },
            [](const clap_host_t* host, clap_id, std::uint32_t) { onMain(host, "params.clear"); },
            [](const clap_host_t* host) { self(host)->flushRequests++; }};
        static const clap_host_gui_t guiExt = {[](const clap_host_t*) {},
                                               [](const clap_host_t* host, std::uint32_t w, std::uint32_t h) {
                                                   TestHost* t = onMain(host, "gui.request_resize");
                                                   // The request is recorded whether or not it is
                                                   // accepted, and no window is resized here; a test
                                                   // sets acceptResize to see how the plug-in takes a
                                                   // refusal.
                                                   t->resizeRequests.emplace_back(w, h);
                                                   return t->acceptResize;
                                               },
                                               [](const clap_host_t*) { return true; },
                                               [](const clap_host_t*) { return true; },
                                               [](const clap_host_t*, bool) {}};
        // The results follow the set: registering a descriptor twice, or modifying or removing an
        // unknown one, gives false. The flags are not stored.
        static const clap_host_posix_fd_support_t fdExt = {
            [](const clap_host_t* host, int fd, std::uint32_t) {
                return onMain(host, "posix_fd.register")->fds.insert(fd).second;
            },
            [](const clap_host_t* host, int fd, std::uint32_t) {
                return onMain(host, "posix_fd.modify")->fds.count(fd) == 1;
            },
            [](const clap_host_t* host, int fd) {
                return onMain(host, "posix_fd.unregister")->fds.erase(fd) == 1;
            }};
        static const clap_host_context_menu_t menuExt = {
            [](const clap_host_t* host, const clap_context_menu_target_t* target,
               const clap_context_menu_builder_t* b) {
                TestHost* t = onMain(host, "context_menu.populate");
                if (target == nullptr || target->kind != CLAP_CONTEXT_MENU_TARGET_KIND_PARAM) return false;
                t->menusPopulated.push_back(target->id);
                const clap_context_menu_entry_t show{"Show Automation", true, 71};
                const clap_context_menu_submenu_t mode{"Mode", true};
                const clap_context_menu_check_entry_t write{"Write", true, true, 72},
                    latch{"Latch", false, false, 73};
                // The chain stops at the first item the builder refuses and returns false. The
                // order matters: the check entries belong to "Mode" because they lie between its
                // begin and its end.
                return b->add_item(b, CLAP_CONTEXT_MENU_ITEM_ENTRY, &show) &&
                       b->add_item(b, CLAP_CONTEXT_MENU_ITEM_SEPARATOR, nullptr) &&
                       b->add_item(b, CLAP_CONTEXT_MENU_ITEM_BEGIN_SUBMENU, &mode) &&
                       b->add_item(b, CLAP_CONTEXT_MENU_ITEM_CHECK_ENTRY, &write) &&
                       b->add_item(b, CLAP_CONTEXT_MENU_ITEM_CHECK_ENTRY, &latch) &&
                       b->add_item(b, CLAP_CONTEXT_MENU_ITEM_END_SUBMENU, nullptr);
            },
            [](const clap_host_t* host, const clap_context_menu_target_t* target, clap_id action) {
                TestHost* t = onMain(host, "context_menu.perform");
                if (target == nullptr) return false;
                // Only notes the choice, without checking that the action was one of those
                // offered.
                t->menuActionsRun.emplace_back(target->id, action);
                return true;
            },
            [](const clap_host_t*) { return false; },
            [](const clap_host_t*, const clap_context_menu_target_t*, std::int32_t, std::int32_t,
               std::int32_t) { return false; }};
        // The pool: each request's tasks on threads of their own, as a host's workers run them (in
        // the floating-point state a new thread starts with).
        static const clap_host_thread_pool_t poolExt = {[](const clap_host_t* host, std::uint32_t tasks) {
            TestHost* t = self(host);
            const auto* pool = t->ext<clap_plugin_thread_pool_t>(CLAP_EXT_THREAD_POOL);
            if (pool == nullptr || pool->exec == nullptr) return false;
            std::vector<std::thread> workers;
            // At most three threads share the tasks in strides of three: with 7 tasks they run 0,
            // 3, 6, then 1, 4, then 2, 5. The limit and the stride must change together. The
            // lambda copies w because the loop moves on while the worker runs.
            for (std::uint32_t w = 0; w < std::min<std::uint32_t>(tasks, 3); ++w)
                workers.emplace_back([=] {
                    // A new thread would otherwise count as main.
                    AsRole other(Role::kOther);
                    for (std::uint32_t i = w; i < tasks; i += 3)
                        pool->exec(t->plugin, i);
                });
            // The request must not return before all tasks are done, since the plug-in uses their
            // results straight afterwards.
            for (std::thread& w : workers)
                w.join();
            t->poolTasks += tasks;
            return true;
        }};
        static const clap_host_state_t stateExt = {
            [](const clap_host_t* host) { onMain(host, "state.mark_dirty")->dirty++; }};
        static const clap_host_latency_t latencyExt = {
            [](const clap_host_t* host) { onMain(host, "latency.changed")->latencyChanges++; }};
        static const clap_host_voice_info_t voiceInfoExt = {
            [](const clap_host_t* host) { onMain(host, "voice_info.changed")->voiceInfoChanges++; }};
        static const clap_host_timer_support_t timerExt = {
            [](const clap_host_t* host, std::uint32_t period, clap_id* id) {
                TestHost* t = onMain(host, "timer_support.register_timer");
                *id = t->nextTimerId++;
                t->timerPeriods[*id] = period;
                t->timers++;
                return true;
            },
            [](const clap_host_t* host, clap_id id) {
                TestHost* t = onMain(host, "timer_support.unregister_timer");
                // An unknown id is refused before the count is lowered, so removing a timer twice
                // does not upset timers.
                if (t->timerPeriods.erase(id) == 0) return false;
                t->timers--;
                return true;
            }};
        // Log, params, state and latency are offered without a switch; the others need their flag.
        // Anything else gets null, the CLAP answer for an extension the host lacks.
        TestHost* t = self(h);
        if (std::strcmp(id, CLAP_EXT_LOG) == 0) return &logExt;
        if (std::strcmp(id, CLAP_EXT_THREAD_CHECK) == 0 && t->offerThreadCheck) return &checkExt;
        if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &paramsExt;
        if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &stateExt;
        if (std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &latencyExt;
        if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0 && t->offerTimer) return &timerExt;
        if (std::strcmp(id, CLAP_EXT_VOICE_INFO) == 0 && t->offerVoiceInfo) return &voiceInfoExt;
        if (std::strcmp(id, CLAP_EXT_GUI) == 0 && t->offerGui) return &guiExt;
        if (std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0 && t->offerFd) return &fdExt;
        if (std::strcmp(id, CLAP_EXT_THREAD_POOL) == 0 && t->offerPool) return &poolExt;
        if (std::strcmp(id, CLAP_EXT_CONTEXT_MENU) == 0 && t->offerMenu) return &menuExt;
        return nullptr;
    }
};

} // namespace ctest
