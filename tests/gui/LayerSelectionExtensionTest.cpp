// The pane table of controls whose value picks a layer: placing, replacing and removing panes,
// the highest layer every pane has, lowering the layer to it, and the log for a pane without it.
#include "gui/LayerSelectionExtension.h"

#include "ViewControlRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace layerselectiontest {

// Drives a LayerSelectionExtension with container panes of 4, 3 and 2 layers and checks where
// panes are placed, which highest layer is reported and when the panes are switched. Each pane
// counts its selectLayer calls in switches, so a test can tell a pane that was passed over from
// one set to the layer it already had. In the fixture the table is declared last, so it is
// destroyed before the panes whose addresses it was given.
class Pane : public kvc::TestControl {
public:
    Pane(AM_IViewMan* manager, int layers) : kvc::TestControl(manager, {0, 0, 20, 20}, true) {
        setLayerCountValue(layers);
    }
    void selectLayer(int layer) override {
        setCurrentLayerIndex(layer);
        ++switches;
    }
    int switches = 0;
};

struct LayerSelection : testing::Test {
    kvc::ControlViewMan manager;
    Pane four{&manager, 4}, three{&manager, 3}, two{&manager, 2};
    LayerSelectionExtension table;
};

TEST_F(LayerSelection, PanesTakeTheFirstFreePlaceAndASecondAttachRemovesThem) {
    EXPECT_EQ(table.getHighestLayer(), 0) << "no panes";
    EXPECT_TRUE(table.setClientPane(&four, -1));
    EXPECT_TRUE(table.setClientPane(&three, -1));
    EXPECT_EQ(table.getPane(1), &three);
    // The highest common layer is the smallest layer count minus one: min(4, 3) - 1 = 2.
    EXPECT_EQ(table.getHighestLayer(), 2);
    // Place -1 with a pane already in the table takes it out, which leaves a gap at place 0 that
    // the next new pane fills.
    EXPECT_TRUE(table.setClientPane(&four, -1));
    EXPECT_EQ(table.getPane(0), nullptr);
    EXPECT_EQ(table.getHighestLayer(), 2);
    EXPECT_TRUE(table.setClientPane(&two, -1));
    EXPECT_EQ(table.getPane(0), &two) << "the first free place";
    EXPECT_TRUE(table.setClientPane(nullptr, -1));
    EXPECT_TRUE(table.isEmpty());
    std::vector<std::unique_ptr<Pane>> more;
    for (int i = 0; i < LayerSelectionExtension::kMaxPanes; ++i) {
        more.push_back(std::make_unique<Pane>(&manager, 5));
        EXPECT_TRUE(table.setClientPane(more.back().get(), -1));
    }
    EXPECT_FALSE(table.setClientPane(&four, -1)) << "all eight taken";
}

TEST_F(LayerSelection, APlaceGivenWhileTheReferenceExistsIsSetDirectlyWithoutRecounting) {
    table.setClientPane(&four, -1);
    EXPECT_FALSE(table.setClientPane(&two, 5));
    EXPECT_EQ(table.getPane(5), &two);
    // Still 4 - 1 = 3 although two has only two layers; update() recounts and gives 2 - 1 = 1.
    EXPECT_EQ(table.getHighestLayer(), 3) << "not recounted";
    table.update();
    EXPECT_EQ(table.getHighestLayer(), 1);
}

TEST_F(LayerSelection, ALayerAboveTheHighestIsLoweredAndAPaneWithoutItIsLogged) {
    ktest::LogCapture log;
    table.setClientPane(&four, -1);
    table.setLayer(3);
    table.applyLayer();
    EXPECT_EQ(four.getCurrentLayer(), 3);
    table.setClientPane(&two, 1);
    table.applyLayer();
    EXPECT_TRUE(log.contains("LayerSelectionExtension layer > numLayers,... check your code!"));
    // Layer 3 is still asked for and two has only layers 0 and 1, so it is logged and not
    // switched.
    EXPECT_EQ(two.switches, 0);
    table.update();
    EXPECT_EQ(table.getLayer(), 1);
    EXPECT_EQ(four.getCurrentLayer(), 1);
    EXPECT_EQ(two.getCurrentLayer(), 1);
    EXPECT_TRUE(table.forget(&two));
    EXPECT_FALSE(table.contains(&two));
    EXPECT_FALSE(table.forget(&two));
}

} // namespace layerselectiontest
