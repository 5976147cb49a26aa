// The effect descriptions, their components and the Create callbacks.
#include "plugin/aax/AM_AAX_Descriptions.h"

#include "engine/AM_PluginDefinition.h"
#include "foundation/AM_Log.h"
#include "plugin/aax/AM_AAX_Algorithm.h"
#include "plugin/aax/AM_AAX_EffectGUI_Win.h"
#include "plugin/aax/AM_AAX_Parameters.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace {

// Tells the AAX host which effects the library offers. The entry point walks the plug-in table up
// to the first unnamed record and describes each as an effect with a mono and a stereo component,
// a category, creation callbacks and meters. The host's creation callback takes no argument, so
// each record index is built into a function of its own, picked from a table by that index. The
// components' ports use the field numbers of the algorithm's context, which ties this description
// to what the real-time code reads.
template <int N> AAX_CEffectParameters* createParameters() {
    AM_printMessage("Create %d", N);
    return new AM_AAX_Parameters(N);
}

// Expands the sequence 0, 1, 2 and so on into function pointers, so element 3 is
// createParameters<3> and builds the parameters for record 3.
template <int... N> constexpr auto makeCallbacks(std::integer_sequence<int, N...>) {
    return std::array<AAX_CEffectParametersCreateProc, sizeof...(N)>{&createParameters<N>...};
}

// One meter as the host sees it; id must hold at least four characters because idOf() reads
// exactly that many.
struct Meter {
    const char* id;
    const char* name;
    AAX_CPropertyValue type, orientation;
};
// The ids listed in AM_AAX_describeComponent() must also appear here, as this table gives them
// their names and properties. Mono uses "Min " and "MdsO", stereo the other four.
constexpr Meter kMeters[] = {
    {"Min ", "Input", 0, 0},  {"MinL", "LeftIn", 0, 0},  {"MinR", "RightIn", 0, 0},
    {"MdsO", "Output", 1, 0}, {"MdsL", "LeftOut", 1, 0}, {"MdsR", "RightOut", 1, 0},
};

// Packs four characters with the first in the top byte: "Min " becomes 0x4D696E20, its trailing
// space included. The casts through unsigned char keep characters above 127 from spreading sign
// bits into the other bytes.
AAX_CTypeID idOf(const char* text) {
    return static_cast<AAX_CTypeID>(static_cast<unsigned char>(text[0])) << 24 |
           static_cast<AAX_CTypeID>(static_cast<unsigned char>(text[1])) << 16 |
           static_cast<AAX_CTypeID>(static_cast<unsigned char>(text[2])) << 8 |
           static_cast<AAX_CTypeID>(static_cast<unsigned char>(text[3]));
}

// The records the library holds: up to the first without a name.
const PluginDefinition* recordAt(std::int32_t index) {
    // The range is checked before the table is touched. Null serves callers both as "no such
    // record" and as the end of the list.
    if (index < 0 || index >= kAM_PluginDefinitionCount) return nullptr;
    const PluginDefinition& d = AM_pluginDefinitions()[index];
    return d.name[0] != '\0' ? &d : nullptr;
}

} // namespace

// Codes 0 to 8 index the table, any other gives 0. Different codes may share a category: 2 and 7
// both give 32.
std::uint32_t AM_AAX_categoryOf(std::int32_t code) {
    static constexpr std::uint32_t kCategories[] = {2048, 16, 32, 8, 64, 1, 2, 32, 64};
    return code >= 0 && code < static_cast<std::int32_t>(std::size(kCategories)) ? kCategories[code] : 0;
}

AAX_CEffectParametersCreateProc AM_AAX_createCallback(std::int32_t index) {
    // Built at compile time with one entry per index below kAM_AAX_CreateCallbacks; an index
    // outside that range gives null.
    static constexpr auto kCallbacks =
        makeCallbacks(std::make_integer_sequence<int, kAM_AAX_CreateCallbacks>());
    return index >= 0 && index < kAM_AAX_CreateCallbacks ? kCallbacks[static_cast<std::size_t>(index)]
                                                         : nullptr;
}

