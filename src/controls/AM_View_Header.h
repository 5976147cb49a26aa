// The collapsible section header: a bar with a text and an optional triangle; its first child is
// the section's body, placed right below the bar. The header is a layouter, so a stack of headers
// re-flows when one of them opens or closes. Creators attach their own data to it.
//
// The truncated text is computed once and kept until the text changes or clearText.
//
// Threads: editor thread only.
#pragma once

#include "gui/AM_FontControl.h"
#include "layout/AM_LayoutBase.h"
#include "layout/AM_LayoutResizePolicy.h"
#include "soundsets/AM_UserDataMixIn.h"

#include <functional>
#include <string>
#include <utility>

namespace AM_Menu {
class Menu;
}

class AM_View_Header : public AM_FontControl,
                       public AM_Layout::ResizeSetable,
                       public AM_Layout::ILayouter,
                       public AM_UserDataMixIn {
public:
    static constexpr const char* kTypeName = "Header";
    static constexpr uint32_t kContextClick = 2;
    enum : int32_t { kTruncateNone = 0, kTruncateLeft = 1 };
    enum : int32_t { kTriangleNone = 0, kTriangleLeft = 1, kTriangleRight = 2 };
    enum : int { kBackground = 0, kBackgroundDisabled, kText, kTextDisabled, kTriangle, kLine };
    enum : int { kGraphicBackground = 0, kGraphicBackgroundDisabled, kGraphicEnflated, kGraphicDeflated };
    using CollapseListener = std::function<void(AM_View_Header&)>;
    // {handled, taken}
    using RightClickHook = std::function<std::pair<bool, bool>(AM_View_Header&, float, float, uint32_t)>;

    explicit AM_View_Header(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 64.0f, 12.0f});
    const char* getTypeName() const override { return kTypeName; }

    // Does nothing for the same value; else marks the layouts and tells the listener once.
    void setOpen(bool collapsedNow);
    bool isCollapsed() const { return collapsed; }
    void updateHeight();
    virtual void clearText();
    // Checkable "align left", "align center", "align right", the current one checked.
    void addAlignmentItems(AM_Menu::Menu& menu);

    bool layout(AM_Context& context, const AM_Rect& dirty) override;
    float measure() override;

    void setText(const char* value) override;
    const char* getText() const override { return labelText.c_str(); }
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void paint(AM_Context& context) override;
    void writeProperties(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    void setCollapseListener(CollapseListener listener) { collapseListener = std::move(listener); }
    void setRightClickHook(RightClickHook hook) { rightClickHook = std::move(hook); }
    void setTrianglePosition(int32_t position) { trianglePosition = position; }
    int32_t getTextTruncation() const { return textTruncation; }
    float getBarHeight() const { return barHeight; }
    const std::string& getTruncatedText() const { return truncatedText; }
    int getTruncationCount() const { return truncationCount; }

private:
    AM_Rect triangleSquare() const;
    void markParentLayout();

    std::string labelText;
    std::string truncatedText;
    bool textFromScript = false;
    float barHeight = 16.0f;
    int32_t textTruncation = kTruncateLeft;
    bool collapsed = false;
    int32_t renderStyle = 0;
    int32_t trianglePosition = kTriangleNone;
    int truncationCount = 0;
    CollapseListener collapseListener;
    RightClickHook rightClickHook;
};
