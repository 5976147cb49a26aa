// The input jack of a patch cable, bound to one source-selector parameter: its value names the
// output jack ("Wire@" + value name) the cable comes from; value 0 means no cable.
#pragma once

#include "graphics/AM_Point.h"
#include "gui/AM_ViewControl.h"

#include <chrono>
#include <string>
#include <vector>

class AM_View_WireOut;

class AM_View_WireIn : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "Wire In";
    static constexpr int kPortSource = 0, kPortSequence = 1, kPortColourMap = 2;
    static constexpr int kColourRing = 0, kColourInner = 1, kColourOuter = 2, kColourWire = 3;

    explicit AM_View_WireIn(AM_IViewMan* manager, const AM_Rect& rect = {0, 0, 24, 24});
    ~AM_View_WireIn() override;
    static AM_GuiObject* create(AM_IViewMan* manager);

    const char* getTypeName() const override { return kTypeName; }
    void connectParameterPort(int port, const ParameterInfo* info) override;
    void setPortValue(int32_t n, const void* value) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    // Picks up the input end of the cable (or, with modifier 1, clones a cable from its output jack).
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void paint(AM_Context& context) override;
    void paintInZLayer(AM_Context& context) override;

    void updateCablePath(bool recompute);
    void invalidateCable();
    void setWireColour(AM_Colour* colour) { setColour(colour, kColourWire); }

    int getSourceValue() const { return sourceValue; }
    AM_View_WireOut* getSourceJack() const { return sourceJack; }
    int getColourIndex() const { return colourIndex; }
    const std::vector<std::string>& getSourceNames() const { return valueNames; }
    // The jack's key over its selector's short name and module name (h = 0 without a selector).
    uint32_t keyHash() const;

private:
    AM_View_WireOut* findSourceJack(int value) const;
    void connectTo(int value);
    void writeSource(int value, bool withUndo);

    std::vector<std::string> valueNames;
    int selectorMin = 0, selectorMax = 0, selectorDefault = 0;
    int sourceValue = 0;
    int colourIndex = 0;
    bool sourceUnresolved = false;
    AM_View_WireOut* sourceJack = nullptr;
    AM_Point cableStart, cableEnd;
    bool dragFromSource = false;
    bool cloning = false;
    std::chrono::steady_clock::time_point pressTime;
    AM_Point points[256];
    int pointCount = 0;
};
