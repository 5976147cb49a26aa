// The constant descriptors (group, key, default text, value names) from which the editor sets up its
// preference records, built on first use from the name tables.
#include "foundation/AM_PreferenceDescriptors.h"

#include "foundation/AM_NameTables.h"

#include <array>

// Writable storage, unlike the const descriptor table below; its extent has to stay equal to that
// of the extern declaration in the header.
AM_NameSlot AM_PrefSkinNames[20] = {};

// Copies the three texts into the descriptor's own arrays but keeps only the pointer to names, so
// that list must outlive the descriptor. The count is stored unchecked and has to match the list.
AM_PreferenceDescriptor AM_makePreferenceDescriptor(const char* group, const char* key, int32_t kind,
                                                    uint8_t flag, const AM_NameSlot* names, int32_t count,
                                                    const char* defaultValue) {
    AM_PreferenceDescriptor d;
    AM_fillNameSlot(d.group, group);
    AM_fillNameSlot(d.key, key);
    AM_fillNameSlot(d.defaultValue, defaultValue);
    d.kind = kind;
    d.flag = flag;
    d.valueNames = names;
    d.valueNameCount = count;
    return d;
}

namespace {

// A short local name for the function, so that each row of the table below stays readable.
constexpr auto make = AM_makePreferenceDescriptor;

} // namespace

// The function-local static is initialised once, even when several threads make the first call,
// and then lives until the program ends. Callers get the same bare pointer each time and must
// bound their loops with AM_PreferenceDescriptorCount. A row beyond that count does not compile,
// but a missing one would leave a descriptor with empty texts at the end, so change both together.
const AM_PreferenceDescriptor* AM_getPreferenceDescriptors() {
    static const std::array<AM_PreferenceDescriptor, AM_PreferenceDescriptorCount> all = [] {
        // Two rows keep cc.first(), so the choices must live as long as the table. Their defaults
        // are texts taken at index 2 and 11, not the indices themselves.
        const AM_NameSlotArray& cc = AM_MidiControllerChoices();
        return std::array<AM_PreferenceDescriptor, AM_PreferenceDescriptorCount>{
            make("All", "MouseWheel Raster", 1, 1, AM_PrefYesNoNames, 2, "YES"),
            make("All", "Scroll Horizontal", 4, 1, AM_PrefScrollNames, 2, "standard"),
            make("AllViews", "Graphics Gamma", 1, 1, AM_PrefGammaNames, AM_PrefGammaNameCount, "neutral"),
            make("AllViews", "DefaultUISize", 1, 0, AM_PrefUISizeNames, 14, "100%"),
            make("AllViews", "KeyControl", 1, 1, AM_PrefYesNoNames, 2, "NO"),
            make("AllViews", "Text Antialiasing", 1, 1, AM_PrefYesNoNames, 2, "YES"),
            make("AudioPrefs", "BaseLatencyBuffer16", 3, 1, AM_PrefYesNoNames, 2, "YES"),
            make("AudioPrefs", "SmoothMidiCtrls", 3, 1, AM_PrefSmoothingNames, 3, "LIGHT"),
            make("AudioPrefs", "Control A Default", 3, 1, cc.first(), cc.count(), cc[2]),
            make("AudioPrefs", "Control B Default", 3, 1, cc.first(), cc.count(), cc[11]),
            make("AudioPrefs", "Output Clipper Algorithm", 3, 1, AM_PrefClipperNames, 4,
                 AM_PrefClipperNames[2]),
            make("AudioPrefs", "Output Clipper Threshold", 3, 1, AM_PrefClipThresholdNames, 4,
                 AM_PrefClipThresholdNames[1]),
            make("AudioPrefs", "NKS Colour Fit", 3, 1, AM_PrefYesNoNames, 2, "NO"),
            make("AudioPrefs", "XY Auto Setup", 3, 1, AM_PrefAutoNames, 3, "if empty"),
            make("AudioPrefs", "NKS Auto Map", 3, 1, AM_PrefYesNoNames, 2, "NO"),
            make("AudioPrefs", "Auto Tag Features", 3, 1, AM_PrefAutoNames, 3, "never"),
            make("AudioPrefs", "Number Of Threads", 3, 0, AM_PrefThreadCountNames, 7, "4"),
            make("AudioPrefs", "SequencerAutoRoot", 3, 1, AM_PrefYesNoNames, 2, "YES"),
            make("AudioPrefs", "HQ Default", 3, 1, AM_PrefYesNoNames, 2, "NO"),
            make("AudioPrefs", "Sleepy Default", 3, 1, AM_PrefYesNoNames, 2, "NO"),
        };
    }();
    return all.data();
}
