// The generic EQ view: up to eight bands drawn as stylised shapes (no filter response) on a design
// of 221 x 117 units scaled to the bounds, with draggable handles, an output-gain triangle and a
// second, read-only curve of the meter ports. The band layout follows an integer "EQ Mode"
// parameter whose value names are matched, at the first paint, against six known layouts.
//
// Files: AM_View_GenericEQ_View.cpp (ports, values, modes, properties), AM_View_GenericEQ_ViewPaint.cpp
// (drawing), AM_View_GenericEQ_ViewInput.cpp (mouse and menus).
// The copy table is shared by every generic view; editor thread only.
#pragma once

#include "editors/AM_EQBandShapes.h"
#include "gui/AM_FontControl.h"
#include "gui/AM_Menu.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class AM_View_GenericEQ_View : public AM_FontControl {
public:
    static constexpr const char* kTypeName = "GenericEQ_View";
    static constexpr int kMaxBands = 8;
    static constexpr int kPortCount = 51;
    static constexpr int kOutputGainPort = 24;
    static constexpr int kMeterFirstPort = 25;
    static constexpr int kModePort = 50;
    static constexpr int kCopyCount = 25;
    static constexpr int kColourCount = 32;
    static constexpr float kDesignWidth = 221.0f, kDesignHeight = 117.0f;
    static constexpr int kNameLength = 31;
    enum BandType : int32_t {
        kPeak = 0,
        kBandPass = 1,
        kLowShelf = 2,
        kLowPass = 3,
        kHighShelf = 4,
        kHighPass = 5
    };
    // Colour slots.
    enum : int {
        kBackground = 0,
        kBorder,
        kValue,
        kMeter,
        kHandle1,
        kHandleOutline = kHandle1 + 8,
        kHandleText,
        kFill1,
        kOutline1 = kFill1 + 8,
        kNeutralLine = kOutline1 + 8,
        kGainHandle
    };

    struct FilterConfiguration {
        int32_t id = 0;
        std::vector<int32_t> bandTypes;
        int bandCount = 0;
    };

    explicit AM_View_GenericEQ_View(AM_IViewMan* viewMan,
                                    const AM_Rect& rect = {0.0f, 0.0f, kDesignWidth, kDesignHeight});
    ~AM_View_GenericEQ_View() override;
    const char* getTypeName() const override { return kTypeName; }

    // ---- control operations ----
    const void* getParameterValuePointer(int n) override;
    void setPortValue(int32_t n, const void* value) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float, float, uint32_t, float) override {}
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;
    void paint(AM_Context& context) override;
    void growBy(float left, float top, float right, float bottom, bool withSelection) override;
    void scaleBy(float sx, float sy, bool withSiblings, bool withSelection) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    // ---- own operations ----
    virtual void addPeakBand(AM_Point* row, int n, float centre, float gain, float q);
    virtual void addLowShelfBand(AM_Point* row, int n, float centre, float gain, float q);
    virtual void addHighShelfBand(AM_Point* row, int n, float centre, float gain, float q);
    virtual void addLowPassBand(AM_Point* row, int n, float centre, float gain, float q);
    virtual void addHighPassBand(AM_Point* row, int n, float centre, float gain, float q);
    virtual void addBandPassBand(AM_Point* row, int n, float centre, float gain, float q);
    virtual void addBandShape(AM_Point* row, int n, float centre, float gain, float q, int32_t type);
    virtual void setEQMode(int32_t mode);
    void addFilterConfigurationForName(int32_t id, const char* text);
    // The context menu of a right click on empty space.
    AM_Menu::Menu buildContextMenu();

    // ---- state, for the screenshots and the tests ----
    float getXScale() const { return xS; }
    float getYScale() const { return yS; }
    int getBandCount() const { return bandCount; }
    int32_t getBandType(int k) const { return bandType[static_cast<std::size_t>(k)]; }
    int32_t getCurrentMode() const { return currentMode; }
    bool areConfigurationsLoaded() const { return configurationsLoaded; }
    const std::vector<FilterConfiguration>& getConfigurations() const { return configurations; }
    const std::vector<std::string>& getModeNames() const { return modeNames; }
    int getSampleCount() const { return static_cast<int>(curvePoints.size()); }
    const std::vector<AM_Point>& getCurvePoints() const { return curvePoints; }
    float getFrequency(int k) const { return frequency[static_cast<std::size_t>(k)]; }
    float getGain(int k) const { return gain[static_cast<std::size_t>(k)]; }
    float getQ(int k) const { return q[static_cast<std::size_t>(k)]; }
    float getOutputGain() const { return outputGain; }
    int getSelectedHandle() const { return selectedHandle; }
    void setSelectedHandle(int k) { selectedHandle = k; }
    void setBandOutlineCompleteEQ(bool on) { bandOutlineCompleteEQ = on; }
    // The outline opacity of a band that is not selected: alpha x BandOutlineAlpha over the
    // colour's luminance, alpha x BandOutlineAlpha without luminance, within 0..1.
    float outlineOpacity(const float rgba[4]) const;
    static const std::array<float, kCopyCount>& getCopyTable() { return copyTable; }

private:
    void updateScale();
    void loadConfigurations();
    void setDefaultLayout();
    AM_EQBandShapes shapes(int n) const;
    void storeAndSend(int port, float value);
    float* localField(int port);
    float handleCentreX(int k) const;
    float centreLineY() const { return bounds.y + (bounds.height - 1.0f) / 2.0f; }
    float curveBaseline(float centre) const;
    int hitBand(float x, float y) const;
    bool hitGainHandle(float x, float y) const;
    void dragStep(float x, float y);
    void drawBand(AM_Context& context, int k, float baseline);
    void drawHandle(AM_Context& context, int k);
    void drawOutputGainHandle(AM_Context& context);
    void ensureBuffers(int n);
    void readModeNames(const ParameterInfo& info, std::vector<std::string>& out);

    std::vector<AM_ViewPortDescriptor> portTable;
    std::array<float, kMaxBands> frequency{}, gain{}, q{};
    std::array<int32_t, kMaxBands> bandType{};
    float outputGain = 0.0f;
    std::array<float, kMaxBands> meterFrequency{}, meterGain{}, meterQ{};
    int bandCount = 6;
    float meterOutputGain = 0.0f;
    int selectedHandle = -1;
    int rightButtonDrag = 0;
    float leftMargin = 10.0f;
    std::array<AM_Rect, kMaxBands> handleRect{};
    int32_t currentMode = -1;
    float xS = 1.0f, yS = 1.0f;
    bool configurationsLoaded = false;
    std::vector<FilterConfiguration> configurations;
    std::vector<std::string> modeNames; // every value name of the mode parameter, cut to 31 characters
    int32_t modeMinimum = 0;
    // Inspector properties.
    float meterLineWidth = 1.0f;
    float neutralLineWidth = 0.1f;
    float handleSize = 10.0f;
    float bandOutlineWidth = 0.1f;
    float handleInactiveAlpha = 0.5f;
    float bandOutlineAlpha = 0.5f;
    float handleHighlightAlpha = 0.1f;
    bool bandOutlineCompleteEQ = false;
    int samplesPerWidth = 101;
    float grabOffsetX = 0.0f, grabOffsetY = 0.0f;
    float lastPointerY = 0.0f;
    std::vector<AM_Point> curvePoints, bandPoints;

    static std::array<float, kCopyCount> copyTable;
};
