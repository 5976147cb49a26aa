// The tag, untagged and double-name folders of a built browser over a real database: counts and
// lists, tag drop feedback and drops, changing a tag within its group, removing tags, and the
// duplicated names below the display root.
#include "browser/PresetTagFolder.h"
#include "FolderDropSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The tests call writeLibrary() before build(), so that the files are there when the browser and
// its database are set up. Only after build() do the ids and tag folders used by the helpers
// exist.
struct TagFolders : ktest::BuiltBrowser {
    fs::path sub1, sub2, mono, plain, arp;

    // Two presets share one tag, "Mono" has tags from two groups, "Arp" has only a feature and
    // "Plain" has no tag. Together they give the cases of all, some and none tagged that the drops
    // tell apart.
    void writeLibrary() {
        sub1 = preset("Bass/Sub1.vkp", ktest::metaLines("", "", "Bass:Sub"));
        sub2 = preset("Bass/Sub2.vkp", ktest::metaLines("", "", "Bass:Sub"));
        mono = preset("Lead/Mono.vkp", ktest::metaLines("", "", "Lead:Mono Lead") + "Features:\n'Arp'\n\n");
        plain = preset("Lead/Plain.vkp");
        arp = preset("Lead/Arp.vkp", "Features:\n'Arp'\n\n");
    }
    // Searches the whole tree by tag id, so no test needs to know the folder's path. The walk goes
    // on after a hit, and the check of "found" keeps the first one; the result is null if no
    // folder has the tag.
    PresetTagFolder* tagFolder(std::int64_t id) {
        PresetTagFolder* found = nullptr;
        PresetFolder::forEachFolder(list->rootFolder(), [&](PresetFolder& f) {
            auto* tag = dynamic_cast<PresetTagFolder*>(&f);
            if (tag && tag->tagId() == id && !found) found = tag;
        });
        return found;
    }
    PresetUntaggedFolder* untagged() {
        return dynamic_cast<PresetUntaggedFolder*>(folder("\\Tags\\[no Tags]"));
    }
    // The rows are read straight from the database, so a drop is checked by what was stored and
    // not by what a folder shows.
    std::vector<std::int64_t> tagsOf(const fs::path& file) {
        return ktest::tagRows(db().connection(), idOf(file));
    }
    std::vector<std::string> keysOf(PresetFolder* f) { return ktest::entryKeys(f->presetList()); }
};

TEST_F(TagFolders, ATagFolderCountsAndListsThePresetsCarryingItsTag) {
    writeLibrary();
    build();
    const std::int64_t subTag = tagId("Bass", "Sub");
    PresetTagFolder* sub = tagFolder(subTag);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->presetCount(), 2u);
    EXPECT_EQ(keysOf(sub), (std::vector<std::string>{"Sub1", "Sub2"}));
    EXPECT_EQ(sub->typeName(), "Tag");
    EXPECT_EQ(sub->iconName(true), "BrowserIcon-TagsFolder");
    EXPECT_EQ(sub->removeLabel(), "Remove Tag '" + sub->nameRef() + "'");
    EXPECT_EQ(keysOf(tagFolder(tagId("Features", "Arp"))), (std::vector<std::string>{"Arp", "Mono"}));
    // "Sub1" and "Sub2" both lie in "Bass", so nothing tagged "Sub" is left below "Lead".
    list->setDisplayRootFolder(folder("\\Local\\Lead"));
    EXPECT_EQ(sub->presetCount(), 0u) << "below the display root only";
}

// Works on bare folders without a browser or a database. children() leaves out the folder that
// counted 0 presets, yet it is still owned and can come back when its count changes.
TEST(PresetTagFolderChildren, EmptyTagFoldersAreHidden) {
    PresetTagFolder parent("Bass", 10000);
    auto* empty = parent.adoptChild(std::make_unique<PresetTagFolder>("Sub", 10001));
    auto* filled = parent.adoptChild(std::make_unique<PresetTagFolder>("Reese", 10002));
    empty->updateCount(); // no owner: 0 presets
    // A file folder below always has presets below it.
    filled->adoptChild(std::make_unique<PresetFSFolder>("Disk", std::filesystem::temp_directory_path()));
    EXPECT_EQ(parent.children(), std::vector<PresetFolder*>{filled});
    EXPECT_EQ(parent.ownedChildren().size(), 2u);
}

