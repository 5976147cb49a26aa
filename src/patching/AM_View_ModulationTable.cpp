// The table of every routing that uses one watched modulation source: its columns, rows from the
// source selectors, depth editing, deleting and adding routings with undo, and its edit menu.
#include "patching/AM_View_ModulationTable.h"

#include "foundation/AM_Log.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_ViewControlUndo.h"
#include "gui/AM_ViewMenuTable.h"
#include "gui/AM_ViewModuleRecord.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_IViewMan.h"
#include "params/ParameterInfo.h"
#include "patching/AM_PatchingIcons.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

// Shows which selectors are set to the watched modulation source, without storing any routing
// itself. parseParameterList() collects the selectors flagged kModSource as candidates, and
// updateRows() keeps as rows those that currently hold the watched value. Deleting or assigning
// writes the selector parameter and then runs updateRows(), which the timer also calls to pick up
// changes made elsewhere. The interaction classes turn mouse input in the cells into calls on the
// table. In a master and slave chain, setWatched() passes the source down, and updateRows() reads
// the candidates of the head table.
int AM_View_ModulationTable::instantCounter = 0;

namespace {

AM_View_ModulationTable* modTableOf(AM_TableHost* host) {
    return dynamic_cast<AM_View_ModulationTable*>(host);
}

class ModulationTableTableColumn_ParameterInteraction : public ValueChooserMenuInteraction {
public:
    // The column holds no value of its own: a choice comes back through the popup menu and
    // handleEditCommand(), so both accessors are stubs.
    int32_t getValue(int32_t) override { return 0; }
    void setValue(int32_t, int32_t) override {}
    void openChooser(const AM_Point&, uint32_t, int32_t pressedRow) override {
        AM_View_ModulationTable* t = modTableOf(table);
        // Only the extra row at index getRowCount() opens the chooser, and only in adding mode.
        // With 4 routings, rows 0 to 3 do nothing here and row 4 opens it.
        if (!t || !t->isAddingRow() || pressedRow != t->getRowCount()) return;
        AM_printMessage("ModulationTableTableColumn_ParameterInteraction::onMouseDown");
        t->openSourceChooser(pressAt.x, pressAt.y);
    }
    bool onMouseDown(const AM_Point& point, uint32_t buttons, int32_t pressedRow) override {
        // Stored before the base class runs, because openChooser() places the menu at pressAt and
        // not at the point it is given.
        pressAt = point;
        return ValueChooserMenuInteraction::onMouseDown(point, buttons, pressedRow);
    }
    AM_Point pressAt{};
};

class ModulationTableTableColumn_Parameter : public AbstractTableColumn {
public:
    ModulationTableTableColumn_Parameter()
        : AbstractTableColumn("Parameter", 0, 0, new ModulationTableTableColumn_ParameterInteraction) {}
    void drawCell(AM_Context& context, int32_t row, float y, float, AM_Colour* border, AM_Colour* text,
                  AM_Colour* background) override {
        if (AM_View_ModulationTable* t = modTableOf(table))
            t->drawCellText(context, t->cellText(row).c_str(), x, y, width, border, text, background,
                            alignment);
    }
};

// Serves both depth columns. For a row whose selector has no depth parameter it reports the value
// 1 in a range of 0 to 1, isEmpty() is true and a press returns false, so only rows with a depth
// parameter can be edited.
class ModulationTable_DragDepthInteraction : public DragFloatValueInteraction {
public:
    using DragFloatValueInteraction::DragFloatValueInteraction;
    const AM_View_ModulationTable::Row* rowOf(int32_t r) const {
        AM_View_ModulationTable* t = modTableOf(table);
        return t ? t->rowAt(r) : nullptr;
    }
    float getValue(int32_t r) override {
        AM_View_ModulationTable* t = modTableOf(table);
        if (t && r == t->getRowCount()) return 0.0f;
        const auto* row = rowOf(r);
        return row && row->depth && t ? t->getDepth(r) : 1.0f;
    }
    void setValue(int32_t r, float value) override {
        if (AM_View_ModulationTable* t = modTableOf(table)) t->setDepth(r, value);
    }
    float getMin(int32_t r) override {
        const auto* row = rowOf(r);
        return row && row->depth ? row->depth->minValue : 0.0f;
    }
    float getMax(int32_t r) override {
        const auto* row = rowOf(r);
        return row && row->depth ? row->depth->maxValue : 1.0f;
    }
    float getDefault(int32_t r) override {
        const auto* row = rowOf(r);
        return row && row->depth ? row->depth->defaultValue : 0.0f;
    }
    bool isEmpty(int32_t r) override {
        const auto* row = rowOf(r);
        return row && !row->depth;
    }
    bool onMouseDown(const AM_Point& point, uint32_t buttons, int32_t pressedRow) override {
        DragFloatValueInteraction::onMouseDown(point, buttons, pressedRow);
        const auto* row = rowOf(pressedRow);
        if (!row || !row->depth) return false;
        // Opens the undo step of a drag. onMouseUp() closes it with addUndo(), so the setValue()
        // calls in between belong to one step.
        if (AM_View_ModulationTable* t = modTableOf(table); t && t->getViewMan())
            t->getViewMan()->addPendingUndo(
                new AM_ViewControl_ParameterUndo(t->getViewMan(), "Change Parameter", row->depth, t));
        return true;
    }
    void onMouseUp() override {
        const auto* row = rowOf(row_());
        if (!row) return;
        fine = false;
        if (AM_View_ModulationTable* t = modTableOf(table); t && t->getViewMan()) t->getViewMan()->addUndo();
    }
    void onDoubleClick(const AM_Point&, uint32_t) override {
        const auto* row = rowOf(row_());
        if (row && row->depth) setValue(row_(), defaultValue);
    }
    int32_t row_() const { return getRow(); }
};

class ModulationTableTableColumn_DeleteInteraction : public AbstractTriggerColumnInteraction {
public:
    bool onMouseDown(const AM_Point&, uint32_t, int32_t pressedRow) override {
        AM_View_ModulationTable* t = modTableOf(table);
        if (!t) return false;
        // The adding row is no routing: its delete cell just leaves adding mode and changes no
        // parameter.
        if (pressedRow == t->getRowCount()) {
            t->setAddingRow(false);
            return false;
        }
        const int32_t pages = t->pageCount();
        const bool onLast = t->getPage() == pages;
        t->deleteRow(pressedRow);
        // Deleting the sole row of the last page would leave the table on a page that is gone. On
        // page 3 of 3, a count that falls to 2 moves the table to page 2.
        if (onLast && t->pageCount() != pages) {
            t->setPage(t->pageCount());
            t->refreshRows();
        }
        return false;
    }
};

class ModulationTable_AddNewRowInteraction : public AbstractTriggerColumnInteraction {
public:
    bool onMouseDown(const AM_Point&, uint32_t, int32_t) override {
        if (AM_View_ModulationTable* t = modTableOf(table)) t->setAddingRow(true);
        return false;
    }
};

std::vector<AbstractTableColumn*> modulationColumns() {
    return {new ModulationTableTableColumn_Parameter,
            new GenericTableColumn_FloatValueSlider("Mod Depth", new ModulationTable_DragDepthInteraction(
                                                                     DragFloatValueInteraction::kHorizontal)),
            new GenericTableColumn_FloatValueDisplay(
                "Mod Depth 2", 1, 2,
                new ModulationTable_DragDepthInteraction(DragFloatValueInteraction::kVertical)),
            new GenericTableColumn_NoHeaderTrigger(
                "Delete", 3, new ModulationTableTableColumn_DeleteInteraction, "deleteRow")};
}

} // namespace

