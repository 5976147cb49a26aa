// The process-wide registry of control types by script name: its lifetime, registration, lookup
// and the value formatters it holds.
#include "gui/AM_View_ControlsRegistrar.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_ObjectHost.h"
#include "params/AM_ValueToStringObject.h"

#include <cstring>

namespace {

// Keeps one list of control types for the whole process, made on the first instance() call and
// searched by script name. Registration copies the caller's record into a list entry the registry
// owns, and appending at the tail keeps the order of registration for those who walk it from
// firstType(). destroyInstance frees the entries and formatters, so pointers obtained earlier must
// not be used after it.
AM_View_ControlsRegistrar* theRegistrar = nullptr;
// Not lowered by destroyInstance: closing the last editor and opening another makes this 2.
int registrarsMade = 0;

} // namespace

AM_View_ControlsRegistrar::AM_View_ControlsRegistrar()
    : host(std::make_unique<AM_ObjectHost>(kObjectHostEntries)) {}

AM_View_ControlsRegistrar::~AM_View_ControlsRegistrar() {
    while (first) {
        AM_View_ControlType* next = first->next;
        delete first;
        first = next;
    }
    delete formatters; // and its siblings
}

AM_View_ControlsRegistrar* AM_View_ControlsRegistrar::instance() {
    // Made and used on the editor's thread only; editors of a process open one after another.
    if (!theRegistrar) {
        theRegistrar = new AM_View_ControlsRegistrar();
        ++registrarsMade;
        AM_printMessage("AM_View_ControlsRegistrar instanceCounter: %d", registrarsMade);
    }
    return theRegistrar;
}

void AM_View_ControlsRegistrar::destroyInstance() {
    delete theRegistrar;
    theRegistrar = nullptr;
}

int AM_View_ControlsRegistrar::instanceCounter() {
    return registrarsMade;
}

void AM_View_ControlsRegistrar::registerControlType(const AM_View_ControlType& record, int32_t objectSize,
                                                    int32_t category) {
    auto* entry = new AM_View_ControlType(record);
    // Terminated before the lookup, so the duplicate test compares the name as it will be stored,
    // already cut.
    entry->scriptName[AM_View_ControlType::kNameSize - 1] = '\0';
    if (findType(entry->scriptName)) {
        delete entry;
        AM_printMessage(
            "warning: control type already registered (call will be ignored. This might be ok, if "
            "multiple ui instances are initialized)");
        return;
    }
    // The copy took over the caller's next pointer as well; it must be cleared or the list would
    // run on into foreign records.
    entry->next = nullptr;
    entry->objectSize = objectSize;
    entry->category = category;
    if (last)
        last->next = entry;
    else
        first = entry;
    last = entry;
}

const AM_View_ControlType* AM_View_ControlsRegistrar::findType(const char* scriptName) const {
    if (!scriptName) return nullptr;
    for (const AM_View_ControlType* t = first; t; t = t->next)
        if (std::strncmp(t->scriptName, scriptName, AM_View_ControlType::kNameSize) == 0) return t;
    return nullptr;
}

// Ownership passes to the registry with this call, so the caller must not delete the formatter.
void AM_View_ControlsRegistrar::addFormatter(AM_ValueToStringObject* formatter) {
    if (!formatter) return;
    if (formatters)
        formatters->appendSibling(formatter);
    else
        formatters = formatter;
}
