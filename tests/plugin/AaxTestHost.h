// A small in-process AAX host for the plug-in's tests: recording description interfaces, a
// controller, MIDI nodes and a transport, and an instance made the way a host makes one (the
// library's entry points describe the effect, its Create callback makes the data model, the
// algorithm runs on a thread of its own with the contexts the host fills).
#pragma once

#include "plugin/aax/AM_AAX_Algorithm.h"
#include "plugin/aax/AM_AAX_Descriptions.h"
#include "plugin/aax/AM_AAX_Parameters.h"
#include "sdk/aax/AAX_CEffectGUI.h"
#include "sdk/aax/AAX_Exports.h"
#include "sdk/aax/AAX_Midi.h"
#include "support/AllocationCounter.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace atest {

// Properties are kept in the order they were added, duplicates included, so a test can look at
// exactly what the plug-in set as well as query single values.
class PropertyMap : public AAX_IPropertyMap {
public:
    AAX_Result AddProperty(AAX_EProperty p, AAX_CPropertyValue v) override {
        values.emplace_back(p, v);
        return AAX_SUCCESS;
    }
    bool has(AAX_EProperty p) const { return find(p) != nullptr; }
    // A missing property reads as -12345, so comparing the result with an expected value simply
    // fails instead of dereferencing null. Use has() where absence itself is the question.
    AAX_CPropertyValue at(AAX_EProperty p) const { return find(p) != nullptr ? *find(p) : -12345; }
    // Linear search in which the first entry wins: after adding a property as 1 and again as 2,
    // this finds 1. The pointer goes into values, so a later AddProperty may leave it dangling.
    const AAX_CPropertyValue* find(AAX_EProperty p) const {
        for (const auto& [k, v] : values)
            if (k == p) return &v;
        return nullptr;
    }
    std::vector<std::pair<AAX_EProperty, AAX_CPropertyValue>> values;
};

// What one component holds when it is added to the effect.
struct ComponentRecord {
    std::map<AAX_CFieldIndex, std::string> fields; // field -> what it is
    std::vector<AAX_CTypeID> meters;
    std::uint32_t packetSize = 0;
    AAX_EDataInPortType portType = AAX_eDataInPortType_Unbuffered;
    std::map<AAX_CFieldIndex, std::pair<std::string, std::uint32_t>> midiNodes; // name, mask
    std::map<AAX_CFieldIndex, AAX_EMIDINodeType> midiTypes;
    std::int32_t privateDataSize = 0;
    AAX_CProcessProc proc = nullptr;
    // Borrowed from the ComponentDescriptor that made the map, and still null if no process
    // procedure was added. Copies of the record share the same map.
    const PropertyMap* properties = nullptr;
};

// Builds one component at a time in current. The Add calls fill it, EffectDescriptor::AddComponent
// copies it out, and Clear starts the next one, so one descriptor can describe several components
// in turn.
class ComponentDescriptor : public AAX_IComponentDescriptor {
public:
    AAX_Result Clear() override {
        // Only the record is reset. The maps stay, because records already copied into an effect
        // still point at them.
        current = ComponentRecord();
        return AAX_SUCCESS;
    }
    AAX_Result AddAudioIn(AAX_CFieldIndex f) override { return field(f, "audio in"); }
    AAX_Result AddAudioOut(AAX_CFieldIndex f) override { return field(f, "audio out"); }
    AAX_Result AddAudioBufferLength(AAX_CFieldIndex f) override { return field(f, "buffer length"); }
    AAX_Result AddSideChainIn(AAX_CFieldIndex f) override { return field(f, "side chain"); }
    AAX_Result AddMeters(AAX_CFieldIndex f, const AAX_CTypeID* ids, std::uint32_t n) override {
        current.meters.assign(ids, ids + n);
        return field(f, "meters");
    }
    AAX_Result AddDataInPort(AAX_CFieldIndex f, std::uint32_t size, AAX_EDataInPortType type) override {
        // There is one packet size and one port type per component, so with several data-in ports
        // the last one added is what remains here, while fields still lists them all.
        current.packetSize = size;
        current.portType = type;
        return field(f, "data in");
    }
    AAX_Result AddMIDINode(AAX_CFieldIndex f, AAX_EMIDINodeType type, const char* name,
                           std::uint32_t mask) override {
        current.midiNodes[f] = {name, mask};
        current.midiTypes[f] = type;
        return field(f, "midi");
    }
    AAX_Result AddPrivateData(AAX_CFieldIndex f, std::int32_t size, std::uint32_t) override {
        current.privateDataSize = size;
        return field(f, "private data");
    }
    AAX_IPropertyMap* NewPropertyMap() override {
        // Each map sits behind its own unique_ptr, so the raw pointer given out stays valid when
        // the vector grows.
        maps.push_back(std::make_unique<PropertyMap>());
        return maps.back().get();
    }
    AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* props, AAX_CInstanceInitProc,
                                     AAX_CBackgroundProc) override {
        current.proc = proc;
        // The downcast holds only for maps that came from this harness's NewPropertyMap. The
        // instance-init and background procedures are not kept, so the harness does not call them.
        current.properties = static_cast<PropertyMap*>(props);
        return AAX_SUCCESS;
    }
    ComponentRecord current;
    std::vector<std::unique_ptr<PropertyMap>> maps;

