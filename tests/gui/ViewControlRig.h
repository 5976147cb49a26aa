// Controls over a real engine and view interface: a view manager for controls with a real undo
// history (pending group, capture on commit, undo and redo), selection, edit settings, recorded
// menus, preferences and redraws; a small control type with ports, listener ports, colour and
// graphic slots and inspector properties; a Label and a container type.
#pragma once

#include "ViewInterfaceRig.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_ViewPreferenceItem.h"
#include "guibase/AM_UndoObject.h"
#include "guibase/AM_ViewProperty.h"
#include "params/AM_ValueToStringObject.h"
#include "voices/AM_MidiAssignMap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kvc {

// Surrounds controls under test with a real engine, a view interface over it and a ControlViewMan
// that keeps undo steps, selection and Z layers itself and just records much of the rest.
// ControlRig engages the engine, links interface and manager in both directions and creates named
// controls. Undo records collect in one pending group, addUndo turns the group into a history
// step, and undo and redo move a cursor through the steps. The manager deletes the control tree
// itself, because controls call it while they are destroyed.
inline const std::int32_t kNumericTypes[] = {0, 1, 2, 3, 5};
inline const std::int32_t kFloatTypes[] = {1};
// The 5 is the number of entries in kNumericTypes and has to change with it.
inline const AM_ViewPortDescriptor kPorts[2] = {{0, "value", 5, kNumericTypes},
                                                {1, "second", 5, kNumericTypes}};
inline const AM_ViewPortDescriptor kListenerPorts[1] = {{0, "follow", 5, kNumericTypes}};
inline const char kColourNames[2][32] = {"Background", "Frame"};
inline const char kGraphicNames[1][32] = {"Face"};
inline const char kShapeNames[4][32] = {"Sine", "Saw", "Square", ""};

// A knob-like control: two ports, one listener port, two colours, one graphic, five properties.
class TestControl : public AM_ViewControl {
public:
    explicit TestControl(AM_IViewMan* manager, const AM_Rect& rect = {0, 0, 40, 20}, bool asContainer = false)
        : AM_ViewControl(manager, rect) {
        setContainer(asContainer);
        // Each count goes with the array after it: two ports, one listener port, two colours and
        // one graphic. A count larger than its array would make the base class read past the end.
        setupColoursAndGraphics(0, 2, kPorts, 1, kListenerPorts, 2, kColourNames, 1, kGraphicNames, false);
        // The factory receives only the manager, so a control made through it starts with the
        // default 40 by 20 rectangle and is not a container.
        setFactory(&create);
    }
    ~TestControl() override {
        // The counter belongs to the test and has to outlive the control; without one, destruction
        // is not counted.
        if (destroyed) ++*destroyed;
    }
    static AM_GuiObject* create(AM_IViewMan* manager) { return new TestControl(manager); }
    // The name follows the container flag, so one class serves as both types.
    // ControlViewMan::createControl knows "TestKnob" but not "Pane".
    const char* getTypeName() const override { return isContainer() ? "Pane" : "TestKnob"; }

