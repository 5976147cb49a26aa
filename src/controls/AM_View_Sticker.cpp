// The sticker's text, ports, pictures, placement, mouse and script lines.
#include "controls/AM_View_Sticker.h"

#include "controls/AM_AlignedText.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Font.h"
#include "graphics/AM_MultiFrameGraphic.h"
#include "graphics/AM_PngGraphic.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_ViewMan.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_ViewProperty.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Draws one frame of a multi-frame graphic, or a fallback graphic, with text on top. Text, picture
// name and position are each tied to a port: incoming values arrive in setPortValue, and user
// actions go out through setPortValueFromNormalized. The position ports hold offsets from the
// parent's corner while bounds are absolute, so each crossing converts. A movable sticker stays
// hidden until its first timer call has placed it. Text input spans two calls, onDoubleClick to
// start and receiveMessage to finish, which share the editing flags and buffers.
const int32_t kStickerTextTypes[] = {static_cast<int32_t>(AM_ParamKind::kComplexText)};
const int32_t kStickerFloatTypes[] = {static_cast<int32_t>(AM_ParamKind::kFloat)};
const AM_ViewPortDescriptor kStickerPorts[4] = {{0, "Text", 1, kStickerTextTypes},
                                                {1, "Sticker Image Name", 1, kStickerTextTypes},
                                                {2, "Sticker Position X", 1, kStickerFloatTypes},
                                                {3, "Sticker Position Y", 1, kStickerFloatTypes}};
constexpr char kStickerColourNames[1][32] = {"Text"};
constexpr char kStickerGraphicNames[2][32] = {"Sticker Background Ani", "Custom Image Missing FB"};

// Copies at most limit bytes of value into out (limit + 1 bytes) and terminates it.
void copyBounded(char* out, std::size_t limit, const char* value) {
    // The limit leaves out the terminator: limit 3 turns "black" into "bla" plus a zero byte. A
    // null value gives an empty text, and memmove allows value to overlap out.
    const std::size_t n = value ? strnlen(value, limit) : 0;
    std::memmove(out, value ? value : "", n);
    out[n] = '\0';
}

uint32_t stickerItem(uint32_t code) {
    // The upper 16 bits carry the command and the lower 16 the tag 5, so code 3 becomes 0x30005.
    // handleEditCommand checks the tag before it shifts the code back out.
    return (code << 16) | 5u;
}
uint32_t checkFlags(bool on) {
    return on ? AM_FontControl::kItemChecked : AM_FontControl::kItemUnchecked;
}
const char* yesOrNo(bool on) {
    return on ? "YES" : "NO";
}

// One press point and bounds for every sticker: only one is dragged at a time.
struct StickerDrag {
    float x = 0.0f, y = 0.0f;
    AM_Rect start;
};
StickerDrag stickerDrag;

} // namespace

AM_View_Sticker::AM_View_Sticker(AM_IViewMan* manager, const AM_Rect& rect) : AM_FontControl(manager, rect) {
    setupColoursAndGraphics(0, 4, kStickerPorts, 0, nullptr, 1, kStickerColourNames, 2, kStickerGraphicNames,
                            true);
    // Black is only the default for a sticker that was set up without a text colour.
    if (!colours[0] && viewMan) colours[0] = viewMan->findColour("black");
    setFactory(&AM_createControl<AM_View_Sticker>);
    setInstanceName(kTypeName);
    setText(name);
}

void AM_View_Sticker::setText(const char* value) {
    copyBounded(text, kShortSize - 1, value);
    invalidate();
}

// ---------------------------------------------------------------- ports

void AM_View_Sticker::connectParameterPort(int port, const ParameterInfo* info) {
    // A text parameter's maxValue is its length in bytes, with negative values taken as 0. The
    // long buffer gets one byte more for the terminator. Other parameter types, and a null info,
    // leave capacity as it was.
    if (port == 0 && info && AM_ParamKind::isText(info->type)) {
        const int c = static_cast<int>(std::max(0.0f, info->maxValue));
        if (c > capacity && c > kShortSize) longText.assign(static_cast<std::size_t>(c) + 1, '\0');
        capacity = c;
    }
    AM_FontControl::connectParameterPort(port, info);
}

