// A preference a control lists for registration: where it is stored, its default text and, for a
// choice, the texts the preferences page offers.
#pragma once

#include <cstdint>

struct AM_ViewPreferenceItem {
    // Scope: which group the preference is stored under.
    static constexpr int32_t kScopeControlName = 0;
    static constexpr int32_t kScopeControlType = 1;
    static constexpr int32_t kScopeAll = 4; // the group "All"

    char group[32] = {};
    char name[32] = {};
    char defaultValue[32] = {};
    int32_t kind = 0;
    int32_t scope = kScopeControlName;
    // Consecutive 32-byte choice texts; nullptr (count 0) for a free text.
    const char (*choices)[32] = nullptr;
    int32_t choiceCount = 0;
};
