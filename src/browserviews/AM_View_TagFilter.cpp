// The tag filter: builds header sections with lines of tag buttons from the tag model to filter the
// preset list, lays them out in a scrolling stack and handles its clicks, wheel and edit commands.
#include "browserviews/AM_View_TagFilter.h"

#include "browser/ModulePresetList.h"
#include "browser/PresetFavouriteFolder.h"
#include "browserviews/PresetViewText.h"
#include "controls/AM_View_Header.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_AGG_ViewMan.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_IntersectRect.h"
#include "guibase/AM_ViewProperty.h"
#include "layout/AM_LayoutLineFlow.h"
#include "layout/AM_LayoutSpacer.h"
#include "layout/AM_LayoutStack.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_TagModel.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

// The position of a name is its colour slot, so the order has to agree with the Colour enum and
// with the slot numbers in the two state tables below. A name inserted in the middle would shift
// the later slots and recolour the buttons. The row length of 32 includes the terminating zero.
constexpr char kTagFilterColourNames[AM_View_TagFilter::kColourCount][32] = {"Background",
                                                                             "Frame",
                                                                             "Header Background",
                                                                             "Header Text",
                                                                             "Header Frame",
                                                                             "Header Line",
                                                                             "Tag Separator Line",
                                                                             "Tag Background Off",
                                                                             "Tag Frame Off",
                                                                             "Tag Text Off",
                                                                             "Tag Background On",
                                                                             "Tag Frame On",
                                                                             "Tag Text On",
                                                                             "Tag Background Delete",
                                                                             "Tag Frame Delete",
                                                                             "Tag Text Delete",
                                                                             "Scrollbar Background",
                                                                             "Scrollbar Frame",
                                                                             "Scrollbar Handle",
                                                                             "Tag Background Off alt",
                                                                             "Category Background Off VS",
                                                                             "Category Frame VS",
                                                                             "Category Text On",
                                                                             "Category Background On VS"};
// The position in this table is the graphic's slot, so it has to stay in step with the enum that
// getGraphic is called with.
constexpr char kTagFilterGraphicNames[AM_View_TagFilter::kGraphicCount][32] = {
    "Background", "Tag Background Off", "Tag Background On",
    "Tag Delete", "Triangle Open",      "Triangle Closed"};
// The stored integer is the index into the list: 0 is left, 1 is center, 2 is right. That is why
// the properties using it are limited to the range 0 to 2 in listProperties.
constexpr char kTagFilterAlignChoices[][AM_ViewProperty::kChoiceNameSize] = {"left", "center", "right", ""};
constexpr char kTagFilterTriangleChoices[][AM_ViewProperty::kChoiceNameSize] = {"none", "left", "right", ""};

// Background, frame and text slots of each state.
constexpr int kTagFilterTwoStates[2][3] = {{7, 8, 9}, {10, 11, 12}};
// The row is the button state, the columns are slots of the colour name table. State 3, for
// example, is {10, 21, 12}: the fill of a tag that is on, the category frame and the text of a tag
// that is on. States 0 to 2 share the frame in slot 8, states 3 and 4 the one in slot 21.
constexpr int kTagFilterFiveStates[5][3] = {{7, 8, 9}, {10, 8, 12}, {7, 8, 12}, {10, 21, 12}, {20, 21, 12}};

// Works byte by byte on its own copy of the text. The cast to unsigned char is required because
// toupper is undefined for negative values, which a plain char can hold for bytes above 127.
std::string tagFilterUpper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

// Registers the filter as a layout client of an AGG view manager for its lifetime.
class AM_View_TagFilter::LayoutTicker final : public AM_LayoutClient {
public:
    // Registration lasts exactly as long as this object. It keeps plain references, so it must be
    // destroyed before either the filter or the view manager goes away.
    LayoutTicker(AM_View_TagFilter& owner, AM_AGG_ViewMan& manager) : filter(owner), viewManager(manager) {
        viewManager.addLayoutClient(this);
    }
    ~LayoutTicker() override { viewManager.removeLayoutClient(this); }
    void layoutTick() override { filter.layoutTick(); }

private:
    AM_View_TagFilter& filter;
    AM_AGG_ViewMan& viewManager;
};

