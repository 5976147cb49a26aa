// The graphic base: its script lines written and read back, the property rules of "scalable" and
// the inspector records, lookup by name and theme, users, children, adjustments up the tree and
// the writing messages.
#include "graphics/AM_Graphic.h"

#include "graphics/AM_Colour.h"
#include "graphics/GraphicOwner.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace graphicbasetest {

// A plain graphic with one property of each other kind, to see the shared rules at work.
class PlainGraphic : public AM_Graphic {
public:
    using AM_Graphic::AM_Graphic;
    void drawFrame(AM_Context&, const AM_Rect&, float, float, float) override {}
    // Puts the base's entries first and appends the three extras if all of them fit, so they
    // cannot overrun capacity and no partial set of them is listed. The return value is the number
    // of entries filled.
    int listProperties(AM_ViewProperty* out, int capacity) override {
        int n = AM_Graphic::listProperties(out, capacity);
        if (withExtras && n + 3 <= capacity) {
            // The record gets the member's address, so reading a property changes mode itself. The
            // range is 0 to 2 and the default 1, which bad input falls back to.
            out[n++] = AM_ViewProperty::makeInt("Mode", &mode, 0, 2, 1, kModes);
            out[n++] = AM_ViewProperty::makeOnOff("Glow", &glow, false);
            out[n++] = AM_ViewProperty::makeText("Label", label, sizeof label);
        }
        return n;
    }
    // Position is value: 0 is Off, 1 Soft, 2 Hard. The blank entry closes the list.
    static constexpr char kModes[][32] = {"Off", "Soft", "Hard", ""};
    bool withExtras = false;
    int32_t mode = 1;
    bool glow = false;
    char label[8] = "";
    int users() const { return userCount; }
};

// writeGraphicLines needs a stdio stream, so the text goes through a file. It must be closed
// before it is read, or buffered lines could be missing.
std::string written(AM_Graphic& g) {
    ktest::TempDir dir;
    const auto path = dir / "script.txt";
    std::FILE* f = std::fopen(path.c_str(), "w");
    g.writeGraphicLines(f);
    std::fclose(f);
    return ktest::readFile(path);
}

// Reads GR_PROPERTY lines back the way the script reader hands them over: name and value.
void readBack(AM_Graphic& g, const std::string& text) {
    // Walks from one GR_PROPERTY to the next. The GRAPHIC line is passed over, so the name is not
    // restored and callers set it themselves.
    std::size_t at = 0;
    while ((at = text.find("GR_PROPERTY", at)) != std::string::npos) {
        // Takes the text between key=' and the next quote, searching from the current line on; at
        // is captured by reference and so follows the loop. The key has to be present in the line,
        // or the search would run on into a later one, and values must hold no quote.
        const auto field = [&](const char* key) {
            const std::string k = std::string(key) + "='";
            const std::size_t start = text.find(k, at) + k.size();
            return text.substr(start, text.find('\'', start) - start);
        };
        g.readProperty(field("name").c_str(), 0, field("value").c_str());
        // One step past the hit, otherwise find would return the same line forever.
        ++at;
    }
}

TEST(AM_Graphic, UntouchedGraphicWritesItsLinesAndReadsBackEqual) {
    ktest::LogCapture log;
    ktest::GraphicOwner owner;
    PlainGraphic g(&owner, 0);
    g.setName("dial");
    const std::string text = written(g);
    EXPECT_EQ(text, "\n\nGRAPHIC name='dial' path='0' type='no type'"
                    "\nGR_PROPERTY graphic='dial' name='width' id='0' value='256.00'"
                    "\nGR_PROPERTY graphic='dial' name='height' id='0' value='256.00'"
                    "\nGR_PROPERTY graphic='dial' name='scalable' id='0' value='yes'"
                    "\nGR_PROPERTY graphic='dial' name='Exposure' id='0' value='0.00'"
                    "\nGR_PROPERTY graphic='dial' name='Offset' id='0' value='0.00'"
                    "\nGR_PROPERTY graphic='dial' name='Gamma' id='0' value='0.00'"
                    "\nGR_PROPERTY graphic='dial' name='Hue' id='0' value='0.00'");
    EXPECT_TRUE(log.contains("4 dial Property Saturation"));

    PlainGraphic back(&owner, 0);
    back.setName("dial");
    // Width, height, scalable and Exposure start out different, so the texts can match just when
    // reading has replaced them.
    back.setWidth(10), back.setHeight(20), back.setScalable(false);
    back.setAdjustment(AM_Graphic::kExposure, 5.0f);
    readBack(back, text);
    EXPECT_EQ(written(back), text);
}

