// Whether a dropped or pasted file or folder fits a preset list, judged through small interfaces so
// the clipboard and browser layers can hand in their own objects.
#include "presetfile/AM_ParserPresetKind.h"

#include "presetfile/AM_ParserScan.h"

#include <system_error>

namespace AM_Parser {

int presetKind(const PresetKindItem* item, const PresetKindList& list, const std::filesystem::path& path) {
    if (item && item->hasShortModuleType()) return item->checkProductCompatibility();
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return scanFolder(path, list.runningProduct(), list.moduleName());
    switch (scanFile(path, list.runningProduct(), list.moduleName()).type) {
    case kScanLoadable:
    case kScanAcceptedNonPreset:
        return 0;
    case kScanOtherProduct:
        return 1;
    case kScanOtherKind:
        return 2;
    default:
        return 3;
    }
}

} // namespace AM_Parser
