// The base of every control of the editor: knobs, sliders, buttons, displays, labels, panes and
// the graphical editors derive from it.
//
// How the parts fit. A control lives in one editor's view manager (AM_IViewMan) and reaches the
// plug-in only through the manager's AM_View_Interface: its ports bind to parameters there, values
// leave through sendPortValue and come back through setPortValue. Controls talk to each other by
// broadcasts through the manager's object host (mask 0x800 reaches every control). Geometry is
// absolute editor coordinates; script lines carry positions relative to the parent. Undo records
// (AM_ViewControlUndo.h) are made at the start of a gesture and committed by the manager at its end.
//
// Files: AM_ViewControl.cpp (construction, ports, values, listener ports, messages),
// AM_ViewControlGeometry.cpp (tree, visibility, bounds, redraws, colour and graphic slots),
// AM_ViewControlScript.cpp (script lines, properties, preferences), AM_ViewControlInput.cpp (mouse,
// wheel, typed entry, hit tests, drawing, chains), AM_ViewControlEdit.cpp (layout editing,
// selection, edit marks, cloning, deletion), AM_ViewControlValueEntry.cpp (typed values, reset,
// key steps), AM_ViewControlRiders.cpp (the inspector's rows). The menus and their commands are
// a part of their own, AM_ViewControlMenus, which the control makes on first use.
//
// Threads: editor thread only. Operations never throw; failures are logged and change nothing.
#pragma once

#include "foundation/AM_DropEffect.h"
#include "foundation/AM_PreferenceRecord.h"
#include "gui/AM_ViewPort.h"
#include "guibase/AM_GuiObject.h"
#include "guibase/AM_IViewMan.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

class AM_Colour;
class AM_Context;
class AM_Graphic;
class AM_View_Interface;
class AM_ViewControlMenus;
class View_AbstractButtonActionProvider;
struct AM_ViewModuleRecord;
struct AM_ViewPreferenceItem;
struct ParameterInfo;

class AM_ViewControl : public AM_GuiObject, public AM_View_IPreferenceListener, public AM_IPortOwner {
public:
    // ---- state-word bits ----
    static constexpr uint32_t kStateIsControl = 0x800;
    static constexpr uint32_t kStateKindA = 0x4000;
    static constexpr uint32_t kStateKindB = 0x8000;
    static constexpr uint32_t kStateKindC = 0x10000;
    static constexpr uint32_t kStateWantsTimer = 0x80000;
    static constexpr uint32_t kStateDisplayChain = 0x800000;

    // ---- control flags ----
    static constexpr uint32_t kDragMove = 0x1, kDragLeft = 0x2, kDragTop = 0x4, kDragRight = 0x8,
                              kDragBottom = 0x10;
    static constexpr uint32_t kDragBits = 0x1f;
    static constexpr uint32_t kEditFlag = 0x10000;
    static constexpr uint32_t kEditLocked = 0x20000;
    static constexpr uint32_t kLockFixed = 0x40000;
    static constexpr uint32_t kMoveOnly = 0x80000;
    static constexpr uint32_t kSelected = 0x100000;
    static constexpr uint32_t kInsideSelected = 0x200000;
    static constexpr uint32_t kClickThrough = 0x800000;
    static constexpr uint32_t kDisposed = 0x1000000;
    static constexpr uint32_t kHiddenWhileEditing = 0x2000000;

    static constexpr uint32_t kAllLayers = 0xffffffffu;
    static constexpr float kMinimumSize = 6.0f;
    static constexpr int kMaxSlots = 255;
    static constexpr int kLearnMenuSize = 20;
    static constexpr int32_t kEditMenuContext = 0x7fffffff;

    // ---- messages among controls ----
    enum Message : int32_t {
        kMsgReplyIfSelected = 34,
        kMsgDisposed = 37,
        kMsgGone = 38,
        kMsgWriteControlLines = 39,
        kMsgWriteProperties = 40,
        kMsgPrototypeSize = 42,
        kMsgPrototypeGraphic = 43,
        kMsgPrototypeColour = 44,
        kMsgListContainers = 47,
        kMsgListOfType = 49,
        kMsgListAllContainers = 50,
        kMsgColourAnswer = 51,
        kMsgPortProviders = 52,
        kMsgPortValue = 53,
        kMsgGraphicChanged = 54,
        kMsgColourChanged = 56,
        kMsgTextInputEnded = 67,
        kMsgParameterOffset = 68,
        kMsgGuiInitialised = 74,
        kMsgBoundsChanged = 75,
        kMsgIsShown = 100,
        kMsgObjectSize = 103,
        kMsgColourChosen = 108,
    };

