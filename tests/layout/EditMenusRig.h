// Value fields over the control rig: a real engine with two modules, a knob-like owner that records
// what the fields send it, fields with a label child, a painting label for pictures, and a context
// that records the texts drawn.
#pragma once

#include "graphics/AM_Context.h"
#include "gui/ViewControlRig.h"
#include "layout/AM_View_EditMenus.h"

#include <string>
#include <vector>

namespace keditmenus {

inline void buildFieldModules(ktest::TestEngine& e) {
    e.addModule(new ktest::TestModule(
        &e, "Flt: Filter",
        {ktest::floatParam("Cut", "Cutoff", 0, 100, 50), ktest::floatParam("Res", "Resonance", 0, 100, 30),
         ParameterInfo("Txt", "Filter Name", AM_ParamKind::kComplexText, 0, 20, 0, "")}));
    e.addModule(new ktest::TestModule(&e, "Env: Envelope", {ktest::floatParam("Att", "Attack", 0, 10, 1)}));
}

// The rig's knob, with three named layers and a log of the messages fields send it.
class FieldOwner : public kvc::TestControl {
public:
    using kvc::TestControl::TestControl;
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override {
        if (kind == AM_View_EditMenus::kMsgFieldApplied) applied.push_back(data);
        kvc::TestControl::receiveMessage(sender, kind, index, data);
    }
    const char* getLayerName(int layer) const override {
        static const char* const kNames[] = {"One", "Two", nullptr};
        return layer >= 0 && layer < 3 ? kNames[layer] : nullptr;
    }
    int getCurrentLayer() const override { return layerNow; }
    void selectLayer(int layer) override { layerNow = layer; }
    void readCustomProperty(const char* propertyName) override { changed.push_back(propertyName); }
    std::vector<void*> applied;
    std::vector<std::string> changed;
    int layerNow = 0;
};

// A "Label" that draws its text, for pictures of the panes.
class PaintedLabel : public kvc::TestLabel {
public:
    explicit PaintedLabel(AM_IViewMan* manager) : kvc::TestLabel(manager) { setFactory(&create); }
    static AM_GuiObject* create(AM_IViewMan* manager) { return new PaintedLabel(manager); }
    void paint(AM_Context& context) override {
        context.setColourHex(0xE0E0E0FFu);
        context.setFontSize(9.0f);
        context.drawText(text.c_str(), bounds, 0, true);
    }
};

struct DrawnText {
    std::string text;
    int alignment;
};

class TextRecorder : public AM_Context {
public:
    void drawText(const char* text, const AM_Rect&, int alignment, bool) override {
        texts.push_back({text, alignment});
    }
    std::vector<DrawnText> texts;
};

struct FieldRig {
    FieldRig() {
        for (const char* colourName :
             {"trans red", "trans green", "trans blue", "trans black", "trans white", "green", "orange"})
            rig.viewMan.addNamedColour(colourName, 0x808080ffu);
        owner = new FieldOwner(&rig.viewMan, {10, 10, 40, 40});
        owner->setName("knob");
        top->addChild(owner, AM_ViewControl::kAllLayers, true);
        owner->setScriptPersistent(false);
    }
    // A visible field at (x, y) with a label child, outside layout editing.
    AM_View_EditMenus* addField(float x, float y, float width = 64.0f) {
        auto* field = new AM_View_EditMenus(&rig.viewMan, {x, y, width, 12});
        top->addChild(field, AM_ViewControl::kAllLayers, true);
        auto* label = new PaintedLabel(&rig.viewMan);
        label->setBounds({x - 60, y, 58, 12});
        field->addChild(label, AM_ViewControl::kAllLayers, false);
        field->setScriptPersistent(false);
        field->setVisible(true, AM_ViewControl::kAllLayers, false);
        return field;
    }
    std::vector<DrawnText> drawn(AM_View_EditMenus* field) {
        TextRecorder recorder;
        field->paint(recorder);
        return recorder.texts;
    }

    kvc::ControlRig rig{buildFieldModules};
    kvc::TestControl* top = rig.makeRoot();
    FieldOwner* owner = nullptr;
};

} // namespace keditmenus
