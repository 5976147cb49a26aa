// The parameter record: names, unit, value kind, range, default and behaviour bits of one
// parameter, plus the ids the parameter manager fills in when it collects the global table.
//
// A plain value type: modules keep their records in static tables built once with the builders
// below and hand out pointers to them; the parameter manager stores copies. It owns no memory.
#pragma once

#include <cstdint>

// Value kinds: the low byte of ParameterInfo::type. Every consumer decides on the low byte alone,
// except the text check (the whole word equal to kComplexText).
namespace AM_ParamKind {
constexpr std::uint32_t kInteger = 0;   // whole numbers; an int in the module's variable
constexpr std::uint32_t kFloat = 1;     // continuous value
constexpr std::uint32_t kMeta = 2;      // a float owned by the parameter manager
constexpr std::uint32_t kMeter = 3;     // read-only value produced by the engine
constexpr std::uint32_t kComplex = 4;   // data held by the module; maxValue = capacity in bytes
constexpr std::uint32_t kReference = 5; // global id of another parameter, -1 = none

// Second byte of a complex kind: what the data is.
constexpr std::uint32_t kComplexText = 0x604;       // text plus its terminating zero
constexpr std::uint32_t kComplexFloatBlock = 0x104; // a block of floats (level meters)

constexpr std::uint32_t kindOf(std::uint32_t type) {
    return type & 0xFFu;
}
constexpr bool isText(std::uint32_t type) {
    return type == kComplexText;
}
} // namespace AM_ParamKind

// ParameterInfo::flags.
namespace AM_ParamFlag {
constexpr std::uint32_t kFine = 0x1;                   // fractional steps in small-range controls
constexpr std::uint32_t kSmoothed = 0x2;               // ramps over 50 chunks; needs a module variable
constexpr std::uint32_t kAutomatable = 0x4;            // published to the host at publishedIndex
constexpr std::uint32_t kMidiLearnable = 0x8;          // offered for MIDI learn and modulation
constexpr std::uint32_t kModSource = 0x10;             // selects a modulation source; must be an integer
constexpr std::uint32_t kAnnounce = 0x20;              // owner broadcasts message 16 after every change
constexpr std::uint32_t kGuiModSourceLike = 0x40;      // the GUI shows it like a source selector
constexpr std::uint32_t kNotify = 0x80;                // owner's parameterChanged on every change
constexpr std::uint32_t kHidden = 0x100;               // not shown by the GUI, never randomised
constexpr std::uint32_t kWraps = 0x200;                // smoothing takes the short way round the range
constexpr std::uint32_t kDisplayOnly = 0x400;          // the GUI does not change it, never randomised
constexpr std::uint32_t kLocked = 0x800;               // keeps its value when presets load
constexpr std::uint32_t kRefreshesBrowser = 0x2000;    // a GUI change refreshes the preset browser
constexpr std::uint32_t kStoreValueName = 0x4000;      // preset files hold the value name, not the number
constexpr std::uint32_t kNotStored = 0x8000;           // not scripted, not in the binary state, no edit menus
constexpr std::uint32_t kSourceCategoryMask = 0xF0000; // selectors: category supplying the default
constexpr int kSourceCategoryShift = 16;
constexpr std::uint32_t kDefaultSelectable = 0x100000; // selectors: default among the selectable sources
constexpr std::uint32_t kRangeSelectable = 0x400000;   // selectors: only selectable sources offered
constexpr std::uint32_t kDefaultFlagged = 0x800000;    // selectors: the flagged default source
constexpr std::uint32_t kNoMidiLearn = 0x1000000;
constexpr std::uint32_t kPresetBinaryMark = 0x4000000; // preset files' mark for the binary section
constexpr std::uint32_t kInternal = 0x10000000;        // never published, stored in host state or scripted
constexpr std::uint32_t kNoUndo = 0x20000000;
constexpr std::uint32_t kUndoWholeState = 0x40000000;
} // namespace AM_ParamFlag

// ParameterInfo::extraFlags.
namespace AM_ParamExtraFlag {
constexpr std::uint32_t kApplyNow = 0x1;          // simple modules apply it at once under their lock
constexpr std::uint32_t kSelectsOwnOutputs = 0x8; // a selector may choose the module's own outputs
constexpr std::uint32_t kNotScriptWritable = 0x10;
constexpr std::uint32_t kHostModulatable = 0x20; // needs AM_ParamFlag::kAutomatable
constexpr std::uint32_t kHostModPerKey = 0x40;
constexpr std::uint32_t kHostModPerChannel = 0x80;
} // namespace AM_ParamExtraFlag

struct ParameterInfo {
    // Storage and cut lengths of the texts. A short name is meant to be at most 7 characters;
    // the field is wider because it may hold several alternative names (hasAlternativeNames).
    static constexpr int kShortNameField = 32;
    static constexpr int kShortNameCut = 8;
    static constexpr int kLongNameCut = 60;
    static constexpr int kUnitCut = 16;
    static constexpr int kDepthNameField = 16;

    std::uint32_t ParamID = 0;
    char shortName[kShortNameField] = {};
    char longName[kLongNameCut + 4] = {};
    char unit[kUnitCut + 4] = {};
    std::uint32_t type = 0;
    float minValue = 0.0f;
    float maxValue = 0.0f;
    float defaultValue = 0.0f;
    float curvation = 0.0f;
    std::uint32_t flags = 0;
    std::int32_t moduleIndex = 0;
    std::int32_t parameterIndex = 0;
    std::int32_t publishedIndex = 0;
    std::uint32_t revision = 0;
    std::uint32_t extraFlags = 0;
    std::uint32_t allowedSources[4] = {};
    std::uint8_t allowedSourcesValid = 0;
    std::uint8_t hasAlternativeNames = 0;
    // How the stored value becomes the quantity `unit` names (a key number shown in Hz, say):
    // a code of AM_ParameterText's scale table; 0: the value is the quantity itself.
    std::uint8_t unitScale = 0;
    // Source selectors: the short name of the depth parameter of the same module that scales the
    // chosen source; empty when there is none. Kept in the record's spare storage.
    char depthName[kDepthNameField] = {};

    // An empty record, as the parameter manager allocates for its table: always overwritten by a
    // copy of a built record before use.
    ParameterInfo() = default;

    // The full builder: names and unit through setNames/setUnit (cut and reported as they do),
    // curvation 0.5, moduleIndex -1, every source allowed, everything else zero.
    ParameterInfo(const char* shortName, const char* longName, std::uint32_t type, float minValue,
                  float maxValue, float defaultValue, const char* unit);

    // Clears the short-name field, then copies both names, cut to 8 and 60 characters.
    // Too-long names are logged and building continues with the cut text.
    ParameterInfo setNames(const char* shortName, const char* longName);
    // Copies the unit, cut to 16 characters (more than 15 is logged); clears unitScale.
    ParameterInfo setUnit(const char* unit);
    // Copies the depth parameter's short name, cut to 15 characters.
    ParameterInfo setDepthName(const char* depthShortName);
    // A finished record's consistency check: a source selector must be an integer.
    // Fails the assertion (throws const char*) otherwise.
    void checkModSource() const;
    // The short name, or with hasAlternativeNames any of its names, equals text (not nullptr).
    bool matchesShortName(const char* text) const;

    std::uint32_t kind() const { return AM_ParamKind::kindOf(type); }
    bool allowsSource(int source) const {
        return source >= 0 && source < 128 && (allowedSources[source >> 5] >> (source & 31) & 1u) != 0;
    }
};
