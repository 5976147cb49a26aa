// The preset browser container: its children, its messages, the pane layout and its painting.
#include "browserviews/AM_View_PresetBrowser.h"

#include "browser/ModulePresetList.h"
#include "browser/PresetBrowserPrefs.h"
#include "browser/PresetFolder.h"
#include "browserviews/AM_View_PresetInspector.h"
#include "browserviews/AM_View_PresetManager.h"
#include "browserviews/AM_View_PresetSelector.h"
#include "browserviews/AM_View_TagFilter.h"
#include "browserviews/PresetViewText.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_EditMenu.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_MessagePayload.h"
#include "guibase/AM_ViewProperty.h"
#include "layout/AM_LayoutStack.h"
#include "layout/AM_View_Label.h"
#include "presetdb/AM_DatabaseSearchLists.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_SearchItem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The order must match the colour constants used with getColour. Within both scan blocks it is
// background, frame, text, progress, because bindChildren reaches them as base, base + 1, base + 2
// and base + 3.
const char kPresetBrowserColourNames[AM_View_PresetBrowser::kColourCount][32] = {
    "Background",          "Border",         "Scan Off:Background",
    "Scan Off:Frame",      "Scan Off:Text",  "Scan Off:Progress",
    "Scan On :Background", "Scan On :Frame", "Scan On :Text",
    "Scan On :Progress"};
const char kPresetBrowserGraphicNames[1][32] = {"Background"};

// Indexed by the child constants, so the order must follow them. A new child needs an entry here,
// and a case in presetBrowserHasChildType unless it is a plain button.
const char* const kPresetBrowserChildNames[AM_View_PresetBrowser::kChildCount] = {
    "_PresetManagerStack",     "_PresetSelectorStack", "_PresetInspectorStack",   "_PresetManagerFrameStack",
    "_TagFilterFrameStack",    "_DisplayRootStack",    "_DirectoryButton",        "_SearchButton",
    "_ViewMenuButtonPS",       "_ViewMenuButtonPI",    "_PresetManagerView",      "_TagFilterView",
    "_PresetSelectorView",     "_PresetInspectorView", "_ShowEmptyFoldersButton", "_ShowJunkButton",
    "_ShowTagInspectorButton", "_RestoreButton",       "_RestoreLabel",           "_FolderUpButton",
    "_ClearFolderButton",      "_DisplayPathLabel",    "_SearchTextInput",        "_DatabaseUpdateIndicator"};

// Whether the control found under the child's name has the type the browser expects there.
bool presetBrowserHasChildType(int child, AM_GuiObject* found) {
    using B = AM_View_PresetBrowser;
    // A null control fails every cast, so a missing child and one of the wrong type give the same
    // answer. Children without a case of their own must be buttons.
    switch (child) {
    case B::kManagerStack:
    case B::kSelectorStack:
    case B::kInspectorStack:
    case B::kManagerFrameStack:
    case B::kTagFilterFrameStack:
    case B::kDisplayRootStack:
        return dynamic_cast<AM_Layout::Stack*>(found) != nullptr;
    case B::kManagerView:
        return dynamic_cast<AM_View_PresetManager*>(found) != nullptr;
    case B::kTagFilterView:
        return dynamic_cast<AM_View_TagFilter*>(found) != nullptr;
    case B::kSelectorView:
        return dynamic_cast<AM_View_PresetSelector*>(found) != nullptr;
    case B::kInspectorView:
        return dynamic_cast<AM_View_PresetInspector*>(found) != nullptr;
    case B::kRestoreLabel:
    case B::kDisplayPathLabel:
        return dynamic_cast<AM_View_Label*>(found) != nullptr;
    case B::kSearchTextInput:
        return dynamic_cast<AM_View_TextInput*>(found) != nullptr;
    case B::kDatabaseUpdateIndicator:
        return dynamic_cast<AM_StateButton::Control*>(found) != nullptr;
    default:
        return dynamic_cast<AM_View_Button*>(found) != nullptr;
    }
}

