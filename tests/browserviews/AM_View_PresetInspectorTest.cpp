// The preset inspector over a real database: its rows and sections, the refresh cases, tag buttons,
// properties, the rename input, and the deferred work of its layout pass.
#include "PresetInspectorRig.h"

#include "graphics/PngWriter.h"
#include "layout/AM_LayoutSpacer.h"
#include "layout/AM_LayoutStack.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

namespace fs = std::filesystem;
using kinspector::InspectorRig;

// A missing label gives a readable text, so a comparison fails with a message instead of crashing.
std::string inspectorLabelText(AM_View_Label* label) {
    return label ? label->getText() : "<none>";
}
// A control that doesn't exist counts as not shown.
bool inspectorShown(AM_ViewControl* c) {
    return c && c->isVisible(false);
}

// What the stack holds, in order: row labels by control name, headers by title, "-" for spacers.
std::vector<std::string> inspectorStackOutline(AM_View_PresetInspector& inspector) {
    // An inspector without a stack gives an empty outline, which then fails the comparison.
    std::vector<std::string> out;
    AM_Layout::Stack* stack = inspector.getStack();
    for (AM_ViewControl* c = stack ? stack->getFirstChildControl() : nullptr; c;
         c = c->getNextSiblingControl()) {
        // Headers have fixed titles, so these identify them. The other rows change their text with
        // the preset and are told apart by control name instead.
        if (auto* h = dynamic_cast<AM_View_Header*>(c))
            out.push_back(h->getText());
        else if (dynamic_cast<AM_Layout::Spacer*>(c))
            out.push_back("-");
        else
            out.push_back(c->getName());
    }
    return out;
}

TEST(AM_View_PresetInspector, RowsComeBeforeTheTextAndTagSections) {
    InspectorRig t;
    // The preset is made current before start(), so the first refresh already has something to
    // show.
    t.lib.makeCurrent(t.lib.localDir / "Bass" / "Sub One.vkp");
    t.start();
    EXPECT_EQ(inspectorStackOutline(*t.inspector),
              (std::vector<std::string>{"Name", "Path", "Bank", "Author", "-", "DESCRIPTION", "-", "USAGE",
                                        "-", "CATEGORIES", "-", "FEATURES", "-", "CHARACTER"}));
    EXPECT_EQ(t.inspector->getCategoriesHeader()->getUserData<std::int64_t>("TagGroupID"),
              t.lib.groupID("Categories"));
    EXPECT_EQ(std::string(t.inspector->getTypeName()), "PresetInspector");
    // The rows are laid out top to bottom, one line height each.
    EXPECT_FLOAT_EQ(t.inspector->getPathLabel()->getBounds().y - t.inspector->getNameLabel()->getBounds().y,
                    16.0f);
    EXPECT_LT(t.inspector->getAuthorLabel()->getBounds().y,
              t.inspector->getDescriptionHeader()->getBounds().y);

    // A collapsed section hides its body and the sections below move up.
    t.setMeta("MetaD", "One\r\nTwo");
    // Refresh and layout are called directly here instead of through a tick, so the positions read
    // next belong to the new two-line text.
    t.inspector->refresh();
    t.inspector->getStack()->layout(t.measuring, t.inspector->getBounds());
    AM_View_Header* description = t.inspector->getDescriptionHeader();
    const float usageOpen = t.inspector->getUsageHeader()->getBounds().y;
    // In this header setOpen(true) is the call that hides the body, and setOpen(false) shows it
    // again. The two description lines are 16 high each, so USAGE moves up by 32.
    description->setOpen(true);
    EXPECT_FALSE(description->getFirstChildControl()->isVisible(false));
    EXPECT_FLOAT_EQ(t.inspector->getUsageHeader()->getBounds().y, usageOpen - 32.0f);
    description->setOpen(false);
    EXPECT_TRUE(description->getFirstChildControl()->isVisible(false));
    // Showing the body again must bring USAGE back to exactly where it was, so toggling leaves no
    // drift.
    EXPECT_FLOAT_EQ(t.inspector->getUsageHeader()->getBounds().y, usageOpen);
}

