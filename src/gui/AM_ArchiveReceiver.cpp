// Soundset install from the editor: the drop target for soundset archives and folders, their product
// checks and drop feedback, the install job with its progress, and "Install Soundset...".
#include "gui/AM_ArchiveReceiver.h"

#include "browser/ModulePresetList.h"
#include "browser/PresetFolder.h"
#include "foundation/AM_DataFolder.h"
#include "foundation/AM_FileSystem.h"
#include "foundation/AM_Log.h"
#include "gui/AM_IModulePresetList.h"
#include "gui/AM_RootView.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_ViewMessageBox.h"
#include "gui/AM_View_Interface.h"
#include "platform/AM_DragSessionWin.h"
#include "platform/AM_GuiClipboard.h"
#include "presetdb/AM_DatabaseUpdatesDelegate.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_Sqlite.h"
#include "sdk/win32/Dialogs.h"
#include "soundsets/AM_ArchiveThreadContext.h"
#include "soundsets/AM_FileArchive.h"
#include "soundsets/AM_InstallJob.h"
#include "soundsets/AM_SoundsetKeys.h"
#include "soundsets/AM_UnpackJob.h"
#include "soundsets/AM_VerifyJob.h"
#include "soundsets/AM_VerifyThreadContext.h"
#include "soundsets/SharedProgress.h"

#include <boost/any.hpp>
#include <fmt/format.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr int kArchiveReceiverBackupsFolder = 19;
constexpr int kArchiveReceiverDownloadsFolder = 13;
constexpr const char* kArchiveReceiverPreviewsSuffix = "_NKS_Previews.zip";

// Texts are formatted first and logged verbatim: a '%' in a path stays a '%'.
template <typename... Args> void archiveReceiverLog(fmt::format_string<Args...> format, Args&&... args) {
    AM_printMessage("%s", fmt::format(format, std::forward<Args>(args)...));
}

fs::path archiveReceiverPath(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// The plain path entries of those kinds, in item then entry order.
std::vector<fs::path> archiveReceiverPaths(AM_DragDrop::Session& session, int kindA, int kindB = -1) {
    std::vector<fs::path> paths;
    const auto* core = dynamic_cast<const AM_DragDrop::SessionCoreWin*>(&session.getCore());
    if (!core) return paths;
    for (const auto& [item, entry] : core->content.collectEntries(AM_GuiClipboard::kSourcePath)) {
        (void)item;
        if (entry->provided || (entry->kind != kindA && entry->kind != kindB)) continue;
        paths.push_back(archiveReceiverPath(entry->value));
    }
    return paths;
}

std::string archiveReceiverJoin(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& t : texts)
        joined += (joined.empty() ? "" : ", ") + t;
    return joined;
}

// The refreshing mark of the preset database for the time of an install. Whoever ends the install
// clears it; the last owner (the job's context, when no editor is left to finish the job) clears
// it on its way out, on whatever thread that is.
class ArchiveReceiverScanMark {
public:
    explicit ArchiveReceiverScanMark(std::shared_ptr<AM_Presets::Database> db) : database(std::move(db)) {}
    ~ArchiveReceiverScanMark() { clear(); }
    ArchiveReceiverScanMark(const ArchiveReceiverScanMark&) = delete;
    ArchiveReceiverScanMark& operator=(const ArchiveReceiverScanMark&) = delete;

    // False when there is no database.
    bool set() {
        if (!database) return false;
        AM_Presets::Database::Impl& db = database->impl();
        {
            std::lock_guard<std::mutex> lock(db.mutex());
            AM_Sqlite::exec(db.connection(), "UPDATE main.globals SET scan=2;");
        }
        db.setScanState(AM_Presets::Database::Impl::kRefresh);
        db.publishScanState();
        return true;
    }
    // Back to scan=0 and ready, once. The state is published by the caller on the GUI thread, or
    // else by the database's own tick.
    void clear() {
        if (!database || cleared.exchange(true)) return;
        AM_Presets::Database::Impl& db = database->impl();
        try {
            std::lock_guard<std::mutex> lock(db.mutex());
            AM_Sqlite::exec(db.connection(), "UPDATE main.globals SET scan=0;");
        } catch (const std::exception& e) {
            archiveReceiverLog("ERROR: could not clear the preset database's scan mark: {}", e.what());
        }
        db.setScanState(AM_Presets::Database::Impl::kReady);
    }
    const std::shared_ptr<AM_Presets::Database>& getDatabase() const { return database; }

private:
    std::shared_ptr<AM_Presets::Database> database;
    std::atomic<bool> cleared{false};
};

