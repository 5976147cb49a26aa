// The command-line host's CLAP host (see ClapHost.h).
#include "ClapHost.h"

#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

namespace khost {

namespace {

// Loads a CLAP plug-in from a shared library, answers its calls to the host, and renders a list of
// timed notes through it into two sample buffers. Calls go in the order load, create, then render,
// which activates the plug-in itself; unload undoes all of it in reverse. While rendering, a
// separate audio thread feeds blocks to the plug-in, and the calling thread pumps timers and
// requested callbacks until it ends. Worker threads started by the constructor share the tasks the
// plug-in hands to the pool. State and events pass through small adapters that put strings and
// vectors behind CLAP's C callbacks.
std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One slot fits whichever event is sent, so a block's mixed events lie in one vector. Each CLAP
// event begins with its header, so the address of header is also the address of the whole event.
union EventSlot {
    clap_event_header_t header;
    clap_event_note_t note;
    clap_event_midi_t midi;
    clap_event_param_value_t param;
    clap_event_transport_t transport;
};

// Presents a vector of slots as CLAP's input list through ctx. The plug-in gets pointers into the
// vector, so the slots must stay unchanged until the process or flush call using them returns.
struct EventList {
    std::vector<EventSlot> slots;
    static std::uint32_t size(const clap_input_events_t* list) {
        return static_cast<std::uint32_t>(static_cast<const EventList*>(list->ctx)->slots.size());
    }
    static const clap_event_header_t* get(const clap_input_events_t* list, std::uint32_t index) {
        const auto* self = static_cast<const EventList*>(list->ctx);
        // An index past the end gives null, not a read outside the vector.
        return index < self->slots.size() ? &self->slots[index].header : nullptr;
    }
};

bool pushOutputCall(const clap_output_events_t* list, const clap_event_header_t* e) {
    return static_cast<ClapHost*>(list->ctx)->pushOutput(e);
}

// Collects what the plug-in saves. The string is borrowed and must outlive the stream. The
// returned count tells the plug-in how far it got: 2500 bytes offered in one go take three calls,
// of 1000, 1000 and 500.
struct StringOut {
    std::string* bytes;
    static std::int64_t write(const clap_ostream_t* s, const void* buffer, std::uint64_t size) {
        // Hosts may take fewer bytes than offered: take at most 1000 to make the plug-in loop.
        const std::uint64_t n = std::min<std::uint64_t>(size, 1000);
        static_cast<StringOut*>(s->ctx)->bytes->append(static_cast<const char*>(buffer), n);
        return static_cast<std::int64_t>(n);
    }
};

// Hands a saved state back from a borrowed string, with at as the read position. Reads of 1024
// from 2500 bytes return 1024, 1024, 452 and then 0, which is CLAP's sign for the end of the
// stream.
struct StringIn {
    const std::string* bytes;
    std::size_t at = 0;
    static std::int64_t read(const clap_istream_t* s, void* buffer, std::uint64_t size) {
        auto* self = static_cast<StringIn*>(s->ctx);
        const std::size_t n =
            std::min<std::size_t>(static_cast<std::size_t>(size), self->bytes->size() - self->at);
        std::memcpy(buffer, self->bytes->data() + self->at, n);
        self->at += n;
        return static_cast<std::int64_t>(n);
    }
};

// CPU seconds used by all threads of the process together, not elapsed time. Work done by pool
// threads is therefore included: three threads busy for 1 ms add about 3 ms.
double processCpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The size must be that of the concrete event struct, not of the union slot, since a receiver
// judges by it which fields are there. The time counts frames from the start of the block.
void fillHeader(clap_event_header_t& h, std::uint32_t size, std::uint32_t time, std::uint16_t type) {
    h.size = size;
    h.time = time;
    h.space_id = CLAP_CORE_EVENT_SPACE_ID;
    h.type = type;
    h.flags = 0;
}

} // namespace

// Takes the last point at or before the given time and runs on from it at its tempo. With points
// at 0 s (beat 0, 120 bpm) and 10 s (beat 20, 60 bpm), 12 s gives 20 + 2 * 60 / 60 = beat 22. The
// map must not be empty and must be in ascending time; a time before the first point is reckoned
// backwards from that point.
TempoPoint tempoAt(const std::vector<TempoPoint>& map, double seconds) {
    TempoPoint p = map.front();
    for (const TempoPoint& t : map)
        if (t.seconds <= seconds) p = t;
    TempoPoint out = p;
    out.seconds = seconds;
    out.beats = p.beats + (seconds - p.seconds) * p.bpm / 60.0;
    return out;
}

// The host extensions' entries.
struct ClapHostCalls {
    static void log(const clap_host_t* h, clap_log_severity severity, const char* msg) {
        ClapHost* self = ClapHost::self(h);
        if (severity == CLAP_LOG_HOST_MISBEHAVING || severity == CLAP_LOG_PLUGIN_MISBEHAVING)
            ++self->misbehaviour_;
        // The plug-in may log from any thread, so the lines are guarded here and in logLines,
        // which returns a copy.
        std::lock_guard<std::mutex> lock(self->logMutex_);
        self->log_.push_back(std::to_string(severity) + ": " + (msg != nullptr ? msg : ""));
    }
    static bool isMain(const clap_host_t* h) {
        return std::this_thread::get_id() == ClapHost::self(h)->mainThread_;
    }
    static bool isAudio(const clap_host_t* h) {
        const ClapHost* self = ClapHost::self(h);
        const std::thread::id audio = self->audioThread_.load();
        const std::thread::id me = std::this_thread::get_id();
        if (me == audio) return true;
        // Pool workers count as audio threads while they run tasks.
        for (const std::thread& w : self->workers_)
            if (w.get_id() == me) return true;
        return false;
    }
    // Rescans, dirty marks and latency changes are only counted here; nothing is reread or saved
    // in response.
    static void rescan(const clap_host_t* h, std::uint32_t) { ++ClapHost::self(h)->rescans_; }
    static void clear(const clap_host_t*, clap_id, std::uint32_t) {}
    static void requestFlush(const clap_host_t*) {}
    static void markDirty(const clap_host_t* h) { ++ClapHost::self(h)->dirty_; }
    static void latencyChanged(const clap_host_t* h) { ++ClapHost::self(h)->latencyChanges_; }
    static bool registerTimer(const clap_host_t* h, std::uint32_t periodMs, clap_id* id) {
        ClapHost* self = ClapHost::self(h);
        if (id == nullptr) return false;
        // The list is shared with unregisterTimer and pumpMainThread, so each of them holds this
        // mutex while touching it.
        std::lock_guard<std::mutex> lock(self->timerMutex_);
        *id = self->nextTimerId_++;
        // The period is raised to at least 1 ms, so a timer asking for 0 still moves forward after
        // each firing. The first firing is due one requested period from now, and happens at the
        // first pump after that.
        self->timers_.push_back({*id, std::max<std::uint32_t>(periodMs, 1), nowMs() + periodMs});
        return true;
    }
    static bool unregisterTimer(const clap_host_t* h, clap_id id) {
        ClapHost* self = ClapHost::self(h);
        std::lock_guard<std::mutex> lock(self->timerMutex_);
        const auto at = std::find_if(self->timers_.begin(), self->timers_.end(),
                                     [id](const auto& t) { return t.id == id; });
        if (at == self->timers_.end()) return false;
        self->timers_.erase(at);
        return true;
    }
    static bool requestExec(const clap_host_t* h, std::uint32_t tasks) {
        return ClapHost::self(h)->runPool(tasks);
    }
};

namespace {
// The tables hold only function pointers and have static lifetime, so one set serves every
// ClapHost; each call finds its own object through the clap_host_t it is given.
const clap_host_log_t logRecord = {&ClapHostCalls::log};
const clap_host_thread_check_t threadCheckRecord = {&ClapHostCalls::isMain, &ClapHostCalls::isAudio};
const clap_host_params_t paramsRecord = {&ClapHostCalls::rescan, &ClapHostCalls::clear,
                                         &ClapHostCalls::requestFlush};
const clap_host_state_t stateRecord = {&ClapHostCalls::markDirty};
const clap_host_latency_t latencyRecord = {&ClapHostCalls::latencyChanged};
const clap_host_timer_support_t timerRecord = {&ClapHostCalls::registerTimer,
                                               &ClapHostCalls::unregisterTimer};
const clap_host_thread_pool_t poolRecord = {&ClapHostCalls::requestExec};
} // namespace

// The thread that constructs the host counts as the main thread from then on. The plug-in is later
// given the address of host_, which points to this object and to the characters of name_, so the
// object must stay where it is and name_ must not change.
ClapHost::ClapHost(std::string hostName, clap_version_t version) : name_(std::move(hostName)) {
    mainThread_ = std::this_thread::get_id();
    host_.clap_version = version;
    host_.host_data = this;
    host_.name = name_.c_str();
    host_.vendor = "tavr";
    host_.url = "";
    host_.version = "1.0";
    host_.get_extension = &getExtension;
    host_.request_restart = &requestRestart;
    host_.request_process = &requestProcess;
    host_.request_callback = &requestCallback;
    // The thread asking for pool work takes tasks too, so one worker fewer than n is started: 8
    // hardware threads give n = 4 and three workers, while 1, or 0 for unknown, gives n = 2 and
    // one worker.
    const unsigned n = std::max(2u, std::min(4u, std::thread::hardware_concurrency()));
    for (unsigned i = 0; i < n - 1; ++i)
        workers_.emplace_back([this] { workerLoop(); });
}

ClapHost::~ClapHost() {
    // The plug-in goes first, while the workers its pool requests rely on are still running.
    unload();
    {
        // Setting the flag under the mutex keeps a worker from checking it, finding it false and
        // then going to sleep after the notification has passed. The joins must follow, since
        // destroying a joinable thread ends the program.
        std::lock_guard<std::mutex> lock(poolMutex_);
        poolStop_ = true;
    }
    poolWake_.notify_all();
    for (std::thread& w : workers_)
        w.join();
}

// Null tells the plug-in that the host lacks the extension. The timer and the thread pool are
// offered only while their flags are set, so a plug-in can also be run without them; the flags
// have to be set before it asks.
const void* ClapHost::getExtension(const clap_host_t* h, const char* id) {
    ClapHost* self = ClapHost::self(h);
    if (std::strcmp(id, CLAP_EXT_LOG) == 0) return &logRecord;
    if (std::strcmp(id, CLAP_EXT_THREAD_CHECK) == 0) return &threadCheckRecord;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &paramsRecord;
    if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &stateRecord;
    if (std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &latencyRecord;
    if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0 && self->offerTimer_) return &timerRecord;
    if (std::strcmp(id, CLAP_EXT_THREAD_POOL) == 0 && self->offerPool_) return &poolRecord;
    return nullptr;
}

// Counted only: no deactivation and reactivation follows from the request.
void ClapHost::requestRestart(const clap_host_t* h) {
    ++self(h)->restarts_;
}
void ClapHost::requestProcess(const clap_host_t*) {}
void ClapHost::requestCallback(const clap_host_t* h) {
    // May come from any thread, so it just raises an atomic flag; pumpMainThread makes the
    // on_main_thread call. Several requests before the next pump collapse into one call.
    self(h)->callbackRequested_.store(true);
}

std::vector<std::string> ClapHost::logLines() const {
    std::lock_guard<std::mutex> lock(logMutex_);
    return log_;
}

bool ClapHost::load(const std::string& path, std::string& error) {
    // RTLD_NOW resolves every symbol at once, so a missing one is reported here and not in the
    // middle of a render. RTLD_LOCAL keeps the plug-in's symbols from being used to resolve those
    // of libraries loaded later.
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
        const char* why = dlerror();
        error = "cannot load plug-in " + path + ": " + (why != nullptr ? why : "unknown error");
        return false;
    }
    entry_ = static_cast<const clap_plugin_entry_t*>(dlsym(library_, "clap_entry"));
    if (entry_ == nullptr) {
        error = "not a CLAP plug-in (no clap_entry): " + path;
        unload();
        return false;
    }
    // The version comes before any call through the entry, since an incompatible one gives no
    // assurance about the functions behind it.
    if (!clap_version_is_compatible(entry_->clap_version)) {
        error = "incompatible CLAP version of " + path;
        unload();
        return false;
    }
    if (!entry_->init(path.c_str())) {
        error = "the plug-in's init failed: " + path;
        // An entry whose init failed must not get a deinit, so it is dropped before unload closes
        // the library.
        entry_ = nullptr;
        unload();
        return false;
    }
    entryInitialised_ = true;
    factory_ = static_cast<const clap_plugin_factory_t*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (factory_ == nullptr) {
        error = "the plug-in offers no plug-in factory: " + path;
        unload();
        return false;
    }
    return true;
}

