// COLOUR and COL_ELEMENT lines: writing, reading from the attributes and the round trip.
#include "graphics/AM_Colour.h"

#include "graphics/ColourTree.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>

namespace {

// Runs a writer against a temporary file and returns what it wrote. The rewind between writing and
// reading is required by C for a stream used in both directions, and it also puts the read
// position back at the start.
std::string captured(const std::function<void(std::FILE*)>& write) {
    std::FILE* file = std::tmpfile();
    write(file);
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[512];
    // fread returns 0 at the end of the file, which ends the loop. Appending exactly n characters
    // keeps leftovers of an earlier chunk out of a short last one.
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file))
        text.append(buffer, n);
    std::fclose(file);
    return text;
}

// Saves like the script saver: code 39 to every registered colour in the registry's table order.
std::string saveAll(ktest::ColourTree& tree) {
    // The mask test picks the colours out of the registry. Stops pass it too and get the message,
    // but they write nothing themselves, so each stop appears once, below its gradient.
    return captured([&tree](std::FILE* file) {
        for (int32_t i = 0; i < tree.host.getCount(); ++i)
            if (tree.host.getMask(i) & AM_Colour::kKindColour)
                tree.host.getObject(i)->receiveMessage(nullptr, AM_Colour::kMsgWriteLines, 0, file);
    });
}

// Reads the saved lines back the way the layout script reader hands them over.
void readAll(ktest::ColourTree& tree, const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        // key='value' pairs after the keyword
        std::map<std::string, std::string> attrs;
        // Each round starts with at on the space before a key. For COLOUR name='white' at is 6, eq
        // 11 and close 18, so the key is the 4 characters from 7 and the value the 5 from 13. Then
        // at becomes 19, the next space or the end of the line.
        for (std::size_t at = line.find(' '); at != std::string::npos && at < line.size();) {
            const std::size_t eq = line.find("='", at);
            if (eq == std::string::npos) break;
            const std::size_t close = line.find('\'', eq + 2);
            attrs[line.substr(at + 1, eq - at - 1)] = line.substr(eq + 2, close - eq - 2);
            at = close + 1;
        }
        // Attributes missing from the line leave the field at its default. The reader depends on
        // this, since it must tell a missing rgba from the valid value 0.
        AM_ColourLine parsed;
        if (attrs.count("name")) parsed.name = attrs["name"].c_str();
        if (attrs.count("parent")) parsed.parent = attrs["parent"].c_str();
        // Base 16 without padding mirrors the writer: 'ffff' becomes 0x0000FFFF, which is opaque
        // blue.
        if (attrs.count("rgba"))
            parsed.rgba = static_cast<uint32_t>(std::strtoul(attrs["rgba"].c_str(), nullptr, 16));
        if (attrs.count("location")) parsed.location = std::strtof(attrs["location"].c_str(), nullptr);
        // Searching backwards from position 0 can only match at the start of the line, so this is
        // a prefix test.
        if (line.rfind("COLOUR ", 0) == 0)
            AM_Colour::readColourLine(tree, parsed);
        else if (line.rfind("COL_ELEMENT ", 0) == 0)
            AM_Colour::readColourElementLine(tree, parsed);
    }
}

