// Converting presets into the current save format, and writing the current sound as an NKS file.
// A conversion loads each preset and saves it again beside its file (or into the NKS folder),
// then gives the engine and the list "Presets" back the sound and the preset of before.
#include "browser/AM_PresetListViewMan.h"
#include "browser/ModulePresetList.h"
#include "browser/PresetFileFolder.h"
#include "engine/AM_ControllerLayout.h"
#include "foundation/AM_FinalAction.h"
#include "foundation/AM_Log.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetfile/AM_Exception.h"
#include "presetfile/ControllerAssignmentChunk.h"
#include "presetfile/NKS_ChunkProperties.h"
#include "presetfile/NKS_Data.h"
#include "presetfile/NKS_File.h"
#include "presetfile/NKS_PresetConverter.h"

#include <RIFF.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace fs = std::filesystem;

namespace {

// Turns presets into the save format that is set, and writes the sound now in the engine as a RIFF
// form. convertPresets works in two passes. The first finds each target path and asks a single
// question about those that exist, so a cancel comes before any preset is loaded. The second loads
// and saves one preset at a time, and the state, folder and preset name noted at the start are put
// back afterwards. saveNksPreset stands apart from that loop: it blanks two folder parameters,
// takes the engine's state, wraps it in NKS chunks and reports failure through its result.
constexpr std::uint32_t kNiksForm = 'N' | 'I' << 8 | 'K' << 16 | static_cast<std::uint32_t>('S') << 24;

// Names the extension for the closing message of a conversion; the target paths themselves come
// from saveTarget. Format 3 depends on the kind of product: .nksf for an instrument, .nksfx for an
// effect.
std::string conversionExtension(AM_PresetListViewMan& viewMan) {
    switch (viewMan.saveFormat()) {
    case 3:
        return viewMan.isInstrument() ? ".nksf" : ".nksfx";
    case 45:
        return ".repatch";
    case 0: {
        const std::string extension = viewMan.presetExtension();
        // The dot is added only where it is missing, so "abc" and ".abc" both give ".abc". The
        // test for empty has to come first, since front() on an empty string is undefined.
        return !extension.empty() && extension.front() == '.' ? extension : "." + extension;
    }
    default:
        return ".vkp";
    }
}

} // namespace

