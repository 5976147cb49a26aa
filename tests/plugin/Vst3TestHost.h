// A small in-process VST3 host for the plug-in's tests: host application, memory stream with
// stream attributes, parameter-change lists, event list and component handler, each a plain
// object whose reference counting does nothing (the test owns them).
#pragma once

#include "plugin/vst3/AM_VST3_Factory.h"
#include "plugin/vst3/AM_VST3_Processor.h"
#include "sdk/vst3/vst3_gui.h"
#include "sdk/vst3/vst3_vst.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vtest {

using namespace Steinberg;
using namespace Steinberg::Vst;

template <typename I> class Fixed : public I {
public:
    tresult queryInterface(const TUID queriedIid, void** obj) override {
        if (FUnknown::iid.equals(queriedIid) || I::iid.equals(queriedIid)) {
            *obj = static_cast<I*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // A constant count never reaches zero, so nothing is deleted through release. The test must
    // keep the object alive for as long as the plug-in may still call it.
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
};

class HostApp : public Fixed<IHostApplication> {
public:
    explicit HostApp(std::u16string name_) : name(std::move(name_)) {}
    tresult getName(String128 out) override {
        // String128 has room for 128 units, so at most 127 characters go in and the terminator
        // takes the last place: a name of 200 characters is cut to 127 and out[127] becomes 0.
        const std::size_t n = std::min<std::size_t>(name.size(), 127);
        std::copy(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n), out);
        out[n] = 0;
        return kResultOk;
    }
    // The host makes no objects for the plug-in: the out pointer is nulled before the error is
    // returned, so a caller that looks only at the pointer also sees the refusal.
    tresult createInstance(TUID, TUID, void** obj) override {
        *obj = nullptr;
        return kNotImplemented;
    }
    std::u16string name;
};

// A stream over bytes; readLimit cuts reads short, failWrites makes every write fail.
class MemoryStream : public IBStream, public IStreamAttributes, public IAttributeList {
public:
    std::string bytes;
    // The read cursor only. Writes append to the end of bytes and leave it where it is, so a test
    // rewinds a stream by setting it to 0 before the plug-in reads.
    std::size_t position = 0;
    bool failWrites = false;
    // While this is false a query for IStreamAttributes fails, and the plug-in sees a plain stream
    // without a file path, even if filePath is set.
    bool offerAttributes = false;
    std::u16string filePath;

    // Each cast picks the base that belongs to the id, because the bases of this class lie at
    // different addresses. IAttributeList is not answered here: it is reached through
    // getAttributes.
    tresult queryInterface(const TUID queriedIid, void** obj) override {
        if (FUnknown::iid.equals(queriedIid) || IBStream::iid.equals(queriedIid))
            *obj = static_cast<IBStream*>(this);
        else if (offerAttributes && IStreamAttributes::iid.equals(queriedIid))
            *obj = static_cast<IStreamAttributes*>(this);
        else
            *obj = nullptr;
        return *obj != nullptr ? kResultOk : kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    tresult read(void* buffer, int32 n, int32* got) override {
        // A read past the end is cut short and still succeeds: with 10 bytes and the position at
        // 8, a request for 4 copies 2 and reports 2. At the end it reports 0 with kResultOk, so
        // the caller has to look at got and not at the result.
        const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(n), bytes.size() - position);
        std::memcpy(buffer, bytes.data() + position, take);
        position += take;
        if (got != nullptr) *got = static_cast<int32>(take);
        return kResultOk;
    }
    tresult write(void* buffer, int32 n, int32* done) override {
        // A failed write leaves bytes untouched and reports 0 written as well as the error, so the
        // plug-in can notice it by either.
        if (failWrites) {
            if (done != nullptr) *done = 0;
            return kResultFalse;
        }
        bytes.append(static_cast<const char*>(buffer), static_cast<std::size_t>(n));
        if (done != nullptr) *done = n;
        return kResultOk;
    }
    tresult seek(int64 pos, int32, int64* result) override {
        // The position counts from the start of bytes; the mode argument is not consulted.
        position = static_cast<std::size_t>(pos);
        if (result != nullptr) *result = pos;
        return kResultOk;
    }
    tresult tell(int64* pos) override {
        *pos = static_cast<int64>(position);
        return kResultOk;
    }
    // IStreamAttributes
    tresult getFileName(String128 name) override {
        // The name is empty although the call succeeds, so the only name this stream carries is
        // the one in the file path attribute.
        name[0] = 0;
        return kResultOk;
    }
    IAttributeList* getAttributes() override { return this; }
    // IAttributeList: only the file path string
    tresult setInt(AttrID, int64) override { return kResultFalse; }
    tresult getInt(AttrID, int64&) override { return kResultFalse; }
    tresult setFloat(AttrID, double) override { return kResultFalse; }
    tresult getFloat(AttrID, double&) override { return kResultFalse; }
    tresult setString(AttrID, const TChar*) override { return kResultFalse; }
    tresult getString(AttrID id, TChar* out, uint32 sizeInBytes) override {
        // An empty filePath counts as an absent attribute, so a test can offer attributes and
        // still give no path.
        if (std::strcmp(id, "FilePathString") != 0 || filePath.empty()) return kResultFalse;
        // The size is in bytes and a TChar takes two, with one kept for the terminator: a buffer
        // of 256 bytes takes at most 127 characters.
        const std::size_t n = std::min<std::size_t>(filePath.size(), sizeInBytes / 2 - 1);
        std::copy(filePath.begin(), filePath.begin() + static_cast<std::ptrdiff_t>(n), out);
        out[n] = 0;
        return kResultOk;
    }
    tresult setBinary(AttrID, const void*, uint32) override { return kResultFalse; }
    tresult getBinary(AttrID, const void*&, uint32&) override { return kResultFalse; }
};

class ValueQueue : public Fixed<IParamValueQueue> {
public:
    // The points lie in arrays inside the object, so adding one allocates nothing. The seventeenth
    // is refused with kResultFalse and leaves index as it was.
    static constexpr int kPoints = 16;
    ParamID id = 0;
    int32 count = 0;
    int32 offsets[kPoints] = {};
    ParamValue values[kPoints] = {};
    ParamID getParameterId() override { return id; }
    int32 getPointCount() override { return count; }
    tresult getPoint(int32 index, int32& offset, ParamValue& value) override {
        if (index < 0 || index >= count) return kResultFalse;
        offset = offsets[index];
        value = values[index];
        return kResultOk;
    }
    // Points stay in the order they were added and are not sorted by offset, so the caller adds
    // them in ascending order if the reader relies on it.
    tresult addPoint(int32 offset, ParamValue value, int32& index) override {
        if (count >= kPoints) return kResultFalse;
        offsets[count] = offset;
        values[count] = value;
        index = count++;
        return kResultOk;
    }
};

// Fixed room (no allocation while the plug-in processes).
class ParamChanges : public Fixed<IParameterChanges> {
public:
    static constexpr int kQueues = 2048;
    // All queues are made with the list and the vector never grows, so a queue pointer handed out
    // stays valid while more parameters are added.
    std::vector<ValueQueue> queues = std::vector<ValueQueue>(kQueues);
    // Only the first used queues belong to the current block; those behind them may still hold
    // points of an earlier one.
    int32 used = 0;
    // Counts repeated ids and refused calls too, and clear() leaves it alone, so a test compares
    // it with an earlier reading or sets it back itself.
    int32 reported = 0; // addParameterData calls
    int32 getParameterCount() override { return used; }
    IParamValueQueue* getParameterData(int32 index) override {
        return index >= 0 && index < used ? &queues[static_cast<std::size_t>(index)] : nullptr;
    }
    IParamValueQueue* addParameterData(const ParamID& id, int32& index) override {
        ++reported;
        // An id that already has a queue gets the same one again, so a parameter has one queue in
        // a block however often it is added.
        for (int32 i = 0; i < used; ++i)
            if (queues[static_cast<std::size_t>(i)].id == id) {
                index = i;
                return &queues[static_cast<std::size_t>(i)];
            }
        if (used >= kQueues) return nullptr;
        ValueQueue& q = queues[static_cast<std::size_t>(used)];
        q.id = id;
        // clear() only lowers used, so a queue taken again still has its old count. Without this
        // line points of an earlier block would be delivered once more.
        q.count = 0;
        index = used++;
        return &q;
    }
    void clear() { used = 0; }
    void add(ParamID id, ParamValue value, int32 offset = 0) {
        int32 index = 0, point = 0;
        // The returned queue is used at once, so a test must stay within kQueues different ids per
        // block. The call also raises reported on this list.
        addParameterData(id, index)->addPoint(offset, value, point);
    }
};

class Events : public Fixed<IEventList> {
public:
    std::vector<Event> events;
    int32 getEventCount() override { return static_cast<int32>(events.size()); }
    tresult getEvent(int32 index, Event& e) override {
        // The index is checked against the current number of events, so an empty list refuses
        // index 0 too.
        if (index < 0 || index >= getEventCount()) return kInvalidArgument;
        e = events[static_cast<std::size_t>(index)];
        return kResultOk;
    }
    tresult addEvent(Event& e) override {
        events.push_back(e);
        return kResultOk;
    }
    void noteOn(int16 channel, int16 pitch, float velocity, int32 offset = 0, float tuning = 0.0f) {
        Event e{};
        e.type = Event::kNoteOnEvent;
        e.sampleOffset = offset;
        e.noteOn.channel = channel;
        e.noteOn.pitch = pitch;
        e.noteOn.velocity = velocity;
        e.noteOn.tuning = tuning;
        // In VST3 a note id of -1 means that the host gives none, so the plug-in has to match the
        // note-off by channel and pitch.
        e.noteOn.noteId = -1;
        events.push_back(e);
    }
    void noteOff(int16 channel, int16 pitch, int32 offset = 0) {
        Event e{};
        e.type = Event::kNoteOffEvent;
        e.sampleOffset = offset;
        e.noteOff.channel = channel;
        e.noteOff.pitch = pitch;
        e.noteOff.noteId = -1;
        events.push_back(e);
    }
};

class Handler : public Fixed<IComponentHandler> {
public:
    // The restarts so far; the plug-in may send them from a thread of its own.
    std::vector<int32> restartsNow() {
        // The list is returned as a copy made under the lock, so a test can index it while another
        // thread is adding restarts.
        const std::lock_guard<std::mutex> lock(restartMutex);
        return restarts;
    }
    void clearRestarts() {
        // waitForRestarts counts everything since the last clear, so a test clears first when it
        // wants to wait for a new restart.
        const std::lock_guard<std::mutex> lock(restartMutex);
        restarts.clear();
    }
    // Waits (up to five seconds) until at least n restarts arrived.
    bool waitForRestarts(std::size_t n) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The list is looked at before the clock, so restarts that have already arrived return
        // true without a sleep. The lock is held only for each look, never during the sleep, so
        // the sending thread can get in.
        while (restartsNow().size() < n) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Edits as the host saw them: 'b' begin, 'p' perform, 'e' end, with id and value.
    struct Edit {
        char what;
        ParamID id;
        ParamValue value;
    };
    // Kept in order of arrival, so a test can check that begin, perform and end are properly
    // nested. Only a 'p' entry has a meaningful value; the others store 0.0. There is no lock
    // here, unlike for the restarts.
    std::vector<Edit> edits;
    tresult beginEdit(ParamID id) override {
        edits.push_back({'b', id, 0.0});
        return kResultOk;
    }
    tresult performEdit(ParamID id, ParamValue value) override {
        edits.push_back({'p', id, value});
        return kResultOk;
    }
    tresult endEdit(ParamID id) override {
        edits.push_back({'e', id, 0.0});
        return kResultOk;
    }
    tresult restartComponent(int32 flags) override {
        const std::lock_guard<std::mutex> lock(restartMutex);
        // Each request is an entry of its own and flags are not merged, so the size of the list is
        // the number of calls the plug-in made.
        restarts.push_back(flags);
        return kResultOk;
    }

private:
    std::mutex restartMutex;
    std::vector<int32> restarts;
};

// A handler whose host also answers a run loop (as Ardour's does), and that holds a lock of its own
// for each of its calls to the plug-in, as a host's set_program does: a restart requested on the
// thread of such a call counts as re-entrant (it would wait for ever), one from another thread
// waits for the call to end.
class LoopHandler : public Handler, public Linux::IRunLoop {
public:
    tresult queryInterface(const TUID queriedIid, void** obj) override {
        if (offerRunLoop && Linux::IRunLoop::iid.equals(queriedIid)) {
            *obj = static_cast<Linux::IRunLoop*>(this);
            return kResultOk;
        }
        return Handler::queryInterface(queriedIid, obj);
    }
    // Both bases, Handler and the run loop, bring this pair of methods, and one override here
    // serves them both.
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    tresult restartComponent(int32 flags) override {
        // Inside call() this thread already holds hostLock, and locking a std::mutex again on the
        // same thread must not happen. The request is therefore counted and recorded without the
        // lock, so the test fails on the counter and does not hang.
        if (callingThread.load() == std::this_thread::get_id()) {
            ++reentrantRestarts;
            return Handler::restartComponent(flags);
        }
        // A restart from another thread stops here until the running call() has returned. One sent
        // from tick() passes straight through, as tick() holds no lock, and is not counted as
        // re-entrant. hostLock is always taken before restartMutex.
        const std::lock_guard<std::mutex> wait(hostLock);
        return Handler::restartComponent(flags);
    }
    tresult registerEventHandler(Linux::IEventHandler*, Linux::FileDescriptor) override {
        return kResultFalse;
    }
    tresult unregisterEventHandler(Linux::IEventHandler*) override { return kResultFalse; }
    tresult registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval) override {
        // The interval is ignored: a timer fires once for each tick(), so the tests don't depend
        // on the clock.
        timers.push_back(handler);
        return kResultOk;
    }
    tresult unregisterTimer(Linux::ITimerHandler* handler) override {
        timers.erase(std::remove(timers.begin(), timers.end(), handler), timers.end());
        return kResultOk;
    }
    // The host's loop fires its timers, outside every call to the plug-in.
    void tick() {
        // The loop runs over a copy because a handler may register or unregister timers from
        // inside onTimer, which would invalidate iterators into the member.
        const std::vector<Linux::ITimerHandler*> now = timers;
        for (Linux::ITimerHandler* t : now)
            t->onTimer();
    }
    // One of the host's calls to the plug-in (not nested), under the host's lock.
    template <typename Call> auto call(Call&& c) {
        // The lock comes first, so callingThread names the one thread that holds it. A nested call
        // would lock it twice on one thread.
        const std::lock_guard<std::mutex> held(hostLock);
        callingThread.store(std::this_thread::get_id());
        // The result is kept in a variable so that the thread id can be reset before returning.
        // The callable therefore has to return a value, if only a dummy 0.
        auto result = c();
        // A default id equals that of no running thread, so between calls no restart counts as
        // re-entrant.
        callingThread.store(std::thread::id{});
        return result;
    }
    std::vector<Linux::ITimerHandler*> timers;
    // A test clears it before setComponentHandler to play a host without a run loop.
    bool offerRunLoop = true;
    std::atomic<int> reentrantRestarts{0};

private:
    std::mutex hostLock;
    // Atomic because restartComponent reads it from other threads before it has taken any lock.
    std::atomic<std::thread::id> callingThread{};
};

