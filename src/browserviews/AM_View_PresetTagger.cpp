// The preset tagger: the cells of one tag group, painted on or off for the current preset, and the
// clicks that add tags to or remove them from it, with the group's exclusive and paired tags.
#include "browserviews/AM_View_PresetTagger.h"

#include "browser/AM_PresetListViewMan.h"
#include "browser/ModulePresetList.h"
#include "browserviews/PresetViewText.h"
#include "controls/AM_AlignedText.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "gui/AM_ViewPort.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_ViewProperty.h"
#include "params/ParameterInfo.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_TagModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The one port carries the preset's tags as text, which setPortValue turns into tag IDs.
const int32_t kTaggerTextTypes[] = {static_cast<int32_t>(AM_ParamKind::kComplexText)};
const AM_ViewPortDescriptor kTaggerPorts[1] = {{0, "meta text", 1, kTaggerTextTypes}};
constexpr char kTaggerColourNames[AM_View_PresetTagger::kColourCount][32] = {"Background", "Border", "Text",
                                                                             "BackSelect", "TextSelect"};

// Down to a multiple of 1/20.
float taggerFloor20(float v) {
    // Rounds towards minus infinity, not towards zero: 10.37 becomes 207 / 20 = 10.35, and -0.01
    // becomes -0.05.
    return std::floor(v * 20.0f) / 20.0f;
}

bool taggerHas(const std::vector<std::int64_t>& list, std::int64_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

} // namespace

