// The value display, state button, header, text input and sticker tests: the label rig's
// manager and fallback font over a module with float, meter and text parameters, and pixel
// helpers for real offscreen contexts.
#pragma once

#include "LabelRig.h"
#include "graphics/AM_AGG_Context.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ktext {

class ValueModule : public ktest::TestModule {
public:
    using ktest::TestModule::TestModule;
    void* getParameterPointer(std::int32_t i) override {
        if (i == 3) return note;
        if (i == 4) return shortNote;
        if (i == 7) return picture;
        return ktest::TestModule::getParameterPointer(i);
    }
    char note[256] = {};
    char shortNote[32] = {};
    char picture[128] = {};
};

inline void buildValueModules(ktest::TestEngine& e) {
    klabel::buildTextModules(e);
    e.addModule(new ValueModule(&e, "Val: Values",
                                {ParameterInfo("Time", "Time", AM_ParamKind::kFloat, 0, 10, 0.5f, ""),
                                 ParameterInfo("Flat", "Flat", AM_ParamKind::kFloat, 2, 2, 2, ""),
                                 ParameterInfo("Level", "Level", AM_ParamKind::kMeter, 0, 1, 0, ""),
                                 ParameterInfo("Note", "Note", AM_ParamKind::kComplexText, 0, 200, 0, ""),
                                 ParameterInfo("Tag", "Tag", AM_ParamKind::kComplexText, 0, 16, 0, ""),
                                 ParameterInfo("PosX", "PosX", AM_ParamKind::kFloat, -1, 1000, -1, ""),
                                 ParameterInfo("PosY", "PosY", AM_ParamKind::kFloat, -1, 1000, -1, ""),
                                 ParameterInfo("Pic", "Pic", AM_ParamKind::kComplexText, 0, 96, 0, "")}));
}

// The pixel at layout (x, y) of an offscreen context as 0xAARRGGBB (premultiplied).
inline std::uint32_t pixel(const AM_Context& c, int x, int y) {
    return c.getPixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(c.getRowLength()) +
                         static_cast<std::size_t>(x)];
}
// An opaque colour 0xRRGGBBFF as the context stores it.
constexpr std::uint32_t opaque(std::uint32_t rgba) {
    return 0xFF000000u | (rgba >> 8);
}

// The PROPERTY lines a control writes, without their leading line break.
inline std::vector<std::string> propertyLines(AM_ViewControl& control) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&text, &size);
    control.writeProperties(stream);
    std::fclose(stream);
    std::string all(text, size);
    std::free(text);
    std::vector<std::string> lines;
    for (std::size_t at = all.find("\nPROPERTY"); at != std::string::npos;
         at = all.find("\nPROPERTY", at + 1))
        lines.push_back(all.substr(at + 1, all.find('\n', at + 1) - at - 1));
    return lines;
}

// The quoted value after key= in a script line.
inline std::string attribute(const std::string& line, const std::string& key) {
    const std::size_t from = line.find(" " + key + "='") + key.size() + 3;
    return line.substr(from, line.find('\'', from) - from);
}

struct Rig {
    klabel::FallbackFont font;
    kvc::ControlRig rig{buildValueModules};
    kvc::TestControl* root = rig.makeRoot();

    template <typename T> T* place(T* control, const AM_Rect& rect, AM_ViewControl* parent = nullptr) {
        control->setBounds(rect);
        (parent ? parent : root)->addChild(control, AM_ViewControl::kAllLayers, false);
        control->setScriptPersistent(false);
        return control;
    }
    std::int32_t id(const char* module, const char* parameter) {
        return static_cast<std::int32_t>(rig.param(module, parameter)->ParamID);
    }
    void setFloat(const char* module, const char* parameter, float v) {
        rig.engine.setParameterValue(id(module, parameter), v, false);
    }
};

} // namespace ktext
