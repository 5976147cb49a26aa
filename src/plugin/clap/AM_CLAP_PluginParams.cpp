// The CLAP parameter extension (ids are the engine's published ids), host automation, and the GUI
// ring that carries the editor's edits and gestures to the audio thread.
#include "engineroot/Korvane_AudioMan.h"
#include "foundation/AM_AudioThread.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_NameSlot.h"
#include "params/ParameterInfo.h"
#include "plugin/AM_HostParameters.h"
#include "plugin/clap/AM_CLAP_Plugin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <strings.h>

// Translates between the host's parameter ids and the engine's internal indices, and moves values
// both ways. Ids run from zero up to the published count, and recordOfId is the gate: it rejects
// an id out of range before casting it to a signed index, and the queries and host automation
// build on it. Edits from the editor arrive through guiRing, which updateGuiGestures empties
// towards the engine and the host. The same pass maintains guiHeld, which applyHostParameterValue
// consults so that automation does not fight a control the user is holding.
const ParameterInfo* AM_CLAP_Plugin::recordOfId(clap_id id) const {
    if (!engine || id >= static_cast<clap_id>(std::max(engine->getNumParameters(true), 0))) return nullptr;
    const std::int32_t internal = engine->getInternalIndex(static_cast<std::int32_t>(id));
    return internal >= 0 ? engine->getParameterInfo(internal, false) : nullptr;
}

bool AM_CLAP_Plugin::isValidParamId(clap_id id) const {
    return recordOfId(id) != nullptr;
}

std::uint32_t AM_CLAP_Plugin::paramsCount() {
    if (!engine) return 0;
    return static_cast<std::uint32_t>(std::max(engine->getNumParameters(true), 0));
}

bool AM_CLAP_Plugin::paramsInfo(std::uint32_t index, clap_param_info_t* info) {
    if (info == nullptr || index >= paramsCount()) return false;
    const ParameterInfo* r = recordOfId(index);
    if (r == nullptr) return false;
    // Zeroing first leaves the module path empty for parameters without one, and leaves no stray
    // bytes in the host's struct.
    std::memset(info, 0, sizeof *info);
    info->id = index;
    info->min_value = r->minValue;
    info->max_value = r->maxValue;
    // Looked up by published index, with the record's own default handed in as the fallback
    // argument.
    info->default_value = startupValues.valueOf(static_cast<std::int32_t>(index), r->defaultValue);
    const char* module = engine->getModuleName(r->moduleIndex);
    const char* colon = module != nullptr ? std::strstr(module, ": ") : nullptr;
    // A module name with ": " in it serves twice. For module "Filter: Main" and long name
    // "Cutoff", the host gets the module "Filter: Main" and the name "Filter: Cutoff". Other
    // parameters show the bare long name.
    if (colon != nullptr) {
        std::snprintf(info->module, sizeof info->module, "%s", module);
        std::snprintf(info->name, sizeof info->name, "%.*s: %s", static_cast<int>(colon - module), module,
                      r->longName);
    } else {
        std::snprintf(info->name, sizeof info->name, "%s", r->longName);
    }
    std::uint32_t flags = 0;
    const std::uint32_t kind = r->kind();
    if (kind == AM_ParamKind::kInteger || kind == AM_ParamKind::kReference) flags |= CLAP_PARAM_IS_STEPPED;
    if (r->flags & AM_ParamFlag::kLocked) flags |= CLAP_PARAM_IS_READONLY;
    if (strcasecmp(r->longName, "Bypass") == 0 || strcasecmp(r->shortName, "Bypass") == 0)
        flags |= CLAP_PARAM_IS_BYPASS;
    // Modulation flags sit inside this branch, so a parameter that is not automatable is not
    // offered for modulation, whatever its extra flags say.
    if (r->flags & AM_ParamFlag::kAutomatable) {
        flags |= CLAP_PARAM_IS_AUTOMATABLE;
        if (r->extraFlags & AM_ParamExtraFlag::kHostModulatable) {
            flags |= CLAP_PARAM_IS_MODULATABLE;
            if (r->extraFlags & AM_ParamExtraFlag::kHostModPerKey) flags |= CLAP_PARAM_IS_MODULATABLE_PER_KEY;
            if (r->extraFlags & AM_ParamExtraFlag::kHostModPerChannel)
                flags |= CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL;
        }
    }
    info->flags = flags;
    return true;
}

bool AM_CLAP_Plugin::paramsValue(clap_id id, double* value) {
    const ParameterInfo* r = recordOfId(id);
    if (r == nullptr || value == nullptr) return false;
    const double v = engine->getParameterValue(static_cast<std::int32_t>(id), true);
    // A record may run from high to low, and std::clamp is undefined when its bounds are reversed,
    // hence the sorting. With a range of 1 to 0, a value of 1.5 is reported as 1. A NaN or
    // infinity is reported as the default.
    const double lo = std::min(r->minValue, r->maxValue), hi = std::max(r->minValue, r->maxValue);
    *value = std::isfinite(v) ? std::clamp(v, lo, hi) : static_cast<double>(r->defaultValue);
    return true;
}

