// The preset inspector: a scrolling stack of collapsible header sections about the current preset, its
// rename through a text input, the layout and paint of the stack, mouse handling and the edit menu.
#include "browserviews/AM_View_PresetInspector.h"

#include "browser/ModulePresetList.h"
#include "browserviews/PresetViewText.h"
#include "controls/AM_View_Header.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_EditMenu.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_ViewProperty.h"
#include "layout/AM_LayoutStack.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The position in this table is the colour's index, so the names must keep the order of the Colour
// enum: colours[kScrollbarHandle] belongs to the last name. The graphic names below are tied to
// the Graphic enum in the same way.
constexpr char kInspectorColourNames[AM_View_PresetInspector::kColourCount][32] = {
    "Background",        "Frame",
    "Header Background", "Header Text",
    "Header Frame",      "Header Line",
    "Tag Background",    "Tag Frame",
    "Tag Text",          "Name Background",
    "Name Text",         "Path Background",
    "Path Text",         "Author Background",
    "Author Text",       "Scrollbar Background",
    "Scrollbar Frame",   "Scrollbar Handle"};
constexpr char kInspectorGraphicNames[AM_View_PresetInspector::kGraphicCount][32] = {
    "Background", "Triangle Open", "Triangle Closed"};
constexpr int32_t kInspectorPortTypes[] = {static_cast<int32_t>(AM_ParamKind::kComplexText)};
// Each descriptor carries its own index, which must equal its position and its value in the Port
// enum. All nine ports share the single accepted type above.
constexpr AM_ViewPortDescriptor kInspectorPorts[AM_View_PresetInspector::kPortCount] = {
    {0, "Name", 1, kInspectorPortTypes},     {1, "Path", 1, kInspectorPortTypes},
    {2, "Author", 1, kInspectorPortTypes},   {3, "Description", 1, kInspectorPortTypes},
    {4, "Usage", 1, kInspectorPortTypes},    {5, "Category", 1, kInspectorPortTypes},
    {6, "Features", 1, kInspectorPortTypes}, {7, "Character", 1, kInspectorPortTypes},
    {8, "Bank", 1, kInspectorPortTypes}};
// One name for each value from 0 to 2, the range that listProperties gives the alignment
// properties; the triangle position uses the next table likewise.
constexpr char kInspectorAlignChoices[][AM_ViewProperty::kChoiceNameSize] = {"left", "center", "right", ""};
constexpr char kInspectorTriangleChoices[][AM_ViewProperty::kChoiceNameSize] = {"none", "left", "right", ""};

bool inspectorSameRect(const AM_Rect& a, const AM_Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

} // namespace

// Ticks the inspector from the window-level manager's layout-client list.
class AM_View_PresetInspector::LayoutClient final : public AM_LayoutClient {
public:
    // Registers itself by raw pointer, so the destructor has to take it off the list again. With a
    // null manager it does neither, and the inspector gets no ticks from it.
    LayoutClient(AM_View_PresetInspector& owner, AM_AGG_ViewMan* manager) : owner_(owner), manager_(manager) {
        if (manager_) manager_->addLayoutClient(this);
    }
    ~LayoutClient() override {
        if (manager_) manager_->removeLayoutClient(this);
    }
    LayoutClient(const LayoutClient&) = delete;
    LayoutClient& operator=(const LayoutClient&) = delete;
    void layoutTick() override { owner_.layoutPass(); }

private:
    AM_View_PresetInspector& owner_;
    AM_AGG_ViewMan* manager_;
};

AM_View_PresetInspector::AM_View_PresetInspector(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect), ResizeSetable(kFixed, kFixed, 100.0f, 100.0f) {
    setupColoursAndGraphics(0, kPortCount, kInspectorPorts, 0, nullptr, kColourCount, kInspectorColourNames,
                            kGraphicCount, kInspectorGraphicNames, false);
    setFactory(&AM_createControl<AM_View_PresetInspector>);
    setInstanceName(kTypeName);
    scrollBar.orientation = 0;
    scrollBar.step = layoutLineHeight;
    // The cast gives null for a manager of another type. The inspector is still usable then, but
    // somebody else has to call layoutPass.
    layoutClient = std::make_unique<LayoutClient>(*this, dynamic_cast<AM_AGG_ViewMan*>(manager));
}

AM_View_PresetInspector::~AM_View_PresetInspector() {
    *menuTarget = nullptr;
}

// The override wins over the manager's context. A null result means that text cannot be measured
// yet, and callers put off building or laying out until it can.
AM_Context* AM_View_PresetInspector::measuringContext() const {
    if (measuringOverride) return measuringOverride;
    auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
    return manager ? manager->getContext() : nullptr;
}

