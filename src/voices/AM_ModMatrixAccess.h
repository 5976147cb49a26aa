// The editor's view of modulation matrices: modules whose short name is "MM" and digits with the
// parameters "Source", "Via" and "Dest1". Slot k (counted from 1) owns "Dest"k, "Depth"k, "Curve"k,
// "Qntze"k, "Rect"k, "Slew"k and "SH"k. The helpers find the slots that use a source or point at a
// parameter, and reset a slot with undo. Everything goes through the editor's provider
// (AM_IModMatrixProvider); editor thread only.
#pragma once

#include "params/ParameterInfo.h"
#include "voices/AM_IModMatrixProvider.h"

#include <cstdint>
#include <string>
#include <vector>

struct AM_ModMatrixSlotEntry;

// One modulation matrix, bound to a module by short name. Cheap to copy; the provider is not owned
// and must outlive it.
class AM_ModMatrixAccess {
public:
    // Kinds of slot parameter, as getTargetParameter and setTargetParameter take them.
    enum TargetKind : std::int32_t { kDest, kDepth, kCurve, kQntze, kRect, kSlew, kSH, kTargetKinds };

    AM_ModMatrixAccess() = default;

    // Binds to the module of that short name. Invalid without a name, with a name that is not "MM"
    // followed by digits only, or when "Source", "Via" or "Dest1" is missing. The slot count is
    // the number of consecutive "Dest1", "Dest2", ... the module has.
    static AM_ModMatrixAccess bind(AM_IModMatrixProvider* provider, const char* moduleShortName);
    // Binds every module of the provider, in module order, and keeps the valid matrices.
    static std::vector<AM_ModMatrixAccess> collectMatrices(AM_IModMatrixProvider* provider);

    // The module's parameter named prefix + (slot + 1) in decimal; nullptr when there is none.
    const ParameterInfo* findParameter(const char* prefix, std::int32_t slot) const;
    // The slot's parameter of a kind; nullptr for a kind outside 0..6.
    const ParameterInfo* getTargetParameter(std::int32_t kind, std::int32_t slot) const;
    // Records one "Change Parameter" undo of the parameter's old value, then sets it to its default
    // through the provider. Nothing happens when the slot has no such parameter.
    void setTargetParameter(std::int32_t kind, std::int32_t slot) const;
    // Resets Dest, Depth, Qntze, Curve, Rect, SH and Slew of a slot, in that order.
    void clearTarget(std::int32_t slot) const;

    // Slots with "Dest" above 0 of every matrix whose "Source" equals source. A "Dest" that names no
    // parameter is left out.
    static std::vector<AM_ModMatrixSlotEntry> findBySource(const std::vector<AM_ModMatrixAccess>& matrices,
                                                           std::int32_t source);
    // Slots of every matrix whose "Dest" equals the parameter id, with that matrix's "Source".
    static std::vector<AM_ModMatrixSlotEntry>
    findByDestination(const std::vector<AM_ModMatrixAccess>& matrices, std::int32_t parameterId);

    bool isValid() const { return valid; }
    std::int32_t getSlotCount() const { return slotCount; }
    const std::string& getModuleName() const { return moduleName; }
    AM_IModMatrixProvider* getProvider() const { return provider; }

    // "Dest", "Depth", ... by kind; nullptr outside 0..6.
    static const char* targetPrefix(std::int32_t kind);
    static constexpr const char* kUndoText = "Change Parameter";

private:
    // A parameter's value through the provider, truncated to an int.
    std::int32_t intValue(const ParameterInfo& parameter) const;
    // Appends the entry of one slot whose "Dest" is destination; false when that names no parameter.
    bool appendEntry(std::vector<AM_ModMatrixSlotEntry>& out, std::int32_t source, std::int32_t slot,
                     std::int32_t destination) const;

    AM_IModMatrixProvider* provider = nullptr;
    std::string moduleName;
    std::int32_t slotCount = 0;
    bool valid = false;
};

// One used slot, as the list builders return it.
struct AM_ModMatrixSlotEntry {
    std::int32_t source = 0;       // the matrix's "Source" value
    AM_ModMatrixAccess matrix;     // provider and module name
    std::int32_t slotCount = 0;    // the matrix's slot count
    std::int32_t slot = 0;         // from 0
    std::string destinationModule; // short name of the destination's module
    ParameterInfo destination;     // the record the slot's "Dest" names
};
