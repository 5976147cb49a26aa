// What the Browser page tests of every format share: the installed data folder (the shipped skin
// and factory bank, the fallback font, a tuning file) and an editor of the shipped skin in a host
// window, driven as a user drives it: pages chosen with the tabs, rows of the folder tree and the
// preset list clicked, the frame's preset name read. A format supplies its loop, its view manager
// and its editor window.
#pragma once

#include "EditorTestRig.h"

#include "browser/ModulePresetList.h"
#include "browser/PresetFolder.h"
#include "browserviews/AM_View_PresetManager.h"
#include "controls/AM_View_InfoDisplay.h"
#include "graphics/AM_AGG_Context.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_View_Interface.h"
#include "gui/AM_View_Pane.h"
#include "guibase/AM_GuiObject.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace browserrig {

namespace fs = std::filesystem;

inline const fs::path kShippedData = fs::path(KORVANE_FIXTURES_DIR) / ".." / ".." / "data" / "Korvane.data";
inline const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kWidth = 1064, kHeight = 692;
constexpr float kBigScale = 1.5f;

template <typename Visit> void forEachControl(AM_Tree* node, Visit&& visit) {
    for (AM_Tree* at = node ? node->getFirstChild() : nullptr; at; at = at->getNextSibling()) {
        if (auto* control = dynamic_cast<AM_ViewControl*>(at)) visit(*control);
        forEachControl(at, visit);
    }
}

// The installed plug-in: the shipped data folder (skin, factory bank) and the fallback font; with
// tuning, one tuning file in "Tunefiles", else no "Tunefiles" at all (an install from before it
// shipped).
struct Installed {
    keditor::DataFolder data{false};
    fs::path folder = data.dir / "plug" / "Korvane.data";
    fs::path user = folder / "UserPresets" / "Korvane";
    explicit Installed(bool tuning = true) {
        fs::copy(kShippedData, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        if (fs::exists(kDejaVu))
            fs::copy_file(kDejaVu, folder / "Data" / "Fonts" / AM_AGG_Context::kFallbackFontName);
        if (!tuning) {
            fs::remove_all(folder / "Tunefiles");
            return;
        }
        fs::create_directories(folder / "Tunefiles");
        fs::copy_file(fs::path(KORVANE_FIXTURES_DIR) / "tuning" / "exact_wins_crlf.tun",
                      folder / "Tunefiles" / "Just Seven.tun");
    }
};

// The shipped editor in a host window big enough for it at 150 %.
class BrowserEditor {
public:
    explicit BrowserEditor(bool tuning = true) : installed(tuning) {}
    virtual ~BrowserEditor() { AM_AGG_Context::setFontFolder({}); }
    BrowserEditor(const BrowserEditor&) = delete;
    BrowserEditor& operator=(const BrowserEditor&) = delete;

    // One turn of the host's loop: the editor's events and its timer.
    virtual void pump() = 0;
    virtual AM_AGG_ViewMan& manager() = 0;
    virtual keditor::XWindowId window() = 0;