// Parses the parameters while watched is still -1, which turns off the range filter, so the source
// names can be taken from all selectors. The virtual findDepthParameter() reached from here is
// this class's version, even when a derived table is being built.
AM_View_ModulationTable::AM_View_ModulationTable(AM_IViewMan* viewMan, const AM_Rect& rect)
    : AM_View_AbstractTableControl(
          viewMan, rect, modulationColumns(),
          {new TableToolbarButton("Add", 0, new ModulationTable_AddNewRowInteraction)}) {
    setFactory(&AM_createControl<AM_View_ModulationTable, &AM_PatchingIcons::install>);
    std::vector<Row> local;
    parseParameterList(local);
    const Row* widest = nullptr;
    // The widest range names the most sources, so it supplies the name list. The strict comparison
    // keeps the first of equals: of the ranges 0 to 5, 0 to 9 and 1 to 10, the second is taken.
    for (const Row& r : local)
        if (!widest || r.selector->maxValue - r.selector->minValue >
                           widest->selector->maxValue - widest->selector->minValue)
            widest = &r;
    if (widest) {
        sourceMin = static_cast<int32_t>(widest->selector->minValue);
        sourceMax = static_cast<int32_t>(widest->selector->maxValue);
        AM_View_Interface* vi = getViewInterface();
        // The maximum is left out, just as parseParameterList() rejects a watched source equal to
        // it. A range of 0 to 4 gives names for 0, 1, 2 and 3, and name i belongs to the value
        // sourceMin + i.
        for (int32_t i = 0; i < sourceMax - sourceMin; ++i) {
            char text[64] = {};
            const float v = static_cast<float>(sourceMin + i);
            if (vi)
                vi->formatParameterValue(static_cast<int32_t>(widest->selector->ParamID), &v, text,
                                         sizeof text);
            sourceNames.emplace_back(text);
        }
    }
    candidates = std::move(local);
    setWantsTimer(true);
    ++instantCounter;
    layoutTable();
    createPageActions();
}

