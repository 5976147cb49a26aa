// The layout editor's root control: the drawing board and grid, snap-to-grid, the tool settings
// (grid, transform, cloning) bound to listener ports, and the editor's main menu and its commands.
#include "gui/AM_RootView.h"

#include "gui/AM_EditMenu.h"
#include "gui/AM_IEditField.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Context.h"
#include "gui/AM_ViewMan.h"
#include "guibase/AM_MessagePayload.h"
#include "params/ParameterInfo.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const int32_t kRootFloatTypes[] = {static_cast<int32_t>(AM_ParamKind::kFloat)};
const int32_t kRootIntTypes[] = {static_cast<int32_t>(AM_ParamKind::kInteger)};
// The constructor passes this table with the literal count 6, so a port added here needs that
// count raised too. Five ports take floats and GridSize an integer; listenerValueChanged treats
// them all alike.
const AM_ViewPortDescriptor kRootListenerPorts[6] = {
    {0, "Gamma", 1, kRootFloatTypes},      {1, "FontGamma", 1, kRootFloatTypes},
    {2, "FontWeight", 1, kRootFloatTypes}, {3, "FontRenderer", 1, kRootFloatTypes},
    {4, "FontFace", 1, kRootFloatTypes},   {5, "GridSize", 1, kRootIntTypes}};

// kRootChecked is 0x20000 | 0x40000, checkable plus checked, so an entry that is on still counts
// as checkable.
constexpr uint32_t kRootCheck = 0x20000, kRootChecked = 0x60000, kRootSeparator = 0x80000;
constexpr float kSnapReach = 8.0f;

// Packs the index above a low half of 5, by which handleEditCommand recognises the entries added
// here: rootItem(2) is 0x20005, which comes apart again into command 5 and index 2.
uint32_t rootItem(uint32_t index) {
    return (index << 16) | 5u;
}

// The spacing items carry their value; the tool items their key text.
const float kGridSpacings[] = {8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                               21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
const struct {
    const char* title;
    const char* key;
} kToolItems[] = {{"Inspector", "i"}, {"ColurLab", "c"},          {"TreeView", "t"},  {"Transform", "x"},
                  {"ShapeLab", "s"},  {"Cursors", "k"},           {nullptr, nullptr}, {"Undo", "@u"},
                  {"Redo", "@r"},     {"Delete Selection", "\b"}, {"+", "+"},         {"-", "-"}};

char cloningNames[AM_RootView::kCloningModeCount][24];

} // namespace

const char* AM_RootView::cloningModeName(int mode) {
    if (mode < 0 || mode >= kCloningModeCount) return nullptr;
    // Filled on the first valid request; the first byte of entry 0 doubles as the filled mark,
    // which works because static storage starts zeroed. Later calls return the same addresses, so
    // buildEditMenu can hand them out as entry pointers.
    if (!cloningNames[0][0]) {
        std::snprintf(cloningNames[0], sizeof cloningNames[0], "empty instance");
        // The fixed 16 and the index 17 below add up with entry 0 to kCloningModeCount, 18;
        // changing the count means changing these as well.
        for (int i = 1; i <= 16; ++i)
            std::snprintf(cloningNames[i], sizeof cloningNames[i], "Param +%d", i);
        std::snprintf(cloningNames[17], sizeof cloningNames[17], "next Module");
    }
    return cloningNames[mode];
}

// Only the size of rect is kept and the origin becomes zero: {30, 40, 800, 600} gives bounds {0,
// 0, 800, 600}, so the grid lines, drawn from the bounds, agree with the multiples of the spacing
// that snapToGrid computes.
AM_RootView::AM_RootView(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, {0.0f, 0.0f, rect.width, rect.height}) {
    setupColoursAndGraphics(0, 0, nullptr, 6, kRootListenerPorts, 0, nullptr, 0, nullptr, false);
    setContainer(true);
    controlFlags |= kRootEditFlags;
    setName("root");
}

// Writes offset only on an axis that snaps, so the caller must set both members beforehand. A
// hidden grid or a spacing not above zero returns early, which also keeps the division below from
// dividing by zero.
bool AM_RootView::snapToGrid(const AM_Point& point, AM_Point& offset) {
    if (!showGrid || gridSpacing <= 0) return false;
    bool snapped = false;
    const float spacing = static_cast<float>(gridSpacing);
    auto axis = [&](float v, float& out) {
        // Truncation goes toward zero, so rest has the sign of v and the pull is toward zero too.
        // With spacing 20, 27 leaves 7 and gives -7, 35 leaves 15 and stays, and -5 gives 5. At
        // spacing 8 each rest is below the reach, so every position snaps.
        const float rest = v - std::trunc(v / spacing) * spacing;
        if (std::fabs(rest) < kSnapReach) {
            out = -rest;
            snapped = true;
        }
    };
    axis(point.x, offset.x);
    axis(point.y, offset.y);
    return snapped;
}