// "User/<title>" of the list's folder tree, selected.
void archiveReceiverSelectUserFolder(ModulePresetList& list, const std::string& title) {
    PresetFolder* user = list.fileFolderNamed("User");
    if (!user) return;
    if (PresetFolder* installed = user->findChildByName(title, true)) list.selectFolder(installed, true);
}

// GUI thread, through the context's finish.
void archiveReceiverInstallFinished(AM_ViewMan* viewMan, ModulePresetList* list,
                                    const std::shared_ptr<ArchiveReceiverScanMark>& mark,
                                    const std::weak_ptr<AM_FileArchive::InstallThreadContext>& weakContext,
                                    const std::optional<fs::path>& backups) {
    const std::shared_ptr<AM_FileArchive::InstallThreadContext> context = weakContext.lock();
    if (!context) return;
    if (context->errorCount > 0)
        win32::dialogService().messageBox("ERROR During Installation",
                                          fmt::format("{} errors during install, first error: {}",
                                                      context->errorCount, context->firstError),
                                          win32::MessageButtons::Ok, win32::MessageIcon::Error);
    if (context->modifiedFilesFound) {
        const std::string chosen = AM_showMessageBox(
            "Installation completed", "Some modified files were found and have been backed up.", "",
            {"OK", "Show..."}, 1);
        if (chosen == "Show..." && backups) AM_FilesystemSupport::revealInExplorer(*backups);
    }
    // Only a database the install found and marked is given back.
    AM_Presets::Database* db = mark ? mark->getDatabase().get() : nullptr;
    if (db) {
        mark->clear();
        db->impl().publishScanState();
        db->impl().recreateFolderCache();
    }
    if (list) {
        if (db) {
            db->impl().notifyPresetListChanged(nullptr);
            db->impl().notifyFolderContentChanged(nullptr);
            for (AM_Presets::DatabaseUpdatesDelegate* delegate : db->impl().delegates())
                if (delegate) delegate->installFinished(db);
        } else {
            list->presetListChanged(nullptr);
            list->folderContentChanged(nullptr);
            list->installFinished(nullptr);
        }
        list->rescanDatabase();
    }
    AM_RootView* root = viewMan ? viewMan->getRootView() : nullptr;
    for (const std::string& module : context->moduleNames)
        if (root)
            root->sendToHost(0x800, AM_ArchiveReceiver::kMsgModuleFolders, 0,
                             const_cast<char*>(module.c_str()));
    if (list && !context->installedTitles.empty() && !context->installedTitles.back().empty()) {
        const std::string& title = context->installedTitles.back();
        if (AM_SoundsetBrowserHook* browser = viewMan ? viewMan->getSoundsetBrowser() : nullptr)
            browser->selectInstalledSoundset(*list, title);
        else
            archiveReceiverSelectUserFolder(*list, title);
    }
}

} // namespace

// ---------------------------------------------------------------- life

AM_ArchiveReceiver::AM_ArchiveReceiver(AM_ViewMan* manager) : viewMan(manager) {
    if (viewMan) viewMan->addIdleTask(this);
}

AM_ArchiveReceiver::~AM_ArchiveReceiver() {
    if (viewMan) viewMan->removeIdleTask(this);
    // Nobody serves the job's questions any more: it answers them itself and ends.
    if (job) job->abandon();
}

bool AM_ArchiveReceiver::isJobThreadRunning() const {
    return job && job->thread && job->thread->joinable();
}