// The feedback depends on how many of the dragged presets carry the tag already, on the alternate
// flag and on the effects the drag source offers. Effect 16 changes the tag, 32 adds it and 0
// refuses the drop.
TEST_F(TagFolders, DropFeedbackByHowManyPresetsCarryTheTag) {
    writeLibrary();
    build();
    PresetTagFolder* sub = tagFolder(tagId("Bass", "Sub"));
    struct Case {
        const char* what;
        std::vector<fs::path> presets;
        bool alternate;
        std::uint32_t allowed;
        std::string text;
        int count;
        int effect;
    };
    // The count is the number of presets that lack the tag: "Sub1" with "Mono" gives 1. A change
    // is possible only if none of them has it, so that pair is refused when just 16 is offered,
    // while "Mono" alone is accepted with 16 even without the flag.
    const std::vector<Case> cases = {
        {"two already tagged", {sub1, sub2}, false, 16 | 32, "Presets have already Tag %1", 0, 0},
        {"one already tagged", {sub1}, false, 16 | 32, "Preset has already Tag %1", 0, 0},
        {"some tagged, even with the flag", {sub1, mono}, true, 16 | 32, "Add Tag %1", 1, 32},
        {"none tagged with the flag", {mono, plain}, true, 16 | 32, "Change Tag To %1", 2, 16},
        {"none tagged without the flag", {mono, plain}, false, 16 | 32, "Add Tag %1", 2, 32},
        {"the flag with only 32 offered", {mono}, true, 32, "Add Tag %1", 1, 32},
        {"no flag with only 16 offered", {mono}, false, 16, "Change Tag To %1", 1, 16},
        {"some tagged with only 16 offered", {sub1, mono}, false, 16, "Not Allowed", 1, 0},
    };
    for (const Case& c : cases) {
        ktest::DragRig rig(c.allowed);
        rig.drag.alternate = c.alternate;
        for (const fs::path& p : c.presets)
            rig.add(ktest::pathItem(p));
        const PresetDropInfo info = sub->dropMenu(rig.drag);
        EXPECT_EQ(info.text, c.text) << c.what;
        EXPECT_EQ(info.count, c.count) << c.what;
        EXPECT_EQ(info.effect, c.effect) << c.what;
        // dropMenu also leaves its decision in the drag, where the drop that follows can find it.
        EXPECT_EQ(static_cast<int>(rig.drag.storedEffect()), c.effect) << c.what;
        if (info.effect) {
            EXPECT_EQ(info.argument, sub->fileName()) << c.what;
        }
    }
    ktest::DragRig notNative;
    // A foreign preset kind is refused whatever tags it has.
    notNative.add(ktest::pathItem(local() / "Lead" / "Other.fxp", PresetFileKind::kTavrPreset));
    EXPECT_EQ(sub->dropMenu(notNative.drag).text, "Not Allowed");
    db().setScanState(3);
    ktest::DragRig scanning;
    // "Mono" was accepted in the table above, so this refusal comes from the scan state alone.
    scanning.add(ktest::pathItem(mono));
    EXPECT_EQ(sub->dropMenu(scanning.drag).text, "Not Allowed") << "only a ready database takes tags";
}

