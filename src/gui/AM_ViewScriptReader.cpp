// The layout script reader: runs each line against a view manager, making controls, graphics,
// shapes, colours and cursors, and handing properties, listeners, includes and themes on.
#include "gui/AM_ViewScriptReader.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_PreferenceFile.h"
#include "graphics/AM_CaptionRect.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_RoundRect.h"
#include "graphics/AM_ShapeCirc.h"
#include "graphics/AM_ShapeRotateTri.h"
#include "graphics/AM_ShapeStar.h"
#include "graphics/AM_ShapeTickRing.h"
#include "graphics/AM_View_StackGraphic.h"
#include "gui/AM_Cursor.h"
#include "gui/AM_ScriptLine.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_ViewMan.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Attribute rows of the table, by the command that reads them.
enum ScriptRow : int {
    // The numbers are row indexes into the attribute table behind AM_ScriptLine::getAttribute and
    // must match it. They are written out because the rows this reader does not use (3, 6, 10 and
    // 19 to 21) leave gaps.
    kRowControlType = 0,
    kRowControlName = 1,
    kRowBounds = 2,
    kRowParent = 4,
    kRowLayerMask = 5,
    kRowGraphicName = 7,
    kRowGraphicPath = 8,
    kRowGraphicType = 9,
    kRowPropControl = 11,
    kRowPropName = 12,
    kRowPropId = 13,
    kRowPropValue = 14,
    // The name, id and value rows of GR_PROPERTY also serve V_PROPERTY, which has no graphic; a
    // change here affects both commands.
    kRowGrGraphic = 15,
    kRowGrName = 16,
    kRowGrId = 17,
    kRowGrValue = 18,
    kRowColourName = 22,
    kRowColourRgba = 23,
    kRowColourLocation = 24,
    kRowElementName = 25,
    kRowElementParent = 26,
    kRowElementRgba = 27,
    kRowElementLocation = 28,
    kRowListenControl = 29,
    kRowListenPort = 30,
    kRowListenTo = 31,
    kRowListenExtPort = 32,
    kRowParamControl = 33,
    kRowParamPort = 34,
    kRowParamModule = 35,
    kRowParamParameter = 36,
    kRowParamValueString = 37,
    kRowIncludeFile = 38,
    kRowAlternativeFile = 39,
    kRowAlternativeName = 40,
    kRowThemeName = 41,
    kRowDefaultType = 42,
    kRowDefaultProperty = 43,
    kRowDefaultId = 44,
    kRowDefaultValue = 45,
    kRowCursorName = 46,
    kRowCursorGraphic = 47,
    kRowCursorHotspot = 48,
    kRowCursorSize = 49,
};

// The text of a row, or nullptr when the line lacks it, which is how the read methods tell a
// missing attribute.
const char* textOf(AM_ScriptLine& line, int row) {
    int count = 0;
    return line.getAttribute(row, count);
}

// The first integer of a %d row, 0 when absent or unconverted.
int32_t firstInteger(AM_ScriptLine& line, int row) {
    int count = 0;
    // integers() takes no row, so getAttribute has to run first for the row wanted; the count
    // check keeps a row whose number did not convert from being read.
    return line.getAttribute(row, count) && count > 0 ? line.integers()[0] : 0;
}

AM_ViewControl* asControl(AM_GuiObject* object) {
    return dynamic_cast<AM_ViewControl*>(object);
}

bool sameName(const AM_GuiObject* object, const char* name) {
    // A null object or name never matches, so callers may pass a missing current control or
    // attribute.
    return object && name && std::strcmp(object->getName(), name) == 0;
}

// A right or bottom edge that is not a whole number (single precision, as the layout keeps it).
bool hasCrazyBounds(float x, float y, float w, float h) {
    const float fx = std::floor(x), fy = std::floor(y);
    // Per axis the left edge cancels out, leaving ceil(x + w) - (x + w), which is never negative,
    // so the two axes cannot hide each other. x 10 with w 20.5 gives 31 - 30.5 = 0.5 and is
    // reported; x 10.5 with w 19.5 ends at 30, gives 0 and passes although x is a fraction.
    const float sum = (fx - x) + (fy - y) + (std::ceil(x + w) - fx - w) + (std::ceil(y + h) - fy - h);
    return sum != 0.0f;
}

