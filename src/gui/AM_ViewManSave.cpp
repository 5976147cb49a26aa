// Writing the edited skin back as a layout script: the whole skin (preference defaults, colours,
// graphics, cursors, controls and their properties) or one control's subtree for injection.
//
// The text is written into a scratch file first and then replaces the script in one rename, so a
// failed or interrupted save leaves the previous script as it was.
#include "gui/AM_ViewMan.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_PreferencesView.h"
#include "foundation/AM_ReplaceFile.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_Cursor.h"
#include "gui/AM_CursorProtocol.h"
#include "gui/AM_RootView.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_ViewMessageBox.h"
#include "platform/AM_ViewModalMessageBox.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace {

// Kinds for sendToHost, each a single bit of its own, that say which objects a broadcast is meant
// for.
constexpr uint32_t kSaveKindControl = 2048, kSaveKindGraphic = 4096, kSaveKindColour = 8192;
// Compared with the whole path in bytes, folders included, not just with the last part.
constexpr std::size_t kMaxSubtreeFileName = 511;
constexpr const char* kSaveFailedLine = "Contact us - I'll have our support team assigned to you";

// Each title starts with a line break and a star and ends with a star, so it fits between the two
// empty lines of writeBanner.
constexpr const char* kTitlePreferences = "\n*\t\t\t\t\t   Default/Pref Properties           *";
constexpr const char* kTitleColours = "\n*\t\t\t\t\t   Colours                           *";
constexpr const char* kTitleGraphics = "\n*\t\t\t\t\t Graphics                            *";
constexpr const char* kTitleCursors = "\n*                       Cursors                         *";
constexpr const char* kTitleControls = "\n*\t\t\t\t\t Controls                            *";
constexpr const char* kTitleSubtreeControls = "\n*\t\t\t\t\t Controls                           *";
constexpr const char* kTitleProperties = "\n*\t\t\t\t\tProperties                           *";

// A block comment the reader skips: rule, empty line, title, empty line, rule.
void writeBanner(std::FILE* file, const char* title, bool cursors = false) {
    // All frame lines are 57 characters wide: a slash and 56 stars, or 55 spaces between two
    // stars. The cursor banner ends with two line breaks because CURSOR lines end with one, while
    // DEFAULT lines bring theirs in front.
    static const std::string stars(56, '*');
    static const std::string empty = "\n*" + std::string(55, ' ') + "*";
    std::fputs(("\n\n/" + stars).c_str(), file);
    std::fputs(empty.c_str(), file);
    std::fputs(title, file);
    std::fputs(empty.c_str(), file);
    std::fputs(("\n" + stars + "/" + (cursors ? "\n\n" : "")).c_str(), file);
}

// The text goes into an anonymous scratch file, read back once complete.
struct ScratchFile {
    // tmpfile gives null on failure, so users test file before writing. The system removes the
    // file when it is closed.
    ScratchFile() : file(std::tmpfile()) {}
    ~ScratchFile() {
        if (file) std::fclose(file);
    }
    // A copy would close the same FILE a second time.
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    // The whole text; false when writing or reading back failed.
    bool take(std::string& out) {
        // The stream remembers a failed write, so the many fprintf calls before this need no
        // checks of their own; an error in one of them shows up here.
        if (!file || std::fflush(file) != 0 || std::ferror(file)) return false;
        // The position is still at the end of the text, so it equals the size. Rewinding must wait
        // until it has been read.
        const long size = std::ftell(file);
        if (size < 0) return false;
        out.assign(static_cast<std::size_t>(size), '\0');
        std::rewind(file);
        return std::fread(out.data(), 1, out.size(), file) == out.size();
    }
    std::FILE* file;
};

// Siblings are handled by the loop and children by recursion. The set keeps each name once,
// however many controls use it.
void collectCursorNames(AM_GuiObject* node, std::set<std::string>& names) {
    for (AM_Tree* n = node; n; n = n->getNextSibling()) {
        if (auto* user = dynamic_cast<AM_CursorProtocol*>(n))
            for (const std::string& name : user->getCursorNames())
                names.insert(name);
        collectCursorNames(dynamic_cast<AM_GuiObject*>(n->getFirstChild()), names);
    }
}

