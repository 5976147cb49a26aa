/*
 * Checks the NKS taxonomy tables in two ways. The first test reads the type and mode tables
 * directly and pins their sizes, row order, grouping by type and individual spellings. The second
 * asks the two lookup functions whether given names are known, for both versions and for a version
 * number that has no tables. Both rest on the same selection rule: a kind picks the instrument or
 * effect table and a version picks the edition, so a changed table row can affect expectations in
 * both tests.
 */
#include "presetfile/NKS_Taxonomy.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The two selectors are not equally strict. A kind other than 0 is expected to select the effect
// tables, as the cases with 7 and -1 show, while a version other than 0 or 1 is expected to give
// empty tables.
constexpr int kInstrumentKind = 0, kEffectKind = 1;
constexpr int kNks10 = 0, kNks15 = 1;

// Each type of a table with its number of rows, in table order.
std::vector<std::pair<std::string, int>> typeRuns(int kind, int version) {
    std::vector<std::pair<std::string, int>> runs;
    for (const NKS_TaxonomyType& row : NKS_typeTable(kind, version)) {
        // A new run starts at 0 because the increment below also counts the row that opened it.
        if (runs.empty() || runs.back().first != row.type) runs.emplace_back(std::string(row.type), 0);
        ++runs.back().second;
    }
    return runs;
}

// Returns a count rather than a bool so that a row listed twice shows up as 2. The comparison is
// exact, including case and spaces.
int rowsOf(std::string_view type, std::string_view subType, int kind, int version) {
    int n = 0;
    for (const NKS_TaxonomyType& row : NKS_typeTable(kind, version))
        n += row.type == type && row.subType == subType;
    return n;
}

} // namespace