ModulePresetList* AM_View_PresetInspector::findList() const {
    return PresetViewText::findList(getViewInterface(), "Presets");
}

// ---------------------------------------------------------------- properties and ports

int AM_View_PresetInspector::listProperties(AM_ViewProperty* out, int capacity) {
    const AM_ViewProperty own[] = {
        AM_ViewProperty::makeFloat("layout line height", &layoutLineHeight, 0, 99, 16, 1),
        AM_ViewProperty::makeFloat("tag item spacing", &tagItemSpacing, 0, 99, 4, 1),
        AM_ViewProperty::makeFloat("tag item height", &tagItemHeight, 0, 99, 14, 1),
        AM_ViewProperty::makeFloat("tag text marginH", &tagTextMarginH, 0, 99, 2, 1),
        AM_ViewProperty::makeFloat("tag text marginV", &tagTextMarginV, 0, 99, 2, 1),
        AM_ViewProperty::makeFloat("tag font size", &tagFontSize, 0, 99, 9, 1),
        AM_ViewProperty::makeFloat("tag font v offset", &tagFontVOffset, -50, 50, -2, 1),
        AM_ViewProperty::makeFloat("tag separator line size", &tagSeparatorLineSize, 0, 99, 1, 1),
        AM_ViewProperty::makeInt("tag separator line align", &tagSeparatorLineAlign, 0, 2, 0,
                                 kInspectorAlignChoices),
        AM_ViewProperty::makeInt("header alignment", &headerAlignment, 0, 2, 0, kInspectorAlignChoices),
        AM_ViewProperty::makeInt("header triangle position", &headerTrianglePosition, 0, 2, 0,
                                 kInspectorTriangleChoices),
        AM_ViewProperty::makeFloat("header font size", &headerFontSize, 0, 99, 10, 1),
        AM_ViewProperty::makeFloat("header font v offset", &headerFontVOffset, -50, 50, -2, 1),
        AM_ViewProperty::makeFloat("header line size", &headerLineSize, 0, 99, 1, 1),
        AM_ViewProperty::makeFloat("content font size", &contentFontSize, 0, 99, 10, 1)};
    int n = 0;
    for (const AM_ViewProperty& p : own)
        if (n < capacity) out[n++] = p;
    // The inherited properties are written as a block or not at all, as describeProperties takes
    // no capacity. They need 19 - 15 = 4 free places: a capacity of 19 gets everything, a capacity
    // of 18 gets the fifteen own ones only.
    if (capacity - n >= kPropertyCount - 15) n += describeProperties(out + n);
    return n;
}

void AM_View_PresetInspector::setPortValue(int32_t port, const void* value) {
    if (port >= 0 && port < kPortCount) {
        // A new port value asks for the plain refresh and drops a tag edit still waiting to be
        // synchronised. Ports outside the range go to the base class without scheduling anything.
        tagToSync = -1;
        refreshPending = true;
    }
    AM_ViewControl::setPortValue(port, value);
}

// ---------------------------------------------------------------- messages and the layout pass

void AM_View_PresetInspector::placeGeometry() {
    const AM_Rect& b = bounds;
    scrollBar.trackRect = {b.x + b.width - kScrollBarThickness, b.y, kScrollBarThickness, b.height};
    // The handle keeps 2.5 units off every edge of its track.
    scrollBar.visibleRect = {b.x, b.y, b.width, b.height - 5.0f};
    contentRect = {b.x, b.y, b.width - kScrollBarThickness, b.height};
    scrollBar.needsLayout = 1;
}

void AM_View_PresetInspector::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    switch (kind) {
    case kMsgVisibility: {
        // Only a real change of visibility asks for a rebuild; repeated messages with the same
        // state cost nothing.
        const bool now = isVisible(false);
        if (now != lastVisible) {
            lastVisible = now;
            rebuildPending = true;
        }
        break;
    }
    case kMsgTextInputEnded: {
        // The data pointer carries a small number here, the kind of the input, and must not be
        // dereferenced.
        const auto inputKind = reinterpret_cast<std::intptr_t>(data);
        if (inputKind != kNameInputKind)
            AM_printMessage("unsupported meta data type for text input.");
        else if (index == 0)
            renameCurrentPreset(std::string(textInput, strnlen(textInput, sizeof textInput)));
        break;
    }
    case kMsgListChanged:
        rebuildPending = true;
        break;
    case kMsgGuiInitialised:
        // Brings lastVisible up to date first. This may set rebuildPending, which the branch below
        // clears again because it builds at once; otherwise the next tick would build a second
        // time.
        receiveMessage(this, kMsgVisibility, 0, nullptr);
        placeGeometry();
        if (measuringContext()) {
            rebuildPending = false;
            rebuild();
            refresh();
            invalidateChildLayout();
        } else {
            rebuildPending = true;
        }
        break;
    case kMsgTagInspectorToggled:
        updateCategoriesVisibility();
        break;
    case kMsgSelectionChanged:
        // The data pointer is only compared, never followed. The null test matters because
        // findList can return null too, and two nulls must not count as a match.
        if (data && data == static_cast<void*>(findList())) rebuildPending = true;
        break;
    default:
        break;
    }
    AM_ViewControl::receiveMessage(sender, kind, index, data);
}