// One preset situation: what is set up, then the rows the refresh shows.
struct InspectorRefreshCase {
    const char* title;
    // Runs on a fresh rig before start(), so the situation is already there at the first refresh.
    std::function<void(InspectorRig&)> setUp;
    std::string name;
    std::string path; // "*" for the preset's folder on disk
    // Also decides what else is compared: when false, the author and bank texts are skipped and
    // the features section must have no buttons.
    bool authorAndBankShown;
    std::string author;
    std::string bank;
    // Line count times 16: an empty description takes 0, three lines take 48.
    float descriptionHeight;
};

TEST(AM_View_PresetInspector, RefreshShowsEachPresetSituation) {
    const auto native = [](InspectorRig& t) { t.lib.makeCurrent(t.lib.localDir / "Bass" / "Sub One.vkp"); };
    const InspectorRefreshCase cases[] = {
        {"two selected",
         [&](InspectorRig& t) {
             // A valid current preset is set up first, to show that a multiple selection takes
             // precedence over it.
             native(t);
             t.lib.list().selectFolder(t.lib.main->folder("\\Local\\Bass"), false);
             for (const PresetListItem& e : t.lib.list().entries())
                 t.lib.list().addToSelection(&e, false);
         },
         "[Multiple Selection]", "", false, "", "", 0.0f},
        {"no presetID", [](InspectorRig& t) { t.lib.list().setCurrentPreset("Loose", "vkp", std::nullopt); },
         "Loose", "[Loaded]", false, "", "", 0.0f},
        {"database not usable",
         [&](InspectorRig& t) {
             // The preset is made current while the database is still usable. Its name is
             // therefore known, but the folder is no longer given and the path row reads
             // "[Loaded]".
             native(t);
             t.lib.impl().setScanState(4);
         },
         "Sub One", "[Loaded]", false, "", "", 0.0f},
        {"nksf",
         [](InspectorRig& t) {
             // A row without a file on disk is enough here: the path row comes from the row's
             // folder, which is why the case expects "*".
             ktest::execSql(t.lib.impl().connection(),
                            "INSERT INTO presets(name,format,path,last) VALUES('Loop',2,'\\Local\\Bass',0);");
             const auto id =
                 ktest::intOf(t.lib.impl().connection(), "SELECT presetID FROM presets WHERE name='Loop';");
             t.lib.list().setCurrentPreset("Loop", "nksf", id);
             // Author and features are filled in on purpose. Without them, the hidden author row
             // and the empty section could be put down to missing meta data instead of the format.
             t.setMeta("MetaA", "Nobody");
             t.setMeta("MetaF", "Arp");
         },
         "Loop", "*", false, "", "", 0.0f},
        {"empty author and bank", native, "Sub One", "*", true, "by [no Author]", "in [no Bank]", 0.0f},
        {"three-line description",
         [&](InspectorRig& t) {
             native(t);
             // The values show the prefixes at work: "Ann" becomes "by Ann" and "Factory" becomes
             // "in Factory".
             t.setMeta("MetaA", "Ann");
             t.setMeta("MetaB", "Factory");
             t.setMeta("MetaD", "One\r\nTwo\r\nThree");
         },
         "Sub One", "*", true, "by Ann", "in Factory", 48.0f},
    };
    for (const InspectorRefreshCase& k : cases) {
        SCOPED_TRACE(k.title);
        // A new rig per case, so that selection, scan state and parameters don't carry over.
        InspectorRig t;
        k.setUp(t);
        t.start();
        // The library's folder is known only once the rig exists, so the table holds "*" and the
        // real path is put in here.
        const std::string path = k.path == "*" ? (t.lib.localDir / "Bass").string() : k.path;
        EXPECT_EQ(inspectorLabelText(t.inspector->getNameLabel()), k.name);
        EXPECT_EQ(inspectorLabelText(t.inspector->getPathLabel()), path);
        EXPECT_EQ(inspectorShown(t.inspector->getAuthorLabel()), k.authorAndBankShown);
        EXPECT_EQ(inspectorShown(t.inspector->getBankLabel()), k.authorAndBankShown);
        if (k.authorAndBankShown) {
            EXPECT_EQ(inspectorLabelText(t.inspector->getAuthorLabel()), k.author);
            EXPECT_EQ(inspectorLabelText(t.inspector->getBankLabel()), k.bank);
        }
        auto* description =
            dynamic_cast<AM_View_Label*>(t.inspector->getDescriptionHeader()->getFirstChildControl());
        // Stops the test before the bounds are read through a null pointer, should the header's
        // first child be missing or not be a label.
        ASSERT_NE(description, nullptr);
        EXPECT_FLOAT_EQ(description->getBounds().height, k.descriptionHeight);
        // Sections stay empty unless a native preset's meta data was shown.
        if (!k.authorAndBankShown) {
            EXPECT_TRUE(t.buttonTexts(t.inspector->getFeaturesHeader()).empty());
        }
        // Undoes the state that one of the cases sets, before the rig is torn down.
        t.lib.impl().setScanState(6);
    }
}

