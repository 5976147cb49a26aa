// The VST2 host (see Vst2Host.h).
#include "Vst2Host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <thread>

namespace khost {

namespace {

// The host whose plug-in is being made: the entry calls back before its record exists.
thread_local Vst2Host* constructing = nullptr;

// This is both the size announced through effSetBlockSize and the length of each audio buffer, so
// no block may be longer.
constexpr std::uint32_t kMaxBlock = 4096;
// Events beyond this number wait for the next block.
constexpr std::size_t kMaxEventsPerBlock = 512;

// VstEvents with room for a block's pointers.
struct EventBlock {
    // The plug-in reads this record through a plain pointer as VstEvents, so the fields must keep
    // that order.
    VstInt32 numEvents = 0;
    VstIntPtr reserved = 0;
    VstEvent* events[kMaxEventsPerBlock] = {};
};

} // namespace

Vst2Host::Vst2Host(std::string productString) : product_(std::move(productString)) {}

Vst2Host::~Vst2Host() {
    unload();
}

VstIntPtr Vst2Host::callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                             float opt) {
    // Once create has set user, the effect leads back to its host. Until then the plug-in calls
    // with a null or half-made effect, and the thread's constructing pointer stands in.
    Vst2Host* self =
        effect != nullptr && effect->user != nullptr ? static_cast<Vst2Host*>(effect->user) : constructing;
    if (self == nullptr) return opcode == audioMasterVersion ? kVstVersion : 0;
    return self->answer(opcode, index, value, ptr, opt);
}

VstIntPtr Vst2Host::answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    // The hook sees every request first. When it returns true its result is the answer and nothing
    // below runs, so the counters do not move either.
    if (VstIntPtr result = 0; hook_ && hook_(opcode, index, value, ptr, opt, result)) return result;
    switch (opcode) {
    case audioMasterVersion:
        return version_;
    case audioMasterGetProductString:
        if (ptr == nullptr || product_.empty()) return 0;
        // snprintf cuts a long name to the size limit and still ends it with a zero.
        std::snprintf(static_cast<char*>(ptr), kVstMaxProductStrLen, "%s", product_.c_str());
        return 1;
    case audioMasterGetVendorString:
        if (ptr != nullptr) std::snprintf(static_cast<char*>(ptr), kVstMaxVendorStrLen, "%s", "tavr tests");
        return 1;
    case audioMasterGetCurrentProcessLevel:
        return processLevel_;
    case audioMasterGetTime:
        timeRequests_.fetch_add(1);
        lastTimeRequest_.store(static_cast<VstInt32>(value));
        // The plug-in gets a pointer to time_ itself, not a copy. audioLoop refills it before each
        // processReplacing call.
        return giveTime_ ? reinterpret_cast<VstIntPtr>(&time_) : 0;
    case audioMasterWantMidi:
        wantMidi_.fetch_add(1);
        return 1;
    case audioMasterIOChanged:
        ioChanges_.fetch_add(1);
        return 1;
    case audioMasterUpdateDisplay:
        updateDisplays_.fetch_add(1);
        return 1;
    case audioMasterCanDo:
        return ptr != nullptr && std::strcmp(static_cast<const char*>(ptr), "receiveVstTimeInfo") == 0 ? 1
                                                                                                       : 0;
    default:
        return 0;
    }
}

bool Vst2Host::load(const std::string& path, std::string& error) {
    // RTLD_NOW makes unresolved symbols fail here rather than in the middle of a later call.
    // RTLD_LOCAL keeps the plug-in's symbols from serving libraries loaded afterwards.
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
        error = std::string("dlopen failed: ") + dlerror();
        return false;
    }
    // VSTPluginMain is preferred; "main" is the older name of the same entry. If neither exists,
    // library_ stays open until unload.
    entry_ = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library_, "VSTPluginMain"));
    if (entry_ == nullptr)
        entry_ = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library_, "main"));
    if (entry_ == nullptr) {
        error = "the file exports no VSTPluginMain or main";
        return false;
    }
    return true;
}

bool Vst2Host::create(std::string& error) {
    if (entry_ == nullptr) {
        error = "nothing loaded";
        return false;
    }
    // Set just around the entry call, so callbacks made from inside it on this thread reach this
    // host.
    constructing = this;
    effect_ = entry_(&Vst2Host::callback);
    constructing = nullptr;
    if (effect_ == nullptr || effect_->magic != kEffectMagic) {
        // Clearing the pointer makes dispatch and the other methods treat the host as having no
        // plug-in.
        effect_ = nullptr;
        error = "the entry made no effect";
        return false;
    }
    // Must come before effOpen, during which the plug-in may already call back and constructing is
    // null again.
    effect_->user = this;
    dispatch(effOpen);
    return true;
}

VstIntPtr Vst2Host::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    // Without an effect the answer is 0, which saveState and loadState take as failure.
    return effect_ != nullptr ? effect_->dispatcher(effect_, opcode, index, value, ptr, opt) : 0;
}

