// The VST2 object's construction, life cycle, host texts and the engine's notifications.
#include "plugin/vst2/AM_VST_base.h"

#include "engine/AM_PluginDefinition.h"
#include "engineroot/Korvane_AudioMan.h"
#include "engineroot/Korvane_ProductModules.h"
#include "foundation/AM_Log.h"
#include "params/ParameterInfo.h"
#include "plugin/AM_PluginCommon.h"
#include "sdk/win32/ModulePath.h"
#include "sdk/win32/Timers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Builds the VST2 object around one engine root, forwards the host's life cycle calls to that
// engine and carries the engine's notifications back to the host. The constructor finds the
// library's path, creates and engages the engine, declares channels from the engine's description
// and installs audioManHostCallback only near its end. From then on calls arrive from two sides:
// the host through dispatcher, which also runs the engine's timers, and the engine through the
// callback. The destructor undoes this in reverse, cutting the callback before the engine goes.
constexpr const char* kNoFolderText =
    "Error! could not get location of .so. This might cause problems when trying to load the GUI!";

// Taken from the steady clock, so a change of the system's time cannot shift it; only the
// difference between two readings means anything.
std::int64_t vst2SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Cuts to size - 1 characters and always writes the final zero. The text goes through "%s", so a
// percent sign in a name stays a plain character. A null text is not allowed.
void copyVst2Text(char* out, std::size_t size, const char* text) {
    std::snprintf(out, size, "%s", text);
}

} // namespace

// The base starts with one program and no parameters; step 9 replaces both counts once the engine
// can be asked. timerThread is copied from creatorThread, which works because the class declares
// creatorThread first. The numbered steps depend on each other: the file name decides forceStereo
// before setupChannels reads it, and the host's name must be known before its special cases are
// tested.
AM_VST_base::AM_VST_base(audioMasterCallback audioMaster_)
    : AudioEffectX(audioMaster_, 1, 0), creatorThread(std::this_thread::get_id()),
      timerThread(creatorThread) {
    // 1. The library's folder (with its final "/") and, after its zero, the file name.
    getDllFolder(dllPath);
    AM_printMessage("%s", dllPath);
    AM_printMessage("%s", getDllFolderTail());
    // 2. A file name with "_2io" forces the stereo layout.
    if (std::strstr(getDllFolderTail(), "_2io") != nullptr) {
        AM_printMessage("%s", "Force Stereo");
        forceStereo = true;
    }
    // 3.-4.
    copyVst2Text(programName, sizeof programName, "initialize");
    AM_printMessage("preset=%s", programName);
    AM_printMessage("Setting plugin's unique ID to %d", Korvane_AudioMan::kPluginId);
    setUniqueID(Korvane_AudioMan::kPluginId);
    // 5.-6.
    engine.reset(new Korvane_AudioMan(Korvane_AudioMan::kPluginId, &Korvane_productModules()));
    // The host is asked for its process level only if there is one. Without a host, or at a level
    // below 1, the engine is told -1, otherwise 0.
    if (!hasHost() || getCurrentProcessLevel() < 1) {
        AM_printMessage("%s", "AM_VST_base getCurrentProcessLevel() < 1");
        engine->renderModeChanged(-1);
    } else {
        engine->renderModeChanged(0);
    }
    // 7. The host's name: its product string, else the executable's file name.
    char product[256] = {};
    if (hasHost() && getHostProductString(product) && product[0] != 0) {
        engine->setHostName(product);
    } else {
        std::string name = AM_PluginCommon::hostExecutableName();
        // The last ".exe" and whatever follows it are dropped: "Studio.exe" becomes "Studio",
        // while a name without it stays whole.
        const std::size_t dotExe = name.rfind(".exe");
        if (dotExe != std::string::npos) name.resize(dotExe);
        if (name.size() > 255) name.resize(255);
        engine->setHostName(name.c_str());
    }
    if (std::strcmp(engine->getHostName(), "tavrStandAlone") == 0) engine->setStandAloneHost(nullptr);
    engine->setPluginApi("VST2");
    engine->engage();
    AM_PluginCommon::nameInitialPreset(*engine);
    // A reference into the engine, not a copy: the inputCount cleared below is what setupChannels
    // reads later.
    ProcessDescription& info = engine->getPluginInfo();
    // 8.
    if (synth && std::strcmp(engine->getHostName(), "Digital Performer") == 0) {
        AM_printMessage("%s", "fix for Digital Performer VST2 (no inputs)");
        info.inputCount = 0;
    }
    // 9. The programs the host lists: the current bank's, or the one current sound.
    setNumParams(std::max(engine->getNumParameters(true), 0));
    // The count never drops below one, so an engine without a bank still gives the host a program
    // to select.
    setNumPrograms(std::max(engine->getMidiProgramCount(), 1));
    // 10.
    if (hasHost()) setupChannels();
    // 11. The inline suspend.
    AM_printMessage("%s", "AM_VST_base::suspend ()");
    AM_printMessage("%s", "done AM_VST_base::suspend ()");
    renderModeCheck.store(true);
    setVersion(info.version);
    allocateScratch(blockSize);
    // 12.-13.
    creationTimeMs = vst2SteadyMilliseconds();
    // Sized by the internal parameter count (false), because the callback marks internal indexes.
    // It must happen before the callback is installed on the next line.
    changedForEditor.resize(engine->getNumParameters(false));
    engine->setHostCallback(&AM_VST_base::audioManHostCallback, this);
    keyStateParameter = engine->getParameter("VCC", "KeyP");
    // An index of 0 counts as not found here, just like a negative one, and leads to the second
    // lookup.
    if (keyStateParameter <= 0) keyStateParameter = engine->getParameter("MIDI", "KeyP");
}

