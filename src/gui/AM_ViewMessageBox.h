// The GUI's two message-box calls: a plain box with an OK button, and a box whose buttons carry
// the caller's labels (preset list, soundset installer, clipboard sessions).
#pragma once

#include <string>
#include <vector>

// OK 1, Cancel 2, Yes 4, No 8; valid is false for any other end of the box.
struct AM_MessageBoxResult {
    int button = 0;
    bool valid = false;
};

// "<title>\n<message>" in a box with one OK button and no owner.
AM_MessageBoxResult AM_showMessageBoxWithCaption(const std::string& caption, const std::string& title,
                                                 const std::string& message);
// "<title>\n<message>" through AM_Dialog::messageBoxWithOptions; the label chosen.
std::string AM_showMessageBox(const std::string& caption, const std::string& title,
                              const std::string& message, const std::vector<std::string>& options, int type);
