// The AAX data model's life cycle, parameters, notifications, coefficients and field data.
#include "plugin/aax/AM_AAX_Parameters.h"

#include "engine/AM_CircuitContext.h"
#include "engine/AM_PluginDefinition.h"
#include "engineroot/Korvane_AudioMan.h"
#include "engineroot/Korvane_ProductModules.h"
#include "foundation/AM_Log.h"
#include "params/ParameterInfo.h"
#include "plugin/AM_PluginCommon.h"
#include "sdk/win32/Timers.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

std::int64_t systemSeconds() {
    return static_cast<std::int64_t>(std::time(nullptr));
}
// Null stands for the system clock. It is atomic so that a clock can be set while another thread
// asks for the time.
std::atomic<AM_AAX_Parameters::WallClock> wallClock{nullptr};

// Kinds the host holds as 32-bit integers. addPublishedParameters picks the parameter's type with
// this test and setHostValue the matching setter, so both must keep using it.
bool isWholeKind(std::uint32_t kind) {
    return kind == AM_ParamKind::kInteger || kind == AM_ParamKind::kReference;
}
bool isFloatKind(std::uint32_t kind) {
    return kind == AM_ParamKind::kFloat || kind == AM_ParamKind::kMeta;
}

} // namespace

std::atomic<std::int32_t> AM_AAX_Parameters::instances{0};

void AM_AAX_Parameters::setWallClock(WallClock clock) {
    wallClock.store(clock);
}

std::int64_t AM_AAX_Parameters::nowSeconds() {
    const WallClock clock = wallClock.load();
    return clock != nullptr ? clock() : systemSeconds();
}

// Each digit shifts the value left by four bits: "1a" gives 1, then 1 * 16 + 10 = 26.
// "MasterBypassID" stops at its first letter and gives 0, the same as the id "0", so callers must
// sort out the bypass before they parse.
std::int32_t AM_AAX_parseHexId(const char* id) {
    std::uint32_t value = 0;
    for (const char* c = id; c != nullptr && *c != '\0'; ++c) {
        std::uint32_t digit = 0;
        if (*c >= '0' && *c <= '9')
            digit = static_cast<std::uint32_t>(*c - '0');
        else if (*c >= 'a' && *c <= 'f')
            digit = static_cast<std::uint32_t>(*c - 'a' + 10);
        else if (*c >= 'A' && *c <= 'F')
            digit = static_cast<std::uint32_t>(*c - 'A' + 10);
        else
            break;
        value = value << 4 | digit;
    }
    return static_cast<std::int32_t>(value);
}

AM_AAX_Parameters::AM_AAX_Parameters(std::int32_t index)
    : definitionIndex(index), mainThread(std::this_thread::get_id()) {
    // An index outside the table leaves the record null and the plug-in id 0; construction still
    // succeeds and the instance is counted. The engine is made later, in EffectInit.
    const PluginDefinition* d =
        index >= 0 && index < kAM_PluginDefinitionCount ? &AM_pluginDefinitions()[index] : nullptr;
    pluginId = d != nullptr ? d->pluginId : 0;
    AM_printMessage("inPlugDef name %s sub %s", d != nullptr ? d->name : "", d != nullptr ? d->name : "");
    instances.fetch_add(1);
}

AM_AAX_Parameters::~AM_AAX_Parameters() {
    // A host that skips Uninitialize must not leave the engine running.
    if (engine) {
        // The callback goes first, so nothing the engine reports during its own teardown reaches
        // this half-destroyed object. After a normal Uninitialize the engine is already null and
        // this block is skipped.
        engine->setHostCallback(nullptr, nullptr);
        engine->beforeDelete();
        engine.reset();
    }
    instances.fetch_sub(1);
}

// ---------------------------------------------------------------- checks

bool AM_AAX_Parameters::mainThreadCall(const char* call, std::int64_t value) {
    // A call from another thread is refused before any state is touched. The expected thread is
    // the constructing one until setMainThread names another.
    if (std::this_thread::get_id() != mainThread) {
        AM_printMessage("AAX %s (%d) called off the main thread", call, static_cast<int>(value));
        return false;
    }
    // No message loop drives the engine's timers: the host's main-thread calls do.
    if (engine) win32::pumpTimers();
    return true;
}

