// The layout script reader over small script texts: skipped lines, name resolution, control
// creation and nesting, colours, graphics, cursors, defaults and listener links.
#include "gui/AM_ViewScriptReader.h"

#include "ScriptRig.h"
#include "ViewControlRig.h"
#include "ViewManRig.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_RoundRect.h"
#include "graphics/AM_View_StackElement.h"
#include "graphics/AM_View_StackGraphic.h"
#include "gui/AM_Cursor.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_View_ControlsRegistrar.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace viewscriptreadertest {

// A manager with the built-in types, "TestKnob" and a top pane named "top".
struct ReaderRig {
    // The pane is both the parent the scripts name and the root from which find searches.
    ReaderRig() {
        manager = kscript::openManager(&vi);
        top = kscript::addTopPane(manager, "top");
    }
    // Closes the editor in the destructor's body, while vi, the interface it was opened on, is
    // still alive.
    ~ReaderRig() { kviewman::closeEditor(manager); }
    // Each text gets a reader of its own, so the current control does not carry over between runs,
    // while what the manager has built does. The reader ends with the call, so its results are
    // copied out first.
    void run(const std::string& text, bool editable = true) {
        AM_ViewScriptReader reader(*manager);
        reader.interpret(text.c_str(), static_cast<int32_t>(text.size()), editable);
        current = reader.getCurrentControl();
        objectInstance = reader.getObjectInstance();
    }
    // Answers null both for an unknown name and for an object that is not an AM_ViewControl.
    AM_ViewControl* find(const char* name) const {
        return dynamic_cast<AM_ViewControl*>(AM_GuiObject::findDescendantByName(top, name));
    }
    // Also null if the control exists but is of another type, so tests assert the result before
    // reading its fields.
    kvc::TestControl* knob(const char* name) const { return dynamic_cast<kvc::TestControl*>(find(name)); }

    AM_View_Interface vi;
    AM_ViewMan* manager = nullptr;
    AM_ViewControl* top = nullptr;
    AM_GuiObject* current = nullptr;
    // Stays at -1 until a run copies the reader's value.
    int32_t objectInstance = -1;
};

// Ends in a newline because the tests append their next line directly to it.
constexpr const char* kKnob = "CONTROL type='TestKnob' name='k' bounds='0 0 40 20' parent='top'\n";

// amount and caption are what k holds after the script. A row with 0.5 and an empty caption
// expects its line to have had no effect, as the row with no text shows.
struct LineCase {
    const char* lines;
    float amount;
    const char* caption;
};

TEST(AM_ViewScriptReader, LinesAreSkippedSplitAndDispatchedByKeyword) {
    // A keyword counts only in capitals at the very start of a line: a leading blank, digit or
    // dot, or small letters, leave the amount at 0.5. A comment behind the values cuts the line
    // there, so 0.25 is read and 0.75 is not. In the caption both the equals sign and the tab come
    // out as blanks, which turns the value into "a b c". The last row is split at its carriage
    // return and newline.
    const LineCase cases[] = {
        {"PROPERTY control='k' name='Amount' id='0' value='0.25'", 0.25f, ""},
        {"", 0.5f, ""},
        {" PROPERTY control='k' name='Amount' id='0' value='0.25'", 0.5f, ""},
        {"1PROPERTY control='k' name='Amount' id='0' value='0.25'", 0.5f, ""},
        {"// PROPERTY control='k' name='Amount' id='0' value='0.25'", 0.5f, ""},
        {"/* start\nPROPERTY control='k' name='Amount' id='0' value='0.25'\nend */", 0.5f, ""},
        {"PROPERTY control='k' name='Amount' id='0' value='0.25' // value='0.75'", 0.25f, ""},
        {"property control='k' name='Amount' id='0' value='0.25'", 0.5f, ""},
        {"NOSUCHWORD control='k' name='Amount' id='0' value='0.25'", 0.5f, ""},
        {"PROPERTY control='k' name='Caption' id='0' value='a=b\tc'", 0.5f, "a b c"},
        {"PROPERTY name='Amount' id='0' value='0.25'", 0.5f, ""},
        {"PROPERTY control='nobody' name='Amount' id='0' value='0.25'", 0.5f, ""},
        {".PROPERTY control='k' name='Amount' id='0' value='0.25'", 0.5f, ""},
        {"PROPERTY control='k' name='Amount' id='0' value='0.25'\r\nPROPERTY control='k' name='Fine' "
         "value='0.5'",
         0.25f, ""},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.lines);
        // A new rig per row, so an amount set by one row can't make the next one pass.
        ReaderRig rig;
        rig.run(std::string(kKnob) + c.lines);
        kvc::TestControl* k = rig.knob("k");
        ASSERT_NE(k, nullptr);
        EXPECT_FLOAT_EQ(k->amount, c.amount);
        EXPECT_STREQ(k->caption, c.caption);
    }
}

