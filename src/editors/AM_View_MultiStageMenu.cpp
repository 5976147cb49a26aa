// The point and area menus of the multi-stage editor and their commands.
#include "editors/AM_View_MultiStage.h"

#include <algorithm>
#include <cstring>

namespace amMultiStage {

extern MSEGEnvelope copyBuffer;
extern bool copyFilled;

constexpr uint32_t kCheck = 0x20000, kChecked = 0x60000, kSeparator = 0x80000;
// Each snap value is a number of steps per unit, and 0 turns snapping off. The menu entries carry
// pointers into these arrays, so they need storage that outlives openAreaMenu. Each text array
// must keep the same order and length as its values.
const float kTimeSnaps[] = {0, 3, 4, 6, 8};
const char* const kTimeSnapTexts[] = {"Unit snap off", "Unit snap 3", "Unit snap 4", "Unit snap 6",
                                      "Unit snap 8"};
const float kLevelSnaps[] = {0, 12, 24, 36, 48, 15};
const char* const kLevelSnapTexts[] = {"Value snap off", "Value snap 12", "Value snap 24",
                                       "Value snap 36",  "Value snap 48", "Value snap 15"};
const float kPointerModes[] = {0, 1, 2};
const char* const kPointerTexts[] = {"Pointer off", "Pointer coarse", "Pointer fine"};

// Packs the command into the high 16 bits and the marker 5 into the low 16, which
// handleEditCommand tests before it unpacks the command. Command 3 gives 3 * 65536 + 5 = 196613,
// or 0x30005.
constexpr uint32_t item(uint32_t command) {
    return command * 65536u + 5u;
}

} // namespace amMultiStage

// The entries do not carry k. handleEditCommand acts on pressedPoint, so that field must name the
// same point when an entry is chosen.
void AM_View_MultiStage::openPointMenu(float x, float y, int k) {
    if (!viewMan) return;
    using namespace amMultiStage;
    const MSEGEnvelope& env = current();
    const int32_t menu = viewMan->createMainMenu(this, x, y, 0);
    // Point 0 cannot be removed, and the last remaining segment keeps both its ends.
    if (env.numSegments > 1 && k > 0)
        viewMan->addMenuItem(menu, item(kCmdRemovePoint), "remove point", nullptr, 0);
    // The strict comparisons keep loopStart from passing loopEnd. With a loop from 2 to 5, point 2
    // offers only "loop start", point 5 only "loop end" and point 3 both.
    if (k < env.loopEnd) viewMan->addMenuItem(menu, item(kCmdLoopStartHere), "loop start", nullptr, 0);
    if (k > env.loopStart) viewMan->addMenuItem(menu, item(kCmdLoopEndHere), "loop end", nullptr, 0);
    viewMan->showPopupMenu();
}

void AM_View_MultiStage::openAreaMenu(float x, float y) {
    if (!viewMan) return;
    using namespace amMultiStage;
    const MSEGEnvelope& env = current();
    const int32_t menu = viewMan->createMainMenu(this, x, y, 0);
    auto separator = [&] { viewMan->addMenuItem(menu, 0, "", nullptr, kSeparator); };
    // Adds one entry per value and ticks the current one. Exact float comparison works for a value
    // picked here, because the handler copies it bit for bit from the same array. The const_cast
    // only suits the menu's signature; the handler just reads through the pointer.
    auto choices = [&](uint32_t command, const float* values, const char* const* texts, int count,
                       float now) {
        for (int i = 0; i < count; ++i)
            viewMan->addMenuItem(menu, item(command), texts[i], const_cast<float*>(&values[i]),
                                 values[i] == now ? kChecked : kCheck);
    };
    viewMan->addMenuItem(menu, item(kCmdCopy), "Copy", nullptr, 0);
    if (copyFilled) viewMan->addMenuItem(menu, item(kCmdPaste), "Paste", nullptr, 0);
    separator();
    viewMan->addMenuItem(menu, item(kCmdHalf), "Half Size", nullptr, 0);
    // Doubling is offered up to a last point at 64, which moves to 128. The handler repeats this
    // test.
    if (env.points[env.numSegments].x <= 64.0f)
        viewMan->addMenuItem(menu, item(kCmdDouble), "Double Size", nullptr, 0);
    viewMan->addMenuItem(menu, item(kCmdUpsideDown), "Upside Down", nullptr, 0);
    separator();
    choices(kCmdTimeSnap, kTimeSnaps, kTimeSnapTexts, 5, timeSnap);
    separator();
    choices(kCmdLevelSnap, kLevelSnaps, kLevelSnapTexts, 6, levelSnap);
    separator();
    if (timeSnap != 0 || levelSnap != 0)
        viewMan->addMenuItem(menu, item(kCmdQuantise), "Quantise to Snap", nullptr, 0);
    viewMan->addMenuItem(menu, item(kCmdUnitSpacing), "Unit Spacing", nullptr, 0);
    viewMan->addMenuItem(menu, item(kCmdEvenSpacing), "Even Spacing", nullptr, 0);
    separator();
    choices(kCmdPointer, kPointerModes, kPointerTexts, 3, static_cast<float>(pointerMode));
    separator();
    addMidiLearnMenu(menu);
    viewMan->showPopupMenu();
}

