// The machine half of AM_MachineCompiler: variables, scopes, the run of a section, script calls
// and the dump at the end of a reading.
#include "script/AM_MachineCompiler.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_Memory.h"
#include "script/AM_ExpScope.h"
#include "script/AM_Symbol.h"
#include "script/KeyWordMan.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// The save area of one script call: the caller's live registers and the parameters' values.
struct AM_MachineCompiler::CallFrame {
    float floats[kRegisters];
    std::int32_t ints[kRegisters];
    std::uint32_t parameters[AM_Symbol::kMaxParameters];
};

// The root scope is created and entered here while scopeDepth stays 0, so variables declared
// outside any openScope carry depth 0.
AM_MachineCompiler::AM_MachineCompiler(KeyWordMan* keywords_)
    : keywordMan(keywords_), code(std::make_unique<ByteCode[]>(kCodeSize)),
      frames(std::make_unique<CallFrame[]>(kMaxCallDepth)) {
    currentScope = new ExpScope(nullptr, this);
    currentScope->enter();
}

// The keyword manager's functions point at this machine's variables: they go with it.
AM_MachineCompiler::~AM_MachineCompiler() {
    freeAll(false);
    if (keywordMan) keywordMan->reset();
}

// Values are logged before the arrays are released, because the dump reads its elements from those
// blocks. List heads, blocks and scope pointers are cleared on the way, so a second call, as the
// destructor makes after dumpAndFreeVariables, finds nothing left to free.
void AM_MachineCompiler::freeAll(bool log) {
    auto dumpList = [&](AM_ScriptVariable*& head) {
        while (head) {
            AM_ScriptVariable* v = head;
            head = v->next;
            if (log) {
                switch (v->kind) {
                case AM_ScriptVariable::kFloat:
                    AM_printMessage("%s = %.2f\n", v->name, floatVars[v->slot]);
                    break;
                case AM_ScriptVariable::kInt:
                    AM_printMessage("%s = %d\n", v->name, intVars[v->slot]);
                    break;
                default: {
                    const ArrayBlock& block =
                        v->kind == AM_ScriptVariable::kFloatArray ? floatArrays[v->slot] : intArrays[v->slot];
                    if (!block.data) {
                        AM_printMessage("Aaargh! %s is NULL\n", v->name);
                        break;
                    }
                    for (std::int32_t k = 0; k < block.length; ++k) {
                        // At most 31 name characters, 4 of brackets and blanks and 11 of number
                        // make 46 plus the terminator, so 64 is enough. The flag sets a blank
                        // before a non-negative index.
                        char element[64]; // the framework's printing knows no space flag
                        std::snprintf(element, sizeof element, "%s[ % d ]", v->name, k);
                        if (v->kind == AM_ScriptVariable::kFloatArray)
                            AM_printMessage("%s = %f\n", element, static_cast<const float*>(block.data)[k]);
                        else
                            AM_printMessage("%s = %d\n", element,
                                            static_cast<const std::int32_t*>(block.data)[k]);
                    }
                }
                }
            }
            delete v;
        }
    };
    for (AM_ScriptVariable*& bucket : buckets)
        dumpList(bucket);
    dumpList(closedVariables);
    for (ArrayBlock* blocks : {floatArrays, intArrays})
        for (int k = 0; k < kArrays; ++k) {
            if (blocks[k].data) AM_TRACKED_FREE(blocks[k].data);
            blocks[k] = ArrayBlock{};
        }
    arrayBytes = 0;
    while (currentScope) {
        ExpScope* parent = currentScope->parent;
        delete currentScope;
        currentScope = parent;
    }
    scopeDepth = 0;
}

// No scope is left after this; openScope makes a new root when it finds none.
void AM_MachineCompiler::dumpAndFreeVariables() {
    freeAll(true);
    if (keywordMan) keywordMan->reset();
}

