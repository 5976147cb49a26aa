// The two-state button ("Button On-Off"): a toggle between the parameter's minimum and the button's
// on-value, a momentary button held on for at least three ticks, a member or master of a radio
// group sharing one parameter, a switch that shows and hides a client pane, a command button of the
// view manager (presets, links, the help menu) and a trigger of other controls' button actions.
//
// Threads: editor thread only.
#pragma once

#include "controls/View_ButtonActionClient.h"
#include "gui/AM_FontControl.h"
#include "gui/AM_ICommandButton.h"
#include "gui/AM_ValueNameTable.h"
#include "gui/AM_ViewControl.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <utility>

class AM_View_Button;

// Asked first on every press of a button it is installed on.
class AM_View_MenuDelegate {
public:
    virtual ~AM_View_MenuDelegate() = default;
    // {handled, return value}
    virtual std::pair<bool, bool> onMouseDown(AM_View_Button& button, float x, float y,
                                              uint32_t modifiers) = 0;
};

class AM_View_Button : public AM_ViewControl, public View_ButtonActionClient, public AM_ICommandButton {
public:
    static constexpr const char* kTypeName = "Button On-Off";
    static constexpr int32_t kMsgGroupValue = 46;
    static constexpr int32_t kMsgPaneChanged = 45;
    static constexpr int32_t kPushTicks = 3;
    static constexpr uint32_t kRevisionNumber = 13510;

    explicit AM_View_Button(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 26.0f, 12.0f});
    ~AM_View_Button() override;
    const char* getTypeName() const override { return kTypeName; }
    bool isMidiLearnable() const override { return true; } // the MIDI-learn overlay takes it
    const char* getClientName() const override { return name; }

    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    void connectParameterPort(int port, const ParameterInfo* info) override;
    void setPortValue(int32_t n, const void* value) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    bool mouseEntered(float x, float y) override;
    void timer() override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;
    void paint(AM_Context& context) override;
    AM_ViewControl* cloneChildren(bool withSiblings, AM_ViewControl* newParent, float dx, float dy) override;
    void writeProperties(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    void setCommand(uint32_t code, const char* text, bool push) override;
    virtual void setClientPane(AM_ViewControl* pane);
    virtual void applyClientPane();
    void publishValueHint();

    float getValue() const { return value; }
    using AM_ViewControl::getValue;
    float getOnValue() const { return onValue; }
    void setOnValue(float v) { onValue = v; }
    bool isOn() const { return value == onValue; }
    bool isMaster() const { return master_; }
    void setMaster(bool on) { master_ = on; }
    AM_View_Button* getMasterButton() const { return master; }
    void setMasterButton(AM_View_Button* button) { master = button; }
    bool isPushOnly() const { return pushOnly != 0; }
    void setPushOnly(bool on) { pushOnly = on ? 1 : 0; }
    int32_t getPushCountdown() const { return pushCountdown; }
    uint32_t getCommand() const { return command; }
    const char* getOnText() const { return onText; }
    float getFontSize() const { return fontSize; }
    void setFontSize(float size) override { fontSize = AM_FontControl::clampedFontSize(size, fontSize); }
    const char* getOffText() const { return offText; }
    AM_ViewControl* getClientPane() const { return clientPane; }
    const AM_ValueNameTable& getValueNames() const { return valueNames; }
    using AM_ViewControl::getValueNames;
    void setMouseDownDelegate(AM_View_MenuDelegate* d) { mouseDownDelegate = d; }
    // The user guide in the documentation folder: "<product> user guide.pdf", else the one entry
    // whose name contains "user guide.pdf"; none when there are none or several.
    static std::optional<std::filesystem::path> findUserGuide(const std::filesystem::path& folder,
                                                              const char* product);

private:
    bool runHelpMenu(float x, float y, uint32_t modifiers);
    // The menu a module left in the "Context Menu" parameter, when one waits.
    bool runContextMenu(float x, float y, uint32_t modifiers);
    bool handleHelpCommand(uint32_t id, void* pointer);
    void buildActionMenu(int32_t menu);
    void setToMinimum();
    void addSeparator(int32_t menu);

    float minValue = 0.0f, maxValue = 1.0f, value = 0.0f, onValue = 1.0f;
    char offText[128] = "Off";
    char onText[128] = "On";
    int32_t textAlignH = 1, textAlignV = 1;
    float fontSize = 9.0f, textOffsetY = -2.0f;
    int32_t pushOnly = 0;
    uint32_t command = 0;
    AM_ViewControl* clientPane = nullptr; // not owned
    bool master_ = false;
    AM_View_Button* master = nullptr; // not owned
    int32_t pushCountdown = 0;
    bool watchPane = false;
    AM_ValueNameTable valueNames;
    AM_View_MenuDelegate* mouseDownDelegate = nullptr; // not owned
};
