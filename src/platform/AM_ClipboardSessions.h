// Copy and paste sessions with the system clipboard (the X11 CLIPBOARD selection). A copy session
// owns the content the copying code fills and publishes it; a paste session reads the clipboard
// into the manager's content, and is only made to read when the clipboard's owner changed since the
// manager last looked (the clipboard's sequence number: the owner changes XFixes reports).
#pragma once

#include "platform/AM_GuiClipboard.h"

#include <cstdint>
#include <memory>

namespace AM::Copy {
// Fills a clipboard it does not own (the view manager's), so that what is copied is what a paste
// in the same editor finds.
class Session {
public:
    explicit Session(AM_GuiClipboard::Clipboard& c) : content(c) {}
    virtual ~Session() = default;
    virtual void writeToSystemClipboard() {}
    AM_GuiClipboard::Clipboard& content;
};
} // namespace AM::Copy

namespace AM::Paste {
class Session {
public:
    explicit Session(AM_GuiClipboard::Clipboard& c) : content(c) {}
    virtual ~Session() = default;
    virtual void readFromSystemClipboard() {}
    AM_GuiClipboard::Clipboard& content;
};
} // namespace AM::Paste

namespace AM_Win {

// What the sessions ask of the view manager: the sequence number it remembers.
class IClipboardSequence {
public:
    virtual ~IClipboardSequence() = default;
    virtual uint32_t getRememberedSequence() const = 0;
    virtual void rememberSequence(uint32_t sequence) = 0;
};

// The clipboard's sequence number now (0 without a connection).
uint32_t clipboardSequence();

class CopySession : public AM::Copy::Session {
public:
    CopySession(AM_GuiClipboard::Clipboard& content, IClipboardSequence* manager)
        : AM::Copy::Session(content), manager(manager) {}
    void writeToSystemClipboard() override;

private:
    IClipboardSequence* manager;
};

class PasteSession : public AM::Paste::Session {
public:
    using AM::Paste::Session::Session;
    void readFromSystemClipboard() override;
};

// What the manager's createPasteSession does: a session over its content that re-reads the
// clipboard only when the sequence number moved, and then remembers the new one.
std::shared_ptr<PasteSession> createPasteSession(AM_GuiClipboard::Clipboard& content,
                                                 IClipboardSequence& manager);

} // namespace AM_Win
