// The MTS-ESP client stand-in: finding, loading and querying a master library.
#include "sdk/mts/MTS_Client.h"

#include "sdk/win32/SettingsStore.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using HasMasterFn = bool (*)();
using GetTuningFn = const double* (*)();
using GetChannelTuningFn = const double* (*)(char);
using NotifyFn = void (*)();

constexpr const char* kMtsSettingsKey = "Software\\MTS-ESP";
constexpr const char* kMtsSettingsValue = "LibraryPath";
constexpr const char* kMtsEnvironment = "MTS_ESP_LIBRARY";
constexpr const char* kMtsSystemLibraries[] = {"/usr/local/lib/libMTS.so", "/usr/lib/libMTS.so", "libMTS.so"};

// Returns up to six paths in order of preference: two settings, one variable and three fixed
// names. Unset or empty entries are left out, and nothing is tested for existence here, because
// MTS_RegisterClient simply tries to load them in turn.
std::vector<std::string> mtsCandidates() {
    std::vector<std::string> out;
    win32::SettingsStore& store = win32::settingsStore();
    for (win32::SettingsRoot root : {win32::SettingsRoot::CurrentUser, win32::SettingsRoot::LocalMachine})
        if (auto path = store.readString(root, kMtsSettingsKey, kMtsSettingsValue); path && !path->empty())
            out.push_back(*path);
    if (const char* env = std::getenv(kMtsEnvironment); env != nullptr && *env != '\0') out.emplace_back(env);
    for (const char* path : kMtsSystemLibraries)
        out.emplace_back(path);
    return out;
}

} // namespace

// Without a library the function pointers are null. With one, hasMaster and tuning are set, while
// channelTuning and deregister may still be null and need a check before use.
struct MTSClient {
    void* library = nullptr;
    std::string path;
    HasMasterFn hasMaster = nullptr;
    GetTuningFn tuning = nullptr;
    GetChannelTuningFn channelTuning = nullptr;
    NotifyFn deregister = nullptr;
};

MTSClient* MTS_RegisterClient() {
    auto* client = new MTSClient();
    for (const std::string& candidate : mtsCandidates()) {
        // RTLD_NOW resolves the library's symbols here, so a missing one makes the load fail now
        // and not during a later call on the audio thread. RTLD_LOCAL keeps its symbols from
        // serving other libraries.
        void* library = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) continue;
        auto hasMaster = reinterpret_cast<HasMasterFn>(dlsym(library, "MTSLib_HasMaster"));
        auto tuning = reinterpret_cast<GetTuningFn>(dlsym(library, "MTSLib_GetTuning"));
        if (hasMaster == nullptr || tuning == nullptr) {
            // Not a master library: keep looking.
            dlclose(library);
            continue;
        }
        client->library = library;
        client->path = candidate;
        client->hasMaster = hasMaster;
        client->tuning = tuning;
        client->channelTuning =
            reinterpret_cast<GetChannelTuningFn>(dlsym(library, "MTSLib_GetMultiChannelTuning"));
        client->deregister = reinterpret_cast<NotifyFn>(dlsym(library, "MTSLib_DeregisterClient"));
        if (auto notify = reinterpret_cast<NotifyFn>(dlsym(library, "MTSLib_RegisterClient"))) notify();
        break;
    }
    return client;
}

void MTS_DeregisterClient(MTSClient* client) {
    if (client == nullptr) return;
    if (client->library != nullptr) {
        // The function lives in the library, so it has to run before dlclose unmaps the code.
        if (client->deregister != nullptr) client->deregister();
        dlclose(client->library);
    }
    delete client;
}

bool MTS_HasMaster(const MTSClient* client) {
    // The library is asked again on each call, so a master may connect or leave while the client
    // exists.
    return client != nullptr && client->hasMaster != nullptr && client->hasMaster();
}

double MTS_RetuningInSemitones(const MTSClient* client, char midiNote, char midiChannel) {
    if (!MTS_HasMaster(client)) return 0.0;
    // char may be signed, so the cast comes before the mask to keep the index within the 128
    // entries: 60 stays 60, and 200 becomes 72.
    const int note = static_cast<unsigned char>(midiNote) & 127;
    const double* table = nullptr;
    // The value -1 fails this test whether char is signed or not, since it would read as 255 where
    // it is unsigned.
    if (client->channelTuning != nullptr && midiChannel >= 0 && midiChannel < 16)
        table = client->channelTuning(midiChannel);
    if (table == nullptr) table = client->tuning();
    if (table == nullptr) return 0.0;
    const double frequency = table[note];
    // The negated comparison also rejects NaN, which would pass a plain <= 0 test.
    if (!(frequency > 0.0) || !std::isfinite(frequency)) return 0.0;
    // Key 69 has 440 Hz and 12 keys make an octave. If the table holds 432 Hz for key 69, the
    // result is 12 * log2(432 / 440), about -0.318 semitones.
    const double equal = 440.0 * std::exp2((note - 69) / 12.0);
    return 12.0 * std::log2(frequency / equal);
}

const char* MTS_LibraryPath(const MTSClient* client) {
    return client != nullptr ? client->path.c_str() : "";
}
