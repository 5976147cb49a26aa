// The script method base: its argument types, the modules it may act on and the one the script chose.
#include "engine/AM_AudioObjectMethod.h"

#include <algorithm>

AM_AudioObjectMethod::AM_AudioObjectMethod(AM_AudioObject* target, const char* types) {
    if (types)
        while (argumentCount < kMaxArguments && types[argumentCount] != '\0') {
            argumentTypes[argumentCount] = types[argumentCount];
            ++argumentCount;
        }
    targets[0] = target;
    targetCount = 1;
}

AM_AudioObject* AM_AudioObjectMethod::currentTarget() const {
    if (targetCount <= 0) return nullptr;
    const std::int32_t n = std::clamp(targetNumber, 1, targetCount);
    return targets[n - 1];
}

bool AM_AudioObjectMethod::addTarget(AM_AudioObject* target) {
    if (targetCount >= kMaxTargets) return false;
    targets[targetCount++] = target;
    return true;
}
