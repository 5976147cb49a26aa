// The VST2 instrument with its editor: the dispatcher's editor opcodes, the NKS hosts' vendor-specific
// calls and properties, key and controller reports to the host, and engine notifications.
#include "plugin/vst2/AM_VST_Edit.h"

#include "engine/AM_ControllerLayout.h"
#include "engineroot/Korvane_AudioMan.h"
#include "foundation/AM_Log.h"
#include "plugin/vst2/AM_VST_Editor.h"
#include "plugin/vst2/AM_VST_View_Interface.h"
#include "presetfile/ControllerAssignmentChunk.h"
#include "presetfile/MsgPackStream.h"

#include <cstring>
#include <exception>

// Answers the VST2 host's editor and vendor-specific requests and passes other opcodes on to the
// base class. Incoming NKS requests are served from a small constant property table, while sets
// are checked and logged. In the other direction, onEngineNotification picks a sender for key
// levels, key states or controller assignments, and each of them goes through sendVendorSpecific,
// which first asks whether the host supports such calls. Key states are sent as differences from
// previousKeys, so that array must follow what was last reported.
AM_VST_Edit::AM_VST_Edit(audioMasterCallback audioMaster)
    : AM_VST_base(audioMaster), editor(std::make_unique<AM_VST_Editor>(*this)) {}

AM_VST_Edit::~AM_VST_Edit() {
    editor.reset();
} // before the engine goes

VstIntPtr AM_VST_Edit::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    switch (opcode) {
    case effEditGetRect:
        return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
    case effEditOpen:
        return editor->open(ptr) ? 1 : 0;
    case effEditClose:
        editor->close();
        return 0;
    case effEditIdle:
        // The base class handles this opcode too, so it has to be called here: the return below
        // skips the shared call at the end.
        AM_VST_base::dispatcher(opcode, index, value, ptr, opt); // the engine's timers
        editor->idle();
        return 0;
    case effEditKeyDown:
        return editor->onKeyDown(index, static_cast<std::int32_t>(value)) ? 1 : 0;
    case effEditKeyUp:
        return 0;
    case effVendorSpecific:
        return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
        // Only this one string is answered here; any other question, or a null pointer, falls
        // through to the base class.
        if (ptr != nullptr && std::strcmp(static_cast<const char*>(ptr), "NKSCallbacks") == 0) {
            AM_printMessage("nks::vse::effect_can_nks_string()");
            return 1;
        }
        break;
    default:
        break;
    }
    return AM_VST_base::dispatcher(opcode, index, value, ptr, opt);
}

namespace {

struct NksProperty {
    VstInt32 number;
    std::int64_t value;
    // Size is in bytes and decides how many vendorSpecific writes to the host's buffer.
    std::int64_t size;
    bool settable;
};
// Property 12, for instance, reads as the value 3 in 4 bytes and is not settable. The settable
// flag is only reported by the info request; the set branch tests property numbers itself.
constexpr NksProperty kNksProperties[] = {
    {12, 3, 4, false}, {13, 0, 4, true}, {28, 1, 1, false}, {32, 1, 8, true}};

const NksProperty* nksProperty(VstInt32 number) {
    for (const NksProperty& p : kNksProperties)
        if (p.number == number) return &p;
    return nullptr;
}

} // namespace

