// Building the inspector's content and refreshing the shown values.
#include "browserviews/AM_View_PresetInspector.h"

#include "browser/ModulePresetList.h"
#include "browserviews/PresetViewText.h"
#include "controls/AM_View_Header.h"
#include "graphics/AM_Context.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_PresetTitle.h"
#include "layout/AM_LayoutLineFlow.h"
#include "layout/AM_LayoutSpacer.h"
#include "layout/AM_LayoutStack.h"
#include "layout/AM_View_Label.h"
#include "params/ParameterInfo.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_PresetMeta.h"
#include "presetdb/AM_TagModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Upper case for the ASCII letters only; other bytes (UTF-8 included) stay as they are.
std::string inspectorUpperAscii(std::string text) {
    // The range test leaves bytes outside 'a' to 'z' alone and does not depend on the locale,
    // unlike toupper. For example 'c' - 'a' + 'A' gives 'C', while a digit or the bytes of an
    // accented letter pass through.
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// A tag model need not contain the asked group, so callers test the result for null before they
// use it.
const AM_Tags::TagGroup* inspectorGroupNamed(const AM_Tags::Description& model, const char* name) {
    return AM_Tags::findGroup(model, name, AM_Tags::compareBytes);
}

// The label is optional; the name stands in for it, so a group without a label still gets a
// section title.
std::string inspectorDisplayName(const AM_Tags::TagGroup& group) {
    return group.label.empty() ? group.name : group.label;
}

} // namespace

// The stack is found by position, as the inspector's first child, not through a stored pointer.
// The result is null before rebuild() has added it. The make functions and addSpacer() use the
// result unchecked, so they may run only after that point.
AM_Layout::Stack* AM_View_PresetInspector::getStack() const {
    return dynamic_cast<AM_Layout::Stack*>(getFirstChildControl());
}

// Reading asks the list with 0, while the tag edits ask with 1 and take null as "not ready". A
// null list gives null, so callers need one test for both cases.
AM_Presets::Database* AM_View_PresetInspector::readableDatabase(ModulePresetList* list) const {
    return list ? list->database(0) : nullptr;
}

// Collects the buttons in the order fillTagLine() added them. A text section has a label as its
// first child, so the cast fails and the result is empty. The pointers are borrowed: the next
// fillTagLine() on this header deletes the buttons.
std::vector<AM_StateButton::Control*> AM_View_PresetInspector::tagButtons(AM_View_Header* header) const {
    std::vector<AM_StateButton::Control*> out;
    auto* flow = header ? dynamic_cast<AM_Layout::LineFlow*>(header->getFirstChildControl()) : nullptr;
    if (!flow) return out;
    for (AM_ViewControl* c = flow->getFirstChildControl(); c; c = c->getNextSiblingControl())
        if (auto* b = dynamic_cast<AM_StateButton::Control*>(c)) out.push_back(b);
    return out;
}

// ---------------------------------------------------------------- building

void AM_View_PresetInspector::deleteChildControl(AM_ViewControl* control) {
    // The clearing loops in deleteContent() and fillTagLine() end when no first child is left, so
    // a control must be out of the tree when this returns.
    if (!control) return;
    // A deleted control must not stay in the layout editor's selection.
    if (viewMan && viewMan->isEditMode()) viewMan->selectControl(nullptr, false);
    // Unlinking comes before the delete, so the parent is not left pointing at freed memory.
    control->unlinkFromTree();
    delete control;
}

// With no child there is nothing to delete and the cached pointers stay as they are. Otherwise the
// whole content goes, and the next rebuild() starts from an empty inspector.
void AM_View_PresetInspector::deleteContent() {
    AM_ViewControl* old = getFirstChildControl();
    if (!old) return;
    // These nine pointers refer to controls inside the tree deleted below. They are cleared first,
    // so code that runs during the deletion finds null, which the refresh code tests for, and not
    // a dangling pointer.
    nameLabel = pathLabel = authorLabel = bankLabel = nullptr;
    descriptionHeader = usageHeader = categoriesHeader = featuresHeader = characterHeader = nullptr;
    while (AM_ViewControl* child = getFirstChildControl())
        deleteChildControl(child);
}

void AM_View_PresetInspector::takeMadeControl(AM_ViewControl* control) {
    // Made by code: never written to the GUI script.
    control->setControlFlags(0);
}