AM_Graphic* makeShape(const char* type, AM_IViewMan* owner, int32_t theme) {
    // The type words are matched exactly, case included. The new graphic belongs to the caller
    // until the manager has accepted it.
    if (std::strcmp(type, "circ") == 0) return new AM_ShapeCirc(owner, theme);
    if (std::strcmp(type, "rotate tri") == 0) return new AM_ShapeRotateTri(owner, theme);
    if (std::strcmp(type, "rounded rect") == 0) return new AM_RoundRect(owner, theme);
    if (std::strcmp(type, "captioned rect") == 0) return new AM_CaptionRect(owner, theme);
    if (std::strcmp(type, "star shape") == 0) return new AM_ShapeStar(owner, theme);
    if (std::strcmp(type, "tick ring") == 0) return new AM_ShapeTickRing(owner, theme);
    if (std::strcmp(type, "stack") == 0) return new AM_View_StackGraphic(owner, theme);
    // A stack's filter layers, so that a saved stack reads back with them.
    if (std::strcmp(type, "blur") == 0) return new AM_View_StackBlur(owner, theme);
    if (std::strcmp(type, "hsv") == 0) return new AM_View_StackHSV(owner, theme);
    // Image graphics come only from the image scan; a line for them only re-marks them.
    return nullptr;
}

} // namespace

int32_t AM_ViewScriptReader::getObjectInstance() const {
    return manager.getObjectInstance();
}

void AM_ViewScriptReader::resetPosition() {
    // Before the first control exists there may be no top view; both pointers are then null, which
    // resolve and readControl allow for.
    currentControl = manager.getTopView();
    currentContainer = currentControl;
}

void AM_ViewScriptReader::interpret(const char* text, int32_t length, bool editable) {
    // Runs before the text is checked, so even an empty script puts the position back at the top
    // view.
    resetPosition();
    if (!text || length < 1) return;
    const std::size_t end = static_cast<std::size_t>(length);
    // One line object is reused for the whole text, but each interpret call has its own, so a
    // nested include does not overwrite the line that started it.
    auto line = std::make_unique<AM_ScriptLine>();
    std::size_t position = 0;
    // Counts nested calls: unused lines of included scripts add to the same totals and are
    // reported once, when the outermost script ends.
    ++depth;
    while (position < end) {
        const std::size_t start = position;
        line->reset();
        // Moves position on past the line just read, while start keeps its first character for the
        // tests below.
        line->split(position, text, end);
        if (position <= start) break; // the tokenizer always moves on; never spin if it did not
        // A dot line is sent here and then skipped by the next test, since '.' is 0x2E and so
        // below the 0x40 limit.
        if (text[start] == '.') sendDotLine(*line);
        // Empty lines, blanks, digits, most punctuation and dot lines carry no command.
        if (static_cast<unsigned char>(text[start]) <= 0x40) continue;
        // A command must start in the first column: 'C' (0x43) gets here, while a leading space
        // (0x20) drops the whole line without a warning.
        readLine(*line, editable);
    }
    if (--depth == 0) reportUnused();
}

void AM_ViewScriptReader::noteUnused(Unused kind, const char* example) {
    // Only the first example of each kind is kept, cut to the buffer's size; later ones just raise
    // the count.
    if (unusedCount[kind]++ == 0)
        std::snprintf(unusedExample[kind], sizeof unusedExample[kind], "%s", example ? example : "");
}

void AM_ViewScriptReader::reportUnused() {
    // Indexed by the Unused kinds, so the texts must stay in the order of that enum.
    static const char* const kWhat[kUnusedKinds] = {"with a keyword it does not know",
                                                    "for a control that does not exist",
                                                    "connecting a control that does not exist"};
    for (int kind = 0; kind < kUnusedKinds; ++kind) {
        if (unusedCount[kind] == 0) continue;
        AM_printMessage("WARNING: the layout script has lines %s (%d, the first: '%s'); they are left out.",
                        kWhat[kind], static_cast<int>(unusedCount[kind]), unusedExample[kind]);
        // The totals start again at zero, so the next outermost script reports only its own lines.
        unusedCount[kind] = 0;
        unusedExample[kind][0] = '\0';
    }
}

