// The slider family read from a layout script by type name through the real reader, and written
// back: direction and order, the running light's lines, a fader box's direction, and a link that
// finds its controls by name and says which one is missing.
#include "controls/AM_View_ControlLink.h"
#include "controls/AM_View_FaderBox.h"
#include "controls/AM_View_Meter.h"
#include "controls/AM_View_Slider.h"

#include "SliderRig.h"
#include "gui/AM_ViewScriptReader.h"
#include "gui/ScriptRig.h"
#include "gui/ViewManRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace sliderfamilyscripttest {

// Fixture that gives a test its own manager with one empty pane named "top". Scripts put their
// controls into it with parent='top', and find searches downward from the same pane. The manager
// is closed in the destructor body, so `vi`, whose address it was opened with, is still alive
// then.
struct ScriptedFamily : testing::Test {
    ScriptedFamily() {
        manager = kscript::openManager(&vi);
        top = kscript::addTopPane(manager, "top");
    }
    ~ScriptedFamily() override { kviewman::closeEditor(manager); }
    void run(const std::string& text) {
        AM_ViewScriptReader reader(*manager);
        reader.interpret(text.c_str(), static_cast<int32_t>(text.size()), false);
    }
    // The cast yields null for a control of another type as well, so a non-null result proves both
    // the name and the type the reader created.
    template <typename T> T* find(const char* name) const {
        return dynamic_cast<T*>(AM_GuiObject::findDescendantByName(top, name));
    }
    AM_View_Interface vi;
    AM_ViewMan* manager = nullptr;
    AM_ViewControl* top = nullptr;
};

TEST_F(ScriptedFamily, ScriptLinesCreateTheControlsAndComeBackAsWritten) {
    // Capturing starts before run, because the message about the missing control is logged while
    // the script is being read.
    ktest::LogCapture log;
    // The order of lines matters: 's' is created before 'l' links to it by name, and no line
    // creates 'gone'.
    run("CONTROL type='Slider' name='s' bounds='10 10 103 24' parent='top'\n"
        "PROPERTY control='s' name='direction' id='0' value='horizontal'\n"
        "PROPERTY control='s' name='order' id='0' value='upsideDown'\n"
        "CONTROL type='Meter' name='m' bounds='10 40 22 12' parent='top'\n"
        "PROPERTY control='m' name='RunningLight' id='0' value='Yes'\n"
        "PROPERTY control='m' name='runningStep' id='0' value='2.00'\n"
        "PROPERTY control='m' name='runningRange' id='0' value='0.50'\n"
        "CONTROL type='FaderBox16' name='f' bounds='10 60 161 103' parent='top'\n"
        "PROPERTY control='f' name='direction' id='0' value='horizontal'\n"
        "CONTROL type='ControlLink' name='l' bounds='10 10 103 24' parent='top'\n"
        "PROPERTY control='l' name='linkedControl1' id='1' value='s'\n"
        "PROPERTY control='l' name='linkedControl2' id='1' value='gone'\n"
        "PROPERTY control='l' name='isMidiLearnable' id='1' value='no'\n");
    auto* slider = find<AM_View_Slider>("s");
    auto* meter = find<AM_View_Meter>("m");
    auto* box = find<AM_View_FaderBox>("f");
    auto* link = find<AM_View_ControlLink>("l");
    // A fatal check, since the lines below dereference all four pointers.
    ASSERT_TRUE(slider && meter && box && link);
    EXPECT_FALSE(slider->isVertical());
    EXPECT_TRUE(slider->isUpsideDown());
    EXPECT_TRUE(meter->isRunningLight());
    EXPECT_FLOAT_EQ(meter->getRunningStep(), 2);
    EXPECT_FALSE(box->isVertical());
    // The script counts links from 1 and the getter from 0, so linkedControl1 is index 0.
    EXPECT_EQ(link->getLinkedControl(0), slider);
    // A name that isn't found leaves its link null and doesn't stop the reading: isMidiLearnable,
    // on the line after it, still takes effect.
    EXPECT_EQ(link->getLinkedControl(1), nullptr);
    EXPECT_FALSE(link->isMidiLearnable());
    EXPECT_TRUE(log.contains("WOOOPS... l wants linkedControl2 gone, but it doesn't exist..."));
    const std::string sliderText = kslider::scriptText(*slider), meterText = kslider::scriptText(*meter);
    EXPECT_NE(sliderText.find("PROPERTY control='s' name='direction' id='0' value='horizontal'"),
              std::string::npos);
    EXPECT_NE(sliderText.find("PROPERTY control='s' name='order' id='0' value='upsideDown'"),
              std::string::npos);
    // runningRange is checked through the written text alone, which also pins the two decimals of
    // '0.50'.
    EXPECT_NE(meterText.find("PROPERTY control='m' name='runningRange' id='0' value='0.50'"),
              std::string::npos);
    EXPECT_NE(kslider::scriptText(*box).find("name='direction' id='0' value='horizontal'"),
              std::string::npos);
    // The link holds a pointer, yet it goes back into the script as the control's name.
    EXPECT_NE(kslider::scriptText(*link).find("PROPERTY control='l' name='linkedControl1' id='1' value='s'"),
              std::string::npos);
}

} // namespace sliderfamilyscripttest
