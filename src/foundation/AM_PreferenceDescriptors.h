// The constant descriptors from which the editor sets up its preference records: group, key,
// default text and value-name list of each preference the editor offers.
#pragma once

#include "foundation/AM_NameSlot.h"

#include <cstdint>

struct AM_PreferenceDescriptor {
    char group[32] = {};
    char key[32] = {};
    char defaultValue[32] = {};
    int32_t id = 0;
    int32_t kind = 0; // 1 editor preference, 3 audio preference, 4 editor preference kept in memory only
    uint8_t flag = 0;
    const AM_NameSlot* valueNames = nullptr;
    int32_t valueNameCount = 0;
};

// A descriptor of these fields (id 0); texts are cut to 31 characters.
AM_PreferenceDescriptor AM_makePreferenceDescriptor(const char* group, const char* key, int32_t kind,
                                                    uint8_t flag, const AM_NameSlot* names, int32_t count,
                                                    const char* defaultValue);

constexpr int32_t AM_PreferenceDescriptorCount = 20;
// The twenty descriptors, built on first use from the name tables.
const AM_PreferenceDescriptor* AM_getPreferenceDescriptors();

// Twenty empty slots that the editor fills with theme names for its "DefaultSkin" preference.
extern AM_NameSlot AM_PrefSkinNames[20];
