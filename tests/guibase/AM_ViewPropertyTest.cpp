// Inspector property records as scripts write and read them: which records are written (defaults
// left out, texts always), with which number format, and how each kind reads a value back.
#include "guibase/AM_ViewProperty.h"

#include "guibase/AM_GuiObject.h"

#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace viewpropertytest {

struct Owner {
    // level and fine differ from the defaults given in list, while untouched equals its default of
    // 3.
    float level = 0.25f, fine = 0.125f, untouched = 3.0f;
    int32_t count = 4, choice = 1;
    bool flag = true, other = false;
    // Room for five characters and the terminator.
    char text[6] = "abc";
    // The empty last entry ends the list of value names.
    static constexpr char kNames[][32] = {"Low", "Mid", "High", ""};

    // The records point at this object's fields, so the object has to outlive them. The array
    // needs room for the eight records.
    int list(AM_ViewProperty* out) {
        int n = 0;
        // The last argument affects the number format: 0.01 here writes "0.25", while 0.001 in the
        // next record writes "0.12500".
        out[n++] = AM_ViewProperty::makeFloat("Level", &level, 0, 1, 0.5f, 0.01f);
        out[n++] = AM_ViewProperty::makeFloat("Fine", &fine, 0, 1, 0.0f, 0.001f);
        out[n++] = AM_ViewProperty::makeFloat("Untouched", &untouched, 0, 10, 3.0f, 1.0f);
        // The default 4.9 counts as 4 for an integer, so a count of 4 is treated as unedited and
        // left out.
        out[n++] = AM_ViewProperty::makeInt("Count", &count, 0, 10, 4.9f);
        out[n++] = AM_ViewProperty::makeInt("Choice", &choice, 0, 2, 0, kNames);
        out[n++] = AM_ViewProperty::makeOnOff("Flag", &flag, true);
        out[n++] = AM_ViewProperty::makeOnOff("Other", &other, false);
        out[n++] = AM_ViewProperty::makeText("Text", text, sizeof text);
        return n;
    }
};

std::string write(Owner& o) {
    ktest::TempDir dir;
    AM_ViewProperty list[16];
    const int n = o.list(list);
    std::FILE* f = std::fopen((dir / "p.txt").c_str(), "w");
    AM_View_writeGraphicProperty(f, list, n, "PROPERTY", "control", "ctl", 0);
    // Closing flushes the stream, so the whole text is in the file before it is read back.
    std::fclose(f);
    return ktest::readFile(dir / "p.txt");
}

TEST(AM_ViewProperty, WritesOnlyEditedRecordsInTheirFormat) {
    ktest::LogCapture log;
    Owner o;
    // Four of the eight records appear. Choice is written by its value name, 1 giving "Mid";
    // Untouched, Count, Flag and Other equal their defaults.
    EXPECT_EQ(write(o), "\nPROPERTY control='ctl' name='Level' id='0' value='0.25'"
                        "\nPROPERTY control='ctl' name='Fine' id='0' value='0.12500'"
                        "\nPROPERTY control='ctl' name='Choice' id='0' value='Mid'"
                        "\nPROPERTY control='ctl' name='Text' id='0' value='abc'");
    // The log covers skipped records too; the leading 2 is the record's position in the list,
    // counted from zero.
    EXPECT_TRUE(log.contains("2 ctl Property Untouched"));
    o.flag = false, o.other = true, o.count = 7;
    const std::string text = write(o);
    EXPECT_NE(text.find("name='Flag' id='0' value='NO'"), std::string::npos);
    EXPECT_NE(text.find("name='Other' id='0' value='YES'"), std::string::npos);
    EXPECT_NE(text.find("name='Count' id='0' value='7'"), std::string::npos);
    AM_ViewProperty list[16];
    AM_View_writeGraphicProperty(nullptr, list, o.list(list), "PROPERTY", "control", "ctl",
                                 0); // no stream: nothing
}

TEST(AM_ViewProperty, ReadsEachKindBackByItsRule) {
    Owner o;
    AM_ViewProperty list[16];
    const int n = o.list(list);
    struct Case {
        const char* name;
        const char* value;
    };
    for (const Case& c : {Case{"Level", "0,75"}, Case{"Count", "9"}, Case{"Choice", "High"},
                          Case{"Flag", "NO"}, Case{"Other", "YES"}, Case{"Text", "toolong"}})
        EXPECT_TRUE(AM_View_Property::Property_string(list, n, c.name, c.value)) << c.name;
    // The values arrive in the owner's fields through the pointers in the records.
    EXPECT_FLOAT_EQ(o.level, 0.75f); // ',' is a decimal separator too
    EXPECT_EQ(o.count, 9);
    // "High" is the third name, so its index 2 is stored.
    EXPECT_EQ(o.choice, 2);
    EXPECT_FALSE(o.flag);
    EXPECT_TRUE(o.other);
    // Seven characters are cut to the five that fit before the terminator.
    EXPECT_STREQ(o.text, "toolo");
    // False means that no record has this name.
    EXPECT_FALSE(AM_View_Property::Property_string(list, n, "Nothing", "1"));
    AM_View_Property::Property_string(list, n, "Level", "junk");
    // Text that is no number reads as 0, not as the default of 0.5. The call's result is not
    // checked here.
    EXPECT_FLOAT_EQ(o.level, 0.0f);
}