void Vst2Host::destroy() {
    if (effect_ == nullptr) return;
    dispatch(effClose);
    // effClose makes the plug-in free its own record, so the pointer is dropped here and not
    // deleted.
    effect_ = nullptr;
}

void Vst2Host::unload() {
    // The plug-in must be closed while its code is still mapped, hence before dlclose.
    destroy();
    if (library_ != nullptr) dlclose(library_);
    library_ = nullptr;
    entry_ = nullptr;
}

bool Vst2Host::saveState(std::string& bytes, bool program) {
    void* data = nullptr;
    // Index 1 asks for the current program, 0 for the whole bank. The plug-in owns the memory it
    // points data at, so the bytes are copied out at once.
    const VstIntPtr size = dispatch(effGetChunk, program ? 1 : 0, 0, &data);
    if (size <= 0 || data == nullptr) return false;
    bytes.assign(static_cast<const char*>(data), static_cast<std::size_t>(size));
    return true;
}

bool Vst2Host::loadState(const std::string& bytes, bool program) {
    // The opcode takes a non-const pointer, so the plug-in is given a copy and the caller's bytes
    // cannot change.
    std::string copy = bytes;
    return dispatch(effSetChunk, program ? 1 : 0, static_cast<VstIntPtr>(copy.size()), copy.data()) == 1;
}

VstInt32 Vst2Host::findParam(const std::string& nameOrIndex) {
    if (effect_ == nullptr) return -1;
    char* end = nullptr;
    const long n = std::strtol(nameOrIndex.c_str(), &end, 10);
    // A text that is wholly a number is an index and is not tried as a name: with 10 parameters
    // "3" gives 3 and "12" gives -1.
    if (!nameOrIndex.empty() && end != nullptr && *end == 0)
        return n >= 0 && n < effect_->numParams ? static_cast<VstInt32>(n) : -1;
    for (VstInt32 i = 0; i < effect_->numParams; ++i) {
        // Plug-ins often write more than the few characters the format allows for a parameter
        // name, so the buffer is larger.
        char name[64] = {};
        dispatch(effGetParamName, i, 0, name);
        if (nameOrIndex == name) return i;
    }
    return -1;
}

void Vst2Host::setParam(VstInt32 index, float normalized) {
    if (effect_ != nullptr) effect_->setParameter(effect_, index, normalized);
}

float Vst2Host::getParam(VstInt32 index) {
    return effect_ != nullptr ? effect_->getParameter(effect_, index) : 0.0f;
}

bool Vst2Host::render(const RenderPlan& plan, std::vector<float>& left, std::vector<float>& right,
                      std::string& error) {
    if (effect_ == nullptr) {
        error = "no plug-in";
        return false;
    }
    // audioLoop fills outputs[0] and outputs[1] without a test of its own and relies on this one.
    if (effect_->numOutputs < 2) {
        error = "the plug-in has fewer than two outputs";
        return false;
    }
    // Rate and block size are set while the plug-in is still switched off, since it may allocate
    // for them when effMainsChanged turns it on. Stopping below goes in the reverse order.
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(plan.sampleRate));
    dispatch(effSetBlockSize, 0, kMaxBlock);
    dispatch(effMainsChanged, 0, 1);
    dispatch(effStartProcess);
    left.assign(plan.frames, 0.0f);
    right.assign(plan.frames, 0.0f);
    const VstInt32 level = processLevel_;
    processLevel_ = kVstProcessLevelRealtime;
    // The caller blocks in join until the render ends. Starting and joining the thread order the
    // memory accesses, so the plain members and the two result vectors need no lock here.
    std::thread audio([&] { audioLoop(plan, left, right); });
    audio.join();
    processLevel_ = level;
    dispatch(effStopProcess);
    dispatch(effMainsChanged, 0, 0);
    return true;
}

