// The Images folder scan on a real folder tree: categories from folder names, frame strips from
// "Animations" and "Stickers" one level down, other skins' folders skipped, exact ".png" names,
// short entries ignored, links not followed.
#include "graphics/AM_ImageFolderScan.h"

#include "graphics/AM_AGG_Graphic.h"
#include "graphics/AM_MultiFrameGraphic.h"
#include "graphics/GraphicOwner.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace imagescantest {

namespace fs = std::filesystem;

// Builds small image trees on disk, runs the scan over them with a fresh GraphicOwner, and
// compares what was registered as a map from name to path index. png() makes the parent folders
// and copies one fixture. copy_file without an overwrite option fails on an existing target, so
// each path in a tree must be new. The tree has to be complete before loadImages() runs, and the
// graphics are then read back through the owner.
void png(const fs::path& file) {
    fs::create_directories(file.parent_path());
    fs::copy_file(ktest::pngFixture("rgb.png"), file);
}

// name -> path index of every registered graphic.
std::map<std::string, int> registered(const ktest::GraphicOwner& owner) {
    std::map<std::string, int> out;
    // The map holds one entry per name. If two graphics share a name, the later one's index
    // stands, so a repeated registration does not show up in the comparison.
    for (AM_Graphic* g : owner.graphics())
        out[g->getName()] = g->getPathIndex();
    return out;
}

TEST(AM_ImageFolderScan, PathTableNamesTheCategories) {
    EXPECT_EQ(AM_GraphicPaths::getPathIndex("Controls"), 2);
    EXPECT_EQ(AM_GraphicPaths::getPathIndex("Cursors"), 9);
    // The lookup is case-sensitive, and an unknown name gives 0, the same index that "top" and
    // "own" carry in the next test.
    EXPECT_EQ(AM_GraphicPaths::getPathIndex("controls"), 0);
    EXPECT_STREQ(AM_GraphicPaths::getPathName(6), "Stickers");
    EXPECT_STREQ(AM_GraphicPaths::getPathName(10), "no path");
    EXPECT_STREQ(AM_GraphicPaths::getPathName(-1), "no path");
}

TEST(AM_ImageFolderScan, FoldersBecomeCategoriesStripsAndSkippedSkins) {
    ktest::TempDir dir;
    const fs::path images = dir / "Images";
    png(images / "Controls" / "knob.png");
    png(images / "Controls" / "a.png");
    // Neither this file nor no.png.txt is in the expected map: the extension has to be ".png"
    // exactly, in lower case and at the end.
    png(images / "Controls" / "UP.PNG");
    png(images / "Controls" / "no.png.txt");
    png(images / "Stickers" / "star.png");
    png(images / "Stickers" / "moon.png");
    // s2 is created before s1, so finding s1 as frame 0 below shows that the order comes from the
    // names, not from creation.
    png(images / "Panes" / "Stickers" / "s2.png");
    png(images / "Panes" / "Stickers" / "s1.png");
    png(images / "Panes" / "Animations" / "m1.png");
    // No skin is set on the owner here, and then "Default" is loaded while "OtherSkin" is skipped.
    // The file gets index 0, not the 3 of Panes.
    png(images / "Panes" / "Default" / "own.png");
    png(images / "Panes" / "OtherSkin" / "foreign.png");
    png(images / "Panes" / "back.png");
    png(images / "ab" / "short.png");
    png(images / "top.png");

    ktest::GraphicOwner owner;
    AM_ImageFolderScan scan(owner);
    scan.loadImages(images, 3);

    // "Stickers" is the strip built from Panes/Stickers, while star and moon come from the
    // top-level folder and stand alone. The frames s1, s2 and m1 are missing because only their
    // strips are registered.
    const std::map<std::string, int> expected = {
        {"knob", 2},       {"a", 2},   {"star", 6}, {"moon", 6}, {"Stickers", 6},
        {"Animations", 4}, {"own", 0}, {"back", 3}, {"top", 0},
    };
    EXPECT_EQ(registered(owner), expected);
    for (AM_Graphic* g : owner.graphics())
        EXPECT_EQ(g->getThemeIndex(), 3) << g->getName();

    // The 3 here is the theme index given to loadImages(). It happens to equal the path index of
    // Panes that the frame is checked for below.
    auto* strip = dynamic_cast<AM_MultiFrameGraphic*>(owner.findGraphicInTheme("Stickers", 3));
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->getFrameCount(), 2);
    EXPECT_STREQ(strip->getFrame(0)->getName(), "s1");
    EXPECT_STREQ(strip->getFrame(1)->getName(), "s2");
    EXPECT_EQ(strip->getFrame(0)->getPathIndex(), 3); // the folder's category: Panes
    auto* knob = dynamic_cast<AM_AGG_Graphic*>(owner.findGraphicInTheme("knob", 3));
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->getFilePath(), images / "Controls" / "knob.png");
    EXPECT_FALSE(knob->isLoaded()); // loads on first use
}

