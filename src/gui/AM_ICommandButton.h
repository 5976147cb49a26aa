// A button that runs a command: what the view manager's own pages (the fallback page's link) set on
// a button the script made. The on-off button implements it.
#pragma once

#include <cstdint>

class AM_ICommandButton {
public:
    virtual ~AM_ICommandButton() = default;
    // code: the command's four-letter code; text: its argument; push: a push button.
    virtual void setCommand(uint32_t code, const char* text, bool push) = 0;
    virtual void setFontSize(float size) = 0;
};
