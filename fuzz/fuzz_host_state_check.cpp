// The check of a host's state bytes on arbitrary input: it answers, never reads out of bounds.
#include "presetfile/AM_HostStateCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string why;
    const bool own = AM_HostStateCheck::isOwnState(
        std::string_view(reinterpret_cast<const char*>(data), size), "Korvane", &why);
    if (own != why.empty()) __builtin_trap();
    return 0;
}