// Pins the exact text of the lines: two newlines in front, rgba in lower-case hex without leading
// zeros, and a location with six decimals for the colour that was given one.
TEST(AM_ColourLines, LineFormatsOfPlainColoursAndStops) {
    ktest::ColourTree tree;
    AM_Colour white(&tree, "white", 0xFFFFFFFF);
    AM_Colour blue(&tree, "blue", 0x0000FFFF);
    AM_Colour placed(&tree, "placed", 0x11223344);
    placed.setLocation(0.25f);
    AM_Colour clear(&tree, "clear", 0x00000000);
    EXPECT_EQ(captured([&](std::FILE* f) { white.writeColourLines(f); }),
              "\n\nCOLOUR name='white' rgba='ffffffff'");
    EXPECT_EQ(captured([&](std::FILE* f) { blue.writeColourLines(f); }),
              "\n\nCOLOUR name='blue' rgba='ffff'");
    EXPECT_EQ(captured([&](std::FILE* f) { placed.writeColourLines(f); }),
              "\n\nCOLOUR name='placed' rgba='11223344' location='0.250000'");
    EXPECT_EQ(captured([&](std::FILE* f) { clear.writeColourLines(f); }), "\n\nCOLOUR name='clear' rgba='0'");
    white.writeColourLines(nullptr); // nothing, no crash

    auto* gradient = new AM_Colour(&tree, "sky", 0x8080FFFF);
    auto* stop = new AM_Colour(&tree, "horizon", 0xFFC08080);
    stop->setLocation(0.5f);
    // The stop hangs under the gradient, whose writer emits the stop's line right after its own
    // and fills in parent from its own name.
    gradient->addChild(stop);
    tree.addColour(gradient);
    EXPECT_EQ(captured([&](std::FILE* f) { gradient->writeColourLines(f); }),
              "\n\nCOLOUR name='sky' rgba='8080ffff'"
              "\n\nCOL_ELEMENT name='horizon' parent='sky' rgba='ffc08080' location='0.500000'");
    EXPECT_EQ(captured([&](std::FILE* f) { stop->receiveMessage(nullptr, AM_Colour::kMsgWriteLines, 0, f); }),
              "")
        << "a stop is written by its gradient";
}

// A colour line is matched by name: the first read creates and registers the colour, and a later
// one changes that same object. Name and rgba are both required.
TEST(AM_ColourLines, ReadingAColourLineUpdatesByNameOrMakesOne) {
    ktest::ColourTree tree;
    AM_ColourLine line;
    line.name = "panel";
    line.rgba = 0x336699FF;
    AM_Colour* made = AM_Colour::readColourLine(tree, line);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(tree.findColour("panel"), made);
    EXPECT_EQ(made->getRGBA32(), 0x336699FFu);
    EXPECT_TRUE(made->lacksMarkB());

    line.rgba = 0x00000000; // transparent black is a colour like any other
    line.location = 0.5f;
    // The same pointer must come back, so references to the colour held elsewhere stay valid when
    // a line is read again.
    EXPECT_EQ(AM_Colour::readColourLine(tree, line), made);
    EXPECT_EQ(made->getRGBA32(), 0u);
    EXPECT_FLOAT_EQ(made->getLocation(), 0.5f);

    AM_ColourLine noName;
    noName.rgba = 0xFFFFFFFF;
    EXPECT_EQ(AM_Colour::readColourLine(tree, noName), nullptr);
    AM_ColourLine noRgba;
    noRgba.name = "ghost";
    // The rejected line must not leave a half-made colour in the tree, hence the lookup that
    // follows.
    EXPECT_EQ(AM_Colour::readColourLine(tree, noRgba), nullptr);
    EXPECT_EQ(tree.findColour("ghost"), nullptr);

    AM_ColourLine builtIn;
    builtIn.name = "fixed";
    builtIn.rgba = 0xFF0000FF;
    builtIn.builtIn = true;
    AM_Colour* fixed = AM_Colour::readColourLine(tree, builtIn);
    EXPECT_TRUE(fixed->hasMarkA());
    EXPECT_FALSE(fixed->lacksMarkB());
}