// Gives null when graphic 0 is absent or of another type, so callers have to test the result.
AM_MultiFrameGraphic* AM_View_Sticker::pictures() const {
    return dynamic_cast<AM_MultiFrameGraphic*>(getGraphic(0));
}

// Returns true when a frame can't be used, which includes null and any graphic that is not a PNG.
// Callers rely on this: after a false result they use the frame without a null test. Asking may
// also load the picture.
bool AM_View_Sticker::pictureFailed(AM_Graphic* frame) {
    auto* png = dynamic_cast<AM_PngGraphic*>(frame);
    if (!png) {
        AM_printMessage("not a png? how did %s get here?", frame ? frame->getName() : "(none)");
        return true;
    }
    return !png->ensureLoaded();
}

void AM_View_Sticker::setPortValue(int32_t port, const void* value) {
    AM_FontControl::setPortValue(port, value);
    if (!value) return;
    if (port == 0) {
        const auto* incoming = static_cast<const char*>(value);
        if (usesLongText()) {
            // The copy below may write capacity + 1 bytes, so the buffer is brought up to that
            // size first.
            if (longText.size() < static_cast<std::size_t>(capacity) + 1)
                longText.assign(static_cast<std::size_t>(capacity) + 1, '\0');
            // Clearing the whole buffer leaves no tail of an earlier, longer text behind the new
            // terminator.
            std::fill(longText.begin(), longText.end(), '\0');
            copyBounded(longText.data(), static_cast<std::size_t>(capacity), incoming);
            AM_printMessage("%s new paramLongText: '%s'\n", name, longText.data());
        } else {
            // Capacity comes from the parameter and can exceed the short buffer, hence the clamp
            // to its last usable byte.
            copyBounded(text, static_cast<std::size_t>(std::clamp(capacity, 0, kShortSize - 1)), incoming);
        }
    } else if (port == 1) {
        if (AM_MultiFrameGraphic* multi = pictures()) {
            const auto* pictureName = static_cast<const char*>(value);
            pictureIndex = multi->indexOfFrame(pictureName);
            // A negative index means that no frame has this name. An empty name then selects the
            // first frame that loads, while an unknown name keeps the negative index and paint
            // falls back to the other graphic.
            if (pictureIndex < 0 && !*pictureName) {
                for (int i = 0; i < multi->getFrameCount(); ++i) {
                    AM_Graphic* frame = multi->getFrame(i);
                    if (!pictureFailed(frame)) {
                        pictureIndex = i;
                        break;
                    }
                    AM_printMessage(
                        "Background Image %s can not be loaded, will skip this one and try next image\n",
                        frame ? frame->getName() : "");
                }
            }
        }
    } else if (port == 2 || port == 3) {
        float v = 0.0f;
        std::memcpy(&v, value, sizeof v);
        AM_ViewControl* pane = getParentControl();
        // The value -1 stands for "not set" and moves nothing. Other values are offsets from the
        // parent: with the parent at x 100, a value of 30 puts the left edge at 130.
        if (v != -1.0f && pane) {
            AM_Rect moved = bounds;
            (port == 2 ? moved.x : moved.y) = v + (port == 2 ? pane->getBounds().x : pane->getBounds().y);
            // translate takes a distance, not a target. The axis that this port doesn't control
            // gets a distance of 0.
            translate(moved.x - bounds.x, moved.y - bounds.y);
        }
    }
    invalidate();
}

// ---------------------------------------------------------------- placement

float AM_View_Sticker::positionValue(int port) {
    // An unbound port and a missing value both read as -1, the same mark that a parameter uses for
    // an unset position.
    float v = -1.0f;
    if (const void* current = portBound(port) ? getParameterValuePointer(port) : nullptr)
        std::memcpy(&v, current, sizeof v);
    return v;
}