TEST(AM_ViewScriptReader, ControlsNestUnderTheirParentsAndMissingParentsAreLogged) {
    ktest::LogCapture log;
    ReaderRig rig;
    // inner sits 5 from a panel that starts at 10, so its x becomes 15. second must still find the
    // panel by name after a PROPERTY line has come between. lost names a parent that does not
    // exist and orphan names none, and both end up under the top pane. The last two lines have an
    // unknown type and no type, and create nothing.
    rig.run("CONTROL type='Pane' name='panel' bounds='10 10 100 100' parent='top'\n"
            "CONTROL type='TestKnob' name='inner' bounds='5 5 20 10' parent='panel'\n"
            "PROPERTY control='panel' name='Amount' value='0'\n"
            "CONTROL type='TestKnob' name='second' bounds='30 5 20 10' parent='panel'\n"
            "CONTROL type='TestKnob' name='lost' parent='ghost'\n"
            "CONTROL type='TestKnob' name='orphan'\n"
            "CONTROL type='NoSuchType' name='x' parent='top'\n"
            "CONTROL name='y' parent='top'\n");
    AM_ViewControl* panel = rig.find("panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getParent(), rig.top);
    ASSERT_NE(rig.find("inner"), nullptr);
    EXPECT_EQ(rig.find("inner")->getParent(), panel);
    EXPECT_EQ(rig.find("second")->getParent(), panel);
    // Bounds are relative to the parent's origin.
    EXPECT_FLOAT_EQ(rig.find("inner")->getBounds().x, 15.0f);
    EXPECT_EQ(rig.find("lost")->getParent(), rig.top);
    AM_ViewControl* orphan = rig.find("orphan");
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->getParent(), rig.top);
    // No bounds: the type's default size at the origin.
    EXPECT_FLOAT_EQ(orphan->getBounds().width, 40.0f);
    EXPECT_FLOAT_EQ(orphan->getBounds().height, 20.0f);
    EXPECT_EQ(rig.find("x"), nullptr);
    EXPECT_EQ(rig.find("y"), nullptr);
    // The two failing lines after orphan leave the current control alone, so it is still the last
    // one really created.
    EXPECT_EQ(rig.current, orphan);
    const std::string text = log.joined();
    EXPECT_NE(text.find("CONSISTENCY ERROR: Control lost wants parent ghost, but couldn't find it"),
              std::string::npos);
    // Only the start of the message is checked here, since orphan gave no parent name. inner found
    // its parent, so no such message may name it.
    EXPECT_NE(text.find("CONSISTENCY ERROR: Control orphan wants parent"), std::string::npos);
    EXPECT_EQ(text.find("CONSISTENCY ERROR: Control inner"), std::string::npos);
}