void AM_RootView::bindTools() {
    boundTools.clear();
    // Static because its address goes to bindInteger and must outlive this call; the indices 0 and
    // 1 match the range given for showGrid.
    static const char kOffOn[2][32] = {"off", "on"};
    struct Tool {
        const char* name;
        const char* label;
        int32_t* field;
        const char (*names)[32];
        int minimum, maximum;
    };
    const Tool tools[] = {{"*i*GridMenu", "Grid px", &gridSpacing, nullptr, 8, 32},
                          {"*i*GridSwitch", "show Grid", &showGrid, kOffOn, 0, 1},
                          {"*i*TF_x", "x", &transformX, nullptr, -100, 100},
                          {"*i*TF_y", "y", &transformY, nullptr, -100, 100},
                          {"*i*TF_w", "w", &transformWidth, nullptr, 25, 400},
                          {"*i*TF_h", "h", &transformHeight, nullptr, 25, 400},
                          {"*i*CloneArray", "clones", &cloneCount, nullptr, 2, 16}};
    for (const Tool& tool : tools) {
        auto* field = dynamic_cast<AM_IEditField*>(findDescendantByName(this, tool.name));
        if (!field) continue;
        field->bindInteger(this, tool.label, tool.field, tool.names, tool.minimum, tool.maximum);
        boundTools.push_back(tool.name);
    }
}

void AM_RootView::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    switch (kind) {
    case kMsgWriteProperties:
        if (!(viewMan && viewMan->isEditMode())) {
            writeProperties(AM_messagePayload<std::FILE>(kind, data));
            AM_printMessage("RootControl outputs properties anyway :-p");
        }
        break;
    case kMsgGridShortcut: {
        showGrid = showGrid ? 0 : 1;
        char text[32];
        std::snprintf(text, sizeof text, "pix: %d", static_cast<int>(gridSpacing));
        invalidate();
        setValueHint(0, showGrid ? "Grid ON" : "Grid OFF", text, this, 1);
        break;
    }
    // Binding waits for this message because it searches the descendants, which the constructor
    // does not have yet.
    case kMsgGuiInitialised:
        bindTools();
        break;
    default:
        break;
    }
    AM_ViewControl::receiveMessage(sender, kind, index, data);
}

void AM_RootView::listenerValueChanged(int n, const void* value) {
    (void)n, (void)value;
    invalidate();
}

bool AM_RootView::mouseDown(float x, float y, uint32_t modifiers) {
    (void)x, (void)y, (void)modifiers;
    sendToHost(0, kMsgRootClicked, 0, nullptr);
    return false;
}

void AM_RootView::paintEditMarks(AM_Context& context) {
    if (!viewMan || !viewMan->isEditMode()) return;
    // The half-unit inset centres the one-unit frame stroke on the outermost pixels: a width of
    // 800 becomes 0.5 to 799.5, and the stroke covers 0 to 1 and 799 to 800.
    const AM_Rect board{bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f};
    context.setColourHex(0xe0e0e0ffu);
    context.fillRect(board);
    context.setColourHex(0x0000ff60u);
    context.strokeRect(board, 1.0f);
}

void AM_RootView::paintOverlays(AM_Context& context) {
    if (!viewMan || !viewMan->isEditMode() || !showGrid || gridSpacing <= 0) return;
    const float spacing = static_cast<float>(gridSpacing);
    const int columns = static_cast<int>(bounds.width / spacing),
              rows = static_cast<int>(bounds.height / spacing);
    for (int i = 1; i < columns; ++i) {
        const float x = bounds.x + 0.5f + static_cast<float>(i) * spacing;
        const AM_Point line[2] = {{x, bounds.y}, {x, bounds.y + bounds.height + 0.5f}};
        context.setColourHex(i % 4 == 0 ? 0xa080ff80u : 0xa080ff30u);
        context.strokePolyline(line, 2, 1.0f, false);
    }
    for (int i = 1; i < rows; ++i) {
        const float y = bounds.y + 0.5f + static_cast<float>(i) * spacing;
        const AM_Point line[2] = {{bounds.x, y}, {bounds.x + bounds.width + 0.5f, y}};
        context.setColourHex(i % 4 == 0 ? 0xa080ff80u : 0xa080ff30u);
        context.strokePolyline(line, 2, 1.0f, false);
    }
}

