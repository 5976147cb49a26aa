// Modal boxes through the view manager's tick: one box at a time in queue order, init over the
// real script reader, failed inits, centring, the simple box's handlers and the warning texts.
#include "ModalBoxRig.h"
#include "gui/AM_View_SimpleMessageBox.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace modalboxtest {

using kmodal::BoxRig;

// A simple box that counts its handlers and its end.
class CountingBox : public AM_View_SimpleMessageBox {
public:
    // The box keeps only pointers to the counters and writes through one of them in its
    // destructor, so the counters have to outlive the box.
    CountingBox(AM_ViewMan* manager, const char* title, int* handlers, int* deaths)
        : AM_View_SimpleMessageBox(manager, title, "text"), handlers(handlers), deaths(deaths) {}
    ~CountingBox() override { ++*deaths; }
    // Counts first and then calls the base, so the box behaves like an ordinary simple box.
    void onConfirmButtonClicked() override {
        ++*handlers;
        AM_View_SimpleMessageBox::onConfirmButtonClicked();
    }
    int* handlers;
    int* deaths;
};

// A box whose script leaves controls out.
class ScriptBox : public AM_View_SimpleMessageBox {
public:
    // The script is moved into a member because getLayoutScript returns a pointer into it, which
    // has to stay valid after the constructor's argument is gone.
    ScriptBox(AM_ViewMan* manager, std::string script, int* deaths)
        : AM_View_SimpleMessageBox(manager, "t", "m"), script(std::move(script)), deaths(deaths) {}
    ~ScriptBox() override { ++*deaths; }
    const char* getLayoutScript() const override { return script.c_str(); }
    std::string script;
    int* deaths;
};

TEST(AM_View_ModalMessageBox, QueuedBoxesShowOnePerTickTheNextAfterTheFirstWasConfirmed) {
    BoxRig rig;
    int handlers = 0, deaths = 0;
    rig.manager->queueModal(std::make_unique<CountingBox>(rig.manager, "first", &handlers, &deaths));
    rig.manager->queueModal(std::make_unique<CountingBox>(rig.manager, "second", &handlers, &deaths));
    rig.manager->onTimer();
    EXPECT_EQ(rig.text("ModalMessageHeadlineLabel"), "first");
    EXPECT_EQ(rig.text("ModalMessageMessageLabel"), "text");
    EXPECT_EQ(rig.text("ModalMessageConfirmLabel"), "OK");
    EXPECT_TRUE(rig.find(AM_View_BaseModalMessageBox::kBlockerName)->isVisible(false));
    // The box on show has already left the queue, so only the second one is counted.
    EXPECT_EQ(rig.manager->getQueuedModalCount(), 1u);
    rig.manager->onTimer();
    EXPECT_EQ(rig.text("ModalMessageHeadlineLabel"), "first"); // the second waits

    rig.click("mmCC");
    EXPECT_EQ(handlers, 1);
    // The click hides the blocker at once, but the box itself survives until the next tick. The
    // handler therefore finishes before its object is deleted.
    EXPECT_FALSE(rig.find(AM_View_BaseModalMessageBox::kBlockerName)->isVisible(false));
    EXPECT_EQ(deaths, 0);
    // This single tick does two things: it deletes the finished box and shows the next one.
    rig.manager->onTimer();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(rig.text("ModalMessageHeadlineLabel"), "second");
    // The first box's controls are gone, not only unlinked.
    EXPECT_EQ(rig.count("ModalMessageBoxPane"), 1);
    EXPECT_EQ(rig.count("Pane 5891"), 1);
    rig.click("mmCC");
    // With the queue empty, the tick deletes the second box and leaves no current one.
    rig.manager->onTimer();
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(rig.manager->getCurrentMessageBox(), nullptr);
}

