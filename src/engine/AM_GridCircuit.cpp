// The effect grid circuit: its script methods for cells, the "Grid Structure" parameter, module lookup,
// and rebuilding the run order and channel routing from the layout, row by row.
#include "engine/AM_GridCircuit.h"

#include "engine/AM_AudioObjectMethod.h"
#include "engine/AM_CircuitContext.h"
#include "engine/AM_IModuleDirectory.h"
#include "foundation/AM_Log.h"
#include "params/AM_RelaxedAccess.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace F = AM_GridCellFlag;

namespace {

// A signed copy of the block's byte size, because lengths arrive as int32 in setParameterComplex
// and getParameterData and are compared and returned in that type.
constexpr std::int32_t kStructureCapacity = static_cast<std::int32_t>(AM_GridStructure::kBytes);
const AM_NameSlot kOffBypass[2] = {"Off", "Bypass"};

// Built once, on the first call, and shared by every grid; the parameter's maximum is the block's
// size in bytes.
const ParameterInfo& structureRecord() {
    static const ParameterInfo info = [] {
        ParameterInfo p("Grid", "Grid Structure", 0x504, 0.0f, static_cast<float>(kStructureCapacity), 1.0f,
                        "");
        p.flags = 0x80000c0;
        return p;
    }();
    return info;
}

const ParameterInfo& bypassRecord() {
    static const ParameterInfo info = [] {
        ParameterInfo p("GByp", "Bypass", AM_ParamKind::kInteger, 0.0f, 1.0f, 0.0f, "");
        p.flags = 0x1008000;
        return p;
    }();
    return info;
}

// The first name of a module row (the only one unless the row lists alternatives).
bool rowHasName(const AM_ModuleRow& row, const AM_GridCell& cell) {
    // Several names lie one behind the other in shortName, each closed by a zero, when rowMark is
    // 1. With "ab", zero, "cd", zero, zero the first pass compares "ab" and steps 3 bytes on to
    // "cd"; the next step lands on a zero and the loop ends. Every strnlen is limited to the bytes
    // left, and a name that fills the whole array without a closing zero is not compared.
    const char* p = row.shortName;
    const char* end = row.shortName + sizeof row.shortName;
    while (p < end && *p) {
        const std::size_t n = strnlen(p, static_cast<std::size_t>(end - p));
        if (n < sizeof row.shortName && cell.nameEquals(std::string(p, n).c_str())) return true;
        if (row.rowMark != 1) break;
        p += n + 1;
    }
    return false;
}

// Script call that places one module by handing its arguments to setCell with on = 1, so it can
// switch a module off only by giving a column or row outside the grid. If the target is no grid,
// nothing happens and the call still returns 1.
class GridSetCell : public AM_AudioObjectMethod {
public:
    explicit GridSetCell(AM_GridCircuit* grid) : AM_AudioObjectMethod(grid, "IIIIII") {}
    std::int32_t call() override {
        // Argument 0 is not used by the grid.
        if (auto* grid = dynamic_cast<AM_GridCircuit*>(currentTarget()))
            grid->setCell(arguments[1], arguments[2], arguments[3], arguments[4], arguments[5], 1);
        return 1;
    }
    float callFloat() override {
        AM_printMessage("GridSetCell::callFloat\n");
        return 0.0f;
    }
};

class GridClearCells : public AM_AudioObjectMethod {
public:
    explicit GridClearCells(AM_GridCircuit* grid) : AM_AudioObjectMethod(grid, "I") {}
    std::int32_t call() override {
        if (auto* grid = dynamic_cast<AM_GridCircuit*>(currentTarget())) grid->clearGrid();
        return 1;
    }
    float callFloat() override {
        AM_printMessage("GridClearCells::callFloat\n");
        return 0.0f;
    }
};

} // namespace

// The base class is built first and counts its own parameters; the grid's own count is then added
// behind them. Later each addChild raises both counts by one, for the module's state meter, and
// the lookups by index below rely on that order.
AM_GridCircuit::AM_GridCircuit(AM_AudioObjectOwner* owner_, AM_IModuleDirectory* directory_)
    : AM_CircuitObject(owner_, "FXGrid: FXGrid", kChannels, 0), directory(directory_),
      param(AM_GridStructure::empty()), current(AM_GridStructure::empty()),
      defaults(AM_GridStructure::empty()), applied(AM_GridStructure::empty()) {
    numParameters += ownParameterCount;
}

// ---------------------------------------------------------------- building