bool AM_CLAP_Plugin::paramsValueToText(clap_id id, double value, char* buffer, std::uint32_t size) {
    const ParameterInfo* r = recordOfId(id);
    if (buffer == nullptr || size == 0 || r == nullptr) return false;
    // Both text conversions fetch the same value names, so a text shown to the user is read back
    // against the same list.
    const auto names = AM_HostParameters::valueNamesOf(*engine, *r, static_cast<std::int32_t>(id));
    AM_HostParameters::valueToText(*r, names, value, buffer, size);
    return true;
}

bool AM_CLAP_Plugin::paramsTextToValue(clap_id id, const char* text, double* value) {
    const ParameterInfo* r = recordOfId(id);
    if (r == nullptr || text == nullptr || value == nullptr) return false;
    const auto names = AM_HostParameters::valueNamesOf(*engine, *r, static_cast<std::int32_t>(id));
    return AM_HostParameters::textToValue(*r, names, text, *value);
}

void AM_CLAP_Plugin::applyHostParameterValue(const clap_event_param_value_t& event) {
    const ParameterInfo* r = recordOfId(event.param_id);
    if (r == nullptr) {
        pluginMisbehaving("host automating unknown parameter");
        return;
    }
    // The editor holds this parameter: its gesture wins over the host's automation.
    if (std::find(guiHeld.begin(), guiHeld.end(), event.param_id) != guiHeld.end()) return;
    const std::int32_t internal = engine->getInternalIndex(static_cast<std::int32_t>(event.param_id));
    // A NaN or infinity is dropped here, before it can reach the engine's parameter state.
    if (!std::isfinite(event.value)) return;
    engine->setParameterValue(internal, static_cast<float>(event.value), false);
}

void AM_CLAP_Plugin::paramsFlush(const clap_input_events_t* in, const clap_output_events_t* out) {
    if (!engine) {
        pluginMisbehaving("AM_CLAP_Plugin::paramsFlush failed because AudioMan is NULL");
        return;
    }
    // While processing the host flushes on its audio thread, which then keeps the audio thread's rules.
    std::optional<AM_AudioThread::Scope> audioThread;
    if (isProcessing()) audioThread.emplace();
    // The ring is emptied on the audio thread, as in process(). On another thread the edits stay
    // queued for a later flush or block; a host that offers no thread check is taken at its word.
    if (out != nullptr && out->try_push != nullptr && (!hasThreadCheck() || onAudioThread_()))
        updateGuiGestures(out);
    if (in != nullptr && in->size != nullptr && in->get != nullptr) {
        const std::uint32_t n = in->size(in);
        for (std::uint32_t i = 0; i < n; ++i) {
            const clap_event_header_t* e = in->get(in, i);
            if (e == nullptr || e->space_id != CLAP_CORE_EVENT_SPACE_ID || e->type != CLAP_EVENT_PARAM_VALUE)
                continue;
            // The size is checked before the cast, because a shorter event would be read past its
            // end.
            if (e->size < sizeof(clap_event_param_value_t)) continue;
            applyHostParameterValue(*reinterpret_cast<const clap_event_param_value_t*>(e));
        }
    }
    // A flush renders no chunk: what it set is applied before it returns.
    engine->applyWaitingParameterSets();
}

// Empties the ring in order. The editor's values reach the engine from here when there is no view
// interface, while the host is told in both cases. A null out silences the host messages but still
// updates guiHeld.
void AM_CLAP_Plugin::updateGuiGestures(const clap_output_events_t* out) {
    if (guiRing.empty()) return;
    GuiMessage m;
    while (guiRing.pop(m)) {
        const ParameterInfo* r = engine->getParameterInfo(m.index, false);
        if (r == nullptr) continue;
        const float value = m.hasValue ? m.value : engine->getParameterValue(m.index, false);
        // A gesture's begin or end carries no value: setting the engine's would undo an edit of the
        // same pass that still waits for the next chunk.
        if (!hasViewInterface && m.hasValue) engine->setParameterValue(m.index, value, false);
        // Such a parameter has already been set above, but the host hears nothing of it and no
        // hold is recorded.
        if (!(r->flags & AM_ParamFlag::kAutomatable)) continue;
        // The message's kind doubles as the CLAP event type, so values, gesture begins and gesture
        // ends share this one path.
        sendParameterValue(out, static_cast<std::uint16_t>(m.kind), 0, m.index, value);
        const std::int32_t published = engine->getPublishedIndex(m.index);
        if (published < 0) continue;
        const clap_id id = static_cast<clap_id>(published);
        const auto at = std::find(guiHeld.begin(), guiHeld.end(), id);
        if (m.kind == CLAP_EVENT_PARAM_GESTURE_BEGIN) {
            // The list is filled just up to its reserved capacity, since growing it would allocate
            // on the audio thread. When it is full, a further gesture is not recorded, and host
            // automation of that parameter is then not held back.
            if (at != guiHeld.end())
                AM_printMessage("GUI is already holding param %d, won't readd!", published);
            else if (guiHeld.size() < guiHeld.capacity())
                guiHeld.push_back(id); // never grows here
        } else if (m.kind == CLAP_EVENT_PARAM_GESTURE_END) {
            if (at == guiHeld.end())
                AM_printMessage("GUI wasn't holding param %d anymore, so cannot drop!", published);
            else
                guiHeld.erase(at);
        }
    }
}