AAX_Result AM_AAX_describeComponent(std::int32_t stem, AAX_IComponentDescriptor& c,
                                    std::int32_t recordIndex) {
    const PluginDefinition* d = recordAt(recordIndex);
    // One flag decides both the side-chain port and the property announcing it further down, so
    // the two stay in step.
    const bool sideChain = d != nullptr && d->inputCount == 2;
    c.AddAudioIn(AM_AAX_Field::kAudioIn);
    c.AddAudioOut(AM_AAX_Field::kAudioOut);
    c.AddAudioBufferLength(AM_AAX_Field::kBufferLength);
    if (sideChain) c.AddSideChainIn(AM_AAX_Field::kSideChain);
    if (stem == AAX_eStemFormat_Mono) {
        const AAX_CTypeID ids[] = {idOf("Min "), idOf("MdsO")};
        c.AddMeters(AM_AAX_Field::kMeters, ids, 2);
    } else {
        const AAX_CTypeID ids[] = {idOf("MinL"), idOf("MinR"), idOf("MdsL"), idOf("MdsR")};
        c.AddMeters(AM_AAX_Field::kMeters, ids, 4);
    }
    // The size must match the std::int32_t that the context's bypass member points to.
    c.AddDataInPort(AM_AAX_Field::kBypass, sizeof(std::int32_t), AAX_eDataInPortType_Unbuffered);
    const char* name = d != nullptr ? d->name : "";
    // Kept in named strings so that the c_str() pointers stay valid during the calls below.
    const std::string in = std::string(name) + " MIDI In", out = std::string(name) + " MIDI Out",
                      transport = std::string(name) + " MIDI Transport";
    c.AddMIDINode(AM_AAX_Field::kMidiIn, AAX_eMIDINodeType_LocalInput, in.c_str(), 0xFFFF);
    c.AddMIDINode(AM_AAX_Field::kMidiOut, AAX_eMIDINodeType_LocalOutput, out.c_str(), 0xFFFF);
    c.AddMIDINode(AM_AAX_Field::kMidiTransport, AAX_eMIDINodeType_Transport, transport.c_str(), 0xFFFF);
    AM_printMessage("%s", "outDesc.AddPrivateData");
    // The block holds one engine pointer, which is why the algorithm's context sees a pointer to a
    // pointer.
    c.AddPrivateData(AM_AAX_Field::kEngine, sizeof(void*), AAX_ePrivateDataOptions_DefaultOptions);
    AM_printMessage("%s", "/ outDesc.AddPrivateData");

    AAX_IPropertyMap* properties = c.NewPropertyMap();
    if (properties == nullptr) return AAX_SUCCESS;
    const std::int32_t pluginId = d != nullptr ? d->pluginId : 0;
    properties->AddProperty(AAX_eProperty_ManufacturerID,
                            static_cast<AAX_CPropertyValue>(AM_AAX_Parameters::kManufacturerId));
    properties->AddProperty(AAX_eProperty_ProductID, pluginId);
    properties->AddProperty(AAX_eProperty_InputStemFormat, stem);
    properties->AddProperty(AAX_eProperty_OutputStemFormat, stem);
    properties->AddProperty(AAX_eProperty_CanBypass, 1);
    if (sideChain) properties->AddProperty(AAX_eProperty_SupportsSideChainInput, 1);
    // Unsigned arithmetic: the sum may pass the top of the signed range.
    const auto nativeId = static_cast<std::int32_t>(static_cast<std::uint32_t>(pluginId) +
                                                    static_cast<std::uint32_t>(stem) * 8u);
    AM_printMessage("aax NativeID %d", nativeId);
    // Other stems keep the ports and properties added so far but get neither a native id nor a
    // process callback.
    if (stem != AAX_eStemFormat_Mono && stem != AAX_eStemFormat_Stereo) return AAX_SUCCESS;
    // Adding eight times the stem value gives the mono and stereo components of one plug-in
    // different ids: plug-in id 1000 with a stem value of 1 becomes 1008.
    properties->AddProperty(AAX_eProperty_PlugInID_Native, nativeId);
    c.AddProcessProc_Native(stem == AAX_eStemFormat_Mono ? &AM_AAX_algorithmProcessMono
                                                         : &AM_AAX_algorithmProcessStereo,
                            properties, nullptr, nullptr);
    return AAX_SUCCESS;
}

