// The module grid: the engine's grid structure of module cells, which the mouse places, moves and
// switches on or off, with cell menus, the rack shown in step, and the signal links drawn as curves.
#include "controls/AM_View_Grid.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_ViewModuleRecord.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// A plain block, or the engine's grid structure (a complex record whose second byte is 5).
const int32_t kGridTypes[] = {static_cast<int32_t>(AM_ParamKind::kComplex), 0x504};
const AM_ViewPortDescriptor kGridPorts[1] = {{0, "Grid Structure", 2, kGridTypes}};
constexpr char kGridColourNames[12][32] = {"Background",   "Border",     "Dot",          "Line",
                                           "Text",         "Moduleback", "Moduleborder", "Moduleshade",
                                           "ModuleSelect", "TextSelect", "TextOff",      "ModulebackOff"};
constexpr char kGridGraphicNames[4][32] = {"Background", "ModuleBG", "ModuleBGSelect", "ModuleBGOff"};
constexpr uint32_t kGridCheck = 0x20000u, kGridChecked = 0x60000u, kGridSeparator = 0x80000u;
constexpr uint32_t kGridCommand = 5, kGridObjectItem = 16;

// Packs a menu index above the command number. The indices in use are 0 to columns - 1 for an
// input, columns for "same", 10 for remove, 11 for active, 50 and up for side chains and 100 and
// up for placement; handleEditCommand tells them apart by these ranges.
uint32_t gridItem(int index) {
    return (static_cast<uint32_t>(index) << 16) | kGridCommand;
}

// One value of a Catmull-Rom segment between p1 and p2.
float gridCatmullRom(float p0, float p1, float p2, float p3, float t) {
    // t = 0 yields p1 and t = 1 yields p2 exactly; p0 and p3 only set the slope at the two ends.
    const float t2 = t * t, t3 = t2 * t;
    return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

} // namespace

AM_View_Grid::AM_View_Grid(AM_IViewMan* manager, const AM_Rect& rect) : AM_FontControl(manager, rect) {
    setupColoursAndGraphics(0, 1, kGridPorts, 0, nullptr, 12, kGridColourNames, 4, kGridGraphicNames, false);
    setFactory(&AM_createControl<AM_View_Grid>);
    setInstanceName(kTypeName);
}

// ---------------------------------------------------------------- names

void AM_View_Grid::nameOf(const AM_GridCell& c, char (&out)[8]) {
    // A cell's name may fill its field without a terminator, so at most seven characters are read
    // and the copy is always terminated.
    std::size_t n = 0;
    while (n < 7 && c.name[n] != '\0')
        ++n;
    std::memcpy(out, c.name, n);
    out[n] = '\0';
}

// For display only: with the flag set, "EQ1" is shown as "EQ". Lookups and rack messages use
// nameOf, as they need the full name.
void AM_View_Grid::shownName(const AM_GridCell& c, char (&out)[8]) {
    nameOf(c, out);
    const std::size_t n = std::strlen(out);
    if ((c.flags & kHideTrailingOne) && n > 0 && out[n - 1] == '1') out[n - 1] = '\0';
}

// ---------------------------------------------------------------- the structure

