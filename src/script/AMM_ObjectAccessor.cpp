// The object accessor's destructor, which deletes the rest of its list one by one without recursion.
#include "engine/AMM_ObjectAccessor.h"

AMM_ObjectAccessor::~AMM_ObjectAccessor() {
    AMM_ObjectAccessor* rest = next;
    next = nullptr;
    while (rest) {
        AMM_ObjectAccessor* following = rest->next;
        rest->next = nullptr;
        delete rest;
        rest = following;
    }
}