TEST(AM_ImageFolderScan, OwnSkinFolderIsLoaded) {
    ktest::TempDir dir;
    png(dir / "Images" / "Panes" / "Night" / "moon.png");
    png(dir / "Images" / "Panes" / "Default" / "sun.png");
    ktest::GraphicOwner owner;
    owner.skin = "Night";
    // With a skin named, its own folder replaces "Default" and is not added to it: sun is not
    // registered.
    AM_ImageFolderScan(owner).loadImages(dir / "Images", 0);
    EXPECT_EQ(registered(owner), (std::map<std::string, int>{{"moon", 0}}));
}

TEST(AM_ImageFolderScan, EmptyFolderMeansTheImagesPathAndNothingWithoutIt) {
    ktest::TempDir dir;
    png(dir / "Images" / "Icons" / "gear.png");
    ktest::GraphicOwner none;
    AM_ImageFolderScan(none).loadImages({}, 0);
    EXPECT_TRUE(none.graphics().empty());

    ktest::GraphicOwner owner;
    owner.images = dir / "Images";
    AM_ImageFolderScan(owner).loadImages({}, 0);
    EXPECT_EQ(registered(owner), (std::map<std::string, int>{{"gear", 5}}));

    ktest::GraphicOwner missing;
    // A folder that does not exist registers nothing, and no exception reaches the caller.
    AM_ImageFolderScan(missing).loadImages(dir / "NoSuchFolder", 0);
    EXPECT_TRUE(missing.graphics().empty());
}

TEST(AM_ImageFolderScan, LinksAreNotFollowed) {
    ktest::TempDir dir;
    const fs::path images = dir / "Images";
    png(images / "Controls" / "knob.png");
    // This link points back to its own ancestor. Following it would go down
    // Controls/loop/Controls/loop without end.
    fs::create_directory_symlink(images, images / "Controls" / "loop");
    fs::create_directory_symlink(images / "Controls", images / "Other");
    ktest::GraphicOwner owner;
    AM_ImageFolderScan(owner).loadImages(images, 0);
    EXPECT_EQ(registered(owner), (std::map<std::string, int>{{"knob", 2}}));
}

TEST(AM_ImageFolderScan, VectorIconsKeepTheirFileNames) {
    ktest::TempDir dir;
    const fs::path icons = dir / "Images" / "Icons";
    fs::create_directories(icons);
    ktest::writeFile(
        icons / "Palette_Dot.svg",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><circle cx=\"5\" cy=\"5\" "
        "r=\"4\" fill=\"#f00\"/></svg>");
    ktest::writeFile(icons / "broken.svg", "not svg at all");
    // Larger than any icon: left unread.
    ktest::writeFile(icons / "huge.svg", std::string((1u << 20) + 1, ' '));
    ktest::GraphicOwner owner;
    AM_ImageFolderScan(owner).loadImages(dir / "Images", 0);
    // Vector files keep their extension in the name, unlike PNG files, and one whose content is
    // not SVG is still registered.
    EXPECT_EQ(registered(owner), (std::map<std::string, int>{{"Palette_Dot.svg", 5}, {"broken.svg", 5}}));
    for (AM_Graphic* g : owner.graphics()) {
        if (std::string(g->getName()) == "Palette_Dot.svg") {
            EXPECT_STREQ(g->getTypeName(), "scalable vector graphic");
        }
    }
}

} // namespace imagescantest
