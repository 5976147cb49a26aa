// The preset manager: the preset list's folder tree with its scroll bar, clicks, drags and double clicks
// in the tree, the context menu, keeping the selection in view, and the view's saved properties.
#include "browserviews/AM_View_PresetManager.h"

#include "browser/AM_PresetListViewMan.h"
#include "browser/ModulePresetList.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_IModulePresetList.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_MessagePayload.h"
#include "guibase/AM_ViewProperty.h"
#include "params/ParameterInfo.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// The names stand in the order of the Colour enum, which paint() uses to index colours, so a new
// colour needs the same position in both places.
constexpr char kManagerColourNames[AM_View_PresetManager::kColourCount][32] = {
    "PresetManagerBackground", "Text", "HiliteBack", "HiliteText", "ScrollBorder", "ScrollBar"};
constexpr char kManagerGraphicNames[1][32] = {"PresetManagerBackground"};
constexpr int32_t kManagerPortTypes[] = {0, 1, 2, 3, 5};
constexpr AM_ViewPortDescriptor kManagerPorts[1] = {{0, "MPreset", 5, kManagerPortTypes}};

// Points on the right and bottom borders count as inside, so neighbouring rectangles that share an
// edge would both be hit there.
bool withinRect(const AM_Rect& r, float x, float y) {
    return x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
}

} // namespace

AM_View_PresetManager::AM_View_PresetManager(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect), ResizeSetable(kFixed, kFixed, 100.0f, 100.0f) {
    setupColoursAndGraphics(0, 1, kManagerPorts, 0, nullptr, kColourCount, kManagerColourNames, 1,
                            kManagerGraphicNames, true);
    // This has to follow the setup call, which fills the colours. Without a view manager the entry
    // stays null, and paint() then falls back to a fixed colour.
    if (!colours[kText] && viewMan) colours[kText] = viewMan->findColour("black");
    setFactory(&AM_createControl<AM_View_PresetManager>);
    setInstanceName(kTypeName);
    label.labeltext = name;
}

AM_View_PresetManager::~AM_View_PresetManager() = default;

// ---------------------------------------------------------------- the list

void AM_View_PresetManager::bindList() {
    // With no name yet, the current list pointer is left as it is, so a list given through
    // setList() survives this call.
    if (listName.empty()) return;
    list = PresetViewText::findList(getViewInterface(), listName);
    // Remembers that the list was bound while its database was missing or not yet usable. timer()
    // waits on this flag and refreshes the views once when the database becomes usable. Without a
    // list the flag is false.
    databaseWasBusy = list && (!list->sharedDatabase() || !databaseUsable());
}

bool AM_View_PresetManager::databaseUsable() const {
    return PresetViewText::usable(PresetViewText::scanState(list));
}

void AM_View_PresetManager::connectParameterPort(int port, const ParameterInfo* info) {
    if (port == 0 && info) {
        listName = info->longName;
        const std::string type = PresetViewText::typeNameOf(info->shortName);
        AM_View_Interface* vi = getViewInterface();
        // A list already registered under this name is reported and not added a second time, but
        // bindList() below still binds the view to it.
        if (vi && vi->findPresetList(listName.c_str()))
            AM_printMessage(
                "%s",
                fmt::format("ERROR: Module '{}' got connected again with ModulePresetList in PresetManager",
                            listName)
                    .c_str());
        else if (vi)
            vi->addModulePresetList(listName.c_str(), type.c_str(), 2,
                                    static_cast<std::uint64_t>(info->maxValue));
        // Binding comes after the list was registered, because the lookup goes by name in the view
        // interface and would miss a list added later.
        bindList();
    }
    AM_ViewControl::connectParameterPort(port, info);
}

// ---------------------------------------------------------------- painting