// The value for "on" comes from the button itself, as buttons may define it differently; "off" is
// 0. A missing button is skipped, so callers need not check.
void presetBrowserSetButton(AM_View_Button* button, bool on) {
    if (!button) return;
    const float value = on ? button->getOnValue() : 0.0f;
    button->setPortValue(0, &value);
    button->publishValueHint();
    button->invalidate();
}

} // namespace

// An index out of range gives an empty string, never null.
const char* AM_View_PresetBrowser::childName(int n) {
    return n >= 0 && n < kChildCount ? kPresetBrowserChildNames[n] : "";
}

AM_View_PresetBrowser::AM_View_PresetBrowser(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, kColourCount, kPresetBrowserColourNames, 1,
                            kPresetBrowserGraphicNames, true);
    setFactory(&AM_createControl<AM_View_PresetBrowser>);
    setInstanceName(kTypeName);
}

// Nulls the pointer behind menuTarget, so a holder of that slot finds null rather than a destroyed
// view.
AM_View_PresetBrowser::~AM_View_PresetBrowser() {
    *menuTarget = nullptr;
}

// The entries carry the addresses of this view's members, so they are valid only as long as the
// view. No more than capacity entries are written: with room for 2, columns and spacing are
// returned.
int AM_View_PresetBrowser::listProperties(AM_ViewProperty* out, int capacity) {
    const AM_ViewProperty all[] = {AM_ViewProperty::makeInt("columns", &columns, 0, 99, 1),
                                   AM_ViewProperty::makeFloat("spacing", &spacing, 0, 99, 0, 1),
                                   AM_ViewProperty::makeFloat("margin H", &marginH, 0, 99, 0, 1),
                                   AM_ViewProperty::makeFloat("margin V", &marginV, 0, 99, 0, 1)};
    const int n = std::min<int>(capacity, 4);
    for (int i = 0; i < n; ++i)
        out[i] = all[i];
    return n;
}

// ---------------------------------------------------------------- children

AM_Layout::Stack* AM_View_PresetBrowser::stack(int n) const {
    return childAs<AM_Layout::Stack>(n);
}
AM_View_Button* AM_View_PresetBrowser::button(int n) const {
    return childAs<AM_View_Button>(n);
}
AM_View_Label* AM_View_PresetBrowser::label(int n) const {
    return childAs<AM_View_Label>(n);
}
AM_View_PresetManager* AM_View_PresetBrowser::managerView() const {
    return childAs<AM_View_PresetManager>(kManagerView);
}
AM_View_PresetSelector* AM_View_PresetBrowser::selectorView() const {
    return childAs<AM_View_PresetSelector>(kSelectorView);
}
AM_View_TagFilter* AM_View_PresetBrowser::tagFilter() const {
    return childAs<AM_View_TagFilter>(kTagFilterView);
}
AM_View_TextInput* AM_View_PresetBrowser::searchField() const {
    return childAs<AM_View_TextInput>(kSearchTextInput);
}
// The binding checked the type: every tick asks for the indicator.
AM_StateButton::Control* AM_View_PresetBrowser::indicator() const {
    return static_cast<AM_StateButton::Control*>(child(kDatabaseUpdateIndicator));
}

// Looked up on each call instead of being stored, so no pointer to a vanished list is kept here.
// The result may be null.
ModulePresetList* AM_View_PresetBrowser::findList() const {
    return PresetViewText::findList(getViewInterface(), "Presets");
}

AM_Presets::Database* AM_View_PresetBrowser::usableDatabase() const {
    ModulePresetList* list = findList();
    return list ? list->database(0) : nullptr;
}

// Reads the pointer as the list's module name. Use it only for messages whose data is such a name,
// because the cast cannot check that. A null pointer or a missing list counts as not ours.
bool AM_View_PresetBrowser::isOwnList(const void* pointer) const {
    ModulePresetList* list = findList();
    return list && pointer && list->moduleName() == static_cast<const char*>(pointer);
}