// Replaces the whole content and leaves placeholder texts in it; the real values come from
// refresh(). The order of the calls below is the order of the rows in the stack. Without a list or
// a shared database it returns early and the existing content stays, because the tag sections need
// the database's tag model.
void AM_View_PresetInspector::rebuild() {
    ModulePresetList* list = findList();
    if (!list || !list->sharedDatabase()) return;
    ++rebuildCount;
    // Built before the GUI was loaded: the geometry comes from the bounds now.
    if (contentRect.width <= 0.0f) placeGeometry();
    // The old content must be gone before the new stack is added; otherwise the stack would not be
    // the first child and getStack() would find the old one.
    deleteContent();
    auto* stack = new AM_Layout::Stack(viewMan, contentRect);
    takeMadeControl(stack);
    stack->setOrientation(AM_Layout::Stack::kVertical);
    stack->setAlign(AM_Layout::Stack::kAlignMin);
    stack->setSizeToContent(true);
    for (int i = 0; i < stack->getNumColours(); ++i)
        stack->setColour(nullptr, i);
    // Added while still empty, since the row and section makers below reach the stack through
    // getStack().
    addChild(stack, kAllLayers, false);

    nameLabel = makeRowLabel("Name", "name", kNameBackground);
    pathLabel = makeRowLabel("Path", "path", kPathBackground);
    // Of the four rows only the path may wrap; showPath() later sets its height from the number of
    // lines.
    pathLabel->setLineBreaking(true, layoutLineHeight);
    bankLabel = makeRowLabel("Bank", "bank", kAuthorBackground);
    authorLabel = makeRowLabel("Author", "by", kAuthorBackground);
    addSpacer();
    descriptionHeader = makeTextSection("Description");
    addSpacer();
    usageHeader = makeTextSection("Usage");
    addSpacer();
    // The model decides which tag sections exist. For a missing group the header pointer stays
    // null and its spacer is left out too, so no double gap appears. The last section gets no
    // spacer after it.
    const AM_Tags::Description& model = list->sharedDatabase()->impl().tagModel();
    if (const AM_Tags::TagGroup* g = inspectorGroupNamed(model, "Categories")) {
        categoriesHeader = makeTagGroupSection(*g);
        addSpacer();
    }
    if (const AM_Tags::TagGroup* g = inspectorGroupNamed(model, "Features")) {
        featuresHeader = makeTagGroupSection(*g);
        addSpacer();
    }
    if (const AM_Tags::TagGroup* g = inspectorGroupNamed(model, "Character"))
        characterHeader = makeTagGroupSection(*g);
    // Runs last because it reads authorLabel and categoriesHeader. It also lays out the finished
    // stack.
    updateCategoriesVisibility();
}

// The colour slot names a pair: the background at colourSlot and the text colour in the slot right
// after it. A slot passed here must therefore be followed by its text colour. The label is added
// to the stack at once, so the order of calls sets the order of rows.
AM_View_Label* AM_View_PresetInspector::makeRowLabel(const char* controlName, const char* text,
                                                     int colourSlot) {
    auto* label =
        new AM_View_Label(viewMan, {contentRect.x, contentRect.y, contentRect.width, layoutLineHeight});
    takeMadeControl(label);
    label->setName(controlName);
    label->setText(text);
    label->setTextAlignment(AM_FontControl::kAlignLeft);
    label->setVerticalAlignment(AM_FontControl::kAlignMiddle);
    label->setFontSize(contentFontSize);
    label->setColour(colours[colourSlot], 0);
    label->setColour(colours[colourSlot + 1], 1);
    getStack()->addChild(label, kAllLayers, false);
    return label;
}