// Returns false if there is nothing to work on, the NKS directory can't be reached, or the user
// cancels. True means the run reached its end, even if single presets were passed over and nothing
// was saved.
bool ModulePresetList::convertPresets(const std::vector<const PresetListItem*>& given) {
    if (given.empty() || !viewMan_ || !rootFolder_) return false;
    const std::string extension = conversionExtension(*viewMan_);
    const std::int32_t saveFormat = viewMan_->saveFormat();
    // The snapshot only puts things back; it is no undo step.
    const std::vector<char> stateBefore = viewMan_->getStateInfo("Presets");
    const std::string nameBefore = currentName_;
    const std::string extensionBefore = currentExtension_;
    const std::string selectedBefore = selectedFolderPath_;

    // The entries may be refilled by every load and save: work from copies of their records.
    std::vector<PresetRecord> records;
    // Null entries are dropped here, so from now on records.size() is the total, not given.size().
    for (const PresetListItem* entry : given)
        if (entry) records.push_back(entry->record());
    std::vector<std::int64_t> existing;
    fs::path lastExisting;
    std::vector<PresetRecord> work;
    for (const PresetRecord& record : records) {
        PresetFileFolder* folder = rootFolder_->findFileFolder(record.folder);
        // Only asks where a save would go. An empty path with format code 3 concerns the NKS
        // directory as a whole, so the run ends; an empty path otherwise costs just this preset.
        const SaveTarget target = saveTarget(record.name, folder, saveFormat);
        if (target.path.empty()) {
            if (target.formatCode == 3) {
                viewMan_->showErrorBox("Error", "Can't access NKS directory");
                return false;
            }
            AM_printMessage("%s",
                            fmt::format("not converting '{}': its folder is not in the tree", record.name));
            continue;
        }
        std::error_code ec;
        // symlink_status doesn't follow links, so a link whose target is gone still counts as an
        // existing file. The call fills ec before the right side of && reads it.
        if (fs::symlink_status(target.path, ec).type() != fs::file_type::not_found && !ec) {
            existing.push_back(record.presetID);
            lastExisting = target.path;
        }
        work.push_back(record);
    }

    if (!existing.empty()) {
        std::string caption, text;
        if (existing.size() == 1) {
            caption = fmt::format("{} already exists.", lastExisting.filename().string());
            text = fmt::format("preset '{}' already exists at '{}'.", lastExisting.filename().string(),
                               lastExisting.parent_path().string());
        } else {
            caption = fmt::format("{} presets already exists.", existing.size());
            text = fmt::format("{} of {} presets already exists.", existing.size(), records.size());
        }
        std::vector<std::string> labels = {"Replace", "Skip", "Cancel"};
        // If each record has its file already, skipping would leave nothing to do, so that choice
        // goes. With 3 of 3 existing the user sees Replace and Cancel; with 2 of 5, Skip is
        // offered too.
        if (existing.size() == records.size()) labels = {"Replace", "Cancel"};
        const std::string answer = viewMan_->askQuestion(caption, text + "\nWhat to do?", labels);
        // Skip takes the presets with an existing target out of the work, matched by ID. Replace
        // leaves the work as it is, and any other answer ends the conversion with nothing loaded.
        if (answer == "Skip") {
            std::erase_if(work, [&](const PresetRecord& r) {
                return std::find(existing.begin(), existing.end(), r.presetID) != existing.end();
            });
        } else if (answer != "Replace") {
            return false;
        }
    }

    int saved = 0;
    for (const PresetRecord& wanted : work) {
        // The search below looks in entries_, which belongs to the selected folder. If the round
        // before moved the selection, the starting folder has to be selected again first.
        if (selectedFolderPath_ != selectedBefore)
            if (PresetFolder* folder = sameTreePath(selectedBefore, rootFolder_->treePath())
                                           ? rootFolder_.get()
                                           : rootFolder_->findByPath(selectedBefore, false))
                selectFolder(folder, true);
        // Looked up afresh by ID in each round, as positions and pointers from an earlier round
        // may no longer hold. A preset that has left the list is passed over.
        const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const PresetListItem& e) {
            return e.record().presetID == wanted.presetID;
        });
        if (found == entries_.end()) continue;
        // Both are copies, taken before the load: a refill of entries_ would leave the iterator
        // found dangling, and the record is still needed for the save.
        const PresetRecord record = found->record();
        const fs::path file = found->path();
        // A preset that did not load would be saved with the sound of the one before it.
        if (!loadFromFile(file)) {
            AM_printMessage("%s", fmt::format("not converting '{}': it could not be loaded", file.string()));
            continue;
        }
        // Saved under its own name, with the folder looked up again from its record. A failed save
        // is not counted and doesn't stop the others.
        if (savePreset(record.name, true, true, rootFolder_->findFileFolder(record.folder))) ++saved;
    }

    // ---- the sound and the preset of before
    viewMan_->setStateInfo(stateBefore.data(), static_cast<std::uint32_t>(stateBefore.size()), "Presets");
    if (selectedFolderPath_ != selectedBefore)
        if (PresetFolder* folder = sameTreePath(selectedBefore, rootFolder_->treePath())
                                       ? rootFolder_.get()
                                       : rootFolder_->findByPath(selectedBefore, false))
            selectFolder(folder, false);
    // The name goes to the list "Presets"; if the view manager finds none, this list takes it only
    // when it is the main one.
    ModulePresetList* presets = viewMan_->findPresetList("Presets");
    if (!presets && isMainList()) presets = this;
    if (presets) presets->setCurrentPreset(nameBefore, extensionBefore);
    viewMan_->requestControlsRefresh();

    sendMessage(PresetListMessage::kContentChanged, 0, listName_.data());
    sendMessage(PresetListMessage::kListChanged, 0, listName_.data());
    if (saveFormat == 3 && saved > 0)
        viewMan_->queueMessageBox(
            "Preset Conversion",
            fmt::format("{} presets saved as {}. Please go to preferences in your NKS host and "
                        "Rescan the {} preset directory.",
                        saved, extension, viewMan_->productName()));
    if (AM_Presets::Database* db = database(0))
        db->impl().notifyFolderContentChanged(this);
    else
        folderContentChanged(nullptr);
    if (PresetFolder* display = displayRootFolder()) setDisplayRootFolder(display);
    return true;
}