void AM_View_Grid::setPortValue(int32_t n, const void* value) {
    if (n != 0) {
        AM_FontControl::setPortValue(n, value);
        return;
    }
    // The base gets the value before it is checked here, so a block refused below has still passed
    // through it.
    AM_FontControl::setPortValue(n, value);
    const ParameterInfo* info = ports[0].parameter;
    if (!info || !value) {
        AM_printMessage("AM_View_Grid::setParameterValue ( int inNumPort, void* inValue ) value NULL\n");
        return;
    }
    // sendStructure passes the address of the member itself. Such a value needs no copy or check,
    // but the refresh below still runs.
    if (value != &structure) {
        // The block is checked in a zeroed local copy. A refused one leaves the current grid
        // untouched, and a short one leaves its missing cells zero instead of keeping old
        // contents.
        AM_GridStructure incoming{};
        // The parameter's size may claim more than the block holds: never copy past it.
        const std::size_t declared = info->maxValue > 0.0f ? static_cast<std::size_t>(info->maxValue) : 0;
        const std::size_t size = std::min(declared, AM_GridStructure::kBytes);
        if (size < 12) {
            AM_printMessage("AM_View_Grid::setParameterValue encountered non-Grid parameter structure\n");
            return;
        }
        std::memcpy(&incoming, value, size);
        if (incoming.tag != AM_GridStructure::kTag) {
            AM_printMessage("AM_View_Grid::setParameterValue encountered non-Grid parameter structure\n");
            return;
        }
        // Columns and rows are divided by and used as cell indices all over this class, so neither
        // may be zero or exceed the array.
        if (incoming.gridChannels < 1 || incoming.gridChannels > kColumns || incoming.gridRows < 1 ||
            incoming.gridRows > kRows) {
            AM_printMessage(
                "AM_View_Grid::setParameterValue refused a structure of %d channels and %d rows\n",
                static_cast<int>(incoming.gridChannels), static_cast<int>(incoming.gridRows));
            return;
        }
        structure = incoming;
    }
    columns = static_cast<int>(structure.gridChannels);
    rows = static_cast<int>(structure.gridRows);
    // The cell under a press may now hold another module, so the press is forgotten and a later
    // mouseDrag or mouseUp returns at once.
    pressedColumn = pressedRow = -1;
    applyStructure();
    invalidate();
}

// Walks the whole array, not just the live part, so that modules outside the current columns and
// rows are switched off too. After a change from four columns to two, an active module in column 3
// is hidden in the rack and its mark is cleared.
void AM_View_Grid::applyStructure() {
    AM_View_Interface* vi = getViewInterface();
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const AM_GridCell& g = structure.cells[r][c];
            if (isEmpty(g)) continue;
            char text[8];
            nameOf(g, text);
            const bool on = (g.flags & kActive) && r < rows && c < columns;
            showModuleInRack(text, on);
            if (vi) vi->setModuleMarkByName(text, on);
        }
}

// The rack's unit named after the module: message 35 with action 1 show, 0 hide, 2 select.
void AM_View_Grid::showModuleInRack(const char* moduleName, bool on) {
    if (clientRack && moduleName)
        clientRack->receiveMessage(this, kMsgRackShowLayer, on ? 1 : 0, const_cast<char*>(moduleName));
}

void AM_View_Grid::selectModuleInRack(const char* moduleName) {
    if (clientRack && moduleName)
        clientRack->receiveMessage(this, kMsgRackShowLayer, 2, const_cast<char*>(moduleName));
}

// Sends the whole structure, not the changed cell. Callers finish their edits to the cells first.
void AM_View_Grid::sendStructure() {
    setPortValueFromNormalized(0, &structure);
}

// The old name is deselected before the new one is selected. Null ends with no selection and no
// second message, whereas an empty text also leaves nothing selected but still sends the select
// message.
void AM_View_Grid::setSelectedName(const char* text) {
    if (selectedName[0] != '\0') sendToHost(kStateIsControl, kMsgSelectByName, 0, selectedName);
    if (text) {
        std::snprintf(selectedName, sizeof selectedName, "%s", text);
        sendToHost(kStateIsControl, kMsgSelectByName, 1, selectedName);
    } else {
        selectedName[0] = '\0';
    }
}

// ---------------------------------------------------------------- mouse

void AM_View_Grid::cellAt(float x, float y, int& column, int& row) const {
    // In a grid 400 wide with four columns, a point 250 from the left gives 250 * 4 / 400 = 2.5,
    // so column 2. A side of zero length gives index 0.
    column = bounds.width > 0.0f
                 ? static_cast<int>((x - bounds.x) * static_cast<float>(columns) / bounds.width)
                 : 0;
    row = bounds.height > 0.0f ? static_cast<int>((y - bounds.y) * static_cast<float>(rows) / bounds.height)
                               : 0;
    // The far edge itself computes to one past the last cell, and a drag may leave the grid
    // altogether; both end up on the nearest cell.
    column = std::clamp(column, 0, columns - 1);
    row = std::clamp(row, 0, rows - 1);
}

