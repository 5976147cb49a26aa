// The start-up of an editor: preferences, gamma and scale, themes, the edit root pane and root
// control, the set-up scripts and the skin, the window fitted to the layout, and the announcement
// to the engine.
#include "gui/AM_ViewMan.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_NameTables.h"
#include "foundation/AM_ObjectHost.h"
#include "graphics/AM_Context.h"
#include "gui/AM_RootView.h"
#include "gui/AM_ViewInstanceRecord.h"
#include "gui/AM_View_Interface.h"
#include "gui/AM_View_Pane.h"
#include "params/ParameterInfo.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char* kInitNoGuiResources = "Installation Issue: No GUI resources";

} // namespace

double AM_ViewMan::elapsedMilliseconds() const {
    const double now =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    return (now - startSeconds) * 1000.0;
}

void AM_ViewMan::derivePath(int32_t kind, const char* fileName) {
    std::string scripts;
    if (hasPath(kind) || !fileName || !getPath(kPathScripts, scripts)) return;
    const std::filesystem::path joined =
        std::filesystem::path(
            std::u8string(reinterpret_cast<const char8_t*>(scripts.data()), scripts.size())) /
        fileName;
    const std::u8string text = joined.u8string();
    setPath(kind, std::string(text.begin(), text.end()).c_str());
}

void AM_ViewMan::setPreferenceUIInfos() {
    registerViewsPreferences();
}

void AM_ViewMan::fitWindowToLayout(AM_Rect& windowRect) {
    AM_ViewControl* root = getRootView();
    AM_ViewControl* first = root ? root->getFirstChildControl() : nullptr;
    if (!first) return;
    AM_Rect extent;
    first->getExtent(extent, false);
    first->moveBy(-extent.x, -extent.y, false, false);
    const AM_Rect size{0.0f, 0.0f, extent.width, extent.height};
    if (AM_ViewControl* pane = getEditRootPane())
        pane->setBounds({pane->getBounds().x, pane->getBounds().y, size.width, size.height});
    root->setBounds({root->getBounds().x, root->getBounds().y, size.width, size.height});
    windowRect.width = std::round(extent.width * guiScale);
    windowRect.height = std::round(extent.height * guiScale);
    setViewOrigin(0.0f, 0.0f);
}

