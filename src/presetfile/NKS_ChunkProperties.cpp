// The key families of the NKS chunk kinds (NISI, NICA page and slot, PLID), filled in the order a
// chunk writes its scalars and checks its required keys.
#include "presetfile/NKS_ChunkProperties.h"

using Def = MsgPackKeyValuePairDefinition;

// Defines each key once as a static object and lists it in its family through fillValues. Chunks
// reach that list through their anchor definition and use it to look up keys while parsing, to
// accept or reject a setter's definition, and to order checks and output. A new key therefore
// needs both a definition and an addValue call; with the definition alone, parsing skips it as
// unknown and the setters throw.
const SoundInfoChunkProperty SoundInfoChunkProperty::kAuthor{"author", Def::kString, false};
const SoundInfoChunkProperty SoundInfoChunkProperty::kName{"name", Def::kString, true};
const SoundInfoChunkProperty SoundInfoChunkProperty::kComment{"comment", Def::kString, false};
const SoundInfoChunkProperty SoundInfoChunkProperty::kVendor{"vendor", Def::kString, true};
const SoundInfoChunkProperty SoundInfoChunkProperty::kDeviceType{"deviceType", Def::kString, true};
// Key lookup is case-sensitive, so "UUID" and "uuid" are two independent properties and a chunk
// can hold both.
const SoundInfoChunkProperty SoundInfoChunkProperty::kUUID{"UUID", Def::kString, false};
const SoundInfoChunkProperty SoundInfoChunkProperty::kUuid{"uuid", Def::kString, false};
// Required, but checked by the chunk's own validation: the required-key walk skips arrays.
const SoundInfoChunkProperty SoundInfoChunkProperty::kBankchain{"bankchain", Def::kArray, true};
const SoundInfoChunkProperty SoundInfoChunkProperty::kTypes{"types", Def::kArray, false};
const SoundInfoChunkProperty SoundInfoChunkProperty::kModes{"modes", Def::kArray, false};

void SoundInfoChunkProperty::fillValues() const {
    for (const SmartEnum* d :
         {&kAuthor, &kName, &kComment, &kVendor, &kDeviceType, &kUUID, &kUuid, &kBankchain, &kTypes, &kModes})
        addValue(d);
}

const ParameterAssignmetChunkProperty ParameterAssignmetChunkProperty::kId{"id", Def::kInteger, false};
// The one key a slot cannot do without: doValidateState throws when it is missing.
const ParameterAssignmetChunkProperty ParameterAssignmetChunkProperty::kName{"name", Def::kString, true};
const ParameterAssignmetChunkProperty ParameterAssignmetChunkProperty::kSection{"section", Def::kString,
                                                                                false};
const ParameterAssignmetChunkProperty ParameterAssignmetChunkProperty::kAutoname{"autoname", Def::kBoolean,
                                                                                 false};
const ParameterAssignmetChunkProperty ParameterAssignmetChunkProperty::kVflag{"vflag", Def::kBoolean, false};

void ParameterAssignmetChunkProperty::fillValues() const {
    for (const SmartEnum* d : {&kId, &kName, &kSection, &kAutoname, &kVflag})
        addValue(d);
}

const ControllerAssignmetChunkProperty ControllerAssignmetChunkProperty::kNi8{"ni8", Def::kArray, true};

// The only key is an array, so writeMap adds nothing for this family.
void ControllerAssignmetChunkProperty::fillValues() const {
    addValue(&kNi8);
}

// The dot is part of the key's text and does not stand for a nested map.
const PluginInfoChunkProperty PluginInfoChunkProperty::kVstMagic{"VST.magic", Def::kInteger, false};

void PluginInfoChunkProperty::fillValues() const {
    addValue(&kVstMagic);
}