void AM_VST_base::setupChannels() {
    ProcessDescription& info = engine->getPluginInfo();
    AM_printMessage("ProcessDescription->inputBusses = %d", info.inputCount);
    // inB and outB count busses, cpb the channels of each bus. With inB 1, outB 4 and cpb 2 the
    // host sees 2 inputs and 8 outputs, while the output arrangement describes a single stereo
    // bus.
    const VstInt32 inB = info.inputCount, outB = info.channelRenderMode, cpb = info.outputCount;
    if (cpb == 2 || forceStereo) {
        setNumInputs(inB > 0 ? inB * 2 : 0);
        if (inB > 0 && allocateArrangement(&inputArrangement, inB * 2))
            inputArrangement->type = kSpeakerArrStereo;
        setNumOutputs(outB * 2);
        if (allocateArrangement(&outputArrangement, 2)) outputArrangement->type = kSpeakerArrStereo;
    } else {
        // Here the pins follow the engine's own bus width: cpb 6 with inB 1 and outB 2 gives 6
        // inputs and 12 outputs.
        setNumInputs(cpb * inB);
        setNumOutputs(outB * cpb);
        const bool in = inB > 0;
        if (cpb == 0 || cpb == 1) {
            if (in && allocateArrangement(&inputArrangement, inB * 2))
                inputArrangement->type = kSpeakerArrStereo;
            if (allocateArrangement(&outputArrangement, 2)) outputArrangement->type = kSpeakerArrStereo;
        } else if (cpb == 6 || cpb == 8) {
            if (in && allocateArrangement(&inputArrangement, cpb * inB))
                inputArrangement->type = kSpeakerArr51;
            if (allocateArrangement(&outputArrangement, cpb)) outputArrangement->type = kSpeakerArr51;
        } else {
            AM_printMessage("%s", "WRONG NUMBER OF CHANNELS - FLEASE PIX!");
            if (in) allocateArrangement(&inputArrangement, cpb * inB);
            allocateArrangement(&outputArrangement, cpb);
        }
    }
    surroundAware.store(false);
    canProcessReplacing(true);
    canDoubleReplacing(true);
    AM_printMessage("LATENCY %s:%d", info.pluginName, info.latency);
    setInitialDelay(info.latency);
    isSynth(synth);
    noTail(false);
    // Makes the host save and restore through getChunk and setChunk instead of storing separate
    // parameter values.
    programsAreChunks(true);
}

