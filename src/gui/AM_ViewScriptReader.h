// The reader of layout scripts: runs the lines of a script text against one view manager,
// creating controls, graphics, colours and cursors and handing property lines to the objects
// they name.
//
// Scripts are outside data (skins can be installed by users): every line is bounded by the
// tokenizer, missing attributes leave the line ignored and nothing stops the interpretation.
// INCLUDE, ALTERNATIVE and THEME lines go to the manager's set-up loader and alternatives list;
// the names they carry must stay inside the Scripts folder.
//
// Threads: the editor's thread only.
#pragma once

#include <cstdint>

class AM_GuiObject;
class AM_ScriptLine;
class AM_ViewControl;
class AM_ViewMan;

class AM_ViewScriptReader {
public:
    static constexpr int32_t kMsgScriptDotLine = 189;

    explicit AM_ViewScriptReader(AM_ViewMan& manager) : manager(manager) {}

    // Interprets every line of text[0 .. length); nothing for a length below 1. editable marks what
    // the lines create as part of the skin being edited (written back on save).
    void interpret(const char* text, int32_t length, bool editable);

    // The object-instance number a V_PROPERTY line set (kept by the manager, written back by the saver).
    int32_t getObjectInstance() const;
    // Current control and container back to the top view (every file load starts so).
    void resetPosition();
    AM_GuiObject* getCurrentControl() const { return currentControl; }
    AM_GuiObject* getCurrentContainer() const { return currentContainer; }

private:
    void readLine(AM_ScriptLine& line, bool editable);
    void readProperty(AM_ScriptLine& line);
    void readParameter(AM_ScriptLine& line);
    void readControl(AM_ScriptLine& line, bool editable);
    void readGraphicProperty(AM_ScriptLine& line);
    void readGraphic(AM_ScriptLine& line, bool editable);
    void readDefault(AM_ScriptLine& line);
    void readValueProperty(AM_ScriptLine& line);
    void readColour(AM_ScriptLine& line, bool editable, bool element);
    void readCursor(AM_ScriptLine& line);
    void readListener(AM_ScriptLine& line);
    void readInclude(AM_ScriptLine& line);
    void readAlternative(AM_ScriptLine& line);
    void readTheme(AM_ScriptLine& line);
    void sendDotLine(AM_ScriptLine& line);

    // The control of that name: the current control, then (unless skipped) from the current
    // container, then from the top view.
    AM_ViewControl* resolve(const char* name, bool searchContainer) const;
    AM_ViewControl* findFromTop(const char* name) const;
    void setCurrentContainerFrom(AM_GuiObject* control);

    // Lines the reader cannot use, by kind, reported once per kind with a count when the outermost
    // script ends (an INCLUDE reads its file inside the script that names it).
    enum Unused { kUnknownKeyword, kPropertyOfNoControl, kParameterOfNoControl, kUnusedKinds };
    void noteUnused(Unused kind, const char* example);
    void reportUnused();

    AM_ViewMan& manager;
    AM_GuiObject* currentControl = nullptr;
    AM_GuiObject* currentContainer = nullptr;
    int32_t depth = 0;
    int32_t unusedCount[kUnusedKinds] = {};
    char unusedExample[kUnusedKinds][48] = {};
};
