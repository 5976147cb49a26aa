// Saving presets: the name check, the save folder and target, the main list's save in its four
// formats (overwrite question, backup, probe, write, database row, selection) and the module
// list's save. A save that fails leaves the file it would have replaced where it was, and the
// current preset and the engine's folder texts as they were.
#include "browser/AM_PresetListViewMan.h"
#include "browser/ModulePresetList.h"
#include "browser/PresetFileFolder.h"
#include "browser/PresetFileWriting.h"
#include "foundation/AM_DataFolder.h"
#include "foundation/AM_FileNames.h"
#include "foundation/AM_FileSystem.h"
#include "foundation/AM_FinalAction.h"
#include "foundation/AM_Log.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_PresetFormats.h"

#include <fmt/format.h>

#include <string_view>

namespace fs = std::filesystem;
using PresetFileWriting::testWrite;
using PresetFileWriting::writeStateFile;

namespace {

// Sent by savePresetFile after it has switched the selection to the folder it saved into.
constexpr int kFolderSelectedForSave = 117;
// Title and text are shared by the main list's and the module list's save, for a failed backup and
// a failed test write.
constexpr const char* kSaveFailedTitle = "Saving file failed";
constexpr const char* kSaveFailedText =
    "Sorry, this didn't work. \nPlease check your permissions or contact tavr support.";

std::string trimmedName(const std::string& name) {
    constexpr std::string_view blanks = " \t\n\v\f\r";
    const std::size_t first = name.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return name.substr(first, name.find_last_not_of(blanks) - first + 1);
}

// "vkp" becomes ".vkp", while ".vkp" and an empty text stay as they are. This is needed because
// the extension in a save target may come without its dot.
std::string dotted(const std::string& extension) {
    return extension.empty() || extension.front() == '.' ? extension : "." + extension;
}

// A link counts by itself, even if its target is missing, so saving over one asks the user too. A
// path whose status can't be read counts as absent.
bool entryExistsAt(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// Climbs the parents and compares the objects, not their paths. The top folder counts as below
// itself, and a null on either side gives false.
bool isAtOrBelow(const PresetFolder* folder, const PresetFolder* top) {
    for (const PresetFolder* f = folder; f && top; f = f->parent())
        if (f == top) return true;
    return false;
}

// Copies nothing, so the bytes must outlive the view. A temporary passed in a call lives until
// that whole call is done, which is long enough for writeStateFile. The explicit length keeps zero
// bytes inside the data.
std::string_view asText(const std::vector<char>& bytes) {
    return {bytes.data(), bytes.size()};
}

} // namespace

// ---------------------------------------------------------------- entry and targets

bool ModulePresetList::savePreset(const std::string& name, bool noQuestion, bool keepSelection,
                                  PresetFolder* folder) {
    // Validity is judged on the name as typed, but the cleaned and trimmed one is used for the
    // file.
    const std::string cleaned = trimmedName(AM_STD::sanitizeFileName(name));
    // A name of blanks alone would make a hidden file named by its extension.
    if (!AM_STD::isValidFileName(name) || cleaned.empty()) {
        if (viewMan_)
            viewMan_->queueMessageBox("Saving preset failed", "The name '" + name + "' can't be used.");
        return false;
    }
    // The flag is up for the whole save, and the final action takes it down on each way out,
    // exceptions included.
    applyingPendingPreset_ = true;
    const AM_STD::FinalAction clear([this] { applyingPendingPreset_ = false; });
    // Kind 2 uses the cleaned name alone; noQuestion, keepSelection and folder have no effect
    // there.
    switch (kind_) {
    case 0:
    case 1:
        return savePresetFile(cleaned, noQuestion, keepSelection, folder);
    case 2:
        return saveModulePreset(cleaned);
    default:
        return false;
    }
}

// Takes the first file folder it finds: the selected one, the one holding the current preset in
// the list, the remembered current folder, the display root, then "User" and "Local". Folders of
// another type fail the cast and are passed over. Null means there is nowhere to save.
PresetFileFolder* ModulePresetList::defaultSaveFileFolder() const {
    if (!rootFolder_) return nullptr;
    const auto fileFolderAt = [this](const std::string& treePath) -> PresetFileFolder* {
        if (treePath.empty()) return nullptr;
        return dynamic_cast<PresetFileFolder*>(rootFolder_->findByPath(treePath, true));
    };
    PresetFileFolder* found = dynamic_cast<PresetFileFolder*>(selectedFolder());
    if (!found)
        if (const PresetListItem* entry = findCurrentPresetInList().first)
            found = fileFolderAt(entry->record().databaseFolder);
    if (!found) found = fileFolderAt(currentFolderPath_);
    if (!found) found = dynamic_cast<PresetFileFolder*>(displayRootFolder());
    if (!found) found = dynamic_cast<PresetFileFolder*>(fileFolderNamed("User"));
    if (!found) found = dynamic_cast<PresetFileFolder*>(fileFolderNamed("Local"));
    if (!found) return nullptr;

    // With the preference on, a folder outside "User" is exchanged for "User" itself, not for a
    // matching sub-folder: "Local\Bass" becomes "User", while "User\Bass" stays.
    const bool intoUser =
        (*prefs_)[PresetBrowserPrefs::kAlwaysSaveIntoUserFolder].value() && !userFolderRedirectSuppressed_;
    auto* user = dynamic_cast<PresetFileFolder*>(fileFolderNamed("User"));
    if (intoUser && user && !isAtOrBelow(found, user)) return user;
    return found;
}

// An empty path in the result means that there is no place to save to, and the caller must check
// for it. An unknown format is handled as format 1.
ModulePresetList::SaveTarget ModulePresetList::saveTarget(const std::string& name, PresetFolder* folder,
                                                          std::int32_t saveFormat) {
    SaveTarget target;
    switch (saveFormat) {
    case 0:
        target.formatCode = 0;
        target.extension = viewMan_ ? viewMan_->presetExtension() : std::string("vkp");
        break;
    case 3:
        target.formatCode = 3;
        target.extension = !viewMan_ || viewMan_->isInstrument() ? ".nksf" : ".nksfx";
        if (std::optional<fs::path> path = nksPresetPath(name + target.extension))
            target.path = std::move(*path);
        // Returns early because this format has a folder of its own and ignores the one chosen in
        // the browser.
        return target;
    case 45:
        target.formatCode = 45;
        target.extension = ".repatch";
        break;
    default:
        target.formatCode = 1;
        target.extension = ".vkp";
        break;
    }
    // A folder that isn't a file folder has no place on disk, so the path stays empty.
    if (auto* fileFolder = dynamic_cast<PresetFileFolder*>(folder))
        target.path = AM_STD::makeFilePath(fileFolder->fsPath(), name, target.extension);
    return target;
}

std::optional<fs::path> ModulePresetList::nksPresetPath(const std::string& fileName) {
    const AM_ProductNames* info = viewMan_ ? viewMan_->pluginInfo() : nullptr;
    const std::optional<fs::path> folder =
        info ? SFindDirectory(3, 0, info->maker, info->component, info->product, kAM_CreateFolder)
             : std::nullopt;
    if (!folder) {
        AM_printMessage("AM_FileErr occurred while trying to get the NKS preset folder");
        return std::nullopt;
    }
    std::error_code ec;
    const fs::perms perms = fs::status(*folder, ec).permissions();
    const std::string text = AM_FilesystemSupport::permissionsToString(static_cast<unsigned>(perms));
    AM_printMessage("%s", fmt::format("{} - {}", folder->string(), text));
    // Only the owner's bits are looked at, and both are needed: mode 0600 passes, 0500 is refused
    // for its missing write bit.
    if (!ec && (perms & fs::perms::owner_read) != fs::perms::none &&
        (perms & fs::perms::owner_write) != fs::perms::none)
        return *folder / fileName;
    AM_printMessage("%s", fmt::format("No permission to save in nks preset directory: '{}' - {}",
                                      folder->string(), ec ? ec.message() : text));
    return std::nullopt;
}

// ---------------------------------------------------------------- the main list

bool ModulePresetList::isShippedFolder(const PresetFolder& folder) const {
    // What counts as shipped is decided by place alone: the folder "Local" and everything below
    // it. Without such a folder nothing is shipped.
    const PresetFolder* local = fileFolderNamed("Local");
    return local && isAtOrBelow(&folder, local);
}

bool ModulePresetList::currentPresetIsShipped() const {
    const PresetFolder* local = fileFolderNamed("Local");
    if (!local || currentFolderPath_.empty() || !currentPresetID_) return false;
    const std::string& top = local->treePath();
    // The added separator keeps a folder like "Local 2" from passing as part of "Local".
    return currentFolderPath_ == top || currentFolderPath_.starts_with(top + "\\");
}

// Everything that can refuse the save (folder, question, backup, test write) comes before the
// engine is touched. After that a failure has to put the earlier state back, and the database and
// the list are changed only once the file is written.
bool ModulePresetList::savePresetFile(const std::string& name, bool noQuestion, bool keepSelection,
                                      PresetFolder* folder) {
    if (!viewMan_) return false;
    if (!folder) folder = defaultSaveFileFolder();
    if (!folder) return false;
    const SaveTarget target = saveTarget(name, folder, viewMan_->saveFormat());
    if (target.path.empty()) {
        if (target.formatCode == 3) viewMan_->showErrorBox("Error", "Can't access NKS directory");
        return false;
    }
    const std::string extension = dotted(target.extension);
    const bool intoNks = target.formatCode == 3;
    // This format gets no row, so a null database switches off the row lookup below.
    AM_Presets::Database* db = intoNks ? nullptr : database(1);

    // ---- an existing file: ask, keep a backup
    const bool existed = entryExistsAt(target.path);
    // Set only after the user has agreed to replace the file. With noQuestion an existing file is
    // replaced without a backup, but it still goes through the test write.
    bool answered = false;
    std::optional<fs::path> backup;
    std::optional<std::int64_t> presetID;
    if (existed) {
        if (!noQuestion) {
            // The answer is compared as text, so the two strings must match the ones the question
            // returns. Any other answer cancels the save.
            const std::string answer = viewMan_->askPresetExists(name);
            if (answer == "Backup + Save") {
                AM_printMessage("backing up Patch @ path '%s'", target.path.string().c_str());
                try {
                    // This moves the old file away, so the target path is free from here on. If it
                    // fails, the save ends with the engine and the list untouched.
                    backup = moveToBackup(target.path);
                } catch (const std::exception& e) {
                    AM_printMessage("%s", fmt::format("ERROR: could not back up '{}': {}",
                                                      target.path.string(), e.what()));
                    viewMan_->queueMessageBox(kSaveFailedTitle, kSaveFailedText);
                    return false;
                }
            } else if (answer == "Overwrite") {
                AM_printMessage("overwriting Patch @ path '%s'", target.path.string().c_str());
            } else {
                return false;
            }
            answered = true;
        }
        // The id of the existing row is fetched so that the save updates this row instead of
        // adding a second one for the same file.
        if (db) presetID = db->impl().findPresetID(name, extension, folder->treePath());
    }
    if (!answered && !testWrite(target.path)) {
        AM_printMessage("Error occured while test writing file: '%s'", target.path.string().c_str());
        viewMan_->queueMessageBox(kSaveFailedTitle, kSaveFailedText);
        return false;
    }

    // ---- the engine learns the new name first, so that the written state carries it
    const bool copyOfShipped = currentPresetIsShipped() && !isShippedFolder(*folder);
    // The state of before has to be read now, ahead of the calls below that change it. The same
    // goes for copyOfShipped, which depends on the current preset's folder and id.
    const CurrentPreset before = currentPreset();
    const std::optional<std::int32_t> pfile = coreParameter("PFile");
    const std::optional<std::int32_t> pfold = coreParameter("PFold");
    const std::string pfileBefore = pfile ? viewMan_->getStringParameter(*pfile) : std::string();
    const std::string pfoldBefore = pfold ? viewMan_->getStringParameter(*pfold) : std::string();
    storeFolderParameter(folder);
    // Format 45 leaves the current preset as it is at this point, as the engine is only exporting.
    if (target.formatCode != 45) setCurrentPreset(name, extension);
    sendPresetNameToAudioMan();

    const std::optional<std::int32_t> bank = coreParameter("MetaB");
    // Remembered because the text may be emptied for the write. It is put back only if the save
    // fails.
    const std::string bankBefore = bank ? viewMan_->getStringParameter(*bank) : std::string();
    bool written = false;
    {
        const std::optional<std::int32_t> instance = coreParameter("0Instnc");
        // The parameter is 1 only while the state is being written. The final action sets it back
        // to 0 at the end of this block, also after an exception, and so before any restoring
        // below.
        if (instance) viewMan_->setParameterValue(*instance, 1.0f);
        const AM_STD::FinalAction reset([this, instance] {
            if (instance) viewMan_->setParameterValue(*instance, 0.0f);
        });
        // A shipped sound saved among the user's presets is the user's: the shipped bank's name
        // stays with the shipped presets.
        if (copyOfShipped && bank) viewMan_->setStringParameter(*bank, std::string());
        // An exception counts as not written, so every kind of failure runs through the one
        // restoring branch below.
        try {
            switch (target.formatCode) {
            case 0:
                clearMetaParameters();
                written = writeStateFile(target.path, asText(viewMan_->savePresetAsFxp()));
                break;
            case 3:
                written = saveNksPreset(name, target.path);
                break;
            case 45:
                written = writeStateFile(target.path, asText(viewMan_->exportPatchXml()));
                break;
            default:
                written = writeStateFile(target.path, asText(viewMan_->getStateInfo("Presets")));
                break;
            }
        } catch (const std::exception& e) {
            AM_printMessage("%s", fmt::format("ERROR: saving '{}': {}", target.path.string(), e.what()));
            written = false;
        }
    }
    if (!written) {
        // Nothing new is on disk: the old file comes back from its backup, and the list and the
        // engine name the preset of before.
        std::error_code ec;
        // The backup goes back only to a free path, because rename would replace whatever stands
        // there. An error here is dropped and the rest is still restored.
        if (backup && !entryExistsAt(target.path)) fs::rename(*backup, target.path, ec);
        restoreCurrentPreset(before);
        // Parameters the engine doesn't have were not read before and are skipped here as well.
        if (pfile) viewMan_->setStringParameter(*pfile, pfileBefore);
        if (pfold) viewMan_->setStringParameter(*pfold, pfoldBefore);
        if (bank) viewMan_->setStringParameter(*bank, bankBefore);
        return false;
    }
    // There is no row, list entry or folder selection to update for this format.
    if (intoNks) return true;

    // ---- the database row, the list and the folder selection
    if (db) {
        // A file that already had a row keeps its id. Otherwise a new row is read from the written
        // file, unless its name counts as hidden; then presetID stays empty.
        if (existed && presetID) {
            db->impl().addPresetFile(*presetID, target.path);
        } else if (AM_Presets::isVisibleFileName(target.path)) {
            presetID = db->impl().parsePresetFile(target.path);
        }
        db->impl().bumpChangeCounter();
        db->impl().notifyPresetListChanged(this);
        db->impl().notifyFolderContentChanged(this);
        // The preset was made current before it had a row, so it is set again now that the id is
        // known.
        if (!keepSelection && presetID) setCurrentPreset(name, extension, presetID);
    }
    const bool inView = isAtOrBelow(folder, displayRootFolder());
    const PresetListItem* entry = nullptr;
    if (presetID) {
        // With an id the entry is found through its row. Without one, the selected folder's
        // presets are loaded afresh, since the list doesn't know the new file yet, and the entry
        // is searched by path.
        entry = findEntryByPresetID(*presetID, true);
    } else if (PresetFolder* selected = selectedFolder()) {
        entries_ = selected->presetList();
        entry = findEntryForPath(target.path);
    }
    // The selection moves to the save folder only if the new preset can't be found in the list as
    // it is, the folder lies under the displayed root and the caller didn't ask to keep the
    // selection.
    if (inView && folder != selectedFolder() && !keepSelection && !entry) {
        selectFolder(folder, true);
        sendMessage(kFolderSelectedForSave, 0, this);
    }
    notifyFoldersChanged();
    return true;
}

// ---------------------------------------------------------------- module lists

bool ModulePresetList::saveModulePreset(const std::string& name) {
    // Fetches the state first, so an empty one ends the save before the user is asked or a file is
    // moved to the backup.
    if (!viewMan_) return false;
    const std::vector<char> bytes = viewMan_->getStateInfo(listName_);
    if (bytes.empty()) {
        AM_printMessage("Error can't save module preset: state empty.");
        return false;
    }
    // Unlike the main list's save there is no fallback: the selected folder must be a file folder.
    auto* folder = dynamic_cast<PresetFileFolder*>(selectedFolder());
    if (!folder) {
        AM_printMessage("Error can't save module preset: no target folder selected.");
        return false;
    }
    const fs::path path = AM_STD::makeFilePath(folder->fsPath(), name, ".vkp");
    std::optional<fs::path> backup;
    // A taken path leads to the question, a free one to the test write. Here too any answer but
    // the two known ones cancels the save.
    if (entryExistsAt(path)) {
        const std::string answer = viewMan_->askPresetExists(name);
        if (answer == "Backup + Save") {
            AM_printMessage("backing up Module Patch @ path '%s'", path.string().c_str());
            try {
                backup = moveToBackup(path);
            } catch (const std::exception& e) {
                AM_printMessage("%s",
                                fmt::format("ERROR: could not back up '{}': {}", path.string(), e.what()));
                viewMan_->queueMessageBox(kSaveFailedTitle, kSaveFailedText);
                return false;
            }
        } else if (answer == "Overwrite") {
            AM_printMessage("overwriting Module Patch @ path '%s'", path.string().c_str());
        } else {
            return false;
        }
    } else if (!testWrite(path)) {
        AM_printMessage("Error occured while test writing file: '%s'", path.string().c_str());
        viewMan_->queueMessageBox(kSaveFailedTitle, kSaveFailedText);
        return false;
    }
    if (!writeStateFile(path, asText(bytes))) {
        // The old file returns from its backup only if nothing stands at the path. The current
        // name hasn't been changed yet, so nothing else has to be undone.
        std::error_code ec;
        if (backup && !entryExistsAt(path)) fs::rename(*backup, path, ec);
        return false;
    }
    // The list is refreshed before the search below, which could not find the new file otherwise.
    refreshList(true);
    currentName_ = name;
    if (nameParameter_) viewMan_->setStringParameter(*nameParameter_, name);
    if (const PresetListItem* entry = findEntryForPath(path)) {
        // The saved preset replaces the whole selection, but only if the refreshed list shows it;
        // otherwise the old selection stays.
        selection_.clear();
        addToSelection(entry, true);
    }
    notifyPresetChanged(true);
    return true;
}
