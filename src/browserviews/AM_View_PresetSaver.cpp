// The preset saver: the control bound to a module (or a tuning table) that saves its preset in the
// chosen format, with its paint, properties and an edit menu to attach a pane.
#include "browserviews/AM_View_PresetSaver.h"

#include "browser/ModulePresetList.h"
#include "browserviews/PresetViewText.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_IModulePresetList.h"
#include "gui/AM_ViewMenuTable.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_ViewProperty.h"
#include "params/ParameterInfo.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// The order must follow the Colour enum, because getColour(kBorder) and the like look a colour up
// by index. Each name has 31 characters at most, plus its terminator.
constexpr char kSaverColourNames[AM_View_PresetSaver::kColourCount][32] = {"Background", "Border", "Text",
                                                                           "BackgroundHilite", "TextHilite"};
constexpr char kSaverGraphicNames[AM_View_PresetSaver::kGraphicCount][32] = {"PresetSaverBackground",
                                                                             "PresetSaverForeGround"};
constexpr int32_t kSaverTextTypes[] = {static_cast<int32_t>(AM_ParamKind::kComplexText)};
constexpr int32_t kSaverFormatTypes[] = {0, 1, 2, 5};
// The lock port takes a tuning saver's table (a block of floats) too.
constexpr int32_t kSaverLockTypes[] = {0,
                                       1,
                                       2,
                                       3,
                                       4,
                                       5,
                                       static_cast<int32_t>(AM_ParamKind::kComplexText),
                                       static_cast<int32_t>(AM_ParamKind::kComplexFloatBlock)};
// Each row's first number is the Port enum value, and its third must equal the length of the type
// array beside it. The rows keep raw pointers to those arrays, which therefore live at namespace
// scope.
constexpr AM_ViewPortDescriptor kSaverPorts[AM_View_PresetSaver::kPortCount] = {
    {0, "MPreset", 1, kSaverTextTypes},
    {1, "Format", 4, kSaverFormatTypes},
    {2, "Lockable", static_cast<int32_t>(std::size(kSaverLockTypes)), kSaverLockTypes}};

} // namespace

AM_View_PresetSaver::AM_View_PresetSaver(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, kPortCount, kSaverPorts, 0, nullptr, kColourCount, kSaverColourNames,
                            kGraphicCount, kSaverGraphicNames, false);
    setFactory(&AM_createControl<AM_View_PresetSaver>);
    setInstanceName(kTypeName);
    // Only room set aside early; a longer name still fits, since std::string grows as needed.
    presetNameText.reserve(64);
}

AM_View_PresetSaver::~AM_View_PresetSaver() = default;

ModulePresetList* AM_View_PresetSaver::findList() const {
    return PresetViewText::findList(getViewInterface(), listName);
}

// The tests run left to right, so a null list answers false before anything is read through it.
bool AM_View_PresetSaver::databaseReady(const ModulePresetList* list) const {
    return list && list->sharedDatabase() && PresetViewText::scanState(list) == 6;
}

// An unbound port 0 or the list name "Presets" gives 0 before the parameter's name is looked at.
// The "Tuning" comparison is exact and case-sensitive, as in connectParameterPort, and the two
// must stay in step.
int AM_View_PresetSaver::presetKind() const {
    const ParameterInfo* bound = ports[kPortPreset].parameter;
    if (!bound || listName == "Presets") return 0;
    return std::strcmp(bound->longName, "Tuning") == 0 ? AM_IModulePresetList::kKindTuning
                                                       : AM_IModulePresetList::kKindModule;
}

// ---------------------------------------------------------------- binding

void AM_View_PresetSaver::connectParameterPort(int port, const ParameterInfo* info) {
    // A null info skips both bind helpers, so listName and moduleName keep their earlier values.
    // The helpers get info as an argument because the base class call comes after them.
    if (port == kPortPreset && info) {
        if (std::strcmp(info->longName, "Tuning") == 0)
            bindTuning(info);
        else
            bindModule(info);
    }
    AM_ViewControl::connectParameterPort(port, info);
}

