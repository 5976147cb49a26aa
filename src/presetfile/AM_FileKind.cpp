// The registry table. Two kinds share ".vkp" and two ".zip": id order decides unless the caller
// restricts the look-up to a parent kind.
#include "presetfile/AM_FileKind.h"

#include <array>

namespace AM_FileKind {
namespace {

struct Record {
    int id;
    std::string_view name;
    std::array<std::string_view, 2> extensions; // unused slots are empty
    int parent;
};

// Ordered by id; entry i has id i + 1.
const std::array<Record, 30>& registry() {
    static const std::array<Record, 30> table = {{
        {File, "File", {}, None},
        {Folder, "Folder", {}, None},
        {PackedFolder, "Packed Folder", {".zip"}, ZipArchive},
        {ZipArchive, "ZIP Archive", {".zip"}, None},
        {Preset, "Preset", {}, None},
        {Patch, "Patch", {}, Preset},
        {NativePatch, "Native Patch", {}, Patch},
        {ModulePreset, "Module Preset", {".vkp"}, Preset},
        {TavrPreset, "Tavr Preset", {".vkp"}, Patch},
        {Vst2Preset, "VST2 Preset", {".fxp"}, NativePatch},
        {Vst3Preset, "VST3 Preset", {".vstpreset"}, NativePatch},
        {AudioUnitPreset, "Audio Unit Preset", {".aupreset"}, NativePatch},
        {NksPreset, "NKS Preset", {}, NativePatch},
        {NksSynthPreset, "NKS Synth Preset", {".nksf"}, NksPreset},
        {NksEffectPreset, "NKS Effekt Preset", {".nksfx"}, NksPreset},
        {Tuning, "Tuning", {".tun"}, Text},
        {MidiFile, "MIDI File", {".mid", ".midi"}, None},
        {Favourites, "Favourites", {".tavr-fav"}, Json},
        {Soundset, "Soundset", {".tavr-soundset"}, None},
        {TqmScript, "TQM Script", {".tqm"}, Text},
        {SvgImage, "SVG Image", {".svg"}, Xml},
        {WavAudio, "Wav Audio", {".wav"}, None},
        {Text, "Text", {".txt", ".text"}, None},
        {Xml, "XML", {".xml"}, Text},
        {Json, "JSON", {".json"}, Text},
        {Private, "Private", {}, Text},
        {Product, "Product", {}, Private},
        {SubProduct, "Sub-Product", {}, Private},
        {ShortModuleType, "Short-Module-Type", {}, Private},
        {FolderDbPath, "FolderDBPath", {}, Private},
    }};
    return table;
}

const Record* find(int id) {
    const auto& table = registry();
    if (id < 1 || id > static_cast<int>(table.size())) return nullptr;
    return &table[static_cast<std::size_t>(id - 1)];
}

} // namespace

std::string_view nameOf(int kind) {
    const Record* r = find(kind);
    return r ? r->name : std::string_view{};
}

bool isKindOf(int a, int b) {
    // The parent links form a forest of depth < 30, so the walk ends.
    for (const Record* r = find(a); r; r = find(r->parent)) {
        if (r->id == b) return true;
    }
    return false;
}

int kindOfPath(const std::filesystem::path& path, int restrictTo) {
    const std::string ext = path.extension().string();
    if (ext.empty()) return None;
    for (const Record& r : registry()) {
        for (std::string_view e : r.extensions) {
            if (!e.empty() && e == ext && (restrictTo == None || isKindOf(r.id, restrictTo))) return r.id;
        }
    }
    return None;
}

} // namespace AM_FileKind
