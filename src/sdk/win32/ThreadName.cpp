// Giving the calling thread its system name (at most 15 bytes, cut at a UTF-8 boundary) and reading
// it back.
#include "sdk/win32/ThreadName.h"

#include <cstring>
#include <pthread.h>

namespace win32 {

std::string_view systemThreadName(std::string_view name) {
    if (name.size() <= kSystemThreadNameBytes) return name;
    std::size_t cut = kSystemThreadNameBytes;
    // Step back over continuation bytes so that no character is split.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut);
}

bool setCurrentThreadName(std::string_view name) {
    char buffer[kSystemThreadNameBytes + 1] = {};
    std::string_view cut = systemThreadName(name);
    std::memcpy(buffer, cut.data(), cut.size());
    return pthread_setname_np(pthread_self(), buffer) == 0;
}

std::string_view currentThreadSystemName(char (&buffer)[16]) {
    buffer[0] = 0;
    if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) != 0) buffer[0] = 0;
    return std::string_view(buffer);
}

} // namespace win32
