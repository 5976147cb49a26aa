// The palette's pointer input, its choice and fold-out menus, its edit menu and edit commands, and
// the walk that lists every palette client (Palette_MenuMaker).
#include "patching/AM_View_Palette.h"

#include "foundation/AM_Log.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_Menu.h"
#include "gui/AM_ViewMan.h"
#include "gui/iInternalPaletteDrag.h"
#include "patching/iPaletteClient.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Turns pointer events into calls on the client in the first slot or into drops on other controls,
// and builds and answers the edit menu. A press finds its item with hitTest(), reports the click
// or opens a menu, and may arm the item; drag and release then act on that armed index until it
// goes back to -1. Menu actions look their items up again when chosen, because the list can be
// rebuilt meanwhile. Edit commands change item or group settings and then run setupItems() to
// place the cells anew.
constexpr uint32_t kPaletteRightButton = 2;
constexpr uint32_t kPaletteCheck = 0x20000, kPaletteChecked = 0x60000, kPaletteSeparator = 0x80000;

// Packs an entry above the family number, the reverse of the split in handleEditCommand(). Align
// choice 2 gives entry 0x202 and command 0x02020005, which comes back as family 5, base 0x200 and
// index 2.
uint32_t paletteOwnCommand(uint32_t entry) {
    return AM_View_Palette::kCommandOwn | (entry << 16);
}

bool paletteRectContains(const PaletteItem& item, float x, float y) {
    return x >= item.x && x <= item.x + item.width && y >= item.y && y <= item.y + item.height;
}

// The control under the point that takes palette drops, searched from the root control.
iInternalPaletteDrag* paletteDropTargetAt(AM_IViewMan* manager, float x, float y, AM_ViewControl*& control) {
    auto* root = manager ? dynamic_cast<AM_ViewControl*>(manager->getRootControl()) : nullptr;
    control = root ? root->getControlInPoint(x, y, false, nullptr) : nullptr;
    // Climbs from the control under the point towards the root, so a plain child inside a drop
    // target still leads to that target. When nothing matches, control stays the one under the
    // point.
    for (AM_ViewControl* c = control; c; c = c->getParentControl())
        if (auto* target = dynamic_cast<iInternalPaletteDrag*>(c)) {
            control = c;
            return target;
        }
    return nullptr;
}

} // namespace

// The state of one walk over the control tree for the "Palette Clients" menu.
struct Palette_MenuMaker {
    AM_View_Palette* palette = nullptr;
    AM_IViewMan* viewMan = nullptr;
    int32_t subMenu = -1;
    uint32_t commandBase = 0;
    int32_t visited = 0;
    int32_t found = 0;

    // Loops over siblings and recurses only into children, so the recursion goes as deep as the
    // tree is nested, however many siblings a level has. A disposed control is counted, but it and
    // its subtree are not listed.
    void walk(AM_ViewControl* control) {
        for (; control; control = control->getNextSiblingControl()) {
            ++visited;
            if (control->isDisposed()) continue;
            if (auto* client = dynamic_cast<iPaletteClient*>(control)) {
                ++found;
                // Passes the iPaletteClient pointer, not the control: handleEditCommand() casts
                // the void pointer straight back to iPaletteClient, and the control's address
                // could differ.
                viewMan->addMenuItem(subMenu, commandBase * 65536u + AM_View_Palette::kCommandClient,
                                     control->getName(), client,
                                     palette->findClientSlot(client) >= 0 ? kPaletteChecked : kPaletteCheck);
            }
            walk(control->getFirstChildControl());
        }
    }
};

int AM_View_Palette::hitTest(float x, float y) const {
    // The first match in list order wins; buildItemList() puts the group heads first, so a heading
    // wins over a cell sliding beneath it. The test uses the animated x and y, not the targets, so
    // a moving cell is hit where it is at that moment.
    for (std::size_t i = 0; i < items.size(); ++i) {
        const PaletteItem& item = *items[i];
        if (item.visible && !item.isHiddenFoldItem() && paletteRectContains(item, x, y))
            return static_cast<int>(i);
    }
    return -1;
}

