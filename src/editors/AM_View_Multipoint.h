// The multi-point wave editor: 16 single-cycle waves edited as curves through up to 32 points
// (point modes) or as rows of 128 painted samples (draw mode). It shows one wave at a time with the
// blend toward the next one at the fraction of "Select", edits points by dragging, shapes their
// tangents with Control/Alt drags, and serves the wave-order strip with whole-wave operations.
//
// Ports: "Curve" (the 8196-byte point set), "Wavetables" (the 8192-byte sample table), "Select",
// "Mode". Both blocks are checked on arrival (point count 4..32, non-finite numbers 0).
//
// Files: AM_View_Multipoint.cpp (ports, mouse, painting), AM_View_MultipointCommands.cpp (menus,
// commands, wave operations). Threads: editor thread only.
#pragma once

#include "editors/AM_MultipointWaves.h"
#include "gui/AM_ViewControl.h"

class AM_View_MultiOrder;
struct AM_Point;

class AM_View_Multipoint : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "MultiPoint";
    enum Port : int { kPortCurve = 0, kPortWaves = 1, kPortSelect = 2, kPortMode = 3 };
    enum ColourSlot : int {
        kBackground = 0,
        kBorder,
        kDot,
        kLine,
        kText,
        kSelectDot,
        kMorphCurve,
        kCurveFill
    };
    // Menu commands (entry (command << 16) | 5).
    enum Command : uint32_t {
        kCmdCopy = 32,
        kCmdPaste = 33,
        kCmdInsert = 35,
        kCmdRemove = 36,
        kCmdSmooth = 40,
        kCmdLinear = 41,
        kCmdPeaks = 42,
        kCmdDistribute = 45,
        kCmdClearOrLineUp = 46,
        kCmdBlur = 50,
        kCmdSharpen = 51,
        kCmdMaximize = 52
    };
    static constexpr uint32_t commandItem(uint32_t command) { return (command << 16) | 5u; }

    AM_View_Multipoint(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 200.0f, 100.0f});
    ~AM_View_Multipoint() override;
    const char* getTypeName() const override { return kTypeName; }

    // ---- wave operations ----
    virtual int getCurrentWave() const { return currentWave; }
    virtual void selectWave(int wave);
    virtual void moveWave(int from, int to);
    virtual void copyWave(int source, int destination);
    virtual void morphWaves(int a, int b);
    virtual void setOrderClient(AM_View_MultiOrder* strip);
    // The render buffer with n peaks of wave i in front; valid until the next rendering.
    virtual const float* getWavePeaks(int wave, int n);
    virtual const float* renderWave(int wave);
    virtual void dragTo(float x, float y, bool send);

    // ---- control operations ----
    void setPortValue(int32_t n, const void* value) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void paint(AM_Context& context) override;
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    // ---- inside, for the strip, the tests and the benchmark ----
    int hitTestPoint(float x, float y) const;
    bool insertPoint(float x, float y);
    bool removePoint(int k);
    void swapPoints(int i, int j, int wave);
    float evaluateSegment(int wave, int k, float x) const;
    const AM_Multipoint::PointSet& getPointSet() const { return points; }
    AM_Multipoint::PointSet& editPointSet() { return points; }
    const AM_Multipoint::WaveTable& getWaveTable() const { return table; }
    AM_Multipoint::WaveTable& editWaveTable() { return table; }
    int getMode() const { return mode; }
    float getSelectPosition() const { return selectPosition; }
    bool isPointSelected(int i) const { return i >= 0 && i < AM_Multipoint::kMaxPoints && selected[i] != 0; }
    int getSelectedCount() const { return selectedCount; }
    void setPointSelected(int i, bool on);
    bool isRubberBandActive() const { return rubberBand; }
    AM_View_MultiOrder* getOrderClient() const { return orderClient; }
    const AM_Rect& getInnerRect() const { return innerRect; }
    AM_Point screenOf(int wave, int point) const;
    void sendPoints();
    void sendWaves();
    static bool isCopyBufferFilled();
    static void clearCopyBuffer();

private:
    void buildPointMenu(float x, float y, int hit);
    void buildDrawMenu(float x, float y);
    void runCommand(uint32_t command);
    void markAllDirty();
    // The payload whole-wave operations change: samples in draw mode, else the point set.
    void sendChangedWaves();
    void markDirty(int wave);
    void clearSelection();
    void drawSample(float x, float y, bool atPress);
    void dragPoints(float x, float y);
    void selectInBand();
    void paintPointMode(AM_Context& context);
    void paintDrawMode(AM_Context& context);
    int buildSegmentPolyline(const AM_Multipoint::Wave& wave, int k, float endValue, AM_Point* out, int room,
                             AM_Context& context) const;
    bool useColour(AM_Context& context, int slot) const;
    void updateInnerRect();

    AM_Multipoint::PointSet points{};
    AM_Multipoint::WaveTable table{};
    int currentWave = 0;
    float selectPosition = 0.0f;
    int mode = 0;
    int32_t selected[AM_Multipoint::kMaxPoints] = {};
    int selectedCount = 0;
    AM_Rect innerRect;
    float pressPointX = 0.0f, pressPointY = 0.0f, lastPointX = 0.0f, lastPointY = 0.0f;
    int dragModifiers = 0;
    bool rubberBand = false;
    AM_Rect band;
    int lastSample = -1;
    int menuPoint = -1;
    float menuInsertX = 0.0f, menuInsertY = 0.0f;
    AM_View_MultiOrder* orderClient = nullptr;
    float lineWidth = 1.0f, dotSize = 5.0f;
    int32_t dotShape = 0;
};
