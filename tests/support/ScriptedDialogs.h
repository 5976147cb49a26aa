// A dialog service that answers from a script and records what it was asked.
#pragma once

#include "sdk/win32/Dialogs.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ktest {

// Installs itself as the dialog service for its lifetime, so code under test gets its answers
// without any window opening. A test fills the queues beforehand; each call first records its
// arguments, then takes the front entry of the matching queue, or a fixed fallback when that queue
// is empty. The destructor sets the service to null and does not bring back an earlier one, so
// instances must not overlap.
class ScriptedDialogs final : public win32::DialogService {
public:
    // One messageBox() call, including those that only offer Ok.
    struct Box {
        std::string caption, text;
        win32::MessageButtons buttons;
        win32::MessageIcon icon;
    };
    // One messageBoxWithOptions() call, with the button texts as passed.
    struct OptionBox {
        std::string caption, text;
        std::vector<std::string> labels;
        int type;
    };
    // One chooseFolder() call; start is empty when the caller suggested no folder.
    struct Picker {
        std::string title;
        std::optional<std::filesystem::path> start;
    };
    // One labelledMessageBox() call, recorded whether its answer comes from buttonIds or from the
    // base class.
    struct LabelledBox {
        std::string caption, text;
        win32::MessageButtons buttons;
        win32::MessageIcon icon;
        std::vector<win32::ButtonLabel> labels;
    };
    // One chooseFile() call; an empty filter means the caller passed none.
    struct FilePicker {
        std::string title;
        std::optional<win32::FileType> filter;
        std::optional<std::filesystem::path> start;
    };

    std::deque<win32::DialogAnswer> answers;                  // for Yes/No boxes; No when empty
    // An entry holding nothing is a scripted cancel that uses up its turn, so a cancel can be
    // followed by a choice.
    std::deque<std::optional<std::filesystem::path>> folders; // picker choices; cancel when empty
    std::deque<std::optional<std::string>> labels;            // labelled boxes; ended otherwise when empty
    // Button ids for labelled boxes, taken first; nothing = the box failed. When empty, the
    // labelled box answers through labels above.
    std::deque<std::optional<win32::DialogAnswer>> buttonIds;
    std::deque<std::optional<std::filesystem::path>> files; // file choices; cancel when empty
    std::function<void()> whileShown;                       // runs inside every labelled box (a modal loop)
    std::vector<LabelledBox> labelledBoxes;
    std::vector<FilePicker> filePickers;
    std::vector<Box> boxes;
    std::vector<OptionBox> optionBoxes;
    std::vector<Picker> pickers;

    ScriptedDialogs() { win32::setDialogService(this); }
    ~ScriptedDialogs() override { win32::setDialogService(nullptr); }
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    win32::DialogAnswer messageBox(const std::string& caption, const std::string& text,
                                   win32::MessageButtons buttons, win32::MessageIcon icon) override {
        boxes.push_back({caption, text, buttons, icon});
        // An Ok box has one possible answer, so it leaves the queue alone: with Yes queued, an Ok
        // box followed by a Yes/No box still gives Yes to the second.
        if (buttons == win32::MessageButtons::Ok) return win32::DialogAnswer::Ok;
        if (answers.empty()) return win32::DialogAnswer::No;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::string> messageBoxWithOptions(const std::string& caption, const std::string& text,
                                                     const std::vector<std::string>& buttonLabels,
                                                     int type) override {
        optionBoxes.push_back({caption, text, buttonLabels, type});
        // Runs before the queue is looked at, so the callback can still push the label that this
        // very box returns.
        if (whileShown) whileShown();
        if (labels.empty()) return std::nullopt;
        auto l = labels.front();
        labels.pop_front();
        return l;
    }
    std::optional<win32::DialogAnswer> labelledMessageBox(const std::string& caption, const std::string& text,
                                                          win32::MessageButtons buttons,
                                                          win32::MessageIcon icon,
                                                          const std::vector<win32::ButtonLabel>& buttonLabels,
                                                          int type) override {
        labelledBoxes.push_back({caption, text, buttons, icon, buttonLabels});
        // The choice of path is made before whileShown runs, so an id pushed by the callback comes
        // too late for this box and serves the next one.
        if (buttonIds.empty())
            return DialogService::labelledMessageBox(caption, text, buttons, icon, buttonLabels, type);
        // The queue was found non-empty above and is read right after this, so the callback must
        // not empty buttonIds.
        if (whileShown) whileShown();
        auto id = buttonIds.front();
        buttonIds.pop_front();
        return id;
    }
    std::optional<std::filesystem::path>
    chooseFile(const std::string& title, const std::optional<win32::FileType>& filter,
               const std::optional<std::filesystem::path>& start) override {
        filePickers.push_back({title, filter, start});
        // An empty queue and a queued empty entry both look like a cancel to the caller;
        // filePickers still shows that the question was asked.
        if (files.empty()) return std::nullopt;
        auto f = files.front();
        files.pop_front();
        return f;
    }
    std::optional<std::filesystem::path>
    chooseFolder(const std::string& title, const std::optional<std::filesystem::path>& start) override {
        pickers.push_back({title, start});
        // The start folder is only recorded and never returned as a default choice.
        if (folders.empty()) return std::nullopt;
        auto f = folders.front();
        folders.pop_front();
        return f;
    }
};

} // namespace ktest
