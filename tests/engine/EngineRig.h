// A small engine for engine-root tests: the framework's engage with test modules as the product's
// modules, a recorded host callback, and the idle timer ticked by hand.
#pragma once

#include "engineroot/AM_AudioMan.h"
#include "params/ModuleFakes.h"
#include "sdk/win32/Timers.h"

#include <functional>
#include <string>
#include <vector>

namespace ktest {

// A test module whose integer parameters may carry value names.
class NamedModule : public TestModule {
public:
    using TestModule::TestModule;
    // Hands out a pointer into names, which stays good until the next setNames. Parameters other
    // than namedIndex go to the base class.
    std::int32_t getParameterValueNames(std::int32_t i, const AM_NameSlot*& out) override {
        if (i != namedIndex) return TestModule::getParameterValueNames(i, out);
        out = reinterpret_cast<const AM_NameSlot*>(names.data());
        return static_cast<std::int32_t>(names.size() / kNameSlotSize);
    }
    void setNames(std::int32_t index, const std::vector<std::string>& texts) {
        namedIndex = index;
        // The slots lie end to end in one zeroed buffer, and the count is worked out from its
        // size: three texts take 96 bytes, which read back as 3.
        names.assign(texts.size() * kNameSlotSize, '\0');
        auto* slots = reinterpret_cast<AM_NameSlot*>(names.data());
        for (std::size_t k = 0; k < texts.size(); ++k)
            AM_fillNameSlot(slots[k], texts[k].c_str());
    }
    void receiveCommand(const char* subject, const char* body) override {
        commands.push_back(std::string(subject) + "|" + body);
    }
    std::int32_t namedIndex = -1;
    std::vector<char> names; // 32-byte slots
    std::vector<std::string> commands;
};

// Tests shape the engine through the build and adjust hooks. Set them before the engine is
// engaged; an empty hook is skipped.
class TestEngine : public AM_AudioMan {
public:
    explicit TestEngine(const char* product = "EngineTest") : AM_AudioMan(nullptr, 2) {
        description.product = product;
        description.component = "EngineTestComponent";
    }
    using AM_AudioMan::adjustParameters;
    // The base modules are created first, so build can rely on them.
    void createModules() override {
        AM_AudioMan::createModules();
        if (build) build(*this);
    }
    // Unlike createModules, this doesn't call the base version, so a test engine gets just the
    // changes its hook makes.
    void adjustParameters() override {
        if (adjust) adjust(*this);
    }
    // A static function because the host callback is a plain pointer; the engine comes back
    // through user, which listen sets to this. Nothing is recorded before listen is called.
    static void record(std::int32_t kind, std::int32_t value, void* user, std::int32_t) {
        static_cast<TestEngine*>(user)->callbacks.push_back({kind, value});
    }
    void listen() { setHostCallback(&TestEngine::record, this); }
    // Ticks of the idle timer (50 ms each) through the timer service.
    static void ticks(int n) { win32::advanceTimers(static_cast<std::uint32_t>(50 * n)); }

    std::function<void(TestEngine&)> build, adjust;
    std::vector<std::pair<std::int32_t, std::int32_t>> callbacks;
    using AM_AudioMan::audioPreferences;
    using AM_AudioMan::description;
};

inline ParameterInfo floatParam(const char* s, const char* l, float lo, float hi, float def,
                                std::uint32_t flags = 0) {
    ParameterInfo p(s, l, AM_ParamKind::kFloat, lo, hi, def, "");
    p.flags = flags;
    return p;
}
inline ParameterInfo intParam(const char* s, const char* l, float lo, float hi, float def,
                              std::uint32_t flags = 0) {
    ParameterInfo p(s, l, AM_ParamKind::kInteger, lo, hi, def, "");
    p.flags = flags;
    return p;
}

} // namespace ktest
