#include "plugin/clap/AM_CLAP_View_Interface.h"

#include "engineroot/Korvane_AudioMan.h"
#include "foundation/AM_Log.h"
#include "gui/AM_IViewInterfaceHost.h"
#include "params/ParameterInfo.h"

#include <cstring>

AM_CLAP_View_Interface::AM_CLAP_View_Interface(AM_CLAP_Plugin& p)
    : AM_Base_View_Interface(p.getEngine(), &p.editorChanges()), plugin(p) {
    lastSelectorWins = true;
}

AM_CLAP_View_Interface::~AM_CLAP_View_Interface() = default;

void* AM_CLAP_View_Interface::getDialogParent() { return plugin.editorWindowHandle(); }

const void* AM_CLAP_View_Interface::getParameterValue(std::int32_t id) {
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
    if (info->kind() == AM_ParamKind::kComplex) {
        setEngineComplex(id, *info, value);
    } else {
        float v = 0.0f;
        std::memcpy(&v, value, sizeof v);
        const AM_CLAP_Plugin::GuiMessage message{id, v, true, 5};
        if (info->extraFlags & kSendAtOnce) sendToAudio(message);
        else pendingValues[id] = message;
        // The page is the editor's, never read by the audio side: it is the engine's at once, so
        // that the state a host saves holds the page the user is on.
        if (!isSetUp() || id == pageId) {
            engine->setParameterValue(id, v, false);
        } else if (const float current = engine->getParameterValue(id, false); current != v) {
            engineValues[id] = current;
            guiValues[id] = v;
        }
        if ((info->flags & AM_ParamFlag::kRefreshesBrowser) && viewMan) viewMan->requestFullRefresh();
    }
    AM_View_Interface::view_setParameter(id, value);
}

void AM_CLAP_View_Interface::touchParameter(std::int32_t id, bool begin) {
    const ParameterInfo* info = getParameterInfo(id, false);
    if (!plugin.hasHostParams() || !info || info->kind() == AM_ParamKind::kComplex) return;
    const AM_CLAP_Plugin::GuiMessage message{id, 0.0f, false, begin ? 7 : 8};
    if (begin || (info->extraFlags & kSendAtOnce)) sendToAudio(message);
    else pendingEnds[id] = message;
}

void AM_CLAP_View_Interface::flushGestures() {
    for (const auto& [id, message] : pendingValues) sendToAudio(message);
    for (const auto& [id, message] : pendingEnds) sendToAudio(message);
    pendingValues.clear();
    pendingEnds.clear();
    for (auto it = guiValues.begin(); it != guiValues.end();) {
        auto engineIt = engineValues.find(it->first);
        if (engineIt == engineValues.end()) {
            AM_printMessage("Gesturing value from view not found in hashmap from audio man!");
            it = guiValues.erase(it);
            continue;
        }
        // The audio side took the edit once the engine's value moved away from what it was.
        if (engine && engine->getParameterValue(it->first, false) != engineIt->second) {
            engineValues.erase(engineIt);
            it = guiValues.erase(it);
        } else {
            ++it;
        }
    }
}

void AM_CLAP_View_Interface::timerDone() {
    AM_Base_View_Interface::timerDone();
    flushGestures();
}

bool AM_CLAP_View_Interface::sendToAudio(const AM_CLAP_Plugin::GuiMessage& message) {
    if (!plugin.checkGuiThread("AM_CLAP_View_Interface::sendToAudio")) return false;
    bool queued = plugin.pushGuiMessage(message);
    for (int attempt = 0; !queued && attempt < kFlushAttempts; ++attempt) {
        plugin.requestParamsFlush();
        queued = plugin.pushGuiMessage(message);
    }
    if (!queued) {
        AM_printMessage("Host didn't react to our request to flush the parameters. Parameter changes via GUI will be dropped.");
        return false;
    }
    plugin.requestParamsFlush();
    return true;
}

void AM_CLAP_View_Interface::setWindowSize(std::int32_t width, std::int32_t height) { plugin.resizeEditorWindow(width, height); }

void AM_CLAP_View_Interface::setStateInfo(const char* text, std::uint32_t bytes, const char* listName) {
    AM_Base_View_Interface::setStateInfo(text, bytes, listName);
    plugin.rescanParamValues();
}

void AM_CLAP_View_Interface::presetLoadedInEditor(const char* name) {
    (void)name;
    plugin.markStateDirty();
}
