// The CLAP plug-in's state ("#pgm=" and the preset name, a newline, then the engine's state text)
// and its preset loading.
#include "engineroot/Korvane_AudioMan.h"
#include "foundation/AM_Log.h"
#include "params/ParameterInfo.h"
#include "plugin/clap/AM_CLAP_Plugin.h"
#include "presetfile/AM_HostStateCheck.h"

#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

namespace {

bool writeAll(const clap_ostream_t* stream, const char* data, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const std::int64_t w = stream->write(stream, data + done, length - done);
        if (w <= 0 || static_cast<std::uint64_t>(w) > length - done) return false;
        done += static_cast<std::size_t>(w);
    }
    return true;
}

// The engine's current preset file name ("PCore" "PFile"), cut to the parameter's size.
void storeFileName(Korvane_AudioMan& engine, std::int32_t fileParameter, std::string name) {
    if (fileParameter < 0 || name.empty()) return;
    const ParameterInfo* info = engine.getParameterInfo(fileParameter, false);
    std::int32_t capacity = info != nullptr ? static_cast<std::int32_t>(info->maxValue) : 0;
    if (capacity <= 0) capacity = 256;
    if (static_cast<std::int32_t>(name.size()) >= capacity)
        name.resize(static_cast<std::size_t>(capacity - 1));
    engine.setParameterValueComplex(fileParameter, name.c_str(), static_cast<std::int32_t>(name.size() + 1));
}

} // namespace

bool AM_CLAP_Plugin::stateSave(const clap_ostream_t* stream) {
    if (stream == nullptr || stream->write == nullptr || !engine) return false;
    try {
        std::string name;
        if (fileParameter >= 0)
            if (const char* text =
                    static_cast<const char*>(engine->getParameterValueComplex(fileParameter, false)))
                name = text;
        // ".x" or "..x" is no name a user gave.
        if (name.empty() || (name[0] == '.' && name.size() < 3) || name.rfind("..", 0) == 0)
            name = "initialize";
        std::int32_t length = 0;
        const char* text = engine->getStateInfo(&length, 0, nullptr);
        if (text == nullptr || length < 0) return false;
        // Sealed behind the program line, as the other formats' states are.
        const std::string state = AM_HostStateCheck::seal(
            "#pgm=" + name + "\n" + std::string(text, static_cast<std::size_t>(length)));
        return writeAll(stream, state.data(), state.size());
    } catch (...) {
        AM_printMessage("%s", "AM_CLAP_Plugin::stateSave failed");
        return false;
    }
}

bool AM_CLAP_Plugin::stateLoad(const clap_istream_t* stream) {
    if (stream == nullptr || stream->read == nullptr || !engine) return false;
    try {
        const std::int32_t mode = isProjectRecall() ? 1 : 0;
        std::string text;
        char piece[4096];
        for (;;) {
            const std::int64_t got = stream->read(stream, piece, sizeof piece);
            if (got == 0) break;
            if (got < 0 || static_cast<std::uint64_t>(got) > sizeof piece) {
                AM_printMessage("%s", "AM_CLAP_Plugin::stateLoad: reading the state failed; the sound stays");
                return false;
            }
            // Refused as soon as it passes the bound: the rest is not read.
            if (text.size() + static_cast<std::size_t>(got) > AM_HostStateCheck::kMaxStateBytes) {
                AM_printMessage(
                    "AM_CLAP_Plugin::stateLoad refused a state of more than %d bytes; the sound stays",
                    static_cast<int>(AM_HostStateCheck::kMaxStateBytes));
                return false;
            }
            text.append(piece, static_cast<std::size_t>(got));
        }
        // Refused before the engine reads any of it: the sound stays as it was.
        std::string why;
        if (!AM_HostStateCheck::isOwnState(text, engine->getProductName(), &why)) {
            AM_printMessage("AM_CLAP_Plugin::stateLoad refused %d bytes: %s", static_cast<int>(text.size()),
                            why);
            return false;
        }
        std::string program;
        if (text.rfind("#pgm=", 0) == 0) {
            const std::size_t newline = text.find('\n');
            if (newline != std::string::npos && newline > 5) program = text.substr(5, newline - 5);
        }
        // Read where it was filled: the state is held once.
        if (!engine->setStateInfoInPlace(text, mode)) return false;
        storeFileName(*engine, fileParameter, program);
        showPresetInEditor();
        return true;
    } catch (...) {
        AM_printMessage("%s", "AM_CLAP_Plugin::stateLoad failed");
        return false;
    }
}

bool AM_CLAP_Plugin::presetLoadFromFile(const char* path) {
    if (!engine) {
        AM_printMessage("%s", "AM_CLAP_Plugin::presetLoadFromFile failed because AudioMan is NULL");
        return false;
    }
    if (path == nullptr) return false;
    const std::filesystem::path file(path);
    if (!engine->loadPreset(file)) return false;
    // The preset's name is its file's: the state and the editor show it.
    storeFileName(*engine, fileParameter, file.filename().string());
    showPresetInEditor();
    return true;
}