// Sets up colours, geometry and the tick registration, but creates no tag buttons; those come with
// rebuild once the GUI is initialised. The content area leaves scrollBarWidth free on the right:
// bounds 300 wide with a bar of 15 give a content width of 285. A ticker is made only when the
// view manager is the AGG one, so with another manager this class does not register itself for
// layoutTick.
AM_View_TagFilter::AM_View_TagFilter(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect), ResizeSetable(kFixed, kFixed, 100.0f, 100.0f) {
    setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, kColourCount, kTagFilterColourNames, kGraphicCount,
                            kTagFilterGraphicNames, false);
    setFactory(&AM_createControl<AM_View_TagFilter>);
    setInstanceName(kTypeName);
    contentRect = {bounds.x, bounds.y, bounds.width - scrollBarWidth, bounds.height};
    contentRectBounds = bounds;
    if (auto* agg = dynamic_cast<AM_AGG_ViewMan*>(viewMan))
        ticker = std::make_unique<LayoutTicker>(*this, *agg);
}

AM_View_TagFilter::~AM_View_TagFilter() {
    // Unregisters from the view manager first, while the filter's members still exist, so that no
    // tick can reach a half-destroyed filter.
    ticker.reset();
}

// Gives the context used to measure text outside a paint call. The result is null when the manager
// is not an AM_ViewMan or has no context yet, so callers test it and either skip the measuring or
// postpone the work.
AM_Context* AM_View_TagFilter::drawingContext() {
    auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
    return manager ? manager->getContext() : nullptr;
}

// A missing list, a missing database and a model without groups all come back as null, so a caller
// needs one test to know that there is nothing to build from. The model stays the property of the
// database.
const AM_Tags::Description* AM_View_TagFilter::tagModel() const {
    ModulePresetList* list = PresetViewText::findList(getViewInterface(), "Presets");
    if (!list || !list->sharedDatabase()) return nullptr;
    const AM_Tags::Description& model = list->sharedDatabase()->impl().tagModel();
    return model.groups.empty() ? nullptr : &model;
}

// The content is found by position, not through a stored pointer: the stack has to be the filter's
// first child. Another control added in front of it would make this return null, and layout and
// painting would then do nothing.
AM_Layout::Stack* AM_View_TagFilter::contentStack() const {
    return dynamic_cast<AM_Layout::Stack*>(getFirstChildControl());
}

// Gathered afresh from the stack on each call, so the list cannot hold headers deleted by a
// rebuild. Children of the stack that are not headers are passed over.
std::vector<AM_View_Header*> AM_View_TagFilter::headers() const {
    std::vector<AM_View_Header*> out;
    if (AM_Layout::Stack* stack = contentStack())
        for (AM_ViewControl* c = stack->getFirstChildControl(); c; c = c->getNextSiblingControl())
            if (auto* h = dynamic_cast<AM_View_Header*>(c)) out.push_back(h);
    return out;
}

// ---------------------------------------------------------------- building the content

void AM_View_TagFilter::rebuild() {
    const AM_Tags::Description* model = tagModel();
    if (!model) return;
    if (AM_ViewControl* old = getFirstChildControl()) {
        old->unlinkFromTree();
        delete old;
    }
    // These pointed into the tree just deleted. Clearing them also records which layout is in use:
    // a grouped model sets categoryLine and its companions, a plain one sets only
    // plainCategoryLine, and code such as the focus message tests them for null.
    categoryLine = subCategoryLine = selectedCategoryLine = plainCategoryLine = nullptr;
    featuresLine = characterLine = favouritesLine = nullptr;
    subCategorySeparator = selectedCategorySeparator = nullptr;

    auto* stack = new AM_Layout::Stack(viewMan, contentRect);
    stack->setScriptPersistent(false);
    stack->setSpacing(layoutLineHeight);
    stack->setSizeToContent(true);
    stack->setAlign(AM_Layout::Stack::kAlignMin);
    // Must happen before the sections are built, because makeHeader looks the stack up through
    // contentStack to attach its header.
    addChild(stack, kAllLayers, false);
    AM_Layout::Base::invalidateLayout(stack);

    using AM_Tags::findGroup;
    if (const AM_Tags::TagGroup* g = findGroup(*model, "Categories", AM_Tags::compareBytes)) {
        if (model->displaysGroups)
            buildCategorySection(*model, *g);
        else
            buildPlainCategorySection(*model, *g);
    }
    if (const AM_Tags::TagGroup* g = findGroup(*model, "Features", AM_Tags::compareBytes))
        featuresLine = buildGroupSection(*model, *g, 0);
    if (const AM_Tags::TagGroup* g = findGroup(*model, "Character", AM_Tags::compareBytes))
        characterLine = buildGroupSection(*model, *g, 0);
    if (const AM_Tags::TagGroup* g = findGroup(*model, "Favourites", AM_Tags::compareBytes))
        favouritesLine = buildGroupSection(*model, *g, 2);

    if (AM_Context* context = drawingContext()) stack->layout(*context, bounds);
    // New buttons know nothing of an earlier selection, so it is applied to them again. Raising
    // both flags makes the next layoutTick rebuild the sub-category lines and then refresh the
    // button states; the first flag alone would not be looked at.
    if (!includedTags.empty() || !allInGroup.empty()) {
        applySelection();
        subCategoriesDirty = true;
        statesDirty = true;
    }
    invalidate();
}

