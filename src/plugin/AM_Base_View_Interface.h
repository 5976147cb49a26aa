// The editor side of an instance whose engine lives in the same process (CLAP, VST3, VST2): the
// module and automatable tables copied from the engine when the view manager attaches, values
// read and set through the engine, integer values shown through their value names, the preset
// name handed to the "Presets" list and the ".fxp" export.
//
// Engine changes reach the controls on the GUI thread only: the adapter marks them in its change
// flags (any thread, the audio thread included) and the manager's tick shows every marked one
// (timerDone); values that move unannounced (host, automation, presets) are found by the tick's
// sweep of the shown values. Everything else runs on the GUI thread.
#pragma once

#include "gui/AM_View_Interface.h"

#include <cstdint>
#include <vector>

class AM_AudioMan;
class AM_EditorChangeFlags;
struct ParameterInfo;

class AM_Base_View_Interface : public AM_View_Interface {
public:
    // changes: the adapter's flags (outlive this object); nullptr when the format has none.
    AM_Base_View_Interface(AM_AudioMan* engine, AM_EditorChangeFlags* changes);
    ~AM_Base_View_Interface() override;

    AM_AudioMan* getAudioMan() { return engine; }
    AM_IEditorEngine* getEngine() override;
    void setViewMan(AM_IViewInterfaceHost* manager) override;
    // A complex parameter: the engine's data; otherwise the engine's value (integers rounded).
    const void* getParameterValue(std::int32_t id) override;
    // The engine first (complex data or the value), then editEngine tells the host, then the base.
    void view_setParameter(std::int32_t id, const void* value) override;
    void formatParameterValue(std::int32_t id, const void* value, char* out, std::size_t outSize) override;
    // "PCore":"PFile" split into name and extension, posted as the "Presets" list's pending preset.
    void presentPresetChanged() override;
    void timerDone() override;

    // The ".fxp" image of the current state; empty when the engine gives none.
    std::vector<std::uint8_t> savePresetAsFxp() override;

    // GUI thread: every marked parameter to its controls; the number shown.
    std::int32_t showEngineChanges();

    // (value - min) / (max - min) clamped to 0..1; 0 when max equals min.
    static double normalize(const ParameterInfo& info, float value);
    bool isSetUp() const { return setUp; }

protected:
    // A GUI edit reached the engine; the format tells its host (automatable parameters).
    virtual void hostEdit(const ParameterInfo& info, float value) { (void)info, (void)value; }
    // The modulation-source selector: the integer parameter with flag 0x10 of the largest range
    // (the first on a tie), or with lastSelectorWins the last one in table order.
    const ParameterInfo* chooseModulationSelector();
    // The engine's data (complex) or value in the scratch value, integers rounded when asked.
    const void* readEngineValue(std::int32_t id, bool roundIntegers);
    void setEngineComplex(std::int32_t id, const ParameterInfo& info, const void* value);

    AM_AudioMan* engine = nullptr;
    float scratch = 0.0f;
    bool setUp = false;
    bool lastSelectorWins = false;

    AM_EditorChangeFlags* changes = nullptr;
};
