// The CLAP editor's side of the instance: edits and gestures queued as GUI messages for the audio
// thread and flushed at the timer tick, the window size, and the state and preset hand-over.
#include "plugin/clap/AM_CLAP_View_Interface.h"

#include "engineroot/Korvane_AudioMan.h"
#include "foundation/AM_Log.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_IViewInterfaceHost.h"
#include "params/ParameterInfo.h"
#include "plugin/AM_PluginEditor.h"

#include <cstring>

// Carries edits from the editor's controls to the audio thread and host menus back to the editor.
// A simple parameter's edit becomes a message that waits in a map, keyed by parameter, until
// flushGestures sends it through sendToAudio; complex values go straight to the engine. Meanwhile
// engineValues and guiValues remember what the engine held and what the user chose, and
// getParameterValue answers the latter until the engine's value moves. For context menus,
// getHostMenuItems fills a list and a parallel list of actions, which runHostMenuItem then
// indexes, so it depends on the last menu fetched.
AM_CLAP_View_Interface::AM_CLAP_View_Interface(AM_CLAP_Plugin& p)
    : AM_Base_View_Interface(p.getEngine(), &p.editorChanges()), plugin(p) {
    lastSelectorWins = true;
}

AM_CLAP_View_Interface::~AM_CLAP_View_Interface() = default;

void* AM_CLAP_View_Interface::getDialogParent() {
    return plugin.editorWindowHandle();
}

const void* AM_CLAP_View_Interface::getParameterValue(std::int32_t id) {
    // Only a value delivered in scratch can be overridden; any other pointer goes back untouched.
    // The edit is written into scratch itself, so the pointer already in hand shows it.
    const void* value = readEngineValue(id, false);
    // While an edit is on its way to the audio side the controls show the edited value.
    if (value == &scratch)
        if (auto it = guiValues.find(id); it != guiValues.end()) scratch = it->second;
    return value;
}

void AM_CLAP_View_Interface::view_setParameter(std::int32_t id, const void* value) {
    const ParameterInfo* info = getParameterInfo(id, false);
    if (!engine || !info || !value) {
        AM_View_Interface::view_setParameter(id, value);
        return;
    }
    // A message carries a single float, so complex values bypass the queue and the pending maps.
    if (info->kind() == AM_ParamKind::kComplex) {
        setEngineComplex(id, *info, value);
    } else {
        float v = 0.0f;
        std::memcpy(&v, value, sizeof v);
        const AM_CLAP_Plugin::GuiMessage message{id, v, true, 5};
        // The map keeps one message per parameter, so edits to 0.3, 0.5 and 0.6 between two ticks
        // send only 0.6.
        if (info->extraFlags & kSendAtOnce)
            sendToAudio(message);
        else
            pendingValues[id] = message;
        // The page is the editor's, never read by the audio side: it is the engine's at once, so
        // that the state a host saves holds the page the user is on.
        if (!isSetUp() || id == pageId) {
            engine->setParameterValue(id, v, false);
        } else if (const float current = engine->getParameterValue(id, false); current != v) {
            // With the engine at 0.2 and an edit to 0.7, this stores 0.2 and 0.7. A further edit
            // to 0.8 before the audio side reacts stores 0.2 and 0.8, so flushGestures still
            // compares against the untouched engine value.
            engineValues[id] = current;
            guiValues[id] = v;
            noteValuesMoved();
        }
        if ((info->flags & AM_ParamFlag::kRefreshesBrowser) && viewMan) viewMan->requestFullRefresh();
    }
    AM_View_Interface::view_setParameter(id, value);
}

// The begin goes out at once and so precedes the values held for the tick. The end is held too, or
// it would overtake the last value of its own gesture.
void AM_CLAP_View_Interface::touchParameter(std::int32_t id, bool begin) {
    const ParameterInfo* info = getParameterInfo(id, false);
    if (!plugin.hasHostParams() || !info || info->kind() == AM_ParamKind::kComplex) return;
    const AM_CLAP_Plugin::GuiMessage message{id, 0.0f, false, begin ? 7 : 8};
    if (begin || (info->extraFlags & kSendAtOnce))
        sendToAudio(message);
    else
        pendingEnds[id] = message;
}

