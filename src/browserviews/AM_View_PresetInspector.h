// The preset inspector: what is known about the current preset of the list "Presets" (name, path,
// bank, author, description, usage notes and its category, feature and character tags) as a
// scrolling stack of rows and collapsible sections built from framework controls. The tag buttons
// and the tag-group headers carry a context menu that removes or sets tags and makes a search from
// the preset's tags.
//
// Work is deferred: messages and port values only set rebuildPending / refreshPending, and the
// layout pass of the next timer tick does it once (building measures text, so it waits until the
// manager's context can measure). A tag edit leaves the edited tag in tagToSync; the next pass
// writes that group's names into port 5, 6 or 7, whose new value schedules the plain refresh.
//
// Files: AM_View_PresetInspector.cpp (ports, properties, messages, layout pass, painting, input),
// AM_View_PresetInspectorContent.cpp (building and refreshing the content),
// AM_View_PresetInspectorTags.cpp (the tag menu, tag edits and the search from tags).
// Threads: editor thread only.
#pragma once

#include "controls/AM_StateButton.h"
#include "editors/AM_ScrollBar.h"
#include "gui/AM_Menu.h"
#include "gui/AM_ViewControl.h"
#include "layout/AM_LayoutResizePolicy.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AM_View_Header;
class AM_View_Label;
class ModulePresetList;
namespace AM_Layout {
class LineFlow;
class Stack;
} // namespace AM_Layout
namespace AM_Presets {
struct PresetMeta;
class Database;
} // namespace AM_Presets
namespace AM_Tags {
class Description;
struct TagGroup;
} // namespace AM_Tags

class AM_View_PresetInspector : public AM_ViewControl,
                                public AM_Layout::ResizeSetable,
                                public AM_StateButton::ContextDelegate {
public:
    static constexpr const char* kTypeName = "PresetInspector";
    static constexpr float kScrollBarThickness = 16.0f;
    static constexpr int kPropertyCount = 19;
    static constexpr std::size_t kTextInputSize = 256;
    enum Port : int {
        kName,
        kPath,
        kAuthor,
        kDescription,
        kUsage,
        kCategory,
        kFeatures,
        kCharacter,
        kBank,
        kPortCount
    };
    enum Colour : int {
        kBackground,
        kFrame,
        kHeaderBackground,
        kHeaderText,
        kHeaderFrame,
        kHeaderLine,
        kTagBackground,
        kTagFrame,
        kTagText,
        kNameBackground,
        kNameText,
        kPathBackground,
        kPathText,
        kAuthorBackground,
        kAuthorText,
        kScrollbarBackground,
        kScrollbarFrame,
        kScrollbarHandle,
        kColourCount
    };
    enum Graphic : int { kGraphicBackground, kGraphicTriangleOpen, kGraphicTriangleClosed, kGraphicCount };
    // Messages of the list model and the framework the inspector reacts to or sends.
    enum : int32_t {
        kMsgVisibility = 45,
        kMsgListChanged = 70,
        kMsgTagInspectorToggled = 118,
        kMsgSelectionChanged = 126,
        kMsgFocusTagGroup = 196
    };
    static constexpr std::intptr_t kNameInputKind = 4;

    AM_View_PresetInspector(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 200.0f, 400.0f});
    ~AM_View_PresetInspector() override;
    const char* getTypeName() const override { return kTypeName; }

    // ---- control operations ----
    int listProperties(AM_ViewProperty* out, int capacity) override;
    void setPortValue(int32_t port, const void* value) override;
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    void buildEditMenu(float x, float y, bool open) override;
    void paint(AM_Context& context) override;
    void paintTree(AM_Context& context, const AM_Rect& dirty, bool drawSelf, bool drawMarks,
                   bool withSiblings) override;

    // The GUI manager's timer tick (the layout client calls it).
    void layoutPass();
    // A collapsed section's body is hidden, an expanded one's shown; the stack is laid out again.
    void headerToggled(AM_View_Header& header);

    // ---- content (AM_View_PresetInspectorContent.cpp) ----
    void rebuild();
    void refresh();
    void updateCategoriesVisibility();
    // The engine's meta parameters of the sound now loaded, tags filed by tag group.
    std::optional<AM_Presets::PresetMeta> readCurrentMeta();
    // Kind 1 "MetaA", 3 "MetaD", 4 "MetaH", 5 "MetaCat", 6 "MetaF", 7 "MetaCha", 8 "MetaB".
    std::string readMetaParameter(int kind);

    // ---- tag menu and edits (AM_View_PresetInspectorTags.cpp) ----
    // A tag button or a tag-group header asks for its menu; false for any other sender.
    bool requestMenu(AM_ViewControl* sender, float x, float y, uint32_t flags);
    // The menu requestMenu shows for the sender; none when the sender has no menu or there is no
    // current preset.
    std::optional<AM_Menu::Menu> buildTagMenu(AM_ViewControl* sender);
    void removeTag(std::int64_t tagID);
    void addTag(std::int64_t tagID);
    void syncTagParameter(std::int64_t tagID);
    void createSearchFromTags();
    // The search path a search from tags gets under the list's display root: empty for none.
    std::string searchPathForDisplayRoot() const;

    // AM_StateButton::ContextDelegate: a context click on a tag button.
    std::pair<bool, bool> contextClick(AM_StateButton::Control& button, const AM_Point& at,
                                       uint32_t modifiers) override;

    // ---- state, for the views that host it and for tests ----
    // The context text is measured with; without one set, the manager's window context.
    void setMeasuringContext(AM_Context* context) { measuringOverride = context; }
    AM_Context* measuringContext() const;
    AM_Layout::Stack* getStack() const;
    AM_View_Label* getNameLabel() const { return nameLabel; }
    AM_View_Label* getPathLabel() const { return pathLabel; }
    AM_View_Label* getAuthorLabel() const { return authorLabel; }
    AM_View_Label* getBankLabel() const { return bankLabel; }
    AM_View_Header* getDescriptionHeader() const { return descriptionHeader; }
    AM_View_Header* getUsageHeader() const { return usageHeader; }
    AM_View_Header* getCategoriesHeader() const { return categoriesHeader; }
    AM_View_Header* getFeaturesHeader() const { return featuresHeader; }
    AM_View_Header* getCharacterHeader() const { return characterHeader; }
    // The tag buttons of a tag-group section in order; none without the section.
    std::vector<AM_StateButton::Control*> tagButtons(AM_View_Header* header) const;
    bool isRebuildPending() const { return rebuildPending; }
    bool isRefreshPending() const { return refreshPending; }
    std::int64_t getTagToSync() const { return tagToSync; }
    bool isNativePreset() const { return nativePreset; }
    const AM_Rect& getContentRect() const { return contentRect; }
    AM_ScrollBar& getScrollBar() { return scrollBar; }
    int getRebuildCount() const { return rebuildCount; }
    int getRefreshCount() const { return refreshCount; }
    // Where the framework's name input (kind 4) leaves the entered text before message 67.
    char* textInputBuffer() { return textInput; }
    float getLayoutLineHeight() const { return layoutLineHeight; }

