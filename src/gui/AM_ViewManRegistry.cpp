// The view manager's lookup registries: control creation by type name, the control tree's top
// level, graphics, colours, value formatters, cursors and the graphic categories.
#include "gui/AM_ViewMan.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_ObjectHost.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Graphic.h"
#include "graphics/AM_ImageFolderScan.h"
#include "gui/AM_Cursor.h"
#include "gui/AM_ViewHelpers.h"
#include "gui/AM_ViewInstanceRecord.h"
#include "guibase/AM_GuiObject.h"
#include "params/AM_ValueToStringObject.h"

#include <cstring>

// ---------------------------------------------------------------- controls

AM_GuiObject* AM_ViewMan::createControlObject(const char* typeName, const AM_Rect* bounds) {
    const AM_View_ControlType* type = nullptr;
    if (typeName)
        for (const AM_View_ControlType* t = getControlTypeList(); t; t = t->next)
            if (std::strcmp(t->scriptName, typeName) == 0) {
                type = t;
                break;
            }
    if (!type || !type->factory) {
        AM_printMessage("WARNING:  NO SUCH CONTROL TYPE INFO KNOWN: %s", typeName ? typeName : "");
        return nullptr;
    }
    AM_Rect rect;
    if (bounds)
        rect = *bounds;
    else
        rect.width = type->defaultWidth, rect.height = type->defaultHeight;
    AM_GuiObject* control = type->factory(this);
    if (control) placeCreatedControl(control, rect);
    return control;
}

void AM_ViewMan::registerControlObject(AM_GuiObject* control, AM_GuiObject* parent) {
    if (!control) return;
    control->setHost(objectHost.get());
    if (parent) return;
    if (!topView)
        topView = control;
    else if (control != topView)
        topView->appendSibling(control);
}

const AM_View_ControlType* AM_ViewMan::getControlTypeList() const {
    return registrar ? registrar->firstType() : nullptr;
}

int32_t AM_ViewMan::getControlTypeValue(AM_View_ControlType::Factory factory) const {
    for (const AM_View_ControlType* t = getControlTypeList(); t; t = t->next)
        if (t->factory == factory) return t->objectSize;
    return 0;
}

// ---------------------------------------------------------------- graphics and colours

bool AM_ViewMan::addGraphic(AM_Graphic* graphic) {
    if (!graphic) return false;
    graphic->setHost(objectHost.get());
    if (graphicTail)
        graphicTail->appendSibling(graphic);
    else
        graphicHead = graphic;
    graphicTail = graphic;
    return true;
}

AM_Graphic* AM_ViewMan::findGraphicInTheme(const char* name, int32_t theme) {
    return graphicHead && name ? graphicHead->findGraphic(name, theme) : nullptr;
}

AM_Graphic* AM_ViewMan::getGraphic(const char* name) {
    if (AM_Graphic* found = findGraphicInTheme(name, currentTheme)) return found;
    return findGraphicInTheme(name, 0);
}

void AM_ViewMan::forwardToGraphicList(float value) {
    if (graphicHead) graphicHead->setValue(value);
}

void AM_ViewMan::addColour(AM_Colour* colour) {
    if (!colour) return;
    colour->setHost(objectHost.get());
    if (colourRoot)
        colourRoot->appendSibling(colour);
    else
        colourRoot = colour;
}

AM_Colour* AM_ViewMan::findColour(const char* name) {
    if (!name) return colourRoot;
    return dynamic_cast<AM_Colour*>(AM_GuiObject::findDescendantByName(colourRoot, name));
}

// ---------------------------------------------------------------- formatters

bool AM_ViewMan::registerValueToStringObject(AM_ValueToStringObject* formatter) {
    if (!formatter || !registrar) return false;
    if (AM_ValueToStringObject* head = registrar->getFormatters();
        head && head->findFormatter(formatter->getName())) {
        AM_printMessage(
            "warning: ValueToStringObject already registered (call will be ignored. This might be ok, "
            "if multiple ui instances are initialized)");
        return false;
    }
    registrar->addFormatter(formatter);
    formatter->setHost(&registrar->getObjectHost());
    return true;
}

AM_ValueToStringObject* AM_ViewMan::findValueToStringObject(const char* name) {
    return AM_findValueToString(registrar ? registrar->getFormatters() : nullptr, name);
}

// ---------------------------------------------------------------- cursors

void AM_ViewMan::addCursor(std::unique_ptr<AM_Cursor> cursor) {
    if (!cursor) return;
    std::string key = AM_Cursor::getName(cursor.get());
    cursors.try_emplace(std::move(key), std::move(cursor)); // an existing name keeps its cursor
}

AM_Cursor* AM_ViewMan::getCursor(const char* name) {
    auto found = cursors.find(name ? name : "");
    if (found == cursors.end()) {
        AM_printMessage("ERROR(getCursor(%s): cursor not found.", name ? name : "");
        return nullptr;
    }
    return found->second.get();
}

AM_Cursor* AM_ViewMan::setCursor(AM_Cursor* cursor) {
    AM_Cursor* previous = currentCursor;
    if (cursor && AM_Cursor::getName(cursor) != AM_View_defaultCursorName())
        currentCursor = cursor;
    else
        currentCursor = nullptr;
    return previous;
}

// ---------------------------------------------------------------- graphic categories

int32_t AM_ViewMan::getPathIndex(const char* name) const {
    return AM_GraphicPaths::getPathIndex(name);
}

const char* AM_ViewMan::getPathName(int32_t index) const {
    return AM_GraphicPaths::getPathName(index);
}

void AM_ViewMan::addGraphicMenu(int32_t menu, int32_t command) {
    for (int32_t category = 1; category < kPathCount; ++category)
        addMenuSubMenu(menu, getPathName(category), nullptr, false);
    for (AM_Tree* node = graphicHead; node; node = node->getNextSibling()) {
        auto* graphic = dynamic_cast<AM_Graphic*>(node);
        if (!graphic || !graphic->hasMarkA()) continue;
        const int32_t path = graphic->getPathIndex();
        const int32_t subMenu = path >= 0 && path < kPathCount ? menu + path : menu;
        void* extra = graphic->getFirstChild() ? static_cast<void*>(graphic->getFirstChild()) : graphic;
        addMenuItem(subMenu, command, graphic->getName(), extra, 0, graphic);
    }
}

const AM_NameTableEntry* AM_ViewMan::findControlDefault(const char* name) {
    const AM_ViewInstanceRecord* record = setUpInstanceRecord();
    return AM_findNameTableEntry(name, record ? record->name : "");
}
