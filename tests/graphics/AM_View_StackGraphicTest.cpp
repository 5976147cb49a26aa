// Graphic stacks: painting order, hiding, filter layers, folder opacity, the element lines written
// and read back, the reader's alerts, names, selection, insertion and the folders' contexts.
#include "controls/FilterRig.h"

#include "graphics/AM_View_StackElement.h"
#include "graphics/AM_View_StackGraphic.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

using namespace kfilter;
using kpane::PaneEditor;

namespace {

// Root folder F with images of the graphics "A" (red, left) and "B" (blue, overlapping A).
struct StackRig {
    // A is added first, so it is the folder's first child and lies on top. A covers x 2 to 11 and
    // B x 7 to 16, both on rows 2 to 11, so x 7 to 11 is the overlap. The pixel checks in the
    // tests below rest on these numbers.
    StackRig() {
        a = new SolidGraphic(e.manager.get(), "A", 0xff0000ffu, 10, 10);
        b = new SolidGraphic(e.manager.get(), "B", 0x0000ffffu, 10, 10);
        e.manager->addGraphic(a);
        e.manager->addGraphic(b);
        stack = new AM_View_StackGraphic(e.manager.get(), 0);
        e.manager->addGraphic(stack);
        folder = new AM_View_StackFolder();
        folder->setName("F");
        stack->addElement(folder);
        imageA = image(a, {2, 2, 10, 10});
        imageB = image(b, {7, 2, 10, 10});
        folder->addChild(imageA);
        folder->addChild(imageB);
    }
    // Returns an image that belongs to no tree yet. The caller links it with addChild or
    // insertBefore, and the place chosen decides when it is painted.
    AM_View_StackImage* image(AM_Graphic* g, const AM_Rect& rect) {
        auto* i = new AM_View_StackImage();
        i->setGraphic(g, nullptr);
        i->bounds = rect;
        return i;
    }
    // prepareStack comes before drawFrame because it sizes the folders' contexts. Each call paints
    // into a new context, so no colour from an earlier picture can stay behind in a pixel that is
    // now left unpainted.
    std::unique_ptr<AM_Context> draw() {
        stack->prepareStack({0, 0, 24, 16});
        auto c = makeContext(e, 24, 16);
        stack->drawFrame(*c, {0, 0, 24, 16}, 1.0f, 0.0f, 1.0f);
        return c;
    }
    // The file starts empty, so its position after writing is the length of the text. The rewind
    // has to stand between writing and reading, and the last resize keeps just the bytes that
    // fread delivered. Closing the temporary file also removes it.
    std::string written() {
        std::FILE* f = std::tmpfile();
        stack->writeSecondPass(f);
        std::string text(static_cast<std::size_t>(std::ftell(f)), '\0');
        std::rewind(f);
        text.resize(std::fread(text.data(), 1, text.size(), f));
        std::fclose(f);
        return text;
    }
    PaneEditor e;
    SolidGraphic *a = nullptr, *b = nullptr;
    AM_View_StackGraphic* stack = nullptr;
    AM_View_StackFolder* folder = nullptr;
    AM_View_StackImage *imageA = nullptr, *imageB = nullptr;
};

// Applies every GR_PROPERTY line of the text to the stack, as the script reader does.
void readLines(AM_View_StackGraphic& stack, const std::string& text) {
    // The groups are name, id and value; the graphic's name must be there but is dropped, so the
    // lines go to whichever stack is passed in. A line with name='Bounds' id='4' value='1 2 3 4'
    // becomes readProperty("Bounds", 4, "1 2 3 4"). The expression is a named local because the
    // iterator keeps a pointer to it.
    const std::regex line("GR_PROPERTY graphic='[^']*' name='([^']*)' id='(-?[0-9]+)' value='([^']*)'");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
        stack.readProperty((*it)[1].str().c_str(), std::stoi((*it)[2].str()), (*it)[3].str().c_str());
}

} // namespace