    int listProperties(AM_ViewProperty* out, int capacity) override {
        // The properties hold addresses of this object's members, so a list is valid only as long
        // as this control and has to be fetched again for another one.
        const AM_ViewProperty all[] = {AM_ViewProperty::makeFloat("Amount", &amount, 0, 1, 0.5f, 0.01f),
                                       AM_ViewProperty::makeFloat("Fine", &fine, 0, 1, 0.0f, 0.001f),
                                       AM_ViewProperty::makeInt("Shape", &shape, 0, 2, 0, kShapeNames),
                                       AM_ViewProperty::makeText("Caption", caption, sizeof caption),
                                       AM_ViewProperty::makeOnOff("Glow", &glow, true)};
        // A smaller capacity cuts the list from the end: with 3 the caller gets Amount, Fine and
        // Shape. The 5 has to follow the size of the array above.
        const int n = std::min<int>(capacity, 5);
        for (int i = 0; i < n; ++i)
            out[i] = all[i];
        return n;
    }
    bool mouseDown(float x, float y, std::uint32_t) override {
        // The press is noted even when takesMouse is false and the control declines it.
        downs.push_back({x, y});
        return takesMouse;
    }
    void mouseDrag(float, float y, std::uint32_t) override {
        // The value comes from the absolute position and not from the distance moved: with
        // dragBase 10.5, y = 10 gives 0.5 and y = 9.75 gives 0.75. Moving up raises the value, and
        // no limit is applied here.
        const float v = dragBase - y;
        setPortValueFromNormalized(0, &v);
    }
    void mouseWheel(float, float, std::uint32_t, float step) override {
        const float v = getValue(0) + step;
        setPortValueFromNormalized(0, &v);
    }
    void listenerValueChanged(int n, const void* value) override {
        float v = 0;
        // The value arrives as raw bytes and is read as a float, so the followed port has to
        // deliver one.
        std::memcpy(&v, value, sizeof v);
        heard.push_back({n, v});
    }
    const std::vector<std::string>* getValueNames(int) override {
        // Null tells the caller that there are no names, so it never receives an empty list.
        return valueNames.empty() ? nullptr : &valueNames;
    }
    void paint(AM_Context& context) override {
        // The name is logged before the fill is looked at, so a control that draws nothing still
        // shows up in the paint order.
        if (paintLog) paintLog->push_back(name);
        // Zero means no fill, so the colour value 0 cannot be painted by this control.
        if (fill) {
            context.setColourHex(fill);
            context.fillRect(bounds);
        }
    }
    void listPreferences(std::vector<const AM_ViewPreferenceItem*>& list) override {
        // The list gets addresses inside preferences, so that vector must not change while the
        // list is in use.
        for (const AM_ViewPreferenceItem& item : preferences)
            list.push_back(&item);
    }
    bool isListeningToPreference(const char* preference) const override { return listens == preference; }
    void notifyPreferenceChanged(const char* preference, const char* value) override {
        changes.push_back(std::string(preference) + "=" + value);
    }

    float amount = 0.5f, fine = 0.0f;
    std::int32_t shape = 0;
    char caption[16] = {};
    bool glow = true;
    bool takesMouse = true;
    float dragBase = 0.0f;
    std::uint32_t fill = 0;
    std::vector<std::string>* paintLog = nullptr;
    std::vector<std::pair<float, float>> downs;
    std::vector<std::pair<int, float>> heard;
    std::vector<std::string> valueNames;
    std::vector<AM_ViewPreferenceItem> preferences;
    std::vector<std::string> changes;
    std::string listens;
    int* destroyed = nullptr;
};

class TestLabel : public AM_ViewControl {
public:
    explicit TestLabel(AM_IViewMan* manager) : AM_ViewControl(manager, {0, 0, 30, 10}) {
        setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
        setFactory(&create);
    }
    static AM_GuiObject* create(AM_IViewMan* manager) { return new TestLabel(manager); }
    const char* getTypeName() const override { return "Label"; }
    const char* getText() const override { return text.c_str(); }
    // Null is turned into empty text because a std::string cannot be assigned from a null pointer.
    void setText(const char* value) override { text = value ? value : ""; }
    std::string text;
};

class TestGraphic : public AM_Graphic {
public:
    TestGraphic(AM_IViewMan* manager, const char* graphicName, float w, float h) : AM_Graphic(manager, 0) {
        setName(graphicName);
        setWidth(w), setHeight(h);
    }
    // Draws no pixels and notes the target rectangle, so the size of drawn is the number of frames
    // requested.
    void drawFrame(AM_Context&, const AM_Rect& rect, float, float, float) override { drawn.push_back(rect); }
    std::vector<AM_Rect> drawn;
};

struct MenuItem {
    std::int32_t menu;
    std::uint32_t id;
    std::string text;
    void* pointer;
    std::uint32_t flags;
};

// The view manager as controls see it, with a real undo history of groups.
class ControlViewMan : public kgui::RecordingViewMan {
public:
    ControlViewMan() : formatters(AM_createStandardFormatters()) {}
    const char* getVersionModule() override { return versionModule.c_str(); }
    std::string versionModule;
    // Undo records go first, while the controls they were made for still exist. The pointers are
    // set to null so that nothing later in the destruction meets a deleted object.
    ~ControlViewMan() override {
        history.clear();
        delete pending;
        pending = nullptr;
        delete root; // while this class still answers the controls' calls
        root = nullptr;
    }