// The margin is added on every side, so an area 40 wide with margin 20 is redrawn 80 wide.
void AM_View_Sticker::redrawAround(const AM_Rect& area, float margin) {
    if (viewMan)
        viewMan->redrawArea(
            {area.x - margin, area.y - margin, area.width + 2.0f * margin, area.height + 2.0f * margin});
}

// Does its work once, on the first tick, and then switches the timer off. For a movable sticker
// this is the step that applies the stored position and makes it visible.
void AM_View_Sticker::timer() {
    if (!firstTick) return;
    firstTick = false;
    redrawAround(bounds, 20.0f);
    if (!movable) {
        setWantsTimer(false);
        return;
    }
    AM_ViewControl* pane = getParentControl();
    const float px = positionValue(2), py = positionValue(3);
    // Both coordinates must be set; one alone is ignored here.
    if (pane && px != -1.0f && py != -1.0f) {
        const AM_Rect& p = pane->getBounds();
        AM_printMessage("AM_View_Sticker::timer x: %f, y: %f offset", static_cast<double>(px),
                        static_cast<double>(py));
        float x = p.x + px, y = p.y + py;
        // The upper limit is applied before the lower one, so a sticker larger than its parent
        // lines up with the left and top edges. With a parent 100 wide at x 0 and a sticker 120
        // wide, the first step gives at most -20 and the second raises it to 0.
        x = std::min(x, p.x + p.width - bounds.width), y = std::min(y, p.y + p.height - bounds.height);
        x = std::max(x, p.x), y = std::max(y, p.y);
        AM_printMessage("parentBounds %f, %f absoluteBounds %f, %f", static_cast<double>(p.x),
                        static_cast<double>(p.y), static_cast<double>(x), static_cast<double>(y));
        translate(x - bounds.x, y - bounds.y);
    }
    // Unset positions keep the place the layout script gave.
    placed = true;
    // The placed flag has to be set before this call, because setVisible turns a request to show
    // an unplaced movable sticker into a hide.
    setVisible(true, kAllLayers, false);
    setWantsTimer(false);
    if (viewMan) viewMan->requestTimerChainUpdate();
}

void AM_View_Sticker::setVisible(bool visible, uint32_t layerMask, bool withSiblings) {
    // Until timer has placed it, a movable sticker would show at its layout position and then
    // jump. The request to show is therefore answered with a hide, except in edit mode, where the
    // sticker must be reachable.
    if (visible && movable && !placed && !hasEditFlag()) {
        AM_FontControl::setVisible(false, layerMask, false);
        // The base call above was told to leave the siblings alone, since it would have hidden
        // them too. They get the original request to show from here.
        if (withSiblings)
            if (auto* next = dynamic_cast<AM_ViewControl*>(getNextSibling()))
                next->setVisible(true, layerMask, true);
        return;
    }
    AM_FontControl::setVisible(visible, layerMask, withSiblings);
}

// ---------------------------------------------------------------- mouse and keys

void AM_View_Sticker::onDoubleClick(float x, float y, uint32_t modifiers) {
    (void)x, (void)y;
    if (!viewMan) return;
    // In edit mode the input works directly on the sticker's own text and needs no port. That is
    // why receiveMessage only has to redraw when it ends.
    if (hasEditFlag()) {
        editing = true, editingLong = false;
        viewMan->beginTextInput(this, kShortSize - 1, text, text, 0);
        return;
    }
    // Modifier bit 2 marks the press that mouseDown answers with the picture menu, so it must not
    // start text input as well.
    if (!textEditable || !portBound(0) || (modifiers & 2u)) return;
    editing = true;
    editingLong = usesLongText();
    if (editingLong) {
        // Edited on a copy so that a cancelled input changes nothing.
        editCopy = longText;
        viewMan->beginTextInput(this, capacity, editCopy.data(), editCopy.data(), 0);
        return;
    }
    // The limit is one below capacity and stays within the edit buffer: capacity 32 allows 31
    // bytes, capacity 0 allows none. receiveMessage computes the same limit again when the input
    // ends.
    const std::size_t limit = static_cast<std::size_t>(std::clamp(capacity - 1, 0, kEditSize - 1));
    copyBounded(editBuffer.data(), limit, text);
    viewMan->beginTextInput(this, static_cast<int32_t>(limit), editBuffer.data(), editBuffer.data(), 0);
}

