// The AAX data model's host state (one chunk of preset text) and the custom-data blocks through
// which the editor reaches the engine. Every block is written only into a buffer that holds it.
#include "plugin/aax/AM_AAX_Parameters.h"

#include "engine/AM_PluginDefinition.h"
#include "engineroot/Korvane_AudioMan.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_NameSlot.h"
#include "params/AM_IParameterProvider.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <limits>
#include <unistd.h>

namespace {

// Moves the engine's state to and from the host as one chunk and answers the editor's reads and
// writes of numbered blocks. Calls that reach the engine must get past engineCall first. A number
// that matches no named block is taken as a parameter index. Reading the state takes two calls in
// order: the size query builds the text and keeps it in stateCache, and the read hands out that
// copy. SetChunk clears changeCounter, from which CompareActiveChunk answers.
constexpr AAX_Result kBufferTooSmall = AAX_ERROR_NULL_OBJECT;

static_assert(sizeof(ParameterInfo) <= AM_AAX_Parameters::kParamInfoBytes,
              "a parameter record fits its slot");
static_assert(sizeof(AM_ModuleInfo) <= AM_AAX_Parameters::kModuleInfoBytes, "a module record fits its slot");

std::uint32_t readU32(const void* data) {
    std::uint32_t v = 0;
    std::memcpy(&v, data, sizeof v);
    return v;
}

static_assert(sizeof(AM_AAX_PluginInfoBlock) <= AM_AAX_Parameters::kPluginInfoBytes,
              "the plug-in information fits its block");

// Clears the field first and copies at most 31 characters, so a zero always ends the name: one of
// 40 characters keeps its first 31. Null gives an empty name.
void copyName(char (&to)[32], const char* from) {
    std::memset(to, 0, sizeof to);
    const char* text = from != nullptr ? from : "";
    std::memcpy(to, text, std::min(std::strlen(text), sizeof to - 1));
}

} // namespace

// ---------------------------------------------------------------- chunks

AAX_Result AM_AAX_Parameters::GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) {
    if (index != 0) return AAX_ERROR_INVALID_CHUNK_INDEX;
    if (id != nullptr) *id = kChunkId;
    return AAX_SUCCESS;
}

// A foreign chunk id or a null pointer returns success and leaves the size untouched. For the own
// id the host must allocate what is reported here, because GetChunk relies on it.
AAX_Result AM_AAX_Parameters::GetChunkSize(AAX_CTypeID id, std::uint32_t* size) {
    if (id != kChunkId || size == nullptr) return AAX_SUCCESS;
    if (!engineCall("GetChunkSize", static_cast<std::int64_t>(id))) return AAX_ERROR_NULL_OBJECT;
    try {
        // One byte more than the text: GetChunk writes its terminating zero too.
        *size = static_cast<std::uint32_t>(engine->prepareStateInfo(nullptr)) + 1;
    } catch (const std::exception& e) {
        AM_printMessage("AAX GetChunkSize failed: %s", e.what());
        return AAX_ERROR_NULL_OBJECT;
    }
    return AAX_SUCCESS;
}

// The chunk's data area must have the size GetChunkSize reported. A text of 500 bytes takes 501
// there, while fSize is set to 500: the closing zero is not counted.
AAX_Result AM_AAX_Parameters::GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) {
    if (id != kChunkId || chunk == nullptr) return AAX_SUCCESS;
    if (!engineCall("GetChunk", static_cast<std::int64_t>(id))) return AAX_ERROR_NULL_OBJECT;
    AM_printMessage("%s", "GetChunk");
    std::int32_t length = 0;
    const char* text = engine->fetchStateInfo(&length);
    if (text == nullptr || length < 0) length = 0;
    if (length > 0) std::memcpy(chunk->fData, text, static_cast<std::size_t>(length));
    chunk->fData[length] = '\0';
    chunk->fSize = length;
    chunk->fVersion = kChunkVersion;
    chunk->fManufacturerID = kManufacturerId;
    chunk->fProductID = static_cast<AAX_CTypeID>(AM_pluginDefinitions()[0].pluginId);
    chunk->fPlugInID = static_cast<AAX_CTypeID>(engine->getPluginId());
    chunk->fChunkID = kChunkId;
    AM_printMessage("%s", "/ GetChunk");
    return AAX_SUCCESS;
}

