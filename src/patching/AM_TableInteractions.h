// The interaction family of table elements: each column and toolbar button owns one, which takes
// the mouse events of its cells and reads or writes a row of the concrete table.
#pragma once

#include "graphics/AM_Point.h"

#include <cstdint>

class AM_TableHost;

class AbstractTableColumnInteraction {
public:
    virtual ~AbstractTableColumnInteraction() = default;
    virtual void onAttach() {}
    virtual void attachTable(AM_TableHost* host) {
        table = host;
        onAttach();
    }
    virtual bool isEmpty(int32_t row) {
        (void)row;
        return false;
    }
    virtual bool beginPress(const AM_Point& point, uint32_t buttons, int32_t pressedRow) {
        row = pressedRow;
        active = true;
        return onMouseDown(point, buttons, pressedRow);
    }
    // Whether the press started a drag.
    virtual bool onMouseDown(const AM_Point& point, uint32_t buttons, int32_t pressedRow) = 0;
    // Whether a value changed.
    virtual bool onMouseDrag(const AM_Point& point, const AM_Point& delta) = 0;
    virtual void onMouseUp() = 0;
    virtual void endPress() {
        active = false;
        onMouseUp();
    }
    virtual void reserved() {}
    virtual void onDoubleClick(const AM_Point& point, uint32_t buttons) = 0;
    virtual void doubleClick(const AM_Point& point, uint32_t buttons) {
        endPress();
        onDoubleClick(point, buttons);
    }
    virtual bool isActive() const { return active; }
    int32_t getRow() const { return row; }

protected:
    AM_TableHost* table = nullptr;
    int32_t row = -1;
    bool active = false;
};

// A one-shot action on press.
class AbstractTriggerColumnInteraction : public AbstractTableColumnInteraction {
public:
    bool onMouseDrag(const AM_Point&, const AM_Point&) override { return false; }
    void onMouseUp() override {}
    void onDoubleClick(const AM_Point&, uint32_t) override {}
};

class IntValueInteraction : public AbstractTableColumnInteraction {
public:
    virtual int32_t getValue(int32_t row) = 0;
    virtual void setValue(int32_t row, int32_t value) = 0;
    // Index into an enumeration column's names.
    virtual int32_t getDisplayIndex(int32_t row) { return getValue(row); }
    void onMouseUp() override {}
    void onDoubleClick(const AM_Point&, uint32_t) override {}
};

// Vertical drag: dragging up raises the value by sensitivity per layout unit.
class DragIntValueInteraction : public IntValueInteraction {
public:
    DragIntValueInteraction(float sensitivity, int32_t minimum, int32_t maximum)
        : sensitivity(sensitivity), minimum(minimum), maximum(maximum) {}
    bool onMouseDown(const AM_Point&, uint32_t, int32_t) override { return true; }
    bool onMouseDrag(const AM_Point& point, const AM_Point& delta) override;

protected:
    float sensitivity;
    int32_t minimum, maximum;
};

// Opens a chooser menu at the pointer; subclasses fill it.
class ValueChooserMenuInteraction : public IntValueInteraction {
public:
    bool onMouseDown(const AM_Point& point, uint32_t buttons, int32_t pressedRow) override {
        openChooser(point, buttons, pressedRow);
        return false;
    }
    bool onMouseDrag(const AM_Point&, const AM_Point&) override { return false; }
    virtual void openChooser(const AM_Point& point, uint32_t buttons, int32_t pressedRow) = 0;
};

class DragFloatValueInteraction : public AbstractTableColumnInteraction {
public:
    enum : int32_t { kVertical = 0, kHorizontal = 1 };
    static constexpr uint32_t kShiftFlag = 1;
    static constexpr float kDeadZone = 0.2f;

    explicit DragFloatValueInteraction(int32_t axis, float sensitivity = 0.25f)
        : sensitivity(sensitivity), axis(axis) {}
    virtual float getValue(int32_t row) = 0;
    virtual void setValue(int32_t row, float value) = 0;
    virtual float getMin(int32_t row) = 0;
    virtual float getMax(int32_t row) = 0;
    virtual float getDefault(int32_t row) = 0;

    bool onMouseDown(const AM_Point& point, uint32_t buttons, int32_t pressedRow) override;
    bool onMouseDrag(const AM_Point& point, const AM_Point& delta) override;
    void onMouseUp() override {}
    void onDoubleClick(const AM_Point&, uint32_t) override {}

protected:
    float sensitivity;
    float minimum = 0.0f, maximum = 1.0f, defaultValue = 0.0f, range = 1.0f;
    bool fine = false;
    int32_t axis;
};