AM_VST_base::~AM_VST_base() {
    AM_printMessage("%s", "AM_VST_base::~AM_VST_base ()");
    if (engine) {
        // The callback goes first, so nothing the engine reports during beforeDelete or its own
        // destruction reaches this half-destroyed object.
        engine->setHostCallback(nullptr, nullptr);
        engine->beforeDelete();
        engine.reset();
    }
    deallocateArrangement(&inputArrangement);
    deallocateArrangement(&outputArrangement);
    AM_printMessage("done AM_VST_base::~AM_VST_base () %s", "Korvane");
}

// The value is clamped because the log takes an int: 5000000000 is printed as 2147483647.
void AM_VST_base::reportBadCall(const char* call, long long value) {
    AM_printMessage("VST2 refused %s (%d)", call,
                    static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX)));
}

// An effEditIdle makes its calling thread the timer thread before the check, so that same call
// already pumps. Timers run before the opcode is handled, and effProcessEvents is left out even
// when it arrives on the timer thread. pumpTimers gets creatorThread because the timers belong to
// that thread, whichever one runs them.
VstIntPtr AM_VST_base::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    // No message loop drives the engine's timers: the host's calls on the timer thread do. The
    // audio entries and other threads never do.
    if (opcode == effEditIdle) timerThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    // The engine's timers were set on the creating thread: the timer thread runs them too.
    if (engine && opcode != effProcessEvents && onTimerThread()) win32::pumpTimers(creatorThread);
    return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
}

// ---------------------------------------------------------------- the library's folder

void AM_VST_base::getDllFolder(char* buffer) {
    // The zeros matter beyond the early return, where they leave folder and file name empty: they
    // also end the file name after it is moved up by one below.
    std::memset(buffer, 0, 512);
    const auto path = win32::modulePath();
    if (!path) {
        AM_printMessage("%s", "alternative Method failed!");
        AM_printMessage("%s", kNoFolderText);
        return;
    }
    const std::string text = path->string();
    const std::size_t length = std::min<std::size_t>(text.size(), 511);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = 0;
    // The last ".so" within the first 256 bytes ends the name (folders such as ".sounds" come before it).
    const char* found = nullptr;
    // The loop does not stop at the first match, so the last one wins: in "/a.so/b.so" it is the
    // one at 7, and the folder becomes "/a.so/".
    for (std::size_t i = 0; i + 3 <= std::min<std::size_t>(length, 256); ++i)
        if (std::memcmp(buffer + i, ".so", 3) == 0) found = buffer + i;
    std::ptrdiff_t p = 4;
    if (found == nullptr) {
        AM_printMessage("%s", "scanning path for .so did not succeed!");
        AM_printMessage("%s", buffer);
        AM_printMessage("%s", kNoFolderText);
        // Without a match the backward search starts at the last character within the limit. An
        // empty path gives -1, and the loop below does not run.
        p = static_cast<std::ptrdiff_t>(std::min<std::size_t>(length, 256)) - 1;
    } else {
        p = found - buffer - 1;
        if (p < 3) {
            AM_printMessage("%s", "scanning path for .so countloc <3..!");
            AM_printMessage("%s", kNoFolderText);
            p = 4;
        }
    }
    // Walks back to the nearest "/" and opens a one-byte gap behind it. For "/opt/x/Inst.so" p is
    // 10 and the "/" is found at 6; the 7 characters of "Inst.so" move from 7 to 8 and a zero goes
    // to 7. The ranges overlap, hence memmove, and the limit 510 - i ends the copy exactly at the
    // buffer's 512th byte.
    for (std::ptrdiff_t i = std::min<std::ptrdiff_t>(p, 510); i >= 1; --i)
        if (buffer[i] == '/') {
            // The folder keeps its final "/"; the file name follows after the zero.
            std::memmove(buffer + i + 2, buffer + i + 1,
                         std::min<std::size_t>(length - static_cast<std::size_t>(i) - 1,
                                               510 - static_cast<std::size_t>(i)));
            buffer[i + 1] = 0;
            buffer[511] = 0;
            return;
        }
}