    // The record of message 42: {0, left, top, right, bottom}.
    struct SizeChange {
        int32_t zero = 0;
        float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    };
    // The pointer of message 51 and the colour menus.
    struct ColourMenuQuery {
        int32_t menu = -1;
        int32_t slot = 0;
        int32_t standardMenu = -1; // colours with mark B
        int32_t defaultMenu = -1;  // colours named "default..."
    };
    // The pointer of message 52.
    struct ProviderQuery {
        int32_t menu = -1;
    };
    // The pointer of messages 47, 49 and 50: a type name (49) and the control the list checks.
    struct ControlListQuery {
        const char* typeName = nullptr;
        AM_ViewControl* checked = nullptr;
    };

    // Bounds from rect (x, y, width, height), all layers, the edit flag, enabled, not visible; the
    // name "Control <instance number>".
    AM_ViewControl(AM_IViewMan* viewMan, const AM_Rect& rect);
    // Unbinds every port; a disposed control leaves the chains and announces its end (message 38).
    ~AM_ViewControl() override;

    // The GUI-script type name ("Knob", "Label", ...).
    virtual const char* getTypeName() const = 0;

    // Called once by every control constructor. Tables are the type's static data, kept by reference.
    void setupColoursAndGraphics(uint32_t stateBits, int portCount,
                                 const AM_ViewPortDescriptor* portDescriptors, int listenerPortCount,
                                 const AM_ViewPortDescriptor* listenerPortDescriptors, int colourCount,
                                 const char (*colourNames)[32], int graphicCount,
                                 const char (*graphicNames)[32], bool wantsTimer);

    // ================================================================ ports
    // Binds port to info, or unbinds it (info nullptr). Logs and changes nothing for a type the
    // port does not accept or when the parameter has no free connection slot.
    virtual void connectParameterPort(int port, const ParameterInfo* info);
    // Rebinds every bound port to the same-named parameter of the module; the children always and
    // the following siblings when withSiblings.
    virtual void reassignPortsToModule(int32_t moduleIndex, bool withSiblings);
    virtual int getNumPorts() const { return portCount; }
    virtual const AM_ViewPortDescriptor* getPortDescriptor(int n) const { return ports[n].descriptor; }
    virtual AM_ViewPort* findPortByName(const char* text);
    virtual AM_ViewPort* getPort(int n);
    virtual void countPortListener(int n, bool add);
    // The parameter's current value (view interface) for a bound port; nullptr otherwise.
    virtual const void* getParameterValuePointer(int n);
    // The port's own value for an unbound port; nullptr for a bound one or outside the count.
    virtual const float* getLocalPortValue(int n);
    // Value names for typed entry on port n: nullptr in the base.
    virtual const std::vector<std::string>* getValueNames(int n) {
        (void)n;
        return nullptr;
    }
    void setPortValue(int32_t n, const void* value) override;
    virtual void setPortValueFromNormalized(int n, const void* value);
    virtual void sendPortValue(int n, const void* value);
    void updateValueString(int32_t n, const void* value) override;
    // Curve conversion of x (parameter units): direction 0 applies the curve, 1 its inverse.
    virtual float convertNormalizedValue(int n, int direction, float x);
    virtual float getValue(int n);
    virtual float getMinValue(int n);
    virtual float getMaxValue(int n);
    virtual const ParameterInfo* getParamInfo(int n);
    virtual void refreshFromParameter();
    // Applies a PARAMETER line.
    virtual void connectParameter(const char* portName, const char* moduleName, const char* parameterName,
                                  const char* formatterName);
    // Rises to the nearest ancestor that overrides it.
    virtual void notifyAncestor(AM_ViewControl* origin, int32_t kind, void* data);
    // Parameters of bound ports that MIDI learn may take.
    virtual void collectLearnableParameters(std::vector<const ParameterInfo*>& list);
    // This control when its type name is typeName, then the first child and the next sibling.
    virtual void collectControlsOfType(const char* typeName, std::vector<AM_ViewControl*>& list);

