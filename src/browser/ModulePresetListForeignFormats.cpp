// The loaders of the other hosts' preset formats: VST2 program files (".fxp"), VST3 preset files
// (".vstpreset"), NKS files (".nksf", ".nksfx") and ".tfx" files. Each finds the state text inside
// its container (PresetFileContainers, NKS_File) and hands it to the engine; a file whose sizes or
// offsets do not fit applies nothing and answers false with a log line.
#include "browser/AM_PresetListViewMan.h"
#include "browser/ModulePresetList.h"
#include "browser/PresetFileContainers.h"
#include "engine/AM_PluginDefinition.h"
#include "foundation/AM_FileView.h"
#include "foundation/AM_Log.h"
#include "presetfile/AM_Exception.h"
#include "presetfile/NKS_Data.h"
#include "presetfile/NKS_File.h"

#include <RIFF.h>

#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>

namespace fs = std::filesystem;
namespace PFC = PresetFileContainers;

namespace {

void checkStateSize(std::uint64_t size) {
    if (size > std::numeric_limits<std::uint32_t>::max()) throw std::runtime_error("the state is too large");
}

// Where a container keeps the engine's state: none (after its own log line) when it holds none
// worth loading; throws when the container is broken.
using StateFinder = std::function<std::optional<PFC::Slice>(const std::uint8_t* data, std::uint64_t size)>;

// Maps the file, lets find locate the state and hands it to the engine; a throw is logged as
// "exception while trying to load <format> file: ...". True once the state reached the engine.
bool handOverState(const fs::path& path, const char* format, AM_PresetListViewMan* viewMan,
                   const std::string& listName, const StateFinder& find) {
    try {
        const AM_FileView::View view = AM_FileView::open(path);
        if (!view || !view->data()) throw std::runtime_error("the file could not be read");
        const std::optional<PFC::Slice> state = find(view->data(), view->size());
        if (!state) return false;
        checkStateSize(state->size);
        viewMan->setStateInfo(reinterpret_cast<const char*>(view->data()) + state->offset,
                              static_cast<std::uint32_t>(state->size), listName);
        return true;
    } catch (const std::exception& e) {
        AM_printMessage("exception while trying to load %s file: %s", format, e.what());
        return false;
    }
}

} // namespace

std::int32_t ModulePresetList::productPluginId() const {
    const std::string product = viewMan_ ? viewMan_->productName() : std::string();
    const PluginDefinition* definition = AM_findPluginDefinition(product.c_str());
    return definition ? definition->pluginId : 0;
}

bool ModulePresetList::loadFxpPreset(const fs::path& path) {
    if (!verifyPathExists(path, true)) return false;
    return handOverState(path, "VST2/fxp", viewMan_, listName_, [](const std::uint8_t*, std::uint64_t size) {
        std::string error;
        const std::optional<PFC::Slice> state = PFC::fxpState(size, error);
        if (!state) throw std::runtime_error(error);
        return state;
    });
}

bool ModulePresetList::loadVst3Preset(const fs::path& path) {
    if (!verifyPathExists(path, true)) return false;
    return handOverState(
        path, "VST3/vstpreset", viewMan_, listName_, [&path](const std::uint8_t* data, std::uint64_t size) {
            AM_printMessage("loading .vstpreset...");
            const PFC::Vst3ChunkList list = PFC::readVst3ChunkList(data, size);
            if (!list.complete) AM_printMessage("loading failed obviously. (%s)", list.error.c_str());
            if (const PFC::Vst3Chunk* controller = PFC::findVst3Chunk(list, "Cont")) {
                AM_printMessage("loading Steinberg::Vst::kControllerState...");
                AM_printMessage("size: %d", static_cast<long long>(controller->size));
            }
            // A list that runs past the end names no chunk worth trusting.
            if (!list.complete) return std::optional<PFC::Slice>();
            const PFC::Vst3Chunk* component = PFC::findVst3Chunk(list, "Comp");
            // Nothing reached the engine: the preset is not loaded, so the caller keeps the current one.
            if (!component) {
                AM_printMessage("no component state in %s", path.string().c_str());
                return std::optional<PFC::Slice>();
            }
            AM_printMessage("loading Steinberg::Vst::kComponentState...");
            AM_printMessage("size: %d", static_cast<long long>(component->size));
            std::string error;
            const std::optional<PFC::Slice> state = PFC::vst3ComponentState(data, size, *component, error);
            if (!state) throw std::runtime_error(error);
            return state;
        });
}

bool ModulePresetList::loadTfxPreset(const fs::path& path) {
    if (!verifyPathExists(path, true)) return false;
    return handOverState(path, "ProTools/tfx", viewMan_, listName_,
                         [this, &path](const std::uint8_t* data, std::uint64_t size) {
                             std::string error;
                             const std::optional<PFC::Slice> state =
                                 PFC::tfxState(data, size, productPluginId(), path.string(), error);
                             if (!state) AM_printMessage("%s", error.c_str());
                             return state;
                         });
}

bool ModulePresetList::loadNksPreset(const fs::path& path) {
    if (!verifyPathExists(path, true)) return false;
    try {
        // libgig takes any file for a RIFF file of some form: ours are told apart by their first bytes.
        {
            const AM_FileView::View view = AM_FileView::open(path);
            const std::uint8_t* bytes = AM_FileView::getData(view);
            if (!bytes || AM_FileView::getSize(view) < 12 || std::memcmp(bytes, "RIFF", 4) != 0 ||
                std::memcmp(bytes + 8, "NIKS", 4) != 0)
                throw FormatException("Not a NKS file");
        }
        RIFF::File riff(path.string());
        NKS_Data data;
        NKS_File nks(&riff, &data);
        nks.setControllerPagesOptional(true); // what this product exports
        nks.read();
        checkStateSize(data.getPresetDataLength());
        viewMan_->setStateInfo(reinterpret_cast<const char*>(data.getPresetData()),
                               static_cast<std::uint32_t>(data.getPresetDataLength()), listName_);
        return true;
    } catch (const RIFF::Exception& e) {
        AM_printMessage("exception while trying to load nksf: %s",
                        e.Message.empty() ? "Unknown exception" : e.Message.c_str());
    } catch (const std::exception& e) {
        const char* text = e.what();
        AM_printMessage("exception while trying to load nksf: %s",
                        text && *text ? text : "Unknown exception");
    } catch (...) {
        AM_printMessage("exception while trying to load nksf: %s", "Unknown exception");
    }
    return false;
}