// True only once the write has come back without an exception. The exceptions caught below are
// logged and give false.
bool ModulePresetList::saveNksPreset(const std::string& name, const fs::path& path) {
    if (!viewMan_) return false;
    // Either parameter may be missing from the product. An empty optional then skips reading,
    // blanking and restoring alike.
    const std::optional<std::int32_t> pfold = coreParameter("PFold");
    const std::optional<std::int32_t> dfold = coreParameter("DFold");
    const std::string pfoldText = pfold ? viewMan_->getStringParameter(*pfold) : std::string();
    const std::string dfoldText = dfold ? viewMan_->getStringParameter(*dfold) : std::string();
    // The folders of this machine mean nothing in another host: the file's state names none.
    if (pfold) viewMan_->setStringParameter(*pfold, "");
    if (dfold) viewMan_->setStringParameter(*dfold, "");
    // Runs on every way out from here, exceptions included. It captures the old texts by
    // reference, so it must stay declared after them: it is then destroyed first, while they still
    // exist.
    const AM_STD::FinalAction restore([&] {
        if (dfold) viewMan_->setStringParameter(*dfold, dfoldText);
        if (pfold) viewMan_->setStringParameter(*pfold, pfoldText);
    });

    const std::string pgm = "#pgm=" + name;
    bool result = false;
    try {
        // Has to be taken while the folder parameters are blank, so after the two calls above and
        // before the guard runs.
        const std::vector<char> state = viewMan_->getStateInfo(listName_);
        RIFF::File riff(kNiksForm);
        NKS_File::checkForm(&riff);
        NKS_Data data;
        data.pluginInfo().setIntValue(&PluginInfoChunkProperty::kVstMagic, productPluginId());

        NKS_PresetConverter::SoundDescription info{
            name, "tavr", viewMan_->isInstrument() ? "INST" : "FX", {viewMan_->productName()}};
        // Static, so that the reference tags can safely outlast this statement when there is no
        // database to supply a tag model.
        static const AM_Tags::Description kNoTags;
        AM_Presets::Database* db = presetDatabase_.get();
        const AM_Tags::Description& tags = db ? db->impl().tagModel() : kNoTags;
        // A false result is logged only; the file is still written with what data holds by then.
        if (!NKS_PresetConverter::convert(&data, info, tags.nksMapping.get(), state.data(), state.size(),
                                          tags))
            AM_printMessage("NKS_PresetConverter::convert returned false with Preset %s", name.c_str());

        std::vector<AM_ControllerLayoutPage> layout;
        viewMan_->controllerLayout(5, 8, layout);
        data.controllerAssignments() = ControllerAssignmentChunk::build(layout);

        // The data is one text line followed by the raw state. For the name "Bass", "#pgm=Bass"
        // takes bytes 0 to 8, the line break is byte 9 and the state starts at byte 10, hence the
        // extra 1 in the size.
        std::uint8_t* chunk = data.allocatePresetData(pgm.size() + 1 + state.size());
        std::memcpy(chunk, pgm.data(), pgm.size());
        chunk[pgm.size()] = '\n';
        // An empty vector may return a null data(), which memcpy must not be given even for a
        // length of 0.
        if (!state.empty()) std::memcpy(chunk + pgm.size() + 1, state.data(), state.size());

        AM_printMessage("saving nks preset %s", path.string().c_str());
        // Works on riff and data through pointers, so both are declared earlier and outlive it.
        NKS_File nks(&riff, &data);
        // This product's engine offers no controller pages.
        nks.setControllerPagesOptional(true);
        nks.write(path.string());
        result = true;
    } catch (const AM_Exception& e) {
        AM_printMessage("Error while trying to write nks file! %s\n", e.what());
    } catch (const RIFF::Exception& e) {
        // This exception type carries its text in Message and has no what(), so it needs a handler
        // of its own.
        AM_printMessage("Error while trying to write nks file!\n");
        AM_printMessage("RIFF::Exception: %s", e.Message.c_str());
    } catch (const std::exception& e) {
        const char* text = e.what();
        AM_printMessage("Error while trying to write nks file! %s\n",
                        text && *text ? text : "Unknown exception");
    }
    return result;
}
