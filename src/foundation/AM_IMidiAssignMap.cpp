// The foundation's share of the MIDI assignment map interface: the path of a product's assignment
// file and the process-wide count of written assignment files.
#include "foundation/AM_IMidiAssignMap.h"

#include "foundation/AM_DataFolder.h"

#include <fmt/format.h>

#include <mutex>

namespace {

std::mutex changeCountMutex;
int32_t changeCount = 0;

} // namespace

std::optional<std::filesystem::path> AM_IMidiAssignMap::getFilePath(const char* maker, const char* product,
                                                                    const char* plugInName) {
    return getFilePath(SFindDirectory(8, 1, maker ? maker : "", product ? product : "",
                                      plugInName ? plugInName : "", kAM_CreateFolder),
                       maker, plugInName);
}

std::optional<std::filesystem::path>
AM_IMidiAssignMap::getFilePath(const std::optional<std::filesystem::path>& folder, const char* maker,
                               const char* plugInName) {
    if (!folder) return std::nullopt;
    return *folder /
           fmt::format("com.{}.{}.midiassign.txt", maker ? maker : "", plugInName ? plugInName : "");
}

int32_t AM_IMidiAssignMap::getChangeCount() {
    std::lock_guard<std::mutex> countGuard(changeCountMutex);
    return changeCount;
}

void AM_IMidiAssignMap::countWrittenFile() {
    std::lock_guard<std::mutex> countGuard(changeCountMutex);
    ++changeCount;
}
