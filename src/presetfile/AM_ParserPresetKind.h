// Whether a dropped or pasted file or folder fits a preset list: the clipboard item and the list
// are seen through the little the judgement needs of them, so the clipboard and browser layers
// above can hand in their own objects.
#pragma once

#include <filesystem>
#include <string_view>

namespace AM_Parser {

// What the judgement needs of a clipboard item.
class PresetKindItem {
public:
    virtual ~PresetKindItem() = default;
    // Whether the item carries a "Short-Module-Type" entry (a preset copied from a preset list).
    virtual bool hasShortModuleType() const = 0;
    // The item's product check against the list: 0 fits, 1 another product, 2 another module, 3 none.
    virtual int checkProductCompatibility() const = 0;
};

// What the judgement needs of the preset list it is pasted into.
class PresetKindList {
public:
    virtual ~PresetKindList() = default;
    virtual std::string_view runningProduct() const = 0; // the engine's product name
    virtual std::string_view moduleName() const = 0;     // the module the list shows
};

// 0 fits, 1 another product, 2 another module, 3 not usable. item may be null (a plain path).
int presetKind(const PresetKindItem* item, const PresetKindList& list, const std::filesystem::path& path);

} // namespace AM_Parser
