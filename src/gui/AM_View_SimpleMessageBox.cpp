// The one-button message boxes: the plain OK box, the base-latency warning and the missing wavetable
// file warning.
#include "gui/AM_View_SimpleMessageBox.h"

#include "foundation/AM_Log.h"

#include <utility>

// Fills in the one-button modal box with an "OK" label and ends it on confirm or abort by calling
// markDone. The two warnings add only their title and text to it. The wavetable text is put
// together by a static function, because it is needed before the base class is constructed.
AM_View_SimpleMessageBox::AM_View_SimpleMessageBox(AM_ViewMan* viewMan, std::string title, std::string text)
    : AM_View_BaseModalMessageBox(std::move(title), std::move(text), "OK",
                                  AM_View_ModalMessageLayout::oneButton(), viewMan) {}

void AM_View_SimpleMessageBox::onConfirmButtonClicked() {
    markDone();
    AM_printMessage("onConfirmButtonClicked");
}

void AM_View_SimpleMessageBox::onAbortButtonClicked() {
    markDone();
    AM_printMessage("onAbortButtonClicked");
}

void AM_View_SimpleMessageBox::onDisagreeButtonClicked() {
    AM_printMessage("onDisagreeButtonClicked");
}

AM_View_BaseLatencyEmergencyMessageBox::AM_View_BaseLatencyEmergencyMessageBox(AM_ViewMan* viewMan)
    : AM_View_SimpleMessageBox(viewMan, kTitle, kText) {}

std::string AM_View_WavetableFileMissingMessageBox::formatText(const std::string& path) {
    std::string text =
        "Wavetable file '" + path +
        "' could not be found in preset or wavetable directory. Maybe it was moved or renamed.\nPlease "
        "check wavetable settings.";
    if (text.size() > kTextBufferSize - 1) {
        // This is the first byte to be dropped. If a three-byte character occupies 1022 to 1024,
        // byte 1023 is a continuation byte, so the loop steps back to 1022 and the whole character
        // goes.
        std::size_t end = kTextBufferSize - 1;
        // Back over continuation bytes so that no character is cut in half.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u)
            --end;
        text.resize(end);
    }
    return text;
}

AM_View_WavetableFileMissingMessageBox::AM_View_WavetableFileMissingMessageBox(AM_ViewMan* viewMan,
                                                                               const std::string& path)
    : AM_View_SimpleMessageBox(viewMan, "File Missing", formatText(path)) {}