// Creates a header and attaches it to the content stack straight away, unlike makeLine and
// makeSeparator, whose results the caller has to add to a parent. The stack must therefore exist
// already.
AM_View_Header* AM_View_TagFilter::makeHeader(const std::string& text) {
    auto* header =
        new AM_View_Header(viewMan, {contentRect.x, contentRect.y, contentRect.width, layoutLineHeight});
    header->setScriptPersistent(false);
    header->setText(tagFilterUpper(text).c_str());
    header->setColour(getColour(kHeaderBackground), AM_View_Header::kBackground);
    header->setColour(getColour(kHeaderText), AM_View_Header::kText);
    header->setColour(getColour(kHeaderLine), AM_View_Header::kLine);
    header->setGraphic(getGraphic(kGraphicTriangleOpen), AM_View_Header::kGraphicEnflated);
    header->setGraphic(getGraphic(kGraphicTriangleClosed), AM_View_Header::kGraphicDeflated);
    header->setTextAlignment(headerAlignment);
    header->setTrianglePosition(headerTrianglePosition);
    header->setFontSize(headerFontSize);
    header->setVerticalOffset(headerFontVOffset);
    header->setOpen(false);
    header->setResizeTypeH(kFlexible);
    // Attached after setOpen(false), so the initial closing cannot call headerToggled while the
    // section is still without its body. The lambda holds this, which is sound because the header
    // lives inside the filter's own tree.
    header->setCollapseListener([this](AM_View_Header&) { headerToggled(); });
    contentStack()->addChild(header, kAllLayers, false);
    return header;
}

// Returns a line without a parent; until the caller adds it to one, nothing else will delete it.
// Mode 1 lays the items out in pairs, and any other mode gives a plain flow.
AM_Layout::LineFlow* AM_View_TagFilter::makeLine(int mode, const std::string& lineName) {
    auto* line =
        new AM_Layout::LineFlow(viewMan, {contentRect.x, contentRect.y, contentRect.width, tagItemHeight});
    line->setScriptPersistent(false);
    line->setName(lineName + "-LineFlow");
    line->setMode(mode == 1 ? AM_Layout::LineFlow::kModePairs : AM_Layout::LineFlow::kModeNone);
    line->setItemSpacing(tagItemSpacing);
    line->setAlignLine(separatorLineAlign);
    line->setResizeTypeH(kFlexible);
    return line;
}

AM_Layout::Spacer* AM_View_TagFilter::makeSeparator() {
    auto* spacer =
        new AM_Layout::Spacer(viewMan, {contentRect.x, contentRect.y, contentRect.width, layoutLineHeight});
    spacer->setScriptPersistent(false);
    spacer->setColour(getColour(kTagSeparatorLine), 1);
    spacer->setLineSize(separatorLineSize);
    spacer->setLineAlign(separatorLineAlignValue);
    spacer->setResizeTypeH(kFlexible);
    return spacer;
}

// The text and user data are set before styleButton runs, because that call measures the text for
// the width and reads "TagID" to look for a mark. A category button gets no "TagID", so it never
// receives a mark; buildCategorySection gives it a "SubGroupID" instead. The initial width of 10
// is only a placeholder that styleButton replaces.
AM_StateButton::Control* AM_View_TagFilter::makeTagButton(std::int64_t tagID, const std::string& text,
                                                          ItemType type, bool fiveStates) {
    auto* button = new AM_StateButton::Control(viewMan, {contentRect.x, contentRect.y, 10.0f, tagItemHeight});
    button->setScriptPersistent(false);
    button->setText(text.c_str());
    button->setUserData("Type", type);
    if (type != kCategory) button->setUserData("TagID", tagID);
    styleButton(*button, fiveStates);
    return button;
}

