// The clipboard's items as the folders read a drag: each adapter refers to one item of a content
// that outlives it, and a drag made of them carries the content for the file folders' paste and move.
#pragma once

#include "browser/AM_ClipboardItem.h"
#include "browser/PresetDrag.h"

#include <memory>
#include <vector>

class ClipboardDragItem final : public PresetDragItem {
public:
    explicit ClipboardDragItem(AM_Clipboard::Item& item);

    const std::vector<PresetDragEntry>& entries() const override { return entries_; }
    std::optional<std::string> text(int kind) const override;
    int checkProductCompatibility(const ModulePresetList& list) const override;
    std::optional<std::filesystem::path> callProvider(const std::filesystem::path& folder, int kind) override;
    std::optional<std::string> userText(const std::string& key) const override;
    void setUserText(const std::string& key, const std::string& value) override;

private:
    AM_Clipboard::Item& item_;
    std::vector<PresetDragEntry> entries_;
};

// A drag over a clipboard content: the adapters and the drag that names them.
struct ClipboardDrag {
    std::vector<std::unique_ptr<ClipboardDragItem>> items;
    PresetDrag drag;

    ClipboardDrag(AM_Clipboard::Content& content, AM_DragDrop::Session* session, bool alternate = false);
    ClipboardDrag(const ClipboardDrag&) = delete;
    ClipboardDrag& operator=(const ClipboardDrag&) = delete;
};
