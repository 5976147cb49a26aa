// The editor's commands to the audio preferences: the three MIDI-assignment commands with any
// body, and preference values as the preference file or COM_SET_AUDIO_PREF deliver them.
// Input: command selector byte, then "body". Afterwards the map stays within its limits and
// every stored preference reads back as one of its own value texts.
#include "FuzzFiles.h"
#include "foundation/AM_PreferencesAudio.h"
#include "support/FakeInterCom.h"
#include "support/MidiAssignFixture.h"
#include "voices/AM_MidiAssignMap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Rig {
    Rig() : prefs(product()) {
        ktest::addFixtureInstrument(provider);
        prefs.setSupportFolder(kfuzz::ScratchFolder::get().path());
        MidiAssignMap::obtain(prefs);
    }
    static AM_ProductRecord product() {
        AM_ProductRecord p;
        p.maker = "tavr";
        p.component = "Korvane";
        p.product = "Korvane";
        p.firstDefinitionFlag = true;
        p.hasModSources = true;
        return p;
    }
    AM_PreferencesAudio prefs;
    ktest::FakeParameterProvider provider;
    ktest::FakeInterCom intercom;
};

const char* const kCommands[] = {"ADD_MIDI_ASSIGN", "SINGLE_MIDI_ASSIGN_CHANGED",
                                 "SINGLE_MIDI_ASSIGN_DELETED", "MIDI_ASSIGN_MAP_CHANGED"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Rig rig;
    if (size == 0) return 0;
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    const unsigned selector = data[0];
    if (selector < 0xC0) {
        rig.prefs.receiveCom(kCommands[selector % 4], body.c_str(), &rig.intercom,
                             (selector & 0x10) ? nullptr : &rig.provider);
    } else {
        // "key:value" as the preference reader hands it over.
        const std::size_t colon = body.find(':');
        const std::string key = body.substr(0, colon);
        const std::string value = colon == std::string::npos ? std::string() : body.substr(colon + 1);
        AudioPreferenceExtractor extractor(rig.prefs);
        extractor.setPreference("AudioPrefs", key.c_str(), value.c_str(), 0, 3, false);
    }
    rig.intercom.sent.clear();

    MidiAssignMap* map = MidiAssignMap::find(rig.prefs);
    if (!map || map->getNumberOfMIDIassigns() < 0 || map->getNumberOfMIDIassigns() > MidiAssignMap::kMaxRows)
        std::abort();
    // Keep the map small so that inputs do not pile rows up over the run.
    if (map->getNumberOfMIDIassigns() > 64) {
        map->lock();
        map->setNumberOfMIDIassigns(0);
        map->unlock();
    }
    char text[256];
    for (std::int32_t i = 0; i < rig.prefs.getItemCount(); ++i) {
        const AudioPrefEnum* item = rig.prefs.getItem(i);
        if (!item) std::abort();
        if (!rig.prefs.getPreferenceText(item->getKey(), text, sizeof text)) std::abort();
        if (!std::memchr(text, '\0', sizeof text)) std::abort();
    }
    return 0;
}