void AM_ViewScriptReader::readLine(AM_ScriptLine& line, bool editable) {
    const char* keyword = line.token(0);
    // Keywords are compared exactly, so 'property' in lower case ends in the last branch and is
    // counted as unknown.
    if (std::strcmp(keyword, "PROPERTY") == 0)
        readProperty(line);
    else if (std::strcmp(keyword, "PARAMETER") == 0)
        readParameter(line);
    else if (std::strcmp(keyword, "CONTROL") == 0)
        readControl(line, editable);
    else if (std::strcmp(keyword, "GR_PROPERTY") == 0)
        readGraphicProperty(line);
    else if (std::strcmp(keyword, "GRAPHIC") == 0)
        readGraphic(line, editable);
    else if (std::strcmp(keyword, "DEFAULT") == 0)
        readDefault(line);
    else if (std::strcmp(keyword, "V_PROPERTY") == 0)
        readValueProperty(line);
    else if (std::strcmp(keyword, "COLOUR") == 0)
        readColour(line, editable, false);
    else if (std::strcmp(keyword, "CURSOR") == 0)
        readCursor(line);
    else if (std::strcmp(keyword, "COL_ELEMENT") == 0)
        readColour(line, editable, true);
    else if (std::strcmp(keyword, "LISTENER") == 0)
        readListener(line);
    else if (std::strcmp(keyword, "INCLUDE") == 0)
        readInclude(line);
    else if (std::strcmp(keyword, "ALTERNATIVE") == 0)
        readAlternative(line);
    else if (std::strcmp(keyword, "THEME") == 0)
        readTheme(line);
    else
        noteUnused(kUnknownKeyword, keyword);
}

AM_ViewControl* AM_ViewScriptReader::findFromTop(const char* name) const {
    // An object of that name that is not a control gives nullptr, the same as no object at all.
    return asControl(AM_GuiObject::findDescendantByName(manager.getTopView(), name));
}

AM_ViewControl* AM_ViewScriptReader::resolve(const char* name, bool searchContainer) const {
    // The current control is tried first, so the lines that follow a CONTROL reach the control
    // just made even when another one has the same name. After it come the current container, if
    // asked for, and then the whole tree.
    if (sameName(currentControl, name)) {
        if (AM_ViewControl* control = asControl(currentControl)) return control;
    }
    if (searchContainer && currentContainer) {
        if (AM_ViewControl* found = asControl(AM_GuiObject::findDescendantByName(currentContainer, name)))
            return found;
    }
    return findFromTop(name);
}

void AM_ViewScriptReader::setCurrentContainerFrom(AM_GuiObject* control) {
    // Starts at the control itself, so a container becomes its own current container. With no
    // container on the way up, the previous one stays.
    for (AM_ViewControl* c = asControl(control); c; c = c->getParentControl()) {
        if (c->isContainer()) {
            currentContainer = c;
            return;
        }
    }
}

void AM_ViewScriptReader::readProperty(AM_ScriptLine& line) {
    const char* controlName = textOf(line, kRowPropControl);
    if (!controlName) return;
    AM_ViewControl* control = resolve(controlName, true);
    // The position is left alone when nothing is found, so one misspelt name does not change how
    // later lines resolve.
    if (!control) return noteUnused(kPropertyOfNoControl, controlName);
    // The position follows the control just named: the next PROPERTY line looks here and in this
    // container first, and the parent search of the next CONTROL starts from here.
    currentControl = control;
    setCurrentContainerFrom(control);
    const int32_t id = firstInteger(line, kRowPropId);
    control->readProperty(textOf(line, kRowPropName), id, textOf(line, kRowPropValue));
}

void AM_ViewScriptReader::readParameter(AM_ScriptLine& line) {
    const char* controlName = textOf(line, kRowParamControl);
    if (!controlName) return;
    // Unlike readProperty this skips the container search and does not move the position, so
    // PARAMETER lines have no effect on how later names resolve. For a name used twice, the
    // current control wins and otherwise the search from the top decides.
    AM_ViewControl* control = resolve(controlName, false);
    if (!control) return noteUnused(kParameterOfNoControl, controlName);
    control->connectParameter(textOf(line, kRowParamPort), textOf(line, kRowParamModule),
                              textOf(line, kRowParamParameter), textOf(line, kRowParamValueString));
}