TEST(AM_ViewScriptReader, BoundsWithAFractionalEdgeAreLoggedButUsed) {
    struct BoundsCase {
        const char* bounds;
        bool crazy;
        float height;
    };
    // The edge that matters is the far one, position plus size. 10 plus 100.5 ends at 110.5 and is
    // logged, while 0.5 plus 0.5 ends at 1 and is not, although both numbers are fractions.
    const BoundsCase cases[] = {
        {"10 0 100.5 20", true, 20.0f},
        {"0.5 0 0.5 20", false, 20.0f},
        {"0 0 40 7", false, 7.0f},
    };
    for (const BoundsCase& c : cases) {
        SCOPED_TRACE(c.bounds);
        ktest::LogCapture log;
        ReaderRig rig;
        rig.run(std::string("CONTROL type='TestKnob' name='b' bounds='") + c.bounds + "' parent='top'\n");
        ASSERT_NE(rig.find("b"), nullptr);
        EXPECT_FLOAT_EQ(rig.find("b")->getBounds().height, c.height);
        const std::string text = log.joined();
        // Comparing the search result with the flag checks presence and absence alike: both
        // messages must appear for the first row and neither for the others.
        EXPECT_EQ(text.find("Crazy Bounds - b") != std::string::npos, c.crazy);
        EXPECT_EQ(text.find("Bounds: ") != std::string::npos, c.crazy);
    }
}

TEST(AM_ViewScriptReader, EditableFlagLayerMaskAndNameLength) {
    ReaderRig rig;
    // Run with the default, editable. The second script goes to the same manager as not editable,
    // so the flags of edit and builtin can be compared side by side.
    rig.run("CONTROL type='TestKnob' name='masked' parent='top' layerMask='5'\n"
            "CONTROL type='TestKnob' name='edit' parent='top'\n");
    rig.run("CONTROL type='TestKnob' name='builtin' parent='top'\n"
            "CONTROL type='TestKnob' name='abcdefghijklmnopqrstuvwxyz0123456789' parent='top'\n",
            false);
    AM_ViewControl* edit = rig.find("edit");
    AM_ViewControl* builtin = rig.find("builtin");
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(builtin, nullptr);
    EXPECT_NE(edit->getControlFlags() & AM_ViewControl::kEditFlag, 0u);
    EXPECT_EQ(builtin->getControlFlags() & AM_ViewControl::kEditFlag, 0u);
    EXPECT_FALSE(builtin->hasMarkA());
    EXPECT_FALSE(builtin->lacksMarkB());
    EXPECT_EQ(rig.find("masked")->getLayerMask(), 5u);
    // No layerMask means all layers, which a pane turns into its current layer (layer 0 here).
    EXPECT_EQ(rig.find("edit")->getLayerMask(), 1u);
    // The script gives 36 characters, 26 letters and 10 digits, and the control answers to the
    // first 31 of them: the alphabet and 01234.
    EXPECT_NE(rig.find("abcdefghijklmnopqrstuvwxyz01234"), nullptr);
}

TEST(AM_ViewScriptReader, ColoursAndGradientStops) {
    ReaderRig rig;
    // The order of the lines matters. early names grad before it exists and is not created, while
    // stop comes after it and is. The second COLOUR line for grad changes its value, and stop is
    // still its child afterwards. The line without rgba creates nothing.
    rig.run("COL_ELEMENT name='early' parent='grad' rgba='ff0000ff' location='0.5'\n"
            "COLOUR name='grad' rgba='112233ff'\n"
            "COL_ELEMENT name='stop' parent='grad' rgba='ff0000ff' location='0.25'\n"
            "COLOUR name='grad' rgba='445566ff'\n"
            "COLOUR name='clear' rgba='0'\n"
            "COLOUR name='absent'\n");
    EXPECT_EQ(rig.manager->findColour("early"), nullptr);
    AM_Colour* grad = rig.manager->findColour("grad");
    ASSERT_NE(grad, nullptr);
    // The text is read as hexadecimal digits in the order they are written, so 445566ff becomes
    // 0x445566ff.
    EXPECT_EQ(grad->getRGBA32(), 0x445566ffu);
    AM_Colour* stop = rig.manager->findColour("stop");
    ASSERT_NE(stop, nullptr);
    EXPECT_TRUE(stop->isStop());
    EXPECT_EQ(stop->getParent(), grad);
    EXPECT_FLOAT_EQ(stop->getLocation(), 0.25f);
    // A fully transparent colour is kept, so that a saved skin reads back the same.
    ASSERT_NE(rig.manager->findColour("clear"), nullptr);
    EXPECT_EQ(rig.manager->findColour("clear")->getRGBA32(), 0u);
    EXPECT_EQ(rig.manager->findColour("absent"), nullptr);
}

