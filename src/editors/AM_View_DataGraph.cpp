// The data graph's ports, properties and path building (scope, spectrum, data rows, point cloud), its
// timer, layers, "Graph Mode" preference and style, mouse, paste and scope-source choice; the paint is
// in a file of its own.
#include "editors/AM_View_DataGraph.h"

#include "editors/AM_DataGraphLayers.h"
#include "editors/AM_DataGraphStyle.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_Context.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_ViewModuleRecord.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_ViewProperty.h"
#include "params/ParameterInfo.h"
#include "platform/AM_ClipboardSessions.h"
#include "platform/AM_GuiClipboard.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace amDataGraph {

// Each port's accepted type codes sit in a static array because the descriptor table below holds
// only a count and a pointer to them; the arrays must therefore stay alive as long as the table
// does.
const std::int32_t kDataSetTypes[] = {260};
const std::int32_t kMeterTypes[] = {3};
const std::int32_t kBlockTypes[] = {4};
const std::int32_t kFloatTypes[] = {1};
const std::int32_t kPointTypes[] = {1796};
const std::int32_t kIntegerTypes[] = {0};
// Row order has to match the Port enum: row 8 is kPortScopeSource1 and row 12 is kPortWheel, and
// the code indexes ports[] with those enum values. A port added in the middle shifts the rows here
// and the enum together, and the four scope sources must stay consecutive because they are reached
// as kPortScopeSource1 + i.
const AM_ViewPortDescriptor kPorts[AM_View_DataGraph::kPortCount] = {{0, "DataGraph Value", 1, kDataSetTypes},
                                                                     {1, "Oscilloscope", 1, kDataSetTypes},
                                                                     {2, "DoUpdate", 1, kMeterTypes},
                                                                     {3, "Plain Spectrum", 1, kBlockTypes},
                                                                     {4, "Blur", 1, kFloatTypes},
                                                                     {5, "Meter Value (On)", 1, kMeterTypes},
                                                                     {6, "Points", 1, kPointTypes},
                                                                     {7, "Meter Value (Off)", 1, kMeterTypes},
                                                                     {8, "ScopeSource1", 1, kIntegerTypes},
                                                                     {9, "ScopeSource2", 1, kIntegerTypes},
                                                                     {10, "ScopeSource3", 1, kIntegerTypes},
                                                                     {11, "ScopeSource4", 1, kIntegerTypes},
                                                                     {12, "Wheel", 1, kFloatTypes}};
// Same order as the Colour enum, and each name has to fit in 31 characters plus its terminator.
// The two graphic names below follow the Graphic enum in the same way.
constexpr char kColourNames[AM_View_DataGraph::kColourCount][32] = {
    "Background", "Border", "Value", "Value2", "Marks", "Grid", "Value3", "Value4"};
constexpr char kGraphicNames[2][32] = {"DataGraphBackground", "DataGraphAlphaMask"};
constexpr std::size_t kPasteTextKind = 23;

// Shared by every data graph: the logs that would repeat on every tick are written once per 101.
int noGraphCountdown = 0;
// Kept apart from the counter above so that a graph without a type cannot use up the log turn of a
// graph whose parameter is missing.
int missingCountdown = 0;

// A counter at 0 drops to -1 and fires at once, so the first problem is logged. It is then set to
// 100, the next 100 calls count it down to 0 silently, and the one after that fires again.
bool countdownFires(int& countdown) {
    if (--countdown >= 0) return false;
    countdown = 100;
    return true;
}

} // namespace amDataGraph

// Static, so one style holds for all data graphs at once: choosing it in one graph's menu changes
// what the others use on their next tick.
int AM_View_DataGraph::styleIndex = AM_DataGraphStyle::Glow;
long long AM_View_DataGraph::longestPaint[5] = {};

