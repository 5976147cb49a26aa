// The window's text input: the "Enter Text" dialogs and the inline edit field over a control, and
// the way back into the control's buffer through the exchange buffer.
#include "gui/AM_AGG_ViewMan.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_Tree.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Colour.h"
#include "gui/AM_FontControl.h"
#include "gui/AM_ViewControl.h"
#include "platform/AM_NativeDialogs.h"
#include "platform/AM_NativeText.h"
#include "platform/AM_WindowsWindow.h"
#include "platform/x11/AM_X11EditField.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The one exchange buffer of every text input of the process (UTF-8, 1024 bytes with the NUL).
std::string& exchangeText() {
    static std::string text;
    return text;
}

// The request's text, at most maxLength bytes of it.
std::string requestText(const char* buffer, int32_t maxLength) {
    if (!buffer) return {};
    return std::string(buffer, strnlen(buffer, static_cast<std::size_t>(std::max(maxLength, 0))));
}

// The field's background (0xRRGGBB): the control's own first colour, else that of the nearest
// control around it that paints one, so that the field looks like the panel it opens on (a value
// box paints no background of its own); white outside any.
uint32_t editFieldBackground(const AM_ViewControl* control) {
    for (const AM_ViewControl* c = control; c; c = c->getParentControl())
        if (const AM_Colour* colour = c->getColour(0); colour && colour->getAlpha() >= 0.5f)
            return colour->getRGBA32() >> 8;
    return 0xFFFFFF;
}

using FieldPlace = AM_X11::EditField::Place;

// A layout rectangle in whole device pixels, grown outward to every pixel it touches.
FieldPlace devicePixelsAround(const AM_Rect& r, float scale, float offsetX, float offsetY) {
    const int left = static_cast<int>(std::floor((r.x + offsetX) * scale)),
              top = static_cast<int>(std::floor((r.y + offsetY) * scale));
    return {left, top, static_cast<int>(std::ceil((r.x + r.width + offsetX) * scale)) - left,
            static_cast<int>(std::ceil((r.y + r.height + offsetY) * scale)) - top};
}

bool editFieldMeets(const FieldPlace& a, const FieldPlace& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Every control shown beside the target (neither holding it nor held by it) that the field must
// leave visible; one that already overlaps the target (a backdrop) cannot be spared and is left out.
void collectNeighbours(AM_Tree* node, const AM_ViewControl* target, const FieldPlace& targetPlace,
                       const AM_AGG_Context& context, std::vector<FieldPlace>& out) {
    for (AM_Tree* at = node ? node->getFirstChild() : nullptr; at; at = at->getNextSibling()) {
        auto* c = dynamic_cast<AM_ViewControl*>(at);
        if (c == target) continue;
        if (c) {
            if (!c->isVisible(false)) continue; // nor anything inside it
            const FieldPlace p = devicePixelsAround(c->getBounds(), context.getScale(),
                                                    context.getDeviceOffsetX(), context.getDeviceOffsetY());
            if (!editFieldMeets(p, targetPlace)) out.push_back(p);
        }
        collectNeighbours(at, target, targetPlace, context, out);
    }
}

// The field over the control where it hides none of its neighbours: inside the control's card
// (its parent), else inside the next container up, four font sizes wide or else as wide as the
// control; as fitted about the control when no container has room.
FieldPlace placeEditField(AM_GuiObject* topView, const AM_ViewControl* control, const FieldPlace& over,
                          float fontSize, const AM_AGG_Context& context) {
    const float s = context.getScale(), ox = context.getDeviceOffsetX(), oy = context.getDeviceOffsetY();
    const auto* top = dynamic_cast<const AM_ViewControl*>(topView);
    const FieldPlace window = top ? devicePixelsAround(top->getBounds(), s, ox, oy) : FieldPlace{};
    const FieldPlace fitted = AM_X11::EditField::fit(over.x, over.y, over.width, over.height, fontSize,
                                                     window.x + window.width, window.y + window.height);
    if (!control) return fitted;
    std::vector<FieldPlace> neighbours;
    collectNeighbours(topView, control, over, context, neighbours);
    for (const AM_ViewControl* area = control->getParentControl(); area; area = area->getParentControl()) {
        // Inside the window too (a container may reach beyond it).
        FieldPlace room = devicePixelsAround(area->getBounds(), s, ox, oy);
        if (top) {
            const int right = std::min(room.x + room.width, window.x + window.width),
                      bottom = std::min(room.y + room.height, window.y + window.height);
            room.x = std::max(room.x, window.x), room.y = std::max(room.y, window.y);
            room.width = right - room.x, room.height = bottom - room.y;
        }
        // A control between two others keeps its own width (a longer text scrolls).
        for (const int width : {fitted.width, std::max(over.width, 1)})
            if (auto placed = AM_X11::EditField::place(over, width, fitted.height, room, neighbours))
                return *placed;
    }
    return fitted;
}

} // namespace