    void settle() {
        for (int i = 0; i < 6; ++i)
            pump();
    }
    void scale(float s) {
        manager().setGuiScale(s);
        keditor::pollUntil([&] { pump(); },
                           [&] {
                               return parent.size(window()) ==
                                      std::make_pair(static_cast<int>(std::lround(kWidth * s)),
                                                     static_cast<int>(std::lround(kHeight * s)));
                           });
        settle();
    }
    template <typename T = AM_ViewControl> T* find(const char* name) {
        return dynamic_cast<T*>(AM_GuiObject::findDescendantByName(manager().getTopView(), name));
    }
    ModulePresetList* presets() {
        AM_IModulePresetList* list = manager().getViewInterface()->findPresetList("Presets");
        return list ? list->getPresetModel() : nullptr;
    }
    bool scanned() {
        ModulePresetList* list = presets();
        return list && list->sharedDatabase() && list->sharedDatabase()->impl().scanState() == 6;
    }
    // A point of the editor (its own coordinates) in window pixels at the current scale.
    std::pair<int, int> at(float x, float y) {
        const float s = manager().getGuiScale();
        return {static_cast<int>(x * s), static_cast<int>(y * s)};
    }
    std::pair<int, int> centre(const AM_ViewControl& c) {
        const AM_Rect& b = c.getBounds();
        return at(b.x + b.width / 2, b.y + b.height / 2);
    }
    void click(std::pair<int, int> p) {
        parent.click(window(), p.first, p.second);
        settle();
    }
    void doubleClick(std::pair<int, int> p) {
        parent.click(window(), p.first, p.second);
        parent.click(window(), p.first, p.second);
        settle();
    }
    // The page tab named name, clicked.
    bool showPage(const std::string& name) {
        auto* pages = find<AM_View_Pane>("MainPane");
        const AM_ViewControl* tabs = find("KvTabs");
        if (!pages || !tabs) return false;
        int page = -1;
        for (int i = 0; i < pages->getLayerCount(); ++i)
            if (name == pages->getLayerName(i)) page = i;
        if (page < 0) return false;
        const AM_Rect& b = tabs->getBounds();
        click(at(b.x + 1 + (b.width - 2) * (page + 0.5f) / pages->getLayerCount(), b.y + b.height / 2));
        return keditor::pollUntil([&] { pump(); }, [&] { return pages->getCurrentLayer() == page; });
    }
    // The name of the page in front.
    std::string pageShown() {
        auto* pages = find<AM_View_Pane>("MainPane");
        return pages ? pages->getLayerName(pages->getCurrentLayer()) : "<no pages>";
    }
    // The row of the tree that shows the folder with that tree path, in editor coordinates.
    std::optional<std::pair<float, float>> treeRow(const std::string& path) {
        auto* tree = find<AM_View_PresetManager>("_PresetManagerView");
        if (!tree) return std::nullopt;
        const AM_Rect& b = tree->getBounds();
        for (float y = b.y + AM_View_PresetManager::kRowHeight / 2; y < b.y + b.height;
             y += AM_View_PresetManager::kRowHeight)
            if (PresetFolder* f = tree->rowAt(b.x + b.width / 2, y).folder; f && f->path() == path)
                return std::make_pair(b.x + 40.0f, y);
        return std::nullopt;
    }
    // The tree's folder of that path clicked; true once the list shows it.
    bool openFolder(const std::string& path) {
        const auto row = treeRow(path);
        ModulePresetList* list = presets();
        if (!row || !list) return false;
        click(at(row->first, row->second));
        return keditor::pollLong([&] { pump(); }, [&] { return list->selectedFolderPath() == path; });
    }
    std::vector<std::string> listed() {
        std::vector<std::string> out;
        if (ModulePresetList* list = presets())
            for (const PresetListItem& e : list->entries())
                out.push_back(e.record().name);
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string shownName() {
        auto* display = find<AM_View_InfoDisplay>("KvPreset");
        return display ? display->getPresetName() : "<no display>";
    }

    Installed installed;
    keditor::HostWindow parent{static_cast<int>(kWidth * kBigScale) + 2,
                               static_cast<int>(kHeight* kBigScale) + 2};
};

// Auditioning on the Browser and the Filters page: a double click on the list's first row (Browser
// page only), next, previous and the host's load (given the page) each load another sound, and the
// page stays in front; then the format's own check. The list shows a folder of several presets,
// the current one not in its first row.
inline void expectLoadsKeepThePage(BrowserEditor& editor,
                                   const std::function<void(const char* page)>& hostLoad,
                                   const std::function<void()>& alsoCheck) {
    const AM_Rect& rows = editor.find("_PresetSelectorView")->getBounds();
    struct Load {
        const char* how;
        std::function<void(const char* page)> run;
    };
    const Load loads[] = {
        {"double click on a row",
         [&](const char*) { editor.doubleClick(editor.at(rows.x + 30, rows.y + 8)); }},
        {"next", [&](const char*) { editor.click(editor.centre(*editor.find("KvNext"))); }},
        {"previous", [&](const char*) { editor.click(editor.centre(*editor.find("KvPrev"))); }},
        {"host", hostLoad},
    };
    for (const char* page : {"Browser", "Filters"}) {
        ASSERT_TRUE(editor.showPage(page));
        for (const Load& load : loads) {
            if (std::string(page) != "Browser" && &load == &loads[0]) continue; // no list on that page
            SCOPED_TRACE(std::string(page) + ", " + load.how);
            const std::string before = editor.shownName();
            load.run(page);
            ASSERT_TRUE(
                keditor::pollLong([&] { editor.pump(); }, [&] { return editor.shownName() != before; }))
                << "no preset was loaded: " << before;
            editor.settle();
            EXPECT_EQ(editor.pageShown(), page) << "after " << editor.shownName();
            alsoCheck();
        }
    }
}

} // namespace browserrig
