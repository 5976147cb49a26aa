// The base graphic: the tree of graphics with lookup by name and theme, the user count, reloads,
// the colour adjustments and the common script lines and properties.
#include "graphics/AM_Graphic.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_STD_Print.h"
#include "foundation/AM_STD_Scan.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_PixelMap.h"
#include "graphics/AM_WatchedPointer.h"
#include "guibase/AM_MessagePayload.h"

#include <cmath>
#include <cstring>
#include <fmt/format.h>
#include <string>

namespace {

int32_t gGraphicCounter = 0; // GUI thread only

} // namespace

AM_Graphic::AM_Graphic(AM_IViewMan* owner, int32_t theme) : AM_GuiObject(owner), themeIndex(theme) {
    messageMask |= kKindGraphic;
    char text[32];
    // The number is used up by each construction, even if the graphic is renamed right afterwards,
    // so the "Shape n" names in use can have gaps.
    AM_STD::sprint(text, "Shape %d", gGraphicCounter++);
    setName(text);
}

AM_Graphic::~AM_Graphic() {
    AM_WatchedLink::objectDestroyed(this);
}

int32_t AM_Graphic::graphicCounter() {
    return gGraphicCounter;
}

void AM_Graphic::receiveMessage(AM_Object* sender, int32_t selector, int32_t index, void* data) {
    switch (selector) {
    // The handled cases return without passing the message to the base class; everything else goes
    // there. A missing payload for the user count is ignored.
    case kMsgReportUsers:
        if (int32_t* users = AM_messagePayload<int32_t>(selector, data)) *users = userCount;
        return;
    case kMsgWriteLines:
        if (lacksMarkB()) writeGraphicLines(AM_messagePayload<std::FILE>(selector, data));
        return;
    case kMsgWriteSecond:
        if (lacksMarkB()) writeSecondPass(AM_messagePayload<std::FILE>(selector, data));
        return;
    default:
        AM_GuiObject::receiveMessage(sender, selector, index, data);
    }
}

void AM_Graphic::addChild(AM_Tree* node) {
    if (!dynamic_cast<AM_Graphic*>(node)) {
        AM_printMessage(
            "TROUBLE in AM_Graphic::add! you can only add AM_Graphics as children of AM_Graphic.. right? "
            "call will be ignored");
        return;
    }
    // The first child goes through AM_Tree so that it gets its parent. Later ones are hung on the
    // end of the sibling chain, which keeps the order in which they were added.
    if (!firstChild) {
        AM_Tree::addChild(node); // parent set, host passed on
        return;
    }
    firstChild->appendSibling(node);
}

void AM_Graphic::addUser() {
    // Children count their parent as one user, however many controls share it: after three calls
    // this graphic stands at 3 and a child at 1. A child added after the first call has not been
    // counted by it.
    if (++userCount != 1) return;
    for (AM_Tree* c = firstChild; c; c = c->getNextSibling())
        if (auto* g = dynamic_cast<AM_Graphic*>(c)) g->addUser();
}

AM_Graphic* AM_Graphic::findGraphic(const char* text, int32_t theme) {
    if (!text) return nullptr;
    // Iterative over the siblings so that a long graphic list does not recurse once per entry.
    for (AM_Tree* node = this; node; node = node->getNextSibling()) {
        auto* g = dynamic_cast<AM_Graphic*>(node);
        if (!g) continue;
        // Depth first: a node is compared, then its whole subtree, then the next sibling. Both
        // name and theme must match, so a graphic of the same name in another theme is passed over
        // and the search goes on below it. Recursion goes only as deep as the tree.
        if (std::strcmp(g->getName(), text) == 0 && g->themeIndex == theme) return g;
        if (auto* child = dynamic_cast<AM_Graphic*>(g->getFirstChild()))
            if (AM_Graphic* hit = child->findGraphic(text, theme)) return hit;
    }
    return nullptr;
}