void AM_View_Sticker::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    if (kind == kMsgTextInputEnded) {
        // An end message without an input started by onDoubleClick is ignored. The flag is cleared
        // before the result is used, so one input is delivered once.
        if (!editing) return;
        editing = false;
        const bool cancelled = index != 0;
        // A nonzero index reports a cancelled input. The buffers are then left unused and the port
        // keeps its value.
        if (hasEditFlag() || cancelled || !portBound(0)) {
            invalidate();
            return;
        }
        if (editingLong) {
            // The terminator is written again before the buffer is passed on as a string, whatever
            // the input left in the last byte.
            editCopy.back() = '\0';
            setPortValueFromNormalized(0, editCopy.data());
        } else {
            const std::size_t limit = static_cast<std::size_t>(std::clamp(capacity - 1, 0, kEditSize - 1));
            editBuffer[limit] = '\0';
            setPortValueFromNormalized(0, editBuffer.data());
        }
        invalidate();
        return;
    }
    if (kind == 70) {
        invalidate();
        return;
    }
    AM_FontControl::receiveMessage(sender, kind, index, data);
}

bool AM_View_Sticker::mouseDown(float x, float y, uint32_t modifiers) {
    if (!viewMan) return true;
    if (modifiers & 2u) {
        const int32_t menu = viewMan->createMainMenu(this, x, y, kEditMenuContext);
        if (AM_MultiFrameGraphic* multi = pictures()) {
            const int count = std::min(multi->getFrameCount(), kMaxPictures);
            // The position in this menu is the frame index, and handleEditCommand turns it back
            // into one. Frames that fail to load are therefore listed with a note, not left out;
            // choosePicture refuses them.
            for (int i = 0; i < count; ++i) {
                AM_Graphic* frame = multi->getFrame(i);
                auto* png = dynamic_cast<AM_PngGraphic*>(frame);
                std::string title = pictureTitle(png ? png->getFileName() : frame ? frame->getName() : "");
                if (pictureFailed(frame)) title += " (Format Error)";
                viewMan->addMenuItem(menu, stickerItem(kCmdFirstPicture + static_cast<uint32_t>(i)),
                                     title.c_str(), nullptr, checkFlags(i == pictureIndex));
            }
        }
        if (imageCustomizable) {
            viewMan->addMenuItem(menu, 0, "", nullptr, 0x80000u);
            viewMan->addMenuItem(menu, stickerItem(kCmdOpenFolder), "Open custom folder.. ", nullptr, 0);
        }
        viewMan->showPopupMenu();
        return true;
    }
    if (movable) {
        // Keeps the press point together with the bounds at that moment. mouseDrag measures from
        // these two, so rounding errors don't add up over a long drag.
        stickerDrag = {x, y, bounds};
        invalidate();
    }
    return true;
}

void AM_View_Sticker::sendPosition() {
    AM_ViewControl* pane = getParentControl();
    if (!pane) {
        AM_printMessage("AM_View_Sticker::mouseDrag: NOOO parent pane??? :-o?");
        return;
    }
    // Reverses the conversion in setPortValue: a left edge at 130 in a parent at 100 is sent as
    // 30. Without a parent there is no origin to measure from, so nothing is sent.
    const float left = bounds.x - pane->getBounds().x, top = bounds.y - pane->getBounds().y;
    if (portBound(2)) setPortValueFromNormalized(2, &left);
    if (portBound(3)) setPortValueFromNormalized(3, &top);
}