// Changes the rack, the selection and the flag together, so they stay in step. It does not send
// the structure; the caller does that.
void AM_View_Grid::toggleActive(AM_GridCell& c) {
    char text[8];
    nameOf(c, text);
    if (c.flags & kActive) {
        showModuleInRack(text, false);
        setSelectedName(nullptr);
        c.flags &= ~kActive;
    } else {
        showModuleInRack(text, true);
        setSelectedName(text);
        c.flags |= kActive;
    }
}

void AM_View_Grid::onDoubleClick(float x, float y, uint32_t) {
    int column, row;
    cellAt(x, y, column, row);
    AM_GridCell& c = cell(column, row);
    if (isEmpty(c) || (c.flags & kUnplaced)) return;
    toggleActive(c);
    sendStructure();
}

// Cells divide the bounds evenly, so columns and rows must not be zero; paint checks this before
// it draws.
AM_Rect AM_View_Grid::cellRect(int column, int row) const {
    const float w = bounds.width / static_cast<float>(columns), h = bounds.height / static_cast<float>(rows);
    return {bounds.x + static_cast<float>(column) * w, bounds.y + static_cast<float>(row) * h, w, h};
}

// Returns true only for a plain press on a placed module, the one that can become a drag. Presses
// that open a menu or carry a modifier return false.
bool AM_View_Grid::mouseDown(float x, float y, uint32_t modifiers) {
    int column, row;
    cellAt(x, y, column, row);
    const AM_Rect r = cellRect(column, row);
    // The distance from the pointer to the cell's centre. mouseDrag adds it, so the drop cell
    // follows the centre of the block, not the pointer: in a cell 100 wide grabbed at 10, grabX is
    // 40, and a pointer at 65 counts as 105, in the next column.
    grabX = r.x + r.width / 2.0f - x, grabY = r.y + r.height / 2.0f - y;
    pointerX = x, pointerY = y;
    dragging = false;
    AM_GridCell& c = cell(column, row);
    // An unplaced module still occupies a cell of the array but counts as a free place here.
    if (isEmpty(c) || (c.flags & kUnplaced)) {
        openPlacementMenu(x, y, column, row);
        return false;
    }
    pressedColumn = column, pressedRow = row;
    dropColumn = column, dropRow = row;
    // With a single column there is no input to choose, so this press falls through to the
    // modifier branch below.
    if ((modifiers & 2u) && columns >= 2) {
        openCellMenu(x, y, c);
        return false;
    }
    invalidate();
    if (modifiers != 0) {
        // Bit 8 switches the module on or off at once; other modifiers drop the press so that no
        // drag starts.
        if (modifiers & 8u) {
            toggleActive(c);
            sendStructure();
        } else {
            pressedColumn = pressedRow = dropColumn = dropRow = -1;
        }
        return false;
    }
    // Only an active module is selected, as applyStructure and toggleActive hide the rack unit of
    // an inactive one.
    if (c.flags & kActive) {
        char text[8];
        nameOf(c, text);
        selectModuleInRack(text);
        setSelectedName(text);
    }
    return true;
}

void AM_View_Grid::mouseDrag(float x, float y, uint32_t) {
    if (pressedColumn < 0) return;
    pointerX = x, pointerY = y;
    dragging = true;
    cellAt(x + grabX, y + grabY, dropColumn, dropRow);
    invalidate();
}

// With one column the order of the modules matters, so the rows between shift by one: A B C D with
// row 0 moved to row 2 becomes B C A D. With several columns the two cells change places.
void AM_View_Grid::moveCell(int fromColumn, int fromRow, int toColumn, int toRow) {
    if (columns == 1) {
        const AM_GridCell moved = cell(0, fromRow);
        if (fromRow < toRow)
            for (int r = fromRow; r < toRow; ++r)
                cell(0, r) = cell(0, r + 1);
        else
            for (int r = fromRow; r > toRow; --r)
                cell(0, r) = cell(0, r - 1);
        cell(0, toRow) = moved;
    } else {
        std::swap(cell(fromColumn, fromRow), cell(toColumn, toRow));
    }
    AM_GridCell& moved = cell(toColumn, toRow);
    // A moved cell set to "same" takes its input from the column it lands in: column 2 leaves the
    // single input bit 0x100 << 2 = 0x400.
    if (moved.flags & kSame) moved.flags = (moved.flags & ~kInputMask) | (0x100u << toColumn);
}