// Does not go through styleButton, since it has a single state and a fixed square size of
// tagItemHeight. Delegates and font settings are therefore repeated here and have to be kept in
// line with those of the other buttons.
AM_StateButton::Control* AM_View_TagFilter::makeDeleteButton(std::int64_t tagID) {
    auto* button =
        new AM_StateButton::Control(viewMan, {contentRect.x, contentRect.y, tagItemHeight, tagItemHeight});
    button->setScriptPersistent(false);
    button->setUserData("Type", kDeleteButton);
    button->setUserData("TagID", tagID);
    button->resizeStates(1);
    AM_StateButton::State& s = button->getState(0);
    s.graphics[0] = getGraphic(kGraphicTagDelete);
    s.colours[AM_StateButton::State::kFill] = getColour(kTagBackgroundDelete);
    s.colours[AM_StateButton::State::kOutline] = getColour(kTagFrameDelete);
    s.colours[AM_StateButton::State::kText] = getColour(kTagTextDelete);
    // Without a graphic the button would be blank, so a letter stands in for it.
    if (!s.graphics[0]) button->setText("X");
    button->setClickDelegate(this);
    button->setContextDelegate(this);
    button->setFontSize(tagFontSize);
    button->setVerticalOffset(tagFontVOffset);
    return button;
}

// Can be applied to a new button or to one already in use: it sets the states, colours, delegates,
// mark and size again from the current settings. Anything a caller changes on a state, such as the
// alternate fill in buildGroupSection, has to be set after this call or it is overwritten.
void AM_View_TagFilter::styleButton(AM_StateButton::Control& button, bool fiveStates) {
    const std::size_t count = fiveStates ? 5 : 2;
    // Read before the resize so that the button keeps its state across a restyle. A state that no
    // longer exists falls back to 0: a button in state 4 restyled with two states goes to 0, one
    // in state 1 stays in 1.
    const std::size_t kept = button.getCurrentState();
    button.resizeStates(count);
    for (std::size_t i = 0; i < count; ++i) {
        const int* slots = fiveStates ? kTagFilterFiveStates[i] : kTagFilterTwoStates[i];
        AM_StateButton::State& s = button.getState(i);
        s.colours[AM_StateButton::State::kFill] = getColour(slots[0]);
        // "defaultCategory Background Off VS" is longer than a colour name may be, so that slot is
        // empty unless a script sets it; an empty fill would leave its light text unreadable.
        if (!s.colours[AM_StateButton::State::kFill] && slots[0] == kCategoryBackgroundOffVS)
            s.colours[AM_StateButton::State::kFill] = getColour(kTagBackgroundOn);
        s.colours[AM_StateButton::State::kOutline] = getColour(slots[1]);
        s.colours[AM_StateButton::State::kText] = getColour(slots[2]);
    }
    button.setCurrentState(kept < count ? kept : 0);
    button.setClickDelegate(this);
    button.setContextDelegate(this);
    button.setInsets(tagTextMarginH, tagTextMarginV);
    button.setFontSize(tagFontSize);
    button.setVerticalOffset(tagFontVOffset);

    bool withMark = false;
    // The any_cast throws if the stored type differs, so "TagID" must be stored as std::int64_t,
    // as the two button makers do.
    if (const boost::any* id = button.findUserData("TagID"); id && viewMan) {
        const std::int64_t tagID = boost::any_cast<std::int64_t>(*id);
        // Only ids from 0 to 9999 are looked up, which also makes the narrowing to 32 bits
        // lossless. A mark needs both an icon name for the id and a graphic of that name; if
        // either is missing the button stays text only.
        if (tagID >= 0 && tagID < 10000)
            if (const std::optional<std::string> icon =
                    PresetFavouriteFolder::markIcon(static_cast<std::int32_t>(tagID)))
                if (AM_Graphic* g = viewMan->getGraphic(icon->c_str())) {
                    // States 0 and 1 exist for both state counts, so these accesses are within
                    // range.
                    button.getState(0).graphics[0] = g;
                    button.getState(1).graphics[0] = g;
                    button.setIconMode(AM_StateButton::Control::kIconLeft);
                    withMark = true;
                }
    }
    float textWidth = 0.0f;
    if (AM_Context* context = drawingContext()) {
        context->setFont(button.getFont());
        context->setFontSize(tagFontSize);
        textWidth = context->getTextWidth(button.getText());
    }
    AM_Rect r = button.getBounds();
    r.height = tagItemHeight;
    // Width is the text plus a margin on both sides, plus a square for the mark. Text of 30 with
    // margins of 2 and an item height of 14 gives 34, or 48 with a mark. With no drawing context
    // the text counts as 0, so the button is only as wide as its margins and mark.
    r.width = textWidth + 2.0f * tagTextMarginH + (withMark ? tagItemHeight : 0.0f);
    button.setBounds(r);
}