// A fold set is a run in the list: a head and the members that follow it. The search goes back to
// the head and on to the last member, so with a head at 4 and members at 5 and 6, index 6 gives
// the same set as index 4. Invisible items are left out, and an index out of range gives an empty
// set.
std::vector<PaletteItem*> AM_View_Palette::collectFoldSet(int index) const {
    std::vector<PaletteItem*> set;
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return set;
    std::size_t first = static_cast<std::size_t>(index), last = first;
    while (first > 0 && items[first]->foldMember && !items[first]->foldHead)
        --first;
    while (last + 1 < items.size() && items[last + 1]->foldMember && !items[last + 1]->foldHead)
        ++last;
    for (std::size_t i = first; i <= last; ++i)
        if (items[i]->visible && items[i]->isFoldItem()) set.push_back(items[i]);
    return set;
}

// ---------------------------------------------------------------- pointer

bool AM_View_Palette::mouseDown(float x, float y, uint32_t modifiers) {
    if (!firstClient()) return false;
    // Cleared first, so that an early return below leaves no item for mouseDrag() or mouseUp() to
    // act on.
    armed = -1;
    pressPointX = x;
    pressPointY = lastPointerY = y;
    const int index = hitTest(x, y);
    if (index < 0) return false;
    PaletteItem& item = *items[static_cast<std::size_t>(index)];
    if (!item.enabled) {
        AM_printMessage("Click, but item not available: %s", item.label);
        return false;
    }
    if (item.isFoldItem()) {
        const float a = config.arrowSize;
        // The fold-out arrow takes the bottom right corner of the cell. With a 20 by 20 cell at
        // 100, 50 and an arrow of 10, that is x from 110 and y from 60; a left press elsewhere in
        // the cell goes on as an ordinary click.
        const bool inCorner = x >= item.x + item.width - a && y >= item.y + item.height - a;
        if ((modifiers & kPaletteRightButton) || inCorner) {
            showFoldMenu(index, x, y);
            return true;
        }
    }
    switch (item.kind) {
    case PaletteItem::kGroupHead:
        return false;
    case PaletteItem::kButton:
    case PaletteItem::kToggle:
        firstClient()->itemClicked(item.identifier, item.selected ? 0 : 1);
        break;
    case PaletteItem::kChoice:
        if (item.valueNames) {
            showChoiceMenu(index, x, y);
            return true;
        }
        break;
    case PaletteItem::kInteger:
        armed = index;
        break;
    default:
        break;
    }
    dragArmed = false;
    if (dragImageShown) startOrEndDragImage(false);
    // An armed item may have been replaced by the click's layout: look it up again by position.
    if (static_cast<std::size_t>(index) < items.size() && items[static_cast<std::size_t>(index)]->draggable) {
        armed = index;
        // mouseDrag() tests dragArmed before the kind, so a draggable integer cell is dragged and
        // its value does not follow the pointer.
        dragArmed = true;
    }
    return true;
}

void AM_View_Palette::startOrEndDragImage(bool show) {
    if (show == dragImageShown) return;
    dragImageShown = show;
    if (!viewMan) return;
    if (show)
        viewMan->setZLayer(this, true);
    else
        viewMan->removeFromZLayers(this);
}