// Ends a press with or without a drag. The press is cleared before the structure is sent, and it
// is sent even when the cell has not moved.
void AM_View_Grid::mouseUp(float, float, uint32_t) {
    if (pressedColumn < 0) return;
    if (dropColumn < 0) dropColumn = pressedColumn, dropRow = pressedRow;
    AM_GridCell& pressed = cell(pressedColumn, pressedRow);
    // A fixed module released on its own cell is switched on or off by that click.
    if ((pressed.flags & kFixed) && dropColumn == pressedColumn && dropRow == pressedRow)
        toggleActive(pressed);
    moveCell(pressedColumn, pressedRow, dropColumn, dropRow);
    pressedColumn = pressedRow = dropColumn = dropRow = -1;
    dragging = false;
    sendStructure();
}

void AM_View_Grid::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    // The grid does not own its rack and pane, so it must drop the pointer when one of them goes.
    // The sender is only compared, as an AM_Object, and not used.
    if (kind == kMsgGone && sender) {
        if (static_cast<AM_Object*>(clientRack) == sender) clientRack = nullptr;
        if (static_cast<AM_Object*>(clientPane) == sender) clientPane = nullptr;
    }
    AM_FontControl::receiveMessage(sender, kind, index, data);
}

// ---------------------------------------------------------------- menus

void AM_View_Grid::openCellMenu(float x, float y, AM_GridCell& c) {
    // Items carry the address of the cell, which handleEditCommand checks and edits. That address
    // must stay inside the structure.
    if (!viewMan) return;
    const int32_t menu = std::max(viewMan->createMainMenu(this, x, y, 0), 0);
    static const char* const inputs[kColumns] = {"Input 1", "Input 2", "Input 3", "Input 4"};
    static const char* const chains[kColumns] = {"SideChain 1", "SideChain 2", "SideChain 3", "SideChain 4"};
    const bool same = (c.flags & kSame) != 0;
    // While "same" is set its item alone has the tick, although the cell still holds an input bit
    // for its column.
    for (int i = 0; i < columns; ++i)
        viewMan->addMenuItem(menu, gridItem(i), inputs[i], &c,
                             !same && (c.flags & (0x100u << i)) ? kGridChecked : kGridCheck);
    viewMan->addMenuItem(menu, gridItem(columns), "same", &c, same ? kGridChecked : kGridCheck);
    if (c.flags & kHasSideChain) {
        viewMan->addMenuItem(menu, 0, "-", nullptr, kGridSeparator);
        for (int i = 0; i < columns; ++i)
            viewMan->addMenuItem(menu, gridItem(50 + i), chains[i], &c,
                                 (c.flags & (0x4000u << i)) ? kGridChecked : kGridCheck);
    }
    viewMan->addMenuItem(menu, 0, "-", nullptr, kGridSeparator);
    viewMan->addMenuItem(menu, gridItem(11), "active", &c, (c.flags & kActive) ? kGridChecked : kGridCheck);
    // A fixed module can be switched off but gets no item to remove it.
    if (!(c.flags & kFixed)) {
        viewMan->addMenuItem(menu, 0, "-", nullptr, kGridSeparator);
        viewMan->addMenuItem(menu, gridItem(10), "remove", &c, 0);
    }
    viewMan->showPopupMenu();
}

// Offers the modules marked unplaced, sorted by module number; the stable sort keeps grid order
// among equal numbers. Modules that the interface does not know by name are left out.
void AM_View_Grid::openPlacementMenu(float x, float y, int column, int row) {
    AM_View_Interface* vi = getViewInterface();
    if (!viewMan || !vi) return;
    struct Entry {
        int32_t number;
        AM_GridCell* cell;
    };
    std::vector<Entry> list;
    for (auto& line : structure.cells)
        for (AM_GridCell& c : line) {
            if (isEmpty(c) || !(c.flags & kUnplaced)) continue;
            char text[8];
            nameOf(c, text);
            if (const AM_ViewModuleRecord* module = vi->findModuleByName(text))
                list.push_back({module->moduleNumber, &c});
        }
    std::stable_sort(list.begin(), list.end(),
                     [](const Entry& a, const Entry& b) { return a.number < b.number; });
    const int32_t menu = std::max(viewMan->createMainMenu(this, x, y, 0), 0);
    for (const Entry& e : list) {
        char text[8];
        nameOf(*e.cell, text);
        // All items carry the same target cell and differ only in the pointer to the module. With
        // four columns, row 2 and column 1 give 100 + 9, and handleEditCommand recovers 9 % 4 = 1
        // and 9 / 4 = 2.
        viewMan->addMenuItem(menu, gridItem(100 + row * columns + column), text, e.cell, 0);
    }
    viewMan->showPopupMenu();
}

