// The window's text input: the "Enter Text" dialogs and the inline edit field over a control, and
// the way back into the control's buffer through the exchange buffer.
#include "gui/AM_AGG_ViewMan.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Colour.h"
#include "gui/AM_FontControl.h"
#include "gui/AM_ViewControl.h"
#include "platform/AM_NativeDialogs.h"
#include "platform/AM_NativeText.h"
#include "platform/AM_WindowsWindow.h"
#include "platform/x11/AM_X11EditField.h"

#include <cmath>
#include <cstring>

namespace {

// The one exchange buffer of every text input of the process (UTF-8, 1024 bytes with the NUL).
std::string& exchangeText() {
    static std::string text;
    return text;
}

// The request's text, at most maxLength bytes of it.
std::string requestText(const char* buffer, int32_t maxLength) {
    if (!buffer) return {};
    return std::string(buffer, strnlen(buffer, static_cast<std::size_t>(std::max(maxLength, 0))));
}

// The field's background (0xRRGGBB): the control's own first colour, else that of the nearest
// control around it that paints one, so that the field looks like the panel it opens on (a value
// box paints no background of its own); white outside any.
uint32_t editFieldBackground(const AM_ViewControl* control) {
    for (const AM_ViewControl* c = control; c; c = c->getParentControl())
        if (const AM_Colour* colour = c->getColour(0); colour && colour->getAlpha() >= 0.5f)
            return colour->getRGBA32() >> 8;
    return 0xFFFFFF;
}

} // namespace

const std::string& AM_AGG_ViewMan::getExchangeText() {
    return exchangeText();
}

void* AM_AGG_ViewMan::requestTextInput(AM_ViewControl* control, int32_t maxLength, char* buffer,
                                       void* userValue) {
    return requestTextInput(control, maxLength, buffer, userValue, false);
}

void* AM_AGG_ViewMan::requestTextInput(AM_ViewControl* control, int32_t maxLength, char* buffer,
                                       void* userValue, bool multiLine) {
    if (getTextInputNesting() > 0) {
        AM_printMessage("not starting new text input, because there seems to be one other open input window");
        return userValue;
    }
    destroyDialogWindow();
    std::optional<std::pair<int, int>> place;
    if (control) {
        const AM_Rect device = context->toDeviceRect(control->getBounds());
        place =
            std::make_pair(static_cast<int>(std::lround(device.x)), static_cast<int>(std::lround(device.y)));
    }
    const int32_t resource = multiLine ? AM_NativeDialogs::kEnterTextMultiLine : AM_NativeDialogs::kEnterText;
    dialogWindow = dialogs().createDialog(resource, getDialogParent(), place, [this](int32_t button) {
        if (button == AM_NativeDialogs::kOk) {
            char text[AM_NativeText::kExchangeBufferSize];
            getDialogText(dialogWindow.get(), AM_NativeDialogs::kNameField, text, sizeof text);
            exchangeText() = text;
            abortTextInput(false);
        }
        abortTextInput(true); // after OK there is no request left: it only closes
        destroyDialogWindow();
    });
    // Without a dialog (no display) the request still stands until it is aborted.
    if (dialogWindow) dialogResource = resource;
    setNativeDialogOpen(true);
    void* result = AM_ViewMan::requestTextInput(control, maxLength, buffer, userValue);
    const std::string text = requestText(buffer, getTextInputMaxLength());
    exchangeText() = text;
    const std::string shown =
        text.empty() ? std::string("...")
                     : AM_NativeText::toDialogLineEnds(text, AM_NativeText::kExchangeBufferSize - 1);
    if (dialogWindow) {
        setDialogText(dialogWindow.get(), AM_NativeDialogs::kNameField, shown.c_str());
        dialogWindow->focusItem(AM_NativeDialogs::kNameField);
    }
    return result;
}

void AM_AGG_ViewMan::beginTextInput(AM_ViewControl* control, int32_t maxLength, char* buffer,
                                    const char* initialText, int32_t flags) {
    (void)flags;
    if (getTextInputNesting() > 0) {
        AM_printMessage("not starting new text input, because there seems to be one other open input window");
        return;
    }
    closeTextInput();
    AM_Rect field = control ? control->getBounds() : AM_Rect{};
    field.y += 1.0f;
    field.height -= 3.0f;
    setTextInputMode(1);
    AM_ViewMan::requestTextInput(control, maxLength, buffer, const_cast<char*>(initialText));
    const std::string text =
        buffer ? requestText(buffer, getTextInputMaxLength()) : std::string(initialText ? initialText : "");
    exchangeText() = text;

    // The control's own face (a control without one draws in the default face, as the field does).
    const auto* fontControl = dynamic_cast<const AM_FontControl*>(control);
    const AM_Rect device = context->toDeviceRect(field);
    editField = AM_X11::EditField::open(
        window ? window->getHandle() : getDialogParent(), static_cast<int>(std::lround(device.x)),
        static_cast<int>(std::lround(device.y)), static_cast<int>(std::lround(device.width)),
        static_cast<int>(std::lround(device.height)), fontControl ? fontControl->getFont() : nullptr,
        15.0f * getGuiScale(), editFieldBackground(control), text, [this](bool commit) {
            if (commit)
                commitTextInput(true);
            else
                abortTextInput(true);
        });
    setInputExclusionRect(&field);
    setNativeDialogOpen(true);
    textInputActive = true;
}

AM_WindowHandle AM_AGG_ViewMan::getEditWindow() const {
    return editField ? editField->handle() : nullptr;
}

std::string AM_AGG_ViewMan::getEditText() const {
    return editField ? editField->text() : std::string();
}

void AM_AGG_ViewMan::commitTextInput(bool apply) {
    if (apply && editField)
        exchangeText() =
            std::string(AM_NativeText::cutUtf8(editField->text(), AM_NativeText::kExchangeBufferSize - 1));
    abortTextInput(!apply);
}

void AM_AGG_ViewMan::closeTextInput() {
    editField.reset();
    setNativeDialogOpen(false);
    setInputExclusionRect(nullptr);
}

void AM_AGG_ViewMan::abortTextInput(bool cancelled) {
    closeTextInput(); // also without a field window: the exclusion goes
    AM_printMessage("AM_AGG_ViewMan::abortTextInput");
    setNativeDialogOpen(false);
    textInputActive = false;
    char* buffer = getTextInputBuffer();
    if (!buffer || cancelled) {
        AM_ViewMan::abortTextInput(cancelled);
        return;
    }
    // maxLength bytes with the NUL; the base kept it within 1..1024.
    const std::string text = AM_NativeText::fromDialogLineEnds(exchangeText());
    const std::string_view kept =
        AM_NativeText::cutUtf8(text, static_cast<std::size_t>(getTextInputMaxLength() - 1));
    std::memcpy(buffer, kept.data(), kept.size());
    buffer[kept.size()] = '\0';
    AM_ViewMan::abortTextInput(false);
}

void AM_AGG_ViewMan::cancelTextInputIfOpen(int32_t mode) {
    (void)mode;
    if (textInputActive) abortTextInput(true);
}

void AM_AGG_ViewMan::commitTextInputIfOpen() {
    if (textInputActive) commitTextInput(true);
}
