// Script method objects: what a module hands the script engine for a method it offers
// (AM_AudioObject::getMethod). The script engine fills the arguments and the target number, then
// calls the object. The caller of getMethod owns the object.
#pragma once

#include "engine/AMM_ObjectAccessor.h"

#include <cstdint>

class AM_AudioObject;

// The method interface the module base hands out.
struct AM_ScriptMethod : AMM_ObjectAccessor {
    // Runs the method; returns 1.
    virtual std::int32_t call() = 0;
    // Runs the method as a float function.
    virtual float callFloat() = 0;
};

class AM_AudioObjectMethod : public AM_ScriptMethod {
public:
    static constexpr int kMaxArguments = 8;
    static constexpr int kMaxTargets = 8;

    // argumentTypes: the result letter, then one per argument ("F" float, "I" int, "f" and "i" an
    // array passed by its slot), at most 8; arguments[k] receives the argument of letter k.
    AM_AudioObjectMethod(AM_AudioObject* target, const char* argumentTypes);

    // The target chosen by targetNumber (1-based), clamped to the list.
    AM_AudioObject* currentTarget() const;
    bool addTarget(AM_AudioObject* target);

    char argumentTypes[kMaxArguments + 1] = {};
    std::int32_t argumentCount = 0;
    std::int32_t arguments[kMaxArguments] = {}; // argument 0 first
    AM_AudioObject* targets[kMaxTargets] = {};
    std::int32_t targetCount = 0;
    std::int32_t targetNumber = 1; // set by the script engine before a call
};