// Control names are typed by the user and become part of a file name.
std::string safeFileNamePart(const char* name) {
    // A null name gives an empty part, which saveScriptAs refuses.
    const std::string_view in = name ? name : "";
    std::string part;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        // Separators and colons become underscores, so "a/b" gives "a_b" and the name cannot lead
        // into another folder. A pair of dots becomes two underscores, while a single dot stays:
        // "v1.2" is unchanged and "..x" gives "__x".
        if (c == '/' || c == '\\' || c == ':') {
            part += '_';
        } else if (c == '.' && i + 1 < in.size() && in[i + 1] == '.') {
            part += "__";
            ++i;
        } else {
            part += c;
        }
    }
    return part;
}

// Shown by the next tick with the native box of the editor.
class AM_ViewSaveFailedBox : public AM_View_IModalMessageBox {
public:
    explicit AM_ViewSaveFailedBox(std::string path) : path(std::move(path)) {}
    bool init() override { return true; }
    void show() override {
        AM_showMessageBoxWithCaption("Korvane", "Saving the layout failed",
                                     "The layout script could not be written to\n" + path +
                                         "\nThe previous file is unchanged.");
        // Set once the message box call has returned; isDone reports it to the queue.
        finished = true;
    }
    bool isDone() const override { return finished; }

private:
    std::string path;
    bool finished = false;
};

std::filesystem::path savePathFromUtf8(const std::string& text) {
    // Text given as char8_t is read as UTF-8. Plain char would be read in the system's code page
    // on Windows and garble names outside it.
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

} // namespace

bool AM_ViewMan::writeScriptFile(const std::string& path, const std::string& bytes) {
    // An empty path is refused before the disk is touched, and any result other than Replaced
    // counts as a failure.
    return !path.empty() && AM_replaceFile(savePathFromUtf8(path), bytes) == AM_ReplaceResult::Replaced;
}

void AM_ViewMan::reportSaveFailure(const std::string& path) {
    AM_printMessage("%s", kSaveFailedLine);
    // The box is queued instead of shown, so the save returns without waiting for the user.
    queueModal(std::make_unique<AM_ViewSaveFailedBox>(path));
}

// Writes each section to the scratch file only if it has something to hold, and replaces the
// script at the very end. CURSOR lines name graphics and therefore follow them. Every failure goes
// through reportSaveFailure and leaves the undo history alone.
void AM_ViewMan::saveScript() {
    // Disposed controls have their links dropped first, so no line names them.
    if (rootView)
        rootView->sendToHost(kSaveKindControl, AM_ViewControl::kMsgDisposed, 0, nullptr);
    else
        sendToHost(kSaveKindControl, AM_ViewControl::kMsgDisposed, 0, nullptr);

    AM_printMessage("saving to %s", scriptPath.c_str());
    ScratchFile scratch;
    std::FILE* file = scratch.file;
    if (!file) {
        reportSaveFailure(scriptPath);
        return;
    }

    AM_PreferencesView* preferences = getPreferencesView();
    // Without a preferences view or with an empty list the banner is left out too.
    if (AM_PreferenceRecord* first = preferences ? preferences->firstList() : nullptr) {
        writeBanner(file, kTitlePreferences);
        int32_t written = 0;
        for (AM_PreferenceRecord* r = first; r; r = r->next, ++written)
            std::fprintf(file, "\n\nDEFAULT type='%s' property='%s' id='%d' value='%s'", r->group, r->name,
                         static_cast<int>(r->id), r->value);
        AM_printMessage("%d preferences written", written);
    }
    // Sent by the manager: a broadcast skips its sender, and every colour must hear it.
    if (registries.findColour(nullptr)) {
        writeBanner(file, kTitleColours);
        sendToHost(kSaveKindColour, AM_Colour::kMsgWriteLines, 0, file);
    }
    if (registries.firstGraphic()) {
        writeBanner(file, kTitleGraphics);
        // Two rounds: every graphic gets kMsgWriteLines before the first one gets kMsgWriteSecond,
        // so lines of the second round follow all those of the first.
        sendToHost(kSaveKindGraphic, AM_Graphic::kMsgWriteLines, 0, file);
        sendToHost(kSaveKindGraphic, AM_Graphic::kMsgWriteSecond, 0, file);
    }
    if (const AM_ViewRegistries::CursorMap& cursors = registries.getCursors(); !cursors.empty()) {
        writeBanner(file, kTitleCursors, true);
        // The names in use are collected from the whole control tree first; a cursor that no
        // control names is not written.
        std::set<std::string> used;
        collectCursorNames(topView, used);
        for (const auto& [name, cursor] : cursors) {
            // A cursor without a graphic would come back without one: only drawn cursors are written.
            if (!cursor || cursor->getSystemKind() != AM_Cursor::kNotSystem || !cursor->getGraphic() ||
                !used.count(name))
                continue;
            const char* graphic = cursor->getGraphic()->getName();
            const auto hx = static_cast<double>(cursor->getHotspotX()),
                       hy = static_cast<double>(cursor->getHotspotY());
            // The size is written only for a custom one. A hotspot of 4 and 7.5 is written as
            // '4.00, 7.50'.
            if (cursor->hasCustomSize())
                std::fprintf(file, "CURSOR name='%s' graphic='%s' hotspot='%.2f, %.2f' size='%.2f, %.2f'\n",
                             name.c_str(), graphic, hx, hy, static_cast<double>(cursor->getWidth()),
                             static_cast<double>(cursor->getHeight()));
            else
                std::fprintf(file, "CURSOR name='%s' graphic='%s' hotspot='%.2f, %.2f'\n", name.c_str(),
                             graphic, hx, hy);
        }
    }
    if (AM_ViewControl* first = rootView ? rootView->getFirstChildControl() : nullptr) {
        writeBanner(file, kTitleControls);
        // The tree is written from the root's first child on. The properties follow in a pass of
        // their own, after all control lines; the root view sends that broadcast and is therefore
        // skipped by it.
        first->writeControlTree(file);
        writeBanner(file, kTitleProperties);
        rootView->sendToHost(kSaveKindControl, AM_ViewControl::kMsgWriteProperties, 0, file);
    }
    // Written even when all sections above were left out.
    std::fprintf(file, "\n\nV_PROPERTY name='ObjectInstance' id='0' value='%d'",
                 static_cast<int>(objectInstance));

    std::string bytes;
    // take runs first, so incomplete text never reaches writeScriptFile.
    if (!scratch.take(bytes) || !writeScriptFile(scriptPath, bytes)) {
        reportSaveFailure(scriptPath);
        return;
    }
    // Reached only after the script has been replaced; a failed save keeps the undo history.
    if (getUndoHistory()) {
        flushUndoHistory();
        updateTimerChain();
    }
}

