// What controls ask of the view manager beyond the registries: their menus in the control form
// and the preferences of the instance record's store.
#include "gui/AM_ViewMan.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_PreferencesView.h"
#include "gui/AM_ViewPreferenceItem.h"
#include "gui/AM_View_Interface.h"
#include "voices/AM_MidiAssignMap.h"

int32_t AM_ViewMan::createMainMenu(AM_ViewControl* control, float x, float y, int32_t contextValue) {
    // The cast to void* selects the overload that does the work. Coordinates lose their fraction
    // on the way, so 10.9 becomes 10.
    createMainMenu(static_cast<void*>(control), static_cast<int32_t>(x), static_cast<int32_t>(y),
                   contextValue);
    return 0;
}

int32_t AM_ViewMan::addMenuItem(int32_t menu, uint32_t identifier, const char* text, void* pointer,
                                uint32_t flags) {
    // Controls build texts in buffers of their own that are gone when the menu shows: the table
    // keeps a copy.
    return addMenuItem(menu, static_cast<int32_t>(identifier), text, pointer,
                       flags | AM_ViewMenuItem::kCopiedText, pointer);
}

// Hands the value on to setPreference; save is passed through unchanged.
void AM_ViewMan::storePreference(const char* section, const char* name, const char* value, int32_t kind,
                                 int32_t scope, bool save) {
    (void)scope; // the control already chose the section by its scope
    setPreference(section, name, value, kind, 0, save);
}

void AM_ViewMan::setPreferenceGUIInfo(const char* section, const char* name, int32_t kind,
                                      const AM_ViewPreferenceItem* item) {
    // Both lookups must succeed before anything is attached, and each failure has its own log
    // line.
    AM_PreferencesView* view = getPreferencesView();
    if (!view) {
        AM_printMessage("no Inst rec to provide for prefs");
        return;
    }
    AM_PreferenceRecord* record = view->getSetupPreferences(section, name, kind);
    if (!record) {
        AM_printMessage("AM_ViewMan::setPreferenceGUIInfo -> no such prederence found: %s %s %d",
                        section ? section : "", name ? name : "", kind);
        return;
    }
    // Value names are optional: a null item or an empty choice list leaves the record as it is.
    if (item && item->choices && item->choiceCount > 0)
        view->attachValueNames(record, item->choices, item->choiceCount);
}

// Without a preferences view or a matching record nothing is registered, and the caller isn't
// told.
void AM_ViewMan::registerPreferenceListener(const char* section, const char* name, int32_t kind,
                                            AM_View_IPreferenceListener* listener) {
    AM_PreferencesView* view = getPreferencesView();
    if (AM_PreferenceRecord* record = view ? view->getSetupPreferences(section, name, kind) : nullptr)
        view->registerListenerToPreference(record, listener);
}

// Pass the section, name and kind used when registering, since they are what leads back to the
// same record.
void AM_ViewMan::unregisterPreferenceListener(const char* section, const char* name, int32_t kind,
                                              AM_View_IPreferenceListener* listener) {
    AM_PreferencesView* view = getPreferencesView();
    if (AM_PreferenceRecord* record = view ? view->getSetupPreferences(section, name, kind) : nullptr)
        view->unregisterListenerToPreference(record, listener);
}

// Null while there is no preferences view. The map is obtained for that view and returned by
// address, so the caller doesn't own it.
MidiAssignMap* AM_ViewMan::getMidiAssignMap() {
    AM_PreferencesView* view = getPreferencesView();
    return view ? &MidiAssignMap::obtain(*view) : nullptr;
}

// Null without a view interface, so callers must test the result.
const ParameterInfo* AM_ViewMan::getParameterInfo(int32_t id) {
    return viewInterface ? viewInterface->getParameterInfo(id, false) : nullptr;
}

// Null means no interface or no such module. The name is not copied: it belongs to the module
// record and should not be kept beyond it.
const char* AM_ViewMan::getModuleName(int32_t moduleIndex) {
    const AM_ViewModuleRecord* module = viewInterface ? viewInterface->getModuleRecord(moduleIndex) : nullptr;
    return module ? module->shortName : nullptr;
}
