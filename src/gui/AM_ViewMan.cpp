// Construction, shutdown and destruction of the view manager, the instance records it shares with
// the other editors of its key, its framework messages and its plain accessors.
#include "gui/AM_ViewMan.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_ObjectHost.h"
#include "foundation/AM_PreferenceFile.h"
#include "foundation/AM_PreferencesView.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_Cursor.h"
#include "gui/AM_ViewInstanceRecord.h"
#include "gui/AM_ViewScriptReader.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_GuiObject.h"
#include "guibase/AM_MessagePayload.h"
#include "guibase/AM_UndoObject.h"
#include "params/ParameterInfo.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Per process, editor thread only.
int32_t viewManCount = 0;
bool constructing = false;
bool destructing = false;

// Keeps just the low 32 bits of the address, enough for the %x in the log line; the result can't
// be turned back into a pointer on a 64-bit build.
uint32_t addressBits(const void* p) {
    return static_cast<uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

} // namespace

AM_ViewMan::AM_ViewMan(AM_View_Interface* vi, void* secondArgument, void* ownerObject)
    : viewInterface(vi), owner(ownerObject) {
    (void)secondArgument;
    // The flag is still set here only when another constructor has begun and not finished. The
    // alert is just logged and construction goes on.
    if (constructing) AM_printMessage("ALERT: MultiThreaded UI constrcution");
    constructing = true;
    if (destructing) AM_printMessage("ALERT: MultiThreaded UI deconstrcution/constrcution");
    ++viewManCount;
    messageMask = kObjectFlags;

    // The host must exist before the registries attach, since they are handed its pointer.
    objectHost = std::make_unique<AM_ObjectHost>(kObjectHostEntries);
    setHost(objectHost.get());
    objectHost->setName("ViewHost");
    registries.attach(objectHost.get(), AM_View_ControlsRegistrar::instance());

    midiLearn.attach(viewInterface);
    preferences.attach(this, viewInterface);
    themes.attach(&alternatives, viewInterface, this);
    tick.attach(viewInterface);
    if (viewInterface) viewInterface->setViewMan(this);
    requestIndicatorRefresh(false);

    // Reads the stored count, keeps it and writes back one more: a stored 4 gives guiOpens 4 and
    // leaves 5 for the next editor, so guiOpens doesn't include this opening. It stays 0 when the
    // parameter is missing.
    if (viewInterface) {
        if (const ParameterInfo* opens = viewInterface->findParameterByName("PCore", "UI_op")) {
            const auto id = static_cast<int32_t>(opens->ParamID);
            const float value = viewInterface->getParameterFloat(id);
            guiOpens = static_cast<int32_t>(value);
            const float next = value + 1.0f;
            viewInterface->view_setParameter(id, &next);
        }
        if (const ParameterInfo* complex = viewInterface->findParameterByName("PCore", "updCplx"))
            updateComplexParameter = static_cast<int32_t>(complex->ParamID);
    }

    // Taken from the steady clock, so a change of the system time can't shift intervals measured
    // from it.
    startSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    AM_printMessage("create viewMan 0x%x", addressBits(this));
    constructing = false;
    if (viewInterface && viewInterface->getEngine())
        AM_printMessage("Running View with AudioMan access.");
    else
        AM_printMessage("Running View w/o AudioMan.");
}

AM_ViewMan::~AM_ViewMan() {
    if (destructing) AM_printMessage("ALERT: MultiThreaded UI deconstruction");
    if (inTimer) AM_printMessage("ALERT: UI deconstruction druing timer");
    destructing = true;
    if (constructing) AM_printMessage("ALERT: MultiThreaded UI constrcution/deconstruction");
    destructing = false;
    // Repeated here although beforeDelete stops the loader too, because a std::thread that is
    // still joinable when destroyed terminates the process. Inside a destructor virtual calls
    // reach this class's versions, not a subclass's overrides.
    stopImageLoader();
    // A manager destroyed without beforeDelete still frees what it owns.
    if (!shuttingDown) beforeDelete();
    // beforeDelete leaves the menu model and the cursors alone, so both are released here
    // whichever way the shutdown began.
    menuModel.reset();
    registries.clearCursors();
}

int32_t AM_ViewMan::getViewManCount() {
    return viewManCount;
}

// The one place that raises the use count; the getters look the record up without counting. The
// description must be set before, otherwise no use is counted and the preference store is not
// reached.
void AM_ViewMan::initialize() {
    registerBuiltIns();
    if (AM_ViewInstanceRecord* record = setUpInstanceRecord()) ++record->useCount;
}

