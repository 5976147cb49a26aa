// Small shared routines of the view framework: the default cursor name, the cursor users of a
// tree, type-ahead search in a list of names, named list entries and the clone-mode names.
#pragma once

#include <functional>
#include <string>
#include <vector>

class AM_CursorProtocol;
class AM_Tree;

// "System.Arrow": the absence of a special cursor.
const std::string& AM_View_defaultCursorName();

// Calls visit for the node, each following sibling and all their descendants that implement
// AM_CursorProtocol, parents before children.
void AM_View_collectCursorUsers(AM_Tree* first, const std::function<void(AM_CursorProtocol&)>& visit);

// Type-ahead: the index of the entry the typed text jumps to, -1 for none. Letters compare
// without case (ASCII only). The first character must match the entry's first; the rest must
// appear in order further on, and the entry whose last match lies earliest (below 64) wins, the
// earlier entry on a tie. One typed character takes the first entry that begins with it.
int AM_View_findClosestName(const std::vector<std::string>& names, const std::string& typed);

// An entry of the process-wide named list (88 bytes). "ModulationMenu" entries hold an
// AM_ModulationMenuTexts.
struct AM_NameTableEntry {
    char qualifier[32];
    char name[48];
    const void* payload;
};
// The entry of that name and qualifier, else the one of that name without qualifier; nullptr
// when there is none.
const AM_NameTableEntry* AM_findNameTableEntry(const char* name, const char* qualifier);
// Adds the entry, or replaces the payload of the entry of the same name and qualifier (a null
// payload withdraws it). GUI thread;
// texts longer than the fields are refused with a log line.
void AM_registerNameTableEntry(const char* name, const char* qualifier, const void* payload);

// The clone modes of the edit-mode menus; the first kOfferedCloneModes are offered.
constexpr int kCloneModeCount = 19;
constexpr int kOfferedCloneModes = 18;
extern const char AM_View_cloneModeNames[kCloneModeCount][32];
