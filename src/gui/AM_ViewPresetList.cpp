// One editor preset list: the browser model from the preset manager and the editor services it
// reaches through this object.
#include "gui/AM_ViewPresetList.h"

#include "browser/ModulePresetList.h"
#include "engine/AM_IEditorEngine.h"
#include "foundation/AM_DataFolder.h"
#include "foundation/AM_Log.h"
#include "gui/AM_ViewControlUndo.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_ViewMessageBox.h"
#include "gui/AM_View_Interface.h"
#include "gui/AM_View_SimpleMessageBox.h"
#include "params/ParameterInfo.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_PresetManager.h"
#include "presetdb/AM_PresetTree.h"

#include <cstring>
#include <exception>

namespace {

constexpr std::int32_t kMsgInstallFinished = 198;

// Builds a separate value from the record, for callers that want the names without a pointer into
// the view manager.
AM_ProductNames namesOf(const AM_ViewMan& vm) {
    const AM_ProductRecord& product = vm.getPluginDescription().product;
    return AM_ProductNames{product.maker, product.component, product.product, product.supportAddress};
}

} // namespace

// Answers the preset manager while it builds the list in create. It lives on that function's stack
// and only refers to the list object; the model it makes gets a pointer to the list object itself,
// never to this host.
class AM_ViewPresetList::TreeHost final : public AM_Presets::PresetListHost {
public:
    explicit TreeHost(AM_ViewPresetList& owner) : owner(owner) {}

    // The data folder's "Data" folder: the editor's own files (skin, tags, NKS map) live there.
    std::optional<std::filesystem::path> dataFolder() override {
        const AM_ProductNames names = namesOf(owner.vm);
        // Asks for a folder that must exist, unlike the lookups in create, which make a missing
        // one.
        return SFindDirectory(0, 0, names.maker, names.component, names.product, kAM_FolderMustExist);
    }
    AM_ProductNames pluginInfo() override { return namesOf(owner.vm); }
    std::unique_ptr<AM_Presets::PresetListModel> makePresetList(const std::string& subProduct,
                                                                const std::string& listName,
                                                                const std::string& moduleName,
                                                                int kind) override {
        // Each list made here is a ModulePresetList, which the cast in create depends on. The
        // owner is passed as a raw pointer for the model to reach the editor services; the owner
        // in turn holds the model, so it must not give the model away.
        return std::make_unique<ModulePresetList>(&owner, subProduct, listName, moduleName, kind);
    }
    AM_Presets::FolderFactory& folders() override { return owner.factory; }

private:
    // Stays valid when create hands its result on, as moving the unique_ptr does not move the
    // object.
    AM_ViewPresetList& owner;
};

// Leaves list unset. Only create fills it, and it hands out no object without one, which is why
// the methods below use list without a null test.
AM_ViewPresetList::AM_ViewPresetList(AM_View_Interface& viewInterface, AM_ViewMan& viewMan)
    : vi(viewInterface), vm(viewMan) {}

// Defined in this file, where ModulePresetList is a complete type, as deleting the model needs.
AM_ViewPresetList::~AM_ViewPresetList() = default;

