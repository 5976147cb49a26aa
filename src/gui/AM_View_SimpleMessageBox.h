// The one-button boxes: the simple box ("OK"), and the two warnings the engine asks for, the
// base-latency reset and the missing wavetable file.
#pragma once

#include "gui/AM_View_BaseModalMessageBox.h"

class AM_View_SimpleMessageBox : public AM_View_BaseModalMessageBox {
public:
    AM_View_SimpleMessageBox(AM_ViewMan* viewMan, std::string title, std::string text);
    void onConfirmButtonClicked() override;
    void onAbortButtonClicked() override;
    // Logs only: the command handler's close still ends the box.
    void onDisagreeButtonClicked() override;
};

class AM_View_BaseLatencyEmergencyMessageBox : public AM_View_SimpleMessageBox {
public:
    static constexpr const char* kTitle = "Base Latency Reset";
    static constexpr const char* kText =
        "'Base Latency' was reset to the default setting of '16 samples' due to your host sending irregular "
        "buffer "
        "sizes.\n\nFor more information refer to the manual section Configuration > Audio > Base Latency\n";
    explicit AM_View_BaseLatencyEmergencyMessageBox(AM_ViewMan* viewMan);
};

class AM_View_WavetableFileMissingMessageBox : public AM_View_SimpleMessageBox {
public:
    static constexpr std::size_t kTextBufferSize = 1024;
    // The sentence with the path, cut to fit the buffer (its zero included) on a character boundary.
    static std::string formatText(const std::string& path);
    AM_View_WavetableFileMissingMessageBox(AM_ViewMan* viewMan, const std::string& path);
};