    // ---- colours, graphics, formatters ----
    AM_Colour* findColour(const char* colourName) override {
        // A linear search in order of adding, so the first of two colours with the same name wins.
        // A null name finds nothing.
        for (auto& c : colourList)
            if (colourName && std::strcmp(c->getName(), colourName) == 0) return c.get();
        return nullptr;
    }
    AM_Colour* addNamedColour(const char* colourName, std::uint32_t rgba) {
        colourList.push_back(std::make_unique<AM_Colour>(this, colourName, rgba));
        // The list holds unique_ptrs, so the returned pointer stays valid when more colours are
        // added.
        return colourList.back().get();
    }
    AM_Graphic* getGraphic(const char* graphicName) override {
        for (auto& g : graphicList)
            if (graphicName && std::strcmp(g->getName(), graphicName) == 0) return g.get();
        return nullptr;
    }
    TestGraphic* addNamedGraphic(const char* graphicName, float w = 10, float h = 10) {
        graphicList.push_back(std::make_unique<TestGraphic>(this, graphicName, w, h));
        return graphicList.back().get();
    }
    AM_ValueToStringObject* findValueToStringObject(const char* formatterName) override {
        return AM_findValueToString(formatters.get(), formatterName);
    }
    AM_View_Interface* getViewInterface() override { return vi; }

    // ---- registration and redraws ----
    void registerControl(AM_ViewControl* control, AM_ViewControl* parent) override {
        // A host set earlier is kept. The first control registered without a parent becomes the
        // root, and later ones only raise the count.
        if (!control->getHost()) control->setHost(&host);
        if (!parent && !root) root = control;
        ++registrations;
    }
    // Makes control a top-level control (the first becomes the root) and registers it.
    template <typename T> T* addTop(T* control) {
        // The root is tested before registration; the other way round, the first control would
        // already be the root and would be appended to itself.
        if (root) static_cast<AM_Tree*>(root)->appendSibling(control);
        registerControl(control, nullptr);
        return control;
    }
    AM_ViewControl* rootControl() const { return dynamic_cast<AM_ViewControl*>(root); }
    // The rectangle is ignored, so the control has its type's default size. Any name but the two
    // below gives null, "Pane" included.
    AM_ViewControl* createControl(const char* typeName, const AM_Rect*) override {
        if (typeName && std::strcmp(typeName, "Label") == 0) return new TestLabel(this);
        if (typeName && std::strcmp(typeName, "TestKnob") == 0) return new TestControl(this);
        return nullptr;
    }
    void redrawArea(const AM_Rect& area) override { redraws.push_back(area); }
    std::int32_t getZLayerIndex(const AM_ViewControl* control) const override {
        for (std::size_t i = 0; i < zLayers.size(); ++i)
            if (zLayers[i] == control) return static_cast<std::int32_t>(i);
        return -1;
    }
    void setZLayer(AM_ViewControl* control, bool) override {
        // A control already in the list keeps its position, so the index lookup never meets a
        // duplicate.
        if (getZLayerIndex(control) < 0) zLayers.push_back(control);
    }
    void removeFromZLayers(AM_ViewControl* control) override { std::erase(zLayers, control); }
    AM_ViewControl** getZLayerCompanions() override { return zLayerCompanions.data(); }
    // The list as the manager hands it out: 128 entries, the first empty one ends it.
    AM_ViewControl** getZLayerList() override {
        // Clearing first removes controls that have left the list and ends it after the last copy:
        // two controls fill entries 0 and 1, and entry 2 is null. The same table is used for each
        // call, so a new call overwrites the previous result.
        zLayerTable.fill(nullptr);
        std::copy_n(zLayers.begin(), std::min<std::size_t>(zLayers.size(), zLayerTable.size()),
                    zLayerTable.begin());
        return zLayerTable.data();
    }
    void requestTimerChainUpdate() override { ++timerChainRequests; }

    // ---- undo ----
    void addPendingUndo(AM_UndoObject* record) override {
        // The first record becomes the head of the group and the later ones its children, so the
        // step carries the first record's name in titles(). The manager owns the records from here
        // on.
        if (!pending)
            pending = record;
        else
            pending->AM_Tree::addChild(record);
    }
    void addUndo() override {
        // The group is taken out before it is captured, so a record added during the capture
        // starts a new group instead of joining this one.
        AM_UndoObject* group = std::exchange(pending, nullptr);
        if (!group) return;
        // A capture that reports false leaves no step. The group is deleted before the history is
        // touched, so steps that were undone can still be redone.
        if (!group->captureTree(true)) {
            delete group;
            return;
        }
        // With three steps and two of them undone the cursor is 1: the resize leaves one step, the
        // new one makes it two, and the cursor moves to 2.
        history.resize(cursor); // a new step drops what was undone
        history.emplace_back(group);
        cursor = history.size();
    }
    bool undo() {
        if (cursor == 0) return false;
        // isPropagatingEdits answers false while the step is undone, so controls that ask do not
        // spread the restored values. The former setting is put back afterwards.
        const bool propagating = propagate;
        propagate = false;
        // The cursor is one past the last applied step, so it is lowered before it is used as an
        // index.
        history[--cursor]->undoTree(true);
        propagate = propagating;
        return true;
    }
    bool redo() {
        if (cursor >= history.size()) return false;
        const bool propagating = propagate;
        propagate = false;
        // The step at the cursor is the first undone one; the cursor moves past it, so undo finds
        // the same step again.
        history[cursor++]->redoTree(true);
        propagate = propagating;
        return true;
    }
    // The cursor has to go back to 0 with the steps, or undo would index an empty history. A
    // pending group stays as it is.
    void clearHistory() {
        history.clear();
        cursor = 0;
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        // Lists the whole history, including steps that were undone and not yet dropped.
        for (const auto& g : history)
            out.push_back(g->getName());
        return out;
    }