std::unique_ptr<AM_ViewPresetList> AM_ViewPresetList::create(AM_View_Interface& viewInterface,
                                                             AM_ViewMan& viewMan, const std::string& name,
                                                             const std::string& moduleName, std::int32_t kind,
                                                             std::uint64_t nameLimit) {
    std::unique_ptr<AM_ViewPresetList> made(new AM_ViewPresetList(viewInterface, viewMan));
    const AM_ProductNames names = namesOf(viewMan);
    // The results of both lookups are ignored, as the calls are made for the folder they create.
    // The name is tested first, so a list called "Presets" does not reach the tuning branch
    // whatever its kind.
    if (name == "Presets") {
        // The user's own folder is made on first use; the factory folder comes with the product.
        SFindDirectory(1, 0, names.maker, names.component, names.product, kAM_CreateFolder);
    } else if (kind == AM_IModulePresetList::kKindTuning) {
        // The folder for the user's tuning files, also in a data folder installed before it shipped.
        SFindDirectory(5, 1, names.maker, names.component, names.product, kAM_CreateFolder);
    }
    // Until the manager returns, list is still null. The model under construction may call back
    // for services, but not for those that use list, such as setStringParameter or tagModel.
    TreeHost host(*made);
    try {
        std::unique_ptr<AM_Presets::PresetListModel> model =
            AM_PresetManager::instance().createPresetList(host, name, moduleName, kind, nameLimit);
        // Ownership moves in two steps. If the cast fails, list stays null and model still deletes
        // its object on return. If it succeeds, both pointers own the same object until release
        // runs, so nothing that can throw or return may come between the null test and the
        // release.
        made->list.reset(dynamic_cast<ModulePresetList*>(model.get()));
        if (!made->list) return nullptr;
        (void)model.release();
    } catch (const std::exception& e) {
        // A failed construction is logged and becomes a null result; the half-made object is
        // destroyed with made.
        AM_printMessage("AM_View_Interface::createPresetList %s: %s", name.c_str(), e.what());
        return nullptr;
    }
    return made;
}

// The pointer leads into the shared database and is good only while that database lives; null when
// the list has none.
const AM_Tags::Description* AM_ViewPresetList::tagModel() const {
    const std::shared_ptr<AM_Presets::Database>& database = list->sharedDatabase();
    return database ? &database->impl().tagModel() : nullptr;
}

// ---------------------------------------------------------------- AM_IModulePresetList

const char* AM_ViewPresetList::getName() const {
    return list->listName().c_str();
}
std::int32_t AM_ViewPresetList::getKind() const {
    return list->kind();
}
// The text belongs to the list, so the pointer must not be kept across a change of the current
// preset. The same holds for the suffix below.
const char* AM_ViewPresetList::getCurrentPresetName() const {
    return list->currentName().c_str();
}
const char* AM_ViewPresetList::getCurrentSuffix() const {
    return list->currentExtension().c_str();
}

void AM_ViewPresetList::setPendingCurrentPreset(const char* name, const char* extension) {
    // Null is turned into an empty text because a std::string must not be built from a null
    // pointer.
    list->postCurrentPreset(name ? name : "", extension ? extension : "");
}

void AM_ViewPresetList::setBoundParameter(std::int32_t id) {
    // Zero and negative ids mean that no parameter is bound, which the model expects as an empty
    // optional.
    if (id > 0)
        list->setTuneParameter(id);
    else
        list->setTuneParameter(std::nullopt);
}

void AM_ViewPresetList::loadPreviousPreset() {
    list->loadPreviousPreset();
}
void AM_ViewPresetList::loadNextPreset() {
    list->loadNextPreset();
}

void AM_ViewPresetList::toggleShowJunk() {
    PreferencesSyncedValue& junk = list->prefs()[PresetBrowserPrefs::kShowJunk];
    // Set before the refresh, so that the refreshed list goes by the new value.
    junk.set(!junk.value());
    list->refreshList(true);
}

void AM_ViewPresetList::hideEmptyFolders() {
    // The preference says whether empty folders are shown, hence false to hide them. Unlike
    // toggleShowJunk this goes one way, and calling it again changes nothing more in the
    // preference.
    list->prefs()[PresetBrowserPrefs::kShowEmptyFolders].set(false);
    list->refreshList(true);
    list->notifyFoldersChanged();
}

void AM_ViewPresetList::toggleTagInspector() {
    list->toggleTagInspector();
}

std::int32_t AM_ViewPresetList::getDatabaseState() const {
    const std::shared_ptr<AM_Presets::Database>& database = list->sharedDatabase();
    // 0 also stands for a list without a database, so it does not prove that one exists.
    return database ? database->impl().scanState() : 0;
}

bool AM_ViewPresetList::savePreset(const char* name) {
    // A null or empty name answers false without reaching the list.
    return name && *name && list->savePreset(name, false, false, nullptr);
}

bool AM_ViewPresetList::currentPresetIsShipped() const {
    return list->currentPresetIsShipped();
}

