// The window's native dialogs: "Save Preset" with its meta fields, the "Preset exists" question
// and the item text transfer, over the dialogs interface (X11 windows, or a test's own).
#include "gui/AM_AGG_ViewMan.h"

#include "foundation/AM_Log.h"
#include "gui/AM_IModulePresetList.h"
#include "gui/AM_ViewMessageBox.h"
#include "gui/AM_View_Interface.h"
#include "params/ParameterInfo.h"
#include "platform/AM_NativeDialogs.h"
#include "platform/AM_NativeText.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kNameChars = 127;
constexpr std::size_t kAuthorChars = 126;
constexpr std::size_t kAuthorCapacity = 128;
constexpr std::size_t kDialogMetaCapacity = 512;

// The text value of a string parameter; empty without one.
std::string parameterText(AM_View_Interface* vi, int32_t id) {
    const auto* value = static_cast<const char*>(vi->getParameterValue(id));
    return value ? std::string(value) : std::string();
}

void setParameterText(AM_View_Interface* vi, int32_t id, const std::string& text) {
    if (const ParameterInfo* record = vi->getParameterInfo(id, false))
        vi->setStringParameter(record, text.c_str());
    else
        vi->view_setParameter(id, text.c_str());
}

std::string cleanAuthor(std::string author) {
    for (char& c : author)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    if (author == "[no Author]") author.clear();
    const auto first = author.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return author.substr(first, author.find_last_not_of(' ') - first + 1);
}

// A name that names a path could leave the preset folder.
bool isPathLike(const std::string& name) {
    const auto first = name.find_first_not_of(' ');
    const std::string trimmed = name.substr(first, name.find_last_not_of(' ') - first + 1);
    return name.find_first_of("/\\") != std::string::npos || trimmed == "." || trimmed == "..";
}

} // namespace

void AM_NativeDialogNotice::show() {
    AM_showMessageBoxWithCaption("Korvane", title, text);
    finished = true;
}

AM_NativeDialogs& AM_AGG_ViewMan::dialogs() {
    AM_NativeDialogs& d = nativeDialogs ? *nativeDialogs : AM_x11NativeDialogs();
    d.setScale(getGuiScale()); // the dialogs one editor opens are its size, however many there are
    return d;
}

void AM_AGG_ViewMan::setNativeDialogs(AM_NativeDialogs* d) {
    nativeDialogs = d;
}

AM_WindowHandle AM_AGG_ViewMan::getDialogParent() {
    AM_View_Interface* vi = getViewInterface();
    if (void* parent = vi ? vi->getDialogParent() : nullptr) return parent;
    return parentWindow;
}

void AM_AGG_ViewMan::destroyDialogWindow() {
    dialogWindow.reset();
    dialogResource = 0;
}

AM_ModalHolder* AM_AGG_ViewMan::setModalHolder(std::unique_ptr<AM_ModalHolder> holder) {
    setNativeDialogOpen(true);
    return AM_ViewMan::setModalHolder(std::move(holder));
}

void AM_AGG_ViewMan::clearModalHolder() {
    setNativeDialogOpen(false);
    if (dialogWindow) destroyDialogWindow();
    AM_ViewMan::clearModalHolder();
}

bool AM_AGG_ViewMan::getDialogText(AM_NativeDialog* dialog, int32_t item, char* buffer,
                                   std::size_t capacity) {
    if (!buffer || capacity == 0) return false;
    buffer[0] = '\0';
    const std::optional<std::string> text = dialog ? dialog->getItemText(item) : std::nullopt;
    if (!text) return false;
    std::string kept;
    const bool cut = AM_NativeText::cutToCapacity(*text, capacity, kept);
    std::memcpy(buffer, kept.c_str(), kept.size() + 1);
    return cut;
}

void AM_AGG_ViewMan::setDialogText(AM_NativeDialog* dialog, int32_t item, const char* text) {
    if (dialog) dialog->setItemText(item, text ? text : "");
}