AAX_Result AM_AAX_Parameters::SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) {
    if (id != kChunkId || chunk == nullptr) return AAX_SUCCESS;
    if (!engineCall("SetChunk", chunk->fSize)) return AAX_ERROR_NULL_OBJECT;
    if (chunk->fSize < 0) {
        AM_printMessage("AAX SetChunk refused a chunk of %d bytes", chunk->fSize);
        return AAX_ERROR_NULL_OBJECT;
    }
    // A chunk in the second the instance was made restores a project.
    const bool recall = nowSeconds() <= creationTime;
    // With a creationTime of 1000, a chunk arriving at 1000 is passed to the engine with 1, and
    // one arriving at 1001 with 0.
    if (recall) AM_printMessage("%s", "IN SONG!");
    engine->setStateInfo(chunk->fData, chunk->fSize, recall ? 1 : 0);
    UpdateParametersInHost();
    // Cleared last, so that changes counted while the state was loading do not make
    // CompareActiveChunk report a difference.
    changeCounter = 0;
    return AAX_SUCCESS;
}

// No text is compared: a changeCounter of 0 alone means equal. A chunk with a foreign id leaves
// the result untouched.
AAX_Result AM_AAX_Parameters::CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* equal) {
    if (chunk == nullptr || equal == nullptr || chunk->fChunkID != kChunkId) return AAX_SUCCESS;
    *equal = changeCounter == 0;
    return AAX_SUCCESS;
}

// ---------------------------------------------------------------- custom data

bool AM_AAX_Parameters::writeBlock(const char* name, const void* source, std::uint32_t bytes,
                                   std::uint32_t size, void* data, std::uint32_t* written) {
    // Some callers pass a null source once they know the buffer is missing or too small. This test
    // then fails, logs both sizes and returns before the source is touched.
    if (data == nullptr || size < bytes) {
        AM_printMessage("AAX GetCustomData %s: %d bytes do not fit a buffer of %d", name,
                        static_cast<int>(bytes), static_cast<int>(size));
        return false;
    }
    if (bytes > 0) std::memcpy(data, source, bytes);
    if (written != nullptr) *written = bytes;
    return true;
}

// The caller must have passed engineCall already. Asking for kState is more than a lookup: it
// makes the engine build the whole text, which is kept for the read that follows.
std::uint32_t AM_AAX_Parameters::getPropertySize(std::uint32_t block) {
    AM_printMessage("%s", "k_PropertySize");
    AM_printMessage("%s", "AM_AAX_Parameters::getPropertySize");
    switch (block) {
    case kParamInfoList: {
        const std::int32_t n = engine->getNumParameters(false);
        AM_printMessage("GetCustomData k_ParamInfoList numParameterInfos %d", n);
        return static_cast<std::uint32_t>(n) * kParamInfoBytes;
    }
    case kModuleList: {
        const std::int32_t n = engine->getNumModules();
        AM_printMessage("GetCustomData k_ModuleList numInfos %d", n);
        return static_cast<std::uint32_t>(n) * kModuleInfoBytes;
    }
    case kValueText:
        return kValueTextBytes;
    case kPluginInfo:
        return kPluginInfoBytes;
    case kState: {
        // The old copy goes first, so a failed query leaves no earlier text to hand out. Storing
        // the new one makes the later read match the size announced here, even if the engine's
        // state changes in between.
        stateCache.clear();
        stateCacheValid = false;
        try {
            std::int32_t length = 0;
            const char* text = engine->getHostStateInfo(&length, 1, nullptr);
            // Zero stands for a failure as well as for an empty text; only stateCacheValid tells
            // them apart.
            if (text == nullptr || length < 0) return 0;
            stateCache.assign(text, static_cast<std::size_t>(length));
            stateCacheValid = true;
        } catch (const std::exception& e) {
            AM_printMessage("AAX k_State size failed: %s", e.what());
            return 0;
        }
        return static_cast<std::uint32_t>(stateCache.size());
    }
    case kEngine:
    case kProcessId:
        return 8;
    default:
        break;
    }
    const std::int32_t index = static_cast<std::int32_t>(block);
    const ParameterInfo* info = index >= 0 && index < engine->getNumParameters(false)
                                    ? engine->getParameterInfo(index, false)
                                    : nullptr;
    // For a complex parameter maxValue is its size in bytes: 64.0 means 64 bytes, and a negative
    // value counts as 0.
    if (info != nullptr && info->kind() == AM_ParamKind::kComplex)
        return static_cast<std::uint32_t>(std::max(info->maxValue, 0.0f));
    // The size of a float. An unknown index gets 4 too and is refused only when it is read.
    return 4;
}

