// The snapshot dial ("SnapshotDial"): a round endless dial over a ring of n snapshot steps. Its
// snapshot parameters tie it to blocks of plug-in parameters: parameter i of step k is
// snapshotParam[i] + (aliasParam[i] - snapshotParam[i]) x k. Selecting a step re-targets every
// control showing a snapshot parameter to that step; the context menu copies, pastes and
// interpolates whole steps.
//
// Threads: editor thread only.
#pragma once

#include "gui/AM_ViewControl.h"

#include <cstdint>

class AM_View_SnapshotDial : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "SnapshotDial";
    static constexpr int kMaxParams = 64;
    static constexpr float kTurn = 336.0f;
    static constexpr uint32_t kShift = 1, kRightButton = 2;

    explicit AM_View_SnapshotDial(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 129.0f, 129.0f});
    const char* getTypeName() const override { return kTypeName; }
    bool isMidiLearnable() const override { return true; }

    void connectParameterPort(int port, const ParameterInfo* info) override;
    const void* getParameterValuePointer(int n) override { return n == 0 ? &value : &meterValue; }
    void setPortValue(int32_t n, const void* value) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override { mouseDrag(x, y, modifiers); }
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    void endParameterGesture() override;
    void timer() override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;
    void paint(AM_Context& context) override;
    void writeControlLine(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;

    // The id of snapshot parameter i in step k; 0 when unused or outside the plug-in's parameters.
    int32_t stepParameter(int i, int32_t k);
    bool onRing(float x, float y) const;
    int32_t stepAt(float x, float y) const;
    void addSnapshotParameter(int32_t id);
    void removeSnapshotParameter(int32_t id);
    void setAlias(int i, int32_t id);

    int32_t getSelectedStep() const { return selectedStep; }
    float getValue() const { return value; }
    using AM_ViewControl::getValue;
    int32_t getParamCount() const { return paramCount; }
    int32_t getSnapshotParam(int i) const { return snapshotParam[i]; }
    int32_t getAliasParam(int i) const { return aliasParam[i]; }
    bool getAutoSelect() const { return autoSelect != 0; }

private:
    float steps();
    void turn(float f);
    void select(int32_t step);
    void retarget();
    void interpolate(int32_t from, int32_t to);
    bool numeric(int32_t id);

    int32_t selectedStep = 0;
    int32_t otherStep = 0;
    int32_t autoSelect = 1;
    float stepCount = 8.0f;
    float value = 0.0f;
    float meterValue = 0.0f;
    int32_t paramCount = 0;
    int32_t snapshotParam[kMaxParams];
    int32_t aliasParam[kMaxParams];
    int32_t clickedStep = 0;
    float scrapbook[kMaxParams] = {};
    bool scrapbookFilled = false;
    float lastY = 0.0f;
    bool wheelUndoOpen = false;
};
