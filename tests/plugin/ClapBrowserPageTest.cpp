// The shipped editor's "Browser" page as a user meets it, through clap_entry and the gui extension
// under the tests' Xvfb, in one window: the factory bank found by the first scan, a folder picked
// in the tree, a preset loaded by a double click (the engine's values and the frame's name follow),
// a search typed into the field, a tag chosen in the tag filter, the sound saved with the frame's
// Save button, and a soundset installed with "Install Soundset..." and selected. Screenshots of
// the page in both modes at 100 % and 150 % go to the build folder.
#include "ClapTestHost.h"
#include "EditorTestRig.h"

#include "browser/ModulePresetList.h"
#include "browser/PresetFolder.h"
#include "browserviews/AM_View_PresetBrowser.h"
#include "browserviews/AM_View_PresetManager.h"
#include "browserviews/AM_View_TagFilter.h"
#include "controls/AM_StateButton.h"
#include "controls/AM_View_InfoDisplay.h"
#include "controls/AM_View_TextInput.h"
#include "engineroot/Korvane_AudioMan.h"
#include "graphics/AM_AGG_Context.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_View_Interface.h"
#include "gui/AM_View_Pane.h"
#include "guibase/AM_GuiObject.h"
#include "plugin/AM_PluginEditor.h"
#include "plugin/clap/AM_CLAP_Plugin.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "gui/ScriptedNativeDialogs.h"
#include "support/ScriptedDialogs.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>

// Named, not anonymous: a unity batch puts this file together with the other editor tests.
namespace browserpage {

namespace fs = std::filesystem;
using keditor::HostWindow;
using keditor::pollLong;

const fs::path kShippedData = fs::path(KORVANE_FIXTURES_DIR) / ".." / ".." / "data" / "Korvane.data";
const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kWidth = 1064, kHeight = 692;
constexpr float kBigScale = 1.5f;
constexpr std::size_t kFactoryPresets = 45;

AM_CLAP_Plugin& pluginOf(const clap_plugin_t* p) { return *static_cast<AM_CLAP_Plugin*>(AM_CLAP_PluginBase::from(p)); }


template <typename Visit> void forEachControl(AM_Tree* node, Visit&& visit) {
    for (AM_Tree* at = node ? node->getFirstChild() : nullptr; at; at = at->getNextSibling()) {
        if (auto* control = dynamic_cast<AM_ViewControl*>(at)) visit(*control);
        forEachControl(at, visit);
    }
}

// The installed plug-in: the shipped data folder (skin, factory bank) and the fallback font.
struct Installed {
    keditor::DataFolder data{false};
    fs::path folder = data.dir / "plug" / "Korvane.data";
    fs::path user = folder / "UserPresets" / "Korvane";
    Installed() {
        fs::copy(kShippedData, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        if (fs::exists(kDejaVu)) fs::copy_file(kDejaVu, folder / "Data" / "Fonts" / AM_AGG_Context::kFallbackFontName);
    }
};

struct Editor {
    Installed installed;
    HostWindow parent{static_cast<int>(kWidth * kBigScale) + 2, static_cast<int>(kHeight * kBigScale) + 2};
    ctest::TestHost host;
    const clap_plugin_gui_t* gui = nullptr;
    bool open = false;