    // ---- selection and edit settings ----
    AM_ViewControl* getSelectionHead() const override { return head; }
    void setSelectionHead(AM_ViewControl* control) override { head = control; }
    void selectControl(AM_ViewControl* control, bool add) override {
        AM_ViewControl* top = rootControl();
        if (!top) return;
        AM_ViewControl* tail = nullptr;
        // Without add, a pass with no control comes first to drop the old selection. tail is set
        // back to null so that the second pass starts from the same state.
        if (!add) top->setSelected(tail, nullptr, false, true);
        tail = nullptr;
        top->setSelected(tail, control, false, false);
        // The head is searched for in the tree instead of being set to control, because with add
        // an earlier control may already be selected.
        head = firstSelected(top);
    }
    // Searches depth first: the control itself, then everything below it, then its next sibling. A
    // control marked kInsideSelected is not returned itself, but its children are still searched.
    // A null start gives null.
    static AM_ViewControl* firstSelected(AM_ViewControl* c) {
        for (; c; c = c->getNextSiblingControl()) {
            if (c->isSelected() && !(c->getControlFlags() & AM_ViewControl::kInsideSelected)) return c;
            if (AM_ViewControl* below = firstSelected(c->getFirstChildControl())) return below;
        }
        return nullptr;
    }
    AM_ViewControl* getKeyTargetControl() const override { return keyTarget; }
    bool isPropagatingEdits() const override { return propagate; }
    bool isEditMode() const override { return editMode; }
    std::int32_t getCloningMode() const override { return cloningMode; }
    bool showsResizeHandles() const override { return handles; }
    AM_ViewControl* getTemplateControl() const override { return pattern; }
    void setTemplateControl(AM_ViewControl* control) override { pattern = control; }

