// A named mouse cursor: one of the twelve system kinds, or a graphic with a hotspot. The window
// makes the native cursor from the record; the view manager keeps the records by name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class AM_Graphic;

class AM_Cursor {
public:
    static constexpr int32_t kSystemKinds = 12;
    static constexpr int32_t kNotSystem = -1;

    // Kind 0..11: "System.Arrow", "System.DragMove", … "System.OpenHand"; nullptr for another kind.
    static std::unique_ptr<AM_Cursor> createSystem(int32_t kind);
    // A cursor drawn from graphic (not owned; may be nullptr) with its hotspot in pixels; a width
    // or height of 0 takes the graphic's own.
    static std::unique_ptr<AM_Cursor> createFromGraphic(const char* name, AM_Graphic* graphic, float hotspotX,
                                                        float hotspotY, float width = 0.0f, float height = 0.0f);
    // Its name, or "" for none.
    static const char* getName(const AM_Cursor* cursor) { return cursor ? cursor->name_.c_str() : ""; }
    // The kind's name without the "System." prefix ("Arrow" … "OpenHand"); "" for another kind.
    static const char* systemKindName(int32_t kind);

    const std::string& name() const { return name_; }
    int32_t getSystemKind() const { return systemKind; }
    // Kinds 0, 4, 5, 6, 7 and 8 have a cursor of the system; the others and graphic cursors none.
    bool hasSystemHandle() const;
    AM_Graphic* getGraphic() const { return graphic; }
    float getHotspotX() const { return hotspotX; }
    float getHotspotY() const { return hotspotY; }
    float getWidth() const { return width; }
    float getHeight() const { return height; }

private:
    AM_Cursor() = default;
    std::string name_;
    int32_t systemKind = kNotSystem;
    AM_Graphic* graphic = nullptr;
    float hotspotX = 0.0f, hotspotY = 0.0f, width = 0.0f, height = 0.0f;
};