void AM_View_Grid::buildEditMenu(float x, float y, bool open) {
    if (!viewMan) return;
    if (open) AM_openEditMenu(*this, x, y);
    AM_FontControl::buildEditMenu(x, y, false);
    viewMan->addMenuItem(0, 0, "-", nullptr, kGridSeparator);
    // The queries are locals, so the receiver has to be done with them when sendToHost returns.
    // The checked pointer tells it which control is attached now.
    ControlListQuery racks;
    racks.typeName = "Rack";
    racks.checked = clientRack;
    sendToHost(kStateIsControl, kMsgListOfType, viewMan->addSubMenu(0, "Attach Rack"), &racks);
    ControlListQuery panes;
    panes.checked = clientPane;
    sendToHost(kStateIsControl, kMsgListContainers, viewMan->addSubMenu(0, "Attach Pane"), &panes);
    if (open) viewMan->showPopupMenu();
}

// Handles two menus: in the edit menu's mode the pointer is a control to attach, and in mode 0 it
// is a grid cell. The mode must be tested before the pointer is cast.
bool AM_View_Grid::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                     void* pointer) {
    const uint32_t command = item & 0xffffu;
    const int index = static_cast<int>(item >> 16);
    if (mode == kEditMenuContext && command == kGridObjectItem && chosen) {
        auto* control = static_cast<AM_ViewControl*>(pointer);
        const char* type = control ? control->getTypeName() : nullptr;
        // An item without a control detaches the rack and the pane together.
        if (!control)
            clientRack = clientPane = nullptr;
        else if (type && std::strcmp(type, "Rack") == 0)
            clientRack = control;
        else if (type && std::strcmp(type, "Pane") == 0)
            clientPane = control;
        invalidate();
        return true;
    }
    if (mode != 0) return AM_FontControl::handleEditCommand(x, y, mode, chosen, item, pointer);
    auto* c = static_cast<AM_GridCell*>(pointer);
    // The pointer has come back through the menu, so it is used only if it lies within this grid's
    // own cells.
    const bool ownCell = c && c >= &structure.cells[0][0] && c <= &structure.cells[kRows - 1][kColumns - 1];
    // A menu closed without a choice must also end the press that opened it.
    if (!chosen || command != kGridCommand || !ownCell) {
        pressedColumn = pressedRow = -1;
        return true;
    }
    bool send = true;
    // The order of these tests matters little because the ranges do not meet: columns never
    // exceeds kColumns, well below the fixed indices from 10 up.
    if (index < columns) {
        // Picking an input replaces the previous one and ends "same", so a cell leaves this menu
        // with exactly one input bit.
        c->flags = (c->flags & ~(kInputMask | kSame)) | (0x100u << index);
    } else if (index == columns) {
        // Without a press the column comes from the cell's position. The divisor is kColumns, not
        // columns, since the array keeps its full row width however few columns are live: offset 6
        // with a kColumns of 4 gives column 2.
        const int column =
            pressedColumn >= 0 ? pressedColumn : static_cast<int>((c - &structure.cells[0][0]) % kColumns);
        c->flags = (c->flags & ~kInputMask) | (0x100u << column) | kSame;
    } else if (index >= 50 && index < 50 + columns) {
        c->flags = (c->flags & ~kSideChainMask) | (0x4000u << (index - 50));
    } else if (index == 10) {
        // The module keeps its cell and its other settings and is only marked unplaced, which is
        // how openPlacementMenu finds it again.
        c->flags = (c->flags & ~kActive) | kUnplaced;
    } else if (index == 11) {
        toggleActive(*c);
        if (!(c->flags & kActive)) setSelectedName("");
    } else if (index >= 100) {
        const int k = index - 100;
        const int column = std::clamp(k % columns, 0, columns - 1),
                  row = std::clamp(k / columns, 0, rows - 1);
        // The flags are set before the swap so that they travel with the module: the input of the
        // target column, placed and active. Whatever stood in the target cell moves to the
        // module's old one, so no cell is lost.
        c->flags = (c->flags & ~(kInputMask | kUnplaced)) | (0x100u << column) | kActive;
        AM_GridCell& target = cell(column, row);
        std::swap(*c, target);
        char text[8];
        nameOf(target, text);
        setSelectedName(text);
    } else {
        // An index outside the known ranges changes nothing, so there is nothing to send.
        send = false;
    }
    pressedColumn = pressedRow = -1;
    if (send) sendStructure();
    return true;
}