void AM_ViewPresetList::pollDatabase() {
    list->pollDatabase();
}

// ---------------------------------------------------------------- the GUI manager

AM_Object* AM_ViewPresetList::rootControl() {
    return &vm;
}

std::optional<std::string> AM_ViewPresetList::readPreference(const std::string& section,
                                                             const std::string& key, std::int32_t id) {
    // Null means absent and becomes an empty optional, so a preference stored as an empty text can
    // still be told apart. The text is copied, so later changes in the store do not affect the
    // result.
    const char* value = vm.readPreference(section.c_str(), key.c_str(), id);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void AM_ViewPresetList::storePreference(const std::string& section, const std::string& key,
                                        const std::string& value, std::int32_t first, std::int32_t second,
                                        bool save) {
    vm.storePreference(section.c_str(), key.c_str(), value.c_str(), first, second, save);
}

AM_PreferencesView* AM_ViewPresetList::preferences() {
    return vm.getPreferencesView();
}
AM_IdleTaskList* AM_ViewPresetList::idleTasks() {
    // The same object that rootControl returns, seen through another of its base classes.
    return &vm;
}

void AM_ViewPresetList::queueMessageBox(const std::string& title, const std::string& text) {
    // The box is handed over to the view manager's queue and no answer comes back; askQuestion is
    // the one that returns a choice.
    vm.queueModal(std::make_unique<AM_View_SimpleMessageBox>(&vm, title, text));
}

std::string AM_ViewPresetList::askQuestion(const std::string& title, const std::string& text,
                                           const std::vector<std::string>& labels) {
    const std::string answer = AM_showMessageBox(productName(), title, text, labels, 0);
    // An empty answer counts as the last label, so callers should put the harmless choice there:
    // with "Replace" and "Cancel" it becomes "Cancel". Only without labels can the result be
    // empty.
    if (answer.empty() && !labels.empty()) return labels.back();
    return answer;
}

void AM_ViewPresetList::beginUndoStep() {
    vm.openUndo(new AM_ViewControl_StateUndo(&vm, nullptr));
}
void AM_ViewPresetList::requestControlsRefresh() {
    vm.requestParameterRefresh();
}

void AM_ViewPresetList::presetNameChanged() {
    vm.announcePresetPath();
}

// The skin's images wait for the database: both read the disk at start.
void AM_ViewPresetList::setPresetDatabaseReadyOnce() {
    vm.setImageLoaderAllowed(true);
}

void AM_ViewPresetList::sendInstallFinished() {
    vm.sendToHost(0, kMsgInstallFinished, 0, nullptr);
}
AM_ProductNames AM_ViewPresetList::productNames() {
    return namesOf(vm);
}

// ---------------------------------------------------------------- the view interface

std::optional<std::int32_t> AM_ViewPresetList::findParameterByName(const std::string& module,
                                                                   const std::string& parameter) {
    const ParameterInfo* info = vi.findParameterByName(module.c_str(), parameter.c_str());
    // The id is copied out, so the caller does not depend on the parameter's record.
    return info ? std::optional<std::int32_t>(static_cast<std::int32_t>(info->ParamID)) : std::nullopt;
}

float AM_ViewPresetList::getParameterValue(std::int32_t id) {
    return vi.getParameterFloat(id);
}

std::string AM_ViewPresetList::getStringParameter(std::int32_t id) {
    const ParameterInfo* info = vi.getParameterInfo(id, false);
    const auto* text = static_cast<const char*>(vi.getParameterValue(id));
    if (!info || !text) return {};
    // For a text parameter maxValue serves as the size of its buffer. With 64, at most 64 bytes
    // are read even if no terminator is found. A value of zero, below zero or NaN becomes 0 and
    // gives an empty text, as converting a negative float to an unsigned type is undefined.
    const auto capacity = static_cast<std::size_t>(info->maxValue > 0.0f ? info->maxValue : 0.0f);
    return std::string(text, strnlen(text, capacity));
}

void AM_ViewPresetList::setStringParameter(std::int32_t id, const std::string& text) {
    const ParameterInfo* info = vi.getParameterInfo(id, false);
    vi.setStringParameter(info, text.c_str());
    // The main list names the engine's current preset file: a preset loaded or saved here.
    const ParameterInfo* file = list->isMainList() ? vi.findParameterByName("PCore", "PFile") : nullptr;
    // Records are compared by address, so only the parameter found as "PFile" in "PCore" goes on.
    // An unknown id has a null info and stops here too.
    if (!file || file != info || text.empty()) return;
    // Cuts the extension at the last dot: "Lead.v2.fxp" is announced as "Lead.v2". A text without
    // a dot, or with its only dot in front as in ".init", is announced whole.
    const std::size_t dot = text.rfind('.');
    vi.presetLoadedInEditor(text.substr(0, dot == std::string::npos || dot == 0 ? text.size() : dot).c_str());
}

void AM_ViewPresetList::setParameterData(std::int32_t id, const void* data, std::int32_t bytes) {
    AM_IEditorEngine* engine = vi.getEngine();
    if (!engine || !data || bytes <= 0) return;
    engine->setParameterValueComplex(id, data, bytes);
    // Read back after the engine took the bytes, so the value passed on is the parameter's own and
    // not the caller's buffer. If there is none, nothing is passed on.
    if (const void* value = vi.getParameterValue(id)) vi.extern_setParameter(id, value, false);
}

std::vector<char> AM_ViewPresetList::getStateInfo(const std::string& name) {
    return vi.getStateInfo(name.c_str());
}

void AM_ViewPresetList::setStateInfo(const char* data, std::uint32_t bytes, const std::string& name) {
    vi.setStateInfo(data, bytes, name.c_str());
}

void AM_ViewPresetList::sendInterComMessage(const std::string& addressees, const std::string& subject,
                                            const std::string& body) {
    vi.sendInterComMessage(addressees.c_str(), subject.c_str(), body.c_str());
}

std::optional<std::int32_t> AM_ViewPresetList::findModuleRecord(const std::string& module) {
    const AM_ViewModuleRecord* record = vi.findModuleByName(module.c_str());
    // Only the number is copied out; an unknown module gives an empty optional, which keeps it
    // apart from module number 0.
    return record ? std::optional<std::int32_t>(record->moduleNumber) : std::nullopt;
}

void AM_ViewPresetList::refreshModuleControls(std::int32_t moduleIndex) {
    vi.refreshModuleParameters(moduleIndex);
}
std::int32_t AM_ViewPresetList::saveFormat() {
    return vi.getPresetSaveFormat();
}
std::string AM_ViewPresetList::presetExtension() {
    return vi.getPresetExtension();
}

std::vector<char> AM_ViewPresetList::savePresetAsFxp() {
    const std::vector<std::uint8_t> image = vi.savePresetAsFxp();
    // Converts element by element from unsigned to plain char; the size stays the same.
    return std::vector<char>(image.begin(), image.end());
}

std::vector<char> AM_ViewPresetList::exportPatchXml() {
    std::string text;
    vi.exportPatchXml(text);
    // Holds the characters only, with no terminator, so users must go by the vector's size.
    return std::vector<char>(text.begin(), text.end());
}

void AM_ViewPresetList::setParameterValue(std::int32_t id, float value) {
    // The address of the by-value argument is passed, so it is valid for this call only.
    vi.view_setParameter(id, &value);
}

const AM_ProductNames* AM_ViewPresetList::pluginInfo() {
    // Points into the view manager's description and lasts no longer than it; productNames gives a
    // separate value instead.
    return &vm.getPluginDescription().product;
}
std::string AM_ViewPresetList::productName() {
    return vm.getPluginDescription().product.component;
}

ModulePresetList* AM_ViewPresetList::findPresetList(const std::string& name) {
    AM_IModulePresetList* found = vi.findPresetList(name.c_str());
    // The model still belongs to the list that was found, so the caller must not delete it or keep
    // it beyond that list.
    return found ? found->getPresetModel() : nullptr;
}