TEST(StackGraphic, TheFirstChildIsPaintedLastOnTopAndHiddenOnesNotAtAll) {
    StackRig r;
    auto c = r.draw();
    // x 9 lies in the overlap and x 14 in B alone, so the two checks tell the painting order apart
    // from a missing image.
    EXPECT_EQ(px(*c, 9, 5), 0xFFFF0000u); // A over B
    EXPECT_EQ(px(*c, 14, 5), 0xFF0000FFu);
    r.imageA->setHidden(true);
    c = r.draw();
    // With A hidden, B shows through at x 9, while x 4, which A alone covered, stays fully
    // transparent.
    EXPECT_EQ(px(*c, 9, 5), 0xFF0000FFu);
    EXPECT_EQ(px(*c, 4, 5), 0u);
}

TEST(StackGraphic, FilterLayersActOnWhatIsPaintedBeforeThem) {
    // blurred is the expected result: a blur that is the last child is painted first and finds
    // nothing to blur, one that is the first child is painted last and spreads the images below
    // it.
    struct Case {
        const char* name;
        bool blurFirst;
        bool blurred;
    } cases[] = {{"blur as the last child", false, false}, {"blur as the first child", true, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        StackRig r;
        auto* blur = new AM_View_StackBlur(r.e.manager.get(), 0);
        blur->blur = 50.0f;
        r.e.manager->addGraphic(blur);
        auto* layer = r.image(blur, {0, 0, 24, 16});
        if (k.blurFirst)
            layer->insertBefore(r.imageA);
        else
            r.folder->addChild(layer);
        auto c = r.draw();
        // A starts at x 2, so the pixel at x 1 gets a colour only if the blur carries it over the
        // edge.
        EXPECT_EQ(px(*c, 1, 5) != 0u, k.blurred); // left of A's edge
    }
    StackRig r;
    auto* hsv = new AM_View_StackHSV(r.e.manager.get(), 0);
    hsv->hue = 120.0f;
    r.e.manager->addGraphic(hsv);
    // As the first child the layer is painted last and so acts on A. Pure red has hue 0, and 120
    // degrees further is pure green.
    r.image(hsv, {0, 0, 24, 16})->insertBefore(r.imageA);
    r.imageB->setHidden(true);
    auto c = r.draw();
    EXPECT_EQ(px(*c, 5, 5), 0xFF00FF00u); // red turned green
}

TEST(StackGraphic, FolderOpacityFadesItsComposite) {
    StackRig r;
    auto* inner = new AM_View_StackFolder();
    inner->opacity = 50.0f;
    // A has to leave the outer folder before it joins the inner one. The inner folder then takes
    // A's old place in front of B.
    r.imageA->unlink();
    inner->addChild(r.imageA);
    inner->insertBefore(r.imageB);
    r.imageB->setHidden(true);
    auto c = r.draw();
    // Half of 255 is 127.5, and the tolerance of 1 accepts either rounding. Red drops along with
    // alpha because the context holds premultiplied colours; a straight red would still read 255.
    EXPECT_NEAR(channel(px(*c, 5, 5), 24), 127, 1);
    EXPECT_NEAR(channel(px(*c, 5, 5), 16), 127, 1);
}

TEST(StackGraphic, EmptyStackLogsAndDrawsNothing) {
    PaneEditor e;
    AM_View_StackGraphic stack(e.manager.get(), 0);
    auto c = makeContext(e, 4, 4);
    // The capture starts just before the drawing, so the message must come from drawFrame and not
    // from the setup.
    ktest::LogCapture log;
    stack.drawFrame(*c, {0, 0, 4, 4}, 1.0f, 0.0f, 1.0f);
    EXPECT_NE(log.joined().find("trying to paint an empty paintWorkbench"), std::string::npos);
}

TEST(StackGraphic, ElementLinesNumberTheTreeAndReadBackEqual) {
    StackRig r;
    r.imageB->opacity = 40.0f;
    r.imageA->blendMode = 2;
    r.imageA->setName("Top"); // renamed: its line must still find graphic A
    const std::string name = r.stack->getName();
    const std::string text = r.written();
    // Ids count from 1 with a folder ahead of its children: F is 1, A is 2 and B is 3. The Image
    // lines carry the graphic's name, and a changed element name travels in a Name line of its
    // own.
    EXPECT_NE(text.find("name='Folder' id='1' value='F'"), std::string::npos) << text;
    EXPECT_NE(text.find("name='Image' id='2' value='A'"), std::string::npos);
    EXPECT_NE(text.find("name='Image' id='3' value='B'"), std::string::npos);
    // The root has no parent to name, so the absence of this line is part of the format.
    EXPECT_EQ(text.find("name='Parent' id='1'"), std::string::npos);
    EXPECT_NE(text.find("name='Parent' id='2' value='F'"), std::string::npos);
    EXPECT_NE(text.find("name='Parent' id='3' value='F'"), std::string::npos);
    EXPECT_NE(text.find("name='Bounds' id='3' value='7.00 2.00 10.00 10.00'"), std::string::npos);
    EXPECT_NE(text.find("name='Opacity' id='3' value='40.00'"), std::string::npos);
    EXPECT_NE(text.find("name='Blendmode' id='2' value='multiply'"), std::string::npos);
    EXPECT_NE(text.find("name='Name' id='2' value='Top'"), std::string::npos);

    // The copy shares the manager with the original, so the names A and B in the Image lines lead
    // to the same graphic objects, which the pointer comparisons below rely on.
    AM_View_StackGraphic copy(r.e.manager.get(), 0);
    readLines(copy, text);
    auto* root = dynamic_cast<AM_View_StackFolder*>(copy.getRoot());
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->getName(), "F");
    auto* first = dynamic_cast<AM_View_StackImage*>(root->getFirstChild());
    ASSERT_NE(first, nullptr);
    auto* second = dynamic_cast<AM_View_StackImage*>(first->getNextSibling());
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(first->getName(), "Top");
    EXPECT_EQ(first->getGraphic(), r.a);
    EXPECT_EQ(first->blendMode, 2);
    EXPECT_EQ(second->getGraphic(), r.b);
    EXPECT_FLOAT_EQ(second->opacity, 40.0f);
    EXPECT_FLOAT_EQ(second->bounds.x, 7.0f);
    // This writes the original stack a second time, not the copy. An equal length shows that the
    // first writing left nothing behind that would add to the text.
    EXPECT_EQ(r.written().size(), text.size());
}

