// The slider driven by the window-level manager: a press, drags and a release as one undo step,
// and wheel steps as one "Change Parameter" step that ends when the pointer moves on.
#include "controls/AM_View_Slider.h"

#include "gui/PaneRig.h"
#include "guibase/AM_UndoObject.h"

#include <gtest/gtest.h>

#include <cstring>

namespace slidermanagertest {

// Keeps what the controls send, so undo records see the change.
class StoringInterface : public kpane::PaneInterface {
public:
    // The id has to agree with getParameterInfo() and with the values[3] that the tests read, or
    // the changes would land elsewhere.
    StoringInterface() { amount.ParamID = 3; }
    // The value comes as an untyped pointer to a float. It is stored after the base has handled
    // the call, so undo and the tests see the new number.
    void view_setParameter(std::int32_t id, const void* value) override {
        kpane::PaneInterface::view_setParameter(id, value);
        std::memcpy(&values[id], value, sizeof(float));
    }
    ParameterInfo* getParameterInfo(std::int32_t id, bool) override { return id == 3 ? &amount : nullptr; }
    ParameterInfo amount{"Amt", "Amount", AM_ParamKind::kFloat, 0, 10, 2, ""};
};

struct SliderInManager : testing::Test {
    SliderInManager() {
        vi.values[3] = 2;
        manager = std::make_unique<kvm::CountingViewMan>(&vi);
        // The description and the size are given before controls are made, and the slider joins a
        // pane the manager already knows.
        AM_ViewPluginDescription d;
        d.instanceKey = "slider-manager-tests";
        manager->setPluginDescription(d);
        manager->initialize(AM_Rect{0.0f, 0.0f, 200.0f, 150.0f});
        top = new AM_View_Pane(manager.get(), {0.0f, 0.0f, 200.0f, 150.0f});
        manager->registerControl(top, nullptr);
        slider = new AM_View_Slider(manager.get(), {20, 20, 24, 103});
        top->addChild(slider, AM_ViewControl::kAllLayers, false);
        slider->connectParameterPort(0, &vi.amount);
        top->setVisible(true, AM_ViewControl::kAllLayers, false);
        top->setScriptPersistent(false);
        manager->draw(nullptr);
    }
    // The manager is told and destroyed by hand, while vi, which it points to, is still there.
    ~SliderInManager() override {
        manager->beforeDelete();
        manager.reset();
    }
    // Collects the names along the sibling chain of the history; an empty history gives an empty
    // list.
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (AM_Tree* t = manager->getUndoHistory(); t; t = t->getNextSibling())
            out.push_back(t->getName());
        return out;
    }
    // The handlers take the point by reference, so a named local is needed.
    void at(float x, float y, void (AM_ViewMan::*step)(AM_Point&)) {
        AM_Point p{x, y};
        (manager.get()->*step)(p);
    }

    StoringInterface vi;
    std::unique_ptr<kvm::CountingViewMan> manager;
    AM_View_Pane* top = nullptr;
    AM_View_Slider* slider = nullptr;
};

TEST_F(SliderInManager, APressDragAndReleaseIsOneUndoStep) {
    AM_Point down{30, 60};
    // The qualified name calls the base manager's own handler, whatever the counting class
    // overrides.
    EXPECT_TRUE(manager->AM_ViewMan::handleMouseDown(down, 0));
    at(30, 50, &AM_ViewMan::handleMouseDrag);
    at(30, 40, &AM_ViewMan::handleMouseDrag);
    at(30, 40, &AM_ViewMan::handleMouseUp);
    // From 60 to 40 are 20 pixels, which adds 1 to the start value of 2.
    EXPECT_FLOAT_EQ(vi.values[3], 3) << "20 px relatively at 1/20";
    EXPECT_EQ(titles().size(), 1u);
}

TEST_F(SliderInManager, WheelStepsAreOneChangeParameterStepUntilThePointerMoves) {
    for (int i = 0; i < 3; ++i) {
        AM_Point p{30, 60};
        manager->handleMouseWheel(p, 0, 1);
    }
    EXPECT_FLOAT_EQ(vi.values[3], 5);
    // The point lies outside the slider, which spans 20 to 44 by 20 to 123. Leaving it closes the
    // wheel step, so the history is read after this move.
    at(80, 140, &AM_ViewMan::handleMouseMove);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Change Parameter"}));
}

} // namespace slidermanagertest
