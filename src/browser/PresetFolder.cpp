// The folder tree: attaching, paths, tree-order walks, lookups, grouping and counting folders.
#include "browser/PresetFolder.h"

#include "browser/AM_PresetListViewMan.h"
#include "browser/ModulePresetList.h"
#include "browser/PresetFileFolder.h"
#include "foundation/AM_Log.h"
#include "presetdb/AM_SearchList.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Builds and walks the folder tree: each folder owns its children and points back to its parent.
// Attaching a child sets that pointer, and once the parent chain reaches a root, the cached paths
// and depths of the attached subtree are recomputed. Path lookups compare those cached paths,
// while the walks and row counts follow the child lists and the expanded flags. Counting folders
// cache a display text as well, which goes stale through the change hooks and is made fresh again
// by updateCount.
constexpr char kTreeSeparator = '\\';

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// A leading separator becomes the component "\"; empty components are dropped.
std::vector<std::string_view> treePathComponents(std::string_view path) {
    // The views point into path, so its text must outlive the result. For example "\User//Pads/"
    // gives "\", "User" and "Pads".
    std::vector<std::string_view> components;
    // A leading '/' also yields "\", so "/User" and "\User" compare equal while "User" differs
    // from both.
    if (!path.empty() && isSeparator(path.front())) components.emplace_back("\\");
    std::size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && isSeparator(path[i]))
            ++i;
        const std::size_t begin = i;
        while (i < path.size() && !isSeparator(path[i]))
            ++i;
        if (i > begin) components.push_back(path.substr(begin, i - begin));
    }
    return components;
}

} // namespace

std::string metaKindName(int kind) {
    static const char* const kNames[] = {"Author", "Description", "Usage", "Name", "Path", "Tag", "Bank"};
    // The range test guards the index: kind 1 reads entry 0, kind 7 reads entry 6, and 0 or 8 give
    // an empty text.
    return kind >= 1 && kind <= 7 ? kNames[kind - 1] : "";
}

bool sameTreePath(std::string_view a, std::string_view b) {
    return treePathComponents(a) == treePathComponents(b);
}

PresetFolder::PresetFolder(std::string name) : name_(std::move(name)) {}

PresetFolder::~PresetFolder() = default;

AM_Presets::TreeFolder* PresetFolder::addChild(std::unique_ptr<TreeFolder> child) {
    if (!child) return nullptr;
    auto* folder = dynamic_cast<PresetFolder*>(child.get());
    if (!folder) throw std::invalid_argument("PresetFolder::addChild: not a folder of the preset browser");
    // Ownership is given up only after the cast has succeeded; on the throw above, child still
    // owns the folder and destroys it.
    child.release();
    return adoptChild(std::unique_ptr<PresetFolder>(folder));
}

PresetFolder* PresetFolder::adoptChild(std::unique_ptr<PresetFolder> child) {
    // The raw pointer is taken first because the move empties child. The child must not be null,
    // since setParent is called on it.
    PresetFolder* added = child.get();
    children_.push_back(std::move(child));
    added->setParent(this);
    return added;
}

// The subtree below goes with the child, so pointers to it or to any folder under it dangle
// afterwards.
void PresetFolder::removeChild(PresetFolder* child) {
    const auto found =
        std::find_if(children_.begin(), children_.end(),
                     [child](const std::unique_ptr<PresetFolder>& c) { return c.get() == child; });
    if (found != children_.end()) children_.erase(found);
}

void PresetFolder::dump() const {
    print();
    for (const auto& c : children_)
        c->dump();
}

void PresetFolder::print() const {
    AM_printMessage("%d - %s", depth_, name_.c_str());
}

// A folder's own expanded flag does not matter, only those of its ancestors below the root. The
// walk ends at the root without looking at its flag.
bool PresetFolder::isShownInTree() const {
    for (const PresetFolder* f = parent_; f; f = f->parent_) {
        if (f->isRoot()) return true;
        if (!f->expanded_) return false;
    }
    return true;
}

std::optional<std::string> PresetFolder::iconName(bool) const {
    return std::nullopt;
}

const std::vector<std::string>& PresetFolder::contextCommands() const {
    static const std::vector<std::string> kNone;
    return kNone;
}

std::vector<PresetFolder*> PresetFolder::children() const {
    std::vector<PresetFolder*> list;
    list.reserve(children_.size());
    for (const auto& c : children_)
        list.push_back(c.get());
    return list;
}

