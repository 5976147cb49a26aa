// The window's mouse cursors: the twelve system cursors by type and name, and cursors drawn from a
// graphic. A holder owns one record; the native cursor is made by the window backend when a window
// first shows it, and a type without a platform cursor ("DragMove") has a name but no native one.
// The view manager's named cursors map onto these holders.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AM_Graphic;

struct AM_WindowCursorRecord {
    AM_Graphic* graphic = nullptr; // not owned; none for system cursors
    std::string name;
    float hotspotX = 0.0f, hotspotY = 0.0f;
    bool hasSize = false;
    float width = 0.0f, height = 0.0f;
    int32_t systemType = -1;      // 0..11 for system cursors
    int32_t systemShape = -1;     // the X cursor-font glyph; -1 when the platform has none
    std::vector<uint32_t> pixels; // a graphic cursor's picture (0xAARRGGBB, top-down)
    int32_t pixelWidth = 0, pixelHeight = 0;

    AM_WindowCursorRecord() = default;
    ~AM_WindowCursorRecord();
    AM_WindowCursorRecord(const AM_WindowCursorRecord&) = delete;
    AM_WindowCursorRecord& operator=(const AM_WindowCursorRecord&) = delete;

    bool hasNative() const { return systemShape >= 0 || !pixels.empty(); }
};

// A graphic cursor's picture as the server gets it: premultiplied 0xAARRGGBB, top-down.
struct AM_WindowCursorPicture {
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
    int32_t hotspotX = 0, hotspotY = 0;
};

class AM_WindowCursor {
public:
    static constexpr int32_t kSystemTypes = 12;

    AM_WindowCursor() = default;
    ~AM_WindowCursor();
    AM_WindowCursor(const AM_WindowCursor&) = delete;
    AM_WindowCursor& operator=(const AM_WindowCursor&) = delete;

    // With a graphic: its picture at size (its own size without one), hotspot cut to whole pixels.
    // Without a graphic the record has no native cursor.
    void createFromGraphic(const std::string& name, AM_Graphic* graphic, float hotspotX, float hotspotY,
                           std::optional<std::pair<float, float>> size = std::nullopt);
    // Types 0..11 ("Arrow" .. "OpenHand"); another type gives an empty name and no native cursor.
    void createSystem(int32_t type);
    // Rebuilds a graphic cursor, or one without a native cursor, at the new size.
    void resize(float width, float height);
    void reset(std::unique_ptr<AM_WindowCursorRecord> record);

    std::string getName() const { return record ? record->name : std::string(); }
    const AM_WindowCursorRecord* getRecord() const { return record.get(); }

    static const char* systemName(int32_t type);
    // The record's picture fitted into maxWidth x maxHeight (a limit of 0 is none): a larger one is
    // drawn again smaller by one factor for both sides, the hotspot scaled alike and kept inside.
    // Empty without pixels.
    static AM_WindowCursorPicture pictureFor(const AM_WindowCursorRecord& record, int32_t maxWidth,
                                             int32_t maxHeight);
    // Pictures above this side are not made at all.
    static constexpr int32_t kMaxSide = 1024;

private:
    std::unique_ptr<AM_WindowCursorRecord> record;
};
