// An offscreen editor for the tick, paint and input tests: a window-level view manager over a view
// interface that records its tick calls, and small controls that paint a colour and log what the
// manager sends them (timer, paint, layer paint, pointer, hover phases, keys, drops).
#pragma once

#include "StubPresetList.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_DragReceiver.h"
#include "gui/AM_IModulePresetList.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_UndoObject.h"
#include "params/ParameterInfo.h"
#include "platform/AM_ViewModalMessageBox.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kvm {

using Log = std::vector<std::string>;

// Both step calls only note that they were asked for, so a test sees the direction of a step
// without any preset being loaded. Everything else is answered by the stub base.
class RecordingPresetList : public ktest::StubPresetList {
public:
    void loadPreviousPreset() override { steps.push_back("previous"); }
    void loadNextPreset() override { steps.push_back("next"); }
    Log steps;
};

// Counts the calls of one tick and answers the host click.
class RecordingInterface : public AM_View_Interface {
public:
    // These three overrides count and stop there: the base versions do not run, so a tick leaves
    // the interface's own state untouched.
    void pollInterCom() override { ++polls; }
    void refreshAllParameters() override { ++refreshes; }
    void timerDone() override { ++ticksDone; }
    bool handleParameterClick(std::int32_t id, std::uint32_t) override {
        // The id is logged before the answer is given, so a click that the host declines still
        // shows up in clicked.
        clicked.push_back(id);
        return hostTakesClicks;
    }
    AM_IModulePresetList* findPresetList(const char* name) const override {
        // The method is const but must hand out a mutable list, hence the cast on the member. The
        // list belongs to this object and lives as long as it does; any name but "Presets" gives
        // null.
        return std::string(name) == "Presets" ? const_cast<RecordingPresetList*>(&presets) : nullptr;
    }
    // Only the id is kept. The value is dropped and the base is not called, so a set never reaches
    // the engine given to followEngine.
    void view_setParameter(std::int32_t id, const void*) override { sent.push_back(id); }
    // Answers with an engine in this process, as the formats that watch values do.
    void followEngine(AM_IEditorEngine* e) {
        // The engine is borrowed, not owned. Until this call getEngine answers null.
        engine = e;
        watchesValues = true;
    }
    AM_IEditorEngine* getEngine() override { return engine; }
    using AM_View_Interface::noteValuesMoved;
    AM_IEditorEngine* engine = nullptr;
    int polls = 0, refreshes = 0, ticksDone = 0;
    bool hostTakesClicks = false;
    std::vector<std::int32_t> clicked, sent;
    RecordingPresetList presets;
};

