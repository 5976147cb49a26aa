// The CLAP editor's side of the instance. While the editor is set up, edits and gestures do not
// change the engine here: they become GUI messages for the audio thread (the plug-in's GUI ring),
// value messages kept until the tick (or sent at once for parameters with the host-modulation
// flag 0x100), gesture begins at once and gesture ends after the tick's values. Until the audio
// side took an edit, the controls show the GUI's value. Main (GUI) thread only.
#pragma once

#include "plugin/AM_Base_View_Interface.h"
#include "plugin/clap/AM_CLAP_Plugin.h"

#include <cstdint>
#include <map>
#include <vector>

class AM_CLAP_View_Interface : public AM_Base_View_Interface {
public:
    static constexpr int kFlushAttempts = 100;
    static constexpr std::uint32_t kSendAtOnce = 0x100; // of the record's host-modulation flags

    explicit AM_CLAP_View_Interface(AM_CLAP_Plugin& plugin);
    ~AM_CLAP_View_Interface() override;

    void* getDialogParent() override;
    const void* getParameterValue(std::int32_t id) override;
    void view_setParameter(std::int32_t id, const void* value) override;
    void touchParameter(std::int32_t id, bool begin) override;
    void flushGestures() override;
    void timerDone() override;
    void setWindowSize(std::int32_t width, std::int32_t height) override;
    void setStateInfo(const char* text, std::uint32_t bytes, const char* listName) override;
    // The state carries the preset's name: the host is told the state changed.
    void presetLoadedInEditor(const char* name) override;
    // A full refresh of the controls, then the preset display shows the current preset.
    void nativePresetChanged() override;

    // Puts the message into the GUI ring, asking the host to flush while it is full (at most 100
    // times), then asks for one more flush so that it reaches the audio side.
    bool sendToAudio(const AM_CLAP_Plugin::GuiMessage& message);

    // The host's items for an automatable parameter, from the host's context-menu extension.
    std::vector<HostMenuItem> getHostMenuItems(std::int32_t id) override;
    bool runHostMenuItem(std::int32_t n) override;
    std::size_t pendingValueCount() const { return pendingValues.size(); }
    std::size_t pendingGestureEndCount() const { return pendingEnds.size(); }
    std::size_t untakenGuiValueCount() const { return guiValues.size(); }

private:
    AM_CLAP_Plugin& plugin;
    std::map<std::int32_t, AM_CLAP_Plugin::GuiMessage> pendingValues, pendingEnds;
    std::map<std::int32_t, float> engineValues, guiValues;
    // The last host menu: its parameter and each item's action (kNoAction: nothing to run).
    static constexpr clap_id kNoAction = CLAP_INVALID_ID;
    clap_id hostMenuParam = CLAP_INVALID_ID;
    std::vector<clap_id> hostMenuActions;
};