// One instance made through the factory, initialized with a host of that name, set up and active.
class Instance {
public:
    // loaded: the factory of a library the test loaded, instead of the one linked in.
    explicit Instance(std::u16string hostName = u"Korvane Test Host", double rate = 48000.0,
                      int32 block = 512, IPluginFactory* loaded = nullptr)
        : app(std::move(hostName)) {
        IPluginFactory* factory = loaded != nullptr ? loaded : GetPluginFactory();
        void* obj = nullptr;
        factory->createInstance(AM_VST3_Factory::kClassId, IComponent::iid.bytes, &obj);
        // The reference is given back as soon as the instance exists. This holds for a loaded
        // factory too, so the caller hands over one reference with it.
        factory->release();
        component = static_cast<IComponent*>(obj);
        // The three pointers are interfaces of one object, each with a reference of its own, which
        // the destructor releases one by one.
        component->queryInterface(IAudioProcessor::iid.bytes, reinterpret_cast<void**>(&processor));
        component->queryInterface(IEditController::iid.bytes, reinterpret_cast<void**>(&controller));
        // The result is stored and not checked here, so a test can examine a refusal itself; the
        // set-up goes on in either case.
        initResult = component->initialize(&app);
        ProcessSetup setup{kRealtime, kSample32, block, rate};
        // VST3 wants the processing set-up while the component is inactive, so this comes before
        // setActive.
        processor->setupProcessing(setup);
        component->setActive(1);
        left.assign(static_cast<std::size_t>(block), 0.0f);
        right.assign(static_cast<std::size_t>(block), 0.0f);
    }
    ~Instance() {
        // The steps of the constructor are undone in reverse: inactive first, then terminated, and
        // only then released. The host application is a member, so it is still alive during
        // terminate.
        component->setActive(0);
        component->terminate();
        controller->release();
        processor->release();
        component->release();
    }
    // A copy would release the same three references a second time.
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // An unchecked downcast: it relies on the factory having made an AM_VST3_Processor for
    // kClassId.
    AM_VST3_Processor& object() { return *static_cast<AM_VST3_Processor*>(component); }