TEST(AM_ViewScriptReader, GraphicsCursorsDefaultsAndValueProperties) {
    ktest::LogCapture log;
    ReaderRig rig;
    // The png line creates no graphic here. Frame comes before the lines that refer to it by name.
    // The second CURSOR line for Grab does not replace the first, so the hotspot stays at 3, 4 and
    // the size at 16 by 18, and a cursor without a hotspot is not created.
    rig.run("GRAPHIC type='png' name='Knob.png' path='2'\n"
            "GRAPHIC type='rounded rect' name='Frame' path='3'\n"
            "GR_PROPERTY graphic='Frame' name='radius' id='0' value='0.3'\n"
            "CURSOR name='Grab' graphic='Frame' hotspot='3.00, 4.00' size='16.00, 18.00'\n"
            "CURSOR name='Grab' graphic='Frame' hotspot='9.00, 9.00'\n"
            "CURSOR name='NoHotspot' graphic='Frame'\n"
            "DEFAULT property='x' id='0'\n"
            "V_PROPERTY name='ObjectInstance' id='0' value='42'\n");
    EXPECT_EQ(rig.manager->getGraphic("Knob.png"), nullptr);
    auto* frame = dynamic_cast<AM_RoundRect*>(rig.manager->getGraphic("Frame"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getPathIndex(), 3);
    EXPECT_TRUE(frame->hasMarkA());
    AM_Cursor* grab = rig.manager->getCursor("Grab");
    ASSERT_NE(grab, nullptr);
    EXPECT_FLOAT_EQ(grab->getHotspotX(), 3.0f);
    EXPECT_FLOAT_EQ(grab->getHotspotY(), 4.0f);
    EXPECT_FLOAT_EQ(grab->getWidth(), 16.0f);
    EXPECT_FLOAT_EQ(grab->getHeight(), 18.0f);
    EXPECT_EQ(rig.manager->getCursors().count("NoHotspot"), 0u);
    // This number is kept by the reader, not by a control; run copied it out before the reader
    // went.
    EXPECT_EQ(rig.objectInstance, 42);
    const std::string text = log.joined();
    // The DEFAULT line gives a property and an id but neither a type nor a value, so those two are
    // logged as NULL and the property is not.
    EXPECT_NE(text.find("type NULL"), std::string::npos);
    EXPECT_EQ(text.find("property NULL"), std::string::npos);
    EXPECT_NE(text.find("value NULL"), std::string::npos);
}

TEST(AM_ViewScriptReader, ListenerAndParameterLinesReachTheNamedControls) {
    ReaderRig rig;
    // Both controls are created before the LISTENER lines that name them. The first line links k
    // to the value port of source; the second asks for a port k does not have and must leave that
    // link as it was.
    rig.run(std::string(kKnob) + "CONTROL type='TestKnob' name='source' parent='top'\n"
                                 "LISTENER control='k' port='follow' listento='source' extport='value'\n"
                                 "LISTENER control='k' port='nosuch' listento='source' extport='value'\n");
    kvc::TestControl* k = rig.knob("k");
    kvc::TestControl* source = rig.knob("source");
    ASSERT_NE(k, nullptr);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(k->getExtPortConnection(0), source->findPortByName("value"));
    // Needed beside the comparison above, which would also hold if both sides were null.
    EXPECT_NE(k->getExtPortConnection(0), nullptr);
}

TEST(AM_ViewScriptReader, BadInputNeverStopsOrOverruns) {
    ReaderRig rig;
    // One line of 3000 characters with no blank and no keyword. The line after it must still be
    // read, and its control is created although its bounds give three numbers instead of four.
    std::string text(3000, 'A');
    text += "\nCONTROL type='TestKnob' name='after' parent='top' bounds='1 2 3'\n";
    // The explicit length keeps the zero byte inside the text: 7 letters, the zero and 15 more
    // characters make 23, and the literal's closing zero is the 24th. Without it the string would
    // end after CONTROL.
    text += std::string("CONTROL\0type='TestKnob'", 24);
    rig.run(text);
    EXPECT_NE(rig.find("after"), nullptr);
    // A length shorter than the text stops at it; zero does nothing.
    const std::string two = std::string(kKnob) + "CONTROL type='TestKnob' name='cut' parent='top'\n";
    // Both calls use the same reader and buffer. The second length covers the first line with its
    // newline, so the line for cut lies beyond the end although the buffer goes on.
    AM_ViewScriptReader reader(*rig.manager);
    reader.interpret(two.c_str(), 0, true);
    reader.interpret(two.c_str(), static_cast<int32_t>(std::strlen(kKnob)), true);
    EXPECT_EQ(rig.find("cut"), nullptr);
}

// Records the dot lines the host delivers.
class DotListener : public AM_GuiObject {
public:
    explicit DotListener(AM_IViewMan* manager) : AM_GuiObject(manager) {}
    // For a dot line, index is the number of tokens and data the array holding them. The tokens
    // are copied into one text with a bar after each, so an empty token would show too. Other
    // kinds go on to the base class.
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override {
        if (kind == AM_ViewScriptReader::kMsgScriptDotLine) {
            const auto* tokens = static_cast<const char* const*>(data);
            std::string joined;
            for (int32_t i = 0; i < index; ++i)
                joined += std::string(tokens[i]) + "|";
            lines.push_back(joined);
        } else {
            AM_GuiObject::receiveMessage(sender, kind, index, data);
        }
    }
    std::vector<std::string> lines;
};

TEST(AM_ViewScriptReader, DotLinesReachEveryObjectAndChangeNothingElse) {
    ReaderRig rig;
    DotListener listener(rig.manager);
    // Joining the manager's object host is what lets the dot line reach the listener. It leaves
    // the host again at the end, before it is destroyed.
    listener.setHost(rig.manager->getObjectHost());
    rig.run(std::string(kKnob) + ".select name='k'\n");
    ASSERT_EQ(listener.lines.size(), 1u);
    // The line is split at the blank, the equals sign and the quotes, which leaves three tokens,
    // the first still with its dot.
    EXPECT_EQ(listener.lines[0], ".select|name|k|");
    EXPECT_EQ(rig.current, rig.find("k"));
    listener.setHost(nullptr);
}

TEST(AM_ViewScriptReader, StackGraphicLinesBuildTheLayerTree) {
    ReaderRig rig;
    // The id ties the GR_PROPERTY lines of one layer together: 1 is the folder Root, and 2 is an
    // image that the Parent line puts under Root and the Bounds line sizes. Frame is created first
    // because the Image line refers to it by name.
    rig.run("GRAPHIC type='rounded rect' name='Frame' path='3'\n"
            "GRAPHIC type='stack' name='Layers' path='8'\n"
            "GR_PROPERTY graphic='Layers' name='Folder' id='1' value='Root'\n"
            "GR_PROPERTY graphic='Layers' name='Image' id='2' value='Frame'\n"
            "GR_PROPERTY graphic='Layers' name='Parent' id='2' value='Root'\n"
            "GR_PROPERTY graphic='Layers' name='Bounds' id='2' value='1.00 2.00 30.00 40.00'\n");
    auto* stack = dynamic_cast<AM_View_StackGraphic*>(rig.manager->getGraphic("Layers"));
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->getPathIndex(), 8);
    ASSERT_NE(stack->getRoot(), nullptr);
    EXPECT_STREQ(stack->getRoot()->getName(), "Root");
    auto* image = dynamic_cast<AM_View_StackImage*>(stack->getRoot()->getFirstChild());
    ASSERT_NE(image, nullptr);
    // The layer points at the manager's own graphic, not at a copy of it.
    EXPECT_EQ(image->getGraphic(), rig.manager->getGraphic("Frame"));
    EXPECT_FLOAT_EQ(image->bounds.height, 40.0f);
}