// Passes the new name on to the list. An empty or unchanged name is dropped with a message; a
// current preset that has no entry in the list is left as it is, without one.
void AM_View_PresetInspector::renameCurrentPreset(const std::string& text) {
    ModulePresetList* list = findList();
    if (!list) return;
    if (text.empty() || text == list->currentName()) {
        AM_printMessage("no new name given - current preset rename discarded");
        return;
    }
    const PresetListItem* entry = list->findCurrentPresetInList().first;
    if (entry) list->renamePreset(*entry, text);
}

// Does the work that messages and port values have put off, at most one rebuild or one refresh per
// tick. While nothing can be measured, rebuildPending stays set and a waiting refresh may still
// run.
void AM_View_PresetInspector::layoutPass() {
    if (rebuildPending && measuringContext()) {
        rebuildPending = false;
        rebuild();
        refresh();
        invalidateChildLayout();
        return;
    }
    if (!refreshPending) return;
    // Cleared before the work, not after it: synchronising a tag writes a port, and setPortValue
    // then sets the flag again for the refresh on the next tick. Clearing it afterwards would lose
    // that refresh.
    refreshPending = false;
    if (tagToSync == -1) {
        refresh();
    } else {
        // The ID is copied because setPortValue resets tagToSync to -1 while the synchronisation
        // is under way.
        const std::int64_t tagID = tagToSync;
        syncTagParameter(tagID);
        tagToSync = -1;
    }
    invalidateChildLayout();
}

void AM_View_PresetInspector::invalidateChildLayout() {
    if (auto* layout = dynamic_cast<AM_Layout::Base*>(getFirstChildControl()))
        AM_Layout::Base::invalidateLayout(layout);
    invalidate();
}

// Goes through every header of the stack instead of just the one that was toggled, and brings each
// body's visibility into line with its header. Headers without a body are skipped, and bodies
// already in the right state are not touched.
void AM_View_PresetInspector::headerToggled(AM_View_Header& header) {
    (void)header;
    AM_Layout::Stack* stack = getStack();
    if (!stack) return;
    for (AM_ViewControl* c = stack->getFirstChildControl(); c; c = c->getNextSiblingControl()) {
        auto* h = dynamic_cast<AM_View_Header*>(c);
        AM_ViewControl* body = h ? h->getFirstChildControl() : nullptr;
        if (!body) continue;
        if (h->isCollapsed() && body->isVisible(false))
            body->setVisible(false, kAllLayers, false);
        else if (!h->isCollapsed() && !body->isVisible(false))
            body->setVisible(true, kAllLayers, false);
    }
    relayoutStack();
    invalidate();
}

// Lays the stack out at once, so its new height is there for the next paint. Without a context
// that can measure it leaves the stack alone.
void AM_View_PresetInspector::relayoutStack() {
    AM_Layout::Stack* stack = getStack();
    AM_Context* context = measuringContext();
    if (!stack || !context) return;
    AM_Layout::Base::invalidateLayout(stack);
    stack->layout(*context, bounds);
}

// ---------------------------------------------------------------- painting