std::shared_ptr<SharedProgress> AM_ArchiveReceiver::makeSharedProgress() {
    return std::make_shared<SharedProgress>();
}

void AM_ArchiveReceiver::postProgress(const std::shared_ptr<SharedProgress>& progress) {
    AM_RootView* root = viewMan ? viewMan->getRootView() : nullptr;
    if (!root) return;
    std::shared_ptr<AM_FileArchive::Progress> shown = progress;
    root->sendToHost(0, kMsgPostProgress, 0, &shown);
}

void AM_ArchiveReceiver::copyProductNames(std::string& maker, std::string& product,
                                          std::string& subProduct) const {
    if (!viewMan) return;
    const AM_ProductRecord& names = viewMan->getPluginDescription().product;
    maker = names.maker;
    product = names.component;
    subProduct = names.product;
}

void AM_ArchiveReceiver::jobNotStarted(const char* what, const std::exception& error) {
    archiveReceiverLog("ERROR[{}]: could not start the job: {}", what, error.what());
    job.reset();
}

// ---------------------------------------------------------------- drag checks

bool AM_ArchiveReceiver::acceptsDrag(AM_DragDrop::Session& session) {
    if (!archiveReceiverPaths(session, kKindSoundset).empty()) return true;
    const std::vector<fs::path> folders = archiveReceiverPaths(session, kKindFolder);
    if (folders.empty()) return false;
    for (const fs::path& folder : folders)
        if (!AM_FileArchive::isArchivePath(folder)) return false;
    return true;
}

void AM_ArchiveReceiver::dragEnter(AM_DragDrop::Session& session) {
    foldersDragged = false;
    if (const std::vector<fs::path> archives = archiveReceiverPaths(session, kKindSoundset);
        !archives.empty()) {
        notCompatible = !checkArchives(archives);
        hasCandidates = true;
        return;
    }
    if (const std::vector<fs::path> folders = archiveReceiverPaths(session, kKindFolder); !folders.empty()) {
        notCompatible = !checkFolders(folders);
        hasCandidates = true;
        foldersDragged = true;
    }
}

bool AM_ArchiveReceiver::checkArchives(const std::vector<fs::path>& paths) {
    for (const fs::path& path : paths) {
        std::unique_ptr<AM_FileArchive::Reader> reader = AM_FileArchive::createReader(path);
        if (!reader) {
            archiveReceiverLog("ERROR: no reader for path '{}'", path.string());
            return false;
        }
        if (!reader->open(path, [](const fs::path&) { return false; })) {
            archiveReceiverLog("ERROR: reader could not open path '{}'", path.string());
            return false;
        }
        readTitle(*reader);
        if (!checkCompatibility(*reader)) {
            archiveReceiverLog("ERROR: archive '{}' does not conform to plugin.", path.string());
            return false;
        }
    }
    return true;
}

bool AM_ArchiveReceiver::checkFolders(const std::vector<fs::path>& paths) {
    for (const fs::path& path : paths) {
        if (!AM_FileArchive::isArchivePath(path)) {
            archiveReceiverLog("ERROR: path '{}' is not an archive.", path.string());
            return false;
        }
        std::unique_ptr<AM_FileArchive::Reader> reader = AM_FileArchive::createReader(path);
        if (!reader) {
            archiveReceiverLog("ERROR: could not create reader for archive '{}'.", path.string());
            return false;
        }
        if (!reader->open(path, [](const fs::path&) { return false; })) {
            archiveReceiverLog("ERROR: could not load archive '{}'.", path.string());
            return false;
        }
        readTitle(*reader);
        if (!checkCompatibility(*reader)) {
            archiveReceiverLog("ERROR: archive '{}' does not conform to plugin.", path.string());
            return false;
        }
    }
    return true;
}

void AM_ArchiveReceiver::readTitle(const AM_FileArchive::Reader& reader) {
    if (const boost::any* value = reader.findUserData(AM_FileArchive::kKeyTitle))
        if (const std::string* text = boost::any_cast<std::string>(value)) {
            title = *text;
            return;
        }
    title = reader.getPath().stem().string();
}

