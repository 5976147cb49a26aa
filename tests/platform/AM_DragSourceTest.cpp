// Drags out of the editor window over XDND: to another X client, and out and back into the
// editor itself.
#include <gtest/gtest.h>

#include "presetfile/AM_FileKind.h"

#include "TestEditor.h"
#include "WindowFont.h"
#include "XPeer.h"
#include "platform/AM_ClipboardFormats.h"
#include "platform/AM_WindowsWindow.h"
#include "platform/x11/AM_X11Backend.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <X11/Xutil.h>
#include <algorithm>
#include <fstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using ktest::TestEditor;

// Plays the part of the control a drag starts from: it hands out one item and records what the
// session core reports back, for the tests to compare.
class TestInitiator : public AM_GuiClipboard::Initiator {
public:
    void fillContent(AM_GuiClipboard::Clipboard& content, int32_t value, void*) override {
        ++fills;
        filledWith = value;
        // The shared pointer itself goes into the content, so a test can tell by comparing
        // pointers whether a drop delivered this item or one read again.
        content.items.push_back(item);
    }
    uint32_t getAllowedActions() const override { return AM_GuiClipboard::kAllActions; }
    AM_Clipboard::DragImage dragImage(const AM_GuiClipboard::Entry&) const override { return picture; }
    // Each call adds one list of paths, so the size of moved is the number of reports and an empty
    // moved means no move was reported. movedHere keeps the flag of the last call.
    void filesMoved(const std::vector<fs::path>& paths, bool droppedHere) override {
        moved.push_back(paths);
        movedHere = droppedHere;
    }
    std::shared_ptr<AM_GuiClipboard::Item> item = std::make_shared<AM_GuiClipboard::Item>();
    int fills = 0;
    int32_t filledWith = 0;
    std::vector<std::vector<fs::path>> moved;
    bool movedHere = false;
    AM_Clipboard::DragImage picture; // none unless a test sets one
};

// Opens a real editor window under Xvfb and drives a drag with synthetic pointer events, with
// XPeer as the other X client.
class DragSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(ktest::ensureXvfb(&why)) << why;
        // A private runtime folder for each test, with access for the owner alone as
        // XDG_RUNTIME_DIR requires. The promise test looks in it for leftovers. The variable has
        // to be set before the drag starts.
        runtime = dir.path() / "run";
        fs::create_directory(runtime);
        ::chmod(runtime.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        file = dir.path() / "scale.tun";
        std::ofstream(file) << "[Tuning]\n";
        window = std::make_unique<AM_WindowsWindow>(200, 150, nullptr, &editor);
        ASSERT_TRUE(window->isOpen());
        xwin = AM_X11::toWindow(window->getHandle());
        AM_X11::Backend* backend = AM_X11::Backend::instance();
        // The round trip makes the server handle the window's creation. The wait on a condition
        // that never holds then pumps the backend's events for its whole time limit, so start-up
        // events are out of the way before a test queues its own.
        XSync(backend->display(), False);
        backend->waitUntil([] { return false; }, 50);
    }
    void TearDown() override {
        // The peer stops serving before the window goes. The window is closed here, while the
        // editor it points to still exists.
        peer.stopServing();
        window.reset();
        ::unsetenv("XDG_RUNTIME_DIR");
    }

    // The pointer moves to the root position and the button is released there; the events wait in
    // the editor's queue for the drag loop.
    void queueMoveAndRelease(int rootX, int rootY) {
        queueMove(rootX, rootY);
        queueRelease(rootX, rootY);
    }
    void queueMove(int rootX, int rootY) {
        // The drag loop works from the root coordinates, so the window-relative ones stay zero.
        // Button1Mask says that the button is still held during the motion.
        XEvent e{};
        e.xmotion.type = MotionNotify;
        e.xmotion.window = xwin;
        e.xmotion.root = DefaultRootWindow(peer.dpy);
        e.xmotion.x_root = rootX, e.xmotion.y_root = rootY;
        e.xmotion.state = Button1Mask;
        e.xmotion.same_screen = True;
        XSendEvent(peer.dpy, xwin, False, PointerMotionMask, &e);
        // The round trip ensures that the server has taken this event before the next one is sent,
        // which fixes the order of motion and release in the editor's queue.
        XSync(peer.dpy, False);
    }
    void queueRelease(int rootX, int rootY) {
        XEvent r{};
        r.xbutton.type = ButtonRelease;
        r.xbutton.window = xwin;
        r.xbutton.root = DefaultRootWindow(peer.dpy);
        r.xbutton.button = Button1;
        r.xbutton.x_root = rootX, r.xbutton.y_root = rootY;
        r.xbutton.same_screen = True;
        XSendEvent(peer.dpy, xwin, False, ButtonReleaseMask, &r);
        XSync(peer.dpy, False);
    }

    // The events have to be queued first, because startDragSession returns when the drag is over
    // and nothing could send them from here in the meantime.
    bool drag(int rootX, int rootY) {
        queueMoveAndRelease(rootX, rootY);
        return startDrag();
    }
    bool startDrag() {
        // Puts the core where a drag begun in the editor would have left it: an initiator to fill
        // the content, and the state kGuiDrag. The 7 is an arbitrary value that must arrive in
        // fillContent unchanged.
        editor.core.content.initiator = &initiator;
        editor.core.state = AM_DragDrop::SessionCore::kGuiDrag;
        return editor.core.startDragSession(window->getHandle(), 7, &editor);
    }

    ktest::TempDir dir;
    fs::path runtime, file;
    // Declared ahead of the window, which holds a pointer to it. Members are destroyed in reverse
    // order, so the editor outlives the window even without TearDown.
    TestEditor editor{200, 150};
    std::unique_ptr<AM_WindowsWindow> window;
    Window xwin = 0;
    ktest::XPeer peer;
    TestInitiator initiator;
};