TEST(AM_ViewScriptReader, StackFilterLayersReadBackWithTheirGraphics) {
    ReaderRig rig;
    // The quoted name contains a blank and is still read as one value, as the later lines and the
    // lookup by Blur 1 need.
    rig.run("GRAPHIC type='blur' name='Blur 1' path='0'\n"
            "GR_PROPERTY graphic='Blur 1' name='Blur' id='0' value='35.00'\n"
            "GRAPHIC type='hsv' name='HSV 1' path='0'\n"
            "GRAPHIC type='stack' name='Layers' path='8'\n"
            "GR_PROPERTY graphic='Layers' name='Folder' id='1' value='Root'\n"
            "GR_PROPERTY graphic='Layers' name='Image' id='2' value='Blur 1'\n"
            "GR_PROPERTY graphic='Layers' name='Parent' id='2' value='Root'\n");
    auto* blur = dynamic_cast<AM_View_StackBlur*>(rig.manager->getGraphic("Blur 1"));
    ASSERT_NE(blur, nullptr);
    EXPECT_FLOAT_EQ(blur->blur, 35.0f);
    EXPECT_NE(dynamic_cast<AM_View_StackHSV*>(rig.manager->getGraphic("HSV 1")), nullptr);
    auto* stack = dynamic_cast<AM_View_StackGraphic*>(rig.manager->getGraphic("Layers"));
    ASSERT_NE(stack, nullptr);
    ASSERT_NE(stack->getRoot(), nullptr);
    // The filter sits in the tree inside an ordinary image layer, whose graphic is the same blur
    // object the manager answers by name.
    auto* image = dynamic_cast<AM_View_StackImage*>(stack->getRoot()->getFirstChild());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getGraphic(), blur);
}