bool AM_AAX_Parameters::engineCall(const char* call, std::int64_t value) {
    // The thread is checked first, so the engine pointer is not read on a wrong thread.
    if (!mainThreadCall(call, value)) return false;
    if (!engine) {
        AM_printMessage("AAX %s (%d) called without an engine", call, static_cast<int>(value));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- life cycle

AAX_Result AM_AAX_Parameters::EffectInit() {
    if (!mainThreadCall("EffectInit", pluginId)) return AAX_ERROR_NULL_OBJECT;
    // A second run would replace the live engine and add each parameter again, so it is refused
    // until Uninitialize has released the engine.
    if (engine) {
        AM_printMessage("AAX EffectInit (%d) called twice", pluginId);
        return AAX_ERROR_NULL_OBJECT;
    }
    AM_printMessage("%s", "EffectInit");
    masterBypassId = kMasterBypassId;
    auto* bypass = new AAX_CParameter<bool>(masterBypassId.c_str(), AAX_CString("Master Bypass"), false,
                                            AAX_CBinaryTaperDelegate<bool>(),
                                            AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
    bypass->SetNumberOfSteps(2);
    bypass->SetType(AAX_eParameterType_Discrete);
    // The bypass must be the first parameter added: it takes position 0, and
    // UpdateParametersInHost counts on the published ones starting at 1.
    mParameterManager.AddParameter(bypass);

    engine.reset(new Korvane_AudioMan(pluginId, &Korvane_productModules()));
    engine->setPluginApi("AAX");
    engine->engage();
    engine->setHostName("Pro Tools");
    // The callback is set only after engage, so what the engine reports while engaging does not
    // reach handleEngineCallback.
    engine->setHostCallback(&AM_AAX_Parameters::handleEngineCallback, this);

    addPublishedParameters();
    // GenerateCoefficients posts the bypass state to this same field.
    mPacketDispatcher.RegisterPacket(masterBypassId.c_str(), kBypassField);

    AM_printMessage("%s", "adding sampleDelays");
    AM_printMessage("%s", "/ adding sampleDelays");
    setLatency();
    engine->createSampleDelays(Korvane_AudioMan::kSampleDelays, kSampleDelayLength);

    creationTime = nowSeconds();
    AM_printMessage("%s", "done EffectInit");
    return AAX_SUCCESS;
}

// Fills two maps that must agree: positions goes from published id to host position, publishedAt
// the other way. With a float at id 0, a meter at 1 and an integer at 2, positions becomes 1, -1,
// 2 and publishedAt becomes 0, 2.
void AM_AAX_Parameters::addPublishedParameters() {
    const std::int32_t count = engine->getNumParameters(true);
    positions.assign(static_cast<std::size_t>(count > 0 ? count : 0), -1);
    publishedAt.clear();
    for (std::int32_t n = 0; n < count; ++n) {
        const ParameterInfo* info = engine->getParameterInfo(n, true);
        // A skipped id keeps its -1 in positions and gets no entry in publishedAt, so host
        // positions stay without gaps.
        if (info == nullptr || info->kind() == AM_ParamKind::kMeter) continue;
        char id[32];
        // The id must read back through AM_AAX_parseHexId: 26 is written as "1a" and
        // UpdateParameterNormalizedValue turns it into 26 again.
        std::snprintf(id, sizeof id, "%x", static_cast<unsigned>(n));
        const AAX_CString name(info->longName);
        const float value = engine->getParameterValue(n, true);
        AAX_IParameter* parameter = nullptr;
        if (isWholeKind(info->kind())) {
            const auto minimum = static_cast<std::int32_t>(info->minValue),
                       maximum = static_cast<std::int32_t>(info->maxValue);
            parameter =
                new AAX_CParameter<std::int32_t>(id, name, static_cast<std::int32_t>(value),
                                                 AAX_CLinearTaperDelegate<std::int32_t>(minimum, maximum),
                                                 AAX_CNumberDisplayDelegate<std::int32_t, 2>(), true);
            parameter->SetNumberOfSteps(maximum - minimum);
        } else {
            parameter = new AAX_CParameter<float>(
                id, name, value, AAX_CLinearTaperDelegate<float>(info->minValue, info->maxValue),
                AAX_CNumberDisplayDelegate<float, 2>(), true);
            // One step is a hundredth of a unit, so a range of -12 to 12 gives 2400 steps. The sum
            // is done in double, and a range that is not finite or too wide for an int is capped
            // at INT_MAX before the conversion could overflow.
            const double steps = (static_cast<double>(info->maxValue) - info->minValue) * 100.0;
            parameter->SetNumberOfSteps(std::isfinite(steps) && steps < INT_MAX
                                            ? static_cast<std::int32_t>(std::lround(steps))
                                            : INT_MAX);
        }
        mParameterManager.AddParameter(parameter);
        // Read after the add, when the new parameter is the last one in the manager.
        positions[static_cast<std::size_t>(n)] = mParameterManager.NumParameters() - 1;
        publishedAt.push_back(n);
    }
}

AAX_Result AM_AAX_Parameters::Uninitialize() {
    AM_printMessage("%s", "AM_AAX_Parameters::Uninitialize  1 ");
    if (!mainThreadCall("Uninitialize", engine ? 1 : 0)) return AAX_ERROR_NULL_OBJECT;
    // Without an engine, as on a repeated call, only the clearing below and the base class's part
    // run.
    if (engine) {
        // The last instance of the id writes the assignments the others shared.
        if (engine->getInstanceCount() == 1) engine->saveMidiAssignments();
        // Same order as in the destructor: callback off, beforeDelete, then release.
        engine->setHostCallback(nullptr, nullptr);
        engine->beforeDelete();
        engine.reset();
    }
    positions.clear();
    publishedAt.clear();
    stateCache.clear();
    stateCacheValid = false;
    // The engine is gone by now, so it can start no new notification; this waits for one still
    // inside the link before the base class shuts down.
    setEditorLink(nullptr);
    AM_printMessage("%s", "AM_AAX_Parameters::Uninitialize  2 ");
    const AAX_Result result = AAX_CEffectParameters::Uninitialize();
    AM_printMessage("%s", "AM_AAX_Parameters::Uninitialize  3 ");
    return result;
}

// ---------------------------------------------------------------- notifications

AAX_Result AM_AAX_Parameters::NotificationReceived(AAX_CTypeID type, const void* data, std::uint32_t size) {
    // The base class sees every notification, but its result is returned only for types other than
    // the two offline ones.
    const AAX_Result base = AAX_CEffectParameters::NotificationReceived(type, data, size);
    if (type != AAX_eNotificationEvent_OfflineStart && type != AAX_eNotificationEvent_OfflineEnd) return base;
    if (!engineCall("NotificationReceived", static_cast<std::int64_t>(type))) return AAX_ERROR_NULL_OBJECT;
    const std::int32_t offline = type == AAX_eNotificationEvent_OfflineStart ? 1 : 0;
    // A repeated start or end finds the mode already set and does not disturb the engine again.
    if (engine->getRenderMode() != offline) engine->renderModeChanged(offline);
    return AAX_SUCCESS;
}

// ---------------------------------------------------------------- parameters

std::int32_t AM_AAX_Parameters::positionOfPublished(std::int32_t publishedId) const {
    if (publishedId < 0 || publishedId >= static_cast<std::int32_t>(positions.size())) return -1;
    return positions[static_cast<std::size_t>(publishedId)];
}

AAX_Result AM_AAX_Parameters::UpdateParameterNormalizedValue(AAX_CParamID id, double value,
                                                             AAX_EUpdateSource) {
    // The log takes whole numbers, so the value is passed in thousandths: 0.5 is logged as 500.
    if (!engineCall("UpdateParameterNormalizedValue", static_cast<std::int64_t>(value * 1000.0)))
        return AAX_ERROR_NULL_OBJECT;
    AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
    if (parameter == nullptr) {
        AM_printMessage("AAX UpdateParameterNormalizedValue: no parameter '%s'",
                        id != nullptr ? id : "(null)");
        return AAX_ERROR_INVALID_PARAMETER_ID;
    }
    parameter->SetNormalizedValue(value);
    // The bypass does not go to the engine; its id would parse as 0 and change published parameter
    // 0. The flag makes the next GenerateCoefficients post it instead.
    if (masterBypassId == id) {
        bypassChanged = true;
    } else {
        const std::int32_t published = AM_AAX_parseHexId(id);
        // The value is read back from the host's parameter, so the engine gets what that parameter
        // holds after its taper, not the raw argument.
        engine->setParameterNormalized(published, static_cast<float>(parameter->GetNormalizedValue()), true);
        ++changeCounter;
        const ParameterInfo* info = engine->getParameterInfo(published, true);
        // A change to a parameter with this flag makes the host's copies of all published values
        // be read again from the engine.
        if (info != nullptr && (info->flags & AM_ParamFlag::kRefreshesBrowser)) UpdateParametersInHost();
    }
    ++mNumPlugInChanges;
    return AAX_SUCCESS;
}

void AM_AAX_Parameters::setHostValue(std::int32_t position, std::int32_t publishedId) {
    AAX_IParameter* parameter = mParameterManager.GetParameter(position);
    const ParameterInfo* info = engine->getParameterInfo(publishedId, true);
    if (parameter == nullptr || info == nullptr) return;
    const float value = engine->getParameterValue(publishedId, true);
    // Whole kinds are rounded to the nearest integer, halves upwards: 2.6 becomes 3 and -1.4
    // becomes -1, where a plain cast would turn 2.6 into 2.
    if (isWholeKind(info->kind()))
        parameter->SetValueWithInt32(static_cast<std::int32_t>(std::floor(value + 0.5f)));
    else if (isFloatKind(info->kind()))
        parameter->SetValueWithFloat(value);
}

void AM_AAX_Parameters::UpdateParametersInHost() {
    AM_printMessage("%s", "AM_AAX_Parameters::UpdateParametersInHost()");
    // Entry k sits at host position k + 1 because the bypass holds position 0.
    if (engine)
        for (std::size_t k = 0; k < publishedAt.size(); ++k)
            setHostValue(static_cast<std::int32_t>(k) + 1, publishedAt[k]);
    AM_printMessage("%s", "/ AM_AAX_Parameters::UpdateParametersInHost()");
}

void AM_AAX_Parameters::setLatency() {
    if (!engine) return;
    const ProcessDescription& info = engine->getPluginInfo();
    AM_printMessage("%s AAX telling %s about %d samples latency", info.pluginName, engine->getHostName(),
                    info.latency);
    if (AAX_IController* controller = Controller()) controller->SetSignalLatency(info.latency);
}

// The count stays raised during the call, and setEditorLink spins until it is 0. A link must
// therefore not call setEditorLink from inside a notification, or it would wait for itself.
template <class F> void AM_AAX_Parameters::withEditor(F&& call) {
    // Sequentially consistent on both sides: either the swap sees this caller inside, or this
    // caller sees the new link.
    editorUsers.fetch_add(1);
    if (AM_AAX_EditorLink* link = editor.load()) call(*link);
    editorUsers.fetch_sub(1);
}

void AM_AAX_Parameters::setEditorLink(AM_AAX_EditorLink* link) {
    // The new link is stored before the wait. The other way round, a caller could enter after the
    // wait and still pick up the old link.
    editor.store(link);
    while (editorUsers.load() != 0)
        std::this_thread::yield();
}

void AM_AAX_Parameters::handleEngineCallback(std::int32_t kind, std::int32_t index, void* user,
                                             std::int32_t) {
    auto* self = static_cast<AM_AAX_Parameters*>(user);
    // Guards against a report that arrives without an instance or while no engine is held.
    if (self == nullptr || !self->engine) return;
    switch (kind) {
    case 1: {
        const ParameterInfo* info = self->engine->getParameterInfo(index, false);
        if (info == nullptr) return;
        const std::int32_t published = self->engine->getPublishedIndex(index);
        // The index counts as published only if its published id leads back to it. Otherwise the
        // host has no parameter for it and the editor is told directly.
        const bool hasPublished = published >= 0 && self->engine->getInternalIndex(published) == index;
        if (hasPublished) {
            const std::int32_t position = self->positionOfPublished(published);
            // Position -1 is a published parameter the host does not list, such as a meter, and it
            // is dropped here.
            if (position > 0) self->setHostValue(position, published);
        } else {
            self->withEditor([&](AM_AAX_EditorLink& e) {
                e.extern_setParameter(index, self->engine->getParameterValue(index, false));
            });
        }
        break;
    }
    case 2:
        // Host values are brought up to date first, so they already match the engine when the
        // editor is told.
        self->UpdateParametersInHost();
        self->withEditor([](AM_AAX_EditorLink& e) { e.presentPresetChanged(); });
        break;
    case 3:
        self->setLatency();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- coefficients and field data

AAX_Result AM_AAX_Parameters::GenerateCoefficients() {
    // Without a pending bypass change nothing is posted; other parameters reach the engine
    // directly in UpdateParameterNormalizedValue.
    if (!bypassChanged) return AAX_SUCCESS;
    AAX_IParameter* bypass = mParameterManager.GetParameterByID(masterBypassId.c_str());
    AAX_IController* controller = Controller();
    bool on = false;
    if (bypass != nullptr) bypass->GetValueAsBool(&on);
    const std::int32_t packet = on ? 1 : 0;
    if (controller == nullptr ||
        controller->PostPacket(kBypassField, &packet, sizeof packet) != AAX_SUCCESS) {
        AM_printMessage("AAX GenerateCoefficients: bypass %d not posted", packet);
        return AAX_ERROR_NULL_OBJECT; // the flag stays: the next call posts again
    }
    bypassChanged = false;
    return AAX_SUCCESS;
}

AAX_Result AM_AAX_Parameters::ResetFieldData(AAX_CFieldIndex field, void* data, std::uint32_t size) {
    AM_printMessage("%s", "ResetFieldData");
    if (!mainThreadCall("ResetFieldData", field)) return AAX_ERROR_INVALID_FIELD_INDEX;
    if (!engine) {
        AM_printMessage("%s", "Failed acquiring AudioMan!");
        return AAX_ERROR_INVALID_FIELD_INDEX;
    }
    if (field != kEngineField) return AAX_ERROR_INVALID_FIELD_INDEX;
    AAX_IController* controller = Controller();
    if (controller == nullptr) {
        AM_printMessage("%s", "Failed acquiring AAX Controller!");
        return AAX_ERROR_INVALID_FIELD_INDEX;
    }
    AAX_CSampleRate rate = 0.0f;
    // A failed query becomes 0, which the check below handles like any other unusable rate.
    if (controller->GetSampleRate(&rate) != AAX_SUCCESS) rate = 0.0f;
    // A rate the engine cannot run (none, 0, 1 Hz) leaves the one it runs at, or the default one.
    if (!AM_PluginCommon::isSupportedSampleRate(rate)) {
        AM_printMessage("AAX ResetFieldData: sample rate %f refused", static_cast<double>(rate));
        const AM_CircuitContext* c = engine->getCircuitContext();
        rate = c != nullptr && AM_PluginCommon::isSupportedSampleRate(c->sampleRateDouble)
                   ? static_cast<AAX_CSampleRate>(c->sampleRateDouble)
                   : static_cast<AAX_CSampleRate>(AM_PluginCommon::kDefaultSampleRate);
    }
    // The rate is set before the reset, so the engine resets at the rate it will run at.
    AM_PluginCommon::setSampleRate(*engine, rate);
    engine->reset();
    // The field is treated as an array of pointers: 16 bytes hold two 8-byte pointers. A remainder
    // too small for one is left untouched.
    const std::uint32_t copies = size / sizeof(void*);
    AM_printMessage("AM_AAX_Parameters::ResetFieldData AudioMen: %d", static_cast<int>(copies));
    // Converted to the base type before its bytes are copied, so the reader must take it back as
    // AM_AudioMan*. The copies do not own the engine and hold only until Uninitialize releases it.
    AM_AudioMan* pointer = engine.get();
    for (std::uint32_t k = 0; data != nullptr && k < copies; ++k)
        std::memcpy(static_cast<char*>(data) + k * sizeof(void*), &pointer, sizeof pointer);
    return AAX_SUCCESS;
}