    // ================================================================ listener ports
    virtual int getNumExtPorts() const { return listenerPortCount; }
    virtual const AM_ViewPortDescriptor* getExtPort(int n) const { return &listenerDescriptors[n]; }
    virtual int findExtPortByName(const char* text) const;
    virtual void setExtPortConnection(int n, AM_ViewPort* port);
    AM_ViewPort* getExtPortConnection(int n) const;
    virtual void listenerValueChanged(int n, const void* value) { (void)n, (void)value; }

    // ================================================================ modulation sources
    // A source is its name and an optional record whose first int is its index.
    virtual bool canAssignModule(int32_t kind, const char* sourceName, const int32_t* indexRecord);
    virtual const ParameterInfo* findPortForParameter(int32_t kind, const char* sourceName,
                                                      const int32_t* indexRecord);
    virtual void handleMidiLearnMessage(int32_t kind, const char* sourceName, const int32_t* indexRecord);
    virtual bool acceptsModuleSelection(int32_t kind, const char* sourceName, const int32_t* indexRecord);

    // ================================================================ colours and graphics
    virtual void setGraphicByName(AM_Graphic* graphic, const char* slotName);
    virtual void setGraphic(AM_Graphic* graphic, int n);
    virtual void setColourByName(AM_Colour* colour, const char* slotName);
    virtual void setColour(AM_Colour* colour, int n);
    virtual const char* getGraphicName(int n) const;
    virtual int getNumGraphics() const { return graphicCount; }
    virtual AM_Graphic* getGraphic(int n) const;
    virtual const char* getColourName(int n) const;
    virtual AM_Colour* getColour(int n) const;
    virtual int getNumColours() const { return colourCount; }
    virtual void copyGraphicsFrom(AM_ViewControl* other);

    // ================================================================ input (normal mode)
    virtual void onDoubleClick(float x, float y, uint32_t modifiers) { (void)x, (void)y, (void)modifiers; }
    virtual bool mouseDown(float x, float y, uint32_t modifiers) {
        (void)x, (void)y, (void)modifiers;
        return false;
    }
    virtual void mouseDrag(float x, float y, uint32_t modifiers) { (void)x, (void)y, (void)modifiers; }
    virtual void mouseUp(float x, float y, uint32_t modifiers) { (void)x, (void)y, (void)modifiers; }
    // Base: passes the wheel to the parent.
    virtual void mouseWheel(float x, float y, uint32_t modifiers, float step);
    virtual void beginParameterGesture();
    virtual void endParameterGesture();
    virtual bool wantsWheelGestures() const { return wheelGestures != 0; }
    bool hasOpenWheelGesture() const { return wheelGestureOpen != 0; }
    // Whether a press at the point is the control's (the window asks before it takes the focus).
    virtual bool acceptsClick(float x, float y, uint32_t modifiers) {
        (void)x, (void)y, (void)modifiers;
        return true;
    }
    virtual bool mouseEntered(float x, float y) {
        (void)x, (void)y;
        return false;
    }
    virtual void mouseMoved(float x, float y) { (void)x, (void)y; }
    virtual void mouseExited() {}
    // Typed value entry on port 0 (3 and 13 Enter, '+', '-', '.', digits; modifiers 1 fine, 4 coarse)
    // and the value steps of the arrow and page keys (stepValueByKey).
    virtual bool handleValueKey(int32_t key, uint32_t modifiers);
    // The control takes value keys when no control is active (the manager's key receiver).
    virtual bool isKeyReceiver() const { return false; }
    // The control is redrawn when it stops being the active control.
    virtual bool highlightsWhenActive() const { return false; }
    virtual void timer() {}
    virtual bool wantsTimer() const { return (messageMask & kStateWantsTimer) != 0; }
    virtual void setWantsTimer(bool on);

