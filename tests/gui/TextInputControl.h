// A control that asks for text input and records how its inputs end (message 67).
#pragma once

#include "gui/AM_ViewControl.h"

#include <string>
#include <vector>

namespace ktest {

// Stores how each text input of the control ended, so a test can check the cancel flag and the
// text. Message 67 stops here, and other kinds go on to AM_ViewControl.
class TextInputControl : public AM_ViewControl {
public:
    TextInputControl(AM_IViewMan* manager, const AM_Rect& rect) : AM_ViewControl(manager, rect) {
        setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
    const char* getTypeName() const override { return "TextInputControl"; }
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override {
        if (kind == 67)
            ends.push_back({index != 0, data ? static_cast<const char*>(data) : ""});
        else
            AM_ViewControl::receiveMessage(sender, kind, index, data);
    }
    struct End {
        bool cancelled;
        std::string text;
    };
    std::vector<End> ends;
};

} // namespace ktest