void AM_GridCircuit::addChild(AM_Tree* node) {
    auto* child = dynamic_cast<AM_AudioObject*>(node);
    AM_ASSERT_TEXT(child != nullptr, "grid children must be audio objects");
    if (child->getNumChannels() > kChannels) {
        AM_printMessage("CIRCUIT ERROR: AudioObject %s needs more Channels than available!\n", child->name);
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(layoutMutex);
    // The next free run record is also the module's place, filled row by row: n = 5 goes to row 1,
    // column 1. It must be read before the base class adds the child.
    const std::int32_t n = runRecordCount;
    if (n >= kMaxModules) {
        AM_printMessage("CIRCUIT ERROR: the grid holds at most %d modules; %s is not added\n", kMaxModules,
                        child->name);
        return;
    }
    const std::int32_t row = n / 4, column = n % 4;
    std::uint32_t flags = loaded ? F::kLoaded : 0;
    if (child->getMessageMask() & AM_ModuleFlag::kGridCellFlag4) flags |= F::kModuleFlag4;
    if (child->getMessageMask() & AM_ModuleFlag::kSideChainInput) flags |= 0x6000;
    // This bit is the inverse of the module's own: it is set when the message mask lacks
    // kGridCellFlag8.
    if (!(child->getMessageMask() & AM_ModuleFlag::kGridCellFlag8)) flags |= F::kModuleFlag8;
    // A new module takes its input from the column it is placed in.
    flags |= (1u << (F::kInputShift + column)) | F::kPlaced;
    AM_GridCell& c = current.cells[row][column];
    AM_GridCell& p = param.cells[row][column];
    c.setName(child->getShortName());
    p.setName(child->getShortName());
    // The two layouts differ on purpose. The cell in current is a catalogue entry, switched off
    // for good, because applyLocked puts a left-out module back only if its entry there lacks kOn.
    // In param, the layout asked for, the first module starts switched on and the rest switched
    // off.
    c.flags = flags | F::kSwitchedOff;
    p.flags = flags | (n == 0 ? F::kOn : F::kSwitchedOff);

    AM_CircuitObject::addChild(child);
    ++ownParameterCount;
    ++numParameters;
    char shortText[16], longText[32];
    std::snprintf(shortText, sizeof shortText, "M%d", static_cast<int>(n + 1));
    std::snprintf(longText, sizeof longText, "Module %d State", static_cast<int>(n + 1));
    ParameterInfo meter(shortText, longText, AM_ParamKind::kMeter, 0.0f, 1.0f, 0.0f, "");
    meter.revision = 8550;
    stateRecords.push_back(meter);
}

// The grid switches its modules through its layout, never through "Active" switches.
bool AM_GridCircuit::isBypassable(AM_AudioObject*) {
    return false;
}

std::int32_t AM_GridCircuit::getVoiceDataSize() {
    return circuitVoiceBytes();
}
std::int32_t AM_GridCircuit::getSharedDataSize() {
    return circuitSharedBytes() + 16;
}

// Null as long as there is no shared state, so callers test the pointer before the value and take
// null as not bypassed.
std::int32_t* AM_GridCircuit::bypassValue() {
    SharedState* s = getCircuitState();
    return s ? static_cast<std::int32_t*>(s->subclassData) : nullptr;
}

// Reads what applyLocked stored last; the relaxed access lets another thread poll it without the
// layout mutex. A record number out of range reads as 0.
float AM_GridCircuit::moduleState(std::int32_t record) const {
    return record >= 0 && record < kMaxModules ? AM_Relaxed::load(moduleStates[record]) : 0.0f;
}

void AM_GridCircuit::prepare(AM_ProcessContext& context_) {
    AM_CircuitObject::prepare(context_);
    std::lock_guard<std::recursive_mutex> lock(layoutMutex);
    // The run records exist only now: apply the layout asked for so far, so that the run order
    // matches it from the first chunk on.
    applyLocked();
    takePublishedPlan(); // still single-threaded: the run records start as the layout says
    // Copied after applyLocked, so a later reset starts from a layout that is already checked,
    // cleaned and accepted.
    defaults = param;
}

// ---------------------------------------------------------------- parameters

const ParameterInfo* AM_GridCircuit::getParameterInfo(std::int32_t index) {
    // Own parameters follow those of the circuit: with a base of 10, index 10 is the structure, 11
    // the bypass switch and 12 the meter of the first module. getParameterPointer splits the index
    // in the same way, and both must stay in step.
    const std::int32_t base = getCircuitParameterCount();
    if (index < base) return AM_CircuitObject::getParameterInfo(index);
    const std::int32_t own = index - base;
    if (own == 0) return &structureRecord();
    if (own == 1) return &bypassRecord();
    const std::int32_t i = own - 2;
    return i >= 0 && i < static_cast<std::int32_t>(stateRecords.size()) ? &stateRecords[i] : nullptr;
}

std::int32_t AM_GridCircuit::getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) {
    const std::int32_t base = getCircuitParameterCount();
    if (index < base) return AM_CircuitObject::getParameterValueNames(index, names);
    names = nullptr;
    if (index - base == 1) {
        names = kOffBypass;
        return 2;
    }
    return 0;
}

