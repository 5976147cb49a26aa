// The view manager's base text input (the request, its nesting count and its end with message 67)
// and the file opener over the path table.
#include "gui/AM_ViewMan.h"

#include "foundation/AM_Log.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_View_Interface.h"

// ---------------------------------------------------------------- text input

void* AM_ViewMan::requestTextInput(AM_ViewControl* control, int32_t maxLength, char* buffer,
                                   void* userValue) {
    dialogs.requestTextInput(control, maxLength, buffer, userValue);
    return userValue;
}

void AM_ViewMan::beginTextInput(AM_ViewControl* control, int32_t maxLength, char* buffer,
                                const char* initialText, int32_t flags) {
    (void)flags;
    // If the single-line dialog doesn't open, no request is made and the buffer stays out of it.
    if (!dialogs.openSingleLine()) return;
    // The initial text travels as the request's userValue. The cast only fits it to the untyped
    // parameter; nothing here writes through it.
    requestTextInput(control, maxLength, buffer, const_cast<char*>(initialText));
}

// The mode is set to 0 before the control is told, so code run by the message already sees text
// input as over. The target and the result are fetched before endTextInput closes the request.
void AM_ViewMan::abortTextInput(bool cancelled) {
    dialogs.setTextInputMode(0);
    AM_printMessage("AM_ViewMan::abortTextInput()");
    // The message carries 1 for a cancelled input and 0 for a finished one. Without a target
    // nothing is sent, but the request is still ended below.
    if (AM_ViewControl* target = dialogs.getTextInputControl())
        target->receiveMessage(this, kMsgTextInputEnded, cancelled ? 1 : 0, dialogs.getTextInputResult());
    dialogs.endTextInput();
    input.setBusy(false);
    AM_printMessage("AM_ViewMan::abortTextInput called");
}

void AM_ViewMan::showSavePresetDialog(const char* a, int32_t b) {
    dialogs.setTextInputMaxLength(b);
    if (viewInterface) viewInterface->selectModule(a, b);
}

// ---------------------------------------------------------------- paths

std::string AM_ViewMan::getPathText(int32_t kind) const {
    // An undefined kind leaves this string empty, so callers can't tell it from an unknown kind;
    // hasPath answers only whether there is a path.
    std::string text;
    getPath(kind, text);
    return text;
}

bool AM_ViewMan::hasPath(int32_t kind) const {
    std::string text;
    return getPath(kind, text);
}

// Returns null when the path isn't set or the file can't be opened. The caller owns the stream and
// must close it. Opening for writing uses "wb+", which empties an existing file at once.
std::FILE* AM_ViewMan::openFile(int32_t kind, bool write) {
    std::string path;
    if (!getPath(kind, path)) {
        AM_printMessage("ERROR(AM_ViewMan::openFile): path(%d) not defined.", kind);
        return nullptr;
    }
    AM_printMessage("(AM_ViewMan::openFile) path is '%s'.", path.c_str());
    return std::fopen(path.c_str(), write ? "wb+" : "rb");
}

std::optional<std::filesystem::path> AM_ViewMan::getImagesPath() const {
    std::string path;
    if (!getPath(kPathImages, path)) return std::nullopt;
    return std::filesystem::path(path);
}
