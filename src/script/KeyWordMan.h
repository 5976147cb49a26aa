// Base of the script compiler's keyword managers: how the compiler resolves the names it does not
// declare itself. Built-in functions come from the machine's table, script functions from the
// manager's function list; dotted names ("Env1.Attack", "FXGrid.setCell") become property
// accessors and method objects that the manager makes, keeps on its accessor list and deletes in
// reset. The base resolves no dotted name; a concrete manager (the parameter manager's) does.
#pragma once

#include "script/AM_ScriptCode.h"
#include "script/AM_Symbol.h"

#include <cstdint>

class AMM_ObjectAccessor;
class AM_AudioObjectMethod;

class KeyWordMan {
public:
    static constexpr int kNameParts = 8;
    static constexpr int kPartLength = 32;

    // The function list starts with the root symbol "main".
    KeyWordMan();
    virtual ~KeyWordMan();
    KeyWordMan(const KeyWordMan&) = delete;
    KeyWordMan& operator=(const KeyWordMan&) = delete;

    // Built-in table first, then the script functions. The entry of a script function is a member
    // of the manager, valid until the next call.
    virtual const AM_FunctionEntry* findFunction(const char* name);
    // A registered accessor or method object for the dotted name; none in the base.
    virtual AMM_ObjectAccessor* resolveProperty(const char* /*dottedName*/) { return nullptr; }
    virtual AM_AudioObjectMethod* resolveMethod(const char* /*dottedName*/) { return nullptr; }
    // Push onto the accessor list or the function list, taking ownership; return the previous head.
    virtual AMM_ObjectAccessor* registerAccessor(AMM_ObjectAccessor* accessor);
    virtual AM_Symbol* registerFunction(AM_Symbol* symbol);
    // Deletes both lists, leaving them empty.
    virtual void reset();
    // The parameter manager's context level, and writes, reads and method calls by dotted name for
    // callers other than scripts; the concrete manager supplies them.
    virtual std::int32_t getContextLevel() = 0;
    virtual void setContextLevel(std::int32_t level) = 0;
    virtual bool set(const char* name, float value) = 0;
    virtual bool get(const char* name, float& out) = 0;
    virtual bool callMethod(const char* /*name*/, const float* /*arguments*/, std::int32_t /*count*/) {
        return false;
    }
    virtual void setUserPointer(void* user) { userPointer = user; }
    virtual void* getUserPointer() { return userPointer; }

    AM_Symbol* functions() const { return functionList; }
    AMM_ObjectAccessor* accessors() const { return accessorList; }

protected:
    char nameParts[kNameParts][kPartLength] = {};

private:
    AMM_ObjectAccessor* accessorList = nullptr;
    void* userPointer = nullptr;
    AM_Symbol* functionList = nullptr;
    AM_FunctionEntry functionEntry{};
};