void AM_View_PresetManager::paint(AM_Context& context) {
    // While the database is busy nothing is drawn, and rowCount, track and thumb keep the values
    // of the last full paint.
    if (!list || !databaseUsable()) return;
    context.setFontSize(label.size);
    if (graphics[0]) graphics[0]->drawFrame(context, bounds, 0.0f, 0.0f, 1.0f);
    if (colours[kBackground]) {
        context.setColour(colours[kBackground]);
        context.fillRect(bounds);
    }
    auto textColour = [&](AM_Colour* c) {
        if (c)
            context.setColour(c);
        else
            context.setColourHex(0x000000FFu);
    };
    textColour(colours[kText]);
    recomputeVisibleRows();
    // The width is cut to whole pixels and gives up 16 for the scroll bar column, whether or not a
    // bar is shown: 400.7 becomes 384. mouseDown() and onDoubleClick() split the view at the same
    // place, so the three must change together.
    const float rowWidth = static_cast<float>(static_cast<int>(bounds.width) - 16);
    const std::vector<ModulePresetList::FolderRow> rows = list->folderRows(false);
    PresetFolder* selected = list->selectedFolder();
    rowCount = static_cast<int32_t>(rows.size());
    if (rows.empty()) return;
    int32_t last = firstRow + visibleRows - 1;
    // Pulls the view back when the rows left below firstRow no longer fill it, as after a
    // collapse. With 20 rows, 10 visible and firstRow 15, only 5 are left, so firstRow becomes 10
    // and last 19. With 4 rows in total, firstRow becomes 0 and last 3.
    if (rowCount - firstRow < visibleRows) {
        firstRow = std::max(0, rowCount - visibleRows);
        last = rowCount - 1;
    }
    last = std::min(last, rowCount - 1);
    context.pushClipRect();
    AM_Rect clip = bounds;
    if (rowCount > visibleRows) clip.width -= 16.0f;
    context.intersectClipRect(clip);
    // The flag is cleared on the whole tree first and then set again for the rows drawn below, so
    // folders that were scrolled or collapsed out of view lose it.
    if (list->rootFolder())
        PresetFolder::forEachFolder(list->rootFolder(), [](PresetFolder& f) { f.setShownInView(false); });
    const bool wantIcons = list->prefs()[PresetBrowserPrefs::kShowFolderIcons].value();
    bool stale = false;
    float y = bounds.y + label.vOffset;
    for (int32_t r = firstRow; r <= last; ++r, y += kRowHeight) {
        PresetFolder* f = rows[static_cast<std::size_t>(r)].folder;
        // Levels start at 1 for the outermost row, so that row has no indent and level 3 starts at
        // 32 with the default indent of 16.
        const float indent = static_cast<float>(rows[static_cast<std::size_t>(r)].level - 1) * rowIndent;
        f->setShownInView(true);
        stale = stale || f->countStale();
        const AM_Rect band{bounds.x, y + 3.0f, rowWidth, 15.0f};
        AM_Colour* text = colours[kText];
        // The selection wins over the context menu's folder: it gets a filled band, while the
        // menu's folder gets just an outline and keeps the normal text colour.
        if (f == selected) {
            if (colours[kHiliteBack]) {
                context.setColour(colours[kHiliteBack]);
                context.fillRect(band);
            }
            if (colours[kHiliteText]) text = colours[kHiliteText];
        } else if (f == menuFolder && colours[kHiliteBack]) {
            context.setColour(colours[kHiliteBack]);
            context.strokeRect(band, 2.0f);
        }
        // The bands above changed the context's colour, so the text colour is set again here. The
        // drop outline and the triangle are drawn in it too.
        textColour(text);
        if (f == dropTarget) context.strokeRect({bounds.x + 0.5f, y + 3.5f, rowWidth - 1.0f, 14.0f}, 1.0f);
        if (f->childCount() > 0) {
            const float x0 = bounds.x + indent + 2.0f, y0 = y + 5.0f;
            const AM_Point right[3] = {{x0, y0}, {x0 + 8.0f, y0 + 4.0f}, {x0, y0 + 8.0f}};
            const AM_Point down[3] = {{x0, y0}, {x0 + 8.0f, y0}, {x0 + 4.0f, y0 + 8.0f}};
            context.fillPolygonPlain(f->isExpanded() ? down : right, 3);
        }
        float textOffset = indent + iconOffset;
        // A folder without an icon, or with one whose graphic can't be found, keeps its name
        // directly behind the triangle; a drawn icon moves the name 16 to the right.
        if (std::optional<std::string> icon = f->iconName(wantIcons); icon && viewMan) {
            if (AM_Graphic* g = viewMan->getGraphic(icon->c_str())) {
                g->drawFrame(context, {bounds.x + textOffset, y + 2.5f, 14.0f, 14.0f}, 0.0f, 0.0f, 1.0f);
                textOffset += 16.0f;
                textColour(text);
            }
        }
        context.drawText(f->displayName().c_str(), {bounds.x + textOffset, y, rowWidth, kRowHeight},
                         label.alignment, label.vAlignment != 0);
    }
    // A stale count in a drawn row asks for new counts. The counting itself is left to timer(),
    // which acts on a count state other than 0, so painting doesn't wait for it.
    if (stale && PresetViewText::scanState(list) == 6) list->setCountState(1);
    context.popClipRect();
    // Drawn after the clip is popped, since the clip excludes this column. The condition also
    // keeps the divisor in paintScrollBar() above zero.
    if (rowCount > visibleRows) paintScrollBar(context, rowWidth);
}