AM_View_PresetTagger::AM_View_PresetTagger(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_FontControl(manager, rect) {
    setupColoursAndGraphics(0, 1, kTaggerPorts, 0, nullptr, kColourCount, kTaggerColourNames, 0, nullptr,
                            false);
    if (viewMan) {
        if (!colours[kBackground]) colours[kBackground] = viewMan->findColour("grey");
        if (!colours[kBorder]) colours[kBorder] = viewMan->findColour("black");
        if (!colours[kText]) colours[kText] = viewMan->findColour("white");
    }
    // These two fall back on the plain colours, so they must come after the defaults above. A tag
    // that is on then looks like one that is off.
    if (!colours[kBackSelect]) colours[kBackSelect] = colours[kBackground];
    if (!colours[kTextSelect]) colours[kTextSelect] = colours[kText];
    setFactory(&AM_createControl<AM_View_PresetTagger>);
    setInstanceName(kTypeName);
    // A starting choice, which connectParameterPort replaces when the connected parameter names
    // another group.
    setTagGroup("Categories");
    // A growth of rows made by the choice above does not last.
    arrowWidth = 20.0f;
    rows = 10;
    selectedSubGroup = -1;
}

AM_View_PresetTagger::~AM_View_PresetTagger() {
    setTagGroup(std::string());
}

// Looked up on each call and not stored, so callers have to cope with null.
ModulePresetList* AM_View_PresetTagger::presetList() const {
    return PresetViewText::findList(getViewInterface(), "Presets");
}

// Null while there is no list or the list has no database. The model belongs to the database and
// is only borrowed here.
const AM_Tags::Description* AM_View_PresetTagger::tagModel() const {
    ModulePresetList* list = presetList();
    return list && list->sharedDatabase() ? &list->sharedDatabase()->impl().tagModel() : nullptr;
}

// The position in this vector is what selectedSubGroup refers to, and in the two-column layout it
// is also the index of the left cell.
std::vector<const AM_Tags::TagGroup*> AM_View_PresetTagger::subGroups() const {
    const AM_Tags::Description* model = tagModel();
    return model && group ? AM_Tags::subGroups(*model, *group) : std::vector<const AM_Tags::TagGroup*>();
}

// Picks the group and with it one of three layouts, judged by the largest sub-group. With fewer
// than two tags in each, the cells are shown plainly. Otherwise the model decides between two
// columns, sub-groups left and their further tags right, and one flat list of all tags.
void AM_View_PresetTagger::setTagGroup(const std::string& groupName) {
    const AM_Tags::Description* model = tagModel();
    // Without a model the call has no effect, and the previous group stays chosen.
    if (!model) return;
    selectedSubGroup = -1;
    if (groupName.empty()) {
        group = nullptr;
        return;
    }
    flatTagIDs.clear();
    group = AM_Tags::findGroup(*model, groupName, AM_Tags::compareBytes);
    if (!group) return;
    const std::vector<const AM_Tags::TagGroup*> subs = AM_Tags::subGroups(*model, *group);
    std::size_t largest = 0;
    for (const AM_Tags::TagGroup* sub : subs)
        largest = std::max(largest, sub->tags.size());
    if (largest < 2) {
        twoColumn = false;
    } else if (model->displaysGroups) {
        twoColumn = true;
        // Both columns must fit. With 10 rows set, 12 cells on the left and a largest sub-group of
        // 16 tags, rows becomes 15: the first tag of a sub-group stands on the left, so only 15 go
        // to the right. The number is never lowered here.
        rows = std::max({rows, static_cast<int32_t>(AM_Tags::tagCount(*model, *group)),
                         static_cast<int32_t>(largest) - 1});
    } else {
        for (const AM_Tags::TagGroup* sub : subs)
            for (const AM_Tags::Tag& tag : sub->tags)
                flatTagIDs.push_back(tag.tagID);
    }
}

void AM_View_PresetTagger::connectParameterPort(int port, const ParameterInfo* info) {
    if (port == 0 && info) {
        static const char* const kChoices[][2] = {
            {"MetaCat", "Categories"}, {"MetaF", "Features"}, {"MetaCha", "Character"}};
        // The group is chosen before the base class connects the port, because setPortValue does
        // not parse text while no group is set.
        for (const auto& choice : kChoices)
            if (info->matchesShortName(choice[0])) setTagGroup(choice[1]);
    }
    AM_FontControl::connectParameterPort(port, info);
}

// Replaces the view's own set of tags by what the text says for this group. A null or empty text
// clears it. The value at port 0 must be a zero-terminated string.
void AM_View_PresetTagger::setPortValue(int32_t port, const void* value) {
    AM_FontControl::setPortValue(port, value);
    if (port != 0 || !group) return;
    const AM_Tags::Description* model = tagModel();
    const char* text = static_cast<const char*>(value);
    if (!text || !*text || !model)
        tagIDs.clear();
    else
        tagIDs = AM_Tags::parseTagList(*model, text, *group);
    invalidate();
}

void AM_View_PresetTagger::setVisible(bool on, uint32_t mask, bool withSiblings) {
    // Read before the base class applies the change, so that the message below goes out only if
    // the visibility really changed. Layouts other than the two-column one send none.
    const bool was = isVisible(false);
    AM_FontControl::setVisible(on, mask, withSiblings);
    if (!twoColumn || was == isVisible(false) || !viewMan) return;
    if (auto* root = dynamic_cast<AM_Object*>(viewMan->getRootControl()))
        root->sendToHost(0, kMsgTaggerVisible, on ? 1 : 0, this);
}

int AM_View_PresetTagger::listProperties(AM_ViewProperty* out, int capacity) {
    // n counts the properties written so far, and each further one is added only while there is
    // room. The entries hold the addresses of members, so they must not be used after the view is
    // gone.
    int n = listFontProperties(out, capacity);
    if (n < capacity) out[n++] = AM_ViewProperty::makeFloat("ArrowWidth", &arrowWidth, 5, 40, 20, 1);
    if (n < capacity) out[n++] = AM_ViewProperty::makeInt("Rows", &rows, 5, 20, 10);
    return n;
}

// ---------------------------------------------------------------- cells

int AM_View_PresetTagger::cellCount() const {
    if (!flatTagIDs.empty()) return static_cast<int>(flatTagIDs.size());
    const AM_Tags::Description* model = tagModel();
    return model && group ? static_cast<int>(AM_Tags::tagCount(*model, *group)) : 0;
}

// Maps a cell to a tag ID: from the flat list if there is one, else from the group's own tags,
// else the first tag of the sub-group at that position. An index beyond the end gives -1, which
// callers test for.
std::int64_t AM_View_PresetTagger::cellTag(int i) const {
    if (i < 0) return -1;
    const auto at = static_cast<std::size_t>(i);
    if (!flatTagIDs.empty()) return at < flatTagIDs.size() ? flatTagIDs[at] : -1;
    if (!group) return -1;
    if (!group->tags.empty()) return at < group->tags.size() ? group->tags[at].tagID : -1;
    const std::vector<const AM_Tags::TagGroup*> subs = subGroups();
    return at < subs.size() && !subs[at]->tags.empty() ? subs[at]->tags.front().tagID : -1;
}

std::string AM_View_PresetTagger::cellLabel(int i) const {
    const AM_Tags::Description* model = tagModel();
    const std::int64_t id = cellTag(i);
    if (!model || id < 0) return {};
    const AM_Tags::TagGroup* owner = AM_Tags::groupOfTag(*model, id);
    const AM_Tags::Tag* tag = owner ? owner->tagWithId(id) : nullptr;
    if (!tag) return {};
    // In the flat layout the first alternative name is preferred to the tag's own name.
    if (!flatTagIDs.empty() && !tag->alternatives.empty()) return tag->alternatives.front();
    return tag->name;
}

std::vector<std::int64_t> AM_View_PresetTagger::rightColumnTags() const {
    std::vector<std::int64_t> out;
    if (!twoColumn || selectedSubGroup < 0) return out;
    const std::vector<const AM_Tags::TagGroup*> subs = subGroups();
    if (static_cast<std::size_t>(selectedSubGroup) >= subs.size()) return out;
    const auto& tags = subs[static_cast<std::size_t>(selectedSubGroup)]->tags;
    // Starts at 1 because the first tag is the left cell: a sub-group of 10, 11 and 12 gives 11
    // and 12. Outside the two-column layout, or with no sub-group selected, the result is empty,
    // which clickLeft relies on.
    for (std::size_t k = 1; k < tags.size(); ++k)
        out.push_back(tags[k].tagID);
    return out;
}

int AM_View_PresetTagger::columnCount() const {
    // Mode 1 shows pairs of tags side by side and so has two columns as well. Otherwise the count
    // follows from the rows: 25 cells in 10 rows need 3 columns.
    if (twoColumn || (group && group->mode == 1)) return 2;
    return cellCount() / std::max(rows, 1) + 1;
}

// Used for painting as well as for hit testing, so a click meets exactly what was drawn. The
// column argument matters only in the two-column layout.
AM_Rect AM_View_PresetTagger::cellRect(int column, int i) const {
    const int rowCount = std::max(rows, 1);
    const float height = bounds.height / static_cast<float>(rowCount);
    float usable = bounds.width, shift = 0.0f;
    int col = 0, row = 0;
    if (twoColumn) {
        // The strip for the arrow lies between the columns. With a width of 220 and an arrow of
        // 20, both columns are 100 wide and start at 0 and 120.
        usable -= arrowWidth;
        col = column, row = i;
        if (column == 1) shift = arrowWidth;
    } else if (group && group->mode == 1) {
        // Fills row by row, so neighbours form a pair: cell 5 is column 1, row 2. The plain layout
        // below fills column by column: with 10 rows, cell 23 is column 2, row 3.
        col = i % 2, row = i / 2;
    } else {
        col = i / rowCount, row = i % rowCount;
    }
    const float width = usable / static_cast<float>(columnCount());
    return {taggerFloor20(bounds.x + static_cast<float>(col) * width + shift),
            taggerFloor20(bounds.y + static_cast<float>(row) * height), taggerFloor20(width),
            taggerFloor20(height)};
}

// One set tag is enough, including those of the right column, so the left cell stays lit while
// only a further tag is chosen.
bool AM_View_PresetTagger::subGroupIsOn(int i) const {
    const std::vector<const AM_Tags::TagGroup*> subs = subGroups();
    if (i < 0 || static_cast<std::size_t>(i) >= subs.size()) return false;
    for (const AM_Tags::Tag& tag : subs[static_cast<std::size_t>(i)]->tags)
        if (taggerHas(tagIDs, tag.tagID)) return true;
    return false;
}

// ---------------------------------------------------------------- painting

void AM_View_PresetTagger::paintCell(AM_Context& context, const AM_Rect& r, const std::string& label,
                                     bool on) {
    if (AM_Colour* fill = getColour(on ? kBackSelect : kBackground)) {
        context.setColour(fill);
        context.fillRect(r);
    }
    if (AM_Colour* border = getColour(kBorder)) {
        context.setColour(border);
        // Inset by half a unit, so that a line of width 1 centred on the rectangle's edge stays
        // inside the cell.
        context.strokeRect({r.x + 0.5f, r.y + 0.5f, r.width - 1.0f, r.height - 1.0f}, 1.0f);
    }
    if (label.empty()) return;
    if (AM_Colour* ink = getColour(on ? kTextSelect : kText))
        context.setColour(ink);
    else
        context.setColourHex(0xFFFFFFFF);
    AM_drawAlignedText(context, label.c_str(), r, *this);
}

void AM_View_PresetTagger::paint(AM_Context& context) {
    context.setFont(font);
    context.setFontSize(fontSize);
    if (!group) return;
    const int count = cellCount();
    for (int i = 0; i < count; ++i) {
        const bool on = taggerHas(tagIDs, cellTag(i)) || (twoColumn && subGroupIsOn(i));
        const AM_Rect r = cellRect(0, i);
        paintCell(context, r, cellLabel(i), on);
        // Painting also sets state: as long as no sub-group is selected, the first lit cell
        // becomes the selected one. This has to happen before rightColumnTags is called below,
        // which depends on it.
        if (selectedSubGroup == -1 && on) selectedSubGroup = i;
        if (twoColumn && i == selectedSubGroup) {
            // A triangle from the right edge of the selected cell, its tip at half height on the
            // far side of the arrow strip.
            const AM_Point arrow[3] = {{r.x + r.width, r.y},
                                       {r.x + r.width, r.y + r.height},
                                       {r.x + r.width + arrowWidth, r.y + r.height * 0.5f}};
            if (AM_Colour* border = getColour(kBorder)) context.fillPolygonWithColour(arrow, 3, border);
        }
    }
    const AM_Tags::Description* model = tagModel();
    const std::vector<std::int64_t> right = rightColumnTags();
    if (!model || right.empty()) return;
    for (std::size_t j = 0; j < right.size(); ++j)
        paintCell(context, cellRect(1, static_cast<int>(j)), AM_Tags::tagName(*model, right[j], 0),
                  taggerHas(tagIDs, right[j]));
}

// ---------------------------------------------------------------- clicks

void AM_View_PresetTagger::wroteTag(std::int64_t tagID) {
    // To be called after the database has been changed. It carries the change on to the preset's
    // file, then to the tag parameter, and last to the listeners.
    ModulePresetList* list = presetList();
    if (!list || !list->currentPresetID()) return;
    list->writeMetaToFile(*list->currentPresetID());
    list->updateTagMetaParameter(tagID);
    list->broadcastTagsChanged();
}

// With writeBack false only the database changes. Callers use this when another change follows
// whose own write covers both. tagIDs is left alone, as the callers have already updated it.
void AM_View_PresetTagger::removeFromPreset(std::int64_t tagID, bool writeBack) {
    ModulePresetList* list = presetList();
    AM_Presets::Database* db = list ? list->database(1) : nullptr;
    if (!db || !list->currentPresetID()) return;
    db->impl().removeTag(*list->currentPresetID(), tagID);
    if (writeBack) wroteTag(tagID);
}

void AM_View_PresetTagger::refused(std::int64_t tagID) {
    // The click handlers enter a tag in tagIDs before asking the database, so a refused one must
    // be taken out again or its cell would stay lit.
    std::erase(tagIDs, tagID);
    ModulePresetList* list = presetList();
    if (list && list->viewMan())
        list->viewMan()->queueMessageBox("Tag could not be set.",
                                         "Preset exceeded maximum number of category tags.");
}

// False when the database refused the tag (taken back and announced).
bool AM_View_PresetTagger::addToPreset(std::int64_t tagID) {
    ModulePresetList* list = presetList();
    AM_Presets::Database* db = list ? list->database(1) : nullptr;
    // With no database or no current preset nothing was refused, so this counts as success and the
    // tag stays lit in the view only.
    if (!db || !list->currentPresetID()) return true;
    if (!db->impl().addTag(*list->currentPresetID(), tagID)) {
        refused(tagID);
        return false;
    }
    wroteTag(tagID);
    return true;
}

void AM_View_PresetTagger::clickLeft(int i) {
    // In the two-column layout the first click on a sub-group only opens it on the right. A second
    // click is needed to change a tag.
    if (twoColumn && i != selectedSubGroup) {
        selectedSubGroup = i;
        return;
    }
    const std::int64_t t = cellTag(i);
    if (t < 0) return;
    const std::vector<std::int64_t> others = rightColumnTags();
    if (!taggerHas(tagIDs, t)) {
        bool cleared = false;
        for (std::int64_t e : others)
            if (taggerHas(tagIDs, e)) {
                std::erase(tagIDs, e);
                // Written back at once, because no other change follows when the click ends here.
                removeFromPreset(e, true);
                cleared = true;
            }
        if (cleared) return; // the click only took the sub-group's other tags away
        tagIDs.push_back(t);
        if (group && group->mode == 1) {
            // The partners are an even ID and the odd one after it: 6 goes with 7 and 7 with 6.
            // This holds only if the tags of a mode 1 group are numbered that way.
            const std::int64_t partner = (t % 2 == 0) ? t + 1 : t - 1;
            if (taggerHas(tagIDs, partner)) {
                std::erase(tagIDs, partner);
                // Not written back here, since adding t follows and writes the file for both
                // changes once it is accepted.
                removeFromPreset(partner, false);
            }
        }
        addToPreset(t);
        std::sort(tagIDs.begin(), tagIDs.end());
        return;
    }
    std::erase(tagIDs, t);
    // Switching the left tag off takes the sub-group's other tags with it. They leave the database
    // first, and the removal of t at the end writes the file once for all of them.
    for (std::int64_t e : others)
        if (taggerHas(tagIDs, e)) {
            std::erase(tagIDs, e);
            removeFromPreset(e, false);
        }
    removeFromPreset(t, true);
}

// The left tag v stands for the sub-group while no further tag is chosen. With v = 10 set, a click
// on 11 leaves only 11, a click on 12 then gives 11 and 12, and switching both off again brings 10
// back.
void AM_View_PresetTagger::clickRight(std::int64_t e) {
    const std::int64_t v = cellTag(selectedSubGroup);
    if (!taggerHas(tagIDs, e)) {
        tagIDs.push_back(e);
        // v goes out of the database before e comes in, because addTag can refuse a tag when the
        // preset already has too many. If no sub-group is selected v is -1, which the tag list
        // does not contain.
        if (taggerHas(tagIDs, v)) {
            std::erase(tagIDs, v);
            removeFromPreset(v, false);
        }
        addToPreset(e);
        std::sort(tagIDs.begin(), tagIDs.end());
        return;
    }
    std::erase(tagIDs, e);
    removeFromPreset(e, true);
    // Checked after e has been erased from tagIDs, so the test is true when e was the last one.
    // The limit on v keeps a missing left tag from being added as -1.
    const std::vector<std::int64_t> others = rightColumnTags();
    if (std::none_of(others.begin(), others.end(), [this](std::int64_t o) { return taggerHas(tagIDs, o); }) &&
        v >= 0) {
        tagIDs.push_back(v);
        std::sort(tagIDs.begin(), tagIDs.end());
        addToPreset(v);
    }
}

bool AM_View_PresetTagger::mouseDown(float x, float y, uint32_t) {
    if (!group) return false;
    const int count = cellCount();
    // Kept for comparison, since clickLeft may change the selection. Its new right column must not
    // be tested against the same click.
    const int selectedBefore = selectedSubGroup;
    for (int i = 0; i < count; ++i) {
        const AM_Rect r = cellRect(0, i);
        // The right and lower edges are excluded, so a point on a common border belongs to one
        // cell only.
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) {
            clickLeft(i);
            break;
        }
    }
    // The right column belongs to the sub-group selected before this click.
    if (twoColumn && selectedBefore == selectedSubGroup) {
        const std::vector<std::int64_t> right = rightColumnTags();
        for (std::size_t j = 0; j < right.size(); ++j) {
            const AM_Rect r = cellRect(1, static_cast<int>(j));
            if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) {
                clickRight(right[j]);
                break;
            }
        }
    }
    invalidate();
    return false;
}
