// The VST3 host (see Vst3Host.h).
#include "Vst3Host.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace khost {

// Loads a VST3 module, builds one audio component from its factory and renders note events through
// it into two float buffers. The calls go load, create, render, then destroy or unload, because
// each stage fills the pointers the next one needs. App is the host object the component receives
// in initialize, and NoteList is the event list that audioLoop refills for each block and hands to
// process. render does the setup on the calling thread, starts one audio thread and joins it at
// once, so the buffers and the ok flag need no lock.
class Vst3Host::App final : public IHostApplication {
public:
    explicit App(std::string name_) : name(std::move(name_)) {}
    tresult queryInterface(const TUID queriedIid, void** obj) override {
        *obj = FUnknown::iid.equals(queriedIid) || IHostApplication::iid.equals(queriedIid) ? this : nullptr;
        return *obj != nullptr ? kResultOk : kNoInterface;
    }
    // The count is constant because Vst3Host owns this object and deletes it itself; a release
    // from the plug-in frees nothing.
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    tresult getName(String128 out) override {
        // ASCII names only here, so the units are the bytes.
        const std::size_t n = std::min<std::size_t>(name.size(), 127);
        // Going through unsigned char stops a byte above 127 from being sign-extended: 0xE9
        // becomes 0x00E9, not 0xFFE9. The cap of 127 leaves the last of the 128 units for the
        // terminator.
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<char16>(static_cast<unsigned char>(name[i]));
        out[n] = 0;
        return kResultOk;
    }
    // The plug-in can get no host-made objects here, so obj is nulled before the refusal.
    tresult createInstance(TUID, TUID, void** obj) override {
        *obj = nullptr;
        return kNotImplemented;
    }
    std::string name;
};

namespace {

// Lives on the stack of audioLoop for the whole render, hence the constant reference count. The
// plug-in can only read it: addEvent refuses.
struct NoteList : IEventList {
    std::vector<Event> events;
    tresult queryInterface(const TUID queriedIid, void** obj) override {
        *obj = FUnknown::iid.equals(queriedIid) || IEventList::iid.equals(queriedIid) ? this : nullptr;
        return *obj != nullptr ? kResultOk : kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    int32 getEventCount() override { return static_cast<int32>(events.size()); }
    tresult getEvent(int32 index, Event& e) override {
        // Negative indexes must be caught before the cast to an unsigned type turns them into huge
        // ones.
        if (index < 0 || index >= getEventCount()) return kInvalidArgument;
        e = events[static_cast<std::size_t>(index)];
        return kResultOk;
    }
    tresult addEvent(Event&) override { return kResultFalse; }
};

} // namespace

Vst3Host::Vst3Host(std::string hostName) : name_(std::move(hostName)), app_(new App(name_)) {}

// The component was given app_ in initialize and may call it until it is terminated, so everything
// is unloaded before app_ is deleted.
Vst3Host::~Vst3Host() {
    unload();
    delete app_;
}

bool Vst3Host::load(const std::string& path, std::string& error) {
    std::filesystem::path binary = path;
    // A bundle folder is resolved to the binary inside it: Korvane.vst3 gives
    // Korvane.vst3/Contents/x86_64-linux/Korvane.so. Any other path goes to dlopen as it is.
    if (std::filesystem::is_directory(binary))
        binary = binary / "Contents" / "x86_64-linux" / (std::filesystem::path(path).stem().string() + ".so");
    // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a render, and
    // RTLD_LOCAL keeps the module's symbols out of the lookup of other libraries.
    library_ = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
        error = std::string("dlopen failed: ") + dlerror();
        return false;
    }
    using EntryFunction = bool (*)(void*);
    using FactoryFunction = IPluginFactory* (*)();
    auto entry = reinterpret_cast<EntryFunction>(dlsym(library_, "ModuleEntry"));
    auto getFactory = reinterpret_cast<FactoryFunction>(dlsym(library_, "GetPluginFactory"));
    if (entry == nullptr || getFactory == nullptr) {
        error = "the module exports no ModuleEntry or GetPluginFactory";
        return false;
    }
    if (!entry(library_)) {
        error = "ModuleEntry failed";
        return false;
    }
    // Set only once ModuleEntry has succeeded, so unload calls ModuleExit only for a module that
    // was entered. After an earlier failure library_ stays open until unload or the destructor
    // closes it.
    entered_ = true;
    factory_ = getFactory();
    if (factory_ == nullptr) {
        error = "GetPluginFactory gave no factory";
        return false;
    }
    return true;
}

