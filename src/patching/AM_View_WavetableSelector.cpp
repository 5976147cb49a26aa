// The wavetable selector's reference, shared tree, texts, stepping, menu and painting.
#include "patching/AM_View_WavetableSelector.h"

#include "foundation/AM_DataFolder.h"
#include "foundation/AM_FileSystem.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_ViewControlUndo.h"
#include "gui/AM_ViewMan.h"
#include "guibase/AM_CreateControl.h"
#include "params/ParameterInfo.h"
#include "script/AM_WavetablePath.h"
#include "script/WaveTableTree.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Shows the current wavetable as two lines of text and lets the user change it by menu, by the
// four stepping listeners or by typing a formula. A choice is packed into a reference record and
// sent through port 0, and setPortValue turns an arriving record into the stored reference and an
// absolute path. The texts are worked out again from these on painting. The folder tree is shared
// by the selectors and replaced as a whole on a refresh, so code here looks nodes up by path when
// it needs them and does not keep them.
const int32_t kWavetableSelectorRefTypes[] = {static_cast<int32_t>(AM_ParamKind::kComplex)};
const int32_t kWavetableSelectorStatusTypes[] = {static_cast<int32_t>(AM_ParamKind::kFloat),
                                                 static_cast<int32_t>(AM_ParamKind::kMeter)};
// The third field is the length of the type list next to it and must change with it. Port 0
// carries the whole reference record, port 1 a float that timer reads as progress.
const AM_ViewPortDescriptor kWavetableSelectorPorts[2] = {
    {0, "Wavetable File", 1, kWavetableSelectorRefTypes},
    {1, "Wavetable Status", 2, kWavetableSelectorStatusTypes}};
const int32_t kWavetableSelectorButtonTypes[] = {static_cast<int32_t>(AM_ParamKind::kInteger),
                                                 static_cast<int32_t>(AM_ParamKind::kFloat)};
// The order matters: listenerValueChanged uses the listener number as an index into its log texts
// and to choose folder or file and the direction.
const AM_ViewPortDescriptor kWavetableSelectorListeners[4] = {
    {0, "Prev Folder", 2, kWavetableSelectorButtonTypes},
    {1, "Next Folder", 2, kWavetableSelectorButtonTypes},
    {2, "Prev Table", 2, kWavetableSelectorButtonTypes},
    {3, "Next Table", 2, kWavetableSelectorButtonTypes}};
constexpr char kWavetableSelectorColourNames[5][32] = {"Background", "Border", "Text", "BackgroundHilite",
                                                       "TextHilite"};
constexpr char kWavetableSelectorGraphicNames[4][32] = {
    "WavetableSelectorBackground", "WavetableSelectorArrowPrevOff", "WavetableSelectorArrowPrevOn",
    "WavetableSelectorArrowNextOff"};
constexpr uint32_t kWavetableSelectorSeparator = 0x80000u;
constexpr uint32_t kWavetableSelectorNoHoverFlag = 0x100u;
constexpr int kWavetableSelectorDataKind = 15;

// Null until the first refresh. Raw pointers taken from it end with the next forced refresh or
// with releaseSharedTree.
std::unique_ptr<WaveTableTree> wavetableSelectorTree;
bool wavetableSelectorLarge = false;

// Copies into a fixed field, cut at a character boundary when it does not fit.
template <std::size_t N> void wavetableSelectorCopy(char (&field)[N], std::string_view text) {
    std::size_t n = std::min(text.size(), N - 1);
    // The test looks at the first byte left out; if it continues a character, the cut moves back
    // to that character's start. With a field of 4, "ab€" has 5 bytes, n goes from 3 to 2 and "ab"
    // remains.
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0u) == 0x80u)
            --n;
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// Stores a path in a fixed field only whole: a cut path would name another file.
template <std::size_t N> bool wavetableSelectorStorePath(char (&field)[N], const std::string& path) {
    // A path of exactly N bytes is refused as well, since the terminator needs one. The field is
    // emptied so that no earlier path stays behind.
    if (path.size() >= N) {
        AM_printMessage("AM_View_WavetableSelector: path of %d bytes is too long, dropped: %s",
                        static_cast<int>(path.size()), path);
        field[0] = '\0';
        return false;
    }
    std::memcpy(field, path.c_str(), path.size() + 1);
    return true;
}