// An added tag joins the existing ones, while a change first takes away the tags of the whole
// group that the target belongs to. "Bass" and "Lead" are siblings in one group and "Features" is
// another, so only the feature survives a change to "Sub".
TEST_F(TagFolders, AChangeClearsEveryTagOfTheSiblingSubGroupsFirst) {
    writeLibrary();
    build();
    const std::int64_t subTag = tagId("Bass", "Sub");
    const std::int64_t monoTag = tagId("Lead", "Mono Lead");
    const std::int64_t arpTag = tagId("Features", "Arp");
    PresetTagFolder* sub = tagFolder(subTag);

    ktest::DragRig add;
    add.add(ktest::pathItem(mono));
    // dropMenu has to run before drop, because drop is given nothing but the drag and the effect
    // was stored there.
    ASSERT_EQ(sub->dropMenu(add.drag).effect, 32);
    EXPECT_EQ(sub->drop(add.drag), std::vector<std::string>{mono.string()});
    EXPECT_EQ(model.last("setTagOnPaths")->first, subTag);
    auto expected = std::vector<std::int64_t>{monoTag, arpTag, subTag};
    // The ids are looked up and their order is not assumed, while the stored rows come back
    // sorted.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(tagsOf(mono), expected) << "an added tag keeps the others";

    // The tag was added just above. If it stayed, the preset would count as already tagged and the
    // change would be refused with effect 0.
    db().removeTag(idOf(mono), subTag);
    ktest::DragRig change;
    change.drag.alternate = true;
    change.add(ktest::pathItem(mono));
    ASSERT_EQ(sub->dropMenu(change.drag).effect, 16);
    sub->drop(change.drag);
    expected = {arpTag, subTag};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(tagsOf(mono), expected) << "Lead's tag went, the feature stays";
}

// Removing works on the chosen list entries, but only native presets lose the tag: of the three
// entries the .fxp file keeps it. The metadata of the two others is written back to their files.
TEST_F(TagFolders, RemovingTheTagFromListEntries) {
    writeLibrary();
    fs::create_directories(local() / "Other");
    fs::copy_file(ktest::presetLibraryFixture() / "Other" / "Strings.fxp", local() / "Other" / "Strings.fxp");
    build();
    const std::int64_t subTag = tagId("Bass", "Sub");
    const fs::path strings = local() / "Other" / "Strings.fxp";
    ASSERT_GE(idOf(strings), 0);
    // The tag goes straight into the database, as the copied file does not bring it along.
    db().tagsNoCheck(idOf(strings), {subTag});
    PresetTagFolder* sub = tagFolder(subTag);
    std::vector<PresetListItem> entries = sub->presetList();
    ASSERT_EQ(entries.size(), 3u);
    // These point into "entries", which must therefore stay alive and unchanged until the removal
    // is done.
    std::vector<PresetListItem*> chosen;
    for (PresetListItem& e : entries)
        chosen.push_back(&e);
    // Makes one of the chosen presets the current one, so that the removal also has to update the
    // tag parameter of the loaded preset.
    list->setCurrentPreset("Sub1", ".vkp", idOf(sub1));
    // Gives the folder a valid count first. The "(*)" checked below then shows that the removal
    // made that count out of date.
    sub->updateCount();

    sub->removeFromPresets(chosen);
    EXPECT_EQ(keysOf(sub), std::vector<std::string>{"Strings (VST)"}) << "only native presets lose the tag";
    const auto* written = model.last("writeMetaOfEntries");
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->paths, (std::vector<fs::path>{sub1, sub2}));
    ASSERT_NE(model.last("updateTagMetaParameter"), nullptr) << "the current preset was among them";
    EXPECT_EQ(model.last("updateTagMetaParameter")->first, subTag);
    EXPECT_EQ(sub->displayName(), sub->nameRef() + " (*)") << "the delegates heard of the change";
}

