// Message boxes, file and folder pickers behind one replaceable service, with a headless default
// that gives a fixed answer and writes the question to the debugger output.
#include "sdk/win32/Dialogs.h"

#include "sdk/win32/DebugOutput.h"
#include "sdk/win32/TextConversion.h"

#include <mutex>

namespace win32 {
namespace {

// Answers at once without waiting for anyone. It has no fields, so one object can serve several
// threads.
class HeadlessDialogs final : public DialogService {
public:
    DialogAnswer messageBox(const std::string& caption, const std::string& text, MessageButtons buttons,
                            MessageIcon) override {
        // The answer that changes nothing: No, Cancel, or the only button.
        DialogAnswer answer = DialogAnswer::Ok;
        if (buttons == MessageButtons::YesNo) answer = DialogAnswer::No;
        if (buttons == MessageButtons::OkCancel || buttons == MessageButtons::YesNoCancel)
            answer = DialogAnswer::Cancel;
        // Indexed by the numeric value of DialogAnswer, so the order must follow that enum, and a
        // new answer needs a name here or the lookup would run past the end.
        const char* names[] = {"OK", "Yes", "No", "Cancel"};
        const std::string line = "[dialog] no display, answering " +
                                 std::string(names[static_cast<int>(answer)]) + ": " + caption + " - " +
                                 text + "\n";
        outputDebugString(line.c_str());
        return answer;
    }
    // The last label is the choice that changes nothing in every box of the program ("Stop", "OK").
    std::optional<std::string> messageBoxWithOptions(const std::string& caption, const std::string& text,
                                                     const std::vector<std::string>& labels, int) override {
        // back() on an empty vector is undefined, so this check has to come before the line is
        // built.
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
    std::optional<std::filesystem::path> chooseFile(const std::string& title, const std::optional<FileType>&,
                                                    const std::optional<std::filesystem::path>&) override {
        const std::string line = "[dialog] no display, cancelling file picker: " + title + "\n";
        outputDebugString(line.c_str());
        return std::nullopt;
    }
};

// Guards only the pointer below, not the calls made through it. The service is not owned, and
// whoever installed it must keep it alive while a caller may still use the reference from
// dialogService.
std::mutex dialogMutex;
DialogService* installedDialogs = nullptr;

} // namespace

// Maps buttons to texts and the chosen text back to a button. With Ok labelled "Go on" and Cancel
// labelled "Stop", the headless service picks the last label, "Stop", and the result is Cancel.
std::optional<DialogAnswer>
DialogService::labelledMessageBox(const std::string& caption, const std::string& text, MessageButtons buttons,
                                  MessageIcon icon, const std::vector<ButtonLabel>& labels, int type) {
    if (labels.empty()) return messageBox(caption, text, buttons, icon);
    std::vector<std::string> texts;
    for (const ButtonLabel& l : labels)
        texts.push_back(l.label);
    const std::optional<std::string> answer = messageBoxWithOptions(caption, text, texts, type);
    if (!answer) return std::nullopt;
    // The first match wins, so two buttons with the same label both report the first one's id. A
    // text that matches no label ends as no answer.
    for (const ButtonLabel& l : labels)
        if (l.label == *answer) return l.button;
    return std::nullopt;
}

// The static is built on first use, which is thread-safe and does not depend on the order in which
// other globals are set up.
DialogService& headlessDialogs() {
    static HeadlessDialogs headless;
    return headless;
}

DialogService& dialogService() {
    DialogService& headless = headlessDialogs();
    std::lock_guard<std::mutex> lock(dialogMutex);
    return installedDialogs ? *installedDialogs : headless;
}

void setDialogService(DialogService* service) {
    std::lock_guard<std::mutex> lock(dialogMutex);
    installedDialogs = service;
}

// The test and the store share one lock, so of two callers arriving together only one installs its
// service. The other gets false and changes nothing.
bool setDialogServiceIfNone(DialogService* service) {
    std::lock_guard<std::mutex> lock(dialogMutex);
    if (installedDialogs) return false;
    installedDialogs = service;
    return true;
}

} // namespace win32

namespace AM_Dialog {
namespace {

// Serialises the boxes of every instance in the process.
std::mutex boxMutex;
// Set while this thread shows a box: a box asked for from inside its modal loop must not wait for
// the mutex this thread already holds.
thread_local bool boxOpenOnThisThread = false;

// labels must not be empty, which messageBoxWithOptions ensures before its first call.
std::string fallback(const std::vector<std::string>& labels) {
    const std::string line = "AM_Dialog ended unexpectedly, fallback to option \"" + labels.back() + "\"\n";
    win32::outputDebugString(line.c_str());
    return labels.back();
}

} // namespace

// Converts UTF-8 through wide text to the multibyte encoding, leaving out invalid sequences. The
// result can therefore differ from the input and must not be compared with the caller's labels.
std::string platformText(std::string_view text) {
    return win32::wideToMultiByte(win32::utf8ToWideSkippingInvalid(text));
}

win32::MessageIcon iconForType(int type) {
    if (type == 3) return win32::MessageIcon::Warning;
    if (type == 4) return win32::MessageIcon::Error;
    return win32::MessageIcon::None;
}

std::string messageBoxWithOptions(const std::string& caption, const std::string& text,
                                  const std::vector<std::string>& labels, int type) {
    using win32::DialogAnswer;
    if (labels.empty()) {
        win32::outputDebugString("AM_Dialog: a box without button labels was not shown\n");
        return std::string();
    }
    // This must come before the lock: std::mutex is not recursive, so locking it again on the same
    // thread is undefined and may hang. The nested box is not shown and gets its last label.
    if (boxOpenOnThisThread) return fallback(labels);
    // Held until the function returns, so a box from another thread waits until this one has been
    // answered.
    std::lock_guard<std::mutex> lock(boxMutex);
    boxOpenOnThisThread = true;

    win32::MessageButtons buttons = win32::MessageButtons::Ok;
    // Entries must stay in the order of labels, because the position found here is used as the
    // index there. For two labels, Cancel is entry 1 and returns labels[1].
    std::vector<win32::ButtonLabel> shown; // also the answer table: button id to option
    switch (labels.size()) {
    case 1:
        shown = {{DialogAnswer::Ok, platformText(labels[0])}};
        break;
    case 2:
        buttons = win32::MessageButtons::OkCancel;
        shown = {{DialogAnswer::Ok, platformText(labels[0])},
                 {DialogAnswer::Cancel, platformText(labels[1])}};
        break;
    case 3:
        buttons = win32::MessageButtons::YesNoCancel;
        shown = {{DialogAnswer::Yes, platformText(labels[0])},
                 {DialogAnswer::No, platformText(labels[1])},
                 {DialogAnswer::Cancel, platformText(labels[2])}};
        break;
    default:
        // With four or more labels shown stays empty, so labelledMessageBox takes its plain
        // messageBox path. Whatever is pressed finds no entry, and the last label is returned.
        break; // the platform's own OK button, no answer
    }
    std::optional<DialogAnswer> pressed;
    // An exception leaving this call would skip the reset of boxOpenOnThisThread, and each later
    // box on this thread would be answered by the fallback without being shown.
    try {
        pressed = win32::dialogService().labelledMessageBox(platformText(caption), platformText(text),
                                                            buttons, iconForType(type), shown, type);
    } catch (...) {
        pressed.reset(); // a failed box falls back like a closed one
    }
    boxOpenOnThisThread = false;
    // The answer is the caller's own label, not the text the platform showed.
    if (pressed)
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (shown[i].button == *pressed) return labels[i];
    return fallback(labels);
}

// Each extension brings its own dot: ".wav" and ".aif" build "; *.wav; *.aif", and dropping the
// first two characters leaves "*.wav; *.aif". The size check matters for an empty list, where
// substr(2) would throw.
std::string filterPattern(const std::vector<std::string>& extensions) {
    std::string pattern;
    for (const std::string& e : extensions)
        pattern += "; *" + e;
    return pattern.size() >= 2 ? pattern.substr(2) : std::string();
}

std::optional<std::filesystem::path> chooseFolder(const std::string& title,
                                                  const std::optional<std::filesystem::path>& start) {
    // Pickers do not take boxMutex and have no fallback: an empty result goes to the caller as it
    // is, and an exception from the service passes through.
    return win32::dialogService().chooseFolder(platformText(title), start);
}

std::optional<std::filesystem::path> chooseFile(const std::string& title,
                                                const std::optional<FileFilter>& filter,
                                                const std::optional<std::filesystem::path>& start) {
    // A filter without extensions is passed on as no filter, since it would otherwise give a file
    // type with an empty pattern.
    std::optional<win32::FileType> type;
    if (filter && !filter->extensions.empty())
        type = win32::FileType{platformText(filter->name), platformText(filterPattern(filter->extensions))};
    return win32::dialogService().chooseFile(platformText(title), type, start);
}

} // namespace AM_Dialog
