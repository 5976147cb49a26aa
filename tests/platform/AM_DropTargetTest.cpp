// Drags into the editor window over XDND from another X client, and the action, effect and
// description rules they use.
#include <gtest/gtest.h>

// The file kinds ahead of Xlib, whose None macro would hide the kind of that name.
#include "presetfile/AM_FileKind.h"

#include "TestEditor.h"
#include "XPeer.h"
#include "platform/AM_DragDropWin.h"
#include "platform/AM_WindowsWindow.h"
#include "platform/x11/AM_X11Backend.h"
#include "platform/x11/AM_X11DropTarget.h"
#include "support/TempDir.h"

#include <X11/Xatom.h>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using ktest::TestEditor;

TEST(AM_DragDropWin, ActionsAndEffects) {
    using namespace AM_Win;
    // The effects widen to sets of action bits: move gives 1, 2 and 16, copy gives 4 and 32, link
    // gives 8. Together that is 63, and without link 55.
    EXPECT_EQ(allowedActionsFromEffects(kEffectCopy | kEffectMove | kEffectLink), 63u);
    EXPECT_EQ(allowedActionsFromEffects(kEffectCopy | kEffectMove), 55u);
    EXPECT_EQ(allowedActionsFromEffects(kEffectNone), 0u);
    // Each single action bit maps to one effect and one image. The last row, 6, is the two bits 2
    // and 4 together: a combination is no single action, so it gives no effect and no image.
    const struct {
        uint32_t action, effect;
        int32_t image;
    } rows[] = {{0, kEffectNone, kImageNone},   {1, kEffectMove, kImageMove},
                {2, kEffectMove, kImageMove},   {4, kEffectCopy, kImageCopy},
                {8, kEffectLink, kImageLink},   {16, kEffectMove, kImageLabel},
                {32, kEffectCopy, kImageLabel}, {6, kEffectNone, kImageNoImage}};
    for (const auto& r : rows) {
        EXPECT_EQ(AM_DragDrop::mapActionToDropEffect(r.action), r.effect) << r.action;
        EXPECT_EQ(dropImageType(r.action), r.image) << r.action;
    }
    // Link is present even for no action at all, and the copy and move bits are added to it.
    EXPECT_EQ(entryEffect(0), kEffectLink);
    EXPECT_EQ(entryEffect(4), kEffectLink | kEffectCopy);
    EXPECT_EQ(entryEffect(16), kEffectLink | kEffectMove);
    EXPECT_EQ(sourceEffects(4), kEffectLink | kEffectCopy);
    EXPECT_EQ(sourceEffects(63), kEffectLink | kEffectCopy | kEffectMove);
}

TEST(AM_DragDropWin, DropDescriptionBlock) {
    using namespace AM_Win;
    // The last character of the insert takes four bytes in UTF-8 and two units in UTF-16, so the
    // round trip also covers surrogate pairs.
    const std::string block = buildDropDescription(kImageCopy, "Copy to %1", "Lead \xF0\x9D\x84\x9E");
    ASSERT_EQ(block.size(), kDropDescriptionSize);
    auto d = parseDropDescription(block);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->imageType, kImageCopy);
    EXPECT_EQ(d->message, "Copy to %1");
    EXPECT_EQ(d->insert, "Lead \xF0\x9D\x84\x9E");
    // Long texts are cut to 259 units, never inside a surrogate pair.
    std::string longText(258, 'a');
    // 258 letters and one pair make 260 units. The limit of 259 would fall between the two halves,
    // so the whole pair goes and 258 letters remain. The 400 letters of the insert have no pair at
    // the limit and keep all 259.
    longText += "\xF0\x9D\x84\x9E";
    d = parseDropDescription(buildDropDescription(kImageMove, longText, std::string(400, 'b')));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->message, std::string(258, 'a'));
    EXPECT_EQ(d->insert, std::string(259, 'b'));
    // Without a message both texts stay empty.
    d = parseDropDescription(buildDropDescription(kImageInvalid, "", "ignored"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->imageType, -1);
    EXPECT_EQ(d->insert, "");
    // The block is 1044 bytes: 4 for the image type and two texts of 260 units, terminator
    // included, at 2 bytes each. One byte less is refused, and so is a block of the right size
    // with meaningless content.
    EXPECT_FALSE(parseDropDescription(block.substr(0, 1043)));
    EXPECT_FALSE(parseDropDescription(std::string(kDropDescriptionSize, 'x')));
}

