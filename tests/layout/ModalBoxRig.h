// Modal boxes through a real view manager: the built-in Pane and Label types, the real on-off
// button, and a visible top pane of 400 x 300 that the blocker covers. The boxes' scripts are read
// into this tree by their own init.
#pragma once

#include "controls/AM_View_Button.h"
#include "gui/AM_View_BaseModalMessageBox.h"
#include "gui/ScriptRig.h"
#include "gui/ViewManRig.h"
#include "guibase/AM_CreateControl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kmodal {

// A view interface without engine that records the init state's hand-overs.
class RecordingInterface : public AM_View_Interface {
public:
    void setStateInfo(const char* text, std::uint32_t bytes, const char* listName) override {
        states.push_back(std::string(text, bytes) + "|" + listName);
    }
    void sendInterComMessage(const char* to, const char* subject, const char* body) override {
        coms.push_back(std::string(to) + "|" + subject + "|" + body);
    }
    std::vector<std::string> states, coms;
};

struct BoxRig {
    BoxRig() {
        manager = kscript::openManager(&vi);
        AM_View_ControlType type;
        std::strncpy(type.scriptName, "Button On-Off", sizeof type.scriptName - 1);
        type.factory =
            &AM_createControl<AM_View_Button>; // the real button, whichever test registers it first
        type.defaultWidth = 26.0f;
        type.defaultHeight = 12.0f;
        type.labelBits = 0x1700;
        AM_View_ControlsRegistrar::instance()->registerControlType(type, 100, 0);
        top = kscript::addTopPane(manager, "root");
    }
    ~BoxRig() { kviewman::closeEditor(manager); }

    AM_ViewControl* find(const char* name) const {
        return dynamic_cast<AM_ViewControl*>(AM_GuiObject::findDescendantByName(top, name));
    }
    std::string text(const char* name) const {
        AM_ViewControl* c = find(name);
        return c && c->getText() ? c->getText() : "<missing>";
    }
    int count(const char* name) const { return countIn(top, name); }
    static int countIn(AM_Tree* node, const char* name) {
        int n = 0;
        for (AM_Tree* c = node; c; c = c->getNextSibling()) {
            if (std::strcmp(c->getName(), name) == 0) ++n;
            n += countIn(c->getFirstChild(), name);
        }
        return n;
    }
    // What the command handler does for a button's command.
    void click(const char* which) {
        AM_View_IModalMessageBox* box = manager->getCurrentMessageBox();
        ASSERT_NE(box, nullptr);
        if (std::strcmp(which, "mmCC") == 0)
            box->onConfirmButtonClicked();
        else if (std::strcmp(which, "mmAC") == 0)
            box->onAbortButtonClicked();
        else
            box->onDisagreeButtonClicked();
        box->close();
    }

    RecordingInterface vi;
    AM_ViewMan* manager = nullptr;
    AM_ViewControl* top = nullptr;
};

} // namespace kmodal