// A manager that records the two script operations a skin's manager may take over.
class ScriptOperationsManager : public AM_ViewMan {
public:
    using AM_ViewMan::AM_ViewMan;
    // Records the call and then lets the base class act, so the property still takes effect: the
    // author given in the script becomes the preferences name. A null value is recorded as a
    // readable text, since it can't be appended to a string.
    void applyValueProperty(const char* name, int32_t id, const char* value) override {
        properties.push_back(std::string(name) + "|" + std::to_string(id) + "|" + (value ? value : "(null)"));
        AM_ViewMan::applyValueProperty(name, id, value);
    }
    // Does not call the base class, so a dot line ends here. The tokens are joined with single
    // blanks and none in front of the first.
    void sendScriptDotLine(const char* const* tokens, int32_t count) override {
        std::string line;
        for (int32_t i = 0; i < count; ++i)
            line += std::string(i ? " " : "") + tokens[i];
        dotLines.push_back(line);
    }
    std::vector<std::string> properties, dotLines;
};

TEST(AM_ViewScriptReader, ValuePropertiesAndDotLinesGoThroughTheManagersOwnOperations) {
    AM_View_Interface vi;
    // Made by hand because ReaderRig opens its own manager, so initialize has to be called here
    // before the script runs.
    auto* manager = new ScriptOperationsManager(&vi, nullptr, nullptr);
    manager->initialize();
    const std::string text = "V_PROPERTY name='Author' id='3' value='Ann'\n"
                             ".PING a b\n"
                             "V_PROPERTY id='1' value='ignored'\n";
    AM_ViewScriptReader reader(*manager);
    reader.interpret(text.c_str(), static_cast<int32_t>(text.size()), true);
    // The V_PROPERTY line without a name does not reach the operation, which leaves one record for
    // two lines.
    EXPECT_EQ(manager->properties, (std::vector<std::string>{"Author|3|Ann"}));
    EXPECT_STREQ(manager->getPreferencesName(), "Ann");
    ASSERT_EQ(manager->dotLines.size(), 1u);
    EXPECT_NE(manager->dotLines[0].find("PING"), std::string::npos) << manager->dotLines[0];
    // Closes the manager created with new above, so no delete follows.
    kviewman::closeEditor(manager);
}

} // namespace viewscriptreadertest