private:
    AAX_Result field(AAX_CFieldIndex f, const char* what) {
        // Keyed by field index: adding a second thing under the same index replaces the first
        // description.
        current.fields[f] = what;
        return AAX_SUCCESS;
    }
};

struct MeterRecord {
    AAX_CTypeID id;
    std::string name;
    // Points into the maps of the EffectDescriptor that recorded the meter, and must not outlive
    // it.
    const PropertyMap* properties;
};

// Records one effect's description and owns every component descriptor and property map it gives
// out. The raw pointers in its component and meter records therefore stay good as long as it
// lives.
class EffectDescriptor : public AAX_IEffectDescriptor {
public:
    AAX_IComponentDescriptor* NewComponentDescriptor() override {
        componentDescriptors.push_back(std::make_unique<ComponentDescriptor>());
        return componentDescriptors.back().get();
    }
    AAX_Result AddComponent(AAX_IComponentDescriptor* c) override {
        components.push_back(static_cast<ComponentDescriptor*>(c)->current);
        // Takes a copy of the record as it stands now, so anything the plug-in does to the
        // descriptor afterwards does not show. The order of these calls sets the indices
        // Instance::run uses to pick a component.
        return AAX_SUCCESS;
    }
    AAX_Result AddName(const char* n) override {
        names.emplace_back(n);
        return AAX_SUCCESS;
    }
    AAX_Result AddCategory(std::uint32_t c) override {
        categories.push_back(c);
        return AAX_SUCCESS;
    }
    AAX_Result AddProcPtr(void* proc, AAX_EProcPtrID id) override {
        procs[id] = proc;
        return AAX_SUCCESS;
    }
    AAX_IPropertyMap* NewPropertyMap() override {
        maps.push_back(std::make_unique<PropertyMap>());
        return maps.back().get();
    }
    AAX_Result AddMeterDescription(AAX_CTypeID id, const char* name, AAX_IPropertyMap* props) override {
        meters.push_back({id, name, static_cast<PropertyMap*>(props)});
        return AAX_SUCCESS;
    }
    using GuiCreateProc = AAX_CEffectGUI* (*)();
    GuiCreateProc createGui() const {
        auto it = procs.find(AAX_eProcPtrID_Create_EffectGUI);
        // The procedure was stored as void*, so the cast is right only if the plug-in registered a
        // function of this signature under this id. An effect without a GUI procedure gives null.
        return it != procs.end() ? reinterpret_cast<GuiCreateProc>(it->second) : nullptr;
    }
    AAX_CEffectParametersCreateProc create() const {
        auto it = procs.find(AAX_eProcPtrID_Create_EffectParameters);
        return it != procs.end() ? reinterpret_cast<AAX_CEffectParametersCreateProc>(it->second) : nullptr;
    }

    std::vector<std::unique_ptr<ComponentDescriptor>> componentDescriptors;
    std::vector<ComponentRecord> components;
    std::vector<std::string> names;
    std::vector<std::uint32_t> categories;
    std::map<AAX_EProcPtrID, void*> procs;
    std::vector<std::unique_ptr<PropertyMap>> maps;
    std::vector<MeterRecord> meters;
};

