// The wave-order strip: 16 tiles showing the outlines of an attached multi-point editor's waves.
// Clicking or scrubbing selects the editor's wave, Control-dragging a tile moves its wave (the
// others slide aside, animated), Alt-dragging or "Morph" blends the waves between two tiles,
// "Duplicate" copies and "Exchange" moves a wave. It keeps no wave data: every change is an
// operation of the attached editor, and the outlines are re-rendered one per timer tick.
//
// The editor is attached through the edit-mode sub-menu "Attach MultiPoint" or the script property
// "clientmultipoint"; only a "MultiPoint" control is taken, and both sides forget each other when
// one of them ends. Threads: editor thread only.
#pragma once

#include "gui/AM_Menu.h"
#include "gui/AM_ViewControl.h"

#include <memory>

class AM_View_Multipoint;

class AM_View_MultiOrder : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "MultiOrder";
    static constexpr int kTiles = 16;
    static constexpr int kThumbPoints = 20;
    enum ColourSlot : int { kBackground = 0, kBorder, kDot, kLine, kText, kSelectBorder, kTweenBorder };

    AM_View_MultiOrder(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 200.0f, 16.0f});
    ~AM_View_MultiOrder() override;
    const char* getTypeName() const override { return kTypeName; }

    void markThumbnailDirty(int wave);
    void setSelectedWave(int wave);
    // Attaches the editor (none detaches); the old one is told to forget the strip.
    void attachClient(AM_View_Multipoint* editor);
    // Called by an editor that ends: the strip drops it without calling back.
    void forgetClient(AM_View_Multipoint* editor);
    virtual void layoutTiles();
    void layoutTile(int i);

    // ---- control operations ----
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    void setVisible(bool visible, uint32_t layerMask, bool withSiblings) override;
    void boundsChanged() override { layoutTiles(); }
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void timer() override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;
    void paint(AM_Context& context) override;
    void writeProperties(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;

    // ---- the tile menu's actions ----
    void morphAction();
    void duplicateAction();
    void exchangeAction();
    // The menu a context click on another tile shows.
    AM_Menu::Menu buildTileMenu();

    // ---- inside, for the tests ----
    AM_View_Multipoint* getClient() const { return client; }
    int getSelected() const { return selected; }
    int getTween() const { return tween; }
    int getMenuTile() const { return menuTile; }
    int getDragState() const { return dragState; }
    int getDirtyCount() const { return dirtyCount; }
    float getTilePosition(int i) const { return tilePos[i]; }
    float getTileTarget(int i) const { return tileTarget[i]; }
    const AM_Rect& getTileRect(int i) const { return tileRect[i]; }
    float getThumb(int i, int j) const { return thumb[i][j]; }
    int tileAt(float x, float y) const;

protected:
    // Shows the tile menu at the position (the GUI manager's popup).
    virtual void openTileMenu(float x, float y, AM_Menu::Menu&& menu);

private:
    float tileWidth() const { return (bounds.width - 36.0f) / kTiles; }
    void markRangeDirty(int a, int b);

    float tilePos[kTiles];
    float tileTarget[kTiles];
    AM_Rect tileRect[kTiles];
    float thumb[kTiles][kThumbPoints];
    bool thumbDirty[kTiles] = {};
    int dirtyCount = 0;
    int selected = 0;
    int tween = 0;
    int menuTile = -1;
    int slot = 0;
    int dragState = 0;
    int tweenCountdown = 0;
    float lastPointerX = 0.0f, lastPointerY = 0.0f;
    AM_View_Multipoint* client = nullptr;
    // The tile menu may outlive the strip: its actions run only while this is alive.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