// Builds a header with one line of two-state buttons and returns the line, which the caller keeps
// for later access. The header shows the group's label, or its name when the label is empty, while
// the line is always named after the group's name.
AM_Layout::LineFlow* AM_View_TagFilter::buildGroupSection(const AM_Tags::Description& model,
                                                          const AM_Tags::TagGroup& group, int nameMode) {
    AM_View_Header* header = makeHeader(group.label.empty() ? group.name : group.label);
    AM_Layout::LineFlow* line = makeLine(group.mode, group.name);
    header->addChild(line, kAllLayers, false);
    for (const AM_Tags::Tag& tag : group.tags) {
        // Id 0 gets no button here.
        if (tag.tagID == 0) continue;
        AM_StateButton::Control* b =
            makeTagButton(tag.tagID, AM_Tags::tagName(model, tag.tagID, nameMode), kPlainTag, false);
        // In a mode 1 group an even id and the odd id after it are partners: 12 stores 13 and 13
        // stores 12. The odd one gets the alternate fill in its off state, so the two halves can
        // be told apart. The explicit cast keeps the stored type the same as that of "TagID".
        if (group.mode == 1) {
            const bool odd = (tag.tagID & 1) != 0;
            if (odd) b->getState(0).colours[AM_StateButton::State::kFill] = getColour(kTagBackgroundOffAlt);
            b->setUserData("PairTagID", static_cast<std::int64_t>(odd ? tag.tagID - 1 : tag.tagID + 1));
        }
        line->addChild(b, kAllLayers, false);
    }
    return line;
}

// Used when the model displays groups. One header holds an inner stack of five rows: category
// buttons, separator, sub-categories, separator, and the tags of the selected category. Only the
// first row is filled here, with one button per sub-group; layoutTick has rebuildSubCategories run
// later when the selection or focus calls for it.
void AM_View_TagFilter::buildCategorySection(const AM_Tags::Description& model,
                                             const AM_Tags::TagGroup& group) {
    AM_View_Header* header = makeHeader(group.label.empty() ? group.name : group.label);
    auto* inner =
        new AM_Layout::Stack(viewMan, {contentRect.x, contentRect.y, contentRect.width, layoutLineHeight});
    inner->setScriptPersistent(false);
    inner->setSizeToContent(true);
    inner->setAlign(AM_Layout::Stack::kAlignMin);
    inner->setResizeTypeH(kFlexible);
    header->addChild(inner, kAllLayers, false);
    categoryLine = makeLine(group.mode, "Categories");
    subCategorySeparator = makeSeparator();
    subCategoryLine = makeLine(0, "SubCategories");
    selectedCategorySeparator = makeSeparator();
    // Laid out in pairs whatever the group's own mode is.
    selectedCategoryLine = makeLine(1, "SelectedCategoryTags");
    // The order of this list is the order of the rows from top to bottom. The element type is
    // written out because the controls have different classes and no common type could be deduced.
    for (AM_ViewControl* c :
         std::initializer_list<AM_ViewControl*>{categoryLine, subCategorySeparator, subCategoryLine,
                                                selectedCategorySeparator, selectedCategoryLine})
        inner->addChild(c, kAllLayers, false);
    for (const AM_Tags::TagGroup* sub : AM_Tags::subGroups(model, group)) {
        AM_StateButton::Control* b = makeTagButton(-1, sub->name, kCategory, true);
        b->setUserData("SubGroupID", sub->tagGroupID);
        categoryLine->addChild(b, kAllLayers, false);
    }
    // The two lines have no buttons yet, so they and their separators start hidden and leave just
    // the category row.
    for (AM_ViewControl* c : std::initializer_list<AM_ViewControl*>{
             subCategorySeparator, subCategoryLine, selectedCategorySeparator, selectedCategoryLine})
        c->setVisible(false, kAllLayers, false);
}

