// The cable order text of "chained>upstream:" entries of jack keys: appending an entry within the
// parameter's capacity and parsing the entries back.
#include "patching/AM_WireSequence.h"

#include "foundation/AM_Log.h"

// Builds and reads back the cable order as one flat text, where the order of appending is the
// order of the parsed entries. Keys are written without escaping, so they must not contain the
// separators.
bool AM_appendWireSequenceEntry(std::string& text, std::size_t capacity, const std::string& chained,
                                const std::string& upstream) {
    const std::string entry = chained + '>' + upstream + ':';
    // Capacity 0 is tested first because capacity - 1 would wrap round to a huge unsigned number.
    // With capacity 10, a text of 4 and an entry of 4 fit, since 8 is within 9.
    if (capacity == 0 || text.size() + entry.size() > capacity - 1) {
        AM_printMessage("wire sequence full (%d characters), dropping %s", static_cast<int>(capacity),
                        entry.c_str());
        return false;
    }
    text += entry;
    return true;
}

AM_WireSequenceEntries AM_parseWireSequence(const std::string& text) {
    AM_WireSequenceEntries out;
    if (text.size() > 10000) {
        AM_printMessage("AM_View_WireIn::reSequenceWires exceeds max length of 10kB");
        return out;
    }
    std::string first, current;
    bool haveFirst = false;
    for (char c : text) {
        if (c == ':') {
            // An entry without '>' is dropped silently.
            if (haveFirst) out.emplace_back(first, current);
            first.clear(), current.clear(), haveFirst = false;
        } else if (c == '>' && !haveFirst) {
            // The first '>' splits; a later one stays in the second part, so "a>b>c:" gives "a"
            // and "b>c".
            first = current, current.clear(), haveFirst = true;
        } else {
            current += c;
        }
    }
    return out;
}
