// The preset browser container built by a layout script over the tagged library: its children by
// name and type, the three action buttons, the pane layout, the database indicator, the view menu,
// the display path and the restore snapshot.
#include "browserviews/AM_View_PresetBrowser.h"

#include "PresetBrowserRig.h"
#include "browser/PresetBrowserPrefs.h"
#include "browserviews/AM_View_PresetManager.h"
#include "browserviews/AM_View_PresetSelector.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using B = AM_View_PresetBrowser;

TEST(AM_View_PresetBrowser, EveryChildIsFoundByNameAndTypeAndTheButtonsGetTheirActions) {
    kpb::PresetBrowserRig t;
    ASSERT_NE(t.browser, nullptr);
    for (int i = 0; i < B::kChildCount; ++i) {
        SCOPED_TRACE(B::childName(i));
        ASSERT_NE(t.browser->child(i), nullptr);
        if (i != B::kTagFilterView) {
            EXPECT_STREQ(t.browser->child(i)->getName(), B::childName(i));
        }
    }
    EXPECT_EQ(t.browser->child(B::kTagFilterView), t.filter()) << "the tag filter is found by its name's prefix";
    const struct {
        int child;
        std::uint32_t action;
        const char* text;
    } actions[] = {{B::kDirectoryButton, 0x70625344u, "DIRECTORY"},
                   {B::kSearchButton, 0x70625353u, "SEARCH"},
                   {B::kRestoreButton, 0x72657350u, "RESTORE"}};
    for (const auto& a : actions) {
        auto* button = t.browser->childAs<AM_View_Button>(a.child);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getCommand(), a.action);
        EXPECT_STREQ(button->getOnText(), a.text);
        EXPECT_FALSE(button->isPushOnly());
    }
    auto* tree = t.browser->childAs<AM_View_PresetManager>(B::kManagerView);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->getListName(), "Presets");
    EXPECT_EQ(tree->getList(), &t.list());
    EXPECT_EQ(tree->getResizeTypeV(), 1);
    EXPECT_TRUE(t.field()->isEnabled()) << "the database is ready";
    EXPECT_EQ(t.indicator()->getStateCount(), 2u);
    EXPECT_STREQ(t.indicator()->getText(), "ready") << "binding broadcasts the current scan state";
}

} // namespace
