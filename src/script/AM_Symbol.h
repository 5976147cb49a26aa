// A script function as the keyword manager lists it (also the root symbol "main"): where its code
// starts, its signature and its parameter variables. Symbols form a singly linked list; deleting
// one deletes the rest of its list.
#pragma once

#include <cstdint>

struct AM_ScriptVariable;

struct AM_Symbol {
    static constexpr int kMaxName = 63;
    static constexpr int kMaxParameters = 15;

    // name is cut to 63 characters.
    explicit AM_Symbol(const char* name);
    ~AM_Symbol();
    AM_Symbol(const AM_Symbol&) = delete;
    AM_Symbol& operator=(const AM_Symbol&) = delete;

    // Appends a parameter letter ("F", "I", "C") and its variable; false when 15 are held.
    bool addParameter(char letter, AM_ScriptVariable* variable);
    std::int32_t parameterCount() const { return signatureLength > 0 ? signatureLength - 1 : 0; }

    std::int32_t value = 0; // index of the first record of the body
    char name[kMaxName + 1] = {};
    std::int32_t signatureLength = 0; // letters: the result, then one per parameter
    char signature[kMaxParameters + 2] = {};
    AM_ScriptVariable* parameters[kMaxParameters] = {};
    AM_Symbol* next = nullptr;
};
