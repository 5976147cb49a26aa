// The keyboard tests: the editor rig over a module with the voice circuit's note parameters
// (key, velocity, the engine's note meters and held-note map) plus a scale set and a mode
// switch, and keyboards that record every note they send.
#pragma once

#include "FilterRig.h"
#include "SliderRig.h"
#include "controls/AM_View_Keyboard.h"
#include "controls/AM_View_KeyboardV2.h"

#include <memory>
#include <utility>
#include <vector>

namespace kkeys {

inline void buildKeyboardModule(ktest::TestEngine& e) {
    e.addModule(new keditor::BlockModule(
        &e, "Kbd: Keys",
        {ktest::intParam("IKey", "InternalKey", 0, 127, 0), ktest::intParam("IVel", "InternalVel", 0, 127, 0),
         ParameterInfo("KMet", "KeyMeter", AM_ParamKind::kMeter, 0, 127, 0, ""),
         ParameterInfo("VMet", "VelMeter", AM_ParamKind::kMeter, 0, 127, 0, ""),
         ParameterInfo("KeyP", "KeyPressed", AM_ParamKind::kComplexFloatBlock, 0, 16, 0, ""),
         ktest::intParam("QBits", "QuantizeBits", 0, 4095, 0),
         ktest::intParam("PMode", "ParameterMode", 0, 1, 0)}));
}

struct Rig : keditor::EditorRig {
    Rig() : keditor::EditorRig(buildKeyboardModule) {}
    const ParameterInfo* p(const char* name) { return param("Kbd", name); }
    float value(const char* name) { return engine.getParameterValue(id("Kbd", name), false); }
    void set(const char* name, float v) {
        const std::int32_t i = id("Kbd", name);
        engine.setParameterValue(i, v, false);
        vi.extern_setParameter(i, vi.getParameterValue(i), false);
    }
    // The engine reports these notes as held.
    void hold(std::initializer_list<int> notes) {
        std::uint8_t bits[16] = {};
        for (int n : notes)
            bits[n / 8] |= static_cast<std::uint8_t>(1u << (n % 8));
        arrive("Kbd", "KeyP", bits);
    }
};

using Note = std::pair<int, int>;

// Key art drawn in plain colours; declared before the rig so that it outlives the controls.
struct Art {
    kfilter::SolidGraphic* add(AM_IViewMan* manager, const char* name, std::uint32_t rgba, float w, float h) {
        graphics.push_back(std::make_unique<kfilter::SolidGraphic>(manager, name, rgba, w, h));
        return graphics.back().get();
    }
    std::vector<std::unique_ptr<kfilter::SolidGraphic>> graphics;
};

// A keyboard that keeps every (note, velocity) pair it sends through its key and velocity ports.
template <typename Keyboard> class Recording : public Keyboard {
public:
    using Keyboard::Keyboard;
    void sendPortValue(int n, const void* value) override {
        float v = 0.0f;
        std::memcpy(&v, value, sizeof v);
        if (n == AM_View_Keyboard::kInternalKey) key = static_cast<int>(v);
        if (n == AM_View_Keyboard::kInternalVel) sent.emplace_back(key, static_cast<int>(v));
        Keyboard::sendPortValue(n, value);
    }
    void bindNotes(Rig& r) {
        this->connectParameterPort(AM_View_Keyboard::kInternalKey, r.p("IKey"));
        this->connectParameterPort(AM_View_Keyboard::kInternalVel, r.p("IVel"));
        this->connectParameterPort(AM_View_Keyboard::kKeyPressed, r.p("KeyP"));
    }
    std::vector<Note> sent;
    int key = -1;
};

} // namespace kkeys
