#include "script/KeyWordMan.h"

AM_Symbol::AM_Symbol(const char* name_, std::int32_t kind_) : name(name_ ? name_ : ""), kind(kind_) {}

KeyWordMan::~KeyWordMan() {
    deleteList(first);
    deleteList(second);
}

void KeyWordMan::deleteList(AM_Symbol*& head) {
    while (head) {
        AM_Symbol* next = head->next;
        delete head;
        head = next;
    }
}

AM_Symbol* KeyWordMan::findFunction(const char* name) {
    if (!name) return nullptr;
    if (AM_Symbol* builtIn = findBuiltIn(name)) return builtIn;
    for (AM_Symbol* list : {first, second})
        for (AM_Symbol* s = list; s; s = s->next)
            if (s->name == name) return s;
    return nullptr;
}

namespace {
// Puts symbol in front of the list at head; answers the old head.
AM_Symbol* pushFront(AM_Symbol*& head, AM_Symbol* symbol) {
    AM_Symbol* previous = head;
    if (symbol) {
        symbol->next = head;
        head = symbol;
    }
    return previous;
}
} // namespace

AM_Symbol* KeyWordMan::pushFirst(AM_Symbol* symbol) { return pushFront(first, symbol); }

AM_Symbol* KeyWordMan::pushSecond(AM_Symbol* symbol) { return pushFront(second, symbol); }

void KeyWordMan::reset() {
    deleteList(first);
    deleteList(second);
    userPointer = nullptr;
}