    // ---- menus and text input ----
    std::int32_t createMainMenu(AM_ViewControl* control, float, float, std::int32_t contextValue) override {
        items.clear();
        submenus.clear();
        menuContext = contextValue;
        preselected = 0;
        // Entry 0 is the top menu, with parent -1, and the returned 0 is its index.
        submenus.push_back({-1, control ? control->getName() : ""});
        return 0;
    }
    std::int32_t addSubMenu(std::int32_t parent, const char* title) override {
        submenus.push_back({parent, title});
        // The handle of a submenu is its index in submenus, so entries must not be removed or
        // reordered while a menu is being built.
        return static_cast<std::int32_t>(submenus.size() - 1);
    }
    std::int32_t addMenuItem(std::int32_t menu, std::uint32_t id, const char* text, void* pointer,
                             std::uint32_t flags) override {
        items.push_back({menu, id, text, pointer, flags});
        // Items are numbered from 1, since the size is taken after the push: the first item gets
        // 1. That leaves 0 free for no preselected item.
        return static_cast<std::int32_t>(items.size());
    }
    void preselectMenuItem(std::int32_t item) override { preselected = item; }
    // Nothing is sorted; the count shows how many items the menu had when sorting was requested.
    void sortMenus() override { sortedAtItem = static_cast<std::int32_t>(items.size()); }
    bool showPopupMenu() override {
        ++menusShown;
        // No menu appears, and the test sets the answer in advance through menuResult.
        return menuResult;
    }
    // The submenu reached by the titles from the top menu; -1 when missing.
    std::int32_t submenu(const std::vector<std::string>& path) const {
        // Starts at the top menu and takes one title per step. If "Edit" under menu 0 has index 2,
        // the next title is looked for among entries whose parent is 2. An empty path gives 0, and
        // the first of equal titles wins.
        std::int32_t at = 0;
        for (const std::string& title : path) {
            std::int32_t found = -1;
            for (std::size_t i = 0; i < submenus.size() && found < 0; ++i)
                if (submenus[i].first == at && submenus[i].second == title)
                    found = static_cast<std::int32_t>(i);
            if (found < 0) return -1;
            at = found;
        }
        return at;
    }
    std::vector<MenuItem> itemsOf(std::int32_t menu) const {
        // The items are copied, so the result stays usable after the next menu clears the list.
        std::vector<MenuItem> out;
        for (const MenuItem& item : items)
            if (item.menu == menu) out.push_back(item);
        return out;
    }
    // The pointer goes into items and is lost when another item is added or a new menu begins.
    // With equal texts the first item is returned.
    const MenuItem* item(const std::string& text) const {
        for (const MenuItem& i : items)
            if (i.text == text) return &i;
        return nullptr;
    }
    void beginTextInput(AM_ViewControl* control, std::int32_t maxLength, char* buffer, const char*,
                        std::int32_t) override {
        // The buffer stays the control's own; only its address and size are kept, so the control
        // has to live until endTextInput.
        textInputControl = control;
        textInputBuffer = buffer;
        textInputLength = maxLength;
    }
    // The input ended with text: the buffer is edited in place, then message 67 goes out.
    void endTextInput(const char* text) {
        // beginTextInput has to come first, as it supplies the buffer. The length includes the
        // closing zero, so a length of 8 keeps seven characters.
        std::snprintf(textInputBuffer, static_cast<std::size_t>(textInputLength), "%s", text);
        textInputControl->receiveMessage(nullptr, AM_ViewControl::kMsgTextInputEnded, 0, textInputBuffer);
    }

    // ---- preferences and MIDI ----
    const char* readPreference(const char* section, const char* key, std::int32_t) override {
        // Section and key are joined by a bar into one map key. The pointer goes into the stored
        // string, so it may be lost when that preference is stored again.
        auto it = prefs.find(std::string(section) + "|" + key);
        return it == prefs.end() ? nullptr : it->second.c_str();
    }
    void storePreference(const char* section, const char* key, const char* value, std::int32_t, std::int32_t,
                         bool save) override {
        // prefs holds just the latest value, while stores keeps each call in order and marks those
        // with the save flag.
        prefs[std::string(section) + "|" + key] = value;
        stores.push_back(std::string(section) + "|" + key + "=" + value + (save ? " saved" : ""));
    }
    void setPreferenceGUIInfo(const char*, const char*, std::int32_t, const AM_ViewPreferenceItem*) override {
        ++guiInfos;
    }
    void registerPreferenceListener(const char* section, const char* key, std::int32_t,
                                    AM_View_IPreferenceListener*) override {
        listeners.push_back(std::string(section) + "|" + key);
    }
    void unregisterPreferenceListener(const char* section, const char* key, std::int32_t,
                                      AM_View_IPreferenceListener*) override {
        // Noted in a list of its own and not taken out of listeners, so a test can compare both
        // lists.
        removed.push_back(std::string(section) + "|" + key);
    }
    MidiAssignMap* getMidiAssignMap() override { return &assignMap; }
    bool isMidiLearnTarget(std::int32_t index) const override { return learnTarget == index; }
    void startMidiLearn(std::int32_t index) override { learnCalls.push_back(index); }
    // Unlearning is logged as a negative number in the same list: index 0 becomes -1 and index 3
    // becomes -4. The extra 1 keeps index 0 apart from a learn call.
    void unlearnMidi(std::int32_t index) override { learnCalls.push_back(-index - 1); }

