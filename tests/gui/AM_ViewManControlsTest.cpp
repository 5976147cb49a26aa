/*
 * Drives the view manager mostly through AM_IViewMan, the interface a control sees, and checks the
 * results on the concrete TestViewMan behind it. Preferences and the MIDI assign map turn out to
 * be shared between two managers opened with the same "Controls" argument, while menus, undo and
 * the ring of recent parameters are checked on one manager. Each test closes its managers with
 * closeEditor as its last step.
 */
#include "gui/AM_ViewMan.h"

#include "ViewManRig.h"
#include "foundation/AM_PreferencesView.h"
#include "gui/AM_ViewPreferenceItem.h"
#include "params/ParameterInfo.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace viewmancontrolstest {

using kviewman::closeEditor;
using kviewman::TestViewMan;

// Keeps each notification as "name=value" in order of arrival, so a test can compare the whole
// history at once.
class Listener : public AM_View_IPreferenceListener {
public:
    void notifyPreferenceChanged(const char* name, const char* value) override {
        heard.push_back(std::string(name) + "=" + value);
    }
    std::vector<std::string> heard;
};

TEST(AM_ViewManControls, PreferencesGoThroughTheSharedStore) {
    ktest::LogCapture log;
    AM_View_Interface vi1, vi2;
    auto* first = new TestViewMan(&vi1, "Controls");
    auto* second = new TestViewMan(&vi2, "Controls");
    AM_IViewMan& asked = *first; // as a control sees it

    asked.storePreference("Knob", "Fine Steps", "YES", 0, 0, false);
    EXPECT_STREQ(second->readPreference("Knob", "Fine Steps", 0), "YES");
    EXPECT_EQ(asked.readPreference("Knob", "Fine Steps", 1), nullptr); // another id

    Listener listener;
    asked.registerPreferenceListener("Knob", "Fine Steps", 0, &listener);
    // The listener was registered through the first manager but the write comes from the second,
    // so hearing it shows that notification belongs to the shared store and not to one manager.
    second->storePreference("Knob", "Fine Steps", "NO", 0, 0, false);
    EXPECT_EQ(listener.heard, std::vector<std::string>{"Fine Steps=NO"});
    // After this the next store must leave the history at one entry.
    asked.unregisterPreferenceListener("Knob", "Fine Steps", 0, &listener);
    second->storePreference("Knob", "Fine Steps", "YES", 0, 0, false);
    EXPECT_EQ(listener.heard.size(), 1u);

    static const char choices[2][32] = {"YES", "NO"};
    AM_ViewPreferenceItem item;
    item.choices = choices;
    item.choiceCount = 2;
    asked.setPreferenceGUIInfo("Knob", "Fine Steps", 0, &item);
    const AM_PreferenceRecord* record =
        first->getPreferencesView()->getSetupPreferences("Knob", "Fine Steps", 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->descriptorState, 2);
    EXPECT_EQ(record->valueNameCount, 2);
    // No value was stored under this name and id, so the call has no record to describe and logs
    // the control, the name and the id instead.
    asked.setPreferenceGUIInfo("Knob", "Missing", 3, &item);
    EXPECT_TRUE(log.contains("AM_ViewMan::setPreferenceGUIInfo -> no such prederence found: Knob Missing 3"));

    ASSERT_NE(asked.getMidiAssignMap(), nullptr);
    EXPECT_EQ(asked.getMidiAssignMap(), second->getMidiAssignMap());
    closeEditor(first);
    closeEditor(second);
}

TEST(AM_ViewManControls, TheControlFormsOfMenusAndUndo) {
    AM_View_Interface vi;
    auto* manager = new TestViewMan(&vi, "Controls");
    AM_IViewMan& asked = *manager;
    // The float position is cut to whole units, not rounded: x 12.7 reads back as 12. The last
    // argument, the largest int32_t, must come back unchanged from item 0.
    EXPECT_EQ(asked.createMainMenu(nullptr, 12.7f, 3.2f, 0x7fffffff), 0);
    EXPECT_EQ(manager->getMenuTable().getItem(0).value, 0x7fffffff);
    EXPECT_EQ(manager->getMenuTable().getX(), 12);
    const int32_t sub = asked.addSubMenu(0, "Align");
    int object = 0;
    // The returned 2 is the new item's index in the table, as the getItem(2) below relies on. The
    // parent submenu is not kept apart: its number is merged into the item's flags together with
    // the option bits.
    EXPECT_EQ(asked.addMenuItem(sub, 0x30005, "Left", &object, AM_ViewMenuItem::kCheckable), 2);
    const AM_ViewMenuItem& left = manager->getMenuTable().getItem(2);
    // The table keeps its own copy of a control's text.
    EXPECT_EQ(left.flags,
              static_cast<uint32_t>(sub) | AM_ViewMenuItem::kCheckable | AM_ViewMenuItem::kCopiedText);
    EXPECT_EQ(left.data, &object);
    EXPECT_EQ(left.extra, &object);
    asked.showPopupMenu();
    EXPECT_EQ(manager->shown.size(), 1u);
    manager->endMenu();

    float value = 0.0f;
    // A pending undo is only held at this point; addUndo, called after the value has changed,
    // turns it into a step that canUndo reports.
    asked.addPendingUndo(new kviewman::ValueUndo("Change Parameter", &value));
    EXPECT_NE(manager->getPendingUndo(), nullptr);
    value = 2.0f;
    asked.addUndo();
    EXPECT_TRUE(manager->canUndo());

    EXPECT_FALSE(asked.isFullRefreshPending());
    manager->requestFullRefresh();
    EXPECT_TRUE(asked.isFullRefreshPending());
    manager->setCloneModeValue(17);
    EXPECT_EQ(asked.getCloningMode(), 17);
    closeEditor(manager);
}

} // namespace viewmancontrolstest

namespace viewmancontrolstest {

// Index 1 is the newest entry and higher numbers go back in time. After twelve notes, 1 gives
// parameters[11] and 10 gives parameters[2]; the first two have been overwritten. Asking for 11
// comes round to the newest again, and an empty ring gives null.
TEST(AM_ViewManControls, TheRingOfRecentParametersKeepsTheLastTen) {
    AM_View_Interface vi;
    auto* manager = new TestViewMan(&vi, "Controls");
    ParameterInfo parameters[12];
    EXPECT_EQ(manager->getRecentParameter(1), nullptr);
    for (ParameterInfo& p : parameters)
        manager->noteRecentParameter(&p);
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(manager->getRecentParameter(i), &parameters[12 - i]) << i;
    EXPECT_EQ(manager->getRecentParameter(11), &parameters[11]); // the ring wraps
    closeEditor(manager);
}

} // namespace viewmancontrolstest