bool AM_ArchiveReceiver::checkCompatibility(const AM_FileArchive::Reader& reader) {
    using namespace AM_FileArchive;
    std::string maker, product, subProduct;
    copyProductNames(maker, product, subProduct);
    const std::string soundset = reader.getTitle();

    const boost::any* mainValue = reader.findUserData(kKeyMainProduct);
    const std::string* mainProduct = mainValue ? boost::any_cast<std::string>(mainValue) : nullptr;
    if (!mainProduct) {
        // The previews archive made for this product's NKS library carries no configuration.
        const std::string name = reader.getPath().filename().string();
        const std::size_t suffix = std::string(kArchiveReceiverPreviewsSuffix).size();
        bool previews = name.size() > suffix &&
                        name.compare(name.size() - suffix, suffix, kArchiveReceiverPreviewsSuffix) == 0 &&
                        name.substr(0, name.size() - suffix) == subProduct;
        for (const Entry& entry : reader.getEntries())
            previews = previews && entry.path.generic_string().rfind(".previews", 0) == 0;
        if (previews) return true;
        archiveReceiverLog("ERROR: soundset '{}' hasn't required key '{}'.", soundset, kKeyMainProduct);
        return false;
    }
    bool crossMode = false;
    if (*mainProduct != product) {
        if (product == "PellorHZ" && *mainProduct == "Pellor2") {
            archiveReceiverLog("NOTE: found PellorHZ compatible soundset");
            crossMode = true;
        } else {
            archiveReceiverLog("ERROR: soundset '{}' product {} not compatible with product {}.", soundset,
                               *mainProduct, product);
            return false;
        }
    }
    if (const boost::any* required = reader.findUserData(kKeyMinProductVersion)) {
        const std::uint32_t version = viewMan ? viewMan->getPluginDescription().productVersion : 0;
        const std::uint32_t* minimum = boost::any_cast<std::uint32_t>(required);
        if (minimum && version < *minimum) {
            archiveReceiverLog(
                "ERROR: product version {} is smaller than required value {} in soundset '{}' key '{}'.",
                version, *minimum, soundset, kKeyMinProductVersion);
            return false;
        }
    }
    if (!reader.hasUserData(kKeySubProduct)) {
        archiveReceiverLog("ERROR: soundset '{}' hasn't required key '{}'.", soundset, kKeySubProduct);
        return false;
    }
    std::vector<std::string> subProducts;
    try {
        subProducts = reader.getUserData<std::vector<std::string>>(kKeySubProduct);
    } catch (const std::exception& e) {
        archiveReceiverLog("ERROR: soundset '{}' produced error {}", soundset, e.what());
        return false;
    }
    if (!crossMode) {
        for (const std::string& listed : subProducts)
            if (listed == subProduct) return true;
        archiveReceiverLog("ERROR: subproduct {} not compatible with soundset '{}' subproducts '{}'.",
                           subProduct, soundset, archiveReceiverJoin(subProducts));
        return false;
    }
    if (subProducts.size() == 1 && subProducts[0] == "Pellor2") return true;
    archiveReceiverLog(
        "ERROR: can only install Pellor2 only soundsets in PellorHZ. Soundset '{}' has subproduts '{}'.",
        soundset, archiveReceiverJoin(subProducts));
    return false;
}

// ---------------------------------------------------------------- feedback and drop