void AM_View_Palette::mouseDrag(float x, float y, uint32_t modifiers) {
    (void)modifiers;
    if (armed < 0 || static_cast<std::size_t>(armed) >= items.size()) return;
    PaletteItem& item = *items[static_cast<std::size_t>(armed)];
    if (dragArmed) {
        AM_ViewControl* control = nullptr;
        iInternalPaletteDrag* target = paletteDropTargetAt(viewMan, x, y, control);
        // The old rectangle is redrawn before dragRect is overwritten and the new one afterwards;
        // without the first call the image would leave a trail.
        if (dragImageShown && viewMan) viewMan->redrawArea(dragRect);
        float side = kDragSize;
        if (!target) {
            AM_printMessage("Nope...");
        } else if (!target->acceptsDrop(x, y, item.dragKind)) {
            AM_printMessage("Nay...");
        } else {
            AM_printMessage("Yo...");
            side = kDragAcceptedSize;
        }
        dragRect = {x - side * 0.5f, y - side * 0.5f, side, side};
        startOrEndDragImage(true);
        if (viewMan) viewMan->redrawArea(dragRect);
        return;
    }
    if (item.kind != PaletteItem::kInteger || !firstClient()) return;
    int32_t value = item.value;
    // Each full 10 units of travel is one step, upwards raising the value. lastPointerY moves only
    // by the distance used, so the rest counts towards the next step: from 100 to 75 the value
    // rises by 2 and lastPointerY stops at 80, keeping 5 units in hand.
    while (lastPointerY - y >= 10.0f) {
        ++value;
        lastPointerY -= 10.0f;
    }
    while (y - lastPointerY >= 10.0f) {
        --value;
        lastPointerY += 10.0f;
    }
    if (value != item.value) {
        // std::clamp needs an upper bound not below the lower one, so a maximum under the minimum
        // is treated as equal to it. The client is called even when a step past a limit is clamped
        // back to the old value.
        value = std::clamp(value, item.minimum, std::max(item.minimum, item.maximum));
        item.value = value;
        firstClient()->itemClicked(item.identifier, value);
        invalidate();
    }
}

void AM_View_Palette::mouseUp(float x, float y, uint32_t modifiers) {
    (void)modifiers;
    // The target is looked up and asked again at the release point, since the last drag event may
    // have been elsewhere.
    if (dragArmed && armed >= 0 && static_cast<std::size_t>(armed) < items.size()) {
        PaletteItem& item = *items[static_cast<std::size_t>(armed)];
        AM_ViewControl* control = nullptr;
        iInternalPaletteDrag* target = paletteDropTargetAt(viewMan, x, y, control);
        if (!target)
            AM_printMessage("Nope...");
        else if (target->acceptsDrop(x, y, item.dragKind))
            target->drop(x, y, item.dragData, item.dragKind);
        else
            AM_printMessage("Nay...");
        if (dragImageShown) {
            startOrEndDragImage(false);
            if (viewMan) viewMan->redrawArea(dragRect);
        }
    }
    dragArmed = false;
    armed = -1;
}

void AM_View_Palette::mouseWheel(float x, float y, uint32_t modifiers, float step) {
    (void)modifiers;
    const int index = hitTest(x, y);
    if (index < 0 || !firstClient()) return;
    PaletteItem& item = *items[static_cast<std::size_t>(index)];
    if (!item.enabled) {
        AM_printMessage("MouseWheel, but item not available: %s", item.label);
        return;
    }
    if (item.kind != PaletteItem::kChoice && item.kind != PaletteItem::kInteger) return;
    // The sum is made in 64 bits, so 2147483647 plus 1 does not overflow before the clamp brings
    // it back into range. A step of 0.4 rounds to 0 and leaves a value within its limits as it is.
    const auto steps = static_cast<int64_t>(std::lround(step));
    const int64_t next =
        std::clamp<int64_t>(item.value + steps, item.minimum, std::max(item.minimum, item.maximum));
    item.value = static_cast<int32_t>(next);
    // Reported also when the value did not move (at the maximum).
    firstClient()->itemClicked(item.identifier, item.value);
    invalidate();
}

bool AM_View_Palette::mouseEntered(float x, float y) {
    (void)x, (void)y;
    return true;
}

void AM_View_Palette::mouseMoved(float x, float y) {
    const int index = hitTest(x, y);
    // Over a gap hovered keeps the last item, so coming back to the same cell does not restart its
    // icon animation; moving to another item or leaving the control first does.
    if (index < 0) return;
    PaletteItem* item = items[static_cast<std::size_t>(index)];
    if (item == hovered) return;
    hovered = item;
    if (item->kind == PaletteItem::kGroupHead || item->kind == PaletteItem::kPlain ||
        item->kind == PaletteItem::kSeparator)
        return;
    item->iconPhase = 0.0f;
    const char* heading = "";
    for (const auto& head : groupHeads)
        if (head->group == item->group) heading = head->label;
    setValueHint(0, heading, item->label, this, 0);
}

