// The VST3 state: a 32-bit little-endian length N, then N bytes of state text whose first line is
// "#pgm=" and the preset name.
#include "engineroot/Korvane_AudioMan.h"
#include "foundation/AM_Log.h"
#include "plugin/vst3/AM_VST3_Processor.h"
#include "plugin/vst3/AM_VST3_Text.h"
#include "plugin/vst3/AM_VST3_ViewInterface.h"
#include "presetfile/AM_HostStateCheck.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <exception>
#include <string>
#include <strings.h>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Reads exactly n bytes; anything less is a failure.
tresult readExactly(IBStream* stream, void* buffer, int32 n) {
    // A stream may report success and still deliver fewer bytes, for instance at its end, so the
    // count it returns decides and not the result code alone.
    int32 got = 0;
    const tresult r = stream->read(buffer, n, &got);
    if (r != kResultOk) return r;
    return got == n ? kResultOk : kResultFalse;
}

// Reads the n bytes a state declares in pieces, the buffer growing only by what arrived: a damaged
// length the stream does not hold costs no more than one piece, not the whole declared size.
tresult readDeclared(IBStream* stream, std::vector<char>& text, std::int32_t n) {
    // A declared length of 150000 is read as 65536, 65536 and 18928 bytes. If the stream holds
    // only 10 bytes, the first piece fails and nothing larger was ever allocated.
    constexpr std::int32_t kPiece = 64 * 1024;
    text.clear();
    while (static_cast<std::int32_t>(text.size()) < n) {
        const std::int32_t want = std::min(kPiece, n - static_cast<std::int32_t>(text.size()));
        const std::size_t at = text.size();
        // The room is made before the read, so after a failure text ends in a partly filled piece.
        // The caller must not use it then.
        text.resize(at + static_cast<std::size_t>(want));
        const tresult r = readExactly(stream, text.data() + at, want);
        if (r != kResultOk) return r;
    }
    return kResultOk;
}

tresult writeExactly(IBStream* stream, const void* buffer, int32 n) {
    int32 done = 0;
    // IBStream::write takes a non-const pointer, hence the cast. As in readExactly, a short count
    // is a failure even when the stream reports success.
    const tresult r = stream->write(const_cast<void*>(buffer), n, &done);
    if (r != kResultOk) return r;
    return done == n ? kResultOk : kResultFalse;
}

// The preset name a "FilePathString" names: the file name without a preset extension.
std::string presetNameOfPath(std::string path) {
    static const char* const kExtensions[] = {".vstpreset", ".fxp", ".fxb", ".vkp"};
    for (const char* ext : kExtensions) {
        const std::size_t n = std::strlen(ext);
        // The comparison ignores case and needs at least one character before the extension, so a
        // path that is just ".fxp" stays whole. Only one extension is taken off.
        if (path.size() > n && strcasecmp(path.c_str() + path.size() - n, ext) == 0) {
            path.erase(path.size() - n);
            break;
        }
    }
    // The folder part goes after the extension: "/a/Warm Pad.vstpreset" becomes "/a/Warm Pad" and
    // then "Warm Pad". A path ending in a slash is left as it is, since nothing would remain of
    // it.
    const std::size_t slash = path.find_last_of("/\\");
    if (slash != std::string::npos && slash + 1 < path.size()) path = path.substr(slash + 1);
    return path;
}

} // namespace

tresult AM_VST3_Processor::getState(IBStream* state) {
    // A named local, so that it lasts until the function returns and spans both the engine calls
    // and the stream writes.
    const ControllerCall call(*this, "getState", true);
    if (!call) return kNotInitialized;
    if (state == nullptr) return kInvalidArgument;
    try {
        std::string name;
        // A negative index means there is no such parameter. The name then stays empty and the
        // header is just "#pgm=".
        const std::int32_t file = engine->getParameter("PCore", "PFile");
        if (file >= 0)
            if (const char* text = static_cast<const char*>(engine->getParameterValueComplex(file, false)))
                name = text;
        std::string header = "#pgm=" + name;
        // The limit counts the five characters of "#pgm=", which leaves 122 bytes for the name.
        if (header.size() > 127) header.resize(127);
        std::int32_t length = 0;
        // The engine fills in length and returns the text, which is not freed here. A null text or
        // a negative length ends the call before anything reaches the stream.
        const char* text = engine->getHostStateInfo(&length, 1, header.c_str());
        if (text == nullptr || length < 0) return kResultFalse;
        // The bytes are taken out by shifting, so the layout does not depend on the machine's byte
        // order: 300 is written as 2C 01 00 00 in hexadecimal.
        const unsigned char bytes[4] = {static_cast<unsigned char>(length & 0xFF),
                                        static_cast<unsigned char>((length >> 8) & 0xFF),
                                        static_cast<unsigned char>((length >> 16) & 0xFF),
                                        static_cast<unsigned char>((length >> 24) & 0xFF)};
        // The length must go first, because setState reads it to learn how much follows. If
        // writing it fails, the text is not attempted.
        if (writeExactly(state, bytes, 4) != kResultOk || writeExactly(state, text, length) != kResultOk) {
            AM_printMessage("%s", "Failed to write plugin state");
            return kResultFalse;
        }
        return kResultOk;
    } catch (const std::exception& e) {
        // An exception must not travel into the host through the interface call, so it ends here
        // as a failure code.
        AM_printMessage("AM_VST3_Processor::getState failed: %s", e.what());
        return kResultFalse;
    }
}