void PresetFolder::setParent(PresetFolder* parent) {
    parent_ = parent;
    // In a tree that has no root yet nothing is computed. If "Pads" is put under a detached
    // "User", both get their path and depth when "User" is attached under the root.
    for (const PresetFolder* f = this; f; f = f->parent_) {
        if (f->isRoot()) {
            resetCache();
            return;
        }
    }
}

// The root's name already ends in the separator, so "User" below it gives "\User" and not
// "\\User"; "Pads" below that gives "\User\Pads". A folder with an empty name has the path of its
// parent.
std::string PresetFolder::fullPath() const {
    std::string above = parent_ ? parent_->fullPath() : std::string();
    if (above.empty()) return name_;
    if (name_.empty()) return above;
    if (above.back() != kTreeSeparator) above += kTreeSeparator;
    return above + name_;
}

void PresetFolder::setPath(const std::string& path) {
    if (&path != &path_) path_ = path;
}

void PresetFolder::resetCache() {
    setPath(fullPath());
    // This reads the parent's cached depth, so a folder must be updated before its children.
    depth_ = parent_ ? parent_->depth_ + 1 : 0;
    for (std::size_t i = 0; i < children_.size(); ++i)
        children_[i]->resetCache();
}

PresetFolder* PresetFolder::next(bool all) const {
    if (!children_.empty() && (expanded_ || all)) return children_.front().get();
    const PresetFolder* c = this;
    // Without a child to enter, the walk climbs until some level has a later sibling. If A holds
    // A1 and A2 and is followed by B, A2 leads to B; after the last folder the result is null.
    while (const PresetFolder* p = c->parent_) {
        const auto& siblings = p->children_;
        for (std::size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i].get() == c && i + 1 < siblings.size()) return siblings[i + 1].get();
        c = p;
    }
    return nullptr;
}

PresetFolder* PresetFolder::previous(bool all) const {
    const PresetFolder* p = parent_;
    if (!p) return nullptr;
    PresetFolder* s = nullptr;
    for (std::size_t i = 0; i < p->children_.size(); ++i)
        if (p->children_[i].get() == this) {
            if (i > 0) s = p->children_[i - 1].get();
            break;
        }
    if (s) {
        // The folder just before this one is the deepest last row of the previous sibling. Before
        // B comes A2 if A is expanded or all is set, otherwise A itself.
        while ((all || s->expanded_) && !s->children_.empty())
            s = s->children_.back().get();
        return s;
    }
    // The root is never returned, so stepping back from its first child ends the walk.
    return p->isRoot() ? nullptr : const_cast<PresetFolder*>(p);
}

// A folder at or above the wanted depth is returned unchanged; from depth 3, asking for 1 climbs
// two parents. The cached depths must be current.
PresetFolder* PresetFolder::ancestorAtDepth(std::uint8_t depth) {
    PresetFolder* f = this;
    while (f->depth_ > depth && f->parent_)
        f = f->parent_;
    return f;
}

PresetFolder* PresetFolder::findDescendant(const std::function<bool(const PresetFolder&)>& predicate) const {
    for (const auto& c : children_)
        if (predicate(*c)) return c.get();
    // This is not a breadth-first search: a match deep below the first child is found before a
    // direct child of the second.
    for (const auto& c : children_)
        if (PresetFolder* found = c->findDescendant(predicate)) return found;
    return nullptr;
}

PresetFolder* PresetFolder::findChildByName(const std::string& name, bool fileFoldersOnly) const {
    return findDescendant([&](const PresetFolder& f) {
        return (!fileFoldersOnly || dynamic_cast<const PresetFileFolder*>(&f)) && f.name_ == name;
    });
}

PresetFolder* PresetFolder::findByPath(std::string_view path, bool fileFoldersOnly) const {
    // The wanted path is split once for the whole search. The starting folder is not tested, so
    // the root does not find itself by "\".
    const std::vector<std::string_view> wanted = treePathComponents(path);
    return findDescendant([&](const PresetFolder& f) {
        return (!fileFoldersOnly || dynamic_cast<const PresetFileFolder*>(&f)) &&
               treePathComponents(f.path_) == wanted;
    });
}

PresetFileFolder* PresetFolder::findFileFolder(const std::filesystem::path& fsPath) const {
    // Normalising works on the text alone, so "a/b/../c" matches "a/c" but symbolic links are not
    // resolved. The static_cast below holds because the predicate accepts file folders only.
    const std::filesystem::path wanted = fsPath.lexically_normal();
    return static_cast<PresetFileFolder*>(findDescendant([&](const PresetFolder& f) {
        const auto* file = dynamic_cast<const PresetFileFolder*>(&f);
        return file && file->fsPath().lexically_normal() == wanted;
    }));
}

