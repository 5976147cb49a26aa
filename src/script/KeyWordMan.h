// Base of the script compiler's keyword managers: how the compiler resolves names it does not
// declare itself. A dotted name ("FXGrid.setCell") is handed whole to get, set or callMethod.
// The context-level pair, get, set and callMethod are for the concrete manager to supply.
#pragma once

#include <cstdint>
#include <string>

class AM_AudioObjectMethod;

// A symbol of the script language; symbols form singly linked lists.
struct AM_Symbol {
    AM_Symbol(const char* name, std::int32_t kind);
    std::string name;
    std::int32_t kind = 0;
    AM_Symbol* next = nullptr;
};

class KeyWordMan {
public:
    KeyWordMan() = default;
    virtual ~KeyWordMan();
    KeyWordMan(const KeyWordMan&) = delete;
    KeyWordMan& operator=(const KeyWordMan&) = delete;

    // Built-in functions first, then the declared symbols; nullptr when unknown.
    virtual AM_Symbol* findFunction(const char* name);
    // Object arrays and their fields; the base knows none.
    virtual AM_Symbol* findObjectArray(const char* /*name*/) { return nullptr; }
    virtual AM_AudioObjectMethod* findObjectMethod(const char* /*name*/) { return nullptr; }
    // Push a symbol onto one of the two lists (taking ownership); returns the previous head.
    virtual AM_Symbol* pushFirst(AM_Symbol* symbol);
    virtual AM_Symbol* pushSecond(AM_Symbol* symbol);
    // Deletes both lists and clears the user pointer.
    virtual void reset();
    virtual std::int32_t getContextLevel() = 0;
    virtual void setContextLevel(std::int32_t level) = 0;
    virtual bool get(const char* name, float& out) = 0;
    virtual bool set(const char* name, float value) = 0;
    virtual bool callMethod(const char* name, const float* arguments, std::int32_t count) = 0;
    virtual void setUserPointer(void* user) { userPointer = user; }
    virtual void* getUserPointer() { return userPointer; }

    AM_Symbol* firstList() const { return first; }
    AM_Symbol* secondList() const { return second; }

protected:
    // Built-in function names; the base has none.
    virtual AM_Symbol* findBuiltIn(const char* /*name*/) { return nullptr; }

private:
    static void deleteList(AM_Symbol*& head);
    AM_Symbol* first = nullptr;
    AM_Symbol* second = nullptr;
    void* userPointer = nullptr;
};