tresult AM_VST3_Processor::setState(IBStream* state) {
    const ControllerCall call(*this, "setState", true);
    if (!call) return kNotInitialized;
    if (state == nullptr) return kInvalidArgument;
    AM_printMessage("%s", "setState called on processor");
    unsigned char head[4] = {};
    tresult r = readExactly(state, head, 4);
    if (r != kResultOk) {
        AM_printMessage("%s", "Failed to read plugin state");
        return r;
    }
    // Each byte is widened to unsigned before its shift, so a high top byte cannot overflow a
    // signed int. A value with the top bit set comes out negative and is refused by the range
    // check below.
    const std::int32_t length = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(head[0]) | static_cast<std::uint32_t>(head[1]) << 8 |
        static_cast<std::uint32_t>(head[2]) << 16 | static_cast<std::uint32_t>(head[3]) << 24);
    // Checked before anything is allocated: the length comes from outside.
    if (length <= 8 || length > kMaxStateBytes) {
        AM_printMessage("Incorrect plugin state, byteSize: %d", length);
        return kInvalidArgument;
    }
    try {
        std::vector<char> text;
        r = readDeclared(state, text, length);
        if (r != kResultOk) {
            AM_printMessage("%s", "Failed to read plugin state");
            return r == kResultOk ? kResultFalse : r;
        }
        // Refused before the engine reads any of it: the sound stays as it was.
        std::string why;
        // The vector holds no terminating zero, so the text is passed with its size.
        if (!AM_HostStateCheck::isOwnState(std::string_view(text.data(), text.size()),
                                           engine->getProductName(), &why)) {
            AM_printMessage("AM_VST3_Processor::setState refused %d bytes: %s", length, why);
            return kResultFalse;
        }
        // The times are whole seconds: a processor created in second 100 counts as recalled only
        // while the clock still shows 100. The result is handed to setStateInfo as its last
        // argument.
        const bool recall = strcasecmp(engine->getHostName(), "cakewalk") == 0 ||
                            static_cast<std::int64_t>(std::time(nullptr)) - creationTime < 1;
        if (recall) AM_printMessage("%s", "IN SONG!");
        // The name is cut out and shortened to 27 bytes only for the log. The engine receives the
        // whole text, first line included.
        if (length > 5 && std::memcmp(text.data(), "#pgm=", 5) == 0) {
            std::string name(text.data() + 5, text.size() - 5);
            name = name.substr(0, name.find('\n'));
            if (name.size() > 27) name.resize(27);
            AM_printMessage("hasProgramName %s", name.c_str());
        } else {
            AM_printMessage("%s", "hasProgramName false");
        }
        // A refusal returns before the preset path is read and before the editor is told, so
        // neither shows a sound that was not applied.
        if (!engine->setStateInfo(text.data(), length, recall ? 1 : 0)) {
            AM_printMessage("%s", "The plugin state was not applied");
            return kResultFalse;
        }

        IStreamAttributes* attributes = nullptr;
        // Stream attributes are optional for a host: without them the state is still applied and
        // the call succeeds. A pointer obtained here carries a reference, given back by the
        // release below.
        if (state->queryInterface(IStreamAttributes::iid.bytes, reinterpret_cast<void**>(&attributes)) !=
                kResultOk ||
            attributes == nullptr) {
            AM_printMessage("%s", "No streamAttributes pointer");
        } else {
            IAttributeList* list = attributes->getAttributes();
            if (list == nullptr) {
                AM_printMessage("%s", "No streamAttributes attributes");
            } else {
                std::vector<TChar> path(1024, 0);
                // The size is given in bytes, 2048 for the 1024 UTF-16 units. The last unit is
                // then set to zero, so the path ends inside the buffer whatever the host wrote.
                if (list->getString("FilePathString", path.data(),
                                    static_cast<uint32>(path.size() * sizeof(TChar))) == kResultOk) {
                    path.back() = 0;
                    const std::string utf8 = AM_VST3_Text::toUtf8(path.data(), path.size());
                    AM_printMessage("Preset path: '%s'", utf8.c_str());
                    const std::string name = presetNameOfPath(utf8);
                    AM_printMessage("Preset name: '%s'", name.c_str());
                    // This comes after setStateInfo, so the name taken from the file is the last
                    // one set.
                    engine->setPresetName(name.c_str());
                } else {
                    AM_printMessage("%s", "No PresetAttributes::kFilePathStringType");
                }
            }
            attributes->release();
        }
        // An open editor shows the sound the host restored.
        if (view != nullptr && view->isAttached()) view->getEditor().showHostPreset(*view);
        AM_printMessage("%s", "done with setState on processor");
        return kResultOk;
    } catch (const std::exception& e) {
        AM_printMessage("AM_VST3_Processor::setState failed: %s", e.what());
        return kInternalError;
    }
}
