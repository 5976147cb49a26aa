// The three-character key of an input jack in the cable order and colour texts, hashed from the
// selector parameter's short name and its module's name; stored patches depend on it.
#include "patching/AM_WireKey.h"

#include <algorithm>

namespace {

void hashWireText(uint32_t& h, const char* text) {
    for (const char* c = text; c && *c; ++c)
        h = h * 37u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c)));
}

char wireKeyDigit(uint32_t d) {
    if (d < 10) return static_cast<char>('0' + d);
    if (d < 36) return static_cast<char>('a' + (d - 10));
    return static_cast<char>('A' + (d - 36));
}

} // namespace

uint32_t AM_wireKeyHash(const char* parameterName, const char* moduleName) {
    uint32_t h = 0;
    hashWireText(h, parameterName);
    hashWireText(h, moduleName);
    return h;
}

std::string AM_wireKeyText(uint32_t hash) {
    return {wireKeyDigit(hash % 62u), wireKeyDigit((hash / 62u) % 62u), wireKeyDigit((hash / 3844u) % 62u)};
}

std::string AM_uniqueWireKey(uint32_t hash, const std::vector<std::string>& taken) {
    // At most one step per taken key is needed before a free one turns up.
    for (std::size_t tries = 0; tries <= taken.size(); ++tries, ++hash) {
        std::string key = AM_wireKeyText(hash);
        if (std::find(taken.begin(), taken.end(), key) == taken.end()) return key;
    }
    return AM_wireKeyText(hash);
}