TEST(NKS_Taxonomy, TablesHoldTheirRowsInOrder) {
    struct Case {
        int kind, version;
        // Both are table lengths. "types" counts type and subtype rows, not distinct types: 182
        // rows for the first case, spread over 19 types.
        std::size_t types, modes;
    };
    // Kinds 7 and -1 must give the effect sizes of their version, 129 and 130 rows. Versions 2 and
    // -1 must give empty tables even though the kind is valid.
    for (const Case& c : {Case{kInstrumentKind, kNks10, 182, 19}, Case{kEffectKind, kNks10, 130, 13},
                          Case{kInstrumentKind, kNks15, 222, 44}, Case{kEffectKind, kNks15, 129, 13},
                          Case{7, kNks15, 129, 13}, Case{-1, kNks10, 130, 13}, Case{kInstrumentKind, 2, 0, 0},
                          Case{kEffectKind, -1, 0, 0}}) {
        EXPECT_EQ(NKS_typeTable(c.kind, c.version).size(), c.types) << c.kind << " " << c.version;
        EXPECT_EQ(NKS_modeTable(c.kind, c.version).size(), c.modes) << c.kind << " " << c.version;
    }

    using Runs = std::vector<std::pair<std::string, int>>;
    // The counts add up to the 182 rows expected above, so adding or removing a row means changing
    // both places.
    EXPECT_EQ(typeRuns(kInstrumentKind, kNks10), (Runs{{"Bass", 11},
                                                       {"Bowed Strings", 7},
                                                       {"Brass", 6},
                                                       {"Drums", 15},
                                                       {"Flute", 7},
                                                       {"Guitar", 6},
                                                       {"Mallet Instruments", 10},
                                                       {"Multitrack", 19},
                                                       {"Organ", 7},
                                                       {"Percussion", 13},
                                                       {"Piano/Keys", 8},
                                                       {"Plucked Strings", 7},
                                                       {"Reed Instruments", 11},
                                                       {"Sound Effects", 11},
                                                       {"Soundscapes", 9},
                                                       {"Synth Lead", 9},
                                                       {"Synth Misc", 8},
                                                       {"Synth Pad", 11},
                                                       {"Vocal", 7}}));
    // The same 19 types in the same order, now adding up to 222 rows. One name differs: "Piano /
    // Keys" has spaces here.
    EXPECT_EQ(typeRuns(kInstrumentKind, kNks15), (Runs{{"Bass", 8},
                                                       {"Bowed Strings", 7},
                                                       {"Brass", 8},
                                                       {"Drums", 30},
                                                       {"Flute", 10},
                                                       {"Guitar", 10},
                                                       {"Mallet Instruments", 9},
                                                       {"Multitrack", 19},
                                                       {"Organ", 7},
                                                       {"Percussion", 32},
                                                       {"Piano / Keys", 10},
                                                       {"Plucked Strings", 9},
                                                       {"Reed Instruments", 10},
                                                       {"Sound Effects", 15},
                                                       {"Soundscapes", 9},
                                                       {"Synth Lead", 7},
                                                       {"Synth Misc", 7},
                                                       {"Synth Pad", 4},
                                                       {"Vocal", 11}}));
    // "Specialized" stands here twice, with 1 and 2 rows, because "Specialized Resample" sits
    // between its rows in the table.
    const Runs effects10{{"Amps & Cabinets", 6},
                         {"Audio Repair", 6},
                         {"Character", 6},
                         {"Delay", 7},
                         {"Distortion", 11},
                         {"Dynamics", 9},
                         {"EQ", 7},
                         {"Filter", 12},
                         {"Mix Chain", 4},
                         {"Modulation", 12},
                         {"Multi FX", 17},
                         {"Pitch", 9},
                         {"Reverb", 11},
                         {"Specialized", 1},
                         {"Specialized Resample", 1},
                         {"Specialized", 2},
                         {"Surround", 1},
                         {"Utilities", 8}};
    EXPECT_EQ(typeRuns(kEffectKind, kNks10), effects10);
    Runs effects15 = effects10;
    // Indices 13 to 15 are the two "Specialized" runs and the "Specialized Resample" run between
    // them. Their 1 + 1 + 2 rows become one run of 4, put back at index 13 ahead of "Surround".
    effects15.erase(effects15.begin() + 13, effects15.begin() + 16);
    effects15.insert(effects15.begin() + 13, {"Specialized", 4});
    // The last run is "Utilities", which drops from 8 rows to 7. That accounts for the whole
    // difference between 130 and 129 rows.
    effects15.back().second = 7;
    EXPECT_EQ(typeRuns(kEffectKind, kNks15), effects15);

    // Rows as NKS spells them.
    const auto inst10 = NKS_typeTable(kInstrumentKind, kNks10);
    EXPECT_EQ(inst10.front().type, "Bass");
    EXPECT_EQ(inst10.front().subType, "");
    EXPECT_EQ(inst10.back().subType, "Vocoded");
    // The duplicate row is expected. Removing it would also break the count of 11 for this type
    // and the total of 182.
    EXPECT_EQ(rowsOf("Reed Instruments", "Saxophone", kInstrumentKind, kNks10), 2);
    EXPECT_EQ(rowsOf("Reed Instruments", "WindEnsemble", kInstrumentKind, kNks10), 1);
    EXPECT_EQ(rowsOf("Reed Instruments", "Wind Ensemble", kInstrumentKind, kNks15), 1);
    EXPECT_EQ(rowsOf("Plucked Strings", "koto", kInstrumentKind, kNks10), 1);
    // Not every type has a row with an empty subtype, so in this version "Brass" alone is not a
    // known pair.
    EXPECT_EQ(rowsOf("Brass", "", kInstrumentKind, kNks10), 0);
    EXPECT_EQ(rowsOf("Specialized Resample", "Resample", kEffectKind, kNks10), 1);
    EXPECT_EQ(rowsOf("Specialized Resample", "Resample", kEffectKind, kNks15), 0);
    EXPECT_EQ(rowsOf("Reverb", "Plates", kEffectKind, kNks10), 1);
    EXPECT_EQ(rowsOf("Reverb", "Plate", kEffectKind, kNks15), 1);
    EXPECT_EQ(NKS_typeTable(kEffectKind, kNks15).back().subType, "Signal Generator");
    // Within a type the row alone comes first.
    for (int kind : {kInstrumentKind, kEffectKind})
        for (int version : {kNks10, kNks15}) {
            const auto table = NKS_typeTable(kind, version);
            // Starts at 1 so that a previous row exists. A row with an empty subtype must follow a
            // row of a different type; types without such a row pass unchecked.
            for (std::size_t i = 1; i < table.size(); ++i)
                if (table[i].subType.empty()) {
                    EXPECT_NE(table[i - 1].type, table[i].type) << table[i].type;
                }
        }

    const auto modes15 = NKS_modeTable(kInstrumentKind, kNks15);
    EXPECT_EQ(modes15.front(), "Acoustic");
    // The mode table is not alphabetical, so sorting it would move this entry and fail here.
    EXPECT_EQ(modes15[2], "Additive"); // "Airy" comes before "Additive"
    EXPECT_EQ(modes15.back(), "Wet");
    EXPECT_EQ(NKS_modeTable(kInstrumentKind, kNks10).back(), "Tempo-synced");
    EXPECT_EQ(NKS_modeTable(kEffectKind, kNks10)[7], "Pads");
    // The four-iterator form also fails on unequal lengths. Each begin and end comes from a
    // separate call, so NKS_modeTable must return views of the same storage every time.
    EXPECT_TRUE(
        std::equal(NKS_modeTable(kEffectKind, kNks10).begin(), NKS_modeTable(kEffectKind, kNks10).end(),
                   NKS_modeTable(kEffectKind, kNks15).begin(), NKS_modeTable(kEffectKind, kNks15).end()));
}