// A stop line is refused while its parent is unset or unknown, and nothing is created. A
// gradient's line therefore has to be read before the lines of its stops.
TEST(AM_ColourLines, ReadingAStopLineNeedsItsGradient) {
    ktest::ColourTree tree;
    AM_ColourLine orphan;
    orphan.name = "stop";
    orphan.rgba = 0xFF0000FF;
    EXPECT_EQ(AM_Colour::readColourElementLine(tree, orphan), nullptr);
    orphan.parent = "missing";
    EXPECT_EQ(AM_Colour::readColourElementLine(tree, orphan), nullptr);
    EXPECT_EQ(tree.findColour("stop"), nullptr);

    AM_ColourLine gradientLine;
    gradientLine.name = "fade";
    gradientLine.rgba = 0xFFFFFFFF;
    AM_Colour* gradient = AM_Colour::readColourLine(tree, gradientLine);
    AM_ColourLine first, second;
    first.name = "mid", first.parent = "fade", first.rgba = 0x808080FF, first.location = 0.5f;
    second.name = "end", second.parent = "fade", second.rgba = 0x000000FF, second.location = 1.0f;
    AM_Colour* mid = AM_Colour::readColourElementLine(tree, first);
    AM_Colour* end = AM_Colour::readColourElementLine(tree, second);
    // The count includes the gradient itself, so two stops give 3 and the first stop is at index
    // 1.
    ASSERT_EQ(gradient->getStopCount(), 3);
    EXPECT_EQ(gradient->getStop(1), mid);
    EXPECT_EQ(gradient->getStop(2), end);
    EXPECT_TRUE(end->isStop());
    EXPECT_FLOAT_EQ(end->getLocation(), 1.0f);

    // Reading a known stop again changes its channels but neither adds a stop nor moves it.
    first.rgba = 0x404040FF;
    EXPECT_EQ(AM_Colour::readColourElementLine(tree, first), mid) << "found among the stops, kept in place";
    EXPECT_EQ(gradient->getStop(1), mid);
    EXPECT_EQ(mid->getRGBA32(), 0x404040FFu);
}

// The saver follows the registry's table, whose order changes on removal. This checks that a
// gradient still comes out before its stops when one of them sits ahead of it in the table.
TEST(AM_ColourLines, AGradientSavedAndReadBackIsEqualEvenAfterRegistryRemovals) {
    ktest::ColourTree tree;
    auto* early = new AM_Colour(&tree, "early", 0x102030FF);
    tree.addColour(early);
    auto* gradient = new AM_Colour(&tree, "sunset", 0xFF8000FF);
    tree.addColour(gradient);
    tree.addColour(new AM_Colour(&tree, "clear", 0x00000000));
    for (auto [name, rgba, at] :
         {std::tuple{"glow", 0xFF400080u, 0.3f}, std::tuple{"dusk", 0x200040FFu, 1.0f}}) {
        auto* stop = new AM_Colour(&tree, name, rgba);
        stop->setLocation(at);
        stop->setStop(true);
        gradient->addChild(stop); // registers after the gradient
    }
    // Removing the first entry moves the last one (a stop) to the front of the registry's table.
    early->unlink();
    // The root is moved to the gradient before early is deleted, so it cannot refer to a deleted
    // colour.
    tree.root = gradient;
    delete early;
    // Confirms the setup: dusk, registered last, now comes first. Without this the test would no
    // longer cover the awkward order.
    ASSERT_EQ(tree.host.getObject(0), gradient->getStop(2));

    const std::string text = saveAll(tree);
    // The reader drops a stop whose parent it does not know yet, so this order is what makes the
    // text readable.
    EXPECT_LT(text.find("COLOUR name='sunset'"), text.find("COL_ELEMENT name='glow'"));

    ktest::ColourTree copy;
    readAll(copy, text);
    AM_Colour* back = copy.findColour("sunset");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->getStopCount(), 3);
    // Index 0 is the gradient itself, so the loop compares its channels along with those of both
    // stops.
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(back->getStop(i)->getName(), gradient->getStop(i)->getName());
        EXPECT_EQ(back->getStop(i)->getRGBA32(), gradient->getStop(i)->getRGBA32());
        EXPECT_FLOAT_EQ(back->getStop(i)->getLocation(), gradient->getStop(i)->getLocation());
    }
    ASSERT_NE(copy.findColour("clear"), nullptr) << "transparent black survives the save";
    EXPECT_EQ(copy.findColour("clear")->getRGBA32(), 0u);
}

// Both colours get the write message, but only skin answers with a line. Its 0x000000FF is saved
// as 'ff' because leading zeros are dropped.
TEST(AM_ColourLines, ColoursWithMarkBAreNotSaved) {
    ktest::ColourTree tree;
    auto* builtIn = new AM_Colour(&tree, "builtin", 0xFFFFFFFF);
    tree.addColour(builtIn);
    builtIn->setMarks(true, true, false);
    tree.addColour(new AM_Colour(&tree, "skin", 0x000000FF));
    EXPECT_EQ(saveAll(tree), "\n\nCOLOUR name='skin' rgba='ff'");
}

} // namespace