// Opens an editor window and lets XPeer act as the drag source, sending the XDND messages by hand
// and collecting the replies.
class DropTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(ktest::ensureXvfb(&why)) << why;
        tuning = dir.path() / "scale.tun";
        std::ofstream(tuning) << "[Tuning]\n";
        // The window keeps a pointer to the editor, which is declared before it and so outlives
        // it.
        window = std::make_unique<AM_WindowsWindow>(200, 150, nullptr, &editor);
        ASSERT_TRUE(window->isOpen());
        xwin = AM_X11::toWindow(window->getHandle());
        backend = AM_X11::Backend::instance();
        XSync(backend->display(), False);
        // The condition never holds, so this pumps events for its whole time limit and lets the
        // window settle before the peer talks to it.
        backend->waitUntil([] { return false; }, 50);
    }
    void TearDown() override {
        peer.stopServing();
        window.reset();
    }

    // Root coordinates of a window point, packed as XDND wants them.
    long rootPosition(int x, int y) {
        int rx = 0, ry = 0;
        Window child = 0;
        XTranslateCoordinates(peer.dpy, xwin, DefaultRootWindow(peer.dpy), x, y, &rx, &ry, &child);
        // The x goes into the upper 16 bits and y into the lower. The root point 30, 40 becomes 30
        // * 65536 + 40 = 1966120.
        return (static_cast<long>(rx) << 16) | ry;
    }
    bool waitFor(const char* type, std::size_t n) {
        // The editor's backend runs in this process, so the wait must pump its events or no reply
        // would ever be sent. The count covers all messages of that type since the start of the
        // test, which is why successive waits ask for 1, 2, 3 and 4.
        return backend->waitUntil([&] { return peer.received(type).size() >= n; }, 3000);
    }
    void enterWith(const std::vector<const char*>& actions) {
        // The action list and the data are in place before XdndEnter goes out, because the editor
        // may ask for them as soon as it hears of the drag.
        peer.setAtoms("XdndActionList", actions);
        peer.serve({{"text/uri-list", "file://" + tuning.string() + "\r\n"}, {"text/plain", "ignored"}},
                   "XdndSelection");
        // The top byte of the first value is the protocol version, 5. Its lowest bit is clear,
        // which says that the types are all in this message and no XdndTypeList need be read.
        peer.send(xwin, "XdndEnter", 5L << 24, static_cast<long>(peer.atom("text/uri-list")),
                  static_cast<long>(peer.atom("text/plain")));
    }

    ktest::TempDir dir;
    fs::path tuning;
    TestEditor editor{200, 150};
    std::unique_ptr<AM_WindowsWindow> window;
    Window xwin = 0;
    AM_X11::Backend* backend = nullptr;
    ktest::XPeer peer;
};

