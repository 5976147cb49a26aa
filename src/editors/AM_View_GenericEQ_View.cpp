// The generic EQ view's ports, local values, mode layouts and inspector properties.
#include "editors/AM_View_GenericEQ_View.h"

#include "foundation/AM_Log.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_ViewProperty.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Gives the view its 51 ports and keeps a local float for each of them except the mode port, so
// that painting and dragging work on plain fields. Incoming values arrive in setPortValue and land
// in those fields, while the view's own changes leave through storeAndSend. The mode port instead
// picks a band layout: loadConfigurations turns the parameter's value names into configurations,
// and setEQMode ignores calls until that has been done. Curve geometry goes to AM_EQBandShapes
// through one virtual method per band type, at the scale updateScale derives from the bounds.
const int32_t kGenericFloatTypes[] = {static_cast<int32_t>(AM_ParamKind::kFloat)};
const int32_t kGenericMeterTypes[] = {static_cast<int32_t>(AM_ParamKind::kMeter)};
const int32_t kGenericIntegerTypes[] = {static_cast<int32_t>(AM_ParamKind::kInteger)};

// Row i names colour slot i, so the order has to follow the slot enum in the class: "EQ_Handle1"
// is row 4, "EQ_Fill1" row 14 and "EQ_Outline1" row 22. A name has room for 31 characters and the
// terminator.
constexpr char kGenericColourNames[AM_View_GenericEQ_View::kColourCount][32] = {
    "Background",       "Border",        "Value",       "Meter",       "EQ_Handle1",  "EQ_Handle2",
    "EQ_Handle3",       "EQ_Handle4",    "EQ_Handle5",  "EQ_Handle6",  "EQ_Handle7",  "EQ_Handle8",
    "EQ_HandleOutline", "EQ_HandleText", "EQ_Fill1",    "EQ_Fill2",    "EQ_Fill3",    "EQ_Fill4",
    "EQ_Fill5",         "EQ_Fill6",      "EQ_Fill7",    "EQ_Fill8",    "EQ_Outline1", "EQ_Outline2",
    "EQ_Outline3",      "EQ_Outline4",   "EQ_Outline5", "EQ_Outline6", "EQ_Outline7", "EQ_Outline8",
    "EQ_NeutralLine",   "GainHanlde"};
constexpr char kGenericGraphicNames[1][32] = {"Background"};

// A mode parameter with a wild range still gets a bounded list of names.
constexpr int32_t kGenericMaxModeValues = 4096;

using GenericBand = AM_View_GenericEQ_View::BandType;
// The name must equal a mode's value name exactly. The length of types becomes the band count, its
// first entry belonging to band 1.
struct GenericLayout {
    const char* name;
    std::vector<int32_t> types;
};
// No entry has more than six bands, so all fit in kMaxBands, and no name reaches kNameLength, so
// cutting mode names cannot spoil a match.
const GenericLayout kGenericLayouts[] = {
    {"4 Peaks", {GenericBand::kPeak, GenericBand::kPeak, GenericBand::kPeak, GenericBand::kPeak}},
    {"LS-Peak-Peak-HS",
     {GenericBand::kLowShelf, GenericBand::kPeak, GenericBand::kPeak, GenericBand::kHighShelf}},
    {"LS-P-P-P-P-HS",
     {GenericBand::kLowShelf, GenericBand::kPeak, GenericBand::kPeak, GenericBand::kPeak, GenericBand::kPeak,
      GenericBand::kHighShelf}},
    {"LP-BP-BP-HP",
     {GenericBand::kLowPass, GenericBand::kBandPass, GenericBand::kBandPass, GenericBand::kHighPass}},
    {"4 Bandpasses",
     {GenericBand::kBandPass, GenericBand::kBandPass, GenericBand::kBandPass, GenericBand::kBandPass}},
    {"Panned Bandpasses",
     {GenericBand::kBandPass, GenericBand::kBandPass, GenericBand::kBandPass, GenericBand::kBandPass}},
};

// At most limit bytes of text, never half a character.
std::string cutModeName(const char* text, std::size_t limit) {
    std::size_t n = std::strlen(text);
    if (n > limit) {
        // UTF-8 continuation bytes have 10 as their top two bits. If a two-byte character sits at
        // bytes 30 and 31 and the limit is 31, text[31] is such a byte, so n drops to 30 and the
        // whole character is left out.
        n = limit;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0u) == 0x80u)
            --n;
    }
    return std::string(text, n);
}

void genericBandPortName(char (&out)[32], const char* base, int band, bool meter) {
    std::snprintf(out, sizeof out, "%s band%d%s", base, band, meter ? " M" : "");
}

} // namespace