TEST_F(DragSourceTest, AMoveOfPlainFilesToAnotherClientReachesTheInitiator) {
    *initiator.item = AM_GuiClipboard::Item(file, AM_FileKind::Tuning);
    // The target is placed at 400, 300, clear of the 200 by 150 editor window, and answers with a
    // move. The release at 450, 350 therefore belongs to the other client.
    peer.makeDropTarget(400, 300, "XdndActionMove");
    peer.serve({}, "PEER_IDLE");
    ASSERT_TRUE(drag(450, 350));
    EXPECT_EQ(initiator.fills, 1);
    EXPECT_EQ(initiator.filledWith, 7);
    // A file URI list ends each entry with CR and LF, the last one included.
    EXPECT_EQ(peer.droppedList(), "file://" + file.string() + "\r\n");
    ASSERT_EQ(initiator.moved.size(), 1u);
    // The move is reported once, with the path of the plain file, and movedHere stays false
    // because another client took the drop.
    EXPECT_EQ(initiator.moved[0], std::vector<fs::path>{file});
    EXPECT_FALSE(initiator.movedHere);
    const auto* finished = editor.last("finished");
    ASSERT_NE(finished, nullptr);
    // The end of the drag is reported in root coordinates, here the point of the release outside
    // the editor window.
    EXPECT_EQ(finished->x, 450.0f);
    EXPECT_EQ(finished->y, 350.0f);
    EXPECT_EQ(editor.core.state, AM_DragDrop::SessionCore::kIdle);
    EXPECT_FALSE(editor.core.dragLoopRunning);
}

