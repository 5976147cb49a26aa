// The meter ("Meter"): a level as a bar, a graphic strip or a handle; one lamp of a running light
// that lights while the value lies in its window; up to eight level lines of a multi-meter record;
// and a two-row surround VU grid. It polls its parameters on every tick and redraws only when what
// it shows changes; unchanged records are read only every fifth tick.
//
// Threads: editor thread only.
#pragma once

#include "gui/AM_ViewControl.h"

#include <cstdint>
#include <cstdio>

// The value of a "MultiMeter" parameter: one level byte per channel (255 = channel off), then the
// full scale. A "SurroundVU" value starts with the same 8 bytes, each two 4-bit levels.
struct AM_MultiMeterRecord {
    uint8_t levels[8];
    int32_t divisor;
};

class AM_View_Meter : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "Meter";
    static constexpr int32_t kRecordReadDelay = 4;

    explicit AM_View_Meter(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 103.0f, 16.0f});
    const char* getTypeName() const override { return kTypeName; }

    void connectParameterPort(int port, const ParameterInfo* info) override;
    const void* getParameterValuePointer(int n) override;
    void setPortValue(int32_t n, const void* value) override;
    void timer() override;
    bool needsTimerWhileHidden() const override { return false; }
    // A level record is read on a countdown of ticks, so its meter is walked every tick.
    bool timerFollowsEngine() const override { return !ports[1].parameter && !ports[2].parameter; }
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;
    void paint(AM_Context& context) override;
    void copySettingsTo(AM_View_Meter& other) const;
    void afterClone() override;
    void writeControlLine(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;

    float getValue() const { return value; }
    using AM_ViewControl::getValue;
    int32_t getDivisor() const { return divisor; }
    bool isVertical() const { return vertical; }
    void setVertical(bool on) { vertical = on; }
    void setRunningLight(float step, float range, bool dim) {
        runningLight = true, runningStep = step, runningRange = range, dimming = dim;
    }
    bool isRunningLight() const { return runningLight; }
    float getRunningStep() const { return runningStep; }
    float getRunningRange() const { return runningRange; }
    bool isDimming() const { return dimming; }
    bool isModuleUpdate() const { return moduleUpdate; }
    void setModuleUpdate(bool on) { moduleUpdate = on; }
    // Whether x lies in the running light's window [runningStep, runningStep + runningRange).
    bool inWindow(float x) const;

private:
    // The record of port n when the delay has run out; nullptr otherwise or when missing.
    const uint8_t* pollRecord(int n, int32_t& delay, std::size_t bytes, bool& missing);
    // False when the record is missing.
    bool pollLevels(int n, int32_t& delay, uint8_t (&stored)[8], bool withDivisor);
    void refreshModule(const ParameterInfo& meter);
    void paintRecords(AM_Context& context);

    float minimum = 0.0f, maximum = 1.0f, defaultValue = 0.0f;
    float value = 0.0f;
    uint8_t levels[8] = {};
    int32_t divisor = 0;
    int32_t pollDelay = 0;
    bool vertical = false;
    bool moduleUpdate = false;
    bool dimming = false;
    bool runningLight = false;
    float runningStep = 0.0f;
    float runningRange = 1.0f;
    uint8_t surroundLevels[8] = {};
    int32_t surroundDelay = 0;
};
