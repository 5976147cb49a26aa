// Typed preference values: the SmartEnum base with its lazily filled value lists, and the definitions
// of every audio preference and default-controller preference with their texts and integers.
#include "foundation/AM_AudioPrefEnums.h"

#include "foundation/AM_MidiControllerNames.h"
#include "foundation/AM_NameTables.h"

#include <cstring>
#include <memory>
#include <mutex>

namespace {
// Value lists are filled on first search, possibly by two engines loading preferences at once.
std::mutex& fillMutex() {
    // One mutex serves every SmartEnum in the process, so a fill in one object also holds up
    // searches in unrelated ones. As a function-local static it is constructed on first use,
    // whatever the order in which other static objects are set up. It is not recursive: code that
    // runs under it must not call findValue or getValues, or copy a SmartEnum.
    static std::mutex m;
    return m;
}
} // namespace

// A null name becomes an empty text, since std::string may not be built from a null pointer. No
// lock is taken here, which matters because the static value arrays can be built for the first
// time inside fillValues, while the mutex is already held.
SmartEnum::SmartEnum(const char* name) : name(name ? name : "") {}

// Copies the pointers in the value list, not the entries behind them, so both objects refer to the
// same entries. If the source has not been filled yet, the copy fills its own list when it is
// first asked.
SmartEnum::SmartEnum(const SmartEnum& other) : name(other.name) {
    // Another thread may be filling the source at this moment. Holding the lock across both
    // assignments keeps the list and its flag in step, so the copy can't get a half-built list.
    std::lock_guard<std::mutex> guard(fillMutex());
    values = other.values;
    filled = other.filled;
}

// The list holds plain pointers to entries that live in static arrays, so nothing in it is deleted
// here.
SmartEnum::~SmartEnum() = default;

// Returns the list's entry whose text equals the given one, or null for a null or unknown text.
// The result points to the shared entry in the list, so the caller must not delete it. The lock is
// held until return, so a second thread arriving during the first fill waits and then searches the
// complete list.
const SmartEnum* SmartEnum::findValue(const char* text) const {
    if (!text) return nullptr;
    std::lock_guard<std::mutex> guard(fillMutex());
    if (!filled) {
        // The fill waits until a search because the derived class supplies it and a base
        // constructor could not reach that override. Filling during construction would also
        // re-enter the static array whose elements are just being built.
        fillValues();
        // Set only after the fill and under the same lock, so a later call does not add the same
        // entries again.
        filled = true;
    }
    size_t length = std::strlen(text);
    // Lengths are compared first, then bytes, so case and spaces count, and the first of two equal
    // texts wins. With the entries "OFF", "LIGHT" and "SMOOTH", the text "LIGHT" has length 5:
    // "OFF" fails on its length 3 and the second entry matches. The text "light" passes the length
    // test there but fails on the bytes, and the result is null.
    for (const SmartEnum* v : values)
        if (v->name.size() == length && std::memcmp(v->name.data(), text, length) == 0) return v;
    return nullptr;
}

// Fills the list on demand just as findValue does. The lock ends with the return, so the caller
// reads the list without it. That works because a filled list is not filled again, but setValues
// must not replace it while someone is still reading. The reference lasts as long as this object.
const std::vector<const SmartEnum*>& SmartEnum::getValues() const {
    std::lock_guard<std::mutex> guard(fillMutex());
    if (!filled) {
        fillValues();
        filled = true;
    }
    return values;
}

// Replaces the whole list instead of adding to it, and takes no lock: call it only before other
// threads can reach the object. Locking here could deadlock if a caller is itself running inside
// fillValues. The entries must outlive this object, as only their pointers are kept.
void SmartEnum::setValues(const std::vector<const SmartEnum*>& all) const {
    values = all;
    // Marks the list as complete, so the first search does not run fillValues and append the
    // entries a second time.
    filled = true;
}