TEST(StackGraphic, ReaderAlertsIgnoreTheLine) {
    struct Case {
        const char* name;
        const char* lines;
        const char* alert;
        // Children expected under the root afterwards; -1 means that no root may exist at all.
        int children;
    } cases[] = {
        {"element before never got its Parent",
         "GR_PROPERTY graphic='S' name='Folder' id='1' value='F'\n"
         "GR_PROPERTY graphic='S' name='Image' id='2' value='A'\n"
         "GR_PROPERTY graphic='S' name='Image' id='3' value='B'\n",
         "ALERT! Stack Element A has no Parent", 0},
        {"line of another id",
         "GR_PROPERTY graphic='S' name='Folder' id='1' value='F'\n"
         "GR_PROPERTY graphic='S' name='Bounds' id='4' value='1 2 3 4'\n",
         "creating->createID 1 != inID 4", 0},
        {"properties before any element", "GR_PROPERTY graphic='S' name='Opacity' id='2' value='5'\n",
         "ALERT, starting properties without object created", -1},
        {"unknown parent",
         "GR_PROPERTY graphic='S' name='Folder' id='1' value='F'\n"
         "GR_PROPERTY graphic='S' name='Image' id='2' value='A'\n"
         "GR_PROPERTY graphic='S' name='Parent' id='2' value='Nowhere'\n",
         "ALERT! Stack Element A Parent Nowhere without Stack", 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        StackRig r;
        AM_View_StackGraphic copy(r.e.manager.get(), 0);
        ktest::LogCapture log;
        // In the first case image 3 begins while image 2 still waits for its Parent line, so the
        // alert names A and the folder stays empty. In the second, the Bounds line carries id 4
        // while element 1 is being built, so it is refused.
        readLines(copy, k.lines);
        EXPECT_NE(log.joined().find(k.alert), std::string::npos) << log.joined();
        if (k.children < 0) {
            EXPECT_EQ(copy.getRoot(), nullptr);
        } else {
            ASSERT_NE(copy.getRoot(), nullptr);
            EXPECT_EQ(static_cast<int>(copy.getRoot()->countChildren()), k.children);
            // Had the Bounds line with the wrong id been applied, x would be 1 here.
            EXPECT_FLOAT_EQ(copy.getRoot()->bounds.x, 0.0f);
        }
    }
}

// Elements read without a Parent line that later lines pass by belong to no tree; the stack frees
// them (the sanitizer build's leak check sees any it drops).
TEST(StackGraphic, ElementsLeftWithoutAParentAreFreed) {
    StackRig r;
    AM_View_StackGraphic copy(r.e.manager.get(), 0);
    ktest::LogCapture log;
    // Image 2 is the one image with a Parent line, which accounts for the single child expected
    // below. The later images follow each other without one, and two of them reuse id 1, the
    // root's own, which must not replace the root F.
    readLines(copy, "GR_PROPERTY graphic='S' name='Folder' id='1' value='F'\n"
                    "GR_PROPERTY graphic='S' name='Image' id='2' value='A'\n"
                    "GR_PROPERTY graphic='S' name='Parent' id='2' value='F'\n"
                    "GR_PROPERTY graphic='S' name='Image' id='1' value='B'\n"
                    "GR_PROPERTY graphic='S' name='Image' id='3' value='C'\n"
                    "GR_PROPERTY graphic='S' name='Image' id='1' value='D'\n"
                    "GR_PROPERTY graphic='S' name='Image' id='4' value='E'\n");
    ASSERT_NE(copy.getRoot(), nullptr);
    EXPECT_STREQ(copy.getRoot()->getName(), "F");
    EXPECT_EQ(static_cast<int>(copy.getRoot()->countChildren()), 1);
}

TEST(StackGraphic, ParentLinesNeverMakeALoopAndSelfImagesDrawNothing) {
    StackRig r;
    // This stack is registered, unlike the copies in the tests above, so that an Image line can
    // find it by its name and make it contain a picture of itself.
    auto* made = new AM_View_StackGraphic(r.e.manager.get(), 0);
    r.e.manager->addGraphic(made);
    AM_View_StackGraphic& copy = *made;
    // The lines build F, then G inside F, then the image inside G. An image is named after its
    // graphic, so the last Parent line asks the image to become its own parent. The checks below
    // expect it to remain under G without a child.
    readLines(copy, "GR_PROPERTY graphic='S' name='Folder' id='1' value='F'\n"
                    "GR_PROPERTY graphic='S' name='Folder' id='2' value='G'\n"
                    "GR_PROPERTY graphic='S' name='Parent' id='2' value='F'\n"
                    "GR_PROPERTY graphic='S' name='Image' id='3' value='" +
                        std::string(copy.getName()) +
                        "'\n"
                        "GR_PROPERTY graphic='S' name='Parent' id='3' value='G'\n"
                        "GR_PROPERTY graphic='S' name='Parent' id='3' value='" +
                        std::string(copy.getName()) + "'\n");
    ASSERT_NE(copy.getRoot(), nullptr);
    AM_Tree* g = copy.getRoot()->getFirstChild();
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->getFirstChild(), nullptr);
    EXPECT_EQ(g->getFirstChild()->getFirstChild(), nullptr);
    copy.prepareStack({0, 0, 8, 8});
    auto c = makeContext(r.e, 8, 8);
    // Painting the image would draw the stack again from within its own drawing, without end.
    copy.drawFrame(*c, {0, 0, 8, 8}, 1.0f, 0.0f, 1.0f); // returns: the image of itself is skipped
}