void AM_ViewScriptReader::readControl(AM_ScriptLine& line, bool editable) {
    const char* type = textOf(line, kRowControlType);
    if (!type) return;
    const char* name = textOf(line, kRowControlName);
    int count = 0;
    AM_Rect bounds;
    const bool hasBounds = line.getAttribute(kRowBounds, count) != nullptr;
    if (hasBounds) {
        const float* f = line.floats();
        // The four floats are copied now because the line's number buffers are used again for
        // later rows.
        bounds = AM_Rect{f[0], f[1], f[2], f[3]};
        // Only a warning: the control is still made with these bounds, unrounded.
        if (hasCrazyBounds(f[0], f[1], f[2], f[3])) {
            AM_printMessage("Crazy Bounds - %s", name ? name : "");
            AM_printMessage("%s: %f %f %f %f", "Bounds", f[0], f[1], f[2], f[3]);
        }
    }
    // A script line without bounds passes nullptr, not an empty rectangle, so createControl can
    // tell the two apart. If no control is made, the line is dropped and the position stays as it
    // was.
    AM_ViewControl* control = manager.createControl(type, hasBounds ? &bounds : nullptr);
    if (!control) return;
    // Editable scripts set the edit flag; others clear it and mark the control instead, the same
    // split readGraphic makes with its marks.
    if (editable) {
        control->setControlFlags(control->getControlFlags() | AM_ViewControl::kEditFlag);
    } else {
        control->setMarks(false, true, false);
        control->setControlFlags(control->getControlFlags() & ~AM_ViewControl::kEditFlag);
    }
    if (name) control->setName(name);
    uint32_t layerMask = AM_ViewControl::kAllLayers;
    // A mask that is present is taken as it stands, even 0; without one the control is on all
    // layers.
    if (line.getAttribute(kRowLayerMask, count) && count > 0) layerMask = line.hexValues()[0];

    const char* parentName = textOf(line, kRowParent);
    AM_ViewControl* parent = nullptr;
    if (parentName) {
        // Climbs from the current control, itself included, so the nearest ancestor of that name
        // wins over others elsewhere. With a knob in 'panel' as the current control, a new control
        // that names 'panel' as its parent finds it one step up; only if the climb fails is the
        // whole tree searched.
        for (AM_GuiObject* node = currentControl; node && !parent;
             node = dynamic_cast<AM_GuiObject*>(node->getParent())) {
            if (sameName(node, parentName)) parent = asControl(node);
        }
        if (!parent) parent = findFromTop(parentName);
    }
    AM_ViewControl* top = asControl(manager.getTopView());
    if (!parent) {
        AM_printMessage("CONSISTENCY ERROR: Control %s wants parent %s, but couldn't find it",
                        control->getName(), parentName ? parentName : "(null)");
        // A control without a usable parent goes under the top view rather than being lost. For
        // the first control top is null too, so parent stays null and the branch below registers
        // it on its own.
        parent = top;
    } else if (parent->getViewMan() != &manager) {
        // Logged only; the control is still added to that parent.
        AM_printMessage("NOT SAME VIEWMAN - newParent->getViewMan() != this");
    }
    if (parent) {
        parent->addChild(control, layerMask, true);
    } else {
        // No top view yet: the first control of the editor becomes it.
        control->setLayerMask(layerMask);
        manager.registerControl(control, nullptr);
    }
    // Lets the PROPERTY and PARAMETER lines that follow find this control at once, and the next
    // CONTROL climb from it to a parent.
    currentControl = control;
    // The container becomes the parent, not the new control, even when that is a container itself;
    // a PROPERTY line naming it makes it the container later. If the parent is no container, the
    // previous one stays.
    if (parent && parent->isContainer())
        currentContainer = parent;
    else if (!parent && control->isContainer())
        currentContainer = control;
}

void AM_ViewScriptReader::readGraphicProperty(AM_ScriptLine& line) {
    const char* graphicName = textOf(line, kRowGrGraphic);
    if (!graphicName) return;
    AM_Graphic* graphic = manager.getGraphic(graphicName);
    // An unknown graphic is passed over silently and does not count in the unused-line report.
    if (!graphic) return;
    const int32_t id = firstInteger(line, kRowGrId);
    graphic->readProperty(textOf(line, kRowGrName), id, textOf(line, kRowGrValue));
}