void AM_View_PresetManager::paintScrollBar(AM_Context& context, float rowWidth) {
    track = {bounds.x + rowWidth + 2.5f, bounds.y + 2.5f, 11.0f, bounds.height - 5.0f};
    if (colours[kScrollBorder]) {
        context.setColour(colours[kScrollBorder]);
        context.strokeRect(track, 1.0f);
    }
    // The thumb takes the share of the track that the visible rows have of all rows. For a view
    // 166 high, the usable track is 160 and 10 rows fit; with 40 rows the thumb is 40 high.
    const float thumbHeight =
        (track.height - 1.0f) * static_cast<float>(visibleRows) / static_cast<float>(rowCount);
    // The travel left to the thumb is spread over the possible scroll positions, giving pixels per
    // row: (160 - 40) / (40 - 10) = 4 in the example above. mouseDrag() divides by this to turn
    // pointer movement back into rows.
    scrollStep = (track.height - 1.0f - thumbHeight) / static_cast<float>(rowCount - visibleRows);
    thumb = {track.x + 0.5f, track.y + 0.5f + static_cast<float>(firstRow) * scrollStep, 10.0f, thumbHeight};
    if (colours[kScrollBar]) context.setColour(colours[kScrollBar]);
    context.fillRect(thumb);
}

// ---------------------------------------------------------------- hit tests and input

AM_View_PresetManager::Row AM_View_PresetManager::rowAt(float, float y) {
    recomputeVisibleRows();
    if (!list) return {};
    const std::vector<ModulePresetList::FolderRow> rows = list->folderRows(false);
    // With firstRow 5, a point 40 below the top gives 40 / 16 = 2.5, cut to 2, so row 7.
    const int32_t index = firstRow + static_cast<int32_t>((y - bounds.y) / kRowHeight);
    // Below the last row the default Row comes back, with level -1 and no folder; callers test the
    // folder.
    if (index < 0 || index >= static_cast<int32_t>(rows.size())) return {};
    return {rows[static_cast<std::size_t>(index)].level, rows[static_cast<std::size_t>(index)].folder};
}

bool AM_View_PresetManager::mouseDown(float x, float y, uint32_t modifiers) {
    scrollDrag = 0;
    recomputeVisibleRows();
    if (x < bounds.x + static_cast<float>(static_cast<int>(bounds.width)) - 16.0f)
        return clickInTree(x, y, modifiers);
    if (rowCount <= visibleRows) return false;
    // A context click in the scroll bar column opens the menu without a folder, so the entries
    // that need one are greyed or left out.
    if (modifiers & kContext) return openContextMenu(x, y, modifiers, nullptr);
    if (scrollStep > 0.0f && withinRect(thumb, x, y)) {
        scrollAnchor = {x, y};
        scrollDrag = 1;
        return true;
    }
    // A click beside the thumb is played as a short drag from the thumb's centre to the pointer,
    // which brings the centre to within a row of the click. With 4 pixels per row, a click 40
    // below the centre scrolls 10 rows. scrollDrag must be 1 for mouseDrag() to scroll.
    scrollAnchor = {x, thumb.y + thumb.height / 2.0f};
    scrollDrag = 1;
    mouseDrag(x, y, modifiers);
    // mouseDrag() has set buttonDown, which holds back the folder counts in timer(); this clears
    // it again.
    mouseUp(x, y, modifiers);
    scrollDrag = 0;
    return false;
}