// A path longer than the column shows whole: wrapped after its separators, on as many lines as it
// needs, and the rows below move down.
TEST(AM_View_PresetInspector, ALongPathWrapsAfterItsSeparatorsAndTheRowsBelowMoveDown) {
    // A column of 120 units is narrow enough to force the library's path onto several lines.
    InspectorRig t(true, {0, 0, 120, 300});
    t.lib.makeCurrent(t.lib.localDir / "Bass" / "Deep" / "Low.vkp");
    t.start();
    t.inspector->getStack()->layout(t.measuring, t.inspector->getBounds());
    AM_View_Label* path = t.inspector->getPathLabel();
    const std::string whole = (t.lib.localDir / "Bass" / "Deep").string();
    ASSERT_EQ(inspectorLabelText(path), whole);
    const std::vector<std::string>& lines = path->getLines();
    // With a single line there would be no break to examine, and the loop below would prove
    // nothing about wrapping.
    ASSERT_GE(lines.size(), 2u) << whole;
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        joined += lines[i];
        // The measuring context is shared, so the label's font size is set before measuring;
        // otherwise the width could be that of some other text.
        t.measuring.setFontSize(path->getFontSize());
        EXPECT_LE(t.measuring.getTextWidthInUnits(lines[i]), path->getBounds().width) << lines[i];
        // The last line is left out because it ends where the path ends, which need not be at a
        // separator.
        if (i + 1 < lines.size()) {
            EXPECT_NE(std::string("/-.").find(lines[i].back()), std::string::npos)
                << lines[i] << ": broken after a separator";
        }
    }
    // Joining the lines without anything between them must give the path back, so wrapping neither
    // drops a separator nor adds a character.
    EXPECT_EQ(joined, whole) << "nothing left out";
    const AM_Rect row = path->getBounds();
    // The row grows by one line height per line, so three lines would make it 48 high.
    EXPECT_FLOAT_EQ(row.height, 16.0f * static_cast<float>(lines.size()));
    EXPECT_GE(t.inspector->getBankLabel()->getBounds().y, row.y + row.height)
        << "the next row below the path";
}

TEST(AM_View_PresetInspector, AMissingListEntryKeepsTheRowsAsTheyWere) {
    InspectorRig t;
    // The ID is given but has no row in the database. This differs from having no ID, where the
    // name is still shown: here the refresh leaves the labels with the texts they were created
    // with.
    t.lib.list().setCurrentPreset("Gone", "vkp", 999999);
    t.start();
    EXPECT_EQ(inspectorLabelText(t.inspector->getNameLabel()), "name");
    EXPECT_EQ(inspectorLabelText(t.inspector->getPathLabel()), "path");
    EXPECT_EQ(inspectorLabelText(t.inspector->getBankLabel()), "bank");
    EXPECT_EQ(inspectorLabelText(t.inspector->getAuthorLabel()), "by");
}