// Makes a closed header that is not yet in the tree. The caller puts the content into it and then
// adds it to the stack, which keeps the content as the header's first child, where the fill
// functions look for it.
AM_View_Header* AM_View_PresetInspector::makeHeader(const std::string& title) {
    auto* header =
        new AM_View_Header(viewMan, {contentRect.x, contentRect.y, contentRect.width, layoutLineHeight});
    takeMadeControl(header);
    header->setText(inspectorUpperAscii(title).c_str());
    header->setColour(colours[kHeaderBackground], AM_View_Header::kBackground);
    header->setColour(colours[kHeaderText], AM_View_Header::kText);
    header->setColour(colours[kHeaderLine], AM_View_Header::kLine);
    header->setGraphic(graphics[kGraphicTriangleOpen], AM_View_Header::kGraphicEnflated);
    header->setGraphic(graphics[kGraphicTriangleClosed], AM_View_Header::kGraphicDeflated);
    header->setTextAlignment(headerAlignment);
    // The collapse listener is set further down, so this first closing cannot reach
    // headerToggled() while the header is still being built.
    header->setOpen(false);
    header->setTrianglePosition(headerTrianglePosition);
    header->setFontSize(headerFontSize);
    header->setVerticalOffset(headerFontVOffset);
    // Both callbacks capture the inspector itself, so the header must not outlive it.
    header->setCollapseListener([this](AM_View_Header& h) { headerToggled(h); });
    // requestMenu() accepts just the three tag-group headers. A right click on the Description or
    // Usage header therefore comes back as not handled.
    header->setRightClickHook([this](AM_View_Header& h, float x, float y, uint32_t flags) {
        const bool handled = requestMenu(&h, x, y, flags);
        return std::pair<bool, bool>{handled, handled};
    });
    return header;
}

// The label starts with height 0 and grows when showText() fills it. It keeps the title as written
// for its name, while makeHeader() shows the title in upper case.
AM_View_Header* AM_View_PresetInspector::makeTextSection(const std::string& title) {
    AM_View_Header* header = makeHeader(title);
    auto* label = new AM_View_Label(
        viewMan, {contentRect.x, contentRect.y + layoutLineHeight, contentRect.width, 0.0f});
    takeMadeControl(label);
    label->setName(title.c_str());
    label->setText("");
    label->setTextAlignment(AM_FontControl::kAlignLeft);
    label->setVerticalAlignment(AM_FontControl::kAlignMiddle);
    label->setFontSize(contentFontSize);
    label->setLineBreaking(true, layoutLineHeight);
    label->setColour(colours[kAuthorBackground], 0);
    label->setColour(colours[kAuthorText], 1);
    header->addChild(label, kAllLayers, false);
    getStack()->addChild(header, kAllLayers, false);
    return header;
}

// Builds an empty section; its buttons come later from fillTagLine(), which expects the line flow
// as the header's first child. A group shown as "Features" gets a flow named "Features-LineFlow".
AM_View_Header* AM_View_PresetInspector::makeTagGroupSection(const AM_Tags::TagGroup& group) {
    const std::string title = inspectorDisplayName(group);
    AM_View_Header* header = makeHeader(title);
    auto* flow = new AM_Layout::LineFlow(viewMan, {bounds.x, bounds.y, contentRect.width, 0.0f});
    takeMadeControl(flow);
    flow->setName((title + "-LineFlow").c_str());
    flow->setItemSpacing(tagItemSpacing);
    flow->setAlignLine(tagSeparatorLineAlign);
    for (int i = 0; i < flow->getNumColours(); ++i)
        flow->setColour(nullptr, i);
    header->addChild(flow, kAllLayers, false);
    // The ID is read back with any_cast to std::int64_t, which accepts exactly that type. Without
    // this cast another integer type could be stored and the context menu would not find the
    // group.
    header->setUserData("TagGroupID", static_cast<std::int64_t>(group.tagGroupID));
    getStack()->addChild(header, kAllLayers, false);
    return header;
}

