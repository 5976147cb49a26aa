// The info display: the editor's status line. In order of precedence it shows a running
// background job's progress, a status text, for a short time the parameter just touched or
// hovered, and otherwise the loaded preset's name in large type (or the plug-in title). Its click
// menu lists the presets of the current folder and "init"; it offers the init actions to buttons
// and receives the view manager's parameter-info posts. A single preset dragged onto it is loaded
// (or first copied into the selected file folder).
//
// Threads: editor thread only; the job's progress record is written by the job's thread and only
// read here (its reads are safe from any thread).
#pragma once

#include "browser/PresetDrag.h"
#include "controls/View_ButtonAction.h"
#include "graphics/AM_WatchedPointer.h"
#include "gui/AM_DragReceiver.h"
#include "gui/AM_FontControl.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ModulePresetList;
class PresetListDragSource;
namespace AM_FileArchive {
class Progress;
}

class AM_View_InfoDisplay : public AM_FontControl,
                            public View_AbstractButtonActionProvider,
                            public AM_DragDrop::Receiver {
public:
    static constexpr const char* kTypeName = "InfoDisplay";
    static constexpr uint32_t kInfoTargetFlag = 0x800000u;
    static constexpr int32_t kInfoTicks = 100, kPresetGuardTicks = 10, kModeRefreshTicks = 50;
    // Messages it takes: a parameter readout of kind index, a status line (StatusRecord*), an
    // archive job's progress (std::shared_ptr<AM_FileArchive::Progress>*), the preset name (char*),
    // and that the parameters were refreshed.
    static constexpr int32_t kMsgParameterReadout = 60, kMsgStatus = 61, kMsgPostProgress = 62,
                             kMsgPresetPath = 63, kMsgRefreshParameters = 70;
    static constexpr uint32_t kKindCommand = 5, kKindMode = 27, kKindSetParameter = 29;
    // The record of kMsgStatus.
    struct StatusRecord {
        const char* text;
        const char* argument;
    };
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // The preset drag a session carries (none: the drag brings nothing a list can read). Without
    // one the window's drag content is read.
    using DragOf = std::function<PresetDrag*(AM_DragDrop::Session&)>;

    AM_View_InfoDisplay(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 200.0f, 24.0f});
    ~AM_View_InfoDisplay() override;
    // Constructs and registers the two actions.
    static AM_GuiObject* create(AM_IViewMan* viewMan);
    const char* getTypeName() const override { return kTypeName; }

    // ---- own operations ----
    virtual void registerActions();
    virtual void refreshModeValue();
    // Loads the init sound as one undo step.
    void initPluginState();

    // ---- drops ----
    // Fills result (refused, "Not Allowed", effect 0 unless accepted) and stores the effect in the
    // drag; true when the drop would load a preset. A drag from a browser view of another list
    // (source) is refused.
    bool getDropFeedback(PresetDropInfo& result, PresetDrag& drag,
                         const PresetListDragSource* source = nullptr);
    // True when a preset was loaded.
    bool drop(PresetDrag& drag);
    void setDragSource(DragOf source) { dragOf = std::move(source); }

    // ---- AM_DragDrop::Receiver ----
    void dragEnter(AM_DragDrop::Session& session) override { dragOver(session); }
    void dragOver(AM_DragDrop::Session& session) override;
    void dragLeave(AM_DragDrop::Session&) override {}
    bool drop(AM_DragDrop::Session& session) override;

    // ---- View_AbstractButtonActionProvider ----
    std::string getOwnerName() const override { return std::string(name).substr(0, 31); }
    std::string getOwnerTypeName() const override { return kTypeName; }
    View_AbstractButtonActionProvider* getButtonActionProvider() override { return this; }

    // ---- control operations ----
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    void connectParameterPort(int port, const ParameterInfo* info) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    bool mouseEntered(float x, float y) override;
    void timer() override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;
    void paint(AM_Context& context) override;
    void setVisible(bool visible, uint32_t layerMask, bool withSiblings) override;
    AM_ViewControl* getControlInPoint(float px, float py, bool log, AM_ViewControl* best) override;
    void writeProperties(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    // The control that also receives the info posts (60) and preset names (63); watched, so a
    // deleted listener is never called.
    void setListener(AM_ViewControl* control) { listener = control; }
    AM_ViewControl* getListener() const { return listener; }

    // ---- state ----
    // The list the menus and the init state work on: the view interface's "Presets" model.
    ModulePresetList* presetList();
    void setClock(Clock clock) { now = std::move(clock); }
    uint32_t getInfoMask() const { return infoMask; }
    int32_t getInfoCountdown() const { return infoCountdown; }
    int32_t getPresetGuard() const { return presetGuard; }
    int32_t getInfoKind() const { return infoKind; }
    const std::string& getStatusText() const { return statusText; }
    const std::string& getPresetName() const { return presetName; }
    bool hasJob() const { return job != nullptr; }
    float getLargeSize() const { return largeSize; }
    int32_t getLargeVerticalAlignment() const { return largeAlignment; }
    int32_t getFitCount() const { return fitCount; }
    float getBigFontScale() const { return bigFontScale; }
    const std::vector<std::string>& getMenuPresetPaths() const { return menuPresetPaths; }
    // What paint drew last, line by line ("what|text"), for a look without pixels.
    const std::vector<std::string>& getPaintedTexts() const { return painted; }

private:
    // The size and alignment of text (the name or the title) in the box; remembers the text.
    void fitName(AM_Context& context, const std::string& text);
    void drawLine(AM_Context& context, const std::string& text, float offset, int32_t align, float size);
    void bindPort(int port, const char* parameter);
    void buildCellTable(std::vector<std::string>& cells, const ParameterInfo* info, bool modes);

    uint32_t infoMask = 0xffffu;
    int32_t infoKind = 1;
    int32_t infoCountdown = 10;
    int32_t presetGuard = kPresetGuardTicks;
    bool channel = false;
    int32_t modeCount = 0, modeValue = 0, modeRefreshCountdown = 0;
    std::vector<std::string> modeNames, learnModeNames, learnTypeNames;
    float bigFontScale = 2.4f, topOffset = 0.05f, bottomOffset = 0.5f, bigOffset = -0.1f;
    std::string presetName;
    bool nameChanged = false;
    float largeSize = 0.0f;
    std::string fittedText; // what largeSize was fitted to
    int32_t largeAlignment = 0;
    int32_t fitCount = 0;
    std::string statusText;
    std::string title;
    std::shared_ptr<AM_FileArchive::Progress> job;
    bool jobFinished = false;
    std::chrono::steady_clock::time_point finishedAt;
    std::string jobText;
    int32_t jobTotal = 0, jobCurrent = 0;
    float jobPercent = 0.0f;
    std::vector<std::string> menuPresetPaths;
    std::vector<std::string> painted;
    Clock now = [] { return std::chrono::steady_clock::now(); };
    DragOf dragOf;
    AM_Watched<AM_ViewControl> listener;
};

// The two actions the info display offers: the init state at once, and after a confirmation box.
class AM_View_InfoDisplay_InitPluginStateAction : public View_ButtonAction {
public:
    AM_View_InfoDisplay_InitPluginStateAction(AM_View_InfoDisplay* display, const char* actionName)
        : View_ButtonAction(display, actionName, true), display(display) {}
    void perform() override;

protected:
    AM_View_InfoDisplay* display;
};

class AM_View_InfoDisplay_InitPluginStateActionWithConfirm
    : public AM_View_InfoDisplay_InitPluginStateAction {
public:
    using AM_View_InfoDisplay_InitPluginStateAction::AM_View_InfoDisplay_InitPluginStateAction;
    void perform() override;
};