TEST(AM_View_PresetInspector, TagButtonsNameTagsByTheModelsGroupingAndColourByFormat) {
    InspectorRig t(true, {0, 0, 220, 300},
                   {{"defaultTag Background", 0x10A010FFu}, {"defaultHeader Background", 0x303030FFu}});
    t.lib.makeCurrent(t.lib.localDir / "Bass" / "Sub One.vkp");
    // Only the parameters are set and no tag is written to the database, so the buttons have to
    // come from these names.
    t.setMeta("MetaCat", "Bass:Reese, Pad:Glass");
    t.setMeta("MetaF", "Arp, Chord");
    t.start();
    EXPECT_EQ(t.buttonTexts(t.inspector->getCategoriesHeader()),
              (std::vector<std::string>{"Bass:Reese", "Pad:Glass"}));
    EXPECT_EQ(t.buttonTexts(t.inspector->getFeaturesHeader()), (std::vector<std::string>{"Arp", "Chord"}));
    const std::vector<AM_StateButton::Control*> buttons =
        t.inspector->tagButtons(t.inspector->getCategoriesHeader());
    ASSERT_EQ(buttons.size(), 2u);
    // The button carries its tag's ID as user data, looked up from the name in the parameter. The
    // group stored beside it is the whole section's, Categories, not the sub-group Bass.
    EXPECT_EQ(buttons[0]->getUserData<std::int64_t>("TagID"), t.lib.tag("Bass", "Reese"));
    EXPECT_EQ(buttons[0]->getUserData<std::int64_t>("TagGroupID"), t.lib.groupID("Categories"));
    EXPECT_EQ(buttons[0]->getState(0).colours[AM_StateButton::State::kFill],
              t.rig.viewMan.findColour("defaultTag Background"));
    EXPECT_EQ(buttons[0]->getStateCount(), 2u);
    // The width is the measured text plus both margins.
    t.measuring.setFontSize(9.0f);
    // The measured width is rounded up before the margins are added, so the text isn't cut: a
    // width of 50.3 would give 51 + 4 = 55.
    EXPECT_FLOAT_EQ(buttons[0]->getBounds().width,
                    std::ceil(t.measuring.getTextWidthInUnits("Bass:Reese")) + 4.0f);

    // Without the grouped display: each tag's first alternative name.
    const_cast<AM_Tags::Description&>(t.lib.model()).displaysGroups = false;
    t.inspector->receiveMessage(nullptr, AM_View_PresetInspector::kMsgListChanged, 1, nullptr);
    t.tick();
    EXPECT_EQ(t.buttonTexts(t.inspector->getCategoriesHeader()), (std::vector<std::string>{"RS", "GL"}));

    // A preset of another format: the header colour.
    t.lib.list().setCurrentPreset("Sub One", "vkp", t.lib.idOf(t.lib.localDir / "Bass" / "Sub One.vkp"));
    // Only the row's format changes while the extension passed above stays "vkp", so the inspector
    // has to judge by the database and not by the extension.
    ktest::execSql(t.lib.impl().connection(), "UPDATE presets SET format=4 WHERE name='Sub One';");
    t.inspector->receiveMessage(nullptr, AM_View_PresetInspector::kMsgListChanged, 1, nullptr);
    t.tick();
    // The tag parameters still hold their names at this point, so the empty section that follows
    // is due to the format alone.
    EXPECT_FALSE(t.inspector->isNativePreset());
    EXPECT_TRUE(t.buttonTexts(t.inspector->getCategoriesHeader()).empty())
        << "a foreign preset shows no tags";
}

