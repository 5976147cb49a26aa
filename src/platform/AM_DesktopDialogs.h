// The file and folder choosers of the Linux desktop: the dialog service the editor installs when
// no other is installed. The pickers run the desktop's own chooser program (zenity, else kdialog)
// with an argument list, never through a shell; the boxes answer as the headless default does.
// Without a display or either program the pickers answer "cancelled" and say why in the log.
#pragma once

#include "sdk/win32/Dialogs.h"

#include <functional>

class AM_DesktopDialogs final : public win32::DialogService {
public:
    // Runs argv, waits for it and returns what it wrote to its standard output with its exit
    // status; nothing when it could not be started. Tests give their own.
    struct Run {
        int status = -1;
        std::string output;
    };
    using Runner = std::function<std::optional<Run>(const std::vector<std::string>& argv)>;

    explicit AM_DesktopDialogs(Runner runner = {});

    // Installs one process-wide instance unless another service is installed (GUI thread).
    static void installIfNone();

    win32::DialogAnswer messageBox(const std::string& caption, const std::string& text,
                                   win32::MessageButtons buttons, win32::MessageIcon icon) override;
    std::optional<std::string> messageBoxWithOptions(const std::string& caption, const std::string& text,
                                                     const std::vector<std::string>& labels,
                                                     int type) override;
    std::optional<std::filesystem::path>
    chooseFolder(const std::string& title, const std::optional<std::filesystem::path>& start) override;
    std::optional<std::filesystem::path>
    chooseFile(const std::string& title, const std::optional<win32::FileType>& filter,
               const std::optional<std::filesystem::path>& start) override;

    // The chooser's command line for zenity ("zenity") or kdialog ("kdialog").
    static std::vector<std::string> commandLine(const std::string& program, bool folder,
                                                const std::string& title,
                                                const std::optional<win32::FileType>& filter,
                                                const std::optional<std::filesystem::path>& start);

private:
    std::optional<std::filesystem::path> choose(bool folder, const std::string& title,
                                                const std::optional<win32::FileType>& filter,
                                                const std::optional<std::filesystem::path>& start);
    Runner runner;
};
