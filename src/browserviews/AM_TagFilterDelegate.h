// What the tag filter tells its host (the browser view) after every change of the chosen tags.
#pragma once

#include <cstdint>
#include <vector>

class AM_TagFilterDelegate {
public:
    virtual ~AM_TagFilterDelegate() = default;
    // The tags switched on and the category sub-groups chosen as a whole.
    virtual void tagFilterChanged(const std::vector<std::int64_t>& includedTags,
                                  const std::vector<std::int64_t>& allInGroup) = 0;
};