TEST(AM_Graphic, EditedGraphicRoundTripsEveryPropertyKind) {
    ktest::GraphicOwner owner;
    PlainGraphic g(&owner, 0);
    g.withExtras = true;
    g.setName("lamp");
    // These numbers survive two decimals exactly, so the floats can be compared after the round
    // trip: 40.5 is written as 40.50 and 12.25 as it is.
    g.setWidth(40.5f), g.setHeight(12.25f), g.setScalable(false);
    g.setAdjustment(AM_Graphic::kSaturation, 1.5f);
    g.mode = 2, g.glow = true;
    std::snprintf(g.label, sizeof g.label, "%s", "Lamp");
    const std::string text = written(g);
    // A choice is written by name, not as 2, and an on/off value in capitals, unlike the
    // lower-case yes of scalable.
    EXPECT_NE(text.find("name='Mode' id='0' value='Hard'"), std::string::npos) << text;
    EXPECT_NE(text.find("name='Glow' id='0' value='YES'"), std::string::npos);
    EXPECT_NE(text.find("name='Label' id='0' value='Lamp'"), std::string::npos);
    EXPECT_NE(text.find("name='Saturation' id='0' value='1.50'"), std::string::npos);

    PlainGraphic back(&owner, 0);
    back.withExtras = true;
    back.setName("lamp");
    readBack(back, text);
    EXPECT_FLOAT_EQ(back.getWidth(), 40.5f);
    EXPECT_FLOAT_EQ(back.getHeight(), 12.25f);
    EXPECT_FALSE(back.isScalable());
    EXPECT_EQ(back.mode, 2);
    EXPECT_TRUE(back.glow);
    EXPECT_STREQ(back.label, "Lamp");
    EXPECT_EQ(written(back), text);
}

TEST(AM_Graphic, ScalableCountsOnlyLowerCaseYesAndOnOffOnlyUpperCase) {
    ktest::GraphicOwner owner;
    PlainGraphic g(&owner, 0);
    g.withExtras = true;
    struct Case {
        const char* name;
        const char* value;
        bool scalable, glow;
    };
    const std::vector<Case> cases = {
        {"scalable", "yes", true, false}, {"scalable", "YES", false, false}, {"scalable", "no", false, false},
        {"Glow", "YES", true, true},      {"Glow", "yes", true, false},      {"Glow", "NO", true, false},
    };
    for (const Case& c : cases) {
        g.setScalable(true), g.glow = false;
        g.readProperty(c.name, 0, c.value);
        EXPECT_EQ(g.isScalable(), c.scalable) << c.name << "=" << c.value;
        EXPECT_EQ(g.glow, c.glow) << c.name << "=" << c.value;
    }
}

TEST(AM_Graphic, ChoiceReadsANameANumberOrFallsBackToTheDefault) {
    ktest::GraphicOwner owner;
    PlainGraphic g(&owner, 0);
    g.withExtras = true;
    // Names must match in case, and numbers must be complete and within 0 to 2; 7, -1, hard and 1x
    // all end at the default 1.
    const std::map<std::string, int> cases = {{"Off", 0}, {"Hard", 2}, {"2", 2}, {"0", 0}, {"7", 1},
                                              {"-1", 1},  {"hard", 1}, {"", 1},  {"1x", 1}};
    for (const auto& [text, expected] : cases) {
        // 99 is no expected result, so a read that left mode alone would be noticed.
        g.mode = 99;
        g.readProperty("Mode", 0, text.c_str());
        EXPECT_EQ(g.mode, expected) << "'" << text << "'";
    }
}