bool Vst3Host::create(std::string& error) {
    if (factory_ == nullptr) {
        error = "no factory";
        return false;
    }
    for (int32 i = 0; i < factory_->countClasses(); ++i) {
        PClassInfo info{};
        if (factory_->getClassInfo(i, &info) != kResultOk ||
            std::strcmp(info.category, "Audio Module Class") != 0)
            continue;
        void* obj = nullptr;
        // A class that cannot be made is skipped and the next one tried. The reference from a
        // successful call belongs to component_ until destroy releases it.
        if (factory_->createInstance(info.cid, IComponent::iid.bytes, &obj) != kResultOk || obj == nullptr)
            continue;
        component_ = static_cast<IComponent*>(obj);
        break;
    }
    if (component_ == nullptr) {
        error = "the factory made no audio component";
        return false;
    }
    if (component_->initialize(app_) != kResultOk) {
        error = "the component refused initialize";
        return false;
    }
    // The query hands out a reference of its own, which is why destroy releases processor_ and
    // controller_ apart from component_.
    if (component_->queryInterface(IAudioProcessor::iid.bytes, reinterpret_cast<void**>(&processor_)) !=
        kResultOk) {
        error = "the component is no audio processor";
        return false;
    }
    // No controller class: the component is its own controller.
    component_->queryInterface(IEditController::iid.bytes, reinterpret_cast<void**>(&controller_));
    // A missing controller is no failure; render and destroy test controller_ before they use it.
    return true;
}

// The extra interfaces go first, then the component is terminated and its last reference released.
// Nulling the pointers makes a second call harmless, as when unload or the destructor follows an
// explicit destroy.
void Vst3Host::destroy() {
    if (controller_ != nullptr) controller_->release();
    if (processor_ != nullptr) processor_->release();
    if (component_ != nullptr) {
        component_->terminate();
        component_->release();
    }
    controller_ = nullptr;
    processor_ = nullptr;
    component_ = nullptr;
}

// The order matters: the code behind the component and the factory lives in the library, so both
// are released before ModuleExit, and dlclose comes last.
void Vst3Host::unload() {
    destroy();
    if (factory_ != nullptr) factory_->release();
    factory_ = nullptr;
    if (library_ != nullptr) {
        if (entered_)
            if (auto exitFunction = reinterpret_cast<bool (*)()>(dlsym(library_, "ModuleExit")))
                exitFunction();
        dlclose(library_);
    }
    entered_ = false;
    library_ = nullptr;
}

bool Vst3Host::render(const RenderPlan& plan, std::vector<float>& left, std::vector<float>& right,
                      std::string& error) {
    if (processor_ == nullptr) {
        error = "no plug-in";
        return false;
    }
    // The 4096 promised here as the largest block is also the cap on n and the size of the output
    // buffers in audioLoop; change all of them together.
    ProcessSetup setup{kRealtime, kSample32, 4096, plan.sampleRate};
    if (processor_->setupProcessing(setup) != kResultOk || component_->setActive(1) != kResultOk) {
        error = "the plug-in refused its setup";
        return false;
    }
    // Sizing and zeroing both channels up front means that frames after a failed block stay
    // silent.
    left.assign(plan.frames, 0.0f);
    right.assign(plan.frames, 0.0f);
    bool ok = true;
    std::thread audio([&] { audioLoop(plan, left, right, ok); });
    // The join also makes the audio thread's writes to ok, left and right visible here.
    audio.join();
    // The main thread's next calls take what the audio thread left for them.
    if (controller_ != nullptr) controller_->getParameterCount();
    component_->setActive(0);
    if (!ok) error = "the plug-in failed to process";
    return ok;
}