// Accepts just these four spellings, so ".Wav" is refused. A dot in a folder name does no harm:
// "v1.2/kick" yields ".2/kick", which matches none.
bool wavetableSelectorAccepts(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view e = path.substr(dot);
    return e == ".wav" || e == ".WAV" || e == ".tqm" || e == ".TQM";
}

// Trailing slashes are dropped first, so "Factory/Basic/" gives "Basic" and not an empty name.
std::string_view wavetableSelectorLastName(std::string_view path) {
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Copying the bytes makes no demand on the pointer's alignment or type. Null reads as 0, which
// listenerValueChanged ignores.
float wavetableSelectorFloat(const void* value) {
    float v = 0.0f;
    if (value) std::memcpy(&v, value, sizeof v);
    return v;
}

} // namespace

// What the tree's menu forms call: entries become paths and titles of the selector's own, never
// nodes or their names.
class AM_View_WavetableSelector::MenuBuilder : public WaveTableMenuBuilder {
public:
    // Both lists belong to the selector and must outlive the builder. They are deques because
    // appending leaves earlier elements in place, so the title pointers already given to the
    // manager remain valid; a growing vector would move them.
    MenuBuilder(AM_IViewMan* manager, std::deque<MenuEntry>& list, std::deque<std::string>& subMenuTitles)
        : viewMan(manager), entries(list), titles(subMenuTitles) {}
    int addSubMenu(int parentMenu, const char* title) override {
        titles.emplace_back(title ? title : "");
        return viewMan->addSubMenu(parentMenu, titles.back().c_str());
    }
    void addMenuItem(int parentMenu, int, const char* title, const char*, std::uint32_t flags,
                     void* userData) override {
        const auto* node = static_cast<const WaveTableTree*>(userData);
        const std::size_t index = entries.size();
        // An entry's number has to fit the upper 16 bits of the item id. Entries beyond that, or
        // without a node, are left out before anything is stored, so list positions and ids keep
        // in step.
        if (!node || index + kFirstTreeEntry > 0xFFFFu) return;
        entries.push_back({WaveTableTree::relativePath(node), node->isFolder, title ? title : ""});
        // The id given by the tree is ignored: the upper half holds the list position plus
        // kFirstTreeEntry, the lower half the menu family. handleEditCommand takes it apart the
        // same way.
        viewMan->addMenuItem(parentMenu, (static_cast<uint32_t>(index + kFirstTreeEntry) << 16) | kMenuFamily,
                             entries.back().title.c_str(), nullptr, flags);
    }

private:
    AM_IViewMan* viewMan;
    std::deque<MenuEntry>& entries;
    std::deque<std::string>& titles;
};