TEST(AM_View_PresetInspector, ListsNineteenPropertiesAndWritesOnlyChangedOnes) {
    InspectorRig t;
    AM_ViewProperty list[40];
    // The array has room to spare, so the returned count is the real number of properties and not
    // the limit passed in.
    EXPECT_EQ(t.inspector->listProperties(list, 40), AM_View_PresetInspector::kPropertyCount);
    // The names are checked by index because the order of the list is part of what is tested;
    // index 18 is the last of the nineteen.
    EXPECT_STREQ(list[0].name, "layout line height");
    EXPECT_STREQ(list[14].name, "content font size");
    EXPECT_STREQ(list[15].name, "Resize Type H");
    EXPECT_STREQ(list[18].name, "Weight V");
    EXPECT_STREQ(list[10].name, "header triangle position");
    EXPECT_EQ(list[10].choiceCount(), 3);

    // Goes through a temporary file because writeProperties takes a FILE*. The rewind is needed
    // between writing and reading the same stream, and c is an int so that EOF can be told from a
    // real byte.
    const auto written = [&] {
        std::FILE* f = std::tmpfile();
        t.inspector->writeProperties(f);
        std::rewind(f);
        std::string text;
        for (int c; (c = std::fgetc(f)) != EOF;)
            text += static_cast<char>(c);
        std::fclose(f);
        return text;
    };
    EXPECT_EQ(written().find("tag font size"), std::string::npos) << "9 is the default";
    // The value arrives as text, as it would from a stored layout. Once it differs from the
    // default of 9, it shows up in the output.
    t.inspector->readProperty("tag font size", 0, "10");
    EXPECT_NE(written().find("name='tag font size' id='0' value='10"), std::string::npos) << written();
}

TEST(AM_View_PresetInspector, TheNameInputRenamesTheCurrentPresetThroughTheModel) {
    InspectorRig t;
    const fs::path file = t.lib.localDir / "Bass" / "Sub One.vkp";
    t.lib.list().selectFolder(t.lib.main->folder("\\Local\\Bass"), false);
    t.lib.makeCurrent(file);
    t.start();
    ktest::LogCapture log;
    // Plays the end of a text input: the buffer is filled first, because the message handler reads
    // the name from there. The kind travels as a number inside the data pointer and is not an
    // address. snprintf cuts a name that is too long and still ends it with a zero.
    const auto input = [&](const char* text, std::intptr_t kind) {
        std::snprintf(t.inspector->textInputBuffer(), AM_View_PresetInspector::kTextInputSize, "%s", text);
        t.inspector->receiveMessage(nullptr, AM_ViewControl::kMsgTextInputEnded, 0,
                                    reinterpret_cast<void*>(kind));
    };
    // An empty name and the unchanged name both leave the file where it is.
    input("", 4);
    input("Sub One", 4);
    EXPECT_TRUE(fs::exists(file));
    // The kind is what is refused here, not the name. The file stays "Sub One", so the rename
    // further down still starts from it.
    input("Other", 2);
    // Read before the successful rename, so the messages looked for come from the refused inputs.
    const std::string said = log.joined();
    EXPECT_NE(said.find("no new name given - current preset rename discarded"), std::string::npos);
    EXPECT_NE(said.find("unsupported meta data type for text input."), std::string::npos);
    // Checked on disk from both sides: the old file must be gone and the new one present, so a
    // mere copy would fail.
    input("Sub Two", 4);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::exists(t.lib.localDir / "Bass" / "Sub Two.vkp"));
}

