// Copying the editor's pixels to the X server (a private Xvfb): a whole 1220 x 720 frame, and one
// 48 x 48 dirty rectangle, each waited for until the server has taken it.
#include "graphics/AM_AGG_Context.h"
#include "platform/AM_DragSessionWin.h"
#include "platform/AM_EditorContent.h"
#include "platform/AM_WindowsWindow.h"
#include "platform/XvfbDisplay.h" // the tests' private X server
#include "platform/x11/AM_X11Backend.h"

#include <benchmark/benchmark.h>

namespace {

// Opens a window on the X server and feeds it from FlatEditor, a content object that holds one
// solid-coloured pixel buffer and ignores input, timers and drops. flushLoop starts the server,
// builds the editor and then the window, and on each pass sends one rectangle of the buffer. The
// two benchmarks differ only in that rectangle. A failed setup marks the run as skipped with its
// reason.
constexpr int kWidth = 1220, kHeight = 720;

class FlatEditor : public AM_IEditorContent {
public:
    FlatEditor() {
        // The buffer is sized and filled once here, so the timed loop copies pixels and draws
        // nothing.
        context.setPixmapRect(AM_Rect{0, 0, kWidth, kHeight});
        context.setColourHex(0x336699FFu);
        context.fillRect(AM_Rect{0, 0, kWidth, kHeight});
    }
    AM_AGG_Context& getWindowContext() override { return context; }
    AM_Rect getRootBounds() const override { return {0, 0, kWidth, kHeight}; }
    void onTimer() override {}
    void takeDirtyRects(std::vector<AM_Rect>&) override {}
    void setRepaintCountdown(int32_t) override {}
    bool handleMouseDown(float, float, int32_t) override { return false; }
    void handleMouseUp(float, float) override {}
    bool beginDragIfMoved(float, float) override { return false; }
    void handleMouseWheel(float, float, int32_t, float) override {}
    bool handleKeyEvent(int32_t, int32_t) override { return false; }
    AM_DragDrop::SessionCoreWin& getDragCore() override { return core; }
    void beginDropSession() override {}
    uint32_t dragOver() override { return 0; }
    bool drop() override { return false; }
    void endDrop() override {}
    void dragSessionFinished(float, float) override {}

    AM_AGG_Context context;
    AM_DragDrop::SessionCoreWin core;
};

void flushLoop(benchmark::State& state, const AM_Rect& rect) {
    if (!ktest::ensureXvfb()) {
        state.SkipWithError("Xvfb does not start");
        return;
    }
    // Declared before the window, which is given a pointer to it, so the editor is destroyed after
    // the window.
    FlatEditor editor;
    AM_WindowsWindow window(kWidth, kHeight, nullptr, &editor);
    AM_X11::Backend* backend = AM_X11::Backend::instance();
    if (!window.isOpen() || !backend) {
        state.SkipWithError("no window");
        return;
    }
    for (auto _ : state) {
        editor.context.beginPaint();
        editor.context.flushRect(rect, 1);
        // XSync sends the queued requests and blocks until the server has processed them; without
        // it a pass could end with the copy still pending. False keeps queued events instead of
        // discarding them.
        XSync(backend->display(), False);
    }
    // Four bytes per pixel: the 48 x 48 rectangle counts as 9216 bytes a pass.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(rect.width * rect.height * 4));
}

void BM_Flush_FullFrame(benchmark::State& state) {
    flushLoop(state, AM_Rect{0, 0, kWidth, kHeight});
}
void BM_Flush_DirtyRect48(benchmark::State& state) {
    flushLoop(state, AM_Rect{600, 300, 48, 48});
}

BENCHMARK(BM_Flush_FullFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Flush_DirtyRect48)->Unit(benchmark::kMicrosecond);

} // namespace
