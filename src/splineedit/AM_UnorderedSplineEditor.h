// The curve editor ("UnoSplineWave") of a curve-set module: it edits one curve of a row of up to 32
// placed along a morph axis (the edit curve) and shows the curve at the next position (the morph
// target). Which parameters it binds is described by the module's descriptor ("CurveMD", port 0);
// the positions table (port 1) says which slot is edited. Editing, drawing and tools belong to the
// three controllers (edit, shapes, morph); this control owns them, routes input, the palette
// (as an iPaletteClient), the visible x range (as an iRangeSliderClient) and dropped curves to the
// current one, and moves curves between the controllers and the ports.
//
// Files: AM_UnorderedSplineEditor.cpp (construction, ports, connecting, navigation, timer),
// AM_UnorderedSplineEditorPalette.cpp (items, codes, icons, guides and shapes),
// AM_UnorderedSplineEditorInput.cpp (pointer, wheel, help, menus, drops, edit menu),
// AM_UnorderedSplineEditorPaint.cpp. Editor thread only.
#pragma once

#include "controls/iRangeSliderClient.h"
#include "gui/AM_DragReceiver.h"
#include "gui/AM_ViewControl.h"
#include "patching/iPaletteClient.h"
#include "spline/UnoSplineArray.h"
#include "splineedit/AM_UnorderedSplineEditorFormats.h"
#include "splineedit/UNO_CurveController.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AM_View_SVG;
class UNO_Curve_EditController;
class UNO_Shapes_EditController;
class UNO_Curve_MorphController;
class UNO_CurveClipboard;
struct AM_ViewModuleRecord;
namespace AM_Menu {
class Menu;
}
namespace UnoSpline {
class ClipboardEntries;
}

