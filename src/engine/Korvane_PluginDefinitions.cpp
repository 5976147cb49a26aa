// The product's plug-in definitions: one plug-in, Korvane, in the first record; the second record
// is cleared, the rest stay empty.
#include "engine/AM_PluginDefinition.h"

#include "foundation/Korvane_Version.h"

#include <cstring>

namespace {

constexpr const char* kKorvaneFeatures[] = {"instrument", "synthesizer", "digital",    "fm",
                                            "pm",         "modular",     "polyphonic", nullptr};

void copyName(char (&out)[64], const char* text) {
    std::memset(out, 0, sizeof out);
    std::strncpy(out, text, sizeof out - 1);
}

} // namespace

void AM_fillPluginDefinitions(PluginDefinition* table, int count) {
    if (count < 2) return;
    PluginDefinition& k = table[0];
    k.kind = 0;
    k.pluginId = AM_fourCharCode("TpQ4");
    k.spare = 2;
    copyName(k.name, "Korvane");
    k.manufacturerCode = AM_fourCharCode("TQfX");
    copyName(k.maker, "tavr");
    k.inputCount = 0;
    k.outputCount = 2;
    k.channelRenderMode = 1;
    k.editorWidth = 1220;
    k.editorHeight = 720;
    k.version = PluginVersion(kKorvaneVersion);
    k.description =
        "Korvane: a modular synthesizer of phase-distortion oscillators, filters, envelopes and effects";
    k.productUrl = "https://tavr.example/korvane";
    k.manualUrl = "https://tavr.example/korvane/user-guide";
    k.supportUrl = "https://tavr.example/support";
    k.features = kKorvaneFeatures;
    table[1] = PluginDefinition(); // cleared: id 0 ends the table
}
