// The vector shape base: the shared property list for the shape editor, colour slots, numeric
// parameters (names, nudging, ranges), readouts and the common script lines.
#include "graphics/AM_Shape.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_STD_Print.h"
#include "foundation/AM_STD_Scan.h"
#include "graphics/AM_Colour.h"
#include "guibase/AM_IViewMan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fmt/format.h>

// One list for the whole process (GUI thread only), as the editor asks one shape at a time.
struct AM_Shape::PropertyCache {
    // The shape whose list is held; null makes the next caller rebuild it.
    const AM_Shape* owner = nullptr;
    int count = 0;
    // The records point at the owner's fields, so a cached list still reads and writes the current
    // values.
    AM_ViewProperty list[kMaxProperties];
};

AM_Shape::PropertyCache& AM_Shape::cache() {
    static PropertyCache shared;
    return shared;
}

// The reference is to the shared list, so it holds this shape's properties only until another
// shape asks. A list is not rebuilt while the same shape keeps asking, so the set of properties
// must not vary within one shape.
const AM_Shape::PropertyCache& AM_Shape::properties() {
    PropertyCache& c = cache();
    if (c.owner != this) {
        // The count is held to the array size, so loops and index checks against it stay inside
        // list whatever listProperties returns.
        c.count = std::clamp(listProperties(c.list, kMaxProperties), 0, kMaxProperties);
        c.owner = this;
    }
    return c;
}

AM_Shape::AM_Shape(AM_IViewMan* owner, int32_t theme) : AM_Graphic(owner, theme) {
    messageMask |= kKindShape;
    kind = kShape;
}

AM_Shape::~AM_Shape() {
    // The cached records point into this shape's fields: a shape made later at the same address
    // must not write through them.
    if (cache().owner == this) cache().owner = nullptr;
}

void AM_Shape::notifyChanged() {
    sendToHost(kKindControls, kMsgGraphicChanged, 0, this);
}

void AM_Shape::receiveMessage(AM_Object* sender, int32_t selector, int32_t index, void* data) {
    if (selector == kMsgColourChanged && data) {
        // A subclass may report more colours than there are slots; the minimum keeps the loop
        // inside the array.
        const int used = std::min(getColourCount(), kColourSlots);
        for (int i = 0; i < used; ++i)
            if (colours[i] == data) {
                // Stopping at the first match sends one notice even when the same colour sits in
                // several slots.
                notifyChanged();
                break;
            }
    }
    AM_Graphic::receiveMessage(sender, selector, index, data);
}

void AM_Shape::writeGraphicLines(std::FILE* stream) {
    if (!stream) return;
    AM_Graphic::writeGraphicLines(stream);
    const int used = std::min(getColourCount(), kColourSlots);
    // Empty slots are skipped but the id stays the slot number, so colours in slots 0 and 2 come
    // back to 0 and 2.
    for (int i = 0; i < used; ++i)
        if (colours[i])
            std::fputs(fmt::format("\nGR_PROPERTY graphic='{}' name='colour' id='{}' value='{}'", name, i,
                                   colours[i]->getName())
                           .c_str(),
                       stream);
}

void AM_Shape::readProperty(const char* propertyName, int32_t id, const char* value) {
    AM_Graphic::readProperty(propertyName, id, value);
    if (!propertyName || std::strcmp(propertyName, "colour") != 0) return;
    if (id < 0 || id >= kColourSlots) return;
    // Without a view manager the slot is cleared, not left at its earlier colour.
    colours[id] = viewMan ? viewMan->findColour(value ? value : "") : nullptr;
}

AM_Colour* AM_Shape::getColour(int i) const {
    return i >= 0 && i < kColourSlots ? colours[i] : nullptr;
}

void AM_Shape::setColour(int i, AM_Colour* colour) {
    if (i >= 0 && i < kColourSlots) colours[i] = colour;
}

void AM_Shape::getColourName(int i, char* buffer, std::size_t size) const {
    if (!buffer || size == 0) return;
    AM_STD::sprintv(buffer, size, "Colour %d", i);
}

// Counts every listed property, including kinds that nudgeParam leaves alone, so an index means
// the same thing in all the parameter methods.
int AM_Shape::getParamCount() {
    return properties().count;
}

