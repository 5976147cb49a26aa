// The editor's queued message boxes of engine messages (a warning, the base-latency reset, a
// missing wavetable): a title, a text and one button, shown as a native box by the tick that
// takes it from the queue.
#pragma once

#include "gui/AM_ViewModalMessageBox.h"

#include <string>

class AM_ViewQueuedMessageBox : public AM_View_BaseModalMessageBox {
public:
    // The class of box the message asks for, by its name.
    static constexpr const char* kSimple = "AM_View_SimpleMessageBox";
    static constexpr const char* kBaseLatency = "AM_View_BaseLatencyEmergencyMessageBox";
    static constexpr const char* kWavetableMissing = "AM_View_WavetableFileMissingMessageBox";

    AM_ViewQueuedMessageBox(const char* kind, std::string title, std::string text, std::string button);

    bool init() override { return true; }
    // A native box: it returns when the user closed it.
    void show() override;
    bool isFinished() const override { return finished; }
    void close() override { finished = true; }

    const char* getKind() const { return kind; }
    const std::string& getTitle() const { return title; }
    const std::string& getText() const { return text; }
    const std::string& getButton() const { return button; }

private:
    const char* kind;
    std::string title, text, button;
    bool finished = false;
};
