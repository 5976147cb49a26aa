// The effects-grid editor: up to 16 rows by 4 channels of effect modules, edited as the one
// "Grid Structure" block. Shows the cells with their module names and the signal curves between
// them; cells are dragged to new places, unplaced modules inserted into empty cells, inputs and
// side chains chosen, cells switched active or removed. Selecting a cell announces the module's
// name (message 78) so that panes and racks show its page.
//
// The block comes from presets and the host: it is refused unless its tag, channel count (1..4)
// and row count (1..16) are sound, and cell names are read to at most 7 characters. The coupled
// rack and pane are not owned and leave when they go away.
//
// Threads: editor thread only.
#pragma once

#include "engine/AM_GridStructure.h"
#include "graphics/AM_Point.h"
#include "gui/AM_FontControl.h"

class AM_View_Grid : public AM_FontControl {
public:
    static constexpr const char* kTypeName = "Grid";
    // Cell flags as the editor handles them.
    static constexpr uint32_t kActive = 0x1, kUnplaced = 0x2, kInputMask = 0xF00, kSame = 0x1000,
                              kHasSideChain = 0x2000, kSideChainMask = 0x3C000, kFixed = 0x80000,
                              kHideTrailingOne = 0x100000;
    static constexpr int kRows = 16, kColumns = 4;
    static constexpr int32_t kMsgSelectByName = 78;
    static constexpr int32_t kMsgRackShowLayer = 35;
    enum Colour {
        kBackground,
        kBorder,
        kDot,
        kLine,
        kText,
        kModuleBack,
        kModuleBorder,
        kModuleShade,
        kModuleSelect,
        kTextSelect,
        kTextOff,
        kModuleBackOff
    };
    enum Graphic { kGraphicBackground, kGraphicModule, kGraphicModuleSelect, kGraphicModuleOff };

    AM_View_Grid(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 200.0f, 100.0f});
    const char* getTypeName() const override { return kTypeName; }

    // ---- own operations ----
    virtual void setSelectedName(const char* text);
    virtual void drawCellName(AM_Context& context, const AM_Rect& rect, int column, int row);
    virtual void drawCell(AM_Context& context, const AM_Rect& rect, int column, int row, bool pressed);
    // The coupled rack shows (on) or hides the module's unit, or selects it; nothing without one.
    virtual void showModuleInRack(const char* moduleName, bool on);
    virtual void selectModuleInRack(const char* moduleName);

    // ---- control operations ----
    void setPortValue(int32_t n, const void* value) override;
    void paint(AM_Context& context) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float, float, uint32_t, float) override {}
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    void buildEditMenu(float x, float y, bool open) override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void writeProperties(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;

    // ---- state ----
    const AM_GridStructure& getStructure() const { return structure; }
    int getColumns() const { return columns; }
    int getRows() const { return rows; }
    const char* getSelectedName() const { return selectedName; }
    AM_ViewControl* getClientRack() const { return clientRack; }
    AM_ViewControl* getClientPane() const { return clientPane; }
    // The cell (column, row) under an editor point, clamped into the used cells.
    void cellAt(float x, float y, int& column, int& row) const;
    // The name as shown: at most 7 characters, without a trailing "1" when the cell asks so.
    static void shownName(const AM_GridCell& cell, char (&out)[8]);
    // Sends the local structure to the port (and so applies it again).
    void sendStructure();

private:
    AM_GridCell& cell(int column, int row) { return structure.cells[row][column]; }
    static bool isEmpty(const AM_GridCell& c) { return static_cast<signed char>(c.name[0]) < 1; }
    static void nameOf(const AM_GridCell& c, char (&out)[8]);
    void applyStructure();
    void toggleActive(AM_GridCell& c);
    void moveCell(int fromColumn, int fromRow, int toColumn, int toRow);
    void openCellMenu(float x, float y, AM_GridCell& c);
    void openPlacementMenu(float x, float y, int column, int row);
    AM_Rect cellRect(int column, int row) const;
    // The drawn place of (column, row): while a one-column drag runs, rows between shift by one.
    int drawnRow(int column, int row) const;
    void paintSignals(AM_Context& context);
    void paintLink(AM_Context& context, const AM_Point& from, const AM_Point& to, bool straight);
    int sourceRow(int channel, int column, int row);

    AM_ViewControl* clientRack = nullptr;
    AM_ViewControl* clientPane = nullptr;
    float pointerX = 0.0f, pointerY = 0.0f;
    char selectedName[8] = {};
    AM_GridStructure structure{};
    int columns = kColumns, rows = kRows;
    int pressedColumn = -1, pressedRow = -1;
    int dropColumn = -1, dropRow = -1;
    float grabX = 0.0f, grabY = 0.0f;
    bool dragging = false;
};
