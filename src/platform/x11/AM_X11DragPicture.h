// The picture that follows the pointer while a drag out of the editor runs: an override-redirect
// window beside the pointer (never under it, so the pointer still finds the drop target below),
// painted from premultiplied pixels on every expose and destroyed with the object.
// GUI thread only.
#pragma once

#include "platform/x11/AM_X11Backend.h"

#include <cstdint>
#include <vector>

namespace AM_X11 {

class DragPicture final : public EventHandler {
public:
    // How far right of and below the pointer the picture's corner sits.
    static constexpr int kOffset = 12;

    // pixels: width x height premultiplied ARGB. Nothing is shown for an empty picture.
    DragPicture(Backend& backend, std::vector<uint32_t> pixels, int width, int height);
    ~DragPicture() override;
    DragPicture(const DragPicture&) = delete;
    DragPicture& operator=(const DragPicture&) = delete;

    // Shows the picture beside the pointer at root position (x, y).
    void follow(int rootX, int rootY);
    // Takes the picture off the screen (the drop or the end of the drag).
    void hide();
    Window window() const { return win; }

    void handleEvent(XEvent& event) override;
    void windowGone() override { win = 0; }

private:
    void paint();

    Backend& backend;
    std::vector<uint32_t> pixels;
    int width, height;
    Window win = 0;
    bool mapped = false;
};

} // namespace AM_X11