TEST(NKS_Taxonomy, KnownTypesAndModesAreExactPerKindAndVersion) {
    struct TypeCase {
        const char* type;
        const char* subType;
        int kind;
        // The expected answers for kNks10 and kNks15, in that order.
        bool in10, in15;
    };
    // Near misses matter as much as hits: "koto" and "Koto" each belong to one version, a single
    // space is not an empty subtype, and lower-case "synth lead" is unknown.
    for (const TypeCase& c : std::vector<TypeCase>{
             {"Synth Lead", "", kInstrumentKind, true, true},
             {"Synth Lead", "Huge Lead", kInstrumentKind, true, false},
             {"Brass", "", kInstrumentKind, false, true},
             {"Brass", "Trombone", kInstrumentKind, true, true},
             {"Piano/Keys", "Clavinet", kInstrumentKind, true, false},
             {"Piano / Keys", "Clavinet", kInstrumentKind, false, true},
             {"Utilities", "Tuner", kEffectKind, true, false},
             {"Utilities", "Tuner", 3, true, false}, // any kind but 0 is effects
             {"Utilities", "Tuner", kInstrumentKind, false, false},
             {"Specialized", "Resample", kEffectKind, false, true},
             {"Specialized Resample", "Resample", kEffectKind, true, false},
             {"Plucked Strings", "koto", kInstrumentKind, true, false},
             {"Plucked Strings", "Koto", kInstrumentKind, false, true},
             {"Reed Instruments", "WindEnsemble", kInstrumentKind, true, false},
             {"Synth Misc", "", kEffectKind, false, false},
             {"Synth Lead", " ", kInstrumentKind, false, false},
             {"synth lead", "", kInstrumentKind, false, false},
             {"", "", kInstrumentKind, false, false},
         }) {
        EXPECT_EQ(NKS_isKnownTypeAndSubtype(c.type, c.subType, c.kind, kNks10), c.in10)
            << c.type << "/" << c.subType;
        EXPECT_EQ(NKS_isKnownTypeAndSubtype(c.type, c.subType, c.kind, kNks15), c.in15)
            << c.type << "/" << c.subType;
        EXPECT_FALSE(NKS_isKnownTypeAndSubtype(c.type, c.subType, c.kind, 2)) << c.type;
    }

    struct ModeCase {
        const char* mode;
        int kind;
        bool in10, in15;
    };
    // Despite its name, NKS_isKnownType is given mode names here. An empty mode is unknown for
    // both kinds, unlike an empty subtype, which can be a valid row. "Bass" with kind 9 is looked
    // up among the effect modes.
    for (const ModeCase& c : std::vector<ModeCase>{
             {"Lo-Fi", kInstrumentKind, false, true},
             {"Long/Evolving", kInstrumentKind, true, false},
             {"Monophonic", kInstrumentKind, true, true},
             {"Pads", kEffectKind, true, true},
             {"Pads", kInstrumentKind, false, false},
             {"Bass", 9, true, true},
             {"monophonic", kInstrumentKind, false, false},
             {"", kInstrumentKind, false, false},
             {"", kEffectKind, false, false},
         }) {
        EXPECT_EQ(NKS_isKnownType(c.mode, c.kind, kNks10), c.in10) << c.mode;
        EXPECT_EQ(NKS_isKnownType(c.mode, c.kind, kNks15), c.in15) << c.mode;
        EXPECT_FALSE(NKS_isKnownType(c.mode, c.kind, 2)) << c.mode;
    }
    // Types are not modes.
    EXPECT_FALSE(NKS_isKnownType("Synth Lead", kInstrumentKind, kNks10));
}
