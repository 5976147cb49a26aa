// The preset tagger: a grid of tag cells of one tag group ("Categories", "Features" or "Character",
// chosen by the meta parameter its port is bound to) with which the current preset's tags are set
// and cleared. The port text (the preset's tag names, written by the list model) is what the cells
// show; a click writes the change into the database and the preset's file and asks the model to
// refresh the parameter, which comes back as the next port text.
//
// Layouts: a column grid of `rows` rows; pairs side by side for a group of mode 1; with the model's
// displaysGroups and sub-groups of two or more tags, two columns: the sub-groups on the left, the
// selected sub-group's other tags on the right, an arrow between.
//
// Threads: editor thread only.
#pragma once

#include "gui/AM_FontControl.h"

#include <cstdint>
#include <string>
#include <vector>

class ModulePresetList;
namespace AM_Tags {
class Description;
struct TagGroup;
} // namespace AM_Tags

class AM_View_PresetTagger : public AM_FontControl {
public:
    static constexpr const char* kTypeName = "PresetTagger";
    static constexpr int32_t kMsgTaggerVisible = 195;
    enum Colour : int { kBackground = 0, kBorder, kText, kBackSelect, kTextSelect, kColourCount };

    AM_View_PresetTagger(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 300.0f, 200.0f});
    ~AM_View_PresetTagger() override;
    const char* getTypeName() const override { return kTypeName; }

    void connectParameterPort(int port, const ParameterInfo* info) override;
    void setPortValue(int32_t port, const void* value) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void paint(AM_Context& context) override;
    void setVisible(bool visible, uint32_t layerMask, bool withSiblings) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;
    // Chooses the shown group by name; an empty name clears it.
    virtual void setTagGroup(const std::string& groupName);

    // ---- what the grid shows ----
    const AM_Tags::TagGroup* getGroup() const { return group; }
    bool isTwoColumn() const { return twoColumn; }
    int32_t getRows() const { return rows; }
    int32_t getSelectedSubGroup() const { return selectedSubGroup; }
    const std::vector<std::int64_t>& getTagIDs() const { return tagIDs; }
    const std::vector<std::int64_t>& getFlatTagIDs() const { return flatTagIDs; }
    // Cells of the first column set; the tag (-1 for none) and label of one.
    int cellCount() const;
    std::int64_t cellTag(int i) const;
    std::string cellLabel(int i) const;
    // Column 1 of the two-column layout: the selected sub-group's tags after its first.
    std::vector<std::int64_t> rightColumnTags() const;
    int columnCount() const;
    // Cell c of column set 0 or 1, rounded down to 1/20.
    AM_Rect cellRect(int column, int i) const;

    float arrowWidth = 20.0f;
    int32_t rows = 10;

private:
    const AM_Tags::Description* tagModel() const;
    ModulePresetList* presetList() const;
    std::vector<const AM_Tags::TagGroup*> subGroups() const;
    bool subGroupIsOn(int i) const;
    // Database edits of the current preset (when there is one).
    void removeFromPreset(std::int64_t tagID, bool writeBack);
    bool addToPreset(std::int64_t tagID);
    void wroteTag(std::int64_t tagID);
    void clickLeft(int i);
    void clickRight(std::int64_t tag);
    void refused(std::int64_t tagID);
    void paintCell(AM_Context& context, const AM_Rect& r, const std::string& label, bool on);

    std::vector<std::int64_t> tagIDs;
    std::vector<std::int64_t> flatTagIDs;
    const AM_Tags::TagGroup* group = nullptr; // the tag model's
    bool twoColumn = false;
    int32_t selectedSubGroup = -1;
};