void AM_ViewScriptReader::readGraphic(AM_ScriptLine& line, bool editable) {
    const char* type = textOf(line, kRowGraphicType);
    if (!type) return;
    const char* name = textOf(line, kRowGraphicName);
    const int32_t path = firstInteger(line, kRowGraphicPath);
    // A graphic that already exists is not built again: its type and path on this line are
    // ignored, and only its marks change.
    AM_Graphic* graphic = name ? manager.getGraphic(name) : nullptr;
    if (!graphic) {
        // A shape belongs to the theme current at this moment, which is why readTheme sets the
        // theme before it loads the script.
        graphic = makeShape(type, &manager, manager.getCurrentTheme());
        if (!graphic) return;
        if (name) graphic->setName(name);
        // The manager takes the graphic only when this returns true; otherwise it is still ours
        // and is deleted here.
        if (!manager.addGraphic(graphic)) {
            delete graphic;
            return;
        }
        graphic->setPathIndex(path);
    }
    // Also reached for graphics found by name, so the last line naming a graphic decides its
    // marks.
    graphic->setMarks(editable, !editable, false);
}

void AM_ViewScriptReader::readDefault(AM_ScriptLine& line) {
    const char* type = textOf(line, kRowDefaultType);
    const char* property = textOf(line, kRowDefaultProperty);
    const char* value = textOf(line, kRowDefaultValue);
    // Each missing part gets its own message before the line is given up, so a line lacking two of
    // them logs twice.
    if (!type) AM_printMessage("type NULL");
    if (!property) AM_printMessage("property NULL");
    if (!value) AM_printMessage("value NULL");
    if (!type || !property || !value) return;
    // A line without an id is stored under id 0, as firstInteger returns 0 for an absent row.
    manager.storePreference(type, property, value, firstInteger(line, kRowDefaultId), 2, false);
}

void AM_ViewScriptReader::readValueProperty(AM_ScriptLine& line) {
    // Reads the GR_PROPERTY rows but not the graphic's name: the manager receives the property
    // itself.
    const char* name = textOf(line, kRowGrName);
    if (!name) return;
    manager.applyValueProperty(name, firstInteger(line, kRowGrId), textOf(line, kRowGrValue));
}

// Serves COLOUR and COL_ELEMENT alike: element selects rows 25 to 28 in place of 22 to 24, and
// only an element names a parent.
void AM_ViewScriptReader::readColour(AM_ScriptLine& line, bool editable, bool element) {
    AM_ColourLine colourLine;
    colourLine.builtIn = !editable;
    colourLine.name = textOf(line, element ? kRowElementName : kRowColourName);
    if (element) colourLine.parent = textOf(line, kRowElementParent);
    int count = 0;
    // A present rgba of 0 is a fully transparent colour, which the saver writes so; absent is ignored.
    if (line.getAttribute(element ? kRowElementRgba : kRowColourRgba, count) && count > 0)
        colourLine.rgba = line.hexValues()[0];
    // With no location on the line, the field keeps the default AM_ColourLine gives it.
    if (line.getAttribute(element ? kRowElementLocation : kRowColourLocation, count) && count > 0)
        colourLine.location = line.floats()[0];
    if (element)
        AM_Colour::readColourElementLine(manager, colourLine);
    else
        AM_Colour::readColourLine(manager, colourLine);
}

void AM_ViewScriptReader::readCursor(AM_ScriptLine& line) {
    const char* name = textOf(line, kRowCursorName);
    int count = 0;
    // Name and hotspot are required; without either the line is dropped silently.
    if (!name || !line.getAttribute(kRowCursorHotspot, count)) return;
    // Copied before the size is read, because floats() holds one row at a time and the size would
    // replace the hotspot.
    const float hotspotX = line.floats()[0], hotspotY = line.floats()[1];
    float width = 0.0f, height = 0.0f;
    // The size is optional; 0 by 0 is passed on when the line has none.
    if (line.getAttribute(kRowCursorSize, count)) width = line.floats()[0], height = line.floats()[1];
    const char* graphicName = textOf(line, kRowCursorGraphic);
    // An unknown graphic does not stop the line: createFromGraphic is then called with nullptr.
    AM_Graphic* graphic = graphicName ? manager.getGraphic(graphicName) : nullptr;
    manager.addCursor(AM_Cursor::createFromGraphic(name, graphic, hotspotX, hotspotY, width, height));
}