// Finds all children by name, connects them and brings them up to date. It runs after the GUI is
// initialised and again on each paint in edit mode, so everything in it must bear repeating.
void AM_View_PresetBrowser::bindChildren() {
    AM_Tree* first = getFirstChild();
    for (int i = 0; i < kChildCount; ++i) {
        AM_GuiObject* found = nullptr;
        if (first) {
            // The tag filter is matched by the beginning of its name, so a control with something
            // appended to it is found as well.
            if (i == kTagFilterView)
                found = dynamic_cast<AM_GuiObject*>(first->findByNamePrefix(childName(i), 0));
            else
                found = AM_GuiObject::findDescendantByName(first, childName(i));
        }
        // The type is checked before the pointer is stored, so a control of the wrong type is
        // treated as absent. indicator() relies on this for its unchecked cast.
        children[static_cast<std::size_t>(i)] =
            presetBrowserHasChildType(i, found) ? static_cast<AM_ViewControl*>(found) : nullptr;
    }
    if (AM_View_Button* b = button(kDirectoryButton)) b->setCommand(kActionDirectory, "DIRECTORY", false);
    if (AM_View_Button* b = button(kSearchButton)) b->setCommand(kActionSearch, "SEARCH", false);
    if (AM_View_Button* b = button(kRestoreButton)) b->setCommand(kActionRestore, "RESTORE", false);
    if (AM_View_Button* b = button(kViewMenuButtonPS)) b->setMouseDownDelegate(this);
    if (AM_View_Button* b = button(kViewMenuButtonPI)) b->setMouseDownDelegate(this);
    if (AM_View_TagFilter* filter = tagFilter()) filter->setDelegate(this);
    if (AM_View_TextInput* field = searchField()) field->setDelegate(this);
    // The name is set before bindList, so that the tree binds to the same "Presets" list this view
    // uses.
    if (AM_View_PresetManager* tree = managerView()) {
        tree->setListName("Presets");
        tree->bindList();
        tree->invalidate();
        tree->setNavigable(true);
        tree->setResizeTypeV(1);
    }
    setSearchFieldEnabled(usableDatabase() != nullptr);
    ModulePresetList* list = findList();
    if (AM_StateButton::Control* light = indicator()) {
        // State 0 is the idle look and state 1 the scanning look; setIndicator uses these two
        // numbers.
        light->resizeStates(2);
        for (std::size_t s = 0; s < 2; ++s) {
            AM_StateButton::State& state = light->getState(s);
            const int base = s == 0 ? kScanOffBackground : kScanOnBackground;
            state.colours[AM_StateButton::State::kFill] = getColour(base);
            state.colours[AM_StateButton::State::kOutline] = getColour(base + 1);
            state.colours[AM_StateButton::State::kText] = getColour(base + 2);
            state.colours[AM_StateButton::State::kProgress] = getColour(base + 3);
        }
        // A state beyond the two that are left would have no entry, so the light returns to idle.
        if (light->getCurrentState() > 1) light->setCurrentState(0);
        light->setProgressSource(this);
    }
    // Passes on the scan state as it is now, because a scan may have begun before these children
    // were bound and its message would have missed them.
    if (list && list->sharedDatabase())
        list->scanStateChanged(list->sharedDatabase().get(), list->sharedDatabase()->impl().scanState(), 1);
    // These come last because they act on the children found above.
    updateTagInspectorButton();
    updatePanes();
    updateJunkButton();
    updateDisplayPath();
    updateRestoreLabel();
}

// ---------------------------------------------------------------- panes