    Editor() {
        host.offerGui = host.offerFd = true;
        host.create();
        host.activate(48000.0, 512);
        gui = host.ext<clap_plugin_gui_t>(CLAP_EXT_GUI);
        if (!gui || !gui->create(host.plugin, CLAP_WINDOW_API_X11, false)) return;
        clap_window_t window{CLAP_WINDOW_API_X11, {}};
        window.x11 = parent.id();
        open = gui->set_parent(host.plugin, &window) && gui->show(host.plugin);
    }
    ~Editor() {
        if (gui) gui->destroy(host.plugin);
        AM_AGG_Context::setFontFolder({});
    }
    AM_AGG_ViewMan& manager() { return *pluginOf(host.plugin).getEditor()->getViewMan(); }
    Korvane_AudioMan& engine() { return *pluginOf(host.plugin).getEngine(); }
    keditor::XWindowId window() {
        return static_cast<keditor::XWindowId>(reinterpret_cast<std::uintptr_t>(pluginOf(host.plugin).getEditor()->getHandle()));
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
    void pump() {
        host.runFds();
        host.runTimers();
    }
    void settle() {
        for (int i = 0; i < 6; ++i) pump();
    }
    void scale(float s) {
        manager().setGuiScale(s);
        keditor::pollUntil([&] { pump(); }, [&] {
            return parent.size(window()) == std::make_pair(static_cast<int>(std::lround(kWidth * s)),
                                                           static_cast<int>(std::lround(kHeight * s)));
        });
        settle();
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
    // The row of the tree that shows the folder with that tree path, in editor coordinates.
    std::optional<std::pair<float, float>> treeRow(const std::string& path) {
        auto* tree = find<AM_View_PresetManager>("_PresetManagerView");
        if (!tree) return std::nullopt;
        const AM_Rect& b = tree->getBounds();
        for (float y = b.y + AM_View_PresetManager::kRowHeight / 2; y < b.y + b.height; y += AM_View_PresetManager::kRowHeight)
            if (PresetFolder* f = tree->rowAt(b.x + b.width / 2, y).folder; f && f->path() == path)
                return std::make_pair(b.x + 40.0f, y);
        return std::nullopt;
    }
    std::vector<std::string> listed() {
        std::vector<std::string> out;
        if (ModulePresetList* list = presets())
            for (const PresetListItem& e : list->entries()) out.push_back(e.record().name);
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string shownName() {
        auto* display = find<AM_View_InfoDisplay>("KvPreset");
        return display ? display->getPresetName() : "<no display>";
    }
    float value(const char* module, const char* parameter) {
        return engine().getParameterValue(engine().getParameter(module, parameter), false);
    }
    // Types into the edit field the editor opened as a child of its window, then Return.
    bool type(const std::string& text) {
        const std::vector<keditor::XWindowId> fields = parent.children(window());
        if (fields.empty()) return false;
        parent.typeInto(fields.back(), text);
        settle();
        return true;
    }
};

class ClapBrowserPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { editor = std::make_unique<Editor>(); }
    static void TearDownTestSuite() { editor.reset(); }
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(HostWindow::serverRunning(&why)) << why;
        ASSERT_TRUE(editor && editor->open);
        ASSERT_TRUE(pollLong([&] { editor->pump(); }, [&] { return editor->scanned(); }));
        editor->scale(1.0f);
        ASSERT_TRUE(editor->showPage("Browser"));
        ASSERT_TRUE(browser() && browser()->isVisible(false));
    }
    AM_View_PresetBrowser* browser() { return editor->find<AM_View_PresetBrowser>("KvBrowser"); }
    // Back to the folder view of the factory bank's root.
    void folderMode() {
        editor->click(editor->centre(*editor->find("_DirectoryButton")));
        ASSERT_TRUE(editor->find("_PresetManagerView")->isVisible(false));
    }
    // The job ended, the database is ready again and the browser shows the soundset's folder in
    // the user's presets with these presets (sorted).
    void expectInstalledAndSelected(const std::string& title, const std::vector<std::string>& names) {
        ModulePresetList& list = *editor->presets();
        const std::string folder = "\\User\\" + title;
        ASSERT_TRUE(pollLong([&] { editor->pump(); }, [&] {
            return !editor->manager().getArchiveReceiver() && editor->scanned() && list.selectedFolderPath() == folder &&
                   editor->listed().size() == names.size();
        })) << list.selectedFolderPath() << " " << editor->listed().size();
        EXPECT_EQ(editor->listed(), names);
        for (const std::string& name : names) EXPECT_TRUE(fs::exists(editor->installed.user / title / (name + ".vkp"))) << name;
    }
    static std::unique_ptr<Editor> editor;
};
std::unique_ptr<Editor> ClapBrowserPage::editor;

TEST_F(ClapBrowserPage, TheFactoryBankIsFoundAndADoubleClickLoadsAPreset) {
    folderMode();
    ModulePresetList& list = *editor->presets();
    // The factory folder and its categories are in the tree; a click on "Bass" lists its presets.
    const auto bass = editor->treeRow("\\Local\\Bass");
    ASSERT_TRUE(bass) << "no row for the factory bass folder";
    editor->click(editor->at(bass->first, bass->second));
    ASSERT_TRUE(pollLong([&] { editor->pump(); }, [&] { return list.selectedFolderPath() == "\\Local\\Bass"; }))
        << list.selectedFolderPath();
    const std::vector<std::string> basses = editor->listed();
    EXPECT_EQ(basses.size(), 7u);
    EXPECT_TRUE(std::count(basses.begin(), basses.end(), "Round Sub") == 1);

    // A double click on the list's first row loads it: the engine changes and the frame names it.
    auto* selector = editor->find("_PresetSelectorView");
    ASSERT_NE(selector, nullptr);
    const AM_Rect& rows = selector->getBounds();
    const std::string first = list.entries().front().record().name;
    std::map<std::int32_t, float> before;
    for (std::int32_t i = 0; i < editor->engine().getNumParameters(false); ++i)
        before[i] = editor->engine().getParameterValue(i, false);
    editor->doubleClick(editor->at(rows.x + 30, rows.y + 8));
    ASSERT_TRUE(pollLong([&] { editor->pump(); }, [&] { return list.currentName() == first && editor->shownName() == first; }))
        << list.currentName() << " / " << editor->shownName();
    int changed = 0;
    for (const auto& [id, v] : before) changed += editor->engine().getParameterValue(id, false) != v;
    EXPECT_GT(changed, 5) << "the preset's values reached the engine";
}

TEST_F(ClapBrowserPage, ASearchTypedIntoTheFieldAndATagNarrowTheList) {
    folderMode();
    auto* field = editor->find("_SearchTextInput");
    ASSERT_NE(field, nullptr);
    editor->click(editor->centre(*field));
    ASSERT_TRUE(editor->type("piano"));
    ASSERT_TRUE(pollLong([&] { editor->pump(); }, [&] {
        const auto names = editor->listed();
        return !names.empty() && names.size() < kFactoryPresets;
    }));
    const std::vector<std::string> pianos = editor->listed();
    for (const char* name : {"Tine Piano", "Wire Piano"}) EXPECT_EQ(std::count(pianos.begin(), pianos.end(), name), 1) << name;
    EXPECT_EQ(std::count(pianos.begin(), pianos.end(), "Round Sub"), 0);

    // The tag view: a click on the "Bass" category keeps only the basses of the whole bank.
    editor->click(editor->centre(*editor->find("_SearchButton")));
    auto* filter = editor->find<AM_View_TagFilter>("_TagFilterView Main");
    ASSERT_TRUE(filter && filter->isVisible(false));
    EXPECT_FALSE(editor->find("_PresetManagerView")->isVisible(false));
    // The search field's text stays; the tag joins it. Clear the text first: the tag alone.
    browser()->searchTextEntered(*dynamic_cast<AM_View_TextInput*>(field), "", false);
    editor->settle();
    AM_StateButton::Control* bassTag = nullptr;
    std::string shownTags;
    forEachControl(filter, [&](AM_ViewControl& c) {
        auto* b = dynamic_cast<AM_StateButton::Control*>(&c);
        if (!b || !b->isVisible(false)) return;
        shownTags += std::string(b->getText()) + ", ";
        if (std::string(b->getText()) == "Bass") bassTag = b;
    });
    EXPECT_FALSE(editor->parent.screenshot("browser-page-tags-100").empty());
    ASSERT_NE(bassTag, nullptr) << "no Bass tag shown: " << shownTags;
    editor->click(editor->centre(*bassTag));
    // The bank's seven basses (and a user's preset saved from one of them, when another case ran
    // first), nothing else of the bank.
    const std::vector<std::string> basses = {"Acid Squelch", "Deep Drop",    "FM Knock",   "Reese Growl",
                                             "Round Sub",    "Rubber Pulse", "Velvet Bass"};
    ASSERT_TRUE(pollLong([&] { editor->pump(); }, [&] {
        const auto names = editor->listed();
        return std::includes(names.begin(), names.end(), basses.begin(), basses.end()) && names.size() < 10;
    })) << editor->listed().size();
    const std::vector<std::string> shown = editor->listed();
    for (const char* other : {"Tine Piano", "Warm Blanket", "Bell Tower"})
        EXPECT_EQ(std::count(shown.begin(), shown.end(), other), 0) << other;
    editor->scale(kBigScale);
    EXPECT_FALSE(editor->parent.screenshot("browser-page-tags-150").empty());
    editor->scale(1.0f);
    editor->click(editor->centre(*bassTag)); // off again
}

TEST_F(ClapBrowserPage, TheFrameSavesTheSoundIntoTheUsersFolderAndTheListShowsIt) {
    folderMode();
    // A sound is saved into the user's folder that is browsed: here its top.
    ModulePresetList& list = *editor->presets();
    const auto user = editor->treeRow("\\User");
    ASSERT_TRUE(user);
    editor->click(editor->at(user->first, user->second));
    ASSERT_TRUE(pollLong([&] { editor->pump(); }, [&] { return list.selectedFolderPath() == "\\User"; }));
    ktest::ScriptedNativeDialogs dialogs;
    editor->manager().setNativeDialogs(&dialogs);
    auto* save = editor->find("KvSave");
    ASSERT_NE(save, nullptr);
    editor->click(editor->centre(*save));
    ASSERT_NE(dialogs.open, nullptr) << "the Save Preset dialog opened";
    EXPECT_EQ(dialogs.open->resource, AM_NativeDialogs::kSavePreset);
    dialogs.open->setItemText(AM_NativeDialogs::kNameField, "Night Drive");
    dialogs.open->press(AM_NativeDialogs::kOk);
    editor->settle();
    editor->manager().setNativeDialogs(nullptr);

    const fs::path saved = editor->installed.user / "Night Drive.vkp";
    ASSERT_TRUE(pollLong([&] { editor->pump(); },
                         [&] { return fs::exists(saved) && list.sharedDatabase()->impl().findPresetIDForFile(saved); }));
    ASSERT_TRUE(pollLong([&] { editor->pump(); }, [&] {
        const auto names = editor->listed();
        return std::count(names.begin(), names.end(), "Night Drive") == 1;
    })) << list.selectedFolderPath();
    EXPECT_EQ(editor->shownName(), "Night Drive");
    EXPECT_FALSE(editor->parent.screenshot("browser-page-folders-100").empty());
    editor->scale(kBigScale);
    EXPECT_FALSE(editor->parent.screenshot("browser-page-folders-150").empty());
}

TEST_F(ClapBrowserPage, InstallSoundsetInstallsTheChosenArchiveAndSelectsItsFolder) {
    folderMode();
    ktest::ScriptedDialogs dialogs;
    dialogs.files.push_back(fs::path(KORVANE_FIXTURES_DIR) / "soundsets" / "NightKeys.tavr-soundset");
    auto* install = editor->find("KvInstallSoundset");
    ASSERT_NE(install, nullptr);
    editor->click(editor->centre(*install));
    ASSERT_EQ(dialogs.filePickers.size(), 1u) << "the file chooser opened";
    expectInstalledAndSelected("Night Keys", {"Lamp Bell", "Midnight Tines"});
    EXPECT_TRUE(dialogs.optionBoxes.empty()) << dialogs.optionBoxes.front().text;
}

TEST_F(ClapBrowserPage, ASoundsetFolderDroppedOnTheEditorIsInstalledAndSelected) {
    folderMode();
    const fs::path set = fs::path(KORVANE_FIXTURES_DIR) / "soundsets" / "DuskPads";
    const auto [x, y] = editor->centre(*editor->find("_PresetSelectorView"));
    ASSERT_TRUE(editor->parent.dropFiles(editor->window(), {set}, x, y, [&] { editor->pump(); }));
    expectInstalledAndSelected("Dusk Pads", {"Amber Haze", "Last Light"});
}

} // namespace browserpage

namespace browserpage {

// The browser's tree must not hold its page in front: a tab leaves it, "Browse" comes back and,
// pressed again, shows the first page.
TEST_F(ClapBrowserPage, TheTabsAndTheBrowseButtonLeaveAndReturn) {
    auto* pages = editor->find<AM_View_Pane>("MainPane");
    auto* browse = editor->find("KvBrowse");
    ASSERT_TRUE(pages && browse);
    const int browserPage = pages->getCurrentLayer();
    for (float s : {kBigScale, 1.0f}) {
        editor->scale(s);
        EXPECT_TRUE(editor->showPage("Filters")) << "at " << s;
        for (int i = 0; i < 10; ++i) editor->pump();
        EXPECT_EQ(std::string(pages->getLayerName(pages->getCurrentLayer())), "Filters") << "the page stays";
        editor->click(editor->centre(*browse));
        EXPECT_TRUE(keditor::pollUntil([&] { editor->pump(); }, [&] { return pages->getCurrentLayer() == browserPage; }));
        editor->click(editor->centre(*browse));
        EXPECT_TRUE(keditor::pollUntil([&] { editor->pump(); }, [&] { return pages->getCurrentLayer() == 0; }));
    }
}

} // namespace browserpage