AM_ClipboardDropInfo AM_ArchiveReceiver::getDropFeedback(AM_DragDrop::Session& session) {
    AM_DragDrop::SessionCore& core = session.getCore();
    AM_ClipboardDropInfo info; // "Not Allowed", no insert, effect 0
    const auto refuse = [&](const char* text, bool store, bool named) {
        info.message = text;
        if (named) info.insert = title;
        if (store) core.currentDropInfo.dropEffect = 0;
        return info;
    };
    if (viewMan && viewMan->isSoundsetJobRunning()) return refuse("Not Allowed", false, false);
    if (viewMan && viewMan->isPresetScanRunning()) return refuse("blocked during preset scan", false, false);
    if (isJobThreadRunning()) return refuse("operation in progress", true, false);
    if (!hasCandidates) return refuse("Not Allowed", false, false);
    if (notCompatible) return refuse("'%1' not compatible", true, true);

    const bool shift = (core.modifiers & AM_DragModifier::kShift) != 0;
    const bool control = (core.modifiers & AM_DragModifier::kControl) != 0;
    const uint32_t order[2][3] = {{AM_DropEffect::kMove, AM_DropEffect::kCopy, AM_DropEffect::kOwnAction},
                                  {AM_DropEffect::kCopy, AM_DropEffect::kMove, AM_DropEffect::kOwnAction}};
    uint32_t chosen = AM_DropEffect::kNone;
    for (const uint32_t effect : order[control ? 1 : 0])
        if (core.allowedEffects & effect) {
            chosen = effect;
            break;
        }
    info.message = !shift ? "install '%1'" : foldersDragged ? "pack '%1'" : "unpack '%1'";
    info.insert = title;
    info.dropEffect = chosen;
    core.currentDropInfo.dropEffect = chosen;
    return info;
}

void AM_ArchiveReceiver::dragOver(AM_DragDrop::Session& session) {
    const AM_ClipboardDropInfo info = getDropFeedback(session);
    AM_DragDrop::SessionCore& core = session.getCore();
    core.describe(info.message, info.insert);
    core.currentDropInfo.dropEffect = info.dropEffect;
}

bool AM_ArchiveReceiver::drop(AM_DragDrop::Session& session) {
    if (viewMan && (viewMan->isSoundsetJobRunning() || viewMan->isPresetScanRunning())) {
        archiveReceiverLog("ERROR: on drop blocked.");
        return false;
    }
    if (!(hasCandidates && !notCompatible)) {
        archiveReceiverLog("ERROR: on drop archive rejected.");
        return false;
    }
    const bool shift = (session.getCore().modifiers & AM_DragModifier::kShift) != 0;
    if (shift && foldersDragged) {
        const std::vector<fs::path> folders = archiveReceiverPaths(session, kKindFolder);
        if (folders.empty()) {
            archiveReceiverLog("ERROR[pack]: no folders in clipboard.");
            return false;
        }
        auto context = std::make_shared<AM_FileArchive::VerifyThreadContext>();
        job = context;
        context->overwriteMode = AM_FileArchive::OverwriteMode::Ask;
        const std::shared_ptr<SharedProgress> progress = makeSharedProgress();
        postProgress(progress);
        copyProductNames(context->maker, context->product, context->subProduct);
        context->verifyOnly = 0;
        try {
            context->thread =
                std::make_unique<std::thread>(AM_FileArchive::startVerifyThread(folders, progress, context));
        } catch (const std::exception& e) {
            jobNotStarted("pack", e);
            return false;
        }
        return true;
    }
    if (shift) {
        const std::vector<fs::path> archives = archiveReceiverPaths(session, kKindSoundset);
        if (archives.empty()) {
            archiveReceiverLog("ERROR[unpack]: no archive in clipboard.");
            return false;
        }
        auto context = std::make_shared<AM_FileArchive::PackThreadContext>();
        job = context;
        context->overwriteMode = AM_FileArchive::OverwriteMode::Ask;
        const std::shared_ptr<SharedProgress> progress = makeSharedProgress();
        postProgress(progress);
        try {
            context->thread = std::make_unique<std::thread>(
                AM_FileArchive::startUnpackThread(archives, std::nullopt, progress, context));
        } catch (const std::exception& e) {
            jobNotStarted("unpack", e);
            return false;
        }
        return true;
    }
    const std::vector<fs::path> paths = archiveReceiverPaths(session, kKindFolder, kKindSoundset);
    if (paths.empty()) return false;
    return startInstall(*this, paths);
}

// ---------------------------------------------------------------- install