void AM_View_PresetBrowser::updatePanes() {
    // Rebuilt from scratch, so panes whose stack is missing drop out. The actual placing waits for
    // the next paint.
    paneColumns.clear();
    ModulePresetList* list = findList();
    const bool inspectorOn = list && list->prefs()[PresetBrowserPrefs::kShowPresetInspector].value();
    // The folder pane takes one column and the inspector one if shown; the list gets the rest.
    // With 4 columns and the inspector that is 4 - 1 - 1 = 2. With 1 column the result would be -1
    // and is raised to 1.
    const int32_t inspectorColumns = inspectorOn ? 1 : 0;
    // A script value that leaves the list under one column would hand the selector none.
    const int32_t listColumns = std::max(1, columns - 1 - inspectorColumns);
    presetBrowserSetButton(button(kSearchButton), searchMode != 0);
    presetBrowserSetButton(button(kDirectoryButton), directoryMode != 0);
    if (AM_Layout::Stack* frame = stack(kTagFilterFrameStack))
        frame->setVisible(searchMode != 0, kAllLayers, false);
    if (AM_Layout::Stack* frame = stack(kManagerFrameStack))
        frame->setVisible(directoryMode != 0, kAllLayers, false);
    // The order of these lines is the order of the panes from left to right. A hidden inspector is
    // entered with 0 columns, not left out, because layoutPanes hides a stack only if it is in
    // this list.
    if (AM_Layout::Stack* s = stack(kManagerStack)) paneColumns.push_back({1, s});
    if (AM_Layout::Stack* s = stack(kSelectorStack)) paneColumns.push_back({listColumns, s});
    if (AM_Layout::Stack* s = stack(kInspectorStack)) paneColumns.push_back({inspectorColumns, s});
    if (AM_View_PresetSelector* selector = selectorView();
        selector && selector->getColumns() != listColumns) {
        // Must be read before setColumns, which can turn the list's direction.
        const bool wasHorizontal = selector->isHorizontal();
        selector->setColumns(listColumns);
        // A list that picks its own scroll direction may have turned, and its old scroll position
        // then says nothing about where the current preset is.
        if (selector->getScrollType() == AM_View_PresetSelector::kAuto &&
            wasHorizontal != selector->isHorizontal())
            selector->makeCurrentPresetVisible();
        selector->invalidate();
    }
    updateViewMenuButtons();
    // paint() carries out the layout, so several changes in a row cost a single pass.
    layoutDirty = 1;
    invalidate();
}

std::vector<std::optional<AM_Rect>> AM_View_PresetBrowser::paneRects(const std::vector<int32_t>& counts,
                                                                     const AM_Rect& bounds, float gap,
                                                                     float marginX, float marginY,
                                                                     float row) {
    // The result has one entry per count, or is empty when there are no columns to share out.
    int32_t total = 0;
    for (int32_t n : counts)
        total += n;
    if (total <= 0) return {};
    std::vector<std::optional<AM_Rect>> out;
    // The width left for the columns after all gaps and both margins. Counts 1, 2, 1 in a width of
    // 440 with gap 10 and margin 5 leave 440 - (30 + 10) = 400, or 100 per column.
    const float inner = bounds.width - (static_cast<float>(total - 1) * gap + 2.0f * marginX);
    // The height is rounded to whole rows. With height 205, margin 5 and rows of 20, 195 / 20 =
    // 9.75 becomes 10 rows, 200 high. A row height of 0 gives panes without height instead of a
    // division by zero.
    const float rows = row > 0.0f ? std::round((bounds.height - 2.0f * marginY) / row) : 0.0f;
    float x = bounds.x + marginX;
    for (int32_t n : counts) {
        // The empty entry keeps the results in step with the counts. x does not move, so a hidden
        // pane leaves no gap behind.
        if (n <= 0) {
            out.emplace_back(std::nullopt);
            continue;
        }
        const float nf = static_cast<float>(n);
        // A pane of several columns also covers the gaps between them. In the example above the
        // widths are 100, 210 and 100 at x = 5, 115 and 335, ending at 435, just inside the right
        // margin. Rounding down can leave a small rest at the right: 100 shared by three panes
        // gives 33 each.
        const float width = std::floor((nf - 1.0f) * gap + nf * inner / static_cast<float>(total));
        out.emplace_back(AM_Rect{x, bounds.y + marginY, width, rows * row});
        x += width + gap;
    }
    return out;
}