class Collection : public AAX_ICollection {
public:
    AAX_IEffectDescriptor* NewDescriptor() override {
        descriptors.push_back(std::make_unique<EffectDescriptor>());
        return descriptors.back().get();
    }
    AAX_Result AddEffect(const char* id, AAX_IEffectDescriptor* e) override {
        // Unlike AddComponent this keeps a pointer, not a copy, so what is added to the effect
        // after registration still shows. The descriptor itself is owned by descriptors.
        effects.emplace_back(id, static_cast<EffectDescriptor*>(e));
        return AAX_SUCCESS;
    }
    AAX_Result SetManufacturerName(const char* n) override {
        manufacturer = n;
        return AAX_SUCCESS;
    }
    AAX_Result AddPackageName(const char* n) override {
        packageNames.emplace_back(n);
        return AAX_SUCCESS;
    }
    AAX_Result SetPackageVersion(std::uint32_t v) override {
        packageVersion = v;
        return AAX_SUCCESS;
    }
    std::vector<std::unique_ptr<EffectDescriptor>> descriptors;
    std::vector<std::pair<std::string, EffectDescriptor*>> effects;
    std::string manufacturer;
    std::vector<std::string> packageNames;
    std::uint32_t packageVersion = 0;
};

class Controller : public AAX_IController {
public:
    AAX_Result GetSampleRate(AAX_CSampleRate* rate) const override {
        // With a rate of zero or less the call still succeeds but leaves *rate untouched, so the
        // caller goes on with whatever it had put there.
        if (sampleRate > 0.0f) *rate = sampleRate;
        return AAX_SUCCESS;
    }
    AAX_Result PostPacket(AAX_CFieldIndex field, const void* payload, std::uint32_t size) override {
        // Makes the next failPosts posts fail: with 2, the first two return an error and the third
        // goes through. A failed post is neither recorded nor copied to the bypass port.
        if (failPosts > 0) {
            --failPosts;
            return AAX_ERROR_NULL_OBJECT;
        }
        // The payload is copied, so the record stays valid whatever the caller does with its
        // buffer afterwards.
        std::vector<unsigned char> bytes(static_cast<const unsigned char*>(payload),
                                         static_cast<const unsigned char*>(payload) + size);
        posts.emplace_back(field, bytes);
        // The host hands the packet to the algorithm's data-in port.
        if (field == AM_AAX_Field::kBypass && size == sizeof(std::int32_t))
            std::memcpy(bypassPort, payload, size);
        return AAX_SUCCESS;
    }
    AAX_Result SetSignalLatency(std::int32_t samples) override {
        latencies.push_back(samples);
        return AAX_SUCCESS;
    }
    float sampleRate = 48000.0f;
    int failPosts = 0;
    std::vector<std::pair<AAX_CFieldIndex, std::vector<unsigned char>>> posts;
    std::vector<std::int32_t> latencies;
    // Must point at storage before a bypass packet is posted. Instance sets it to its bypassPacket
    // ahead of Initialize.
    std::int32_t* bypassPort = nullptr;
};

// A transport that stands still: nothing here advances the position, so a test sets the fields
// itself between blocks.
class Transport : public AAX_ITransport {
public:
    AAX_Result GetCurrentTempo(double* v) const override { return give(v, tempo, hasTempo); }
    AAX_Result IsTransportPlaying(bool* v) const override { return give(v, playing, true); }
    AAX_Result GetCurrentTickPosition(std::int64_t* v) const override { return give(v, ticks, true); }
    AAX_Result GetTicksPerQuarter(std::uint32_t* v) const override { return give(v, ticksPerQuarter, true); }
    AAX_Result GetCurrentNativeSampleLocation(std::int64_t* v) const override {
        return give(v, location, true);
    }
    // The last argument is ignored; the answer is the stored position whichever location is asked
    // about.
    AAX_Result GetBarBeatPosition(std::int32_t* bars, std::int32_t* beats, std::int64_t* display,
                                  std::int64_t) const override {
        *bars = bar;
        *beats = beat;
        *display = beatTicks;
        return AAX_SUCCESS;
    }
    AAX_Result GetCurrentMeter(std::int32_t* n, std::int32_t* d) const override {
        *n = numerator;
        *d = denominator;
        return AAX_SUCCESS;
    }
    AAX_Result GetCurrentLoopPosition(bool* l, std::int64_t* s, std::int64_t* e) const override {
        *l = looping;
        *s = loopStart;
        *e = loopEnd;
        return AAX_SUCCESS;
    }
    double tempo = 120.0;
    bool hasTempo = true, playing = false, looping = false;
    std::int64_t ticks = 0, location = 0, beatTicks = 0, loopStart = 0, loopEnd = 0;
    std::uint32_t ticksPerQuarter = 960;
    std::int32_t bar = 1, beat = 1, numerator = 4, denominator = 4;

private:
    template <typename T> static AAX_Result give(T* out, T value, bool has) {
        // On failure the output is left as it was. Only the tempo can fail, through hasTempo.
        if (!has) return AAX_ERROR_NULL_OBJECT;
        *out = value;
        return AAX_SUCCESS;
    }
};

