// The preset manager's tree builders: a new list, the roots and database of the main list, the one
// file-system root of a module list, the domain folders and the tag folders.
#include "foundation/AM_DataFolder.h"
#include "foundation/AM_FileSystem.h"
#include "foundation/AM_Log.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_PresetManager.h"
#include "presetdb/AM_PresetTree.h"
#include "presetdb/AM_TagModel.h"

#include <chrono>

namespace fs = std::filesystem;

namespace AM_Presets {

namespace {

constexpr const char* kTagFolderIcon = "BrowserIcon-TagsFolder";

// Adopts a fixed root: not draggable, collapsed when asked.
TreeFolder* adoptFixedRoot(TreeFolder& parent, std::unique_ptr<TreeFolder> child, bool collapsed) {
    // Lets callers pass on a folder that could not be built without testing it first.
    if (!child) return nullptr;
    child->setDraggable(false);
    // The unique_ptr is empty after the move, so the pointer returned by the parent is the one to
    // use from here on.
    TreeFolder* added = parent.addChild(std::move(child));
    if (collapsed) added->setExpanded(false);
    return added;
}

// Returns the first group in model order whose name matches exactly; the displayed label plays no
// part. The group still belongs to the model, so the pointer is good only as long as the model
// keeps it.
const AM_Tags::TagGroup* topLevelTagGroupNamed(const AM_Tags::Description& model, const std::string& name) {
    for (const auto& group : model.groups)
        if (group->name == name) return group.get();
    return nullptr;
}

// A group's folder, named by its label, with one tag folder per tag.
std::unique_ptr<TreeFolder> tagGroupTreeFolder(FolderFactory& folders, const AM_Tags::TagGroup& group) {
    auto folder = folders.virtualFolder(group.label, std::string(kTagFolderIcon));
    for (const AM_Tags::Tag& tag : group.tags)
        folder->addChild(folders.tagFolder(tag, false));
    return folder;
}

// Lists the groups whose parent is the "Categories" group, in one of two layouts. Two sub-groups
// with 2 and 3 tags give two folders when the model displays groups, otherwise five tag folders
// directly under "Categories".
std::unique_ptr<TreeFolder> categoriesTreeFolder(FolderFactory& folders, const AM_Tags::Description& model) {
    auto folder = folders.virtualFolder("Categories", std::string(kTagFolderIcon));
    const AM_Tags::TagGroup* categories = topLevelTagGroupNamed(model, "Categories");
    // An empty folder rather than null, so the "Categories" entry appears in the tree even when
    // the model has no such group.
    if (!categories) return folder;
    // The sub-groups themselves, not a second lookup by name: a top-level group of the same name
    // would otherwise take a sub-group's place.
    for (const auto& group : model.groups) {
        if (group->parentID != categories->tagGroupID || group->name.empty()) continue;
        if (model.displaysGroups) {
            folder->addChild(tagGroupTreeFolder(folders, *group));
        } else {
            for (const AM_Tags::Tag& tag : group->tags)
                folder->addChild(folders.tagFolder(tag, true));
        }
    }
    return folder;
}

void addTagTreeRoots(TreeFolder& root, FolderFactory& folders, const AM_Tags::Description& model) {
    // The first group supplies the favourite marks in buildFolderTree(), so a model with nothing
    // beyond it has no tags to show here.
    if (model.groups.size() < 2) return;
    auto tags = folders.virtualFolder("Tags", std::string(kTagFolderIcon));
    adoptFixedRoot(*tags, categoriesTreeFolder(folders, model), true);
    if (const AM_Tags::TagGroup* features = topLevelTagGroupNamed(model, "Features"))
        adoptFixedRoot(*tags, tagGroupTreeFolder(folders, *features), true);
    if (const AM_Tags::TagGroup* character = topLevelTagGroupNamed(model, "Character")) {
        // The one tag group root that stays draggable.
        TreeFolder* added = tags->addChild(tagGroupTreeFolder(folders, *character));
        added->setExpanded(false);
    }
    adoptFixedRoot(*tags, folders.untaggedFolder("[no Tags]"), false);
    // Attached last, when its children are complete; the move gives up the local pointer.
    adoptFixedRoot(root, std::move(tags), true);
}

} // namespace

// Turns a mark into its folder title: 5 gives "Favourite 5", while 99 and anything else outside
// the known range give "?".
std::string markName(std::int32_t mark) {
    if (mark == 0) return "Junk";
    if (mark == -1) return "None";
    if (mark >= 1 && mark <= 98) return "Favourite " + std::to_string(mark);
    return "?";
}

// Kind 4 maps to domain 5 and kind 2 to domain 2; every other kind falls back to 1. Domain 2 makes
// scanPresetFolders() search the module directories, and 5 selects the product directory in
// buildFileFolderTree().
int domainOfListKind(int kind) {
    return kind == 4 ? 5 : kind == 2 ? 2 : 1;
}

// Looks up one domain's preset folder and wraps it for the tree under the given title. folderName
// matters only for domain 2. A folder that doesn't exist gives null, which the caller has to
// expect.
std::unique_ptr<TreeFolder> scanPresetFolders(FolderFactory& folders, int domain, int variant,
                                              const std::string& name, const AM_ProductNames& product,
                                              const std::string& folderName) {
    const std::optional<fs::path> found =
        domain == 2
            ? SFindModuleDirectory(variant, product.maker, product.component, product.product, folderName)
            : SFindDirectory(domain, variant, product.maker, product.component, product.product,
                             kAM_FolderMustExist);
    if (!found) {
        AM_printMessage("AM_View_Interface::scanPresetFolders createDomainFolder failed");
        return nullptr;
    }
    std::string text = found->string();
    // A path ending in a separator has an empty last component, so "/P/F/" is shortened to "/P/F".
    // The size test keeps a bare "/" intact.
    if (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
    return folders.databaseFolder(name, fs::path(text));
}

} // namespace AM_Presets

// Only the list named "Presets" is backed by a database; any other shows a single folder straight
// from the file system. The module folder is registered in both cases before a tree is built.
std::unique_ptr<AM_Presets::PresetListModel>
AM_PresetManagerImpl::createPresetList(AM_Presets::PresetListHost& host, const std::string& listName,
                                       const std::string& moduleName, int kind, std::uint64_t nameLimit) {
    const std::string folderName = modulePresetFolderName(listName);
    registerModuleFolder(folderName, moduleTypeName(moduleName));
    const AM_ProductNames product = host.pluginInfo();
    std::unique_ptr<AM_Presets::PresetListModel> list =
        host.makePresetList(product.product, listName, moduleName, kind);
    if (listName == "Presets") {
        // Without a data folder the list gets neither a tree nor a database.
        if (const std::optional<fs::path> dataFolder = host.dataFolder()) {
            AM_FilesystemSupport::makeWritableDirectory(*dataFolder);
            buildFolderTree(*list, host.folders(), kind, folderName, product, *dataFolder);
        }
    } else {
        buildFileFolderTree(*list, host.folders(), kind, folderName, product);
    }
    list->setNameLimit(nameLimit);
    return list;
}

// Builds the main list's tree around its database. The order matters: the scan roots are
// registered before the database is opened, and the search, favourite and tag folders come after,
// because they need the open database or the tag model it loads.
void AM_PresetManagerImpl::buildFolderTree(AM_Presets::PresetListModel& list,
                                           AM_Presets::FolderFactory& folders, int kind,
                                           const std::string& folderName, const AM_ProductNames& product,
                                           const fs::path& dataFolder) {
    AM_Presets::TreeFolder* root = list.createRootFolder();
    const int domain = AM_Presets::domainOfListKind(kind);
    std::unique_ptr<AM_Presets::TreeFolder> local =
        AM_Presets::scanPresetFolders(folders, domain, 1, "Local", product, folderName);
    std::unique_ptr<AM_Presets::TreeFolder> user =
        AM_Presets::scanPresetFolders(folders, domain, 0, "User", product, folderName);

    const std::optional<fs::path> databaseFolder =
        AM_findProductDirectory(14, 0, &product, kAM_FolderMustExist);
    // Leaves the list with an empty root. The domain folders found above were not attached yet and
    // are released here.
    if (!databaseFolder) {
        AM_printMessage("Failed to initialize the database");
        return;
    }
    const AM_PresetListFiles files = listFiles(product.product, folderName, *databaseFolder, dataFolder);
    // Done before the database is looked up and opened, so that an older one is already in its new
    // place by then.
    moveOldDatabase(files);
    std::shared_ptr<AM_Presets::Database> database = findOpenDatabase(files.database);

    AM_Presets::TreeFolder* localFolder = nullptr;
    AM_Presets::TreeFolder* userFolder = nullptr;
    // Taken once for both folders, so the time logged for the second includes the first.
    const auto started = std::chrono::steady_clock::now();
    // The loop goes over the addresses of the two pointers: that allows moving the folder out and
    // still telling afterwards which one it was. "Local" comes first and so stands above "User".
    for (auto* domainFolder : {&local, &user}) {
        if (!*domainFolder) continue;
        AM_Presets::TreeFolder* added = AM_Presets::adoptFixedRoot(*root, std::move(*domainFolder), false);
        (domainFolder == &local ? localFolder : userFolder) = added;
        // Opening may start a scan at once, and files are mapped to database folders through these
        // roots, so they have to be known by then.
        database->addScanRoot(added->path(), added->fileSystemPath());
        AM_printMessage("added folders for '%s' in %.3f sec.\n", added->name(),
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
    // With neither folder there is nothing to scan, so the database is not opened for this list.
    if (!localFolder && !userFolder) return;

    // The preferences go in the order profile, scan on startup, slow scan. The result replaces the
    // pointer from the lookup, and everything below uses the new one.
    database = openDatabase(database, files, list.preference("Profile Preset Scan"),
                            list.preference("Scan On Startup"), list.preference("Slow Preset Scan"));
    list.setDatabase(database);
    // Tells the list the current state at once and puts the database among the idle tasks.
    database->addUpdatesDelegate(&list, list.idleTasks());
    // With a valid stored cache the file folders can be filled now, without waiting for a scan.
    const bool cacheLoaded = database->impl().storedDirectoryCacheValid();
    if (cacheLoaded) list.rebuildFileFolders();

    AM_Presets::adoptFixedRoot(*root, folders.searchFolder(database, 1), true);
    AM_Presets::adoptFixedRoot(*root, folders.searchFolder(database, 0), true);
    // Sent only after both search folders are attached, so that they are there to be filled.
    if (cacheLoaded) list.searchesChanged(database.get());
    AM_Presets::adoptFixedRoot(*root, folders.bankParentFolder("Bank"), true);

    const AM_Tags::Description& model = database->impl().tagModel();
    auto favourites = folders.favouriteParentFolder("Favourites");
    // The first group has one tag per mark. Index 0 is the junk mark and gets its own folder
    // below, so 4 tags give "Favourite 1" to "Favourite 3". The test for an empty model protects
    // front().
    const std::size_t marks = model.groups.empty() ? 0 : model.groups.front()->tags.size();
    for (std::size_t i = 1; i < marks; ++i) {
        const auto mark = static_cast<std::int32_t>(i);
        favourites->addChild(folders.favouriteFolder(AM_Presets::markName(mark), mark));
    }
    AM_Presets::adoptFixedRoot(*root, std::move(favourites), false);
    // The junk folder stays draggable.
    root->addChild(folders.favouriteFolder(AM_Presets::markName(0), 0))->setExpanded(false);
    AM_Presets::addTagTreeRoots(*root, folders, model);
    AM_Presets::adoptFixedRoot(*root, folders.authorParentFolder("Author"), true);
    if (list.preference("Duplicate Names Folder"))
        AM_Presets::adoptFixedRoot(*root, folders.doubleNameFolder("Duplicate Names"), false);

    // At least one of the two is set, since the function returned earlier when both were missing.
    list.selectFolder(localFolder ? localFolder : userFolder, 1);
    list.applyFolderExpansionLevel();
}

// Shows one folder directly from disk, without database, search or tag folders. If the folder is
// missing, the list keeps an empty root and nothing is selected.
void AM_PresetManagerImpl::buildFileFolderTree(AM_Presets::PresetListModel& list,
                                               AM_Presets::FolderFactory& folders, int kind,
                                               const std::string& folderName,
                                               const AM_ProductNames& product) {
    AM_Presets::TreeFolder* root = list.createRootFolder();
    const std::optional<fs::path> folder =
        AM_Presets::domainOfListKind(kind) == 5
            ? AM_findProductDirectory(5, 1, &product, kAM_FolderMustExist)
            : SFindModuleDirectory(1, product.maker, product.component, product.product, folderName);
    if (folder) {
        AM_Presets::TreeFolder* local =
            AM_Presets::adoptFixedRoot(*root, folders.fileSystemFolder("Local", *folder), false);
        // A folder of presets itself, else a "Factory..." child with presets, else any child with
        // presets, else the folder itself.
        AM_Presets::TreeFolder* selected = local;
        // The search among the children is needed only when the folder holds no presets of its
        // own.
        if (local->childCount() > 0 && !local->containsPresets()) {
            AM_Presets::TreeFolder* factory = nullptr;
            AM_Presets::TreeFolder* any = nullptr;
            // Stops at the first matching "Factory" child, while any keeps the earliest other one.
            // With "Bass" and "Factory Bank" both holding presets, "Factory Bank" is selected
            // although it comes second.
            for (std::size_t i = 0; i < local->childCount() && !factory; ++i) {
                AM_Presets::TreeFolder* child = local->child(i);
                if (!child->containsPresets()) continue;
                // Searching backwards from position 0 can match only at the start, so this is a
                // case-sensitive prefix test.
                if (child->name().rfind("Factory", 0) == 0)
                    factory = child;
                else if (!any)
                    any = child;
            }
            selected = factory ? factory : any ? any : local;
        }
        list.selectFolder(selected, 1);
    }
    list.applyFolderExpansionLevel();
}
