// A dialog service that answers from a script and records what it was asked.
#pragma once

#include "sdk/win32/Dialogs.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace ktest {

class ScriptedDialogs final : public win32::DialogService {
public:
    struct Box {
        std::string caption, text;
        win32::MessageButtons buttons;
        win32::MessageIcon icon;
    };
    struct Picker {
        std::string title;
        std::optional<std::filesystem::path> start;
    };

    std::deque<win32::DialogAnswer> answers;                       // for Yes/No boxes; No when empty
    std::deque<std::optional<std::filesystem::path>> folders;      // picker choices; cancel when empty
    std::vector<Box> boxes;
    std::vector<Picker> pickers;

    ScriptedDialogs() { win32::setDialogService(this); }
    ~ScriptedDialogs() override { win32::setDialogService(nullptr); }
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    win32::DialogAnswer messageBox(const std::string& caption, const std::string& text, win32::MessageButtons buttons,
                                   win32::MessageIcon icon) override {
        boxes.push_back({caption, text, buttons, icon});
        if (buttons == win32::MessageButtons::Ok) return win32::DialogAnswer::Ok;
        if (answers.empty()) return win32::DialogAnswer::No;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::filesystem::path> chooseFolder(const std::string& title,
                                                      const std::optional<std::filesystem::path>& start) override {
        pickers.push_back({title, start});
        if (folders.empty()) return std::nullopt;
        auto f = folders.front();
        folders.pop_front();
        return f;
    }
};

} // namespace ktest