void Vst2Host::audioLoop(const RenderPlan& plan, std::vector<float>& left, std::vector<float>& right) {
    std::vector<NoteEvent> events = plan.events;
    // The stable sort keeps list order at equal times. With "0:60:1:1, 1:60:1:1" the first note's
    // off stays ahead of the second note's on at 1 s; swapped, the off would cut the new note.
    std::stable_sort(events.begin(), events.end(),
                     [](const NoteEvent& a, const NoteEvent& b) { return a.seconds < b.seconds; });
    // Seeded from the plan, so the same plan gives the same sequence of random block sizes.
    std::mt19937 random(plan.seed);
    std::vector<float> outL(kMaxBlock), outR(kMaxBlock);
    std::vector<float*> outputs(static_cast<std::size_t>(effect_->numOutputs), nullptr);
    std::vector<std::vector<float>> spare(static_cast<std::size_t>(effect_->numOutputs),
                                          std::vector<float>(kMaxBlock));
    // The plug-in writes to every output it declares, so each needs a real buffer. Those after the
    // first two are rendered into spare and dropped.
    for (std::size_t c = 0; c < outputs.size(); ++c)
        outputs[c] = spare[c].data();
    outputs[0] = outL.data();
    outputs[1] = outR.data();
    std::vector<std::vector<float>> inputBuffers(static_cast<std::size_t>(std::max(effect_->numInputs, 0)),
                                                 std::vector<float>(kMaxBlock, 0.0f));
    std::vector<float*> inputs;
    for (auto& b : inputBuffers)
        inputs.push_back(b.data());
    // Sized once and not resized, because block keeps pointers to its elements.
    std::vector<VstMidiEvent> midi(kMaxEventsPerBlock);
    auto block = std::make_unique<EventBlock>();
    std::size_t nextEvent = 0;
    std::uint64_t position = 0;
    bool wasPlaying = false;
    while (position < plan.frames) {
        std::uint32_t n = plan.blockFrames != 0 ? plan.blockFrames : 1 + random() % kMaxBlock;
        // Cuts the block to the buffer size and to the frames left. For 48000 frames in blocks of
        // 512, 93 full blocks reach 47616 and the last has 384.
        n = static_cast<std::uint32_t>(std::min<std::uint64_t>({n, kMaxBlock, plan.frames - position}));
        block->numEvents = 0;
        while (nextEvent < events.size() && static_cast<std::size_t>(block->numEvents) < kMaxEventsPerBlock) {
            const NoteEvent& ev = events[nextEvent];
            const std::uint64_t frame =
                static_cast<std::uint64_t>(std::llround(std::max(0.0, ev.seconds) * plan.sampleRate));
            // An event on the first frame of the next block belongs to that block. As the list is
            // sorted, the later ones can wait too.
            if (frame >= position + n) break;
            ++nextEvent;
            VstMidiEvent& m = midi[static_cast<std::size_t>(block->numEvents)];
            m = VstMidiEvent{};
            m.type = kVstMidiType;
            m.byteSize = sizeof(VstMidiEvent);
            // At 48000 Hz an event at 0.5 s is frame 24000, offset 448 in the block starting at
            // 23552. One held back by a full block lies before position and goes out at offset 0.
            m.deltaFrames = frame > position ? static_cast<VstInt32>(frame - position) : 0;
            const int channel = ev.channel & 0x0F;
            if (ev.kind == NoteEvent::kMidi) {
                std::memcpy(m.midiData, ev.midi, 3);
            } else {
                const bool on = ev.kind == NoteEvent::kNoteOn;
                m.midiData[0] = static_cast<char>((on ? 0x90 : 0x80) | channel);
                m.midiData[1] = static_cast<char>(ev.key & 0x7F);
                const long velocity = std::lround(std::clamp(ev.velocity, 0.0, 1.0) * 127.0);
                // A note-on with velocity 0 means note-off in MIDI, so a note-on sends at least 1.
                // Velocity 0.8 gives 101.6, rounded to 102.
                m.midiData[2] = static_cast<char>(on ? std::max(1L, velocity) : velocity);
            }
            block->events[block->numEvents++] = reinterpret_cast<VstEvent*>(&m);
        }
        // Goes out before processReplacing, as the offsets count from the start of the block about
        // to be rendered.
        if (block->numEvents > 0) dispatch(effProcessEvents, 0, 0, block.get());
        // Starting from a cleared record leaves flags at 0 when there is no tempo map, so the
        // plug-in sees a stopped transport and no valid tempo.
        time_ = VstTimeInfo{};
        time_.sampleRate = plan.sampleRate;
        time_.samplePos = static_cast<double>(position);
        time_.tempo = 120.0;
        time_.timeSigNumerator = 4;
        time_.timeSigDenominator = 4;
        if (!plan.tempoMap.empty()) {
            // The map is read once, at the block's first frame, so a tempo change inside a block
            // shows from the next block on.
            const TempoPoint t = tempoAt(plan.tempoMap, static_cast<double>(position) / plan.sampleRate);
            time_.ppqPos = t.beats;
            // Bars are four beats long, matching the 4/4 above: beat 9.5 lies in the bar that
            // starts at 8.
            time_.barStartPos = std::floor(t.beats / 4.0) * 4.0;
            time_.tempo = t.bpm;
            time_.flags =
                kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
            // Only the first block reports the change from stopped to playing.
            if (!wasPlaying) time_.flags |= kVstTransportChanged;
            wasPlaying = true;
        }
        effect_->processReplacing(effect_, inputs.empty() ? nullptr : inputs.data(), outputs.data(),
                                  static_cast<VstInt32>(n));
        // The outputs hold kMaxBlock samples, but only the first n belong to this block; n was cut
        // to the frames left, so the copy ends within left.
        std::copy(outL.begin(), outL.begin() + n, left.begin() + static_cast<std::ptrdiff_t>(position));
        std::copy(outR.begin(), outR.begin() + n, right.begin() + static_cast<std::ptrdiff_t>(position));
        position += n;
    }
}

} // namespace khost
