// The sessions of one editor that outlive a single call: the editor's clipboard with the copy and
// paste sessions over it (shared while someone holds them), the last system clipboard sequence
// seen, and the archive receiver of a soundset job (at most one held, and one retired until the
// tick's idle tasks are walked). The view manager holds one and forwards to it.
//
// Threads: the editor's thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <set>

class AM_ArchiveReceiver;
class AM_SoundsetBrowserHook;
namespace AM::Copy {
class Session;
}
namespace AM::Paste {
class Session;
}
namespace AM_GuiClipboard {
class Clipboard;
}

// The view manager owns its archive receiver, defined in the browser views.
struct AM_ArchiveReceiverDeleter {
    void operator()(AM_ArchiveReceiver* receiver) const;
};
using AM_ArchiveReceiverPtr = std::unique_ptr<AM_ArchiveReceiver, AM_ArchiveReceiverDeleter>;

class AM_ViewSessions {
public:
    AM_ViewSessions();
    ~AM_ViewSessions();
    AM_ViewSessions(const AM_ViewSessions&) = delete;
    AM_ViewSessions& operator=(const AM_ViewSessions&) = delete;

    // ---- clipboard
    // Made on first use.
    AM_GuiClipboard::Clipboard& getClipboard();
    // The live copy session, or a new one that first clears the clipboard.
    std::shared_ptr<AM::Copy::Session> getCopySession();
    // The live paste session, or a new one over the clipboard.
    std::shared_ptr<AM::Paste::Session> getPasteSession();
    // The file kinds of every entry of every item on the clipboard.
    std::set<int32_t> getClipboardKinds();
    uint64_t getClipboardSequence() const { return clipboardSequence; }
    void setClipboardSequence(uint64_t sequence) { clipboardSequence = sequence; }

    // ---- archive receiver
    AM_ArchiveReceiver* getArchiveReceiver() const { return archiveReceiver.get(); }
    // Holds receiver (nullptr: none); the one held before is destroyed after the new one is held.
    void holdArchiveReceiver(AM_ArchiveReceiverPtr receiver);
    // When receiver is the one held it is retired: destroyed by destroyRetired.
    void retireArchiveReceiver(const AM_ArchiveReceiver* receiver);
    void destroyRetired();
    // Both go (the editor shuts down).
    void releaseArchiveReceivers();
    void setSoundsetBrowser(AM_SoundsetBrowserHook* browser) { soundsetBrowser = browser; }
    AM_SoundsetBrowserHook* getSoundsetBrowser() const { return soundsetBrowser; }

private:
    std::shared_ptr<AM_GuiClipboard::Clipboard> clipboard;
    std::weak_ptr<AM::Copy::Session> copySession;
    std::weak_ptr<AM::Paste::Session> pasteSession;
    uint64_t clipboardSequence = ~uint64_t{0}; // none seen yet: the first paste reads
    AM_ArchiveReceiverPtr archiveReceiver;
    AM_ArchiveReceiverPtr retiredArchiveReceiver;
    AM_SoundsetBrowserHook* soundsetBrowser = nullptr; // not owned
};