bool AM_Graphic::reload(bool withSiblings) {
    bool answer = false;
    // The first child is called with true because its siblings are the other children of this
    // graphic; withSiblings only decides whether the walk also leaves this node sideways.
    if (auto* child = dynamic_cast<AM_Graphic*>(firstChild)) answer = child->reload(true);
    // The sibling's reload stands before the "|| answer" on purpose: the other way round, a true
    // answer from the children would short-circuit and the siblings would never be reloaded.
    if (withSiblings)
        if (auto* next = dynamic_cast<AM_Graphic*>(nextSibling)) answer = next->reload(true) || answer;
    return answer;
}

bool AM_Graphic::visitTree(bool withSiblings, void* first, void* second) {
    // Children come before siblings and their answers are dropped. The base does nothing at the
    // node itself, so a class that wants to act during the walk overrides this and must keep the
    // walk going.
    if (auto* child = dynamic_cast<AM_Graphic*>(firstChild)) child->visitTree(true, first, second);
    if (withSiblings)
        if (auto* next = dynamic_cast<AM_Graphic*>(nextSibling)) next->visitTree(true, first, second);
    return false;
}

void AM_Graphic::setValue(float value) {
    // An override that does not call this base method cuts the chain, and the siblings behind it
    // do not get the value.
    if (auto* next = dynamic_cast<AM_Graphic*>(nextSibling)) next->setValue(value);
}

void AM_Graphic::draw(AM_Context& context, const AM_Rect& rect, float value) {
    drawFrame(context, rect, value, 0.0f, 1.0f);
}

void AM_Graphic::writeGraphicLines(std::FILE* stream) {
    if (!stream) return;
    // The GRAPHIC line comes first because the property lines refer to it by name. Sizes are taken
    // from the virtual getters, so a class that computes its size saves the computed one, rounded
    // to two decimals: 33.333 becomes 33.33.
    std::fputs(
        fmt::format("\n\nGRAPHIC name='{}' path='{}' type='{}'", name, getPathIndex(), getTypeName()).c_str(),
        stream);
    std::fputs(fmt::format("\nGR_PROPERTY graphic='{}' name='width' id='0' value='{:.2f}'", name, getWidth())
                   .c_str(),
               stream);
    std::fputs(
        fmt::format("\nGR_PROPERTY graphic='{}' name='height' id='0' value='{:.2f}'", name, getHeight())
            .c_str(),
        stream);
    std::fputs(fmt::format("\nGR_PROPERTY graphic='{}' name='scalable' id='0' value='{}'", name,
                           isScalable() ? "yes" : "no")
                   .c_str(),
               stream);
    AM_ViewProperty list[kMaxProperties];
    const int count = listProperties(list, kMaxProperties);
    AM_View_writeGraphicProperty(stream, list, count, "GR_PROPERTY", "graphic", name, 0);
}

void AM_Graphic::readProperty(const char* propertyName, int32_t /*id*/, const char* value) {
    if (!propertyName) return;
    // An absent value is treated as empty text, which for "scalable" means no.
    if (!value) value = "";
    if (std::strcmp(propertyName, "width") == 0) {
        // Starts at 0, so a text from which no number is read sets the width to 0 rather than to
        // an undefined value.
        float v = 0.0f;
        AM_STD::SScanf(value, "%f", &v);
        setWidth(v);
    } else if (std::strcmp(propertyName, "height") == 0) {
        float v = 0.0f;
        AM_STD::SScanf(value, "%f", &v);
        setHeight(v);
    } else if (std::strcmp(propertyName, "scalable") == 0) {
        setScalable(std::strcmp(value, "yes") == 0);
    }
    // Runs for the three names above as well; the list is built afresh because its entries point
    // at this graphic's own fields.
    AM_ViewProperty list[kMaxProperties];
    const int count = listProperties(list, kMaxProperties);
    AM_View_Property::Property_string(list, count, propertyName, value);
}

