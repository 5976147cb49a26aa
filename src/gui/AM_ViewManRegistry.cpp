// The view manager's side of its registries: control creation by type name, the control tree's
// top level, the graphic categories and their menu.
#include "gui/AM_ViewMan.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_ObjectHost.h"
#include "graphics/AM_Graphic.h"
#include "graphics/AM_ImageFolderScan.h"
#include "gui/AM_Cursor.h"
#include "gui/AM_ViewHelpers.h"
#include "gui/AM_ViewInstanceRecord.h"
#include "guibase/AM_GuiObject.h"

// ---------------------------------------------------------------- controls

AM_GuiObject* AM_ViewMan::createControlObject(const char* typeName, const AM_Rect* bounds) {
    // A type without a factory is treated like an unknown name: a warning is logged and the caller
    // gets null.
    const AM_View_ControlType* type = registries.findControlType(typeName);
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
    // A factory may return null, which is passed on without being placed.
    if (control) placeCreatedControl(control, rect);
    return control;
}

// Every control gets the host, but only one without a parent joins the top level. The first
// becomes topView and later ones are appended as its siblings. Registering topView again appends
// nothing, which would otherwise link it to itself.
void AM_ViewMan::registerControlObject(AM_GuiObject* control, AM_GuiObject* parent) {
    if (!control) return;
    control->setHost(objectHost.get());
    if (parent) return;
    if (!topView)
        topView = control;
    else if (control != topView)
        topView->appendSibling(control);
}

void AM_ViewMan::forwardToGraphicList(float value) {
    if (AM_Graphic* first = registries.firstGraphic()) first->setValue(value);
}

void AM_ViewMan::addCursor(std::unique_ptr<AM_Cursor> cursor) {
    // Ownership moves to the registries; the caller's pointer is empty afterwards.
    registries.addCursor(std::move(cursor));
}

// ---------------------------------------------------------------- graphic categories

int32_t AM_ViewMan::getPathIndex(const char* name) const {
    return AM_GraphicPaths::getPathIndex(name);
}

const char* AM_ViewMan::getPathName(int32_t index) const {
    return AM_GraphicPaths::getPathName(index);
}

void AM_ViewMan::addGraphicMenu(int32_t menu, int32_t command) {
    // The submenus are added before any item and in category order, because the items below
    // address them by number as menu + category. Category 0 gets no submenu.
    for (int32_t category = 1; category < kPathCount; ++category)
        addMenuSubMenu(menu, getPathName(category), nullptr, false);
    for (AM_Tree* node = registries.firstGraphic(); node; node = node->getNextSibling()) {
        auto* graphic = dynamic_cast<AM_Graphic*>(node);
        if (!graphic || !graphic->hasMarkA()) continue;
        const int32_t path = graphic->getPathIndex();
        // Path 3 goes to menu + 3. Path 0 and paths out of range land in the menu itself.
        const int32_t subMenu = path >= 0 && path < kPathCount ? menu + path : menu;
        // A graphic with children passes its first child as the extra value, one without passes
        // itself.
        void* extra = graphic->getFirstChild() ? static_cast<void*>(graphic->getFirstChild()) : graphic;
        addMenuItem(subMenu, command, graphic->getName(), extra, 0, graphic);
    }
}

const AM_NameTableEntry* AM_ViewMan::findControlDefault(const char* name) {
    // The record may be null; the lookup then runs with an empty record name.
    const AM_ViewInstanceRecord* record = setUpInstanceRecord();
    return AM_findNameTableEntry(name, record ? record->name : "");
}
