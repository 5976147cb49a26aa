// Native dialogs without windows: each dialog holds its items' texts for the test to read and fill,
// and the test presses its buttons; modal dialogs answer from a queue.
#pragma once

#include "platform/AM_NativeDialogs.h"

#include <deque>
#include <map>
#include <vector>

namespace ktest {

// Lets a test play the user of native dialogs without any window. createDialog notes the request
// and gives the dialog to the caller, while open keeps a plain pointer through which the test
// fills items and presses buttons; runModal notes the resource and takes the next queued answer. A
// dialog reaches back to its owner when it is destroyed, so the ScriptedNativeDialogs object has
// to outlive its dialogs.
class ScriptedNativeDialogs;

class ScriptedDialog final : public AM_NativeDialog {
public:
    ScriptedDialog(ScriptedNativeDialogs& owner, int32_t resource, std::function<void(int32_t)> onButton);
    ~ScriptedDialog() override;
    // An item the dialog does not have gives nullopt, which differs from an existing item with
    // empty text.
    std::optional<std::string> getItemText(int32_t item) const override {
        auto it = items.find(item);
        return it == items.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    void setItemText(int32_t item, const std::string& text) override {
        // Without the check, operator[] would create the item and getItemText would report one the
        // dialog does not have.
        if (items.count(item)) items[item] = text;
    }
    void focusItem(int32_t item) override { focused = item; }
    // Like a click on the button; the dialog may be gone afterwards.
    void press(int32_t button) {
        // The callback may destroy this dialog and its onButton member, so a local copy keeps the
        // callable alive until it returns.
        auto callback = onButton;
        callback(button);
    }

    int32_t resource;
    std::map<int32_t, std::string> items;
    int32_t focused = 0;

private:
    ScriptedNativeDialogs& owner;
    std::function<void(int32_t)> onButton;
};

class ScriptedNativeDialogs final : public AM_NativeDialogs {
public:
    struct Made {
        int32_t resource;
        AM_WindowHandle parent;
        std::optional<std::pair<int, int>> place;
    };
    std::unique_ptr<AM_NativeDialog> createDialog(int32_t resource, AM_WindowHandle parent,
                                                  std::optional<std::pair<int, int>> place,
                                                  std::function<void(int32_t)> onButton) override {
        made.push_back({resource, parent, place});
        auto d = std::make_unique<ScriptedDialog>(*this, resource, std::move(onButton));
        open = d.get();
        return d;
    }
    int32_t runModal(int32_t resource, AM_WindowHandle) override {
        modals.push_back(resource);
        // With no answer queued the dialog answers 0.
        if (answers.empty()) return 0;
        const int32_t a = answers.front();
        answers.pop_front();
        return a;
    }

    std::vector<Made> made;
    std::vector<int32_t> modals;
    std::deque<int32_t> answers;
    ScriptedDialog* open = nullptr; // the dialog not yet destroyed, if any
};

inline ScriptedDialog::ScriptedDialog(ScriptedNativeDialogs& o, int32_t r, std::function<void(int32_t)> b)
    : resource(r), owner(o), onButton(std::move(b)) {
    // The resource decides which items exist; for other resources the map stays empty, so
    // setItemText has no effect.
    switch (r) {
    case AM_NativeDialogs::kSavePreset:
        items = {{1003, ""}, {1004, ""}, {1005, ""}, {1006, ""}};
        break;
    case AM_NativeDialogs::kEnterText:
    case AM_NativeDialogs::kEnterTextMultiLine:
        items = {{1003, ""}};
        break;
    default:
        break;
    }
}

inline ScriptedDialog::~ScriptedDialog() {
    // A newer dialog may have taken over open, and destroying the older one must not clear that
    // pointer.
    if (owner.open == this) owner.open = nullptr;
}

} // namespace ktest
