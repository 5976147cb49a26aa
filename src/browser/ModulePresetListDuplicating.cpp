// Duplicating presets: each file copied under the first free numbered name, beside its source or
// into "User", entered into the database with the source's favourite mark; the first copy loaded.
#include "browser/ModulePresetList.h"
#include "browser/PresetFileFolder.h"
#include "foundation/AM_FileNames.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"

namespace fs = std::filesystem;

bool ModulePresetList::duplicatePresets(const std::vector<const PresetListItem*>& entries) {
    if (entries.empty()) return false;
    const std::size_t limit = nameLengthLimit_ == 0 ? static_cast<std::size_t>(-1) : nameLengthLimit_;
    const bool intoUser = (*prefs_)[PresetBrowserPrefs::kAlwaysSaveIntoUserFolder].value() && isMainList();
    auto* user = dynamic_cast<PresetFileFolder*>(fileFolderNamed("User"));

    // Copied first: loading and selecting below refill the list the entries live in.
    std::vector<PresetRecord> records;
    for (const PresetListItem* entry : entries)
        if (entry) records.push_back(entry->record());

    std::vector<fs::path> copies;
    PresetFolder* commonTarget = nullptr;
    bool oneTarget = true;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const PresetRecord& record = records[i];
        const fs::path source = AM_STD::makeFilePath(record.folder, record.name, record.extension);
        PresetFolder* target = rootFolder_ ? rootFolder_->findByPath(record.databaseFolder, true) : nullptr;
        fs::path copy = AM_STD::nextNumberedPath(record.folder, record.name, limit, record.extension);
        if (intoUser && user && target != user && (!target || target->ancestorAtDepth(1) != user)) {
            target = user;
            copy = AM_STD::nextNumberedPath(user->fsPath(), copy.stem().string(), limit,
                                            copy.extension().string());
        }
        if (i == 0)
            commonTarget = target;
        else if (target != commonTarget)
            oneTarget = false;
        // A vanished source has nothing to copy: no copy to enter, list or select.
        if (!verifyPathExists(source, true)) continue;
        fs::copy_file(source, copy, fs::copy_options::none);
        if (presetDatabase_) {
            AM_Presets::Database::Impl& impl = presetDatabase_->impl();
            const std::optional<std::int64_t> presetID =
                impl.readPresetFile(copy.parent_path(), copy.stem().string(), copy.extension().string());
            // Mark tags are numbered from 0, so the source's mark tag is the mark's index.
            if (presetID)
                if (const std::optional<std::int32_t> mark = impl.tagInRange(record.presetID))
                    impl.setTagInRange(*presetID, *mark);
        }
        copies.push_back(copy);
    }

    broadcastFolderContentChanged();
    selection_.clear();
    sendMessage(PresetListMessage::kSelectionChanged, 0, this);
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const PresetListItem* entry = findEntryForPath(copies[i]);
        if (!entry) continue;
        if (i == 0)
            loadPreset(*entry);
        else
            addToSelection(entry, true);
    }
    if (oneTarget && commonTarget && dynamic_cast<PresetFileFolder*>(selectedFolder()))
        selectFolder(commonTarget, true);
    else
        refreshList(true);
    return true;
}
