// Message boxes and the folder picker behind one service. Without a desktop dialog service
// installed (the platform layer installs one), the default answers No, Cancel or OK to whatever
// it is asked and writes the question to the debugger output.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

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
    // A folder, or nothing when the user cancelled.
    virtual std::optional<std::filesystem::path> chooseFolder(const std::string& title,
                                                              const std::optional<std::filesystem::path>& start) = 0;
};

// The installed service, else the headless default.
DialogService& dialogService();
// The caller keeps the service alive until it is removed again (nullptr).
void setDialogService(DialogService* service);

} // namespace win32