// Copies the folder alone. The returned position lies behind the zero, so a caller that wants to
// append a file name there must write over that zero at the position before it.
char* AM_VST_base::copyDllFolder(char* buffer) {
    const std::size_t n = strnlen(dllPath, 511);
    std::memcpy(buffer, dllPath, n);
    buffer[n] = 0;
    return buffer + n + 1;
}

const char* AM_VST_base::getDllFolderTail() {
    const std::size_t n = strnlen(dllPath, 511);
    // A folder text that fills all 511 characters leaves no room for a file name, and the answer
    // is then an empty text.
    return n + 1 < sizeof dllPath ? dllPath + n + 1 : "";
}

// ---------------------------------------------------------------- life cycle

void AM_VST_base::suspend() {
    AM_printMessage("%s", "AM_VST_base::suspend ()");
    if (engine) engine->setProcessingActive(false);
    renderModeCheck.store(true);
    AM_printMessage("%s", "done AM_VST_base::suspend ()");
}

void AM_VST_base::resume() {
    // canDo only compares the text, so casting away const is harmless. Its list contains this
    // entry, so events are requested even when synth is false.
    if (synth || canDo(const_cast<char*>("receiveVstMidiEvent")) == 1) wantEvents(1);
    AM_printMessage("%s", "AM_VST_base::resume ()");
    // The reset comes before processing is switched on, so the engine is not marked active until
    // it has finished.
    if (engine) engine->reset();
    if (engine) engine->setProcessingActive(true);
    renderModeCheck.store(true);
    AM_printMessage("%s", "done AM_VST_base::resume ()");
}

VstInt32 AM_VST_base::startProcess() {
    renderModeCheck.store(true);
    return 1;
}

VstInt32 AM_VST_base::stopProcess() {
    renderModeCheck.store(true);
    return 1;
}

void AM_VST_base::setSampleRate(float rate) {
    // The check precedes the base call, so a refused rate changes neither the base nor the engine
    // and the two stay in agreement.
    if (!AM_PluginCommon::isSupportedSampleRate(rate)) {
        // The engine keeps the rate it runs at.
        AM_printMessage("AM_VST_base::setSampleRate refused rate %f", static_cast<double>(rate));
        // Converting an infinite, NaN or huge float to an integer is undefined, so non-finite
        // rates are reported as -1 and the others are held within a billion either way.
        badCall("effSetSampleRate",
                std::isfinite(rate) ? static_cast<long long>(std::clamp(rate, -1e9f, 1e9f)) : -1);
        return;
    }
    AudioEffectX::setSampleRate(rate);
    if (!engine) return;
    AM_PluginCommon::setSampleRate(*engine, rate);
    engine->reset();
}

void AM_VST_base::setBlockSize(VstInt32 size) {
    AudioEffectX::setBlockSize(size);
    // Resizing scratch can move its memory while the audio thread is using it, so a resumed
    // plug-in only reports the call and keeps its buffers.
    if (isResumed()) {
        badCall("effSetBlockSize while resumed", size);
        return;
    }
    allocateScratch(size);
}

void AM_VST_base::allocateScratch(VstInt32 frames) {
    // The frame count may differ from the host's block size: 16 becomes 64 and 20000 becomes 8192.
    // At 512 frames the four channels take 2048 floats, all set to zero.
    scratchFrames = std::clamp<VstInt32>(frames, 64, 8192);
    scratch.assign(static_cast<std::size_t>(scratchFrames) * 4, 0.0f);
}

// ---------------------------------------------------------------- host texts

bool AM_VST_base::getEffectName(char* name) {
    copyVst2Text(name, kVstMaxEffectNameLen, engine ? engine->getPluginInfo().product.c_str() : "empty fx");
    return true;
}

bool AM_VST_base::getProductString(char* text) {
    copyVst2Text(text, kVstMaxProductStrLen, engine ? engine->getPluginInfo().pluginName : "empty fx");
    return true;
}

