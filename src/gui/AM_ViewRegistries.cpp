// The editor's lookup registries: graphics, colours, cursors, and the registrar's control types
// and value formatters.
#include "gui/AM_ViewRegistries.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_Cursor.h"
#include "gui/AM_ViewHelpers.h"
#include "guibase/AM_GuiObject.h"
#include "params/AM_ValueToStringObject.h"

#include <cstring>

AM_ViewRegistries::~AM_ViewRegistries() {
    // Cursors need no call here, as their map owns them; graphics and colours are raw pointers and
    // must be deleted by hand.
    deleteGraphicsAndColours();
}

void AM_ViewRegistries::attach(AM_ObjectHost* objectHost, AM_View_ControlsRegistrar* controlsRegistrar) {
    // Only stores the pointers: a graphic or colour added earlier keeps the host it was given
    // then, so attach before adding any.
    host = objectHost;
    registrar = controlsRegistrar;
}

// ---------------------------------------------------------------- control types

const AM_View_ControlType* AM_ViewRegistries::firstControlType() const {
    // Without a registrar the chain is empty, so the loops of findControlType and controlTypeSize
    // end at once with their not-found result.
    return registrar ? registrar->firstType() : nullptr;
}

const AM_View_ControlType* AM_ViewRegistries::findControlType(const char* scriptName) const {
    if (!scriptName) return nullptr;
    for (const AM_View_ControlType* t = firstControlType(); t; t = t->next)
        if (std::strcmp(t->scriptName, scriptName) == 0) return t;
    return nullptr;
}

int32_t AM_ViewRegistries::controlTypeSize(AM_View_ControlType::Factory factory) const {
    // If two types share a factory, the first in the registrar's chain gives the size.
    for (const AM_View_ControlType* t = firstControlType(); t; t = t->next)
        if (t->factory == factory) return t->objectSize;
    return 0;
}

// ---------------------------------------------------------------- formatters

bool AM_ViewRegistries::addFormatter(AM_ValueToStringObject* formatter) {
    if (!formatter || !registrar) return false;
    // The duplicate check comes before the registrar sees the formatter, so a refused one is
    // unchanged and still the caller's to delete.
    if (AM_ValueToStringObject* head = registrar->getFormatters();
        head && head->findFormatter(formatter->getName())) {
        AM_printMessage(
            "warning: ValueToStringObject already registered (call will be ignored. This might be ok, "
            "if multiple ui instances are initialized)");
        return false;
    }
    registrar->addFormatter(formatter);
    // Formatters are shared by the whole process, so they join the registrar's host and not the
    // host of this editor.
    formatter->setHost(&registrar->getObjectHost());
    return true;
}

AM_ValueToStringObject* AM_ViewRegistries::findFormatter(const char* name) const {
    return AM_findValueToString(firstFormatter(), name);
}

AM_ValueToStringObject* AM_ViewRegistries::firstFormatter() const {
    return registrar ? registrar->getFormatters() : nullptr;
}

// ---------------------------------------------------------------- graphics and colours

bool AM_ViewRegistries::addGraphic(AM_Graphic* graphic) {
    if (!graphic) return false;
    graphic->setHost(host);
    // The tail saves walking the chain: the first graphic becomes head and tail, the second is
    // appended to the first and becomes the new tail.
    if (graphicTail)
        graphicTail->appendSibling(graphic);
    else
        graphicHead = graphic;
    graphicTail = graphic;
    return true;
}

AM_Graphic* AM_ViewRegistries::findGraphicInTheme(const char* name, int32_t theme) const {
    return graphicHead && name ? graphicHead->findGraphic(name, theme) : nullptr;
}

AM_Graphic* AM_ViewRegistries::findGraphic(const char* name, int32_t theme) const {
    // A lookup for theme 2 tries theme 2 first and then theme 0, so a theme need only bring the
    // graphics it changes.
    if (AM_Graphic* found = findGraphicInTheme(name, theme)) return found;
    return findGraphicInTheme(name, 0);
}

void AM_ViewRegistries::addColour(AM_Colour* colour) {
    if (!colour) return;
    colour->setHost(host);
    if (colourRoot)
        colourRoot->appendSibling(colour);
    else
        colourRoot = colour;
}

AM_Colour* AM_ViewRegistries::findColour(const char* name) const {
    // registerBuiltIns uses this to reach the first colour and mark it.
    if (!name) return colourRoot;
    return dynamic_cast<AM_Colour*>(AM_GuiObject::findDescendantByName(colourRoot, name));
}

void AM_ViewRegistries::deleteGraphicsAndColours() {
    delete graphicHead;
    // Head and tail must be cleared together, or the next addGraphic would append to a deleted
    // graphic.
    graphicHead = graphicTail = nullptr;
    delete colourRoot;
    colourRoot = nullptr;
}

// ---------------------------------------------------------------- cursors

void AM_ViewRegistries::addCursor(std::unique_ptr<AM_Cursor> cursor) {
    if (!cursor) return;
    // The key is made before the cursor is moved into the map, because the name is read from the
    // cursor itself.
    std::string key = AM_Cursor::getName(cursor.get());
    cursors.try_emplace(std::move(key), std::move(cursor)); // an existing name keeps its cursor
}

AM_Cursor* AM_ViewRegistries::findCursor(const char* name) const {
    auto found = cursors.find(name ? name : "");
    if (found == cursors.end()) {
        AM_printMessage("ERROR(getCursor(%s): cursor not found.", name ? name : "");
        return nullptr;
    }
    return found->second.get();
}

AM_Cursor* AM_ViewRegistries::setCurrentCursor(AM_Cursor* cursor) {
    AM_Cursor* previous = currentCursor;
    // The default cursor is held as nullptr, so getCurrentCursor returns nullptr both for the
    // default and for none set.
    if (cursor && AM_Cursor::getName(cursor) != AM_View_defaultCursorName())
        currentCursor = cursor;
    else
        currentCursor = nullptr;
    return previous;
}

void AM_ViewRegistries::clearCursors() {
    cursors.clear();
    // The current cursor is a bare pointer that may lead into the map just emptied, so it is
    // dropped with it.
    currentCursor = nullptr;
}