void AM_ViewMan::saveScriptAs(AM_ViewControl* control) {
    if (!control) return;
    // Four characters are cut off for the extension below. On a shorter path the unsigned
    // subtraction would wrap around to a huge length.
    if (scriptPath.size() < 4) {
        AM_printMessage("ERROR(AM_ViewMan::saveScriptAs): script path '%s' too short, nothing saved.",
                        scriptPath.c_str());
        return;
    }
    const std::string part = safeFileNamePart(control->getName());
    if (part.empty()) {
        AM_printMessage("ERROR(AM_ViewMan::saveScriptAs): control without a name, nothing saved.");
        return;
    }
    // With the script "skins/Main.txt" and a control named "Knob" the file becomes
    // "skins/MainKnob.txt".
    const std::string path = scriptPath.substr(0, scriptPath.size() - 4) + part + ".txt";
    if (path.size() > kMaxSubtreeFileName) {
        AM_printMessage(
            "ERROR(AM_ViewMan::saveScriptAs): file name longer than %d characters, nothing saved.",
            static_cast<int>(kMaxSubtreeFileName));
        return;
    }
    AM_printMessage("saving to %s", path.c_str());
    ScratchFile scratch;
    if (!scratch.file) {
        reportSaveFailure(path);
        return;
    }
    // The control's own line is not written, only what is below it. Without child controls the
    // text stays empty but is still passed to writeScriptFile.
    if (AM_ViewControl* first = control->getFirstChildControl()) {
        // The name is copied because the pointer from getName need not survive setName. While the
        // children are written the control is called kPlaceholder, so lines that refer to their
        // parent by name carry that instead.
        const std::string name = control->getName();
        control->setName(kPlaceholder);
        writeBanner(scratch.file, kTitleSubtreeControls);
        first->writeControlTree(scratch.file);
        writeBanner(scratch.file, kTitleProperties);
        // Walks down from the first child, where saveScript uses a broadcast that would reach
        // controls outside this subtree.
        first->writePropertiesTree(scratch.file);
        // Restored only after both passes, since each of them may write the parent's name.
        control->setName(name.c_str());
    }
    std::string bytes;
    // The undo history is kept even on success, because only part of the skin has been saved.
    if (!scratch.take(bytes) || !writeScriptFile(path, bytes)) reportSaveFailure(path);
}