// ---------------------------------------------------------------- drawing

int AM_View_Grid::drawnRow(int column, int row) const {
    // Shows during a drag how a single column will look after the drop. With row 0 held over row
    // 2, rows 1 and 2 are drawn at 0 and 1, which has to match the shift in moveCell.
    if (columns != 1 || !dragging || pressedRow < 0 || dropRow < 0 || column != 0) return row;
    if (pressedRow < dropRow && row > pressedRow && row <= dropRow) return row - 1;
    if (pressedRow > dropRow && row >= dropRow && row < pressedRow) return row + 1;
    return row;
}

void AM_View_Grid::drawCellName(AM_Context& context, const AM_Rect& rect, int column, int row) {
    char text[8];
    shownName(structure.cells[row][column], text);
    context.setFontSize(fontSize);
    context.drawText(text, rect, 1, true);
}

// Draws the back, then the image, then the name. Later choices override earlier ones: the "off"
// look is the default, an active module takes the normal look and a selected one the select look,
// each only if that graphic or colour exists.
void AM_View_Grid::drawCell(AM_Context& context, const AM_Rect& rect, int column, int row, bool pressed) {
    const AM_GridCell& c = structure.cells[row][column];
    char text[8];
    nameOf(c, text);
    const bool active = (c.flags & kActive) != 0;
    const bool selected = selectedName[0] != '\0' && std::strcmp(text, selectedName) == 0;
    AM_Graphic* graphic = graphics[kGraphicModuleOff];
    AM_Colour* textColour = colours[kTextOff];
    if ((active || (pressed && !graphic)) && graphics[kGraphicModule]) graphic = graphics[kGraphicModule];
    if ((active || (pressed && !textColour)) && colours[kText]) textColour = colours[kText];
    if (selected && graphics[kGraphicModuleSelect]) graphic = graphics[kGraphicModuleSelect];
    if (selected && colours[kTextSelect]) textColour = colours[kTextSelect];
    if (graphic && graphic->getFirstChild()) {
        // A graphic with children holds images per module. The full name is tried first, then the
        // name without its trailing digits, so "EQ12" may use the child "EQ"; if neither exists,
        // the parent itself is drawn.
        auto* child = dynamic_cast<AM_Graphic*>(findDescendantByName(graphic, text));
        if (!child) {
            char stem[8];
            std::memcpy(stem, text, sizeof stem);
            for (std::size_t n = std::strlen(stem); n > 0 && stem[n - 1] >= '0' && stem[n - 1] <= '9'; --n)
                stem[n - 1] = '\0';
            child = dynamic_cast<AM_Graphic*>(findDescendantByName(graphic, stem));
        }
        if (child) graphic = child;
    }
    // No back is drawn unless Moduleback is set, even if ModulebackOff is. An inactive module is
    // filled with the off colour or, failing that, only outlined.
    if (colours[kModuleBack]) {
        if (pressed || active) {
            context.setColour(selected && colours[kModuleSelect] ? colours[kModuleSelect]
                                                                 : colours[kModuleBack]);
            context.fillRect(rect);
        } else if (colours[kModuleBackOff]) {
            context.setColour(colours[kModuleBackOff]);
            context.fillRect(rect);
        } else {
            context.setColour(colours[kModuleBack]);
            context.strokeRect(rect, 0.5f);
        }
    }
    if (graphic) graphic->draw(context, rect, 0.0f);
    if (textColour) {
        context.setColour(textColour);
        drawCellName(context, {rect.x, rect.y - 1.0f, rect.width, rect.height}, column, row);
    }
}