bool AM_ArchiveReceiver::startInstall(AM_ArchiveReceiver& receiver, const std::vector<fs::path>& paths) {
    auto context = std::make_shared<AM_FileArchive::InstallThreadContext>();
    receiver.job = context;
    context->overwriteMode = AM_FileArchive::OverwriteMode::Replace;

    AM_ViewMan* manager = receiver.viewMan;
    AM_View_Interface* vi = manager ? manager->getViewInterface() : nullptr;
    AM_IModulePresetList* found = vi ? vi->findPresetList("Presets") : nullptr;
    ModulePresetList* list = found ? found->getPresetModel() : nullptr;
    std::shared_ptr<AM_Presets::Database> database = list ? list->sharedDatabase() : nullptr;
    if (database && database->impl().scanState() != AM_Presets::Database::Impl::kReady) database.reset();

    auto mark = std::make_shared<ArchiveReceiverScanMark>(database);
    try {
        mark->set();
    } catch (const std::exception& e) {
        archiveReceiverLog("ERROR: could not mark the preset database for the install: {}", e.what());
    }

    std::optional<fs::path> backups;
    if (manager)
        backups = AM_findProductDirectory(kArchiveReceiverBackupsFolder, 0,
                                          &manager->getPluginDescription().product, 0);

    // Weak: the context holds this function, and must not hold itself.
    const std::weak_ptr<AM_FileArchive::InstallThreadContext> weakContext = context;
    context->onFinished = [manager, list, mark, weakContext, backups] {
        archiveReceiverInstallFinished(manager, list, mark, weakContext, backups);
    };

    const std::shared_ptr<SharedProgress> progress = makeSharedProgress();
    receiver.postProgress(progress);
    receiver.copyProductNames(context->maker, context->product, context->subProduct);

    // The job thread: the new and replaced presets into the database in one go.
    AM_FileArchive::InstallCompletionHook hook = [mark](AM_FileArchive::InstallThreadContext* done,
                                                        AM_FileArchive::Progress* shown) {
        const std::shared_ptr<AM_Presets::Database>& db = mark->getDatabase();
        if (!db || !done || (done->replacedPresets.empty() && done->newPresets.empty())) return;
        if (shown) shown->addMessage("scanning");
        db->impl().applyInTransaction(done->replacedPresets, done->newPresets, [shown](int total, int count) {
            if (shown && total > 0)
                shown->setFraction(static_cast<float>(count) / static_cast<float>(total) * 100.0f);
        });
    };
    try {
        context->thread = std::make_unique<std::thread>(
            AM_FileArchive::startInstallThread(paths, progress, context, std::move(hook)));
    } catch (const std::exception& e) {
        receiver.jobNotStarted("install", e);
    }
    return true;
}

void AM_ArchiveReceiver::installWithFileChooser(AM_ViewMan& manager) {
    std::optional<fs::path> start =
        SFindDirectory(kArchiveReceiverDownloadsFolder, 0, "", "", "", kAM_FolderMustExist);
    std::error_code error;
    if (start && !fs::is_directory(*start, error)) start.reset();
    const std::optional<fs::path> chosen = AM_Dialog::chooseFile(
        "Select tavr Soundset", AM_Dialog::FileFilter{"tavr Soundset", {AM_FileArchive::kSoundsetExtension}},
        start);
    if (!chosen) return;
    AM_ArchiveReceiverPtr receiver(new AM_ArchiveReceiver(&manager));
    if (receiver->checkArchives({*chosen})) {
        AM_ArchiveReceiver& held = *receiver;
        manager.setArchiveReceiver(std::move(receiver));
        startInstall(held, {*chosen});
        return;
    }
    receiver.reset();
    AM_Dialog::messageBoxWithOptions("Could not Install",
                                     fmt::format("Soundarchive '{}' not compatible", chosen->stem().string()),
                                     {"OK"}, 4);
}

// ---------------------------------------------------------------- the tick

bool AM_ArchiveReceiver::onTimer() {
    if (!job) return true;
    // A question or the job's end may show modal boxes; a tick from inside them does nothing.
    if (!job->pollOnGuiThread()) return true;
    job.reset();
    AM_ViewMan* manager = viewMan;
    if (manager) manager->discardArchiveReceiver(this);
    return true;
}