// A GUI object listing its own records, as graphics and controls do.
class Inspected : public AM_GuiObject {
public:
    Inspected() : AM_GuiObject(nullptr) {}
    int listProperties(AM_ViewProperty* out, int capacity) override {
        // Refuses a short array outright, so nothing is written past its end and the caller sees
        // no records.
        if (capacity < 3) return 0;
        out[0] = AM_ViewProperty::makeInt("Mode", &mode, 0, 5, 2);
        out[1] = AM_ViewProperty::makeText("Label", label, sizeof label);
        out[2] = AM_ViewProperty::makeOnOff("Visible", &visible, true);
        return 3;
    }
    int32_t mode = 2;
    char label[8] = "";
    bool visible = true;
};

TEST(AM_ViewProperty, ObjectFormsListTheObjectOnEveryCall) {
    ktest::LogCapture log;
    auto* first = new Inspected();
    EXPECT_TRUE(AM_View_Property::Property_string(first, "Mode", "4"));
    EXPECT_EQ(first->mode, 4);
    delete first;
    // A new object (often at the address just freed) gets its own fields written, never the old ones.
    auto* second = new Inspected();
    // The label field has 8 bytes, so 7 characters are kept, ending in the space after "much".
    EXPECT_TRUE(AM_View_Property::Property_string(second, "Label", "a much longer label"));
    EXPECT_STREQ(second->label, "a much "); // bounded by the field, NUL-terminated
    EXPECT_TRUE(log.contains("AM_View_Property::Property_string Label - a much longer label"));
    struct Case {
        const char* text;
        int32_t mode;
    };
    // Plain integers out of range give the default; without value names "%d" reads leading digits.
    for (const Case& c : {Case{"5", 5}, Case{"9", 2}, Case{"-3", 2}, Case{"3x", 3}})
        EXPECT_TRUE(AM_View_Property::Property_string(second, "Mode", c.text)) << c.text;
    // Only the last text, "3x", shows in this value. The earlier calls are checked just for
    // returning true, which they do even for 9 and -3 because the name matched.
    EXPECT_EQ(second->mode, 3); // "%d" reads the leading digits of a record without names
    // The comparison is case-sensitive: "yes" is not "YES" and switches the flag off. It was on
    // before, so the change is visible.
    AM_View_Property::Property_string(second, "Visible", "yes");
    EXPECT_FALSE(second->visible);
    // The cast selects the object form; a null object has no records, so the answer is false.
    EXPECT_FALSE(
        AM_View_Property::Property_string(static_cast<iView_PropertyInterface*>(nullptr), "Mode", "1"));

    ktest::TempDir dir;
    std::FILE* f = std::fopen((dir / "g.txt").c_str(), "w");
    // The name and the number 3 go into each line as graphic and id. Mode is 3 against a default
    // of 2 and Visible is off against on, so both count as edited.
    AM_View_writeGraphicProperty(f, second, "Knob.png", 3);
    std::fclose(f);
    EXPECT_EQ(ktest::readFile(dir / "g.txt"),
              "\nGR_PROPERTY graphic='Knob.png' name='Mode' id='3' value='3'"
              "\nGR_PROPERTY graphic='Knob.png' name='Label' id='3' value='a much '"
              "\nGR_PROPERTY graphic='Knob.png' name='Visible' id='3' value='NO'");
    EXPECT_TRUE(log.contains("1 Knob.png Property Label"));
    delete second;
}

TEST(AM_ViewProperty, AChoiceThatIsNeitherNameNorNumberBecomesTheDefaultBelowTheMinimum) {
    int32_t choice = 1;
    static constexpr char kModes[][32] = {"Off", "On", ""};
    AM_ViewProperty list[] = {AM_ViewProperty::makeInt("Mode", &choice, 0, 1, 1, kModes)};
    AM_View_Property::Property_string(list, 1, "Mode", "Off");
    EXPECT_EQ(choice, 0);
    // The value is 0 from the step before, so finding 1 shows that the default was really stored.
    AM_View_Property::Property_string(list, 1, "Mode", "maybe"); // -1, below the minimum
    EXPECT_EQ(choice, 1);
    // A number is accepted for a record with value names as well, here as the index of "Off".
    AM_View_Property::Property_string(list, 1, "Mode", "0");
    EXPECT_EQ(choice, 0);
}

} // namespace viewpropertytest