// The value list is expanded twice: once into the static array of Cls, built on first use, and
// once into a plain local struct that is only counted. The count is therefore known at compile
// time without constructing a Cls, but each text must be usable in a constant expression. value(i)
// takes a position from 0 to valueCount() - 1, unchecked, and not the integer stored with the
// text: for Multicore_NumberOfThreads, value(0) is the entry {"2", 2} and value(2) is {"4", 4}.
#define AM_DEFINE_AUDIO_PREF(Cls, key, engineIndex, ...)                                                     \
    namespace {                                                                                              \
    const Cls* Cls##Values() {                                                                               \
        static const Cls values[] = {__VA_ARGS__};                                                           \
        return values;                                                                                       \
    }                                                                                                        \
    constexpr int32_t Cls##Count = [] {                                                                      \
        struct V {                                                                                           \
            const char* t;                                                                                   \
            int32_t v;                                                                                       \
        };                                                                                                   \
        V all[] = {__VA_ARGS__};                                                                             \
        return static_cast<int32_t>(sizeof all / sizeof all[0]);                                             \
    }();                                                                                                     \
    }                                                                                                        \
    const char* Cls::getKey() const {                                                                        \
        return key;                                                                                          \
    }                                                                                                        \
    int32_t Cls::getEngineIndex() const {                                                                    \
        return engineIndex;                                                                                  \
    }                                                                                                        \
    const Cls& Cls::value(int32_t i) {                                                                       \
        return Cls##Values()[i];                                                                             \
    }                                                                                                        \
    int32_t Cls::valueCount() {                                                                              \
        return Cls##Count;                                                                                   \
    }                                                                                                        \
    void Cls::fillValues() const {                                                                           \
        for (int32_t i = 0; i < Cls##Count; ++i)                                                             \
            addValue(&Cls##Values()[i]);                                                                     \
    }

// The order of the entries decides what value(i) returns, so inserting one in the middle shifts
// those after it. Changing the spelling or case of a text makes findValue return null for the old
// one. Of these definitions only MidiControlSmoothing, with 4, and BaseLatency, with 1, give an
// engine index other than -1.
AM_DEFINE_AUDIO_PREF(MidiControlSmoothing, "SmoothMidiCtrls", 4, {"OFF", 0}, {"LIGHT", 1}, {"SMOOTH", 2})
AM_DEFINE_AUDIO_PREF(BaseLatency, "BaseLatencyBuffer16", 1, {"NO", 0}, {"YES", 1})
AM_DEFINE_AUDIO_PREF(RT_LatencyCompensation, "RT Latency Compensation", -1, {"NO", 0}, {"YES", 1})
AM_DEFINE_AUDIO_PREF(OutputClipperThreshold, "Output Clipper Threshold", -1,
                     {AM_PrefClipThresholdNames[0], 0}, {AM_PrefClipThresholdNames[1], 1},
                     {AM_PrefClipThresholdNames[2], 2}, {AM_PrefClipThresholdNames[3], 3})
AM_DEFINE_AUDIO_PREF(OutputClipperAlgorithm, "Output Clipper Algorithm", -1, {AM_PrefClipperNames[0], 0},
                     {AM_PrefClipperNames[1], 1}, {AM_PrefClipperNames[2], 2}, {AM_PrefClipperNames[3], 3})
AM_DEFINE_AUDIO_PREF(XY_AutoSetup, "XY Auto Setup", -1, {"never", 0}, {"on load", 1}, {"if empty", 2})
AM_DEFINE_AUDIO_PREF(NKS_AutoMap, "NKS Auto Map", -1, {"NO", 0}, {"YES", 1})
AM_DEFINE_AUDIO_PREF(NKS_ColourFit, "NKS Colour Fit", -1, {"NO", 0}, {"YES", 1})
AM_DEFINE_AUDIO_PREF(AutoTag_Features, "Auto Tag Features", -1, {"never", 0}, {"on load", 1}, {"if empty", 2})
AM_DEFINE_AUDIO_PREF(Sequencer_AutoRootNote, "SequencerAutoRoot", -1, {"NO", 0}, {"YES", 1})
AM_DEFINE_AUDIO_PREF(Multicore_NumberOfThreads, "Number Of Threads", -1, {"2", 2}, {"3", 3}, {"4", 4},
                     {"5", 5}, {"6", 6}, {"7", 7}, {"8", 8})
AM_DEFINE_AUDIO_PREF(HQ_On_By_Default, "HQ Default", -1, {"NO", 0}, {"YES", 1})
AM_DEFINE_AUDIO_PREF(Sleepy_On_By_Default, "Sleepy Default", -1, {"NO", 0}, {"YES", 1})

// The controller values: one process-wide array per class, built on first use (the first
// AM_PreferencesAudio asks for it). Every value's list holds the whole array, in order.
#define AM_DEFINE_CONTROLLER_PREF(Cls, key)                                                                  \
    namespace {                                                                                              \
    const std::vector<std::unique_ptr<Cls>>& Cls##Array() {                                                  \
        static const std::vector<std::unique_ptr<Cls>> array = [] {                                          \
            std::vector<std::unique_ptr<Cls>> built;                                                         \
            built.push_back(std::make_unique<Cls>("none", 0));                                               \
            AM_buildMidiCCNames();                                                                           \
            for (const auto& entry : AM_MidiCCNameList::shared().entries())                                  \
                built.push_back(std::make_unique<Cls>(entry.name, entry.number));                            \
            std::vector<const SmartEnum*> all;                                                               \
            for (const auto& v : built)                                                                      \
                all.push_back(v.get());                                                                      \
            for (const auto& v : built)                                                                      \
                v->setAllValues(all);                                                                        \
            return built;                                                                                    \
        }();                                                                                                 \
        return array;                                                                                        \
    }                                                                                                        \
    }                                                                                                        \
    const char* Cls::getKey() const {                                                                        \
        return key;                                                                                          \
    }                                                                                                        \
    const Cls& Cls::value(int32_t i) {                                                                       \
        return *Cls##Array()[i];                                                                             \
    }                                                                                                        \
    int32_t Cls::valueCount() {                                                                              \
        return static_cast<int32_t>(Cls##Array().size());                                                    \
    }                                                                                                        \
    void Cls::fillValues() const {                                                                           \
        for (const auto& v : Cls##Array())                                                                   \
            addValue(v.get());                                                                               \
    }                                                                                                        \
    const SmartEnum* Cls::findValue(const char* text) const {                                                \
        if (text && std::strcmp(text, "None") == 0) return &value(0);                                        \
        return AudioPrefEnum::findValue(text);                                                               \
    }

AM_DEFINE_CONTROLLER_PREF(ControlADefaultCC, "Control A Default")
AM_DEFINE_CONTROLLER_PREF(ControlBDefaultCC, "Control B Default")
