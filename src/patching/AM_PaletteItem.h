// One cell of a palette (AM_View_Palette): its client's code for it, its group, texts, states,
// what kind of cell it is, its spans and label placement, and where it is drawn now and is going.
// The client owns its items; a palette only points at them while the client stays connected.
#pragma once

#include <cstdint>

class AM_Graphic;

struct PaletteItem {
    enum Kind : int32_t {
        kGroupHead = 1, // made by the palette, one per group
        kPlain = 2,
        kButton = 3, // a click reports (identifier, selected ? 0 : 1)
        kToggle = 4, // as a button; drawn with "CellBackSelect" while selected
        kChoice = 5, // a click opens the menu of valueNames, the wheel steps value
        kInert = 6,
        kInteger = 7,   // a vertical drag or the wheel steps value
        kSeparator = 8, // a separator in a fold-out menu
    };
    // Column and row spans: kDefault takes the palette's default span.
    enum Dimension : int32_t { kDefault = 0, kOne, kTwo, kThree, kFour, kFive, kSix, kSeven, kEight };
    enum LabelPlace : int32_t { kLabelDefault = 0, kLabelTop, kLabelMiddle, kLabelBottom };
    enum Align : int32_t { kAlignDefault = 0, kAlignLeft, kAlignCenter, kAlignRight };
    static constexpr int kLabelSize = 32;
    static constexpr int kValueNameSize = 32;

    int32_t identifier = 0; // the client's code; 0 for group headings
    int32_t group = 0;      // index into the client's group names
    char label[kLabelSize] = {};
    bool visible = true, enabled = true, selected = false;
    // A fold set: one foldHead item followed by foldMember items, sharing one cell; only the item
    // with foldShown is drawn and hit.
    bool foldHead = false, foldMember = false, foldShown = false;
    int32_t kind = kPlain;
    // Choice items: names of kValueNameSize bytes, ended by an empty one; not owned.
    const char (*valueNames)[kValueNameSize] = nullptr;
    int32_t minimum = 0, maximum = 0, value = 0;
    int32_t column = kDefault, row = kDefault;
    int32_t showLabel = kLabelDefault;
    int32_t valueAlign = kAlignDefault;
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f; // drawn now (editor units)
    float targetX = 0.0f, targetY = 0.0f;                  // where the layout wants it
    float opacity = 0.0f;                                  // animated towards the target opacity
    float iconPhase = 1.0f;                                // icon frame position, 1 at rest
    AM_Graphic* icon = nullptr;                            // not owned
    void* dragData = nullptr;                              // handed to a drop target
    const char* dragKind = nullptr;                        // what is dragged ("Colour")
    bool draggable = false;

    // Copies text, cut to 31 bytes between UTF-8 characters.
    void setLabel(const char* text);
    bool isFoldItem() const { return foldHead || foldMember; }
    // Fold items other than the shown one are neither drawn nor hit.
    bool isHiddenFoldItem() const { return isFoldItem() && !foldShown; }
};

// The texts of the item settings as the script and the edit menu write them.
namespace AM_PaletteItemNames {
constexpr int kDimensionCount = 9, kLabelPlaceCount = 4, kAlignCount = 4;
extern const char* const kDimensions[kDimensionCount];   // "Default", "One" .. "Eight"
extern const char* const kLabelPlaces[kLabelPlaceCount]; // "Default", "Top", "Middle", "Bottom"
extern const char* const kAligns[kAlignCount];           // "Default", "Left", "Center", "Right"
// The index of text in the table, -1 when it is not there.
int find(const char* const* table, int count, const char* text);
} // namespace AM_PaletteItemNames
