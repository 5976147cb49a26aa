// Drag-and-drop helpers: the current drag's drop description, the choice of the drop effect a
// receiver announces, and fitting a picture into a frame by its aspect ratio.
#include "foundation/AM_DropEffect.h"

#include <cmath>

namespace AM_DragDrop {

void SessionCore::reset() {
    state = kIdle;
    allowedEffects = 0;
    currentDropInfo = AM_ClipboardDropInfo{};
    // Clears the record of what the platform was told last as well, so no text from an earlier
    // drag carries over into the next one.
    previousDropInfo = AM_ClipboardDropInfo{};
    dropFlag = 0;
    descriptionChanged = false;
    droppedHere = false;
}

void SessionCore::describe(const std::string& message, const std::string& insert) {
    // Repeating the same texts on each pointer movement leaves the changed mark as it was; it is
    // not cleared here.
    if (currentDropInfo.message == message && currentDropInfo.insert == insert) return;
    currentDropInfo.message = message;
    currentDropInfo.insert = insert;
    descriptionChanged = true;
}

uint32_t chooseDropEffect(AM_ClipboardDropInfo& dropInfo, Session& session, uint32_t offeredEffects,
                          bool moveByDefault) {
    using namespace AM_DropEffect;
    static constexpr uint32_t copyFirst[] = {kCopy, kMove, kExtra16, kExtra32, kOwnAction};
    static constexpr uint32_t moveFirst[] = {kMove, kCopy, kExtra32, kExtra16, kOwnAction};
    SessionCore& core = session.getCore();
    // With move and copy offered (6) but only move allowed (2), this gives 2, so move wins even in
    // copy-first order.
    uint32_t candidates = offeredEffects & core.allowedEffects;
    bool control = (core.modifiers & AM_DragModifier::kControl) != 0;
    // The inequality acts as an exclusive or: Control swaps whichever order the caller made the
    // default.
    const uint32_t* order = moveByDefault != control ? moveFirst : copyFirst;
    uint32_t chosen = kNone;
    for (int i = 0; i < 5 && chosen == kNone; ++i)
        if (candidates & order[i]) chosen = order[i];
    dropInfo.dropEffect = chosen;
    // Must compare before the next line overwrites the stored effect, or a change would never be
    // noticed.
    if (core.currentDropInfo.dropEffect != chosen) core.descriptionChanged = true;
    core.currentDropInfo.dropEffect = chosen;
    return chosen;
}

} // namespace AM_DragDrop

void AM_fitRectAspect(AM_Rect& picture, const AM_Rect& frame) {
    const float w = picture.width, h = picture.height;
    if (h > w) {
        const float s = frame.height / h;
        // A 100 x 200 picture in a 50 x 50 frame gets s = 0.25 and width 25, and starts
        // floor(12.5) = 12 from the frame's left edge.
        const float width = std::floor(w * s);
        picture = {frame.x + std::floor((frame.width - width) * 0.5f), frame.y, width, frame.height};
    } else if (w > h) {
        const float s = frame.width / w;
        const float height = std::floor(h * s);
        // The offset turns negative when the picture is taller than the frame: 200 x 100 in 100 x
        // 20 gives height 50 and offset -15.
        picture = {frame.x, frame.y + std::floor((frame.height - height) * 0.5f), frame.width, height};
    } else {
        picture = frame;
    }
}