int AM_Graphic::listProperties(AM_ViewProperty* out, int capacity) {
    // The entries hold the addresses of the adjustments, not copies, so the list must not be used
    // after the graphic is gone. With a smaller capacity the last entries are dropped without
    // notice.
    const AM_ViewProperty own[] = {
        AM_ViewProperty::makeFloat("Exposure", &adjustments[kExposure], 0.0f, 360.0f, 45.0f, 5.0f),
        AM_ViewProperty::makeFloat("Offset", &adjustments[kOffset], 0.0f, 20.0f, 3.0f, 1.0f),
        AM_ViewProperty::makeFloat("Gamma", &adjustments[kGamma], 0.0f, 1.0f, 0.5f, 0.01f),
        AM_ViewProperty::makeFloat("Hue", &adjustments[kHue], 0.0f, 1.0f, 0.8f, 0.01f),
        AM_ViewProperty::makeFloat("Saturation", &adjustments[kSaturation], 0.0f, 4.0f, 0.0f, 0.01f),
    };
    int n = 0;
    for (const AM_ViewProperty& p : own)
        if (n < capacity) out[n++] = p;
    return n;
}

float AM_Graphic::getAdjustment(int k) const {
    if (k < 0 || k >= kAdjustmentCount) return 0.0f;
    float sum = 0.0f;
    // Adjustments add up along the parents: an own hue of 0.25 under a parent with 0.5 gives 0.75.
    // The climb ends at the first parent that is not a graphic.
    for (const AM_Graphic* g = this; g; g = dynamic_cast<const AM_Graphic*>(g->getParent()))
        sum += g->adjustments[k];
    return sum;
}

void AM_Graphic::setAdjustment(int k, float value) {
    if (k >= 0 && k < kAdjustmentCount) adjustments[k] = value;
}

bool AM_Graphic::hasAdjustments() const {
    for (const AM_Graphic* g = this; g; g = dynamic_cast<const AM_Graphic*>(g->getParent())) {
        bool any = false;
        for (int k = 0; k < kAdjustmentCount; ++k) {
            // The test uses the sum, not the node's own value. An own gamma of 0.5 under a parent
            // with -0.5 sums to 0 here, yet the next round finds -0.5 at the parent and the answer
            // is still true.
            const float v = g->getAdjustment(k);
            if (v != 0.0f || std::isnan(v)) {
                AM_printMessage("%s Adjustment %d = %f", g->getName(), k, v);
                any = true;
            }
        }
        // Checked only after the inner loop, so all non-zero sums of this node are logged before
        // the climb stops.
        if (any) return true;
    }
    return false;
}

AM_PixelMapRef AM_Graphic::getPixelMapRef() {
    return {};
}

void AM_Graphic::drawInto(std::uint8_t* out, int w, int h, std::size_t stride) const {
    if (!out || w < 1 || h < 1) return;
    AM_AGG_Context offscreen(w, h);
    // Drawing is not const (an image may load its pixels on first use); the graphic itself stays
    // as it was apart from that.
    const_cast<AM_Graphic*>(this)->drawFrame(
        offscreen, {0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)}, 1.0f, 0.0f, 1.0f);
    const uint32_t* src = offscreen.getPixels();
    if (!src) return;
    // Source and target rows are stepped separately: the context's row length counts pixels and
    // the caller's stride counts bytes, and either may be wider than w. The caller's buffer must
    // hold h rows of that stride.
    for (int y = 0; y < h; ++y) {
        const uint8_t* from =
            reinterpret_cast<const uint8_t*>(src + static_cast<std::ptrdiff_t>(y) * offscreen.getRowLength());
        uint8_t* to = out + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < w; ++x, from += 4, to += 4) {
            const uint8_t a = from[3];
            // The context keeps colours multiplied by alpha, so they are divided out again: a
            // stored 64 at alpha 128 becomes about 128. Alpha itself is copied unchanged.
            for (int c = 0; c < 3; ++c)
                to[c] = AM_unpremultiply(a, from[c]);
            to[3] = a;
        }
    }
}
