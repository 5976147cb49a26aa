// The process-wide registry of control types by script name, which the view manager creates
// controls from. It lives from the first editor's start to the closing of the last editor.
#pragma once

#include <cstdint>
#include <memory>

class AM_GuiObject;
class AM_IViewMan;
class AM_ObjectHost;
class AM_ValueToStringObject;

// Where a type appears in the layout editor's "create control" list: 0 in the list, 1 after a
// separator, 2 "Browsing", 3 "Curves and Graphs", 4 "Layout", 5 "Other", 6 "UI Editor".
struct AM_View_ControlType {
    using Factory = AM_GuiObject* (*)(AM_IViewMan* viewMan);
    static constexpr int kNameSize = 48;

    char scriptName[kNameSize] = {};
    Factory factory = nullptr;
    AM_View_ControlType* next = nullptr;
    int32_t objectSize = 0;
    int32_t category = 0;
    // The size a CONTROL line without bounds gets, and where a default control's name label goes
    // (0, 0x1100 or 0x1700).
    float defaultWidth = 0.0f;
    float defaultHeight = 0.0f;
    uint32_t labelBits = 0;
};

class AM_View_ControlsRegistrar {
public:
    static constexpr int32_t kObjectHostEntries = 256;

    // The registry, made on first use (each making is counted and logged).
    static AM_View_ControlsRegistrar* instance();
    // Deletes the registry; the next instance() makes a new one. Called when the last editor closes.
    static void destroyInstance();
    // How many registries the process has made.
    static int instanceCounter();

    ~AM_View_ControlsRegistrar();
    AM_View_ControlsRegistrar(const AM_View_ControlsRegistrar&) = delete;
    AM_View_ControlsRegistrar& operator=(const AM_View_ControlsRegistrar&) = delete;

    // Appends a copy of record (script name cut to 47 bytes) with the size and category. A name
    // already registered keeps its first record and logs a warning.
    void registerControlType(const AM_View_ControlType& record, int32_t objectSize, int32_t category);
    // The type of that script name (exact), nullptr when there is none.
    const AM_View_ControlType* findType(const char* scriptName) const;
    // The first type registered; walk on with next.
    const AM_View_ControlType* firstType() const { return first; }

    // The value-to-text formatters the view manager registers: a sibling chain the registry owns.
    AM_ValueToStringObject* getFormatters() const { return formatters; }
    void addFormatter(AM_ValueToStringObject* formatter);
    AM_ObjectHost& getObjectHost() { return *host; }

private:
    AM_View_ControlsRegistrar();

    AM_View_ControlType* first = nullptr; // owned, with every next
    AM_View_ControlType* last = nullptr;
    AM_ValueToStringObject* formatters = nullptr;
    std::unique_ptr<AM_ObjectHost> host;
};
