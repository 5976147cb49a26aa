// Clipboard items as the browser's folders read a drag: each adapter answers texts, user data,
// product checks and file providers from one clipboard item; ClipboardDrag gathers them into one drag.
#include "browser/ClipboardDragItem.h"

#include "browser/ModulePresetList.h"

#include <boost/any.hpp>

ClipboardDragItem::ClipboardDragItem(AM_Clipboard::Item& item) : item_(item) {
    for (const AM_Clipboard::Entry& e : item.entries)
        entries_.push_back(
            {e.source, e.kind, e.promised, e.holdsPath() ? e.path() : std::filesystem::path()});
}

std::optional<std::string> ClipboardDragItem::text(int kind) const {
    for (const AM_Clipboard::Entry& e : item_.entries)
        if (e.kind == kind)
            return e.source == AM_Clipboard::Entry::kText ? item_.getData(kind) : std::nullopt;
    return std::nullopt;
}

int ClipboardDragItem::checkProductCompatibility(const ModulePresetList& list) const {
    return item_.checkProductCompatibility(list.clipboardIdentity());
}

std::optional<std::filesystem::path> ClipboardDragItem::callProvider(const std::filesystem::path& folder,
                                                                     int kind) {
    return item_.callProvider(folder, kind);
}

std::optional<std::string> ClipboardDragItem::userText(const std::string& key) const {
    // Other user data (numbers, records of a receiver) is not text to the folders.
    if (const boost::any* value = item_.findUserData(key))
        if (const auto* text = boost::any_cast<std::string>(value)) return *text;
    return std::nullopt;
}

void ClipboardDragItem::setUserText(const std::string& key, const std::string& value) {
    item_.setUserData(key, value);
}

ClipboardDrag::ClipboardDrag(AM_Clipboard::Content& content, AM_DragDrop::Session* session, bool alternate) {
    for (AM_Clipboard::Item& item : content.items) {
        items.push_back(std::make_unique<ClipboardDragItem>(item));
        drag.items.push_back(items.back().get());
    }
    drag.session = session;
    drag.alternate = alternate;
    drag.content = &content;
}