// Names are unique over all open scopes. An inner declaration that equals an outer one in kind and
// count returns the outer variable with its present value, and one that differs is refused, so
// nothing is shadowed.
AM_ScriptVariable* AM_MachineCompiler::createVariable(const char* name, std::int32_t type,
                                                      std::int32_t count) {
    if (!name) return nullptr;
    // Adding 2 turns a scalar kind into its array kind: type 1 with count 8 gives 3, kIntArray.
    const std::int32_t kind = type + (count > 0 ? 2 : 0);
    if (type < 0 || kind > 3) {
        AM_printMessage("ERROR can't create variable %s of type %d\n", name, kind);
        return nullptr;
    }
    const std::size_t length = std::strlen(name);
    if (length == 0 || length > AM_ScriptVariable::kMaxName) {
        AM_printMessage("ERROR can't create variable %s of type %d\n", name, kind);
        return nullptr;
    }
    // The name's length picks the bucket: "gain" goes to bucket 3. The length check above keeps
    // the index within 0 to 30 and leaves room for the terminator in name.
    AM_ScriptVariable*& bucket = buckets[length - 1];
    for (AM_ScriptVariable* v = bucket; v; v = v->next)
        if (std::strcmp(v->name, name) == 0) {
            if (v->kind == kind && v->count == (count > 0 ? count : 0)) return v;
            AM_printMessage("ERROR can't redeclare variable %s\n", name);
            return nullptr;
        }
    std::int32_t slot = 0;
    switch (kind) {
    case AM_ScriptVariable::kFloat:
        if (floatVarCount >= kFloatVariables) {
            AM_printMessage("OUT OF MEMORY ERROR: can't create float %s\n", name);
            return nullptr;
        }
        // Slots only count up. closeScope does not give them back, so a closed variable keeps its
        // value for findVariable and the final dump, and the limit counts closed variables too.
        slot = floatVarCount++;
        floatVars[slot] = 0.0f;
        break;
    case AM_ScriptVariable::kInt:
        if (intVarCount >= kIntVariables) {
            AM_printMessage("OUT OF MEMORY ERROR: can't create int %s\n", name);
            return nullptr;
        }
        slot = intVarCount++;
        intVars[slot] = 0;
        break;
    default: {
        const bool isFloat = kind == AM_ScriptVariable::kFloatArray;
        std::int32_t& used = isFloat ? floatArrayCount : intArrayCount;
        if (used >= kArrays) {
            AM_printMessage(isFloat ? "OUT OF MEMORY ERROR: can't create float array %s\n"
                                    : "OUT OF MEMORY ERROR: can't create int array %s\n",
                            name);
            return nullptr;
        }
        // All arrays of a machine share a few MiB: a preset cannot make the reader allocate more.
        const std::int64_t bytes = static_cast<std::int64_t>(count) * 4;
        // Float and int arrays share 4194304 bytes. After one array of 1000000 elements 194304
        // bytes remain, so another of 48576 elements still fits and one of 48577 is refused.
        if (bytes > kArrayStorageLimit - arrayBytes) {
            AM_printMessage(isFloat ? "OUT OF MEMORY ERROR: can't create float array %s[ %d ]\n"
                                    : "OUT OF MEMORY ERROR: can't create int array %s[ %d ]\n",
                            name, count);
            return nullptr;
        }
        void* data = AM_TRACKED_ALLOC(static_cast<std::uint64_t>(bytes));
        std::memset(data, 0, static_cast<std::size_t>(bytes));
        arrayBytes += bytes;
        slot = used++;
        (isFloat ? floatArrays : intArrays)[slot] = ArrayBlock{data, count};
    }
    }
    auto* v = new AM_ScriptVariable;
    std::memcpy(v->name, name, length);
    v->slot = slot;
    v->kind = kind;
    v->count = count > 0 ? count : 0;
    v->scopeDepth = scopeDepth;
    // New variables go to the front, so the deepest scope comes first in a bucket; closeScope
    // relies on that order.
    v->next = bucket;
    bucket = v;
    return v;
}

void AM_MachineCompiler::openScope() {
    ++scopeDepth;
    if (!currentScope) currentScope = new ExpScope(nullptr, this);
    currentScope->enter();
}

