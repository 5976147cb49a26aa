// What the editor tests of every format share: a data folder beside a stand-in plug-in file with
// the test skin in it (or none), and the host's side of the X server (EditorHostWindow.cpp, the
// only file here that includes Xlib): a parent window made by the test, read back, clicked and
// photographed.
#pragma once

#include "sdk/win32/KnownFolders.h"
#include "sdk/win32/ModulePath.h"
#include "sdk/win32/SettingsStore.h"
#include "support/TempDir.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace keditor {

class DataFolder {
public:
    explicit DataFolder(bool withSkin = true) {
        namespace fs = std::filesystem;
        ktest::writeFile(dir / "plug" / "Korvane.so", "not really a library");
        const fs::path data = dir / "plug" / "Korvane.data" / "Data";
        fs::create_directories(data / "Images");
        fs::create_directories(data / "Fonts");
        fs::create_directories(data / "Scripts");
        if (withSkin)
            fs::copy_file(fs::path(KORVANE_FIXTURES_DIR) / "skin" / "Scripts" / "Korvane.txt",
                          data / "Scripts" / "Korvane.txt");
        win32::setModulePathOverride(dir / "plug" / "Korvane.so");
        win32::setSettingsStore(&store);
        win32::setPublicFoldersRoot(dir / "public");
    }
    ~DataFolder() {
        win32::setModulePathOverride(std::nullopt);
        win32::setSettingsStore(nullptr);
        win32::setPublicFoldersRoot(std::nullopt);
    }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    ktest::TempDir dir;
    win32::MemorySettingsStore store;
};

// The test skin's geometry (editor pixels): its size, a point inside the panel, the XY pad.
constexpr int kSkinWidth = 640, kSkinHeight = 400;
constexpr int kPanelX = 60, kPanelY = 100;
constexpr int kPadLeft = 320, kPadTop = 40, kPadSize = 280;
constexpr std::uint32_t kHostGrey = 0xFF808080u;
constexpr std::uint32_t kPanelColour = 0xFFC08030u;
// The knob on the first envelope's sustain below the pad: its arc grows with the value.
constexpr int kKnobLeft = 330, kKnobTop = 325, kKnobSize = 70;
constexpr std::uint32_t kKnobArc = 0xFF40E060u;

using XWindowId = unsigned long;

// A second X client on the tests' private Xvfb, standing in for the host.
class HostWindow {
public:
    // False, with the reason, when no Xvfb can be started.
    static bool serverRunning(std::string* why);
    static std::size_t threadCount();

    HostWindow(int width, int height);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    XWindowId id() const { return window; }
    // A handle the formats take (the window id as a pointer).
    void* handle() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)); }
    std::vector<XWindowId> children(XWindowId of = 0) const;
    XWindowId parentOf(XWindowId w) const;
    bool exists(XWindowId w) const;
    bool viewable(XWindowId w) const;
    std::pair<int, int> size(XWindowId w) const;
    // x, y (in its parent), width and height; zeros when unreadable.
    std::array<int, 4> place(XWindowId w) const;
    void resize(int width, int height);
    // While held, the children's own resize and map requests go to this client, which ignores them:
    // a child keeps the size the host gave it, as in GTK's socket.
    void holdChildSizes(bool hold);
    // 0xAARRGGBB (alpha 255) as the server composes the window; empty when unreadable.
    std::vector<std::uint32_t> pixels(XWindowId w, int width, int height) const;
    std::uint32_t pixel(XWindowId w, int x, int y) const;
    // <build>/test-images/<name>.png of the host window with the editor in it.
    std::filesystem::path screenshot(const std::string& name) const;
    void click(XWindowId editor, int x, int y) const;
    // Press at from, move in steps to to with the button held, release there.
    void drag(XWindowId editor, std::pair<int, int> from, std::pair<int, int> to) const;
    // With the button already pressed at from: the moves in steps to to, and the release there,
    // all at once and with their screen positions.
    void dragTo(XWindowId editor, std::pair<int, int> from, std::pair<int, int> to) const;
    // Press at (x0, y0), move with the button held in steps to (x1, y1), release.
    void drag(XWindowId editor, int x0, int y0, int x1, int y1) const;
    // Key presses of the text's characters (letters, digits, space) into that window, then Return.
    void typeInto(XWindowId field, const std::string& text) const;
    // Drops the files and folders on the editor at (x, y) over XDND from another client, as a file
    // manager would; pump runs the editor's events while it waits. True when the drop finished
    // accepted.
    bool dropFiles(XWindowId editor, const std::vector<std::filesystem::path>& paths, int x, int y,
                   const std::function<void()>& pump) const;
    // Every window of the server's tree below the root (leak checks).
    std::size_t windowCount() const;
    // A press or release of a button (1 left, 3 right) alone, at (x, y) of the editor.
    void button(XWindowId editor, bool press, unsigned button, int x, int y) const;
    // A click at a point of the screen, sent to a window of it (a popup menu's).
    void clickAtRoot(XWindowId to, int rootX, int rootY) const;
    // The pointer moves to (x, y) of the editor with no button held.
    void move(XWindowId editor, int x, int y) const;
    // The pointer taken from the editor by another client's grab (a host's, a window manager's).
    void grabAway(XWindowId editor) const;
    // Key presses: named keys ("Up", "Prior", "Return", "z"), with Shift and Control when asked;
    // typeText sends each character of text ('\n' is Return).
    void key(XWindowId to, const char* keyName, bool shift = false, bool control = false) const;
    void typeText(XWindowId to, const std::string& text) const;
    // The window that has the keyboard focus now (0: none or the pointer's).
    XWindowId focusWindow() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
    XWindowId window = 0;
    int w = 0, h = 0;
};

// What the editor draws of its controls, measured in the host window's pixels.
struct Drawn {
    // Pixels of the knob's box near its arc colour: the arc's length.
    static int knobArc(const HostWindow& parent);
    // The centre x of the pad's puck (its bright outline inside the border); -1 when none shows.
    static double puckX(const HostWindow& parent);
    // Pixels of the hover tip's dark box in the band above the knob, where the tip of the knob
    // shows (there is no room below it).
    static int tipAboveKnob(const HostWindow& parent);
};

// Calls step until done answers true; false after that many seconds.
template <typename Step, typename Done> bool pollFor(int seconds, Step&& step, Done&& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        step();
        if (done()) return true;
    }
    return false;
}
// Three seconds; pollLong leaves room for a preset scan under the sanitizers on a busy machine.
template <typename Step, typename Done> bool pollUntil(Step&& step, Done&& done) {
    return pollFor(3, step, done);
}
template <typename Step, typename Done> bool pollLong(Step&& step, Done&& done) {
    return pollFor(30, step, done);
}

// The editor's panel shows in the host window.
inline bool paintedIn(const HostWindow& parent, XWindowId editor) {
    return parent.viewable(editor) && parent.pixel(parent.id(), kPanelX, kPanelY) == kPanelColour;
}

// One editor test's scene: the skin's data folder and a host window of 800 x 500; the server's
// window count before the editor came.
struct Scene {
    DataFolder data;
    HostWindow parent{800, 500};
    std::size_t windowsBefore = parent.windowCount();
    bool painted(XWindowId editor) const { return paintedIn(parent, editor); }
};

} // namespace keditor
