// Message boxes and the folder picker behind one service. Without a desktop dialog service
// installed (the platform layer installs one), the default answers No, Cancel or OK to whatever
// it is asked (a box with labelled buttons: its last label) and writes the question to the
// debugger output.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win32 {

enum class MessageButtons { Ok, YesNo, OkCancel, YesNoCancel };
enum class MessageIcon { None, Error, Warning };
// The platform's button ids. Escape and closing the window answer Cancel where the box has one.
enum class DialogAnswer { Ok, Yes, No, Cancel };

// A caller's own text on one of a box's buttons.
struct ButtonLabel {
    DialogAnswer button;
    std::string label;
};

// One file type of a file chooser: its name and its pattern ("*.vkp; *.zip").
struct FileType {
    std::string name;
    std::string pattern;
};

class DialogService {
public:
    virtual ~DialogService() = default;
    // No owner window. Returns the button pressed.
    virtual DialogAnswer messageBox(const std::string& caption, const std::string& text,
                                    MessageButtons buttons, MessageIcon icon) = 0;
    // A box whose buttons carry the labels (one to three); type 3 shows a warning icon, 4 an error
    // icon, any other none. The label pressed, or nothing when the box ended another way. Services
    // that cannot show such a box keep this default.
    virtual std::optional<std::string> messageBoxWithOptions(const std::string& caption,
                                                             const std::string& text,
                                                             const std::vector<std::string>& labels,
                                                             int type) {
        (void)caption, (void)text, (void)labels, (void)type;
        return std::nullopt;
    }
    // A box of that button set whose buttons named in labels carry those texts (the others keep the
    // platform's). The button pressed, or nothing when the box could not be shown. Services that
    // only know labelled boxes keep this default: no labels is a plain box, labels go through
    // messageBoxWithOptions (with the caller's box type) in button order and the label answered is
    // mapped back to its button.
    virtual std::optional<DialogAnswer> labelledMessageBox(const std::string& caption,
                                                           const std::string& text, MessageButtons buttons,
                                                           MessageIcon icon,
                                                           const std::vector<ButtonLabel>& labels, int type);
    // A folder, or nothing when the user cancelled.
    virtual std::optional<std::filesystem::path>
    chooseFolder(const std::string& title, const std::optional<std::filesystem::path>& start) = 0;
    // A file, or nothing when the user cancelled (or the service has no file chooser).
    virtual std::optional<std::filesystem::path>
    chooseFile(const std::string& title, const std::optional<FileType>& filter,
               const std::optional<std::filesystem::path>& start) {
        (void)title, (void)filter, (void)start;
        return std::nullopt;
    }
};

// The installed service, else the headless default.
DialogService& dialogService();
// The caller keeps the service alive until it is removed again (nullptr).
void setDialogService(DialogService* service);
// Installs the service only when none is installed; true when it was.
bool setDialogServiceIfNone(DialogService* service);
// The default that answers without showing anything (for services that show only some dialogs).
DialogService& headlessDialogs();

} // namespace win32

namespace AM_Dialog {

// A box whose buttons carry the labels, one box at a time in the process. One label: OK; two: OK
// and Cancel; three: Yes, No and Cancel, in label order. Any other number shows one OK button of
// the platform's and has no answer. Type 3 shows the warning icon, 4 the error icon, others none.
// Returns the label pressed; when the box ends any other way it logs
// "AM_Dialog ended unexpectedly, fallback to option \"<label>\"" and returns the last label.
// Without labels it shows nothing and returns "". A box asked for on a thread whose box is still
// open (from inside its modal loop) is not shown: it answers the fallback at once.
std::string messageBoxWithOptions(const std::string& caption, const std::string& text,
                                  const std::vector<std::string>& labels, int type);

// A text as the dialogs hand it to the platform: they pass their texts through UTF-16, which drops
// invalid UTF-8 sequences and keeps every valid character.
std::string platformText(std::string_view text);

// The icon of a box type: 3 warning, 4 error, any other none.
win32::MessageIcon iconForType(int type);

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions; // ".vkp"
};
// "*.vkp; *.zip" for .vkp and .zip.
std::string filterPattern(const std::vector<std::string>& extensions);

// The chosen folder or file, nothing when cancelled. A filter without extensions is no filter.
std::optional<std::filesystem::path>
chooseFolder(const std::string& title, const std::optional<std::filesystem::path>& start = std::nullopt);
std::optional<std::filesystem::path>
chooseFile(const std::string& title, const std::optional<FileFilter>& filter = std::nullopt,
           const std::optional<std::filesystem::path>& start = std::nullopt);

} // namespace AM_Dialog