// Static, so values copied in one view can be pasted into another. The index is the port number, 0
// to kOutputGainPort.
std::array<float, AM_View_GenericEQ_View::kCopyCount> AM_View_GenericEQ_View::copyTable{};

AM_View_GenericEQ_View::AM_View_GenericEQ_View(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_FontControl(manager, rect), portTable(kPortCount) {
    static const char* const kBases[3] = {"Freq", "Gain", "Q"};
    // The second pass repeats the first 25 ports as meter ports, shifted by kMeterFirstPort.
    for (int set = 0; set < 2; ++set) {
        const int first = set == 0 ? 0 : kMeterFirstPort;
        for (int b = 0; b < 3; ++b)
            for (int k = 0; k < kMaxBands; ++k) {
                // Three blocks of eight, one per quantity. Band 3 of the meter gain is 25 + 1 * 8
                // + 2 = port 35, named "Gain band3 M". localField relies on the same arithmetic.
                AM_ViewPortDescriptor& d = portTable[static_cast<std::size_t>(first + b * kMaxBands + k)];
                genericBandPortName(d.name, kBases[b], k + 1, set == 1);
            }
        AM_ViewPortDescriptor& g = portTable[static_cast<std::size_t>(first + 3 * kMaxBands)];
        std::snprintf(g.name, sizeof g.name, "%s", set == 0 ? "Output Gain" : "Output Gain M");
    }
    std::snprintf(portTable[kModePort].name, sizeof portTable[kModePort].name, "EQ Mode");
    for (int i = 0; i < kPortCount; ++i) {
        AM_ViewPortDescriptor& d = portTable[static_cast<std::size_t>(i)];
        d.index = i;
        d.acceptedTypeCount = 1;
        // Three ranges: 0 to 24 take floats, 25 to 49 take meters, and port 50 takes the integer
        // mode.
        d.acceptedTypes = i == kModePort        ? kGenericIntegerTypes
                          : i < kMeterFirstPort ? kGenericFloatTypes
                                                : kGenericMeterTypes;
    }
    setupColoursAndGraphics(0, kPortCount, portTable.data(), 0, nullptr, kColourCount, kGenericColourNames, 1,
                            kGenericGraphicNames, false);
    setFactory(&AM_createControl<AM_View_GenericEQ_View>);
    setInstanceName("EQ_Generic_View");
    // Starts at 1 because dividing by k = 0 is impossible; band 1 keeps frequency 0. Band 2 gets
    // 100, band 3 gets 50, band 4 about 33.3.
    for (int k = 1; k < kMaxBands; ++k)
        frequency[static_cast<std::size_t>(k)] = 100.0f / static_cast<float>(k);
    for (AM_Rect& r : handleRect)
        r.width = r.height = 10.0f;
    // Gives the view usable bands before the mode names can be read, which happens at the first
    // paint.
    setDefaultLayout();
    updateScale();
}

AM_View_GenericEQ_View::~AM_View_GenericEQ_View() = default;

// Must run after each change of the bounds, as drawing, hit testing and dragging all use xS and
// yS. A view 442 wide has xS = 442 / 221 = 2.
void AM_View_GenericEQ_View::updateScale() {
    xS = bounds.width / kDesignWidth;
    yS = bounds.height / kDesignHeight;
}

void AM_View_GenericEQ_View::growBy(float left, float top, float right, float bottom, bool withSelection) {
    // The base call comes first because updateScale reads the resulting bounds.
    AM_FontControl::growBy(left, top, right, bottom, withSelection);
    updateScale();
}

void AM_View_GenericEQ_View::scaleBy(float sx, float sy, bool withSiblings, bool withSelection) {
    AM_FontControl::scaleBy(sx, sy, withSiblings, withSelection);
    updateScale();
}

int AM_View_GenericEQ_View::listProperties(AM_ViewProperty* out, int capacity) {
    int n = listFontProperties(out, capacity);
    // The entries carry the addresses of this view's fields. They follow the font properties, and
    // those that do not fit in capacity are dropped.
    const AM_ViewProperty own[] = {
        AM_ViewProperty::makeFloat("MeterLineWidth", &meterLineWidth, 0.01f, 10.0f, 0.1f, 0.01f),
        AM_ViewProperty::makeFloat("NeutralLineWidth", &neutralLineWidth, 0.01f, 10.0f, 0.1f, 0.01f),
        AM_ViewProperty::makeFloat("HandleSize", &handleSize, 5.0f, 20.0f, 10.0f, 0.1f),
        AM_ViewProperty::makeFloat("BandOutlineWidth", &bandOutlineWidth, 0.01f, 10.0f, 0.1f, 0.01f),
        AM_ViewProperty::makeFloat("HandleInactiveAlpha", &handleInactiveAlpha, 0.0f, 1.0f, 0.5f, 0.01f),
        AM_ViewProperty::makeFloat("BandOutlineAlpha", &bandOutlineAlpha, 0.0f, 1.0f, 0.5f, 0.01f),
        AM_ViewProperty::makeFloat("HandleHighlightAlpha", &handleHighlightAlpha, 0.0f, 0.3f, 0.1f, 0.01f),
        AM_ViewProperty::makeOnOff("BandOutlineCompleteEQ", &bandOutlineCompleteEQ, false)};
    for (const AM_ViewProperty& p : own)
        if (n < capacity) out[n++] = p;
    return n;
}

// ---------------------------------------------------------------- values

float* AM_View_GenericEQ_View::localField(int port) {
    // Null for the mode port and for anything out of range, which callers use to tell those ports
    // apart.
    if (port < 0 || port >= kModePort) return nullptr;
    const auto k = static_cast<std::size_t>(port % kMaxBands);
    if (port < 8) return &frequency[k];
    if (port < 16) return &gain[k];
    if (port < 24) return &q[k];
    if (port == kOutputGainPort) return &outputGain;
    // Meter ports repeat the layout from 25 on: port 35 gives m = 10 and mk = 2, hence
    // meterGain[2].
    const int m = port - kMeterFirstPort;
    const auto mk = static_cast<std::size_t>(m % kMaxBands);
    if (m < 8) return &meterFrequency[mk];
    if (m < 16) return &meterGain[mk];
    if (m < 24) return &meterQ[mk];
    return &meterOutputGain;
}

// Serves the live fields for ports 0 to 24 and null for the meter and mode ports. The mode's value
// therefore has to be asked of the base class, as loadConfigurations does.
const void* AM_View_GenericEQ_View::getParameterValuePointer(int n) {
    return n >= 0 && n <= kOutputGainPort ? localField(n) : nullptr;
}

void AM_View_GenericEQ_View::setPortValue(int32_t n, const void* value) {
    AM_FontControl::setPortValue(n, value);
    if (!value) return;
    float v = 0.0f;
    // The value is read as a float for the mode port too, and rounded to the nearest integer
    // below: 1.6 becomes mode 2.
    std::memcpy(&v, value, sizeof v);
    if (float* field = localField(n))
        *field = v;
    else if (n == kModePort)
        setEQMode(static_cast<int32_t>(std::floor(v + 0.5f)));
}

// The common way out for changes made in the view: field, port and receiver get the same number.
// The field is written first, so the repaint shows the new value. No clamping happens here;
// callers pass values already in range.
void AM_View_GenericEQ_View::storeAndSend(int port, float value) {
    if (float* field = localField(port)) *field = value;
    if (port >= 0 && port < portCount) ports[port].value = value;
    sendPortValue(port, &value);
    invalidate();
}

// ---------------------------------------------------------------- modes

void AM_View_GenericEQ_View::setDefaultLayout() {
    // Eight types are set although six bands are in use, so the last two entries hold a defined
    // type.
    bandType = {kLowShelf, kPeak, kPeak, kPeak, kPeak, kHighShelf, kPeak, kPeak};
    bandCount = 6;
}

void AM_View_GenericEQ_View::setEQMode(int32_t mode) {
    // A mode that arrives before the names are loaded is dropped without harm, since
    // loadConfigurations fetches the current value itself.
    if (!configurationsLoaded || mode == currentMode) return;
    const auto found = std::find_if(configurations.begin(), configurations.end(),
                                    [mode](const FilterConfiguration& c) { return c.id == mode; });
    // A value whose name matched no known layout has no configuration and gets the default six
    // bands.
    if (found == configurations.end())
        setDefaultLayout();
    else {
        bandCount = std::min(found->bandCount, kMaxBands);
        for (int k = 0; k < bandCount; ++k)
            bandType[static_cast<std::size_t>(k)] = found->bandTypes[static_cast<std::size_t>(k)];
    }
    // Recorded for the fallback too, so repeating an unknown mode does no work.
    currentMode = mode;
    invalidate();
}

void AM_View_GenericEQ_View::addFilterConfigurationForName(int32_t id, const char* text) {
    if (!text) text = "";
    AM_printMessage("addFilterConfigurationForName is called with id %d and string %s", static_cast<int>(id),
                    text);
    // Exact, case-sensitive comparison. A name without a match is logged and adds nothing.
    for (const GenericLayout& layout : kGenericLayouts) {
        if (std::strcmp(layout.name, text) != 0) continue;
        FilterConfiguration c;
        c.id = id;
        c.bandTypes = layout.types;
        c.bandCount = static_cast<int>(layout.types.size());
        AM_printMessage("adding configuration for id %d, %s", static_cast<int>(id), text);
        configurations.push_back(std::move(c));
        return;
    }
    AM_printMessage("Error: no configuration found for mode: %s.", text);
}

// Fills out with one name per integer value, so that out[i] belongs to modeMinimum + i. It stays
// empty without a view interface or for a parameter that is not an integer.
void AM_View_GenericEQ_View::readModeNames(const ParameterInfo& info, std::vector<std::string>& out) {
    out.clear();
    AM_View_Interface* vi = getViewInterface();
    if (!vi || info.kind() != AM_ParamKind::kInteger) return;
    const auto lo = static_cast<int32_t>(info.minValue);
    // With a range of 0 to 10000, hi becomes 4095, which gives 4096 names.
    const auto hi = std::min(static_cast<int32_t>(info.maxValue), lo + kGenericMaxModeValues - 1);
    modeMinimum = lo;
    for (int32_t v = lo; v <= hi; ++v) {
        const float value = static_cast<float>(v);
        char text[256] = {};
        vi->formatParameterValue(static_cast<int32_t>(info.ParamID), &value, text, sizeof text);
        out.push_back(cutModeName(text, kNameLength));
    }
}

void AM_View_GenericEQ_View::loadConfigurations() {
    const ParameterInfo* info = ports[kModePort].parameter;
    if (!info) {
        AM_printMessage("no ports yet?");
        // The loaded flag stays false here, so the next paint tries again.
        return;
    }
    readModeNames(*info, modeNames);
    for (std::size_t i = 0; i < modeNames.size(); ++i)
        addFilterConfigurationForName(modeMinimum + static_cast<int32_t>(i), modeNames[i].c_str());
    // Must be set before setEQMode below, which returns at once while it is false.
    configurationsLoaded = true;
    // The mode the parameter holds now: a reopened editor shows the layout in use.
    float current = info->defaultValue;
    // Named explicitly because this class's own override returns null for the mode port. Without a
    // value the parameter's default stands.
    if (const void* value = AM_FontControl::getParameterValuePointer(kModePort))
        std::memcpy(&current, value, sizeof current);
    setEQMode(static_cast<int32_t>(std::floor(current + 0.5f)));
}

// ---------------------------------------------------------------- shapes

AM_EQBandShapes AM_View_GenericEQ_View::shapes(int n) const {
    AM_EQBandShapes s;
    s.reference = static_cast<float>(n);
    s.xS = xS, s.yS = yS;
    s.mirror = AM_EQBandShapes::Mirror::kTruncateDifference;
    return s;
}

void AM_View_GenericEQ_View::addPeakBand(AM_Point* row, int n, float centre, float g, float bandQ) {
    shapes(n).peak(row, n, centre, g, bandQ);
}
void AM_View_GenericEQ_View::addLowShelfBand(AM_Point* row, int n, float centre, float g, float bandQ) {
    shapes(n).lowShelf(row, n, centre, g, bandQ);
}
void AM_View_GenericEQ_View::addHighShelfBand(AM_Point* row, int n, float centre, float g, float bandQ) {
    shapes(n).highShelf(row, n, centre, g, bandQ);
}
void AM_View_GenericEQ_View::addLowPassBand(AM_Point* row, int n, float centre, float g, float bandQ) {
    shapes(n).lowPass(row, n, centre, g, bandQ);
}
void AM_View_GenericEQ_View::addHighPassBand(AM_Point* row, int n, float centre, float g, float bandQ) {
    shapes(n).highPass(row, n, centre, g, bandQ);
}
void AM_View_GenericEQ_View::addBandPassBand(AM_Point* row, int n, float centre, float g, float bandQ) {
    shapes(n).bandPass(row, n, centre, g, bandQ);
}

// Goes through the virtual methods, so a subclass can replace a single shape. The meter curve
// passes one row to several bands in turn, so a shape has to add to the y values it finds. An
// unknown type leaves the row as it is.
void AM_View_GenericEQ_View::addBandShape(AM_Point* row, int n, float centre, float g, float bandQ,
                                          int32_t type) {
    switch (type) {
    case kPeak:
        addPeakBand(row, n, centre, g, bandQ);
        break;
    case kBandPass:
        addBandPassBand(row, n, centre, g, bandQ);
        break;
    case kLowShelf:
        addLowShelfBand(row, n, centre, g, bandQ);
        break;
    case kLowPass:
        addLowPassBand(row, n, centre, g, bandQ);
        break;
    case kHighShelf:
        addHighShelfBand(row, n, centre, g, bandQ);
        break;
    case kHighPass:
        addHighPassBand(row, n, centre, g, bandQ);
        break;
    default:
        break;
    }
}
