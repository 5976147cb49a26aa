// What a table column, toolbar button and interaction need from the table that holds them: its
// place, row geometry, resolved colours and the cell-text painter. AM_View_AbstractTableControl
// implements it; keeping it apart lets the elements be drawn and driven on their own.
#pragma once

#include <cstdint>

class AM_Context;
class AM_Colour;
class AM_Graphic;

class AM_TableHost {
public:
    enum Colour : int32_t {
        kBackground = 0,
        kBorder,
        kText,
        kBackgroundInactive,
        kBorderInactive,
        kTextInactive,
        kTextHighLight,
        kCurrentRowBG,
        kCurrentRowText,
        kToolbarInactiveBG,
    };

    virtual ~AM_TableHost() = default;
    virtual float getTableX() const = 0;
    virtual float getTableY() const = 0;
    virtual float getRowHeight() const = 0;
    virtual float getHeaderOffsetY() const = 0;
    virtual float getTableFontSize() const = 0;
    // A resolved colour of the table (null when it has none).
    virtual AM_Colour* getTableColour(Colour which) = 0;
    // The colour or graphic of a slot index written into an element's request (null when empty).
    virtual AM_Colour* getSlotColour(int slot) = 0;
    virtual AM_Graphic* getSlotGraphic(int slot) = 0;
    // A text in the cell {x, y, width, row height} (relative to the table) with background, border
    // and alignment (0 left with an indent of half the font size, 1 centred).
    virtual void drawCellText(AM_Context& context, const char* text, float x, float y, float width,
                              AM_Colour* border, AM_Colour* textColour, AM_Colour* background,
                              int32_t alignment) = 0;
    // The same, always centred, for toolbar buttons.
    virtual void drawButtonLabel(AM_Context& context, const char* text, float x, float y, float width,
                                 AM_Colour* border, AM_Colour* textColour, AM_Colour* background) = 0;
    virtual bool isAddingRow() const = 0;
    virtual int getRowCount() = 0;
    // Whether a delete-all pane is attached and currently hidden.
    virtual bool hasHiddenDeleteAllPane() = 0;
};