void AM_View_PresetBrowser::layoutPanes() {
    // The counts are gathered in the order of paneColumns, so rects[i] belongs to paneColumns[i].
    // If all counts are 0 the rectangles are empty and no stack is touched.
    std::vector<int32_t> counts;
    counts.reserve(paneColumns.size());
    for (const PaneColumns& p : paneColumns)
        counts.push_back(p.columns);
    const std::vector<std::optional<AM_Rect>> rects =
        paneRects(counts, bounds, spacing, marginH, marginV, rowHeight);
    bool shownAgain = false;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        AM_Layout::Stack* s = paneColumns[i].stack;
        if (!rects[i]) {
            // Visibility is set only when it differs, here and below, so a stack that was already
            // visible does not trigger the repair after the loop.
            if (s->isVisible(false)) s->setVisible(false, kAllLayers, false);
            continue;
        }
        if (!s->isVisible(false)) {
            s->setVisible(true, kAllLayers, false);
            shownAgain = true;
        }
        // The stack's old arrangement is discarded along with its old bounds, so its content is
        // laid out for the new size.
        AM_Layout::Base::invalidateLayout(s);
        s->setBounds(*rects[i]);
        s->invalidate();
    }
    // Showing a control shows everything inside it.
    if (shownAgain) applyChildVisibility();
    // updatePanes and a return to visibility set this again.
    layoutDirty = 0;
}

bool AM_View_PresetBrowser::displayBarShown() const {
    // Without a list, a path or a root folder the answer is yes. Otherwise the bar is hidden when
    // the path stands for the root itself, written as its tree path, as "/" or in a form that
    // resolves to it. A path that resolves to nothing gives null, which differs from the root, so
    // the bar is shown.
    ModulePresetList* list = findList();
    if (!list) return true;
    const std::string& path = list->displayRootPath();
    PresetFolder* root = list->rootFolder();
    if (path.empty() || !root) return true;
    return path != root->treePath() && path != "/" && root->findByPath(path, false) != root;
}

// Restores the visibility that depends on the modes, after showing a parent has made all its
// children visible.
void AM_View_PresetBrowser::applyChildVisibility() {
    if (AM_Layout::Stack* frame = stack(kTagFilterFrameStack))
        frame->setVisible(searchMode != 0, kAllLayers, false);
    if (AM_Layout::Stack* frame = stack(kManagerFrameStack))
        frame->setVisible(directoryMode != 0, kAllLayers, false);
    // Without a list or a path label there is nothing the bar could show, so its state is left
    // alone.
    if (AM_Layout::Stack* bar = stack(kDisplayRootStack); bar && findList() && label(kDisplayPathLabel))
        bar->setVisible(displayBarShown(), kAllLayers, false);
    updateViewMenuButtons();
}

void AM_View_PresetBrowser::paint(AM_Context& context) {
    // In edit mode children can be added, renamed or removed at any time, so they are bound again
    // on each paint. This must precede the layout, which uses the panes that binding collects.
    if (hasEditFlag()) bindChildren();
    if (layoutDirty || hasEditFlag()) layoutPanes();
    if (AM_Graphic* g = getGraphic(0)) g->draw(context, bounds, 1.0f);
    if (AM_Colour* fill = getColour(kBackground)) {
        context.setColour(fill);
        context.fillRect(bounds);
    }
    if (AM_Colour* border = getColour(kBorder)) {
        context.setColour(border);
        context.strokeRect(bounds, 2.0f);
    }
}

// Both buttons stand for the same menu, and one of them is visible depending on the inspector. If
// either is missing, neither is touched, so the remaining one is not hidden.
void AM_View_PresetBrowser::updateViewMenuButtons() {
    AM_View_Button* ps = button(kViewMenuButtonPS);
    AM_View_Button* pi = button(kViewMenuButtonPI);
    if (!ps || !pi) return;
    ModulePresetList* list = findList();
    const bool inspectorOn = list && list->prefs()[PresetBrowserPrefs::kShowPresetInspector].value();
    ps->setVisible(!inspectorOn, kAllLayers, false);
    pi->setVisible(inspectorOn, kAllLayers, false);
}