// A preset counts as untagged although it carries a mark or a tag of the first group, while a
// feature tag such as that of "Arp" takes it off the list. Dropping on the folder removes more
// than the listing looks at, as the range to clear begins at 10000.
TEST_F(TagFolders, UntaggedListsPresetsWithoutTagsAboveTheFirstGroupAndItsDropClearsThem) {
    writeLibrary();
    build();
    db().tagsNoCheck(idOf(plain), {10005});
    // A mark with an id far below the tags. It must neither hide the preset from the folder nor be
    // cleared by the drop.
    db().setTagInRange(idOf(plain), 3);
    PresetUntaggedFolder* none = untagged();
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->typeName(), "Untagged");
    EXPECT_EQ(none->iconName(true), "BrowserIcon-UntaggedFolder");
    const std::vector<std::string> keys = keysOf(none);
    EXPECT_NE(std::find(keys.begin(), keys.end(), "Plain"), keys.end())
        << "10005 lies in the first tag group";
    EXPECT_EQ(std::find(keys.begin(), keys.end(), "Arp"), keys.end());
    EXPECT_EQ(none->presetCount(), keys.size());

    ktest::DragRig rig;
    rig.add(ktest::pathItem(plain));
    const PresetDropInfo info = none->dropMenu(rig.drag);
    EXPECT_EQ(info.text, "Remove All Tags");
    EXPECT_EQ(info.count, 1);
    EXPECT_EQ(info.effect, 16);
    EXPECT_EQ(none->drop(rig.drag), std::vector<std::string>{plain.string()});
    const auto* call = model.last("clearTagRangeOnPaths");
    ASSERT_NE(call, nullptr);
    // The cleared range runs from 10000 to the largest signed 32-bit value. The 10005 given above
    // falls into it and goes, the 3 lies below and stays.
    EXPECT_EQ(call->first, 10000);
    EXPECT_EQ(call->second, 2147483647);
    EXPECT_TRUE(call->flag);
    EXPECT_EQ(tagsOf(plain), std::vector<std::int64_t>{3}) << "the mark stays";

    ktest::DragRig bare;
    // The same preset again, now with only its mark. It is still listed as untagged, but has no
    // tag in the range, so the drop is refused.
    bare.add(ktest::pathItem(plain));
    EXPECT_EQ(none->dropMenu(bare.drag).text, "Not Allowed") << "nothing left to remove";
}

// "Lead" and "Pad" each exist twice and "Solo" once. One pair is split between "Pads" and "Bass",
// the other lies wholly below "Pads", so a narrower display root treats them differently.
struct DoubleNames : ktest::BuiltBrowser {
    void SetUp() override {
        BuiltBrowser::SetUp();
        // Set before build(), since the preference decides whether the built tree gets this
        // folder.
        engineVm.changePreference("PresetBrowser", "Duplicate Names Folder", "YES");
        preset("Pads/Lead.vkp");
        preset("Bass/Lead.vkp");
        preset("Pads/Pad.vkp");
        preset("Pads/Soft/Pad.vkp");
        preset("Keys/Solo.vkp");
        build();
    }
    PresetDoubleNameFolder* doubles() {
        return dynamic_cast<PresetDoubleNameFolder*>(folder("\\Duplicate Names"));
    }
};

// The count wants both presets of a pair below the display root, the list only the one it shows.
// The two may therefore differ for the same root.
TEST_F(DoubleNames, CountAndListLimitDifferentSidesToTheDisplayRoot) {
    ASSERT_NE(doubles(), nullptr);
    EXPECT_EQ(doubles()->typeName(), "Double Names");
    EXPECT_EQ(doubles()->iconName(true), "BrowserIcon-SearchFolder");
    struct Case {
        const char* root;
        std::uint32_t count;
        std::vector<std::string> listed;
    };
    // Below "Pads" only the two "Pad" presets have their twin inside, so the count is 2, while the
    // list also shows the "Lead" whose twin is in "Bass". Below "Bass" that leaves a count of 0
    // and one entry. At the root both give 4.
    const std::vector<Case> cases = {
        {"\\Local\\Pads", 2, {"Lead", "Pad", "Pad"}},
        {"\\Local\\Bass", 0, {"Lead"}},
        {"\\", 4, {"Lead", "Lead", "Pad", "Pad"}},
    };
    for (const Case& c : cases) {
        list->setDisplayRootFolder(std::string(c.root) == "\\" ? list->rootFolder() : folder(c.root));
        EXPECT_EQ(doubles()->presetCount(), c.count) << c.root;
        EXPECT_EQ(ktest::entryKeys(doubles()->presetList()), c.listed) << c.root;
    }
    // The last case left the root folder as display root, so the count shown is 4. Meta kind 1
    // leaves it valid, and kind 4 marks it as out of date with "(*)" until it is counted again.
    doubles()->updateCount();
    doubles()->onMetaChanged(1);
    EXPECT_EQ(doubles()->displayName(), "Duplicate Names (4)") << "other meta kinds leave the count";
    doubles()->onMetaChanged(4);
    EXPECT_EQ(doubles()->displayName(), "Duplicate Names (*)");
}

} // namespace
