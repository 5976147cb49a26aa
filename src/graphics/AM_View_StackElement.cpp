// The layers of a graphic stack: the common element (hide, move, resize, listener, properties),
// folders that composite their children offscreen, images that draw a graphic, and their lines.
#include "graphics/AM_View_StackElement.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_BlendMode.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "graphics/AM_View_StackGraphic.h"
#include "guibase/AM_IViewMan.h"

#include <algorithm>
#include <cstring>

namespace {

// Raised before use and not lowered when an element goes, so a deleted element's number is not
// given out again.
int32_t gStackElementCounter = 0;

// Lines 1 to 4 of every element: kind and name, parent, bounds, the inspector values.
void writeStackElementLines(std::FILE* stream, AM_View_StackElement& element, const char* stackName,
                            int32_t id, const char* kind, const char* value) {
    // Must come first: AM_View_StackGraphic::readProperty creates the element from this line, and
    // the Parent, Bounds and property lines need an element to act on. Each line begins with its
    // newline instead of ending with one.
    std::fprintf(stream, "\n%s %s='%s' name='%s' id='%d' value='%s'", "GR_PROPERTY", "graphic", stackName,
                 kind, static_cast<int>(id), value);
    // The root has no stack element above it and so gets no Parent line. The parent is written by
    // name, which is also how the reader finds it.
    if (auto* up = dynamic_cast<AM_View_StackElement*>(element.getParent()))
        std::fprintf(stream, "\nGR_PROPERTY graphic='%s' name='Parent' id='%d' value='%s'", stackName,
                     static_cast<int>(id), up->getName());
    const AM_Rect& b = element.bounds;
    std::fprintf(stream, "\nGR_PROPERTY graphic='%s' name='Bounds' id='%d' value='%.2f %.2f %.2f %.2f'",
                 stackName, static_cast<int>(id), b.x, b.y, b.width, b.height);
    // Virtual, so an image adds the values of its graphic to the element's own three.
    AM_ViewProperty list[kMaxListedProperties];
    const int count = element.listProperties(list, kMaxListedProperties);
    AM_View_writeGraphicProperty(stream, list, count, "GR_PROPERTY", "graphic", stackName, id);
}

} // namespace

// ---------------------------------------------------------------- element

AM_View_StackElement::AM_View_StackElement() {
    std::snprintf(name, sizeof name, "Element %d", static_cast<int>(++gStackElementCounter));
}

// Tells the listener a single value, 1 for hidden and 0 for shown, where moves and resizes send
// two.
void AM_View_StackElement::setHidden(bool on) {
    hidden = on;
    const float value = on ? 1.0f : 0.0f;
    notifyListener(&value, 1);
}

// Both fields are set together because getListener hands out the controller only while the watched
// tree object exists. Null, or a controller that is no tree object, clears both and so removes the
// earlier listener.
void AM_View_StackElement::setListener(iView_StackController* object) {
    AM_Tree* tree = dynamic_cast<AM_Tree*>(object);
    listener = tree ? object : nullptr;
    listenerObject = tree;
}

void AM_View_StackElement::notifyListener(const float* values, int count) {
    if (iView_StackController* l = getListener()) l->stackValuesChanged(values, count);
}

void AM_View_StackElement::setName(const char* text) {
    // Cuts the text to 31 bytes plus the terminator; null gives an empty name.
    std::snprintf(name, sizeof name, "%s", text ? text : "");
}

void AM_View_StackElement::moveBy(float dx, float dy) {
    bounds.x += dx;
    bounds.y += dy;
    const float values[2] = {bounds.x, bounds.y};
    notifyListener(values, 2);
}

void AM_View_StackElement::resizeBy(float dw, float dh) {
    // A width of 10 changed by -15 becomes 1, not -5. The values sent below are the limited ones,
    // so the listener sees the real size.
    bounds.width = std::max(bounds.width + dw, 1.0f);
    bounds.height = std::max(bounds.height + dh, 1.0f);
    const float values[2] = {bounds.width, bounds.height};
    notifyListener(values, 2);
}

int AM_View_StackElement::listProperties(AM_ViewProperty* out, int capacity) {
    // All three entries or none: with a smaller array the result is 0, and AM_View_StackImage then
    // leaves out its graphic's values too.
    if (!out || capacity < kOwnPropertyCount) return 0;
    // The entries hold the addresses of the element's fields, so a list must not be used after its
    // element is deleted.
    out[0] = AM_ViewProperty::makeFloat("Opacity", &opacity, 0.0f, 100.0f, 100.0f, 1.0f);
    out[1] = AM_ViewProperty::makeInt("Blendmode", &blendMode, 1.0f, 12.0f, 1.0f, AM_blendModeNames);
    out[2] = AM_ViewProperty::makeText("Name", name, sizeof name);
    return kOwnPropertyCount;
}

// ---------------------------------------------------------------- folder

AM_View_StackFolder::~AM_View_StackFolder() {
    for (AM_Context*& c : contexts) {
        delete c;
        c = nullptr;
    }
}