    // ================================================================ value entry, reset and key steps
    // (AM_ViewControlValueEntry.cpp) Port 0 takes them: a bound integer or float parameter with a
    // range that the user may edit.
    virtual bool takesTypedValue();
    // The number at the start of a typed text ("150", "2,5", " -3 dB", "1.2k" = 1200); false when
    // the text starts with no number.
    static bool parseTypedValue(const char* text, float& value);
    // A typed value for port 0: read, kept in the range, sent as one edit with an undo step; false
    // (nothing sent) when the text holds no number or the port takes none.
    virtual bool takeTypedValue(const char* text);
    // Opens the manager's text field over the control on initialText (nullptr: port 0's value);
    // the field's end (message 67) takes the text. False when the port takes no typed value.
    bool beginValueEntry(const char* initialText = nullptr);
    bool isValueEntryOpen() const { return !valueEntryText.empty(); }
    // Port 0 back to its parameter's default as one edit; false when the port takes none.
    bool resetToDefault();
    // Key codes of the steps: 30 up and 31 down always, 29 right and 28 left unless keyboard
    // navigation is on, 11 Page Up and 12 Page Down. A step is 1 % of the control's travel (0.1 %
    // with Shift, 10 % with a page key), at least one whole number for an integer.
    bool stepValueByKey(int32_t key, uint32_t modifiers);
    // The value items of a normal context menu: "Reset to Default", "Enter Value..." and the
    // host's own items for the parameter (a separator first). Nothing for a port that takes none.
    void addValueMenu(int32_t menu);