void AM_ViewMan::initialize(AM_Rect& windowRect) {
    // 1. One more editor of the instance record.
    AM_printMessage("AM_ViewMan::initialize");
    AM_ViewInstanceRecord* record = setUpInstanceRecord();
    if (record) ++record->useCount;
    AM_printMessage("numInstances %d", record ? record->useCount : 0);

    // 2. Built-ins and preferences. The first editor of the record reads the preference file before
    // the defaults are registered: a default only fills a key the file does not hold.
    registerBuiltIns();
    const bool preferencesRead = record && record->useCount == 1;
    if (preferencesRead) loadPreferences();
    setPreferenceUIInfos();

    auto core = [this](const char* name) -> const ParameterInfo* {
        return viewInterface ? viewInterface->findParameterByName("PCore", name) : nullptr;
    };
    // 3. The preset list the skin switcher and the browser share.
    if (const ParameterInfo* gFile = core("GFile"))
        viewInterface->addModulePresetList("Presets", "main", 0, static_cast<std::uint64_t>(gFile->maxValue));

    // 4. Gamma.
    const int32_t gamma =
        AM_findGammaIndex(readTextPreference("AllViews", "Graphics Gamma", 0, "neutral", 1));
    if (gamma >= 0) setGraphicsGamma(gamma);

    // 5. Scale: the instance's own value, else the user's default size.
    int32_t entry = -1;
    if (const ParameterInfo* gScale = core("GScale")) {
        const float raw = viewInterface->getParameterFloat(static_cast<int32_t>(gScale->ParamID));
        // Host state carries the value: anything outside the table counts as no override.
        const auto v = std::isfinite(raw) && raw >= -3.0f && raw <= 10.0f ? static_cast<int32_t>(raw) : 0;
        if (v != 0) {
            entry = v + 3;
            AM_printMessage(
                "Ignoring GUI scale value from preferences since this instance has an overwrite value. "
                "Applying %d -> %f",
                entry, static_cast<double>(scaleOfEntry(entry)));
        } else {
            AM_printMessage("No instance-specific GUI scale value found. Trying to load default GUI scale "
                            "from preferences.");
            const int32_t named = AM_findNameSlot(AM_PrefUISizeNames, kScaleCount,
                                                  readPreference("AllViews", "DefaultUISize", 0));
            if (named >= 0) {
                entry = named;
                AM_printMessage("Using default GUI scale value on init from preferences. Applying %d -> %f",
                                entry, static_cast<double>(scaleOfEntry(entry)));
            }
        }
    } else {
        AM_printMessage("NO GUIScale on init");
    }
    if (entry >= 0) {
        guiScale = scaleOfEntry(entry);
        inverseGuiScale = 1.0f / guiScale;
        if (AM_Context* context = getContext()) context->setScale(guiScale);
    }

    // 6, 7. The skin's images, then the installed themes.
    std::string images;
    if (getPath(kPathImages, images))
        setImagesPath(std::filesystem::path(
                          std::u8string(reinterpret_cast<const char8_t*>(images.data()), images.size())),
                      0);
    else
        AM_printMessage("ERROR(AM_ViewMan::initialize): image path not set.");
    createDataFolders();

    // 8, 9. The pane that holds the whole editor.
    if (skinEditing) windowRect.width = 2048.0f, windowRect.height = 1024.0f;
    auto* editRoot = new AM_View_Pane(this, windowRect);
    editRoot->setName("editRootControl");
    editRoot->setControlFlags(0);
    editRoot->setColour(nullptr, 0);
    registerControl(editRoot, nullptr);
    setEditRootPane(editRoot);

    // 10, 11. The set-up scripts.
    if (skinEditing) {
        derivePath(kPathEditorSetup, "EditorSetup.txt");
        std::string setup;
        std::error_code ec;
        if (getPath(kPathEditorSetup, setup) &&
            std::filesystem::exists(std::filesystem::path(std::u8string(
                                        reinterpret_cast<const char8_t*>(setup.data()), setup.size())),
                                    ec))
            loadSetup(setup.c_str(), 0,
                      nullptr); // the tools are no part of the skin: not editable, not saved
        editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
        if (AM_ViewControl* first = editRoot->getFirstChildControl())
            first->setVisible(false, AM_ViewControl::kAllLayers, false);
    }
    derivePath(kPathPreferencesMenu, "PreferencesMenu.txt");
    derivePath(kPathInject, "Inject.txt");
    derivePath(kPathGuiScript, getGuiScriptName().c_str());

    // 12, 13. The root control and the skin.
    createRootControl();
    std::string script;
    if (skinEditing) {
        if (getPath(kPathGuiScript, script))
            loadSetup(script.c_str(), 1, nullptr);
        else
            writeFallbackScript(kInitNoGuiResources, 0);
    } else {
        AM_printMessage("AM_ViewMan::initialize before loadSetup %f", elapsedMilliseconds());
        if (getPath(kPathGuiScript, script))
            loadSetup(script.c_str(), 0, nullptr);
        else
            writeFallbackScript(kInitNoGuiResources, 0);
        // A damaged script may yield nothing to show: the user gets the page that says so, not a
        // black window.
        if (AM_ViewControl* root = getRootView(); root && !root->getFirstChildControl() && !script.empty()) {
            AM_printMessage("ALERT the layout script %s yields no control to show", script.c_str());
            std::string text = kInitNoGuiResources;
            text += " (";
            text += script;
            text += ')';
            writeFallbackScript(text.c_str(), 0);
        }
        fitWindowToLayout(windowRect);
    }
    AM_printMessage("AM_ViewMan::initialize after loadSetup %f", elapsedMilliseconds());
    editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
    // The skin being edited keeps its marks: the editor writes it back.
    if (!skinEditing) clearScriptFlags(editRoot);

    // 14, 15. The preferences of the process's only editor unless read above (the file is read
    // once per opening: a damaged one is copied aside once), then those of the controls.
    if (getViewManCount() == 1 && !preferencesRead) loadPreferences();
    AM_printMessage("AM_ViewMan::initialize after loadPreferences %f", elapsedMilliseconds());
    setPreferenceUIInfos();
    AM_printMessage("AM_ViewMan::initialize before collectPreferencesFromControls %f", elapsedMilliseconds());
    if (AM_ViewControl* root = getRootView()) {
        std::vector<const AM_ViewPreferenceItem*> items;
        root->registerPreferences(false, items);
    }

    // 16, 17. Tell everyone.
    AM_printMessage("AM_ViewMan::initialize before AM_Message_ViewInitialized %f", elapsedMilliseconds());
    if (AM_ObjectHost* host = editRoot->getHost()) host->broadcast(this, 0, kMsgGuiInitialised, 0, nullptr);
    if (viewInterface) viewInterface->sendInterComMessage("AudioMan", "COM_VIEW_INITIALIZED", "");
    AM_printMessage("AM_ViewMan::initialize after AM_Message_ViewInitialized %f", elapsedMilliseconds());
    updateUndoButtons();
    int32_t sizes = 0;
    broadcast(kKindControl, kMsgObjectSizes, 0, &sizes);
    requestModulationUpdate(true);
    AM_printMessage("AM_ViewMan::initialize after scheduleModulatorActivityUpdate %f", elapsedMilliseconds());

    // 18, 19. Images are loaded by the only editor of the process, on a later tick.
    if (getViewManCount() == 1) requestImageReload();
    if (viewInterface) viewInterface->reportUnconnectedParameters();
    AM_printMessage("AM_ViewMan::initialize ended %f", elapsedMilliseconds());
    setEditMode(skinEditing);
}