AM_View_ModulationTable::~AM_View_ModulationTable() {
    --instantCounter;
    AM_printMessage("instantCounter: %d", instantCounter);
}

// Looks the depth up by name within the selector's own module. Null is a normal result, for
// instance when the selector has no depth name, and isEmpty() then reports the row's depth cell as
// empty.
const ParameterInfo* AM_View_ModulationTable::findDepthParameter(const ParameterInfo& selector,
                                                                 const AM_ViewModuleRecord* module) {
    AM_View_Interface* vi = getViewInterface();
    if (!vi || !module || selector.depthName[0] == '\0') return nullptr;
    char depth[ParameterInfo::kDepthNameField] = {};
    std::memcpy(depth, selector.depthName, sizeof depth - 1); // a copied record may lack the terminator
    return vi->findParameterByName(module->shortName, depth);
}

void AM_View_ModulationTable::parseParameterList(std::vector<Row>& list) {
    list.clear();
    AM_View_Interface* vi = getViewInterface();
    if (!vi) return;
    const int32_t count = vi->getNumParameters(false);
    for (int32_t i = 0; i < count; ++i) {
        const ParameterInfo* p = vi->getParameterInfo(i, false);
        if (!p || !(p->flags & AM_ParamFlag::kModSource)) continue;
        const AM_ViewModuleRecord* module = vi->getModuleRecord(p->moduleIndex);
        // While watched is -1 every range passes. A selector with maximum 4 takes sources up to 3,
        // so it is kept when 3 is watched and left out when 4 is.
        if (watched != -1 && static_cast<float>(watched) >= p->maxValue) continue;
        // A selector without a module is still listed, so users of module must allow for null;
        // openSourceChooser() passes such selectors over.
        if (!module)
            AM_printMessage("WARNING! AM_View_ModulationTable::parseParameterList: no module info???");
        list.push_back({p, findDepthParameter(*p, module), module, 0.0f});
    }
}

// Works in two passes: it drops rows whose selector has left the watched value, then appends
// candidates that now hold it. Rows that stay keep their order. A repaint is requested only after
// a change, since the timer calls this regularly.
void AM_View_ModulationTable::updateRows() {
    AM_View_Interface* vi = getViewInterface();
    if (!vi) return;
    bool changed = false;
    for (std::size_t i = 0; i < rows.size();) {
        Row& r = rows[i];
        const float value = vi->getParameterFloat(static_cast<int32_t>(r.selector->ParamID));
        if (r.depth) {
            const float depth = vi->getParameterFloat(static_cast<int32_t>(r.depth->ParamID));
            // cachedDepth serves just to notice a change; getDepth() reads the live parameter. A
            // new row starts at 0, so a nonzero depth causes one more repaint on the next pass.
            if (depth != r.cachedDepth) {
                r.cachedDepth = depth;
                changed = true;
            }
        }
        if (static_cast<int32_t>(value) != watched) {
            AM_printMessage("removing %s %s", r.module ? r.module->longName : "", r.selector->longName);
            rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
            // The next row has moved into index i, so i must not advance.
            continue;
        }
        ++i;
    }
    // The head's candidates count here, not this table's own. The cast is unchecked, so the head
    // of the chain must itself be a modulation table.
    auto* lead = static_cast<AM_View_ModulationTable*>(head());
    for (const Row& c : lead->candidates) {
        if (vi->getParameterFloat(static_cast<int32_t>(c.selector->ParamID)) != static_cast<float>(watched))
            continue;
        bool present = false;
        for (const Row& r : rows)
            present = present || r.selector->ParamID == c.selector->ParamID;
        if (present) continue;
        AM_printMessage("updating / adding %s %s", c.module ? c.module->longName : "", c.selector->longName);
        rows.push_back(c);
        changed = true;
    }
    if (changed) invalidate();
}

