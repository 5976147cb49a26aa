// The folder tree's context menu, the names it asks for (new folder, new name, the name a drop
// onto an author or bank parent needs), folders dragged out and items dropped onto a row.
#include "browserviews/AM_View_PresetManager.h"

#include "browser/AM_PresetListViewMan.h"
#include "browser/ModulePresetList.h"
#include "browser/PresetFileFolder.h"
#include "foundation/AM_FileSystem.h"
#include "foundation/AM_Log.h"
#include "gui/AM_ViewMan.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_SearchList.h"
#include "sdk/win32/FileManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

namespace fs = std::filesystem;

namespace {

// The finished text is passed as an argument to "%s", so a percent sign in a folder's name isn't
// taken for a format code.
template <typename... Args> void managerLog(fmt::format_string<Args...> format, Args&&... args) {
    AM_printMessage("%s", fmt::format(format, std::forward<Args>(args)...).c_str());
}

// The index is the expansion level, and the text serves both as the menu title and as the stored
// preference value, so rewording an entry also changes what is stored.
constexpr const char* kExpansionLevels[6] = {"none",     "top level only", "one down",
                                             "two down", "three down",     "all levels"};

std::string trimmed(const std::string& text) {
    // The cast is needed because std::isspace is undefined for negative values, which a plain char
    // can hold for letters outside ASCII.
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), blank);
    // base() of the reverse iterator points just behind the last character that isn't blank. For "
    // My Bank " the result is "My Bank"; for blank or empty text, begin and end meet and the
    // result is empty.
    auto end = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return begin < end ? std::string(begin, end) : std::string();
}

// The folder's own entries go into the context menu through this; while the database is busy
// they are greyed.
class PresetManagerFolderEntries final : public AM_Presets::ActionMenu {
public:
    // The menu is held by reference, so this object must not outlive it.
    PresetManagerFolderEntries(AM_Menu::Menu& menu, bool allowed) : menu_(menu), allowed_(allowed) {}
    void addAction(const std::string& title, std::function<void()> callback) override {
        addEntry(title, std::move(callback), true);
    }
    void addEntry(const std::string& title, std::function<void()> callback, bool enabled) override {
        // An entry is usable just when both the folder and the database state permit it; a folder
        // can't switch one on while the database is busy.
        if (AM_Menu::Action* a = menu_.addAction(title, nullptr, std::move(callback)))
            a->setEnabled(enabled && allowed_);
    }

private:
    AM_Menu::Menu& menu_;
    bool allowed_;
};

} // namespace

// ---------------------------------------------------------------- context menu

bool AM_View_PresetManager::openContextMenu(float x, float y, uint32_t modifiers, PresetFolder* folder) {
    if (!list) return false;
    AM_Menu::Menu menu = buildContextMenu(x, y, modifiers, folder);
    auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
    // The call fails when the view manager isn't an AM_ViewMan. With Control held, the menu opens
    // with its alternates shown.
    return manager &&
           manager->openMenu(x, y, (modifiers & kControl) ? AM_Menu::kShowAlternates : 0, std::move(menu));
}