TEST(AM_View_PresetInspector, TriggersScheduleOneRebuildForTheNextLayoutPass) {
    InspectorRig t;
    t.lib.makeCurrent(t.lib.localDir / "Bass" / "Sub One.vkp");
    t.start();
    // Both counts are taken after start(), which has already built and refreshed once the rig is
    // running.
    const int built = t.inspector->getRebuildCount();
    const int refreshed = t.inspector->getRefreshCount();

    // A port value: one plain refresh on the next pass, no rebuild.
    t.inspector->setPortValue(AM_View_PresetInspector::kFeatures, "Arp");
    EXPECT_TRUE(t.inspector->isRefreshPending());
    t.tick();
    t.tick();
    EXPECT_EQ(t.inspector->getRebuildCount(), built);
    EXPECT_EQ(t.inspector->getRefreshCount(), refreshed + 1);

    // 70, 126 with the list and a visibility change all in one tick: one rebuild.
    t.inspector->receiveMessage(nullptr, AM_View_PresetInspector::kMsgListChanged, 0, nullptr);
    t.inspector->receiveMessage(nullptr, AM_View_PresetInspector::kMsgSelectionChanged, 0, &t.lib.list());
    // The visibility really changes before its message is sent, so the handler has a difference to
    // notice.
    t.inspector->setVisible(false, AM_ViewControl::kAllLayers, false);
    t.inspector->receiveMessage(nullptr, AM_View_PresetInspector::kMsgVisibility, 0, nullptr);
    EXPECT_EQ(t.inspector->getRebuildCount(), built) << "nothing is built inside a message";
    t.tick();
    t.tick();
    // Three triggers end in one rebuild because they only mark it as pending, and the next pass
    // clears the mark.
    EXPECT_EQ(t.inspector->getRebuildCount(), built + 1);
    // 126 for another list is not the inspector's.
    int other = 0;
    // The data pointer is compared with the inspector's own list, so the address of any unrelated
    // object can stand for another list.
    t.inspector->receiveMessage(nullptr, AM_View_PresetInspector::kMsgSelectionChanged, 0, &other);
    EXPECT_FALSE(t.inspector->isRebuildPending());

    // Without a context that can measure, the rebuild waits.
    t.inspector->setMeasuringContext(nullptr);
    t.inspector->receiveMessage(nullptr, AM_View_PresetInspector::kMsgListChanged, 0, nullptr);
    t.tick();
    // The tick must leave the request standing; if it were dropped, the rebuild would be lost once
    // a context is back.
    EXPECT_TRUE(t.inspector->isRebuildPending());
    t.inspector->setMeasuringContext(&t.measuring);
    t.tick();
    // Two more than at the start: one for the burst of messages and one for the request that
    // waited.
    EXPECT_EQ(t.inspector->getRebuildCount(), built + 2);
}

TEST(AM_View_PresetInspector, TheWheelScrollsTallContentAndTheOffsetStaysInRange) {
    InspectorRig t(true, {0, 0, 220, 120});
    t.lib.makeCurrent(t.lib.localDir / "Bass" / "Sub One.vkp");
    // Six lines of 16 add 96 to the rows and headers, which makes the content taller than the 120
    // of the view.
    t.setMeta("MetaD", "1\r\n2\r\n3\r\n4\r\n5\r\n6");
    t.start();
    AM_AGG_Context context(220, 120);
    t.inspector->paintTree(context, {0, 0, 220, 120}, true, false, false);
    t.inspector->paint(context);
    AM_ScrollBar& bar = t.inspector->getScrollBar();
    // A precondition for the rest: content that fits would leave nothing to scroll, and the offset
    // could not move.
    ASSERT_GT(bar.contentSize, 120.0f);
    // A wheel step moves one line height of 16, so -2 gives an offset of 32. The stack moves the
    // opposite way at the next paint, to y = -32.
    t.inspector->mouseWheel(0, 0, 0, -2.0f);
    EXPECT_FLOAT_EQ(bar.offset, 32.0f);
    t.inspector->paint(context);
    EXPECT_FLOAT_EQ(t.inspector->getStack()->getBounds().y, -32.0f);
    // At 16 a step this would ask for 1600 more, so the offset has to stop at its maximum.
    t.inspector->mouseWheel(0, 0, 0, -100.0f);
    EXPECT_FLOAT_EQ(bar.offset, bar.maxOffset());
    // The content shrinks: the offset follows.
    t.setMeta("MetaD", "");
    // The new port value schedules the refresh that the tick then runs; the painting after it
    // works with the shorter content.
    t.inspector->setPortValue(AM_View_PresetInspector::kDescription, "");
    t.tick();
    t.inspector->paintTree(context, {0, 0, 220, 120}, true, false, false);
    t.inspector->paint(context);
    // The inner difference turns negative once the content fits in the view. The lower bound of 0
    // then means that the offset must have gone back to the top.
    EXPECT_LE(bar.offset, std::max(0.0f, bar.contentSize - bar.visibleExtent()));
}

