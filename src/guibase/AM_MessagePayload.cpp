// The table of editor message kinds and the payload types they carry.
#include "guibase/AM_MessagePayload.h"

#include "foundation/AM_Log.h"

#include <cstddef>
#include <iterator>

namespace {

using MsgPayload = AM_PayloadType;

// One permitted pairing of message kind and payload type. The lookup matches both fields together,
// so kind 1, which has a row for a text answer and one for an int32, accepts either.
struct AM_PayloadRow {
    // The number a receiver gets as kind. It may repeat, and the row order does not affect the
    // answer, because the lookup goes through the rows until one fits.
    std::int32_t kind;
    // AM_messagePayload casts the untyped pointer on the strength of this entry, so it must name
    // what the senders of the kind really pass.
    AM_PayloadType type;
    const char* names; // the kinds' names in their receivers
};

// By kind; a kind several receivers share has a row per type.
constexpr AM_PayloadRow kPayloadRows[] = {
    {1, MsgPayload::kTextAnswer, "kMsgUserValue"},
    {1, MsgPayload::kInt32, "kMsgReportUsers"},
    {29, MsgPayload::kParameter, "kMsgModulation"},
    {35, MsgPayload::kText, "kMsgShowLayer"},
    {39, MsgPayload::kFile, "kMsgWriteControlLines, kMsgWriteLines"},
    {40, MsgPayload::kFile, "kMsgWriteProperties, kMsgWriteSecond"},
    {42, MsgPayload::kSizeChange, "kMsgPrototypeSize"},
    {43, MsgPayload::kGraphic, "kMsgPrototypeGraphic"},
    {44, MsgPayload::kColour, "kMsgPrototypeColour"},
    {47, MsgPayload::kControlListQuery, "kMsgListContainers"},
    {49, MsgPayload::kControlListQuery, "kMsgListOfType"},
    {50, MsgPayload::kControlListQuery, "kMsgListAllContainers"},
    {51, MsgPayload::kColourMenuQuery, "kMsgColourAnswer"},
    {52, MsgPayload::kProviderQuery, "kMsgPortProviders"},
    {57, MsgPayload::kInt32, "kMsgColourQueryAnswer"},
    {58, MsgPayload::kInt32, "kMsgShapeQueryAnswer"},
    {61, MsgPayload::kStatusRecord, "status text"},
    {62, MsgPayload::kProgress, "kMsgPostProgress"},
    {63, MsgPayload::kText, "kMsgPresetPath"},
    {67, MsgPayload::kText, "kMsgTextInputEnded"},
    {68, MsgPayload::kInt32, "kMsgParameterOffset"},
    {70, MsgPayload::kText, "kMsgListChanged"},
    {71, MsgPayload::kText, "kMsgContentChanged"},
    {73, MsgPayload::kText, "kMsgModuleFolders"},
    {74, MsgPayload::kInt32, "kMsgGuiInitialised"},
    {76, MsgPayload::kText, "kMsgKeyText"},
    {78, MsgPayload::kText, "kMsgSelectByName"},
    {92, MsgPayload::kInt32, "kMsgCount"},
    {93, MsgPayload::kWireInSlot, "kMsgFindBoss"},
    {95, MsgPayload::kText, "kMsgMoveAll"},
    {96, MsgPayload::kWireIn, "kMsgMoved"},
    {99, MsgPayload::kText, "kMsgMoveToLayer"},
    {100, MsgPayload::kBool, "kMsgIsShown"},
    {103, MsgPayload::kInt32, "kMsgObjectSize"},
    {107, MsgPayload::kColour, "kMsgSelectColour"},
    {108, MsgPayload::kColour, "kMsgColourChosen"},
    {111, MsgPayload::kText, "folder up"},
    {112, MsgPayload::kText, "folder to root"},
    {116, MsgPayload::kText, "kMsgFolderSelected"},
    {127, MsgPayload::kInt32, "kMsgLoadNow"},
    {128, MsgPayload::kInt32, "kMsgFallbackShown"},
};

// The names of AM_PayloadType, in its order, for the log.
constexpr const char* kPayloadTypeNames[] = {"text",
                                             "text answer",
                                             "int32",
                                             "bool",
                                             "file",
                                             "colour",
                                             "graphic",
                                             "parameter",
                                             "control",
                                             "size change",
                                             "colour menu query",
                                             "provider query",
                                             "control list query",
                                             "status record",
                                             "progress",
                                             "wire",
                                             "wire slot"};
// kWireInSlot is the last enumerator, with value 16, so the list needs 17 names. A type inserted
// before it fails to compile until its name is added; a type appended after it needs this check
// moved to the new last one. Only the count is checked, so names in the wrong order would still
// compile and mislabel the log.
static_assert(std::size(kPayloadTypeNames) == static_cast<std::size_t>(AM_PayloadType::kWireInSlot) + 1);

} // namespace

// Compares numbers only and never sees the data, so it cannot tell whether the pointer really
// holds that type. AM_messagePayload calls it after its own null check, which is why a message
// without data is turned down without a log line.
bool AM_payloadAllowed(std::int32_t kind, AM_PayloadType type) {
    for (const AM_PayloadRow& row : kPayloadRows)
        if (row.kind == kind && row.type == type) return true;
    // Reached when no row fits, either because the kind is absent or because it is listed with
    // other types. Asking for text on kind 42, which carries a size change, logs "message 42
    // carries no payload of type text".
    AM_printMessage("ALERT: message %d carries no payload of type %s; not read", kind,
                    kPayloadTypeNames[static_cast<std::size_t>(type)]);
    // The accessor turns this into nullptr, so a handler must check its payload pointer before
    // using it.
    return false;
}