void AM_View_PresetBrowser::updateJunkButton() {
    ModulePresetList* list = findList();
    // This one shows "on" while junk is hidden.
    if (AM_View_Button* b = button(kShowJunkButton); b && list) presetBrowserSetButton(b, !list->showJunk());
}

void AM_View_PresetBrowser::updateTagInspectorButton() {
    ModulePresetList* list = findList();
    if (AM_View_Button* b = button(kShowTagInspectorButton); b && list)
        presetBrowserSetButton(b, list->showTagInspector());
}

void AM_View_PresetBrowser::invalidateTreeStack() {
    if (AM_Layout::Stack* s = stack(kManagerStack)) AM_Layout::Base::invalidateLayout(s);
}

void AM_View_PresetBrowser::updateDisplayPath() {
    AM_View_Label* pathLabel = label(kDisplayPathLabel);
    ModulePresetList* list = findList();
    if (!pathLabel || !list) return;
    if (AM_Layout::Stack* bar = stack(kDisplayRootStack)) {
        const bool shown = displayBarShown();
        // Content messages arrive here often; comparing first avoids a new layout when nothing has
        // changed.
        if (bar->isVisible(false) != shown) {
            bar->setVisible(shown, kAllLayers, false);
            invalidateTreeStack();
            invalidate();
        }
    }
    // Set even while the bar is hidden, so the text is right when it appears.
    pathLabel->setText(list->displayRootPath().c_str());
}

void AM_View_PresetBrowser::updateRestoreLabel() {
    AM_View_Label* restore = label(kRestoreLabel);
    ModulePresetList* list = findList();
    // Without a snapshot the label keeps its last text.
    if (restore && list && list->snapshot()) restore->setText(list->snapshot()->name.c_str());
}

void AM_View_PresetBrowser::setVisible(bool visible, uint32_t layerMask, bool withSiblings) {
    // Compared before and after the base call, because the argument alone does not tell whether
    // the visibility really changed. Repeated calls with the same result therefore neither replace
    // nor discard the snapshot.
    const bool was = isVisible(false);
    AM_ViewControl::setVisible(visible, layerMask, withSiblings);
    const bool now = isVisible(false);
    if (was == now) return;
    if (now) {
        // The base showed every child; the modes decide again.
        applyChildVisibility();
        layoutDirty = 1;
    }
    ModulePresetList* list = findList();
    if (!list) return;
    if (now) {
        // The snapshot is taken when the browser appears and dropped when it disappears, so
        // Restore goes back to the state on opening. It must be stored before the label is
        // updated, which reads its name.
        list->storePresetSnapshot();
        updateRestoreLabel();
    } else {
        list->discardPresetSnapshot();
    }
}

// The base class is called with false, so it adds its entries without opening the menu. The popup
// is shown once, at the end, with everything in it.
void AM_View_PresetBrowser::buildEditMenu(float x, float y, bool open) {
    if (open && viewMan) AM_openEditMenu(*this, x, y);
    AM_ViewControl::buildEditMenu(x, y, false);
    if (viewMan) viewMan->addMenuItem(0, 0, "-", nullptr, AM_Menu::kSeparatorFlag);
    if (open && viewMan) viewMan->showPopupMenu();
}

// ---------------------------------------------------------------- modes and messages

void AM_View_PresetBrowser::setSearchFieldEnabled(bool on) {
    if (AM_View_TextInput* field = searchField()) {
        field->setEnabled(on);
        field->invalidate();
    }
}

void AM_View_PresetBrowser::setIndicator(const char* text, std::size_t state) {
    // The states are the two set up in bindChildren, so the number must be 0 or 1. Without the
    // indicator the call does nothing.
    if (AM_StateButton::Control* light = indicator()) {
        light->setText(text);
        light->setCurrentState(state);
    }
}