const std::string& AM_AGG_ViewMan::getExchangeText() {
    return exchangeText();
}

void* AM_AGG_ViewMan::requestTextInput(AM_ViewControl* control, int32_t maxLength, char* buffer,
                                       void* userValue) {
    return requestTextInput(control, maxLength, buffer, userValue, false);
}

void* AM_AGG_ViewMan::requestTextInput(AM_ViewControl* control, int32_t maxLength, char* buffer,
                                       void* userValue, bool multiLine) {
    if (getTextInputNesting() > 0) {
        AM_printMessage("not starting new text input, because there seems to be one other open input window");
        return userValue;
    }
    destroyDialogWindow();
    std::optional<std::pair<int, int>> place;
    if (control) {
        const AM_Rect device = context->toDeviceRect(control->getBounds());
        place =
            std::make_pair(static_cast<int>(std::lround(device.x)), static_cast<int>(std::lround(device.y)));
    }
    const int32_t resource = multiLine ? AM_NativeDialogs::kEnterTextMultiLine : AM_NativeDialogs::kEnterText;
    dialogWindow = dialogs().createDialog(resource, getDialogParent(), place, [this](int32_t button) {
        if (button == AM_NativeDialogs::kOk) {
            char text[AM_NativeText::kExchangeBufferSize];
            getDialogText(dialogWindow.get(), AM_NativeDialogs::kNameField, text, sizeof text);
            exchangeText() = text;
            abortTextInput(false);
        }
        abortTextInput(true); // after OK there is no request left: it only closes
        destroyDialogWindow();
    });
    // Without a dialog (no display) the request still stands until it is aborted.
    if (dialogWindow) dialogResource = resource;
    setNativeDialogOpen(true);
    void* result = AM_ViewMan::requestTextInput(control, maxLength, buffer, userValue);
    const std::string text = requestText(buffer, getTextInputMaxLength());
    exchangeText() = text;
    const std::string shown =
        text.empty() ? std::string("...")
                     : AM_NativeText::toDialogLineEnds(text, AM_NativeText::kExchangeBufferSize - 1);
    if (dialogWindow) {
        setDialogText(dialogWindow.get(), AM_NativeDialogs::kNameField, shown.c_str());
        dialogWindow->focusItem(AM_NativeDialogs::kNameField);
    }
    return result;
}