    // One block of frames into left/right with the lists below.
    tresult run(int32 frames, ProcessContext* context = nullptr, int32 outputChannels = 2) {
        // The buffers only grow and are not zeroed between blocks, so samples the plug-in leaves
        // unwritten keep their earlier content.
        if (left.size() < static_cast<std::size_t>(frames)) {
            left.resize(static_cast<std::size_t>(frames));
            right.resize(static_cast<std::size_t>(frames));
        }
        // The pointers are taken anew for each block because the resize above may have moved the
        // samples.
        channels[0] = left.data();
        channels[1] = right.data();
        AudioBusBuffers out{};
        // There are two channel pointers, so outputChannels may be at most 2; a smaller number
        // shows the plug-in a narrower bus.
        out.numChannels = outputChannels;
        out.channelBuffers32 = channels;
        ProcessData data{};
        data.processMode = kRealtime;
        data.symbolicSampleSize = kSample32;
        data.numSamples = frames;
        data.numInputs = 0;
        data.numOutputs = 1;
        data.outputs = &out;
        data.inputParameterChanges = &in;
        data.outputParameterChanges = &outChanges;
        data.inputEvents = &events;
        data.processContext = context;
        const tresult r = processor->process(data);
        // Parameter changes and events are dropped after the block whatever process answered, so
        // they are delivered once. outChanges is kept: its points add up over several runs until
        // the test clears it.
        in.clear();
        events.events.clear();
        return r;
    }

    HostApp app;
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    tresult initResult = kResultFalse;
    ParamChanges in, outChanges;
    Events events;
    std::vector<float> left, right;
    float* channels[2] = {};
};

inline std::string utf8Of(const TChar* text) {
    std::string s;
    // Stops at the terminator or after 128 units, so a full String128 without a terminator is not
    // overrun. A unit outside ASCII becomes one '?', a surrogate pair two.
    for (int i = 0; i < 128 && text[i] != 0; ++i)
        s += static_cast<char>(text[i] < 128 ? text[i] : '?');
    return s;
}

inline std::u16string utf16Of(const std::string& text) {
    // Each byte becomes one unit without any decoding, so the text has to be plain ASCII.
    return std::u16string(text.begin(), text.end());
}

} // namespace vtest