std::uint32_t PresetFolder::countVisibleDescendants(bool all) const {
    std::uint32_t rows = 0;
    for (const auto& c : children_) {
        ++rows;
        // With A expanded over two leaves and B collapsed over three, the result is 4, or 7 with
        // all set.
        if (all || c->expanded_) rows += c->countVisibleDescendants(all);
    }
    return rows;
}

void PresetFolder::forEachFolder(PresetFolder* start, const std::function<void(PresetFolder&)>& function) {
    if (!start) return;
    std::vector<PresetFolder*> stack{start};
    while (!stack.empty()) {
        PresetFolder* f = stack.back();
        stack.pop_back();
        // The children are pushed after the call, so function may change what lies below the
        // folder it gets. It must not destroy that folder or one still waiting on the stack, such
        // as an earlier sibling.
        function(*f);
        for (const auto& c : f->children_)
            stack.push_back(c.get());
    }
}

std::vector<std::filesystem::path> PresetFolder::presetPaths() {
    std::vector<std::filesystem::path> paths;
    for (const PresetListItem& entry : presetList())
        paths.push_back(entry.path());
    return paths;
}

bool PresetFolder::hasPresetsBelow() {
    // The base knows of no presets itself; true comes only from an override somewhere below.
    for (const auto& c : children_)
        if (c->hasPresetsBelow()) return true;
    return false;
}

// The request climbs to the root, which knows its list; a detached tree gives null.
ModulePresetList* PresetFolder::owner() const {
    return parent_ ? parent_->owner() : nullptr;
}

void PresetFolder::addDeleteMenuItem(AM_Presets::ActionMenu* menu) {
    if (menu)
        menu->addEntry(
            "Move to Trash", [] {}, false);
}

void PresetFolder::addDeleteAction(AM_Presets::ActionMenu& menu, const std::string& title,
                                   bool enabled) const {
    // The action keeps the list pointer and a copy of the path instead of this, so the list must
    // outlive the menu entry. If no folder has that path any more, choosing the entry does
    // nothing.
    menu.addEntry(
        title,
        [list = owner(), at = path()] {
            PresetFolder* root = list ? list->rootFolder() : nullptr;
            if (PresetFolder* folder = root ? root->findByPath(at, false) : nullptr)
                folder->runCommand(folder->deleteLabel(), {});
        },
        enabled);
}

// ---------------------------------------------------------------- grouping and root folders

PresetRootFolder::PresetRootFolder(ModulePresetList* owner) : PresetFolder("\\"), owner_(owner) {
    // The root's resetCache does nothing, so its path has to be set here.
    path_ = "\\";
    expanded_ = true;
}

PresetVirtualFolder::PresetVirtualFolder(std::string name, std::optional<std::string> icon)
    : PresetFolder(std::move(name)), icon_(std::move(icon)) {}

std::optional<std::string> PresetVirtualFolder::iconName(bool wanted) const {
    return wanted ? icon_ : std::nullopt;
}

// ---------------------------------------------------------------- counting folders

void PresetFolderWithCountInName::rebuildDisplayText() {
    displayText_ = title();
    displayText_ += countStale_ ? " (*)" : " (" + std::to_string(count_) + ")";
}

std::string PresetFolderWithCountInName::displayName() {
    // An empty text means it must be rebuilt; the suffix keeps a built one from being empty. No
    // counting happens here, so a stale folder shows "Pads (*)" until updateCount turns it into,
    // say, "Pads (12)".
    if (displayText_.empty()) rebuildDisplayText();
    return displayText_;
}

void PresetFolderWithCountInName::updateCount() {
    // The flag is cleared first because rebuildDisplayText reads it; otherwise the new text would
    // still end in " (*)".
    countStale_ = false;
    count_ = static_cast<std::int32_t>(presetCount());
    rebuildDisplayText();
}

bool PresetFolderWithCountInName::hasPresetsBelow() {
    // This uses the last count even when it is stale. Before the first updateCount it is 0, so the
    // answer then comes from the children.
    return count_ != 0 || PresetFolder::hasPresetsBelow();
}

// ---------------------------------------------------------------- typed names

bool PresetFolder::checkNewName(const std::string& name) const {
    // An empty name passes. Without a list or view manager a bad name is still refused, only
    // without the box.
    if (name.find_first_of("/\\") == std::string::npos) return true;
    if (const ModulePresetList* list = owner())
        if (AM_PresetListViewMan* vm = list->viewMan())
            vm->queueMessageBox("Invalid Characters", "Name can't include / or \\ characters.");
    return false;
}
