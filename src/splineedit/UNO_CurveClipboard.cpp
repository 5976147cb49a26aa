// The curve controllers' clipboard through the view manager's sessions: copying one text item and
// reading the entries of a paste.
#include "splineedit/UNO_CurveClipboard.h"

#include "platform/AM_ClipboardSessions.h"

// Carries curve text to the clipboard and flattens pasted items into entry lists. Copy and paste
// each ask their maker for a new session per call; without a maker or a session, copy does nothing
// and paste answers nullptr.
UNO_ClipboardContentEntries::UNO_ClipboardContentEntries(const AM_GuiClipboard::Clipboard& content) {
    for (const auto& item : content.items) {
        if (!item) continue;
        for (const AM_GuiClipboard::Entry& e : item->getEntries()) {
            if (e.source != AM_GuiClipboard::kSourceText && e.source != AM_GuiClipboard::kSourceData)
                continue;
            // Both lists grow together, so one index finds an entry's kind and its value.
            kinds.push_back(e.kind);
            bytes.push_back(e.value);
        }
    }
}

UNO_SessionClipboard::UNO_SessionClipboard(CopySessionMaker copyMaker, PasteSessionMaker pasteMaker)
    : makeCopy(std::move(copyMaker)), makePaste(std::move(pasteMaker)) {}

void UNO_SessionClipboard::copy(int kind, const std::string& text) {
    if (!makeCopy) return;
    const std::shared_ptr<AM::Copy::Session> session = makeCopy();
    if (!session) return;
    auto item = std::make_shared<AM_GuiClipboard::Item>();
    item->addText(kind, text);
    session->content.items.push_back(std::move(item));
    session->writeToSystemClipboard();
}

const UnoSpline::ClipboardEntries* UNO_SessionClipboard::pasteContent() {
    if (!makePaste) return nullptr;
    const std::shared_ptr<AM::Paste::Session> session = makePaste();
    if (!session) return nullptr;
    // The result belongs to lastPaste, so the returned pointer lasts until the next paste that
    // obtains a session; a paste that fails earlier leaves it in place.
    lastPaste = std::make_unique<UNO_ClipboardContentEntries>(session->content);
    return lastPaste.get();
}