// Visits direct children only; a nested folder passes the move on through its own override. The
// folder's bounds stay as they are, and its own listener is not told.
void AM_View_StackFolder::moveBy(float dx, float dy) {
    for (AM_Tree* c = getFirstChild(); c; c = c->getNextSibling())
        if (auto* node = dynamic_cast<AM_ViewNode*>(c)) node->moveBy(dx, dy);
}

void AM_View_StackFolder::resizeBy(float dw, float dh) {
    for (AM_Tree* c = getFirstChild(); c; c = c->getNextSibling())
        if (auto* node = dynamic_cast<AM_ViewNode*>(c)) node->resizeBy(dw, dh);
}

// Paints the children into context 0, then puts that finished picture on the destination as one
// layer. The base call stands before the hidden test, so it runs for hidden folders as well.
void AM_View_StackFolder::render(AM_Context* destination, float position) {
    AM_ViewNode::render(destination, position);
    if (hidden) return;
    AM_Context* own = contexts[0];
    if (!own) return;
    // Context 0 is kept between frames; without this the children would be painted over the
    // previous picture.
    own->clear();
    if (getParent()) {
        AM_printMessage("AM_View_StackFolder %s red %d %d", name, own->getWidth(), own->getHeight());
        AM_printMessage("paintScreen offsetToNativeX %f %f", own->getDeviceOffsetX(),
                        own->getDeviceOffsetY());
        AM_printMessage("paintScreen originX %f %f", own->getOriginX(), own->getOriginY());
    }
    if (auto* child = dynamic_cast<AM_ViewNode*>(getFirstChild())) child->render(own, position);
    // The root is rendered with no destination and stops here, leaving its picture in context 0
    // for drawStack to copy. Its own opacity and blend mode are therefore not applied.
    if (!destination) return;
    AM_printMessage("AM_View_StackFolder %s paints", name);
    AM_printMessage("%s: %f %f %f %f", "bounds", bounds.x, bounds.y, bounds.width, bounds.height);
    // Fades the finished composite, not each child, so overlapping children do not show through
    // one another. Opacity 50 fades by 0.5. The change to the context lasts only until the clear
    // of the next render.
    if (opacity != 100.0f) own->fade(opacity / 100.0f);
    own->drawContext(*destination, bounds, blendMode);
}

void AM_View_StackFolder::prepare(AM_IViewMan* viewMan, const AM_Rect& rect) {
    const float scale = viewMan ? viewMan->getGuiScale() : 1.0f;
    // Sizes are cut to whole pixels: a width of 101 at scale 1.5 gives 151.
    const int w = static_cast<int>(scale * rect.width), h = static_cast<int>(scale * rect.height);
    for (AM_Context*& c : contexts) {
        // Contexts made earlier are kept and only resized, so preparing again does not create new
        // ones. Without a view manager none are made, and render then returns early.
        if (!c && viewMan) c = viewMan->createContext(w, h);
        if (!c) continue;
        c->resize(w, h);
        c->setScale(scale);
        c->clear();
    }
    bounds = {0.0f, 0.0f, rect.width, rect.height};
}

void AM_View_StackFolder::writeLines(std::FILE* stream, AM_View_StackGraphic* stack, int32_t id) {
    if (!stream || !stack) return;
    writeStackElementLines(stream, *this, stack->getName(), id, "Folder", name);
}

// ---------------------------------------------------------------- image

void AM_View_StackImage::render(AM_Context* destination, float position) {
    AM_ViewNode::render(destination, position);
    if (hidden || !destination || !graphic) return;
    // Set before drawing because drawFrame is given the opacity but no blend mode.
    destination->setBlendMode(blendMode);
    graphic->drawFrame(*destination, bounds, position, 0.0f, opacity / 100.0f);
}

// A null graphic leaves bounds and name untouched, so an image whose graphic was not found keeps
// the name the reader gave it. Without a rectangle the bounds also stay, to be set by a later
// Bounds line.
void AM_View_StackImage::setGraphic(AM_Graphic* newGraphic, const AM_Rect* rect) {
    graphic = newGraphic;
    if (!graphic) return;
    if (rect) {
        const float w = graphic->getWidth(), h = graphic->getHeight();
        // Only the size of the rectangle counts, not its position: a 100 by 60 graphic in a 400 by
        // 300 rectangle lands at 150, 120.
        bounds = {rect->width / 2.0f - w / 2.0f, rect->height / 2.0f - h / 2.0f, w, h};
    }
    setName(graphic->getName());
}

int AM_View_StackImage::listProperties(AM_ViewProperty* out, int capacity) {
    int n = AM_View_StackElement::listProperties(out, capacity);
    // The graphic fills the slots after the element's three: with a capacity of 10 it gets the
    // array from entry 3 and room for 7.
    if (graphic && n > 0 && capacity > n) n += graphic->listProperties(out + n, capacity - n);
    return n;
}

void AM_View_StackImage::writeLines(std::FILE* stream, AM_View_StackGraphic* stack, int32_t id) {
    if (!stream || !stack) return;
    // The reader looks the value up as a graphic; the Name line restores a renamed element.
    writeStackElementLines(stream, *this, stack->getName(), id, "Image", graphic ? graphic->getName() : name);
}