void AM_View_Sticker::mouseDrag(float x, float y, uint32_t modifiers) {
    (void)modifiers;
    if (!movable) return;
    const AM_Rect before = bounds;
    // Only whole steps from the starting place are used: a press at 10 dragged to 14.6 moves the
    // sticker by 5.
    float nx = stickerDrag.start.x + std::round(x - stickerDrag.x);
    float ny = stickerDrag.start.y + std::round(y - stickerDrag.y);
    if (AM_ViewControl* pane = getParentControl()) {
        const AM_Rect& p = pane->getBounds();
        // The limits are applied in the same order as in timer, so an oversized sticker sticks to
        // the left and top edges here too. A position inside the parent also never gives a
        // negative offset, which keeps it apart from the -1 mark.
        nx = std::max(std::min(nx, p.x + p.width - bounds.width), p.x);
        ny = std::max(std::min(ny, p.y + p.height - bounds.height), p.y);
    }
    translate(nx - bounds.x, ny - bounds.y);
    auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
    const float margin = 50.0f * (manager ? manager->getGuiScale() : 1.0f);
    // The old place has to be redrawn as well as the new one, or the sticker would leave its image
    // behind.
    redrawAround(before, margin);
    redrawAround(bounds, margin);
    // Comes after the move because it reads the new bounds.
    sendPosition();
}

void AM_View_Sticker::mouseWheel(float x, float y, uint32_t modifiers, float step) {
    (void)x, (void)y, (void)modifiers;
    if (!portBound(1)) return;
    if (viewMan) viewMan->setWheelGestureControl(this);
    // Only the direction counts, so a step of 3.0 still advances one picture.
    int s = step > 0.0f ? 1 : step < 0.0f ? -1 : 0;
    AM_MultiFrameGraphic* multi = pictures();
    const int last = std::max(0, std::min((multi ? multi->getFrameCount() : pictureCount) - 1, kMaxPictures));
    int current = pictureIndex;
    // The number of tries is limited because the search turns round at the ends; with only broken
    // pictures it would otherwise run back and forth without end.
    for (int tries = 0; tries < kMaxPictures + 1; ++tries) {
        const int next = std::clamp(current + s, 0, last);
        // At the first or last picture the clamp gives the same index again, and the current
        // picture stays.
        if (next == current) break;
        current = next;
        if (!multi) continue;
        AM_Graphic* frame = multi->getFrame(next);
        // Broken pictures are passed over, and one at either end reverses the search. With three
        // pictures, the last one broken and index 1 showing, a step up tries 2, turns round and
        // settles on 1 again.
        if (pictureFailed(frame)) {
            if (next == last)
                s = -1;
            else if (next == 0)
                s = 1;
            continue;
        }
        pictureIndex = next;
        setPortValueFromNormalized(1, frame->getName());
        break;
    }
}

bool AM_View_Sticker::handleValueKey(int32_t key, uint32_t modifiers) {
    (void)modifiers;
    // The size keys work in edit mode only; otherwise false tells the caller that the key was not
    // used.
    if (!hasEditFlag() || (key != '+' && key != '-')) return false;
    if (key == '+')
        fontSize += 1.0f;
    else if (fontSize > 3.0f)
        fontSize -= 1.0f;
    invalidate();
    return true;
}

// ---------------------------------------------------------------- pictures and menus

std::string AM_View_Sticker::pictureTitle(const char* fileName) {
    // Turns a file name into a menu title by removing the folder, a numeric prefix and the
    // extension: "skin/01_Blue Sky.png" becomes "Blue Sky". A null name gives an empty title.
    std::string_view title = fileName ? fileName : "";
    if (const std::size_t slash = title.find_last_of("/\\"); slash != std::string_view::npos)
        title.remove_prefix(slash + 1);
    std::size_t digits = 0;
    while (digits < title.size() && title[digits] >= '0' && title[digits] <= '9')
        ++digits;
    // The number goes only if an underscore and more text follow it, so "2024.png" keeps its
    // digits and "12_" stays whole.
    if (digits > 0 && digits + 1 < title.size() && title[digits] == '_') title.remove_prefix(digits + 1);
    // Only the last extension is cut, which makes "a.b.png" into "a.b". A dot in first place is
    // kept, as the title would otherwise be empty.
    if (const std::size_t dot = title.rfind('.'); dot != std::string_view::npos && dot > 0)
        title = title.substr(0, dot);
    return std::string(title);
}

