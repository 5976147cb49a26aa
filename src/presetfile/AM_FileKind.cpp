// The registry table. Two kinds share ".vkp" and two ".zip": id order decides unless the caller
// restricts the look-up to a parent kind.
#include "presetfile/AM_FileKind.h"

#include <array>
#include <stdexcept>

namespace AM_FileKind {
namespace {

// Answers questions about file kinds from one constant table whose rows link to their parent by
// id. Look-ups go through two doors: find gives null for an unknown id, which also ends each climb
// at a root, while at throws. The name and ancestry queries use the first; the chain, descendant,
// text, product and extension queries start with the second. Nothing changes after the table is
// built on first use.
struct Record {
    int id;
    std::string_view name;
    std::array<std::string_view, 2> extensions; // unused slots are empty
    // None marks a root: find(0) gives null and stops the climb.
    int parent;
    bool productSpecific = false;
};

// Ordered by id; entry i has id i + 1.
const std::array<Record, 30>& registry() {
    // A new kind goes at the end with the next id, and the array size grows with it; a row out of
    // place would make find return the wrong kind.
    static const std::array<Record, 30> table = {{
        {File, "File", {}, None},
        {Folder, "Folder", {}, None},
        {PackedFolder, "Packed Folder", {".zip"}, ZipArchive, true},
        {ZipArchive, "ZIP Archive", {".zip"}, None},
        {Preset, "Preset", {}, None, true},
        {Patch, "Patch", {}, Preset, true},
        {NativePatch, "Native Patch", {}, Patch, true},
        {ModulePreset, "Module Preset", {".vkp"}, Preset, true},
        {TavrPreset, "Tavr Preset", {".vkp"}, Patch, true},
        {Vst2Preset, "VST2 Preset", {".fxp"}, NativePatch, true},
        {Vst3Preset, "VST3 Preset", {".vstpreset"}, NativePatch, true},
        {AudioUnitPreset, "Audio Unit Preset", {".aupreset"}, NativePatch, true},
        {NksPreset, "NKS Preset", {}, NativePatch, true},
        {NksSynthPreset, "NKS Synth Preset", {".nksf"}, NksPreset, true},
        {NksEffectPreset, "NKS Effekt Preset", {".nksfx"}, NksPreset, true},
        {Tuning, "Tuning", {".tun"}, Text},
        {MidiFile, "MIDI File", {".mid", ".midi"}, None},
        {Favourites, "Favourites", {".tavr-fav"}, Json, true},
        {Soundset, "Soundset", {".tavr-soundset"}, None, true},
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
    // Id 0 must be refused before the subtraction; id 23 reads entry 22.
    if (id < 1 || id > static_cast<int>(table.size())) return nullptr;
    return &table[static_cast<std::size_t>(id - 1)];
}

// The registry record or the error the look-ups promise for an unknown id.
const Record& at(int id) {
    const Record* r = find(id);
    if (!r) throw std::out_of_range("invalid map<K, T> key");
    return *r;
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
            // For "a.vkp" without a restriction id 8 (Module Preset) wins. Restricted to Patch,
            // its chain 8, 5 lacks 6, so the scan goes on to id 9, whose chain 9, 6, 5 has it.
            if (!e.empty() && e == ext && (restrictTo == None || isKindOf(r.id, restrictTo))) return r.id;
        }
    }
    return None;
}

std::vector<int> parentChain(int kind) {
    std::vector<int> chain;
    // Only the first step can throw. NksSynthPreset gives 14, 13, 7, 6, 5.
    for (const Record* r = &at(kind); r; r = find(r->parent))
        chain.push_back(r->id);
    return chain;
}

bool isTextKind(int kind) {
    (void)at(kind);
    // An unknown id would simply give false here, hence the separate look-up above for its
    // exception.
    return isKindOf(kind, Text);
}

std::vector<int> subKinds(int kind, bool all) {
    (void)at(kind);
    const auto hasChildren = [](int id) {
        for (const Record& r : registry())
            if (r.parent == id) return true;
        return false;
    };
    // Each kind's children are listed when found, in id order; the search goes on from the last one.
    std::vector<int> result;
    std::vector<int> stack{kind};
    while (!stack.empty()) {
        const int current = stack.back();
        stack.pop_back();
        for (const Record& r : registry()) {
            if (r.parent != current) continue;
            // For Text without all, the first round lists 16 and 20 but not 24, 25 and 26, which
            // have children. Those are popped last first, giving 27 to 30, then 18, then 21.
            if (all || !hasChildren(r.id)) result.push_back(r.id);
            // Pushed even when not listed, or the kinds below it would be missed. Each kind has
            // one parent, so none is pushed twice.
            stack.push_back(r.id);
        }
    }
    return result;
}

bool isProductSpecific(int kind) {
    // The flag is each row's own and is not inherited: Favourites has it, its parent Json does
    // not.
    return at(kind).productSpecific;
}

// A kind without extensions gives an empty list, not an error.
std::vector<std::string_view> extensionsOf(int kind) {
    std::vector<std::string_view> out;
    for (std::string_view e : at(kind).extensions)
        if (!e.empty()) out.push_back(e);
    return out;
}

} // namespace AM_FileKind
