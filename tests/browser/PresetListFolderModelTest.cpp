// The author, mark and tag folders of a built browser, acting through the list's own operations:
// what they hand on reaches the database and the files.
#include "FolderDropSupport.h"
#include "browser/PresetFavouriteFolder.h"
#include "browser/PresetMetaDataFolder.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

struct ListFolderModel : ktest::BuiltBrowser {
    fs::path pad, bass;

    void SetUp() override {
        BuiltBrowser::SetUp();
        pad = preset("Pads/Glow.vkp", ktest::metaLines("Bo"));
        bass = preset("Bass/Deep.vkp", ktest::metaLines("Alice"));
        recordModel = false;
        build();
    }
    PresetFolder* author(const std::string& name) { return folder("\\Author\\" + name); }
};

TEST_F(ListFolderModel, AMarkDropSetsTheMarkInTheDatabase) {
    auto* favourite = dynamic_cast<PresetFavouriteFolder*>(folder("\\Favourites\\Favourite 3"));
    ASSERT_NE(favourite, nullptr);
    ktest::DragRig rig;
    rig.add(ktest::pathItem(pad));
    favourite->drop(rig.drag);
    EXPECT_EQ(db().tagInRange(idOf(pad)), 3);
    EXPECT_EQ(db().tagInRange(idOf(bass)), std::nullopt);
}

TEST_F(ListFolderModel, AnAuthorDropWritesTheValueIntoTheDatabaseAndTheFile) {
    ASSERT_NE(author("Bo"), nullptr);
    ktest::DragRig rig;
    rig.add(ktest::pathItem(bass));
    author("Bo")->drop(rig.drag);
    EXPECT_EQ(db().readPresetInfo(idOf(bass)).author, "Bo");
    EXPECT_NE(ktest::readFile(bass).find("'Bo'"), std::string::npos) << "written back into the file";
}

} // namespace
