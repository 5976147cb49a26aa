// What the library tells an AAX host when it is scanned: one effect per plug-in definition
// record, each with a mono and a stereo component, their context fields, meters and properties,
// and the factory of the effect parameters. No editor factory is described yet.
#pragma once

#include "sdk/aax/AAX_Descriptions.h"

#include <cstdint>

constexpr int kAM_AAX_CreateCallbacks = 16;

// The AAX category bits of a definition record's process category code.
std::uint32_t AM_AAX_categoryOf(std::int32_t processCategory);
// The Create callback of definition record index (0 to 15); nullptr for another index.
AAX_CEffectParametersCreateProc AM_AAX_createCallback(std::int32_t index);

AAX_Result AM_AAX_describeEffect(AAX_IEffectDescriptor& effect, std::int32_t recordIndex);
AAX_Result AM_AAX_describeComponent(std::int32_t stemFormat, AAX_IComponentDescriptor& component,
                                    std::int32_t recordIndex);
AAX_Result GetEffectDescriptions(AAX_ICollection* collection);
