// The VST3 state a host hands back (a 32-bit length, then the "#pgm=" line and the preset text)
// into one live instance through the factory and IComponent::setState: any bytes load or are
// refused, never crash, never allocate what an untrusted length asks for.
#include "plugin/vst3/AM_VST3_Factory.h"
#include "sdk/vst3/vst3_vst.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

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

IComponent* instance() {
    static IComponent* component = [] {
        IPluginFactory* factory = GetPluginFactory();
        void* obj = nullptr;
        factory->createInstance(AM_VST3_Factory::kClassId, IComponent::iid.bytes, &obj);
        auto* c = static_cast<IComponent*>(obj);
        c->initialize(nullptr);
        return c;
    }();
    return component;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    IComponent* component = instance();
    FuzzStream stream;
    stream.data = data;
    stream.size = size;
    component->setState(&stream);
    return 0;
}