class MidiNode : public AAX_IMIDINode {
public:
    AAX_CMidiStream* GetNodeBuffer() override { return &stream; }
    AAX_Result PostMIDIPacket(AAX_CMidiPacket* p) override {
        // A packet that finds no reserved room is dropped, yet the call reports success. Instance
        // reserves room for at least 256 on midiOut only, so a test expecting more per block must
        // reserve more.
        if (posted.size() < posted.capacity())
            posted.push_back(*p); // room reserved: no allocation on the audio thread
        return AAX_SUCCESS;
    }
    AAX_ITransport* GetTransport() override { return transport; }
    AAX_CMidiStream stream;
    std::vector<AAX_CMidiPacket> packets; // what the host delivers this block
    std::vector<AAX_CMidiPacket> posted;
    AAX_ITransport* transport = nullptr;
    // Points the stream at packets without copying, so packets must not change until the algorithm
    // has run. An empty list gives a null buffer and size 0.
    void deliver() {
        stream.mBuffer = packets.empty() ? nullptr : packets.data();
        stream.mBufferSize = static_cast<std::uint32_t>(packets.size());
    }
};

inline AAX_CMidiPacket midiPacket(unsigned char status, unsigned char d1, unsigned char d2,
                                  std::uint32_t at) {
    AAX_CMidiPacket p;
    p.mTimestamp = at;
    // The length is 3 whatever the status byte, so both data bytes count as part of the message.
    p.mLength = 3;
    p.mData[0] = status;
    p.mData[1] = d1;
    p.mData[2] = d2;
    return p;
}

// The library described once through its entry point, as a host scans it.
// The host's view container: the parent window the test made, the sizes the GUI asked for, the
// modifiers the host reports and the parameter clicks it was handed.
class ViewContainer : public AAX_IViewContainer {
public:
    explicit ViewContainer(void* parentWindow) : parent(parentWindow) {}
    void* GetPtr() override { return parent; }
    AAX_Result SetViewSize(const AAX_Point& size) override {
        // The request is only recorded; the parent window is not resized.
        sizes.push_back(size);
        return AAX_SUCCESS;
    }
    AAX_Result GetModifiers(std::uint32_t* m) override {
        if (!modifiersWork) return AAX_ERROR_NULL_OBJECT;
        *m = modifiers;
        return AAX_SUCCESS;
    }
    // A host handles only the clicks it wants (automation shortcuts); the others stay the control's.
    AAX_Result HandleParameterMouseDown(AAX_CParamID id, std::uint32_t m) override {
        // Recorded before the answer is chosen, so a test sees the click even when the host
        // declines it, which is the default.
        clicks.emplace_back(id, m);
        return takeClicks ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
    }
    void* parent = nullptr;
    std::vector<AAX_Point> sizes;
    std::uint32_t modifiers = 0;
    bool modifiersWork = true, takeClicks = false;
    std::vector<std::pair<std::string, std::uint32_t>> clicks;
};

inline Collection& scannedLibrary() {
    // Built on first use and shared by all tests in the process. It is never deleted, so pointers
    // into it, such as the component's property maps, hold until exit.
    static Collection* c = [] {
        auto* collection = new Collection();
        ACFRegisterPlugin(nullptr, collection);
        return collection;
    }();
    return *c;
}

