// A small skin script read into the window-level manager and drawn offscreen: nested panes with
// colours, a gradient, a rounded pane and a cursor, saved as a picture for a person to look at.
#include "ScriptRig.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/PngWriter.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_Cursor.h"
#include "gui/AM_RootView.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_View_Interface.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace viewmanskintest {

constexpr const char* kSkin = R"(// A small skin of nested panes.
COLOUR name='SkinBack' rgba='1c2430ff'
COLOUR name='SkinGrad' rgba='2050c0ff'
COL_ELEMENT name='SkinGradEnd' parent='SkinGrad' rgba='b0e0ffff' location='1'
COLOUR name='SkinBorder' rgba='ffc040ff'
COLOUR name='SkinShade' rgba='ff304080'
GRAPHIC type='rounded rect' name='GrabShape'
CURSOR name='Grab' graphic='GrabShape' hotspot='4, 4' size='16, 16'

/* the main pane fills the root */
CONTROL type='Pane' name='main' bounds='0 0 320 200' parent='root'
PROPERTY control='main' name='colours' id='0' value='SkinBack'
CONTROL type='Pane' name='left' bounds='10 10 140 180' parent='main'
PROPERTY control='left' name='colours' id='0' value='SkinGrad'
PROPERTY control='left' name='colours' id='1' value='SkinBorder'
CONTROL type='Pane' name='inset' bounds='20 120 60 40' parent='left'
PROPERTY control='inset' name='colours' id='0' value='SkinShade'
CONTROL type='RoundedPane' name='right' bounds='170 10 140 180' parent='main'
PROPERTY control='right' name='colours' id='0' value='SkinBorder'
PROPERTY control='right' name='Radius' value='16'
CONTROL type='Pane' name='deep' bounds='20 20 100 60' parent='right'
PROPERTY control='deep' name='colours' id='0' value='SkinBack'
)";

TEST(AM_ViewManSkin, ASkinScriptDrawsItsNestedPanes) {
    ktest::TempDir dir;
    ktest::writeFile(dir / "Skin.txt", kSkin);
    AM_View_Interface vi;
    auto manager = std::make_unique<AM_AGG_ViewMan>(&vi, nullptr, nullptr);
    AM_ViewPluginDescription description;
    description.instanceKey = "script-skin-test";
    manager->setPluginDescription(description);
    manager->initialize(AM_Rect{0, 0, 320, 200});
    const AM_Rect all{0, 0, 320, 200};
    AM_ViewControl* pane = manager->createControl("Pane", &all);
    pane->setName("editRootControl");
    manager->registerControl(pane, nullptr);
    pane->setScriptPersistent(false);
    pane->setVisible(true, AM_ViewControl::kAllLayers, false);
    manager->setEditRootPane(pane);
    manager->createRootControl();
    manager->loadSetup(kscript::utf8Text(dir / "Skin.txt").c_str(), 0, nullptr);
    ASSERT_TRUE(manager->getFallbackMessage().empty());
    AM_Cursor* grab = manager->getCursor("Grab");
    ASSERT_NE(grab, nullptr);
    EXPECT_FLOAT_EQ(grab->getWidth(), 16.0f);

    manager->draw(nullptr);
    AM_AGG_Context& context = manager->getWindowContext();
    EXPECT_FALSE(ktest::writePng("script-skin", context).empty());
    auto pixel = [&](int x, int y) {
        return context.getPixels()[static_cast<std::size_t>(y) * context.getRowLength() + x] & 0xFFFFFFu;
    };
    // Background between the panes, the gradient running from its first colour to its stop, the
    // shaded inset over the gradient and the nested pane inside the rounded one.
    EXPECT_EQ(pixel(160, 100), 0x1c2430u);
    EXPECT_NE(pixel(80, 20), pixel(80, 180));
    EXPECT_NE(pixel(50, 150), pixel(50, 110));
    EXPECT_EQ(pixel(240, 60), 0x1c2430u);
    EXPECT_EQ(pixel(180, 150), 0xffc040u);
    manager->beforeDelete();
}

} // namespace viewmanskintest
