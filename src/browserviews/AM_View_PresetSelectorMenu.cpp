// The preset list view's context menu, its drag out (files, or one zip file of the selection), its
// drops and the packing of selected presets.
#include "browserviews/AM_View_PresetSelector.h"

#include "browser/ModulePresetList.h"
#include "browser/PresetFileFolder.h"
#include "browser/PresetFolderDrops.h"
#include "foundation/AM_FileNames.h"
#include "foundation/AM_FileSystem.h"
#include "foundation/AM_FileView.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_View_Interface.h"
#include "params/ParameterInfo.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetfile/AM_FileKind.h"
#include "soundsets/AM_FileArchiveZip.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// The text is formatted first and then handed over as the argument of a plain "%s", so a percent
// sign in a path is never read as a format directive.
template <typename... Args> void selectorLog(fmt::format_string<Args...> format, Args&&... args) {
    AM_printMessage("%s", fmt::format(format, std::forward<Args>(args)...).c_str());
}

// Menu work on the database may go on: ready and its last scan done or interrupted.
bool databaseWorkAllowed(ModulePresetList& list) {
    AM_Presets::Database* db = list.sharedDatabase().get();
    // Having no database counts as allowed. Callers that need one must test for it themselves, as
    // e1 does in buildContextMenu.
    if (!db) return true;
    if (db->impl().scanState() != 6) return false;
    const int flag = db->impl().readScanFlag();
    return flag == 0 || flag == 3;
}

// Looks the paths up in the list as it is now. A path that is no longer listed is dropped, so the
// result can be shorter than the input or empty. The cast is there because the lookup returns
// const entries while setMark and removeFromPresets are given mutable ones.
std::vector<PresetListItem*> entriesOf(ModulePresetList& list, const std::vector<fs::path>& paths) {
    std::vector<PresetListItem*> out;
    for (const fs::path& p : paths)
        if (const PresetListItem* e = list.findEntryByPath(p)) out.push_back(const_cast<PresetListItem*>(e));
    return out;
}

// The same lookup and the same dropping of unlisted paths as entriesOf, for callers that only need
// const entries.
std::vector<const PresetListItem*> constEntriesOf(ModulePresetList& list,
                                                  const std::vector<fs::path>& paths) {
    std::vector<const PresetListItem*> out;
    for (const fs::path& p : paths)
        if (const PresetListItem* e = list.findEntryByPath(p)) out.push_back(e);
    return out;
}