bool AM_View_MultiStage::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t itemId,
                                           void* pointer) {
    // Entries without the marker 5, or with a nonzero mode, belong to the base class.
    if ((itemId & 0xffffu) != 5u || mode != 0)
        return AM_ViewControl::handleEditCommand(x, y, mode, chosen, itemId, pointer);
    if (!chosen) return true;
    using namespace amMultiStage;
    MSEGEnvelope& env = current();
    const int n = env.numSegments;
    float value = 0.0f;
    // Only the snap and pointer entries pass a value. Without a pointer it stays 0, which means
    // off for all three.
    if (pointer) std::memcpy(&value, pointer, sizeof value);
    switch (itemId >> 16) {
    case kCmdRemovePoint:
        if (pressedPoint > 0) env.removePoint(pressedPoint);
        break;
    case kCmdLoopStartHere:
        if (pressedPoint >= 0 && pressedPoint < env.loopEnd) env.loopStart = pressedPoint;
        break;
    case kCmdLoopEndHere:
        if (pressedPoint > env.loopStart && pressedPoint <= n) env.loopEnd = pressedPoint;
        break;
    case kCmdCopy:
        // Copies the whole envelope into a buffer shared by all views of this kind. The edited
        // envelope is unchanged, so nothing is published.
        copyBuffer = env;
        copyFilled = true;
        return true;
    case kCmdPaste:
        if (!copyFilled) return true;
        env = copyBuffer;
        break;
    case kCmdHalf:
        for (int i = 0; i <= n; ++i)
            env.points[i].x *= 0.5f;
        break;
    case kCmdDouble:
        if (env.points[n].x > 64.0f) return true;
        for (int i = 0; i <= n; ++i)
            env.points[i].x *= 2.0f;
        break;
    case kCmdUpsideDown:
        for (int i = 0; i <= n; ++i)
            env.points[i].level = 1.0f - env.points[i].level;
        break;
    case kCmdTimeSnap:
        // A new snap leaves existing points where they are; they move to it only through Quantise.
        timeSnap = value;
        storeEnvelope();
        return true;
    case kCmdLevelSnap:
        levelSnap = value;
        storeEnvelope();
        return true;
    case kCmdQuantise:
        // Rounds to the nearest step by adding 0.5 and truncating. With a time snap of 4, x = 1.3
        // gives 5.7, then 5, then 1.25. Two close points can land on the same x. An axis whose
        // snap is off is left alone.
        for (int i = 0; i <= n; ++i) {
            MSEGPoint& p = env.points[i];
            if (timeSnap > 0)
                p.x = std::clamp(static_cast<float>(static_cast<int>(timeSnap * p.x + 0.5f)) / timeSnap, 0.0f,
                                 MSEGEnvelope::kMaxTime);
            if (levelSnap > 0)
                p.level = std::clamp(
                    static_cast<float>(static_cast<int>(levelSnap * p.level + 0.5f)) / levelSnap, 0.0f, 1.0f);
        }
        break;
    case kCmdUnitSpacing:
        for (int i = 0; i <= n; ++i)
            env.points[i].x = static_cast<float>(i);
        break;
    case kCmdEvenSpacing: {
        if (n <= 1) return true;
        // Spreads the points evenly from 0 to the old end. Four segments ending at 6 give a step
        // of 1.5 and points at 0, 1.5, 3, 4.5 and 6.
        const float step = env.points[n].x / static_cast<float>(n);
        float at = 0.0f;
        for (int i = 0; i <= n; ++i, at += step)
            env.points[i].x = at;
        break;
    }
    case kCmdPointer:
        // The mode travels as a float so that it can share the choices helper. It affects only the
        // display, so a repaint is enough.
        pointerMode = std::clamp(static_cast<int>(value), 0, 2);
        invalidate();
        return true;
    default:
        return AM_ViewControl::handleEditCommand(x, y, mode, chosen, itemId, pointer);
    }
    // Reached by the commands that break out of the switch. The point index is dropped because a
    // removal or paste may have given it to another point.
    pressedPoint = -1;
    publish();
    return true;
}