// Returns a button that has no parent yet; the caller has to add it to a flow. The two IDs stored
// on it are what buildTagMenu() later reads to learn which tag was clicked.
AM_StateButton::Control* AM_View_PresetInspector::makeTagButton(std::int64_t tagID, std::int64_t groupID,
                                                                const std::string& text) {
    auto* button = new AM_StateButton::Control(viewMan, {0.0f, 0.0f, 0.0f, tagItemHeight});
    takeMadeControl(button);
    button->setUserData("TagID", tagID);
    button->setUserData("TagGroupID", groupID);
    button->setText(text.c_str());
    button->resizeStates(2);
    // A current state beyond the two that remain would be an invalid index, so it falls back to
    // the first.
    if (button->getCurrentState() >= 2) button->setCurrentState(0);
    AM_StateButton::State& first = button->getState(0);
    // The fill is chosen once, when the button is made. refresh() therefore settles nativePreset
    // before it calls showMeta(), which makes the buttons.
    first.colours[AM_StateButton::State::kFill] =
        nativePreset ? colours[kTagBackground] : colours[kHeaderBackground];
    first.colours[AM_StateButton::State::kOutline] = colours[kTagFrame];
    first.colours[AM_StateButton::State::kText] = colours[kTagText];
    button->setContextDelegate(this);
    button->setInsets(tagTextMarginH, tagTextMarginV);
    button->setVerticalOffset(tagFontVOffset);
    button->setFontSize(tagFontSize);
    // The width is both side margins plus the text width rounded up, so the text is not cut by a
    // fraction. With a margin of 6 and a text of 40.2 units it is 12 + 41 = 53. Without a
    // measuring context only the margins count.
    float width = 2.0f * tagTextMarginH;
    if (AM_Context* context = measuringContext()) {
        context->setFont(nullptr);
        // Measuring must use the button's own font size, or the width would follow whatever size
        // the context had before.
        context->setFontSize(tagFontSize);
        width += std::ceil(context->getTextWidthInUnits(text));
    }
    button->setBounds({0.0f, 0.0f, width, tagItemHeight});
    return button;
}

// The gap is one text line high, and its width is flexible so that it follows the stack.
void AM_View_PresetInspector::addSpacer() {
    auto* spacer =
        new AM_Layout::Spacer(viewMan, {contentRect.x, contentRect.y, contentRect.width, layoutLineHeight});
    takeMadeControl(spacer);
    spacer->setResizeTypeH(AM_Layout::ResizeSetable::kFlexible);
    for (int i = 0; i < spacer->getNumColours(); ++i)
        spacer->setColour(nullptr, i);
    getStack()->addChild(spacer, kAllLayers, false);
}

// ---------------------------------------------------------------- refreshing

void AM_View_PresetInspector::refresh() {
    // The tag edits raise this flag while they change database, file and parameters. A refresh
    // asked for in between would show a half-made change, so it is dropped, and the edit marks one
    // as pending afterwards.
    if (refreshSuspended) return;
    ModulePresetList* list = findList();
    if (!list) return;
    ++refreshCount;
    // Two or more selected presets have no common path, author or bank. The path row is emptied
    // but keeps its line, while the author and bank rows are hidden.
    if (list->selection().size() >= 2) {
        if (nameLabel) nameLabel->setText("[Multiple Selection]");
        showPath("");
        if (authorLabel) authorLabel->setVisible(false, kAllLayers, false);
        if (bankLabel) bankLabel->setVisible(false, kAllLayers, false);
        invalidateChildLayout();
        return;
    }
    AM_Presets::Database* db = readableDatabase(list);
    // Reset first, so that a preset which does not come from the database cannot inherit the value
    // of the one shown before.
    nativePreset = false;
    if (list->currentPresetID() && db && nameLabel) {
        const std::optional<AM_Presets::PresetListItem> entry =
            db->impl().readPresetListEntry(*list->currentPresetID());
        // An ID without a database entry ends the refresh here: the rows keep their last values
        // and nativePreset stays false.
        if (!entry) return;
        nameLabel->setText(entry->name.c_str());
        // The comparison is exact, with the dot and in lower case. Only such presets get author,
        // bank, texts and tags below.
        nativePreset = entry->extension == ".vkp";
        // An entry without a folder of its own shows the database's folder in its place.
        const std::string path = entry->folder.empty() ? entry->databaseFolder : entry->folder.string();
        showPath(path);
    } else {
        if (nameLabel)
            nameLabel->setText(
                AM_shownPresetName(list->currentName(), viewMan ? viewMan->getPluginTitle() : nullptr)
                    .c_str());
        showPath("[Loaded]");
    }
    // Both labels are tested together because showMeta() uses them without a check.
    if (authorLabel && bankLabel) {
        std::optional<AM_Presets::PresetMeta> record;
        if (db && nativePreset) record = readCurrentMeta();
        // Visibility is set before showMeta() runs, because updateCategoriesVisibility(), called
        // from there, shows the categories only while the author row is visible.
        authorLabel->setVisible(record.has_value(), kAllLayers, false);
        bankLabel->setVisible(record.has_value(), kAllLayers, false);
        if (record) showMeta(*record, *db);
        if (AM_Layout::Stack* stack = getStack()) AM_Layout::Base::invalidateLayout(stack);
    }
    invalidateChildLayout();
}