// Used when the model does not display groups: the tags of all sub-groups go into a single line of
// five-state buttons, and plainCategoryLine is the only line pointer set.
void AM_View_TagFilter::buildPlainCategorySection(const AM_Tags::Description& model,
                                                  const AM_Tags::TagGroup& group) {
    AM_View_Header* header = makeHeader(group.label.empty() ? group.name : group.label);
    auto* inner =
        new AM_Layout::Stack(viewMan, {contentRect.x, contentRect.y, contentRect.width, layoutLineHeight});
    inner->setScriptPersistent(false);
    inner->setSizeToContent(true);
    inner->setAlign(AM_Layout::Stack::kAlignMin);
    inner->setResizeTypeH(kFlexible);
    header->addChild(inner, kAllLayers, false);
    plainCategoryLine = makeLine(group.mode, "Categories");
    inner->addChild(plainCategoryLine, kAllLayers, false);
    for (const AM_Tags::TagGroup* sub : AM_Tags::subGroups(model, group))
        for (const AM_Tags::Tag& tag : sub->tags) {
            // The name is taken from the group that owns the tag when it can be found there, and
            // otherwise from the sub-group's own entry, so a button is made in either case.
            const AM_Tags::TagGroup* owner = AM_Tags::groupOfTag(model, tag.tagID);
            const AM_Tags::Tag* found = owner ? owner->tagWithId(tag.tagID) : nullptr;
            plainCategoryLine->addChild(
                makeTagButton(tag.tagID, found ? found->name : tag.name, kPlainTag, true), kAllLayers, false);
        }
}

// Accepts null, because a line pointer is null when its section was not built. Each child is
// unlinked before deletion, so the next call for the first child yields the following one and the
// loop ends.
void AM_View_TagFilter::deleteChildrenOf(AM_ViewControl* line) {
    if (!line) return;
    while (AM_ViewControl* c = line->getFirstChildControl()) {
        c->unlinkFromTree();
        delete c;
    }
    if (auto* layout = dynamic_cast<AM_Layout::Base*>(line)) AM_Layout::Base::invalidateLayout(layout);
}

// ---------------------------------------------------------------- layout and scrolling

void AM_View_TagFilter::layoutScrollBar() {
    scrollBar.orientation = 0;
    scrollBar.trackRect = {bounds.x + bounds.width - scrollBarWidth + 2.5f, bounds.y + 2.5f,
                           scrollBarWidth - 5.0f, bounds.height - 5.0f};
    scrollBar.visibleRect = contentRect;
    scrollBar.needsLayout = 1;
}

// Lays out immediately when a context is available, for callers that need the new sizes at once.
// relayout only marks the stack and asks for a repaint, leaving the work to paintTree.
void AM_View_TagFilter::layoutContent() {
    AM_Layout::Stack* stack = contentStack();
    if (!stack) return;
    AM_Layout::Base::invalidateLayout(stack);
    if (AM_Context* context = drawingContext()) stack->layout(*context, bounds);
}

void AM_View_TagFilter::relayout() {
    if (AM_Layout::Stack* stack = contentStack()) AM_Layout::Base::invalidateLayout(stack);
    invalidate();
}

// Brings the body of every header in line with its open state, not only the one clicked, so it
// also serves as a general resynchronisation when the filter becomes visible. updateCategoryLines
// runs last, after the section bodies have been shown or hidden.
void AM_View_TagFilter::headerToggled() {
    for (AM_View_Header* header : headers()) {
        AM_ViewControl* body = header->getFirstChildControl();
        const bool open = !header->isCollapsed();
        if (body && body->isVisible(false) != open) body->setVisible(open, kAllLayers, false);
    }
    layoutContent();
    invalidate();
    updateCategoryLines();
}

// ---------------------------------------------------------------- messages and the layout pass

void AM_View_TagFilter::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    switch (kind) {
    case kMsgStatesChanged:
        updateCategoryStates();
        updateCategoryLines();
        relayout();
        break;
    case kMsgGuiInitialised:
        // The order matters here: contentRect is set before layoutScrollBar copies it and before
        // rebuild sizes the stack and its children from it. Without a context the text could not
        // be measured, so the build is left to the first layoutTick that finds one.
        receiveMessage(this, kMsgStatesChanged, 0, nullptr);
        contentRect = {bounds.x, bounds.y, bounds.width - scrollBarWidth, bounds.height};
        contentRectBounds = bounds;
        layoutScrollBar();
        if (drawingContext()) {
            rebuild();
            relayout();
        } else {
            rebuildPending = true;
        }
        break;
    case kMsgFocusSubGroup:
        // The index is a category sub-group's id.
        if (!focusedGroup || *focusedGroup != index) {
            focusedGroup = index;
            if (categoryLine) subCategoriesDirty = statesDirty = true;
        }
        break;
    default:
        break;
    }
    AM_ViewControl::receiveMessage(sender, kind, index, data);
}

