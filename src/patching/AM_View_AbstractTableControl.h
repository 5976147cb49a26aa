// The base of the editor's table controls: rows of an item list drawn by columns, a header, row
// numbers, a scroll bar and a toolbar of buttons below the rows. Tables of one type can be chained
// ("masterTable") so that several show consecutive rows of one list, paged from the head.
#pragma once

#include "controls/View_ButtonAction.h"
#include "gui/AM_FontControl.h"
#include "patching/AM_TableElements.h"
#include "patching/AM_TableHost.h"

#include <array>
#include <vector>

// Holds the common state of a table control and declares its drawing, mouse, menu and property
// handling, leaving getRowCount and refreshRows to the concrete table. A row on screen turns into
// a row of the list by adding rowsBefore(), firstRow and the visible index, so scrolling and
// chaining both act through that one sum. The master and slave pointers link tables in two
// directions. Position, row height, colours and cell drawing are also offered through
// AM_TableHost, so code that knows only that interface can work with the table.
class AM_View_AbstractTableControl : public AM_FontControl,
                                     public View_AbstractButtonActionProvider,
                                     public AM_TableHost {
public:
    static constexpr int kFixedColours = 13;
    static constexpr int kMaxProperties = 100;
    // The underlying type is fixed to int32_t, the type of the state parameter of drawRow, so
    // these values pass to it without a cast.
    enum : int32_t { kRowNormal = 0, kRowSelected = 1, kRowAdding = 2 };

    // The vectors arrive by value but hold raw pointers, and the table owns what they point to. Do
    // not hand the same column or button object to two tables.
    AM_View_AbstractTableControl(AM_IViewMan* viewMan, const AM_Rect& rect,
                                 std::vector<AbstractTableColumn*> columns,
                                 std::vector<TableToolbarButton*> buttons);
    ~AM_View_AbstractTableControl() override;

    virtual bool handleDrag(const AM_Point* point);
    virtual void createPageActions();
    virtual AM_ViewControl* getDeleteAllPane() const { return deleteAllPane; }
    // Stores the forward link and nothing else: the master field of the table passed in is not
    // touched here. Null leaves this table without a follower.
    virtual void setSlaveTable(AM_View_AbstractTableControl* table) { slave = table; }
    virtual void setAddingRow(bool on);
    virtual void selectRow(int32_t visibleRow, bool clearMasters, bool clearSlaves);
    virtual void setPage(int32_t p);
    virtual int32_t getPage() const;
    bool isAddingRow() const override { return addingRow; }
    virtual void drawRows(AM_Context& context);
    virtual void drawRow(AM_Context& context, int32_t row, int32_t state, float y);
    // Stays pure here, as does refreshRows, so a derived table must define both before it can be
    // created.
    int getRowCount() override = 0;
    // Maps a row on screen to its row in the whole list. With 15 rows before this table, firstRow
    // 3 and visibleRow 2, the result is 20. No range check is made, so a result past the end of
    // the list is possible.
    virtual int32_t absoluteRow(int32_t visibleRow) { return rowsBefore() + firstRow + visibleRow; }
    virtual int32_t visibleRowCount();
    virtual void refreshRows() = 0;
    virtual void refreshFollowers();
    virtual void refreshLeaders();

    // Chain arithmetic.
    int32_t rowsBefore() const;
    int32_t pageCount();
    AM_View_AbstractTableControl* head();
    const AM_View_AbstractTableControl* head() const;
    void setMaster(AM_View_AbstractTableControl* table);
    AM_View_AbstractTableControl* getMaster() const { return master; }
    AM_View_AbstractTableControl* getSlave() const { return slave; }

    void layoutTable();
    void clampFirstRow();

    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    void paint(AM_Context& context) override;
    // The control's basic entries, then "Attach Pane" (every visible control) and "Master Table"
    // (the other tables of this type).
    void buildEditMenu(float x, float y, bool open) override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    static constexpr int32_t kTableMenuContext = 0x7fffffff;
    static constexpr uint32_t kMasterCommand = 5;
    static constexpr uint32_t kPaneCommand = 16;
    void writeProperties(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;
    // The table is its own provider, so the returned pointer is valid only as long as the table
    // lives.
    View_AbstractButtonActionProvider* getButtonActionProvider() override { return this; }
    // Cuts the name to 31 characters, which with a terminator fits a 32-byte buffer. An empty name
    // gives an empty string, since a substring from position 0 is always allowed.
    std::string getOwnerName() const override { return std::string(name).substr(0, 31); }
    std::string getOwnerTypeName() const override { return getTypeName(); }

    // AM_TableHost
    float getTableX() const override { return bounds.x; }
    float getTableY() const override { return bounds.y; }
    // Rows scale with the font: at the default factor of 1.2, a font size of 20 gives a height of
    // 24. This is computed on each call, unlike the stored rowPitch.
    float getRowHeight() const override { return fontSize * rowHeightFactor; }
    float getHeaderOffsetY() const override { return headerOffsetY; }
    float getTableFontSize() const override { return fontSize; }
    AM_Colour* getTableColour(Colour which) override;
    // A negative slot stands for no colour and gives null instead of reaching getColour, so
    // callers must be ready for a null result. getSlotGraphic follows the same rule.
    AM_Colour* getSlotColour(int slot) override { return slot >= 0 ? getColour(slot) : nullptr; }
    AM_Graphic* getSlotGraphic(int slot) override { return slot >= 0 ? getGraphic(slot) : nullptr; }
    void drawCellText(AM_Context& context, const char* text, float x, float y, float width, AM_Colour* border,
                      AM_Colour* textColour, AM_Colour* background, int32_t cellAlignment) override;
    void drawButtonLabel(AM_Context& context, const char* text, float x, float y, float width,
                         AM_Colour* border, AM_Colour* textColour, AM_Colour* background) override;
    bool hasHiddenDeleteAllPane() override;

    int32_t getFirstRow() const { return firstRow; }
    // Stores the row as given, without a range check; clampFirstRow is a separate call.
    void setFirstRow(int32_t row) { firstRow = row; }
    int32_t getSelectedVisibleRow() const { return selectedVisibleRow; }
    int32_t getSelectedRow() const { return selectedRow; }
    int32_t getMaxDisplayedRows() const { return maxDisplayedRows; }
    // This getter and those down to getHandleAreaLength return stored layout numbers and compute
    // nothing. They read 0 until a layout has filled the fields.
    float getTableHeight() const { return tableHeight; }
    float getRowPitch() const { return rowPitch; }
    float getScrollbarX() const { return calculatedOffsetXScrollbar; }
    float getHandleLength() const { return handleLength; }
    float getHandleAreaLength() const { return handleAreaLength; }
    const std::vector<AbstractTableColumn*>& getColumns() const { return columns; }
    const std::vector<TableToolbarButton*>& getButtons() const { return buttons; }
    float getCurrentScrolHandleOffsetY();

protected:
    void resolveColours();
    void drawScrollbar(AM_Context& context);
    void scrollbarPress(float dy);
    // One GUI timer tick of the manager, now.
    void runTimerTickNow();
    // The column hit at dx (relative to the table), null for none.
    AbstractTableColumn* columnAt(float dx) const;
    AbstractTableColumn* firstColumnWithId(int32_t id) const;

    std::vector<AbstractTableColumn*> columns; // owned
    std::vector<TableToolbarButton*> buttons;  // owned
    std::vector<AM_ViewControl_Element*> elements;
    // Each name has room for 31 characters and the terminator.
    std::vector<std::array<char, 32>> colourSlotNames, graphicSlotNames;

    // These pointers and the three below start null, and coloursResolved starts false, so none of
    // them can be used for drawing before they have been filled.
    AM_Colour* resolved[10] = {};
    AM_Colour* scrollbarBG = nullptr;
    AM_Colour* scrollbarHandle = nullptr;
    AM_Colour* headerTextColour = nullptr;
    bool coloursResolved = false;
    bool addingRow = false;
    int32_t firstRow = 0;
    int32_t page = 0;
    // Both start at -1 because 0 is a valid row. One counts from the top of the visible rows, the
    // other is kept apart from it because scrolling changes which row a visible position shows.
    int32_t selectedVisibleRow = -1, selectedRow = -1;
    AM_View_AbstractTableControl* master = nullptr;
    AM_View_AbstractTableControl* slave = nullptr;
    AM_ViewControl* deleteAllPane = nullptr;
    bool deleteAllPaneShown = false;

    float headerFontSize = 10.0f;
    int32_t maxDisplayedRows = 15;
    float gapYRow = 10.0f, gapXColumn = 10.0f, rowHeightFactor = 1.2f, headerOffsetY = 10.0f;
    float offsetYToolbar = 20.0f, offsetXRowIndex = 10.0f, widthScrollbar = 10.0f, offsetXScrollbar = 0.0f;

    float calculatedOffsetXScrollbar = 0.0f, tableHeight = 0.0f, rowPitch = 0.0f;
    float trackTop = 0.0f, trackLength = 0.0f, handleLength = 0.0f, handleAreaLength = 0.0f;
    float scrollHandleOffsetY = 0.0f, pixelsPerRow = 0.0f, downButtonTop = 0.0f;
    bool draggingHandle = false;
    float grabOffset = 0.0f;
    AM_Point lastPoint{};
};