// The order matters: work that reads the record, the controls or the host comes before the step
// that removes them. Run it once per manager, since viewManCount drops unconditionally; the
// destructor tests shuttingDown for that reason.
void AM_ViewMan::beforeDelete() {
    AM_printMessage("AM_ViewMan::beforeDelete()");
    stopImageLoader();
    // The preset lists reach the editor through this manager.
    if (viewInterface) viewInterface->releasePresetListsOf(this);
    // Must come before the record is released, while the preference store holding the listeners
    // still exists.
    if (preferences.isRegistered()) unregisterViewsPreferenceListeners();
    shuttingDown = true;
    // A job still running goes on alone; what it needs at its end it holds itself.
    sessions.releaseArchiveReceivers();
    saveAndReleaseInstanceRecord();
    if (viewInterface) viewInterface->editorClosing();
    flushUndoHistory();
    // Boxes never shown go unseen: no handler runs, and none outlives the controls it found.
    tick.dropMessageBoxes();

    // The controls go before the graphics and colours, which they look up by name in the
    // registries.
    delete topView;
    topView = nullptr;
    // These point into the tree just deleted and own nothing, so they are cleared with it.
    activeControl = selectionHead = fallbackMessagePane = nullptr;
    registries.deleteGraphicsAndColours();
    paintSchedule.release();
    tick.dropTimerChain();
    tick.dropDisplayChain();
    input.forgetControls();

    --viewManCount;
    // The base class lets go of the host first, so it keeps no pointer to a destroyed one. From
    // the reset on, broadcast does nothing.
    setHost(nullptr);
    objectHost.reset();

    // Other editors still point at their records and preference stores: only the last one out
    // deletes them.
    if (viewManCount > 0) {
        // Despite its wording this is the normal path while other editors are open. With two
        // managers the first leaves at count 1 and returns here; the second reaches 0 and deletes
        // the shared objects.
        AM_printMessage("ALERT! deleteInstanceRecords() with %d instances left", viewManCount);
        return;
    }
    AM_View_ControlsRegistrar::destroyInstance();
    registries.forgetRegistrar();
    AM_ViewInstanceRecord::deleteAll();
}

void AM_ViewMan::saveAndReleaseInstanceRecord() {
    // Uses find rather than setUpInstanceRecord, so that closing never creates a record.
    AM_ViewInstanceRecord* record =
        hasDescription ? AM_ViewInstanceRecord::find(description.instanceKey.c_str()) : nullptr;
    if (!record) {
        AM_printMessage("NO RECORD");
        return;
    }
    const int32_t before = record->useCount;
    if (before > 0) --record->useCount;
    // Only the step from 1 to 0 writes the file: of two editors the first goes from 2 to 1 and
    // logs, the second saves. A count already at 0 stays there and saves nothing.
    if (before == 1) {
        if (record->preferences)
            record->preferences->savePreferences(description.product, getPreferencesName());
    } else {
        AM_printMessage("Records Still existing: %d", record->useCount);
    }
}

// ---------------------------------------------------------------- instance record

void AM_ViewMan::setPluginDescription(const AM_ViewPluginDescription& d) {
    // Settle the key before initialize: the release at shutdown looks the record up by the key
    // held then, not by the one that was counted.
    description = d;
    hasDescription = true;
    themes.setSkinName(d.instanceKey);
}

AM_ViewInstanceRecord* AM_ViewMan::setUpInstanceRecord() {
    if (!hasDescription) {
        AM_printMessage("ViewMan can't set up Instance record - processdesc not ready yet");
        return nullptr;
    }
    return AM_ViewInstanceRecord::findOrCreate(description.instanceKey.c_str());
}

// Asking may itself create the record, which then answers 0.
int32_t AM_ViewMan::getInstanceRecordUseCount() {
    const AM_ViewInstanceRecord* record = setUpInstanceRecord();
    return record ? record->useCount : 0;
}

AM_PreferencesView* AM_ViewMan::getPreferencesView() {
    const AM_ViewInstanceRecord* record = setUpInstanceRecord();
    return record ? record->preferences : nullptr;
}

const char* AM_ViewMan::getPreferencesName() {
    // Makes sure the record exists, but the name is one per process and the same for every key.
    setUpInstanceRecord();
    return AM_ViewInstanceRecord::getPreferencesName();
}

void AM_ViewMan::setPreferencesName(const char* text) {
    setUpInstanceRecord();
    AM_ViewInstanceRecord::setPreferencesName(text);
}

void AM_ViewMan::loadPreferences() {
    if (!getPreferencesView()) return;
    // The manager passes itself as the storage, so the values read arrive through setPreference
    // and setAuthor.
    AM_Preferences::loadPreferences(description.product, *this);
}

void AM_ViewMan::setPreference(const char* group, const char* name, const char* value, int32_t id,
                               int32_t kind, bool save) {
    AM_PreferencesView* view = getPreferencesView();
    if (!view) {
        AM_printMessage("no Inst rec to provide for prefs");
        return;
    }
    view->setPreference(group, name, value, id, kind, description.product, save, true);
}

