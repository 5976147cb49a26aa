// The VST2 state chunks (the preset text; a bank chunk leads with "#pgm=" and the program name),
// the pins and the speaker arrangements.
#include "engineroot/Korvane_AudioMan.h"
#include "foundation/AM_Log.h"
#include "plugin/vst2/AM_VST_base.h"
#include "presetfile/AM_HostStateCheck.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <strings.h>

namespace {

// A steady clock does not jump when the system time is changed. Its values mean something only as
// differences, so creationTimeMs has to come from the same clock.
std::int64_t steadyMillisecondsNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Up to 8 channels the count is the index into the table, so 6 gives 5.1. From 9 to 11 the answer
// is 8.1, from 12 to 18 it is 10.2, and larger counts are user defined.
VstInt32 arrangementTypeForChannels(VstInt32 channels) {
    static const VstInt32 kTypes[] = {kSpeakerArrUserDefined, kSpeakerArrMono,    kSpeakerArrStereo,
                                      kSpeakerArr30Music,     kSpeakerArr40Music, kSpeakerArr50,
                                      kSpeakerArr51,          kSpeakerArr70Music, kSpeakerArr71Music};
    if (channels >= 0 && channels <= 8) return kTypes[channels];
    if (channels <= 11) return kSpeakerArr81Music;
    if (channels <= 18) return kSpeakerArr102;
    return kSpeakerArrUserDefined;
}

} // namespace

// Returns the byte count, or 0 with *data null when there is nothing to give. A bank request
// (isPreset false) adds the program name as a header line for setChunk to read back.
VstInt32 AM_VST_base::getChunk(void** data, bool isPreset) {
    *data = nullptr;
    if (!engine) return 0;
    // Exceptions end here as a result of 0, since they must not travel into the host that made the
    // call.
    try {
        std::int32_t size = 0;
        const char* text = nullptr;
        if (!isPreset) {
            // The whole stored name: a shortened one would rename the program when the bank returns.
            const std::string header = std::string("#pgm=") + programName;
            text = engine->getHostStateInfo(&size, 1, header.c_str());
        } else {
            text = engine->getHostStateInfo(&size, 0, nullptr);
        }
        if (text == nullptr || size <= 0) return 0;
        *data = const_cast<char*>(text); // the engine keeps it until the next call
        return size;
    } catch (const std::exception& error) {
        AM_printMessage("AM_VST_base::getChunk failed: %s", error.what());
        return 0;
    }
}

// Checks the chunk first, then decides whether this is a session recall, takes over the program
// name, and hands the state to the engine. The bank or preset flag is ignored: the "#pgm=" prefix
// alone tells whether a name is present.
VstInt32 AM_VST_base::setChunk(void* data, VstInt32 byteSize, bool) {
    if (!engine) return 0;
    // 0 tells the host the chunk was not taken; the sound and the program name stay.
    if (data == nullptr || byteSize < 9) {
        AM_printMessage("AM_VST_base::setChunk refused %d bytes: too short", byteSize);
        return 0;
    }
    if (byteSize > kMaxChunkBytes) {
        badCall("effSetChunk", byteSize);
        return 0;
    }
    const char* text = static_cast<const char*>(data);
    std::string why;
    // Runs before anything is changed, so a chunk refused here leaves both name and sound as they
    // were.
    if (!AM_HostStateCheck::isOwnState(std::string_view(text, static_cast<std::size_t>(byteSize)),
                                       engine->getProductName(), &why)) {
        AM_printMessage("AM_VST_base::setChunk refused %d bytes: %s", byteSize, why);
        return 0;
    }
    // Whole seconds, rounded down: 1999 ms counts as 1 and can still be a recall, 2000 ms counts
    // as 2 and cannot.
    std::int64_t seconds = (steadyMillisecondsNow() - creationTimeMs) / 1000;
    // For this host the age is ignored, and the block count alone decides.
    if (strcasecmp(engine->getHostName(), "Cakewalk") == 0) seconds = 0;
    // A recall is a chunk that arrives within two seconds of creation and before a second block
    // has been counted.
    const bool recall = seconds < 2 && blockCounter.load(std::memory_order_relaxed) <= 1;
    bool named = false;
    char name[256] = {};
    if (std::memcmp(text, "#pgm=", 5) == 0) {
        named = true;
        // The size check above guarantees at least 9 bytes, so the subtraction cannot wrap. The
        // cap of 255 leaves the last byte of the zeroed name as its terminator.
        const std::size_t room = std::min<std::size_t>(static_cast<std::size_t>(byteSize) - 5, 255);
        const char* end = static_cast<const char*>(std::memchr(text + 5, '\n', room));
        // The name runs to the line feed, or fills the room if there is none. For "#pgm=Bass\r\n"
        // n is 5, and the next step cuts the carriage return to leave "Bass".
        const std::size_t n = end != nullptr ? static_cast<std::size_t>(end - (text + 5)) : room;
        std::memcpy(name, text + 5, n);
        if (n > 0 && name[n - 1] == '\r') name[n - 1] = 0;
        setProgramName(name);
        // setProgramName returns early when the name is unchanged, so the host's display is
        // refreshed here in any case.
        updateDisplay();
    }
    try {
        // The engine gets the whole chunk, with the "#pgm=" line still in front.
        if (!engine->setStateInfo(text, byteSize, recall ? 1 : 0)) {
            AM_printMessage("%s", "AM_VST_base::setChunk: the state was not applied");
            return 0;
        }
    } catch (const std::exception& error) {
        AM_printMessage("AM_VST_base::setChunk failed: %s", error.what());
        return 0;
    }
    if (named && std::strcmp(name, "...") == 0) AM_printMessage("%s", "Program Name is ...");
    onProgramLoaded();
    return 1;
}

