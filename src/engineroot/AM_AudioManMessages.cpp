// The engine root's framework messages, its InterCom commands and its audio preferences.
#include "engineroot/AM_AudioMan.h"

#include "engine/AM_CircuitContext.h"
#include "engine/AM_InstanceRecs.h"
#include "foundation/AM_DataFolder.h"
#include "foundation/AM_DataFolderRelocation.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_PreferencesAudio.h"
#include "params/AM_ParaMan.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Both limits count characters without the terminator. Longer text is shortened rather than
// refused, so a cut name or value goes on to the lookup and has to match there in its shortened
// form.
constexpr std::size_t kPreferenceNameMax = 63;
constexpr std::size_t kPreferenceValueMax = 127;

} // namespace

// The meaning of data depends on kind. InterCom commands don't use it at all: their subject and
// body are read from the InterCom object. Kinds without a case are dropped here and not passed on
// to AM_Object.
void AM_AudioMan::receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) {
    switch (kind) {
    case kMsgHostGone:
    case kMsgReplyAsked:
        AM_Object::receiveMessage(sender, kind, index, data);
        return;
    case 1:
        // The engine's user value: none is kept, so the answer is 0.
        if (data) *static_cast<std::int32_t*>(data) = 0;
        return;
    case AM_ModuleMessage::kInterCom: {
        // Subject and body are the last ones the InterCom holds, so a message from another sender
        // would run an old command again.
        if (!interCom || sender != interCom) return;
        const char* subject = interCom->getLastSubject();
        const char* body = interCom->getLastBody();
        if (!subject) return;
        if (!body) body = "";
        if (std::strcmp(subject, "COM_SET_AUDIO_PREF") == 0) {
            // The first colon splits the body: "BaseLatencyBuffer16:YES" gives the name
            // BaseLatencyBuffer16 and the value YES. Further colons stay in the value.
            const char* colon = std::strchr(body, ':');
            if (!colon) {
                AM_printMessage("error: AM_PreferencesAudio::decodeIntercomMessage no delimiter ':' found");
                return;
            }
            // Longer names and values are cut to their fields.
            const std::string name(
                body, std::min<std::size_t>(static_cast<std::size_t>(colon - body), kPreferenceNameMax));
            const std::string value(colon + 1, strnlen(colon + 1, kPreferenceValueMax));
            setPreference(name.c_str(), value.c_str());
        } else if (std::strcmp(subject, "COM_REQUEST_AUDIO_PREF") == 0) {
            AM_PreferencesAudio* prefs = getSharedPreferences();
            if (!prefs) return;
            char text[128];
            if (prefs->getPreferenceText(body, text, sizeof text))
                messageToInterCom("ViewMan", "COM_AUDIO_PREF_STATE_REPORT", text);
            else
                AM_printMessage(
                    "AM_AudioMan received INTERCOM_MESSAGE_REQUEST_AUDIO_PREF but didn't find matching "
                    "preference for message: %s",
                    body);
        } else if (std::strcmp(subject, "PRESET_CHANGED_VIA_GUI") == 0) {
            sendToHost(AM_ModuleFlag::kAudioModule, 90, 0, nullptr);
        } else if (std::strcmp(subject, "SET_PLUGIN_INIT_STATE") == 0) {
            // body may be the empty literal set above, so writing through this pointer would be
            // undefined behaviour.
            sendToHost(AM_ModuleFlag::kAudioModule, 197, 0, const_cast<char*>(body));
        } else if (std::strcmp(subject, "COM_VIEW_INITIALIZED") == 0) {
            const auto& d = description;
            const auto dataFolder = SFindDirectory(0, 0, d.maker, d.component, d.product, kAM_CreateFolder);
            const auto supportFolder =
                SFindDirectory(8, 0, d.maker, d.component, d.product, kAM_CreateFolder);
            // Both lookups have run by now, so one missing folder or two lead to a single request.
            if (!dataFolder || !supportFolder) AM_askForDataFolder(description);
        }
        return;
    }
    case 25:
        ++moduleRowCount;
        return;
    case 82:
        // Without the trigger both swing values stay as they are. With it, the current song
        // position becomes the origin and the swing position restarts from zero.
        if (context && context->swingTrigger) {
            context->swingOrigin = context->songPosition;
            context->swingPosition = 0.0;
        }
        return;
    case 191:
        callHostCallback(8, 0);
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------- audio preferences

AM_PreferencesAudio* AM_AudioMan::getSharedPreferences() {
    AM_InstanceRec* rec = getInstanceRec();
    // Null stands for a missing record as well as for a record without preferences, so callers
    // need only one test.
    return rec ? rec->preferences : nullptr;
}

const AudioPrefEnum* AM_AudioMan::findAudioPreference(const char* name) {
    AM_PreferencesAudio* prefs = getSharedPreferences();
    return prefs ? prefs->findPreference(name) : nullptr;
}

// The value must be found under the named preference and accepted by the shared preferences before
// the engine value changes. A failure at any step logs both messages below and leaves the engine
// value alone. Without shared preferences this fails every time, which is why turnBaseLatencyOn
// checks the engine value afterwards.
void AM_AudioMan::setPreference(const char* name, const char* value) {
    if (!name) name = "";
    if (!value) value = "";
    AM_PreferencesAudio* prefs = getSharedPreferences();
    const AudioPrefEnum* item = prefs ? prefs->findPreference(name) : nullptr;
    const AudioPrefEnum* chosen = item ? dynamic_cast<const AudioPrefEnum*>(item->findValue(value)) : nullptr;
    // chosen can only be set when prefs exists, so prefs needs no test of its own.
    if (!chosen || !prefs->choose(chosen)) {
        AM_printMessage(
            "%s", (std::string(
                       "AM_AudioMan::setPreference called but didn't find matching preference value for \"") +
                   value + "\"")
                      .c_str());
        AM_printMessage(
            "%s",
            (std::string("AM_AudioMan setPreference called but didn't find matching preference for \"") +
             name + "\"")
                .c_str());
        return;
    }
    // A negative index means the choice has no engine value to update; it then lives in the shared
    // preferences only.
    if (chosen->getEngineIndex() >= 0) applyAudioPreference(chosen->getEngineIndex(), chosen->getValue());
}

void AM_AudioMan::applyAudioPreference(std::int32_t number, std::int32_t value) {
    if (number < 0 || number >= kAudioPreferences) return;
    switch (number) {
    case 1:
        // Stored ahead of the call because modulesLatency itself is unchanged: the new setting has
        // to be in place when setLatency runs, and the common store below the switch would come
        // too late.
        audioPreferences[1] = value;
        setLatency(modulesLatency); // the host sees the extra 16 frames come or go at once
        break;
    case 2:
        if (paraMan) {
            // The list is printed whatever the value is, 0 included.
            for (std::int32_t i = 0; i < paraMan->getPublishedCount(); ++i) {
                const ParameterInfo* info = getParameterInfo(i, true);
                if (!info) continue;
                // Position and record must agree in both directions: the record fetched for
                // published position i has to carry i itself.
                if (info->publishedIndex != i) std::printf("WRONG! %d != %d\n", info->publishedIndex, i);
                const AM_ModuleInfo* module = getModuleInfo(info->moduleIndex);
                AM_AudioObject* object = getModuleByIndex(info->moduleIndex);
                std::printf("%d: %s:%s:\"%s\"\t\t//%s->%s\n", i, module ? module->shortName : "",
                            info->shortName, info->longName, object ? object->getName() : "", info->longName);
            }
            std::fflush(stdout);
        }
        break;
    case 4:
        // Without a context only the stored number changes.
        if (context) context->smoothingMode = value;
        break;
    default:
        break;
    }
    audioPreferences[number] = value;
}

std::int32_t AM_AudioMan::getAudioPreference(std::int32_t number) const {
    // A number out of range reads as 0, the same as a preference that is stored as 0.
    return number >= 0 && number < kAudioPreferences ? audioPreferences[number] : 0;
}

bool AM_AudioMan::getPreferenceValue(const char* key, float& value) {
    // This reads the shared preferences, not audioPreferences, so the two can differ after a
    // direct applyAudioPreference. On false, value is left untouched.
    const AudioPrefEnum* item = findAudioPreference(key);
    if (!item) return false;
    value = static_cast<float>(item->getValue());
    return true;
}

void AM_AudioMan::messageToInterCom(const char* addressees, const char* subject, const char* body) {
    // Without an InterCom the message is logged and lost; nothing is kept for sending later.
    if (!interCom) {
        AM_printMessage("AM_AudioMan::messageToInterCom can't send InterCom is NULL");
        return;
    }
    interCom->send(addressees, subject, body);
}