// Whether the folder lies below (or is) the tree's file folder "User".
bool inUserFolder(ModulePresetList& list, const PresetListItem& entry) {
    // Without a "User" folder the answer is false for any entry, which buildContextMenu then
    // counts as lying outside it.
    PresetFolder* user = list.fileFolderNamed("User");
    if (!user) return false;
    PresetFolder* folder =
        list.rootFolder() ? list.rootFolder()->findByPath(entry.record().databaseFolder, true) : nullptr;
    // Climbs from the entry's folder through its parents, so a preset several levels below "User"
    // counts too. If the folder was not found the loop does not run and the answer is false.
    for (PresetFolder* f = folder; f; f = f->parent())
        if (f == user) return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------- context menu

std::vector<const PresetListItem*> AM_View_PresetSelector::menuTargets(const PresetListItem* entry) const {
    // A click on an unselected entry acts on that entry alone, a click on a selected one acts on
    // the whole selection. With A and B selected, the menu on C targets C, while the menu on A
    // targets A and B. A click beside the entries yields no targets, even if something is
    // selected.
    if (!list || !entry) return {};
    if (!list->isSelected(entry)) return {entry};
    return constEntriesOf(*list, list->selection());
}

// Decides which actions exist and which are enabled while the menu is built; the work itself sits
// in lambdas that run when an item is chosen. These capture this view and the list as raw
// pointers, so both must outlive the menu.
AM_Menu::Menu AM_View_PresetSelector::buildContextMenu(float x, float y, uint32_t modifiers,
                                                       const PresetListItem* entry) {
    (void)x, (void)y, (void)modifiers;
    AM_Menu::Menu menu;
    if (!list) return menu;
    // The clicked entry stays recorded while the menu is open, and the completion callback below
    // resets it. Without that reset the pointer would remain after the menu is gone.
    menuEntry = entry;
    if (auto* manager = dynamic_cast<AM_ViewMan*>(viewMan))
        manager->draw(&bounds);
    else
        invalidate();
    menu.setCompletion([this](bool) {
        menuEntry = nullptr;
        invalidate();
    });
    ModulePresetList* model = list;
    // Actions keep paths and not entry pointers. The list can change between building the menu and
    // choosing an item, and a path can be looked up again or found missing.
    std::vector<fs::path> targets;
    for (const PresetListItem* t : menuTargets(entry))
        targets.push_back(t->path());
    const fs::path entryPath = entry ? entry->path() : fs::path();
    AM_Presets::Database* db = model->sharedDatabase().get();
    const bool workAllowed = databaseWorkAllowed(*model);
    // e1 gates work that needs the database, such as marking. e2 gates work on the files, which is
    // also offered when there is no database at all.
    const bool e1 = entry && db && workAllowed;
    const bool e2 = entry && (!db || workAllowed);
    // -1 stands for no mark, 0 for junk and 1 upwards for the favourites. The same -1 is passed to
    // setMark to clear a mark.
    const int32_t mark = entry ? entry->record().mark : -1;

    if (db) {
        const auto& groups = db->impl().tagModel().groups;
        // The number of favourites comes from the first tag group, less one because mark 0 is used
        // for junk: six tags give favourites 1 to 5. An empty model gives none.
        const int marks = groups.empty() ? 0 : static_cast<int>(groups.front()->tags.size()) - 1;
        for (int n = 1; n <= marks; ++n) {
            // The clicked entry alone decides between marking and unmarking, and the choice is
            // then applied to all targets. If it carries mark 2, choosing "Unmark as Favourite 2"
            // sets the other targets to -1 as well, even one with mark 3.
            const bool unmark = mark == n;
            const std::string title = fmt::format("{} as Favourite {}", unmark ? "Unmark" : "Mark", n);
            AM_Graphic* icon = n + 1 < kGraphicCount ? graphics[kFirstFavIcon + n - 1] : nullptr;
            AM_Menu::Action* a = menu.addAction(title, icon, [model, targets, unmark, n] {
                model->setMark(entriesOf(*model, targets), unmark ? -1 : n);
            });
            if (a) a->setEnabled(e1);
        }
        menu.addSeparator();
        const bool unjunk = mark == 0;
        if (AM_Menu::Action* a = menu.addAction(
                unjunk ? "Unmark as Junk" : "Mark as Junk", graphics[kJunkIcon],
                [model, targets, unjunk] { model->setMark(entriesOf(*model, targets), unjunk ? -1 : 0); }))
            a->setEnabled(e1);
        menu.addSeparator();
        if (AM_Menu::Action* a = menu.addAction("Show Junk", nullptr, [model] {
                // The value is read again at the moment of the click and inverted, while the check
                // mark on the item shows the state from when the menu was built.
                model->prefs()[PresetBrowserPrefs::kShowJunk].set(!model->showJunk());
                model->refreshList(true);
            }))
            a->flags |= AM_Menu::kCheckable | (model->showJunk() ? AM_Menu::kChecked : 0u);
        menu.addSeparator();
        PresetFolder* folder = model->selectedFolder();
        // The folder supplies the wording itself. An empty label means that it offers no removal,
        // and then neither the item nor its separator is added.
        const std::string removal = folder ? folder->removeLabel() : std::string();
        if (folder && !removal.empty()) {
            if (AM_Menu::Action* a = menu.addAction(removal, nullptr, [model, targets] {
                    // The selected folder is fetched again here, as it may have changed or gone
                    // since the label was made.
                    if (PresetFolder* now = model->selectedFolder())
                        now->removeFromPresets(entriesOf(*model, targets));
                }))
                a->setEnabled(e1);
            menu.addSeparator();
        }
    }

    const int32_t listed = selectedInList();
    if (AM_Menu::Action* a = menu.addAction("Select All", nullptr, [this, model] {
            // The old selection is emptied before the entries are added, and the selection message
            // goes out once after the loop, when the selection is complete.
            model->clearSelection();
            for (const PresetListItem& e : model->entries())
                model->addToSelection(&e, false);
            model->sendMessage(PresetListMessage::kSelectionChanged, 0, model);
            invalidate();
        }))
        a->setEnabled(listed < static_cast<int32_t>(model->entries().size()));
    if (AM_Menu::Action* a = menu.addAction("Deselect", nullptr, [this, model] {
            model->clearSelection();
            model->sendMessage(PresetListMessage::kSelectionChanged, 0, model);
            invalidate();
        }))
        a->setEnabled(listed > 0);
    menu.addSeparator();

    if (AM_Menu::Action* a = menu.addAction("Rename...", nullptr, [this, model, entryPath] {
            // The entry is found anew from its path. If it has left the list in the meantime, the
            // rename is dropped without a message.
            const PresetListItem* now = model->findEntryByPath(entryPath);
            if (!now) return;
            hitEntry = now;
            renamePath = entryPath;
            // A name longer than the buffer is cut to fit and still ends in a zero byte. The
            // buffer is not local to the action, so it stays valid after the input request
            // returns.
            std::snprintf(renameBuffer, sizeof renameBuffer, "%s", now->record().name.c_str());
            pendingInput = kRenameKind;
            // With an AM_ViewMan the rename kind travels along as a number stored in the pointer
            // argument, so that pointer must not be dereferenced. The plain interface gets the
            // buffer and 0 instead, which leaves pendingInput as the only note of the kind.
            if (auto* manager = dynamic_cast<AM_ViewMan*>(viewMan))
                manager->requestTextInput(this, static_cast<int32_t>(kRenameBufferSize), renameBuffer,
                                          reinterpret_cast<void*>(static_cast<std::intptr_t>(kRenameKind)));
            else if (viewMan)
                viewMan->beginTextInput(this, static_cast<int32_t>(kRenameBufferSize), renameBuffer,
                                        renameBuffer, 0);
        }))
        a->setEnabled(e2);

    // A single target outside the "User" tree is enough to set this.
    bool outsideUser = false;
    for (const fs::path& t : targets)
        if (const PresetListItem* e = model->findEntryByPath(t); e && !inUserFolder(*model, *e))
            outsideUser = true;
    // This flag changes only the label of the item. Under either name the action calls
    // duplicatePresets with the same targets.
    const bool copyToUser = model->isMainList() &&
                            model->prefs()[PresetBrowserPrefs::kAlwaysSaveIntoUserFolder].value() &&
                            outsideUser;
    if (AM_Menu::Action* a =
            menu.addAction(copyToUser ? "Copy to User Folder" : "Duplicate", nullptr,
                           [model, targets] { model->duplicatePresets(constEntriesOf(*model, targets)); }))
        a->setEnabled(e2);

    // The clicked entry is shown, or failing that the one selected entry. With none or several
    // selected the path stays empty and the item is disabled.
    fs::path reveal = entryPath;
    if (!entry) {
        const std::vector<const PresetListItem*> chosen = constEntriesOf(*model, model->selection());
        if (chosen.size() == 1) reveal = chosen.front()->path();
    }
    if (AM_Menu::Action* a = menu.addAction("Show in Explorer", nullptr,
                                            [reveal] { AM_FilesystemSupport::revealInExplorer(reveal); })) {
        a->setEnabled(!reveal.empty());
        const bool browserOk = listed == 1 && !dynamic_cast<PresetFileFolder*>(model->selectedFolder());
        // Built by hand because it hangs below "Show in Explorer" and not in the menu itself. It
        // is enabled before attachItem takes over its ownership, after which the local pointer is
        // empty. It leads to the current preset, not to the entry that was clicked.
        auto browser = std::make_unique<AM_Menu::Action>("Show in Browser", nullptr, [this, model] {
            const auto [current, index] = model->findCurrentPresetInList();
            (void)index;
            if (!current || model->currentFolderPath().empty() || !model->rootFolder()) return;
            PresetFolder* folder = model->rootFolder()->findByPath(model->currentFolderPath(), false);
            if (!folder) return;
            // The folder has to be selected first: the visible rows and the scroll position are
            // worked out afterwards, from the list of the new folder.
            model->selectFolder(folder, true);
            updateVisibleRows();
            makeCurrentPresetVisible();
            invalidate();
            sendToHost(0, 117, 0, this);
        });
        browser->setEnabled(browserOk);
        a->attachItem(std::move(browser));
    }

    AM_View_Interface* vi = getViewInterface();
    const ParameterInfo* format = vi ? vi->findParameterByName("PCore", "PForm") : nullptr;
    // Conversion is offered just for the list named "Presets", and only if the view interface
    // knows the format parameter.
    if (listName == "Presets" && format) {
        char text[64] = {};
        // The target format is the parameter's current value in its displayed form. That text
        // serves both as the label and for the test against "native".
        const float value = vi->getParameterFloat(static_cast<int32_t>(format->ParamID));
        vi->formatParameterValue(static_cast<int32_t>(format->ParamID), &value, text, sizeof text);
        const bool native = std::strcmp(text, "native") == 0;
        // When the target is "native" any clicked entry will do. For another format the clicked
        // entry must have the extension ".vkp".
        const bool vkp = entry && entry->record().extension == ".vkp";
        if (AM_Menu::Action* a =
                menu.addAction(fmt::format("Convert to {}", text), nullptr,
                               [model, targets] { model->convertPresets(constEntriesOf(*model, targets)); }))
            a->setEnabled(e2 && (native || vkp));
    }
    menu.addSeparator();

    if (AM_Menu::Action* a = menu.addAction("Copy", nullptr, [this, model, targets] {
            // The clipboard content is put together when the item is chosen, from the paths noted
            // when the menu was built.
            AM_Clipboard::Content content;
            model->toClipboardItems(targets, content);
            PresetViewDrags::copyToClipboard(viewMan, content);
        }))
        a->setEnabled(!targets.empty() && (!db || model->database(1)));
    PresetFolder* pasteFolder = model->selectedFolder();
    // The clipboard is read here, while the menu is being built, and "Paste" later inserts this
    // very content. A change to the clipboard while the menu is open is not picked up.
    std::optional<AM_Clipboard::Content> pasted = PresetViewDrags::pasteContent(viewMan);
    bool pasteOk = false;
    if (pasted) {
        const uint32_t flags = model->pasteInfo(pasteFolder, *pasted).flags;
        pasteOk = (flags & (ModulePresetList::PasteInfo::HasPackedFolders |
                            ModulePresetList::PasteInfo::HasOtherItems)) != 0;
    }
    // The content is moved out of pasted, so this must come after pasteInfo has read it. The
    // shared pointer keeps it alive for the action once this function has returned.
    auto shared =
        std::make_shared<AM_Clipboard::Content>(pasted ? std::move(*pasted) : AM_Clipboard::Content());
    if (AM_Menu::Action* a = menu.addAction("Paste", nullptr, [model, pasteFolder, shared] {
            model->pasteFromClipboard(pasteFolder, *shared);
        }))
        a->setEnabled(pasteOk);
    menu.addSeparator();

    if (AM_Menu::Action* a = menu.addAction("Move to Recycle Bin", nullptr, [model, targets] {
            // All targets are verified before the first one is moved, so one missing file stops
            // the action while everything is still in place.
            for (const fs::path& t : targets)
                if (!model->verifyPathExists(t, true)) return;
            AM_Presets::Database* database = model->sharedDatabase().get();
            for (const fs::path& t : targets) {
                // Entry and ID are read before the file is moved, since the database row is
                // afterwards removed by this ID. A path without an entry is still moved but
                // touches no row.
                const PresetListItem* e = model->findEntryByPath(t);
                const std::int64_t id = e ? e->record().presetID : -1;
                // A file that stays where it was keeps its row.
                if (!AM_FilesystemSupport::moveToRecycleBin(t)) {
                    selectorLog("ERROR: could not move '{}' to the recycle bin", t.string());
                    continue;
                }
                if (!database || !e) continue;
                // If the current preset is the one being removed, it keeps its name and extension
                // but loses its ID, so nothing goes on referring to a deleted row.
                if (model->currentPresetID() && *model->currentPresetID() == id)
                    model->setCurrentPreset(model->currentName(), model->currentExtension(), std::nullopt);
                database->impl().removePresetInTransaction(id, false);
            }
            // Listeners are told once after the loop, through the database if there is one and
            // otherwise directly by the list.
            if (database)
                database->impl().notifyFolderContentChanged(nullptr);
            else
                model->broadcastFolderContentChanged();
            model->notifyFoldersChanged();
        }))
        a->setEnabled(e2);
    return menu;
}

// ---------------------------------------------------------------- drag out

std::string AM_View_PresetSelector::sourceName() const {
    // getDropFeedback compares this text with the type of the receiving list, so a drag from one
    // view to another is taken only between lists of equal type.
    return list ? list->typeName() : std::string();
}

std::string AM_View_PresetSelector::getSourceListName() const {
    return list ? list->listName() : std::string();
}

// Writes the files side by side into one archive, without their folders. A file that cannot be
// opened or added is logged and left out, and the result can still be true: it tells whether the
// archive was created and closed, not whether it is complete.
bool AM_View_PresetSelector::packSelection(const fs::path& zipPath, const std::vector<fs::path>& paths) {
    AM_FileArchive::ZIP::Writer writer(".zip");
    if (!writer.create(zipPath)) {
        selectorLog("ERROR: could not create zip archive at '{}'.", zipPath.string());
        return false;
    }
    std::set<std::string> names;
    for (const fs::path& path : paths) {
        std::string name = path.filename().string();
        if (names.count(name)) {
            // Two presets of one name from different folders: the second is kept under a number.
            const std::string stem = path.stem().string(), extension = path.extension().string();
            // Numbers are tried from 2 until a name is free. For three files called "Bass.vkp" the
            // archive holds "Bass.vkp", "Bass 2.vkp" and "Bass 3.vkp".
            for (int n = 2; names.count(name); ++n)
                name = fmt::format("{} {}{}", stem, n, extension);
            selectorLog("zip archive '{}': '{}' added as '{}'", zipPath.string(), path.string(), name);
        }
        AM_FileView::View view = AM_FileView::open(path);
        if (!view || !writer.addFileView(name, *view, false)) {
            selectorLog("ERROR: Could not add file '{}' to archive '{}'.", path.string(), zipPath.string());
            continue;
        }
        // The name counts as taken only once the file was added, so a file that failed does not
        // force a number on the next one. The commit runs within the same iteration, while the
        // view of the file is still open.
        names.insert(name);
        if (!writer.commit()) break;
    }
    // The archive reaches the disk only now: a folder that cannot take it fails here.
    if (!writer.close()) {
        selectorLog("ERROR: could not create zip archive at '{}'.", zipPath.string());
        return false;
    }
    return true;
}

// Offers the selection in one of two shapes. With shift and command held it is a single item that
// produces a zip file on demand, otherwise one item for each selected path that is in the list.
void AM_View_PresetSelector::fillDragContent(AM_Clipboard::Content& content) {
    if (!list) return;
    const AM_Clipboard::ListIdentity identity = list->clipboardIdentity();
    if ((dragModifiers & kShift) && (dragModifiers & kCommand)) {
        AM_Clipboard::Item item;
        ModulePresetList* model = list;
        // Nothing is packed when the drag starts. The provider runs once a target folder is known
        // and packs whatever is selected at that time. It captures only the list, which must
        // therefore live until then.
        item.addProvider(
            [model](const AM_Clipboard::Item&, const fs::path& folder) -> std::optional<fs::path> {
                std::optional<fs::path> target = AM_STD::uniquePath(folder, "Presets.zip", [](int n) {
                    // If "Presets.zip" is taken, the number goes before the extension: n = 2 gives
                    // "Presets 2.zip".
                    return fmt::format("{} {}{}", "Presets", n, ".zip");
                });
                if (!target || !packSelection(*target, model->selection())) return std::nullopt;
                return target;
            },
            PresetFileKind::kPackedFolder);
        item.addProductEntries(identity);
        item.setUserData("DropSource", std::int64_t{2});
        item.setUserData("DropName", std::string("Presets.zip"));
        content.addItem(std::move(item));
        return;
    }
    const float w = bounds.width / static_cast<float>(columns);
    for (const fs::path& path : list->selection()) {
        // A selected path may be missing from the list as shown. It has no index and no position
        // then, and is left out of the drag.
        const auto [entry, index] = list->indexOfFile(path);
        if (!entry) continue;
        int kind = 0;
        switch (list->kind()) {
        case 0: {
            // A result of 0 means that the path gave no kind, and the file then goes out as a
            // patch.
            const int found = AM_FileKind::kindOfPath(path, PresetFileKind::kPatch);
            kind = found ? found : PresetFileKind::kPatch;
            break;
        }
        case 2:
            kind = PresetFileKind::kModulePreset;
            break;
        case 4:
            kind = PresetFileKind::kTuning;
            break;
        default:
            // Leaves the content half filled. fillContent catches this and passes nothing on.
            throw std::runtime_error("unsupported type");
        }
        AM_Clipboard::Item item(entry->path(), kind);
        item.addProductEntries(identity);
        item.setUserData("DropSource", std::int64_t{2});
        std::pair<float, float> at{0.0f, 0.0f};
        // Gives the centre of the first rowHeight square of the entry's cell. With 10 visible
        // rows, index 23 is column 2, row 3; at w = 100, rowHeight = 20 and scrollPos = 1 that is
        // 200 + 10 - 100 = 110 across and 60 + 10 = 70 down from the corner of the bounds. In a
        // vertical list the position stays 0, 0.
        if (horizontal && visibleRows > 0)
            at = {bounds.x + static_cast<float>(index / visibleRows) * w + rowHeight / 2.0f +
                      static_cast<float>(static_cast<int>(-static_cast<float>(scrollPos) * w)),
                  bounds.y + static_cast<float>(index % visibleRows) * rowHeight + rowHeight / 2.0f};
        item.setUserData("PathItemPosition", at);
        content.addItem(std::move(item));
    }
}

void AM_View_PresetSelector::fillContent(AM_GuiClipboard::Clipboard& content, int32_t value, void* manager) {
    (void)value, (void)manager;
    // Items are collected in a local content first, so that after an exception the window's
    // content is still untouched.
    AM_Clipboard::Content items;
    try {
        fillDragContent(items);
    } catch (const std::exception& e) {
        AM_printMessage("%s", e.what());
        return;
    }
    PresetViewDrags::toWindowContent(items, content);
}

void AM_View_PresetSelector::dragEnded(const std::vector<fs::path>& paths, bool flag) {
    if (!flag && list) list->updateDatabaseForFiles(paths, 0);
}

// ---------------------------------------------------------------- drops

bool AM_View_PresetSelector::getDropFeedback(PresetDropInfo& result, PresetViewDrag& drag) {
    // Cleared before the first test, so that a refusal leaves no effect from an earlier call.
    // dragOver relies on this, as it ignores the return value.
    result = PresetDropInfo{};
    if (!list || PresetViewText::systemBusy(viewMan)) return false;
    // A drag without a source view skips this test and is judged by its entries alone.
    if (drag.source && drag.source->sourceName() != list->typeName()) return false;
    if (collectEntries(drag.drag->drag, list->supportedClipboardTypes()).empty()) return false;
    if (!databaseReady()) return false;
    PresetFolder* folder = list->selectedFolder();
    if (!dynamic_cast<PresetFileFolder*>(folder)) return false;
    result = folder->dropMenu(drag.drag->drag);
    return result.effect != 0;
}

bool AM_View_PresetSelector::dropPresets(PresetViewDrag& drag) {
    // These tests are repeated because drop() comes straight here, without asking getDropFeedback.
    if (!list || PresetViewText::systemBusy(viewMan)) return false;
    PresetFolder* folder = list->selectedFolder();
    if (!dynamic_cast<PresetFileFolder*>(folder)) return false;
    const std::vector<std::string> made = folder->drop(drag.drag->drag);
    if (made.empty()) return false;
    // first remembers the first new preset found in the list, visible whether at least one of them
    // is already on screen.
    int first = -1;
    bool visible = false;
    for (const std::string& p : made) {
        const int index = list->indexOfFile(fs::path(p)).second;
        if (index < 0) continue;
        if (first < 0) first = index;
        // A horizontal list scrolls by whole columns. With 10 visible rows, scrollPos 2 and 3
        // columns, the indices 20 to 49 are on screen.
        if (horizontal)
            visible |= visibleRows > 0 && index >= scrollPos * visibleRows &&
                       index <= (scrollPos + columns) * visibleRows - 1;
        else {
            // A vertical list spreads its entries over the columns, rounding up: 25 entries in 3
            // columns make 9 per column, so index 11 is in row 2. The lower limit of 1 keeps the
            // modulo below from dividing by zero when the list is empty.
            const int perColumn = std::max(1, (entryCount() + columns - 1) / columns);
            const int row = index % perColumn;
            visible |= row >= scrollPos && row < scrollPos + visibleRows;
        }
    }
    // The list scrolls only if none of the new presets can be seen. If none of them is listed at
    // all there is no index to scroll to, and this is just logged.
    if (!visible) {
        if (first >= 0)
            scrollToIndex(first);
        else
            AM_printMessage("makeCurrentPresetVisible failed. name: %s%s (%s:%d)", made.front().c_str(), "",
                            __FILE__, __LINE__);
    }
    invalidate();
    return true;
}

void AM_View_PresetSelector::dragOver(AM_DragDrop::Session& session) {
    // Without a dragOf hook, or if it makes nothing of the session, info keeps its default values
    // and these are what the session is told.
    std::unique_ptr<PresetViewDrag> drag = dragOf ? dragOf(session) : nullptr;
    PresetDropInfo info;
    if (drag) getDropFeedback(info, *drag);
    session.getCore().currentDropInfo.dropEffect = static_cast<uint32_t>(info.effect);
    session.getCore().describe(info.text, info.argument);
}

void AM_View_PresetSelector::dragLeave(AM_DragDrop::Session&) {
    invalidate();
}

bool AM_View_PresetSelector::drop(AM_DragDrop::Session& session) {
    std::unique_ptr<PresetViewDrag> drag = dragOf ? dragOf(session) : nullptr;
    return drag && dropPresets(*drag);
}
