// A picture for a person to look at: a layer selector over two panes, an effects grid of 4 x 6
// cells with its signal curves, and the MIDI-learn overlay over them with a hole over the
// pass-through selector and the marks of the learnable sliders.
#include "OverlayRig.h"
#include "controls/AM_View_Grid.h"
#include "controls/LabelRig.h"
#include "graphics/PngWriter.h"
#include "gui/AM_View_LayerSelector.h"
#include "gui/AM_View_MidiLearnPane.h"

#include <gtest/gtest.h>

namespace layergridmidilearnshot {

// Builds two panes, a selector, a grid and an overlay from a script, fills the grid through its
// port, shows the overlay and draws one frame, which is written as a PNG and probed at two pixels.
// In the script a control comes before the lines that refer to it: the panes stand above the
// selector that names them as its clients, and the sliders above their parameters. The overlay
// comes last and its 400 by 300 bounds cover the other controls.
constexpr const char* kGui = "COLOUR name='Back' rgba='202830ff'\n"
                             "COLOUR name='PaneA' rgba='304060ff'\n"
                             "COLOUR name='PaneB' rgba='603040ff'\n"
                             "COLOUR name='Light' rgba='e0e0e0ff'\n"
                             "COLOUR name='Hilite' rgba='d08020ff'\n"
                             "COLOUR name='CellBack' rgba='406080ff'\n"
                             "COLOUR name='CellOff' rgba='303840ff'\n"
                             "COLOUR name='Dim' rgba='000000a0'\n"
                             "PROPERTY control='root' name='colours' id='0' value='Back'\n"
                             "CONTROL type='Pane' name='Pages' bounds='10 40 180 120' parent='root'\n"
                             "PROPERTY control='Pages' name='colours' id='0' value='PaneA'\n"
                             "PROPERTY control='Pages' name='layer' id='0' value='Osc'\n"
                             "PROPERTY control='Pages' name='layer' id='1' value='Filter'\n"
                             "PROPERTY control='Pages' name='layer' id='2' value='Env'\n"
                             "CONTROL type='Pane' name='Side' bounds='10 170 180 120' parent='root'\n"
                             "PROPERTY control='Side' name='colours' id='0' value='PaneB'\n"
                             "PROPERTY control='Side' name='layer' id='0' value='a'\n"
                             "PROPERTY control='Side' name='layer' id='1' value='b'\n"
                             "PROPERTY control='Side' name='layer' id='2' value='c'\n"
                             "CONTROL type='Slider' name='S1' bounds='30 20 24 90' parent='Pages'\n"
                             "PARAMETER control='S1' port='Slider Value' module='PCore' parameter='A'\n"
                             "CONTROL type='Slider' name='S2' bounds='80 20 24 90' parent='Pages'\n"
                             "PARAMETER control='S2' port='Slider Value' module='PCore' parameter='B'\n"
                             "CONTROL type='LayerSelector' name='Tabs' bounds='10 12 182 22' parent='root'\n"
                             "PROPERTY control='Tabs' name='colours' id='1' value='Light'\n"
                             "PROPERTY control='Tabs' name='colours' id='2' value='Light'\n"
                             "PROPERTY control='Tabs' name='colours' id='3' value='Hilite'\n"
                             "PROPERTY control='Tabs' name='clientpane' id='0' value='Pages'\n"
                             "PROPERTY control='Tabs' name='clientpane' id='1' value='Side'\n"
                             "PROPERTY control='Tabs' name='throughMidiLearn' id='0' value='yes'\n"
                             "CONTROL type='Grid' name='Fx' bounds='210 12 180 278' parent='root'\n"
                             "PROPERTY control='Fx' name='colours' id='1' value='Light'\n"
                             "PROPERTY control='Fx' name='colours' id='3' value='Light'\n"
                             "PROPERTY control='Fx' name='colours' id='4' value='Light'\n"
                             "PROPERTY control='Fx' name='colours' id='5' value='CellBack'\n"
                             "PROPERTY control='Fx' name='colours' id='6' value='Light'\n"
                             "PROPERTY control='Fx' name='colours' id='10' value='Light'\n"
                             "PROPERTY control='Fx' name='colours' id='11' value='CellOff'\n"
                             "PARAMETER control='Fx' port='Grid Structure' module='PCore' parameter='Grid'\n"
                             "CONTROL type='MidiLearnPane' name='Learn' bounds='0 0 400 300' parent='root'\n"
                             "PROPERTY control='Learn' name='colours' id='0' value='Dim'\n";

TEST(AM_LayerGridMidiLearnScreenshot, SelectorGridAndOverlay) {
    // Being declared first, the font is also destroyed last, after the editor that draws with it.
    klabel::FallbackFont font; // before the editor, so that its texts have a face
    koverlay::OverlayEditor e;
    e.script(kGui);
    // Looked up by the name the script gave it; the assertion stops the test before a null grid is
    // used below.
    auto* grid = e.find<AM_View_Grid>("Fx");
    ASSERT_NE(grid, nullptr);
    constexpr std::uint32_t A = AM_View_Grid::kActive;
    // The size is given as 4 by 6, while the cell calls below reach 5 in their first index and 3
    // in their second, so cell() takes the two axes in the opposite order from the constructor.
    // The builder stays in scope until after the draw, which keeps the address of its structure
    // valid for the grid.
    koverlay::GridBuilder b(4, 6);
    // The flags vary from cell to cell so that one picture shows several looks. "EQ" is the one
    // cell without kActive.
    b.cell(0, 0, "Drive", A | 0x100u)
        .cell(0, 1, "Chorus", A | 0x200u)
        .cell(1, 0, "Delay1", A | 0x100u | AM_View_Grid::kHideTrailingOne)
        .cell(2, 2, "Phaser", A | 0x100u)
        .cell(3, 1, "Comp", A | 0x200u | AM_View_Grid::kHasSideChain | 0x4000u)
        .cell(4, 3, "Reverb", A | 0x400u)
        .cell(5, 2, "EQ", 0x400u);
    // Port 0 receives the address of the whole grid structure, not a single number, so the test
    // can set it without a running module.
    grid->setPortValue(0, &b.g);
    // Layer 0 is the one the script calls 'Osc'.
    e.find("Pages")->selectLayer(0);
    auto* learn = e.find<AM_View_MidiLearnPane>("Learn");
    ASSERT_NE(learn, nullptr);
    // The overlay is made visible and gathers the controls before the draw, so that the one frame
    // already holds its marks.
    learn->setVisible(true, AM_ViewControl::kAllLayers, false);
    learn->collectControls();
    e.manager->draw(nullptr);
    // The file's existence is all that is checked of the picture as a whole; its look is left to
    // the person who opens it.
    const auto file = ktest::writePng("layer-grid-midilearn", e.context());
    EXPECT_TRUE(std::filesystem::exists(file));
    // The hole over the selector lets it show brighter than the dimmed panes beside it.
    EXPECT_NE(e.pixel(100, 3), e.pixel(100, 23));
}

} // namespace layergridmidilearnshot
