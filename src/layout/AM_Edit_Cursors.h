// The UI editor's cursor editor: a list of cursor names (ListView) and a preview of the chosen
// cursor (DetailView) in which the hotspot is dragged and hotspot and size are edited by four value
// fields. Both live in the pane "editCursorViewPane" and find each other by name under their
// common parent. The cursors themselves live in the view manager's cursor map; the views point
// into it and never remove an entry.
// Threads: editor thread only.
#pragma once

#include "graphics/AM_Point.h"
#include "gui/AM_ViewControl.h"

#include <functional>
#include <string>
#include <vector>

class AM_Cursor;
class AM_Graphic;
class AM_ViewMan;
namespace AM_Menu {
class Menu;
}

namespace AM_Edit_Cursors {

class ListView;

class DetailView : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "CursorsDetailView";
    static constexpr const char* kExpectedName = "editCursorDetailView";
    enum : int {
        kBackground = 0,
        kBorder,
        kText,
        kUnset,
        kGraphicsBackground,
        kHotspotInner,
        kHotspotOuter,
        kColourCount
    };
    // A value field reports an applied value with its target as data.
    static constexpr int32_t kMsgFieldChanged = 109;
    static constexpr uint32_t kContextClick = 2;
    using GraphicCallback = std::function<void(AM_Graphic*)>;

    explicit DetailView(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 24.0f, 24.0f});
    const char* getTypeName() const override { return kTypeName; }

    // Shows the cursor of that name; cursor may be none (the name has no cursor yet).
    void showCursor(const char* cursorName, AM_Cursor* shown);
    // Gives the shown cursor a graphic, or defines a cursor of the shown name with it.
    void setGraphic(AM_Graphic* graphic);
    using AM_ViewControl::setGraphic;
    void setHotspot(float x, float y);
    void setSize(float width, float height);
    // A point of the view in pixels of the cursor picture.
    AM_Point mapToCursor(float x, float y) const;
    // Binds the hotspot and size fields to the view's ints and refreshes the size.
    void bindFields();

    // The graphic chooser: "none", then one sorted sub-menu per image folder 1..9 with the
    // manager's menu graphics of that folder; every item disabled when enabled is false.
    static void buildMenu(AM_ViewMan& manager, AM_Menu::Menu& menu, const GraphicCallback& callback,
                          const AM_Graphic* current, bool enabled);
    // The context menu: "Show Hotspot", "Scale Proportional", "Reset Size", the graphic chooser.
    AM_Menu::Menu buildDetailMenu();

    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void paint(AM_Context& context) override;

    AM_Cursor* getCursor() const { return cursor; }
    const std::string& getCursorName() const { return cursorName; }
    AM_Graphic* getCursorGraphic() const;
    AM_Rect getBoxRect() const;
    // The box, or the graphic's proportions fitted into it.
    AM_Rect getPictureRect() const;
    // The effective size fitted into the box (the box without a graphic).
    AM_Rect getFittedRect() const;
    int* hotspotXTarget() { return &hotspotXInt; }
    int* hotspotYTarget() { return &hotspotYInt; }
    int* widthTarget() { return &widthInt; }
    int* heightTarget() { return &heightInt; }
    float getRelativeHotspotX() const { return relativeX; }
    float getRelativeHotspotY() const { return relativeY; }
    bool isShowingHotspot() const { return showHotspot; }
    bool isScalingProportional() const { return scaleProportional; }
    bool isDragging() const { return dragging; }
    ListView* findListView();

private:
    AM_ViewMan* manager() const;
    AM_ViewControl* child(const char* childName) const;
    void refreshGraphicLabel();
    void refreshSizeInts();
    void recomputeRelative();
    void redrawBoth();
    void dragTo(float x, float y);

    bool showHotspot = true;
    std::string cursorName;
    float hotspotX = 0.0f, hotspotY = 0.0f;
    AM_Cursor* cursor = nullptr;  // in the manager's cursor map
    ListView* listView = nullptr; // found on first use
    int hotspotXInt = 0, hotspotYInt = 0;
    float relativeX = 0.0f, relativeY = 0.0f;
    int widthInt = 0, heightInt = 0;
    bool scaleProportional = true;
    float boxSize = 96.0f, margin = 4.0f;
    bool dragging = false;
};

class ListView : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "CursorsListView";
    static constexpr const char* kExpectedName = "editCursorListView";
    enum : int {
        kBackgroundNormal = 0,
        kBackgroundSelected,
        kBorderNormal,
        kBorderSelected,
        kTextNormal,
        kTextSelected,
        kUnsetNormal,
        kUnsetSelected,
        kGfxBkgNormal,
        kGfxBkgSelected,
        kScrollbarBackground,
        kScrollbarKnob,
        kColourCount
    };
    static constexpr uint32_t kContextClick = 2;

    explicit ListView(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 24.0f, 24.0f});
    const char* getTypeName() const override { return kTypeName; }

    // The names in use (show defined off) or every defined cursor; a lost selection is cleared.
    void rebuildList();
    AM_Menu::Menu buildListMenu(bool rowHit);

    // A detail view that announces its end (message 38) is let go.
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    void setVisible(bool visible, uint32_t layerMask, bool withSiblings) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    void paint(AM_Context& context) override;

    const std::vector<std::string>& getNames() const { return names; }
    const std::string& getSelectedName() const { return selectedName; }
    int getScrollOffset() const { return scrollOffset; }
    void setScrollOffset(int offset) { scrollOffset = offset; }
    int getRowHeight() const { return rowHeight; }
    int maxScrollOffset() const;
    bool isShowingDefined() const { return showDefined; }
    bool hasLargeIcons() const { return largeIcons; }
    const AM_Rect& getKnobRect() const { return knobRect; }
    AM_Rect getListRect() const;
    AM_Rect getRowRect(int row) const;
    DetailView* findDetailView();

private:
    AM_ViewMan* manager() const;

    int scrollOffset = 0, dragStartOffset = 0;
    int rowHeight = 16;
    float fontSize = 11.0f, scrollBarWidth = 16.0f, knobInset = 4.0f;
    bool largeIcons = false;
    std::vector<std::string> names;
    std::string selectedName;
    DetailView* detailView = nullptr; // found on first use
    AM_Rect knobRect;
    bool draggingKnob = false;
    float pressX = 0.0f, pressY = 0.0f;
    bool showDefined = false;
};

} // namespace AM_Edit_Cursors