TEST(StackGraphic, NamesTakeTheFirstFreeNumber) {
    PaneEditor e;
    auto* first = new AM_View_StackGraphic(e.manager.get(), 0);
    EXPECT_STREQ(first->getName(), "Stack 1");
    EXPECT_EQ(first->getPathIndex(), 8);
    e.manager->addGraphic(first);
    // This is not a stack, yet its name uses up the number 2: the search looks at the names of
    // registered graphics of other kinds too. The first stack takes up 1 in the same way once it
    // is added.
    auto* other = new SolidGraphic(e.manager.get(), "Stack 2", 0, 1, 1);
    e.manager->addGraphic(other);
    AM_View_StackGraphic third(e.manager.get(), 0);
    EXPECT_STREQ(third.getName(), "Stack 3");
}

TEST(StackGraphic, ResizeKeepsAtLeastOneAndFoldersMoveTheirChildren) {
    StackRig r;
    // The width would become 10 - 50 = -40 and the height 10 - 9.5 = 0.5; both are raised to 1.
    r.imageA->resizeBy(-50.0f, -9.5f);
    EXPECT_FLOAT_EQ(r.imageA->bounds.width, 1.0f);
    EXPECT_FLOAT_EQ(r.imageA->bounds.height, 1.0f);
    const AM_Rect folderBefore = r.folder->bounds;
    // The move is handed down to the images, A from x 2 to 5 and B from y 2 to 1, while the
    // folder's own bounds keep their place.
    r.folder->moveBy(3.0f, -1.0f);
    EXPECT_FLOAT_EQ(r.imageA->bounds.x, 5.0f);
    EXPECT_FLOAT_EQ(r.imageB->bounds.y, 1.0f);
    EXPECT_FLOAT_EQ(r.folder->bounds.x, folderBefore.x);
}

