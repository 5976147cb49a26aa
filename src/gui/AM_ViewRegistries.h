// The registries one editor looks things up in by name: its graphics and colours (owned, each a
// sibling chain), its named cursors, and the process-wide control types and value formatters of
// the controls registrar. The view manager holds one and forwards its lookups to it.
//
// Threads: the editor's thread only.
#pragma once

#include "gui/AM_View_ControlsRegistrar.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class AM_Colour;
class AM_Cursor;
class AM_Graphic;
class AM_IViewMan;
class AM_ObjectHost;
class AM_ValueToStringObject;

class AM_ViewRegistries {
public:
    using CursorMap = std::map<std::string, std::unique_ptr<AM_Cursor>>;

    AM_ViewRegistries() = default;
    // Deletes the graphics and colours still held.
    ~AM_ViewRegistries();
    AM_ViewRegistries(const AM_ViewRegistries&) = delete;
    AM_ViewRegistries& operator=(const AM_ViewRegistries&) = delete;

    // Graphics and colours added join host; types and formatters live in registrar. Either may be
    // nullptr (then nothing joins a host, or no type or formatter is found).
    void attach(AM_ObjectHost* host, AM_View_ControlsRegistrar* registrar);
    // The registrar is gone (the last editor closed): no type or formatter is found any more.
    void forgetRegistrar() { registrar = nullptr; }
    bool hasRegistrar() const { return registrar != nullptr; }

    // ---- control types (the registrar's)
    const AM_View_ControlType* firstControlType() const;
    // The type of that exact, case-sensitive script name; nullptr when none has it.
    const AM_View_ControlType* findControlType(const char* scriptName) const;
    // The size measure registered with the type whose factory this is; 0 when none has it.
    int32_t controlTypeSize(AM_View_ControlType::Factory factory) const;

    // ---- value formatters (the registrar's)
    // Takes formatter; false (logged) when its name is taken or there is no registrar: the caller
    // keeps it then.
    bool addFormatter(AM_ValueToStringObject* formatter);
    // Logs an unknown name.
    AM_ValueToStringObject* findFormatter(const char* name) const;
    // The first formatter; the others follow as its siblings.
    AM_ValueToStringObject* firstFormatter() const;

    // ---- graphics (owned), appended in order
    bool addGraphic(AM_Graphic* graphic);
    AM_Graphic* findGraphicInTheme(const char* name, int32_t theme) const;
    // The graphic of theme, else the one of theme 0.
    AM_Graphic* findGraphic(const char* name, int32_t theme) const;
    AM_Graphic* firstGraphic() const { return graphicHead; }

    // ---- colours (owned), appended in order
    void addColour(AM_Colour* colour);
    // nullptr: the first colour.
    AM_Colour* findColour(const char* name) const;

    // ---- cursors
    // A new name takes the cursor; a name already held keeps its first cursor (the new one is
    // destroyed).
    void addCursor(std::unique_ptr<AM_Cursor> cursor);
    // nullptr (logged) for an unknown name.
    AM_Cursor* findCursor(const char* name) const;
    // The default cursor's name or nullptr clears the current cursor. Returns the previous one.
    AM_Cursor* setCurrentCursor(AM_Cursor* cursor);
    AM_Cursor* getCurrentCursor() const { return currentCursor; }
    const CursorMap& getCursors() const { return cursors; }
    void clearCursors();

    // The basic colours (owner is theirs), the built-in control types, formatters and system
    // cursors (AM_ViewRegistriesBuiltIns.cpp).
    void registerBuiltIns(AM_IViewMan* owner);

    // Deletes every graphic and colour.
    void deleteGraphicsAndColours();

private:
    AM_ObjectHost* host = nullptr;                  // not owned
    AM_View_ControlsRegistrar* registrar = nullptr; // process-wide
    CursorMap cursors;
    AM_Cursor* currentCursor = nullptr;
    AM_Graphic* graphicHead = nullptr; // owned, with its siblings
    AM_Graphic* graphicTail = nullptr;
    AM_Colour* colourRoot = nullptr; // owned, with its siblings
};
