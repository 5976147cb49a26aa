// The tag filter: the tag model of the "Presets" list's database as collapsible sections (categories,
// features, character, favourites), each a flowing line of tag buttons that switch tags on and off
// for the browser's search. Categories show either as sub-group buttons with a line of the focused
// sub-group's tags and a line of the chosen category tags (the sub-category form), or as one plain
// line of all category tags. The chosen sets go to the delegate after each change; the content
// scrolls vertically.
//
// Clicks change button states in place; the sub-category and chosen-tags lines are rebuilt by the
// next layout pass (layoutTick), the whole content only on message 74.
//
// Files: AM_View_TagFilter.cpp (content, messages, painting, input), AM_View_TagFilterClicks.cpp
// (click handlers, states, the deferred lines).
// Threads: editor thread only.
#pragma once

#include "browserviews/AM_TagFilterDelegate.h"
#include "controls/AM_StateButton.h"
#include "editors/AM_ScrollBar.h"
#include "gui/AM_ViewControl.h"
#include "layout/AM_LayoutResizePolicy.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AM_View_Header;
namespace AM_Layout {
class LineFlow;
class Spacer;
class Stack;
} // namespace AM_Layout
namespace AM_Tags {
class Description;
struct TagGroup;
} // namespace AM_Tags

class AM_View_TagFilter : public AM_ViewControl,
                          public AM_Layout::ResizeSetable,
                          public AM_StateButton::ClickDelegate,
                          public AM_StateButton::ContextDelegate {
public:
    static constexpr const char* kTypeName = "TagFilter";
    static constexpr int32_t kMsgStatesChanged = 45;
    static constexpr int32_t kMsgFocusSubGroup = 196;
    static constexpr uint32_t kAlt = 8;
    // The "Type" user data of the buttons.
    enum ItemType : int32_t {
        kPlainTag = 0,
        kCategory = 1,
        kSubCategoryTag = 2,
        kChosenCategoryTag = 3,
        kDeleteButton = 4
    };
    enum Colour : int {
        kBackground = 0,
        kFrame,
        kHeaderBackground,
        kHeaderText,
        kHeaderFrame,
        kHeaderLine,
        kTagSeparatorLine,
        kTagBackgroundOff,
        kTagFrameOff,
        kTagTextOff,
        kTagBackgroundOn,
        kTagFrameOn,
        kTagTextOn,
        kTagBackgroundDelete,
        kTagFrameDelete,
        kTagTextDelete,
        kScrollbarBackground,
        kScrollbarFrame,
        kScrollbarHandle,
        kTagBackgroundOffAlt,
        kCategoryBackgroundOffVS,
        kCategoryFrameVS,
        kCategoryTextOn,
        kCategoryBackgroundOnVS,
        kColourCount
    };
    enum Graphic : int {
        kGraphicBackground = 0,
        kGraphicTagOff,
        kGraphicTagOn,
        kGraphicTagDelete,
        kGraphicTriangleOpen,
        kGraphicTriangleClosed,
        kGraphicCount
    };

    AM_View_TagFilter(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 200.0f, 300.0f});
    ~AM_View_TagFilter() override;
    AM_View_TagFilter(const AM_View_TagFilter&) = delete;
    AM_View_TagFilter& operator=(const AM_View_TagFilter&) = delete;
    const char* getTypeName() const override { return kTypeName; }

    // ---- the selection the browser reads and restores ----
    std::vector<std::int64_t> includedTags;
    std::vector<std::int64_t> allInGroup;
    std::optional<std::int64_t> focusedGroup;
    void setDelegate(AM_TagFilterDelegate* d) { delegate = d; }
    // Button states from the sets written from outside; the lines follow in the next layout pass.
    void applySelection();

    // ---- content ----
    void rebuild();
    AM_Layout::Stack* contentStack() const;
    AM_Layout::LineFlow* getCategoryLine() const { return categoryLine; }
    AM_Layout::LineFlow* getSubCategoryLine() const { return subCategoryLine; }
    AM_Layout::LineFlow* getSelectedCategoryLine() const { return selectedCategoryLine; }
    AM_Layout::LineFlow* getPlainCategoryLine() const { return plainCategoryLine; }
    AM_Layout::LineFlow* getFeaturesLine() const { return featuresLine; }
    AM_Layout::LineFlow* getCharacterLine() const { return characterLine; }
    AM_Layout::LineFlow* getFavouritesLine() const { return favouritesLine; }
    // The section headers in order.
    std::vector<AM_View_Header*> headers() const;
    const AM_ScrollBar& getScrollBar() const { return scrollBar; }
    const AM_Rect& getContentRect() const { return contentRect; }
    bool isRebuildPending() const { return rebuildPending; }

    // ---- state updates (also run by the layout pass) ----
    void updateCategoryStates();
    void rebuildSubCategories();
    void updateSubCategoryStates();
    void rebuildSelectedCategoryTags();
    std::vector<std::int64_t> selectedCategoryTags() const;
    void updateCategoryLines();
    void headerToggled();

    // The layout pass of the view manager's layout clients: the deferred line rebuilds and states,
    // or the postponed build.
    void layoutTick();

    // ---- AM_ViewControl ----
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override { mouseDown(x, y, modifiers); }
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void paint(AM_Context& context) override;
    void paintTree(AM_Context& context, const AM_Rect& dirty, bool drawSelf, bool drawMarks,
                   bool withSiblings) override;
    void setVisible(bool visible, uint32_t layerMask, bool withSiblings) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    // ---- AM_StateButton delegates ----
    void doubleClick(AM_StateButton::Control&, const AM_Point&, uint32_t) override {}
    bool press(AM_StateButton::Control& button, const AM_Point& at, uint32_t modifiers) override;
    void drag(AM_StateButton::Control&, const AM_Point&, uint32_t) override {}
    void release(AM_StateButton::Control&, const AM_Point&, uint32_t) override {}
    std::pair<bool, bool> contextClick(AM_StateButton::Control&, const AM_Point&, uint32_t) override {
        return {true, false};
    }

    // ---- layout properties ----
    float layoutLineHeight = 16.0f;
    float separatorLineSize = 1.0f;
    int32_t separatorLineAlignValue = 1;
    float tagItemSpacing = 4.0f;
    float tagTextMarginH = 2.0f;
    float tagTextMarginV = 2.0f;
    float tagItemHeight = 14.0f;
    float tagFontSize = 9.0f;
    float tagFontVOffset = -2.0f;
    int32_t separatorLineAlign = 0;
    int32_t headerAlignment = 0;
    int32_t headerTrianglePosition = 0;
    float headerFontSize = 10.0f;
    float headerFontVOffset = -2.0f;
    float headerLineSize = 1.0f;
    float scrollBarWidth = 16.0f;

