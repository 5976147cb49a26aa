// The image loader decodes on its own thread while the GUI thread reloads the skin; the graphics
// get their pixels on the GUI thread. Run under ThreadSanitizer (suite name ...Threads).
#include "EditorInitRig.h"
#include "graphics/AM_AGG_Graphic.h"
#include "graphics/AM_PixMapCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace viewmanimageloadertest {

using kinit::InitEditor;
using kinit::SkinFolder;

TEST(AM_ViewManImageLoaderThreads, ASkinReloadsWhileTheLoaderDecodes) {
    SkinFolder skin;
    for (int i = 0; i < 6; ++i)
        SkinFolder::writeKnob(skin.path() / "Images" / ("extra" + std::to_string(i) + ".png"));
    InitEditor editor;
    editor.setSkinFolder(skin.path());
    AM_Rect window{0, 0, 800, 600};
    editor.manager->initialize(window);
    auto* knob = dynamic_cast<AM_AGG_Graphic*>(editor.manager->getGraphic("knob"));
    ASSERT_NE(knob, nullptr);
    ASSERT_FALSE(knob->isLoaded());
    const int entries = AM_PixMapCache::entryCount();

    editor.manager->setImageLoaderAllowed(true);
    ASSERT_TRUE(editor.manager->isImageReloadRequested());
    editor.manager->onTimer(); // starts the loader
    ASSERT_EQ(editor.manager->getImageLoaderStarts(), 1);
    // The skin is read again and again while the loader runs: controls and graphics come and go
    // on this thread.
    const std::string script = editor.manager->getPathText(6);
    int reloads = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (editor.manager->isImageLoaderRunning() && std::chrono::steady_clock::now() < deadline) {
        editor.manager->createRootControl();
        editor.manager->loadSetup(script.c_str(), 0, nullptr);
        editor.manager->setImagesPath(skin.path() / "Images", 0);
        ++reloads;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(editor.manager->isImageLoaderRunning());
    EXPECT_GT(reloads, 0);
    // The next tick hands what the loader decoded to the graphics. A reload that came after the
    // loader's last decode lets go of it: then one more load, with no reload beside it, must do.
    editor.manager->onTimer();
    if (!knob->isLoaded()) {
        editor.manager->requestImageReload();
        editor.manager->onTimer();
        EXPECT_EQ(editor.manager->getImageLoaderStarts(), 2);
        while (editor.manager->isImageLoaderRunning() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        editor.manager->onTimer();
    }
    EXPECT_TRUE(knob->isLoaded());
    EXPECT_GT(AM_PixMapCache::entryCount(), entries) << "the knob's pixels are held in the cache";
}

TEST(AM_ViewManImageLoaderThreads, StoppingEndsTheLoaderWithoutHandingOver) {
    SkinFolder skin;
    InitEditor editor;
    editor.setSkinFolder(skin.path());
    AM_Rect window{0, 0, 800, 600};
    editor.manager->initialize(window);
    editor.manager->setImageLoaderAllowed(true);
    editor.manager->onTimer();
    ASSERT_TRUE(editor.manager->isImageLoaderRunning());
    EXPECT_TRUE(editor.manager->stopImageLoader());
    EXPECT_FALSE(editor.manager->isImageLoaderRunning());
    editor.manager->onTimer(); // nothing to hand over, nothing held
    EXPECT_EQ(editor.manager->getImageLoaderStarts(), 1);
}

} // namespace viewmanimageloadertest