TEST(AM_Graphic, ChoiceBeyondItsNamesIsWrittenAsANumberAndTextStaysInItsBuffer) {
    ktest::GraphicOwner owner;
    PlainGraphic g(&owner, 0);
    g.withExtras = true;
    g.setName("lamp");
    g.mode = 9; // set in code, past the three names
    // The buffer holds 8 bytes: the seven characters of "A label" and the terminating zero.
    g.readProperty("Label", 0, "A label far longer than its buffer");
    EXPECT_STREQ(g.label, "A label");
    const std::string text = written(g);
    EXPECT_NE(text.find("name='Mode' id='0' value='9'"), std::string::npos) << text;
    EXPECT_NE(text.find("name='Label' id='0' value='A label'"), std::string::npos);
}

TEST(AM_Graphic, FindGraphicNeedsNameAndTheme) {
    ktest::GraphicOwner owner;
    auto* a = new PlainGraphic(&owner, 0);
    a->setName("knob");
    auto* b = new PlainGraphic(&owner, 1);
    b->setName("knob");
    auto* parent = new PlainGraphic(&owner, 1);
    parent->setName("group");
    auto* child = new PlainGraphic(&owner, 3);
    child->setName("inner");
    parent->addChild(child);
    owner.addGraphic(a), owner.addGraphic(parent), owner.addGraphic(b);

    EXPECT_EQ(owner.findGraphicInTheme("knob", 0), a);
    EXPECT_EQ(owner.findGraphicInTheme("knob", 1), b);
    EXPECT_EQ(owner.findGraphicInTheme("knob", 2), nullptr);
    // inner was not given to addGraphic; it is found through its parent, and under its own theme
    // 3, not the parent's 1.
    EXPECT_EQ(owner.findGraphicInTheme("inner", 3), child);
    EXPECT_EQ(owner.findGraphicInTheme("inner", 1), nullptr);
    EXPECT_EQ(owner.findGraphicInTheme("Knob", 0), nullptr);
}

TEST(AM_Graphic, SecondUserDoesNotReachTheChildrenAgain) {
    ktest::GraphicOwner owner;
    PlainGraphic parent(&owner, 0);
    auto* child = new PlainGraphic(&owner, 0);
    auto* second = new PlainGraphic(&owner, 0);
    parent.addChild(child);
    parent.addChild(second);
    // The first user is passed down to the children; the second just raises the parent's count,
    // giving 2 above and 1 below.
    parent.addUser();
    parent.addUser();
    EXPECT_EQ(parent.users(), 2);
    EXPECT_EQ(child->users(), 1);
    EXPECT_EQ(second->users(), 1);
    int32_t reported = 0;
    parent.receiveMessage(nullptr, AM_Graphic::kMsgReportUsers, 0, &reported);
    EXPECT_EQ(reported, 2);
}

TEST(AM_Graphic, RefusesAChildThatIsNoGraphic) {
    ktest::LogCapture log;
    ktest::GraphicOwner owner;
    PlainGraphic parent(&owner, 0);
    // A colour takes an owner as a graphic does but is none, so the call must leave both sides
    // unlinked: no first child here, no parent there.
    AM_Colour colour(&owner, "red", 0xFF0000FF);
    parent.addChild(&colour);
    EXPECT_EQ(parent.getFirstChild(), nullptr);
    EXPECT_EQ(colour.getParent(), nullptr);
    EXPECT_TRUE(log.contains(
        "TROUBLE in AM_Graphic::add! you can only add AM_Graphics as children of AM_Graphic.. right? "
        "call will be ignored"));
    auto* first = new PlainGraphic(&owner, 0);
    auto* next = new PlainGraphic(&owner, 0);
    parent.addChild(first);
    parent.addChild(next);
    EXPECT_EQ(parent.getFirstChild(), first);
    EXPECT_EQ(first->getNextSibling(), next);
    EXPECT_EQ(next->getParent(), &parent);
}

