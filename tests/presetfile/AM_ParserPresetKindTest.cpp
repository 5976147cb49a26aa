/*
 * Writes tiny presets into a temporary folder and checks the number presetKind returns for a list
 * that shows main presets of the product Korvane. The rows expect 0 for a fit, 1 for another
 * product, 2 for another module or a tuning file, and 3 for an unknown or missing file. The end of
 * the test passes an item as well, which can replace the judgement by file.
 */
#include "presetfile/AM_ParserPresetKind.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The header lines end with a line feed and no meta block precedes them, so the judgement rests on
// the header alone.
std::string headerOnlyPreset(const std::string& product, const std::string& module) {
    return "#AM=" + product + "\n#Vers=10203\n#cm=" + module + "\nLevel=0.50\n";
}

// The overrides return views into these strings, so the List must outlive whatever received them.
struct List : AM_Parser::PresetKindList {
    std::string product = "Korvane", module = "main";
    std::string_view runningProduct() const override { return product; }
    std::string_view moduleName() const override { return module; }
};

struct Item : AM_Parser::PresetKindItem {
    bool shortModuleType = false;
    int compatibility = 0;
    bool hasShortModuleType() const override { return shortModuleType; }
    int checkProductCompatibility() const override { return compatibility; }
};

} // namespace

TEST(AM_Parser, PresetKindJudgesFilesFoldersAndCopiedPresetsForAList) {
    ktest::TempDir dir;
    ktest::writeFile(dir / "same.vkp", headerOnlyPreset("Korvane", "main"));
    ktest::writeFile(dir / "other.vkp", headerOnlyPreset("Tellum", "main"));
    ktest::writeFile(dir / "env.vkp", headerOnlyPreset("Korvane", "ENV1"));
    ktest::writeFile(dir / "notes.txt", "hello");
    ktest::writeFile(dir / "scale.tun", "; scale");
    ktest::writeFile(dir / "bank" / "a.vkp", headerOnlyPreset("Korvane", "main"));
    ktest::writeFile(dir / "foreign" / "a.vkp", headerOnlyPreset("Tellum", "main"));
    List list;
    struct Case {
        const char* path;
        int kind;
    };
    // A folder is judged by its content: "bank" holds a fitting preset and gives 0, "foreign"
    // holds one of Tellum and gives 1.
    const Case cases[] = {
        {"same.vkp", 0},  {"other.vkp", 1},   {"env.vkp", 2}, {"notes.txt", 3},
        {"scale.tun", 2}, {"missing.vkp", 3}, {"bank", 0},    {"foreign", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AM_Parser::presetKind(nullptr, list, dir / c.path), c.kind) << c.path;

    // An item without a module-type entry is judged by its file.
    Item plain;
    EXPECT_EQ(AM_Parser::presetKind(&plain, list, dir / "other.vkp"), 1);
    // A preset copied from a preset list is judged by its own product entries, not by the file.
    Item copied;
    copied.shortModuleType = true;
    copied.compatibility = 2;
    // By its file this would be 0, so the 2 can only come from the item.
    EXPECT_EQ(AM_Parser::presetKind(&copied, list, dir / "same.vkp"), 2);
}
