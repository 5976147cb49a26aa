// The designer tools are created by their script type names, at their default sizes.
#include "controls/DesignerRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Creates each tool through the view manager from its type string alone, then checks the reported
// type, the start of the generated name and the default size before placing it in the top pane.
TEST(DesignerToolTypes, EachToolIsCreatedByItsTypeNameAtItsDefaultSize) {
    struct Case {
        const char* type;
        const char* namePrefix;
        float width, height;
    };
    const Case cases[] = {{"ShapeEditView", "ShapeView ", 300, 100},
                          {"GraphicControl", "GraphicControl ", 128, 128},
                          {"NodeView", "NodeView ", 240, 240},
                          {"CompositeView", "CompositeView ", 128, 128},
                          {"Hotspot", "Hotspot ", 24, 24}};
    kdesign::Editor e;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        AM_ViewControl* made = e.manager->createControl(c.type, nullptr);
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->getTypeName(), c.type);
        // Searching backwards from position 0 can match at the start alone, so 0 means that the
        // name begins with the prefix.
        EXPECT_EQ(std::string(made->getName()).rfind(c.namePrefix, 0), 0u) << made->getName();
        EXPECT_EQ(made->getBounds().width, c.width);
        EXPECT_EQ(made->getBounds().height, c.height);
        e.top->addChild(made, AM_ViewControl::kAllLayers, false);
    }
}