// Walks upwards to the nearest active, placed module of the channel, passing over inactive ones.
// For a cell in column 2, row 3, channel 0 is searched from row 3 and channels 2 and 3 from row 2;
// -1 means that no module feeds it.
int AM_View_Grid::sourceRow(int channel, int column, int row) {
    // A channel left of the cell runs earlier in the same row; others come from the rows above.
    for (int r = channel < column ? row : row - 1; r >= 0; --r) {
        const AM_GridCell& s = structure.cells[r][channel];
        if (!isEmpty(s) && (s.flags & kActive) && !(s.flags & kUnplaced) && !(r == row && channel == column))
            return r;
    }
    return -1;
}

void AM_View_Grid::paintLink(AM_Context& context, const AM_Point& from, const AM_Point& to, bool straight) {
    if (straight) {
        context.drawLine(from, to, 1.0f);
        return;
    }
    const float h = bounds.height / static_cast<float>(rows);
    // The outer points lie straight across from the opposite end and five rows beyond, which
    // cancels the horizontal slope at both ends. The curve therefore leaves the source downwards
    // and enters the target from above.
    const AM_Point before{to.x, from.y - 5.0f * h}, after{from.x, to.y + 5.0f * h};
    const float dx = to.x - from.x, dy = to.y - from.y;
    // One segment for every two pixels of distance: 30 across and 40 down make 50 pixels and 25
    // segments. Ends less than two pixels apart get no curve.
    const int n = static_cast<int>(std::sqrt(dx * dx + dy * dy) / 2.0f);
    if (n <= 0) return;
    std::vector<AM_Point>& points = context.getPointVector();
    // The vector belongs to the context and is reused, so the points of the previous curve must go
    // first.
    points.clear();
    for (int i = 0; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        points.push_back({gridCatmullRom(before.x, from.x, to.x, after.x, t),
                          gridCatmullRom(before.y, from.y, to.y, after.y, t)});
    }
    context.strokePolyline(points.data(), static_cast<int>(points.size()), 1.0f, false);
}

// First draws the outputs, from the lowest active module of each column to the bottom edge, then a
// link for each input and side chain. Empty, inactive and unplaced cells are left out of both.
void AM_View_Grid::paintSignals(AM_Context& context) {
    if (!colours[kLine]) return;
    context.setColour(colours[kLine]);
    const float w = bounds.width / static_cast<float>(columns);
    // The same margins that paint leaves around a block, so that lines meet the block's edge.
    // Changing one means changing the other.
    auto inset = [](AM_Rect r) { return AM_Rect{r.x + 4.0f, r.y + 3.0f, r.width - 8.0f, r.height - 6.0f}; };
    for (int c = 0; c < columns; ++c)
        for (int r = rows - 1; r >= 0; --r) {
            const AM_GridCell& g = structure.cells[r][c];
            if (isEmpty(g) || !(g.flags & kActive) || (g.flags & kUnplaced)) continue;
            const AM_Rect cr = inset(cellRect(c, r));
            context.drawLine({cr.x + cr.width / 2.0f, cr.y + cr.height},
                             {cr.x + cr.width / 2.0f, bounds.y + bounds.height}, 1.0f);
            break;
        }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const AM_GridCell& g = structure.cells[r][c];
            if (isEmpty(g) || !(g.flags & kActive) || (g.flags & kUnplaced)) continue;
            const AM_Rect target = inset(cellRect(c, r));
            const float tx = target.x + target.width / 2.0f;
            for (int ch = 0; ch < columns; ++ch) {
                const bool input = (g.flags & (0x100u << ch)) != 0;
                // Side chain bits count only for a module that has a side chain input; for others
                // they are ignored.
                const bool chain = (g.flags & kHasSideChain) && (g.flags & (0x4000u << ch));
                if (!input && !chain) continue;
                const int sr = sourceRow(ch, c, r);
                if (sr < 0) continue;
                const AM_Rect source = inset(cellRect(ch, sr));
                const AM_Point from{source.x + source.width / 2.0f, source.y + source.height};
                if (input) paintLink(context, from, {tx, target.y}, ch == c);
                // A side chain ends a quarter of a cell beside the centre, so it can be told from
                // the main input: in a cell 100 wide it lands 25 to the left for a channel further
                // left, otherwise 25 to the right.
                if (chain)
                    paintLink(context, from, {tx + (ch < c ? -w / 4.0f : w / 4.0f), target.y}, ch == c);
            }
        }
}