void AM_CLAP_View_Interface::flushGestures() {
    // Values must leave before ends, so that a gesture closes after its final value. Both maps are
    // emptied whatever sendToAudio answers: a message that found no room is not tried again.
    for (const auto& [id, message] : pendingValues)
        sendToAudio(message);
    for (const auto& [id, message] : pendingEnds)
        sendToAudio(message);
    pendingValues.clear();
    pendingEnds.clear();
    for (auto it = guiValues.begin(); it != guiValues.end();) {
        auto engineIt = engineValues.find(it->first);
        // The two maps are filled in pairs. An entry without its partner has nothing to compare
        // with, so it is dropped and the control shows the engine's value.
        if (engineIt == engineValues.end()) {
            AM_printMessage("Gesturing value from view not found in hashmap from audio man!");
            it = guiValues.erase(it);
            noteValuesMoved();
            continue;
        }
        // The audio side took the edit once the engine's value moved away from what it was.
        if (engine && engine->getParameterValue(it->first, false) != engineIt->second) {
            engineValues.erase(engineIt);
            it = guiValues.erase(it);
            noteValuesMoved(); // the engine's value is answered again
        } else {
            // The engine still holds the old value, 0.2 in a move from 0.2 to 0.7, so the control
            // goes on showing 0.7 until a later tick.
            ++it;
        }
    }
}

void AM_CLAP_View_Interface::timerDone() {
    AM_Base_View_Interface::timerDone();
    flushGestures();
}

// One push is tried first, then up to 100 rounds of flush request and push, with no pause between
// them. The thread check comes before all of it because the ring allows a single producer; on
// failure nothing is queued.
bool AM_CLAP_View_Interface::sendToAudio(const AM_CLAP_Plugin::GuiMessage& message) {
    if (!plugin.checkGuiThread("AM_CLAP_View_Interface::sendToAudio")) return false;
    bool queued = plugin.pushGuiMessage(message);
    for (int attempt = 0; !queued && attempt < kFlushAttempts; ++attempt) {
        plugin.requestParamsFlush();
        queued = plugin.pushGuiMessage(message);
    }
    if (!queued) {
        AM_printMessage("Host didn't react to our request to flush the parameters. Parameter changes via GUI "
                        "will be dropped.");
        return false;
    }
    plugin.requestParamsFlush();
    return true;
}

void AM_CLAP_View_Interface::setWindowSize(std::int32_t width, std::int32_t height) {
    plugin.resizeEditorWindow(width, height);
}

void AM_CLAP_View_Interface::setStateInfo(const char* text, std::uint32_t bytes, const char* listName) {
    AM_Base_View_Interface::setStateInfo(text, bytes, listName);
    // Comes after the base call, so that the host is asked to read the values again only once the
    // new state has been handed over.
    plugin.rescanParamValues();
}

void AM_CLAP_View_Interface::nativePresetChanged() {
    AM_PluginEditor* editor = plugin.getEditor();
    AM_AGG_ViewMan* manager = editor ? editor->getViewMan() : nullptr;
    if (!manager) return;
    manager->requestFullRefresh();
    manager->announcePresetPath();
}

void AM_CLAP_View_Interface::presetLoadedInEditor(const char* name) {
    (void)name;
    plugin.markStateDirty();
}

namespace {

// What the host's builder calls collect: the shown items and each one's action.
struct HostMenuCollector {
    static constexpr std::size_t kMaxItems = 256, kMaxLabel = 128;
    // Both lists grow and shrink together: items[n] is what the menu shows and actions[n] what it
    // runs, so every push or pop must touch both.
    std::vector<AM_View_Interface::HostMenuItem>& items;
    std::vector<clap_id>& actions;

    // Entries past the 256th are dropped without an error to the host. At most 128 bytes of a
    // label are read, and a null label gives an empty text.
    void add(const char* label, bool enabled, bool checked, clap_id action) {
        if (items.size() >= kMaxItems) return;
        AM_View_Interface::HostMenuItem item;
        item.text = label ? std::string(label, strnlen(label, kMaxLabel)) : std::string();
        // An entry without an action, such as a title or a submenu's label, is shown greyed
        // whatever the host says.
        item.disabled = !enabled || action == CLAP_INVALID_ID;
        item.checked = checked;
        items.push_back(std::move(item));
        actions.push_back(action);
    }
    void separator() {
        // Keeps separators from opening the menu or following one another, as when a submenu ends
        // right before a separator.
        if (items.size() >= kMaxItems || items.empty() || items.back().separator) return;
        AM_View_Interface::HostMenuItem item;
        item.separator = item.disabled = true;
        items.push_back(std::move(item));
        actions.push_back(CLAP_INVALID_ID);
    }