class AM_UnorderedSplineEditor : public AM_ViewControl,
                                 public iRangeSliderClient,
                                 public iPaletteClient,
                                 public AM_DragDrop::Receiver {
public:
    static constexpr const char* kTypeName = "UnoSplineWave";
    enum Port : int {
        SplinePort_Descriptor = 0,
        SplinePort_Positions = 1,
        SplinePort_PreListen = 2,
        SplinePort_EditCurve = 3,
        SplinePort_MorphTarget = 4,
        SplinePort_Guide1 = 5,
        SplinePort_Guide2 = 6,
        SplinePort_Guide3 = 7,
        SplinePort_PreListenSwitch = 8,
        kPortCount = 9
    };
    static constexpr int kMaxHelpTexts = 10;
    static constexpr uint32_t kCompatibleModuleCommand = 0x10005;
    static constexpr int kGroupCount = 12;
    // Grid divisions from outside (a descriptor, a palette value) are kept within this.
    static constexpr int kMaxGridDivisions = 256;

    explicit AM_UnorderedSplineEditor(AM_IViewMan* viewMan,
                                      const AM_Rect& rect = {0.0f, 0.0f, 256.0f, 64.0f});
    ~AM_UnorderedSplineEditor() override;
    const char* getTypeName() const override { return kTypeName; }
    int listProperties(AM_ViewProperty* out, int capacity) override;

    // ---- ports ----
    void connectParameterPort(int port, const ParameterInfo* info) override;
    void setPortValue(int32_t port, const void* value) override;
    virtual void setParameterValue(int port, const void* payload);

    // ---- curve set ----
    void navigate(int index, bool broadcast);
    int previousPosition(int index) const;
    int nextPosition(int index) const;
    void sendCurves();
    void connectCurvePorts();
    void syncGuidesAndShapes();
    void makeIcon(const UnoSpline::Array& curve, int code, int colourSlot);
    void buildPalette();
    void timer() override;

    // ---- iPaletteClient ----
    void updateItems() override;
    void itemClicked(int32_t code, int32_t value) override;
    bool isItemEnabled(int32_t code, int32_t value) override;

    // ---- iRangeSliderClient ----
    float getMinimum() override { return 0.0f; }
    float getMaximum() override { return 1.0f; }
    float getMinimumSpan() override { return 0.01f; }
    void rangeChanged(float low, float high) override;

    // ---- pointer ----
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    bool mouseEntered(float x, float y) override;
    void mouseMoved(float x, float y) override { handleMouseMoved(x, y); }
    void mouseExited() override { handleMouseExited(); }
    void handleMouseMoved(float x, float y);
    void handleMouseExited();

    // ---- drops ----
    void dragEnter(AM_DragDrop::Session& session) override;
    void dragOver(AM_DragDrop::Session& session) override;
    void dragLeave(AM_DragDrop::Session& session) override;
    bool drop(AM_DragDrop::Session& session) override;
    // The drop description for content (refused unless a controller is current and effect 1 is
    // allowed); its action is the number of pasteable curve entries.
    void getDropFeedback(AM_ClipboardDropInfo& info, AM_DragDrop::Session& session,
                         const UnoSpline::ClipboardEntries& content);
    bool dropContent(const UnoSpline::ClipboardEntries& content);

    // ---- edit mode ----
    void buildEditMenu(float x, float y, bool topLevel) override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;

    void paint(AM_Context& context) override;

    // ---- state, for tests and the selector's neighbour ----
    const ModuleDescriptor& getDescriptor() const { return descriptor; }
    const CurvePosition* getPositions() const { return Positions; }
    int getPositionCount() const { return positionCount; }
    int getEditCurveIndex() const { return editCurveIndex; }
    int getMorphIndex() const { return morphIndex; }
    UnoSpline::Array& getEditCurve() { return *editCurve; }
    UnoSpline::Array& getMorphTarget() { return *morphTarget; }
    UnoSpline::Array& getGuide(int k) { return *guideCurves[k]; }
    Abstract_UNO_EditController* getCurrentController() const { return currentController; }
    UNO_Curve_EditController& getEditController() { return *editController; }
    UNO_Shapes_EditController& getShapesController() { return *shapesController; }
    UNO_Curve_MorphController& getMorphController() { return *morphController; }
    UNO_StandardTools& getStandardTools() { return *standardTools; }
    UNO_Grid_NormalizedAdjustable& getGrid() { return grid; }
    const std::vector<PaletteItem>& getItems() const { return items; }
    PaletteItem* findItem(int code);
    const std::vector<std::string>& getGroupNames() const { return names; }
    float getRangeLow() const { return rangeLow; }
    float getRangeHigh() const { return rangeHigh; }
    bool isPreListening() const { return preListen; }
    bool isShowingHelp() const { return showHelp; }
    int getHelpCount() const { return helpCount; }
    bool isShowingRing() const { return showRing; }
    float getRingRadius() const { return ringRadius; }
    bool shapeFilesPending() const { return loadShapeFiles; }
    // The diagnostic lines the paint draws, in order.
    std::vector<std::string> diagnosticLines() const;
    // The curve area the controllers get: the bounds inset by 10 pixels.
    AM_Rect curveArea() const {
        return {bounds.x + 10.0f, bounds.y + 10.0f, bounds.width - 20.0f, bounds.height - 20.0f};
    }

protected:
    // Shows a context menu at the point; the view manager's menu, overridable by tests.
    virtual bool openContextMenu(float x, float y, AM_Menu::Menu&& menu);
    // Sends one block or value through the base, which also hands it back to setParameterValue.
    void sendBlock(int port, const void* data);

private:
    void selectController(Abstract_UNO_EditController* controller);
    void refreshPalette();
    void applyGridDivisions(int x, int y);
    const CurveColourSet* colourSet();
    bool payloadIsCurve(int port, const void* payload) const;
    std::size_t boundSize(int port, std::size_t fallback) const;

    // palette, items and group names live in iPaletteClient
    ModuleDescriptor descriptor;
    std::vector<const AM_ViewModuleRecord*> compatibleModules;
    CurvePosition Positions[kMaxCurvePositions] = {};
    int positionCount = 2;
    std::unique_ptr<UnoSpline::Array> editCurve, morphTarget, guide1, guide2, guide3;
    std::vector<std::unique_ptr<AM_View_SVG>> icons;
    std::unique_ptr<UnoSpline::Array> sentGuide1, sentGuide2, sentGuide3;
    int syncCountdown = 0;
    std::vector<UnoSpline::Array*> guides;
    UnoSpline::Array* guideCurves[3] = {};
    UnoSpline::Array* sentGuides[3] = {};
    int editCurveIndex = 0;
    int morphIndex = -1;
    bool positionsChanged = true;
    std::unique_ptr<UNO_StandardTools> standardTools;
    UNO_Grid_NormalizedAdjustable grid;
    std::unique_ptr<UNO_Curve_EditController> editController;
    std::unique_ptr<UNO_Shapes_EditController> shapesController;
    std::unique_ptr<UNO_Curve_MorphController> morphController;
    Abstract_UNO_EditController* currentController = nullptr;
    bool pendingToolClick = false;
    int pendingToolCode = 0;
    float rangeLow = 0.0f, rangeHigh = 1.0f;
    float pressX = 0.0f, pressY = 0.0f;
    bool dragged = false;
    float mouseTravel = 200.0f, lineWidth = 3.0f, dotRadius = 4.0f;
    bool showHelp = false;
    bool preListen = false;
    const char* helpTexts[kMaxHelpTexts] = {};
    int helpCount = 0;
    float pointerXPos = 0.0f, pointerYPos = 0.0f;
    std::string cursorName;
    bool hovering = false;
    float ringRadius = 0.0f;
    bool showRing = false;
    bool loadShapeFiles = true;
    CurveColourSet colours{};
    std::unique_ptr<UNO_CurveClipboard> clipboard;
};