// A control that fills its bounds with a colour and logs what reaches it.
class PaintControl : public AM_ViewControl {
public:
    PaintControl(AM_IViewMan* manager, const char* controlName, const AM_Rect& rect, std::uint32_t rgba,
                 Log* events = nullptr, std::uint32_t stateBits = 0)
        : AM_ViewControl(manager, rect), fill(rgba), log(events) {
        // The colour and graphic tables are passed empty because paint() and paintInZLayer() take
        // their colours from fill and layerFill.
        setupColoursAndGraphics(stateBits, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
        setName(controlName);
        setFactory(&create);
    }
    // No log is passed, so objects made through the factory stay silent. They also start with
    // default flags and hooks rather than those of the control they were made from.
    static AM_GuiObject* create(AM_IViewMan* manager) {
        return new PaintControl(manager, "Clone", {0, 0, 10, 10}, 0xFFFFFFFFu);
    }
    const char* getTypeName() const override { return typeName; }

    void paint(AM_Context& context) override {
        // The line carries the clip, not the control's bounds, so a test can tell a partial
        // repaint from a full one. With a clip of the whole default editor, Top logs "paint Top
        // 0,0,200,120".
        const AM_Rect clip = context.getClipRect();
        char text[96];
        std::snprintf(text, sizeof text, "paint %s %g,%g,%g,%g", name, static_cast<double>(clip.x),
                      static_cast<double>(clip.y), static_cast<double>(clip.width),
                      static_cast<double>(clip.height));
        note(text);
        context.setColourHex(fill);
        context.fillRect(bounds);
    }
    // Uses a colour of its own, so a pixel shows whether the normal pass or the layer pass drew it
    // last.
    void paintInZLayer(AM_Context& context) override {
        note(std::string("layer ") + name);
        context.setColourHex(layerFill);
        context.fillRect(bounds);
    }
    // The rectangle is ignored: the flag alone decides, whatever area is asked about.
    bool coversRect(const AM_Rect&) const override { return covers; }
    void timer() override {
        note(std::string("timer ") + name);
        // The hook runs after the log line, so whatever it causes is logged behind the tick that
        // triggered it.
        if (onTimer) onTimer();
    }
    bool needsTimerWhileHidden() const override { return timerWhileHidden; }
    bool timerFollowsEngine() const override { return followsEngine; }
    // A press is logged and onDown runs even when takesMouse is false; the flag changes only the
    // answer the manager gets.
    bool mouseDown(float x, float y, std::uint32_t) override {
        note(at("down", x, y));
        if (onDown) onDown();
        return takesMouse;
    }
    void mouseDrag(float x, float y, std::uint32_t) override { note(at("drag", x, y)); }
    void mouseUp(float x, float y, std::uint32_t) override { note(at("up", x, y)); }
    void onDoubleClick(float x, float y, std::uint32_t) override { note(at("double", x, y)); }
    void mouseWheel(float, float, std::uint32_t, float step) override {
        note(std::string("wheel ") + name);
        // Steps add up, so two steps of 0.5 and one of -0.25 leave 0.75.
        wheelValue += step;
    }
    void beginParameterGesture() override {
        note(std::string("begin ") + name);
        AM_ViewControl::beginParameterGesture();
        // undoTarget is a maker, not a stored record: it is called anew for each gesture that
        // begins, and its result goes to the manager as pending until endParameterGesture calls
        // addUndo.
        if (undoTarget && viewMan) viewMan->addPendingUndo(undoTarget());
    }
    void endParameterGesture() override {
        // The open gesture has to be queried before the base call, which ends it. Only a wheel
        // gesture logs "end", while addUndo below runs for every end as long as undoTarget is set.
        if (hasOpenWheelGesture()) note(std::string("end ") + name);
        AM_ViewControl::endParameterGesture();
        if (undoTarget && viewMan) viewMan->addUndo();
    }
    bool mouseEntered(float, float) override {
        phase("enter");
        return wantsMoves;
    }
    void mouseMoved(float, float) override { phase("move"); }
    void mouseExited() override { phase("exit"); }
    bool handleValueKey(std::int32_t key, std::uint32_t) override {
        note(std::string("key ") + name + " " + std::to_string(key));
        return takesKeys;
    }
    // The answer comes from navigable, which is false by default; mouseWheel itself does not look
    // at the flag and logs whatever reaches it.
    bool canTakeMouseWheel() override { return navigable; }
    bool isKeyReceiver() const override { return keyReceiver; }
    // Setting parameter makes the control claim exactly one port without building one;
    // getParamInfo then answers for port 0 and leaves other numbers to the base.
    int getNumPorts() const override { return parameter ? 1 : AM_ViewControl::getNumPorts(); }
    const ParameterInfo* getParamInfo(int n) override {
        return parameter && n == 0 ? parameter : AM_ViewControl::getParamInfo(n);
    }
    void receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) override {
        // Kinds 60 and 63 are logged and not passed on to the base. For 63 the data must point to
        // a NUL-terminated text, as it is read as one.
        if (kind == 60)
            note("readout " + std::to_string(index));
        else if (kind == 63)
            note(std::string("preset ") + static_cast<const char*>(data));
        else
            AM_ViewControl::receiveMessage(sender, kind, index, data);
    }

    std::uint32_t fill = 0;
    std::uint32_t layerFill = 0xFFFFFFFFu;
    // The pointer is kept, not the text, so a replacement must outlive the control; a string
    // literal does.
    const char* typeName = "PaintControl";
    bool covers = false, takesMouse = true, takesKeys = false, navigable = false, keyReceiver = false;
    bool wantsMoves = true;
    bool timerWhileHidden = true;
    bool followsEngine = false;
    float wheelValue = 0.0f;
    const ParameterInfo* parameter = nullptr;
    std::function<void()> onTimer, onDown;
    // Leave empty for gestures without undo; both gesture methods test it before they touch the
    // manager.
    std::function<AM_UndoObject*()> undoTarget;
    Log* log = nullptr;

private:
    void note(const std::string& text) {
        if (log) log->push_back(text);
    }
    // Formats a pointer event with %g, which drops trailing zeros: a press on Top at 12.5, 30
    // becomes "down Top 12.5,30".
    std::string at(const char* what, float x, float y) {
        char text[128];
        std::snprintf(text, sizeof text, "%s %s %g,%g", what, name, static_cast<double>(x),
                      static_cast<double>(y));
        return text;
    }
    void phase(const char* what) {
        // The input phase is read from AM_ViewMan, so the control's manager pointer is cast first.
        // A manager of another kind, or none, is logged as -1.
        auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
        note(std::string(what) + " " + name + " " + std::to_string(manager ? manager->getInputPhase() : -1));
    }
};

