// Drag actions of the clipboard model and the platform's drop effects, and the drop description
// block shown with a drag: action bits 1, 2, 4, 8, 16, 32 against the effects copy, move and link
// (on X11 the XdndActionCopy, XdndActionMove and XdndActionLink actions).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace AM_Win {

// The platform's drop effects (bits).
constexpr uint32_t kEffectNone = 0, kEffectCopy = 1, kEffectMove = 2, kEffectLink = 4;
// Drag-image types of the description.
constexpr int32_t kImageInvalid = -1, kImageNone = 0, kImageCopy = 1, kImageMove = 2, kImageLink = 4,
                  kImageLabel = 6, kImageNoImage = 8;

// Offered effects as allowed actions: move 2, copy 4, link 8, and 1, 16 and 32 when any is offered.
uint32_t allowedActionsFromEffects(uint32_t effects);
// What a drag entering the window answers first: move for a chosen 1, 2 or 16, copy for 4 or 32,
// and link always.
uint32_t entryEffect(uint32_t chosenAction);
// The effects a drag out of the editor offers: move for 1, 16 or 2, copy for 32 or 4, link always.
uint32_t sourceEffects(uint32_t allowedActions);
int32_t dropImageType(uint32_t action);
// The XDND action name of a single effect ("XdndActionCopy"), empty for none; and back.
const char* effectActionName(uint32_t effect);
uint32_t effectFromActionName(std::string_view name);

constexpr std::size_t kDropDescriptionSize = 1044;
// Image type (signed 32-bit) then message and insert text, 260 UTF-16 units each; with a message,
// both texts are cut to 259 units (never inside a surrogate pair) and zero-terminated.
std::string buildDropDescription(int32_t imageType, std::string_view message, std::string_view insert);
struct DropDescription {
    int32_t imageType = kImageInvalid;
    std::string message, insert;
};
// Nothing when the block has the wrong size or a text without its zero.
std::optional<DropDescription> parseDropDescription(std::string_view block);

} // namespace AM_Win

namespace AM_DragDrop {
// The platform effect of a chosen action: 1, 2 and 16 move, 4 and 32 copy, 8 link, others none.
uint32_t mapActionToDropEffect(uint32_t action);
} // namespace AM_DragDrop