bool AM_VST_base::getVendorString(char* text) {
    if (!engine) {
        copyVst2Text(text, kVstMaxVendorStrLen, "tavr fx");
        return true;
    }
    AM_printMessage("%s", "AM_VST_base::getVendorString (char* text)");
    copyVst2Text(text, kVstMaxVendorStrLen, engine->getPluginInfo().maker.c_str());
    AM_printMessage("%s", "/ AM_VST_base::getVendorString (char* text)");
    return true;
}

VstInt32 AM_VST_base::getVendorVersion() {
    return engine ? engine->getPluginInfo().version : 0;
}

VstInt32 AM_VST_base::canDo(char* text) {
    static const char* const kCan[] = {"receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo",
                                       "2in2out",          "plugAsChannelInsert", "plugAsSend"};
    // The comparison includes the final zero, so only whole names match: "plugAsSend" gives 1,
    // "plugAsSends" gives 0. In VST2 an answer of 0 means "don't know" rather than a firm no.
    for (const char* can : kCan)
        if (std::strncmp(text, can, 64) == 0) return 1;
    return 0;
}

VstInt32 AM_VST_base::getPlugCategory() {
    return synth ? kPlugCategSynth : kPlugCategEffect;
}

// ---------------------------------------------------------------- engine notifications

void AM_VST_base::audioManHostCallback(std::int32_t kind, std::int32_t index, void* user, std::int32_t) {
    auto* self = static_cast<AM_VST_base*>(user);
    if (self == nullptr || !self->engine) return;
    switch (kind) {
    case 1: {
        // The editor shows it on its own thread, at its next tick.
        self->changedForEditor.mark(index);
        const ParameterInfo* info = self->engine->getParameterInfo(index, false);
        // Returns from the whole function, so onEngineNotification is not called for these. The
        // change was marked beforehand, and the depth counter has not been raised yet, so it stays
        // balanced.
        if (info == nullptr || info->kind() == AM_ParamKind::kComplex) return; // the editor's alone
        // Setting the value back may notify again: one level is enough.
        if (self->notifyDepth.fetch_add(1) == 0) {
            // Automatable parameters use their published number; others are shifted past it, so
            // internal index 37 becomes 10037.
            const VstInt32 hostIndex = (info->flags & AM_ParamFlag::kAutomatable)
                                           ? static_cast<VstInt32>(info->publishedIndex)
                                           : index + kInternalBase;
            const double value = self->engine->getParameterValue(index, false);
            double normalized = 0.0;
            // Maps the value into 0 to 1: 6 in a range from -12 to 12 gives 18 / 24 = 0.75. Equal
            // limits would divide by zero, so the result stays 0.
            if (info->maxValue != info->minValue)
                normalized = std::clamp((value - info->minValue) /
                                            (static_cast<double>(info->maxValue) - info->minValue),
                                        0.0, 1.0);
            // std::clamp lets a NaN through, so it is caught here before it reaches the engine or
            // the host.
            if (!std::isfinite(normalized)) normalized = 0.0;
            self->setParameter(hostIndex, static_cast<float>(normalized));
            // A value the engine set on its own (a learned controller): the host's view follows.
            if (info->flags & AM_ParamFlag::kAutomatable)
                self->setParameterAutomated(hostIndex, static_cast<float>(normalized));
        }
        // Runs for nested notifications too, since they also raised the counter before being
        // skipped.
        self->notifyDepth.fetch_sub(1);
        break;
    }
    case 2: {
        char name[64] = {};
        self->engine->getPresetName(name, sizeof name);
        self->setProgramName(name);
        break;
    }
    case 3: {
        const ProcessDescription& info = self->engine->getPluginInfo();
        AM_printMessage("%s VST telling %s about %d samples latency", info.pluginName,
                        self->engine->getHostName(), info.latency);
        // The new delay is stored before ioChanged, so a host that reads it in response finds the
        // current value.
        self->setInitialDelay(info.latency);
        self->ioChanged();
        break;
    }
    default:
        break;
    }
    // Kinds without a case above arrive here as well, which is how a subclass receives kinds of
    // its own.
    self->onEngineNotification(kind, index);
}
