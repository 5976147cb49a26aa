// The hotspot: a click prints an HTML image map of the parent view to the log, each hotspot adding its
// style rule, link and tooltip.
#include "controls/AM_View_Hotspot.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Graphic.h"
#include "guibase/AM_CreateControl.h"

#include <cmath>
#include <cstdio>

namespace {
const char kHotspotGraphics[1][32] = {"HotSpotBackground"};
}

AM_View_Hotspot::AM_View_Hotspot(AM_IViewMan* manager, const AM_Rect& rect) : AM_ViewControl(manager, rect) {
    // Just one graphic is set up, without ports or colours, so index 0 is the slot paint reads;
    // while it is unset the hotspot draws nothing.
    setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, 0, nullptr, 1, kHotspotGraphics, false);
    setInstanceName(kTypeName);
    setFactory(&AM_createControl<AM_View_Hotspot>);
}

AM_View_Hotspot::~AM_View_Hotspot() = default;

// A missing or empty preference falls back to the default. The result is put straight in front of
// a file name, as in images/HotSpot.png, so a configured folder has to end with its own slash.
std::string AM_View_Hotspot::webFolder() const {
    const char* folder = viewMan ? viewMan->readPreference("AllViews", "HotspotWebFolder", 0) : nullptr;
    return folder && *folder ? folder : kDefaultWebFolder;
}

void AM_View_Hotspot::paint(AM_Context& context) {
    if (graphics[0]) graphics[0]->draw(context, bounds, 1.0f);
}

bool AM_View_Hotspot::mouseDown(float, float, uint32_t) {
    writePage();
    return true;
}

// Prints the frame of the page and, at three points, sends kMsgPagePart through the parent so that
// hotspots print their own lines through writePart. The answers must be printed before each call
// returns, or they would land outside the style block or the DIV. Without a parent the frame alone
// is printed, sized by this hotspot's bounds.
void AM_View_Hotspot::writePage() {
    AM_ViewControl* parent = getParentControl();
    const AM_Rect& page = parent ? parent->getBounds() : bounds;
    // The parent's first graphic gives the picture's file name; this control's own name stands in
    // when there is none.
    const char* background = name;
    if (parent && parent->getNumGraphics() > 0)
        if (AM_Graphic* graphic = parent->getGraphic(0)) background = graphic->getName();
    const std::string folder = webFolder();
    AM_printMessage("<HTML><HEAD></HEAD><BODY>");
    AM_printMessage("<style type=\"text/css\">");
    AM_printMessage(
        "DIV.image_map {display:block; width:%dpx; height:%dpx; background:url(%s%s.jpg); position:relative; "
        "margin:2px auto 2px auto;}",
        static_cast<int>(page.width), static_cast<int>(page.height), folder.c_str(), background);
    AM_printMessage("a.HotSpot { display:block;width: 24px; height: 24px; background:url(%sHotSpot.png); "
                    "padding-top:2px; overflow:visible; }",
                    folder.c_str());
    if (parent) parent->sendToHost(0, kMsgPagePart, kStyleRule, nullptr);
    AM_printMessage("</style>");
    AM_printMessage("<DIV class=\"image_map\">");
    if (parent) parent->sendToHost(0, kMsgPagePart, kLink, nullptr);
    AM_printMessage("</DIV>");
    if (parent) parent->sendToHost(0, kMsgPagePart, kTooltip, nullptr);
}

// Positions are relative to the parent: a hotspot at x 130 in a parent at x 100 prints left 30px.
// The control name ties the parts together, rule and link through hotspot_ and link and tooltip
// through tipContainer_, so hotspots on one page need distinct names.
void AM_View_Hotspot::writePart(int32_t part) {
    const AM_ViewControl* parent = getParentControl();
    const float originX = parent ? parent->getBounds().x : bounds.x,
                originY = parent ? parent->getBounds().y : bounds.y;
    const int x = static_cast<int>(bounds.x - originX), y = static_cast<int>(bounds.y - originY);
    const int w = static_cast<int>(bounds.width), h = static_cast<int>(bounds.height);
    switch (part) {
    case kStyleRule:
        AM_printMessage(
            "#hotspot_%s { display:block; left: %dpx; top: %dpx; width: %dpx; height: %dpx; padding-top:2px; "
            "overflow:hidden; position:absolute;}",
            name, x, y, w, h);
        break;
    case kLink:
        AM_printMessage("\t<DIV id=\"hotspot_%s\"><a class=\"HotSpot\" "
                        "rel=\"{content:'tipContainer_%s',position:-1}\"></a></DIV>",
                        name, name);
        break;
    case kTooltip:
        AM_printMessage("\t<DIV id=\"tipContainer_%s\" class=\"tipContainer\">", name);
        AM_printMessage("\t\t<H3>%s</H3>", name);
        AM_printMessage("\t\tsome text about %s", name);
        AM_printMessage("\t</DIV>");
        break;
    default:
        break;
    }
}

void AM_View_Hotspot::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    if (kind == kMsgPagePart) {
        writePart(index);
        return;
    }
    AM_ViewControl::receiveMessage(sender, kind, index, data);
}
