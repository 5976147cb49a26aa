// A transparent surface over two other controls ("ControlLink"): presses, drags, releases,
// double-clicks, wheel steps and hover reach both linked controls, so one gesture moves two; the
// first can move in mirror image. Over a linked control's matrix spot only that control is
// reached. The link shows its active graphic for three ticks after a gesture and offers one
// MIDI-learn menu for both controls' parameters.
//
// Threads: editor thread only.
#pragma once

#include "gui/AM_ViewControl.h"

#include <cstdio>
#include <vector>

class AM_View_ControlLink : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "ControlLink";
    static constexpr int32_t kActiveTicks = 3;

    explicit AM_View_ControlLink(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 28.0f, 28.0f});
    const char* getTypeName() const override { return kTypeName; }

    void setPortValue(int32_t n, const void* value) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    void beginParameterGesture() override;
    void endParameterGesture() override;
    bool mouseEntered(float x, float y) override;
    void mouseExited() override;
    void timer() override;
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;
    void addMidiLearnMenu(int32_t menu) override;
    void paint(AM_Context& context) override;
    void paintMidiAssignMark(AM_Context& context) override;
    AM_ViewControl* getControlInPoint(float px, float py, bool log, AM_ViewControl* best) override;
    void writeProperties(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    bool isMidiLearnable() const override { return midiLearnable; }
    void collectLearnableParameters(std::vector<const ParameterInfo*>& list) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    // The control under the link's centre, the link itself left out.
    AM_ViewControl* findControlBelow();
    // The port-0 parameters the MIDI-learn menu offers: of linked knobs and sliders, by long name.
    std::vector<const ParameterInfo*> learnList() const;

    AM_ViewControl* getLinkedControl(int i) const { return i == 0 ? linkedControl1 : linkedControl2; }
    void setLinkedControl(int i, AM_ViewControl* control) {
        (i == 0 ? linkedControl1 : linkedControl2) = control;
    }
    bool isActive() const { return pressed || activeTicks > 0; }
    void setSwitchProportional(bool on) { switchProportionalCtrl = on; }
    void setForwardRightClick(bool on) { forwardRightClick = on; }
    void setMidiLearnable(bool on) { midiLearnable = on; }

private:
    void spotTest(float x, float y);
    template <typename F> void forEachLinked(F&& f) {
        if (linkedControl1 && !skipFirst) f(linkedControl1, true);
        if (linkedControl2 && !skipSecond) f(linkedControl2, false);
    }

    AM_ViewControl* linkedControl1 = nullptr;
    AM_ViewControl* linkedControl2 = nullptr;
    float lastX = 0.0f, lastY = 0.0f;
    bool rightPress = false;
    bool pressed = false;
    int32_t activeTicks = 0;
    int32_t linkMenu1 = -1, linkMenu2 = -1;
    bool mirrorFirst = false;
    bool probing = false;
    bool midiLearnable = true;
    bool switchProportionalCtrl = false;
    bool forwardRightClick = false;
    bool skipFirst = false, skipSecond = false;
    bool listingLearnMenu = false;
};