void AM_View_PresetInspector::paint(AM_Context& context) {
    // The order matters: changed bounds are laid out first, then the stack's height goes to the
    // scroll bar, then the offset is limited, and only then is the stack moved to its scrolled
    // position.
    if (AM_Layout::Stack* stack = getStack()) {
        // lastBounds starts with a width and height of -1, so the first paint with a real size
        // counts as a change and lays the stack out.
        if (!inspectorSameRect(bounds, lastBounds)) {
            lastBounds = bounds;
            contentRect = {bounds.x, bounds.y, bounds.width - kScrollBarThickness, bounds.height};
            AM_Layout::setChildBounds(stack, contentRect);
            AM_Layout::Base::invalidateLayout(stack);
            // The stack takes its content's height again before the scroll bar reads it.
            stack->layout(context, bounds);
        }
        const float height = stack->getBounds().height;
        if (height != scrollBar.contentSize) {
            scrollBar.contentSize = height;
            scrollBar.needsLayout = 1;
            const float visibleLength = scrollBar.visibleExtent();
            // Pulls the offset back when the content has become too short for it. With 395
            // visible, an offset of 200 and a new height of 500, 395 >= 300 holds and the offset
            // becomes 105; a height of 300 would give -95, which is raised to 0.
            if (visibleLength >= scrollBar.contentSize - scrollBar.offset)
                scrollBar.offset = std::max(0.0f, scrollBar.contentSize - visibleLength);
        }
        // Scrolling moves the whole stack up: a content top of 0 and an offset of 105 put it at y
        // -105. The stack and its headers are measured again after the move, and none of this
        // happens while the position is unchanged.
        const float wantedY = contentRect.y - scrollBar.offset;
        if (stack->getBounds().y != wantedY) {
            const AM_Rect b = stack->getBounds();
            stack->setBounds({b.x, wantedY, b.width, b.height});
            stack->measure();
            for (AM_ViewControl* c = stack->getFirstChildControl(); c; c = c->getNextSiblingControl())
                if (auto* h = dynamic_cast<AM_View_Header*>(c)) h->measure();
        }
    }
    // The background graphic is drawn to the full bounds but clipped to the content area, so it
    // stays out of the scroll bar's strip. The clip has to be popped before the scroll bar is
    // painted, as that lies outside it.
    context.pushClipRect();
    context.intersectClipRect(contentRect);
    if (graphics[kGraphicBackground]) graphics[kGraphicBackground]->draw(context, bounds, 1.0f);
    if (colours[kBackground]) {
        context.setColour(colours[kBackground]);
        context.fillRect(contentRect);
    }
    context.popClipRect();
    scrollBar.paint(context, colours[kScrollbarBackground], colours[kScrollbarFrame],
                    colours[kScrollbarHandle]);
}

void AM_View_PresetInspector::paintTree(AM_Context& context, const AM_Rect& dirty, bool drawSelf,
                                        bool drawMarks, bool withSiblings) {
    // A layout still outstanding is done before anything is drawn, so the children are painted at
    // their new places.
    if (AM_Layout::Stack* stack = getStack(); stack && stack->getNeedsLayout())
        stack->layout(context, bounds);
    // The children scroll past the inspector's edges: they are drawn clipped to it, the siblings not.
    context.pushClipRect();
    context.intersectClipRect(bounds);
    // The last argument is false so that the base class leaves the siblings out; they are painted
    // below, after the clip has been popped.
    AM_ViewControl::paintTree(context, dirty, drawSelf, drawMarks, false);
    context.popClipRect();
    if (withSiblings)
        if (AM_ViewControl* next = getNextSiblingControl())
            next->paintTree(context, dirty, drawSelf, drawMarks, true);
}

// ---------------------------------------------------------------- input

bool AM_View_PresetInspector::mouseDown(float x, float y, uint32_t modifiers) {
    (void)modifiers;
    // A press can move the content by itself, so the offset is compared before and after, and a
    // redraw is asked for only if it changed.
    const float before = scrollBar.offset;
    bool handleHit = false;
    const bool taken = scrollBar.mouseDown({x, y}, handleHit);
    if (scrollBar.offset != before) invalidate();
    // A press on the handle counts as handled even when the scroll bar does not report it as
    // taken.
    return taken || handleHit;
}

void AM_View_PresetInspector::mouseDrag(float x, float y, uint32_t modifiers) {
    (void)modifiers;
    if (scrollBar.dragging && scrollBar.drag({x, y})) invalidate();
}

void AM_View_PresetInspector::mouseUp(float x, float y, uint32_t modifiers) {
    (void)modifiers;
    if (!scrollBar.dragging) return;
    // The release position is applied as a last drag step while dragging is still set; the flags
    // are cleared after it.
    const bool moved = scrollBar.drag({x, y});
    scrollBar.dragging = 0;
    scrollBar.pressed = 0;
    if (moved) invalidate();
}

void AM_View_PresetInspector::mouseWheel(float x, float y, uint32_t modifiers, float step) {
    (void)x, (void)y, (void)modifiers;
    const float before = scrollBar.offset;
    if (scrollBar.scrollBy(step) && scrollBar.offset != before) invalidate();
}

void AM_View_PresetInspector::buildEditMenu(float x, float y, bool open) {
    if (!viewMan) return;
    // Without open no menu is created, and the separator goes to menu 0. The popup is shown last,
    // once the base class has been called and the separator added.
    const int32_t menu = open ? AM_openEditMenu(*this, x, y) : 0;
    AM_ViewControl::buildEditMenu(x, y, false);
    viewMan->addMenuItem(menu, 0, "-", nullptr, AM_Menu::kSeparatorFlag);
    if (open) viewMan->showPopupMenu();
}
