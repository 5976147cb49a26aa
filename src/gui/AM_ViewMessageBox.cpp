// The GUI's message-box calls on the platform dialog service: an OK box answering the button pressed,
// and a box with the caller's button labels.
#include "gui/AM_ViewMessageBox.h"

#include "sdk/win32/Dialogs.h"

AM_MessageBoxResult AM_showMessageBoxWithCaption(const std::string& caption, const std::string& title,
                                                 const std::string& message) {
    using win32::DialogAnswer;
    const std::optional<DialogAnswer> pressed = win32::dialogService().labelledMessageBox(
        AM_Dialog::platformText(caption), AM_Dialog::platformText(title + "\n" + message),
        win32::MessageButtons::Ok, win32::MessageIcon::None, {}, 0);
    if (!pressed) return {};
    switch (*pressed) {
    case DialogAnswer::Ok:
        return {1, true};
    case DialogAnswer::Cancel:
        return {2, true};
    case DialogAnswer::Yes:
        return {4, true};
    case DialogAnswer::No:
        return {8, true};
    }
    return {};
}

std::string AM_showMessageBox(const std::string& caption, const std::string& title,
                              const std::string& message, const std::vector<std::string>& options, int type) {
    return AM_Dialog::messageBoxWithOptions(caption, title + "\n" + message, options, type);
}
