// The built VST3 module as a Linux host meets it: ModuleEntry, GetPluginFactory, the component as
// its own controller, a block of no samples without buffers, notes, parameter changes from a
// thread of the host's own, state save and load with bad states, terminate, ModuleExit.
#include "Vst3TestHost.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <thread>
#include <vector>

using namespace vtest;

TEST(Vst3HostStyle, Vst3ThroughGetPluginFactory) {
    std::string binary = KORVANE_VST3_BUNDLE;
    binary += "/Contents/x86_64-linux/Korvane.so";
    void* library = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using EntryFn = bool (*)(void*);
    using FactoryFn = IPluginFactory* (*)();
    auto moduleEntry = reinterpret_cast<EntryFn>(dlsym(library, "ModuleEntry"));
    auto moduleExit = reinterpret_cast<bool (*)()>(dlsym(library, "ModuleExit"));
    auto getFactory = reinterpret_cast<FactoryFn>(dlsym(library, "GetPluginFactory"));
    ASSERT_NE(getFactory, nullptr);
    if (moduleEntry != nullptr) {
        EXPECT_TRUE(moduleEntry(library));
    }
    {
        Instance p(u"korvane host-style", 48000.0, 512, getFactory());
        ASSERT_EQ(p.initResult, kResultOk);
        const ParamID id = 0;
        // Parameters delivered while stopped: a block of no samples without buffers.
        p.in.add(id, 0.2);
        ProcessData empty{};
        empty.processMode = kRealtime;
        empty.symbolicSampleSize = kSample32;
        empty.inputParameterChanges = &p.in;
        EXPECT_EQ(p.processor->process(empty), kResultOk);
        p.in.clear();
        EXPECT_NEAR(p.controller->getParamNormalized(id), 0.2, 1e-3);

        // The host's audio thread renders notes while another of its threads sets parameters.
        double sum = 0.0;
        std::thread audio([&] {
            for (int b = 0; b < 24; ++b) {
                if (b == 0) p.events.noteOn(0, 57, 0.9f);
                if (b == 16) p.events.noteOff(0, 57);
                EXPECT_EQ(p.run(512), kResultOk);
                sum += [&] {
                    double s = 0.0;
                    for (float v : p.left)
                        s += static_cast<double>(v) * v;
                    return s;
                }();
            }
        });
        std::thread controls([&] {
            for (int i = 1; i <= 50; ++i)
                p.controller->setParamNormalized(id, 0.01 * i);
        });
        audio.join();
        controls.join();
        EXPECT_GT(sum, 1e-3);
        EXPECT_NEAR(p.controller->getParamNormalized(id), 0.5, 1e-3);

        MemoryStream saved;
        ASSERT_EQ(p.component->getState(&saved), kResultOk);
        std::string noise(20000, '\0');
        std::uint32_t x = 314;
        for (char& c : noise)
            c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
        const std::string text = saved.bytes.substr(4);
        const std::string half = text.substr(0, text.size() / 2);
        auto framed = [](const std::string& t) {
            const auto n = static_cast<std::uint32_t>(t.size());
            return std::string{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8 & 0xFF),
                               static_cast<char>(n >> 16 & 0xFF), static_cast<char>(n >> 24 & 0xFF)} +
                   t;
        };
        for (const std::string& bad :
             {std::string(), framed(noise), framed("not a state, but long enough\n"), framed(half)}) {
            MemoryStream in;
            in.bytes = bad;
            EXPECT_NE(p.component->setState(&in), kResultOk) << bad.size() << " bytes";
        }
        saved.position = 0;
        EXPECT_EQ(p.component->setState(&saved), kResultOk);
    }
    if (moduleExit != nullptr) {
        EXPECT_TRUE(moduleExit());
    }
    EXPECT_EQ(dlclose(library), 0);
}
