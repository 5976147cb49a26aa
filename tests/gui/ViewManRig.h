// Helpers for the view manager's tests: a manager that records what its control hooks receive,
// a small control-like GUI object with bounds, a plain graphic, undo records over a value, and a
// data folder with the product's Support folder for real preference files.
#pragma once

#include "foundation/AM_PreferenceFile.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_ViewInstanceRecord.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_GuiObject.h"
#include "guibase/AM_UndoObject.h"
#include "sdk/win32/KnownFolders.h"
#include "sdk/win32/ModulePath.h"
#include "sdk/win32/SettingsStore.h"
#include "support/TempDir.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kviewman {

inline AM_ProductRecord product() {
    AM_ProductRecord p;
    p.maker = "tavr";
    p.component = "Korvane";
    p.product = "Korvane";
    return p;
}

// Stands for a control until the control base joins: a name, bounds, a selected flag and the
// edit commands it received.
class TestControl : public AM_GuiObject {
public:
    explicit TestControl(AM_IViewMan* manager, const char* controlName = "TestControl")
        : AM_GuiObject(manager) {
        setName(controlName);
        messageMask |= 0x800;
    }
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override {
        if (kind == 78)
            received.push_back(std::to_string(index) + ":" + static_cast<const char*>(data));
        else
            AM_GuiObject::receiveMessage(sender, kind, index, data);
    }
    AM_Rect bounds;
    bool selected = false;
    TestControl* nextSelected = nullptr;
    bool acceptsCommands = true;
    std::vector<int32_t> commands;
    std::vector<std::string> received;
    AM_Graphic* slot0 = nullptr;
    int redraws = 0;
};

// Counts its destructions into a shared counter.
class CountedControl : public TestControl {
public:
    CountedControl(AM_IViewMan* manager, int* deaths) : TestControl(manager), deaths(deaths) {}
    ~CountedControl() override { ++*deaths; }
    int* deaths;
};

class PlainGraphic : public AM_Graphic {
public:
    PlainGraphic(AM_IViewMan* owner, const char* graphicName, int32_t theme) : AM_Graphic(owner, theme) {
        setName(graphicName);
    }
    void drawFrame(AM_Context&, const AM_Rect&, float, float, float) override {}
    void setValue(float value) override {
        received.push_back(value);
        AM_Graphic::setValue(value);
    }
    std::vector<float> received;
};

// An edit of one float: begin remembers it, capture takes the new value, undo and redo swap.
class ValueUndo : public AM_UndoObject {
public:
    ValueUndo(const char* title, float* target, bool* propagateSeen = nullptr, AM_ViewMan* manager = nullptr)
        : AM_UndoObject(title), target(target), propagateSeen(propagateSeen), manager(manager) {}
    ~ValueUndo() override { ++destroyed(); }
    void prepare() override { before = *target; }
    bool capture() override {
        after = *target;
        return after != before;
    }
    void undo() override {
        *target = before;
        note();
    }
    void redo() override {
        *target = after;
        note();
    }
    static int& destroyed() {
        static int n = 0;
        return n;
    }
    float* target;
    float before = 0.0f, after = 0.0f;
    bool* propagateSeen;
    AM_ViewMan* manager;

private:
    void note() {
        if (propagateSeen && manager) *propagateSeen = manager->shouldPropagateEdits();
    }
};

// A deletion: the record holds the removed control and deletes it with itself.
class HoldingUndo : public AM_UndoObject {
public:
    HoldingUndo(AM_GuiObject* held) : AM_UndoObject("Delete"), held(held) {}
    ~HoldingUndo() override { delete held; }
    bool capture() override { return true; }
    AM_GuiObject* held;
};

class TestViewMan : public AM_ViewMan {
public:
    explicit TestViewMan(AM_View_Interface* vi) : AM_ViewMan(vi, nullptr, nullptr) {}
    TestViewMan(AM_View_Interface* vi, const std::string& key) : AM_ViewMan(vi, nullptr, nullptr) {
        AM_ViewPluginDescription d;
        d.product = product();
        d.instanceKey = key;
        setPluginDescription(d);
    }
    bool handleKeyEvent(int32_t code, uint32_t modifiers) override {
        keys.push_back({code, modifiers});
        return true;
    }
    bool showPopupMenu(int32_t kind, int32_t argument) override {
        shown.push_back({kind, argument});
        return true;
    }
    void markDirty() { getPaintSchedule().setDirtyRegion(true); }

    struct Key {
        int32_t code;
        uint32_t modifiers;
    };
    struct Shown {
        int32_t kind;
        int32_t argument;
    };
    std::vector<Key> keys;
    std::vector<Shown> shown;
    int draws = 0;

protected:
    void placeCreatedControl(AM_GuiObject* control, const AM_Rect& bounds) override {
        if (auto* c = dynamic_cast<TestControl*>(control)) c->bounds = bounds;
    }
    bool isControlSelected(AM_GuiObject* control) const override {
        auto* c = dynamic_cast<TestControl*>(control);
        return c && c->selected;
    }
    AM_GuiObject* nextSelected(AM_GuiObject* control) const override {
        auto* c = dynamic_cast<TestControl*>(control);
        return c ? c->nextSelected : nullptr;
    }
    bool dispatchEditCommand(AM_GuiObject* control, int32_t command, int32_t, int32_t,
                             const AM_ViewMenuItem*) override {
        auto* c = dynamic_cast<TestControl*>(control);
        if (!c) return false;
        c->commands.push_back(command);
        return c->acceptsCommands;
    }
    void showUndoState(AM_GuiObject* button, AM_Graphic* highlight) override {
        if (auto* c = dynamic_cast<TestControl*>(button)) {
            c->slot0 = highlight;
            ++c->redraws;
        }
    }
    void drawNow() override {
        ++draws;
        getPaintSchedule().setDirtyRegion(false);
    }
};

// Closes managers the way an editor does: beforeDelete, then delete.
inline void closeEditor(AM_ViewMan* manager) {
    manager->beforeDelete();
    delete manager;
}

// A data folder next to a stand-in library, so the product's Support folder lies inside the test.
class DataFolder {
public:
    DataFolder() {
        ktest::writeFile(dir / "plug" / "Korvane.so", "not really a library");
        std::filesystem::create_directories(dir / "plug" / "Korvane.data" / "Data");
        win32::setModulePathOverride(dir / "plug" / "Korvane.so");
        win32::setSettingsStore(&store);
        win32::setPublicFoldersRoot(dir / "public");
    }
    ~DataFolder() {
        win32::setModulePathOverride(std::nullopt);
        win32::setSettingsStore(nullptr);
        win32::setPublicFoldersRoot(std::nullopt);
    }
    std::filesystem::path support() const { return *AM_Preferences::supportFolder(product()); }
    std::filesystem::path preferencesFile() const {
        return support() / AM_Preferences::mainFileName(product());
    }

    ktest::TempDir dir;
    win32::MemorySettingsStore store;
};

} // namespace kviewman