AM_Menu::Menu AM_View_PresetManager::buildContextMenu(float x, float y, uint32_t modifiers,
                                                      PresetFolder* folder) {
    (void)x, (void)y, (void)modifiers;
    AM_Menu::Menu menu;
    if (!list) return menu;
    // Runs when the menu is done and takes away the outline that paint() draws around menuFolder.
    menu.setCompletion([this](bool) {
        menuFolder = nullptr;
        invalidate();
    });
    if (auto* manager = dynamic_cast<AM_ViewMan*>(viewMan)) manager->draw(&bounds);
    menuFolder = folder;
    // Null both for no folder and for a folder that isn't a PresetFileFolder; the Explorer entries
    // below are greyed in either case.
    auto* fileFolder = dynamic_cast<PresetFileFolder*>(folder);
    ModulePresetList* model = list;
    // The actions run after the menu closed, maybe after the tree was rebuilt: they find their
    // folder again by its path.
    const std::string folderPath = folder ? folder->path() : std::string();
    // Returns null when the menu was opened without a folder, the tree has no root, or the path no
    // longer exists. The callbacks must therefore test the result or pass it on to code that does.
    auto findAgain = [model, folderPath]() -> PresetFolder* {
        return folderPath.empty() || !model->rootFolder()
                   ? nullptr
                   : model->rootFolder()->findByPath(folderPath, false);
    };
    // Without a shared database the entries stay enabled. With one, the scan state must be 6 and
    // the scan flag 0 or 3.
    bool allowed = true;
    if (AM_Presets::Database* db = model->sharedDatabase().get()) {
        const int flag = db->impl().readScanFlag();
        allowed = db->impl().scanState() == 6 && (flag == 0 || flag == 3);
    }

    AM_Menu::Action* refresh = menu.addAction("Refresh", nullptr, [this, model] {
        model->rescanDatabase();
        invalidate();
    });
    if (refresh) {
        refresh->setEnabled(allowed);
        if (model->prefs()[PresetBrowserPrefs::kConsolidateLibrary].value()) {
            auto consolidate =
                std::make_unique<AM_Menu::Action>("Consolidate Presets", nullptr, [this, model, findAgain] {
                    if (PresetFolder* f = findAgain()) model->consolidatePresets({f});
                    invalidate();
                });
            consolidate->setEnabled(allowed && folder);
            // Attached to the Refresh entry and not added to the menu itself, so it exists only
            // together with that entry. The same is done with "Show in Explorer" below.
            refresh->attachItem(std::move(consolidate));
        }
    }
    if (AM_Menu::Action* a = menu.addAction("Create New...", nullptr,
                                            [this, findAgain] { openTextInput(kCreateFolder, findAgain()); }))
        a->setEnabled(folder && folder->canCreateSubfolder() && allowed);
    if (AM_Menu::Action* a = menu.addAction("Rename...", nullptr,
                                            [this, findAgain] { openTextInput(kRenameFolder, findAgain()); }))
        a->setEnabled(folder && folder->canRename() && allowed);
    // The path is copied into the callbacks, so they don't depend on the folder still existing
    // when they run. Without a file folder it is empty, and both entries are disabled.
    const fs::path where = fileFolder ? fileFolder->fsPath() : fs::path();
    if (AM_Menu::Action* a =
            menu.addAction("Open in Explorer", nullptr, [where] { win32::openWithDefaultProgram(where); })) {
        a->setEnabled(fileFolder && allowed);
        auto reveal = std::make_unique<AM_Menu::Action>(
            "Show in Explorer", nullptr, [where] { AM_FilesystemSupport::revealInExplorer(where); });
        reveal->setEnabled(fileFolder && allowed);
        a->attachItem(std::move(reveal));
    }
    menu.addSeparator();
    if (folder) {
        // The adapter is needed just while the folder adds its entries; the entries themselves
        // live on in the menu.
        PresetManagerFolderEntries entries(menu, allowed);
        folder->addDeleteMenuItem(&entries);
    }
    menu.addSeparator();
    if (AM_Menu::Menu* levels = menu.addSubMenu("On Open Expand to")) {
        int level = model->folderExpansionLevel();
        // A level outside 0 to 5 is shown as 5, so both -1 and 9 put the check mark on "all
        // levels".
        if (level < 0 || level > 5) level = 5;
        for (int i = 0; i < 6; ++i) {
            // The callback keeps this pointer after the function returns, which works because it
            // points to string literals. A pointer into a local string would dangle.
            const char* text = kExpansionLevels[i];
            if (AM_Menu::Action* a = levels->addAction(text, nullptr, [model, text] {
                    if (model->viewMan())
                        model->viewMan()->storePreference("PresetManager", "Folder Expansion Level", text, 1,
                                                          1, true);
                }))
                a->flags |= AM_Menu::kCheckable | (i == level ? AM_Menu::kChecked : 0u);
        }
    }
    if (folder && !folder->contextCommands().empty()) {
        menu.addSeparator();
        // The callback copies the command text, since the reference is to a string the folder may
        // no longer hold when the entry is chosen. The command runs here without arguments, while
        // textInputEnded() runs one with the typed name.
        for (const std::string& command : folder->contextCommands())
            menu.addAction(command, nullptr, [findAgain, command] {
                if (PresetFolder* f = findAgain()) f->runCommand(command, {});
            });
    }
    // The entry is offered just when the view manager has the file folder graphic.
    if (viewMan && viewMan->getGraphic("BrowserIcon-FileFolder")) {
        menu.addSeparator();
        if (AM_Menu::Action* a = menu.addAction("Show Folder Icons", nullptr, [this, model] {
                auto& icons = model->prefs()[PresetBrowserPrefs::kShowFolderIcons];
                // paint() reads the preference afresh, so toggling it and asking for a repaint is
                // enough.
                icons.set(!icons.value());
                invalidate();
            }))
            a->flags |=
                AM_Menu::kCheckable |
                (model->prefs()[PresetBrowserPrefs::kShowFolderIcons].value() ? AM_Menu::kChecked : 0u);
    }
    return menu;
}