TEST(AM_Graphic, AdjustmentsSumUpTheTreeAndEachNonZeroOneIsLogged) {
    ktest::LogCapture log;
    ktest::GraphicOwner owner;
    PlainGraphic top(&owner, 0);
    top.setName("top");
    auto* middle = new PlainGraphic(&owner, 0);
    middle->setName("middle");
    auto* leaf = new PlainGraphic(&owner, 0);
    leaf->setName("leaf");
    top.addChild(middle);
    middle->addChild(leaf);
    EXPECT_FALSE(leaf->hasAdjustments());

    // An adjustment is the graphic's own value plus those of its ancestors: for Hue the leaf has 0
    // + 15 + 30 = 45 and the middle 15 + 30 = 45. Children do not count: top keeps Exposure 0
    // although the leaf has 3.
    top.setAdjustment(AM_Graphic::kHue, 30.0f);
    middle->setAdjustment(AM_Graphic::kHue, 15.0f);
    leaf->setAdjustment(AM_Graphic::kExposure, 3.0f);
    leaf->setAdjustment(AM_Graphic::kValue, -2.0f);
    EXPECT_FLOAT_EQ(leaf->getAdjustment(AM_Graphic::kHue), 45.0f);
    EXPECT_FLOAT_EQ(leaf->getAdjustment(AM_Graphic::kExposure), 3.0f);
    EXPECT_FLOAT_EQ(middle->getAdjustment(AM_Graphic::kHue), 45.0f);
    EXPECT_FLOAT_EQ(top.getAdjustment(AM_Graphic::kExposure), 0.0f);
    // 6 lies past kValue, which the log below shows as 5, and yields 0.
    EXPECT_FLOAT_EQ(leaf->getAdjustment(6), 0.0f);
    // Cleared so that the lines checked below can come from this one call. They show summed
    // values: Hue is logged as 45 for a leaf whose own is 0.
    log.clear();
    EXPECT_TRUE(leaf->hasAdjustments());
    EXPECT_TRUE(log.contains("leaf Adjustment 0 = 3.0"));
    EXPECT_TRUE(log.contains("leaf Adjustment 3 = 45.0"));
    EXPECT_TRUE(log.contains("leaf Adjustment 5 = -2.0"));
    EXPECT_FALSE(log.contains("Adjustment 1 ="));
}

TEST(AM_Graphic, WritingMessagesWriteOnlyWithoutMarkB) {
    ktest::GraphicOwner owner;
    PlainGraphic g(&owner, 0);
    g.setName("mark");
    ktest::TempDir dir;
    for (const bool markB : {false, true}) {
        g.setMarks(false, markB, false);
        const auto path = dir / "s.txt";
        // Both passes use the same path; opening with "w" empties it, so text from the first pass
        // cannot turn up in the second.
        std::FILE* f = std::fopen(path.c_str(), "w");
        // The stream travels as the message's data and both messages get the same one; with mark B
        // set, neither may write the GRAPHIC line.
        g.receiveMessage(nullptr, AM_Graphic::kMsgWriteLines, 0, f);
        g.receiveMessage(nullptr, AM_Graphic::kMsgWriteSecond, 0, f);
        std::fclose(f);
        EXPECT_EQ(ktest::readFile(path).find("GRAPHIC name='mark'") != std::string::npos, !markB);
    }
}

TEST(AM_Graphic, ConstructionNamesFromTheSharedCounter) {
    ktest::GraphicOwner owner;
    // Graphics built by earlier tests have moved the shared counter on, so names are compared
    // relative to its value here; a is constructed before b, which gives it the lower number.
    const int32_t before = AM_Graphic::graphicCounter();
    PlainGraphic a(&owner, 0), b(&owner, 0);
    EXPECT_EQ(std::string(a.getName()), "Shape " + std::to_string(before));
    EXPECT_EQ(std::string(b.getName()), "Shape " + std::to_string(before + 1));
    EXPECT_NE(a.getStateWord() & AM_Graphic::kKindGraphic, 0u);
    EXPECT_EQ(a.getKind(), AM_Graphic::kPlain);
}

} // namespace graphicbasetest
