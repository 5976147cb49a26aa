// The hotspot's image-map page: the lines of one click in order, with every hotspot of the pane at
// its position relative to the pane, and the fixed lines alone for a hotspot without a parent.
#include "controls/DesignerRig.h"

#include "controls/AM_View_Hotspot.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using kdesign::Editor;

namespace {

// The log's lines from the page's first line on.
std::vector<std::string> pageLines(const ktest::LogCapture& log) {
    // Lines logged before the page's opening line are skipped, and from then on every line that is
    // not empty is kept, in order. Without an opening line the result is empty.
    std::vector<std::string> lines;
    std::istringstream all(log.joined());
    bool started = false;
    for (std::string line; std::getline(all, line);) {
        // Once set, started stays set, so the opening line itself is kept and so is everything
        // after it.
        started = started || line == "<HTML><HEAD></HEAD><BODY>";
        if (started && !line.empty()) lines.push_back(line);
    }
    return lines;
}

} // namespace

// One press on the first hotspot must describe both hotspots of the pane, in the order they were
// added. Size and background name of the page come from the pane and its graphic.
TEST(Hotspot, OneClickWritesThePageWithEveryHotspotOfThePane) {
    Editor e;
    auto* background = e.solid("EditorShot", 0xffffffffu, 300, 200);
    AM_View_Pane* pane = new AM_View_Pane(e.manager.get(), {50, 40, 300, 200});
    e.top->addChild(pane, AM_ViewControl::kAllLayers, false);
    pane->setGraphic(background, 0);
    auto* one = e.add<AM_View_Hotspot>({60, 50, 24, 24}, pane);
    one->setName("osc");
    // The fraction shows how positions are written: 150.6 less the pane's 50 is 100.6, which
    // becomes 100px. The top is 100 - 40 = 60px.
    auto* two = e.add<AM_View_Hotspot>({150.6f, 100, 30, 20}, pane);
    two->setName("filter");
    e.show();
    // Capturing begins after the editor is shown, so the log holds what the press causes.
    ktest::LogCapture log;
    // 70,60 lies in the first hotspot, which spans 60 to 84 across and 50 to 74 down.
    EXPECT_TRUE(e.press(70, 60));
    // The a.HotSpot rule has a fixed 24 by 24, while each #hotspot rule carries the size of its
    // own control. The first lands at 60 - 50 = 10 and 50 - 40 = 10.
    const std::vector<std::string> expected = {
        "<HTML><HEAD></HEAD><BODY>",
        "<style type=\"text/css\">",
        "DIV.image_map {display:block; width:300px; height:200px; background:url(images/EditorShot.jpg); "
        "position:relative; margin:2px auto 2px auto;}",
        "a.HotSpot { display:block;width: 24px; height: 24px; background:url(images/HotSpot.png); "
        "padding-top:2px; "
        "overflow:visible; }",
        "#hotspot_osc { display:block; left: 10px; top: 10px; width: 24px; height: 24px; padding-top:2px; "
        "overflow:hidden; position:absolute;}",
        "#hotspot_filter { display:block; left: 100px; top: 60px; width: 30px; height: 20px; "
        "padding-top:2px; "
        "overflow:hidden; position:absolute;}",
        "</style>",
        "<DIV class=\"image_map\">",
        "\t<DIV id=\"hotspot_osc\"><a class=\"HotSpot\" "
        "rel=\"{content:'tipContainer_osc',position:-1}\"></a></DIV>",
        "\t<DIV id=\"hotspot_filter\"><a class=\"HotSpot\" "
        "rel=\"{content:'tipContainer_filter',position:-1}\"></a></DIV>",
        "</DIV>",
        "\t<DIV id=\"tipContainer_osc\" class=\"tipContainer\">",
        "\t\t<H3>osc</H3>",
        "\t\tsome text about osc",
        "\t</DIV>",
        "\t<DIV id=\"tipContainer_filter\" class=\"tipContainer\">",
        "\t\t<H3>filter</H3>",
        "\t\tsome text about filter",
        "\t</DIV>",
    };
    EXPECT_EQ(pageLines(log), expected);
    // The page ends with the last tip text; the body tag is left open.
    EXPECT_FALSE(log.contains("</BODY>"));
}

// With no pane to ask, the hotspot uses its own size and name for the image map. It does not list
// itself, so there is no #hotspot rule, no link and no tip text, and its position 5,6 appears
// nowhere.
TEST(Hotspot, WithoutAParentOnlyTheFixedLinesAreWritten) {
    Editor e;
    AM_View_Hotspot alone(e.manager.get(), {5, 6, 40, 30});
    alone.setName("alone");
    ktest::LogCapture log;
    // Called directly, because a hotspot outside any view cannot be reached by a press.
    alone.writePage();
    const std::vector<std::string> expected = {
        "<HTML><HEAD></HEAD><BODY>",
        "<style type=\"text/css\">",
        "DIV.image_map {display:block; width:40px; height:30px; background:url(images/alone.jpg); "
        "position:relative; margin:2px auto 2px auto;}",
        "a.HotSpot { display:block;width: 24px; height: 24px; background:url(images/HotSpot.png); "
        "padding-top:2px; "
        "overflow:visible; }",
        "</style>",
        "<DIV class=\"image_map\">",
        "</DIV>",
    };
    EXPECT_EQ(pageLines(log), expected);
    EXPECT_EQ(alone.webFolder(), AM_View_Hotspot::kDefaultWebFolder);
}
