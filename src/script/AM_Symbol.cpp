// A script function symbol: its name, parameters added with their signature letters, and the deletion
// of the rest of the symbol list without recursion.
#include "script/AM_Symbol.h"

#include <cstdio>
#include <cstring>

AM_Symbol::AM_Symbol(const char* name_) {
    if (name_) std::snprintf(name, sizeof name, "%s", name_);
}

AM_Symbol::~AM_Symbol() {
    AM_Symbol* rest = next;
    next = nullptr;
    while (rest) {
        AM_Symbol* following = rest->next;
        rest->next = nullptr;
        delete rest;
        rest = following;
    }
}

bool AM_Symbol::addParameter(char letter, AM_ScriptVariable* variable) {
    if (signatureLength < 1 || parameterCount() >= kMaxParameters) return false;
    parameters[parameterCount()] = variable;
    signature[signatureLength++] = letter;
    signature[signatureLength] = '\0';
    return true;
}
