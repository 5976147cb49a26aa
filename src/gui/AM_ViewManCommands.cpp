// The view manager's commands (four-character codes from buttons, menus and keys), the engine's
// messages to "ViewMan", and the blocker pane behind modal boxes.
#include "gui/AM_ViewMan.h"

#include "foundation/AM_Log.h"
#include "gui/AM_IModulePresetList.h"
#include "gui/AM_RootView.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_View_Interface.h"
#include "gui/AM_View_SimpleMessageBox.h"
#include "platform/AM_ClipboardSessions.h"
#include "sdk/win32/FileManager.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// The same kind number is used to read text from a paste session and to add text to a copy session
// in receiveCom, so text copied here is found again when pasted. Both branches must keep using one
// value.
constexpr int32_t kClipboardTextKind = 23;
constexpr int32_t kBlockerZLayer = 40;

// Pairs each code with a readable name. The row with code 0 and an empty name marks the end, which
// is why the array has one row more than kCommandCount; a reader walks it until it meets that
// code. handleCommand compares codes itself and does not consult this table, so a new row does
// nothing until a branch is added there.
constexpr AM_ViewMan::CommandRow kCommands[AM_ViewMan::kCommandCount + 1] = {
    {AM_ViewMan::commandCode("nepr"), "next preset"},
    {AM_ViewMan::commandCode("pvpr"), "prev preset"},
    {AM_ViewMan::commandCode("undo"), "undo"},
    {AM_ViewMan::commandCode("redo"), "redo"},
    {AM_ViewMan::commandCode("xfrm"), "transform"},
    {AM_ViewMan::commandCode("xarr"), "array"},
    {AM_ViewMan::commandCode("alnt"), "align top"},
    {AM_ViewMan::commandCode("alnl"), "align left"},
    {AM_ViewMan::commandCode("alnr"), "align right"},
    {AM_ViewMan::commandCode("alnb"), "align bottom"},
    {AM_ViewMan::commandCode("_web"), "go website"},
    {AM_ViewMan::commandCode("rmaM"), "clear all MIDI assigns"},
    {AM_ViewMan::commandCode("mmCC"), "message box confirm"},
    {AM_ViewMan::commandCode("mmDC"), "message box disagree"},
    {AM_ViewMan::commandCode("mmAC"), "message box abort"},
    {AM_ViewMan::commandCode("tgsj"), "toggle show junk"},
    {AM_ViewMan::commandCode("tgef"), "toggle show empty folders"},
    {AM_ViewMan::commandCode("tgti"), "toggle tag inspector"},
    {AM_ViewMan::commandCode("folU"), "folder up"},
    {AM_ViewMan::commandCode("cleF"), "clear folder"},
    {AM_ViewMan::commandCode("resP"), "restore preset"},
    {AM_ViewMan::commandCode("pbSD"), "preset browser - show directory"},
    {AM_ViewMan::commandCode("pbSS"), "preset browser - show search"},
    {AM_ViewMan::commandCode("_pst"), "submit to tavr"},
    {0, ""},
};

// The parameter type accepts arrays of exactly five chars, four for the code and one for the
// closing zero, so a literal such as "und" or "undoo" does not compile.
constexpr uint32_t code(const char (&s)[5]) {
    return AM_ViewMan::commandCode(s);
}

// The root view under the top view ("editRootControl" holds it as its first child).
AM_RootView* findRootView(AM_GuiObject* top) {
    // The search starts at the top view itself and follows first children only, so a root view
    // that sits behind a sibling is not found. A null top skips the loop and gives null.
    for (AM_Tree* node = top; node; node = node->getFirstChild())
        if (auto* root = dynamic_cast<AM_RootView*>(node)) return root;
    return nullptr;
}

// Skin scripts name what '_web', '_lnk' and '_dir' open: only web addresses and existing folders
// reach the shell, never a program or a document of any kind.
void openWeb(const char* text) {
    // Null or empty text falls back to the home page, so a button without an address still opens
    // something.
    const std::string address = text && *text ? text : AM_ViewMan::kHomePage;
    if (win32::openWebAddress(address) == EINVAL)
        AM_printMessage("ERROR(AM_ViewMan::handleCommand): not a web address, not opened: '%s'",
                        address.c_str());
}

