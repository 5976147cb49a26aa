// The file-kind registry: every kind of file the system copies, drops, scans or lists, with its
// extensions and its parent kind ("a Module Preset is a Preset"). Fixed at build time, shared by all
// instances, safe to read from any thread.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace AM_FileKind {

// Registry ids; 0 is "none / not found".
enum Kind : int {
    None = 0,
    File = 1,
    Folder = 2,
    PackedFolder = 3,
    ZipArchive = 4,
    Preset = 5,
    Patch = 6,
    NativePatch = 7,
    ModulePreset = 8,
    TavrPreset = 9,
    Vst2Preset = 10,
    Vst3Preset = 11,
    AudioUnitPreset = 12,
    NksPreset = 13,
    NksSynthPreset = 14,
    NksEffectPreset = 15,
    Tuning = 16,
    MidiFile = 17,
    Favourites = 18,
    Soundset = 19,
    TqmScript = 20,
    SvgImage = 21,
    WavAudio = 22,
    Text = 23,
    Xml = 24,
    Json = 25,
    Private = 26,
    Product = 27,
    SubProduct = 28,
    ShortModuleType = 29,
    FolderDbPath = 30,
};

// The registry name of a kind ("Module Preset"); empty for an id outside the registry.
std::string_view nameOf(int kind);

// True when a equals b or b is an ancestor of a. Ids outside the registry are never a kind of anything.
bool isKindOf(int a, int b);

// The first kind, in id order, one of whose extensions equals the path's extension exactly
// (case-sensitive, with the dot) and which is a kind of restrictTo when that is not None.
// None when the path has no extension or no kind matches.
int kindOfPath(const std::filesystem::path& path, int restrictTo = None);

// The kind, its parent, grandparent ... up to its root. An id outside the registry raises
// std::out_of_range.
std::vector<int> parentChain(int kind);

// Whether the kind is "Text" or below it. An id outside the registry raises std::out_of_range.
bool isTextKind(int kind);

// The kinds below the given one, depth first with the most recently found kind next; all lists
// every descendant, otherwise only those without children. An id outside the registry raises
// std::out_of_range.
std::vector<int> subKinds(int kind, bool all);

// Whether the kind's content belongs to one product (presets, favourites, soundsets).
bool isProductSpecific(int kind);

// The kind's extensions in order, with their dots.
std::vector<std::string_view> extensionsOf(int kind);

} // namespace AM_FileKind
