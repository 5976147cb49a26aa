// The editor's registries on their own, without a view manager: what they own, what joins their
// object host, and how they behave without the process-wide registrar.
#include "gui/AM_ViewRegistries.h"

#include "ViewManRig.h"
#include "foundation/AM_ObjectHost.h"
#include "graphics/AM_Colour.h"
#include "gui/AM_Cursor.h"
#include "gui/AM_ViewBuiltInTypes.h"
#include "gui/AM_View_ControlsRegistrar.h"
#include "params/AM_ValueToStringObject.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace viewregistriestest {

// Drives AM_ViewRegistries against a real object host and, where a test wants one, the
// process-wide registrar. Graphics, colours and cursors belong to a single registries object,
// while control types and formatters live in the registrar and are reached through it by the
// registries attached to it. The fixture destroys the registrar before and after each test, so a
// test that needs it calls instance() and passes the result to attach. makeNothing creates no
// object; its address is what the size lookups search by.
AM_GuiObject* makeNothing(AM_IViewMan*) {
    return nullptr;
}

// Copies at most one character less than scriptName holds, which leaves the last byte free for the
// terminating zero.
AM_View_ControlType namedType(const char* name) {
    AM_View_ControlType t;
    std::strncpy(t.scriptName, name, sizeof t.scriptName - 1);
    t.factory = makeNothing;
    return t;
}

class AM_ViewRegistriesTest : public ::testing::Test {
protected:
    void SetUp() override { AM_View_ControlsRegistrar::destroyInstance(); }
    void TearDown() override { AM_View_ControlsRegistrar::destroyInstance(); }
    // A fixture member, so it outlives the registries made in the test bodies, whose graphics and
    // colours leave it as they are destroyed.
    AM_ObjectHost host{64};
};

TEST_F(AM_ViewRegistriesTest, OwnsItsGraphicsAndColoursWhichLeaveTheHostWithThem) {
    auto registries = std::make_unique<AM_ViewRegistries>();
    registries->attach(&host, nullptr);
    // The two share a name and differ in theme, 0 and 3. Asking for theme 7 falls back to the one
    // of theme 0, while findGraphicInTheme has no fallback and answers null.
    auto* face = new kviewman::PlainGraphic(nullptr, "Face", 0);
    auto* themed = new kviewman::PlainGraphic(nullptr, "Face", 3);
    EXPECT_TRUE(registries->addGraphic(face));
    EXPECT_TRUE(registries->addGraphic(themed));
    EXPECT_FALSE(registries->addGraphic(nullptr));
    registries->addColour(new AM_Colour(nullptr, "ink", 0x102030FF));
    registries->addColour(nullptr);
    // Two graphics and one colour; the null graphic and the null colour added nothing.
    EXPECT_EQ(host.getCount(), 3);
    EXPECT_EQ(face->getHost(), &host);

    EXPECT_EQ(registries->findGraphic("Face", 3), themed);
    EXPECT_EQ(registries->findGraphic("Face", 7), face);
    EXPECT_EQ(registries->findGraphicInTheme("Face", 7), nullptr);
    EXPECT_EQ(registries->findGraphic(nullptr, 0), nullptr);
    ASSERT_NE(registries->findColour("ink"), nullptr);
    // A null name answers a colour as long as one is held, here ink, and null once they have been
    // deleted.
    EXPECT_EQ(registries->findColour(nullptr), registries->findColour("ink"));

    // Deletes face and themed too, so neither pointer may be used from here on.
    registries->deleteGraphicsAndColours();
    EXPECT_EQ(host.getCount(), 0);
    EXPECT_EQ(registries->firstGraphic(), nullptr);
    EXPECT_EQ(registries->findColour(nullptr), nullptr);

    // Whatever is still held when the registries go goes with them (the sanitizer build sees a leak).
    registries->addGraphic(new kviewman::PlainGraphic(nullptr, "Late", 0));
    registries->addColour(new AM_Colour(nullptr, "late", 0));
    // The host is still alive, so its count can show that the late graphic and colour left it on
    // destruction.
    registries.reset();
    EXPECT_EQ(host.getCount(), 0);
}

TEST_F(AM_ViewRegistriesTest, WithoutARegistrarNoTypeOrFormatterIsFound) {
    ktest::LogCapture log;
    AM_ViewRegistries registries;
    registries.attach(&host, nullptr);
    EXPECT_FALSE(registries.hasRegistrar());
    EXPECT_EQ(registries.firstControlType(), nullptr);
    EXPECT_EQ(registries.findControlType("Knob"), nullptr);
    EXPECT_EQ(registries.controlTypeSize(makeNothing), 0);
    // Lives on the stack, so the refusal must leave ownership here; an owner that deleted it would
    // break the test.
    AM_ValueToStringObject kept("generic");
    EXPECT_FALSE(registries.addFormatter(&kept)); // the caller keeps it
    EXPECT_EQ(kept.getHost(), nullptr);
    EXPECT_EQ(registries.firstFormatter(), nullptr);
    EXPECT_EQ(registries.findFormatter("generic"), nullptr);
}

