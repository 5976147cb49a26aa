// What a drag or a clipboard content brings to a folder of the preset tree, as the folders read it:
// the dragged items with their typed entries and user data, the drag session (offered effects,
// modifiers, the chosen effect) and the alternate-action flag; and the feedback a folder gives.
// The clipboard's own items reach the folders through a thin adapter onto PresetDragItem.
#pragma once

#include "foundation/AM_DropEffect.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class ModulePresetList;
namespace AM_Clipboard {
class Content;
}

// The file kinds of the clipboard registry that the folders ask for.
namespace PresetFileKind {
inline constexpr int kFolder = 2;
inline constexpr int kPackedFolder = 3;
inline constexpr int kPatch = 6;
inline constexpr int kModulePreset = 8;
inline constexpr int kTavrPreset = 9;
inline constexpr int kTuning = 16;
inline constexpr int kFavourites = 18;
inline constexpr int kFolderDBPath = 30;
} // namespace PresetFileKind

struct PresetDragEntry {
    int source = 1; // 1 a file, 2 bytes, 3 text
    int kind = 0;
    bool promised = false;
    std::filesystem::path path; // a file entry that is no promise
};

// One dragged item. Its product entries, text entries and providers stay with the clipboard item.
class PresetDragItem {
public:
    virtual ~PresetDragItem() = default;
    virtual const std::vector<PresetDragEntry>& entries() const = 0;
    // The text of the item's first entry of that kind ("FolderDBPath"); none without one.
    virtual std::optional<std::string> text(int kind) const = 0;
    // 0 when the item's product entries fit the list, 3 without them.
    virtual int checkProductCompatibility(const ModulePresetList& list) const = 0;
    // Lets the provider of the first promised file entry of the kind write into folder.
    virtual std::optional<std::filesystem::path> callProvider(const std::filesystem::path& folder,
                                                              int kind) = 0;
    virtual std::optional<std::string> userText(const std::string& key) const = 0;
    virtual void setUserText(const std::string& key, const std::string& value) = 0;
};

struct PresetDrag {
    AM_DragDrop::Session* session = nullptr;
    std::vector<PresetDragItem*> items;
    // The drag asks for the alternate action (a tag folder then changes the tag within its group).
    bool alternate = false;
    // The clipboard content the items come from; a file folder pastes or moves it.
    AM_Clipboard::Content* content = nullptr;

    // The effects the drag source allows.
    std::uint32_t allowedEffects() const { return session ? session->getCore().allowedEffects : 0; }
    bool offers(std::uint32_t effect) const { return (allowedEffects() & effect) != 0; }
    // The effect a folder's feedback chose, kept for its drop.
    std::uint32_t storedEffect() const { return session ? session->getCore().currentDropInfo.dropEffect : 0; }
    void storeEffect(std::uint32_t effect) {
        if (session) session->getCore().currentDropInfo.dropEffect = effect;
    }
};

// The feedback while a drag hovers over a folder: how many items the drop would act on, the text
// ("%1" stands for the argument), the argument and the effect (0 refuses).
struct PresetDropInfo {
    std::int32_t count = 0;
    std::string text = "Not Allowed";
    std::string argument;
    std::int32_t effect = 0;
};

// One entry of a drag, with its item.
struct PresetDraggedEntry {
    PresetDragItem* item;
    const PresetDragEntry* entry;
};
