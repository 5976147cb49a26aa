// The VST3 editor: one object that is the host's plug-in view (with content-scale support and the
// Linux run loop's event and timer handlers) and the editor side of the instance. The processor
// makes it for the "editor" view and shares it by reference count. attached (an X11 window id,
// "X11EmbedWindowID") builds the editor in the host's window, registers the X connection and the
// GUI tick with the plug frame's run loop, and removed takes everything down again. GUI edits
// reach the engine and, as edits, the host's component handler. Host main thread only.
#pragma once

#include "plugin/AM_Base_View_Interface.h"
#include "plugin/AM_PluginEditor.h"
#include "plugin/vst3/AM_VST3_InputWatch.h"
#include "sdk/vst3/vst3_contextmenu.h"
#include "sdk/vst3/vst3_gui.h"

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

class AM_VST3_Processor;

class AM_VST3_ViewInterface : public Steinberg::IPlugView,
                              public Steinberg::IPlugViewContentScaleSupport,
                              public Steinberg::Linux::IEventHandler,
                              public Steinberg::Linux::ITimerHandler,
                              public AM_Base_View_Interface {
public:
    using tresult = Steinberg::tresult;

    explicit AM_VST3_ViewInterface(AM_VST3_Processor& processor);

    // ---- FUnknown ----
    tresult queryInterface(const Steinberg::TUID queriedIid, void** obj) override;
    Steinberg::uint32 addRef() override;
    Steinberg::uint32 release() override;

    // ---- IPlugView ----
    tresult isPlatformTypeSupported(Steinberg::FIDString type) override;
    tresult attached(void* parent, Steinberg::FIDString type) override;
    tresult removed() override;
    tresult onWheel(float) override { return Steinberg::kResultOk; }
    tresult onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers) override;
    tresult onKeyUp(Steinberg::char16, Steinberg::int16, Steinberg::int16) override {
        return Steinberg::kResultOk;
    }
    tresult getSize(Steinberg::ViewRect* size) override;
    tresult onSize(Steinberg::ViewRect* newSize) override;
    tresult onFocus(Steinberg::TBool) override { return Steinberg::kResultOk; }
    tresult setFrame(Steinberg::IPlugFrame* frame) override;
    // The host sizes the view in the skin's scale steps, its aspect kept.
    tresult canResize() override { return Steinberg::kResultTrue; }
    tresult checkSizeConstraint(Steinberg::ViewRect* rect) override;
    // ---- IPlugViewContentScaleSupport ----
    // The host's display scale, taken while the user has chosen none of their own (1.0).
    tresult setContentScaleFactor(float factor) override;
    // ---- the run loop's handlers ----
    void onFDIsSet(Steinberg::Linux::FileDescriptor fd) override;
    void onTimer() override;

    // ---- AM_View_Interface ----
    void setWindowSize(std::int32_t width, std::int32_t height) override;
    void extern_setParameter(std::int32_t index, const void* value, bool automatable) override;
    void touchParameter(std::int32_t id, bool begin) override;
    // A preset the user loaded: the host's program parameter follows when it names a program.
    void presetLoadedInEditor(const char* name) override;
    void setStateInfo(const char* text, std::uint32_t bytes, const char* listName) override;
    void* getDialogParent() override { return editor.getHandle(); }
    // The host's context menu for the parameter (IComponentHandler3), its items shown in ours.
    std::vector<HostMenuItem> getHostMenuItems(std::int32_t id) override;
    bool runHostMenuItem(std::int32_t n) override;

    // The VST3 key code to the GUI's key (0: not ours).
    static std::int32_t mapKey(std::int32_t keyCode);
    // The modifier bits of held keys to the GUI's: Shift 1, Control or Command 4, Alt 8.
    static std::uint32_t mapModifiers(std::int32_t modifiers);

    // Timer ticks after the editor asked for a smaller size in which a bigger size from the host is
    // its answer: the window it keeps (below).
    static constexpr std::int32_t kAnswerTicks = 30;

    // The processor is going away: the view detaches from it.
    void processorGone();
    bool isAttached() const { return attachedFlag; }
    AM_PluginEditor& getEditor() { return editor; }
    std::int32_t getRemovals() const { return removals; }

protected:
    ~AM_VST3_ViewInterface() override;
    void hostEdit(const ParameterInfo& info, float value) override;

private:
    void registerWithRunLoop();
    void unregisterFromRunLoop();
    // The host calls for input that is not there: the timer alone reads the events from now on.
    void stopWatchingInput();
    void resizeFrame(std::int32_t width, std::int32_t height);
    void releaseHostMenu();

    std::atomic<std::int32_t> refCount{1};
    AM_VST3_Processor* processor = nullptr;
    Steinberg::IPlugFrame* frame = nullptr;
    Steinberg::Linux::IRunLoop* runLoop = nullptr;
    bool fdRegistered = false, timerRegistered = false;
    AM_VST3_InputWatch inputWatch; // of the host's calls for the X connection
    float x = 0.0f, y = 0.0f, width = 1220.0f, height = 720.0f;
    bool attachedFlag = false;
    bool hostSizing = false; // inside onSize: the frame is not asked again
    // The editor's own last request, and the bigger size a host kept when it was a smaller one: a
    // host whose window does not shrink (Ardour below the size it opened at) answers with that kept
    // size, at once or at a later layout, and the editor keeps its chosen size in it (its window
    // clears what lies beyond). A bigger answer within kAnswerTicks timer ticks of the request is
    // such a kept size; any other size from the host sizes the editor.
    std::int32_t ownWidth = 0, ownHeight = 0;
    std::int32_t keptWidth = 0, keptHeight = 0;
    std::int32_t answerTicks = 0;
    // A host size the editor could not fill (off its aspect or between two scale steps): the
    // frame is asked for the size painted at the next timer tick, outside the host's onSize, once
    // per host size (a frame that keeps its size is not asked again and again).
    std::int32_t fitWidth = 0, fitHeight = 0;
    std::pair<std::uint32_t, std::uint32_t> fitAskedFor{0, 0};
    std::int32_t removals = 0;
    Steinberg::Vst::IContextMenu* hostMenu = nullptr; // the host's menu of the last right-click
    AM_PluginEditor editor;
};