bool ClapHost::create(const std::string& pluginId, std::string& error) {
    if (factory_ == nullptr) {
        error = "no plug-in library loaded";
        return false;
    }
    std::string id = pluginId;
    // An empty id stands for the first plug-in the library describes.
    if (id.empty()) {
        const clap_plugin_descriptor_t* d =
            factory_->get_plugin_count(factory_) > 0 ? factory_->get_plugin_descriptor(factory_, 0) : nullptr;
        if (d == nullptr || d->id == nullptr) {
            error = "the plug-in library describes no plug-in";
            return false;
        }
        id = d->id;
    }
    // The plug-in keeps the pointer to host_ for its lifetime, so this object has to outlive the
    // plug-in.
    plugin_ = factory_->create_plugin(factory_, &host_, id.c_str());
    if (plugin_ == nullptr) {
        error = "unknown plug-in: " + id;
        return false;
    }
    if (!plugin_->init(plugin_)) {
        error = "the plug-in's init failed: " + id;
        // CLAP requires destroy even after a failed init; the pointer is then cleared so that a
        // later destroy or unload does not repeat it.
        plugin_->destroy(plugin_);
        plugin_ = nullptr;
        return false;
    }
    return true;
}

void ClapHost::destroy() {
    if (plugin_ == nullptr) return;
    // CLAP allows destroy only on a deactivated plug-in.
    deactivate();
    plugin_->destroy(plugin_);
    plugin_ = nullptr;
}