AM_View_WavetableSelector::AM_View_WavetableSelector(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_FontControl(manager, rect) {
    // The counts 2, 4, 5 and 4 are the lengths of the tables above and have to be changed together
    // with them.
    setupColoursAndGraphics(0, 2, kWavetableSelectorPorts, 4, kWavetableSelectorListeners, 5,
                            kWavetableSelectorColourNames, 4, kWavetableSelectorGraphicNames, true);
    setFactory(&AM_createControl<AM_View_WavetableSelector>);
    setInstanceName(kTypeName);
    reference.kind = AM_WavetableRef::kKindNothing;
    // The text for formula input lives in a record of its own, so typing does not disturb the
    // current reference before the input ends.
    wavetableSelectorCopy(editReference.path, "sin(pi*2*phase)");
}

AM_View_WavetableSelector::~AM_View_WavetableSelector() {
    if (wantsTimer()) {
        // The wish is withdrawn before the update is requested, so this control no longer asks for
        // a timer by then.
        setWantsTimer(false);
        if (viewMan) viewMan->requestTimerChainUpdate();
    }
}

WaveTableTree* AM_View_WavetableSelector::getSharedTree() {
    return wavetableSelectorTree.get();
}
bool AM_View_WavetableSelector::isLargeCollection() {
    return wavetableSelectorLarge;
}
void AM_View_WavetableSelector::releaseSharedTree() {
    wavetableSelectorTree.reset();
    // Refreshing only ever sets this flag, so this is the place where it goes back to false.
    wavetableSelectorLarge = false;
}

// ---------------------------------------------------------------- the shared tree

void AM_View_WavetableSelector::refreshWaveTableTree(bool force) {
    // Without force an existing tree is kept, which makes the call cheap enough for each place
    // that needs a tree.
    if (wavetableSelectorTree && !force) return;
    auto root = std::make_unique<WaveTableTree>();
    std::optional<fs::path> folder;
    // Without a matching manager or an existing folder the new tree remains a single node. It is
    // still stored, so after this call the shared tree is never null, and callers use it
    // unchecked.
    if (auto* manager = dynamic_cast<AM_ViewMan*>(viewMan)) {
        const AM_ProductRecord& p = manager->getPluginDescription().product;
        folder = SFindDirectory(kWavetableSelectorDataKind, 0, p.maker, p.component, p.product,
                                kAM_FolderMustExist);
    }
    if (folder) {
        const std::u8string text = folder->u8string();
        std::int32_t folders = 0, files = 0;
        WaveTableTree::scanFolder(root.get(), std::string(text.begin(), text.end()), true, &folders, &files);
        // Either count is enough to switch from one nested menu to separate folder and file menus.
        if (folders > kLargeFolderCount || files > kLargeFileCount) wavetableSelectorLarge = true;
    }
    // An open menu of any selector holds paths, not nodes: the old tree may go at once.
    wavetableSelectorTree = std::move(root);
}

// Falls back to the root when no path is set or the path is not in the tree, so the result is not
// null. It is valid only until the tree is replaced.
WaveTableTree* AM_View_WavetableSelector::currentNode() {
    refreshWaveTableTree(false);
    WaveTableTree* root = wavetableSelectorTree.get();
    WaveTableTree* found = absolutePath[0] ? WaveTableTree::findByPath(root, absolutePath) : nullptr;
    return found ? found : root;
}

// ---------------------------------------------------------------- the reference

void AM_View_WavetableSelector::setPortValue(int32_t n, const void* value) {
    AM_FontControl::setPortValue(n, value);
    if (n != 0 || !value) return;
    // The parameter's maximum is read as the size of its record in bytes: a maximum of 64 copies
    // at most 64 bytes. Without a positive maximum the full record size applies.
    const ParameterInfo* info = ports[0].parameter;
    // Copy no more than the parameter holds, nor more than the record.
    const std::size_t declared =
        info && info->maxValue > 0.0f ? static_cast<std::size_t>(info->maxValue) : AM_WavetableRef::kBytes;
    AM_WavetableRef incoming;
    incoming.tag = 0; // what the parameter does not hold reads as zeros
    std::memcpy(&incoming, value, std::min(declared, AM_WavetableRef::kBytes));
    // The incoming bytes may fill the path field completely, so the terminator is set before the
    // field is read as a string.
    incoming.path[AM_WavetableRef::kPathSize - 1] = '\0';
    reference = incoming;
    refreshWaveTableTree(false);
    // Cleared first, so a formula, an empty path or a refused one leaves no earlier file as the
    // current one.
    absolutePath[0] = '\0';
    // For a formula the path field holds its text, which must not be joined to the folder.
    if (reference.kind != AM_WavetableRef::kKindFormula && reference.path[0]) {
        if (AM_isContainedWavetablePath(reference.path))
            wavetableSelectorStorePath(absolutePath,
                                       WaveTableTree::joinPath(wavetableSelectorTree->name, reference.path));
        else
            AM_printMessage("AM_View_WavetableSelector: refused wavetable path '%s'", reference.path);
    }
    invalidate();
}

void AM_View_WavetableSelector::sendReference(const AM_WavetableRef& ref) {
    setPortValueFromNormalized(0, &ref);
}

// Expects a path relative to the wavetable folder. Null and unknown endings are ignored silently,
// other refusals are logged, and in both cases the reference stays as it was.
void AM_View_WavetableSelector::selectFile(const char* relativePath) {
    if (!relativePath || !wavetableSelectorAccepts(relativePath)) return;
    // The length is checked here because the copy below would shorten a long path without notice,
    // and a shortened path names another file.
    if (!AM_isContainedWavetablePath(relativePath) ||
        std::strlen(relativePath) >= AM_WavetableRef::kPathSize) {
        AM_printMessage("AM_View_WavetableSelector: refused wavetable path '%s'", relativePath);
        return;
    }
    AM_WavetableRef ref;
    wavetableSelectorCopy(ref.path, relativePath);
    ref.source = AM_WavetableRef::kSourceWavetableFolder;
    ref.kind = AM_WavetableRef::kKindFile;
    sendReference(ref);
    updateTexts();
}

// Fills both text lines from the reference, trying formula first, then nothing, then file. For a
// file it may also change absolutePath, which stepping, the menu and revealCurrent use later.
void AM_View_WavetableSelector::updateTexts() {
    if (reference.kind == AM_WavetableRef::kKindFormula) {
        wavetableSelectorCopy(sourceText, "<formula>");
        // The first 20 bytes, fewer when a character would be split.
        std::size_t n = strnlen(reference.path, 20);
        while (n > 0 && (static_cast<unsigned char>(reference.path[n]) & 0xC0u) == 0x80u)
            --n;
        char head[21];
        wavetableSelectorCopy(head, std::string_view(reference.path, n));
        std::snprintf(fileText, sizeof fileText, "%s...", head);
        return;
    }
    if (reference.kind == AM_WavetableRef::kKindNothing) {
        wavetableSelectorCopy(sourceText, "Click here to");
        wavetableSelectorCopy(fileText, "Browse Wavetables");
        return;
    }
    // A path under 5 bytes counts as unset and is replaced by the "Factory" folder below the
    // tree's root. The file line then reads "Factory" even though no file is chosen.
    if (std::strlen(absolutePath) < 5 && wavetableSelectorTree && wavetableSelectorTree->isFolder)
        wavetableSelectorStorePath(absolutePath,
                                   WaveTableTree::joinPath(wavetableSelectorTree->name, "Factory"));
    wavetableSelectorCopy(fileText, wavetableSelectorLastName(absolutePath));
    switch (reference.source) {
    case AM_WavetableRef::kSourceEmbedded:
        wavetableSelectorCopy(sourceText, "Embedded in Preset");
        break;
    case AM_WavetableRef::kSourceNotFound:
        wavetableSelectorCopy(sourceText, "File Not Found");
        break;
    case AM_WavetableRef::kSourcePresetFolder:
        wavetableSelectorCopy(sourceText, "Preset Diretcory");
        break;
    default: {
        std::error_code ec;
        // The char8_t type tells the path class that the bytes are UTF-8; plain char would be read
        // in the platform's own encoding.
        const fs::path file(reinterpret_cast<const char8_t*>(absolutePath));
        // The form with an error code reports a failed lookup as false instead of throwing in the
        // middle of painting.
        if (absolutePath[0] && fs::is_regular_file(file, ec)) {
            // Names the folder that holds the file: for "Tables/Basic/Saw.wav" the upper line
            // shows "Basic".
            const std::u8string folder = file.parent_path().filename().u8string();
            wavetableSelectorCopy(
                sourceText, std::string_view(reinterpret_cast<const char*>(folder.data()), folder.size()));
        } else {
            wavetableSelectorCopy(sourceText, "<empty>");
        }
    }
    }
}

// ---------------------------------------------------------------- stepping

void AM_View_WavetableSelector::listenerValueChanged(int n, const void* value) {
    // Only a non-zero value acts, so a button going back to 0 does not step again. The range check
    // also protects the index into the log texts.
    if (wavetableSelectorFloat(value) == 0.0f || n < kPrevFolder || n > kNextTable) return;
    // The undo entry is made before the step, while the parameter still holds the old reference.
    if (ports[0].parameter && viewMan)
        viewMan->addPendingUndo(
            new AM_ViewControl_ParameterUndo(viewMan, "Change Wave Table", ports[0].parameter, this));
    static const char* const logs[4] = {"PREVIOUS FOLDER", "NEXT FOLDER", "PREVIOUS FILE", "NEXT FILE"};
    AM_printMessage("%s", logs[n]);
    step(n == kPrevFolder || n == kNextFolder, n == kNextFolder || n == kNextTable);
    invalidate();
}

// Collects all candidates in one walk over the tree, with the current node dividing those before
// from those after. For A/1, A/2, B/3, B/4 with A/2 current, the next file and the next folder
// both give B/3, the previous file is A/1, and the previous folder wraps round to B/4.
void AM_View_WavetableSelector::step(bool folder, bool forward) {
    // Has to come before the root is read, since it builds the tree when there is none yet.
    WaveTableTree* current = currentNode();
    WaveTableTree* root = wavetableSelectorTree.get();
    const AM_Tree* currentParent = current ? current->getParent() : nullptr;
    WaveTableTree *previousFile = nullptr, *previousFolderFile = nullptr, *nextFile = nullptr,
                  *nextFolderFile = nullptr;
    WaveTableTree *firstFile = nullptr, *lastFile = nullptr;
    bool passed = false;
    // Depth first without recursion: a node, its children, then its following siblings.
    std::vector<WaveTableTree*> pending{root};
    while (!pending.empty()) {
        WaveTableTree* n = pending.back();
        pending.pop_back();
        if (!n) continue;
        // The sibling goes on the stack before the child, so the child comes off first and files
        // are met in tree order. The root's own siblings are kept out.
        if (n->nextSibling() && n != root) pending.push_back(n->nextSibling());
        if (n->firstChild()) pending.push_back(n->firstChild());
        // A folder is passed over unless it is the current node. That one must get through,
        // because it sets the dividing mark.
        if (n->isFolder && n != current) continue;
        if (!n->isFolder) {
            if (!firstFile) firstFile = n;
            lastFile = n;
        }
        if (n == current) {
            passed = true;
        } else if (!passed) {
            // Overwritten on the way, so the nearest file before the current one remains. Stepping
            // back by folder therefore lands on the last file of the earlier folder, not its
            // first.
            previousFile = n;
            if (n->getParent() != currentParent) previousFolderFile = n;
        } else {
            // Going forward the first match is kept. With nothing selected the root is current and
            // comes first in the walk, so a forward step picks the first file.
            if (!nextFile) nextFile = n;
            if (!nextFolderFile && n->getParent() != currentParent) nextFolderFile = n;
        }
    }
    WaveTableTree* chosen = nullptr;
    if (folder)
        chosen = forward ? (nextFolderFile ? nextFolderFile : firstFile)
                         : (previousFolderFile ? previousFolderFile : lastFile);
    else
        chosen = forward ? (nextFile ? nextFile : firstFile) : (previousFile ? previousFile : lastFile);
    // Null only when the tree holds no file at all, because the first and last file serve as the
    // wrap-round.
    if (!chosen) return;
    const std::string relative = WaveTableTree::relativePath(chosen);
    selectFile(relative.c_str());
}

// ---------------------------------------------------------------- the menu

void AM_View_WavetableSelector::onDoubleClick(float x, float y, uint32_t modifiers) {
    mouseDown(x, y, modifiers);
}

bool AM_View_WavetableSelector::mouseDown(float x, float y, uint32_t modifiers) {
    (void)modifiers;
    refreshWaveTableTree(false);
    WaveTableTree* root = wavetableSelectorTree.get();
    // Searched directly and not through currentNode, because a missing file must be told apart
    // from the root here.
    WaveTableTree* current = absolutePath[0] ? WaveTableTree::findByPath(root, absolutePath) : nullptr;
    if (!current) {
        AM_printMessage("current == nullptr");
        current = root;
        if (!root->isFolder) {
            AM_printMessage("current still == nullptr");
            return false;
        }
    }
    if (!viewMan) return false;
    const int32_t top = std::max(viewMan->createMainMenu(this, x, y, 0), 0);
    // Item ids are positions in this list, so it has to be empty before the builder adds the first
    // entry. It then stays filled until the next press, for handleEditCommand to look up the
    // choice.
    menuEntries.clear();
    menuTitles.clear();
    MenuBuilder builder(viewMan, menuEntries, menuTitles);
    // If the root has a single child, the menu starts further down, so the user need not open a
    // lone submenu first.
    WaveTableTree* start = root;
    if (root->firstChild() && !root->firstChild()->nextSibling())
        start = WaveTableTree::skipSingleChildChain(root->firstChild());
    // When no file was found, current is the root, and nothing should be marked in the menu.
    const WaveTableTree* marked = current == root ? nullptr : current;
    if (wavetableSelectorLarge) {
        // The halves match the two painted lines: the upper one lists folders, the lower one the
        // files of one folder.
        if (y < bounds.y + bounds.height / 2.0f) {
            WaveTableTree::addFoldersToMenu(start->firstChild(), builder, marked);
        } else {
            // The folder picked in the upper menu comes first, then the one holding the current
            // file, then the start of the list. A browsed folder that is gone after a refresh
            // gives null and moves on to the next choice.
            WaveTableTree* folder =
                browsingFolder ? WaveTableTree::findByPath(root, browsedFolderPath) : nullptr;
            if (!folder && marked) folder = static_cast<WaveTableTree*>(current->getParent());
            if (!folder) folder = start;
            WaveTableTree::addFilesToMenu(folder->firstChild(), builder, marked);
        }
    } else if (start->firstChild()) {
        WaveTableTree::addToMenu(start->firstChild(), top, builder, marked, true);
    } else {
        WaveTableTree::addToMenu(start, top, builder, marked, false);
    }
    viewMan->addMenuItem(top, 0, "-", nullptr, kWavetableSelectorSeparator);
    // The fixed entries share the id layout of the tree entries, and handleEditCommand separates
    // them by comparing with kFirstTreeEntry. Their numbers must stay below it.
    viewMan->addMenuItem(top, (kEntryRefresh << 16) | kMenuFamily, "Refresh Wavetables", nullptr, 0);
    viewMan->addMenuItem(top, (kEntryReveal << 16) | kMenuFamily, "Show in Explorer", nullptr, 0);
    viewMan->addMenuItem(top, (kEntryEnterTerm << 16) | kMenuFamily, "Enter Term", nullptr, 0);
    if (reference.kind != AM_WavetableRef::kKindNothing)
        viewMan->addMenuItem(top, (kEntryUnload << 16) | kMenuFamily, "Unload Current", nullptr, 0);
    viewMan->showPopupMenu();
    return true;
}

void AM_View_WavetableSelector::chooseEntry(const MenuEntry& entry) {
    refreshWaveTableTree(false);
    // The entry holds only a relative path, so it still works when the tree was rebuilt while the
    // menu was open.
    const std::string full = WaveTableTree::joinPath(wavetableSelectorTree->name, entry.relativePath);
    if (!entry.folder) {
        // Picking a file ends browsing, so the upper line shows the source text again.
        browsingFolder = false;
        wavetableSelectorStorePath(absolutePath, full);
        AM_printMessage("before pathChanged() %s", full);
        AM_printMessage("relative File %s", entry.relativePath);
        selectFile(entry.relativePath.c_str());
    } else if (wavetableSelectorLarge) {
        // Choosing a folder does not change the reference; it only decides which files the lower
        // half lists next. If the path does not fit, the browsing state is not switched on.
        if (wavetableSelectorStorePath(browsedFolderPath, full)) {
            wavetableSelectorCopy(browsedFolderName, wavetableSelectorLastName(entry.relativePath));
            browsingFolder = true;
        }
    } else {
        AM_printMessage("user chose wavtebale directory... why?");
    }
    invalidate();
}

void AM_View_WavetableSelector::revealCurrent() {
    if (!absolutePath[0]) return;
    // The parent is taken whatever the path names, so with the "Factory" fallback the folder above
    // it is shown.
    const fs::path folder = fs::path(reinterpret_cast<const char8_t*>(absolutePath)).parent_path();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return;
    AM_FilesystemSupport::revealInExplorer(folder);
}

bool AM_View_WavetableSelector::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                                  void* pointer) {
    // The lower 16 bits tell whose menu the item came from; items of another family go to the base
    // class unchanged.
    if (mode != 0 || (item & 0xFFFFu) != kMenuFamily)
        return AM_FontControl::handleEditCommand(x, y, mode, chosen, item, pointer);
    const uint32_t entry = item >> 16;
    if (entry >= kFirstTreeEntry) {
        const std::size_t index = entry - kFirstTreeEntry;
        // A position outside the current list does nothing but still counts as handled.
        if (index < menuEntries.size()) {
            const MenuEntry chosenEntry = menuEntries[index]; // a choice may build the next menu
            chooseEntry(chosenEntry);
        }
        return true;
    }
    switch (entry) {
    case kEntryRefresh:
        refreshWaveTableTree(true);
        return true;
    case kEntryReveal:
        revealCurrent();
        return true;
    case kEntryUnload: {
        AM_WavetableRef none;
        none.kind = AM_WavetableRef::kKindNothing;
        // The control's own reference and path are cleared before sending, so the display is
        // already empty when the new record goes out.
        reference = none;
        absolutePath[0] = '\0';
        sendReference(none);
        return true;
    }
    case kEntryEnterTerm:
        // The limit is one less than the field, for the terminator. The same buffer's address is
        // what receiveMessage compares to recognise the end of this input.
        if (viewMan)
            viewMan->beginTextInput(this, static_cast<int32_t>(sizeof editReference.path) - 1,
                                    editReference.path, editReference.path, 0);
        return true;
    default:
        return AM_FontControl::handleEditCommand(x, y, mode, chosen, item, pointer);
    }
}

