// What the preset browser views share about drags: the view a drag began in (drop targets compare
// its list's type name), the drag as the folders read it, and the road from the editor's drag
// session to that drag. The editor's own drags carry the browser's clipboard items through the
// session's content; a drag from outside brings plain file entries.
#pragma once

#include "browser/AM_ClipboardItem.h"
#include "browser/ClipboardDragItem.h"
#include "browser/PresetDrag.h"
#include "platform/AM_GuiClipboard.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class AM_IViewMan;

// A browser view that drags presets or folders out.
class PresetListDragSource {
public:
    virtual ~PresetListDragSource() = default;
    // The type name of the view's list; empty without a list.
    virtual std::string sourceName() const = 0;
};

// One drag as a browser view sees it while it hovers or drops: the folders' drag over the content
// it owns, and the view it came from (none: from outside the editor or another control).
struct PresetViewDrag {
    AM_Clipboard::Content content;
    std::unique_ptr<ClipboardDrag> drag;
    const PresetListDragSource* source = nullptr;

    PresetViewDrag(AM_Clipboard::Content items, AM_DragDrop::Session* session,
                   const PresetListDragSource* from)
        : content(std::move(items)), drag(std::make_unique<ClipboardDrag>(content, session)), source(from) {}
    PresetViewDrag(const PresetViewDrag&) = delete;
    PresetViewDrag& operator=(const PresetViewDrag&) = delete;
};

// The drag a session carries; none when it carries nothing a preset list can read.
using PresetViewDragOf = std::function<std::unique_ptr<PresetViewDrag>(AM_DragDrop::Session&)>;

namespace PresetViewDrags {

// The window clipboard's items as the browser's: file, text and provided entries with their kinds.
AM_Clipboard::Content fromWindowContent(const AM_GuiClipboard::Clipboard& content);
// Puts the items on the editor's clipboard (and the system's); false without a view manager that
// has one.
bool copyToClipboard(AM_IViewMan* viewMan, const AM_Clipboard::Content& items);
// What the editor's clipboard holds now; none without a view manager that has one.
std::optional<AM_Clipboard::Content> pasteContent(AM_IViewMan* viewMan);

// The editor window's drags: the session's content as clipboard items, the source being the content's
// initiator when it is a browser view. None when the session is not a window's.
std::unique_ptr<PresetViewDrag> fromSession(AM_DragDrop::Session& session);

// The browser's clipboard items as the window's drag content: every file, text and provided entry
// of every item (user data stays behind).
void toWindowContent(const AM_Clipboard::Content& items, AM_GuiClipboard::Clipboard& content);

// Starts a drag out of the editor with initiator filling the window's content; false when the
// view manager is not a window's (tests drive the initiator themselves).
bool begin(AM_IViewMan* viewMan, AM_GuiClipboard::Initiator* initiator);

} // namespace PresetViewDrags