// Takes things down in reverse order of their making: plug-in instance, entry, library. The code
// of the first two lives in the library, so dlclose comes last. Every pointer and flag is reset,
// so a second call, such as the destructor's after a failed load, does nothing.
void ClapHost::unload() {
    destroy();
    if (entry_ != nullptr && entryInitialised_) entry_->deinit();
    entryInitialised_ = false;
    entry_ = nullptr;
    factory_ = nullptr;
    if (library_ != nullptr) dlclose(library_);
    library_ = nullptr;
}

bool ClapHost::activate(double sampleRate, std::uint32_t maxFrames) {
    if (plugin_ == nullptr) return false;
    // Repeated renders at one rate keep the plug-in active, and with it whatever state it holds;
    // another rate needs a deactivation first.
    if (active_ && activeRate_ == sampleRate) return true;
    deactivate();
    // The smallest block is declared as 1 frame, because a random block size or the remainder at
    // the end of a render can be that short.
    active_ = plugin_->activate(plugin_, sampleRate, 1, maxFrames);
    activeRate_ = active_ ? sampleRate : 0.0;
    return active_;
}

void ClapHost::deactivate() {
    if (plugin_ == nullptr || !active_) return;
    plugin_->deactivate(plugin_);
    active_ = false;
}

bool ClapHost::saveState(std::string& bytes) {
    const auto* state = extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    if (state == nullptr) return false;
    // Cleared only once the extension is found, so without one the caller's string keeps its
    // contents. After a failed save it may hold part of a state.
    bytes.clear();
    StringOut out{&bytes};
    const clap_ostream_t stream = {&out, &StringOut::write};
    return state->save(plugin_, &stream);
}