bool AM_View_PresetManager::clickInTree(float x, float y, uint32_t modifiers) {
    const float dx = x - bounds.x;
    const Row row = rowAt(x, y);
    // Asked before the test for a folder, so that the menu also opens over the empty space below
    // the rows.
    if (modifiers & kContext) return openContextMenu(x, y, modifiers, row.folder);
    PresetFolder* f = row.folder;
    if (!f || !list) return false;
    const float indent = static_cast<float>(row.level - 1) * rowIndent;
    // The row has three zones. For level 3 with the default values, a click less than 32 from the
    // left does nothing, from 32 up to 44 it works the triangle, and from 44 on it selects the
    // folder.
    if (dx < indent) return false;
    if (dx < indent + iconOffset) {
        if (f->isExpanded() || f->childCount() == 0) {
            f->setExpanded(false);
            PresetFolder* selected = list->selectedFolder();
            if (selected) {
                bool ancestor = false;
                // Walks up from the selection to see whether the collapsed folder is the selected
                // one or lies above it. If so, the selection would vanish with the hidden rows, so
                // the collapsed folder takes it over.
                for (PresetFolder* a = selected; a && !ancestor; a = a->parent())
                    ancestor = a == f;
                if (ancestor) list->selectFolder(f, true);
            } else {
                list->setCountState(1);
            }
        } else {
            f->setExpanded(true);
            list->setCountState(1);
        }
        invalidate();
        return false;
    }
    list->selectFolder(f, true);
    if (!list->selectedFolder()) {
        // The selected file folder left the disk: take its parent's first child instead.
        std::string path = list->selectedFolderPath();
        const std::size_t cut = path.find_last_of('\\');
        // Cuts the last part off the path: "\Bank\Pads" becomes "\Bank", and "\Bank", with its
        // backslash at position 0, becomes the root "\".
        path = cut == std::string::npos || cut == 0 ? std::string("\\") : path.substr(0, cut);
        PresetFolder* parent = list->rootFolder() ? list->rootFolder()->findByPath(path, false) : nullptr;
        if (parent) list->selectFolder(parent->childCount() ? parent->firstChild() : parent, true);
        if (!list->selectedFolder()) return false;
    }
    // Set before the drag begins, because the drag's content, image and allowed actions are taken
    // from pressedFolder.
    pressedFolder = list->selectedFolder();
    const int state = PresetViewText::scanState(list);
    const bool ready = state < 0 || state == 6;
    if (ready && pressedFolder->canDrag(static_cast<int>(modifiers))) {
        // Shift gives mode 1 and Shift with Alt mode 2, which fillDragContent() turns into a
        // packed folder. Alt alone stays mode 0.
        dragMode = (modifiers & kShift) ? ((modifiers & kAlt) ? 2 : 1) : 0;
        autoScrollTime = now();
        ++dragStarts;
        PresetViewDrags::begin(viewMan, this);
        return true;
    }
    invalidate();
    return false;
}

void AM_View_PresetManager::mouseDrag(float, float y, uint32_t) {
    // Set even when no scrolling follows: timer() puts off the folder counts while the button is
    // down.
    buttonDown = true;
    if (scrollDrag != 1 || scrollStep <= 0.0f) return;
    const int32_t d = static_cast<int32_t>((y - scrollAnchor.y) / scrollStep);
    if (d == 0) return;
    int32_t h = d;
    // Limits the movement to the rows there are. With firstRow 28, 10 visible and 40 rows, a drag
    // of 5 is cut to 2; with firstRow 3, a drag of -5 is cut to -3.
    if (firstRow + d < 0)
        h = -firstRow;
    else if (firstRow + h + visibleRows > rowCount)
        h = rowCount - visibleRows - firstRow;
    firstRow += h;
    // The anchor moves by the rows really scrolled. Fractions of a row thus carry over to the next
    // call, and a pointer dragged past the end must come back before the thumb moves again.
    scrollAnchor.y += static_cast<float>(h) * scrollStep;
    invalidate();
}

void AM_View_PresetManager::mouseUp(float, float, uint32_t) {
    buttonDown = false;
}

void AM_View_PresetManager::mouseWheel(float, float, uint32_t, float step) {
    const int32_t s = static_cast<int32_t>(step);
    firstRow -= s;
    // With fewer rows than fit, this gives a negative value, for instance 4 - 10 = -6, which the
    // next line raises to 0; the two tests must stay in this order.
    if (s < 0 && rowCount - firstRow < visibleRows) firstRow = rowCount - visibleRows;
    if (firstRow < 0) firstRow = 0;
    invalidate();
}