void AM_View_Grid::paint(AM_Context& context) {
    if (colours[kBackground]) {
        context.setColour(colours[kBackground]);
        context.fillRect(bounds);
    }
    if (colours[kBorder]) {
        context.setColour(colours[kBorder]);
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f},
                           1.0f);
    }
    if (AM_Graphic* g = graphics[kGraphicBackground]) g->draw(context, bounds, 0.0f);
    if (columns < 1 || rows < 1) return;
    // Under the blocks: a signal shows in the gaps between them, never across another's face or name.
    paintSignals(context);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const AM_GridCell& g = structure.cells[r][c];
            // Once a drag begins, the home cell shows only an empty frame; the module itself is
            // drawn at the pointer after the loop.
            const bool pressed = c == pressedColumn && r == pressedRow && dragging;
            const AM_Rect place = cellRect(c, drawnRow(c, r));
            const AM_Rect rect{place.x + 4.0f, place.y + 3.0f, place.width - 8.0f, place.height - 6.0f};
            if (isEmpty(g) || (g.flags & kUnplaced) || pressed) {
                if (colours[kModuleBorder]) {
                    context.setColour(colours[kModuleBorder]);
                    context.strokeRect(rect, 1.0f);
                }
            } else {
                drawCell(context, rect, c, r, false);
            }
            if (dragging && c == dropColumn && r == dropRow && colours[kModuleShade]) {
                context.setColour(colours[kModuleShade]);
                context.strokeRect(rect, 1.0f);
            }
        }
    // Drawn last so that the dragged block lies over all the others. The offsets of 3 and 1 are
    // half of what the block is smaller than a cell, which centres it on the pointer.
    if (dragging && pressedColumn >= 0) {
        const float w = bounds.width / static_cast<float>(columns),
                    h = bounds.height / static_cast<float>(rows);
        float x = pointerX - w / 2.0f + 3.0f, y = pointerY - h / 2.0f + 1.0f;
        // std::clamp needs an upper limit no lower than the lower one, which the inner max ensures
        // when the grid is smaller than the block.
        x = std::clamp(x, bounds.x, std::max(bounds.x, bounds.x + bounds.width - (w - 6.0f)));
        y = std::clamp(y, bounds.y, std::max(bounds.y, bounds.y + bounds.height - (h - 2.0f)));
        drawCell(context, {x, y, w - 6.0f, h - 2.0f}, pressedColumn, pressedRow, true);
    }
}

// ---------------------------------------------------------------- script

void AM_View_Grid::writeProperties(std::FILE* file) {
    AM_FontControl::writeProperties(file);
    // The rack and pane are stored by name, and nothing is written for one that is not attached.
    if (clientRack)
        std::fprintf(file, "\nPROPERTY control='%s' name='clientRack' id='1' value='%s'", name,
                     clientRack->getName());
    if (clientPane)
        std::fprintf(file, "\nPROPERTY control='%s' name='clientPane' id='1' value='%s'", name,
                     clientPane->getName());
}

void AM_View_Grid::readProperty(const char* propertyName, int32_t id, const char* text) {
    const std::string_view key = propertyName ? propertyName : "";
    if (key == "clientRack" || key == "clientPane") {
        // The name is looked up below the root control, so the rack or pane must already exist
        // when its line is read. If it is not found, a message is printed and the present
        // attachment stays.
        AM_Tree* top = viewMan ? viewMan->getRootControl() : nullptr;
        auto* found = top && text ? dynamic_cast<AM_ViewControl*>(findDescendantByName(top, text)) : nullptr;
        if (!found) {
            AM_printMessage("WOOOPS... %s wants clientpane %s, but it doesn't exist...\n", name,
                            text ? text : "");
            return;
        }
        (key == "clientRack" ? clientRack : clientPane) = found;
        if (ports[0].parameter) sendStructure();
        return;
    }
    AM_FontControl::readProperty(propertyName, id, text);
}