TEST_F(DropTargetTest, AFileDraggedInIsReadOnceAndDroppedWithTheChosenAction) {
    enterWith({"XdndActionCopy", "XdndActionMove", "XdndActionLink"});
    peer.send(xwin, "XdndPosition", 0, rootPosition(30, 40), CurrentTime,
              static_cast<long>(peer.atom("XdndActionCopy")));
    ASSERT_TRUE(waitFor("XdndStatus", 1));
    auto status = peer.received("XdndStatus").back();
    EXPECT_EQ(static_cast<Window>(status.data.l[0]), xwin);
    // Bit 0 of the second value says whether a drop would be accepted, and the fifth value is the
    // atom of the action that would be used.
    EXPECT_EQ(status.data.l[1] & 1, 1);
    EXPECT_EQ(peer.name(static_cast<Atom>(status.data.l[4])), "XdndActionCopy");
    AM_DragDrop::SessionCoreWin& core = editor.core;
    EXPECT_EQ(core.state, AM_DragDrop::SessionCore::kPlatformDrag);
    // Copy, move and link in the peer's list open all six action bits.
    EXPECT_EQ(core.content.allowedActions, 63u);
    ASSERT_EQ(core.content.items.size(), 1u);
    EXPECT_NE(core.content.items[0]->find(AM_GuiClipboard::kSourcePath, AM_FileKind::Tuning), nullptr);
    EXPECT_EQ(editor.count("beginDrop"), 1);
    EXPECT_EQ(editor.last("dragOver")->x, 30.0f);
    EXPECT_EQ(editor.last("dragOver")->y, 40.0f);
    const int requests = peer.requests();
    // One request for the URI list and one for the plain text. The count is kept to prove that
    // later positions read nothing more.
    EXPECT_EQ(requests, 2) << "each known target once";
    CDropTarget* target = window->getDropTarget();
    // The target counts its description writes, so the later checks can tell an unchanged
    // description from one written again with the same text.
    EXPECT_EQ(target->descriptionWrites(), 1);
    auto d = AM_Win::parseDropDescription(target->lastDescription());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->message, "Copy to %1");
    EXPECT_EQ(d->imageType, AM_Win::kImageCopy);

    // Moving on reads nothing again and writes no unchanged description.
    peer.send(xwin, "XdndPosition", 0, rootPosition(50, 60), CurrentTime,
              static_cast<long>(peer.atom("XdndActionCopy")));
    ASSERT_TRUE(waitFor("XdndStatus", 2));
    // The content read at the first position is kept for the whole drag, so neither the request
    // count nor the beginDrop count moves.
    EXPECT_EQ(peer.requests(), requests);
    EXPECT_EQ(editor.count("beginDrop"), 1);
    EXPECT_EQ(target->descriptionWrites(), 1);

    // A refusing receiver: no effect, "Not Allowed".
    editor.refuseDrops = true;
    peer.send(xwin, "XdndPosition", 0, rootPosition(51, 61), CurrentTime,
              static_cast<long>(peer.atom("XdndActionCopy")));
    ASSERT_TRUE(waitFor("XdndStatus", 3));
    status = peer.received("XdndStatus").back();
    // A refusal clears both parts of the reply: the accept bit and the action atom, which becomes
    // 0 (None).
    EXPECT_EQ(status.data.l[1] & 1, 0);
    EXPECT_EQ(status.data.l[4], 0);
    EXPECT_EQ(target->descriptionWrites(), 2);
    EXPECT_EQ(AM_Win::parseDropDescription(target->lastDescription())->message, "Not Allowed");

    editor.refuseDrops = false;
    // The drop that follows goes by the latest answer, so the receiver has to accept a position
    // again before it is sent.
    peer.send(xwin, "XdndPosition", 0, rootPosition(52, 62), CurrentTime,
              static_cast<long>(peer.atom("XdndActionCopy")));
    ASSERT_TRUE(waitFor("XdndStatus", 4));
    peer.send(xwin, "XdndDrop", 0, CurrentTime);
    ASSERT_TRUE(waitFor("XdndFinished", 1));
    const auto finished = peer.received("XdndFinished").back();
    // XdndFinished carries success in bit 0 of the second value and the action performed in the
    // third. The source waits for it before it lets go of the data.
    EXPECT_EQ(finished.data.l[1] & 1, 1);
    EXPECT_EQ(peer.name(static_cast<Atom>(finished.data.l[2])), "XdndActionCopy");
    ASSERT_EQ(editor.dropped.items.size(), 1u);
    EXPECT_EQ(editor.count("endDrop"), 1);
    // The end of the drop empties the core: idle state, no items, and the description replaced
    // once by the invalid one.
    EXPECT_EQ(core.state, AM_DragDrop::SessionCore::kIdle);
    EXPECT_TRUE(core.content.items.empty());
    EXPECT_EQ(target->descriptionClears(), 1);
    EXPECT_EQ(AM_Win::parseDropDescription(target->lastDescription())->imageType, AM_Win::kImageInvalid);
}

TEST_F(DropTargetTest, LeavingEndsTheDropAndClearsTheDescription) {
    enterWith({"XdndActionCopy", "XdndActionMove"});
    peer.send(xwin, "XdndPosition", 0, rootPosition(10, 10), CurrentTime,
              static_cast<long>(peer.atom("XdndActionMove")));
    ASSERT_TRUE(waitFor("XdndStatus", 1));
    // Without link in the list bit 8 is missing: 63 - 8 = 55.
    EXPECT_EQ(editor.core.content.allowedActions, 55u);
    peer.send(xwin, "XdndLeave");
    // XDND sends no reply to XdndLeave, so there is no message to wait for and the editor's own
    // record is watched instead.
    ASSERT_TRUE(backend->waitUntil([&] { return editor.count("endDrop") == 1; }, 3000));
    // endDrop comes without a drop before it: leaving takes the same clean-up path but delivers
    // nothing.
    EXPECT_EQ(editor.count("drop"), 0);
    EXPECT_EQ(editor.core.state, AM_DragDrop::SessionCore::kIdle);
    EXPECT_EQ(window->getDropTarget()->descriptionClears(), 1);
    EXPECT_FALSE(window->getDropTarget()->isDragOver());
}

TEST_F(DropTargetTest, TheWindowAdvertisesXdndVersion5) {
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads at most one 32-bit unit of the property. XdndAware holds an atom-typed version number,
    // so XA_ATOM is asked for, and another type would come back with no items.
    ASSERT_EQ(XGetWindowProperty(peer.dpy, xwin, peer.atom("XdndAware"), 0, 1, False, XA_ATOM, &type, &format,
                                 &n, &after, &data),
              Success);
    ASSERT_EQ(n, 1u);
    // Xlib returns 32-bit property data as an array of long, even where long has 64 bits, so the
    // value must be read through a long pointer.
    EXPECT_EQ(reinterpret_cast<long*>(data)[0], 5);
    XFree(data);
}

} // namespace