bool ClapHost::loadState(const std::string& bytes) {
    const auto* state = extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    if (state == nullptr) return false;
    StringIn in{&bytes};
    const clap_istream_t stream = {&in, &StringIn::read};
    return state->load(plugin_, &stream);
}

// Text that is wholly a decimal number is compared with the ids, anything else with the names,
// exactly and with case. "12" thus finds id 12 and not a parameter named "12". The first match
// wins, and CLAP_INVALID_ID means none was found.
clap_id ClapHost::findParam(const std::string& nameOrId) {
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    if (params == nullptr) return CLAP_INVALID_ID;
    char* end = nullptr;
    const unsigned long number = std::strtoul(nameOrId.c_str(), &end, 10);
    const bool numeric = !nameOrId.empty() && end != nullptr && *end == 0;
    const std::uint32_t n = params->count(plugin_);
    for (std::uint32_t i = 0; i < n; ++i) {
        clap_param_info_t info{};
        if (!params->get_info(plugin_, i, &info)) continue;
        if (numeric ? info.id == number : nameOrId == info.name) return info.id;
    }
    return CLAP_INVALID_ID;
}

bool ClapHost::getParam(clap_id id, double& value) {
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    return params != nullptr && params->get_value(plugin_, id, &value);
}

// Sends the value as a single event through flush, so no audio block is needed. True means that
// the event was handed over, not that the plug-in knew the id or took the value; getParam shows
// the outcome.
bool ClapHost::setParam(clap_id id, double value) {
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    if (params == nullptr || id == CLAP_INVALID_ID) return false;
    EventList list;
    list.slots.resize(1);
    clap_event_param_value_t& e = list.slots[0].param;
    std::memset(&e, 0, sizeof e);
    fillHeader(e.header, sizeof e, 0, CLAP_EVENT_PARAM_VALUE);
    e.param_id = id;
    // -1 is CLAP's wildcard: the value applies to the whole plug-in, not to one note, port,
    // channel or key.
    e.note_id = -1;
    e.port_index = e.channel = e.key = -1;
    e.value = value;
    const clap_input_events_t in = {&list, &EventList::size, &EventList::get};
    const clap_output_events_t out = {this, &pushOutputCall};
    params->flush(plugin_, &in, &out);
    return true;
}