void AM_View_PresetManager::onDoubleClick(float x, float y, uint32_t) {
    if (!navigable || !list) return;
    recomputeVisibleRows();
    if (x >= bounds.x + static_cast<float>(static_cast<int>(bounds.width)) - 16.0f) return;
    const Row row = rowAt(x, y);
    // The level isn't reduced by one here, so the zone begins one indent further right than that
    // of a single click: at 44 and not 28 for level 2 with the default values.
    if (row.folder && x - bounds.x >= static_cast<float>(row.level) * rowIndent + iconOffset)
        list->setDisplayRootFolder(row.folder);
}

void AM_View_PresetManager::keepSelectionVisible() {
    if (!list) return;
    const std::vector<ModulePresetList::FolderRow> rows = list->folderRows(false);
    rowCount = static_cast<int32_t>(rows.size());
    PresetFolder* selected = list->selectedFolder();
    for (int32_t s = 0; s < rowCount; ++s) {
        // Scrolls no further than needed: a selection above the view becomes the first row, one
        // below it the last. Row 25 with 10 visible rows gives firstRow 16. If the selection has
        // no row, as under a collapsed parent, the position stays.
        if (rows[static_cast<std::size_t>(s)].folder != selected) continue;
        if (s < firstRow) {
            firstRow = s;
        } else {
            recomputeVisibleRows();
            if (s >= firstRow + visibleRows) firstRow = s - visibleRows + 1;
        }
        return;
    }
}

// ---------------------------------------------------------------- timer

void AM_View_PresetManager::timer() {
    const auto t = now();
    // getDropFeedback() sets autoScroll to 1 for up or 2 for down while a drag rests at an edge;
    // the list then moves one row per tenth of a second at most. At either end the row is put back
    // and no repaint is asked for.
    if (autoScroll != 0 && std::chrono::duration<double>(t - autoScrollTime).count() > 0.10000000149011612) {
        autoScrollTime = t;
        if (autoScroll == 1) {
            if (--firstRow < 0)
                firstRow = 0;
            else
                invalidate();
        } else {
            ++firstRow;
            if (firstRow > rowCount - visibleRows)
                firstRow = std::max(0, rowCount - visibleRows);
            else
                invalidate();
        }
    }
    if (databaseWasBusy && list && list->sharedDatabase() && databaseUsable()) {
        // Cleared before the messages go out, so the refresh is done once per binding.
        databaseWasBusy = false;
        // Every view refreshes, as after the model's own notifications.
        for (int message : {72, 71, 70})
            list->sendMessage(message, 0, const_cast<char*>(list->listName().c_str()));
    } else if (list && list->foldersNeedUpdate()) {
        list->rescanDatabase();
    } else if (list && list->sharedDatabase() && databaseUsable() &&
               list->sharedDatabase()->impl().takeUpdateFailure()) {
        if (list->viewMan())
            list->viewMan()->queueMessageBox("Refresh failed", "Preset database was not updated.");
    }
    // The climb to the top is made only while counts wait (most ticks have none).
    if (list && !buttonDown && list->countState() != 0 && list->updateFolderCounts(onScreen())) invalidate();
    setWantsTimer(true);
}

// Asked on every tick without side effects: isShown() would have a layered pane bring the hidden
// tree's layer to the front, and the user could never leave the browser's page.
bool AM_View_PresetManager::onScreen() const {
    // While counts wait on a hidden page this runs on every tick; the casts of the walk are its cost.
    if (hiddenNode) {
        // The remembered pointer is just compared while walking up, since its control may be gone
        // by now. hiddenAbove is used only after the walk has met it among the parents.
        for (const AM_Tree* t = this; t; t = t->getParent())
            if (t == hiddenNode) {
                // If that control is visible again, the memory is dropped and the full walk below
                // decides, as another parent may be hidden.
                if (!hiddenAbove->isVisible(false)) return false;
                break;
            }
        hiddenAbove = nullptr;
        hiddenNode = nullptr;
    }
    for (const AM_ViewControl* c = this; c; c = c->getParentControl())
        if (!c->isVisible(false)) {
            hiddenAbove = c;
            hiddenNode = c;
            return false;
        }
    return true;
}

// ---------------------------------------------------------------- messages, visibility, edit commands

