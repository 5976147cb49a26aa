// The file of the module that holds this code as the system loader recorded it, with an override
// for tests.
#include "sdk/win32/ModulePath.h"

#include <dlfcn.h>
#include <mutex>

namespace win32 {
namespace {
std::mutex overrideMutex;
std::optional<std::filesystem::path> overridePath;
} // namespace

std::optional<std::filesystem::path> modulePath() {
    {
        std::lock_guard<std::mutex> lock(overrideMutex);
        if (overridePath) return overridePath;
    }
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&modulePath), &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return std::nullopt;
    return std::filesystem::path(info.dli_fname);
}

void setModulePathOverride(std::optional<std::filesystem::path> path) {
    std::lock_guard<std::mutex> lock(overrideMutex);
    overridePath = std::move(path);
}

} // namespace win32
