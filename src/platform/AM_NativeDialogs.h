// The editor's native dialogs: "Save Preset" (9), "Enter Text" (103 single line, 104 multi line)
// and the "Preset exists" question (105). The window level opens them through this interface;
// the X11 windows implement it, and tests replace it with a scripted one. Items hold UTF-8 text;
// multi-line fields separate their lines with CR LF. GUI thread only.
#pragma once

#include "graphics/AM_WindowDevice.h"
#include "platform/AM_ViewModalMessageBox.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// One open dialog window.
class AM_NativeDialog {
public:
    virtual ~AM_NativeDialog() = default;
    // The item's text; nothing when the dialog has no such item.
    virtual std::optional<std::string> getItemText(int32_t item) const = 0;
    virtual void setItemText(int32_t item, const std::string& text) = 0;
    virtual void focusItem(int32_t item) = 0;
};

class AM_NativeDialogs {
public:
    static constexpr int32_t kSavePreset = 9;
    static constexpr int32_t kEnterText = 103;
    static constexpr int32_t kEnterTextMultiLine = 104;
    static constexpr int32_t kPresetExists = 105;
    // Items.
    static constexpr int32_t kOk = 1, kCancel = 2;
    static constexpr int32_t kNameField = 1003, kDescriptionField = 1004, kAuthorField = 1005;
    static constexpr int32_t kUsageField = 1006, kOverwrite = 1006;

    virtual ~AM_NativeDialogs() = default;
    // A modeless dialog under parent, centred on it, or with its top left at place (pixels in the
    // parent window) when given. onButton gets the button's item, 0 when the window was closed
    // otherwise; it may destroy the dialog. nullptr when no dialog can be made.
    virtual std::unique_ptr<AM_NativeDialog> createDialog(int32_t resource, AM_WindowHandle parent,
                                                          std::optional<std::pair<int, int>> place,
                                                          std::function<void(int32_t button)> onButton) = 0;
    // A modal dialog: the button item that ended it, 0 when it was closed otherwise or not made.
    virtual int32_t runModal(int32_t resource, AM_WindowHandle parent) = 0;
    // The editor's scale the next dialogs take, sizes and type alike (1 = 100 %).
    void setScale(float s) { scale = s > 0.0f ? s : 1.0f; }
    float getScale() const { return scale; }

protected:
    float scale = 1.0f;
};

// The dialogs of the process's X11 windows.
AM_NativeDialogs& AM_x11NativeDialogs();

// A notice queued with the view manager: shown as a plain message box by a later tick.
class AM_NativeDialogNotice : public AM_View_IModalMessageBox {
public:
    AM_NativeDialogNotice(std::string title, std::string text)
        : title(std::move(title)), text(std::move(text)) {}
    bool init() override { return true; }
    void show() override;
    bool isDone() const override { return finished; }
    std::string getTitle() const override { return title; }
    std::string getText() const override { return text; }

private:
    std::string title, text;
    bool finished = false;
};
