// The cable order text: entries "chained>upstream:" of jack keys, every entry ended by ':'.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

using AM_WireSequenceEntries = std::vector<std::pair<std::string, std::string>>;

// Appends one entry while the text stays within capacity - 1 characters (the parameter's buffer
// with its terminator); a full text keeps what it has and logs the dropped entry.
bool AM_appendWireSequenceEntry(std::string& text, std::size_t capacity, const std::string& chained,
                                const std::string& upstream);

// The entries of an order text; one longer than 10000 characters is ignored as a whole. Text
// after the last ':' is ignored.
AM_WireSequenceEntries AM_parseWireSequence(const std::string& text);