// One instance: made by the effect's Create callback, initialised with the controller, the
// algorithm's context filled as a host fills it.
class Instance {
public:
    // With initialize false a test can change the controller first, for example its sample rate or
    // failPosts, and then call init() itself.
    explicit Instance(bool initialize = true, bool stereo_ = true) : stereo(stereo_) {
        EffectDescriptor* effect = scannedLibrary().effects.at(0).second;
        // create() returns the registered procedure and the second pair of parentheses calls it.
        // The new object belongs to params.
        params.reset(static_cast<AM_AAX_Parameters*>(effect->create()()));
        controller.bypassPort = &bypassPacket;
        transportNode.transport = &transport;
        midiOut.posted.reserve(256);
        if (initialize) init();
    }
    ~Instance() {
        // Has to happen here: members are destroyed in reverse order, so controller is gone before
        // params is deleted, while in this body both still exist.
        if (params) params->Uninitialize();
    }
    AAX_Result init() { return params->Initialize(&controller); }
    // The host's ResetFieldData for the private data, which arms the algorithm.
    AAX_Result arm() {
        // Passes the very array that run() hands to the algorithm as its engine field. Until this
        // is called the array holds a null pointer.
        return params->ResetFieldData(AM_AAX_Field::kEngine, privateData, sizeof privateData);
    }

    void setInput(const std::vector<float>& l, const std::vector<float>& r) {
        inL = l;
        inR = r;
    }
    // One block on a thread of its own, the way the host's real-time thread calls the algorithm.
    // allocations: operator new calls made by the algorithm on that thread.
    void run(int frames, std::int64_t* allocations = nullptr);

    bool stereo;
    std::unique_ptr<AM_AAX_Parameters> params;
    Controller controller;
    Transport transport;
    MidiNode midiIn, midiOut, transportNode;
    // Shared by both sides: Controller::PostPacket writes it and the algorithm reads it through
    // the context, so a posted bypass takes effect at the next run.
    std::int32_t bypassPacket = 0;
    AM_AudioMan* privateData[1] = {nullptr};
    std::vector<float> inL, inR, outL, outR;
    std::int32_t frames = 0;
};

inline void Instance::run(int n, std::int64_t* allocations) {
    const std::size_t count = static_cast<std::size_t>(n);
    // Short input is padded with silence: 100 samples and n = 256 gain 156 zeros. Longer input is
    // not consumed, so the next run reads the same samples from the start again.
    if (inL.size() < count) inL.resize(count, 0.0f);
    if (inR.size() < count) inR.resize(count, 0.0f);
    // Output is sized and zeroed for each block, so samples from an earlier run cannot pass for
    // new ones. It happens before the thread starts and stays out of the allocation count.
    outL.assign(count, 0.0f);
    outR.assign(count, 0.0f);
    frames = n;
    const float* ins[2] = {inL.data(), inR.data()};
    float* outs[2] = {outL.data(), outR.data()};
    AM_AAX_AlgorithmContext c;
    c.bypass = &bypassPacket;
    c.midiIn = &midiIn;
    c.midiOut = &midiOut;
    c.midiTransport = &transportNode;
    c.engine = privateData;
    c.audioIn = ins;
    c.audioOut = outs;
    c.bufferLength = &frames;
    midiIn.deliver();
    // clear() keeps the capacity reserved by the constructor, which PostMIDIPacket relies on to
    // avoid allocating.
    midiOut.posted.clear();
    midiOut.stream = AAX_CMidiStream();
    // Component 0 serves mono and component 1 stereo, which relies on the order in which the
    // plug-in adds them. Two input and two output buffers are supplied in either case.
    const ComponentRecord& component = scannedLibrary().effects.at(0).second->components.at(stereo ? 1 : 0);
    void* contexts[1] = {&c};
    std::thread audio([&] {
        ktest::AllocationCounter counter;
        // The algorithm takes a begin and end pair of context pointers; contexts + 1 is one past
        // the end, so exactly one instance is processed.
        component.proc(contexts, contexts + 1);
        if (allocations != nullptr) *allocations = counter.count();
    });
    // The thread uses c, the pointer arrays and the counter result by reference, so it must finish
    // before this function returns. After the join the test can read the outputs without further
    // locking.
    audio.join();
    // Cleared only after the join, since the algorithm reads these packets in place. Each packet
    // is thus delivered for one block, and a test queues new ones before the next run.
    midiIn.packets.clear();
}

} // namespace atest
