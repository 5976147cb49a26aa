// Clipboard and drag items: typed entries (file, bytes, text, on-demand providers) and their
// lookup, and the clipboard content's clearing and entry collection.
#include "platform/AM_GuiClipboard.h"

namespace AM_GuiClipboard {

// The path is stored with provided false, so callProvider passes over this entry while find and
// collectEntries still return it.
Item::Item(const std::filesystem::path& path, int32_t kind) {
    entries.push_back(Entry{kSourcePath, kind, false, path.string(), {}});
}

void Item::addText(int32_t kind, std::string text) {
    entries.push_back(Entry{kSourceText, kind, false, std::move(text), {}});
}

void Item::addData(int32_t kind, std::string bytes) {
    entries.push_back(Entry{kSourceData, kind, false, std::move(bytes), {}});
}

// The value stays empty, since the path is known only once the provider has run; code that finds a
// path entry must test provided before reading value.
void Item::addProvider(FileProvider provider, int32_t kind) {
    entries.push_back(Entry{kSourcePath, kind, true, {}, std::move(provider)});
}

std::optional<std::filesystem::path> Item::callProvider(const std::filesystem::path& folder,
                                                        int32_t kind) const {
    // The first provided entry of the kind settles the answer: an empty function or a provider
    // that returns nothing ends the search, and later ones are not tried.
    for (const Entry& e : entries)
        if (e.source == kSourcePath && e.kind == kind && e.provided)
            return e.provider ? e.provider(*this, folder) : std::nullopt;
    return std::nullopt;
}

// The pointer leads into the entries vector, so adding another entry to this item can invalidate
// it.
const Entry* Item::find(int32_t source, int32_t kind) const {
    for (const Entry& e : entries)
        if (e.source == source && e.kind == kind) return &e;
    return nullptr;
}

std::optional<std::string> Item::getText(int32_t kind) const {
    // An entry with an empty text gives an empty string, distinct from the nothing returned when
    // no entry matches.
    if (const Entry* e = find(kSourceText, kind)) return e->value;
    return std::nullopt;
}

std::optional<std::string> Item::getBytes(int32_t kind) const {
    if (const Entry* e = find(kSourceData, kind)) return e->value;
    return std::nullopt;
}

void Clipboard::clear() {
    items.clear();
    initiator = nullptr;
    allowedActions = 0;
}

// The pairs own nothing: they hold only while the items live and gain no entries.
std::vector<std::pair<const Item*, const Entry*>> Clipboard::collectEntries(int32_t source) const {
    std::vector<std::pair<const Item*, const Entry*>> found;
    for (const auto& item : items)
        for (const Entry& e : item->getEntries())
            if (e.source == source) found.emplace_back(item.get(), &e);
    return found;
}

} // namespace AM_GuiClipboard