void AM_View_ModulationTable::setSlaveTable(AM_View_AbstractTableControl* table) {
    AM_View_AbstractTableControl::setSlaveTable(table);
    // A new slave takes over the watched source at once and hands it on to its own slave through
    // setWatched().
    if (auto* s = dynamic_cast<AM_View_ModulationTable*>(table)) s->setWatched(watched);
}

void AM_View_ModulationTable::setWatched(int32_t value) {
    watched = value;
    // The range filter depends on watched, so the candidates are rebuilt before the rows. Rows are
    // copies and do not refer into candidates, so they survive the rebuild.
    parseParameterList(candidates);
    updateRows();
    if (auto* s = dynamic_cast<AM_View_ModulationTable*>(getSlave())) s->setWatched(value);
}

void AM_View_ModulationTable::timer() {
    // Calls made while hidden are not counted; while visible, one call in 16 updates the rows.
    if (!isVisible(false)) return;
    if (++refreshCounter % kRefreshEvery == 0) updateRows();
}

// Gives null for the adding row and any other index out of range. The pointer lasts only until
// updateRows() next adds or removes a row.
const AM_View_ModulationTable::Row* AM_View_ModulationTable::rowAt(int32_t row) const {
    return row >= 0 && row < static_cast<int32_t>(rows.size()) ? &rows[static_cast<std::size_t>(row)]
                                                               : nullptr;
}

float AM_View_ModulationTable::getDepth(int32_t row) {
    const Row* r = rowAt(row);
    AM_View_Interface* vi = getViewInterface();
    return r && r->depth && vi ? vi->getParameterFloat(static_cast<int32_t>(r->depth->ParamID)) : 1.0f;
}

void AM_View_ModulationTable::setDepth(int32_t row, float value) {
    const Row* r = rowAt(row);
    AM_View_Interface* vi = getViewInterface();
    if (r && r->depth && vi) vi->view_setParameter(static_cast<int32_t>(r->depth->ParamID), &value);
}

// Puts the change between addPendingUndo() and addUndo(), so one call makes one undo step. Without
// a view manager the parameter is still set, but with no undo.
void AM_View_ModulationTable::setParameterWithUndo(const ParameterInfo* parameter, float value) {
    AM_View_Interface* vi = getViewInterface();
    if (!parameter || !vi) return;
    if (viewMan)
        viewMan->addPendingUndo(
            new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", parameter, this));
    vi->view_setParameter(static_cast<int32_t>(parameter->ParamID), &value);
    if (viewMan) viewMan->addUndo();
}

void AM_View_ModulationTable::deleteRow(int32_t row) {
    const Row* r = rowAt(row);
    if (!r) return;
    // 0 differs from any watched source above 0, so the updateRows() that follows sees the
    // mismatch and removes the row. r points into rows and must not be used after that call.
    setParameterWithUndo(r->selector, 0.0f);
    updateRows();
}

// Once the selector holds the watched value, updateRows() finds it among the candidates and
// appends its row; only then is the adding row closed.
void AM_View_ModulationTable::assignSelector(const ParameterInfo* selector) {
    setParameterWithUndo(selector, static_cast<float>(watched));
    updateRows();
    setAddingRow(false);
}

std::string AM_View_ModulationTable::cellText(int32_t row) const {
    if (row == static_cast<int32_t>(rows.size())) return "-click to assign-";
    const Row* r = rowAt(row);
    if (!r) return {};
    return std::string(r->module ? r->module->longName : "") + ":" + r->selector->longName;
}

void AM_View_ModulationTable::readProperty(const char* propertyName, int32_t id, const char* value) {
    // A table with a master ignores a saved source of its own, since setWatched() of the master
    // supplies it.
    if (propertyName && std::string_view(propertyName) == "watchedModSource" && !getMaster()) {
        const std::string whole = value ? value : "";
        // Without a blank, find() gives npos and the limit of 31 characters applies. "Env 2" is
        // tried whole and then as "Env".
        const std::string word = whole.substr(0, std::min(whole.find(' '), std::size_t{31}));
        // The whole name first, so a source whose name has a blank can be found; older scripts
        // hold only its first word.
        int32_t found = -1;
        for (std::size_t i = 0; i < sourceNames.size() && found < 0; ++i)
            if (sourceNames[i] == whole) found = static_cast<int32_t>(i);
        for (std::size_t i = 0; i < sourceNames.size() && found < 0; ++i)
            if (sourceNames[i] == word) found = static_cast<int32_t>(i);
        if (found >= 0)
            setWatched(sourceMin + found);
        else
            AM_printMessage("ERROR: mod source '%s' not found.. that's suboptimal..", word.c_str());
    }
    AM_View_AbstractTableControl::readProperty(propertyName, id, value);
}

void AM_View_ModulationTable::writeProperties(std::FILE* file) {
    if (!file) {
        AM_printMessage("ERROR! AM_View_ModulationTable::outputProperties file NULL?");
        return;
    }
    AM_View_AbstractTableControl::writeProperties(file);
    const int32_t i = watched - sourceMin;
    // -1 is the unset state and 0 the value deleteRow() writes, so neither is saved as a watched
    // source. The index must also fit the name list, as readProperty() finds the source by its
    // name.
    if (watched > 0 && i >= 0 && i < static_cast<int32_t>(sourceNames.size()))
        std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='1' value='%s'", name, "watchedModSource",
                     sourceNames[static_cast<std::size_t>(i)].c_str());
}

