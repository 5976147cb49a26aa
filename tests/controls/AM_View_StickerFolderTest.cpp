// "Open custom folder.. " over a real view manager: the sticker's picture folder inside the
// images folder reaches the file manager (a recorded launcher); a skin name that would climb out
// of it opens nothing.
#include "controls/AM_View_Sticker.h"

#include "graphics/AM_MultiFrameGraphic.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_View_Interface.h"
#include "gui/ViewManRig.h"
#include "sdk/win32/FileManager.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace stickerfoldertest {

// Sends the sticker's folder command once for each of three graphic names and checks what reaches
// the program launcher. recordLaunch replaces the real launcher and appends each argument list to
// the shared vector, which is emptied before every command so a launch belongs to one name. The
// launcher is set for the whole process, so it has to be taken out again at the end.
std::vector<std::vector<std::string>> launched;
int recordLaunch(const std::vector<std::string>& argv, void*) {
    launched.push_back(argv);
    return 0;
}

TEST(AM_View_StickerFolder, OpensThePictureFolderInsideTheImagesFolderAndRefusesNamesThatLeaveIt) {
    ktest::LogCapture log;
    ktest::TempDir images;
    AM_View_Interface vi;
    auto* manager = new kviewman::TestViewMan(&vi, "StickerFolder");
    manager->setPath(AM_ViewMan::kPathImages, images.path().c_str());
    win32::setProgramLauncher(&recordLaunch, nullptr);
    {
        AM_View_Sticker sticker(manager);
        sticker.setImageCustomizable(true);
        for (const auto& [graphicName, opens] :
             {std::pair{"Stickers", true}, {"../Stickers", false}, {"..", false}}) {
            AM_MultiFrameGraphic pictures(manager, 0);
            pictures.setName(graphicName);
            const char* folderName = manager->getPathName(pictures.getPathIndex());
            // The expected folder does not depend on the graphic name and is created in each pass,
            // so a missing folder cannot explain why the two climbing names open nothing.
            const std::filesystem::path expected =
                images.path() / (folderName ? folderName : "") / "Stickers";
            std::filesystem::create_directories(expected);
            sticker.setGraphic(&pictures, 0);
            launched.clear();
            sticker.handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, (7u << 16) | 5u, nullptr);
            // The graphic is a local of this loop pass, so the sticker must let go of it before it
            // is destroyed.
            sticker.setGraphic(nullptr, 0);
            if (opens) {
                // A fatal check, because the next line indexes into the first launch.
                ASSERT_EQ(launched.size(), 1u) << graphicName;
                EXPECT_EQ(std::filesystem::path(launched[0][1]),
                          std::filesystem::absolute(expected).lexically_normal());
            } else {
                EXPECT_TRUE(launched.empty()) << graphicName;
            }
        }
    }
    win32::setProgramLauncher(nullptr, nullptr);
    EXPECT_EQ(log.count("refusing the custom folder name"), 2);
    kviewman::closeEditor(manager);
}

} // namespace stickerfoldertest
