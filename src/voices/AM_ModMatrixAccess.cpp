// Modulation-matrix access for the editor: binding, slot parameters, reset with undo, and the
// lists of slots by source and by destination.
#include "voices/AM_ModMatrixAccess.h"

#include <cstdio>

namespace {

// "MM" followed by one or more decimal digits, nothing else.
bool isMatrixName(const char* name) {
    // The tests stop at the first mismatch, so a name shorter than three characters is not read
    // past its terminator. "MM" alone fails the third test.
    if (name[0] != 'M' || name[1] != 'M' || name[2] == '\0') return false;
    for (const char* p = name + 2; *p != '\0'; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

} // namespace

const char* AM_ModMatrixAccess::targetPrefix(std::int32_t kind) {
    // The kind is used directly as the index, so this order must follow TargetKind: kQntze is 3
    // and gives "Qntze". Moving an entry in one place only would make callers address another
    // parameter of the slot.
    static const char* const prefixes[kTargetKinds] = {"Dest", "Depth", "Curve", "Qntze",
                                                       "Rect", "Slew",  "SH"};
    return kind >= 0 && kind < kTargetKinds ? prefixes[kind] : nullptr;
}

// A failed bind returns an object with valid left false. Provider and name are stored before the
// checks because findParameter works from those two members.
AM_ModMatrixAccess AM_ModMatrixAccess::bind(AM_IModMatrixProvider* provider, const char* moduleShortName) {
    AM_ModMatrixAccess m;
    if (provider == nullptr || moduleShortName == nullptr || moduleShortName[0] == '\0') return m;
    m.provider = provider;
    m.moduleName = moduleShortName;
    // slotCount is both the next slot to probe and the result. With "Dest1", "Dest2" and "Dest4"
    // present, slots 0 and 1 are found, slot 2 asks for "Dest3" and the loop ends at 2, so "Dest4"
    // is not counted.
    while (m.findParameter("Dest", m.slotCount) != nullptr)
        ++m.slotCount;
    const char* name = m.moduleName.c_str();
    m.valid = isMatrixName(name) && provider->findParameterByName(name, "Source") != nullptr &&
              provider->findParameterByName(name, "Via") != nullptr && m.slotCount > 0;
    return m;
}

std::vector<AM_ModMatrixAccess> AM_ModMatrixAccess::collectMatrices(AM_IModMatrixProvider* provider) {
    std::vector<AM_ModMatrixAccess> matrices;
    if (provider == nullptr) return matrices;
    const std::int32_t count = provider->getModuleCount();
    for (std::int32_t i = 0; i < count; ++i) {
        AM_ModMatrixAccess m = bind(provider, provider->getModuleName(i));
        if (m.valid) matrices.push_back(std::move(m));
    }
    return matrices;
}

// Slots count from 0 here and from 1 in the names: "Depth" with slot 2 looks up "Depth3". The slot
// is not compared with slotCount, which is what lets bind use this call to find the count.
const ParameterInfo* AM_ModMatrixAccess::findParameter(const char* prefix, std::int32_t slot) const {
    if (provider == nullptr || prefix == nullptr) return nullptr;
    char name[48];
    std::snprintf(name, sizeof name, "%s%ld", prefix, static_cast<long>(slot) + 1);
    return provider->findParameterByName(moduleName.c_str(), name);
}

const ParameterInfo* AM_ModMatrixAccess::getTargetParameter(std::int32_t kind, std::int32_t slot) const {
    const char* prefix = targetPrefix(kind);
    return prefix != nullptr ? findParameter(prefix, slot) : nullptr;
}

void AM_ModMatrixAccess::setTargetParameter(std::int32_t kind, std::int32_t slot) const {
    const ParameterInfo* parameter = getTargetParameter(kind, slot);
    if (parameter == nullptr) return;
    // Copied first: the provider may refresh its records while it records the undo.
    const ParameterInfo record = *parameter;
    // The undo comes before the write, while the parameter still holds the value about to be
    // replaced.
    provider->collectParameterUndo(kUndoText, record);
    provider->view_setParameter(static_cast<std::int32_t>(record.ParamID), record.defaultValue);
}

// The kinds are reset one by one, so a slot that has them all makes seven undo calls and seven
// writes. Kinds the module lacks are passed over.
void AM_ModMatrixAccess::clearTarget(std::int32_t slot) const {
    for (std::int32_t kind : {kDest, kDepth, kQntze, kCurve, kRect, kSH, kSlew})
        setTargetParameter(kind, slot);
}

// The fraction is dropped toward zero, so 12.9 reads as 12. The provider must be set: the list
// builders skip invalid matrices before they call this.
std::int32_t AM_ModMatrixAccess::intValue(const ParameterInfo& parameter) const {
    return static_cast<std::int32_t>(
        provider->getParameterValue(static_cast<std::int32_t>(parameter.ParamID)));
}

bool AM_ModMatrixAccess::appendEntry(std::vector<AM_ModMatrixSlotEntry>& out, std::int32_t source,
                                     std::int32_t slot, std::int32_t destination) const {
    const ParameterInfo* target = provider->getParameterInfo(destination);
    if (target == nullptr) return false; // a stale or hand-edited "Dest"
    AM_ModMatrixSlotEntry entry;
    entry.source = source;
    entry.matrix = *this;
    entry.slotCount = slotCount;
    entry.slot = slot;
    const char* module = provider->getModuleName(target->moduleIndex);
    // Assigning a null pointer to a std::string is undefined, so a missing module name becomes an
    // empty one.
    entry.destinationModule = module != nullptr ? module : "";
    entry.destination = *target;
    out.push_back(std::move(entry));
    return true;
}

std::vector<AM_ModMatrixSlotEntry>
AM_ModMatrixAccess::findBySource(const std::vector<AM_ModMatrixAccess>& matrices, std::int32_t source) {
    std::vector<AM_ModMatrixSlotEntry> entries;
    for (const AM_ModMatrixAccess& m : matrices) {
        if (!m.valid) continue;
        const ParameterInfo* sourceParameter =
            m.provider->findParameterByName(m.moduleName.c_str(), "Source");
        // One "Source" serves all slots of a matrix, so a mismatch skips the whole matrix before
        // any slot is read.
        if (sourceParameter == nullptr || m.intValue(*sourceParameter) != source) continue;
        for (std::int32_t slot = 0; slot < m.slotCount; ++slot) {
            const ParameterInfo* dest = m.findParameter("Dest", slot);
            if (dest == nullptr) continue;
            const std::int32_t destination = m.intValue(*dest);
            // With "Dest" values 0, 42 and 0 only slot 1 is listed, provided parameter 42 exists.
            if (destination > 0) m.appendEntry(entries, source, slot, destination);
        }
    }
    return entries;
}

std::vector<AM_ModMatrixSlotEntry>
AM_ModMatrixAccess::findByDestination(const std::vector<AM_ModMatrixAccess>& matrices,
                                      std::int32_t parameterId) {
    std::vector<AM_ModMatrixSlotEntry> entries;
    for (const AM_ModMatrixAccess& m : matrices) {
        if (!m.valid) continue;
        const ParameterInfo* sourceParameter =
            m.provider->findParameterByName(m.moduleName.c_str(), "Source");
        if (sourceParameter == nullptr) continue;
        for (std::int32_t slot = 0; slot < m.slotCount; ++slot) {
            const ParameterInfo* dest = m.findParameter("Dest", slot);
            // The null test must come first, because intValue takes a reference. Two slots aimed
            // at the same parameter give two entries.
            if (dest == nullptr || m.intValue(*dest) != parameterId) continue;
            m.appendEntry(entries, m.intValue(*sourceParameter), slot, parameterId);
        }
    }
    return entries;
}