// ---------------------------------------------------------------- pins

bool AM_VST_base::getInputProperties(VstInt32 index, VstPinProperties* properties) {
    if (!engine) return true;
    const ProcessDescription& info = engine->getPluginInfo();
    // The pin count is input busses times channels per bus: 2 busses of 2 channels accept the
    // indices 0 to 3.
    if (index < 0 || index >= info.inputCount * info.outputCount) return false;
    const char* effect = info.product.c_str();
    // With stereo busses, index 2 is the first pin of the second bus, which is why it carries the
    // side-chain label.
    if (index == 2 && info.inputCount == 2 && info.channelRenderMode == 1)
        std::snprintf(properties->label, sizeof properties->label, "%s External Sidechain", effect);
    else
        std::snprintf(properties->label, sizeof properties->label, "%s-In%d", effect, index);
    // Six characters, one digit and the zero fill the 8-byte short label; index 13 shows as 3.
    std::snprintf(properties->shortLabel, sizeof properties->shortLabel, "%.6s%c", effect,
                  static_cast<char>('0' + index % 10));
    properties->flags = kVstPinIsActive | (info.outputCount != 1 ? kVstPinIsStereo : 0);
    return true;
}

bool AM_VST_base::getOutputProperties(VstInt32 index, VstPinProperties* properties) {
    if (!engine) return true;
    const ProcessDescription& info = engine->getPluginInfo();
    if (index < 0 || index >= info.outputCount * info.channelRenderMode) return false;
    const char* effect = info.product.c_str();
    // Output labels count from 1, so index 0 reads "-Out1", while input labels count from 0.
    std::snprintf(properties->label, sizeof properties->label, "%s-Out%d", effect, index + 1);
    std::snprintf(properties->shortLabel, sizeof properties->shortLabel, "%.6s%c", effect,
                  static_cast<char>('1' + index % 10));
    properties->flags = kVstPinIsActive | (info.outputCount != 1 ? kVstPinIsStereo : 0);
    return true;
}

void AM_VST_base::inputConnected(VstInt32 index, bool state) {
    AM_printMessage("inputConnected %d %d", index, state ? 1 : 0);
    // The index comes from the host; one outside 1 to 15 is logged but not stored.
    if (index >= 1 && index <= 15) inputPins[static_cast<std::size_t>(index)] = state ? 1 : 0;
}

void AM_VST_base::outputConnected(VstInt32 index, bool state) {
    if (index >= 1 && index <= 15) outputPins[static_cast<std::size_t>(index)] = state ? 1 : 0;
}

// ---------------------------------------------------------------- speaker arrangements

bool AM_VST_base::setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) {
    // Fits the host's wish to what the plug-in can do. Input and output are both settled even if
    // the first does not fit, and false tells the host that the stored arrangements differ from
    // its request.
    if (!engine) return true;
    if (input == nullptr || output == nullptr) return false;
    if (input->numChannels < 0 || output->numChannels < 0) {
        badCall("effSetSpeakerArrangement", std::min(input->numChannels, output->numChannels));
        return false;
    }
    // renderFloat reads both arrangements during a block, and the calls below receive the
    // addresses of those pointers and may replace them, so a change is refused while blocks can
    // run.
    if (isResumed()) {
        badCall("effSetSpeakerArrangement while resumed", input->numChannels);
        return false;
    }
    // From here on renderFloat wires the channels by the arrangements instead of the fixed stereo
    // layout.
    surroundAware.store(true);
    const ProcessDescription& info = engine->getPluginInfo();
    const VstInt32 cpb = info.outputCount;
    AM_printMessage("AM_VST_base::setSpeakerArrangement, pluginInput->numChannels = %d, "
                    "ProcessDescription->channelsPerBus * ProcessDescription->inputBusses = %d",
                    input->numChannels, cpb * info.inputCount);
    bool accepted = true;
    // Too many channels fall back to a single bus, not to the maximum: with 2 channels per bus and
    // 2 busses the limit is 4, and a request for 6 ends as stereo.
    if (input->numChannels > cpb * info.inputCount) {
        if (allocateArrangement(&inputArrangement, cpb))
            inputArrangement->type = arrangementTypeForChannels(cpb);
        accepted = false;
    } else if (!matchArrangement(&inputArrangement, input)) {
        accepted = false;
    }
    // The output has one bus, so its limit is the channels per bus alone.
    if (output->numChannels > cpb) {
        if (allocateArrangement(&outputArrangement, cpb))
            outputArrangement->type = arrangementTypeForChannels(cpb);
        accepted = false;
    } else if (!matchArrangement(&outputArrangement, output)) {
        accepted = false;
    }
    AM_printMessage("resulting in SpeakerArrangement plugInput->numChannels %d - plugOutput->numChannels %d",
                    inputArrangement != nullptr ? inputArrangement->numChannels : 0,
                    outputArrangement != nullptr ? outputArrangement->numChannels : 0);
    return accepted;
}

// Hands out the stored arrangements themselves, not copies; they stay the plug-in's, and a later
// setSpeakerArrangement may change them.
bool AM_VST_base::getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output) {
    *input = inputArrangement;
    *output = outputArrangement;
    // Asking is enough to switch renderFloat to the arrangement-based layout.
    surroundAware.store(true);
    return true;
}
