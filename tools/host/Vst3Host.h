// A small VST3 host: it loads a .vst3 bundle's Linux binary with dlopen, calls ModuleEntry, takes
// the factory, creates the first audio class as component and uses it as its own controller (the
// module names no controller class), and renders a plan the way the CLAP host does: main thread
// the caller, process on an audio thread of its own. It knows the module only through our VST3
// declarations (src/sdk/vst3/).
#pragma once

#include "ClapHost.h"
#include "sdk/vst3/vst3_vst.h"

#include <string>
#include <vector>

namespace khost {

class Vst3Host {
public:
    explicit Vst3Host(std::string hostName = "korvane-host");
    ~Vst3Host();
    Vst3Host(const Vst3Host&) = delete;
    Vst3Host& operator=(const Vst3Host&) = delete;

    // The bundle folder (Name.vst3) or the binary itself. False with error set.
    bool load(const std::string& path, std::string& error);
    // The first class of category "Audio Module Class", initialized. False with error set.
    bool create(std::string& error);
    void destroy();
    void unload();

    Steinberg::IPluginFactory* factory() const { return factory_; }
    Steinberg::Vst::IComponent* component() const { return component_; }
    Steinberg::Vst::IEditController* controller() const { return controller_; }

    // Sets up at the plan's rate, activates, renders on the audio thread, deactivates. Left and
    // right get plan.frames each.
    bool render(const RenderPlan& plan, std::vector<float>& left, std::vector<float>& right,
                std::string& error);

private:
    class App;
    void audioLoop(const RenderPlan& plan, std::vector<float>& left, std::vector<float>& right, bool& ok);

    std::string name_;
    App* app_ = nullptr;
    void* library_ = nullptr;
    bool entered_ = false;
    Steinberg::IPluginFactory* factory_ = nullptr;
    Steinberg::Vst::IComponent* component_ = nullptr;
    Steinberg::Vst::IAudioProcessor* processor_ = nullptr;
    Steinberg::Vst::IEditController* controller_ = nullptr;
};

} // namespace khost