TEST_F(DragSourceTest, PromisedFilesDraggedOutLeaveNoPromiseFolderAndAreNotMoved) {
    // The item has no file of its own, just a provider that makes one in the folder it is given
    // when the data is asked for.
    initiator.item->addProvider(
        [](const AM_GuiClipboard::Item&, const fs::path& folder) -> std::optional<fs::path> {
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before its path is returned.
            std::ofstream(folder / "Made.vkp") << "#pgm=Made\n";
            return folder / "Made.vkp";
        },
        AM_FileKind::TavrPreset);
    peer.makeDropTarget(400, 300, "XdndActionMove");
    peer.serve({}, "PEER_IDLE");
    ASSERT_TRUE(drag(420, 320));
    const fs::path promises = runtime / "com.tavr.Korvane" / "com.tavr.clipboard-promises";
    // The peer did get the path of the made file, so the missing folder below means that it was
    // removed after use and not that it was never needed.
    EXPECT_NE(peer.droppedList().find("Made.vkp"), std::string::npos);
    EXPECT_FALSE(fs::exists(promises));
    // The target chose a move, yet nothing is reported: the file that went over was made for the
    // drag and the initiator has no original to give up.
    EXPECT_TRUE(initiator.moved.empty());
}

TEST_F(DragSourceTest, DraggingOutAndBackInKeepsTheItemAndDropsHere) {
    *initiator.item = AM_GuiClipboard::Item(file, AM_FileKind::Tuning);
    editor.acceptAction = 2; // the control under the pointer moves
    // The release point lies over the editor's own window. That window sits at the root origin, so
    // root 60, 50 is also 60, 50 in the editor.
    ASSERT_TRUE(drag(60, 50));
    ASSERT_EQ(editor.dropped.items.size(), 1u);
    EXPECT_EQ(editor.dropped.items[0], initiator.item) << "the item read at the start, not read again";
    // The drop skips beginDrop, since the content was already filled by the initiator when the
    // drag started.
    EXPECT_EQ(editor.count("beginDrop"), 0);
    EXPECT_EQ(editor.last("dragOver")->x, 60.0f);
    ASSERT_EQ(initiator.moved.size(), 1u);
    EXPECT_TRUE(initiator.movedHere);
    EXPECT_EQ(editor.core.state, AM_DragDrop::SessionCore::kIdle);
    // The flag that marks a drop inside the editor must be reset with the session, or the next
    // drag out would start with it set.
    EXPECT_FALSE(editor.core.droppedHere);
}

// The pointer moves on and the button comes up before the editor answered the first position:
// the drop lands where the button came up, not where the pointer was first.
TEST_F(DragSourceTest, TheDropLandsWhereTheButtonCameUpThoughAnAnswerWasOnItsWay) {
    *initiator.item = AM_GuiClipboard::Item(file, AM_FileKind::Tuning);
    editor.acceptAction = 2;
    // Three events wait in the queue before the drag loop runs, so the second motion and the
    // release are already there while the answer for 30, 40 is outstanding.
    queueMove(30, 40);
    queueMove(150, 110);
    queueRelease(150, 110);
    ASSERT_TRUE(startDrag());
    const auto* dropped = editor.last("drop");
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(std::make_pair(dropped->x, dropped->y), std::make_pair(150.0f, 110.0f));
    EXPECT_EQ(editor.last("dragOver")->x, 150.0f) << "the release point was asked about before the drop";
}

TEST_F(DragSourceTest, NothingToDragIsLogged) {
    initiator.item = nullptr;
    // An initiator that leaves the content empty, which is the failure under test.
    struct Empty : TestInitiator {
        void fillContent(AM_GuiClipboard::Clipboard&, int32_t, void*) override {}
    } empty;
    editor.core.content.initiator = &empty;
    editor.core.state = AM_DragDrop::SessionCore::kGuiDrag;
    ktest::LogCapture log;
    // Called directly, because startDrag would put the fixture's own initiator back in place of
    // the empty one.
    EXPECT_FALSE(editor.core.startDragSession(window->getHandle(), 0, &editor));
    EXPECT_TRUE(log.contains("ERROR[startDragSession]: couldn't create items on clipboard."));
    // The core leaves kGuiDrag before it finds the content empty, and the failure does not return
    // it to kIdle.
    EXPECT_EQ(editor.core.state, AM_DragDrop::SessionCore::kPlatformDrag) << "the core keeps its state";
}