// Maps a kind number to an engine parameter and returns its text. An unlisted kind such as 2, a
// missing interface or parameter, a parameter that is not text and a null value all give an empty
// string, so callers cannot tell these cases from an empty text.
std::string AM_View_PresetInspector::readMetaParameter(int kind) {
    const char* parameter = nullptr;
    switch (kind) {
    case 1:
        parameter = "MetaA";
        break;
    case 3:
        parameter = "MetaD";
        break;
    case 4:
        parameter = "MetaH";
        break;
    case 5:
        parameter = "MetaCat";
        break;
    case 6:
        parameter = "MetaF";
        break;
    case 7:
        parameter = "MetaCha";
        break;
    case 8:
        parameter = "MetaB";
        break;
    default:
        return {};
    }
    AM_View_Interface* vi = getViewInterface();
    const ParameterInfo* info = vi ? vi->findParameterByName("PCore", parameter) : nullptr;
    // The value is read as characters below, which is valid only for a text parameter.
    if (!info || !AM_ParamKind::isText(info->type)) return {};
    const auto* text =
        static_cast<const char*>(vi->getParameterValue(static_cast<std::int32_t>(info->ParamID)));
    if (!text) return {};
    // The text never reaches past the parameter's own storage.
    const auto limit = static_cast<std::size_t>(std::max(0.0f, info->maxValue));
    return std::string(text, strnlen(text, limit));
}

// Builds the record from the engine's current parameters, not from the database, so it reflects
// what is loaded now. A missing parameter only leaves its field empty; the result is empty as a
// whole just when the list, shared database or view interface is missing.
std::optional<AM_Presets::PresetMeta> AM_View_PresetInspector::readCurrentMeta() {
    ModulePresetList* list = findList();
    if (!list || !list->sharedDatabase() || !getViewInterface()) return std::nullopt;
    const AM_Tags::Description& model = list->sharedDatabase()->impl().tagModel();
    AM_Presets::PresetMeta meta;
    meta.author = readMetaParameter(1);
    meta.bank = readMetaParameter(8);
    meta.description = readMetaParameter(3);
    meta.usage = readMetaParameter(4);
    const std::pair<int, const char*> roles[] = {{5, "Categories"}, {6, "Features"}, {7, "Character"}};
    for (const auto& [kind, role] : roles) {
        const std::string text = readMetaParameter(kind);
        const AM_Tags::TagGroup* group = inspectorGroupNamed(model, role);
        if (text.empty() || !group) continue;
        const std::vector<std::int64_t> ids = AM_Tags::parseTagList(model, text, *group);
        // Features and Character are stored whole under their own group. The category text mixes
        // tags of several subgroups, so those IDs have to be sorted out below.
        if (kind != 5) {
            meta.tags[group->tagGroupID] = ids;
            continue;
        }
        // Each category ID goes under the first group with a parent that holds it, since
        // showMeta() collects categories by subgroup. With IDs 7 and 12, held by groups 30 and 31,
        // the result is tags[30] = {7} and tags[31] = {12}. An ID that no such group holds is
        // dropped.
        for (std::int64_t id : ids)
            for (const auto& g : model.groups)
                if (g->parentID && g->holds(id)) {
                    meta.tags[g->tagGroupID].push_back(id);
                    break;
                }
    }
    return meta;
}

// A null header, or one whose first child is not a label, is passed over, so callers need not
// check whether the section exists.
void AM_View_PresetInspector::showText(AM_View_Header* header, const std::string& text) {
    auto* label = header ? dynamic_cast<AM_View_Label*>(header->getFirstChildControl()) : nullptr;
    if (!label) return;
    label->setLongText(text);
    fitToLines(*label);
}

// The text must be split before its lines are counted. Three lines at a line height of 14 give a
// height of 42, and no lines give 0, so an empty description takes no room. Without a measuring
// context the last split still counts.
void AM_View_PresetInspector::fitToLines(AM_View_Label& label) {
    if (AM_Context* context = measuringContext()) label.splitLines(*context);
    const AM_Rect& b = label.getBounds();
    label.setBounds({b.x, b.y, b.width, static_cast<float>(label.getLines().size()) * layoutLineHeight});
}

