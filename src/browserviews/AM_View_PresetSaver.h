// The preset saver: a small pane that stands for one preset list on the editor's panels. Port 0
// decides its flavour once: unbound it saves whole sounds (the list "Presets": a click opens "Save
// Preset", Alt saves over the current preset, the secondary button offers the file formats), bound
// to a module's preset-name text it shows that name and offers the module's presets, copy and paste
// of its settings and saving them, and bound to a parameter named "Tuning" it does the same over
// the tuning files without saving. One preset file of a kind the list takes can be dropped on it.
//
// Files: AM_View_PresetSaver.cpp (binding, drawing, properties, edit menu),
// AM_View_PresetSaverClicks.cpp (clicks, menus, commands), AM_View_PresetSaverSettings.cpp (module
// settings holder, settings text through the system clipboard, drops).
// Threads: editor thread only.
#pragma once

#include "controls/PresetViewDrag.h"
#include "gui/AM_DragReceiver.h"
#include "gui/AM_ViewControl.h"

#include <cstdint>
#include <string>
#include <vector>

class ModulePresetList;
class PresetListItem;

class AM_View_PresetSaver : public AM_ViewControl, public AM_DragDrop::Receiver {
public:
    static constexpr const char* kTypeName = "PresetSaver";
    enum Port : int { kPortPreset = 0, kPortFormat = 1, kPortLockable = 2, kPortCount = 3 };
    enum Colour : int { kBackground, kBorder, kText, kBackgroundHilite, kTextHilite, kColourCount };
    enum Graphic : int { kBackgroundGraphic, kForeGroundGraphic, kGraphicCount };
    // Mouse modifier bits.
    static constexpr uint32_t kShift = 1, kSecondary = 2, kControl = 4, kAlt = 8;
    // Menu items: the command is n * 65536 + 5.
    static constexpr uint32_t kCommandKind = 5;
    enum Item : uint32_t {
        kSaveSettings = 1,
        kShowInExplorer = 2,
        kLoadModulePreset = 3,
        kCopy = 4,
        kPaste = 5,
        kTagPatch = 6,
        kCloseTags = 7,
        kCopySettingsText = 8,
        kLoadSettingsText = 9,
        kFirstFormat = 20
    };
    static constexpr uint32_t commandOf(uint32_t n) { return n * 65536u + kCommandKind; }
    // The edit-mode command that attaches the client pane (low 16 bits).
    static constexpr uint32_t kAttachPaneCommand = 16;
    // Settings text on the system clipboard.
    static constexpr int32_t kSettingsTextKind = 23;
    static constexpr const char* kSettingsModule = "Dromvale";
    static constexpr const char* kProgramPrefix = "#pgm=";
    static constexpr std::size_t kProgramNameLimit = 255;

    // The module settings last copied by any saver of the process.
    struct SettingsClipboard {
        std::string kindName;   // the module kind's folder name
        std::string presetName; // the source saver's shown preset name
        std::vector<char> state;
    };
    // None before the first copy.
    static const SettingsClipboard* settingsClipboard();

    AM_View_PresetSaver(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 26.0f, 12.0f});
    ~AM_View_PresetSaver() override;
    const char* getTypeName() const override { return kTypeName; }

    // ---- the list ----
    const std::string& getListName() const { return listName; }
    const std::string& getModuleName() const { return moduleName; }
    const std::string& getPresetNameText() const { return presetNameText; }
    int32_t getCurrentFormat() const { return currentFormat; }
    AM_ViewControl* getClientPane() const { return clientPane; }
    void setClientPane(AM_ViewControl* pane) { clientPane = pane; }
    // The browser model of the saver's list; null when the view interface has none.
    ModulePresetList* findList() const;
    // 0 whole sounds, 2 module presets, 4 tuning files.
    virtual int presetKind() const;
    // Shows a module preset's name by writing it into port 0 (cut to the parameter's capacity less
    // one byte); nothing while port 0 is unbound.
    void setPresetNameText(const std::string& text);

    // ---- module settings ----
    virtual void copy();
    virtual bool canPaste() const;
    virtual void paste();

    // ---- settings text (the whole sound as "#pgm=" name, line feed, state) ----
    void copySettingsText();
    // False when nothing was applied.
    bool loadSettingsText();

    // ---- control operations ----
    void connectParameterPort(int port, const ParameterInfo* info) override;
    void setPortValue(int32_t port, const void* value) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;
    void paint(AM_Context& context) override;
    void writeProperties(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;

    // ---- drops ----
    // The feedback of a drag; refused ("Not Allowed", effect 0) unless exactly one usable preset
    // file of one compatible item is dragged with the copy effect allowed.
    AM_ClipboardDropInfo getDropFeedback(AM_DragDrop::Session& session);
    void dragEnter(AM_DragDrop::Session& session) override {
        session.getCore().currentDropInfo = AM_ClipboardDropInfo{};
    }
    void dragOver(AM_DragDrop::Session& session) override;
    void dragLeave(AM_DragDrop::Session& session) override { (void)session; }
    bool drop(AM_DragDrop::Session& session) override;
    void setDragSource(PresetViewDragOf source) { dragOf = std::move(source); }

    // The values of "PForm" the last format menu offered, in item order.
    const std::vector<int32_t>& getFormatMenuValues() const { return formatMenuValues; }

private:
    void bindTuning(const ParameterInfo* info);
    void bindModule(const ParameterInfo* info);
    bool openBrowserPane();
    bool openModuleMenu(float x, float y);
    bool openFormatMenu(float x, float y);
    bool wholeSoundClick(float x, float y, uint32_t modifiers);
    void saveModuleSettings();
    void showInExplorer();
    void loadModulePreset(const void* pointer);
    void chooseFormat(uint32_t n, const void* pointer);
    void showTagPane(bool visible);
    bool databaseReady(const ModulePresetList* list) const;
    const char* productName() const;

    AM_ViewControl* clientPane = nullptr; // not owned
    std::string listName = "Presets";
    std::string moduleName;
    std::string presetNameText = ".!.";
    int32_t textHAlign = 1;
    int32_t textVAlign = 1;
    float fontSize = 9.0f;
    float fontVOffset = -2.0f;
    int32_t currentFormat = 1;
    bool openBrowser = true;
    bool canCopyPaste = true;
    bool canSave = true;
    std::vector<int32_t> formatMenuValues;
    PresetViewDragOf dragOf = PresetViewDrags::fromSession;
};
