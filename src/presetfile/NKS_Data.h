// The in-memory form of one NKS preset file: the sound information (NISI), the controller
// assignments (NICA), the plug-in information (PLID) and the plug-in state bytes (PCHK without its
// version word). NKS_File reads and writes it; the preset converter fills it.
#pragma once

#include "presetfile/ControllerAssignmentChunk.h"
#include "presetfile/PluginInfoChunk.h"
#include "presetfile/SoundInfoChunk.h"

#include <cstddef>
#include <cstdint>
#include <string>

class NKS_Data {
public:
    static constexpr std::uint32_t kMaxBankChain = 3;

    // Chunks empty (no properties, empty lists), no preset data.
    NKS_Data() = default;
    virtual ~NKS_Data();
    NKS_Data(const NKS_Data&) = delete;
    NKS_Data& operator=(const NKS_Data&) = delete;

    // A string property of the sound information (failures as MsgPackChunk::setStringValue).
    virtual void setSoundInfoProperty(const MsgPackKeyValuePairDefinition* definition,
                                      const std::string& text);
    // Appends while the bank chain holds fewer than three entries; otherwise does nothing.
    virtual void addBankChainEntry(const std::string& text);
    // Replaces entry index when it exists, else appends; IndexOutOfBoundsException above 2.
    virtual void setBankChainEntry(const std::string& text, std::uint32_t index);
    virtual void addMode(const std::string& text);
    virtual void addType(const std::string& type);
    virtual void addTypeWithSubType(const std::string& type, const std::string& subType);
    // Replaces the preset data with a copy of length bytes.
    virtual void setPresetData(const void* data, std::size_t length);
    // Replaces the preset data with a block of length bytes (contents undefined) for the caller to
    // fill; nullptr for length 0.
    virtual std::uint8_t* allocatePresetData(std::size_t length);

    SoundInfoChunk& soundInfo() { return soundInfoChunk; }
    const SoundInfoChunk& soundInfo() const { return soundInfoChunk; }
    ControllerAssignmentChunk& controllerAssignments() { return controllerChunk; }
    const ControllerAssignmentChunk& controllerAssignments() const { return controllerChunk; }
    PluginInfoChunk& pluginInfo() { return pluginInfoChunk; }
    const PluginInfoChunk& pluginInfo() const { return pluginInfoChunk; }
    const std::uint8_t* getPresetData() const { return presetData; }
    std::size_t getPresetDataLength() const { return presetDataLength; }

private:
    void freePresetData();

    SoundInfoChunk soundInfoChunk;
    ControllerAssignmentChunk controllerChunk;
    PluginInfoChunk pluginInfoChunk;
    std::uint8_t* presetData = nullptr; // tracked memory
    std::size_t presetDataLength = 0;
};