    // Not owned; it stays null until the rig or a test sets it.
    AM_View_Interface* vi = nullptr;
    std::unique_ptr<AM_ValueToStringObject> formatters;
    std::vector<std::unique_ptr<AM_Colour>> colourList;
    std::vector<std::unique_ptr<TestGraphic>> graphicList;
    std::vector<AM_Rect> redraws;
    std::vector<AM_ViewControl*> zLayers;
    std::array<AM_ViewControl*, 128> zLayerCompanions{};
    std::array<AM_ViewControl*, 128> zLayerTable{};
    int registrations = 0, timerChainRequests = 0, menusShown = 0, guiInfos = 0;
    bool menuResult = false; // what showPopupMenu answers
    AM_UndoObject* pending = nullptr;
    std::vector<std::unique_ptr<AM_UndoObject>> history;
    // The number of applied steps: those before it can be undone, those from it on can be redone.
    // It stays between 0 and history.size().
    std::size_t cursor = 0;
    AM_ViewControl* head = nullptr;
    AM_ViewControl* keyTarget = nullptr;
    AM_ViewControl* pattern = nullptr;
    bool propagate = false, editMode = false, handles = true;
    std::int32_t cloningMode = 0;
    std::vector<MenuItem> items;
    std::vector<std::pair<std::int32_t, std::string>> submenus{{-1, ""}}; // 0: the top menu
    std::int32_t menuContext = -1;
    std::int32_t preselected = 0;   // the item the shown menu opens with highlighted
    std::int32_t sortedAtItem = -1; // the item count when sorting was asked for; -1 never
    AM_ViewControl* textInputControl = nullptr;
    char* textInputBuffer = nullptr;
    std::int32_t textInputLength = 0;
    std::map<std::string, std::string> prefs;
    std::vector<std::string> stores, listeners, removed;
    MidiAssignMap assignMap;
    std::int32_t learnTarget = -1;
    std::vector<std::int32_t> learnCalls;
};

// A format view interface that records host gestures.
class TouchingViewInterface : public kgui::EngineViewInterface {
public:
    using kgui::EngineViewInterface::EngineViewInterface;
    void touchParameter(std::int32_t id, bool begin) override {
        // A gesture on parameter 7 is logged as "+7" when it begins and "-7" when it ends, in one
        // list, so pairing and order can be checked.
        touches.push_back((begin ? "+" : "-") + std::to_string(id));
    }
    // A host that offers its own context-menu items and records which it ran.
    std::vector<HostMenuItem> getHostMenuItems(std::int32_t id) override {
        hostMenuAsked.push_back(id);
        return hostItems;
    }
    bool runHostMenuItem(std::int32_t n) override {
        hostItemsRun.push_back(n);
        // The request is noted even if the number is out of range, in which case the answer is
        // false.
        return n >= 0 && n < static_cast<std::int32_t>(hostItems.size());
    }
    std::vector<std::string> touches;
    std::vector<HostMenuItem> hostItems;
    std::vector<std::int32_t> hostMenuAsked, hostItemsRun;
};

// The product side: an engaged engine, the view interface, then the manager (destroyed first).
struct ControlRig {
    explicit ControlRig(std::function<void(ktest::TestEngine&)> build, std::int32_t metas = 0,
                        std::int32_t targets = 0) {
        // The build function, description and meta configuration have to be in place before
        // engage, which brings the engine up with them.
        engine.build = std::move(build);
        engine.description.hasModSources = true;
        if (metas > 0) engine.setMetaConfiguration(metas, targets);
        engine.engage();
        viewMan.vi = &vi;
        // Attached last, when the engine runs and the manager already knows the interface, so
        // calls made from here on find both ends linked.
        vi.attach(&viewMan);
    }
    // A top-level container at (0, 0, 400, 300), visible, outside layout editing.
    TestControl* makeRoot() {
        // addTop makes the first control the root, which the manager deletes together with its
        // tree; the caller gets a plain pointer.
        auto* top = viewMan.addTop(new TestControl(&viewMan, {0, 0, 400, 300}, true));
        top->setName("root");
        top->setScriptPersistent(false);
        top->setVisible(true, AM_ViewControl::kAllLayers, false);
        return top;
    }
    TestControl* add(AM_ViewControl* parent, const AM_Rect& rect, const char* controlName) {
        auto* c = new TestControl(&viewMan, rect);
        c->setName(controlName);
        parent->addChild(c, AM_ViewControl::kAllLayers, true);
        // Under a parent in layout editing the child keeps its persistent state; elsewhere it is
        // cleared, as for the root.
        if (!parent->hasEditFlag()) c->setScriptPersistent(false);
        return c;
    }
    const ParameterInfo* param(const char* module, const char* name) {
        return vi.findParameterByName(module, name);
    }
    float value(const char* module, const char* name) {
        // Read from the engine and not from a control, so it shows whether a change really arrived
        // there.
        return engine.getParameterValue(vi.idOf(module, name), false);
    }

    // Members are destroyed in reverse order, so controls deleted by the manager can still reach
    // the interface and the engine.
    ktest::TestEngine engine;
    TouchingViewInterface vi{engine};
    ControlViewMan viewMan;
};

} // namespace kvc
