// The in-memory form of one NKS preset file: its sound information, controller assignments, plug-in
// information and the plug-in state bytes it owns.
#include "presetfile/NKS_Data.h"

#include "foundation/AM_Memory.h"
#include "presetfile/AM_Exception.h"

#include <cstring>

// Holds the chunks by value and the plug-in state as one tracked block that this object alone
// frees. Setting or allocating preset data releases the previous block, so a pointer taken earlier
// from getPresetData or allocatePresetData is then invalid.
NKS_Data::~NKS_Data() {
    freePresetData();
}

void NKS_Data::freePresetData() {
    if (presetData) AM_TRACKED_FREE(presetData);
    presetData = nullptr;
    presetDataLength = 0;
}

void NKS_Data::setSoundInfoProperty(const MsgPackKeyValuePairDefinition* definition,
                                    const std::string& text) {
    soundInfoChunk.setStringValue(definition, text);
}

void NKS_Data::addBankChainEntry(const std::string& text) {
    auto& chain = soundInfoChunk.bankChain();
    if (chain.size() < kMaxBankChain) chain.push_back(text);
}

// An index past the end appends without padding: with one entry present, index 2 stores the text
// at position 1. Since the index is at most 2, this call never grows the chain beyond three.
void NKS_Data::setBankChainEntry(const std::string& text, std::uint32_t index) {
    if (index >= kMaxBankChain) throw IndexOutOfBoundsException("max index is 2");
    auto& chain = soundInfoChunk.bankChain();
    if (index < chain.size())
        chain[index] = text;
    else
        chain.push_back(text);
}

void NKS_Data::addMode(const std::string& text) {
    soundInfoChunk.modes().push_back(text);
}

void NKS_Data::addType(const std::string& type) {
    soundInfoChunk.types().push_back({type});
}

void NKS_Data::addTypeWithSubType(const std::string& type, const std::string& subType) {
    soundInfoChunk.types().push_back({type, subType});
}

void NKS_Data::setPresetData(const void* data, std::size_t length) {
    // Copied before the old block goes: data may point into it.
    std::uint8_t* copy = nullptr;
    if (length > 0) {
        // Thrown before anything is released, so the old preset data survives. Null with length 0
        // is accepted and just clears the data.
        if (!data) throw NullPointerException("NULL pointer reference to preset data");
        copy = static_cast<std::uint8_t*>(AM_TRACKED_ALLOC(length));
        std::memcpy(copy, data, length);
    }
    freePresetData();
    presetData = copy;
    presetDataLength = length;
}

std::uint8_t* NKS_Data::allocatePresetData(std::size_t length) {
    // The old block goes first, so its contents cannot be used to fill the new one. This also
    // resets the pointer, which is what makes length 0 return nullptr.
    freePresetData();
    if (length > 0) presetData = static_cast<std::uint8_t*>(AM_TRACKED_ALLOC(length));
    presetDataLength = length;
    return presetData;
}