// Also takes markers such as "[Loaded]" and the empty text. The height is fitted last, because it
// depends on the text just set.
void AM_View_PresetInspector::showPath(const std::string& path) {
    if (!pathLabel) return;
    pathLabel->setText(path.c_str());
    pathLabel->setLongText(path); // whole, also beyond the short text's bytes
    fitToLines(*pathLabel);
    // An empty row keeps its line.
    if (pathLabel->getLines().empty()) {
        const AM_Rect& b = pathLabel->getBounds();
        pathLabel->setBounds({b.x, b.y, b.width, layoutLineHeight});
    }
}

// The author and bank labels must exist, which refresh() checks before the call. The section
// headers may be null, as the functions that fill them test for that.
void AM_View_PresetInspector::showMeta(const AM_Presets::PresetMeta& record, AM_Presets::Database& db) {
    authorLabel->setText(
        ("by " + (record.author.empty() ? std::string("[no Author]") : record.author)).c_str());
    bankLabel->setText(("in " + (record.bank.empty() ? std::string("[no Bank]") : record.bank)).c_str());
    showText(descriptionHeader, record.description);
    showText(usageHeader, record.usage);
    const AM_Tags::Description& model = db.impl().tagModel();
    // A group without an entry yields an empty list, so fillTagLine() still runs and clears the
    // buttons of the preset shown before.
    const auto idsOf = [&](std::int64_t groupID) {
        auto it = record.tags.find(groupID);
        return it == record.tags.end() ? std::vector<std::int64_t>{} : it->second;
    };
    if (categoriesHeader) {
        updateCategoriesVisibility();
        if (const AM_Tags::TagGroup* categories = inspectorGroupNamed(model, "Categories")) {
            // The tags of the subgroups are joined in the order of subGroups(). The buttons carry
            // the ID of the parent group, so a context menu opened on one of them offers the tags
            // of every subgroup.
            std::vector<std::int64_t> ids;
            for (const AM_Tags::TagGroup* sub : AM_Tags::subGroups(model, *categories)) {
                const std::vector<std::int64_t> some = idsOf(sub->tagGroupID);
                ids.insert(ids.end(), some.begin(), some.end());
            }
            fillTagLine(categoriesHeader, ids, model.displaysGroups ? 1 : 2, categories->tagGroupID);
        }
    }
    if (const AM_Tags::TagGroup* features = inspectorGroupNamed(model, "Features");
        features && featuresHeader)
        fillTagLine(featuresHeader, idsOf(features->tagGroupID), 0, features->tagGroupID);
    if (const AM_Tags::TagGroup* character = inspectorGroupNamed(model, "Character");
        character && characterHeader)
        fillTagLine(characterHeader, idsOf(character->tagGroupID), 0, character->tagGroupID);
}

// Replaces the buttons of a section; an empty ID list just clears it. The checks come before the
// deletion, so without a list or database the old buttons stay.
void AM_View_PresetInspector::fillTagLine(AM_View_Header* header, const std::vector<std::int64_t>& tagIDs,
                                          int nameMode, std::int64_t groupID) {
    auto* flow = header ? dynamic_cast<AM_Layout::LineFlow*>(header->getFirstChildControl()) : nullptr;
    ModulePresetList* list = findList();
    if (!flow || !list || !list->sharedDatabase()) return;
    while (AM_ViewControl* old = flow->getFirstChildControl())
        deleteChildControl(old);
    const AM_Tags::Description& model = list->sharedDatabase()->impl().tagModel();
    for (std::int64_t id : tagIDs)
        flow->addChild(makeTagButton(id, groupID, AM_Tags::tagName(model, id, nameMode)), kAllLayers, false);
    // Done once after the loop, when the flow holds its full set of buttons.
    AM_Layout::Base::invalidateLayout(flow);
}

// The categories follow the list's setting and also need a visible author row. The visibility is
// set only when it differs, but the stack is laid out each time, since the heights of other rows
// may have changed.
void AM_View_PresetInspector::updateCategoriesVisibility() {
    ModulePresetList* list = findList();
    if (categoriesHeader && list) {
        const bool shown = list->showTagInspector() && authorLabel && authorLabel->isVisible(false);
        if (shown != categoriesHeader->isVisible(false))
            categoriesHeader->setVisible(shown, kAllLayers, false);
    }
    relayoutStack();
}
