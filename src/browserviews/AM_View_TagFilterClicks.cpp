// The tag filter's click handlers, button states and the lines rebuilt in the layout pass.
#include "browserviews/AM_View_TagFilter.h"

#include "layout/AM_LayoutLineFlow.h"
#include "layout/AM_LayoutSpacer.h"
#include "layout/AM_LayoutStack.h"
#include "presetdb/AM_TagModel.h"

#include <algorithm>

namespace {

// boost::any_cast matches the exact type, so only values stored as std::int64_t or ItemType are
// found. A value stored as a plain int gives the fallback, just as a missing key does.
std::int64_t tagFilterInt(const AM_StateButton::Control& button, const char* key,
                          std::int64_t fallback = -1) {
    const boost::any* value = button.findUserData(key);
    if (!value) return fallback;
    if (const auto* id = boost::any_cast<std::int64_t>(value)) return *id;
    if (const auto* type = boost::any_cast<AM_View_TagFilter::ItemType>(value)) return *type;
    return fallback;
}

bool tagFilterHas(const std::vector<std::int64_t>& list, std::int64_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// Needs the list in ascending order, because lower_bound searches by halving. {3, 9} with 5
// becomes {3, 5, 9}; inserting 9 again changes nothing.
void tagFilterInsertSorted(std::vector<std::int64_t>& list, std::int64_t id) {
    auto at = std::lower_bound(list.begin(), list.end(), id);
    if (at == list.end() || *at != id) list.insert(at, id);
}

// Acts only on a real change of visibility, so repeated calls do not invalidate the parent's
// layout each time. A null control is allowed, which lets callers pass lines and separators that
// are not built.
void tagFilterShow(AM_ViewControl* control, bool on) {
    if (control && control->isVisible(false) != on) {
        control->setVisible(on, AM_ViewControl::kAllLayers, false);
        if (auto* parent = dynamic_cast<AM_Layout::Base*>(control->getParentControl()))
            AM_Layout::Base::invalidateLayout(parent);
    }
}

// The next sibling is read after f returns, so f must not delete the button it is given. Children
// that are not buttons are passed over, and a null line counts as empty.
template <typename F> void tagFilterEachButton(AM_ViewControl* line, F&& f) {
    if (!line) return;
    for (AM_ViewControl* c = line->getFirstChildControl(); c; c = c->getNextSiblingControl())
        if (auto* b = dynamic_cast<AM_StateButton::Control*>(c)) f(*b);
}

} // namespace

const AM_Tags::TagGroup* AM_View_TagFilter::groupOfTag(std::int64_t tagID) const {
    const AM_Tags::Description* model = tagModel();
    return model ? AM_Tags::groupOfTag(*model, tagID) : nullptr;
}

const AM_Tags::TagGroup* AM_View_TagFilter::subGroupWithId(std::int64_t groupID) const {
    const AM_Tags::Description* model = tagModel();
    if (!model) return nullptr;
    // Looks through all groups of the model, not just the sub-groups of the categories. The
    // pointer handed out still belongs to the model.
    for (const auto& g : model->groups)
        if (g->tagGroupID == groupID) return g.get();
    return nullptr;
}

bool AM_View_TagFilter::includedInRange(const AM_Tags::TagGroup& group) const {
    return std::any_of(includedTags.begin(), includedTags.end(),
                       [&](std::int64_t id) { return group.holds(id); });
}

void AM_View_TagFilter::tellDelegate() {
    if (delegate) delegate->tagFilterChanged(includedTags, allInGroup);
}

// A button without a "Type" reads as -1 and does nothing. A chosen category tag does nothing
// either; it is taken out through the delete button that follows it. The result is false on every
// path.
bool AM_View_TagFilter::press(AM_StateButton::Control& button, const AM_Point&, uint32_t modifiers) {
    if (!tagModel()) return false;
    switch (tagFilterInt(button, "Type")) {
    case kPlainTag:
        toggleTag(button);
        break;
    case kCategory:
        clickCategory(button, modifiers);
        break;
    case kSubCategoryTag:
        toggleSubCategoryTag(button);
        break;
    case kDeleteButton:
        removeCategoryTag(button);
        break;
    default:
        break;
    }
    return false;
}

void AM_View_TagFilter::toggleTag(AM_StateButton::Control& button) {
    const std::int64_t id = tagFilterInt(button, "TagID");
    if (auto at = std::find(includedTags.begin(), includedTags.end(), id); at != includedTags.end()) {
        includedTags.erase(at);
        button.setCurrentState(0);
    } else {
        tagFilterInsertSorted(includedTags, id);
        button.setCurrentState(1);
        // Paired tags exclude each other: switching one on drops the other. With {4, 10} included,
        // pressing 11 whose pair is 10 gives {4, 11}. A button without "PairTagID" reads as -1 and
        // skips this.
        const std::int64_t pair = tagFilterInt(button, "PairTagID");
        if (pair >= 0 && tagFilterHas(includedTags, pair)) {
            std::erase(includedTags, pair);
            // The partner is found by position, not by ID, so the lower ID of a pair has to sit
            // directly before the higher one in the line. In another order a different button
            // would be switched off.
            AM_ViewControl* partner =
                pair < id ? button.getPrevSiblingControl() : button.getNextSiblingControl();
            if (auto* b = dynamic_cast<AM_StateButton::Control*>(partner)) b->setCurrentState(0);
        }
    }
    tellDelegate();
    invalidate();
}

// A press on the focused sub-group takes the focus away, a press on another one moves it there.
// Included tags are never touched here; only the focus and allInGroup change.
void AM_View_TagFilter::clickCategory(AM_StateButton::Control& button, uint32_t modifiers) {
    const std::int64_t g = tagFilterInt(button, "SubGroupID");
    if (focusedGroup && *focusedGroup == g) {
        focusedGroup.reset();
        // The group was not chosen as a whole, so neither chosen set changes and the delegate is
        // not told. Only the states and lines have to follow the lost focus.
        if (!tagFilterHas(allInGroup, g)) {
            subCategoriesDirty = statesDirty = true;
            invalidate();
            return;
        }
        std::erase(allInGroup, g);
    } else {
        focusedGroup = g;
        // With allInGroup {2}, a plain press on 5 leaves {5}, while Alt leaves {2, 5}. The
        // comparison is exact, so Alt together with another modifier clears the list too.
        if (modifiers != kAlt) allInGroup.clear();
        const AM_Tags::TagGroup* sub = subGroupWithId(g);
        // A newly focused group counts as chosen whole only while none of its tags is included;
        // single tags take precedence. An ID the model does not know gets the focus but is not
        // added.
        if (sub && !includedInRange(*sub)) tagFilterInsertSorted(allInGroup, g);
    }
    tellDelegate();
    subCategoriesDirty = statesDirty = true;
    invalidate();
}

// Keeps a group either chosen whole or chosen by single tags. The first single tag takes the group
// out of allInGroup; removing the last one of the focused group puts it back.
void AM_View_TagFilter::toggleSubCategoryTag(AM_StateButton::Control& button) {
    const std::int64_t id = tagFilterInt(button, "TagID");
    const AM_Tags::TagGroup* group = groupOfTag(id);
    if (!tagFilterHas(includedTags, id)) {
        includedTags.push_back(id);
        if (group) std::erase(allInGroup, group->tagGroupID);
    } else {
        std::erase(includedTags, id);
        if (group && focusedGroup && *focusedGroup == group->tagGroupID) {
            // Other tags of the focused group remain, so it stays chosen by single tags. With 20
            // and 21 of group 7 included, removing 20 ends here; removing 21 afterwards adds 7 to
            // allInGroup.
            if (includedInRange(*group)) {
                tellDelegate();
                statesDirty = true;
                relayout();
                return;
            }
            tagFilterInsertSorted(allInGroup, group->tagGroupID);
        }
    }
    tellDelegate();
    statesDirty = true;
    relayout();
}

void AM_View_TagFilter::removeCategoryTag(AM_StateButton::Control& button) {
    const std::int64_t id = tagFilterInt(button, "TagID");
    std::erase(includedTags, id);
    const AM_Tags::TagGroup* group = groupOfTag(id);
    // Same rule as in toggleSubCategoryTag: a focused group that loses its last single tag becomes
    // chosen whole. A group without focus simply drops out of the selection.
    if (group && focusedGroup && *focusedGroup == group->tagGroupID && !includedInRange(*group))
        tagFilterInsertSorted(allInGroup, group->tagGroupID);
    tellDelegate();
    // The chosen line is only marked here. Rebuilding it deletes its children, among them the very
    // button whose press is being handled.
    statesDirty = true;
    relayout();
}

// ---------------------------------------------------------------- states and lines

void AM_View_TagFilter::updateCategoryStates() {
    tagFilterEachButton(categoryLine, [this](AM_StateButton::Control& b) {
        const std::int64_t g = tagFilterInt(b, "SubGroupID");
        const AM_Tags::TagGroup* sub = subGroupWithId(g);
        // Adds 1 for chosen whole, 2 for single tags included and 4 for focused. The click
        // handlers keep the first two apart, so a focused group normally gives 5 or 6, moved down
        // to states 3 and 4, while unfocused groups use 0 to 2. Sets written from outside can also
        // give 3 or 4, which land on states 3 and 2.
        const int i = (tagFilterHas(allInGroup, g) ? 1 : 0) + (sub && includedInRange(*sub) ? 2 : 0) +
                      (focusedGroup && *focusedGroup == g ? 4 : 0);
        b.setCurrentState(static_cast<std::size_t>(i < 4 ? i : i - 2));
    });
}

void AM_View_TagFilter::rebuildSubCategories() {
    updateCategoryStates();
    if (!subCategoryLine) return;
    deleteChildrenOf(subCategoryLine);
    const AM_Tags::TagGroup* focused = focusedGroup ? subGroupWithId(*focusedGroup) : nullptr;
    // The test is on the focus itself, not on the group found. A focused ID missing from the model
    // therefore shows the separator and an empty line instead of hiding them.
    if (!focusedGroup) {
        tagFilterShow(subCategoryLine, false);
        tagFilterShow(subCategorySeparator, false);
        return;
    }
    tagFilterShow(subCategorySeparator, true);
    tagFilterShow(subCategoryLine, true);
    if (!focused) return;
    // No state is set on the new buttons here. updateSubCategoryStates does that from
    // includedTags, so it has to run after this method.
    for (const AM_Tags::Tag& tag : focused->tags)
        subCategoryLine->addChild(makeTagButton(tag.tagID, tag.name, kSubCategoryTag, false), kAllLayers,
                                  false);
}

void AM_View_TagFilter::updateSubCategoryStates() {
    if (subCategoryLine && subCategoryLine->isVisible(false))
        tagFilterEachButton(subCategoryLine, [this](AM_StateButton::Control& b) {
            if (tagFilterInt(b, "Type") == kSubCategoryTag)
                b.setCurrentState(tagFilterHas(includedTags, tagFilterInt(b, "TagID")) ? 1 : 0);
        });
    rebuildSelectedCategoryTags();
    invalidate();
}

std::vector<std::int64_t> AM_View_TagFilter::selectedCategoryTags() const {
    std::vector<std::int64_t> out;
    const AM_Tags::Description* model = tagModel();
    const AM_Tags::TagGroup* categories =
        model ? AM_Tags::findGroup(*model, "Categories", AM_Tags::compareBytes) : nullptr;
    if (!categories) return out;
    const std::vector<const AM_Tags::TagGroup*> subs = AM_Tags::subGroups(*model, *categories);
    if (subs.empty()) return out;
    // Takes one span over all sub-groups, which relies on them coming in ascending order of tag
    // IDs. With sub-groups 100 to 119 and 120 to 149, tag 130 is taken and 99 and 150 are left
    // out.
    const std::int64_t lowest = subs.front()->minTagID, highest = subs.back()->maxTagID;
    for (std::int64_t id : includedTags)
        if (lowest <= id && id <= highest) out.push_back(id);
    return out;
}

void AM_View_TagFilter::rebuildSelectedCategoryTags() {
    if (!selectedCategoryLine) return;
    const AM_Tags::Description* model = tagModel();
    if (!model) return;
    // The view manager has no focus control to let go of yet; the buttons take no keys.
    deleteChildrenOf(selectedCategoryLine);
    const std::vector<std::int64_t> chosen = selectedCategoryTags();
    if (chosen.empty()) {
        tagFilterShow(selectedCategoryLine, false);
        tagFilterShow(selectedCategorySeparator, false);
        return;
    }
    tagFilterShow(selectedCategorySeparator, true);
    tagFilterShow(selectedCategoryLine, true);
    const AM_Tags::TagGroup* categories = AM_Tags::findGroup(*model, "Categories", AM_Tags::compareBytes);
    // The group needs no null check: chosen would have been empty without it. Looping over the
    // sub-groups first places tags of one sub-group together, each followed by its delete button.
    for (const AM_Tags::TagGroup* sub : AM_Tags::subGroups(*model, *categories))
        for (std::int64_t id : includedTags) {
            if (!sub->holds(id)) continue;
            AM_StateButton::Control* b =
                makeTagButton(id, AM_Tags::tagName(*model, id, 1), kChosenCategoryTag, false);
            b->setCurrentState(1);
            selectedCategoryLine->addChild(b, kAllLayers, false);
            selectedCategoryLine->addChild(makeDeleteButton(id), kAllLayers, false);
        }
}

// Changes visibility only; the children of the lines stay as they are. Without a category line
// there is nothing to show or hide.
void AM_View_TagFilter::updateCategoryLines() {
    if (!categoryLine) return;
    tagFilterShow(subCategorySeparator, focusedGroup.has_value());
    tagFilterShow(subCategoryLine, focusedGroup.has_value());
    const bool chosen = !selectedCategoryTags().empty() || !allInGroup.empty();
    tagFilterShow(selectedCategorySeparator, chosen);
    tagFilterShow(selectedCategoryLine, chosen);
}

// The delegate is not told, as the sets came from outside. Lines that are not built are null and
// skipped by tagFilterEachButton.
void AM_View_TagFilter::applySelection() {
    for (AM_ViewControl* line : {plainCategoryLine, featuresLine, characterLine, favouritesLine})
        tagFilterEachButton(static_cast<AM_ViewControl*>(line), [this](AM_StateButton::Control& b) {
            b.setCurrentState(tagFilterHas(includedTags, tagFilterInt(b, "TagID")) ? 1 : 0);
        });
    updateCategoryStates();
    updateSubCategoryStates();
    // The sub-category line follows a focus written from outside in the next layout pass.
    subCategoriesDirty = statesDirty = true;
}