void AM_View_WavetableSelector::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    // Compares addresses, not text, so the end of an input that belongs to another buffer goes on
    // to the base class.
    if (kind == kMsgTextInputEnded && data == editReference.path) {
        editReference.path[sizeof editReference.path - 1] = '\0';
        AM_printMessage("Input: %s", editReference.path);
        editReference.kind = AM_WavetableRef::kKindFormula;
        sendReference(editReference);
        return;
    }
    if (kind == kMsgRebuildTree) {
        refreshWaveTableTree(true);
        return;
    }
    AM_FontControl::receiveMessage(sender, kind, index, data);
}

// ---------------------------------------------------------------- progress, hover, visibility

void AM_View_WavetableSelector::timer() {
    if (!visible || !ports[1].parameter) return;
    const float now = wavetableSelectorFloat(getParameterValuePointer(1));
    // An exact comparison is right here, since the value is only copied and not calculated: the
    // rest runs once per change.
    if (now == progress) return;
    progress = now;
    AM_printMessage("AM_View_WavetableSelector progress %f", static_cast<double>(progress));
    // At exactly 1 the record in port 0 is read again, so that changes made to it in the meantime
    // reach the reference and the texts.
    if (progress == 1.0f && ports[0].parameter)
        if (const void* current = getParameterValuePointer(0)) setPortValue(0, current);
    invalidate();
}