void AM_AGG_ViewMan::beginTextInput(AM_ViewControl* control, int32_t maxLength, char* buffer,
                                    const char* initialText, int32_t flags) {
    (void)flags;
    if (getTextInputNesting() > 0) {
        AM_printMessage("not starting new text input, because there seems to be one other open input window");
        return;
    }
    closeTextInput();
    AM_Rect field = control ? control->getBounds() : AM_Rect{};
    field.y += 1.0f;
    field.height -= 3.0f;
    setTextInputMode(1);
    AM_ViewMan::requestTextInput(control, maxLength, buffer, const_cast<char*>(initialText));
    const std::string text =
        buffer ? requestText(buffer, getTextInputMaxLength()) : std::string(initialText ? initialText : "");
    exchangeText() = text;

    // The control's own face and size, so that the typed text looks as the control shows it (a
    // control without text of its own: the default face at 15).
    const auto* fontControl = dynamic_cast<const AM_FontControl*>(control);
    const float ownSize = fontControl ? fontControl->getFontSize() : 0.0f;
    AM_X11::EditField::Look look;
    look.font = fontControl ? fontControl->getFont() : nullptr;
    look.fontSize = (ownSize > 0.0f ? ownSize : 15.0f) * getGuiScale();
    look.background = editFieldBackground(control);
    // The pages' text rendering (AM_ViewMan::draw reads the same preference).
    const char* antialiasing = readPreference("AllViews", "Text Antialiasing", 0);
    look.antialiased = !antialiasing || std::strcmp(antialiasing, "YES") == 0;
    const AM_Rect device = context->toDeviceRect(field);
    const FieldPlace at = placeEditField(
        getTopView(), control,
        {static_cast<int>(std::lround(device.x)), static_cast<int>(std::lround(device.y)),
         static_cast<int>(std::lround(device.width)), static_cast<int>(std::lround(device.height))},
        look.fontSize, *context);
    editField = AM_X11::EditField::open(window ? window->getHandle() : getDialogParent(), at, look, text,
                                        [this](bool commit) {
                                            if (commit)
                                                commitTextInput(true);
                                            else
                                                abortTextInput(true);
                                        });
    // What the field's window covers, in layout units.
    const float s = context->getScale() > 0.0f ? context->getScale() : 1.0f;
    AM_Rect covered{static_cast<float>(at.x) / s - context->getDeviceOffsetX(),
                    static_cast<float>(at.y) / s - context->getDeviceOffsetY(),
                    static_cast<float>(at.width) / s, static_cast<float>(at.height) / s};
    setInputExclusionRect(editField ? &covered : &field);
    setNativeDialogOpen(true);
    textInputActive = true;
}

AM_WindowHandle AM_AGG_ViewMan::getEditWindow() const {
    return editField ? editField->handle() : nullptr;
}

std::string AM_AGG_ViewMan::getEditText() const {
    return editField ? editField->text() : std::string();
}

void AM_AGG_ViewMan::commitTextInput(bool apply) {
    if (apply && editField)
        exchangeText() =
            std::string(AM_NativeText::cutUtf8(editField->text(), AM_NativeText::kExchangeBufferSize - 1));
    abortTextInput(!apply);
}

void AM_AGG_ViewMan::closeTextInput() {
    editField.reset();
    setNativeDialogOpen(false);
    setInputExclusionRect(nullptr);
}

void AM_AGG_ViewMan::abortTextInput(bool cancelled) {
    closeTextInput(); // also without a field window: the exclusion goes
    AM_printMessage("AM_AGG_ViewMan::abortTextInput");
    setNativeDialogOpen(false);
    textInputActive = false;
    char* buffer = getTextInputBuffer();
    if (!buffer || cancelled) {
        AM_ViewMan::abortTextInput(cancelled);
        return;
    }
    // maxLength bytes with the NUL; the base kept it within 1..1024.
    const std::string text = AM_NativeText::fromDialogLineEnds(exchangeText());
    const std::string_view kept =
        AM_NativeText::cutUtf8(text, static_cast<std::size_t>(getTextInputMaxLength() - 1));
    std::memcpy(buffer, kept.data(), kept.size());
    buffer[kept.size()] = '\0';
    AM_ViewMan::abortTextInput(false);
}

void AM_AGG_ViewMan::cancelTextInputIfOpen(int32_t mode) {
    (void)mode;
    if (textInputActive) abortTextInput(true);
}

void AM_AGG_ViewMan::commitTextInputIfOpen() {
    if (textInputActive) commitTextInput(true);
}