VstIntPtr AM_VST_Edit::vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float) {
    // The index packs two numbers: 0x0002000D is request 2 for property 13. The unsigned cast
    // keeps a negative index from spreading its sign bit in the shift.
    const VstInt32 request = static_cast<VstInt32>((static_cast<std::uint32_t>(index) >> 16) & 0xFFFFu);
    const VstInt32 property = index & 0xFFFF;
    const NksProperty* known = nksProperty(property);
    switch (request) {
    case kNksGet: {
        AM_printMessage("nks::vse::PROPERTY_GET");
        if (!known || !ptr) return 0;
        // Each property is written at its own size.
        if (known->size == 1)
            *static_cast<std::uint8_t*>(ptr) = static_cast<std::uint8_t>(known->value);
        else if (known->size == 4) {
            // Narrowed first so that exactly 4 bytes are copied; copying from the 64-bit field
            // would depend on byte order.
            const std::int32_t v = static_cast<std::int32_t>(known->value);
            std::memcpy(ptr, &v, sizeof v);
        } else {
            std::memcpy(ptr, &known->value, sizeof known->value);
        }
        return 1;
    }
    case kNksInfo:
        AM_printMessage("nks::vse::PROPERTY_INFO");
        if (!known) return 0;
        // The answer takes 9 bytes, the 64-bit size and then the settable flag at offset 8.
        // Without a buffer the host still learns that the property exists.
        if (ptr) {
            std::memcpy(ptr, &known->size, sizeof known->size);
            static_cast<std::uint8_t*>(ptr)[8] = known->settable ? 1 : 0;
        }
        return 1;
    case kNksSet:
        AM_printMessage("nks::vse::PROPERTY_SET");
        // For a set, value is the byte count of the data and must match the type copied below.
        if (property == 13 && ptr && value == 4) {
            std::int32_t mode = 0;
            std::memcpy(&mode, ptr, sizeof mode);
            AM_printMessage("Set the plugin to %s view", mode == 2   ? "compact"
                                                         : mode == 1 ? "big"
                                                                     : "not embedded");
            return 1;
        }
        if (property == 32 && ptr && value == 8) {
            std::int64_t version = 0;
            std::memcpy(&version, ptr, sizeof version);
            AM_printMessage("Current nks version of the host is: %d", static_cast<int>(version));
            return 1;
        }
        // Not in the property table, so get and info answer 0 for it. It needs no data pointer,
        // and a zero value is accepted without a log line.
        if (property == 34) {
            if (value != 0)
                AM_printMessage("nks::vse::CONTROLLER_ASSIGNMENTS_CHANGED %d", static_cast<int>(value));
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

bool AM_VST_Edit::sendVendorSpecific(VstInt32 kind, void* data, VstIntPtr size) {
    char canDo[] = "NIMKPIVendorSpecificCallbacks";
    // The host is asked on every call and must answer exactly 1, or nothing is sent.
    if (canHostDo(canDo) != 1) return false;
    return callHost(audioMasterVendorSpecific, kNksHostBase + kind, size, data, 0.0f) == 1;
}

void AM_VST_Edit::sendKeyLevels(std::int32_t level) {
    for (std::int32_t k = 0; k < 128; ++k) {
        // Integer arithmetic scales 0..100 to 0..15, rounding down: 100 gives 15 and 50 gives 7.
        // The same level goes out for all 128 keys, one message each.
        std::uint8_t record[2] = {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(level * 15 / 100)};
        sendVendorSpecific(20, record, sizeof record);
    }
}

void AM_VST_Edit::sendKeyStates(const std::uint8_t* held) {
    if (!held) return;
    for (int byte = 0; byte < 16; ++byte) {
        // One bit per key, 16 bytes for 128 keys. If key 60 goes down, byte 7 changes from 0x00 to
        // 0x10, so only bit 4 differs and the record is 60, 127; its release sends 60, 0.
        const std::uint8_t changed = static_cast<std::uint8_t>(held[byte] ^ previousKeys[byte]);
        for (int bit = 0; bit < 8 && changed; ++bit) {
            if (!(changed & (1u << bit))) continue;
            const bool pressed = (held[byte] & (1u << bit)) != 0;
            std::uint8_t record[2] = {static_cast<std::uint8_t>(byte * 8 + bit),
                                      static_cast<std::uint8_t>(pressed ? 127 : 0)};
            sendVendorSpecific(19, record, sizeof record);
        }
        // Updated whether or not the host took the records, so a refused change is not repeated
        // next time.
        previousKeys[byte] = held[byte];
    }
}

bool AM_VST_Edit::sendControllerAssignments() {
    std::vector<AM_ControllerLayoutPage> layout;
    getEngine()->getControllerLayout(5, 8, layout);
    MsgPackStream out;
    try {
        ControllerAssignmentChunk::build(layout).write(out);
    } catch (const std::exception& e) {
        AM_printMessage("nks::vse controller assignments not sent: %s", e.what());
        return false;
    }
    // Copied from the local stream into a member, so the address given to the host stays valid
    // after the return, until the next send replaces the block.
    assignmentBlock.assign(out.data(), out.data() + out.size());
    return sendVendorSpecific(34, assignmentBlock.data(), static_cast<VstIntPtr>(assignmentBlock.size()));
}

void AM_VST_Edit::onProgramLoaded() {
    // A program can load with the editor closed or its view absent; then there is no display to
    // update.
    if (editor && editor->isOpen())
        if (AM_VST_View_Interface* view = editor->getViewInterface()) editor->getCore().showHostPreset(*view);
}

void AM_VST_Edit::onEngineNotification(std::int32_t kind, std::int32_t index) {
    switch (kind) {
    case 4:
        // For this kind index carries the level, not a position.
        sendKeyLevels(index);
        break;
    case 5:
        sendControllerAssignments();
        break;
    case 7:
        // The parameter's value must point to at least 16 bytes of key bits; a null value is
        // ignored by sendKeyStates.
        if (getKeyStateParameter() > 0)
            sendKeyStates(static_cast<const std::uint8_t*>(
                getEngine()->getParameterValueComplex(getKeyStateParameter(), false)));
        break;
    default:
        break;
    }
}