// Builds the images folder, then the path name, then the graphic's name, skipping empty parts. An
// absent graphic, manager or images folder gives no path, and then the menu command does nothing.
std::optional<std::filesystem::path> AM_View_Sticker::customFolder() const {
    AM_MultiFrameGraphic* multi = pictures();
    auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
    if (!multi || !manager) return std::nullopt;
    const std::optional<std::filesystem::path> images = manager->getImagesPath();
    if (!images) return std::nullopt;
    // Both names come from the skin: neither may climb out of the images folder.
    const char* pathName = manager->getPathName(multi->getPathIndex());
    std::filesystem::path folder = *images;
    for (const std::string_view part :
         {std::string_view(pathName ? pathName : ""), std::string_view(multi->getName())}) {
        if (part.empty()) continue;
        // Each name has to be a single folder name. The test for two dots looks anywhere in the
        // name, so "a..b" is refused too.
        if (part.find_first_of("/\\") != std::string_view::npos ||
            part.find("..") != std::string_view::npos) {
            AM_printMessage("AM_View_Sticker: refusing the custom folder name '%.*s'",
                            static_cast<int>(part.size()), part.data());
            return std::nullopt;
        }
        folder /= std::string(part);
    }
    return folder;
}

void AM_View_Sticker::choosePicture(int index) {
    AM_MultiFrameGraphic* multi = pictures();
    if (!multi || index < 0 || index >= multi->getFrameCount()) return;
    AM_Graphic* frame = multi->getFrame(index);
    // This test must come before the name is sent, since it also rules out a null frame.
    if (pictureFailed(frame)) {
        AM_printMessage("the image %s has failed to load. we should do something about it.",
                        frame ? frame->getName() : "");
        return;
    }
    // The port carries the frame's name, not its index; setPortValue looks the index up again from
    // the name.
    setPortValueFromNormalized(1, frame->getName());
    pictureIndex = index;
    invalidate();
}

