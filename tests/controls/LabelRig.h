// Labels over a real engine and view interface: the control rig's manager, a module with a short
// (20) and a long (100) text parameter, the real "PCore" meta parameters, a font folder holding
// DejaVu Sans as the fallback font, and real offscreen contexts to draw on.
#pragma once

#include "graphics/AM_AGG_Context.h"
#include "gui/ViewControlRig.h"
#include "layout/AM_View_Label.h"
#include "support/TempDir.h"

#include <filesystem>
#include <string>

namespace klabel {

// Text parameters need storage of their own size.
class TextModule : public ktest::TestModule {
public:
    using ktest::TestModule::TestModule;
    void* getParameterPointer(std::int32_t i) override {
        if (i == 0) return shortText;
        if (i == 1) return longText;
        return ktest::TestModule::getParameterPointer(i);
    }
    char shortText[64] = {};
    char longText[128] = {};
};

inline void buildTextModules(ktest::TestEngine& e) {
    e.addModule(
        new TextModule(&e, "Txt: Texts",
                       {ParameterInfo("Short", "Short Text", AM_ParamKind::kComplexText, 0, 20, 0, ""),
                        ParameterInfo("Long", "Long Text", AM_ParamKind::kComplexText, 0, 100, 0, "")}));
}

// DejaVu Sans as the contexts' fallback font for the length of a scope.
class FallbackFont {
public:
    FallbackFont() {
#ifdef KORVANE_DEJAVU_SANS
        std::filesystem::copy_file(KORVANE_DEJAVU_SANS, dir / "Vera.ttf");
#endif
        AM_AGG_Context::setFontFolder(dir.path());
    }
    ~FallbackFont() {
        AM_AGG_Context::setFontFolder({});
    }
    FallbackFont(const FallbackFont&) = delete;
    FallbackFont& operator=(const FallbackFont&) = delete;
    static bool available() {
#ifdef KORVANE_DEJAVU_SANS
        return true;
#else
        return false;
#endif
    }

private:
    ktest::TempDir dir;
};

struct LabelRig {
    FallbackFont font; // before the rig: the first label scans the folder
    kvc::ControlRig rig{buildTextModules};
    kvc::TestControl* root = rig.makeRoot();

    AM_View_Label* label(AM_ViewControl* parent, const AM_Rect& rect) {
        auto* l = new AM_View_Label(&rig.viewMan, rect);
        parent->addChild(l, AM_ViewControl::kAllLayers, false);
        if (!parent->hasEditFlag()) l->setScriptPersistent(false);
        return l;
    }
    void setText(const char* module, const char* parameter, const char* value) {
        rig.vi.view_setParameter(static_cast<std::int32_t>(rig.param(module, parameter)->ParamID), value);
    }
    std::string textOf(const char* module, const char* parameter) {
        return static_cast<const char*>(
            rig.vi.getParameterValue(static_cast<std::int32_t>(rig.param(module, parameter)->ParamID)));
    }
};

} // namespace klabel