void openFolder(const char* text) {
    // Unlike openWeb there is no default target: without text the command does nothing and logs
    // nothing.
    if (!text || !*text) return;
    std::error_code ec;
    const std::filesystem::path folder(text);
    // The error_code overload reports failures through ec instead of throwing; a path that is
    // missing or can't be queried gives false and ends in the log line.
    if (!std::filesystem::is_directory(folder, ec)) {
        AM_printMessage("ERROR(AM_ViewMan::handleCommand): not a folder, not opened: '%s'", text);
        return;
    }
    win32::openWithDefaultProgram(folder);
}

} // namespace

// The table is a constant of this file, valid for the whole run of the program and not to be
// freed.
const AM_ViewMan::CommandRow* AM_ViewMan::getCommandTable() {
    return kCommands;
}

// A chain of comparisons in which the first match wins and an unknown code falls through without a
// message. The meaning of text depends on the command: a preset list's name for the two preset
// steps, an address for '_web' and '_lnk', a folder for '_dir'. The other branches ignore it.
void AM_ViewMan::handleCommand(uint32_t command, const char* text) {
    AM_ViewControl* head = getSelectionHead();
    if (command == code("undo")) {
        undo();
    } else if (command == code("redo")) {
        redo();
    } else if (command == code("nepr") || command == code("pvpr")) {
        const bool next = command == code("nepr");
        // Modifier bit 8 turns a single step into a jump of 100, signed by direction. The count
        // has to be set before the list loads its preset below.
        if (input.getModifiers() & 8u) setPresetStepCount(next ? 100 : -100);
        AM_IModulePresetList* list =
            viewInterface ? viewInterface->findPresetList(text && *text ? text : "Presets") : nullptr;
        if (list) {
            if (next)
                list->loadNextPreset();
            else
                list->loadPreviousPreset();
        }
    } else if (command == code("rmaM")) {
        clearMidiAssignments();
    } else if (command == code("mmCC") || command == code("mmAC") || command == code("mmDC")) {
        // Null when no box is up, in which case the button code is dropped.
        if (AM_View_IModalMessageBox* box = tick.getCurrentMessageBox()) {
            // The boxes' layouts give their abort buttons 'mmAC' and disagree buttons 'mmDC'.
            if (command == code("mmCC"))
                box->onConfirmButtonClicked();
            else if (command == code("mmAC"))
                box->onAbortButtonClicked();
            else
                box->onDisagreeButtonClicked();
            // The pointer fetched above is used for both calls, so a button handler must leave the
            // box alive; closing it is done here.
            box->close();
        }
    } else if (command == code("tgsj") || command == code("tgef") || command == code("tgti")) {
        // These toggles go to the list named "Presets" whatever text says, unlike the preset
        // steps.
        if (AM_IModulePresetList* list = viewInterface ? viewInterface->findPresetList("Presets") : nullptr) {
            if (command == code("tgsj"))
                list->toggleShowJunk();
            else if (command == code("tgef"))
                list->hideEmptyFolders();
            else
                list->toggleTagInspector();
        }
    } else if (command == code("folU") || command == code("cleF") || command == code("resP") ||
               command == code("pbSD") || command == code("pbSS")) {
        // Turns the five browser codes into message numbers for the top view's host. The last
        // value has no test of its own: a code added to the condition above without its own case
        // here would be sent as 124.
        const int32_t message = command == code("folU")   ? 111
                                : command == code("cleF") ? 112
                                : command == code("resP") ? 113
                                : command == code("pbSD") ? 123
                                                          : 124;
        // The cast only satisfies the non-const parameter. The name is a string literal, so a
        // receiver must not write to it.
        if (topView) topView->sendToHost(0, message, 0, const_cast<char*>("Presets"));
    } else if (command == code("alnt") || command == code("alnl") || command == code("alnr") ||
               command == code("alnb")) {
        // Aligning needs at least two selected controls; the head's own bounds then serve as the
        // reference.
        if (!hasMultipleSelection()) return;
        const int alignment = command == code("alnt")   ? 2
                              : command == code("alnl") ? 12
                              : command == code("alnr") ? 24
                                                        : 4;
        // recordUndo comes before the controls change and addUndo after it. The transform branch
        // keeps the same order.
        head->recordUndo("move", 1, false, false);
        head->alignTo(head->getBounds(), alignment, true);
        addUndo();
    } else if (command == code("xfrm")) {
        AM_RootView* root = findRootView(topView);
        if (!head || !root) return;
        const auto dx = static_cast<float>(root->transformX), dy = static_cast<float>(root->transformY);
        // Width and height are percentages, so 100 by 100 leaves the size alone and is recorded as
        // a plain "move". Other values move first and then scale, both under one "scale" record.
        if (root->transformWidth == 100 && root->transformHeight == 100) {
            head->recordUndo("move", 1, false, false);
            head->moveBy(dx, dy, false, true);
        } else {
            head->recordUndo("scale", 0, false, false);
            head->moveBy(dx, dy, false, true);
            // Percent becomes a factor: 150 gives 1.5 and 50 gives 0.5. Casting before the
            // division keeps the fraction.
            head->scaleBy(static_cast<float>(root->transformWidth) / 100.0f,
                          static_cast<float>(root->transformHeight) / 100.0f, false, true);
        }
        addUndo();
    } else if (command == code("xarr")) {
        AM_RootView* root = findRootView(topView);
        // The array takes its step from two selected controls, the head and the next one selected;
        // with fewer it does nothing.
        AM_ViewControl* second = head ? head->getNextSelected() : nullptr;
        if (!second || !root) return;
        // The count includes the two controls that already exist: 5 makes three clones, and 2 or
        // less makes none.
        const int32_t n = root->cloneCount;
        AM_printMessage("doing %d clones now...", n);
        // The step points from the second control to the head. With the head at x 120 and the
        // second at x 100, dx is 20, so the row goes on past the head.
        const float dx = head->getBounds().x - second->getBounds().x;
        const float dy = head->getBounds().y - second->getBounds().y;
        AM_ViewControl* current = head;
        // Each clone is made from the one before it, so the same dx and dy serve every round. A
        // failed clone ends the loop and keeps those already made.
        for (int32_t i = 0; i < n - 2 && current; ++i) {
            AM_ViewControl* clone = current->cloneChildren(false, nullptr, dx, dy);
            if (!clone) break;
            rebuildSelection(nullptr, false);
            setActiveControl(clone);
            current = clone;
        }
    } else if (command == code("insS")) {
        // The skin's "Install Soundset..." button: what the help menu's item does, refused the same
        // way while a soundset job or a preset scan runs.
        if (isSoundsetJobRunning() || isPresetScanRunning())
            AM_printMessage("Install Soundset: busy, not started");
        else
            installSoundsetWithFileChooser();
    } else if (command == code("_web") || command == code("_lnk")) {
        openWeb(text);
    } else if (command == code("_dir")) {
        openFolder(text);
    } else if (command == code("_pst")) {
        AM_printMessage("not Halverine");
    }
}

