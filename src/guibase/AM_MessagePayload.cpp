// The table of editor message kinds and the payload types they carry.
#include "guibase/AM_MessagePayload.h"

#include "foundation/AM_Log.h"

#include <cstddef>
#include <iterator>

namespace {

using P = AM_PayloadType;

struct AM_PayloadRow {
    std::int32_t kind;
    AM_PayloadType type;
    const char* names; // the kinds' names in their receivers
};

// By kind; a kind several receivers share has a row per type.
constexpr AM_PayloadRow kPayloadRows[] = {
    {1, P::kTextAnswer, "kMsgUserValue"},
    {1, P::kInt32, "kMsgReportUsers"},
    {29, P::kParameter, "kMsgModulation"},
    {35, P::kText, "kMsgShowLayer"},
    {39, P::kFile, "kMsgWriteControlLines, kMsgWriteLines"},
    {40, P::kFile, "kMsgWriteProperties, kMsgWriteSecond"},
    {42, P::kSizeChange, "kMsgPrototypeSize"},
    {43, P::kGraphic, "kMsgPrototypeGraphic"},
    {44, P::kColour, "kMsgPrototypeColour"},
    {47, P::kControlListQuery, "kMsgListContainers"},
    {49, P::kControlListQuery, "kMsgListOfType"},
    {50, P::kControlListQuery, "kMsgListAllContainers"},
    {51, P::kColourMenuQuery, "kMsgColourAnswer"},
    {52, P::kProviderQuery, "kMsgPortProviders"},
    {57, P::kInt32, "kMsgColourQueryAnswer"},
    {58, P::kInt32, "kMsgShapeQueryAnswer"},
    {61, P::kStatusRecord, "status text"},
    {62, P::kProgress, "kMsgPostProgress"},
    {63, P::kText, "kMsgPresetPath"},
    {67, P::kText, "kMsgTextInputEnded"},
    {68, P::kInt32, "kMsgParameterOffset"},
    {70, P::kText, "kMsgListChanged"},
    {71, P::kText, "kMsgContentChanged"},
    {73, P::kText, "kMsgModuleFolders"},
    {74, P::kInt32, "kMsgGuiInitialised"},
    {76, P::kText, "kMsgKeyText"},
    {78, P::kText, "kMsgSelectByName"},
    {92, P::kInt32, "kMsgCount"},
    {93, P::kWireInSlot, "kMsgFindBoss"},
    {95, P::kText, "kMsgMoveAll"},
    {96, P::kWireIn, "kMsgMoved"},
    {99, P::kText, "kMsgMoveToLayer"},
    {100, P::kBool, "kMsgIsShown"},
    {103, P::kInt32, "kMsgObjectSize"},
    {107, P::kColour, "kMsgSelectColour"},
    {108, P::kColour, "kMsgColourChosen"},
    {111, P::kText, "folder up"},
    {112, P::kText, "folder to root"},
    {116, P::kText, "kMsgFolderSelected"},
    {127, P::kInt32, "kMsgLoadNow"},
    {128, P::kInt32, "kMsgFallbackShown"},
};

// The names of AM_PayloadType, in its order, for the log.
constexpr const char* kPayloadTypeNames[] = {"text", "text answer", "int32", "bool", "file", "colour", "graphic",
                                             "parameter", "control", "size change", "colour menu query",
                                             "provider query", "control list query", "status record", "progress",
                                             "wire", "wire slot"};
static_assert(std::size(kPayloadTypeNames) == static_cast<std::size_t>(AM_PayloadType::kWireInSlot) + 1);

} // namespace

bool AM_payloadAllowed(std::int32_t kind, AM_PayloadType type) {
    for (const AM_PayloadRow& row : kPayloadRows)
        if (row.kind == kind && row.type == type) return true;
    AM_printMessage("ALERT: message %d carries no payload of type %s; not read", kind,
                    kPayloadTypeNames[static_cast<std::size_t>(type)]);
    return false;
}
