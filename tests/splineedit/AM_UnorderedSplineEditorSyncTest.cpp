// The curve editor's periodic check: changed guides go to their ports on every eleventh tick and
// get new icons; a theme's "Curve_Shape3.svg" replaces the third shape once, and later changes of
// that graphic are not read.
#include "AM_UnorderedSplineEditorRig.h"
#include "graphics/AM_View_SVG.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace TC = ToolCode;

namespace {

// A hump through (0, 0), (0.5, 1), (1, 0) in a 100 by 100 drawing, y down.
const char* const kShapeThreeSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 100 100'>"
    "<path id='Curve' d='M 0 100 C 20 100 30 0 50 0 C 70 0 80 100 100 100'/></svg>";

// A view manager whose theme holds one shape file and counts the look-ups of shape files.
class UnoShapeFileViewMan : public kvc::ControlViewMan {
public:
    UnoShapeFileViewMan() : shapeThree(std::make_unique<AM_View_SVG>(kShapeThreeSvg, this)) {}
    ~UnoShapeFileViewMan() override {
        delete root; // the controls before the graphic they may point at
        root = nullptr;
    }
    AM_Graphic* getGraphic(const char* graphicName) override {
        if (graphicName && std::strncmp(graphicName, "Curve_Shape", 11) == 0) {
            lookups.push_back(graphicName);
            if (std::strcmp(graphicName, "Curve_Shape3.svg") == 0) return shapeThree.get();
            return nullptr;
        }
        return kvc::ControlViewMan::getGraphic(graphicName);
    }
    std::unique_ptr<AM_View_SVG> shapeThree;
    std::vector<std::string> lookups;
};

struct UnoShapeFileRig {
    UnoShapeFileRig() {
        editor = module.add(new kunoed::MenuKeepingEditor(&module.viewMan, {0, 0, 420, 220}));
    }
    void paintOnce() {
        AM_AGG_Context context(420, 220);
        editor->paint(context);
    }
    kcurvemod::CurveModuleRigT<UnoShapeFileViewMan> module;
    kunoed::MenuKeepingEditor* editor = nullptr;
};

} // namespace

TEST(AM_UnorderedSplineEditorSync, ChangedGuidesAreSentOnEveryEleventhTickWithNewIcons) {
    ktest::LogCapture log;
    kunoed::EditorRig r;
    r.setUp({0.0f, 1.0f}, 0); // two ticks: the first one checked
    ASSERT_EQ(r.boundName(5), "Guide1");
    const int before = r.module.sends("Gde", "Guide2");

    r.editor->getGuide(1).copyFrom(kcurvemod::makeCurve({{0, 0.3f}, {1, 0.7f}}, "NewGuide"));
    r.ticks(9); // ticks 3..11 of the countdown
    EXPECT_EQ(r.module.sends("Gde", "Guide2"), before);
    r.ticks(1); // the twelfth tick: the next check
    EXPECT_EQ(r.module.sends("Gde", "Guide2"), before + 1);
    EXPECT_STREQ(r.module.readGuide(2).name, "NewGuide");
    EXPECT_NE(r.editor->findItem(TC::Guide2)->icon, nullptr);
    EXPECT_TRUE(log.contains("making Icon for Guide2"));
    // Unchanged since: nothing more goes out.
    r.ticks(22);
    EXPECT_EQ(r.module.sends("Gde", "Guide2"), before + 1);
}

TEST(AM_UnorderedSplineEditorSync, AShapeFileReplacesItsShapeOnceAndIsNotReadAgain) {
    ktest::LogCapture log;
    UnoShapeFileRig r;
    auto& e = *r.editor;
    e.timer(); // no shape list before the shapes mode was painted once
    EXPECT_TRUE(r.module.viewMan.lookups.empty());
    EXPECT_TRUE(e.shapeFilesPending());

    e.itemClicked(TC::Shapes, 1);
    r.paintOnce(); // fills the built-in shapes
    const std::vector<UnoSpline::Array> builtIn = UNO_Shapes_EditController::builtInShapes();
    ASSERT_EQ(e.getShapesController().shapes.size(), 12u);
    for (int i = 0; i < 11; ++i)
        e.timer();
    EXPECT_TRUE(log.contains("internal Shape 3 overwritten by Curve_Shape3.svg"));
    EXPECT_FALSE(e.shapeFilesPending());
    EXPECT_EQ(r.module.viewMan.lookups.size(), 12u); // one look-up per shape, once
    const UnoSpline::Array& third = e.getShapesController().shapes[2];
    ASSERT_EQ(third.numPoints, 3);
    EXPECT_NEAR(third.points[1].XY.x, 0.5f, 1e-4f);
    EXPECT_NEAR(third.points[1].XY.y, 1.0f, 1e-4f);
    EXPECT_FALSE(e.getShapesController().shapes[3].differsFrom(builtIn[3]));
    EXPECT_TRUE(log.contains("Before Fit"));
    EXPECT_TRUE(log.contains("After Fit"));
    for (int c = TC::Shape01; c <= TC::Shape12; ++c)
        EXPECT_NE(e.findItem(c)->icon, nullptr) << c;

    // A later edit of the file is not picked up.
    r.module.viewMan.shapeThree->parseText("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 100 100'>"
                                           "<path id='Curve' d='M 0 0 C 30 0 70 100 100 100'/></svg>");
    for (int i = 0; i < 23; ++i)
        e.timer();
    EXPECT_EQ(log.count("internal Shape 3 overwritten"), 1);
    EXPECT_EQ(r.module.viewMan.lookups.size(), 12u);
    EXPECT_NEAR(e.getShapesController().shapes[2].points[1].XY.y, 1.0f, 1e-4f);
}

TEST(AM_UnorderedSplineEditorSync, AModeChangeReselectsTheControllersToolAtTheNextCheck) {
    kunoed::EditorRig r;
    r.setUp({0.0f, 1.0f}, 0);
    r.paintOnce();
    auto& e = *r.editor;
    e.itemClicked(TC::Shapes, 1);
    r.paintOnce();
    const int code = e.getShapesController().currentCode();
    EXPECT_EQ(code, TC::Shape01);
    e.itemClicked(TC::Shape05, 1);
    e.itemClicked(TC::Edit, 1);
    e.itemClicked(TC::Shapes, 1); // pending: the shapes controller's own code
    r.ticks(11);
    EXPECT_EQ(e.getShapesController().currentCode(), TC::Shape05);
}