// ---------------------------------------------------------------- engine messages

void AM_ViewMan::receiveCom(const char* subject, const char* body) {
    // The subject picks the branch by exact comparison, and an unknown one is ignored. A missing
    // body becomes an empty string below, so no branch has to test it for null.
    if (!subject) return;
    const char* text = body ? body : "";
    if (std::strcmp(subject, "COM_AUDIO_PREF_STATE_REPORT") == 0) {
        // The body has the form name:value and is split at the first colon, so a value may hold
        // colons itself: "a:b:c" gives the name "a" and the value "b:c".
        const char* colon = std::strchr(text, ':');
        if (!colon) {
            AM_printMessage("error: AM_PreferencesAudio::decodeAudioPreferenceStateIntercomMessage no "
                            "delimiter ':' found");
            AM_printMessage("AM_ViewMan::receiveCom failed to parse %s %s", subject, text);
            return;
        }
        // The name needs a copy because it ends at the colon, not at a zero. The value runs to the
        // end of the body and is passed in place.
        const std::string name(text, colon);
        setAudioPreference("AudioPrefs", name.c_str(), colon + 1);
    } else if (std::strcmp(subject, "COM_LATENCY_EMERGENCY") == 0) {
        queueModal(std::make_unique<AM_View_BaseLatencyEmergencyMessageBox>(this));
        // Set at once, without waiting for an answer from the box.
        setAudioPreference("AudioPrefs", "BaseLatencyBuffer16", "YES");
    } else if (std::strcmp(subject, "COM_WAVETABLE_MISSING") == 0) {
        queueModal(std::make_unique<AM_View_WavetableFileMissingMessageBox>(this, text));
    } else if (std::strcmp(subject, "COM_WARNING_DIALOG") == 0) {
        queueModal(std::make_unique<AM_View_SimpleMessageBox>(this, "Warning", text));
    } else if (std::strcmp(subject, "REQUEST_STRING_FROM_CLIPBOARD") == 0) {
        std::string pasted;
        // The local shared pointer keeps the session alive during the loop. Without a session
        // pasted stays empty.
        if (std::shared_ptr<AM::Paste::Session> session = getPasteSession()) {
            for (const auto& item : session->content.items)
                if (auto found = item ? item->getText(kClipboardTextKind) : std::nullopt) {
                    pasted = *found;
                    break;
                }
        }
        // A text of exactly the limit passes uncut; only a longer one is logged and shortened.
        if (pasted.size() > static_cast<std::size_t>(kClipboardTextLimit)) {
            AM_printMessage(
                "Error: got more text from clipboard than i can handle (%d chars). Will cut after %d chars.",
                static_cast<int>(pasted.size()), kClipboardTextLimit);
            pasted.resize(kClipboardTextLimit);
        }
        // The reply goes out even when no text was found, then with an empty string. The request's
        // body is handed back as the first argument.
        if (viewInterface)
            viewInterface->sendInterComMessage(text, "STRING_FROM_CLIPBOARD_PASTED", pasted.c_str());
    } else if (std::strcmp(subject, "COPY_STRING_TO_CLIPBOARD") == 0) {
        if (std::shared_ptr<AM::Copy::Session> session = getCopySession()) {
            auto item = std::make_shared<AM_GuiClipboard::Item>();
            item->addText(kClipboardTextKind, text);
            session->content.items.push_back(std::move(item));
            // The item was pushed straight into the list, so the change is counted by hand before
            // the session is written out.
            session->content.countChange();
            session->writeToSystemClipboard();
        }
    }
}

