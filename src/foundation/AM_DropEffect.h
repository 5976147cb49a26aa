// Which drop effect a receiver announces while something is dragged over it, the drag session's
// drop flag, and the placing of a picture in a frame by its orientation.
#pragma once

#include <cstdint>

// Drop effects: a bit set, 0 = refused.
namespace AM_DropEffect {
constexpr uint32_t kNone = 0;
constexpr uint32_t kOwnAction = 1; // the receiver's own action (load a curve, import, unpack in)
constexpr uint32_t kMove = 2;
constexpr uint32_t kCopy = 4;
constexpr uint32_t kLink = 8; // never chosen
constexpr uint32_t kExtra16 = 16;
constexpr uint32_t kExtra32 = 32;
} // namespace AM_DropEffect

// Modifier keys of a drag.
namespace AM_DragModifier {
constexpr uint32_t kShift = 1;
constexpr uint32_t kControl = 2;
constexpr uint32_t kAlt = 4;
} // namespace AM_DragModifier

#include <string>

// The drop description under the drag image: starts refused, "Not Allowed".
struct AM_ClipboardDropInfo {
    uint32_t dropEffect = 0; // the chosen action
    std::string message = "Not Allowed";
    std::string insert; // the insert text the message may name with %1
};

namespace AM_DragDrop {

// The state of the current drag, kept by the editor. The platform layer derives its own core
// (content, drop target) from it.
struct SessionCore {
    enum State : int32_t { kIdle = 0, kGuiDrag = 1, kPlatformDrag = 2 };

    virtual ~SessionCore() = default;
    // Back to idle: no effects, description refused, flags clear. Position and modifiers stay.
    virtual void reset();
    // Sets the description's texts; marks it changed only when they differ from what it holds.
    void describe(const std::string& message, const std::string& insert);

    int32_t state = kIdle;
    uint32_t allowedEffects = 0; // what the dragged content allows
    float x = 0.0f, y = 0.0f;    // pointer of the last movement, GUI units
    uint32_t modifiers = 0;      // AM_DragModifier bits, refreshed while the pointer moves
    AM_ClipboardDropInfo currentDropInfo;
    AM_ClipboardDropInfo previousDropInfo; // what the platform was told last
    uint8_t dropFlag = 0;
    bool descriptionChanged = false;
    bool droppedHere = false; // the drag ended on this editor's own window
};

// What receivers get for the duration of a drag; refers to the core and does not own it.
class Session {
public:
    explicit Session(SessionCore& core) : core(core) {}
    virtual ~Session() = default;
    // Keeps the low 8 bits.
    virtual void setDropFlag(uint32_t value) { core.dropFlag = static_cast<uint8_t>(value & 0xFFu); }
    virtual uint32_t getDropFlag() const { return core.dropFlag; }

    SessionCore& getCore() const { return core; }

private:
    SessionCore& core;
};

// The first effect, in copy-first order (4, 2, 16, 32, 1) or move-first order (2, 4, 32, 16, 1),
// that is both offered and allowed; 0 when none. Move-first applies when moveByDefault is set and
// Control is not held, or when it is clear and Control is held. The result is also written into
// dropInfo and into the session's current drop description.
uint32_t chooseDropEffect(AM_ClipboardDropInfo& dropInfo, Session& session, uint32_t offeredEffects,
                          bool moveByDefault);

} // namespace AM_DragDrop

struct AM_Rect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;

    // Moves this rectangle (size kept) by code: code / 6 horizontally, code % 6 vertically, each
    // 1 outside before, 2 first edges, 3 centred, 4 last edges, 5 outside after, others kept.
    void alignTo(const AM_Rect& target, int code);
    // The resize handle under the point: 0 top left, 1 top middle, 2 top right, 3 right middle,
    // 4 bottom right, 5 bottom middle, 6 bottom left, 7 left middle; -1 inside or outside. Handles
    // are 7 wide (5 when a side is 14 or less).
    int findResizeHandle(float px, float py) const;
};

// Replaces picture with the picture placed in frame: an upright picture gets the frame's height, a
// wide one its width, each centred in the other direction (and possibly larger than the frame); a
// square picture, or a size that is not a number, gets the frame itself. Only picture's size is read.
void AM_fitRectAspect(AM_Rect& picture, const AM_Rect& frame);
