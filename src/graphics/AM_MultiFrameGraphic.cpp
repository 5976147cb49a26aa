// The frame strip graphic: frames kept as children in name order, picked by the value, with the
// size taken from a frame and the blended turn of "_rot" strips.
#include "graphics/AM_MultiFrameGraphic.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_STD_Scan.h"
#include "foundation/AM_STD_Text.h"
#include "graphics/AM_PngGraphic.h"
#include "guibase/AM_IViewMan.h"

#include <cmath>
#include <cstring>

// Without an owner there is no current theme to ask for, and theme 0 is used.
AM_MultiFrameGraphic::AM_MultiFrameGraphic(AM_IViewMan* owner)
    : AM_MultiFrameGraphic(owner, owner ? owner->getCurrentTheme() : 0) {}

AM_MultiFrameGraphic::AM_MultiFrameGraphic(AM_IViewMan* owner, int32_t theme) : AM_Graphic(owner, theme) {}

void AM_MultiFrameGraphic::receiveMessage(AM_Object* sender, int32_t selector, int32_t index, void* data) {
    // A strip that nobody uses is left out of the saved script; other messages are answered
    // regardless of users.
    if (selector == kMsgWriteLines && userCount == 0) return;
    AM_Graphic::receiveMessage(sender, selector, index, data);
}

void AM_MultiFrameGraphic::setName(const char* text) {
    AM_GuiObject::setName(text);
    // The name carries the settings: "dial_rot90_LED" gives a rotation span of 90 and led mode.
    // The search for "_LED" starts at "_rot" when there is one. A later name without these marks
    // does not take the settings back.
    const int rot = AM_STD::indexOf("_rot", name);
    if (rot >= 0) {
        int span = 0;
        AM_STD::SScanf(name + rot, "_rot%d", &span);
        if (span != 0) rotationSpan = static_cast<float>(span);
    }
    const int mark = AM_STD::indexOf("_LED", name + (rot >= 0 ? rot : 0));
    if (mark >= 0) led = true;
}

void AM_MultiFrameGraphic::addChild(AM_Tree* node) {
    if (!firstChild) {
        if (!dynamic_cast<AM_Graphic*>(node)) {
            AM_Graphic::addChild(node); // logs the refusal
            return;
        }
        AM_Graphic::addChild(node);
        // Counted only after the type check, since drawFrame derives frame numbers from frameCount
        // and a refused node must not shift them.
        ++frameCount;
        return;
    }
    auto* frame = dynamic_cast<AM_Graphic*>(node);
    if (!frame) {
        AM_Graphic::addChild(node);
        return;
    }
    insertFrame(frame);
    ++frameCount;
}

void AM_MultiFrameGraphic::insertFrame(AM_Graphic* frame) {
    if (!frame || frame == firstChild) return;
    // Taken out of its present list first, so that the frame never hangs in two sibling chains.
    frame->unlink();
    for (AM_Tree* f = firstChild; f; f = f->getNextSibling())
        if (std::strcmp(f->getName(), frame->getName()) > 0) {
            frame->insertBefore(f);
            if (getHost() && frame->getHost() != getHost()) frame->setHost(getHost());
            return;
        }
    if (firstChild)
        firstChild->appendSibling(frame);
    else
        AM_Tree::addChild(frame);
}

void AM_MultiFrameGraphic::addUser() {
    if (++userCount == 1)
        for (AM_Tree* c = firstChild; c; c = c->getNextSibling())
            if (auto* g = dynamic_cast<AM_Graphic*>(c)) g->addUser();
    // Done for each new user, not just the first, so the stored size follows the current first
    // frame. It serves as the fallback when no frame is loaded.
    if (auto* first = dynamic_cast<AM_Graphic*>(firstChild)) {
        width = first->getWidth();
        height = first->getHeight();
    }
}

const AM_Graphic* AM_MultiFrameGraphic::sizeSource() const {
    // Takes the first PNG that is already loaded, not necessarily the first frame, and does not
    // trigger loading. The reported size can therefore change once pixels arrive.
    for (AM_Tree* c = firstChild; c; c = c->getNextSibling())
        if (auto* png = dynamic_cast<const AM_PngGraphic*>(c); png && png->isLoaded()) return png;
    return nullptr;
}

float AM_MultiFrameGraphic::getWidth() const {
    const AM_Graphic* g = sizeSource();
    return g ? g->getWidth() : width;
}

float AM_MultiFrameGraphic::getHeight() const {
    const AM_Graphic* g = sizeSource();
    return g ? g->getHeight() : height;
}

