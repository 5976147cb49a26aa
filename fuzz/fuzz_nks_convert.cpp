// Fuzzes the preset-to-NKS conversion: the first byte picks the tag model's kind and NKS
// version, the rest is the preset text. A filled record keeps only types and modes the taxonomy
// knows (or the fallback type), and the whole text as preset data.
#include "presetfile/NKS_Data.h"
#include "presetfile/NKS_DefaultMapping.h"
#include "presetfile/NKS_PresetConverter.h"
#include "presetfile/NKS_Taxonomy.h"

#include "presetfile/NksTagModel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int kind = data[0] & 1;
    const int version = (data[0] >> 1) % 3; // 2: an unknown version
    const nkstest::TagModel tags = nkstest::smallModel(kind, version);
    NKS_DefaultMapping mapping;
    mapping.addDefaultType("Synth Pad", "");
    mapping.addCategoryType(0, "Pad", "Warm", "Synth Pad", "Basic Pad", tags);
    mapping.addCategoryType(1, "Lead", "Mono Lead", "Synth Lead", "Classic Mono Lead", tags);
    mapping.addCategoryType(2, "Lead", "Mono Lead", "Synth Lead", "Classic Poly Lead", tags);
    mapping.addCategoryType(0, "Delay", "Tape", "Delay", "Tape", tags);
    mapping.addFeatureMode("Mono", "Monophonic", tags.named("Features"));
    mapping.addCharacterMode("Dark", "Processed", tags.named("Character"));
    mapping.addCategoryMode("Pad", "Warm", "Long Release", tags);

    const char* text = reinterpret_cast<const char*>(data + 1);
    NKS_Data record;
    if (!NKS_PresetConverter::convert(&record, {"Fuzz", "tavr", kind ? "FX" : "INST", {"Korvane"}}, &mapping,
                                      text, size - 1, tags))
        return 0;
    for (const auto& type : record.soundInfo().types()) {
        const bool fallback = type.size() == 1 && type[0] == "Synth Misc";
        if (!fallback && !NKS_isKnownTypeAndSubtype(type[0], type.size() > 1 ? type[1] : "", kind, version))
            std::abort();
    }
    for (const auto& mode : record.soundInfo().modes())
        if (!NKS_isKnownType(mode, kind, version)) std::abort();
    if (record.soundInfo().bankChain().size() > NKS_Data::kMaxBankChain) std::abort();
    if (record.getPresetDataLength() != size - 1 ||
        (size > 1 && std::memcmp(record.getPresetData(), text, size - 1) != 0))
        std::abort();
    return 0;
}