void AM_View_ModulationTable::openSourceChooser(float x, float y) {
    AM_View_Interface* vi = getViewInterface();
    if (!viewMan || !vi) return;
    const int32_t menu = viewMan->createMainMenu(this, x, y, 0);
    const auto& list = static_cast<AM_View_ModulationTable*>(head())->candidates;
    // Gathers each module once, in the order of its first candidate, so its selectors share one
    // submenu even if they are not adjacent.
    std::vector<const AM_ViewModuleRecord*> modules;
    for (const Row& c : list)
        if (c.module && std::find(modules.begin(), modules.end(), c.module) == modules.end())
            modules.push_back(c.module);
    for (const AM_ViewModuleRecord* m : modules) {
        if (!vi->isModuleMarked(m->shortName)) continue;
        const int32_t sub = viewMan->addSubMenu(menu, m->longName);
        for (const Row& c : list) {
            if (c.module != m) continue;
            const float value = vi->getParameterFloat(static_cast<int32_t>(c.selector->ParamID));
            // Only a selector at 0 is free to assign. Its item carries the ParameterInfo that
            // handleEditCommand() passes to assignSelector().
            if (value == 0.0f) {
                viewMan->addMenuItem(sub, kSelectorItem, c.selector->longName,
                                     const_cast<ParameterInfo*>(c.selector), 0);
                continue;
            }
            char source[64] = {};
            vi->formatParameterValue(static_cast<int32_t>(c.selector->ParamID), &value, source,
                                     sizeof source);
            const std::string text = std::string(c.selector->longName) + " (" + source + ")";
            viewMan->addMenuItem(sub, kSelectorItem, text.c_str(), nullptr, AM_ViewMenuItem::kDisabled);
        }
    }
    viewMan->showPopupMenu();
}

// What pointer refers to depends on the item: a ParameterInfo for kSelectorItem, the text of a
// source name for kSourceItem. The casts rely on the menus being filled that way. A menu closed
// without a choice counts as handled.
bool AM_View_ModulationTable::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                                void* pointer) {
    if (!chosen) return true;
    if (mode == 0 && item == kSelectorItem && pointer) {
        assignSelector(static_cast<const ParameterInfo*>(pointer));
        return true;
    }
    if (mode == kEditMenuContext && item == kSourceItem && pointer) {
        readProperty("watchedModSource", 0, static_cast<const char*>(pointer));
        return true;
    }
    return AM_View_AbstractTableControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

void AM_View_ModulationTable::buildEditMenu(float x, float y, bool open) {
    if (!viewMan) return;
    const int32_t menu = open ? AM_openEditMenu(*this, x, y) : 0;
    // Called with false even when open is true, so the popup is shown once, after the last entry
    // has been added below.
    AM_View_AbstractTableControl::buildEditMenu(x, y, false);
    const int32_t sub = viewMan->addSubMenu(menu, "Mod Source");
    // Each item's pointer refers to text inside sourceNames, which only the constructor fills, so
    // it stays valid as long as the table lives.
    for (std::size_t i = 0; i < sourceNames.size(); ++i)
        viewMan->addMenuItem(sub, kSourceItem, sourceNames[i].c_str(),
                             const_cast<char*>(sourceNames[i].c_str()),
                             sourceMin + static_cast<int32_t>(i) == watched
                                 ? AM_ViewMenuItem::kCheckable | AM_ViewMenuItem::kChecked
                                 : AM_ViewMenuItem::kCheckable);
    viewMan->addMenuItem(menu, 0, "-", nullptr, AM_ViewMenuItem::kSeparator);
    if (open) viewMan->showPopupMenu();
}