private:
    ModulePresetList* findList() const;
    // The list's database while it may be read (scan states 6, 3 and 2).
    AM_Presets::Database* readableDatabase(ModulePresetList* list) const;
    void deleteContent();
    void deleteChildControl(AM_ViewControl* control);
    void relayoutStack();
    // Marks the stack and every layouter in it for layout, then redraws.
    void invalidateChildLayout();
    void showMeta(const AM_Presets::PresetMeta& record, AM_Presets::Database& db);
    void showText(AM_View_Header* header, const std::string& text);
    // The path row shows the whole path, wrapped after its separators, as many lines tall as it needs.
    void showPath(const std::string& path);
    // A line-breaking label as tall as its lines at the measuring context.
    void fitToLines(AM_View_Label& label);
    void fillTagLine(AM_View_Header* header, const std::vector<std::int64_t>& tagIDs, int nameMode,
                     std::int64_t groupID);
    AM_View_Header* makeHeader(const std::string& title);
    AM_View_Label* makeRowLabel(const char* controlName, const char* text, int colourSlot);
    AM_View_Header* makeTextSection(const std::string& title);
    AM_View_Header* makeTagGroupSection(const AM_Tags::TagGroup& group);
    AM_StateButton::Control* makeTagButton(std::int64_t tagID, std::int64_t groupID, const std::string& text);
    void addSpacer();
    void takeMadeControl(AM_ViewControl* control);
    void placeGeometry();
    void renameCurrentPreset(const std::string& text);
    void addTagItems(AM_Menu::Menu& menu, const AM_Tags::TagGroup& group,
                     const AM_Presets::PresetMeta* record, bool enabled, bool byAlternative);

    // The fifteen layout properties, in their listed order.
    float layoutLineHeight = 16.0f;
    float tagItemSpacing = 4.0f;
    float tagItemHeight = 14.0f;
    float tagTextMarginH = 2.0f;
    float tagTextMarginV = 2.0f;
    float tagFontSize = 9.0f;
    float tagFontVOffset = -2.0f;
    float tagSeparatorLineSize = 1.0f;
    int32_t tagSeparatorLineAlign = 0;
    int32_t headerAlignment = 0;
    int32_t headerTrianglePosition = 0;
    float headerFontSize = 10.0f;
    float headerFontVOffset = -2.0f;
    float headerLineSize = 1.0f;
    float contentFontSize = 10.0f;

    AM_Rect contentRect{0.0f, 0.0f, 0.0f, 0.0f};
    AM_ScrollBar scrollBar;
    AM_Rect lastBounds{0.0f, 0.0f, -1.0f, -1.0f};
    AM_View_Label* nameLabel = nullptr; // the control tree owns the made controls
    AM_View_Label* pathLabel = nullptr;
    AM_View_Label* authorLabel = nullptr;
    AM_View_Label* bankLabel = nullptr;
    AM_View_Header* descriptionHeader = nullptr;
    AM_View_Header* usageHeader = nullptr;
    AM_View_Header* categoriesHeader = nullptr;
    AM_View_Header* featuresHeader = nullptr;
    AM_View_Header* characterHeader = nullptr;
    bool rebuildPending = false;
    bool refreshSuspended = false;
    bool refreshPending = false;
    std::int64_t tagToSync = -1;
    bool lastVisible = false;
    bool nativePreset = true;

    AM_Context* measuringOverride = nullptr;
    // The menu's actions run after the popup closes; they reach the inspector through this, which
    // the destructor clears, so a menu outliving its inspector does nothing.
    std::shared_ptr<AM_View_PresetInspector*> menuTarget = std::make_shared<AM_View_PresetInspector*>(this);
    class LayoutClient;
    std::unique_ptr<LayoutClient> layoutClient;
    int rebuildCount = 0;
    int refreshCount = 0;
    char textInput[kTextInputSize] = {};
};
