// The view manager's clipboard side beyond its sessions: pasted paths as clipboard items, data
// folders made on demand and the guards drop handlers ask.
#include "gui/AM_ViewMan.h"

#include "browser/AM_ClipboardItem.h"
#include "browser/ModulePresetList.h"
#include "foundation/AM_Log.h"
#include "gui/AM_IModulePresetList.h"
#include "gui/AM_View_Interface.h"
#include "platform/AM_ClipboardSessions.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetfile/AM_ParserScan.h"

#include <system_error>

namespace {
constexpr int32_t kSubProductKind = 28;
constexpr int32_t kModuleTypeKind = 29;
constexpr int32_t kDatabaseReady = 6;
// A null pointer that lives as long as the program, so getPresetTagModel can bind its reference to
// something when there is no list or model.
const std::shared_ptr<AM_Presets::Database> kNoDatabase;
} // namespace

AM_GuiClipboard::Clipboard& AM_ViewMan::getClipboard() {
    return sessions.getClipboard();
}

std::shared_ptr<AM::Copy::Session> AM_ViewMan::getCopySession() {
    return sessions.getCopySession();
}

std::shared_ptr<AM::Paste::Session> AM_ViewMan::getPasteSession() {
    return sessions.getPasteSession();
}

std::set<int32_t> AM_ViewMan::getClipboardKinds() {
    return sessions.getClipboardKinds();
}

// Adds an item to content for each path whose scan gives a type other than 0. The rest are passed
// over without a message, so content may gain fewer items than there are paths, or none.
void AM_ViewMan::pasteItems(const std::vector<std::filesystem::path>& paths, AM_Clipboard::Content& content) {
    const std::string product = getPluginDescription().product.product;
    for (const auto& path : paths) {
        // Without a product name the scan runs with the path alone, so no empty product is handed
        // to it as a filter.
        const AM_Parser::TypeScanResult scan = product.empty()
                                                   ? AM_Parser::determineTypeFromFile(path)
                                                   : AM_Parser::determineTypeFromFile(path, product);
        if (scan.type == 0) continue;
        AM_Clipboard::Item item(path, scan.type);
        item.setUserData("DropSource", 0);
        if (!scan.name.empty()) item.addText(scan.name, kSubProductKind);
        if (!scan.second.empty()) item.addText(scan.second, kModuleTypeKind);
        content.addItem(std::move(item));
    }
}

// Returns true only when the folder is a directory at the end, and the path table follows the
// result: the entry for pathKind is set on success and cleared on failure. A null or empty name
// means basePath itself.
bool AM_ViewMan::createFolder(const std::filesystem::path& basePath, const char* name, int32_t pathKind) {
    const std::string label = name ? name : "";
    const std::filesystem::path folder = label.empty() ? basePath : basePath / label;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        // The directory is looked up again instead of relying on the result of create_directories,
        // so a folder that something else made in the meantime counts as success.
        if (!std::filesystem::is_directory(folder, ec)) {
            AM_printMessage("ERROR: could not create %s folder at %s\n", label.c_str(),
                            folder.string().c_str());
            // An older path must not stay behind, or getPath would go on reporting a folder for
            // this kind after the failure.
            clearPath(pathKind);
            return false;
        }
        AM_printMessage("created %s folder at %s\n", label.c_str(), folder.string().c_str());
    }
    setPath(pathKind, folder.string().c_str());
    return true;
}

// Walks from the interface to the list, its model and the database, and gives null as soon as one
// is absent. The result points into the database and holds no share in it, so it must not be used
// beyond the database's life.
const AM_Tags::Description* AM_ViewMan::getPresetTagModel() {
    AM_IModulePresetList* list = viewInterface ? viewInterface->findPresetList("Presets") : nullptr;
    ModulePresetList* model = list ? list->getPresetModel() : nullptr;
    const std::shared_ptr<AM_Presets::Database>& database = model ? model->sharedDatabase() : kNoDatabase;
    return database ? &database->impl().tagModel() : nullptr;
}

// Anything short of the ready state counts as running, and so does having no interface or no
// preset list yet.
bool AM_ViewMan::isPresetScanRunning() const {
    AM_IModulePresetList* list = viewInterface ? viewInterface->findPresetList("Presets") : nullptr;
    return !(list && list->getDatabaseState() == kDatabaseReady);
}
