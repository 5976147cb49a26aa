// The engine's audio preferences: one record per product name per process, shared by every engine
// instance of that product. It holds the current value of each preference the product offers and
// the product's engine-side MIDI assignment map, and applies the editor's assignment commands.
// The map is made above the foundation (voices' MidiAssignMap); the record owns it through
// AM_IMidiAssignMap.
//
// Items are read and replaced by the main and editor threads without a common lock; each item is
// one atomic pointer. The assignment map is changed only under its own lock.
#pragma once

#include "foundation/AM_AudioPrefEnums.h"
#include "foundation/AM_IMidiAssignMap.h"
#include "foundation/AM_Object.h"
#include "foundation/AM_PreferenceFile.h"
#include "foundation/AM_PreferenceRecord.h"
#include "foundation/AM_ProductRecord.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>

class AM_IInterComSender;
class AM_IParameterProvider;

class AM_PreferencesAudio : public AM_Object {
public:
    static constexpr int32_t kMaxItems = 8;

    explicit AM_PreferencesAudio(const AM_ProductRecord& product);
    ~AM_PreferencesAudio() override;

    // Writes the assignment file into this folder instead of the product's Support folder; an
    // absent folder means nothing is written.
    void setSupportFolder(const AM_Preferences::Folder& folder) { folderOverride = folder; }

    // The current value of the preference with that key; nullptr when the product has none.
    const AudioPrefEnum* findPreference(const char* key) const;
    // "key:value" into buffer (128 bytes at the callers; cut to size); false (buffer untouched)
    // when the product has no such preference.
    bool getPreferenceText(const char* key, char* buffer, size_t size) const;
    // Replaces the item whose key is value's key; false when the product has no such preference.
    bool choose(const AudioPrefEnum* value);

    int32_t getItemCount() const { return itemCount; }
    const AudioPrefEnum* getItem(int32_t i) const { return items[i].load(); }

    // The MIDI assignment commands the editor addresses to "Preferences".
    void receiveCom(const char* command, const char* body, AM_IInterComSender* intercom,
                    AM_IParameterProvider* provider);
    // Tells the editor that the assignment file changed, with the current change count.
    void sendUpdateMessage(AM_IInterComSender* intercom);

    // The map, or nullptr before anyone created it.
    AM_IMidiAssignMap* getMidiAssignMap() const { return assignMap.load(); }
    // The map, made with create by the first caller that finds none. Any thread.
    AM_IMidiAssignMap& getOrCreateMidiAssignMap(AM_MidiAssignMapFactory create);
    // Frees the map once no instance of the product is left (the next first instance reads the
    // file again); otherwise its blocks would outlive the library's memory report.
    void releaseMidiAssignMap() { delete assignMap.exchange(nullptr); }

    const char* getMakerName() const { return makerName; }
    const char* getComponentName() const { return componentName; }
    const char* getProductName() const { return productName; }

    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    const char* getName() const override { return "Preferences"; }

    static int32_t getInstanceCount();

private:
    void writeAssignFile(int32_t which, AM_IParameterProvider* provider);

    char makerName[32] = {};
    char componentName[32] = {};
    char productName[32] = {};
    std::array<std::atomic<const AudioPrefEnum*>, kMaxItems> items{};
    int32_t itemCount = 0;
    std::optional<AM_Preferences::Folder> folderOverride;
    std::mutex mapCreation;
    std::atomic<AM_IMidiAssignMap*> assignMap{nullptr}; // owned
};

// Lets the preference file reader set audio preferences (group "AudioPrefs", kind 3).
class AudioPreferenceExtractor : public AM_IPreferencesStorage {
public:
    explicit AudioPreferenceExtractor(AM_PreferencesAudio& record) : record(record) {}
    void setPreference(const char* group, const char* key, const char* value, int32_t id, int32_t kind,
                       bool save) override;
    const char* readPreference(const char*, const char*, int32_t) override { return nullptr; }
    void setAuthor(const char*) override {}

private:
    AM_PreferencesAudio& record;
};

// The process-wide records, one per product name, at most 32. Records live until the process ends.
class AM_PreferencesAudioTable {
public:
    static constexpr int32_t kCapacity = 32;
    static AM_PreferencesAudioTable& shared();

    AM_PreferencesAudioTable() = default;
    AM_PreferencesAudioTable(const AM_PreferencesAudioTable&) = delete;
    AM_PreferencesAudioTable& operator=(const AM_PreferencesAudioTable&) = delete;

    // The record of the product's name, created in the first free entry; nullptr (logged) when all
    // entries are taken by other products.
    AM_PreferencesAudio* obtain(const AM_ProductRecord& product);

private:
    std::mutex lock;
    std::array<std::unique_ptr<AM_PreferencesAudio>, kCapacity> records;
};