// ---------------------------------------------------------------- text inputs

void AM_View_PresetManager::openTextInput(int32_t kind, PresetFolder* folder) {
    if (kind == kCreateFolder) {
        std::snprintf(buffer, sizeof buffer, "new");
        auto* fileFolder = dynamic_cast<PresetFileFolder*>(folder);
        // For a new folder this is the path on disk, and textInputEnded() looks it up with
        // findFileFolder(). The other two kinds keep the path within the tree and use
        // findByPath(), so the forms must not be mixed. A folder that isn't a file folder leaves
        // the path empty.
        pendingFolderPath = fileFolder ? fileFolder->fsPath().string() : std::string();
    } else if (kind == kRenameFolder) {
        // Leaves before pendingInput is touched, so no input opens for a folder that has vanished
        // since the menu was built.
        if (!folder) return;
        pendingFolderPath = folder->path();
        // At most 62 characters are taken over, which with the closing zero fit into the 64 bytes
        // of the buffer.
        std::snprintf(buffer, sizeof buffer, "%s", folder->fileName().substr(0, kLabelLimit).c_str());
        buffer[sizeof buffer - 1] = '\0';
    } else {
        // Here dropItems() has already stored the path and the command, so neither is set and the
        // folder argument isn't used.
        std::snprintf(buffer, sizeof buffer, "new");
    }
    // Set before the input is requested, so textInputEnded() finds the kind however soon the
    // answer comes.
    pendingInput = kind;
    if (auto* manager = dynamic_cast<AM_ViewMan*>(viewMan))
        manager->requestTextInput(this, static_cast<int32_t>(kInputBufferSize), buffer,
                                  reinterpret_cast<void*>(static_cast<std::intptr_t>(kind)));
    else if (viewMan)
        viewMan->beginTextInput(this, static_cast<int32_t>(kInputBufferSize), buffer, buffer, 0);
}

void AM_View_PresetManager::textInputEnded(int32_t result) {
    // Reading the kind also clears it, so a second end message for the same input matches no
    // branch and does nothing.
    const int32_t kind = std::exchange(pendingInput, 0);
    if (!list || !list->rootFolder()) return;
    const std::string text = buffer;
    if (kind == kCreateFolder) {
        PresetFileFolder* parent = list->rootFolder()->findFileFolder(fs::path(pendingFolderPath));
        if (!parent) {
            managerLog("ERORR: Could not find folder '{}' for create folder.", pendingFolderPath);
            return;
        }
        // New names lose the blanks around them, while the other two kinds use the text as typed.
        const std::string name = trimmed(text);
        AM_printMessage("New folder '%s'", buffer);
        // With another result no folder is created and nothing is reported, but the pending path
        // is still cleared.
        if (result == 0) {
            if (PresetViewText::hasNonBlank(name.c_str()))
                list->createFolder(parent, name);
            else
                AM_printMessage("zero length - preset folder creation discarted");
        }
        pendingFolderPath.clear();
    } else if (kind == kRenameFolder) {
        PresetFolder* folder = list->rootFolder()->findByPath(pendingFolderPath, false);
        if (!folder) {
            managerLog("Error: Could not find folder '{}' for rename folder", pendingFolderPath);
            return;
        }
        // Blank text or the unchanged name leaves the folder alone. File folders are renamed
        // through the list, other folders rename themselves.
        if (PresetViewText::hasNonBlank(text.c_str()) && text != folder->nameRef()) {
            if (auto* fileFolder = dynamic_cast<PresetFileFolder*>(folder))
                list->renameFolder(fileFolder, text);
            else
                folder->rename(text);
        } else {
            AM_printMessage("zero length - preset folder rename discarted");
        }
        pendingFolderPath.clear();
    } else if (kind == kNameAfterDrop) {
        if (result == 1) return;
        PresetFolder* folder = list->rootFolder()->findByPath(pendingFolderPath, false);
        if (!folder) {
            managerLog("Error: Could not find folder '{}' to create bank", pendingFolderPath);
            return;
        }
        // pendingCommand is the request that the target gave before the drop, and the typed name
        // is its one argument.
        folder->runCommand(pendingCommand, {text});
        pendingFolderPath.clear();
    }
}

