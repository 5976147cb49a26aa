// Loading the editor's layout scripts: the path table, one script file (with the placeholder
// injection), the root control every skin hangs under, and the alternatives list.
#include "gui/AM_ViewMan.h"

#include "foundation/AM_FileView.h"
#include "foundation/AM_Log.h"
#include "gui/AM_RootView.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_ViewScriptReader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Takes the bytes as UTF-8 through char8_t, where a plain char string would be read in the
// platform's own narrow encoding.
fs::path setupPathFromUtf8(const std::string& text) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

// Replaces every placeholder of text by name; how many there were.
int replacePlaceholders(std::string& text, const std::string& name) {
    const std::string placeholder = AM_ViewMan::kPlaceholder;
    int count = 0;
    // The search goes on behind the inserted name, so a name that itself contains the placeholder
    // is not replaced again and the loop ends.
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + name.size())) {
        text.replace(at, placeholder.size(), name);
        ++count;
    }
    return count;
}

// The file's identity for the nesting check: the same file reached by another spelling counts.
fs::path loadKey(const fs::path& path) {
    std::error_code ec;
    fs::path key = fs::weakly_canonical(path, ec);
    // If the file system can't resolve the path, the key is only tidied as text: "a/../b" still
    // equals "b", but a link is not followed.
    return ec ? path.lexically_normal() : key;
}

constexpr const char* kNoGuiResources = "Installation Issue: No GUI resources";

} // namespace

// ---------------------------------------------------------------- paths

void AM_ViewMan::setPath(int32_t kind, const char* text) {
    // Kinds run from 0 to kPathCount - 1 and others are ignored. A null text is stored as an empty
    // one, which getPath treats as not set.
    if (kind < 0 || kind >= kPathCount) return;
    paths[kind] = text ? text : "";
}

void AM_ViewMan::clearPath(int32_t kind) {
    if (kind >= 0 && kind < kPathCount) paths[kind].clear();
}

// An empty entry counts as undefined. On false, out keeps what it held, which getPathText relies
// on to return an empty string.
bool AM_ViewMan::getPath(int32_t kind, std::string& out) const {
    if (kind < 0 || kind >= kPathCount || paths[kind].empty()) return false;
    out = paths[kind];
    return true;
}

// Resolves name below folder and accepts it only if the result lies inside. With folder "/s",
// "a/b.txt" gives "/s/a/b.txt", while "../x" and "." are refused. out is written only on success.
bool AM_ViewMan::confineToFolder(const fs::path& folder, const char* name, fs::path& out) {
    if (!name || !name[0] || folder.empty()) return false;
    const fs::path relative = setupPathFromUtf8(name);
    // Joining a rooted path with operator/ would throw the base away, so such names are refused
    // before the join.
    if (relative.has_root_name() || relative.has_root_directory()) return false;
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(folder, ec);
    if (ec) return false;
    // Links and ".." are resolved as far as the path exists, so a link that leads out of the
    // folder is seen in the comparison below. The file itself need not exist.
    const fs::path full = fs::weakly_canonical(base / relative, ec);
    if (ec) return false;
    const fs::path inside = full.lexically_relative(base);
    // The first component is compared as a whole, so a file called "..x" is still accepted. "." is
    // the folder itself, not something inside it.
    if (inside.empty() || inside == "." || *inside.begin() == "..") return false;
    out = full;
    return true;
}

// ---------------------------------------------------------------- the reader

void AM_ViewMan::ScriptReaderDeleter::operator()(AM_ViewScriptReader* reader) const {
    delete reader;
}

// The reader is made on first use and then kept, so its state carries over from one interpreted
// text to the next until resetPosition is called.
AM_ViewScriptReader& AM_ViewMan::getScriptReader() {
    if (!scriptReader) scriptReader.reset(new AM_ViewScriptReader(*this));
    return *scriptReader;
}

void AM_ViewMan::interpretScriptLine(const char* text, int32_t length, bool editable) {
    getScriptReader().interpret(text, length, editable);
}

// ---------------------------------------------------------------- loading

