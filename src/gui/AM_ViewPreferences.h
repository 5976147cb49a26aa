// The preferences one editor offers and reads: the descriptors of its preferences page ("DefaultSkin"
// first when there are alternatives to choose from), the listening to them and the engine told of
// its audio ones, typed reads that store absent defaults, the GUI scale table and the graphics
// gamma. The values live in the store the editor is attached to (its instance record's); the view
// manager holds one, forwards to it and reacts to the changes.
//
// Threads: the editor's thread only.
#pragma once

#include "foundation/AM_PreferenceDescriptors.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class AM_IPreferencesStorage;
class AM_PreferencesView;
class AM_View_Interface;
class AM_View_IPreferenceListener;
class AM_ViewAlternatives;
struct AM_ProductRecord;

class AM_ViewPreferences {
public:
    static constexpr int32_t kScaleCount = 14;

    // storage: where values are read and stored; vi: the engine side audio preferences go to.
    // Either may be nullptr (nothing read, nobody told); neither is owned.
    void attach(AM_IPreferencesStorage* storage, AM_View_Interface* vi);

    // ---- descriptors
    // The descriptors offered to the page, in order; "DefaultSkin" only with two or more
    // alternatives (their names fill the process-wide skin name table).
    static void collect(const AM_ViewAlternatives& alternatives, std::vector<AM_PreferenceDescriptor>& list);
    // "DefaultSkin", "Graphics Gamma" and the audio preferences.
    static bool isListening(const char* name);

    // ---- listening
    // For each descriptor of list: the default of an absent key is stored ("DefaultSkin" takes what
    // defaultSkin answers), the value names are attached, listener listens to the ones listened to,
    // and the engine is asked for its audio ones. The file is written once when a default was added.
    void registerAll(AM_PreferencesView& view, const std::vector<AM_PreferenceDescriptor>& list,
                     AM_View_IPreferenceListener* listener, const AM_ProductRecord& product,
                     const std::function<std::string()>& defaultSkin);
    // stop is called (and logged by listenerName) for each descriptor of list that was listened to.
    void unregisterAll(const std::vector<AM_PreferenceDescriptor>& list, const char* listenerName,
                       const std::function<void(const AM_PreferenceDescriptor&)>& stop);
    bool isRegistered() const { return registered; }
    // A changed audio preference goes to the engine ("COM_SET_AUDIO_PREF" "name:value"); others do not.
    void tellEngine(const char* name, const char* value) const;

    // ---- typed access: an absent preference stores the default (kind = record kind) and answers it
    int32_t readInt(const char* section, const char* name, int32_t id, int32_t defaultValue, int32_t kind);
    float readFloat(const char* section, const char* name, int32_t id, float defaultValue, int32_t kind);
    const char* readText(const char* section, const char* name, int32_t id, const char* defaultValue,
                         int32_t kind);
    void storeNoSave(const char* section, const char* name, const char* value, int32_t id, int32_t kind);
    // A preference the engine owns, stored (kind 3, in the spelling of its value names) without
    // telling the listeners; logs without a view.
    static void setAudioPreference(AM_PreferencesView* view, const AM_ProductRecord& product,
                                   const char* section, const char* name, const char* value);

    // ---- scale and gamma
    // Entry i of the scale table (0.7 + 0.1 i); 1.0 outside 0..13.
    static float scaleOfEntry(int32_t i);
    // The entry of a scale (nearest), -1 outside 0.7 .. 2.0.
    static int32_t entryOfScale(float scale);
    // 0 brighter .. 2 neutral .. 4 darker; bad or absent values are 2 (logged).
    int32_t getGraphicsGamma() const;
    // Stores the name of index (2 for one outside 0..4, logged); false when it is stored already.
    bool storeGraphicsGamma(int32_t index);

    // ---- MIDI assignments
    // Reads the maker's and product's assignment file into the map of view; logs without a view.
    void loadMidiAssignFile(AM_PreferencesView* view, const AM_ProductRecord& product) const;

private:
    AM_IPreferencesStorage* storage = nullptr;
    AM_View_Interface* vi = nullptr;
    bool registered = false;
};
