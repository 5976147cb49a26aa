// InterCom texts between editor and engine: "\@addressees\#subject\+body" written to "iCom" "iMSG",
// and the poll of the engine's ring through "MSGqd" and "iMSGt".
#include "gui/AM_View_Interface.h"

#include "engine/AM_IEditorEngine.h"
#include "engine/AM_InterComText.h"
#include "foundation/AM_Log.h"
#include "gui/AM_IViewInterfaceHost.h"
#include "guibase/AM_GuiObject.h"
#include "params/AM_ParaMan.h"
#include "params/AM_RelaxedAccess.h"
#include "params/ParameterInfo.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::int32_t kMsgInterCom = 8; // framework message: an InterCom text for the categories
constexpr std::int32_t kAddresseeField = 32;
constexpr std::int32_t kSubjectField = 40;
constexpr std::int32_t kMaxAddressees = 8;

using ComParts =
    AM_InterComParts<kAddresseeField, kSubjectField, AM_View_Interface::kComTextLimit, kMaxAddressees>;

} // namespace

void AM_View_Interface::sendInterComMessage(const char* addressees, const char* subject, const char* body) {
    if (!addressees) addressees = "";
    if (!subject) subject = "";
    if (!body) body = "";
    const ParameterInfo* message = findParameterByName("iCom", "iMSG");
    if (std::strlen(subject) > static_cast<std::size_t>(kComNameLimit)) {
        AM_printMessage(
            "this subject string will explode in your face (32 chars max). will return instead.. it's for "
            "your own good. trust me.");
        return;
    }
    if (std::strlen(addressees) > static_cast<std::size_t>(kComNameLimit)) {
        AM_printMessage(
            "this addressee string will explode in your face (32 chars max). will return instead.. it's "
            "for your own good. trust me.");
        return;
    }
    if (!message) {
        AM_printMessage("CAN'T FIND iCom:iMSG");
        return;
    }
    char text[kComTextLimit];
    std::snprintf(text, sizeof text, "\\@%s\\#%s\\+%s", addressees, subject, body);
    view_setParameter(static_cast<std::int32_t>(message->ParamID), text);
}

float AM_View_Interface::queuedComCount() {
    // The count's own storage, read as the engine's meters are (no lock, no parameter lookup):
    // every tick reads it.
    AM_IEditorEngine* engine = getEngine();
    AM_ParaMan* table = engine ? engine->getParameterManager() : nullptr;
    if (const void* storage = table ? table->getValuePointer(comQueueId) : nullptr)
        return AM_Relaxed::loadFloat(storage);
    const void* count = getParameterValue(comQueueId);
    if (!count) {
        AM_printMessage("can't get InterCom message queue value");
        return 0.0f;
    }
    float value = 0.0f;
    std::memcpy(&value, count, sizeof value);
    return value;
}

void AM_View_Interface::pollInterCom() {
    if (comQueueId < 0) {
        // Looked up by name once: every tick polls it.
        const ParameterInfo* queue = findParameterByName("iCom", "MSGqd");
        if (!queue) {
            AM_printMessage("can't find InterCom message queue parameter");
            return;
        }
        comQueueId = static_cast<std::int32_t>(queue->ParamID);
    }
    const std::int32_t waiting = static_cast<std::int32_t>(queuedComCount());
    if (waiting <= 0) return;

    // Every text is copied out first: each read takes and releases the ring's mutex, so nothing is
    // held while receivers run (they may send, and the audio thread may append meanwhile).
    constexpr std::size_t kSlot = static_cast<std::size_t>(kComTextLimit) + 1;
    std::vector<char> texts(static_cast<std::size_t>(waiting) * kSlot, '\0');
    std::int32_t taken = 0;
    for (std::int32_t i = 0; i < waiting; ++i) {
        const ParameterInfo* transmit = findParameterByName("iCom", "iMSGt");
        if (!transmit) {
            AM_printMessage("CAN'T FIND iCom:iMSG");
            break;
        }
        const char* text =
            static_cast<const char*>(getParameterValue(static_cast<std::int32_t>(transmit->ParamID)));
        if (!text) continue;
        char* slot = texts.data() + static_cast<std::size_t>(taken) * kSlot;
        std::memcpy(slot, text, strnlen(text, kSlot - 1));
        ++taken;
    }
    for (std::int32_t i = 0; i < taken; ++i)
        deliverComText(texts.data() + static_cast<std::size_t>(i) * kSlot);
}

void AM_View_Interface::deliverComText(const char* text) {
    if (!text || !viewMan) return;
    ComParts parts;
    AM_splitInterComText(text, AM_View_Interface::kComTextLimit, parts);

    // A receiver may deliver again (a reply that comes straight back): the outer message returns after.
    const char* outerSubject = currentSubject;
    const char* outerBody = currentBody;
    currentSubject = parts.subject;
    currentBody = parts.body;

    bool handled[kMaxAddressees] = {};
    std::uint32_t mask = 0;
    bool toViewMan = false;
    for (std::int32_t a = 0; a < parts.addresseeCount; ++a)
        for (std::int32_t k = 0; k < 16; ++k)
            if (std::strcmp(parts.addressees[a], kCategoryNames[k]) == 0) {
                mask |= 1u << k;
                handled[a] = true;
                if (k == 8) toViewMan = true;
            }
    if (mask != 0) {
        if (toViewMan)
            viewMan->receiveCom(parts.subject, parts.body);
        else
            viewMan->broadcast(mask, kMsgInterCom, 0, nullptr);
    }
    for (std::int32_t a = 0; a < parts.addresseeCount; ++a) {
        if (handled[a]) continue;
        AM_GuiObject* object =
            AM_GuiObject::findDescendantByName(viewMan->getRootControl(), parts.addressees[a]);
        if (object) object->receiveCom(parts.subject, parts.body);
    }
    currentSubject = outerSubject;
    currentBody = outerBody;
}
