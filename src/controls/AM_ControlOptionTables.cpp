// The tables of named choices for the controls' option properties (orientation, alignments, graph mode,
// wire weight and more), their lookup by property, and the controls' preference descriptions.
#include "controls/AM_ControlOptionTables.h"

#include <array>
#include <cstring>

namespace {

// Turns lists of choice texts into fixed-width name tables at compile time and hands them out by
// property name. Each list becomes an array of 32-byte rows, kOptTables pairs the arrays with
// property names, and AM_findOptionTable searches those pairs and then a few aliases. The
// preference items point into the same arrays, so a property and a preference can offer the same
// wording. They are built on first request and then shared by later callers.
template <std::size_t N> struct OptTableNames {
    // The braces zero every byte, which gives each name its terminator and leaves the extra row as
    // the empty end entry. Two names make three rows, 96 bytes.
    char names[N + 1][32] = {};
};

// Names are cut to 31 characters; the last entry stays empty.
template <std::size_t N> constexpr OptTableNames<N> optionNames(const char* const (&texts)[N]) {
    OptTableNames<N> out;
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t c = 0; c < 31 && texts[i][c] != '\0'; ++c)
            out.names[i][c] = texts[i][c];
    return out;
}

// A property stores the position in its list, so inserting or reordering entries changes what
// existing values mean: here 1 is "horizontal". Appending keeps them.
constexpr const char* kOptOrientation[] = {"vertical", "horizontal"};
constexpr const char* kOptMinCenterMax[] = {"min", "center", "max"};
constexpr const char* kOptDotShape[] = {"square", "circle"};
// The first three looks double as the reduced choice in AM_graphModePreference, so they must stay
// in front, with the default "glow" among them.
constexpr const char* kOptGraphMode[] = {"eco", "fast", "glow", "fire", "wind"};
constexpr const char* kOptNoneLeftRight[] = {"none", "left", "right"};
constexpr const char* kOptLeftCenterRight[] = {"left", "center", "right"};
constexpr const char* kOptIterativeMode[] = {"Off", "Only Buttons", "All"};
constexpr const char* kOptExpandTo[] = {"none",     "top level only", "one down",
                                        "two down", "three down",     "all levels"};
constexpr const char* kOptTopCenterBottom[] = {"top", "center", "bottom"};
constexpr const char* kOptTextFormat[] = {"None", "Seconds"};
constexpr const char* kOptWireWeight[] = {"thick", "slim", "line", "hair", "natural"};
constexpr const char* kOptWireTransparency[] = {"solid", "see thru", "x-ray", "ghosted"};
constexpr const char* kOptTruncation[] = {"none", "left"};
constexpr const char* kOptRenderStyle[] = {"none", "undeline"};
constexpr const char* kOptLineFlowMode[] = {"none", "pairs"};
constexpr const char* kOptScrollType[] = {"vertical", "horizontal", "auto"};
constexpr const char* kOptResizeType[] = {"Fixed", "Flexible"};

// These are namespace constants because the tables and preference items keep pointers into them.
// Properties with equal texts still get an array each, as with the three built from
// kOptMinCenterMax.
constexpr auto kOptOrientationNames = optionNames(kOptOrientation);
constexpr auto kOptStackAlignNames = optionNames(kOptMinCenterMax);
constexpr auto kOptDotShapeNames = optionNames(kOptDotShape);
constexpr auto kOptGraphModeNames = optionNames(kOptGraphMode);
constexpr auto kOptHeaderTriangleNames = optionNames(kOptNoneLeftRight);
constexpr auto kOptTagAlignNames = optionNames(kOptLeftCenterRight);
constexpr auto kOptIterativeModeNames = optionNames(kOptIterativeMode);
constexpr auto kOptExpandToNames = optionNames(kOptExpandTo);
constexpr auto kOptFontAlignNames = optionNames(kOptLeftCenterRight);
constexpr auto kOptFontVAlignNames = optionNames(kOptTopCenterBottom);
constexpr auto kOptTextFormatNames = optionNames(kOptTextFormat);
constexpr auto kOptWireWeightNames = optionNames(kOptWireWeight);
constexpr auto kOptWireTransparencyNames = optionNames(kOptWireTransparency);
constexpr auto kOptTruncationNames = optionNames(kOptTruncation);
constexpr auto kOptRenderStyleNames = optionNames(kOptRenderStyle);
constexpr auto kOptTrianglePositionNames = optionNames(kOptNoneLeftRight);
constexpr auto kOptSpacerAlignNames = optionNames(kOptMinCenterMax);
constexpr auto kOptLineFlowAlignNames = optionNames(kOptMinCenterMax);
constexpr auto kOptLineFlowModeNames = optionNames(kOptLineFlowMode);
constexpr auto kOptScrollTypeNames = optionNames(kOptScrollType);
constexpr auto kOptMouseOverAlignNames = optionNames(kOptLeftCenterRight);
constexpr auto kOptResizeTypeNames = optionNames(kOptResizeType);

template <std::size_t N>
constexpr AM_OptionTable optTable(const char* usedFor, const OptTableNames<N>& names) {
    // Only the address of the rows is kept, so names must outlive the table. N leaves out the
    // empty end row: five graph modes give a count of 5 over six rows.
    return {usedFor, names.names, static_cast<int32_t>(N)};
}

