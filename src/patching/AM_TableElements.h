// Table elements: columns, which draw one cell per row, and toolbar buttons below the rows. Each
// element owns its interaction, asks its table for colour and graphic slots by name, and names its
// inspector properties after its own name.
#pragma once

#include "guibase/AM_ViewProperty.h"
#include "patching/AM_TableInteractions.h"

#include <cstdint>
#include <string>
#include <vector>

class AM_Context;
class AM_Colour;
class AM_TableHost;
struct AM_Rect;

// A slot request: the table writes the index of the slot named name into *target.
struct AM_TableSlotRequest {
    char name[32] = {};
    int32_t* target = nullptr;
};

class IView_GraphicInfoProvider {
public:
    virtual ~IView_GraphicInfoProvider() = default;
    virtual int getNumGraphicRequests() const = 0;
    virtual const AM_TableSlotRequest* getGraphicRequest(int i) const = 0;
};

class IView_ColourInfoProvider {
public:
    virtual ~IView_ColourInfoProvider() = default;
    virtual int getNumColourRequests() const = 0;
    virtual const AM_TableSlotRequest* getColourRequest(int i) const = 0;
};

class AM_ViewControl_Element : public iView_PropertyInterface,
                               public IView_GraphicInfoProvider,
                               public IView_ColourInfoProvider {
public:
    // A name placed in a property record keeps at most this many characters.
    static constexpr std::size_t kPropertyNameLength = 30;

    int getNumGraphicRequests() const override { return static_cast<int>(graphicRequests.size()); }
    const AM_TableSlotRequest* getGraphicRequest(int i) const override;
    int getNumColourRequests() const override { return static_cast<int>(colourRequests.size()); }
    const AM_TableSlotRequest* getColourRequest(int i) const override;

    // "<prefix><name>" cut to kPropertyNameLength characters.
    static std::string propertyName(const char* prefix, const std::string& name);

protected:
    void requestGraphic(const char* name, int32_t* target);
    void requestColour(const char* name, int32_t* target);

private:
    std::vector<AM_TableSlotRequest> graphicRequests, colourRequests;
};

class AbstractTableColumn : public AM_ViewControl_Element {
public:
    enum : int32_t { kIgnoreClicks = -1, kScrollbarClicks = -2 };

    AbstractTableColumn(const std::string& name, int32_t alignment, int32_t columnId,
                        AbstractTableColumnInteraction* interaction);
    ~AbstractTableColumn() override;
    AbstractTableColumn(const AbstractTableColumn&) = delete;
    AbstractTableColumn& operator=(const AbstractTableColumn&) = delete;

    int listProperties(AM_ViewProperty* out, int capacity) override;
    virtual AbstractTableColumnInteraction* getInteraction() const { return interaction; }
    virtual const std::string& getName() const { return name; }
    virtual std::string getHeaderText() const { return name; }
    virtual int32_t getColumnId() const { return columnId; }
    virtual float getWidth() const { return width; }
    virtual void setWidth(float value) { width = value; }
    virtual void setX(float value) { x = value; }
    virtual float getX() const { return x; }
    virtual int32_t getAlignment() const { return alignment; }
    virtual std::string getWidthPropertyName() const { return propertyName("width", name); }
    virtual void attachTable(AM_TableHost* host);
    virtual void onAttach() {}
    // Row top y relative to the table; colours may be null.
    virtual void drawCell(AM_Context& context, int32_t row, float y, float rowHeight, AM_Colour* border,
                          AM_Colour* text, AM_Colour* background) = 0;
    // Trigger columns are made square by the layout.
    virtual bool isTrigger() const { return false; }

protected:
    std::string name;
    float width = 100.0f;
    float x = 0.0f;
    int32_t columnId;
    int32_t alignment;
    AM_TableHost* table = nullptr;
    AbstractTableColumnInteraction* interaction; // owned
};

class GenericTableColumn_Trigger : public AbstractTableColumn {
public:
    GenericTableColumn_Trigger(const std::string& name, int32_t columnId,
                               AbstractTableColumnInteraction* interaction, const char* graphicName);
    void drawCell(AM_Context& context, int32_t row, float y, float rowHeight, AM_Colour* border,
                  AM_Colour* text, AM_Colour* background) override;
    bool isTrigger() const override { return true; }
    int32_t getGraphicSlot() const { return graphicSlot; }

protected:
    std::string graphicName;
    int32_t graphicSlot = -1;
};

class GenericTableColumn_NoHeaderTrigger : public GenericTableColumn_Trigger {
public:
    using GenericTableColumn_Trigger::GenericTableColumn_Trigger;
    std::string getHeaderText() const override { return {}; }
};