TEST(StackGraphic, SelectionExcludesAncestorsAndDescendantsAndPlacesNewElements) {
    StackRig r;
    r.folder->setSelected(true);
    // Selecting an element clears its ancestors here, and selecting the folder again below clears
    // its descendants, so a folder and something inside it are not selected together.
    r.imageB->setSelected(true);
    EXPECT_FALSE(r.folder->isSelected());
    EXPECT_EQ(r.stack->getSelectedElement(), r.imageB);
    r.folder->setSelected(true);
    EXPECT_FALSE(r.imageB->isSelected());
    r.imageA->setSelected(false);
    r.folder->setSelected(false);
    r.imageB->setSelected(true);
    auto* added = new AM_View_StackImage();
    // A new element goes directly in front of the selected one, which gives the order A, added, B.
    // With nothing selected, as for the next one, it becomes the first child of the root folder.
    r.stack->addElement(added);
    EXPECT_EQ(r.imageA->getNextSibling(), added);
    EXPECT_EQ(added->getNextSibling(), r.imageB);
    r.imageB->setSelected(false);
    auto* front = new AM_View_StackImage();
    r.stack->addElement(front);
    EXPECT_EQ(r.folder->getFirstChild(), front);
}

TEST(StackGraphic, PrepareSizesFolderContextsByTheGuiScale) {
    StackRig r;
    // The scale has to be set before prepareStack, which reads it when sizing the contexts: 24 by
    // 16 units become 48 by 32 pixels.
    r.e.manager->setGuiScale(2.0f);
    r.stack->prepareStack({0, 0, 24, 16});
    ASSERT_NE(r.folder->getContext(0), nullptr);
    for (int i = 0; i < AM_View_StackFolder::kContextCount; ++i) {
        EXPECT_EQ(r.folder->getContext(i)->getWidth(), 48);
        EXPECT_EQ(r.folder->getContext(i)->getHeight(), 32);
        EXPECT_FLOAT_EQ(r.folder->getContext(i)->getScale(), 2.0f);
    }
    // Bounds and working rectangle stay in unscaled units; the factor 2 lives in the contexts
    // alone.
    EXPECT_FLOAT_EQ(r.folder->bounds.width, 24.0f);
    EXPECT_FLOAT_EQ(r.stack->getWorkingRect().width, 24.0f);
}