const char* AM_Shape::getParamName(int i) {
    const PropertyCache& c = properties();
    if (i < 0 || i >= c.count) return "none";
    return c.list[i].name;
}

void AM_Shape::nudgeParam(int i, float delta) {
    const PropertyCache& c = properties();
    if (i < 0 || i >= c.count) return;
    const AM_ViewProperty& p = c.list[i];
    // Floats with choice names, other kinds and records without a field are left unchanged.
    if (p.kind != AM_ViewProperty::kFloat || p.choiceNames || !p.value) return;
    float& v = *static_cast<float*>(p.value);
    // Example: range 0..50, step 0.5, value 49.8 and delta 1 give 50.3, held to 50.
    v = std::max(p.minimum, std::min(p.maximum, v + delta * p.step));
    // The new value is already stored; without a view manager only the readout is left out. This
    // path uses record 0 with no reference, while publishOwnReadout uses record 1.
    if (!viewMan) return;
    if (AM_ParameterReadout* readout = viewMan->getParameterReadout(0)) {
        readout->reference = nullptr;
        AM_STD::sprintv(readout->key, "%s", p.name);
        AM_STD::sprintv(readout->text, "%f", v);
        viewMan->publishParameterReadout(0, 0);
    }
}

// Goes through the virtual count and names, so it also serves shapes that keep their own
// parameters. The first match wins.
int AM_Shape::findParam(const char* text) {
    if (!text) return -1;
    const int count = getParamCount();
    for (int i = 0; i < count; ++i)
        if (std::strcmp(getParamName(i), text) == 0) return i;
    return -1;
}

int AM_Shape::makeOutline(AM_Point*, const AM_Rect&, float, int, int) {
    return 0;
}

void AM_Shape::publishOwnReadout(const char* key, const char* parameterName, float value) {
    if (viewMan) {
        if (AM_ParameterReadout* readout = viewMan->getParameterReadout(1)) {
            readout->reference = this;
            AM_STD::sprintv(readout->key, "%s", key);
            // With no name the text of the record stays as it was.
            if (parameterName) AM_STD::sprintv(readout->text, "%s: %.2f", parameterName, value);
            viewMan->publishParameterReadout(1, 0);
        }
    }
    notifyChanged();
}

// The value is rounded to two decimals, so 0.1234 is written as 0.12 and reads back as that. The
// line break comes first, so the stream does not end with one.
void AM_Shape::writeValueLine(std::FILE* stream, const char* property, int id, float value) const {
    std::fputs(
        fmt::format("\nGR_PROPERTY graphic='{}' name='{}' id='{}' value='{:.2f}'", name, property, id, value)
            .c_str(),
        stream);
}

void AM_Shape::scanValue(const char* text, float& field) {
    float v = 0.0f;
    // Parsing goes into a local, so the field changes only after a complete, finite number was
    // read.
    if (AM_STD::SScanf(text ? text : "", "%f", &v) == 1 && std::isfinite(v)) field = v;
}

void AM_Shape::readPropertyWithinRanges(const char* propertyName, int32_t id, const char* value) {
    // A local list leaves the shared cache with its present owner.
    AM_ViewProperty list[kMaxProperties];
    const int count = std::clamp(listProperties(list, kMaxProperties), 0, kMaxProperties);
    float before[kMaxProperties] = {};
    for (int i = 0; i < count; ++i)
        if (list[i].kind == AM_ViewProperty::kFloat && !list[i].choiceNames && list[i].value)
            before[i] = *static_cast<float*>(list[i].value);
    // The class name must stay: subclasses call this method from their readProperty override, and
    // a virtual call would come back here without end.
    AM_Shape::readProperty(propertyName, id, value);
    // Goes over the whole list, not just the named property, so fields that were already out of
    // range are pulled in too.
    for (int i = 0; i < count; ++i) {
        const AM_ViewProperty& p = list[i];
        if (p.kind != AM_ViewProperty::kFloat || p.choiceNames || !p.value) continue;
        float& v = *static_cast<float*>(p.value);
        // The finite test has to come first, because clamp passes NaN through. With range 0..50, a
        // field at 80 becomes 50 and one at NaN gets its earlier value.
        v = std::isfinite(v) ? std::clamp(v, p.minimum, p.maximum) : before[i];
    }
}
