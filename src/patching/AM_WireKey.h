// The three-character identity of an input jack in the cable order and colour texts. Stored
// patches depend on it: it hashes the selector parameter's short name (the engine's stable id)
// and then its module's name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

uint32_t AM_wireKeyHash(const char* parameterName, const char* moduleName);
// Three base-62 digits ('0'-'9', 'a'-'z', 'A'-'Z'), least significant first.
std::string AM_wireKeyText(uint32_t hash);
// The key for the hash that is not yet in use: a taken key counts the hash on by one and tries again.
std::string AM_uniqueWireKey(uint32_t hash, const std::vector<std::string>& taken);
