// The text input: a line of text (or its placeholder) edited through the view manager's text box,
// with value keys, its edit menu, paint and script properties.
#include "controls/AM_View_TextInput.h"

#include "controls/AM_AlignedText.h"
#include "controls/AM_ControlBackground.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_EditMenu.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_IntersectRect.h"
#include "guibase/AM_ViewProperty.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Names stand in the order of the header's colour enum, since paint looks colours up by that
// index; a name moved here would label another slot. The constructor passes the count 7 by hand,
// so it has to follow the table.
constexpr char kTextInputColourNames[7][32] = {
    "Background",   "Background disabled",     "Text",        "Text disabled",
    "Text not set", "Text not set & disabled", "Cursor Color"};
constexpr char kTextInputGraphicNames[2][32] = {"Background", "Background disabled"};
// The index is the stored value: 0 is kTruncateNone, 1 is kTruncateLeft. The empty entry closes
// the list, because no count is passed along with it.
constexpr char kTextInputTruncation[][AM_ViewProperty::kChoiceNameSize] = {"none", "left", ""};

// Copies at most size - 1 characters and ends them with a NUL; null gives an empty string. The
// move tolerates a value that points into the same buffer, such as a tail of the current text.
void copyInto(char* out, std::size_t size, const char* value) {
    const std::size_t n = value ? strnlen(value, size - 1) : 0;
    std::memmove(out, value ? value : "", n);
    out[n] = '\0';
}

// Packs the command into the high 16 bits above the tag 5 in the low ones, so "align center" (4)
// becomes 0x00040005. handleEditCommand takes it apart the same way.
uint32_t textInputItem(uint32_t code) {
    return (code << 16) | 5u;
}

} // namespace

AM_View_TextInput::AM_View_TextInput(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_FontControl(manager, rect), ResizeSetable(kFixed, kFixed, 100.0f, 100.0f) {
    setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, 7, kTextInputColourNames, 2, kTextInputGraphicNames,
                            false);
    if (viewMan && viewMan->findColour("defaultText")) colours[kText] = viewMan->findColour("black");
    setFactory(&AM_createControl<AM_View_TextInput>);
    setInstanceName(kTypeName);
}

// Dropping the shortened form makes the next paint compute it from the new text. Passing the
// field's own buffer skips the copy but still refreshes, which suits a caller that has changed the
// buffer in place.
void AM_View_TextInput::setText(const char* value) {
    textShown.clear();
    if (value != text) copyInto(text, sizeof text, value);
    invalidate();
}

void AM_View_TextInput::clearText() {
    setText("");
}

void AM_View_TextInput::setPlaceholder(const char* value) {
    placeholderShown.clear();
    if (value != placeholder) copyInto(placeholder, sizeof placeholder, value);
    invalidate();
}

void AM_View_TextInput::clearPlaceholder() {
    setPlaceholder("");
}

// The edit box works in the member buffer itself, which is why receiveMessage only terminates the
// text and copies nothing back.
bool AM_View_TextInput::mouseDown(float x, float y, uint32_t modifiers) {
    (void)x, (void)y, (void)modifiers;
    if (viewMan) viewMan->beginTextInput(this, kTextSize - 1, text, text, 0); // room for the NUL
    return false;
}

void AM_View_TextInput::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    if (kind != kMsgTextInputEnded) {
        AM_FontControl::receiveMessage(sender, kind, index, data);
        return;
    }
    // The edit box may leave anything behind the first NUL, or no NUL at all.
    text[kTextSize - 1] = '\0';
    // Index 0 means the entry was accepted; the delegate hears of any other ending too, with
    // accepted false. The cache is dropped after the call, so it also covers what the delegate did
    // to the text.
    const bool accepted = index == 0;
    if (delegate) delegate->textEntered(*this, text, accepted);
    textShown.clear();
    invalidate();
}

bool AM_View_TextInput::handleValueKey(int32_t key, uint32_t modifiers) {
    (void)modifiers;
    // Works in edit mode only. A size of 3 or less is not reduced further, yet the key still
    // counts as handled.
    if (!hasEditFlag() || (key != '+' && key != '-')) return false;
    if (key == '+')
        fontSize += 1.0f;
    else if (fontSize > 3.0f)
        fontSize -= 1.0f;
    // The shortened forms were measured at the old font size, so both have to be computed again.
    textShown.clear(), placeholderShown.clear();
    invalidate();
    return true;
}