void AM_ViewScriptReader::readListener(AM_ScriptLine& line) {
    const char* controlName = textOf(line, kRowListenControl);
    const char* targetName = textOf(line, kRowListenTo);
    if (!controlName || !targetName) return;
    // Both controls are looked up in the tree as it is now, so a LISTENER line has to come after
    // the CONTROL lines of both. If either is missing, the line is dropped and not counted as
    // unused.
    AM_ViewControl* listener = findFromTop(controlName);
    AM_ViewControl* target = findFromTop(targetName);
    if (!listener || !target) return;
    const char* port = textOf(line, kRowListenPort);
    const char* extPort = textOf(line, kRowListenExtPort);
    // The two ends differ in kind: the listener's side is an ext port, addressed by index, while
    // the target's side is an ordinary port, addressed by pointer. A missing port name becomes -1
    // and fails the check below.
    const int index = port ? listener->findExtPortByName(port) : -1;
    AM_ViewPort* targetPort = extPort ? target->findPortByName(extPort) : nullptr;
    if (index >= 0 && targetPort) listener->setExtPortConnection(index, targetPort);
}

void AM_ViewScriptReader::readInclude(AM_ScriptLine& line) {
    // The included text is loaded nested in this one and leaves the current control where it ends.
    if (const char* file = textOf(line, kRowIncludeFile)) manager.loadTheme(file);
}

void AM_ViewScriptReader::readAlternative(AM_ScriptLine& line) {
    const char* file = textOf(line, kRowAlternativeFile);
    const char* name = textOf(line, kRowAlternativeName);
    if (!file || !name) return;
    // The entry is loaded from the Scripts folder later: a name that leaves it is never listed.
    std::string scripts;
    // Filled by the check but not used afterwards; the entry keeps the file name as the script
    // wrote it.
    std::filesystem::path resolved;
    // With no Scripts path to be had, names are checked against the current directory instead.
    if (!manager.getPath(AM_ViewMan::kPathScripts, scripts)) scripts.assign(1, '.');
    // The cast to char8_t makes the path read the bytes as UTF-8 and not in the platform's narrow
    // encoding, which would garble names with non-ASCII letters on Windows.
    if (!AM_ViewMan::confineToFolder(std::filesystem::path(reinterpret_cast<const char8_t*>(scripts.c_str())),
                                     file, resolved)) {
        AM_printMessage("ERROR: ALTERNATIVE '%s' is outside the Scripts folder, ignored.", file);
        return;
    }
    manager.addAlternative(file, name, 0, 0);
}

void AM_ViewScriptReader::readTheme(AM_ScriptLine& line) {
    const char* name = textOf(line, kRowThemeName);
    if (!name) return;
    // The name has to be listed already, so an ALTERNATIVE line must come before the THEME line
    // that uses it.
    const AM_ViewAlternative* entry = manager.findAlternative(name);
    if (!entry) {
        AM_printMessage("Script doesn't exist, can't load Theme");
        return;
    }
    // Copies: the load may add alternatives and move the list.
    const int32_t theme = entry->theme;
    // The path goes out as UTF-8 bytes; char8_t text does not convert to std::string by itself, so
    // it is copied byte by byte.
    const std::u8string path = entry->path.u8string();
    const std::string text(path.begin(), path.end());
    // Set before the load, so the shapes the script makes are created for this theme.
    manager.setCurrentTheme(theme);
    // Theme 0 loads through loadTheme, the same call an INCLUDE uses; other themes load through
    // loadSetup.
    if (theme != 0)
        manager.loadSetup(text.c_str(), 0, nullptr);
    else
        manager.loadTheme(text.c_str());
}

void AM_ViewScriptReader::sendDotLine(AM_ScriptLine& line) {
    // Token pointers of the line, handed to every object of the host but the manager.
    const char* tokens[AM_ScriptLine::kMaxTokens];
    // The array and the tokens it points to are good only during this call, as the line is reset
    // for the next one; a receiver that keeps a token must copy it.
    const int count = line.getTokenCount();
    for (int i = 0; i < count; ++i)
        tokens[i] = line.token(i);
    manager.sendScriptDotLine(tokens, count);
}