void AM_ViewMan::loadSetup(const char* path, int32_t mode, const char* placeholderParent) {
    paintSchedule.clearHold();
    std::string file = path ? path : "";
    // Only an empty path together with mode -1 means the script in the path table, which is then
    // loaded as editable. An empty path with another mode goes on and is treated as a file to
    // open.
    if (file.empty() && mode == -1) {
        if (!getPath(kPathGuiScript, file)) {
            AM_printMessage("ERROR(AM_ViewMan::loadSetup): view setup path invalid.");
            writeFallbackScript(kNoGuiResources, 0);
            return;
        }
        mode = 1;
    }

    // A script that includes itself, directly or through others, would never end.
    const fs::path key = loadKey(setupPathFromUtf8(file));
    // loading holds the scripts being interpreted at this moment, the outermost first. A finished
    // script has been taken off again, so including the same file twice in a row is allowed; only
    // a cycle is refused.
    if (std::find(loading.begin(), loading.end(), key) != loading.end()) {
        AM_printMessage("ERROR(AM_ViewMan::loadSetup): %s is already being loaded, not loaded again.",
                        file.c_str());
        return;
    }
    if (static_cast<int32_t>(loading.size()) >= kMaxLoadDepth) {
        AM_printMessage("ERROR(AM_ViewMan::loadSetup): scripts nested more than %d deep, %s not loaded.",
                        kMaxLoadDepth, file.c_str());
        return;
    }

    AM_printMessage("LOADING %s", file.c_str());
    getScriptReader().resetPosition();
    const AM_FileView::View view = AM_FileView::open(setupPathFromUtf8(file));
    const bool injecting = placeholderParent != nullptr;
    // A file loaded from inside another script is part of that script: saving writes the outermost
    // one, which holds the INCLUDE. Writing the whole skin into an included file instead would leave
    // the skin's own lines behind and double them on the next load.
    const bool nested = !loading.empty();
    // Set before the file is known to be readable, whereas loadedScriptPath further down changes
    // only once the text is in memory. An injected file changes neither.
    if (!injecting && !nested) scriptPath = file;
    const std::uint64_t size = AM_FileView::getSize(view);
    if (!view || size == 0) {
        AM_printMessage("ALERT Installation Issue: No GUI resources");
        writeFallbackScript(kNoGuiResources, 0);
        return;
    }

    std::string text;
    try {
        // interpretScriptLine takes its length as int32_t, so a file that doesn't fit is sent to
        // the same handler as a failed allocation.
        if (size >= static_cast<std::uint64_t>(std::numeric_limits<int32_t>::max())) throw std::bad_alloc();
        text.assign(reinterpret_cast<const char*>(AM_FileView::getData(view)),
                    static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        writeFallbackScript("Installation Issue: GUI Script empty", 0);
        return;
    }

    if (injecting) {
        // A parent name with no placeholder to receive it stops the load before anything is
        // interpreted.
        if (replacePlaceholders(text, placeholderParent) == 0) {
            AM_printMessage("'*placeholder*' not found but parent set in loadSetup!");
            return;
        }
        // The file passed the size check above, but a name longer than the placeholder makes the
        // text grow, so the length is checked again before it is narrowed.
        if (text.size() >= static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
            AM_printMessage("ERROR(AM_ViewMan::loadSetup): %s too long once injected, not loaded.",
                            file.c_str());
            return;
        }
    } else if (!nested) {
        loadedScriptPath = file;
    }

    // Pushed after the last early return, so that the pop below matches it. A script included
    // during the interpretation comes back into loadSetup and finds this key, which also makes it
    // count as nested.
    loading.push_back(key);
    // Every mode other than 0 makes the controls editable, including -1 when it comes with a path.
    interpretScriptLine(text.c_str(), static_cast<int32_t>(text.size()), mode != 0);
    loading.pop_back();
    if (rootView) rootView->setVisible(true, AM_ViewControl::kAllLayers, false);
}

// Loads the inject file with parentName put in for the placeholder. With a null parentName,
// loadSetup doesn't treat it as an injection, and outside another load the file then becomes the
// current script path.
void AM_ViewMan::injectSetup(bool editable, const char* parentName) {
    std::string file;
    if (!getPath(kPathInject, file)) {
        AM_printMessage("ERROR(AM_ViewMan::injectSetup): could not load inject file.");
        return;
    }
    loadSetup(file.c_str(), editable ? 1 : 0, parentName);
}

void AM_ViewMan::resolvePlaceholder(const char* text, int32_t ignored, bool editable,
                                    const char* parentName) {
    (void)ignored;
    std::string copy = text ? text : "";
    // A null parentName skips the replacement and the text is interpreted as it stands; a name
    // without any placeholder in the text is an error, as in loadSetup.
    if (parentName && replacePlaceholders(copy, parentName) == 0) {
        AM_printMessage("'*placeholder*' not found but parent set in loadSetup!");
        return;
    }
    if (copy.size() >= static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) return;
    interpretScriptLine(copy.c_str(), static_cast<int32_t>(copy.size()), editable);
}

// ---------------------------------------------------------------- the root control

void AM_ViewMan::createRootControl() {
    // Everything that points into the old tree goes first, whether or not edits were made: a tick
    // after this must not meet a freed control.
    flushUndoHistory();
    tick.dropTimerChain();
    // Makes the next onTimer that gets that far rebuild the timer chain before walking it, by
    // which time the script may have added controls under the new root.
    timerChainRequested = true;
    paintSchedule.clearZLayers();
    activeControl = nullptr;
    selectionHead = nullptr;
    input.forgetControls();
    input.setTracking(false);
    if (scriptReader) scriptReader->resetPosition();

    if (AM_RootView* old = rootView) {
        // The member is cleared before the old root is unlinked and deleted, so code reached
        // during its destruction finds no root rather than a half-destroyed one.
        rootView = nullptr;
        old->unlinkFromTree();
        delete old;
    }
    // Both chains are rebuilt while there is no root, so neither still leads into the deleted tree
    // when the new root is being attached.
    updateTimerChain();
    updateDisplayChain();

    AM_ViewControl* pane = editRootPane ? editRootPane : topControl();
    AM_Rect rect;
    // Only the size of the pane is taken. The root starts at 0, 0 whatever the pane's own
    // position; without a pane the rectangle keeps its default.
    if (pane) rect = AM_Rect{0.0f, 0.0f, pane->getBounds().width, pane->getBounds().height};
    auto* root = new AM_RootView(this, rect);
    root->setContainer(true);
    root->setControlFlags(AM_RootView::kRootEditFlags);
    // Scripts refer to this control by name: the fallback lines, for example, use parent='root'.
    root->setName("root");
    rootView = root;
    if (pane) {
        pane->addChild(root, AM_ViewControl::kAllLayers, true);
        root->moveToFirst();
    } else {
        registerControl(root, nullptr);
    }
    // Run a second time because the first run came before the new root existed.
    updateDisplayChain();
}

// Clears the edit flag on node, on the siblings that follow it and on everything below them.
// Passing a single control therefore reaches its later siblings too; null ends the recursion.
void AM_ViewMan::clearScriptFlags(AM_ViewControl* node) {
    for (AM_ViewControl* c = node; c; c = c->getNextSiblingControl()) {
        c->setControlFlags(c->getControlFlags() & ~AM_ViewControl::kEditFlag);
        if (c->hasEditFlag()) AM_printMessage("EDITABLE: %s", c->getName());
        clearScriptFlags(c->getFirstChildControl());
    }
}

// ---------------------------------------------------------------- alternatives

void AM_ViewMan::addAlternative(const char* path, const char* name, int32_t theme, int32_t flags) {
    if (!path) return;
    alternatives.add(setupPathFromUtf8(path), name ? name : "", theme, flags);
}

// Compares with loadedScriptPath, which nested and injected loads leave alone, so the result
// belongs to the outermost script even after it has included others. It points into the list,
// which adding alternatives may move.
const AM_ViewAlternative* AM_ViewMan::findAlternativeByPath() const {
    return alternatives.findByPath(setupPathFromUtf8(loadedScriptPath));
}
