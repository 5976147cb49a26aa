// The editor's clipboard and drag content: items made of typed entries (a file path, bytes or a
// text, each of a file kind, possibly produced on demand by a provider), the content of a clipboard
// or drag (items, the object that began the drag, the allowed actions, a change count) and the
// initiator interface. The exchange with the system (formats, selections, XDND) is the platform
// layer's; this holds no GUI.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AM_Graphic;

namespace AM_Clipboard {

// The picture shown under the pointer while a drag runs: its size, an icon in its square, a text
// in its rectangle with two colours (text, shade), the font size and the text's vertical offset.
struct DragImage {
    struct Box {
        float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    };
    float width = 0.0f, height = 0.0f;
    Box iconSquare;
    AM_Graphic* icon = nullptr; // not owned
    Box textRect;
    std::string text;
    std::uint32_t colours[2] = {0xFFFFFFFFu, 0x000000A0u}; // rgba: text, shade
    float fontSize = 0.0f, textOffset = 0.0f;

    bool empty() const { return width <= 0.0f || height <= 0.0f; }
};

} // namespace AM_Clipboard

namespace AM_GuiClipboard {

enum Source : int32_t { kSourcePath = 1, kSourceData = 2, kSourceText = 3 };

// Allowed and chosen actions of a drag: bits 1, 2 (move), 4 (copy), 8 (link), 16, 32.
constexpr uint32_t kAllActions = 1 | 2 | 4 | 8 | 16 | 32;

class Item;

// Writes the promised file of a kind into folder; the file written, or nothing.
using FileProvider = std::function<std::optional<std::filesystem::path>(const Item& item,
                                                                        const std::filesystem::path& folder)>;

struct Entry {
    int32_t source = kSourcePath;
    int32_t kind = 0;      // a file kind
    bool provided = false; // the file is made on demand by provider
    std::string value;     // path (UTF-8), bytes or UTF-8 text
    FileProvider provider; // provided path entries only
};

class Item {
public:
    Item() = default;
    // One plain path entry of that kind.
    Item(const std::filesystem::path& path, int32_t kind);

    void addText(int32_t kind, std::string text);
    void addData(int32_t kind, std::string bytes);
    void addProvider(FileProvider provider, int32_t kind);

    // The first provided path entry of the kind writes its file into folder.
    std::optional<std::filesystem::path> callProvider(const std::filesystem::path& folder,
                                                      int32_t kind) const;
    // The first entry of the source and kind; nullptr when there is none.
    const Entry* find(int32_t source, int32_t kind) const;
    std::optional<std::string> getText(int32_t kind) const;
    std::optional<std::string> getBytes(int32_t kind) const;

    const std::vector<Entry>& getEntries() const { return entries; }

private:
    std::vector<Entry> entries;
};

class Clipboard;

// The object that begins a drag out of a control.
class Initiator {
public:
    virtual ~Initiator() = default;
    // Puts the dragged items into content; value is the one the drag was started with.
    virtual void fillContent(Clipboard& content, int32_t value, void* manager) = 0;
    virtual uint32_t getAllowedActions() const = 0;
    // The target moved the files the drag offered (droppedHere: onto this editor's own window).
    virtual void filesMoved(const std::vector<std::filesystem::path>& paths, bool droppedHere) {
        (void)paths, (void)droppedHere;
    }
    virtual std::string getSourcePath() const { return {}; }
    // The name of the preset list the drag started from; empty when it is none.
    virtual std::string getSourceListName() const { return {}; }
    // The picture of a dragged entry; the default record shows nothing.
    virtual AM_Clipboard::DragImage dragImage(const Entry& entry) const {
        (void)entry;
        return {};
    }
};

// The content of a clipboard or a drag.
class Clipboard {
public:
    // Items, initiator and allowed actions go; the change count stays (callers count the change).
    void clear();
    void countChange() { ++changeCount; }

    // Every entry of every item with that source, in item then entry order, with its item.
    std::vector<std::pair<const Item*, const Entry*>> collectEntries(int32_t source) const;

    std::vector<std::shared_ptr<Item>> items;
    Initiator* initiator = nullptr; // not owned
    uint32_t allowedActions = 0;
    uint32_t changeCount = 0;
};

} // namespace AM_GuiClipboard
