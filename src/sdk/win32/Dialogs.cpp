#include "sdk/win32/Dialogs.h"

#include "sdk/win32/DebugOutput.h"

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
