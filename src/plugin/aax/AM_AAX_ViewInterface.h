// The AAX editor's side of the instance. It never calls the engine for data: parameter and module
// records, value texts, the plug-in information and the state come as custom-data blocks of the
// instance's effect parameters, and edits go back as blocks or, for automatable parameters, as
// the host's normalized values with touch and release, so that the host sees every edit. The
// engine pointer is kept only when the editor runs in the effect's own process.
//
// Engine notifications reach it through its registration (custom data 1000006) on whatever
// thread the engine raises them; they only mark flags that the editor's tick takes.
#pragma once

#include "gui/AM_View_Interface.h"
#include "params/ParameterInfo.h"
#include "plugin/AM_EditorChangeFlags.h"
#include "plugin/aax/AM_AAX_Parameters.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class AM_AAX_EffectGUI_Win;
class AM_AudioMan;

class AM_AAX_ViewInterface : public AM_View_Interface {
public:
    AM_AAX_ViewInterface(AAX_CEffectParameters& parameters, AM_AAX_EffectGUI_Win& gui, void* parentWindow);
    ~AM_AAX_ViewInterface() override;

    ParameterInfo* getParameterInfo(std::int32_t index, bool published) override;
    std::int32_t getNumParameters(bool published) override;
    std::int32_t getNumParametersDefault() override;
    std::int32_t getNumModules() override { return static_cast<std::int32_t>(modules.size()); }
    AM_AudioMan* getAudioMan() { return engine; }
    AM_IEditorEngine* getEngine() override;
    void setViewMan(AM_IViewInterfaceHost* manager) override;
    const void* getParameterValue(std::int32_t id) override;
    void view_setParameter(std::int32_t id, const void* value) override;
    void touchParameter(std::int32_t id, bool begin) override;
    void formatParameterValue(std::int32_t id, const void* value, char* out, std::size_t outSize) override;
    bool handleParameterClick(std::int32_t id, std::uint32_t modifiers) override;
    void setWindowSize(std::int32_t width, std::int32_t height) override;
    void* getDialogParent() override { return parent; }
    void timerDone() override;
    // The state as the custom data "k_State": a size query, then the text of that size.
    std::vector<char> getStateInfo(const char* listName) override;
    // Written as "k_State" (read as a preset); every shown parameter is then sent to the controls.
    void setStateInfo(const char* text, std::uint32_t bytes, const char* listName) override;

    // The plug-in information block; false (with the line on standard output) when it fails.
    bool getPluginInfo(AM_AAX_PluginInfoBlock& out);
    // The parameter's host id: its published id in lower-case hexadecimal.
    static std::string hexId(std::int32_t publishedId);
    // Unregisters from the effect parameters and frees the records.
    void releaseTables();
    bool isRegistered() const { return registered; }

private:
    struct Link : AM_AAX_EditorLink {
        explicit Link(AM_AAX_ViewInterface& v) : vi(v) {}
        void extern_setParameter(std::int32_t index, float) override { vi.changes.mark(index); }
        void presentPresetChanged() override { vi.presetChanged.store(true); }
        AM_AAX_ViewInterface& vi;
    };
    bool fetch(std::uint32_t block, void* data, std::uint32_t size);
    std::uint32_t sizeOf(std::uint32_t block);
    void registerLink(bool on);

    AAX_CEffectParameters& parameters;
    AM_AAX_EffectGUI_Win& gui;
    void* parent = nullptr;
    AM_AudioMan* engine = nullptr;
    std::vector<ParameterInfo> records;
    float lastValue = 0.0f;
    std::vector<char> valueBuffer;
    Link link{*this};
    bool registered = false;
    AM_EditorChangeFlags changes;
    std::atomic<bool> presetChanged{false};
};
