// Sixteen small faders side by side ("FaderBox16"), each bound to its own parameter, with the
// fader that a step parameter names highlighted. Drawn by the slider's colour and graphic names
// and rules; dragging over the box sets the fader under the pointer. It records no undo steps.
//
// Threads: editor thread only.
#pragma once

#include "gui/AM_ViewControl.h"

#include <cstdio>

class AM_View_FaderBox : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "FaderBox16";
    static constexpr int kFaders = 16;

    explicit AM_View_FaderBox(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 161.0f, 103.0f});
    const char* getTypeName() const override { return kTypeName; }

    float pitch() const;
    AM_Rect faderRect(int i) const;
    // The fader whose band holds the point; -1 on the gaps and outside.
    int faderAt(float x, float y) const;

    void connectParameterPort(int port, const ParameterInfo* info) override;
    const void* getParameterValuePointer(int n) override;
    void setPortValue(int32_t n, const void* value) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void timer() override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;
    void paint(AM_Context& context) override;
    void writeControlLine(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;

    float getFaderValue(int i) const { return i >= 0 && i < kFaders ? value[i] : 0.0f; }
    int getHiliteStep() const { return hiliteStep; }
    bool isVertical() const { return vertical; }
    void setVertical(bool on) { vertical = on; }

private:
    int32_t faderCount = kFaders;
    float minimum[kFaders] = {};
    float maximum[kFaders] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    float defaultValue[kFaders] = {};
    float value[kFaders] = {};
    float dragValue = 0.0f;
    bool vertical = true;
    int32_t hiliteStep = -1;
};
