// Pictures for a person to look at: the whole browser painted offscreen, once in the folder mode
// (tree, list, inspector) and once in the search mode (tag filter, the search's results).
#include "browserviews/AM_View_PresetBrowser.h"

#include "PresetBrowserRig.h"
#include "graphics/PngWriter.h"

#include <gtest/gtest.h>

namespace {

// Alternates timer ticks and paints, so that work one of them leaves for the other is done before
// a test reads pixels. The four rounds are a fixed number; nothing checks that the view has come
// to rest.
void presetBrowserSettle(kpb::PresetBrowserRig& t) {
    for (int i = 0; i < 4; ++i) {
        t.manager->onTimer();
        t.paint();
    }
}

// Both pictures come from one rig, so the search mode is entered from the state the folder mode
// left, and the same two spots can be compared before and after.
TEST(AM_View_PresetBrowserScreenshot, FolderModeAndSearchMode) {
    kpb::PresetBrowserRig t;
    t.list().setDisplayRootFolder(t.lib.folder("\\Local"));
    t.lib.select("\\Local\\Pads");
    t.list().setCurrentPreset("Warm Pad", ".vkp", t.lib.presetId("Warm Pad"));
    t.browser->receiveMessage(nullptr, AM_View_PresetBrowser::kMsgListChanged, 0,
                              const_cast<char*>("Presets"));
    presetBrowserSettle(t);
    AM_AGG_Context& folders = t.paint();
    EXPECT_FALSE(ktest::writePng("preset-browser-folders", folders).empty());
    // The browser's own background in the margin, the indicator's "ready" colour, the tree's.
    EXPECT_EQ(kbv::pixel(folders, 2, 150), kbv::argbOf(0xe8e8ecffu));
    // The spot lies 3 units in from the right end, so it has the ready colour only if the progress
    // fill reaches that far.
    const AM_Rect light = t.indicator()->getBounds();
    EXPECT_EQ(kbv::pixel(folders, static_cast<int>(light.x + light.width - 3), static_cast<int>(light.y + 3)),
              kbv::argbOf(0x80c080ffu))
        << "the ready progress, full";
    auto* treeView = t.find<AM_ViewControl>("_PresetManagerView");
    ASSERT_TRUE(treeView->isVisible(false));
    // A copy, because the same place is sampled again after the tree has been hidden.
    const AM_Rect tree = treeView->getBounds();
    // The colour is kept as a number, since the picture is held by reference and later paints may
    // draw over it.
    const std::uint32_t treeBack =
        kbv::pixel(folders, static_cast<int>(tree.x + 4), static_cast<int>(tree.y + tree.height - 4));

    t.browser->receiveMessage(nullptr, AM_View_PresetBrowser::kMsgSearchMode, 0,
                              const_cast<char*>("Presets"));
    t.browser->tagFilterChanged({kbv::TagIds::kWarm, kbv::TagIds::kGlass}, {});
    t.filter()->includedTags = {kbv::TagIds::kWarm, kbv::TagIds::kGlass};
    t.filter()->applySelection();
    // No scan is started here; the message alone turns the indicator to its scanning colour.
    t.browser->receiveMessage(nullptr, AM_View_PresetBrowser::kMsgScanning, 1, const_cast<char*>("Presets"));
    presetBrowserSettle(t);
    AM_AGG_Context& search = t.paint();
    EXPECT_FALSE(ktest::writePng("preset-browser-search", search).empty());
    EXPECT_FALSE(treeView->isVisible(false));
    EXPECT_NE(kbv::pixel(search, static_cast<int>(tree.x + 4), static_cast<int>(tree.y + tree.height - 4)),
              treeBack)
        << "the tag filter in the tree's place";
    EXPECT_EQ(kbv::pixel(search, static_cast<int>(light.x + light.width - 3), static_cast<int>(light.y + 3)),
              kbv::argbOf(0xe0a040ffu))
        << "the scanning colour";
}

} // namespace
