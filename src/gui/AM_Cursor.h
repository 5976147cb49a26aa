// A named mouse cursor: one of the twelve system kinds, or a graphic with a hotspot and an optional
// size of its own. The window makes the native cursor from the record; the view manager keeps the
// cursors by name. A change replaces the whole record (reset, resize) and counts a revision, which
// tells the window that its native cursor is stale.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class AM_Graphic;

class AM_Cursor {
public:
    static constexpr int32_t kSystemKinds = 12;
    static constexpr int32_t kNotSystem = -1;

    struct Record {
        AM_Graphic* graphic = nullptr; // not owned; none for the system cursors
        std::string name;
        float hotspotX = 0.0f, hotspotY = 0.0f;
        bool customSize = false; // else the graphic's own width and height
        float width = 0.0f, height = 0.0f;
        int32_t systemKind = kNotSystem;
    };

    // Kind 0..11: "System.Arrow", "System.DragMove", … "System.OpenHand"; nullptr for another kind.
    static std::unique_ptr<AM_Cursor> createSystem(int32_t kind);
    // A cursor drawn from graphic (not owned; may be nullptr) with its hotspot in pixels; a width
    // or height above 0 makes a custom size, 0 for both takes the graphic's own.
    static std::unique_ptr<AM_Cursor> createFromGraphic(const char* name, AM_Graphic* graphic, float hotspotX,
                                                        float hotspotY, float width = 0.0f,
                                                        float height = 0.0f);
    // Its name, or "" for none.
    static const char* getName(const AM_Cursor* cursor) { return cursor ? cursor->record.name.c_str() : ""; }
    // The kind's name without the "System." prefix ("Arrow" … "OpenHand"); "" for another kind.
    static const char* systemKindName(int32_t kind);

    // Puts the new record in place of the old one.
    void reset(Record replacement);
    // A cursor with a graphic, or one without a native cursor, takes the size (custom when
    // custom is true, else the graphic's own); a system cursor with a native one is left alone.
    void resize(float width, float height, bool custom = true);

    const Record& getRecord() const { return record; }
    const std::string& name() const { return record.name; }
    int32_t getSystemKind() const { return record.systemKind; }
    // Kinds 0, 4, 5, 6, 7 and 8 have a cursor of the system; the others and graphic cursors none.
    bool hasSystemHandle() const;
    AM_Graphic* getGraphic() const { return record.graphic; }
    float getHotspotX() const { return record.hotspotX; }
    float getHotspotY() const { return record.hotspotY; }
    bool hasCustomSize() const { return record.customSize; }
    // The custom size; 0 without one.
    float getWidth() const { return record.customSize ? record.width : 0.0f; }
    float getHeight() const { return record.customSize ? record.height : 0.0f; }
    // The custom size when set, else the graphic's own; 0 without a graphic.
    float getEffectiveWidth() const;
    float getEffectiveHeight() const;
    // Counts the records this cursor has had.
    uint32_t getRevision() const { return revision; }

private:
    AM_Cursor() = default;
    Record record;
    uint32_t revision = 0;
};
