// Small shared view routines: the default cursor name, cursor users of a tree, type-ahead name
// search, the named entry table and the clone-mode names.
#include "gui/AM_ViewHelpers.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_Tree.h"
#include "gui/AM_CursorProtocol.h"

#include <cstring>
#include <deque>

const std::string& AM_View_defaultCursorName() {
    static const std::string name = "System.Arrow"; // made once, safely, by the first caller
    return name;
}

// The next sibling is read only after visit returns and the subtree is walked, so visit must not
// delete or unlink the node it is given.
void AM_View_collectCursorUsers(AM_Tree* first, const std::function<void(AM_CursorProtocol&)>& visit) {
    for (AM_Tree* node = first; node; node = node->getNextSibling()) {
        if (auto* user = dynamic_cast<AM_CursorProtocol*>(node)) visit(*user);
        if (node->getFirstChild()) AM_View_collectCursorUsers(node->getFirstChild(), visit);
    }
}

namespace {

char foldCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

int AM_View_findClosestName(const std::vector<std::string>& names, const std::string& typed) {
    if (typed.empty()) return -1;
    const char head = foldCase(typed[0]);
    int best = -1;
    // A score is the index of the last matched letter, so starting at 64 refuses a match that ends
    // at index 64 or later.
    std::size_t bestScore = 64;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& entry = names[i];
        if (entry.empty() || foldCase(entry[0]) != head) continue;
        if (typed.size() == 1) return static_cast<int>(i);
        std::size_t at = 1, matched = 1, last = 0;
        // Each typed letter takes the first place it fits after the previous one, which gives the
        // smallest possible last index. Typed "sn" ends at 2 in "Sine" and at 5 in "Saturn", so
        // "Sine" wins.
        for (; at < entry.size() && matched < typed.size(); ++at)
            if (foldCase(entry[at]) == foldCase(typed[matched])) {
                last = at;
                ++matched;
            }
        if (matched < typed.size()) continue;
        if (last < bestScore) {
            bestScore = last;
            best = static_cast<int>(i);
        }
    }
    return best;
}

namespace {
std::deque<AM_NameTableEntry>& nameTable() {
    static std::deque<AM_NameTableEntry> table; // a deque: found entries stay where they are
    return table;
}
} // namespace

// An exact pair returns at once, while an unqualified entry is only remembered because the exact
// one may come later. When the qualified entry is withdrawn, the lookup falls back to the
// unqualified one.
const AM_NameTableEntry* AM_findNameTableEntry(const char* name, const char* qualifier) {
    if (!name) return nullptr;
    if (!qualifier) qualifier = "";
    const AM_NameTableEntry* unqualified = nullptr;
    for (const AM_NameTableEntry& e : nameTable()) {
        if (!e.payload || std::strcmp(e.name, name) != 0) continue; // a withdrawn entry
        if (std::strcmp(e.qualifier, qualifier) == 0) return &e;
        if (e.qualifier[0] == '\0' && !unqualified) unqualified = &e;
    }
    return unqualified;
}

void AM_registerNameTableEntry(const char* name, const char* qualifier, const void* payload) {
    if (!qualifier) qualifier = "";
    AM_NameTableEntry entry{};
    // The >= leaves room for the terminator: 47 characters of name and 31 of qualifier fit. The
    // entry starts zeroed, so the copies below need not add one.
    if (!name || std::strlen(name) >= sizeof entry.name || std::strlen(qualifier) >= sizeof entry.qualifier) {
        AM_printMessage("AM_registerNameTableEntry: name or qualifier too long");
        return;
    }
    for (AM_NameTableEntry& e : nameTable())
        if (std::strcmp(e.name, name) == 0 && std::strcmp(e.qualifier, qualifier) == 0) {
            // The payload changes in place, so a caller still holding the entry sees the new
            // value, null included.
            e.payload = payload;
            return;
        }
    std::memcpy(entry.name, name, std::strlen(name));
    std::memcpy(entry.qualifier, qualifier, std::strlen(qualifier));
    entry.payload = payload;
    nameTable().push_back(entry);
}

// The index is the clone mode: 0 is the empty instance, 1 to 16 are "Param +n" with n equal to the
// index, 17 is "next Module". Index 18 lies past the offered ones.
const char AM_View_cloneModeNames[kCloneModeCount][32] = {
    "empty instance", "Param +1",  "Param +2",  "Param +3",    "Param +4",  "Param +5",  "Param +6",
    "Param +7",       "Param +8",  "Param +9",  "Param +10",   "Param +11", "Param +12", "Param +13",
    "Param +14",      "Param +15", "Param +16", "next Module", "eek",
};
