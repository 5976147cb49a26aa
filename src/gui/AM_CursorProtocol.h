// What an object that shows its own mouse cursors tells the GUI script writer: the cursor names
// it uses, each written once in the script's "Cursors" section.
#pragma once

#include <string>
#include <vector>

class AM_CursorProtocol {
public:
    virtual ~AM_CursorProtocol() = default;
    virtual std::vector<std::string> getCursorNames() const = 0;
};