void AM_RootView::buildEditMenu(float x, float y, bool open) {
    if (!viewMan) return;
    auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
    const int32_t menu = open ? AM_openEditMenu(*this, x, y) : 0;
    // The base entries are added with open false, leaving the showing to the end of this method,
    // when the menu is complete.
    AM_ViewControl::buildEditMenu(x, y, false);
    viewMan->addMenuItem(menu, 0, "-", nullptr, kRootSeparator);
    viewMan->addMenuItem(menu, rootItem(1), "show Grid", nullptr, showGrid ? kRootChecked : kRootCheck);
    const int32_t spacing = viewMan->addSubMenu(menu, "Grid Spacing");
    // By reference, because &v has to be the address of the static array element: it comes back as
    // pointer in handleEditCommand, long after this loop. All spacing entries share one
    // identifier, so only that pointer tells them apart.
    for (const float& v : kGridSpacings) {
        char text[16];
        std::snprintf(text, sizeof text, "%dpx", static_cast<int>(v));
        viewMan->addMenuItem(spacing, rootItem(2), text, const_cast<float*>(&v),
                             static_cast<int32_t>(v) == gridSpacing ? kRootChecked : kRootCheck);
    }
    const bool history = viewMan->isPropagatingEdits();
    const bool firstClick = manager && manager->getFirstClickSelects();
    viewMan->addMenuItem(menu, rootItem(7), "Construction History", nullptr,
                         history ? kRootChecked : kRootCheck);
    const bool liveScale = manager && manager->isLiveScale();
    viewMan->addMenuItem(menu, rootItem(8), "Live Scale", nullptr, liveScale ? kRootChecked : kRootCheck);
    viewMan->addMenuItem(menu, rootItem(9), "First Click", nullptr, firstClick ? kRootChecked : kRootCheck);
    viewMan->addMenuItem(menu, 0, "-", nullptr, kRootSeparator);
    const int32_t cloning = viewMan->addSubMenu(menu, "Cloning");
    for (int i = 0; i < kCloningModeCount; ++i)
        viewMan->addMenuItem(cloning, rootItem(6), cloningModeName(i), const_cast<char*>(cloningModeName(i)),
                             viewMan->getCloningMode() == i ? kRootChecked : kRootCheck);
    viewMan->addMenuItem(menu, 0, "-", nullptr, kRootSeparator);
    // Entry 5 toggles the mode either way and only its title changes; saving is offered in edit
    // mode alone.
    if (viewMan->isEditMode()) {
        viewMan->addMenuItem(menu, rootItem(3), "save changes", nullptr, 0);
        viewMan->addMenuItem(menu, 0, "-", nullptr, kRootSeparator);
        viewMan->addMenuItem(menu, rootItem(5), "check out", nullptr, 0);
    } else {
        viewMan->addMenuItem(menu, rootItem(5), "back to edit", nullptr, 0);
    }
    viewMan->addMenuItem(menu, 0, "-", nullptr, kRootSeparator);
    for (const auto& tool : kToolItems) {
        if (!tool.title)
            viewMan->addMenuItem(menu, 0, "-", nullptr, kRootSeparator);
        else
            viewMan->addMenuItem(menu, rootItem(10), tool.title, const_cast<char*>(tool.key), 0);
    }
    if (open) viewMan->showPopupMenu();
}

bool AM_RootView::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                    void* pointer) {
    const uint32_t command = item & 0xffffu, index = item >> 16;
    // Anything but a chosen entry of the context menu with low half 5 goes to the base class; the
    // separators, with identifier 0, fail this test too.
    if (mode != kEditMenuContext || !chosen || command != 5)
        return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
    auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
    switch (index) {
    case 1:
        showGrid = showGrid ? 0 : 1;
        invalidate();
        break;
    case 2:
        if (pointer) {
            gridSpacing = static_cast<int32_t>(*static_cast<const float*>(pointer));
            if (showGrid) invalidate();
        }
        break;
    case 3:
        if (manager) manager->saveScript();
        break;
    case 5:
        if (manager) manager->setEditMode(!manager->isEditMode());
        break;
    case 6: {
        const char* text = static_cast<const char*>(pointer);
        // Whole strings are compared, so "Param +1" does not match "Param +10"; as the names all
        // differ, at most one mode is set.
        for (int i = 0; text && i < kCloningModeCount; ++i)
            if (std::strcmp(text, cloningModeName(i)) == 0) {
                if (manager) manager->setCloneModeValue(i);
                AM_printMessage("cloning mode %s", text);
                invalidate();
            }
        break;
    }
    case 7:
        if (manager) manager->setPropagateEdits(!manager->getPropagateEditsFlag());
        break;
    case 8:
        if (manager) manager->setLiveScale(!manager->isLiveScale());
        break;
    case 9:
        if (manager) manager->setFirstClickSelects(!manager->getFirstClickSelects());
        break;
    case 10: {
        const char* key = static_cast<const char*>(pointer);
        if (!key) break;
        if (std::strcmp(key, "i") == 0) AM_printMessage("fake inspector i pressed");
        sendToHost(0, kMsgKeyText, 0, const_cast<char*>(key));
        break;
    }
    default:
        break;
    }
    // Reports the command as handled even if the index is unknown or no AM_ViewMan was there to
    // act.
    return true;
}