TEST(AM_View_ModalMessageBox, AnInitThatMissesControlsLogsEachAndTheBoxIsDeletedUnseen) {
    const std::string pane =
        "CONTROL type='Pane' name='ModalMessageBoxPane' bounds='0 0 290 220' parent='*placeholder*'\n";
    const std::string confirm = "CONTROL type='Button On-Off' name='ModalMessageConfirmButton' bounds='0 0 "
                                "10 10' parent='ModalMessageBoxPane'\n";
    struct Case {
        const char* name;
        std::string script;
        std::vector<const char*> missing;
    };
    // Each case names controls whose absence has to be logged one by one: the search goes on after
    // the first miss. With only the pane present, four messages are expected from a single init.
    const Case cases[] = {
        {"no message label",
         pane + confirm +
             "CONTROL type='Label' name='ModalMessageConfirmLabel' parent='ModalMessageConfirmButton'\n"
             "CONTROL type='Label' name='ModalMessageHeadlineLabel' parent='ModalMessageBoxPane'\n",
         {"ModalMessageMessageLabel"}},
        {"only the pane",
         pane,
         {"ModalMessageConfirmButton", "ModalMessageConfirmLabel", "ModalMessageHeadlineLabel",
          "ModalMessageMessageLabel"}},
        {"nothing", "", {"ModalMessageBoxPane", "ModalMessageConfirmButton"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each case, and before the rig, so that no message of an earlier case
        // can satisfy a check here.
        ktest::LogCapture log;
        BoxRig rig;
        int deaths = 0;
        rig.manager->queueModal(std::make_unique<ScriptBox>(rig.manager, c.script, &deaths));
        rig.manager->onTimer();
        // One tick is enough for the failed init and the deletion; the box does not wait for a
        // click or a second tick.
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(rig.manager->getCurrentMessageBox(), nullptr);
        EXPECT_FALSE(rig.find(AM_View_BaseModalMessageBox::kBlockerName)->isVisible(false));
        for (const char* name : c.missing)
            EXPECT_TRUE(
                log.contains(std::string("Error! AM_View_BaseModalMessageBox::init can't find ") + name))
                << name;
    }
}

TEST(AM_View_ModalMessageBox, ShowCentresTheBoxInTheBlockerWhateverItsScriptBounds) {
    for (const bool twoButtons : {false, true}) {
        SCOPED_TRACE(twoButtons);
        BoxRig rig;
        const auto& layout =
            twoButtons ? AM_View_ModalMessageLayout::twoButton() : AM_View_ModalMessageLayout::oneButton();
        auto box = std::make_unique<AM_View_BaseModalMessageBox>("t", "m", "Go", layout, rig.manager);
        // Taken before the box is moved into the queue. The pointer stays usable as long as the
        // box lives, which is until a tick after it was ended.
        AM_View_BaseModalMessageBox* shown = box.get();
        rig.manager->queueModal(std::move(box));
        rig.manager->onTimer();
        ASSERT_EQ(rig.manager->getCurrentMessageBox(), shown);
        const AM_Rect& b = shown->getBoxPane()->getBounds();
        // The centre of the blocker less half the pane: 200 - 145 = 55 and 150 - 110 = 40. The
        // confirm button has to sit 75 or 180 further right, depending on the layout.
        EXPECT_FLOAT_EQ(b.x, 200.0f - 145.0f);
        EXPECT_FLOAT_EQ(b.y, 150.0f - 110.0f);
        // Children moved with the pane.
        EXPECT_FLOAT_EQ(rig.find("ModalMessageConfirmButton")->getBounds().x,
                        b.x + (twoButtons ? 180.0f : 75.0f));
        ASSERT_NE(dynamic_cast<AM_View_Button*>(rig.find("ModalMessageConfirmButton")), nullptr);
        // The command is the text "mmCC" as four ASCII bytes, the same text the rig's click uses.
        // The abort button below carries "mmAC" in the same way.
        EXPECT_EQ(dynamic_cast<AM_View_Button*>(rig.find("ModalMessageConfirmButton"))->getCommand(),
                  0x6D6D4343u);
        EXPECT_EQ(rig.text("ModalMessageConfirmLabel"), "Go");
        if (twoButtons) {
            ASSERT_NE(dynamic_cast<AM_View_Button*>(rig.find("ModalMessageAbortButton")), nullptr);
            EXPECT_EQ(dynamic_cast<AM_View_Button*>(rig.find("ModalMessageAbortButton"))->getCommand(),
                      0x6D6D4143u);
            EXPECT_EQ(rig.text("ModalMessageAbortLabel"), "Cancel");
        } else {
            EXPECT_EQ(rig.find("ModalMessageAbortButton"), nullptr);
        }
        // The base's abort handler only ends the box.
        rig.click("mmAC");
        // Read straight after the click and before another tick, which would delete the box. The
        // abort command works in the layout without an abort button too.
        EXPECT_TRUE(shown->isDone());
    }
}

TEST(AM_View_ModalMessageBox, TheSimpleBoxsDisagreeHandlerOnlyLogsYetTheClickEndsTheBox) {
    ktest::LogCapture log;
    BoxRig rig;
    auto box = std::make_unique<AM_View_SimpleMessageBox>(rig.manager, "Warning", "careful");
    AM_View_SimpleMessageBox* simple = box.get();
    EXPECT_EQ(simple->getConfirmText(), "OK");
    // Called directly, the handler leaves the box open. The click further down does end it, so the
    // ending belongs to the handling of the command and not to this handler.
    simple->onDisagreeButtonClicked();
    EXPECT_FALSE(simple->isDone());
    EXPECT_TRUE(log.contains("onDisagreeButtonClicked"));
    rig.manager->queueModal(std::move(box));
    rig.manager->onTimer();
    rig.click("mmDC");
    EXPECT_TRUE(simple->isDone());
}

TEST(AM_View_ModalMessageBox, BoxesStillQueuedWhenTheEditorClosesGoUnseen) {
    // Declared outside the block because both boxes are destroyed with the rig at its end and
    // still count their deaths then.
    int handlers = 0, deaths = 0;
    {
        BoxRig rig;
        rig.manager->queueModal(std::make_unique<CountingBox>(rig.manager, "shown", &handlers, &deaths));
        rig.manager->queueModal(std::make_unique<CountingBox>(rig.manager, "queued", &handlers, &deaths));
        // One tick puts the first box on show and leaves the second waiting, so closing the rig
        // has to delete a box in each state. No handler may run on the way.
        rig.manager->onTimer();
    }
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(handlers, 0);
}

TEST(AM_View_ModalMessageBox, TheWarningBoxesCarryTheirTexts) {
    BoxRig rig;
    AM_View_BaseLatencyEmergencyMessageBox latency(rig.manager);
    EXPECT_EQ(latency.getTitle(), "Base Latency Reset");
    EXPECT_EQ(latency.getConfirmText(), "OK");
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the beginning of the text.
    EXPECT_EQ(latency.getText().rfind("'Base Latency' was reset to the default setting of '16 samples'", 0),
              0u);

    AM_View_WavetableFileMissingMessageBox missing(rig.manager, "/tables/Grit.wav");
    EXPECT_EQ(missing.getTitle(), "File Missing");
    EXPECT_EQ(missing.getText(),
              "Wavetable file '/tables/Grit.wav' could not be found in preset or wavetable directory. "
              "Maybe it was moved or renamed.\nPlease check wavetable settings.");
}

TEST(AM_View_ModalMessageBox, AWavetablePathTooLongIsCutOnACharacterBoundary) {
    // ASCII bytes before the two-byte characters: the cut lands before, inside and after one.
    for (const std::size_t prefix : {std::size_t{1000}, std::size_t{1001}, std::size_t{1002}}) {
        SCOPED_TRACE(prefix);
        std::string path(prefix, 'a');
        for (int i = 0; i < 40; ++i)
            path += "\xc3\xa9"; // é
        const std::string text = AM_View_WavetableFileMissingMessageBox::formatText(path);
        // The text before the path takes 16 bytes. With 1000 letters 7 of the 1023 bytes remain:
        // three characters fit and one byte is left free, giving 1022. With 1001 letters 6 remain
        // and are filled, giving 1023. With 1002 letters 5 remain, giving 1022 again.
        EXPECT_LE(text.size(), 1023u);
        EXPECT_GE(text.size(), 1022u);
        EXPECT_EQ(text.rfind("Wavetable file 'aaa", 0), 0u);
        // No lead byte without its continuation at the end.
        const auto last = static_cast<unsigned char>(text.back());
        EXPECT_TRUE(last < 0x80 || (last & 0xC0u) == 0x80u);
        // A continuation byte at the end is right only if its lead byte stands before it. A lone
        // 0xC3 at the end already fails the check above, since 0xC3 & 0xC0 is 0xC0.
        if ((last & 0xC0u) == 0x80u) {
            EXPECT_EQ(static_cast<unsigned char>(text[text.size() - 2]), 0xC3u);
        }
    }
}

} // namespace modalboxtest