TEST(AM_View_PresetInspector, Screenshot) {
    // The palette gives the name row and the header bars clearly different fills, which the pixel
    // checks below depend on.
    InspectorRig t(true, {0, 0, 240, 330},
                   {{"defaultBackground", 0xF4F4F4FFu},
                    {"defaultHeader Background", 0x34495EFFu},
                    {"defaultHeader Text", 0xFFFFFFFFu},
                    {"defaultHeader Line", 0x1ABC9CFFu},
                    {"defaultTag Background", 0xD5F5E3FFu},
                    {"defaultTag Frame", 0x27AE60FFu},
                    {"defaultTag Text", 0x145A32FFu},
                    {"defaultName Background", 0xFFFFFFFFu},
                    {"defaultName Text", 0x111111FFu},
                    {"defaultPath Text", 0x777777FFu},
                    {"defaultAuthor Text", 0x333333FFu},
                    {"defaultScrollbar Handle", 0x888888FFu},
                    {"defaultAuthor Background", 0xFFFFFFFFu},
                    {"defaultPath Background", 0xFFFFFFFFu},
                    {"defaultScrollbar Background", 0xE0E0E0FFu}});
    t.lib.makeCurrent(t.lib.localDir / "Bass" / "Sub One.vkp");
    t.setMeta("MetaA", "Ann Example");
    t.setMeta("MetaB", "Factory");
    t.setMeta("MetaD", "A deep sub bass.\r\nMono, no glide.");
    t.setMeta("MetaH", "Mod wheel opens the filter.");
    t.setMeta("MetaCat", "Bass:Sub, Bass:Reese, Pad:Warm");
    t.setMeta("MetaF", "Arp, Sequence");
    t.setMeta("MetaCha", "Dark, Wide");
    t.start();
    AM_AGG_Context context(240, 330);
    t.inspector->paintTree(context, {0, 0, 240, 330}, true, false, false);
    // The picture is written for people to look at; the checks that follow decide the result.
    ktest::writePng("preset-inspector", context);
    // The name row's white and a header bar's colour where they were laid out.
    const AM_Rect name = t.inspector->getNameLabel()->getBounds();
    // The point lies three pixels inside the right edge and two below the top, where the fill
    // shows and not the text. The expected colour goes through argbOf because the palette keeps
    // alpha in its last byte.
    EXPECT_EQ(kbv::pixel(context, static_cast<int>(name.x + name.width) - 3, static_cast<int>(name.y) + 2),
              kbv::argbOf(0xFFFFFFFFu));
    const AM_Rect features = t.inspector->getFeaturesHeader()->getBounds();
    EXPECT_EQ(kbv::pixel(context, static_cast<int>(features.x + features.width) - 3,
                         static_cast<int>(features.y) + 2),
              kbv::argbOf(0x34495EFFu));
    const std::vector<AM_StateButton::Control*> tags =
        t.inspector->tagButtons(t.inspector->getFeaturesHeader());
    // Stops the test before the two buttons are indexed.
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_GT(tags[1]->getBounds().x, tags[0]->getBounds().x) << "tags flow along the line";
}

} // namespace