void AM_MultiFrameGraphic::setValue(float value) {
    if (led) {
        sendToHost(kKindControls, kMsgGraphicChanged, 0, this);
        ledValue = value;
    }
    AM_Graphic::setValue(value);
}

AM_Graphic* AM_MultiFrameGraphic::getFrame(int index) const {
    if (index < 0) return nullptr;
    AM_Tree* f = firstChild;
    // An index past the end runs f to null, so the caller gets no frame instead of the last one.
    for (int i = 0; f && i < index; ++i)
        f = f->getNextSibling();
    return dynamic_cast<AM_Graphic*>(f);
}

AM_Graphic* AM_MultiFrameGraphic::findFrame(const char* text) const {
    if (!text) return nullptr;
    for (AM_Tree* f = firstChild; f; f = f->getNextSibling())
        if (std::strcmp(f->getName(), text) == 0) return dynamic_cast<AM_Graphic*>(f);
    return nullptr;
}

int AM_MultiFrameGraphic::indexOfFrame(const char* text) const {
    if (!text) return -1;
    int i = 0;
    for (AM_Tree* f = firstChild; f; f = f->getNextSibling(), ++i)
        if (std::strcmp(f->getName(), text) == 0) return i;
    return -1;
}

int AM_MultiFrameGraphic::getFrameName(int index, char* buffer, std::size_t size) const {
    if (!buffer || size == 0) return 0;
    buffer[0] = '\0';
    AM_Tree* f = firstChild;
    // Unlike getFrame, this stops at the last frame: index 9 of three frames gives the third name,
    // and a negative index gives the first.
    for (int i = 0; f && f->getNextSibling() && i < index; ++i)
        f = f->getNextSibling();
    if (f) {
        std::strncpy(buffer, f->getName(), size - 1);
        // strncpy writes no NUL when the name fills the space; with size 5, "frame01" becomes
        // "fram".
        buffer[size - 1] = '\0';
    }
    return 0;
}

void AM_MultiFrameGraphic::drawNth(AM_Context& context, int index, const AM_Rect& rect, float value,
                                   float degrees, float opacity, bool plain) {
    AM_Graphic* frame = getFrame(index);
    if (!frame) return;
    if (plain)
        frame->draw(context, rect, value);
    else
        frame->drawFrame(context, rect, value, degrees, opacity);
}

void AM_MultiFrameGraphic::drawFrame(AM_Context& context, const AM_Rect& rect, float value, float /*degrees*/,
                                     float /*opacity*/) {
    const int n = frameCount > 1 ? frameCount : 1;
    // NaN or infinity cannot be converted to a frame number, so nothing is drawn.
    if (!std::isfinite(value)) return;
    // In led mode ledValue picks the frame and the value passed in serves as opacity. With five
    // frames and ledValue 0.6, p is 2.4: frame 2 is drawn at full value and frame 3 over it at 0.4
    // of it.
    if (led) {
        const float p = static_cast<float>(n - 1) * ledValue;
        const int i = static_cast<int>(std::floor(p));
        const float f = p - static_cast<float>(i);
        drawNth(context, i, rect, 1.0f, 0.0f, value, false);
        if (i + 1 < frameCount) drawNth(context, i + 1, rect, 1.0f, 0.0f, f * value, false);
        return;
    }
    // At exactly 0 or 1 the value falls on the first or last frame, so no blending is needed. More
    // than one frame is required because the step divides by n - 1.
    if (frameCount > 1 && rotationSpan != 0.0f && value != 0.0f && value != 1.0f) {
        const float p = static_cast<float>(n - 1) * value;
        const int i = static_cast<int>(std::floor(p));
        const float f = p - static_cast<float>(i);
        const float step = rotationSpan / static_cast<float>(n - 1);
        // Both frames are turned to the same in-between angle. Five frames over a span of 90 give
        // a step of 22.5; at value 0.6, p is 2.4, so frame 2 turns by -9 and frame 3 by 13.5, laid
        // over it at opacity 0.4.
        drawNth(context, i, rect, value, -step * f, 1.0f, false);
        if (i + 1 < frameCount) drawNth(context, i + 1, rect, value, step * (1.0f - f), f, false);
        return;
    }
    // Adding 0.5 picks the nearest frame: with five frames, 0.6 gives 2.9 and so frame 2, while
    // 0.7 gives 3.3 and so frame 3. A value well outside 0 to 1 yields an index without a frame,
    // and nothing is drawn.
    drawNth(context, static_cast<int>(static_cast<float>(n - 1) * value + 0.5f), rect, value, 0.0f, 1.0f,
            true);
}