void AM_View_PresetSaver::bindTuning(const ParameterInfo* info) {
    AM_View_Interface* vi = getViewInterface();
    if (!vi) return;
    // Zeroed first, so listName becomes an empty string if the call below writes nothing.
    char made[64] = {};
    vi->addTuningMenuItem(made, sizeof made, info);
    listName = made;
    const AM_IModulePresetList* list = vi->findPresetList(listName.c_str());
    const ModulePresetList* model = PresetViewText::findList(vi, listName);
    // The browser model's module name wins, then the preset list's own name, then an empty string
    // when neither list is found.
    moduleName = model ? model->moduleName() : list ? list->getName() : "";
    const AM_ViewModuleRecord* record = vi->getModuleRecord(info->moduleIndex);
    const char* module = record ? record->shortName : nullptr;
    // The lock parameter is looked up by name in the module that owns the tuning parameter.
    // Without a module record there is no name to search with, and the log line below is the only
    // result.
    const ParameterInfo* lock = module ? vi->findParameterByName(module, "MTunT") : nullptr;
    if (lock) {
        AM_ViewControl::connectParameterPort(kPortLockable, lock);
        connectParameter("Lockable", module, "MTunT", nullptr);
    } else {
        AM_printMessage("NO TUNINGTBALE FOUND - %s", module ? module : "");
    }
}

void AM_View_PresetSaver::bindModule(const ParameterInfo* info) {
    listName = info->longName;
    moduleName = info->shortName;
    // The list is added only when none has this name, so a second saver bound to the same module
    // shares the first one's list. The maxValue test matters because converting a negative float
    // to an unsigned integer is undefined.
    if (AM_View_Interface* vi = getViewInterface())
        if (!vi->findPresetList(listName.c_str()))
            vi->addModulePresetList(listName.c_str(), moduleName.c_str(), AM_IModulePresetList::kKindModule,
                                    info->maxValue > 0.0f ? static_cast<std::uint64_t>(info->maxValue) : 0);
    // A control named "_PresetType" under the root, if there is one, shows the list name. A panel
    // without it is skipped silently.
    AM_Tree* top = viewMan ? viewMan->getRootControl() : nullptr;
    if (auto* type = top ? dynamic_cast<AM_ViewControl*>(top->findByName("_PresetType")) : nullptr)
        type->setText(listName.c_str());
}

// Text for a bound port 0 is handled here in full and returns early. A format value is noted and
// then still goes on to the base class, as does everything else.
void AM_View_PresetSaver::setPortValue(int32_t port, const void* value) {
    if (port == kPortPreset && value && ports[kPortPreset].parameter) {
        const ParameterInfo* info = ports[kPortPreset].parameter;
        const auto* text = static_cast<const char*>(value);
        // The capacity bounds the scan for the terminator, so text that fills its block without
        // one is not read past its end. With no positive maxValue the limit is 4096 bytes.
        const std::size_t capacity = info->maxValue > 0.0f ? static_cast<std::size_t>(info->maxValue) : 0;
        presetNameText.assign(text, strnlen(text, capacity ? capacity : 4096));
        invalidate();
        // The base would read the text as a number.
        if (ports[kPortPreset].listenerCount != 0)
            sendToHost(kStateIsControl, kMsgPortValue, port, const_cast<void*>(value));
        return;
    }
    if (port == kPortFormat && value && ports[kPortFormat].parameter) {
        // The value arrives as the bytes of a float and the cast drops any fraction, so 2.0
        // selects format 2. The choice is passed to the view interface as well as kept here.
        float v = 0.0f;
        std::memcpy(&v, value, sizeof v);
        currentFormat = static_cast<int32_t>(v);
        if (AM_View_Interface* vi = getViewInterface()) vi->setPresetSaveFormat(currentFormat);
    }
    AM_ViewControl::setPortValue(port, value);
}

void AM_View_PresetSaver::setPresetNameText(const std::string& text) {
    const ParameterInfo* info = ports[kPortPreset].parameter;
    if (!info) return;
    const std::size_t capacity = info->maxValue > 0.0f ? static_cast<std::size_t>(info->maxValue) : 0;
    std::string cut = text;
    // One byte is left for the terminator: with a maxValue of 32, a 40-byte name is cut to 31. A
    // capacity of 0 means no cut.
    if (capacity > 0 && cut.size() > capacity - 1) cut.resize(capacity - 1);
    sendPortValue(kPortPreset, cut.c_str());
    // sendPortValue passes the name on; this call updates the saver's own text and repaints it.
    setPortValue(kPortPreset, cut.c_str());
}

void AM_View_PresetSaver::mouseWheel(float x, float y, uint32_t modifiers, float step) {
    (void)x, (void)y, (void)modifiers, (void)step; // the wheel stays with the saver
}