void AM_View_PresetBrowser::enterFolderMode() {
    // The flags are set before updatePanes, which derives the frames and the button states from
    // them.
    directoryMode = 1;
    searchMode = 0;
    updatePanes();
    invalidateTreeStack();
    updateSearchText();
}

void AM_View_PresetBrowser::enterSearchMode() {
    // An existing search is kept, so going to the folders and back does not lose it. A new one
    // starts without text or tags, in the current search folder.
    if (!searchItem) createSearch("", {}, {}, searchFolderPath());
    directoryMode = 0;
    searchMode = 1;
    updatePanes();
    invalidateTreeStack();
    updateSearchText();
}

void AM_View_PresetBrowser::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    // All cases end in break, so each message goes on to the base class afterwards.
    switch (kind) {
    case kMsgGone:
        // A child deleted in edit mode: forget it before any message reaches it.
        for (AM_ViewControl*& c : children)
            if (c && static_cast<AM_Object*>(c) == sender) c = nullptr;
        // The panes hold stack pointers of their own. Left in place, a deleted stack would be used
        // by the next layoutPanes.
        std::erase_if(paneColumns,
                      [sender](const PaneColumns& p) { return static_cast<AM_Object*>(p.stack) == sender; });
        break;
    case kMsgPaneChanged:
        updateViewMenuButtons();
        updateSearchText();
        break;
    case kMsgListChanged:
        updateRestoreLabel();
        break;
    case kMsgContentChanged:
    case kMsgFoldersChanged:
        updateDisplayPath();
        updateJunkButton();
        break;
    case kMsgGuiInitialised:
        bindChildren();
        break;
    case kMsgRestore:
        if (ModulePresetList* list = findList()) list->restorePresetSnapshot();
        break;
    case kMsgSearchesChanged:
        // The search in use may have left the history, for instance by being deleted, or saved,
        // which stores a copy and removes the original. It is compared as an object, so an equal
        // copy in the history does not count. Messages about another list are ignored.
        if (searchItem && isOwnList(data))
            if (AM_Presets::Database* db = usableDatabase())
                if (AM_Presets::DatabaseSearchLists* lists = db->impl().searchLists()) {
                    const auto& items = lists->history.items;
                    if (std::find(items.begin(), items.end(), searchItem) == items.end()) clearSearch();
                }
        break;
    case kMsgPastSearchResults:
        clearSearch();
        break;
    case kMsgFolderSelected:
        // The data is read as text for this message kind only; other kinds may carry something
        // else.
        takeFolderSearch(AM_messagePayload<const char>(kind, data));
        break;
    case kMsgTagInspectorChanged:
        updateTagInspectorButton();
        break;
    case kMsgDatabaseReady:
        setSearchFieldEnabled(true);
        setIndicator("ready", 0);
        break;
    // The search field stays off until the database reports ready. Index 2 shows "wait" and other
    // values "scan", both in the scanning state.
    case kMsgScanning:
        setSearchFieldEnabled(false);
        setIndicator(index == 2 ? "wait" : "scan", 1);
        break;
    case kMsgScanWriting:
        setSearchFieldEnabled(false);
        setIndicator("refresh", 1);
        break;
    case kMsgFolderMode:
        enterFolderMode();
        break;
    case kMsgSearchMode:
        enterSearchMode();
        break;
    case kMsgSearchModeFresh:
        // Differs from the plain search mode only in clearing itemFromFolder afterwards; an
        // existing search is kept here too.
        enterSearchMode();
        itemFromFolder = 0;
        break;
    case kMsgTaggerShown:
        // A non-zero index suppresses both behaviours and zero allows them again. They are
        // switched together, so the closing message has to arrive to undo the opening one.
        if (ModulePresetList* list = findList()) {
            list->setGenerationalSaveSuppressed(index != 0);
            list->setUserFolderRedirectSuppressed(index != 0);
        }
        break;
    default:
        break;
    }
    // Called last, so after kMsgGone the base class runs when the pointers to the deleted child
    // are already cleared.
    AM_ViewControl::receiveMessage(sender, kind, index, data);
}