    static bool addItem(const clap_context_menu_builder_t* builder, clap_context_menu_item_kind_t kind,
                        const void* data) {
        if (builder == nullptr || builder->ctx == nullptr) return false;
        // The host calls back through a plain function pointer, so the collector is recovered from
        // the builder's ctx.
        auto& self = *static_cast<HostMenuCollector*>(builder->ctx);
        switch (kind) {
        case CLAP_CONTEXT_MENU_ITEM_ENTRY: {
            if (data == nullptr) return false;
            const auto* e = static_cast<const clap_context_menu_entry_t*>(data);
            self.add(e->label, e->is_enabled, false, e->action_id);
            return true;
        }
        case CLAP_CONTEXT_MENU_ITEM_CHECK_ENTRY: {
            if (data == nullptr) return false;
            const auto* e = static_cast<const clap_context_menu_check_entry_t*>(data);
            self.add(e->label, e->is_enabled, e->is_checked, e->action_id);
            return true;
        }
        case CLAP_CONTEXT_MENU_ITEM_TITLE: {
            if (data == nullptr) return false;
            self.add(static_cast<const clap_context_menu_item_title_t*>(data)->title, false, false,
                     CLAP_INVALID_ID);
            return true;
        }
        // Our menu has no submenus: a submenu's items follow its label, set apart by separators.
        case CLAP_CONTEXT_MENU_ITEM_BEGIN_SUBMENU:
            if (data == nullptr) return false;
            self.separator();
            self.add(static_cast<const clap_context_menu_submenu_t*>(data)->label, false, false,
                     CLAP_INVALID_ID);
            return true;
        case CLAP_CONTEXT_MENU_ITEM_END_SUBMENU:
        // Neither kind uses data, so a null pointer is accepted here, unlike for the labelled
        // kinds.
        case CLAP_CONTEXT_MENU_ITEM_SEPARATOR:
            self.separator();
            return true;
        default:
            return false;
        }
    }
    static bool supports(const clap_context_menu_builder_t*, clap_context_menu_item_kind_t kind) {
        // Relies on the title being the highest of CLAP's six item kinds, all of which addItem
        // handles.
        return kind <= CLAP_CONTEXT_MENU_ITEM_TITLE;
    }
};

} // namespace

std::vector<AM_View_Interface::HostMenuItem> AM_CLAP_View_Interface::getHostMenuItems(std::int32_t id) {
    std::vector<HostMenuItem> items;
    // Forgets the previous menu first, so after any early return below runHostMenuItem finds no
    // action to run.
    hostMenuActions.clear();
    hostMenuParam = CLAP_INVALID_ID;
    const ParameterInfo* info = getParameterInfo(id, false);
    if (!info || !(info->flags & AM_ParamFlag::kAutomatable) || info->publishedIndex < 0) return items;
    HostMenuCollector collector{items, hostMenuActions};
    // Builder and collector live on this stack frame and serve only while populateHostMenu runs.
    const clap_context_menu_builder_t builder{&collector, &HostMenuCollector::addItem,
                                              &HostMenuCollector::supports};
    // The host knows the parameter by its published index, not by the engine's id.
    const auto param = static_cast<clap_id>(info->publishedIndex);
    if (!plugin.populateHostMenu(param, &builder)) {
        items.clear();
        hostMenuActions.clear();
        return items;
    }
    while (!items.empty() && items.back().separator) {
        items.pop_back();
        hostMenuActions.pop_back();
    }
    hostMenuParam = param;
    return items;
}

bool AM_CLAP_View_Interface::runHostMenuItem(std::int32_t n) {
    if (n < 0 || static_cast<std::size_t>(n) >= hostMenuActions.size()) return false;
    const clap_id action = hostMenuActions[static_cast<std::size_t>(n)];
    // Separators, titles and submenu labels end here; the menu stays available for another choice.
    if (action == kNoAction) return false;
    const clap_id param = hostMenuParam;
    // A menu runs one action at most: a second call finds the list empty until getHostMenuItems
    // fills it again.
    hostMenuActions.clear();
    return plugin.performHostMenu(param, action);
}