// ---------------------------------------------------------------- drawing

void AM_View_PresetSaver::paint(AM_Context& context) {
    // Paired with popClipRect at the end, so an early return added between them would leave the
    // clip stack unbalanced.
    context.pushClipRect();
    context.intersectClipRect(bounds);
    if (AM_Graphic* face = getGraphic(kBackgroundGraphic)) face->draw(context, bounds, 1.0f);
    if (AM_Colour* fill = getColour(kBackground)) {
        context.setColour(fill);
        context.fillRect(bounds);
    }
    if (AM_Colour* border = getColour(kBorder)) {
        context.setColour(border);
        // The half-pixel inset keeps a one-pixel line inside the bounds: for x 0 and width 26 the
        // path runs from 0.5 to 25.5, and the stroke covers 0 to 26.
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f},
                           1.0f);
    }
    AM_Colour* ink = getColour(kText);
    if (ink && ports[kPortPreset].parameter) {
        context.setFont(nullptr);
        context.setFontSize(fontSize);
        context.setColour(ink);
        AM_Rect line = bounds;
        // Moves only the copy used for the text; bounds and the clip stay put, so text shifted
        // past the edge is cut off.
        line.y += fontVOffset;
        context.drawText(presetNameText.empty() ? "none" : presetNameText.c_str(), line, textHAlign,
                         textVAlign == 1);
    }
    context.popClipRect();
}

// ---------------------------------------------------------------- properties and the edit menu

int AM_View_PresetSaver::listProperties(AM_ViewProperty* out, int capacity) {
    // Built on every call because the entries point at this instance's own flags; a static table
    // would tie all savers to the first one.
    const AM_ViewProperty all[] = {AM_ViewProperty::makeOnOff("openBrowserOption", &openBrowser, true),
                                   AM_ViewProperty::makeOnOff("canCopyPaste", &canCopyPaste, true),
                                   AM_ViewProperty::makeOnOff("canSave", &canSave, true)};
    int n = 0;
    // Stops at the smaller of 3 and capacity, so a capacity of 2 writes two entries and returns 2,
    // and zero or less writes nothing.
    for (; n < 3 && n < capacity; ++n)
        out[n] = all[n];
    return n;
}

void AM_View_PresetSaver::writeProperties(std::FILE* file) {
    AM_ViewControl::writeProperties(file);
    // The pane is stored by name, which readProperty looks up again, so the name has to identify
    // the pane under the root control.
    if (file && clientPane)
        std::fprintf(file, "\nPROPERTY control='%s' name='clientpane' id='1' value='%s'", name,
                     clientPane->getName());
}

void AM_View_PresetSaver::readProperty(const char* propertyName, int32_t id, const char* value) {
    AM_ViewControl::readProperty(propertyName, id, value);
    if (!propertyName || std::strcmp(propertyName, "clientpane") != 0) return;
    AM_Tree* top = viewMan ? viewMan->getRootControl() : nullptr;
    // The pane must already exist under the root when this property is read. Otherwise the lookup
    // yields null, any earlier attachment is dropped and the log says so.
    clientPane = top && value ? dynamic_cast<AM_ViewControl*>(top->findByName(value)) : nullptr;
    if (!clientPane)
        AM_printMessage("%s wants clientpane %s, but it doesn't exist", name, value ? value : "");
}

void AM_View_PresetSaver::buildEditMenu(float x, float y, bool open) {
    if (!viewMan) return;
    if (open) {
        AM_openEditMenu(*this, x, y);
    }
    // Passing false makes the base class add its items without showing the menu, so the pane
    // submenu can follow them.
    AM_ViewControl::buildEditMenu(x, y, false);
    viewMan->addMenuItem(0, 0, "-", nullptr, AM_ViewMenuItem::kSeparator);
    const int32_t attach = viewMan->addSubMenu(0, "Attach Pane");
    ControlListQuery query{nullptr, clientPane};
    // The query is a local variable, so a receiver may use it only during this call. It carries
    // the current clientPane along with the submenu to fill.
    sendToHost(kStateIsControl, kMsgListAllContainers, attach, &query);
    if (open) viewMan->showPopupMenu();
}

void AM_View_PresetSaver::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    // A pane attached by name must not outlive the control it names.
    if (kind == kMsgGone && sender && sender == static_cast<AM_Object*>(clientPane)) clientPane = nullptr;
    AM_ViewControl::receiveMessage(sender, kind, index, data);
}
