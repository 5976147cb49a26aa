// The VST3 state a host hands back (a 32-bit length, then the "#pgm=" line and the preset text)
// into one live instance through the factory and IComponent::setState: any bytes load or are
// refused, never crash, never allocate what an untrusted length asks for. The instance is made
// once and reset to its first state after each input it took.
#include "plugin/vst3/AM_VST3_Factory.h"
#include "sdk/vst3/vst3_vst.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

class FuzzStream : public IBStream {
public:
    const std::uint8_t* data = nullptr;
    std::size_t size = 0, at = 0;
    tresult queryInterface(const TUID queriedIid, void** obj) override {
        *obj = FUnknown::iid.equals(queriedIid) || IBStream::iid.equals(queriedIid) ? this : nullptr;
        return *obj != nullptr ? kResultOk : kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    tresult read(void* buffer, int32 n, int32* got) override {
        std::size_t take = n > 0 ? static_cast<std::size_t>(n) : 0;
        if (take > size - at) take = size - at;
        std::memcpy(buffer, data + at, take);
        at += take;
        if (got != nullptr) *got = static_cast<int32>(take);
        return kResultOk;
    }
    tresult write(void*, int32, int32*) override { return kResultFalse; }
    tresult seek(int64, int32, int64*) override { return kResultFalse; }
    tresult tell(int64* pos) override {
        *pos = static_cast<int64>(at);
        return kResultOk;
    }
};

class SavedState : public IBStream {
public:
    std::vector<std::uint8_t> bytes;
    tresult queryInterface(const TUID queriedIid, void** obj) override {
        *obj = FUnknown::iid.equals(queriedIid) || IBStream::iid.equals(queriedIid) ? this : nullptr;
        return *obj != nullptr ? kResultOk : kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    tresult read(void*, int32, int32*) override { return kResultFalse; }
    tresult write(void* buffer, int32 n, int32* done) override {
        const auto* b = static_cast<const std::uint8_t*>(buffer);
        if (n > 0) bytes.insert(bytes.end(), b, b + n);
        if (done != nullptr) *done = n > 0 ? n : 0;
        return kResultOk;
    }
    tresult seek(int64, int32, int64*) override { return kResultFalse; }
    tresult tell(int64* pos) override {
        *pos = static_cast<int64>(bytes.size());
        return kResultOk;
    }
};

// One instance for the whole run, and the state it was created with.
struct Instance {
    IComponent* component = nullptr;
    SavedState initial;
};

Instance& instance() {
    static Instance* one = [] {
        auto* i = new Instance;
        IPluginFactory* factory = GetPluginFactory();
        void* obj = nullptr;
        factory->createInstance(AM_VST3_Factory::kClassId, IComponent::iid.bytes, &obj);
        i->component = static_cast<IComponent*>(obj);
        i->component->initialize(nullptr);
        if (i->component->getState(&i->initial) != kResultOk) std::abort();
        return i;
    }();
    return *one;
}

tresult load(IComponent* component, const std::uint8_t* data, std::size_t size) {
    FuzzStream stream;
    stream.data = data;
    stream.size = size;
    return component->setState(&stream);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Instance& i = instance();
    // Back to the state of creation after a load: every input meets the same instance, and what
    // one input loaded (and keeps allocated) does not stay to slow the next or count as its leak.
    // A refused state leaves the sound as it was, so it needs no second load.
    if (load(i.component, data, size) == kResultOk)
        load(i.component, i.initial.bytes.data(), i.initial.bytes.size());
    return 0;
}