// A control that takes drops, or refuses them.
class DropControl : public PaintControl, public AM_DragDrop::Receiver {
public:
    using PaintControl::PaintControl;
    void dragEnter(AM_DragDrop::Session&) override { logDrop("enter"); }
    void dragOver(AM_DragDrop::Session& session) override {
        logDrop("over");
        AM_DragDrop::SessionCore& core = session.getCore();
        // The effect is written anew on every move over the control, so changing accepts during a
        // drag shows at the next dragOver. drop() reads accepts itself and not this effect.
        core.currentDropInfo.dropEffect = accepts ? AM_DropEffect::kCopy : 0;
        core.describe(accepts ? "Copy to %1" : "Not Allowed", "");
    }
    void dragLeave(AM_DragDrop::Session&) override { logDrop("leave"); }
    bool drop(AM_DragDrop::Session&) override {
        logDrop("drop");
        return accepts;
    }
    bool accepts = true;

private:
    void logDrop(const char* what) {
        // note() is private to PaintControl, so the null check on log is repeated here.
        if (log) log->push_back(std::string(what) + " " + name);
    }
};

// A message box whose course the test steers: initWorks decides whether init succeeds, and the box
// is done once the test sets finished. Unlike PaintControl it needs a real log, which must outlive
// it because the destructor writes to it.
class PlainBox : public AM_View_IModalMessageBox {
public:
    PlainBox(Log* log, const char* name, bool initWorks) : log(log), name(name), initWorks(initWorks) {}
    ~PlainBox() override { log->push_back(std::string("deleted ") + name); }
    bool init() override { return initWorks; }
    void show() override { log->push_back(std::string("shown ") + name); }
    bool isDone() const override { return finished; }
    Log* log;
    const char* name;
    bool initWorks;
    bool finished = false;
};

// A graphic that draws nothing, for places that need an AM_Graphic with a name but no pixels.
class NoGraphic : public AM_Graphic {
public:
    explicit NoGraphic(AM_IViewMan* owner) : AM_Graphic(owner, 0) { setName("Plain"); }
    void drawFrame(AM_Context&, const AM_Rect&, float, float, float) override {}
};

// An edit of one float: the undo record of a test's gesture.
class FloatUndo : public AM_UndoObject {
public:
    // The float is borrowed and written through by undo and redo, so it must outlive the record.
    FloatUndo(const char* title, float* target) : AM_UndoObject(title), target(target) {}
    // Must run before the edit, and capture() after it; otherwise before already holds the new
    // value and the change goes unnoticed.
    void prepare() override { before = *target; }
    bool capture() override {
        after = *target;
        // False means that nothing changed. An edit from 0.25 to 0.75 gives true, while one that
        // returns to exactly 0.25 gives false.
        return after != before;
    }
    // Whole values are restored rather than differences, so repeating an undo or a redo has no
    // further effect.
    void undo() override { *target = before; }
    void redo() override { *target = after; }
    float* target;
    float before = 0.0f, after = 0.0f;
};

// The manager's scale changes and full redraws, counted.
class CountingViewMan : public AM_AGG_ViewMan {
public:
    CountingViewMan(AM_View_Interface* vi) : AM_AGG_ViewMan(vi, nullptr, nullptr) {}
    void setGuiScale(float scale) override {
        // Counts requests, including those for the scale already in force, and calls the base
        // makes through the virtual method.
        ++scaleChanges;
        AM_AGG_ViewMan::setGuiScale(scale);
    }
    void redrawAll() override {
        ++fullRedraws;
        AM_AGG_ViewMan::redrawAll();
    }
    // With a chooser the popup is not shown: the chooser answers the item as the user would.
    int32_t trackPopupMenu(const AM_PopupMenuDescription& description) override {
        return chooser ? chooser(description) : AM_AGG_ViewMan::trackPopupMenu(description);
    }
    // The number of the item with the text in the description's main menu, 0 for none.
    static int32_t itemNamed(const AM_PopupMenuDescription& description, const char* text) {
        // Only the first menu is searched, so entries of submenus are not found, and the first of
        // several equal labels wins. The description must hold at least one menu, or at() throws.
        for (const AM_PopupEntry& e : description.menus.at(0))
            if (e.label == text) return e.id;
        return 0;
    }
    const char* readPreference(const char* group, const char* name, int32_t id) override {
        ++preferenceReads;
        return AM_AGG_ViewMan::readPreference(group, name, id);
    }
    std::function<int32_t(const AM_PopupMenuDescription&)> chooser;
    int scaleChanges = 0, fullRedraws = 0, preferenceReads = 0;
};

