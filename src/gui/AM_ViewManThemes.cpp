// The view manager's side of its themes (AM_ViewThemes chooses among them): registering the scanned
// themes, loading a theme or script, switching skins, and the fallback pane shown when no GUI
// script exists.
#include "gui/AM_ICommandButton.h"
#include "gui/AM_ViewMan.h"

#include "foundation/AM_DataFolder.h"
#include "foundation/AM_Log.h"
#include "gui/AM_FontControl.h"
#include "gui/AM_RootView.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_View_Interface.h"
#include "params/ParameterInfo.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace fs = std::filesystem;

namespace {

// Interpreted from top to bottom, so the order matters: the colours come before the properties
// that name them, and MsgPane before its properties and labels. The pane's 600 by 400 is repeated
// in writeFallbackScript, which centres it.
constexpr const char* kFallbackLines[] = {
    "COLOUR name='defaultBackground' rgba='c0c0c0ff'",
    "COLOUR name='defaultBorder' rgba='000000ff'",
    "COLOUR name='defaultText' rgba='000000ff'",
    "CONTROL type='Pane' name='MsgPane' bounds='0.00 0.00 600.00 400.00' parent='root' layerMask='ffffffff'",
    "PROPERTY control='MsgPane' name='colours' id='0' value='defaultBackground'",
    "PROPERTY control='MsgPane' name='colours' id='1' value='defaultBorder'",
    "PROPERTY control='MsgPane' name='colours' id='2' value='none'",
    "PROPERTY control='MsgPane' name='colours' id='3' value='none'",
    "PROPERTY control='MsgPane' name='layer' id='0' value='Layer 1'",
    "CONTROL type='Label' name='Message3' bounds='000.00 000.00 600.00 100.00' parent='MsgPane' "
    "layerMask='ffffffff'",
    "CONTROL type='Label' name='Message' bounds='000.00 100.00 600.00 100.00' parent='MsgPane' "
    "layerMask='ffffffff'",
    "CONTROL type='Label' name='Message2' bounds='000.00 200.00 600.00 50.00' parent='MsgPane' "
    "layerMask='ffffffff'",
    "CONTROL type='Label' name='Message4' bounds='000.00 250.00 600.00 50.00' parent='MsgPane' "
    "layerMask='ffffffff'",
};
constexpr const char* kFallbackLinkLine = "CONTROL type='Button On-Off' name='link' bounds='000.00 250.00 "
                                          "600.00 50.00' parent='MsgPane' layerMask='ffffffff'";

// Gives null both when nothing has that name and when the object found is not a view control.
AM_ViewControl* findControl(AM_GuiObject* top, const char* name) {
    return dynamic_cast<AM_ViewControl*>(AM_GuiObject::findDescendantByName(top, name));
}

void showLabel(AM_GuiObject* top, const char* name, const char* text, float size) {
    AM_ViewControl* label = findControl(top, name);
    if (!label) return;
    label->setText(text);
    // The size is set only on controls that also implement AM_FontControl; others still get their
    // text.
    if (auto* font = dynamic_cast<AM_FontControl*>(label)) font->setFontSize(size);
}

} // namespace

// ---------------------------------------------------------------- the scan

void AM_ViewMan::createDataFolders() {
    const AM_ProductRecord& p = description.product;
    const auto folder = SFindDirectory(22, 0, p.maker, p.component, p.product, kAM_FolderMustExist);
    // Without a folder for this product no theme is registered, and no folder is made here.
    if (!folder) return;
    // The scan calls back with a theme's folder, script and index. The same index goes to the
    // alternative and to the Images path, which ties a script to its pictures.
    themes.scan(*folder, [this](const fs::path& theme, const fs::path& script, const std::string& name,
                                int32_t index, bool editorSetup) {
        registerTheme(script, name.c_str(), index, editorSetup);
        setImagesPath(theme / "Images", index);
    });
}

void AM_ViewMan::registerTheme(const fs::path& script, const char* name, int32_t index, bool editorSetup) {
    // The last argument is the alternative's flags: 1 for an editor setup, 0 otherwise.
    addAlternative(AM_ViewThemes::textOf(script).c_str(), name, index, editorSetup ? 1 : 0);
}

void AM_ViewMan::selectAlternative(int32_t position) {
    requestScriptFile(position);
    if (auto* top = dynamic_cast<AM_ViewControl*>(topView)) top->unregisterPreferences(true);
}

// ---------------------------------------------------------------- choosing and loading

void AM_ViewMan::loadTheme(const char* name) {
    if (!name || !name[0]) return;
    AM_printMessage("filename %s", name);
    std::string chosen = name;
    int32_t theme = 0;
    // Only the name "default" lets chooseGuiFile pick, and it may put another file into chosen.
    // For any other name theme stays 0, the name is looked up in the Scripts folder and the
    // current theme is left as it is.
    if (std::strcmp(name, "default") == 0) {
        theme = chooseGuiFile(chosen);
        setCurrentTheme(theme);
    }
    fs::path file;
    if (theme != 0) {
        // A theme's own script, found by the scan.
        file = AM_ViewThemes::pathOf(chosen);
    } else {
        std::string scripts;
        if (!getPath(kPathScripts, scripts)) {
            AM_printMessage("ERROR(AM_ViewMan::loadTheme): Scripts folder not set, %s not loaded.",
                            chosen.c_str());
            return;
        }
        // The name is taken relative to the Scripts folder, so "../x" or an absolute path ends
        // here without touching the layout.
        if (!confineToFolder(AM_ViewThemes::pathOf(scripts), chosen.c_str(), file)) {
            AM_printMessage("ERROR(AM_ViewMan::loadTheme): '%s' is outside the Scripts folder, not loaded.",
                            chosen.c_str());
            return;
        }
    }
    const std::string text = AM_ViewThemes::textOf(file);
    AM_printMessage("loadSetup %s", text.c_str());
    loadSetup(text.c_str(), skinEditing ? 1 : 0, nullptr);
}