// The level table is computed from the height the base constructor has put into bounds, and it has
// to be filled before a scope path is built. No graph type is chosen here; that waits until a data
// port is bound.
AM_View_DataGraph::AM_View_DataGraph(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_FontControl(manager, rect) {
    setInstanceName(kTypeName);
    AM_DataGraph::fillLevelTable(bounds.height, levelTable);
    setupColoursAndGraphics(0, kPortCount, amDataGraph::kPorts, 0, nullptr, kColourCount,
                            amDataGraph::kColourNames, 2, amDataGraph::kGraphicNames, true);
    setFactory(&AM_createControl<AM_View_DataGraph>);
    refresh.lastTrigger = 0.111f; // the first real value counts as a change
    invalidate();
}

// Defined here rather than in the header because destroying the unique_ptr to the path layer needs
// the complete AM_Context type, which this file includes.
AM_View_DataGraph::~AM_View_DataGraph() = default;

// Writes the font properties first and this view's own after them; readProperty relies on that
// order to tell the two groups apart. The entries are given the addresses of this object's
// members, so the list is built anew on each call and must not outlive the view.
int AM_View_DataGraph::listProperties(AM_ViewProperty* out, int capacity) {
    int n = listFontProperties(out, capacity);
    const AM_ViewProperty own[] = {
        AM_ViewProperty::makeFloat("min dB", &minDb, -100, 10, -24, 1),
        AM_ViewProperty::makeFloat("range dB", &rangeDb, 6, 120, 48, 1),
        AM_ViewProperty::makeFloat("Line Width Graph", &lineWidthGraph, 0.5f, 5, 1, 0.1f),
        AM_ViewProperty::makeFloat("Line Width Normal", &lineWidthNormal, 0.5f, 5, 1, 0.1f),
        AM_ViewProperty::makeFloat("Line Width Thick", &lineWidthThick, 0.5f, 5, 1, 0.1f),
        AM_ViewProperty::makeInt("Redraws before Standby", &redrawsBeforeStandby, 1, 100, 5),
        AM_ViewProperty::makeInt("PolygonLine", &polygonLine, 0, 3, 0),
        AM_ViewProperty::makeFloat("Poly Xoff", &polyXoff, -10, 10, 0, 0.05f),
        AM_ViewProperty::makeFloat("Poly Yoff", &polyYoff, 0.5f, 10, 1, 0.05f),
        AM_ViewProperty::makeFloat("AverageFactor", &averageFactor, 1, 20, 7, 0.1f),
        AM_ViewProperty::makeFloat("xResolution", &xResolution, 0.1f, 1, 0.1f, 0.1f),
        AM_ViewProperty::makeInt("Label Position", &labelPosition, 0, 2, 0),
        AM_ViewProperty::makeFloat("hexagonClip", &hexagonClip, 0, 50, 0, 0.1f)};
    // Entries that no longer fit are dropped without notice, so the count returned covers just
    // what was written to out.
    for (const AM_ViewProperty& p : own)
        if (n < capacity) out[n++] = p;
    return n;
}

// The base stores the value first, then the float settings are brought back into the ranges given
// in listProperties; a "range dB" of 200, for instance, ends at 120.
void AM_View_DataGraph::readProperty(const char* propertyName, int32_t id, const char* value) {
    AM_FontControl::readProperty(propertyName, id, value);
    AM_ViewProperty list[kMaxListedProperties];
    const int count = listProperties(list, kMaxListedProperties);
    // The second listing call rewrites the same font entries and returns how many there are. That
    // number is the index of this view's first own property, so the holding starts there and
    // leaves the font settings alone.
    AM_DataGraphLayers::holdFloatsInRange(list, listFontProperties(list, kMaxListedProperties), count);
}

// ---------------------------------------------------------------- ports

void AM_View_DataGraph::connectParameterPort(int port, const ParameterInfo* info) {
    // Checked before anything else because the port number indexes ports[] further down.
    if (port < 0 || port >= kPortCount) return;
    // A null info unbinds the port. The graph type falls back to NoGraph only once none of the
    // four data ports is bound; if another one still is, the type stays as it was and its builder
    // copes with a missing parameter through missingParameter().
    if (!info) {
        AM_FontControl::connectParameterPort(port, nullptr);
        if (!bound(kPortDataSet) && !bound(kPortScope) && !bound(kPortSpectrum) && !bound(kPortPoints))
            graphType = GraphType_NoGraph;
        return;
    }
    // A spectrum parameter states its block size as its maximum, and only the exact size is
    // accepted. Returning before the base call leaves the port's earlier binding, if it had one,
    // untouched.
    if (port == kPortSpectrum && info->maxValue != static_cast<float>(AM_DataGraphSpectrum::kBlockBytes)) {
        AM_printMessage("AM_View_DataGraph::connectParameterPort %s Param 3 / %s is wrong type", name,
                        info->longName);
        path.clear();
        return;
    }
    // The selector's value texts are collected once, from the first scope source port to be bound,
    // so that handleMidiLearnMessage can later find a dropped source by its text. The 4096 limit
    // keeps a parameter with a huge range from filling memory, and without an interface the loop
    // does not run, so a later binding tries again.
    if (port >= kPortScopeSource1 && port < kPortScopeSource1 + kScopeSources && scopeSourceNames.empty()) {
        AM_View_Interface* vi = getViewInterface();
        const int low = static_cast<int>(info->minValue), high = static_cast<int>(info->maxValue);
        for (int v = low; vi && v <= high && v - low < 4096; ++v) {
            char text[32] = {};
            const float value = static_cast<float>(v);
            vi->formatParameterValue(static_cast<std::int32_t>(info->ParamID), &value, text, sizeof text);
            scopeSourceNames.emplace_back(text);
        }
    }
    AM_FontControl::connectParameterPort(port, info);
    if (ports[port].parameter != info) return; // refused by the base
    // The data port bound last decides what is drawn. Triggers, meters, blur, wheel and scope
    // sources leave the type alone.
    switch (port) {
    case kPortDataSet:
        graphType = GraphType_HorizontalPath;
        break;
    case kPortScope:
        graphType = GraphType_ScopeMinMax;
        break;
    case kPortSpectrum:
        graphType = GraphType_AnalyserSpectrum2048;
        break;
    case kPortPoints:
        graphType = GraphType_PointCloud;
        break;
    default:
        break;
    }
    // Whatever was bound may change the picture, so the path is marked for rebuilding even when
    // the graph type stayed the same.
    refresh.pathEmpty = true;
}

const void* AM_View_DataGraph::getParameterValuePointer(int) {
    return &dummyCell;
}

// Returns the engine's memory without copying or owning it. With no parameter or no interface the
// result is null and bytes is 0; otherwise bytes is set even if the pointer comes back null, so
// callers have to look at both. The finite check and the 1.0e9 ceiling keep the conversion from
// float to an integer size defined.
const std::uint8_t* AM_View_DataGraph::block(int port, std::size_t& bytes) {
    bytes = 0;
    const ParameterInfo* info = ports[port].parameter;
    AM_View_Interface* vi = getViewInterface();
    if (!info || !vi) return nullptr;
    // The size is the parameter's, with or without a block behind it (a missing spectrum is drawn
    // as a straight line, a short one is refused).
    if (std::isfinite(info->maxValue) && info->maxValue > 0)
        bytes = static_cast<std::size_t>(std::min(info->maxValue, 1.0e9f));
    return static_cast<const std::uint8_t*>(vi->getParameterValue(static_cast<std::int32_t>(info->ParamID)));
}

// An unbound port or a missing interface reads as 0, which callers cannot tell from a real 0;
// where the difference matters they ask bound() first.
float AM_View_DataGraph::portFloat(int port) {
    const ParameterInfo* info = ports[port].parameter;
    AM_View_Interface* vi = getViewInterface();
    return info && vi ? vi->getParameterFloat(static_cast<std::int32_t>(info->ParamID)) : 0.0f;
}

// Maps the meter's own range to 0..1: with a range of -60..0, a value of -15 gives 45 / 60 = 0.75.
// An empty range would divide by zero and gives 0, as does a result that is not finite, since
// clamp would let a NaN through.
float AM_View_DataGraph::normalisedMeter(int port) {
    const ParameterInfo* info = ports[port].parameter;
    if (!info || info->maxValue == info->minValue) return 0.0f;
    const float v = (portFloat(port) - info->minValue) / (info->maxValue - info->minValue);
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

// ---------------------------------------------------------------- path building

void AM_View_DataGraph::missingParameter(const char* text) {
    // A script that binds the graph type's port away: the host must not end for it.
    if (amDataGraph::countdownFires(amDataGraph::missingCountdown)) AM_printMessage("%s (%s)", text, name);
    // The path is cleared on every call, not just on those that log, so the last good curve does
    // not stay on screen as if it were live.
    path.clear();
}

namespace {
// Scope, spectrum and point cloud draw their path as row 0.
void holdAsOneRow(AM_DataGraphPath& path) {
    // The builders that call this fill only the points. Without a row entry covering them, code
    // that walks the path by rows would find stale or no rows.
    path.rowCount = 1;
    path.rowFirst[0] = 0;
    path.rowPoints[0] = path.count();
}
} // namespace

// Each builder checks the graph type itself, so a direct call for another type leaves the path as
// it is. The scope turns its levels into heights through levelTable, which must match the current
// bounds.
void AM_View_DataGraph::buildScopePath() {
    if (graphType != GraphType_ScopeMinMax) return;
    if (!bound(kPortScope)) return missingParameter("graphType == GraphType_ScopeMinMax but no parameter");
    std::size_t bytes = 0;
    const std::uint8_t* levels = block(kPortScope, bytes);
    AM_DataGraph::buildScopePath(levels, bytes, bounds.width, levelTable, path);
    holdAsOneRow(path);
}

void AM_View_DataGraph::buildSpectrumPath() {
    if (graphType != GraphType_AnalyserSpectrum2048) return;
    if (!bound(kPortSpectrum))
        return missingParameter("GraphType == GraphType_AnalyserSpectrum2048 but no parameter");
    const ParameterInfo* info = ports[kPortSpectrum].parameter;
    std::size_t bytes = 0;
    const std::uint8_t* data = block(kPortSpectrum, bytes);
    // Binding already demands the exact block size, so this catches a parameter whose maximum has
    // become smaller since. It has to come before build(), which is handed the data together with
    // that size.
    if (bytes < AM_DataGraphSpectrum::kBlockBytes) {
        AM_printMessage("AM_View_DataGraph %s Param 3 / %s is wrong type", name, info->longName);
        path.clear();
        return;
    }
    if (spectrum.build(data, bytes, bounds.width, bounds.height, rangeDb, path) ==
        AM_DataGraphSpectrum::WrongBlock)
        AM_printMessage("AM_View_DataGraph %s Param 3 / %s is wrong type", name, info->longName);
    holdAsOneRow(path);
}

void AM_View_DataGraph::buildHorizontalPath() {
    if (graphType != GraphType_HorizontalPath) return;
    if (!bound(kPortDataSet))
        return missingParameter("GraphType == GraphType_HorizontalPath but no parameter");
    // Declared at function level because set may point at it until the end of the switch; inside
    // the else branch it would be gone before the builders read it.
    AM_DataGraphSet fromBlock;
    const AM_DataGraphSet* set = nullptr;
    // Pasted numbers take precedence over the engine's block, but the data port must still be
    // bound, as the check above comes first.
    if (pasted) {
        set = &*pasted;
    } else {
        std::size_t bytes = 0;
        const std::uint8_t* data = block(kPortDataSet, bytes);
        if (data && AM_DataGraphSet::parse(data, bytes, fromBlock)) set = &fromBlock;
    }
    // Reached when the engine has no block or the block does not parse: an empty graph is drawn
    // instead of the previous one.
    if (!set) {
        path.clear();
        return;
    }
    // 1 draws columns shaped by the four poly settings, while 2 and 3 share one envelope builder
    // that is told which of them is meant. Any other value, 0 included, draws plain lines.
    switch (polygonLine) {
    case 1:
        AM_DataGraph::buildRowColumns(*set, bounds.width, bounds.height,
                                      {polyXoff, polyYoff, averageFactor, xResolution}, path);
        break;
    case 2:
    case 3:
        AM_DataGraph::buildRowEnvelope(*set, bounds.width, bounds.height, polygonLine, lineWidthNormal, path);
        break;
    default:
        // Only this mode is given the on and off meter values and the matching indices; the other
        // modes leave onIndex and offIndex as they were.
        AM_DataGraph::buildRowLines(*set, bounds.width, bounds.height, onValue, offValue, path, onIndex,
                                    offIndex);
        break;
    }
}

void AM_View_DataGraph::buildPointCloud() {
    if (graphType != GraphType_PointCloud) return;
    if (!bound(kPortPoints)) return missingParameter("GraphType == GraphType_PointCloud but no parameter");
    std::size_t bytes = 0;
    const std::uint8_t* data = block(kPortPoints, bytes);
    AM_DataGraph::buildPointCloud(data, bytes, bounds.width, bounds.height, path);
    holdAsOneRow(path);
}

float AM_View_DataGraph::dbToY(float db) {
    return AM_DataGraph::dbToY(db, bounds.height, rangeDb);
}

// Dispatches to the one builder that fits the graph type; the builders are virtual, so a subclass
// can replace a single kind of path. With no type set, the path is cleared on every call but the
// log line appears rarely.
void AM_View_DataGraph::calculatePath() {
    switch (graphType) {
    case GraphType_HorizontalPath:
        buildHorizontalPath();
        break;
    case GraphType_ScopeMinMax:
        buildScopePath();
        break;
    case GraphType_AnalyserSpectrum2048:
        buildSpectrumPath();
        break;
    case GraphType_PointCloud:
        buildPointCloud();
        break;
    default:
        if (amDataGraph::countdownFires(amDataGraph::noGraphCountdown))
            AM_printMessage("AM_View_DataGraph::calculatePath() with GraphType == GraphType_NoGraph");
        path.clear();
        break;
    }
}

// ---------------------------------------------------------------- refresh

void AM_View_DataGraph::timer() {
    if (!isVisible(false)) return;
    bool metersChanged = false;
    // Meters are compared with the value last stored, not with the last tick, so a slow drift in
    // steps below 1e-5 still counts once it has added up. An unbound meter keeps its old value.
    for (const int port : {static_cast<int>(kPortMeterOn), static_cast<int>(kPortMeterOff)}) {
        if (!bound(port)) continue;
        const float v = normalisedMeter(port);
        float& stored = port == kPortMeterOn ? onValue : offValue;
        if (std::fabs(v - stored) > 1e-5f) stored = v, metersChanged = true;
    }
    const bool hasTrigger = bound(kPortDoUpdate);
    // The 0 used for an unbound trigger is no reading; hasTrigger goes along to tick() so that the
    // two cases can be told apart.
    const float trigger = hasTrigger ? portFloat(kPortDoUpdate) : 0.0f;
    // The tick decides whether this round draws at all, from the style, the trigger, the standby
    // count and the meters. When it declines, neither the layer nor the window is touched, which
    // is what makes an idle graph cheap.
    if (!refresh.tick(styleIndex == AM_DataGraphStyle::Eco, hasTrigger, trigger, redrawsBeforeStandby,
                      metersChanged))
        return;
    // The layer is brought up to date before invalidate(), so the paint that follows finds the new
    // picture.
    renderGraphLayer(true);
    ++redraws;
    invalidate();
}

// The level table depends on the height and is refilled first, because the layer drawing further
// down may rebuild a scope path from it. Without a layer yet, marking the path as empty is enough.
void AM_View_DataGraph::boundsChanged() {
    AM_DataGraph::fillLevelTable(bounds.height, levelTable);
    refresh.pathEmpty = true;
    if (pathLayer) {
        const float s = layerScale();
        // Rounded up so that the layer covers the last partial pixel: a width of 101 at scale 1.25
        // is 126.25 and becomes 127.
        pathLayer->resize(static_cast<int>(std::ceil(bounds.width * s)),
                          static_cast<int>(std::ceil(bounds.height * s)));
        pathLayer->clear();
        pathLayer->setScale(s);
        renderGraphLayer(true);
    }
    invalidate();
}

float AM_View_DataGraph::layerScale() const {
    return AM_DataGraphLayers::layerScale(viewMan, layerScaleOverride);
}

std::unique_ptr<AM_Context> AM_View_DataGraph::makeLayer(int width, int height) {
    return AM_DataGraphLayers::makeLayer(viewMan, width, height);
}

// ---------------------------------------------------------------- styles and menus

void AM_View_DataGraph::readGraphModePreference() {
    styleIndex = AM_DataGraphLayers::readStyle(viewMan, kTypeName, styleIndex);
}

// The list receives bare pointers, so both items are function statics that outlive the call. They
// are built on the first call, and which one is offered depends on whether the scope port is bound
// at that moment.
void AM_View_DataGraph::listPreferences(std::vector<const AM_ViewPreferenceItem*>& list) {
    static const AM_ViewPreferenceItem three = AM_DataGraphLayers::styleItem(kTypeName, 3),
                                       five = AM_DataGraphLayers::styleItem(kTypeName, 5);
    list.push_back(bound(kPortScope) ? &five : &three);
}

bool AM_View_DataGraph::isListeningToPreference(const char* preference) const {
    return preference && std::strcmp(preference, "Graph Mode") == 0;
}

// The value passed in is only logged; the style is read again through the view manager. Null texts
// are replaced by empty ones because %s must not be given a null pointer.
void AM_View_DataGraph::notifyPreferenceChanged(const char* preference, const char* value) {
    AM_printMessage("notifyPreferenceChanged %s %s, %s", name, preference ? preference : "",
                    value ? value : "");
    readGraphModePreference();
}

std::vector<std::string> AM_View_DataGraph::styleMenuEntries() const {
    return AM_DataGraphLayers::styleMenuEntries(bound(kPortScope));
}

void AM_View_DataGraph::storeStyle(int style) {
    styleIndex = style;
    AM_DataGraphLayers::storeStyle(viewMan, kTypeName, style);
}

// With modifier bit 2 set, the press opens the style menu and is used up. Any other press drops
// the pasted numbers, so the graph returns to the engine's data, and returns false to report the
// press as not handled.
bool AM_View_DataGraph::mouseDown(float x, float y, uint32_t modifiers) {
    if (modifiers & 2) {
        AM_DataGraphLayers::showStyleMenu(viewMan, this, x, y, bound(kPortScope), styleIndex);
        return true;
    }
    pasted.reset();
    refresh.pathEmpty = true;
    invalidate();
    return false;
}

// Only the direction of the step counts, not its size: each event moves the value by one whole
// unit. At 4 in a range of 0..4, another step up stays at 4.
void AM_View_DataGraph::mouseWheel(float, float, uint32_t, float step) {
    const ParameterInfo* info = ports[kPortWheel].parameter;
    if (!info) return;
    const float v =
        std::clamp(portFloat(kPortWheel) + (step > 0.0f ? 1.0f : -1.0f), info->minValue, info->maxValue);
    sendPortValue(kPortWheel, &v);
}

bool AM_View_DataGraph::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                          void* pointer) {
    // The item packs two numbers: the group in the low 16 bits and the id in the high 16. For
    // example 0x00330005 is group 5, id 51, which stores style 1.
    const uint32_t group = item & 0xffffu, id = item >> 16;
    if (chosen && mode != kEditMenuContext && group == kGroupOwn) {
        if (id >= kFirstStyleId && id < kFirstStyleId + 10) {
            // Ids 50 to 59 are all taken as style commands, but only the first five name a style;
            // 55 to 59 are swallowed without effect and do not reach the base.
            if (id - kFirstStyleId < 5) storeStyle(static_cast<int>(id - kFirstStyleId));
            return true;
        }
        if (id == kPasteId) {
            auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
            std::shared_ptr<AM::Paste::Session> session = manager ? manager->getPasteSession() : nullptr;
            if (session)
                for (const auto& entry : session->content.items)
                    if (auto text = entry ? entry->getText(amDataGraph::kPasteTextKind) : std::nullopt) {
                        // Only the first clipboard item that yields text is used. Null entries and
                        // items without this kind of text are passed over.
                        pasteText(*text);
                        break;
                    }
            return true;
        }
    }
    return AM_FontControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

// A text that does not parse leaves an earlier pasted set in place. Parsing goes into a local set
// first, so a failed attempt cannot leave pasted half filled.
void AM_View_DataGraph::pasteText(std::string_view text) {
    AM_DataGraphSet set;
    if (paste.parse(text, set)) {
        pasted = std::move(set);
        refresh.pathEmpty = true;
    }
    invalidate();
}

// ---------------------------------------------------------------- scope sources

void AM_View_DataGraph::selectScopeSource(int index) {
    if (index < 0) return;
    const float value = static_cast<float>(index);
    for (int i = 0; i < kScopeSources; ++i) {
        const int port = kPortScopeSource1 + i;
        if (!bound(port)) continue;
        const float old = portFloat(port);
        if (old != 0.0f) continue;
        AM_printMessage("v %f", static_cast<double>(old));
        sendPortValue(port, &value);
        // Taking a free port restarts the turn, so once all four are in use the next choices
        // replace source 1, then source 2, and so on.
        roundRobin = 0;
        return;
    }
    for (int tries = 0; tries < kScopeSources; ++tries) {
        const int port = kPortScopeSource1 + roundRobin;
        // Advanced before the bound check so that an unbound port is stepped over; the loop ends
        // after four tries even if none of the ports is bound.
        roundRobin = (roundRobin + 1) % kScopeSources;
        if (!bound(port)) continue;
        sendPortValue(port, &value);
        return;
    }
}

// Without a bound scope source the base decides alone. With one, kind 0 is accepted at once, and
// kind 4 needs a parameter index in indexRecord[0] whose parameter exists and has flag 0x10000
// set, the same test handleMidiLearnMessage applies.
bool AM_View_DataGraph::canAssignModule(int32_t kind, const char* sourceName, const int32_t* indexRecord) {
    bool anySource = false;
    for (int i = 0; i < kScopeSources; ++i)
        anySource = anySource || bound(kPortScopeSource1 + i);
    if (!anySource) return AM_FontControl::canAssignModule(kind, sourceName, indexRecord);
    if (kind == 0) return true;
    if (kind == 4 && indexRecord) {
        AM_View_Interface* vi = getViewInterface();
        const ParameterInfo* info = vi ? vi->getParameterInfo(indexRecord[0], false) : nullptr;
        return info && (info->flags & 0x10000u);
    }
    return AM_FontControl::canAssignModule(kind, sourceName, indexRecord);
}

void AM_View_DataGraph::handleMidiLearnMessage(int32_t kind, const char* sourceName,
                                               const int32_t* indexRecord) {
    AM_View_Interface* vi = getViewInterface();
    if (kind == 0 && vi) {
        AM_printMessage("AM_View_DataGraph figure out assigning %s", sourceName ? sourceName : "");
        // A missing index record is passed on as -1. If the lookup finds no module, the negative
        // index skips the selection and the message goes on to the base.
        const int32_t index = vi->findModuleIndex(sourceName, indexRecord ? indexRecord[0] : -1);
        // The base would write the same source into the first selector again: the drop is handled.
        if (index >= 0) return selectScopeSource(index);
    } else if (kind == 4 && vi && indexRecord && !scopeSourceNames.empty()) {
        const ParameterInfo* info = vi->getParameterInfo(indexRecord[0], false);
        const AM_ViewModuleRecord* module = info ? vi->getModuleRecord(info->moduleIndex) : nullptr;
        if (info && module && (info->flags & 0x10000u)) {
            char wanted[80];
            // The selector's texts are matched in the form "module:parameter", so short names Osc
            // and Out look for "Osc:Out". The comparison is exact, and the first match wins.
            std::snprintf(wanted, sizeof wanted, "%s:%s", module->shortName, info->shortName);
            for (std::size_t j = 0; j < scopeSourceNames.size(); ++j)
                if (scopeSourceNames[j] == wanted) {
                    AM_printMessage("Entry %d - %s", static_cast<int>(j), wanted);
                    selectScopeSource(static_cast<int>(j));
                    break;
                }
        }
    }
    AM_FontControl::handleMidiLearnMessage(kind, sourceName, indexRecord);
}