// ---------------------------------------------------------------- modal blocker

AM_ViewControl* AM_ViewMan::showModalBlocker() {
    // Finds or creates the pane but does not show it: a new one is returned hidden and an existing
    // one as it is. The result is null without a usable top view or when creation fails.
    auto* top = dynamic_cast<AM_ViewControl*>(topView);
    if (!top) return nullptr;
    if (auto* found =
            dynamic_cast<AM_ViewControl*>(AM_GuiObject::findDescendantByName(top, "ModalMessageBlockerPane")))
        return found;
    // Over the editor's first control, or over the top control while it has none.
    AM_ViewControl* first = top->getFirstChildControl();
    const AM_Rect bounds = first ? first->getBounds() : top->getBounds();
    AM_ViewControl* pane = createControl("Pane", &bounds);
    if (!pane) return nullptr;
    pane->setMarks(false, false, false);
    // Keeps this helper pane from being saved with the skin.
    pane->setScriptPersistent(false);
    pane->readProperty("hideOnInit", 0, "YES");
    pane->setColour(findColour("trans black"), 0);
    pane->setZLayer(kBlockerZLayer);
    // The search at the top of this method relies on this exact name; if the two differ, each call
    // would add another pane.
    pane->setName("ModalMessageBlockerPane");
    top->addChild(pane, AM_ViewControl::kAllLayers, true);
    // Joining the top view gives it the parent's visibility: it stays hidden until a box needs it.
    pane->setVisible(false, AM_ViewControl::kAllLayers, false);
    top->invalidate();
    return pane;
}

// ---------------------------------------------------------------- preferences pane

void AM_ViewMan::findPreferencesPane() {
    AM_GuiObject* top = topView;
    auto find = [top](const char* name) {
        return dynamic_cast<AM_ViewControl*>(AM_GuiObject::findDescendantByName(top, name));
    };
    // The setup is loaded only when the pane is missing, so repeated calls don't load it again.
    if (!find("preferencesPane")) {
        AM_printMessage("rootControl.name %s", top ? top->getName() : "");
        AM_ViewControl* main = find("MainPane");
        std::string menu;
        // Without a path nothing is loaded, and the second search below ends in the log message.
        // The menu goes under "MainPane" if there is one, otherwise under the top view.
        if (getPath(kPathPreferencesMenu, menu)) {
            const char* parent = main ? main->getName() : (top ? top->getName() : "");
            loadSetup(menu.c_str(), 0, parent);
        }
    }
    if (AM_ViewControl* pane = find("preferencesPane"))
        pane->setVisible(true, 1, false);
    else
        AM_printMessage("preferencesPane still not loaded!!");
}