bool AM_View_TextInput::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                          void* pointer) {
    // Only items carrying this class's tag 5 are decoded; the code minus kCmdAlignLeft is the
    // alignment, so 4 gives 1, the centre. Everything else goes on to the base class.
    if (chosen && mode == kEditMenuContext && (item & 0xffffu) == 5u) {
        const uint32_t code = item >> 16;
        if (code >= kCmdAlignLeft && code <= kCmdAlignRight) {
            setTextAlignment(static_cast<int32_t>(code - kCmdAlignLeft));
            invalidate();
            return true;
        }
    }
    return AM_FontControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

// With open false the items go to menu 0 and no popup is shown. The base class is always called
// with false, so the popup appears once, after the alignment items have been added.
void AM_View_TextInput::buildEditMenu(float x, float y, bool open) {
    if (!viewMan) return;
    const int32_t menu = open ? AM_openEditMenu(*this, x, y) : 0;
    AM_FontControl::buildEditMenu(x, y, false);
    const char* titles[] = {"align left", "align center", "align right"};
    for (uint32_t i = 0; i < 3; ++i)
        viewMan->addMenuItem(menu, textInputItem(kCmdAlignLeft + i), titles[i], nullptr,
                             alignment == static_cast<int32_t>(i) ? kItemChecked : kItemUnchecked);
    if (open) viewMan->showPopupMenu();
}

void AM_View_TextInput::paint(AM_Context& context) {
    context.setFont(font);
    context.setFontSize(fontSize);
    const bool on = isEnabled();
    AM_paintStateBackground(context, *this, 0, 1, kBackground, kBackgroundDisabled);
    // The placeholder stands in only while the text is empty and a placeholder is set. Ink is then
    // searched from the most specific colour to the plainest: a disabled field tries its disabled
    // colours first, an unset one "Text not set", then "Text", and last a fixed colour.
    const bool placeholderShownNow = !text[0] && placeholder[0];
    AM_Colour* ink = nullptr;
    if (!on)
        ink = placeholderShownNow && getColour(kTextNotSetDisabled) ? getColour(kTextNotSetDisabled)
                                                                    : getColour(kTextDisabled);
    if (!ink && placeholderShownNow) ink = getColour(kTextNotSet);
    if (!ink) ink = getColour(kText);
    if (ink)
        context.setColour(ink);
    else
        context.setColourHex(0x000000FF);

    const char* shown = placeholderShownNow ? placeholder : text;
    std::string& cache = placeholderShownNow ? placeholderShown : textShown;
    if (textTruncation != kTruncateNone && *shown) {
        // Measuring is done once per text, so whatever changes the text or font size must clear
        // this cache. The limit is nine tenths of the width in device pixels: a width of 100 at
        // scale 2 leaves 180.
        if (cache.empty()) {
            cache = context.fitTextLeft(shown, 0.9f * bounds.width * context.getScale());
            ++shortenCount;
        }
        shown = cache.c_str();
    }
    const AM_Rect box{bounds.x, bounds.y + verticalOffset, bounds.width, bounds.height};
    // The clip is half a height taller than the field, 18 for a height of 12, so shifted or
    // wrapped text may run past the bounds. Intersecting with the current clip keeps it inside
    // what the caller allowed.
    AM_Rect clip{bounds.x, bounds.y, bounds.width, 1.5f * bounds.height};
    AM_intersectRect(clip, context.getClipRect());
    context.pushClipRect();
    context.setClipRect(clip);
    if (fitTextToRect)
        wrappedHeight = context.drawTextWrapped(shown, box, alignment, std::trunc(fontSize * 1.5f)) + 10.0f;
    else
        AM_drawAlignedText(context, shown, box, *this);
    context.popClipRect();
}

// The property list hands out the placeholder buffer itself, so the new text is already in place
// here. It is terminated first, then passed to setPlaceholder, which sees its own buffer and only
// clears the cache and redraws.
void AM_View_TextInput::readCustomProperty(const char* propertyName) {
    if (propertyName && std::strcmp(propertyName, "empty string replace") == 0) {
        placeholder[kPlaceholderSize - 1] = '\0';
        setPlaceholder(placeholder);
    }
}

// Written only when on; a missing line means the default, off. readProperty accordingly reacts to
// "yes" alone and never switches the flag off.
void AM_View_TextInput::writeControlLine(std::FILE* file) {
    AM_FontControl::writeControlLine(file);
    if (file && fitTextToRect)
        std::fprintf(file, "\nPROPERTY control='%s' name='fitTextToRect' id='0' value='yes'", name);
}

// The base class sees every property first, even those handled below.
void AM_View_TextInput::readProperty(const char* propertyName, int32_t id, const char* value) {
    AM_FontControl::readProperty(propertyName, id, value);
    if (!propertyName || !value) return;
    const std::string_view key = propertyName;
    if (key == "labeltext")
        setText(value);
    else if (key == "labelTextAlignment")
        setTextAlignment(static_cast<int32_t>(std::atoi(value)));
    else if (key == "labelTextVAlignment")
        setVerticalAlignment(static_cast<int32_t>(std::atoi(value)));
    else if (key == "displayTextSize")
        setFontSize(std::strtof(value, nullptr));
    else if (key == "displayTextVOffset")
        setVerticalOffset(std::strtof(value, nullptr));
    else if (key == "fitTextToRect" && std::strcmp(value, "yes") == 0)
        fitTextToRect = true;
}

int AM_View_TextInput::listProperties(AM_ViewProperty* out, int capacity) {
    int n = listFontProperties(out, capacity);
    // The listed default is the start value, so that a chosen "none" is written and read back.
    if (n < capacity)
        out[n++] = AM_ViewProperty::makeInt("text truncation", &textTruncation, 0, 1, kTruncateLeft,
                                            kTextInputTruncation);
    if (n < capacity)
        out[n++] = AM_ViewProperty::makeText("empty string replace", placeholder, sizeof placeholder);
    // describeProperties is not told the capacity, so it runs only if all kPropertyCount entries
    // fit; otherwise the whole group is left out.
    if (capacity - n >= kPropertyCount) n += describeProperties(out + n);
    return n;
}
