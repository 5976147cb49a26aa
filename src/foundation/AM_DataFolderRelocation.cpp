// Asking the user for a data folder the search did not find, checking the choice and storing it in
// the user setting that the data-folder search reads.
#include "foundation/AM_DataFolderRelocation.h"

#include "foundation/AM_Log.h"
#include "sdk/win32/Dialogs.h"

#include <mutex>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Guards rememberedStart alone. It is held just for the copy or assignment and released before a
// dialog opens, so a waiting dialog doesn't block other threads.
std::mutex startMutex;
std::optional<fs::path> rememberedStart; // the picker's start folder: the folder chosen last

// The chosen folder, or the data folder inside it, when that is a valid data folder.
std::optional<fs::path> examineChoice(const fs::path& chosen, const std::string& component) {
    // For "Korvane", choosing "/a/Korvane.data" checks that folder and choosing "/a" checks
    // "/a/Korvane.data". Nothing deeper is searched.
    const std::string name = component + ".data";
    std::error_code ec;
    if (!fs::is_directory(chosen, ec)) return std::nullopt;
    fs::path path = chosen;
    if (path.filename().string() != name) {
        path /= name;
        if (!fs::is_directory(path, ec)) return std::nullopt;
    }
    if (!AM_isDataFolder(path, component)) return std::nullopt;
    return path;
}

} // namespace

bool AM_setDataFolderPath(const fs::path& path, const std::string& component) {
    // Checked before writing, so an invalid folder doesn't replace a stored one. False therefore
    // means either an invalid folder or a failed write.
    if (!AM_isDataFolder(path, component)) return false;
    return win32::settingsStore().writeString(win32::SettingsRoot::CurrentUser,
                                              kAM_SettingsKeyPrefix + component, kAM_DataPathValue,
                                              path.string());
}

void AM_forgetDataFolderChoice() {
    std::lock_guard<std::mutex> lock(startMutex);
    // The next request starts again from the plug-in's folder.
    rememberedStart.reset();
}

// Returns true only once a valid folder has been stored. It blocks while its dialogs are open, and
// the caller has to search again to get the new folder, as only the success is returned.
bool AM_askForDataFolder(const AM_ProductNames& record) {
    const std::string& P = record.component;
    const std::string D = P + ".data";
    win32::DialogService& dialogs = win32::dialogService();

    if (dialogs.messageBox(
            D + " missing", "Couldn't find " + D + ". Do you want to manually search for the folder?",
            win32::MessageButtons::YesNo, win32::MessageIcon::None) != win32::DialogAnswer::Yes)
        return false;

    std::optional<fs::path> start;
    {
        std::lock_guard<std::mutex> lock(startMutex);
        // Filled on the first request only; later ones start from the last choice. Type 21 needs
        // no names, hence the null record. Without a plug-in path the picker gets no start folder.
        if (!rememberedStart)
            if (auto plugin = AM_findProductDirectory(21, 0, nullptr, kAM_CreateFolder);
                plugin && plugin->has_parent_path())
                rememberedStart = plugin->parent_path();
        start = rememberedStart;
    }
    // Four ways lead out: cancelling the picker, a stored folder, a failed store, and declining
    // another try.
    for (;;) {
        auto chosen = dialogs.chooseFolder("Select " + D, start);
        if (!chosen) return false;
        {
            std::lock_guard<std::mutex> lock(startMutex);
            // Remembered before the choice is checked, so after a wrong pick the picker reopens at
            // that folder, where the right one may be near.
            rememberedStart = *chosen;
        }
        start = *chosen;
        const std::string C = chosen->string();

        if (auto path = examineChoice(*chosen, P)) {
            // examineChoice has already accepted this path, so a false here normally means that
            // the setting could not be written. That ends the request with an error instead of
            // offering another folder.
            if (AM_setDataFolderPath(*path, P)) {
                dialogs.messageBox("Success",
                                   "Successfully updated the path of " + D + " to " + path->string() +
                                       ". You might need to reload " + P +
                                       " or reopen the DAW project in order for the change to take effect.",
                                   win32::MessageButtons::Ok, win32::MessageIcon::None);
                return true;
            }
            AM_printMessage(
                "Could not update registry to change .data Path on Windows. This should be possible");
            dialogs.messageBox(P + " Error",
                               "Path " + C +
                                   " seems to be valid but could not be set. Reinstall or check out the "
                                   "FAQ section on " +
                                   record.supportAddress + " to solve this issue.",
                               win32::MessageButtons::Ok, win32::MessageIcon::Error);
            return false;
        }
        if (dialogs.messageBox(P + " Error",
                               "Path " + C + " isn't a valid path. It doesn't contain " + D +
                                   ". Do you want to select a different path?",
                               win32::MessageButtons::YesNo,
                               win32::MessageIcon::None) != win32::DialogAnswer::Yes)
            return false;
    }
}
