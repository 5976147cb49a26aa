#include "sdk/win32/Dialogs.h"

#include "sdk/win32/DebugOutput.h"

#include <algorithm>
#include <mutex>

namespace win32 {
namespace {

class HeadlessDialogs final : public DialogService {
public:
    DialogAnswer messageBox(const std::string& caption, const std::string& text, MessageButtons buttons,
                            MessageIcon) override {
        const bool yesNo = buttons == MessageButtons::YesNo;
        const std::string line = "[dialog] no display, answering " + std::string(yesNo ? "No" : "OK") + ": " +
                                 caption + " - " + text + "\n";
        outputDebugString(line.c_str());
        return yesNo ? DialogAnswer::No : DialogAnswer::Ok;
    }
    // The last label is the choice that changes nothing in every box of the program ("Stop", "OK").
    std::optional<std::string> messageBoxWithOptions(const std::string& caption, const std::string& text,
                                                     const std::vector<std::string>& labels, int) override {
        if (labels.empty()) return std::nullopt;
        const std::string line =
            "[dialog] no display, answering " + labels.back() + ": " + caption + " - " + text + "\n";
        outputDebugString(line.c_str());
        return labels.back();
    }
    std::optional<std::filesystem::path> chooseFolder(const std::string& title,
                                                      const std::optional<std::filesystem::path>&) override {
        const std::string line = "[dialog] no display, cancelling folder picker: " + title + "\n";
        outputDebugString(line.c_str());
        return std::nullopt;
    }
};

std::mutex dialogMutex;
DialogService* installedDialogs = nullptr;

} // namespace

DialogService& dialogService() {
    static HeadlessDialogs headless;
    std::lock_guard<std::mutex> lock(dialogMutex);
    return installedDialogs ? *installedDialogs : headless;
}

void setDialogService(DialogService* service) {
    std::lock_guard<std::mutex> lock(dialogMutex);
    installedDialogs = service;
}

} // namespace win32

namespace AM_Dialog {

std::string messageBoxWithOptions(const std::string& caption, const std::string& text,
                                  const std::vector<std::string>& labels, int type) {
    if (labels.empty()) {
        win32::outputDebugString("AM_Dialog: a box without button labels was not shown\n");
        return std::string();
    }
    // Recursive: a modal box runs the window's message loop, which may open another box on this thread.
    static std::recursive_mutex boxMutex;
    std::lock_guard<std::recursive_mutex> lock(boxMutex);
    const std::vector<std::string> shown(labels.begin(), labels.begin() + std::min<std::size_t>(labels.size(), 3));
    const std::optional<std::string> answer = win32::dialogService().messageBoxWithOptions(caption, text, shown, type);
    if (answer && std::find(shown.begin(), shown.end(), *answer) != shown.end()) return *answer;
    const std::string line = "AM_Dialog ended unexpectedly, fallback to option \"" + shown.back() + "\"\n";
    win32::outputDebugString(line.c_str());
    return shown.back();
}

} // namespace AM_Dialog