// ---------------------------------------------------------------- drag out

std::string AM_View_PresetManager::sourceName() const {
    // This is the list's type and not its name: getDropFeedback() compares it, so drags between
    // different lists of the same type are accepted.
    return list ? list->typeName() : std::string();
}

std::string AM_View_PresetManager::getSourceListName() const {
    return list ? list->listName() : std::string();
}

AM_Clipboard::DragImage AM_View_PresetManager::dragImage(const AM_GuiClipboard::Entry& entry) const {
    AM_Clipboard::DragImage image;
    if (entry.source != AM_GuiClipboard::kSourcePath) return image;
    // A provided entry stands for the folder being dragged; for others, the value is a path and
    // the folder is looked up in the tree.
    PresetFolder* folder = pressedFolder;
    if (!entry.provided) {
        PresetFolder* root = list ? list->rootFolder() : nullptr;
        // The bytes go through a u8string so that the path is built from UTF-8 and not from the
        // system's code page, which would garble names outside ASCII.
        folder = root ? root->findFileFolder(
                            std::filesystem::path(std::u8string(entry.value.begin(), entry.value.end())))
                      : nullptr;
    }
    if (!folder) return image;
    // The same width as a row in paint(): 400.7 gives 384.
    image.width = std::floor(bounds.width) - 16.0f, image.height = 16.0f;
    image.iconSquare = {0.0f, 2.5f, 14.0f, 14.0f};
    constexpr int32_t kPackedFolder = 3;
    // A packed folder is shown without an icon, though the text keeps its place at 16.
    if (entry.kind != kPackedFolder && viewMan)
        if (std::optional<std::string> icon = folder->iconName(true))
            image.icon = viewMan->getGraphic(icon->c_str());
    image.textRect = {16.0f, label.vOffset, image.width - 16.0f, 15.0f};
    image.text = folder->displayName();
    image.fontSize = label.size;
    image.textOffset = label.vOffset;
    return image;
}

uint32_t AM_View_PresetManager::getAllowedActions() const {
    return pressedFolder ? static_cast<uint32_t>(pressedFolder->supportedActions(dragMode)) : 4u;
}

fs::path AM_View_PresetManager::promise(PresetDragItem& item, int kind, const fs::path& targetDir) {
    if (!pressedFolder) return {};
    promisedPath = pressedFolder->getPromisedPaths(item, kind, targetDir);
    return promisedPath;
}

void AM_View_PresetManager::fillDragContent(AM_Clipboard::Content& content) {
    if (!pressedFolder) return;
    // The callback keeps this copy, so a later press on another row, which changes pressedFolder,
    // doesn't change what this drag delivers.
    PresetFolder* folder = pressedFolder;
    const int kind = dragMode == 2 ? PresetFileKind::kPackedFolder : PresetFileKind::kFolder;
    AM_Clipboard::FileProvider provider =
        [this, folder, kind](const AM_Clipboard::Item& item, const fs::path& dir) -> std::optional<fs::path> {
        ClipboardDragItem dragged(const_cast<AM_Clipboard::Item&>(item));
        promisedPath = folder->getPromisedPaths(dragged, kind, dir);
        // An empty path means that no file could be promised and is reported as no result.
        if (promisedPath.empty()) return std::nullopt;
        return promisedPath;
    };
    folder->copyToClipboard(content, provider, dragMode);
    if (content.items.size() != 1) return;
    // A folder that has no row keeps r at rowCount, and the clamp below then puts the position no
    // further down than the end of the view.
    int32_t r = rowCount, n = 0;
    if (list) {
        const std::vector<ModulePresetList::FolderRow> rows = list->folderRows(false);
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].folder == folder) {
                r = static_cast<int32_t>(i);
                n = rows[i].level;
                break;
            }
    }
    const float x = static_cast<float>(n) * rowIndent + iconOffset + bounds.x;
    // The position is the middle of the folder's row. Row 7 with firstRow 5 gives 2 * 16 + 8 = 40
    // below the top; rows scrolled out above count as the first visible row.
    const float y =
        static_cast<float>(std::min(std::max(r - firstRow, 0), visibleRows)) * kRowHeight + bounds.y + 8.0f;
    content.items.front().setUserData("PathItemPosition", std::pair<float, float>(x, y));
}

