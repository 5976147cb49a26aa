// Dragging and copying presets: turns the window's clipboard and drag content into preset clipboard
// content and back, copy and paste through the view manager, and starting a drag.
#include "controls/PresetViewDrag.h"

#include "gui/AM_AGG_ViewMan.h"
#include "platform/AM_ClipboardSessions.h"
#include "platform/AM_DragSessionWin.h"

namespace PresetViewDrags {

// Sorts each entry by its source: a provided path becomes a provider, a plain path a file entry
// and a text a text entry. Entries of another source are left out, yet their item is still added,
// so an item can arrive here with no entries.
AM_Clipboard::Content fromWindowContent(const AM_GuiClipboard::Clipboard& content) {
    AM_Clipboard::Content items;
    for (const std::shared_ptr<AM_GuiClipboard::Item>& shared : content.items) {
        if (!shared) continue;
        AM_Clipboard::Item item;
        for (const AM_GuiClipboard::Entry& e : shared->getEntries()) {
            // The provided case has to be tested first: the plain path branch checks the same
            // source and would otherwise take a promised file's value for a real path.
            if (e.source == AM_GuiClipboard::kSourcePath && e.provided) {
                // The window's item outlives the drop that asks for the file.
                std::shared_ptr<AM_GuiClipboard::Item> from = shared;
                // Copied out because e only refers to the entry of this loop pass, while the
                // provider is called later.
                const int32_t kind = e.kind;
                item.addProvider(
                    [from, kind](const AM_Clipboard::Item&, const std::filesystem::path& folder) {
                        return from->callProvider(folder, kind);
                    },
                    kind);
            } else if (e.source == AM_GuiClipboard::kSourcePath) {
                // The value's bytes are read as UTF-8. A path built straight from the std::string
                // would use the platform's narrow encoding and spoil names outside ASCII on
                // Windows.
                item.entries.push_back(
                    {AM_Clipboard::Entry::kFile, e.kind, false,
                     std::filesystem::path(std::u8string(e.value.begin(), e.value.end()))});
            } else if (e.source == AM_GuiClipboard::kSourceText) {
                item.addText(e.value, e.kind);
            }
        }
        items.addItem(std::move(item));
    }
    return items;
}

std::unique_ptr<PresetViewDrag> fromSession(AM_DragDrop::Session& session) {
    auto* core = dynamic_cast<AM_DragDrop::SessionCoreWin*>(&session.getCore());
    if (!core) return nullptr;
    // Null when the drag has no initiator or one that is no browser view. The drag is still
    // returned then, only without a source.
    const auto* source = dynamic_cast<const PresetListDragSource*>(core->content.initiator);
    return std::make_unique<PresetViewDrag>(fromWindowContent(core->content), &session, source);
}

bool copyToClipboard(AM_IViewMan* viewMan, const AM_Clipboard::Content& items) {
    auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
    std::shared_ptr<AM::Copy::Session> session = manager ? manager->getCopySession() : nullptr;
    if (!session) return false;
    // toWindowContent only appends, so the items of an earlier copy must go first.
    session->content.clear();
    toWindowContent(items, session->content);
    session->writeToSystemClipboard();
    return true;
}

std::optional<AM_Clipboard::Content> pasteContent(AM_IViewMan* viewMan) {
    auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
    std::shared_ptr<AM::Paste::Session> session = manager ? manager->getPasteSession() : nullptr;
    if (!session) return std::nullopt;
    // The session's content is refreshed before it is converted. An empty optional means that
    // there was no paste session, not that the clipboard was empty.
    session->readFromSystemClipboard();
    return fromWindowContent(session->content);
}

void toWindowContent(const AM_Clipboard::Content& items, AM_GuiClipboard::Clipboard& content) {
    for (const AM_Clipboard::Item& item : items.items) {
        // A window item holds at most one plain path, its first entry.
        auto out = std::make_shared<AM_GuiClipboard::Item>();
        // The path comes before the other entries because this assignment replaces the whole
        // window item: done later, it would wipe the texts and providers already added.
        for (const AM_Clipboard::Entry& e : item.entries)
            if (e.holdsPath()) {
                *out = AM_GuiClipboard::Item(e.path(), e.kind);
                break;
            }
        for (const AM_Clipboard::Entry& e : item.entries) {
            if (const auto* text = std::get_if<std::string>(&e.content)) {
                // The window item takes the kind first and the text second, the reverse of
                // AM_Clipboard::Item::addText.
                out->addText(e.kind, *text);
            } else if (const auto* provider = std::get_if<AM_Clipboard::FileProvider>(&e.content)) {
                // The window asks for the file without the browser's item: keep a copy of it.
                auto source = std::make_shared<AM_Clipboard::Item>(item);
                // The provider pointer leads into the caller's item, so the callable itself is
                // copied for the later call.
                AM_Clipboard::FileProvider call = *provider;
                out->addProvider(
                    [source, call](const AM_GuiClipboard::Item&, const std::filesystem::path& folder) {
                        return call(*source, folder);
                    },
                    e.kind);
            }
        }
        content.items.push_back(std::move(out));
    }
    // Counted once after the last item is in place, and also when there were no items.
    content.countChange();
}

bool begin(AM_IViewMan* viewMan, AM_GuiClipboard::Initiator* initiator) {
    auto* window = dynamic_cast<AM_AGG_ViewMan*>(viewMan);
    if (!window) return false;
    window->beginDragSession(1);
    // Needs the session begun above. fromSession casts this same field of a session's content to
    // find the view that a drag came from.
    window->getDragCore().content.initiator = initiator;
    return true;
}

} // namespace PresetViewDrags
