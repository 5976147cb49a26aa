// The dialogs one editor holds: the modal holder and the text input's request and keys.
#include "gui/AM_ViewDialogs.h"

#include <algorithm>

AM_ModalHolder* AM_ViewDialogs::setModalHolder(std::unique_ptr<AM_ModalHolder> holder) {
    modalHolder = std::move(holder);
    return modalHolder.get();
}

void AM_ViewDialogs::requestTextInput(AM_ViewControl* control, int32_t maxLength, char* buffer,
                                      void* userValue) {
    ++textInputNesting;
    textInputControl = control;
    // The native field never writes more than the buffer's declared size.
    textInputMaxLength = std::clamp(maxLength, 1, kMaxTextInputLength);
    textInputBuffer = buffer;
    textInputUserValue = userValue;
}

bool AM_ViewDialogs::openSingleLine() {
    if (textInputMode != kNoTextInput) return false;
    textInputMode = kSingleLine;
    return true;
}

void* AM_ViewDialogs::getTextInputResult() const {
    // The controls read the edited text from the buffer they handed in.
    return textInputBuffer ? static_cast<void*>(textInputBuffer) : textInputUserValue;
}

void AM_ViewDialogs::endTextInput() {
    textInputControl = nullptr;
    textInputMaxLength = 0;
    textInputBuffer = nullptr;
    textInputUserValue = nullptr;
    if (textInputNesting > 0) --textInputNesting;
}

void AM_ViewDialogs::forget(const AM_ViewControl* control) {
    if (textInputControl == control) textInputControl = nullptr, textInputBuffer = nullptr;
}

AM_ViewDialogs::TextKey AM_ViewDialogs::textInputKey(int32_t code, int32_t& cancelMode) const {
    if (textInputMode == kSingleLine || textInputMode == kSingleLineAlt) {
        if (code == 13) return TextKey::kCommit;
        if (code == 27) {
            cancelMode = 0;
            return TextKey::kCancel;
        }
    } else if (textInputMode == kMultiLine && code == 27) {
        cancelMode = 2;
        return TextKey::kCancel;
    }
    return TextKey::kNotTaken;
}