// Some paths return success without filling anything, so a caller has to check written, which
// starts at 0, as well as the result.
AAX_Result AM_AAX_Parameters::GetCustomData(AAX_CTypeID block, std::uint32_t size, void* data,
                                            std::uint32_t* written) {
    if (written != nullptr) *written = 0;
    if (!engineCall("GetCustomData", static_cast<std::int64_t>(block))) return AAX_ERROR_NULL_OBJECT;
    bool ok = true;
    switch (block) {
    case kPropertySize: {
        if (data == nullptr || size < 4) {
            ok = writeBlock("k_PropertySize", nullptr, 4, size, data, written);
            break;
        }
        // The buffer works both ways: its first 4 bytes name the block asked about and are then
        // replaced by that block's size.
        const std::uint32_t bytes = getPropertySize(readU32(data));
        ok = writeBlock("k_PropertySize", &bytes, 4, size, data, written);
        break;
    }
    case kParamInfoList: {
        const std::int32_t n = std::max(engine->getNumParameters(false), 0);
        const std::uint32_t bytes = static_cast<std::uint32_t>(n) * kParamInfoBytes;
        if (data == nullptr || size < bytes) {
            ok = writeBlock("k_ParamInfoList", nullptr, bytes, size, nullptr, nullptr);
            break;
        }
        // Clearing first makes a parameter without a record, and any space between a record's end
        // and the next slot, read as zeros.
        std::memset(data, 0, bytes);
        for (std::int32_t i = 0; i < n; ++i)
            if (const ParameterInfo* info = engine->getParameterInfo(i, false))
                std::memcpy(static_cast<char*>(data) + static_cast<std::size_t>(i) * kParamInfoBytes, info,
                            sizeof *info);
        if (written != nullptr) *written = bytes;
        break;
    }
    case kModuleList: {
        const std::int32_t n = std::max(engine->getNumModules(), 0);
        const std::uint32_t bytes = static_cast<std::uint32_t>(n) * kModuleInfoBytes;
        if (data == nullptr || size < bytes) {
            ok = writeBlock("k_ModuleList", nullptr, bytes, size, nullptr, nullptr);
            break;
        }
        std::memset(data, 0, bytes);
        for (std::int32_t i = 0; i < n; ++i)
            if (const AM_ModuleInfo* info = engine->getModuleInfo(i))
                std::memcpy(static_cast<char*>(data) + static_cast<std::size_t>(i) * kModuleInfoBytes, info,
                            sizeof *info);
        if (written != nullptr) *written = bytes;
        break;
    }
    case kValueText: {
        if (data == nullptr || size < kValueTextBytes) {
            ok = writeBlock("value text", nullptr, kValueTextBytes, size, nullptr, nullptr);
            break;
        }
        char* bytes = static_cast<char*>(data);
        std::int32_t index = 0;
        float value = 0.0f;
        // Bytes 0 to 3 hold the parameter index, 4 to 7 the value, and the text starts at byte 8.
        // Where no text can be given the area stays as it came, so the caller should send it
        // zeroed.
        std::memcpy(&index, bytes, 4);
        std::memcpy(&value, bytes + 4, 4);
        char* text = bytes + 8;
        const ParameterInfo* info = index >= 0 && index < engine->getNumParameters(false)
                                        ? engine->getParameterInfo(index, false)
                                        : nullptr;
        if (info != nullptr && info->kind() == AM_ParamKind::kInteger) {
            const AM_NameSlot* names = nullptr;
            const std::int32_t count = engine->getParameterValueNames(index, names, false);
            // A host's value may lie anywhere: converted only once it is known to be a name's place.
            const double offset = static_cast<double>(value) - info->minValue;
            // With a minValue of 1, a value of 3.7 gives the offset 2.7 and entry 2. The range is
            // tested before the cast, which would otherwise turn an offset of -0.5 into entry 0.
            const std::int32_t entry = std::isfinite(offset) && offset >= 0.0 && offset < count
                                           ? static_cast<std::int32_t>(offset)
                                           : -1;
            const std::size_t room = kValueTextBytes - 8;
            if (names != nullptr && count > 0) {
                if (entry >= 0 && entry < count) {
                    // A name may fill its slot without a closing zero, so strnlen stops at the
                    // slot's end, and the last byte of the cleared area stays zero.
                    std::memset(text, 0, room);
                    std::memcpy(text, names[entry],
                                std::min(strnlen(names[entry], sizeof names[entry]), room - 1));
                }
            } else if (std::isfinite(value)) {
                // Without names the number itself is shown, its fraction cut off: 2.9 becomes 2.
                // Converting a float beyond the int range is undefined, hence the clamp; 3e9
                // prints as 2147483647.
                std::snprintf(text, room, "%d",
                              static_cast<int>(std::clamp<double>(value, std::numeric_limits<int>::min(),
                                                                  std::numeric_limits<int>::max())));
            }
        }
        if (written != nullptr) *written = kValueTextBytes;
        break;
    }
    case kPluginInfo: {
        const ProcessDescription& d = engine->getPluginInfo();
        unsigned char bytes[kPluginInfoBytes] = {};
        AM_AAX_PluginInfoBlock b{};
        copyName(b.pluginName, d.pluginName);
        copyName(b.maker, d.maker.c_str());
        copyName(b.component, d.component.c_str());
        copyName(b.product, d.product.c_str());
        b.inputCount = d.inputCount;
        b.channelRenderMode = d.channelRenderMode;
        b.outputCount = d.outputCount;
        b.latency = d.latency;
        b.version = d.version;
        std::memcpy(bytes, &b, sizeof b);
        ok = writeBlock("plug-in information", bytes, kPluginInfoBytes, size, data, written);
        break;
    }
    case kState:
        // Without a prior size query the read returns success with written at 0, and nothing is
        // copied.
        if (!stateCacheValid) {
            AM_printMessage("%s", "can not get k_State prior to size query");
            break;
        }
        ok = writeBlock("k_State", stateCache.data(), static_cast<std::uint32_t>(stateCache.size()), size,
                        data, written);
        // The copy serves one successful read. After a buffer that was too small it stays, so the
        // caller can retry without a new query.
        if (ok) {
            stateCache.clear();
            stateCacheValid = false;
        }
        break;
    case kEditorInterface:
        break;
    case kEngine: {
        // The cast to AM_AudioMan must come before the pointer becomes a number: the editor turns
        // the number straight back into that type, and a base's address can differ from that of
        // the whole object.
        const std::uint64_t pointer =
            reinterpret_cast<std::uintptr_t>(static_cast<AM_AudioMan*>(engine.get()));
        ok = writeBlock("engine", &pointer, 8, size, data, written);
        break;
    }
    case kProcessId: {
        const std::uint64_t pid = static_cast<std::uint64_t>(getpid());
        ok = writeBlock("process id", &pid, 8, size, data, written);
        break;
    }
    default: {
        const std::int32_t index = static_cast<std::int32_t>(block);
        const ParameterInfo* info = index >= 0 && index < engine->getNumParameters(false)
                                        ? engine->getParameterInfo(index, false)
                                        : nullptr;
        if (info == nullptr) {
            AM_printMessage("AAX GetCustomData: no parameter %d", index);
            ok = false;
        } else if (info->kind() == AM_ParamKind::kComplex) {
            const std::uint32_t bytes = static_cast<std::uint32_t>(std::max(info->maxValue, 0.0f));
            if (data == nullptr || size < bytes) {
                ok = writeBlock("complex parameter", nullptr, bytes, size, nullptr, nullptr);
                break;
            }
            const void* value = engine->getParameterValueComplex(index, false);
            if (value != nullptr)
                std::memcpy(data, value, bytes);
            else
                std::memset(data, 0, bytes);
            if (written != nullptr) *written = bytes;
        } else {
            const float value = engine->getParameterValue(index, false);
            ok = writeBlock("parameter", &value, 4, size, data, written);
        }
        break;
    }
    }
    return ok ? AAX_SUCCESS : kBufferTooSmall;
}