TEST_F(AM_ViewRegistriesTest, TypesAndFormattersAreTheRegistrarsUntilItIsForgotten) {
    ktest::LogCapture log;
    AM_View_ControlsRegistrar* registrar = AM_View_ControlsRegistrar::instance();
    // The 640 is the size that controlTypeSize answers below, found through the factory's address.
    registrar->registerControlType(namedType("Knob"), 640, 0);
    AM_ViewRegistries first, second;
    first.attach(&host, registrar);
    second.attach(&host, registrar);

    ASSERT_NE(first.findControlType("Knob"), nullptr);
    // Names are compared with their case, so knob does not find Knob.
    EXPECT_EQ(first.findControlType("knob"), nullptr);
    EXPECT_EQ(first.findControlType(nullptr), nullptr);
    EXPECT_EQ(second.controlTypeSize(makeNothing), 640);

    // Once accepted, the formatter belongs to the registrar's side and the test does not delete
    // it. The second one of that name is refused, which is why it can be a local object.
    auto* hertz = new AM_HertzValueToStringObject("hertz");
    ASSERT_TRUE(first.addFormatter(hertz));
    EXPECT_EQ(hertz->getHost(), &registrar->getObjectHost());
    AM_HertzValueToStringObject again("hertz");
    EXPECT_FALSE(second.addFormatter(&again)); // one name, one formatter, for every editor
    EXPECT_EQ(second.findFormatter("hertz"), hertz);

    // Cuts the link of this one object. The registrar keeps its entries, so second still finds
    // hertz.
    first.forgetRegistrar();
    EXPECT_EQ(first.findControlType("Knob"), nullptr);
    EXPECT_EQ(first.findFormatter("hertz"), nullptr);
    EXPECT_EQ(second.findFormatter("hertz"), hertz);
}

TEST_F(AM_ViewRegistriesTest, BuiltInsOfTwoEditorsShareOneSetOfTypesAndFormatters) {
    ktest::LogCapture log;
    AM_View_ControlsRegistrar* registrar = AM_View_ControlsRegistrar::instance();
    AM_ViewRegistries first, second;
    first.attach(&host, registrar);
    second.attach(&host, registrar);
    first.registerBuiltIns(nullptr);
    // Taken between the two registrations, so that twice this number shows the second editor
    // adding as many host objects as the first. Formatters do not count here, as they join the
    // registrar's own host.
    const int32_t objectsOfOne = host.getCount();
    second.registerBuiltIns(nullptr);

    // Colours and cursors are each editor's own.
    EXPECT_EQ(host.getCount(), 2 * objectsOfOne);
    ASSERT_NE(first.findColour("trans black"), nullptr);
    EXPECT_NE(first.findColour("trans black"), second.findColour("trans black"));
    EXPECT_EQ(first.getCursors().size(), second.getCursors().size());
    EXPECT_NE(first.findCursor("System.Arrow"), second.findCursor("System.Arrow"));

    // Types and formatters are registered once.
    int types = 0;
    // Walks the linked list and compares its length with the built-in table, so a type registered
    // twice would make the count too high.
    for (const AM_View_ControlType* t = registrar->firstType(); t; t = t->next)
        ++types;
    EXPECT_EQ(types, static_cast<int>(AM_viewBuiltInTypes().size()));
    int formatters = 0;
    for (AM_Tree* f = registrar->getFormatters(); f; f = f->getNextSibling())
        ++formatters;
    EXPECT_EQ(formatters, 13);
    EXPECT_EQ(first.findFormatter("onoff"), second.findFormatter("onoff"));
}

TEST_F(AM_ViewRegistriesTest, CurrentCursorIsClearedWithTheCursors) {
    ktest::LogCapture log;
    AM_ViewRegistries registries;
    auto hand = AM_Cursor::createFromGraphic("Hand", nullptr, 3, 4);
    // Kept because addCursor takes over the owning pointer and leaves hand empty.
    AM_Cursor* handPointer = hand.get();
    registries.addCursor(std::move(hand));
    registries.addCursor(nullptr);
    EXPECT_EQ(registries.getCursors().size(), 1u);
    // Answers the cursor that was current before, which is none at this point.
    EXPECT_EQ(registries.setCurrentCursor(handPointer), nullptr);
    EXPECT_EQ(registries.getCurrentCursor(), handPointer);
    // The current cursor is one of those cleared here, so it has to be reset with them or it would
    // point at a deleted object.
    registries.clearCursors();
    EXPECT_EQ(registries.getCurrentCursor(), nullptr);
    EXPECT_EQ(registries.findCursor("Hand"), nullptr);
    EXPECT_TRUE(log.contains("ERROR(getCursor(Hand): cursor not found."));
}

} // namespace viewregistriestest