void AM_View_Palette::mouseExited() {
    hovered = nullptr;
}

// ---------------------------------------------------------------- choice and fold-out menus

void AM_View_Palette::showChoiceMenu(int index, float x, float y) {
    PaletteItem* item = items[static_cast<std::size_t>(index)];
    auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
    if (!item->valueNames || !manager) return;
    AM_Menu::Menu menu;
    // The names must end with an empty one, which stops the loop. A name's position is the value
    // reported for it, counted from 0 whatever the item's minimum.
    for (int32_t i = 0; item->valueNames[i][0]; ++i) {
        const int32_t identifier = item->identifier;
        AM_Menu::Action* action = menu.addAction(item->valueNames[i], [this, identifier, i] {
            // Looked up again: the list may have been rebuilt while the menu was open.
            if (PaletteItem* chosen = findItem(identifier)) chosen->value = i;
            if (iPaletteClient* client = firstClient()) client->itemClicked(identifier, i);
            invalidate();
        });
        action->flags = AM_Menu::kCheckable | (i == item->value ? AM_Menu::kChecked : 0u);
    }
    manager->openMenu(x, y, 0, std::move(menu));
}

void AM_View_Palette::showFoldMenu(int index, float x, float y) {
    auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
    if (!manager) return;
    AM_Menu::Menu menu;
    for (PaletteItem* member : collectFoldSet(index)) {
        if (member->kind == PaletteItem::kSeparator) {
            menu.addSeparator();
            continue;
        }
        if (!member->enabled) continue;
        const int32_t identifier = member->identifier;
        // The set is collected again when the entry is chosen, because the member pointers may be
        // stale by then, and the action gives up if the list has become too short. setupItems()
        // gives the members of a set one place and size, so swapping the shown one needs a repaint
        // but no layout.
        menu.addAction(member->label, [this, index, identifier] {
            if (static_cast<std::size_t>(index) >= items.size()) return;
            for (PaletteItem* m : collectFoldSet(index))
                m->foldShown = m->identifier == identifier;
            if (iPaletteClient* client = firstClient()) client->itemClicked(identifier, 1);
            invalidate();
        });
    }
    manager->openMenu(x, y, 0, std::move(menu));
}

// ---------------------------------------------------------------- edit menu