std::uint32_t ClapHost::latency() {
    const auto* l = extension<clap_plugin_latency_t>(CLAP_EXT_LATENCY);
    return l != nullptr ? l->get(plugin_) : 0;
}

// Copies the fields into a record of its own, as the event belongs to the plug-in and need not
// outlast the call. The size is checked before each larger struct is read; an event too short for
// its type is still recorded, with those fields at their defaults.
bool ClapHost::pushOutput(const clap_event_header_t* e) {
    if (e == nullptr || e->size < sizeof(clap_event_header_t)) return false;
    OutputEvent o;
    // Event times count from the block's start, so time 10 in the block beginning at frame 4096 is
    // stored as frame 4106 of the render.
    o.frame = blockStartFrame_ + e->time;
    o.type = e->type;
    if ((e->type == CLAP_EVENT_PARAM_VALUE || e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN ||
         e->type == CLAP_EVENT_PARAM_GESTURE_END) &&
        e->size >= sizeof(clap_event_param_gesture_t)) {
        // The gesture struct is just the header and the parameter id, and a value event has its id
        // in the same place, so one read serves all three types.
        o.paramId = reinterpret_cast<const clap_event_param_gesture_t*>(e)->param_id;
        if (e->size >= sizeof(clap_event_param_value_t))
            o.value = reinterpret_cast<const clap_event_param_value_t*>(e)->value;
    } else if (e->type <= CLAP_EVENT_NOTE_END && e->size >= sizeof(clap_event_note_t)) {
        const auto* n = reinterpret_cast<const clap_event_note_t*>(e);
        o.channel = n->channel;
        o.key = n->key;
        o.value = n->velocity;
    }
    outputs_.push_back(o);
    return true;
}

void ClapHost::pumpMainThread() {
    const auto* timer = extension<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
    std::vector<clap_id> due;
    {
        // Due ids are gathered under the lock and called after its release: on_timer may register
        // or unregister timers, which takes the same mutex and would deadlock.
        std::lock_guard<std::mutex> lock(timerMutex_);
        const std::int64_t now = nowMs();
        for (Timer& t : timers_)
            if (now >= t.nextMs) {
                due.push_back(t.id);
                // Counted from now, so missed periods are not made up: a 10 ms timer due at 100
                // and pumped at 135 fires once and is next due at 145.
                t.nextMs = now + t.periodMs;
            }
    }
    if (timer != nullptr)
        for (clap_id id : due)
            timer->on_timer(plugin_, id);
    // The flag is lowered before the call, so a request made from inside on_main_thread survives
    // until the next pump.
    if (plugin_ != nullptr && callbackRequested_.exchange(false)) plugin_->on_main_thread(plugin_);
}

