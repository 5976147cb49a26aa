// Starting a drag out of an editor window on X11: fills the content, builds the data object and the
// drag picture, runs the XDND source loop and reports moved files and the end of the drag.
#include "platform/AM_DragSessionWin.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Graphic.h"
#include "platform/AM_ClipboardFormats.h"
#include "platform/AM_DragDropWin.h"
#include "platform/AM_EditorContent.h"
#include "platform/x11/AM_X11Backend.h"
#include "platform/x11/AM_X11DragPicture.h"
#include "platform/x11/AM_X11DragSource.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace AM_DragDrop {

namespace {

// Pictures are small: a row of a list. Larger records are cut to this.
constexpr int kMaxPictureSide = 1024;

// The initiator's picture of the first dragged entry that has one.
AM_Clipboard::DragImage pictureOf(const AM_GuiClipboard::Clipboard& content) {
    if (!content.initiator) return {};
    for (const auto& item : content.items)
        for (const AM_GuiClipboard::Entry& entry :
             item ? item->getEntries() : std::vector<AM_GuiClipboard::Entry>{})
            if (AM_Clipboard::DragImage image = content.initiator->dragImage(entry); !image.empty())
                return image;
    return {};
}

// The shade behind, the icon in its square and the text in its rectangle, premultiplied.
std::unique_ptr<AM_X11::DragPicture> makePicture(AM_X11::Backend& backend,
                                                 const AM_Clipboard::DragImage& image) {
    if (image.empty() || !std::isfinite(image.width) || !std::isfinite(image.height)) return nullptr;
    const int w = std::clamp(static_cast<int>(std::lround(image.width)), 1, kMaxPictureSide);
    const int h = std::clamp(static_cast<int>(std::lround(image.height)), 1, kMaxPictureSide);
    AM_AGG_Context c(w, h);
    const AM_Rect all{0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)};
    c.setColourHex(image.colours[1]);
    c.fillRect(all);
    const auto rect = [](const AM_Clipboard::DragImage::Box& b) {
        return AM_Rect{b.x, b.y, b.width, b.height};
    };
    if (image.icon) image.icon->draw(c, rect(image.iconSquare), 1.0f);
    if (!image.text.empty()) {
        AM_Rect text = rect(image.textRect);
        if (text.width <= 0.0f) text.width = static_cast<float>(w) - text.x;
        c.setColourHex(image.colours[0]);
        if (image.fontSize > 0.0f) c.setFontSize(image.fontSize);
        c.drawText(image.text.c_str(), text, 0, true);
    }
    std::vector<uint32_t> pixels(c.getPixels(),
                                 c.getPixels() + static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    return std::make_unique<AM_X11::DragPicture>(backend, std::move(pixels), w, h);
}

} // namespace

bool SessionCoreWin::startDragSession(AM_WindowHandle window, int32_t value, AM_IEditorContent* manager) {
    droppedHere = false;
    if (content.initiator) {
        content.initiator->fillContent(content, value, manager);
        content.allowedActions = content.initiator->getAllowedActions();
    }
    allowedEffects = content.allowedActions;
    state = kPlatformDrag;
    AM_X11::Backend* backend = AM_X11::Backend::instance();
    if (!backend || !window) {
        AM_printMessage("ERROR[startDragSession]: data object could not be created: %s", "no X connection");
        return false;
    }
    AM_Win::DataObject data;
    std::filesystem::path promiseFolder;
    std::vector<std::filesystem::path> paths;
    if (!AM_Win::addItemsToDataObject(data, content, promiseFolder, paths)) {
        AM_printMessage("ERROR[startDragSession]: couldn't create items on clipboard.");
        return false;
    }
    dragLoopRunning = true;
    std::unique_ptr<AM_X11::DragPicture> picture = makePicture(*backend, pictureOf(content));
    const AM_X11::DragResult result =
        AM_X11::runDragLoop(*backend, AM_X11::toWindow(window), data,
                            AM_Win::sourceEffects(content.allowedActions), 10000, picture.get());
    picture.reset(); // gone with the drop or the cancel
    dragLoopRunning = false;
    if (result.dropped && result.performed == AM_Win::kEffectMove && !paths.empty() &&
        promiseFolder.empty() && content.initiator)
        content.initiator->filesMoved(paths, droppedHere);
    if (!promiseFolder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(promiseFolder, ec); // failures do not matter here
    }
    if (manager) {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(backend->display(), backend->root(), AM_X11::toWindow(window), result.rootX,
                              result.rootY, &x, &y, &child);
        manager->dragSessionFinished(static_cast<float>(x), static_cast<float>(y));
    }
    droppedHere = false;
    reset();
    return true;
}

} // namespace AM_DragDrop