void AM_View_Palette::buildEditMenu(float x, float y, bool open) {
    if (!viewMan) return;
    const int32_t menu = open ? AM_openEditMenu(*this, x, y) : 0;
    // The base class is told not to open the menu, because the palette's entries are still to be
    // added; the popup is shown once, at the end.
    AM_ViewControl::buildEditMenu(x, y, false);
    if (groupHeads.size() > 1) {
        const int32_t groups = viewMan->addSubMenu(menu, "Show Groups");
        for (const auto& head : groupHeads)
            viewMan->addMenuItem(
                groups, paletteOwnCommand(kOwnShowGroup + static_cast<uint32_t>(head->group)), head->label,
                head.get(),
                (groupMask >> (static_cast<uint32_t>(head->group) % 32u) & 1u) ? kPaletteChecked
                                                                               : kPaletteCheck);
    }
    const int index = hitTest(x, y);
    if (index >= 0) {
        PaletteItem* item = items[static_cast<std::size_t>(index)];
        viewMan->addMenuItem(menu, 0, "-", nullptr, kPaletteSeparator);
        viewMan->addMenuItem(menu, 0, item->label, nullptr, 0);
        using namespace AM_PaletteItemNames;
        auto addChoices = [&](const char* title, uint32_t base, const char* const* names, int count,
                              int32_t current) {
            const int32_t sub = viewMan->addSubMenu(menu, title);
            for (int k = 0; k < count; ++k)
                viewMan->addMenuItem(sub, paletteOwnCommand(base + static_cast<uint32_t>(k)), names[k], item,
                                     k == current ? kPaletteChecked : kPaletteCheck);
        };
        const int32_t kind = item->kind;
        if (kind == PaletteItem::kButton || kind == PaletteItem::kToggle || kind == PaletteItem::kChoice ||
            kind == PaletteItem::kInteger)
            addChoices("Label", kOwnLabel, kLabelPlaces, kLabelPlaceCount, item->showLabel);
        addChoices("Align", kOwnAlign, kAligns, kAlignCount, item->valueAlign);
        // The stored span doubles as the index into the names. handleEditCommand() accepts 0 to 8,
        // and setupItems() reads 0 as the default span.
        addChoices("Span Columns", kOwnSpanColumns, kDimensions, kDimensionCount, item->column);
        addChoices("Span Rows", kOwnSpanRows, kDimensions, kDimensionCount, item->row);
        if (kind == PaletteItem::kGroupHead) {
            std::vector<AM_View_Palette*> empty;
            std::vector<AM_ViewControl*> stack;
            if (auto* root = dynamic_cast<AM_ViewControl*>(viewMan->getRootControl())) stack.push_back(root);
            // Each stack entry starts a run of siblings, so popping one visits the run and pushes
            // the children for later. Palettes without items are offered as targets, and disposed
            // controls are passed over together with what lies below them.
            while (!stack.empty()) {
                AM_ViewControl* c = stack.back();
                stack.pop_back();
                for (; c; c = c->getNextSiblingControl()) {
                    if (c->isDisposed()) continue;
                    if (auto* p = dynamic_cast<AM_View_Palette*>(c); p && p != this && p->items.empty())
                        empty.push_back(p);
                    if (AM_ViewControl* child = c->getFirstChildControl()) stack.push_back(child);
                }
            }
            if (!empty.empty()) {
                const int32_t sub = viewMan->addSubMenu(menu, "Move Group To Empty Palette:");
                for (AM_View_Palette* p : empty)
                    viewMan->addMenuItem(sub, paletteOwnCommand(kOwnMoveGroup), p->getName(), p, 0);
                // The menu entry's pointer carries the target palette, so the group to move is
                // kept here until handleEditCommand() reads it.
                moveGroup = item->group;
            }
        }
    }
    Palette_MenuMaker maker;
    maker.palette = this;
    maker.viewMan = viewMan;
    maker.subMenu = viewMan->addSubMenu(menu, "Palette Clients");
    maker.walk(dynamic_cast<AM_ViewControl*>(viewMan->getRootControl()));
    if (open) viewMan->showPopupMenu();
    AM_printMessage("Palette_MenuMaker visitied %d controls, found %d Palettes", maker.visited, maker.found);
}

bool AM_View_Palette::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                        void* pointer) {
    if (!chosen || mode != kEditMenuContext)
        return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
    const uint32_t family = item & 0xffffu, entry = item >> 16;
    if (family == kCommandClient && pointer) {
        // The entry's data is a client the walk found in the control tree just now.
        auto* client = static_cast<iPaletteClient*>(pointer);
        connectClient(this, client, findClientSlot(client) < 0);
        return true;
    }
    if (family != kCommandOwn) return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
    const uint32_t base = entry & 0xff00u, index = entry & 0xffu;
    if (base == kOwnMoveGroup) {
        if (pointer && moveGroup >= 0) moveGroupToPalette(moveGroup, static_cast<AM_View_Palette*>(pointer));
        return true;
    }
    if (base == kOwnShowGroup) {
        // Groups 32 apart share a mask bit: group 33 toggles bit 1, as group 1 does.
        // buildEditMenu() and setupItems() read the mask with the same remainder.
        groupMask ^= 1u << (index % 32u);
        setupItems();
        invalidate();
        return true;
    }
    // The item must still be one of ours: the list may have been rebuilt since the menu opened.
    auto* target = static_cast<PaletteItem*>(pointer);
    if (!target || std::find(items.begin(), items.end(), target) == items.end()) return true;
    const auto value = static_cast<int32_t>(index);
    switch (base) {
    case kOwnLabel:
        if (index < 4) target->showLabel = value;
        break;
    case kOwnAlign:
        if (index < 4) target->valueAlign = value;
        break;
    case kOwnSpanColumns:
        if (index < 9) target->column = value;
        break;
    case kOwnSpanRows:
        if (index < 9) target->row = value;
        break;
    default:
        return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
    }
    setupItems();
    invalidate();
    return true;
}
