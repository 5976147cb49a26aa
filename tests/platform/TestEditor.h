// A small real editor content for the window tests: a window context of the editor size painted
// with a fixed picture (background, a coloured square per corner, a bar that moves on each tick
// asked for), which records every call the window makes.
#pragma once

#include "graphics/AM_AGG_Context.h"
#include "platform/AM_DragSessionWin.h"
#include "platform/AM_EditorContent.h"
#include "platform/AM_WindowCursor.h"

#include <functional>
#include <string>
#include <vector>

namespace ktest {

// Stands in for the editor behind a window: it paints into its own context, queues the painted
// areas as dirty rectangles and logs input and drag calls in one list, in order of arrival.
// Squares asked for by a test reach the context only in onTimer, and takeDirtyRects then hands
// their areas over once. The drag calls take position and content from the drag core rather than
// from arguments, and dragOver writes its answer back there. Public fields let a test choose the
// replies and search the log.
class TestEditor : public AM_IEditorContent {
public:
    // Fields that a kind of call does not use stay 0. For "key" the code is in value and the
    // modifiers are in step, as a float.
    struct Call {
        std::string what;
        float x = 0.0f, y = 0.0f;
        int32_t value = 0;
        float step = 0.0f;
    };

    // Painting here queues one full-size rectangle, so the first takeDirtyRects has something to
    // return before any tick.
    TestEditor(int width, int height) : w(width), h(height) {
        context.setPixmapRect(AM_Rect{0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)});
        paintAll();
    }

    void paintAll() {
        context.setColourHex(0x203040FFu);
        context.fillRect(AM_Rect{0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)});
        const uint32_t colours[4] = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu, 0xFFFFFFFFu};
        const float s = 40.0f;
        // With w = 400 and h = 300 the right squares start at x = 350 and the lower ones at y =
        // 250. Below 100 pixels either way the squares would overlap.
        const AM_Rect corners[4] = {{10, 10, s, s},
                                    {static_cast<float>(w) - 10 - s, 10, s, s},
                                    {10, static_cast<float>(h) - 10 - s, s, s},
                                    {static_cast<float>(w) - 10 - s, static_cast<float>(h) - 10 - s, s, s}};
        for (int i = 0; i < 4; ++i) {
            context.setColourHex(colours[i]);
            context.fillRect(corners[i]);
        }
        dirty.push_back(AM_Rect{0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)});
    }

    // Paints a 48 x 48 square at (x, y) on the next tick.
    void paintSquareOnNextTick(float x, float y, uint32_t rgba) { pending.push_back({x, y, rgba}); }

    AM_AGG_Context& getWindowContext() override { return context; }
    AM_Rect getRootBounds() const override {
        return {0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)};
    }
    // Each pending square is painted and marked dirty in the same call, so its rectangle is not
    // handed out before its pixels exist. The list is then emptied, which paints a square once
    // only.
    void onTimer() override {
        ++ticks;
        for (const auto& p : pending) {
            context.setColourHex(p.rgba);
            context.fillRect(AM_Rect{p.x, p.y, 48.0f, 48.0f});
            dirty.push_back(AM_Rect{p.x, p.y, 48.0f, 48.0f});
        }
        pending.clear();
    }
    void takeDirtyRects(std::vector<AM_Rect>& rects) override {
        // Whatever the caller's vector held lands in dirty and is dropped by the clear, so a
        // second call without new painting returns an empty list.
        rects.swap(dirty);
        dirty.clear();
    }
    void setRepaintCountdown(int32_t count) override { countdown = count; }
    bool handleMouseDown(float x, float y, int32_t modifiers) override {
        calls.push_back({"down", x, y, modifiers, 0.0f});
        // Runs after the press is logged but before takePresses is read, so the callback can still
        // change the answer to this press.
        if (onDown) onDown();
        return takePresses;
    }
    void handleMouseUp(float x, float y) override { calls.push_back({"up", x, y, 0, 0.0f}); }
    bool beginDragIfMoved(float x, float y) override {
        calls.push_back({"move", x, y, 0, 0.0f});
        return false;
    }
    void handleMouseWheel(float x, float y, int32_t modifiers, float step) override {
        calls.push_back({"wheel", x, y, modifiers, step});
    }
    bool handleKeyEvent(int32_t code, int32_t modifiers) override {
        calls.push_back({"key", 0.0f, 0.0f, code, static_cast<float>(modifiers)});
        return true;
    }
    void onFocus() override { ++focusCount; }
    const AM_WindowCursor* getCurrentCursor() const override { return cursor; }

    AM_DragDrop::SessionCoreWin& getDragCore() override { return core; }
    void beginDropSession() override { calls.push_back({"beginDrop", core.x, core.y, 0, 0.0f}); }
    // The answer goes out twice, as the return value and as the core's drop effect, with 0 for a
    // refusal.
    uint32_t dragOver() override {
        calls.push_back({"dragOver", core.x, core.y, 0, 0.0f});
        if (refuseDrops) {
            core.currentDropInfo.dropEffect = 0;
            core.describe("Not Allowed", "");
        } else {
            core.currentDropInfo.dropEffect = acceptAction;
            core.describe(dropMessage, "");
        }
        return core.currentDropInfo.dropEffect;
    }
    bool drop() override {
        calls.push_back({"drop", core.x, core.y, 0, 0.0f});
        // Kept even when the drop is refused, so a test can look at the content in both cases.
        dropped = core.content;
        return !refuseDrops;
    }
    void endDrop() override {
        calls.push_back({"endDrop", 0.0f, 0.0f, 0, 0.0f});
        // Must be tested before the message is cleared: the change is flagged only if there was a
        // text to take away.
        if (!core.currentDropInfo.message.empty()) core.descriptionChanged = true;
        core.currentDropInfo.message.clear();
        core.currentDropInfo.insert.clear();
        core.currentDropInfo.dropEffect = 0;
    }
    void dragSessionFinished(float x, float y) override { calls.push_back({"finished", x, y, 0, 0.0f}); }

    int count(const std::string& what) const {
        int n = 0;
        for (const auto& c : calls)
            n += c.what == what;
        return n;
    }
    // Searches from the newest call back. The pointer leads into calls, so a further logged call
    // may invalidate it; it is null when nothing matches.
    const Call* last(const std::string& what) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->what == what) return &*it;
        return nullptr;
    }

    int w, h;
    AM_AGG_Context context;
    std::vector<AM_Rect> dirty;
    struct Pending {
        float x, y;
        uint32_t rgba;
    };
    std::vector<Pending> pending;
    std::vector<Call> calls;
    int ticks = 0, countdown = 0, focusCount = 0;
    bool takePresses = true;
    std::function<void()> onDown;
    const AM_WindowCursor* cursor = nullptr;
    AM_DragDrop::SessionCoreWin core;
    bool refuseDrops = false;
    uint32_t acceptAction = 4;
    std::string dropMessage = "Copy to %1";
    AM_GuiClipboard::Clipboard dropped;
};

} // namespace ktest