void AM_AGG_ViewMan::showSavePresetDialog(const char* module, const char* presetName, std::intptr_t value) {
    savePresetValue = value;
    AM_View_Interface* vi = getViewInterface();
    if (vi) vi->selectModule(module, value);
    destroyDialogWindow();
    setNativeDialogOpen(true);
    dialogWindow = dialogs().createDialog(AM_NativeDialogs::kSavePreset, getDialogParent(), std::nullopt,
                                          [this](int32_t button) { savePresetDialogEnded(button); });
    if (!dialogWindow) {
        setNativeDialogOpen(false);
        return;
    }
    dialogResource = AM_NativeDialogs::kSavePreset;
    AM_NativeDialog* d = dialogWindow.get();
    const std::string name = presetName && *presetName ? presetName : "untitled";
    setDialogText(d, AM_NativeDialogs::kNameField,
                  std::string(AM_NativeText::cutUtf8(name, kNameChars)).c_str());
    d->focusItem(AM_NativeDialogs::kNameField);

    const ParameterInfo* meta = vi ? vi->findParameterByName("PCore", "MetaA") : nullptr;
    const int32_t metaId = meta ? static_cast<int32_t>(meta->ParamID) : -1;
    AM_printMessage("PCore:MetaA is id %d", metaId);
    // A shipped sound's author is not the user's: a copy of it is the user's own.
    const AM_IModulePresetList* presets = vi ? vi->findPresetList("Presets") : nullptr;
    const bool shipped = presets && presets->currentPresetIsShipped();
    std::string author = meta && !shipped ? parameterText(vi, metaId) : std::string();
    if (author.empty()) author = getPreferencesName() ? getPreferencesName() : "";
    author = std::string(AM_NativeText::cutUtf8(author, kAuthorChars));
    AM_printMessage("storedAuthor %s", author.c_str());
    if (!author.empty()) setDialogText(d, AM_NativeDialogs::kAuthorField, author.c_str());
    if (!meta) return;
    const std::string description = parameterText(vi, metaId + 1), usage = parameterText(vi, metaId + 2);
    if (!description.empty()) setDialogText(d, AM_NativeDialogs::kDescriptionField, description.c_str());
    if (!usage.empty()) setDialogText(d, AM_NativeDialogs::kUsageField, usage.c_str());
}

void AM_AGG_ViewMan::showSavePresetDialog(const char* module, int32_t value) {
    AM_View_Interface* vi = getViewInterface();
    const AM_IModulePresetList* list = vi ? vi->findPresetList("Presets") : nullptr;
    const char* current = list ? list->getCurrentPresetName() : nullptr;
    // "..." stands for no preset yet.
    const bool known = current && std::strcmp(current, "...") != 0;
    showSavePresetDialog(module, known ? current : "", value);
}

void AM_AGG_ViewMan::savePresetDialogEnded(int32_t button) {
    if (button == AM_NativeDialogs::kOk) {
        AM_View_Interface* vi = getViewInterface();
        AM_NativeDialog* d = dialogWindow.get();
        const std::size_t capacity =
            static_cast<std::size_t>(std::max<int32_t>(vi ? vi->getPresetNameCapacity() : 128, 2));
        std::vector<char> name(capacity, '\0');
        if (getDialogText(d, AM_NativeDialogs::kNameField, name.data(), capacity))
            queueModal(std::make_unique<AM_NativeDialogNotice>(
                "Preset name too long", std::string("Preset name shortened to '") + name.data() + "'."));
        char author[kAuthorCapacity], description[kDialogMetaCapacity], usage[kDialogMetaCapacity];
        getDialogText(d, AM_NativeDialogs::kAuthorField, author, sizeof author);
        getDialogText(d, AM_NativeDialogs::kDescriptionField, description, sizeof description);
        getDialogText(d, AM_NativeDialogs::kUsageField, usage, sizeof usage);
        const std::string cleaned = cleanAuthor(author);

        if (vi) {
            if (const ParameterInfo* meta = vi->findParameterByName("PCore", "MetaA")) {
                const auto id = static_cast<int32_t>(meta->ParamID);
                setParameterText(vi, id, cleaned);
                setParameterText(vi, id + 1, description);
                setParameterText(vi, id + 2, usage);
            }
        }
        setAuthor(cleaned.c_str());

        const std::string presetName = name.data();
        if (presetName.find_first_not_of(' ') != std::string::npos) {
            if (isPathLike(presetName)) {
                queueModal(std::make_unique<AM_NativeDialogNotice>("Preset name", "The name '" + presetName +
                                                                                      "' can't be used."));
            } else if (vi) {
                const char* listName = vi->getSavePresetListName();
                if (AM_IModulePresetList* list =
                        vi->findPresetList(listName && *listName ? listName : "Presets"))
                    list->savePreset(presetName.c_str());
            }
        }
    }
    setNativeDialogOpen(false);
    destroyDialogWindow();
}

int32_t AM_AGG_ViewMan::askPresetExists() {
    switch (dialogs().runModal(AM_NativeDialogs::kPresetExists, getDialogParent())) {
    case AM_NativeDialogs::kOk:
        return 1;
    case AM_NativeDialogs::kOverwrite:
        return 2;
    default:
        return 0;
    }
}
