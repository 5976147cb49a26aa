// The keyword manager base: built-in function look-up, the lists of script functions and of accessors
// it owns, and their deletion on reset.
#include "script/KeyWordMan.h"

#include "engine/AMM_ObjectAccessor.h"
#include "foundation/AM_Log.h"

#include <algorithm>
#include <cstring>

namespace {
void copyNameBounded(char* out, std::size_t capacity, const char* text) {
    const std::size_t n = std::min(std::strlen(text), capacity - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}
} // namespace

KeyWordMan::KeyWordMan() : functionList(new AM_Symbol("main")) {}

KeyWordMan::~KeyWordMan() {
    reset();
}

const AM_FunctionEntry* KeyWordMan::findFunction(const char* name) {
    if (!name) return nullptr;
    if (const AM_FunctionEntry* builtIn = AM_findBuiltInFunction(name)) return builtIn;
    AM_printMessage("searching function '%s'\n", name);
    for (AM_Symbol* s = functionList; s; s = s->next) {
        if (std::strcmp(s->name, name) != 0) continue;
        AM_printMessage("found Symbol '%s'\n", s->name);
        functionEntry = AM_FunctionEntry{};
        // The entry's fields are shorter than the symbol's; callers read the symbol's own.
        copyNameBounded(functionEntry.name, sizeof functionEntry.name, s->name);
        copyNameBounded(functionEntry.signature, sizeof functionEntry.signature, s->signature);
        functionEntry.count = s->signatureLength;
        functionEntry.handler = AM_scriptCallHandler();
        functionEntry.symbol = s;
        return &functionEntry;
    }
    AM_printMessage("Not found... returning NULL\n");
    return nullptr;
}

AMM_ObjectAccessor* KeyWordMan::registerAccessor(AMM_ObjectAccessor* accessor) {
    AMM_ObjectAccessor* previous = accessorList;
    if (!accessor) return previous;
    accessor->next = accessorList;
    accessorList = accessor;
    return previous;
}

AM_Symbol* KeyWordMan::registerFunction(AM_Symbol* symbol) {
    AM_Symbol* previous = functionList;
    if (!symbol) return previous;
    symbol->next = functionList;
    functionList = symbol;
    return previous;
}

void KeyWordMan::reset() {
    delete accessorList; // each deletes the rest of its list
    accessorList = nullptr;
    delete functionList;
    functionList = nullptr;
}