void AM_MachineCompiler::closeScope() {
    if (currentScope && !currentScope->leave()) {
        ExpScope* parent = currentScope->parent;
        delete currentScope;
        currentScope = parent;
    }
    // The variables of the closing depth sit at the front of their bucket, so each scan stops at
    // the first one from an outer scope. They are moved, not deleted, because script functions may
    // still point at them as parameters and the dump still lists them. A 31-character name lands
    // in bucket 30, so the last bucket needs no visit.
    for (int b = 0; b < kBuckets - 1; ++b)
        while (buckets[b] && buckets[b]->scopeDepth == scopeDepth) {
            AM_ScriptVariable* v = buckets[b];
            buckets[b] = v->next;
            v->next = closedVariables;
            closedVariables = v;
        }
    if (scopeDepth > 0) --scopeDepth;
}

AM_ScriptVariable* AM_MachineCompiler::visibleVariable(const char* name) const {
    const std::size_t length = name ? std::strlen(name) : 0;
    if (length == 0 || length > AM_ScriptVariable::kMaxName) return nullptr;
    for (AM_ScriptVariable* v = buckets[length - 1]; v; v = v->next)
        if (std::strcmp(v->name, name) == 0) return v;
    return nullptr;
}

const AM_ScriptVariable* AM_MachineCompiler::findVariable(const char* name) const {
    if (!name) return nullptr;
    const std::size_t length = std::strlen(name);
    if (length == 0 || length > AM_ScriptVariable::kMaxName) return nullptr;
    for (const AM_ScriptVariable* v = buckets[length - 1]; v; v = v->next)
        if (std::strcmp(v->name, name) == 0) return v;
    // The variable closed last is at the front, so it wins when two closed ones share a name.
    for (const AM_ScriptVariable* v = closedVariables; v; v = v->next)
        if (std::strcmp(v->name, name) == 0) return v;
    return nullptr;
}

float AM_MachineCompiler::floatElement(std::int32_t slot, std::int32_t index) const {
    if (slot < 0 || slot >= kArrays) return 0.0f;
    const ArrayBlock& b = floatArrays[slot];
    return b.data && index >= 0 && index < b.length ? static_cast<const float*>(b.data)[index] : 0.0f;
}

std::int32_t AM_MachineCompiler::intElement(std::int32_t slot, std::int32_t index) const {
    if (slot < 0 || slot >= kArrays) return 0;
    const ArrayBlock& b = intArrays[slot];
    return b.data && index >= 0 && index < b.length ? static_cast<const std::int32_t*>(b.data)[index] : 0;
}

// ---------------------------------------------------------------- running

void AM_MachineCompiler::stopMachine(const char* message) {
    // Only the first reason is logged. The flag then ends every nested callScript and the run
    // itself, and stays set until the next run clears it.
    if (!stopped) AM_printMessage("%s", message);
    stopped = true;
}

// Runs records until a handler returns false. The handlers move ip themselves; when a chain ends,
// ip is taken to rest on its last record, which run steps over and callScript tests for RTS.
AM_MachineCompiler::ChainEnd AM_MachineCompiler::runChain() {
    for (;;) {
        if (ip < 0 || ip >= kCodeSize) return ChainEnd::MissingHandler;
        const ByteCode& r = code[ip];
        if (!r.handler) return ChainEnd::MissingHandler;
        // Every record counts: a chain that never completes is bounded as well.
        if (++executed > kRecordBudget) {
            stopMachine("stopped machine after 4000000 instructions\n");
            return ChainEnd::Stopped;
        }
        if (!r.handler(*this, r)) return stopped ? ChainEnd::Stopped : ChainEnd::Ended;
    }
}

// The counters are reset here and not in callScript, so the limits cover a run together with all
// the script calls it makes. Variables keep the values of earlier runs.
void AM_MachineCompiler::run(std::int32_t first, std::int32_t end) {
    chainCounter = 0;
    executed = 0;
    callDepth = 0;
    stopped = false;
    ip = first;
    while (ip < end && !stopped) {
        const ChainEnd how = runChain();
        if (how == ChainEnd::Stopped) break;
        if (how == ChainEnd::MissingHandler) {
            AM_printMessage("stopped machine after missing callback in %d\n", ip);
            break;
        }
        if (++chainCounter > kChainLimit) {
            AM_printMessage("stopped machine after 100000 instruction chains\n");
            break;
        }
        ++ip;
    }
    // ip is also where emit writes the next record. Setting it to end, even after an early stop,
    // makes the next section's records follow these instead of overwriting them.
    ip = end;
}