// A cell's frame: the rectangle shrunk by 0.5 filled with the background, then stroked with the
// border (either may be null).
void AM_drawTableCellFrame(AM_Context& context, const AM_Rect& rect, AM_Colour* border,
                           AM_Colour* background);

// The bar position of a value in its cell: 0..1 across the cell, 0.5 the middle of a bipolar
// range. A bipolar range with a zero maximum sits in the middle; the result never leaves 0..1.
float AM_tableSliderPosition(float value, float minimum, float maximum);

class GenericTableColumn_FloatValueSlider : public AbstractTableColumn {
public:
    GenericTableColumn_FloatValueSlider(const std::string& name, DragFloatValueInteraction* interaction);
    int listProperties(AM_ViewProperty* out, int capacity) override;
    void drawCell(AM_Context& context, int32_t row, float y, float rowHeight, AM_Colour* border,
                  AM_Colour* text, AM_Colour* background) override;

protected:
    int32_t uniSlot = -1, biSlot = -1, handleNeutralSlot = -1, handleSlot = -1, meterSlot = -1;
    float valueBarHeightShrink = 5.0f;
    float valueBarHeightYOffset = 0.0f;
};

class GenericTableColumn_FloatValueDisplay : public AbstractTableColumn {
public:
    GenericTableColumn_FloatValueDisplay(const std::string& name, int32_t alignment, int32_t columnId,
                                         DragFloatValueInteraction* interaction);
    void drawCell(AM_Context& context, int32_t row, float y, float rowHeight, AM_Colour* border,
                  AM_Colour* text, AM_Colour* background) override;
    const char* getLastText() const { return lastText; }

private:
    char lastText[32] = {};
};

class GenericTableColumn_Enum : public AbstractTableColumn {
public:
    // names: consecutive 32-byte entries, count of them; not owned.
    GenericTableColumn_Enum(const std::string& name, int32_t columnId, IntValueInteraction* interaction,
                            const char (*names)[32], int32_t count);
    void drawCell(AM_Context& context, int32_t row, float y, float rowHeight, AM_Colour* border,
                  AM_Colour* text, AM_Colour* background) override;
    // The shown name of a row ("" when its index is outside the table).
    const char* cellText(int32_t row) const;

protected:
    const char (*names)[32];
    int32_t nameCount;
};

class TableToolbarButton : public AM_ViewControl_Element {
public:
    TableToolbarButton(const std::string& label, int32_t kind, AbstractTableColumnInteraction* interaction);
    ~TableToolbarButton() override;
    TableToolbarButton(const TableToolbarButton&) = delete;
    TableToolbarButton& operator=(const TableToolbarButton&) = delete;

    int listProperties(AM_ViewProperty* out, int capacity) override;
    virtual void attachTable(AM_TableHost* host);
    virtual void draw(AM_Context& context, bool inactive);
    virtual void onAttach() {}
    virtual float getX() const { return x; }
    virtual float getY() const { return y; }
    virtual float getHeight() const { return height; }
    virtual float getWidth() const { return width; }
    virtual const std::string& getName() const { return label; }
    virtual float getOffsetX() const { return offsetX; }
    virtual void setX(float value) { x = value; }
    virtual void setY(float value) { y = value; }
    virtual void setHeight(float value) { height = value; }
    virtual void setWidth(float value) { width = value; }
    virtual std::string getWidthPropertyName() const { return propertyName("width", label); }
    virtual std::string getOffsetXPropertyName() const { return propertyName("offsetX", label); }
    virtual AbstractTableColumnInteraction* getInteraction() const { return interaction; }
    // Whether draw with inactive false would draw it inactive.
    virtual bool isInactive() { return false; }

protected:
    std::string label;
    int32_t kind;
    float x = 0.0f, y = 0.0f, width = 100.0f, height = 0.0f, offsetX = 0.0f;
    AbstractTableColumnInteraction* interaction; // owned
    AM_TableHost* table = nullptr;
};

// Inactive while the table composes a new row.
class TableToolbarAddRowButton : public TableToolbarButton {
public:
    using TableToolbarButton::TableToolbarButton;
    void draw(AM_Context& context, bool inactive) override {
        TableToolbarButton::draw(context, inactive || isInactive());
    }
    bool isInactive() override;
};

// Active only with a hidden delete-all pane and at least one row.
class TableToolbarDeleteAllButton : public TableToolbarButton {
public:
    using TableToolbarButton::TableToolbarButton;
    void draw(AM_Context& context, bool inactive) override {
        TableToolbarButton::draw(context, inactive || isInactive());
    }
    bool isInactive() override;
};
