// A one-line text field: its text (or a placeholder while the text is empty), the manager's edit
// box on any press, and a delegate told the edited text. Views that use it set and read the text
// in code. The shortened forms of text and placeholder are computed once per text.
//
// Threads: editor thread only.
#pragma once

#include "gui/AM_FontControl.h"
#include "layout/AM_LayoutResizePolicy.h"

#include <string>

class AM_View_TextInput;

class AM_TextInputDelegate {
public:
    virtual ~AM_TextInputDelegate() = default;
    virtual void textEntered(AM_View_TextInput& field, const char* text, bool accepted) = 0;
};

class AM_View_TextInput : public AM_FontControl, public AM_Layout::ResizeSetable {
public:
    static constexpr const char* kTypeName = "TextInput";
    static constexpr int kTextSize = 256;
    static constexpr int kPlaceholderSize = 64;
    enum : int32_t { kTruncateNone = 0, kTruncateLeft = 1 };
    enum : int {
        kBackground = 0,
        kBackgroundDisabled,
        kText,
        kTextDisabled,
        kTextNotSet,
        kTextNotSetDisabled,
        kCursor
    };
    enum : uint32_t { kCmdAlignLeft = 3, kCmdAlignCenter = 4, kCmdAlignRight = 5 };

    explicit AM_View_TextInput(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 64.0f, 12.0f});
    const char* getTypeName() const override { return kTypeName; }

    void setText(const char* value) override;
    const char* getText() const override { return text; }
    void clearText();
    void setPlaceholder(const char* value);
    const char* getPlaceholder() const { return placeholder; }
    void clearPlaceholder();
    void setDelegate(AM_TextInputDelegate* d) { delegate = d; }
    void setFitTextToRect(bool on) { fitTextToRect = on; }
    bool getFitTextToRect() const { return fitTextToRect; }
    int32_t getTextTruncation() const { return textTruncation; }
    int getShortenCount() const { return shortenCount; }
    const std::string& getShownText() const { return textShown; }

    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    bool handleValueKey(int32_t key, uint32_t modifiers) override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;
    void paint(AM_Context& context) override;
    void readCustomProperty(const char* propertyName) override;
    void writeControlLine(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

private:
    char text[kTextSize] = {};
    std::string textShown;
    char placeholder[kPlaceholderSize] = {};
    std::string placeholderShown;
    int32_t textTruncation = kTruncateLeft;
    bool fitTextToRect = false;
    float wrappedHeight = 0.0f;
    int shortenCount = 0;
    AM_TextInputDelegate* delegate = nullptr; // the owner's
};