// Does the postponed work, at most one of the two kinds per tick. Pending states come first, and
// within them the sub-category buttons are rebuilt before their states are set. A pending rebuild
// waits until a context exists; if it restores a selection it raises statesDirty, which the
// following tick handles. An idle tick returns without asking for a repaint.
void AM_View_TagFilter::layoutTick() {
    if (statesDirty) {
        statesDirty = false;
        if (subCategoriesDirty) {
            subCategoriesDirty = false;
            rebuildSubCategories();
        }
        updateCategoryStates();
        updateSubCategoryStates();
    } else if (rebuildPending && drawingContext()) {
        rebuildPending = false;
        rebuild();
    } else {
        return;
    }
    relayout();
}

bool AM_View_TagFilter::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                          void* pointer) {
    if (!chosen) return true;
    // Only the low 16 bits carry the command, so an item of 0x30005 is command 5.
    const uint32_t command = item & 0xffffu;
    if (mode == 0 && (command == 1 || command == 5)) {
        includedTags.clear();
        relayout();
        return true;
    }
    if (mode == kEditMenuContext && command == 16) {
        std::printf("adding clientPane to %s\n", getName());
        std::printf("done adding clientPane to %s\n", getName());
        invalidate();
        return true;
    }
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

void AM_View_TagFilter::setVisible(bool on, uint32_t mask, bool withSiblings) {
    // Read before the base call so that a real change from hidden to visible can be recognised.
    // Repeated calls with the same value then cost no extra layout, and the second check covers
    // the case where the base call leaves the control hidden.
    const bool was = isVisible(false);
    AM_ViewControl::setVisible(on, mask, withSiblings);
    if (on && !was && isVisible(false)) {
        updateSubCategoryStates();
        headerToggled();
    }
}

// ---------------------------------------------------------------- painting and input

void AM_View_TagFilter::paint(AM_Context& context) {
    AM_Layout::Stack* stack = contentStack();
    if (!stack) return;
    // contentRectBounds remembers the bounds contentRect was derived from, so a move or resize is
    // noticed here without a separate notification.
    if (bounds.x != contentRectBounds.x || bounds.y != contentRectBounds.y ||
        bounds.width != contentRectBounds.width || bounds.height != contentRectBounds.height) {
        contentRect = {bounds.x, bounds.y, bounds.width - scrollBarWidth, bounds.height};
        contentRectBounds = bounds;
        layoutScrollBar();
        AM_Rect r = stack->getBounds();
        r.x = contentRect.x, r.width = contentRect.width;
        AM_Layout::setChildBounds(stack, r);
        AM_Layout::Base::invalidateLayout(stack);
    }
    const float contentLength = stack->getBounds().height;
    if (contentLength != scrollBar.contentSize) {
        scrollBar.contentSize = contentLength;
        scrollBar.needsLayout = 1;
        // Pulls the offset back when the content has become too short to fill the track. With a
        // track of 195, content of 300 and an offset of 150, only 150 remain below the offset, so
        // it becomes 105. Content shorter than the track gives 0.
        if (scrollBar.trackRect.height >= contentLength - scrollBar.offset)
            scrollBar.offset = std::max(0.0f, contentLength - scrollBar.trackRect.height);
    }
    // Scrolling moves the whole stack upwards: a content top of 10 and an offset of 40 put it at
    // -30.
    const float y = contentRect.y - scrollBar.offset;
    if (stack->getBounds().y != y) {
        AM_Rect r = stack->getBounds();
        r.y = y;
        AM_Layout::setChildBounds(stack, r);
        stack->measure();
    }
    context.pushClipRect();
    AM_Rect clip = contentRect;
    AM_intersectRect(clip, context.getClipRect());
    context.setClipRect(clip);
    if (AM_Graphic* g = getGraphic(kGraphicBackground)) g->draw(context, bounds, 1.0f);
    if (AM_Colour* fill = getColour(kBackground)) {
        context.setColour(fill);
        context.fillRect(contentRect);
    }
    // The clip ends before the strip of the scroll bar, so it has to be removed before the bar is
    // painted.
    context.popClipRect();
    scrollBar.paint(context, getColour(kScrollbarBackground), getColour(kScrollbarFrame),
                    getColour(kScrollbarHandle));
}

void AM_View_TagFilter::paintTree(AM_Context& context, const AM_Rect& dirty, bool drawSelf, bool drawMarks,
                                  bool withSiblings) {
    // Layout has to be finished before any child is painted, and this is where the work requested
    // by relayout gets done, with the context that is about to draw.
    if (AM_Layout::Stack* stack = contentStack();
        stack && (stack->getNeedsLayout() || getControlFlags() != 0))
        stack->layout(context, bounds);
    context.pushClipRect();
    AM_Rect clip = bounds;
    AM_intersectRect(clip, context.getClipRect());
    context.setClipRect(clip);
    // Passes false for the siblings, since they would otherwise be cut off at this control's
    // bounds. They are painted below, after the clip has been restored.
    AM_ViewControl::paintTree(context, dirty, drawSelf, drawMarks, false);
    context.popClipRect();
    if (withSiblings)
        if (AM_ViewControl* next = getNextSiblingControl())
            next->paintTree(context, dirty, drawSelf, drawMarks, true);
}

bool AM_View_TagFilter::mouseDown(float x, float y, uint32_t) {
    bool handleHit = false;
    const bool changed = scrollBar.mouseDown({x, y}, handleHit);
    if (changed) invalidate();
    return changed || handleHit;
}

void AM_View_TagFilter::mouseDrag(float x, float y, uint32_t) {
    if (scrollBar.dragging && scrollBar.drag({x, y})) invalidate();
}

void AM_View_TagFilter::mouseUp(float x, float y, uint32_t) {
    if (!scrollBar.dragging) return;
    // The final position is applied before the drag is ended, so the bar finishes where the button
    // was released.
    const bool changed = scrollBar.drag({x, y});
    scrollBar.dragging = 0;
    scrollBar.pressed = 0;
    if (changed) invalidate();
}

// Moves the stack at once rather than waiting for paint, which then finds it already in place. A
// step that leaves the offset unchanged does nothing.
void AM_View_TagFilter::mouseWheel(float, float, uint32_t, float step) {
    if (!scrollBar.scrollBy(step)) return;
    if (AM_Layout::Stack* stack = contentStack()) {
        AM_Rect r = stack->getBounds();
        r.y = contentRect.y - scrollBar.offset;
        AM_Layout::setChildBounds(stack, r);
        stack->measure();
    }
    invalidate();
}

// Writes as many entries as fit and returns how many were written. The entries hold the addresses
// of this object's fields, so they are valid only while the filter exists. The base properties are
// added only if the whole set fits: a capacity of 10 yields the first 10 of the 14 own entries and
// none of the base ones.
int AM_View_TagFilter::listProperties(AM_ViewProperty* out, int capacity) {
    const AM_ViewProperty all[] = {
        AM_ViewProperty::makeFloat("layout line height", &layoutLineHeight, 0, 99, 16, 1),
        AM_ViewProperty::makeFloat("tag separator line size", &separatorLineSize, 0, 99, 1, 1),
        AM_ViewProperty::makeFloat("tag item spacing", &tagItemSpacing, 0, 99, 4, 1),
        AM_ViewProperty::makeFloat("tag text marginH", &tagTextMarginH, 0, 99, 2, 1),
        AM_ViewProperty::makeFloat("tag text marginV", &tagTextMarginV, 0, 99, 2, 1),
        AM_ViewProperty::makeFloat("tag item height", &tagItemHeight, 0, 99, 14, 1),
        AM_ViewProperty::makeFloat("tag font size", &tagFontSize, 0, 99, 9, 1),
        AM_ViewProperty::makeFloat("tag font v offset", &tagFontVOffset, -50, 50, -2, 1),
        AM_ViewProperty::makeInt("tag separator line align", &separatorLineAlign, 0, 2, 0,
                                 kTagFilterAlignChoices),
        AM_ViewProperty::makeInt("header alignment", &headerAlignment, 0, 2, 0, kTagFilterAlignChoices),
        AM_ViewProperty::makeInt("header triangle position", &headerTrianglePosition, 0, 2, 0,
                                 kTagFilterTriangleChoices),
        AM_ViewProperty::makeFloat("header font size", &headerFontSize, 0, 99, 10, 1),
        AM_ViewProperty::makeFloat("header font v offset", &headerFontVOffset, -50, 50, -2, 1),
        AM_ViewProperty::makeFloat("header line size", &headerLineSize, 0, 99, 1, 1),
    };
    const int own = static_cast<int>(sizeof all / sizeof all[0]);
    int n = std::min(capacity, own);
    for (int i = 0; i < n; ++i)
        out[i] = all[i];
    if (capacity - n >= kPropertyCount) n += describeProperties(out + n);
    return n;
}