void Vst3Host::audioLoop(const RenderPlan& plan, std::vector<float>& left, std::vector<float>& right,
                         bool& ok) {
    std::vector<NoteEvent> events = plan.events;
    // The stable sort keeps events with equal times in plan order, so a note-off listed before a
    // note-on of the same key at 1.0 s still comes first.
    std::stable_sort(events.begin(), events.end(),
                     [](const NoteEvent& a, const NoteEvent& b) { return a.seconds < b.seconds; });
    // The same seed gives the same run of block sizes, which makes a random-block render
    // repeatable.
    std::mt19937 random(plan.seed);
    std::vector<float> outL(4096), outR(4096);
    float* channels[2] = {outL.data(), outR.data()};
    NoteList list;
    // Each event is pushed at most once, so the list never outgrows this and push_back does not
    // allocate during the render.
    list.events.reserve(events.size() + 16);
    std::size_t nextEvent = 0;
    std::uint64_t position = 0;
    while (ok && position < plan.frames) {
        std::uint32_t n = plan.blockFrames != 0 ? plan.blockFrames : 1 + random() % 4096;
        // The last block is cut to what is left: 48000 frames in blocks of 512 make 93 full blocks
        // and one of 384.
        n = static_cast<std::uint32_t>(std::min<std::uint64_t>({n, 4096, plan.frames - position}));
        list.events.clear();
        while (nextEvent < events.size()) {
            const NoteEvent& ev = events[nextEvent];
            const std::uint64_t frame =
                static_cast<std::uint64_t>(std::llround(std::max(0.0, ev.seconds) * plan.sampleRate));
            // The events are sorted, so the first one beyond this block ends the search and waits
            // for a later block. With blocks of 512 at 48000 Hz, an event at 0.5 s is frame 24000;
            // it falls in the block starting at 23552 and gets offset 448.
            if (frame >= position + n) break;
            ++nextEvent;
            if (ev.kind == NoteEvent::kMidi) continue; // the mapping parameters carry MIDI in VST3
            Event e{};
            e.sampleOffset = frame > position ? static_cast<int32>(frame - position) : 0;
            if (ev.kind == NoteEvent::kNoteOn) {
                e.type = Event::kNoteOnEvent;
                e.noteOn.channel = ev.channel;
                e.noteOn.pitch = ev.key;
                e.noteOn.velocity = static_cast<float>(ev.velocity);
                // With -1 the event carries no note id, so the plug-in has to pair note-on and
                // note-off by channel and pitch.
                e.noteOn.noteId = -1;
            } else {
                e.type = Event::kNoteOffEvent;
                e.noteOff.channel = ev.channel;
                e.noteOff.pitch = ev.key;
                e.noteOff.velocity = static_cast<float>(ev.velocity);
                e.noteOff.noteId = -1;
            }
            list.events.push_back(e);
        }
        ProcessContext context{};
        if (!plan.tempoMap.empty()) {
            // The tempo is read once, at the first frame of the block; a change inside the block
            // reaches the plug-in with the next one.
            const TempoPoint t = tempoAt(plan.tempoMap, static_cast<double>(position) / plan.sampleRate);
            context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid |
                            ProcessContext::kTimeSigValid | ProcessContext::kProjectTimeMusicValid |
                            ProcessContext::kBarPositionValid;
            context.sampleRate = plan.sampleRate;
            context.projectTimeSamples = static_cast<TSamples>(position);
            context.projectTimeMusic = t.beats;
            // Bars are taken as four beats long, matching the 4/4 signature below: beat 9.5 lies
            // in the bar that starts at beat 8.
            context.barPositionMusic = std::floor(t.beats / 4.0) * 4.0;
            context.tempo = t.bpm;
            context.timeSigNumerator = 4;
            context.timeSigDenominator = 4;
        }
        AudioBusBuffers output{};
        output.numChannels = 2;
        output.channelBuffers32 = channels;
        ProcessData data{};
        data.processMode = kRealtime;
        data.symbolicSampleSize = kSample32;
        data.numSamples = static_cast<int32>(n);
        data.numOutputs = 1;
        data.outputs = &output;
        data.inputEvents = &list;
        // Without a tempo map the plug-in gets no transport at all, rather than a zeroed one.
        data.processContext = plan.tempoMap.empty() ? nullptr : &context;
        // Leaving before the copy keeps the output of a failed block out of left and right.
        if (processor_->process(data) != kResultOk) {
            ok = false;
            break;
        }
        std::copy(outL.begin(), outL.begin() + n, left.begin() + static_cast<std::ptrdiff_t>(position));
        std::copy(outR.begin(), outR.begin() + n, right.begin() + static_cast<std::ptrdiff_t>(position));
        position += n;
    }
}

} // namespace khost
