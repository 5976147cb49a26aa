// Filling one fixed 32-byte name slot from a text, cut to 31 characters and always terminated.
#include "foundation/AM_NameSlot.h"

void AM_fillNameSlot(AM_NameSlot& slot, const char* text) {
    int n = 0;
    if (text)
        for (; n < kNameSlotSize - 1 && text[n] != '\0'; ++n)
            slot[n] = text[n];
    slot[n] = '\0';
}
