// The key families of the NKS chunk kinds, in family order: the order in which a chunk writes its
// scalars and checks its required keys. The class names keep the spelling of stored code.
#pragma once

#include "presetfile/MsgPackKeyValuePairDefinition.h"

// NISI: the sound information.
class SoundInfoChunkProperty final : public MsgPackKeyValuePairDefinition {
public:
    using MsgPackKeyValuePairDefinition::MsgPackKeyValuePairDefinition;
    static const SoundInfoChunkProperty kAuthor, kName, kComment, kVendor, kDeviceType, kUUID, kUuid,
        kBankchain, kTypes, kModes;

protected:
    void fillValues() const override;
};

// One controller slot of a NICA page.
class ParameterAssignmetChunkProperty final : public MsgPackKeyValuePairDefinition {
public:
    using MsgPackKeyValuePairDefinition::MsgPackKeyValuePairDefinition;
    static const ParameterAssignmetChunkProperty kId, kName, kSection, kAutoname, kVflag;

protected:
    void fillValues() const override;
};

// NICA: the controller pages.
class ControllerAssignmetChunkProperty final : public MsgPackKeyValuePairDefinition {
public:
    using MsgPackKeyValuePairDefinition::MsgPackKeyValuePairDefinition;
    static const ControllerAssignmetChunkProperty kNi8;

protected:
    void fillValues() const override;
};

// PLID: the plug-in identity.
class PluginInfoChunkProperty final : public MsgPackKeyValuePairDefinition {
public:
    using MsgPackKeyValuePairDefinition::MsgPackKeyValuePairDefinition;
    static const PluginInfoChunkProperty kVstMagic;

protected:
    void fillValues() const override;
};