// AM_findOptionTable returns the first match, so the usedFor texts must be unique; case and spaces
// count in the comparison.
constexpr AM_OptionTable kOptTables[] = {
    optTable("orientation", kOptOrientationNames),
    optTable("align (non orientation)", kOptStackAlignNames),
    optTable("dot shape", kOptDotShapeNames),
    optTable("Graph Mode", kOptGraphModeNames),
    optTable("header triangle position", kOptHeaderTriangleNames),
    optTable("header alignment", kOptTagAlignNames),
    optTable("Iterative Mode", kOptIterativeModeNames),
    optTable("On Open Expand to", kOptExpandToNames),
    optTable("FontAlignment", kOptFontAlignNames),
    optTable("FontVAlignment", kOptFontVAlignNames),
    optTable("Text Format", kOptTextFormatNames),
    optTable("WireWeight", kOptWireWeightNames),
    optTable("WireTransparency", kOptWireTransparencyNames),
    optTable("text truncation", kOptTruncationNames),
    optTable("render style", kOptRenderStyleNames),
    optTable("triangle position", kOptTrianglePositionNames),
    optTable("Line Align", kOptSpacerAlignNames),
    optTable("align line", kOptLineFlowAlignNames),
    optTable("line flow mode", kOptLineFlowModeNames),
    optTable("ScrollType", kOptScrollTypeNames),
    optTable("mouseOverAlign", kOptMouseOverAlignNames),
    optTable("Resize Type H", kOptResizeTypeNames),
};

// Copies the three texts but keeps only the pointer to the choices, so the row array must outlive
// the item. The count is passed by hand and has to match the rows meant to be offered.
AM_ViewPreferenceItem optMakeItem(const char* group, const char* preference, const char* defaultValue,
                                  int32_t kind, int32_t scope, const char (*choices)[32], int32_t count) {
    AM_ViewPreferenceItem item;
    // The last byte of each field is not written here, so it has to be zero from the item's
    // creation for a text that fills the field.
    std::strncpy(item.group, group, sizeof item.group - 1);
    std::strncpy(item.name, preference, sizeof item.name - 1);
    std::strncpy(item.defaultValue, defaultValue, sizeof item.defaultValue - 1);
    item.kind = kind;
    item.scope = scope;
    item.choices = choices;
    item.choiceCount = count;
    return item;
}

} // namespace

std::span<const AM_OptionTable> AM_controlOptionTables() {
    return kOptTables;
}

const AM_OptionTable* AM_findOptionTable(const char* usedFor) {
    if (!usedFor) return nullptr;
    for (const AM_OptionTable& t : kOptTables)
        if (std::strcmp(t.usedFor, usedFor) == 0) return &t;
    // The aliases that share a table with another property.
    static constexpr std::array<std::pair<const char*, const char*>, 3> kOptAliases = {
        {{"tag separator line align", "header alignment"},
         {"align item (V)", "align line"},
         {"Resize Type V", "Resize Type H"}}};
    // Each owner is itself a usedFor text in kOptTables, so the recursive call ends in the first
    // loop: "Resize Type V" is mapped to "Resize Type H" and returns that table. An alias naming
    // itself as owner would recurse without end.
    for (const auto& [alias, owner] : kOptAliases)
        if (std::strcmp(alias, usedFor) == 0) return AM_findOptionTable(owner);
    return nullptr;
}

std::span<const AM_ControlPreferenceDescription> AM_controlPreferenceDescriptions() {
    // Positions matter: AM_sliderIterativeModePreference reads entry 0 and AM_graphModePreference
    // entries 3 and 4. New descriptions belong at the end.
    static const AM_ControlPreferenceDescription kOptDescriptions[] = {
        {optMakeItem("Slider", "Iterative Mode", "Off", 0, AM_ViewPreferenceItem::kScopeControlType,
                     kOptIterativeModeNames.names, 3)},
        {optMakeItem("Wire In", "WireWeight", "slim", 1, AM_ViewPreferenceItem::kScopeControlType,
                     kOptWireWeightNames.names, 5)},
        {optMakeItem("Wire In", "WireTransparency", "see thru", 1, AM_ViewPreferenceItem::kScopeControlType,
                     kOptWireTransparencyNames.names, 4)},
        {optMakeItem("DataGraph", "Graph Mode", "glow", 1, AM_ViewPreferenceItem::kScopeControlType,
                     kOptGraphModeNames.names, 5)},
        {optMakeItem("MultiDataGraph", "Graph Mode", "glow", 1, AM_ViewPreferenceItem::kScopeControlType,
                     kOptGraphModeNames.names, 5)},
    };
    return kOptDescriptions;
}

const AM_ViewPreferenceItem& AM_sliderIterativeModePreference() {
    return AM_controlPreferenceDescriptions()[0].item;
}

const AM_ViewPreferenceItem& AM_graphModePreference(bool multiGraph, bool allLooks) {
    // These items share the five-row name array and differ from the full ones only in count, so
    // row 3 is "fire" and not the empty end entry. Code that lists the choices must stop at
    // choiceCount.
    static const AM_ViewPreferenceItem kOptThreeLooks[2] = {
        optMakeItem("DataGraph", "Graph Mode", "glow", 1, AM_ViewPreferenceItem::kScopeControlType,
                    kOptGraphModeNames.names, 3),
        optMakeItem("MultiDataGraph", "Graph Mode", "glow", 1, AM_ViewPreferenceItem::kScopeControlType,
                    kOptGraphModeNames.names, 3)};
    if (allLooks) return AM_controlPreferenceDescriptions()[multiGraph ? 4 : 3].item;
    return kOptThreeLooks[multiGraph ? 1 : 0];
}