// The initiator's picture follows the pointer beside it while the drag runs, drawn (a dark shade,
// light text), and is gone when the drag ends.
TEST_F(DragSourceTest, ThePictureFollowsThePointerAndGoesWhenTheDragEnds) {
    ktest::WindowFont font;
    *initiator.item = AM_GuiClipboard::Item(file, AM_FileKind::Tuning);
    initiator.picture.width = 60.0f;
    initiator.picture.height = 16.0f;
    initiator.picture.text = "Bass";
    initiator.picture.textRect = {4.0f, 0.0f, 56.0f, 16.0f};
    initiator.picture.fontSize = 11.0f;
    AM_X11::Backend* backend = AM_X11::Backend::instance();
    Display* dpy = backend->display();
    Window shown = 0;
    int x = -1, y = -1, width = 0, height = 0, light = 0;
    bool viewable = false;
    // Starts as white, so the darkness check below fails if the picture could not be read.
    unsigned long shade = 0xFFFFFFu;
    // The drag loop holds this thread until the drag ends, so the picture has to be examined from
    // inside it. The filter sees each event as the backend handles it: an Expose finds the window,
    // and the release it then sends triggers the measurements.
    const int filter = backend->addEventFilter([&](XEvent& e) {
        XWindowAttributes a{};
        // The picture's window bypasses the window manager, and override_redirect tells its Expose
        // from one for the editor window. Testing shown first makes sure that the release is
        // queued once.
        if (e.type == Expose && !shown && XGetWindowAttributes(dpy, e.xexpose.window, &a) &&
            a.override_redirect) {
            shown = e.xexpose.window; // the button comes up once the picture is on the screen
            queueRelease(450, 350);
        } else if (e.type == ButtonRelease && shown && XGetWindowAttributes(dpy, shown, &a)) {
            Window child = 0;
            // Translating the window's own origin gives its place on the root, whatever its parent
            // is. This has to happen at the release, while the window still exists.
            XTranslateCoordinates(dpy, shown, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
            width = a.width, height = a.height, viewable = a.map_state == IsViewable;
            if (XImage* image = XGetImage(dpy, shown, 0, 0, 60, 16, AllPlanes, ZPixmap)) {
                // The text rectangle starts at x = 4, so the pixel at 1, 1 shows the background
                // alone. The mask drops the bits above the 24 of colour.
                shade = XGetPixel(image, 1, 1) & 0xFFFFFFu;
                // Counts the pixels whose lowest colour byte is above half. On a dark background
                // these can only come from the light text.
                for (int py = 0; py < 16; ++py)
                    for (int px = 0; px < 60; ++px)
                        light += (XGetPixel(image, px, py) & 0xFFu) > 0x80u;
                XDestroyImage(image);
            }
        }
        // The event is left for the backend, as the drag loop itself needs the release in order to
        // end.
        return false;
    });
    // Just the motion is queued here. A release queued as well could end the drag before the
    // picture had been exposed.
    queueMove(450, 350);
    ASSERT_TRUE(startDrag());
    backend->removeEventFilter(filter);
    ASSERT_NE(shown, 0u) << "no picture was shown";
    EXPECT_TRUE(viewable);
    // The picture stands 12 pixels right of and below the pointer: 450 + 12 = 462 and 350 + 12 =
    // 362.
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(462, 362)) << "beside the pointer, not under it";
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(60, 16));
    EXPECT_LT(shade, 0x404040u) << std::hex << shade;
    EXPECT_GT(light, 4) << "the text";
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count);
    // The saved id is looked up among the root's children. Reading the window's attributes after
    // it was destroyed would raise an X error instead of giving an answer.
    const bool stillThere = std::find(children, children + count, shown) != children + count;
    if (children) XFree(children);
    EXPECT_FALSE(stillThere);
}

} // namespace
