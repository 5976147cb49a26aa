// The label: a fixed text from the layout script, the value of a text parameter (editable in
// place), or the loaded preset's information text, which grows the label and its panel until it
// fits. It can hand clicks to its parent control or let them through, carry another control's
// caption (parentLabel), and pop up a menu model put into its menu slot on the next press.
//
// Texts: up to 32 characters live in the 256-byte text buffer (254 kept); a bound text parameter
// with a larger maximum, and the preset information (4096 bytes), use the long buffer and draw
// wrapped. The shortened text and the broken lines are computed once per text.
//
// Threads: editor thread only.
#pragma once

#include "gui/AM_FontControl.h"
#include "gui/AM_Menu.h"
#include "layout/AM_LayoutResizePolicy.h"

#include <memory>
#include <string>
#include <vector>

class AM_View_Label : public AM_FontControl, public AM_Layout::ResizeSetable {
public:
    static constexpr const char* kTypeName = "Label";
    static constexpr int kTextBufferSize = 256;
    static constexpr int kMaxTextLength = 254;
    // Capacities up to this use the text buffer; the text input then edits 32 characters.
    static constexpr int kShortCapacity = 32;
    static constexpr int kMetaCapacity = 4096;
    static constexpr int kAuthorLength = 127;
    static constexpr int kMetaFieldLength = 511;
    // The most a metaDisplay label (and its panel) grows or shrinks per timer tick.
    static constexpr float kGrowStep = 16.0f;
    static constexpr int kOwnPropertyCount = 3;
    enum : int32_t { kTruncateNone = 0, kTruncateLeft = 1 };
    // Edit-menu commands (kind 5, index in the high 16 bits).
    enum : uint32_t {
        kCmdParentForwarding = 1,
        kCmdMetaDisplay = 2,
        kCmdAlignLeft = 3,
        kCmdAlignCenter = 4,
        kCmdAlignRight = 5,
        kCmdShadow = 6
    };

    AM_View_Label(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 64.0f, 12.0f});
    ~AM_View_Label() override;
    const char* getTypeName() const override { return kTypeName; }

    // ---- own operations ----
    virtual bool isParentLabel() const { return parentLabel; }
    virtual void setParentLabel(bool on) { parentLabel = on; }
    // While locked, a "labeltext" script property leaves the text alone.
    virtual void setTextLocked(bool on) { textLocked = on; }
    const char* getText() const override { return text; }
    // Joins the preset information of "PCore" into the long buffer (4096 bytes).
    virtual void buildMetaText();
    // Keeps at most 254 bytes (never half a character); clears the shortened text and the lines.
    void setText(const char* value) override;
    // The text line breaking uses instead of the text buffer.
    void setLongText(const std::string& value);
    // Breaks the text into lines once (line breaking on, no lines yet).
    void splitLines(AM_Context& context);
    // Takes the menu out of the slot and shows it at the pointer; false in edit mode or without one.
    bool showMenu(float x, float y, uint32_t modifiers);
    // What a menu-model parameter would hold: shown once by the next press.
    void putMenu(std::unique_ptr<AM_Menu::Menu> menu) { pendingMenu = std::move(menu); }
    bool hasMenu() const { return pendingMenu != nullptr; }
    // Opens the manager's text input as a double click does.
    void openTextInput();

    // ---- control operations ----
    void connectParameterPort(int port, const ParameterInfo* info) override;
    void setPortValue(int32_t port, const void* value) override;
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    AM_ViewControl* getControlInPoint(float px, float py, bool log, AM_ViewControl* best) override;
    void paint(AM_Context& context) override;
    void timer() override;
    void writeProperties(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    void buildEditMenu(float x, float y, bool open) override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;
    AM_ViewControl* cloneChildren(bool withSiblings, AM_ViewControl* newParent, float dx, float dy) override;

    // ---- settings and state ----
    void setLineBreaking(bool on, float height) { lineBreaking = on, lineHeight = height, lines.clear(); }
    const std::vector<std::string>& getLines() const { return lines; }
    const std::string& getShownText() const { return truncatedText; }
    const char* getLongText() const { return longText.empty() ? "" : longText.data(); }
    int getCapacity() const { return capacity; }
    bool usesLongBuffer() const { return capacity > kShortCapacity; }
    float getMeasuredHeight() const { return measuredHeight; }
    bool isParentForwarding() const { return parentForwarding; }
    bool isMetaDisplay() const { return metaDisplay; }
    void setMetaDisplay(bool on) { metaDisplay = on; }
    bool getHasShadow() const { return hasShadow; }
    bool isClickThrough() const { return clickThrough; }
    void setClickThrough(bool on) { clickThrough = on; }
    bool getFitTextToRect() const { return fitTextToRect; }
    void setFitTextToRect(bool on) { fitTextToRect = on; }
    void setUserEdit(bool on) { userEdit = on; }
    void setTextTruncation(int32_t mode) { textTruncation = mode, truncatedText.clear(), shortened = false; }
    // How often the shortening and the line breaking did their work (each once per text).
    int getShortenCount() const { return shortenCount; }
    int getSplitCount() const { return splitCount; }

private:
    void clearDerivedText();
    void sendEditedText(bool cancelled);
    // The text the short path draws: truncated or shortened once, else the buffer.
    const std::string& pickShortText(AM_Context& context, float maxWidth);
    void drawAligned(AM_Context& context, const char* line, const AM_Rect& rect);
    bool portBound(int n) const { return n < portCount && ports[n].parameter != nullptr; }

    char text[kTextBufferSize] = {};
    std::vector<char> longText; // capacity bytes when in use
    int capacity = 0;
    std::string stringText;
    std::string truncatedText;
    std::vector<std::string> lines;
    bool lineBreaking = false;
    float lineHeight = 0.0f;
    bool parentLabel = false;
    bool textLocked = false;
    bool parentForwarding = false;
    bool metaDisplay = false;
    bool hasShadow = false;
    bool clickThrough = false;
    bool fitTextToRect = false;
    bool userEdit = true;
    int32_t textTruncation = kTruncateNone;
    float measuredHeight = 0.0f;
    bool shortened = false;
    int shortenCount = 0;
    int splitCount = 0;
    // The text input edits a copy, so that a cancelled input leaves text and parameter alone.
    std::vector<char> editBuffer;
    bool editingLong = false;
    std::unique_ptr<AM_Menu::Menu> pendingMenu;
};