    // ================================================================ entry points of the manager
    // The menu calls go to the control's menus part (AM_ViewControlMenus).
    virtual bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item, void* pointer);
    virtual bool editModeMouseDown(float x, float y, uint32_t modifiers, int32_t extra);
    virtual void editModeMouseDrag(float x, float y, uint32_t modifiers);
    virtual void editModeMouseUp(float x, float y, uint32_t modifiers);
    virtual void dispatchDoubleClick(float x, float y, uint32_t modifiers);
    virtual bool dispatchKey(int32_t key, uint32_t modifiers);
    virtual void buildEditMenu(float x, float y, bool open);
    virtual void buildAssignMenu(int32_t menu);
    virtual void addMidiLearnMenu(int32_t menu);
    virtual void buildLearnMenuForPorts(int32_t menu);

    // ================================================================ drawing
    virtual void paint(AM_Context& context) { (void)context; }
    virtual void paintEditMarks(AM_Context& context);
    virtual void paintOverlays(AM_Context& context);
    virtual void paintInZLayer(AM_Context& context) { (void)context; }
    // The mark of a drop target under a dragged beam: a filled circle in the bounds inset by 1,
    // in the context's current colour.
    virtual void paintTargetHighlight(AM_Context& context);
    // Copies where the control draws into out (its bounds; a cable reaches far beyond its jack).
    virtual void copyBounds(AM_Rect* out) const {
        if (out) *out = bounds;
    }
    // Called when the control enters or leaves the z-layer list; raised collects the controls
    // moved up during one cascade (both tables hold 128 entries, the first empty one ends them).
    virtual void zLayerChanged(AM_ViewControl** list, AM_ViewControl** raised, bool entering, bool cascade) {
        (void)list, (void)raised, (void)entering, (void)cascade;
    }
    virtual bool coversRect(const AM_Rect& rect) const {
        (void)rect;
        return false;
    }
    virtual void paintShape(AM_Context& context, bool fill, AM_Colour* outline, AM_Colour* fillColour);
    virtual void paintLockedMark(AM_Context& context, const AM_Rect& rect);
    virtual void paintMidiAssignMark(AM_Context& context);
    virtual void invalidate();
    virtual bool hasKeyTargetMark() const { return keyTargetMarkDrawn != 0; }
    virtual bool isRound() const { return false; }
    virtual bool canTakeMouseWheel();
    virtual void paintTree(AM_Context& context, const AM_Rect& dirty, bool drawSelf, bool drawMarks,
                           bool withSiblings);
    virtual void paintTreeUnclipped(AM_Context& context, bool withSiblings);
    virtual AM_Context* getOffScreenContext() { return nullptr; }

    // ================================================================ visibility and moves
    virtual void setVisible(bool visible, uint32_t layerMask, bool withSiblings);
    virtual bool isVisible(bool respectEditHiding) const;
    virtual bool isShown();
    // A hidden control asks its containers (message 100) to bring it into view.
    void requestVisible();
    virtual void moveBy(float dx, float dy, bool withSiblings, bool withSelection);
    virtual void moveTo(float x, float y, bool withSelection);
    virtual void growBy(float left, float top, float right, float bottom, bool withSelection);
    virtual void scaleBy(float sx, float sy, bool withSiblings, bool withSelection);
    virtual void boundsChanged() {}
    virtual void selectionMessage(AM_ViewControl* target, int32_t message, int32_t argument, void* pointer);
    virtual void preferencesReloaded() {}

    // ================================================================ hit testing
    virtual AM_ViewControl* getControlInPoint(float px, float py, bool log, AM_ViewControl* best);
    virtual AM_ViewControl* getNextControlInPoint(float px, float py);
    virtual AM_ViewControl* getControlInRect(const AM_Rect& rect, bool log);
    virtual void collectTopmostControls(std::vector<AM_ViewControl*>& list, int32_t zLimit);

    // ================================================================ tree and layers
    // Appends child (absolute when relative: moved by this control's position), sets its layer
    // mask, registers it with the manager and gives it this control's visibility.
    virtual void addChild(AM_ViewControl* child, uint32_t layerMask, bool relative);
    void addChild(AM_Tree* node) override;
    // A "Label" child captioned with this control's name, aligned by the code in the second byte
    // of alignment; answers the label, or none when no label could be made.
    virtual AM_ViewControl* createChildLabel(int32_t alignment);
    // The first child's text when it is a label (never for containers).
    virtual void setChildLabelText(const char* text);
    virtual const char* getChildLabelText() const;
    // Labels and other text controls answer their text.
    virtual const char* getText() const { return nullptr; }
    virtual void setText(const char* text) { (void)text; }
    AM_ViewControl* findEnclosingRack();
    virtual void setLayerMask(uint32_t mask) { layerMask = mask; }
    virtual uint32_t getLayerMask() const { return layerMask; }
    virtual bool isContainer() const { return container != 0; }
    virtual int getLayerCount() const { return layerCount; }
    virtual int getCurrentLayer() const { return currentLayer; }
    virtual void selectLayer(int layer) { (void)layer; }
    virtual const char* getLayerName(int layer) const {
        (void)layer;
        return nullptr;
    }
    virtual void createLayer() {}
    virtual int32_t getZLayer() const { return zLayer; }
    virtual void setZLayer(int32_t level);
    // Called by the manager once the control has its place in the z-layer table; the companion
    // table (same length) is the control's to use. Empty by default.
    virtual void joinZLayer(AM_ViewControl** table, AM_ViewControl** companion, bool sorted, void* extra) {
        (void)table, (void)companion, (void)sorted, (void)extra;
    }

    // ================================================================ bounds
    virtual void alignTo(const AM_Rect& rect, int code, bool withSelection);
    virtual void translate(float ox, float oy);
    virtual const AM_Rect& getBounds() const { return bounds; }
    virtual AM_Rect getVisibleRect();
    virtual void setBounds(const AM_Rect& rect) { bounds = rect; }
    virtual float getRelativeX() const;
    virtual float getRelativeY() const;
    virtual void getExtent(AM_Rect& rect, bool accumulate);
    bool containsPoint(float px, float py) const;

    // ================================================================ flags and editing
    virtual void setScriptPersistent(bool on);
    virtual void setControlFlags(uint32_t flags) { controlFlags = flags; }
    virtual uint32_t getControlFlags() const { return controlFlags; }
    virtual void setSelected(AM_ViewControl*& chainTail, AM_ViewControl* target, bool inside, bool clear);
    virtual void printSelection();
    virtual AM_ViewControl* getNextSelected() const { return nextSelected; }
    void setNextSelected(AM_ViewControl* next) { nextSelected = next; }
    virtual bool isSelected() const { return (controlFlags & kSelected) != 0; }
    static int32_t getMenuModule();
    static void setMenuModule(int32_t module);
    virtual void describeBounds();
    // Binds the layout editor's inspector rows (value fields found by name under the root) to
    // this control's colour and graphic slots, ports, name and inspector properties
    // (AM_ViewControlRiders.cpp).
    virtual void showColourAndGraphicRiders();
    // kind 0 resize, 1 move, 4 delete; then children, siblings and the rest of the selection.
    virtual void recordUndo(const char* title, int kind, bool withChildren, bool withSiblings);
    virtual AM_ViewControl* cloneChildren(bool withSiblings, AM_ViewControl* newParent, float dx, float dy);
    virtual void afterClone() {}
    virtual void deleteControl();
    virtual void dispose(bool on, bool withSiblings);
    bool isDisposed() const { return (controlFlags & kDisposed) != 0; }
    bool hasEditFlag() const { return (controlFlags & kEditFlag) != 0; }

    // ================================================================ script
    virtual void setPrototype(AM_ViewControl* control) { prototype = control; }
    virtual AM_ViewControl* getPrototype() const { return prototype; }
    virtual void readCustomProperty(const char* propertyName) { (void)propertyName; }
    virtual void writeControlTree(std::FILE* file);
    virtual void writeControlLine(std::FILE* file);
    virtual void writePropertiesTree(std::FILE* file);
    virtual void writeProperties(std::FILE* file);
    virtual void readProperty(const char* propertyName, int32_t id, const char* value);

    // ================================================================ the rest
    virtual uint32_t getPressModifiers() const { return pressModifiers; }
    virtual bool isMidiLearnable() const { return false; }
    // The actions this control offers to buttons; none in the base.
    virtual View_AbstractButtonActionProvider* getButtonActionProvider() { return nullptr; }
    // Preferences the control lists (scope 0 control name, 1 type name, 4 "All").
    virtual void listPreferences(std::vector<const AM_ViewPreferenceItem*>& list) { (void)list; }
    virtual bool isListeningToPreference(const char* preference) const {
        (void)preference;
        return false;
    }
    void notifyPreferenceChanged(const char* preference, const char* value) override {
        (void)preference, (void)value;
    }
    virtual void registerPreferences(bool withSiblings, std::vector<const AM_ViewPreferenceItem*>& list);
    virtual void unregisterPreferences(bool withSiblings);
    virtual bool isEnabled() const { return enabled != 0; }
    virtual void setEnabled(bool on);
    virtual void setColourAndRefreshRiders(AM_Colour* colour, int slot);

    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    int listProperties(AM_ViewProperty* out, int capacity) override {
        (void)out, (void)capacity;
        return 0;
    }

    // ---- chains of the view manager ----
    // Whether timer() has work while the control is hidden. One that answers false (a value box,
    // a meter) is left out of the timer chain while hidden, so a page not shown costs an idle tick
    // nothing, and gets one timer call the moment it is shown again.
    virtual bool needsTimerWhileHidden() const { return true; }
    // Whether timer() only reads what the engine answers (a value box, a meter). Such controls
    // come last in the timer chain, and the tick walks them only when the engine's values or
    // blocks moved, so a quiet tick touches none of them.
    virtual bool timerFollowsEngine() const { return false; }
    // Whether a parameter change matters while the control is hidden. One that answers false (a
    // knob, a slider, a value box: it only draws the value) is left out of the editor's idle sweep
    // while hidden and shows the engine's value the moment it is shown again.
    virtual bool needsValuesWhileHidden() const { return true; }
    bool wantsValuesNow() const override { return visible || needsValuesWhileHidden(); }
    // Appends the controls that want timer calls (without the edit flag, and shown unless they
    // need the timer while hidden), depth first from this control over its subtree and following
    // siblings, those that follow the engine after the others; the display chain likewise.
    void collectTimerChain(AM_ViewControl*& head, AM_ViewControl*& tail);
    // The walk behind collectTimerChain: the engine's followers in a list of their own.
    void collectTimerLinks(AM_ViewControl*& head, AM_ViewControl*& tail, AM_ViewControl*& followHead,
                           AM_ViewControl*& followTail);
    void collectDisplayChain(AM_ViewControl*& head, AM_ViewControl*& tail);
    // Calls timer on this control and the rest of the chain; a control met twice stops the walk.
    void runTimerChain();
    AM_ViewControl* getNextInTimerChain() const { return nextInTimerChain; }
    // The busy byte of the manager's timer walk: false when the control is already being visited.
    bool beginTimerVisit() {
        if (timerVisitGuard) return false;
        timerVisitGuard = 1;
        return true;
    }
    void endTimerVisit() { timerVisitGuard = 0; }
    AM_ViewControl* getNextInDisplayChain() const { return nextInDisplayChain; }

    // ---- accessors ----
    AM_View_Interface* getViewInterface() const;
    AM_ViewControl* getParentControl() const;
    AM_ViewControl* getFirstChildControl() const;
    AM_ViewControl* getNextSiblingControl() const;
    AM_ViewControl* getPrevSiblingControl() const;
    uint32_t getRedrawCount() const { return redrawCount; }
    AM_ControlFactory getFactory() const { return factory; }
    void setFactory(AM_ControlFactory create) { factory = create; }
    void setWheelGesturesFlag(bool on) { wheelGestures = on ? 1 : 0; }
    void setContainer(bool on) { container = on ? 1 : 0; }
    bool isMouseGestureOpen() const { return mouseGestureOpen != 0; }
    void setCurrentLayerIndex(int layer) { currentLayer = static_cast<uint8_t>(layer); }
    void setLayerCountValue(int count) { layerCount = static_cast<uint8_t>(count); }
    // Unlinks this control from its parent and siblings (a first child's parent takes the next).
    void unlinkFromTree();
    // Links this control after previous or, without one, in front of the parent's first child.
    void relinkAfter(AM_ViewControl* parentControl, AM_ViewControl* previous);

    // The typed-value text shared by all controls (at most 10 characters) and its typing flag.
    static const char* getTypedText() { return typedText; }
    static bool isTyping() { return typing; }
    // Selection-overlay switches of the layout editor's tools: bit 1 outlines, bit 2 fills.
    static void setSelectionOverlay(uint32_t bits) { selectionOverlay = bits; }
    static uint32_t getSelectionOverlay() { return selectionOverlay; }
    // The control being renamed (command "Rename Control").
    static AM_ViewControl* getRenamedControl();
    // The control's menus and their commands, made on first use.
    AM_ViewControlMenus& editMenus();