bool AM_View_Sticker::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                        void* pointer) {
    // A report without a chosen item counts as handled and changes nothing.
    if (!chosen) return true;
    if (mode == kEditMenuContext && (item & 0xffffu) == 5u) {
        const uint32_t code = item >> 16;
        switch (code) {
        case kCmdMovable:
            movable = !movable;
            return true;
        case kCmdTextEditable:
            textEditable = !textEditable;
            return true;
        case kCmdImageCustomizable:
            imageCustomizable = !imageCustomizable;
            return true;
        case kCmdAlignLeft:
            setTextAlignment(kAlignLeft), invalidate();
            return true;
        case kCmdAlignCenter:
            setTextAlignment(kAlignCenter), invalidate();
            return true;
        case kCmdAlignRight:
            setTextAlignment(kAlignRight), invalidate();
            return true;
        case kCmdOpenFolder:
            if (auto* manager = dynamic_cast<AM_ViewMan*>(viewMan))
                if (const auto folder = customFolder())
                    manager->handleCommand(AM_ViewMan::commandCode("_dir"), folder->c_str());
            return true;
        default:
            // The picture codes are a block of kMaxPictures values from kCmdFirstPicture on, so
            // the difference is the frame index that mouseDown listed. Codes outside the block go
            // on to the base class.
            if (code >= kCmdFirstPicture && code < kCmdFirstPicture + kMaxPictures) {
                choosePicture(static_cast<int>(code - kCmdFirstPicture));
                return true;
            }
        }
    }
    return AM_FontControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

void AM_View_Sticker::buildEditMenu(float x, float y, bool open) {
    if (!viewMan) return;
    // With open false a caller has already opened the menu and will show it, so this method only
    // adds its entries. The base class is called with false for the same reason.
    const int32_t menu = open ? AM_openEditMenu(*this, x, y) : 0;
    AM_FontControl::buildEditMenu(x, y, false);
    viewMan->addMenuItem(menu, stickerItem(kCmdMovable), "movable", nullptr, checkFlags(movable));
    viewMan->addMenuItem(menu, stickerItem(kCmdTextEditable), "text editable", nullptr,
                         checkFlags(textEditable));
    viewMan->addMenuItem(menu, stickerItem(kCmdImageCustomizable), "show open folder", nullptr,
                         checkFlags(imageCustomizable));
    viewMan->addMenuItem(menu, 0, "", nullptr, 0x80000u);
    viewMan->addMenuItem(menu, stickerItem(kCmdAlignLeft), "align left", nullptr,
                         checkFlags(alignment == kAlignLeft));
    viewMan->addMenuItem(menu, stickerItem(kCmdAlignCenter), "align center", nullptr,
                         checkFlags(alignment == kAlignCenter));
    viewMan->addMenuItem(menu, stickerItem(kCmdAlignRight), "align right", nullptr,
                         checkFlags(alignment == kAlignRight));
    if (open) viewMan->showPopupMenu();
}

// ---------------------------------------------------------------- paint

void AM_View_Sticker::paint(AM_Context& context) {
    context.setFont(font);
    context.setFontSize(fontSize);
    AM_Graphic* background = getGraphic(0);
    AM_Graphic* fallback = getGraphic(1);
    bool drawn = false;
    if (background && pictureIndex != -1) {
        // The frame count is read again only when the graphic itself changes. Any other type
        // counts as having no frames.
        if (background != lastDrawn) {
            lastDrawn = background;
            auto* multi = dynamic_cast<AM_MultiFrameGraphic*>(background);
            if (!multi)
                AM_printMessage("that's totally the wrong graphic type (%s)!", background->getTypeName());
            pictureCount = multi ? multi->getFrameCount() : 0;
        }
        // An index beyond the end moves to the last frame: 7 with five frames becomes 4. With no
        // frames it becomes -1 and the fallback graphic is drawn.
        if (pictureIndex >= pictureCount) pictureIndex = pictureCount - 1;
        if (pictureIndex >= 0) {
            auto* multi = dynamic_cast<AM_MultiFrameGraphic*>(background);
            AM_Graphic* frame = multi ? multi->getFrame(pictureIndex) : nullptr;
            if (frame && portBound(1)) {
                const auto* current = static_cast<const char*>(getParameterValuePointer(1));
                // The port may hold an older or empty name, for instance after the index was
                // corrected above. The comparison keeps paint from sending the same name on every
                // redraw.
                if (!current || std::strcmp(current, frame->getName()) != 0)
                    setPortValueFromNormalized(1, frame->getName());
            }
            // The graphic takes its frame as a position from 0 to 1: index 2 of five frames gives
            // 0.5. A single frame is handled apart because the division would be by zero.
            const float position =
                pictureCount > 1 ? static_cast<float>(pictureIndex) / static_cast<float>(pictureCount - 1)
                                 : 0.0f;
            background->draw(context, bounds, position);
            drawn = true;
        }
    }
    if (!drawn && fallback) fallback->draw(context, bounds, 1.0f);

    if (AM_Colour* ink = getColour(0))
        context.setColour(ink);
    else
        context.setColourHex(0x000000FF);
    // The offsets shift the text box but not its size, so a large offset moves text past the
    // sticker's edge.
    const AM_Rect box{bounds.x + textOffsetX, bounds.y + textOffsetY + verticalOffset, bounds.width,
                      bounds.height};
    if (usesLongText()) {
        // The line height is cut to a whole number: size 11 gives 16, not 16.5.
        const float lineHeight = std::trunc(fontSize * 1.5f);
        measuredHeight = context.drawTextWrapped(getLongText(), box, alignment, lineHeight) + 10.0f;
    } else {
        AM_drawAlignedText(context, text, box, *this);
    }
}

// ---------------------------------------------------------------- script lines

void AM_View_Sticker::writeProperties(std::FILE* file) {
    // Without a file the sticker's own lines are skipped, but the base class is still called.
    if (file) {
        std::fprintf(file, "\nPROPERTY control='%s' name='movable' id='0' value='%s'", name,
                     yesOrNo(movable));
        std::fprintf(file, "\nPROPERTY control='%s' name='textEditable' id='0' value='%s'", name,
                     yesOrNo(textEditable));
        std::fprintf(file, "\nPROPERTY control='%s' name='imageCustomizable' id='0' value='%s'", name,
                     yesOrNo(imageCustomizable));
        // An offset of 0 is the default and is not written.
        if (textOffsetX != 0.0f)
            std::fprintf(file, "\nPROPERTY control='%s' name='textOffsetX' id='0' value='%f'", name,
                         static_cast<double>(textOffsetX));
        if (textOffsetY != 0.0f)
            std::fprintf(file, "\nPROPERTY control='%s' name='textOffsetY' id='0' value='%f'", name,
                         static_cast<double>(textOffsetY));
        if (font)
            std::fprintf(file, "\nPROPERTY control='%s' name='font' id='0' value='%s'", name,
                         font->getName());
    }
    AM_FontControl::writeProperties(file);
}

void AM_View_Sticker::readProperty(const char* propertyName, int32_t id, const char* value) {
    // The base class sees every property first, including those handled below and calls with null
    // arguments.
    AM_FontControl::readProperty(propertyName, id, value);
    if (!propertyName || !value) return;
    const std::string_view key = propertyName;
    // Only the exact text "YES" switches a flag on. Any other value, "NO" included, leaves the
    // flag as it is.
    const bool yes = std::strcmp(value, "YES") == 0;
    if (key == "stickerTextAlignment")
        setTextAlignment(static_cast<int32_t>(std::atoi(value)));
    else if (key == "stickerTextVAlignment")
        setVerticalAlignment(static_cast<int32_t>(std::atoi(value)));
    else if (key == "displayTextSize")
        setFontSize(std::strtof(value, nullptr));
    else if (key == "displayTextVOffset")
        setVerticalOffset(std::strtof(value, nullptr));
    else if (key == "textOffsetX")
        textOffsetX = std::strtof(value, nullptr);
    else if (key == "textOffsetY")
        textOffsetY = std::strtof(value, nullptr);
    else if (key == "movable" && yes)
        movable = true;
    else if (key == "textEditable" && yes)
        textEditable = true;
    else if (key == "imageCustomizable" && yes)
        imageCustomizable = true;
}

int AM_View_Sticker::listProperties(AM_ViewProperty* out, int capacityLeft) {
    // The font entries come first and n carries on from their count. When the array is full the
    // remaining entries are dropped, and the result is the number in use.
    int n = listFontProperties(out, capacityLeft);
    const AM_ViewProperty own[kPropertyCount] = {
        AM_ViewProperty::makeFloat("Text Offset X", &textOffsetX, -100.0f, 100.0f, 0.0f, 1.0f),
        AM_ViewProperty::makeFloat("Text Offset Y", &textOffsetY, -100.0f, 100.0f, 0.0f, 1.0f),
        AM_ViewProperty::makeOnOff("Text Editable", &textEditable, false),
        AM_ViewProperty::makeOnOff("Movable", &movable, false),
        AM_ViewProperty::makeOnOff("Image Customizable", &imageCustomizable, false)};
    for (const AM_ViewProperty& p : own)
        if (n < capacityLeft) out[n++] = p;
    return n;
}
