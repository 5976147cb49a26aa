// Loading preset files into the engine: dispatch by the list's kind and, for the main list, by
// the file's extension; the native and module loaders hand the mapped file's state text to the
// engine, then a preset from a newer version of the software is reported.
#include "browser/AM_PresetListViewMan.h"
#include "browser/ModulePresetList.h"
#include "foundation/AM_FileView.h"
#include "foundation/AM_Log.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace fs = std::filesystem;

// Answers whether the file was loaded. The lock is held for the whole load, and because the mutex
// is recursive, code called from here on the same thread may take it again. A kind without a
// loader answers false without logging.
bool ModulePresetList::loadFromFile(const fs::path& path) {
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    bool result = false;
    try {
        switch (kind_) {
        case 0:
        case 1:
            result = loadByExtension(path);
            break;
        case 2:
            result = loadModulePreset(path);
            break;
        case 4:
            result = loadTuning(path);
            break;
        default:
            return false;
        }
        if (result) {
            // Read only after a successful load, so the value belongs to the state just handed
            // over. Anything but zero, NaN included, queues the warning, but the load still counts
            // as successful.
            const std::optional<std::int32_t> outdated = coreParameter("outDtd");
            const float value = outdated ? viewMan_->getParameterValue(*outdated) : 0.0f;
            if (outdated && (value != 0.0f || std::isnan(value)))
                viewMan_->queueMessageBox(
                    "Plug-In too old for Preset!",
                    "This preset was created with a much newer software version. It may not "
                    "sound as intended.\n\nPlease download the latest updates from our web "
                    "site.");
        }
    } catch (const std::exception&) {
        AM_printMessage("Error: could not load path %s\n", path.string().c_str());
        // The throw may come after a loader has succeeded, for example from the parameter check,
        // so an earlier true has to be reset.
        result = false;
    }
    return result;
}

bool ModulePresetList::loadByExtension(const fs::path& path) {
    // The extension keeps its dot and is compared exactly: ".vkp" matches, while ".VKP" matches no
    // branch and answers false.
    const std::string extension = path.extension().string();
    bool result = false;
    if (extension == ".vkp")
        result = loadNativePreset(path);
    else if (extension == ".fxp")
        result = loadFxpPreset(path);
    else if (extension == ".vstpreset")
        result = loadVst3Preset(path);
    else if (extension == ".nksf" || extension == ".nksfx")
        result = loadNksPreset(path);
    else if (extension == ".tfx")
        result = loadTfxPreset(path);
    // Only a file that reached the engine becomes the preset the host saves under this name.
    if (result) {
        // "Warm Pad.vkp" gives the name "Warm Pad" and the extension ".vkp"; only the last
        // extension is cut, so "a.b.fxp" gives "a.b".
        const std::string stem = path.stem().string();
        sendPresetNameToAudioMan(&stem, &extension);
        storeFolderParameter();
    }
    return result;
}

// Hands everything after the first offset bytes to the engine. failureFormat is a printf format
// that must hold exactly one %s, which receives the exception's text.
bool ModulePresetList::applyMappedFile(const fs::path& path, std::uint64_t offset,
                                       const char* failureFormat) {
    if (!verifyPathExists(path, true)) return false;
    try {
        const AM_FileView::View view = AM_FileView::open(path);
        if (!view || !view->data()) throw std::runtime_error("the file could not be read");
        const std::uint64_t size = view->size();
        // Must come before the subtraction below, which is unsigned: size 10 with offset 16 would
        // wrap to a huge length. A size equal to the offset passes and gives a length of 0.
        if (size < offset) throw std::runtime_error("the file is shorter than its header");
        // The engine takes a 32-bit length; without this check 4294967296 remaining bytes would be
        // cast to 0.
        if (size - offset > std::numeric_limits<std::uint32_t>::max())
            throw std::runtime_error("the file is too large");
        // The pointer leads into the view's data, so view has to stay in scope until the call
        // returns.
        viewMan_->setStateInfo(reinterpret_cast<const char*>(view->data()) + offset,
                               static_cast<std::uint32_t>(size - offset), listName_);
        return true;
    } catch (const std::exception& e) {
        AM_printMessage(failureFormat, e.what());
        return false;
    }
}

bool ModulePresetList::loadNativePreset(const fs::path& path) {
    return applyMappedFile(path, 0, "exception while trying to load vkp file: %s");
}

// Takes the whole file as applyMappedFile does with offset 0, but also refreshes the module's
// controls and names the path in its log line.
bool ModulePresetList::loadModulePreset(const fs::path& path) {
    if (!verifyPathExists(path, true)) return false;
    try {
        const AM_FileView::View view = AM_FileView::open(path);
        if (!view || !view->data()) throw std::runtime_error("the file could not be read");
        if (view->size() > std::numeric_limits<std::uint32_t>::max())
            throw std::runtime_error("the file is too large");
        viewMan_->setStateInfo(reinterpret_cast<const char*>(view->data()),
                               static_cast<std::uint32_t>(view->size()), listName_);
        // Runs after the state is set, so the controls show the new values. Finding no module
        // record is not a failure.
        if (const std::optional<std::int32_t> module = viewMan_->findModuleRecord(listName_))
            viewMan_->refreshModuleControls(*module);
        return true;
    } catch (const std::exception& e) {
        AM_printMessage("Error while loading '%s': %s", path.string().c_str(), e.what());
        return false;
    }
}