void* AM_GridCircuit::getParameterPointer(std::int32_t index) {
    const std::int32_t base = getCircuitParameterCount();
    if (index < base) return AM_CircuitObject::getParameterPointer(index);
    const std::int32_t own = index - base;
    if (own == 0) return &param;
    if (own == 1) return bypassValue();
    const std::int32_t i = own - 2;
    // Limited by the modules really present as well as by the array, so that a meter without a
    // module has no pointer.
    return i >= 0 && i < kMaxModules && i < runRecordCount ? &moduleStates[i] : nullptr;
}

void* AM_GridCircuit::getParameterData(std::int32_t index, std::int32_t* size) {
    if (index != structureParameterIndex()) return nullptr;
    if (size) *size = kStructureCapacity;
    return &param;
}

void AM_GridCircuit::parameterChanged(std::int32_t& index, float& value, float& extra) {
    const std::int32_t base = getCircuitParameterCount();
    if (index < base) {
        AM_CircuitObject::parameterChanged(index, value, extra);
        return;
    }
    // The structure can be written in place through the pointer getParameterPointer gives out, so
    // a change is answered by checking and applying param as it now stands.
    if (index == base) setStructure(); // "Bypass" and the meters need no action
}

void AM_GridCircuit::setParameterComplex(std::int32_t& index, const void* data, std::int32_t length) {
    if (index != structureParameterIndex()) return;
    // Only a block of exactly the full size is taken, as the copy below always reads that many
    // bytes. What it contains is judged later by applyLocked, which puts the last accepted layout
    // back into param if it refuses.
    if (!data || length != kStructureCapacity) {
        AM_printMessage("ERROR: AM_GridCircuit: refusing a Grid Structure of %d bytes (%d expected)", length,
                        kStructureCapacity);
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(layoutMutex);
    std::memcpy(&param, data, AM_GridStructure::kBytes);
    applyLocked();
}

bool AM_GridCircuit::resetParameterToDefault(std::int32_t index) {
    if (index != structureParameterIndex()) return false;
    std::lock_guard<std::recursive_mutex> lock(layoutMutex);
    param = defaults;
    // addChild switches the first module on, and defaults can still carry that; after a reset the
    // first cell is off all the same.
    param.cells[0][0].flags &= ~F::kOn;
    applyLocked();
    return true;
}

// Each call makes a new method object bound to this grid, and the grid keeps no pointer to it. A
// null or unknown name gives nullptr.
AM_ScriptMethod* AM_GridCircuit::getMethod(const char* methodName) {
    if (!methodName) return nullptr;
    if (std::strcmp(methodName, "setCell") == 0) {
        AM_printMessage("okay, let's do GridSetCell()\n");
        return new GridSetCell(this);
    }
    if (std::strcmp(methodName, "clear") == 0) {
        AM_printMessage("okay, let's do GridClearCells()\n");
        return new GridClearCells(this);
    }
    return nullptr;
}

// ---------------------------------------------------------------- layout operations

bool AM_GridCircuit::lookUpModule(std::int32_t moduleIndex, AM_ModuleRow& out) {
    // With a directory its answer is final. Without one the grid searches its own modules and
    // builds a row with just the short name, cut to fit, and the index.
    if (directory) return directory->getModuleInfo(moduleIndex, out);
    for (std::int32_t i = 0; i < runRecordCount; ++i)
        if (AM_AudioObject* m = getRecordModule(i); m && m->moduleIndex == moduleIndex) {
            out = AM_ModuleRow();
            std::snprintf(out.shortName, sizeof out.shortName, "%s", m->getShortName());
            out.moduleIndex = moduleIndex;
            return true;
        }
    return false;
}

void AM_GridCircuit::setShortNamesToCurrent() {
    std::lock_guard<std::recursive_mutex> lock(layoutMutex);
    setShortNamesLocked();
}

// The caller holds layoutMutex. Works on param alone; the names in current stay those the modules
// were added with or renamed to elsewhere.
void AM_GridCircuit::setShortNamesLocked() {
    if (!directory) return; // the children's names are the current ones
    // Before the engine has its module records (the grid is prepared first) the names are still
    // the ones the children were added with: nothing to look up, nothing missing.
    AM_ModuleRow first;
    if (!directory->getModuleInfo(0, first)) return;
    for (auto& row : param.cells)
        for (AM_GridCell& cell : row) {
            if (!cell.isNamed()) continue;
            const std::string text = cell.nameText();
            AM_ModuleRow info;
            // A name the directory does not find stays in the cell and is only reported;
            // applyLocked afterwards drops the cell if no entry of current bears that name.
            if (directory->findModuleInfo(text.c_str(), info))
                cell.setName(info.shortName);
            else
                AM_printMessage("ALERT! AM_GridCircuit::setShortNamesToCurrent() can not find %s",
                                text.c_str());
        }
}

// Flags a cell whose name ends in 1 when no cell bears the same name ending in 2: "EQ1" is marked
// if there is no "EQ2". applyLocked calls this with the mutex already held, which works because
// the mutex is recursive.
void AM_GridCircuit::markSingles() {
    std::lock_guard<std::recursive_mutex> lock(layoutMutex);
    for (auto& row : param.cells)
        for (AM_GridCell& cell : row) {
            if (!cell.isNamed()) continue;
            std::string text = cell.nameText();
            if (text.back() != '1') continue;
            text.back() = '2';
            if (!param.find(text.c_str())) cell.flags |= F::kSingle;
        }
}

bool AM_GridCircuit::setStructure() {
    std::lock_guard<std::recursive_mutex> lock(layoutMutex);
    return applyLocked();
}

// Turns param, the layout asked for, into a run plan; the caller holds layoutMutex. The block is
// checked, its names brought up to date, duplicates and unknown names dropped and outside cells
// moved in. Then each remaining cell is matched by name with current, the catalogue of the grid's
// modules, to fill the plan. Modules the layout forgot are put back last, and the cleaned result
// is kept in applied. Returns false only for a refused block.
bool AM_GridCircuit::applyLocked() {
    AM_GridStructure& P = param;
    AM_GridStructure& C = current;

    // Check before changing anything: a refused block leaves the layout in effect.
    switch (P.check()) {
    case AM_GridStructure::Check::kOk:
        break;
    case AM_GridStructure::Check::kBadTag:
        AM_printMessage("ERROR: Grid Structure with unknown tag 0x%x refused\n", P.tag);
        P = applied;
        return false;
    case AM_GridStructure::Check::kTooManyRows:
        AM_printMessage("wtf myStructure.GridRows > 16!\n");
        P = applied;
        return false;
    case AM_GridStructure::Check::kTooManyColumns:
        AM_printMessage("wtf myStructure.GridChannels > 4!\n");
        P = applied;
        return false;
    }
    P.convertByteOrder();
    // Must come before the names are compared: two cells that name one module differently can then
    // end up with the same name and be caught as duplicates.
    setShortNamesLocked();

    // Duplicates: the cell further left survives, or the upper one within a column.
    for (std::uint32_t a = 0; a < 64; ++a) {
        AM_GridCell& A = P.cells[a / 4][a % 4];
        if (!A.isNamed()) continue;
        for (std::uint32_t b = a + 1; b < 64; ++b) {
            AM_GridCell& B = P.cells[b / 4][b % 4];
            if (!B.isNamed() || !A.sameName(B)) continue;
            // A cell at index 6 (row 1, column 2) and its double at index 8 (row 2, column 0)
            // compare 0 < 2, so the earlier one goes. Indices 1 and 5 share column 1, so the lower
            // one goes.
            if (b % 4 < a % 4) {
                A.clear();
                // A is empty now, so comparing it with further cells would have no meaning.
                break;
            }
            B.clear();
        }
    }

    // The grid's size comes from current, so a block cannot enlarge or shrink the grid. It has to
    // be set before inside and firstFree are asked.
    P.gridChannels = C.gridChannels;
    P.gridRows = C.gridRows;

    // A cell naming no module of the grid is dropped first, so that its place is free for a
    // module moved in from outside; otherwise the next reading of this layout would move it again.
    for (std::uint32_t a = 0; a < 64; ++a) {
        AM_GridCell& cell = P.cells[a / 4][a % 4];
        if (!cell.isNamed()) continue;
        bool known = false;
        for (std::uint32_t i = 0; i < 64 && !known; ++i)
            known = C.cells[i / 4][i % 4].isNamed() && C.cells[i / 4][i % 4].sameName(cell);
        if (!known) cell.clear();
    }

    // Cells outside the grid are moved in and switched off before the run order is built from
    // the positions, so that none of them runs on a channel pair the grid does not have.
    for (std::uint32_t r = 0; r < AM_GridStructure::kMaxRows; ++r)
        for (std::uint32_t c = 0; c < AM_GridStructure::kMaxColumns; ++c) {
            AM_GridCell& cell = P.cells[r][c];
            if (!cell.isNamed() || P.inside(r, c)) continue;
            if (cell.flags & F::kOn) {
                AM_printMessage("WARNING: grid cell %s outside the grid was on; switched off",
                                cell.nameText().c_str());
                cell.switchOff();
            }
            // Swapping leaves the empty cell outside in exchange. If no cell is free, the module
            // stays where it is, switched off.
            if (AM_GridCell* free = P.firstFree(true)) std::swap(*free, cell);
        }

    bool kept[AM_GridStructure::kMaxRows][AM_GridStructure::kMaxColumns] = {};
    const std::int32_t base = getBaseChannel();
    // First channel of the last column's pair, the highest channel an input may start at: 6 for
    // four columns of two channels and base 0.
    const std::int32_t lastInput = (static_cast<std::int32_t>(C.gridChannels) - 1) * kChannelsPerCell + base;
    {
        // Taken after layoutMutex, and held until the plan is published. Order and channels are
        // filled in together, so takePublishedPlan gets them as one consistent set.
        auto writer = lockWriter();
        AM_RunPlan& plan = writerPlan();
        plan.orderLength = 0;
        for (std::uint32_t r = 0; r < AM_GridStructure::kMaxRows; ++r)
            for (std::uint32_t c = 0; c < AM_GridStructure::kMaxColumns; ++c) {
                AM_GridCell& cell = P.cells[r][c];
                if (!cell.isNamed()) continue;
                AM_GridCell* match = nullptr;
                for (std::uint32_t i = 0; i < 64 && !match; ++i)
                    if (C.cells[i / 4][i % 4].isNamed() && C.cells[i / 4][i % 4].sameName(cell)) {
                        match = &C.cells[i / 4][i % 4];
                        kept[i / 4][i % 4] = true;
                    }
                if (!match) {
                    cell.clear(); // names no module of the grid
                    continue;
                }
                const std::string text = cell.nameText();
                const std::int32_t record = findRecordByShortName(text.c_str());
                // The cell stays in the layout but gets no place in the run order and no channels.
                if (record < 0) continue;

                // Each column is one pair of channels: column 2 with base 0 writes to channels 4
                // and 5.
                const std::int32_t output = 2 * static_cast<std::int32_t>(c) + base;
                if (!(cell.flags & F::kOn)) {
                    if (askedActive(record)) requestActive(record, false, AM_RunPlan::kLayout);
                } else {
                    // Activity is requested only where it differs from what was last asked, so
                    // applying an unchanged layout asks for nothing new. Modules enter the order
                    // as the loops meet them, row by row and from left to right, and that is the
                    // order they run in.
                    if (!askedActive(record)) requestActive(record, true, AM_RunPlan::kLayout);
                    if (plan.orderLength < runRecordCount) plan.order[plan.orderLength++] = record;
                }
                // Channels are set for switched-off modules as well, not just for those in the run
                // order.
                plan.outputChannel[record] = static_cast<std::uint8_t>(output);

                if (match->flags & F::kLoaded) {
                    if (cell.flags & F::kSwitchedOff) cell.flags &= ~F::kOn;
                    cell.flags = (cell.flags & ~F::kSwitchedOff) | F::kLoaded;
                }

                std::int32_t input = base;
                // One bit per column chooses the pair to read from. No bit, or more than one,
                // matches no case: the input falls back to the first column and the flags are
                // rewritten to say so.
                switch (cell.flags & F::kInputMask) {
                case 0x100:
                    input = base;
                    break;
                case 0x200:
                    input = base + 2;
                    break;
                case 0x400:
                    input = base + 4;
                    break;
                case 0x800:
                    input = base + 6;
                    break;
                default:
                    cell.flags = (cell.flags & ~F::kInputMask) | 0x100;
                    break;
                }
                // A column the grid does not have is replaced by the cell's own pair. With two
                // columns of two channels and base 0, lastInput is 2; bit 0x400 gives 4, so a cell
                // in column 1 reads channel 2 instead.
                if (input > lastInput) input = output;
                plan.inputChannel[record] = static_cast<std::uint8_t>(input);

                // Whether a module has a side chain is taken from the catalogue, not from the
                // block, so a block that lacks the flag cannot take it away. The column choice
                // does come from the block and is repaired like the input.
                if (match->flags & F::kSideChain) {
                    cell.flags |= F::kSideChain;
                    std::int32_t side = base;
                    switch (cell.flags & F::kSideChainMask) {
                    case 0x4000:
                        side = base;
                        break;
                    case 0x8000:
                        side = base + 2;
                        break;
                    case 0x10000:
                        side = base + 4;
                        break;
                    case 0x20000:
                        side = base + 6;
                        break;
                    default:
                        cell.flags = (cell.flags & ~F::kSideChainMask) | 0x4000;
                        break;
                    }
                    float* buffer = nullptr;
                    // Without a context, or with a channel beyond the work buffers, the module is
                    // given the channel number and a null buffer.
                    if (context && side >= 0 && side < AM_CircuitContext::kWorkChannels)
                        buffer = static_cast<AM_CircuitContext*>(context)->work[side];
                    if (AM_AudioObject* m = getRecordModule(record)) m->setSideChainBuffer(side, buffer);
                }
                // A meter the audio thread polls.
                if (record < kMaxModules)
                    AM_Relaxed::store(moduleStates[record], askedActive(record) ? 1.0f : 0.0f);
            }
        publishPlan();
    }

    // Modules the layout left out go back into free cells, switched off.
    for (std::uint32_t i = 0; i < 64; ++i) {
        AM_GridCell& c = C.cells[i / 4][i % 4];
        // The signed cast passes over empty names and names whose first byte is 0x80 or more,
        // whichever way the platform treats char.
        if (kept[i / 4][i % 4] || static_cast<signed char>(c.name[0]) <= 0 || (c.flags & F::kOn)) continue;
        AM_GridCell* free = P.firstFree(true);
        if (!free) free = P.firstFree(false);
        if (!free) continue;
        std::memcpy(free->name, c.name, AM_GridCell::kNameBytes);
        // The entry's flags come from current, input and side-chain choice included; kOn and bits
        // 28 to 30 are left behind. If no cell was free at all, the module stays out of the
        // layout.
        free->flags = c.flags & ~(F::kOn | 0x70000000u);
    }

    if (directory) directory->recomputeModUsage(false);
    // Runs after the left-out modules are back, so that a partner which is merely switched off
    // still counts as present.
    markSingles();
    // Stored last, so that a block refused later falls back to a complete, cleaned layout.
    applied = P;
    return true;
}

void AM_GridCircuit::clearGrid() {
    std::lock_guard<std::recursive_mutex> lock(layoutMutex);
    // The cells are switched off through switchOff rather than emptied with clear, and applyLocked
    // then takes the modules out of the run order.
    for (std::uint32_t r = 0; r < AM_GridStructure::kMaxRows; ++r)
        for (std::uint32_t c = 0; c < AM_GridStructure::kMaxColumns; ++c)
            if (param.inside(r, c)) param.cells[r][c].switchOff();
    applyLocked();
}

// Moves one module to a cell and sets its input, side chain and switch, then applies the whole
// layout. A module index that cannot be looked up changes nothing.
void AM_GridCircuit::setCell(std::int32_t column, std::int32_t row, std::int32_t moduleIndex,
                             std::int32_t inputColumn, std::int32_t sideChainColumn, std::int32_t on) {
    std::lock_guard<std::recursive_mutex> lock(layoutMutex);
    AM_ModuleRow info;
    if (!lookUpModule(moduleIndex, info)) return;
    // Stops at the first zero, so a row with several names yields the first one. The search
    // accepts any of them, and the cell found is then renamed to the first.
    const std::size_t firstLength = strnlen(info.shortName, sizeof info.shortName - 1);
    const std::string firstName(info.shortName, firstLength);

    AM_GridCell* found = nullptr;
    for (std::uint32_t r = 0; r < param.gridRows && r < AM_GridStructure::kMaxRows && !found; ++r)
        for (std::uint32_t c = 0; c < param.gridChannels && c < AM_GridStructure::kMaxColumns && !found; ++c)
            if (param.cells[r][c].isNamed() && rowHasName(info, param.cells[r][c]))
                found = &param.cells[r][c];
    if (found)
        found->setName(firstName.c_str());
    else
        found = &param.cells[0][0];

    const auto columns = static_cast<std::int32_t>(param.gridChannels);
    const auto rows = static_cast<std::int32_t>(param.gridRows);
    const auto badColumn = [columns](std::int32_t c) { return c < 0 || c >= columns; };
    // Any position outside the grid switches the module off where it stands, so a column of -1
    // serves as "off". The side-chain column is checked even for modules without a side chain, so
    // callers must pass a valid one. The test also guards the cell index and the shifts below.
    if (badColumn(column) || badColumn(inputColumn) || badColumn(sideChainColumn) || row < 0 || row >= rows) {
        found->switchOff();
    } else {
        AM_GridCell* target = &param.cells[row][column];
        if (target != found) {
            // The cell's previous occupant is switched off and takes the place the module came
            // from, so neither is lost. This must be skipped when the module is already there, as
            // there is nothing to exchange.
            target->switchOff();
            std::swap(*target, *found);
        }
        // kSwitchedOff is cleared in both cases: applyLocked lets it override kOn for a loaded
        // module, so a leftover bit would undo the request.
        if (on)
            target->flags = (target->flags & ~F::kSwitchedOff) | F::kOn;
        else
            target->flags &= ~(F::kOn | F::kSwitchedOff);
        // The old choice is replaced, not added to, because applyLocked accepts a single input bit
        // and treats two as invalid.
        target->flags = (target->flags & ~F::kInputMask) | (1u << (F::kInputShift + inputColumn));
        if (target->flags & F::kSideChain)
            target->flags =
                (target->flags & ~F::kSideChainMask) | (1u << (F::kSideChainShift + sideChainColumn));
    }
    applyLocked();
}

// Marks both layouts, since applyLocked reads the flag from the matching entry in current. Modules
// added later get it from loaded. Nothing is applied here; the flag takes effect at the next
// apply.
void AM_GridCircuit::markLoaded() {
    std::lock_guard<std::recursive_mutex> lock(layoutMutex);
    loaded = true;
    for (AM_GridStructure* s : {&param, &current})
        for (auto& row : s->cells)
            for (AM_GridCell& cell : row)
                if (cell.isNamed()) cell.flags |= F::kLoaded;
}

void AM_GridCircuit::setCellActive(std::int32_t row, std::int32_t column, std::int32_t on) {
    // Checked against the size of the cell array, not of the grid. A named cell outside the grid
    // can thus be set on here, but applyLocked switches it off again.
    if (row < 0 || row >= static_cast<std::int32_t>(AM_GridStructure::kMaxRows) || column < 0 ||
        column >= static_cast<std::int32_t>(AM_GridStructure::kMaxColumns))
        return;
    std::lock_guard<std::recursive_mutex> lock(layoutMutex);
    AM_GridCell& cell = param.cells[row][column];
    if (on == 1)
        cell.flags |= F::kOn;
    else
        cell.flags &= ~F::kOn;
    applyLocked();
}

// ---------------------------------------------------------------- processing

AM_ProcessRoutine AM_GridCircuit::getProcessRoutine(AM_ProcessContext& context_) {
    return static_cast<AM_CircuitContext&>(context_).hasModulationSlots() ? &AM_GridCircuit::processModulated
                                                                          : &AM_GridCircuit::processPlain;
}

void AM_GridCircuit::processModulated(std::int32_t& start, std::int32_t& length, AM_RunRecord& record,
                                      AM_ProcessContext& context_) {
    run(true, start, length, record, context_);
}

void AM_GridCircuit::processPlain(std::int32_t& start, std::int32_t& length, AM_RunRecord& record,
                                  AM_ProcessContext& context_) {
    run(false, start, length, record, context_);
}

// Tells whether restChunks may stand in for run. A waiting plan forbids it, because run is what
// takes the plan over and resting would delay the new layout. The answer is yes when bypassed or
// with nothing in the active list; otherwise each effect that run would call must agree.
bool AM_GridCircuit::restsThrough(const AM_RunRecord& record, const AM_RestRun& run,
                                  const AM_ProcessContext& context) {
    if (record.routine != &AM_GridCircuit::processPlain || record.module != this || planWaiting())
        return false;
    const SharedState* s = getCircuitState();
    if (s == nullptr) return false;
    if (const std::int32_t* bypass = bypassValue(); bypass && *bypass != 0) return true;
    // Every effect that runs answers for its chunks (none of them crossfades or takes the long way).
    for (std::int32_t k = 0; k < kActiveListSize && s->activeList[k] != kActiveListEnd; ++k) {
        const AM_RunRecord& own = s->runRecords[s->activeList[k]];
        if (s->needsRunModule[k] || own.crossfading) return false;
        if (!(own.flags & 1) || !own.routine) continue;
        if (own.module == nullptr || !own.module->restsThrough(childRecord(own, record, 0), run, context))
            return false;
    }
    return true;
}

// Leaves the state that run would have left behind, without processing. It relies on the shared
// state being there, which restsThrough checks before it agrees. Fades need no copying back, as
// restsThrough refuses while an effect crossfades.
void AM_GridCircuit::restChunks(AM_RunRecord& record, const AM_RestRun& run, AM_ProcessContext& context) {
    if (auto* v = static_cast<VoiceState*>(record.voiceState)) {
        v->chunkLength = run.last;
        v->chunkStart = 0;
    }
    if (const std::int32_t* bypass = bypassValue(); bypass && *bypass != 0) return;
    SharedState* s = getCircuitState();
    std::int32_t carried = 0; // as run passes it
    for (std::int32_t k = 0; k < kActiveListSize && s->activeList[k] != kActiveListEnd; ++k) {
        const AM_RunRecord& own = s->runRecords[s->activeList[k]];
        AM_RunRecord child = childRecord(own, record, carried);
        if ((child.flags & 1) && child.routine) child.module->restChunks(child, run, context);
        carried = child.flags & 0x20;
    }
    record.flags = (record.flags & ~0x20) | carried;
}

// Makes a copy of the effect's record for one call, with the voice fields of the grid's own
// record. carried must be 0 or 0x20, since it is put into the flags as it is.
AM_RunRecord AM_GridCircuit::childRecord(const AM_RunRecord& own, const AM_RunRecord& record,
                                         std::int32_t carried) {
    // The grid's one set of effects runs in the voice it is called for.
    AM_RunRecord child = own;
    child.mode = record.mode;
    child.secondMode = record.secondMode;
    child.voiceNumber = record.voiceNumber;
    child.voiceOffset = record.voiceOffset;
    child.voiceData = record.voiceData;
    // The offset counts floats, so 8 moves the pointer by 32 bytes. A null state must stay null,
    // hence the test.
    if (child.voiceState) child.voiceState = static_cast<float*>(child.voiceState) + record.voiceOffset;
    child.flags = (child.flags & ~0x20) | carried;
    return child;
}

void AM_GridCircuit::run(bool modulated, std::int32_t& start, std::int32_t& length, AM_RunRecord& record,
                         AM_ProcessContext& context_) {
    auto* self = static_cast<AM_GridCircuit*>(record.module);
    auto& ctx = static_cast<AM_CircuitContext&>(context_);
    if (auto* v = static_cast<VoiceState*>(record.voiceState)) {
        v->chunkLength = length;
        v->chunkStart = start;
    }
    // Comes before the bypass test, so that layout changes are taken over even while the grid is
    // bypassed. The active list must not be read before this.
    self->takePublishedPlan();
    if (const std::int32_t* bypass = self->bypassValue(); bypass && *bypass != 0) return;
    SharedState* s = self->getCircuitState();
    if (!modulated && s->activeList[0] == kActiveListEnd) {
        // No effect running (the usual idle chunk): nothing carried, no loop to set up.
        record.flags &= ~0x20;
        return;
    }
    // Undone by restoreSlots at the end; a return added in between would leave the slots applied.
    if (modulated) ctx.applySlots(s->circuitRow, start, length);
    std::int32_t carried = 0; // bit 0x20, passed from child to child
    for (std::int32_t k = 0; k < kActiveListSize && s->activeList[k] != kActiveListEnd; ++k) {
        AM_RunRecord& own = s->runRecords[s->activeList[k]];
        AM_RunRecord child = childRecord(own, record, carried);
        // One of three ways is taken, the first that fits. An effect with no way to run is
        // skipped, and its copy still hands the carried bit on unchanged.
        if (s->needsRunModule[k])
            self->runModule(start, length, child, context_);
        else if (child.crossfading)
            self->runModuleChunked(start, length, child, context_);
        else if ((child.flags & 1) && child.routine)
            child.routine(start, length, child, context_);
        carried = child.flags & 0x20;
        // Just the fade fields go back into the lasting record. Storing the whole copy would keep
        // the shifted voiceState, and the offset would be added again at every chunk.
        own.crossfading = child.crossfading;
        own.fadePosition = child.fadePosition;
    }
    // The bit the last effect left goes out through the grid's own record; the other flags are
    // untouched.
    record.flags = (record.flags & ~0x20) | carried;
    if (modulated) ctx.restoreSlots(s->circuitRow);
}