protected:
    // The context text is measured with; the view manager's while it has one.
    virtual AM_Context* drawingContext();

private:
    const AM_Tags::Description* tagModel() const;
    void buildCategorySection(const AM_Tags::Description& model, const AM_Tags::TagGroup& group);
    void buildPlainCategorySection(const AM_Tags::Description& model, const AM_Tags::TagGroup& group);
    AM_Layout::LineFlow* buildGroupSection(const AM_Tags::Description& model, const AM_Tags::TagGroup& group,
                                           int nameMode);
    AM_View_Header* makeHeader(const std::string& text);
    AM_Layout::LineFlow* makeLine(int mode, const std::string& lineName);
    AM_Layout::Spacer* makeSeparator();
    AM_StateButton::Control* makeTagButton(std::int64_t tagID, const std::string& text, ItemType type,
                                           bool fiveStates);
    AM_StateButton::Control* makeDeleteButton(std::int64_t tagID);
    void styleButton(AM_StateButton::Control& button, bool fiveStates);
    void layoutScrollBar();
    void layoutContent();
    void relayout();
    void tellDelegate();
    void deleteChildrenOf(AM_ViewControl* line);

    // click handlers (AM_View_TagFilterClicks.cpp)
    void toggleTag(AM_StateButton::Control& button);
    void clickCategory(AM_StateButton::Control& button, uint32_t modifiers);
    void toggleSubCategoryTag(AM_StateButton::Control& button);
    void removeCategoryTag(AM_StateButton::Control& button);
    const AM_Tags::TagGroup* groupOfTag(std::int64_t tagID) const;
    const AM_Tags::TagGroup* subGroupWithId(std::int64_t groupID) const;
    bool includedInRange(const AM_Tags::TagGroup& group) const;

    AM_Rect contentRect;
    AM_Rect contentRectBounds; // the bounds contentRect was computed from
    AM_ScrollBar scrollBar;
    AM_Layout::LineFlow* categoryLine = nullptr;
    AM_Layout::LineFlow* subCategoryLine = nullptr;
    AM_Layout::LineFlow* selectedCategoryLine = nullptr;
    AM_Layout::Spacer* subCategorySeparator = nullptr;
    AM_Layout::Spacer* selectedCategorySeparator = nullptr;
    AM_Layout::LineFlow* plainCategoryLine = nullptr;
    AM_Layout::LineFlow* featuresLine = nullptr;
    AM_Layout::LineFlow* characterLine = nullptr;
    AM_Layout::LineFlow* favouritesLine = nullptr;
    AM_TagFilterDelegate* delegate = nullptr; // not owned
    bool statesDirty = false;
    bool rebuildPending = false;
    bool subCategoriesDirty = false;
    class LayoutTicker;
    std::unique_ptr<LayoutTicker> ticker; // registered with an AGG view manager
};