// Unlike GetCustomData, this drops input it cannot use and still returns success; only a failed
// engineCall gives an error.
AAX_Result AM_AAX_Parameters::SetCustomData(AAX_CTypeID block, std::uint32_t size, const void* data) {
    if (!engineCall("SetCustomData", static_cast<std::int64_t>(block))) return AAX_ERROR_NULL_OBJECT;
    switch (block) {
    case kState:
        if (data == nullptr) return AAX_SUCCESS;
        // The engine takes a signed length, so larger sizes are cut before the cast could turn
        // them negative. The final 0 means a state from the editor never counts as the recall that
        // SetChunk recognises.
        engine->setStateInfo(static_cast<const char*>(data),
                             static_cast<std::int32_t>(std::min<std::uint32_t>(size, 0x7FFFFFFF)), 0);
        UpdateParametersInHost();
        return AAX_SUCCESS;
    case kEditorInterface: {
        // The data holds the bytes of the pointer itself, not the link object. A null pointer in
        // it unregisters the editor, and missing or short data has the same effect.
        AM_AAX_EditorLink* link = nullptr;
        if (data != nullptr && size >= sizeof link) std::memcpy(&link, data, sizeof link);
        setEditorLink(link);
        return AAX_SUCCESS;
    }
    // These blocks can only be read. Listing them keeps their numbers from going on to the
    // parameter lookup below.
    case kPropertySize:
    case kParamInfoList:
    case kModuleList:
    case kValueText:
    case kPluginInfo:
    case kEngine:
    case kProcessId:
        return AAX_SUCCESS;
    default:
        break;
    }
    const std::int32_t index = static_cast<std::int32_t>(block);
    const ParameterInfo* info = index >= 0 && index < engine->getNumParameters(false)
                                    ? engine->getParameterInfo(index, false)
                                    : nullptr;
    if (info == nullptr || data == nullptr) {
        AM_printMessage("AAX SetCustomData: no parameter %d", index);
        return AAX_SUCCESS;
    }
    if (info->kind() == AM_ParamKind::kComplex) {
        if (size == 0) {
            AM_printMessage("AAX SetCustomData: no data for parameter %d", index);
            return AAX_SUCCESS;
        }
        const std::uint32_t maximum = static_cast<std::uint32_t>(std::max(info->maxValue, 0.0f));
        // With a maxValue of 64, a block of 100 bytes is cut to 64, while one of 10 keeps its
        // length of 10.
        engine->setParameterValueComplex(index, data, static_cast<std::int32_t>(std::min(size, maximum)));
        return AAX_SUCCESS;
    }
    if (size < 4) {
        AM_printMessage("AAX SetCustomData: %d bytes for parameter %d", static_cast<int>(size), index);
        return AAX_SUCCESS;
    }
    float value = 0.0f;
    std::memcpy(&value, data, 4);
    if (!std::isfinite(value)) return AAX_SUCCESS;
    engine->setParameterValue(index, value, false);
    if (info->flags & AM_ParamFlag::kRefreshesBrowser) UpdateParametersInHost();
    return AAX_SUCCESS;
}
