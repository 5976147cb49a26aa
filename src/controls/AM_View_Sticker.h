// The sticker: a note on the editor with a background picture chosen from the children of a
// multi-frame graphic, a text edited in place and a position that can be dragged inside its parent
// pane. Text, picture name and position live in engine parameters (ports 0 to 3).
//
// Texts: up to 31 characters live in the sticker; a text parameter with a larger capacity uses a
// long buffer of its capacity and draws wrapped. Every copy is bounded by its buffer.
//
// Threads: editor thread only; the drag state is process-wide and used on that thread only.
#pragma once

#include "gui/AM_FontControl.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class AM_Graphic;
class AM_MultiFrameGraphic;

class AM_View_Sticker : public AM_FontControl {
public:
    static constexpr const char* kTypeName = "Sticker";
    static constexpr int kShortSize = 32;
    static constexpr int kEditSize = 64;
    static constexpr int kMaxPictures = 32;
    static constexpr int kPropertyCount = 5;
    enum : uint32_t {
        kCmdMovable = 1,
        kCmdTextEditable = 2,
        kCmdImageCustomizable = 3,
        kCmdAlignLeft = 4,
        kCmdAlignCenter = 5,
        kCmdAlignRight = 6,
        kCmdOpenFolder = 7,
        kCmdFirstPicture = 9
    };

    explicit AM_View_Sticker(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 64.0f, 64.0f});
    const char* getTypeName() const override { return kTypeName; }

    void setText(const char* value) override;
    const char* getText() const override { return text; }
    const char* getLongText() const { return longText.empty() ? "" : longText.data(); }
    bool usesLongText() const { return capacity > kShortSize; }
    float getMeasuredHeight() const { return measuredHeight; }

    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    void connectParameterPort(int port, const ParameterInfo* info) override;
    void setPortValue(int32_t port, const void* value) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    bool handleValueKey(int32_t key, uint32_t modifiers) override;
    void timer() override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;
    void paint(AM_Context& context) override;
    void setVisible(bool visible, uint32_t layerMask, bool withSiblings) override;
    void writeProperties(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    // The menu text of a picture file: a leading run of digits and its "_" and the extension dropped.
    static std::string pictureTitle(const char* fileName);
    // The folder "Open custom folder.. " opens: inside the images folder, from the background
    // graphic's folder and name; none for a name that would leave it.
    std::optional<std::filesystem::path> customFolder() const;

    int getPictureIndex() const { return pictureIndex; }
    bool isMovable() const { return movable; }
    void setMovable(bool on) { movable = on; }
    bool isTextEditable() const { return textEditable; }
    void setTextEditable(bool on) { textEditable = on; }
    bool isImageCustomizable() const { return imageCustomizable; }
    void setImageCustomizable(bool on) { imageCustomizable = on; }
    bool isPlaced() const { return placed; }

private:
    bool portBound(int n) const { return n < portCount && ports[n].parameter != nullptr; }
    AM_MultiFrameGraphic* pictures() const;
    // Whether the frame's picture cannot be drawn (logs a frame that is no PNG).
    static bool pictureFailed(AM_Graphic* frame);
    void choosePicture(int index);
    void sendPosition();
    // The parameter of a position port; -1 (not set) while unbound.
    float positionValue(int port);
    void redrawAround(const AM_Rect& area, float margin);

    char text[kShortSize] = {};
    std::vector<char> longText; // capacity + 1 bytes when in use
    std::array<char, kEditSize> editBuffer{};
    std::vector<char> editCopy; // of the long text while it is edited
    bool editing = false;
    bool editingLong = false;
    int capacity = 0;
    int pictureIndex = 0;
    int pictureCount = 0;
    const AM_Graphic* lastDrawn = nullptr;
    bool movable = false;
    bool imageCustomizable = false;
    bool textEditable = false;
    float textOffsetX = 0.0f, textOffsetY = 0.0f;
    bool placed = false;
    bool firstTick = true;
    float measuredHeight = 0.0f;
};