// The text belongs to the preference record, so the caller must not free it; nullptr means no
// store or no such preference.
const char* AM_ViewMan::readPreference(const char* group, const char* name, int32_t id) {
    AM_PreferencesView* view = getPreferencesView();
    const AM_PreferenceRecord* record = view ? view->getSetupPreferences(group, name, id) : nullptr;
    return record ? record->value : nullptr;
}

// ---------------------------------------------------------------- messages

void AM_ViewMan::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    switch (kind) {
    case kMsgUserValue:
        if (const char** answer = AM_messagePayload<const char*>(kind, data)) *answer = getName();
        return;
    case kMsgRefreshParameters:
        requestParameterRefresh();
        return;
    case kMsgKeyText: {
        const char* text = AM_messagePayload<const char>(kind, data);
        if (!text) return;
        uint32_t modifiers = 0;
        // Leading marks become modifier bits and the next character is the key: "@^a" gives 8 | 1
        // = 9 and code 97. A repeated mark changes nothing, and text with marks alone gives code
        // 0.
        for (; *text == '@' || *text == '^'; ++text)
            modifiers |= *text == '@' ? 8u : 1u;
        input.setBusy(false);
        // The cast keeps bytes above 127 positive where char is signed.
        handleKeyEvent(static_cast<unsigned char>(*text), modifiers);
        return;
    }
    case kMsgFallbackShown:
        if (int32_t* shown = AM_messagePayload<int32_t>(kind, data)) *shown = fallbackMessagePane ? 1 : 0;
        return;
    default:
        AM_Object::receiveMessage(sender, kind, index, data);
    }
}

// ---------------------------------------------------------------- accessors

void AM_ViewMan::setManagerName(const char* name) {
    if (!name) name = "";
    // Compares the 31 characters that are kept, so names differing only later count as equal.
    if (std::strncmp(name, managerName, sizeof managerName - 1) != 0) {
        // Index 0 sends the old name before it is overwritten; index 1 below sends the current
        // one, even when it didn't change.
        if (managerName[0] && topView) topView->sendToHost(kKindControl, kMsgManagerName, 0, managerName);
        std::memset(managerName, 0, sizeof managerName);
        std::strncpy(managerName, name, sizeof managerName - 1);
    }
    if (topView) topView->sendToHost(kKindControl, kMsgManagerName, 1, managerName);
}

float* AM_ViewMan::getLastPointer(float* out) const {
    if (out) {
        out[0] = input.getLastPointer().x;
        out[1] = input.getLastPointer().y;
    }
    return out;
}

void AM_ViewMan::noteRecentParameter(const ParameterInfo* parameter) {
    // recentCount is the slot written next, so after ten entries the oldest is overwritten.
    recentParameters[recentCount] = parameter;
    recentCount = (recentCount + 1) % 10;
}

const ParameterInfo* AM_ViewMan::getRecentParameter(int32_t i) const {
    // With recentCount 3, i = 1 gives slot 2, the newest, and i = 10 gives -7, then 3, the oldest.
    // Adding 10 is needed because % keeps the minus sign.
    return recentParameters[((recentCount - i) % 10 + 10) % 10];
}

bool AM_ViewMan::shouldPropagateEdits() const {
    const bool multiple = selectionHead && nextSelected(selectionHead);
    return multiple ? false : propagateEdits;
}

void AM_ViewMan::requestIndicatorRefresh(bool force) {
    indicatorRefreshRequested = true;
    // A forced request stays forced when an unforced one follows.
    indicatorRefreshForce = indicatorRefreshForce || force;
}

AM_ParameterReadout* AM_ViewMan::getParameterReadout(int i) {
    return i == 0 || i == 1 ? &readouts[i] : nullptr;
}

AM_Tree* AM_ViewMan::getRootControl() {
    return topView;
}

void AM_ViewMan::broadcast(uint32_t mask, int32_t kind, int32_t argument, void* pointer) {
    if (objectHost) objectHost->broadcast(this, mask, kind, argument, pointer);
}

// ---------------------------------------------------------------- script lines and the modal holder

void AM_ViewMan::applyValueProperty(const char* name, int32_t id, const char* value) {
    if (!name) return;
    if (std::strcmp(name, "ObjectInstance") == 0) {
        int number = 0;
        // Text that doesn't start with a number, or no value, gives 0; "12abc" gives 12.
        setObjectInstance(value && std::sscanf(value, "%d", &number) == 1 ? number : 0);
    } else if (std::strcmp(name, "Author") == 0) {
        setAuthor(value ? value : "");
    } else if (std::strcmp(name, "Preference") == 0) {
        if (value) AM_Preferences::parsePreferenceValue(id, value, *this);
    }
}

void AM_ViewMan::sendScriptDotLine(const char* const* tokens, int32_t count) {
    // The tokens remain the caller's. The cast only fits the message's untyped data pointer, so
    // receivers must not write through it.
    sendToHost(0, AM_ViewScriptReader::kMsgScriptDotLine, count, const_cast<const char**>(tokens));
}