void AM_View_PresetManager::fillContent(AM_GuiClipboard::Clipboard& content, int32_t value, void* manager) {
    (void)value, (void)manager;
    AM_Clipboard::Content items;
    fillDragContent(items);
    PresetViewDrags::toWindowContent(items, content);
}

void AM_View_PresetManager::filesMoved(const std::vector<fs::path>& paths, bool droppedHere) {
    // A drop within the program isn't followed up here; for files moved elsewhere, the database is
    // told which paths changed.
    if (!droppedHere && list) list->updateDatabaseForFiles(paths, 1);
}

// ---------------------------------------------------------------- drops

bool AM_View_PresetManager::getDropFeedback(PresetDropInfo& result, PresetViewDrag& drag, AM_Point p) {
    // Reset first, so that the early returns below leave no effect from an earlier position;
    // dragOver() reads the result without testing the return value.
    result = PresetDropInfo{};
    if (PresetViewText::systemBusy(viewMan)) return false;
    // A drag without a source passes this test; one with a source must come from a list of the
    // same type.
    if (drag.source && (!list || drag.source->sourceName() != list->typeName())) return false;
    recomputeVisibleRows();
    // Near an edge with more rows beyond it, the position starts scrolling and offers no drop;
    // timer() does the steps. At the end of the list the edge rows take drops as usual.
    if (p.y < bounds.y + kEdgeZone && firstRow > 0) {
        autoScroll = 1;
        return false;
    }
    if (p.y > bounds.y + bounds.height - kEdgeZone && firstRow + visibleRows < rowCount) {
        autoScroll = 2;
        return false;
    }
    autoScroll = 0;
    PresetFolder* f = rowAt(p.x, p.y).folder;
    // Tested before dropTarget is replaced, since the old and the new row both need repainting.
    if (f != dropTarget) invalidate();
    if (!f) {
        dropTarget = nullptr;
        return false;
    }
    result = f->dropMenu(drag.drag->drag);
    // A folder that refuses the items isn't kept as target, so it gets no outline and dropItems()
    // turns the drop down.
    dropTarget = result.effect != 0 ? f : nullptr;
    return result.effect != 0;
}

bool AM_View_PresetManager::dropItems(PresetViewDrag& drag, AM_Point p) {
    // Needs both a row under the pointer and a target accepted by the last getDropFeedback().
    if (PresetViewText::systemBusy(viewMan) || !rowAt(p.x, p.y).folder || !dropTarget) return false;
    PresetFolder* target = dropTarget;
    // The request and the path are taken before the drop, because dropping can change the folder
    // they describe.
    const std::optional<std::string> request = target->nameRequest();
    const std::string path = target->path();
    const std::vector<std::string> paths = target->drop(drag.drag->drag);
    if (!paths.empty() && request) {
        // Both values must be in place before the input opens, as openTextInput() doesn't set them
        // for this kind.
        pendingFolderPath = path;
        pendingCommand = *request;
        openTextInput(kNameAfterDrop, target);
    }
    invalidate();
    buttonDown = false;
    return !paths.empty();
}

void AM_View_PresetManager::dragEnter(AM_DragDrop::Session& session) {
    // Entering shows the drag as refused until dragOver() has looked at the row under the pointer.
    session.getCore().currentDropInfo.dropEffect = 0;
    session.getCore().describe("Not Allowed", "");
}

void AM_View_PresetManager::dragOver(AM_DragDrop::Session& session) {
    std::unique_ptr<PresetViewDrag> drag = dragOf ? dragOf(session) : nullptr;
    PresetDropInfo info;
    // If no drag could be made from the session, info keeps its default values and these are
    // reported.
    if (drag) getDropFeedback(info, *drag, {session.getCore().x, session.getCore().y});
    session.getCore().currentDropInfo.dropEffect = static_cast<uint32_t>(info.effect);
    session.getCore().describe(info.text, info.argument);
}

void AM_View_PresetManager::dragLeave(AM_DragDrop::Session&) {
    // No drop follows here, so the outline and the edge scrolling must end now; otherwise timer()
    // would go on scrolling after the pointer has left.
    dropTarget = nullptr;
    autoScroll = 0;
    buttonDown = false;
    invalidate();
}

bool AM_View_PresetManager::drop(AM_DragDrop::Session& session) {
    // The drag is made anew from the session, but the target is the one the last dragOver() left
    // in dropTarget.
    std::unique_ptr<PresetViewDrag> drag = dragOf ? dragOf(session) : nullptr;
    return drag && dropItems(*drag, {session.getCore().x, session.getCore().y});
}
