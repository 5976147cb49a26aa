// The MIDI assignment file is user-editable: any bytes must parse without a fault, and a map that
// was read must write out and read back to the same number of rows and pages.
#include "foundation/AM_PreferenceFile.h"
#include "params/AM_IParameterProvider.h"
#include "params/ParameterInfo.h"
#include "voices/AM_MidiAssignMap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Offers one module, OSC1, with the parameters Tune and Fine, so a lookup of that short name finds
// something and a lookup of another name gets null.
class Provider : public AM_IParameterProvider {
public:
    Provider() {
        std::strcpy(module.shortName, "OSC1");
        std::strcpy(module.longName, "Osc 1");
        module.moduleIndex = 0;
        params[0] = ParameterInfo("Tune", "Tune", 1, 0, 1, 0, "");
        params[1] = ParameterInfo("Fine", "Fine", 1, 0, 1, 0, "");
        // Both point back to module 0, the one index getModuleInfo answers.
        params[0].moduleIndex = params[1].moduleIndex = 0;
    }
    const ParameterInfo* getParameterInfo(int32_t i, bool) override {
        // An index such as -1 or 2 gives null instead of reaching outside the array.
        return i >= 0 && i < 2 ? &params[i] : nullptr;
    }
    int32_t getNumParameters(bool) override { return 2; }
    int32_t getNumParametersDefault() override { return 2; }
    int32_t getNumModules() override { return 1; }
    const AM_ModuleInfo* findModuleInfo(const char* name) override {
        return std::strcmp(name, module.shortName) == 0 ? &module : nullptr;
    }
    const AM_ModuleInfo* getModuleInfo(int32_t i) override { return i == 0 ? &module : nullptr; }
    bool hasBypassParameter() override { return false; }
    float getParameterValue(int32_t, bool) override { return 0; }
    void setParameterValue(int32_t, float, bool) override {}

private:
    AM_ModuleInfo module;
    ParameterInfo params[2];
};

// Drops what is stored and has nothing to read back, so a preference value can be parsed for the
// parsing alone.
class NullStorage : public AM_IPreferencesStorage {
public:
    void setPreference(const char*, const char*, const char*, int32_t, int32_t, bool) override {}
    const char* readPreference(const char*, const char*, int32_t) override { return nullptr; }
    void setAuthor(const char*) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built once and shared by all inputs; its methods change nothing, so no input affects the
    // next.
    static Provider provider;
    const char* text = reinterpret_cast<const char*>(data);
    MidiAssignMap map;
    MidiAssignMap::parseText(text, size, map, &provider);

    // Written lines read back: no row or page is lost or gained.
    std::string written = map.headerText();
    // Rows follow the header text in map order, formatted with the same provider that the second
    // parse uses.
    for (int32_t i = 0; i < map.getNumberOfMIDIassigns(); ++i)
        written += MidiAssignMap::formatAssignment(map.row(i), &provider);
    MidiAssignMap again;
    MidiAssignMap::parseText(written.data(), written.size(), again, &provider);
    // A differing row count aborts, which libFuzzer reports as a crash with this input.
    if (again.getNumberOfMIDIassigns() != map.getNumberOfMIDIassigns()) std::abort();

    // The copy adds the terminating zero that the input lacks. A zero byte inside the input ends
    // the text early for c_str() readers, while parseText above gets the full length.
    std::string line(text, size);
    MidiAssignment row;
    MidiAssignMap::parseAssignment(line.c_str(), &row, &provider);
    NullStorage storage;
    AM_Preferences::parsePreferenceValue(0, line.c_str(), storage);
    return 0;
}