// ---------------------------------------------------------------- switching

void AM_ViewMan::readScriptFile(int32_t position) {
    const AM_ViewAlternative* found = getAlternative(position);
    if (!found) return;
    // Cleared again near the end. There is no return in between, so a script that is refused or
    // fails to load also brings the flag down; an unknown position has already left above.
    themes.setLoadingSkin(true);
    // Copies: loading adds alternatives and may move the list.
    const AM_ViewAlternative entry = *found;
    // The old controls go before the new script is read, because its controls hang under the root
    // made here.
    createRootControl();
    // Stays empty if the entry is refused below. loadSetup is then skipped, but the remaining
    // steps still run, on a tree that has only its root.
    std::string script;
    // An entry with a theme carries the full path found by the scan; one with theme 0 is a name to
    // be resolved inside the Scripts folder.
    if (entry.theme != 0) {
        setCurrentTheme(entry.theme);
        script = AM_ViewThemes::textOf(entry.path);
    } else {
        setCurrentTheme(0);
        std::string scripts;
        fs::path file;
        if (getPath(kPathScripts, scripts) &&
            confineToFolder(AM_ViewThemes::pathOf(scripts), AM_ViewThemes::textOf(entry.path).c_str(),
                            file)) {
            script = AM_ViewThemes::textOf(file);
            // Remembered so that loadSetup, called with an empty path and mode -1, loads this
            // script again.
            setPath(kPathGuiScript, script.c_str());
        } else {
            AM_printMessage("ERROR(AM_ViewMan::readScriptFile): '%s' is not a script of the Scripts folder.",
                            AM_ViewThemes::textOf(entry.path).c_str());
        }
    }
    if (!script.empty()) loadSetup(script.c_str(), skinEditing ? 1 : 0, nullptr);
    // While the skin is being edited, the window keeps its size and the pane its visibility.
    if (!skinEditing) {
        AM_Rect window;
        fitWindowToLayout(window);
        if (AM_ViewControl* pane = getEditRootPane())
            pane->setVisible(true, AM_ViewControl::kAllLayers, false);
    }
    // Sent after the script has been interpreted, so the new controls are there to receive it.
    broadcast(kKindControl, kMsgGuiInitialised, 0, nullptr);
    std::string current;
    getPath(kPathGuiScript, current);
    std::printf("done loading '%s'\n", current.c_str());
    // The chains built in createRootControl knew only the empty root; the controls of the script
    // come in here.
    updateDisplayChain();
    updateTimerChain();
    // Lowered before the scale, the indicators and the redraw, so these already see the load as
    // finished.
    themes.setLoadingSkin(false);
    // Passes the scale already in force, to apply it to the layout just loaded.
    setGuiScale(guiScale);
    requestModulationUpdate(true);
    redrawAll();
}

// ---------------------------------------------------------------- the fallback pane

void AM_ViewMan::writeFallbackScript(const char* message, int32_t centre) {
    // A null message is kept as an empty string, while the label below shows "unspecified error"
    // for null or empty.
    fallbackMessage = message ? message : "";
    // The lines go straight to interpretScriptLine and not through loadSetup, so the pane needs no
    // file and leaves the script paths and the nesting list alone.
    for (const char* line : kFallbackLines)
        interpretScriptLine(line, static_cast<int32_t>(std::strlen(line)), false);
    AM_GuiObject* top = topView;
    showLabel(top, "Message", message && *message ? message : "unspecified error", 20.0f);
    showLabel(top, "Message2", "click link below to open FAQ in web browser", 20.0f);
    interpretScriptLine(kFallbackLinkLine, static_cast<int32_t>(std::strlen(kFallbackLinkLine)), false);
    if (AM_ViewControl* link = findControl(top, "link")) {
        // The button shows the address and opens it when clicked.
        if (auto* button = dynamic_cast<AM_ICommandButton*>(link)) {
            button->setCommand(commandCode("_lnk"), kFallbackLinkAddress, false);
            button->setFontSize(15.0f);
        }
        AM_printMessage("BUTTON!");
    }
    showLabel(top, "Message4", kSupportContact, 12.0f);
    showLabel(top, "Message3", getSkinName(), 20.0f);
    AM_ViewControl* pane = findControl(top, "MsgPane");
    if (centre && pane) {
        // The pane is centred in the root view, or in its own parent when there is none.
        const AM_ViewControl* root =
            getRootView() ? static_cast<AM_ViewControl*>(getRootView()) : pane->getParentControl();
        if (root) {
            const AM_Rect r = root->getBounds();
            // 600 and 400 must match MsgPane's bounds in kFallbackLines. In a root of 900 by 700
            // at 0, 0 the pane goes to 150, 150; in one only 500 wide, x becomes -50 and both
            // sides are cut equally.
            pane->moveTo(r.x + (r.width - 600.0f) / 2.0f, r.y + (r.height - 400.0f) / 2.0f, false);
        }
    }
    if (AM_ViewControl* label = findControl(top, "Message3")) fallbackMessagePane = label;
}
