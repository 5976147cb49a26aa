// How the curve controllers reach the clipboard: copying one text item of a kind and reading the
// content a paste takes its curve from. UNO_SessionClipboard does it through the view manager's
// copy and paste sessions, given as callables that make them: a copy session is published with
// writeToSystemClipboard once its item is in; a paste session comes already read.
#pragma once

#include "spline/UnoSplinePaste.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace AM::Copy {
class Session;
}
namespace AM::Paste {
class Session;
}
namespace AM_GuiClipboard {
class Clipboard;
}

class UNO_CurveClipboard {
public:
    virtual ~UNO_CurveClipboard() = default;
    // Puts one item holding the text as an entry of the file kind on the clipboard.
    virtual void copy(int kind, const std::string& text) = 0;
    // The content to paste from; nullptr when there is none. Valid until the next call.
    virtual const UnoSpline::ClipboardEntries* pasteContent() = 0;
};

// The text and data entries of a clipboard content, in item then entry order.
class UNO_ClipboardContentEntries : public UnoSpline::ClipboardEntries {
public:
    explicit UNO_ClipboardContentEntries(const AM_GuiClipboard::Clipboard& content);
    int entryCount() const override { return static_cast<int>(kinds.size()); }
    int entryKind(int index) const override { return kinds[index]; }
    std::string entryBytes(int index) const override { return bytes[index]; }

private:
    std::vector<int> kinds;
    std::vector<std::string> bytes;
};

class UNO_SessionClipboard : public UNO_CurveClipboard {
public:
    using CopySessionMaker = std::function<std::shared_ptr<AM::Copy::Session>()>;
    using PasteSessionMaker = std::function<std::shared_ptr<AM::Paste::Session>()>;

    UNO_SessionClipboard(CopySessionMaker copyMaker, PasteSessionMaker pasteMaker);
    void copy(int kind, const std::string& text) override;
    const UnoSpline::ClipboardEntries* pasteContent() override;

private:
    CopySessionMaker makeCopy;
    PasteSessionMaker makePaste;
    std::unique_ptr<UNO_ClipboardContentEntries> lastPaste;
};
