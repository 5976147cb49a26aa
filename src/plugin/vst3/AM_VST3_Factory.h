// The VST3 module: its class factory (one per library, a reference per GetPluginFactory call) and
// the exported entry points a Linux host calls (ModuleEntry, ModuleExit, GetPluginFactory) beside
// the Windows names (InitDll, ExitDll).
#pragma once

#include "sdk/vst3/vst3_types.h"

#include <atomic>

class AM_VST3_Factory : public Steinberg::IPluginFactory3 {
public:
    // The one class: 69 5B 9D D3 AF D6 FA 42 12 34 56 78 and the plug-in id "TpQ4".
    static constexpr char kClassId[16] = {'\x69', '\x5B', '\x9D', '\xD3', '\xAF', '\xD6', '\xFA', '\x42',
                                          '\x12', '\x34', '\x56', '\x78', 'T',    'p',    'Q',    '4'};

    static AM_VST3_Factory& instance();

    Steinberg::tresult queryInterface(const Steinberg::TUID queriedIid, void** obj) override;
    Steinberg::uint32 addRef() override;
    Steinberg::uint32 release() override;
    Steinberg::tresult getFactoryInfo(Steinberg::PFactoryInfo* info) override;
    Steinberg::int32 countClasses() override { return 1; }
    Steinberg::tresult getClassInfo(Steinberg::int32 index, Steinberg::PClassInfo* info) override;
    Steinberg::tresult createInstance(Steinberg::FIDString cid, Steinberg::FIDString queriedIid,
                                      void** obj) override;
    Steinberg::tresult getClassInfo2(Steinberg::int32 index, Steinberg::PClassInfo2* info) override;
    Steinberg::tresult getClassInfoUnicode(Steinberg::int32 index, Steinberg::PClassInfoW* info) override;
    Steinberg::tresult setHostContext(Steinberg::FUnknown* context) override;

    Steinberg::int32 referenceCount() const { return refCount.load(); }

private:
    AM_VST3_Factory() = default;
    std::atomic<Steinberg::int32> refCount{0};
    Steinberg::FUnknown* hostContext = nullptr; // not referenced: the host outlives its factory
};

extern "C" {
__attribute__((visibility("default"))) Steinberg::IPluginFactory* GetPluginFactory();
__attribute__((visibility("default"))) bool ModuleEntry(void* sharedLibraryHandle);
__attribute__((visibility("default"))) bool ModuleExit();
__attribute__((visibility("default"))) bool InitDll();
__attribute__((visibility("default"))) bool ExitDll();
}