bool AM_View_WavetableSelector::mouseEntered(float x, float y) {
    // With the flag set the base class decides about hovering; otherwise the pointer is accepted.
    if (ports[0].parameter && (ports[0].parameter->flags & kWavetableSelectorNoHoverFlag))
        return AM_FontControl::mouseEntered(x, y);
    return true;
}

void AM_View_WavetableSelector::setVisible(bool on, uint32_t mask, bool withSiblings) {
    // Taken before the base class changes the state. Only a real change ends browsing, so showing
    // a control that is already visible keeps the chosen folder.
    const bool was = visible != 0;
    AM_FontControl::setVisible(on, mask, withSiblings);
    if (was != (visible != 0)) browsingFolder = false;
}

// ---------------------------------------------------------------- painting

void AM_View_WavetableSelector::paint(AM_Context& context) {
    context.setFont(font);
    context.setFontSize(fontSize);
    if (graphics[0]) graphics[0]->drawFrame(context, bounds, 0.0f, 0.0f, 1.0f);
    if (colours[kBackground]) {
        context.setColour(colours[kBackground]);
        context.fillRect(bounds);
    }
    if (colours[kBorder]) {
        context.setColour(colours[kBorder]);
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f},
                           1.0f);
    }
    if (!colours[kText]) return;
    context.setColour(colours[kText]);
    // The lower line is derived from the upper one, so the offset moves both: with y 10, height 40
    // and offset 2 they start at 12 and 32.
    AM_Rect upper{bounds.x, bounds.y + verticalOffset, bounds.width, bounds.height / 2.0f};
    AM_Rect lower{upper.x, upper.y + upper.height, upper.width, upper.height};
    updateTexts();
    // The width is scaled before it is compared with the measured text: 100 wide at scale 2 allows
    // 200.
    const float limit = upper.width * context.getScale();
    auto fits = [&context, limit](const char* text) { return context.getTextWidth(text) <= limit; };
    const bool centre = verticalAlignment == kAlignMiddle;
    char line[kTextSize];
    // Shortening works in the buffer it is given, so the upper line uses a copy and the browsed
    // folder's name stays whole. The file text can be cut in place because updateTexts fills it
    // again before each drawing.
    wavetableSelectorCopy(line, browsingFolder ? browsedFolderName : sourceText);
    shortenToFit(line, fits);
    context.drawText(line, upper, alignment, centre);
    shortenToFit(fileText, fits);
    context.drawText(fileText, lower, alignment, centre);
}
