/*
 * Checks the name rules that presets depend on: splitting "module:parameter" references, section
 * lines of module presets, old names of modulation sources, and the escaping of meta texts. The
 * functions are called directly with small tables, without an engine or files.
 */
#include "presetfile/AM_PresetNames.h"

#include <gtest/gtest.h>

using namespace AM_PresetNames;

// In "a:b:cdef" both colons lie within the first eight characters and the later one splits, giving
// "a:b" and "cdef". The colon of "LONGNAME1:Att" comes tenth, so the split fails.
TEST(AM_PresetNames, SplitsReferencesAtTheLastColonOfTheFirstEight) {
    struct Case {
        const char* value;
        bool ok;
        const char* module;
        const char* parameter;
    };
    const Case cases[] = {{"ENV2:Att", true, "ENV2", "Att"},
                          {"a:b:cdef", true, "a:b", "cdef"},
                          {"LONGNAME1:Att", false, "", ""},
                          {"none:assigned", true, "none", "assigned"},
                          {"noColon", false, "", ""}};
    for (const Case& c : cases) {
        std::string_view m, p;
        EXPECT_EQ(splitReference(c.value, m, p), c.ok) << c.value;
        // After a failure the two views are not looked at, so their content is no part of the
        // contract tested here.
        if (c.ok) {
            EXPECT_EQ(m, c.module);
            EXPECT_EQ(p, c.parameter);
        }
    }
}

TEST(AM_PresetNames, ModulePresetSectionLinesLoseTrailingDigits) {
    EXPECT_EQ(modulePresetSectionLine("#cm=ENV1\n"), "#cm=ENV\n");
    EXPECT_EQ(modulePresetSectionLine("#cm=MM12\n"), "#cm=MM\n");
    // At most two digits are removed, so LFO123 keeps its 1.
    EXPECT_EQ(modulePresetSectionLine("#cm=LFO123\n"), "#cm=LFO1\n");
    EXPECT_EQ(modulePresetSectionLine("#cm=FX\n"), "#cm=FX\n");
}

TEST(AM_PresetNames, ResolvesRenamedSources) {
    const std::vector<std::string> names = {"Off", "Env1", "Control A", "KeyFollow", "Constant", "ATouch"};
    // The list hands out pointers into names, which therefore has to stay alive and unchanged
    // while the list is used.
    const SourceList list{static_cast<int>(names.size()),
                          [&](int i) { return names[static_cast<std::size_t>(i)].c_str(); }};
    struct Case {
        const char* saved;
        int index;
    };
    // Matching ignores case, then old names are tried: "ADSR 1" leads to Env1, "Voice" to Constant
    // and "Pressure" to ATouch. A name that leads nowhere gives -1.
    const Case cases[] = {{"env1", 1},     {"ADSR1", 1},      {"ADSR 1", 1},     {"BreathCtrl", 2},
                          {"ControlA", 2}, {"KeyFollow2", 3}, {"StackVoice", 4}, {"Voice", 4},
                          {"Pressure", 5}, {"Nope", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(resolvePrimarySource(c.saved, list), c.index) << c.saved;
    EXPECT_EQ(resolveSecondarySource("ADSR1", list), 1);
    EXPECT_EQ(resolveSecondarySource("env1", list), -1); // exact only
}

TEST(AM_PresetNames, MetaEscapingRoundTripsEveryAwkwardText) {
    // The escaped text stands inside a block comment, so it must never contain the comment's end.
    // Some inputs already look escaped, such as a star, a backslash and a slash, and these must
    // come back unchanged too.
    for (const char* t : {"O'Neil", "a\\b", "x */ y", "*\\/", "\\*/", "\"q\"", "tab\there", "\\"}) {
        const std::string e = escapeMetaValue(t);
        EXPECT_EQ(e.find("*/"), std::string::npos) << t;
        EXPECT_EQ(unescapeMetaValue(e), t) << e;
    }
}
