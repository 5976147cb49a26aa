// Typed preference values. Each preference is a class whose instances are its possible values, each
// carrying a text (what the preference file and the editor exchange) and an integer (what the engine
// applies). Value objects live from first use to the end of the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class SmartEnum {
public:
    explicit SmartEnum(const char* name);
    SmartEnum(const SmartEnum& other);
    SmartEnum& operator=(const SmartEnum&) = delete;
    virtual ~SmartEnum();

    // The value whose text equals text exactly (case matters); nullptr when none. Fills the values
    // list on first use. Any thread.
    virtual const SmartEnum* findValue(const char* text) const;

    const char* getName() const { return name.c_str(); }
    // All values in offered order, filled on first use. Any thread.
    const std::vector<const SmartEnum*>& getValues() const;

protected:
    // Appends the enumeration's value objects in offered order (through addValue).
    virtual void fillValues() const = 0;
    void addValue(const SmartEnum* value) const { values.push_back(value); }
    void setValues(const std::vector<const SmartEnum*>& all) const;

private:
    std::string name;
    mutable std::vector<const SmartEnum*> values;
    mutable bool filled = false;
};

class AudioPrefEnum : public SmartEnum {
public:
    AudioPrefEnum(const char* text, int32_t value) : SmartEnum(text), value(value) {}

    int32_t getValue() const { return value; }
    // The preference's key; the same for all values of one class.
    virtual const char* getKey() const = 0;
    // The engine preference number the value is applied to, -1 when the engine does not apply it.
    virtual int32_t getEngineIndex() const = 0;

private:
    int32_t value;
};

// value(i) is the i-th value in offered order, 0 <= i < valueCount().
#define AM_DECLARE_AUDIO_PREF(Cls)                                                                           \
    class Cls final : public AudioPrefEnum {                                                                 \
    public:                                                                                                  \
        using AudioPrefEnum::AudioPrefEnum;                                                                  \
        const char* getKey() const override;                                                                 \
        int32_t getEngineIndex() const override;                                                             \
        static const Cls& value(int32_t i);                                                                  \
        static int32_t valueCount();                                                                         \
                                                                                                             \
    protected:                                                                                               \
        void fillValues() const override;                                                                    \
    };

AM_DECLARE_AUDIO_PREF(MidiControlSmoothing)
AM_DECLARE_AUDIO_PREF(BaseLatency)
AM_DECLARE_AUDIO_PREF(RT_LatencyCompensation)
AM_DECLARE_AUDIO_PREF(OutputClipperThreshold)
AM_DECLARE_AUDIO_PREF(OutputClipperAlgorithm)
AM_DECLARE_AUDIO_PREF(XY_AutoSetup)
AM_DECLARE_AUDIO_PREF(NKS_AutoMap)
AM_DECLARE_AUDIO_PREF(NKS_ColourFit)
AM_DECLARE_AUDIO_PREF(AutoTag_Features)
AM_DECLARE_AUDIO_PREF(Sequencer_AutoRootNote)
AM_DECLARE_AUDIO_PREF(Multicore_NumberOfThreads)
AM_DECLARE_AUDIO_PREF(HQ_On_By_Default)
AM_DECLARE_AUDIO_PREF(Sleepy_On_By_Default)

// The default controllers of Control A and B: "none" = 0, then one value per MIDI controller name
// (text = the name, integer = the controller number). The editor offers "None" for no controller;
// findValue takes it as "none", so the editor's choice and the file's text both select it.
#define AM_DECLARE_CONTROLLER_PREF(Cls)                                                                      \
    class Cls final : public AudioPrefEnum {                                                                 \
    public:                                                                                                  \
        using AudioPrefEnum::AudioPrefEnum;                                                                  \
        const char* getKey() const override;                                                                 \
        int32_t getEngineIndex() const override { return -1; }                                               \
        const SmartEnum* findValue(const char* text) const override;                                         \
        static const Cls& value(int32_t i);                                                                  \
        static int32_t valueCount();                                                                         \
        /* Used once, while the class's value array is built. */                                             \
        void setAllValues(const std::vector<const SmartEnum*>& all) const { setValues(all); }                \
                                                                                                             \
    protected:                                                                                               \
        void fillValues() const override;                                                                    \
    };

AM_DECLARE_CONTROLLER_PREF(ControlADefaultCC)
AM_DECLARE_CONTROLLER_PREF(ControlBDefaultCC)

#undef AM_DECLARE_AUDIO_PREF
#undef AM_DECLARE_CONTROLLER_PREF
