// The dialogs one editor holds: whether a native dialog is open, the holder that keeps the editor
// modal while one is, and the one text input over a control's buffer (its mode, the request and
// the nesting count). The view manager holds one; the window level opens the native windows and
// fields over it.
//
// Threads: the editor's thread only.
#pragma once

#include "gui/AM_ModalHolder.h"

#include <cstdint>
#include <memory>

class AM_ViewControl;

class AM_ViewDialogs {
public:
    static constexpr int32_t kMaxTextInputLength = 1024; // bytes, the terminator included
    // Text input modes: none, the two single-line ones, multi-line.
    static constexpr int32_t kNoTextInput = 0, kSingleLine = 1, kSingleLineAlt = 2, kMultiLine = 4;

    // ---- native dialog and modal holder
    void setNativeDialogOpen(bool open) { nativeDialogOpen = open; }
    bool isNativeDialogOpen() const { return nativeDialogOpen; }
    // Takes the holder, deleting the one before; answers the new holder.
    AM_ModalHolder* setModalHolder(std::unique_ptr<AM_ModalHolder> holder);
    void clearModalHolder() { modalHolder.reset(); }
    AM_ModalHolder* getModalHolder() const { return modalHolder.get(); }

    // ---- text input
    void setTextInputMode(int32_t mode) { textInputMode = mode; }
    int32_t getTextInputMode() const { return textInputMode; }
    // One more nesting level; the request over control's buffer replaces the one before, its
    // length kept within 1 .. kMaxTextInputLength.
    void requestTextInput(AM_ViewControl* control, int32_t maxLength, char* buffer, void* userValue);
    // False (nothing changes) while a mode is set; otherwise the mode becomes single-line.
    bool openSingleLine();
    // What the control gets when the input ends: the buffer, or the user value without one.
    void* getTextInputResult() const;
    // The request is cleared and one nesting level less (never below none); the mode stays.
    void endTextInput();
    AM_ViewControl* getTextInputControl() const { return textInputControl; }
    int32_t getTextInputMaxLength() const { return textInputMaxLength; }
    // Kept as given (the base save dialog's value).
    void setTextInputMaxLength(int32_t length) { textInputMaxLength = length; }
    char* getTextInputBuffer() const { return textInputBuffer; }
    void* getTextInputUserValue() const { return textInputUserValue; }
    int32_t getTextInputNesting() const { return textInputNesting; }
    // The control is gone: a request over it goes on without it and its buffer.
    void forget(const AM_ViewControl* control);

    // ---- keys while a native dialog is open
    enum class TextKey { kNotTaken, kCommit, kCancel };
    // Single-line modes: Return (13) commits, Escape (27) cancels with cancel mode 0; multi-line:
    // Escape cancels with cancel mode 2. Other keys and modes are not taken.
    TextKey textInputKey(int32_t code, int32_t& cancelMode) const;

private:
    bool nativeDialogOpen = false;
    std::unique_ptr<AM_ModalHolder> modalHolder;
    int32_t textInputMode = kNoTextInput;
    AM_ViewControl* textInputControl = nullptr;
    int32_t textInputMaxLength = 0;
    char* textInputBuffer = nullptr;
    void* textInputUserValue = nullptr;
    int32_t textInputNesting = 0;
};