// registerA and registerB name the first float and int argument registers; the registers below
// them hold the caller's live values. Parameters are ordinary variables, so their old values are
// saved before the arguments go in and put back at the end, which is what lets a function call
// itself.
bool AM_MachineCompiler::callScript(const ByteCode& record) {
    auto* symbol = static_cast<AM_Symbol*>(record.operand.p);
    if (!symbol) {
        ++ip;
        return true;
    }
    // Each call nests the native stack by one run loop; a runaway recursion stops the machine.
    if (callDepth >= kMaxCallDepth) {
        stopMachine("stopped machine after 256 nested function calls\n");
        return false;
    }
    const int liveFloats = std::min<int>(record.registerA, kRegisters);
    const int liveInts = std::min<int>(record.registerB, kRegisters);
    CallFrame& frame = frames[static_cast<std::size_t>(callDepth++)];
    std::copy_n(floatRegisters, liveFloats, frame.floats);
    std::copy_n(intRegisters, liveInts, frame.ints);
    const int parameters = std::min<int>(symbol->parameterCount(), AM_Symbol::kMaxParameters);
    // With signature "FFIF", registerA 3 and registerB 1, the parameters come from float 3, int 1
    // and float 4, and the result later goes to float 3.
    int f = record.registerA, i = record.registerB;
    for (int k = 0; k < parameters; ++k) {
        const AM_ScriptVariable* v = symbol->parameters[k];
        const char letter = symbol->signature[k + 1];
        if (!v) continue;
        if (letter == 'F' && v->kind == AM_ScriptVariable::kFloat) {
            std::memcpy(&frame.parameters[k], &floatVars[v->slot], 4);
            floatVars[v->slot] = floatRegisters[f++];
        } else if (letter == 'I' && v->kind == AM_ScriptVariable::kInt) {
            std::memcpy(&frame.parameters[k], &intVars[v->slot], 4);
            intVars[v->slot] = intRegisters[i++];
        } else {
            AM_printMessage("ERROR: unknown ObjFunc Attribute '%c' on execution\n", letter);
        }
    }
    const std::int32_t caller = ip;
    ip = symbol->value;
    for (;;) {
        const ChainEnd how = runChain();
        if (how == ChainEnd::Stopped) break;
        if (how == ChainEnd::MissingHandler) {
            // This ends only the call: stopped stays false, so the caller goes on with its next
            // record.
            AM_printMessage("returning from function after missing callback in %d\n", ip);
            break;
        }
        if (code[ip].opcode == AM_ScriptOp::RTS) break;
        if (++chainCounter > kChainLimit) {
            // The whole run is over: callers would otherwise call again and log this once per call.
            stopMachine("returning from function after 100000 instruction chains\n");
            break;
        }
        ++ip;
    }
    // The result moves up before the caller's registers are restored. The restore touches only
    // registers below registerA: with registerA 3 it rewrites 0 to 2 and leaves the result in 3.
    if (symbol->signature[0] == 'F')
        floatRegisters[record.registerA] = floatRegisters[0];
    else if (symbol->signature[0] == 'I')
        intRegisters[record.registerB] = intRegisters[0];
    std::copy_n(frame.floats, liveFloats, floatRegisters);
    std::copy_n(frame.ints, liveInts, intRegisters);
    // Going backwards matters when one variable serves as two parameters. With x = 5 and arguments
    // 1 and 2 the saved values are 5, then 1; writing back 1, then 5 leaves x as it was.
    for (int k = parameters - 1; k >= 0; --k) {
        const AM_ScriptVariable* v = symbol->parameters[k];
        const char letter = symbol->signature[k + 1];
        if (!v) continue;
        if (letter == 'F' && v->kind == AM_ScriptVariable::kFloat)
            std::memcpy(&floatVars[v->slot], &frame.parameters[k], 4);
        else if (letter == 'I' && v->kind == AM_ScriptVariable::kInt)
            std::memcpy(&intVars[v->slot], &frame.parameters[k], 4);
    }
    --callDepth;
    ip = caller + 1;
    return !stopped;
}