// An editor of width x height layout units: a top view with a background colour and the manager,
// drawing offscreen at the given scale.
class Editor {
public:
    explicit Editor(float width = 200.0f, float height = 120.0f, float scale = 1.0f, bool skinTools = false) {
        manager = std::make_unique<CountingViewMan>(&vi);
        AM_ViewPluginDescription d;
        d.instanceKey = "viewman-input-tests";
        d.skinTools = skinTools;
        manager->setPluginDescription(d);
        // The window is sized in device pixels, while controls use layout units: 200 x 120 at
        // scale 2 gives a window of 400 x 240, and top stays 200 x 120.
        manager->initialize(AM_Rect{0.0f, 0.0f, width * scale, height * scale});
        // Skipped at scale 1, so this constructor adds nothing to scaleChanges for a plain editor.
        if (scale != 1.0f) manager->setGuiScale(scale);
        top = new PaintControl(manager.get(), "Top", {0.0f, 0.0f, width, height}, 0x202020FFu, &log);
        top->setContainer(true);
        manager->registerControl(top, nullptr);
    }
    ~Editor() {
        // The manager is destroyed here by hand because log is declared after it and would
        // otherwise be destroyed first, leaving the controls with a dangling pointer. beforeDelete
        // needs the manager still whole, so it comes before the reset.
        manager->beforeDelete();
        manager.reset();
    }
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // T needs PaintControl's constructor arguments; DropControl qualifies by inheriting them.
    // Without a parent the control goes under top. The returned pointer is for access only, since
    // the control joins the tree.
    template <typename T = PaintControl>
    T* add(const char* name, const AM_Rect& rect, std::uint32_t rgba, PaintControl* parent = nullptr) {
        auto* c = new T(manager.get(), name, rect, rgba, &log);
        (parent ? parent : top)->addChild(c, AM_ViewControl::kAllLayers, false);
        return c;
    }
    // Shows the tree outside edit mode and forgets what that painted and logged.
    void show(bool editing = false) {
        top->setVisible(true, AM_ViewControl::kAllLayers, false);
        top->setScriptPersistent(editing);
        // Visibility and edit state are set first so that the timer chain is built from the final
        // state.
        manager->updateTimerChain();
        settle();
    }
    void settle() {
        // Drawing first uses up the pending paints; clearing afterwards leaves a log that holds
        // only what the test causes next. The counters in vi and manager keep their values.
        manager->draw(nullptr);
        log.clear();
    }
    AM_AGG_Context& context() { return manager->getWindowContext(); }
    // The pixel at device (x, y) as 0xAARRGGBB.
    std::uint32_t pixel(int x, int y) {
        AM_AGG_Context& c = context();
        // Rows are stepped by the buffer's row length, not the editor's width: with a row length
        // of 200, pixel (3, 2) is element 403. Nothing checks the range, so x and y must lie
        // inside the window.
        return c.getPixels()[static_cast<std::size_t>(y) * c.getRowLength() + x];
    }
    int count(const std::string& prefix) const {
        int n = 0;
        // Matches only at the start of a line, and each match adds 1. "paint Top" therefore also
        // counts a control called "Topper"; end the prefix with a space to keep them apart.
        for (const auto& line : log)
            n += line.rfind(prefix, 0) == 0;
        return n;
    }
    // The base manager's press, without the window level's double-click detection.
    bool press(float x, float y, std::uint32_t flags = 0) {
        AM_Point p{x, y};
        // The qualified name bypasses virtual dispatch, so two quick presses at one spot stay two
        // single presses. The release, move and wheel helpers do go through the window-level
        // manager.
        return manager->AM_ViewMan::handleMouseDown(p, flags);
    }
    void release(float x, float y) {
        AM_Point p{x, y};
        manager->handleMouseUp(p);
    }
    void move(float x, float y) {
        AM_Point p{x, y};
        manager->handleMouseMove(p);
    }
    void wheel(float x, float y, float amount) {
        AM_Point p{x, y};
        manager->handleMouseWheel(p, 0, amount);
    }
    int undoRecords() const {
        int n = 0;
        // Walks the sibling chain from the head of the history; an empty history gives 0.
        for (AM_Tree* r = manager->getUndoHistory(); r; r = r->getNextSibling())
            ++n;
        return n;
    }

    // Declared before manager, which is built on its address and must not outlive it.
    RecordingInterface vi;
    std::unique_ptr<CountingViewMan> manager;
    PaintControl* top = nullptr;
    Log log;
};

} // namespace kvm
