// The object VSTPluginMain makes: the VST2 instrument with its editor (effEditGetRect, effEditOpen,
// effEditClose, effEditIdle, effEditKeyDown) and the NKS hosts' vendor-specific calls.
#pragma once

#include "plugin/vst2/AM_VST_base.h"

#include <memory>
#include <vector>

class AM_VST_Editor;

class AM_VST_Edit : public AM_VST_base {
public:
    static constexpr VstInt32 kNksGet = 0x4E49, kNksInfo = 0x4E69, kNksSet = 0x6E69;
    static constexpr VstInt32 kNksHostBase = 0x4B490000;

    explicit AM_VST_Edit(audioMasterCallback audioMaster);
    ~AM_VST_Edit() override;

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;
    // The NKS property calls (the upper 16 bits of index the request, the lower the property).
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt);
    // Only to hosts that can do "NIMKPIVendorSpecificCallbacks"; true when the host answered 1.
    bool sendVendorSpecific(VstInt32 kind, void* data, VstIntPtr size);
    // Engine notifications for NKS hosts: kind 4 key levels, 5 controller assignments, 7 key states.
    void sendKeyLevels(std::int32_t level);
    void sendKeyStates(const std::uint8_t* held);
    // The controller-assignment chunk of the engine's layout, packed and sent as kind 34; a
    // chunk that fails its validation ("no pages!") sends nothing and keeps the previous block.
    bool sendControllerAssignments();
    const std::vector<char>& controllerAssignmentBlock() const { return assignmentBlock; }
    AM_VST_Editor* getEditor() const { return editor.get(); }

protected:
    void onEngineNotification(std::int32_t kind, std::int32_t index) override;
    void onProgramLoaded() override;

private:
    std::unique_ptr<AM_VST_Editor> editor;
    std::uint8_t previousKeys[16] = {};
    std::vector<char> assignmentBlock;
};