protected:
    // The redraw without the visibility test: the rectangle goes to the manager.
    void requestRedraw();
    // After the visible flag flipped: a control that needs no timer while hidden joins or leaves
    // the timer chain, and catches up when shown.
    void timerVisibilityChanged();
    void valuesVisibilityChanged();
    void openMouseGesture();
    void closeMouseGesture();
    void touchBoundPorts(bool begin, bool onlyAutomatable);
    bool isPortNumeric(int n) const;
    uint32_t portTypeLowByte(int n) const;
    bool keyControlPreferenceOn();
    void setValueHint(int n, const char* title, const char* text, const void* owner, int32_t state);
    void applyParameterOffset(int32_t baseIndex, int32_t offset);
    void drawHandles(AM_Context& context);

    uint32_t redrawCount = 0;
    AM_Rect bounds;
    uint32_t layerMask = kAllLayers;
    uint8_t layerCount = 0;
    uint8_t currentLayer = 0;
    uint8_t keyTargetMarkDrawn = 0;
    uint8_t mouseGestureOpen = 0;
    uint8_t wheelGestureOpen = 0;
    uint8_t doubleClickRunning = 0;
    uint8_t wheelGestures = 0;
    uint8_t visible = 0;
    uint8_t timerVisitGuard = 0;
    uint8_t container = 0;
    AM_ViewControl* nextInTimerChain = nullptr;
    AM_ViewControl* nextInDisplayChain = nullptr;
    float pressX = 0.0f, pressY = 0.0f;
    uint32_t pressModifiers = 0;
    int32_t zLayer = 0;
    const char (*graphicNames)[32] = nullptr;
    AM_Graphic** graphics = nullptr;
    const char (*colourNames)[32] = nullptr;
    AM_Colour** colours = nullptr;
    AM_ViewPort* ports = nullptr;
    AM_ViewPort** listenerPorts = nullptr;
    const AM_ViewPortDescriptor* listenerDescriptors = nullptr;
    uint8_t graphicCount = 0, colourCount = 0, portCount = 0, listenerPortCount = 0;
    AM_ViewControl* nextSelected = nullptr;
    uint32_t controlFlags = kEditFlag;
    AM_Rect boundsAtPress;
    AM_ControlFactory factory = nullptr;
    AM_ViewControl* prototype = nullptr;
    uint8_t enabled = 1;
    // Set while this control passes an edit on to its followers: prototype cycles end here.
    uint8_t relaying = 0;

    // Sends message 42, 43 or 44 to the followers unless this control is already relaying one.
    void relayToFollowers(int32_t message, int32_t argument, void* pointer);
    // Sends a value in parameter units to port 0 as one edit: host gesture, undo step, engine and
    // the control itself.
    void applyEditedValue(float value);
    // The value items' commands (40 reset, 41 typed entry, 42 a host item); handled false for others.
    bool handleValueCommand(uint32_t item, bool& handled);
    // The text field of a typed value ended (cancelled non-zero); false when none was open.
    bool endValueEntry(int32_t cancelled);
    // The typed-value field's buffer while it is open; empty when none is.
    std::vector<char> valueEntryText;

    static char typedText[16];
    static bool typing;
    static uint32_t selectionOverlay;

private:
    friend class AM_ViewControlMenus; // reads and edits the slots, ports and flags as the control does
    std::unique_ptr<AM_ViewControlMenus> menus;
};