bool ClapHost::render(const RenderPlan& plan, std::vector<float>& left, std::vector<float>& right,
                      std::string& error) {
    if (plugin_ == nullptr) {
        error = "no plug-in";
        return false;
    }
    // 4096 is also the size of audioLoop's buffers and its cap on a block; the three must change
    // together.
    if (!activate(plan.sampleRate, 4096)) {
        error = "the plug-in could not be activated at " + std::to_string(plan.sampleRate) + " Hz";
        return false;
    }
    outputs_.clear();
    // Sized in full before the audio thread starts, which then writes into them by position. After
    // a failure the blocks already rendered stay and the rest is silence.
    left.assign(plan.frames, 0.0f);
    right.assign(plan.frames, 0.0f);
    bool ok = false;
    std::atomic<bool> done{false};
    std::thread audio([&] {
        audioLoop(plan, left, right, ok);
        done.store(true);
    });
    // The plug-in may count on its timers and callbacks during processing, so this thread serves
    // them about every 2 ms instead of blocking in join.
    while (!done.load()) {
        pumpMainThread();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    audio.join();
    // Serves what the last blocks asked for after the loop's final pump.
    pumpMainThread();
    if (!ok) error = "the plug-in failed to process";
    return ok;
}

void ClapHost::audioLoop(const RenderPlan& plan, std::vector<float>& left, std::vector<float>& right,
                         bool& ok) {
    audioThread_.store(std::this_thread::get_id());
    processCpuSeconds_ = 0.0;
    ok = plugin_->start_processing(plugin_);
    std::vector<NoteEvent> events = plan.events;
    // Stable, so events at the same time keep the plan's order, such as a note-off placed before
    // the next note-on of the same key.
    std::stable_sort(events.begin(), events.end(),
                     [](const NoteEvent& a, const NoteEvent& b) { return a.seconds < b.seconds; });
    std::mt19937 random(plan.seed);
    std::vector<float> outL(4096), outR(4096);
    float* channels[2] = {outL.data(), outR.data()};
    EventList list;
    // Room for every event at once, so filling a block does not reallocate on the audio thread.
    list.slots.reserve(events.size() + 16);
    std::size_t nextEvent = 0;
    std::uint64_t position = 0;
    while (ok && position < plan.frames) {
        // A blockFrames of 0 draws each size from 1 to 4096, and the same seed gives the same
        // sizes again. The next line cuts a block to the buffers and to what is left: 10000 frames
        // in blocks of 4096 run as 4096, 4096 and 1808.
        std::uint32_t n = plan.blockFrames != 0 ? plan.blockFrames : 1 + random() % 4096;
        n = static_cast<std::uint32_t>(std::min<std::uint64_t>({n, 4096, plan.frames - position}));
        list.slots.clear();
        while (nextEvent < events.size()) {
            const NoteEvent& ev = events[nextEvent];
            const std::uint64_t frame =
                static_cast<std::uint64_t>(std::llround(std::max(0.0, ev.seconds) * plan.sampleRate));
            // Left for a later block; the events are sorted, so none after it can belong here
            // either. At 48 kHz an event at 0.5 s is frame 24000, which in a block starting at
            // 20480 gets time 3520. Negative times count as 0, and events at or past the end of
            // the plan are not sent.
            if (frame >= position + n) break;
            const std::uint32_t time = frame > position ? static_cast<std::uint32_t>(frame - position) : 0;
            EventSlot slot;
            std::memset(&slot, 0, sizeof slot);
            if (ev.kind == NoteEvent::kMidi) {
                fillHeader(slot.midi.header, sizeof slot.midi, time, CLAP_EVENT_MIDI);
                std::memcpy(slot.midi.data, ev.midi, 3);
            } else {
                fillHeader(slot.note.header, sizeof slot.note, time,
                           ev.kind == NoteEvent::kNoteOn ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF);
                slot.note.note_id = -1;
                slot.note.port_index = 0;
                slot.note.channel = ev.channel;
                slot.note.key = ev.key;
                slot.note.velocity = ev.velocity;
            }
            list.slots.push_back(slot);
            ++nextEvent;
        }
        clap_event_transport_t transport;
        std::memset(&transport, 0, sizeof transport);
        // Without a tempo map the transport pointer stays null, which tells the plug-in that it
        // runs without a host timeline. With one, the position holds for the block's first frame,
        // so a tempo change inside a block reaches the plug-in with the next block.
        if (!plan.tempoMap.empty()) {
            const TempoPoint t = tempoAt(plan.tempoMap, static_cast<double>(position) / plan.sampleRate);
            fillHeader(transport.header, sizeof transport, 0, CLAP_EVENT_TRANSPORT);
            transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
                              CLAP_TRANSPORT_HAS_SECONDS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE |
                              CLAP_TRANSPORT_IS_PLAYING;
            // CLAP carries beats and seconds as fixed-point integers, hence the factors and the
            // rounding.
            transport.song_pos_beats =
                static_cast<clap_beattime>(std::llround(t.beats * CLAP_BEATTIME_FACTOR));
            transport.song_pos_seconds =
                static_cast<clap_sectime>(std::llround(t.seconds * CLAP_SECTIME_FACTOR));
            transport.tempo = t.bpm;
            // Bars are 4/4 throughout and counted from 0: beat 9.5 lies in bar 2, which starts at
            // beat 8.
            transport.bar_start =
                static_cast<clap_beattime>(std::floor(t.beats / 4.0) * 4.0 * CLAP_BEATTIME_FACTOR);
            transport.bar_number = static_cast<std::int32_t>(std::floor(t.beats / 4.0));
            transport.tsig_num = 4;
            transport.tsig_denom = 4;
        }
        const clap_input_events_t in = {&list, &EventList::size, &EventList::get};
        const clap_output_events_t out = {this, &pushOutputCall};
        clap_audio_buffer_t output{};
        output.data32 = channels;
        output.channel_count = 2;
        clap_process_t p{};
        p.steady_time = static_cast<std::int64_t>(position);
        p.frames_count = n;
        p.transport = plan.tempoMap.empty() ? nullptr : &transport;
        p.audio_inputs = nullptr;
        p.audio_inputs_count = 0;
        p.audio_outputs = &output;
        p.audio_outputs_count = 1;
        p.in_events = &in;
        p.out_events = &out;
        // pushOutput adds this to event times, so it must be set before process runs.
        blockStartFrame_ = position;
        const double before = processCpuNow();
        const clap_process_status status = plugin_->process(plugin_, &p);
        processCpuSeconds_ += processCpuNow() - before;
        // Only an error ends the render; a status such as sleep is ignored, and the plug-in goes
        // on being called up to the last frame.
        if (status == CLAP_PROCESS_ERROR) {
            ok = false;
            break;
        }
        std::copy(outL.begin(), outL.begin() + n, left.begin() + static_cast<std::ptrdiff_t>(position));
        std::copy(outR.begin(), outR.begin() + n, right.begin() + static_cast<std::ptrdiff_t>(position));
        position += n;
    }
    plugin_->stop_processing(plugin_);
    // The system may reuse a thread id once the thread has ended, so it is cleared lest isAudio
    // answer true for some later thread.
    audioThread_.store(std::thread::id());
}

// ---------------------------------------------------------------- thread pool

bool ClapHost::runPool(std::uint32_t tasks) {
    const auto* pool = extension<clap_plugin_thread_pool_t>(CLAP_EXT_THREAD_POOL);
    // False tells the plug-in that nothing was run and that it has to do the tasks itself.
    if (pool == nullptr || tasks == 0) return false;
    ++poolRuns_;
    {
        // Count, counters and batch number change under one lock, so a waking worker reads a task
        // count that belongs to the batch number it sees.
        std::lock_guard<std::mutex> lock(poolMutex_);
        poolTasks_.store(tasks);
        poolNext_.store(0);
        poolDone_.store(0);
        ++poolBatch_;
    }
    poolWake_.notify_all();
    // The calling (audio) thread works too.
    for (std::uint32_t i; (i = poolNext_.fetch_add(1)) < poolTasks_.load();) {
        pool->exec(plugin_, i);
        poolDone_.fetch_add(1);
    }
    // The plug-in expects its tasks to be finished when the request returns, so the caller yields
    // here until the tasks taken by workers are counted as done too.
    while (poolDone_.load() < tasks)
        std::this_thread::yield();
    return true;
}

void ClapHost::workerLoop() {
    std::uint64_t seen = 0;
    for (;;) {
        std::uint32_t tasks = 0;
        {
            std::unique_lock<std::mutex> lock(poolMutex_);
            // Waits for a new batch number and not for a task count, so two batches of equal size
            // are told apart and a spurious wake-up goes back to sleep.
            poolWake_.wait(lock, [&] { return poolStop_ || poolBatch_ != seen; });
            if (poolStop_) return;
            seen = poolBatch_;
            tasks = poolTasks_.load();
        }
        const auto* pool = extension<clap_plugin_thread_pool_t>(CLAP_EXT_THREAD_POOL);
        // A batch that ended meanwhile leaves the counter at or above its task count.
        for (std::uint32_t i; (i = poolNext_.fetch_add(1)) < tasks && i < poolTasks_.load();) {
            pool->exec(plugin_, i);
            poolDone_.fetch_add(1);
        }
    }
}

} // namespace khost
