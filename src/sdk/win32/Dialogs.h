// Message boxes and the folder picker behind one service. Without a desktop dialog service
// installed (the platform layer installs one), the default answers No, Cancel or OK to whatever
// it is asked (a box with labelled buttons: its last label) and writes the question to the
// debugger output.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace win32 {

enum class MessageButtons { Ok, YesNo };
enum class MessageIcon { None, Error };
enum class DialogAnswer { Ok, Yes, No, Cancel };

class DialogService {
public:
    virtual ~DialogService() = default;
    // No owner window. Returns the button pressed.
    virtual DialogAnswer messageBox(const std::string& caption, const std::string& text, MessageButtons buttons,
                                    MessageIcon icon) = 0;
    // A box whose buttons carry the labels (one to three); type 3 shows a warning icon, 4 an error
    // icon, any other none. The label pressed, or nothing when the box ended another way. Services
    // that cannot show such a box keep this default.
    virtual std::optional<std::string> messageBoxWithOptions(const std::string& caption, const std::string& text,
                                                             const std::vector<std::string>& labels, int type) {
        (void)caption, (void)text, (void)labels, (void)type;
        return std::nullopt;
    }
    // A folder, or nothing when the user cancelled.
    virtual std::optional<std::filesystem::path> chooseFolder(const std::string& title,
                                                              const std::optional<std::filesystem::path>& start) = 0;
};

// The installed service, else the headless default.
DialogService& dialogService();
// The caller keeps the service alive until it is removed again (nullptr).
void setDialogService(DialogService* service);

} // namespace win32

namespace AM_Dialog {

// The labelled box of the installed service, one box at a time in the process (GUI thread). Returns
// the label pressed; when the box ends any other way (or answers something that is no label) it
// logs "AM_Dialog ended unexpectedly, fallback to option \"<label>\"" and returns the last label.
// Without labels it shows nothing and returns "".
std::string messageBoxWithOptions(const std::string& caption, const std::string& text,
                                  const std::vector<std::string>& labels, int type);

} // namespace AM_Dialog