void AM_View_PresetManager::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    switch (kind) {
    case kMsgTextInputEnded:
        textInputEnded(index);
        invalidate();
        return;
    case 72:
    case 116:
        invalidate();
        break;
    case 73:
        // The payload names a folder; the tree is rebuilt just when it is this list's own.
        if (const char* text = AM_messagePayload<const char>(kind, data);
            list && text && list->folderName() == text)
            list->foldersChanged(nullptr, true);
        break;
    case kMsgGuiInitialised:
        bindList();
        keepSelectionVisible();
        break;
    case 111:
    case 112:
        // A message for another list ends here and isn't passed to the base class.
        if (const char* text = AM_messagePayload<const char>(kind, data); !list || !text || listName != text)
            return;
        // 112 goes back to the full tree, 111 one level up. At the root, 111 changes nothing.
        if (kind == 112)
            list->setDisplayRootFolder(list->rootFolder());
        else if (PresetFolder* top = list->displayRootFolder(); top && !top->isRoot() && top->parent())
            list->setDisplayRootFolder(top->parent());
        break;
    case 117:
        if (!list) return;
        keepSelectionVisible();
        invalidate();
        break;
    case 120:
        pressedFolder = nullptr;
        if (!list) return;
        if (!hasEditFlag()) keepSelectionVisible(); // a script-persistent view keeps its scroll position
        invalidate();
        break;
    default:
        break;
    }
    AM_ViewControl::receiveMessage(sender, kind, index, data);
}

void AM_View_PresetManager::setVisible(bool on, uint32_t mask, bool withSiblings) {
    // Compared with the state after the base call, so that a call which changes nothing doesn't
    // rebuild the folders.
    const bool before = visible != 0;
    AM_ViewControl::setVisible(on, mask, withSiblings);
    if ((visible != 0) == before) return;
    if (listName.empty()) {
        listName = "Presets";
        bindList();
    } else if (list) {
        list->foldersChanged(nullptr, true);
    }
}

bool AM_View_PresetManager::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                              void* pointer) {
    // The outline goes away whether an entry was chosen or the menu was cancelled.
    if (menuFolder) {
        menuFolder = nullptr;
        invalidate();
    }
    if (!chosen) return true;
    if (mode == 0 && item == 0x70005u) {
        if (list) {
            // The preference is changed before the list is refreshed, and the selection is brought
            // into view last, because the refresh can change the rows.
            list->prefs()[PresetBrowserPrefs::kShowEmptyFolders].set(false);
            list->refreshList(true);
            list->notifyFoldersChanged();
        }
        keepSelectionVisible();
        invalidate();
        return true;
    }
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

// ---------------------------------------------------------------- properties

int AM_View_PresetManager::listProperties(AM_ViewProperty* out, int capacity) {
    int n = 0;
    if (!writingScript && capacity >= 2) {
        out[n++] = AM_ViewProperty::makeFloat("row intend per level", &rowIndent, 0, 99, 16, 1);
        out[n++] = AM_ViewProperty::makeFloat("text distance to icon", &iconOffset, 0, 99, 12, 1);
    }
    // These go in as a whole or not at all, so the array isn't written past its capacity.
    if (capacity - n >= kPropertyCount) n += describeProperties(out + n);
    return n;
}

void AM_View_PresetManager::writeProperties(std::FILE* file) {
    // The two inspector values are not part of the script.
    writingScript = true;
    // While the flag is set, listProperties() leaves the two values out; it is cleared afterwards
    // so that the inspector gets them again.
    AM_ViewControl::writeProperties(file);
    writingScript = false;
    if (!file) return;
    label.write(file, name, "labelText");
}

void AM_View_PresetManager::readProperty(const char* propertyName, int32_t id, const char* value) {
    AM_ViewControl::readProperty(propertyName, id, value);
    if (!propertyName) return;
    label.read(propertyName, value, "labelText", kLabelLimit);
}

AM_ViewControl* AM_View_PresetManager::cloneChildren(bool withSiblings, AM_ViewControl* newParent, float dx,
                                                     float dy) {
    AM_ViewControl* clone = AM_ViewControl::cloneChildren(withSiblings, newParent, dx, dy);
    if (auto* manager = dynamic_cast<AM_View_PresetManager*>(clone)) {
        label.copyLook(manager->label);
        manager->invalidate();
    }
    return clone;
}