AAX_Result AM_AAX_describeEffect(AAX_IEffectDescriptor& effect, std::int32_t recordIndex) {
    const PluginDefinition* d = recordAt(recordIndex);
    if (d == nullptr) return AAX_ERROR_NULL_OBJECT;
    AAX_IComponentDescriptor* component = effect.NewComponentDescriptor();
    if (component == nullptr) return AAX_ERROR_NULL_OBJECT;
    effect.AddName(d->name);
    // The record's kind is its process category code.
    AM_printMessage("AAX processCategory %d", d->kind);
    effect.AddCategory(AM_AAX_categoryOf(d->kind));

    component->Clear();
    AM_AAX_describeComponent(AAX_eStemFormat_Mono, *component, recordIndex);
    effect.AddComponent(component);
    // The same descriptor serves both components, so the mono ports must be cleared out before the
    // stereo ones go in.
    component->Clear();
    AM_AAX_describeComponent(AAX_eStemFormat_Stereo, *component, recordIndex);
    effect.AddComponent(component);

    AAX_CEffectParametersCreateProc create = AM_AAX_createCallback(recordIndex);
    // An index past the callback table falls back to the callback that builds parameters for
    // record 0. Raise kAM_AAX_CreateCallbacks along with the definitions so that each record keeps
    // its own.
    if (create == nullptr) {
        AM_printMessage("AAX: Invalid indexInPlugDef %d", recordIndex);
        create = AM_AAX_createCallback(0);
    }
    AM_printMessage("iProcPtr %X", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(create)));
    effect.AddProcPtr(reinterpret_cast<void*>(create), AAX_eProcPtrID_Create_EffectParameters);
    effect.AddProcPtr(reinterpret_cast<void*>(&AM_AAX_EffectGUI_Win::Create),
                      AAX_eProcPtrID_Create_EffectGUI);

    // All six meters are registered whatever the stem, each with its own property map. A missing
    // map ends the description with an error, and the caller then leaves the effect out.
    for (const Meter& m : kMeters) {
        AAX_IPropertyMap* properties = effect.NewPropertyMap();
        if (properties == nullptr) return AAX_ERROR_NULL_OBJECT;
        properties->AddProperty(AAX_eProperty_Meter_Type, m.type);
        properties->AddProperty(AAX_eProperty_Meter_Orientation, m.orientation);
        effect.AddMeterDescription(idOf(m.id), m.name, properties);
    }
    return AAX_SUCCESS;
}

AAX_Result GetEffectDescriptions(AAX_ICollection* collection) {
    AM_printMessage("%s", "GetEffectDescriptions()");
    if (collection == nullptr) return AAX_ERROR_NULL_OBJECT;
    AAX_Result result = AAX_SUCCESS;
    // The first unnamed record ends the loop, so named records after a gap are not offered. A
    // record that fails is skipped and the next one still gets its turn.
    for (std::int32_t i = 0; recordAt(i) != nullptr; ++i) {
        AAX_IEffectDescriptor* effect = collection->NewDescriptor();
        if (effect == nullptr) {
            result = AAX_ERROR_NULL_OBJECT;
            continue;
        }
        result = AM_AAX_describeEffect(*effect, i);
        if (result != AAX_SUCCESS) continue;
        char id[128];
        // The id depends on the record's name alone, so names must be unique, and renaming a
        // record changes its id. The fixed text takes 23 of the 127 usable characters, which
        // leaves 104 for the name before the end is cut off.
        std::snprintf(id, sizeof id, "com.tavr.%s.aax.effect.id", recordAt(i)->name);
        AM_printMessage("%d - %s", i, id);
        collection->AddEffect(id, effect);
    }
    collection->SetManufacturerName("tavr");
    collection->AddPackageName("Korvane");
    collection->SetPackageVersion(1);
    AM_printMessage("%s", "GetEffectDescriptions() Done!");
    return result;
}
