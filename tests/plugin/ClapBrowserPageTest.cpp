// The shipped editor's "Browser" page as a user meets it, through clap_entry and the gui extension
// under the tests' Xvfb, in one window: the factory bank found by the first scan, a folder picked
// in the tree, a preset loaded by a double click (the engine's values and the frame's name follow),
// a search typed into the field, a tag chosen in the tag filter, the sound saved with the frame's
// Save button, and a soundset installed with "Install Soundset..." and selected. Screenshots of
// the page in both modes at 100 % and 150 % go to the build folder.
#include "BrowserPageRig.h"
#include "ClapTestHost.h"
#include "EditorGestures.h"
#include "EditorTestRig.h"

#include "browser/ModulePresetList.h"
#include "browser/PresetFolder.h"
#include "browserviews/AM_View_PresetBrowser.h"
#include "browserviews/AM_View_PresetInspector.h"
#include "browserviews/AM_View_PresetManager.h"
#include "browserviews/AM_View_PresetSaver.h"
#include "browserviews/AM_View_PresetSelector.h"
#include "browserviews/AM_View_TagFilter.h"
#include "controls/AM_StateButton.h"
#include "controls/AM_View_InfoDisplay.h"
#include "controls/AM_View_TextInput.h"
#include "engineroot/Korvane_AudioMan.h"
#include "graphics/AM_AGG_Context.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_View_Interface.h"
#include "gui/AM_View_Pane.h"
#include "gui/ScriptedNativeDialogs.h"
#include "guibase/AM_GuiObject.h"
#include "layout/AM_View_Label.h"
#include "params/ParameterInfo.h"
#include "plugin/AM_PluginEditor.h"
#include "plugin/clap/AM_CLAP_Plugin.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "support/ScriptedDialogs.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

// Named, not anonymous: a unity batch puts this file together with the other editor tests.
namespace browserpage {

namespace fs = std::filesystem;
using keditor::HostWindow;
using keditor::pollLong;

using browserrig::forEachControl;
using browserrig::kBigScale;
using browserrig::kShippedData;
constexpr std::size_t kFactoryPresets = 45;

AM_CLAP_Plugin& pluginOf(const clap_plugin_t* p) {
    return *static_cast<AM_CLAP_Plugin*>(AM_CLAP_PluginBase::from(p));
}

struct Editor : browserrig::BrowserEditor {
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
    ~Editor() override {
        if (gui) gui->destroy(host.plugin);
    }
    AM_AGG_ViewMan& manager() override { return *pluginOf(host.plugin).getEditor()->getViewMan(); }
    Korvane_AudioMan& engine() { return *pluginOf(host.plugin).getEngine(); }
    keditor::XWindowId window() override {
        return static_cast<keditor::XWindowId>(
            reinterpret_cast<std::uintptr_t>(pluginOf(host.plugin).getEditor()->getHandle()));
    }
    void pump() override {
        host.runFds();
        host.runTimers();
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
        ASSERT_TRUE(pollLong([&] { editor->pump(); },
                             [&] {
                                 return !editor->manager().getArchiveReceiver() && editor->scanned() &&
                                        list.selectedFolderPath() == folder &&
                                        editor->listed().size() == names.size();
                             }))
            << list.selectedFolderPath() << " " << editor->listed().size();
        EXPECT_EQ(editor->listed(), names);
        for (const std::string& name : names)
            EXPECT_TRUE(fs::exists(editor->installed.user / title / (name + ".vkp"))) << name;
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
    ASSERT_TRUE(
        pollLong([&] { editor->pump(); }, [&] { return list.selectedFolderPath() == "\\Local\\Bass"; }))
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
    ASSERT_TRUE(pollLong([&] { editor->pump(); },
                         [&] { return list.currentName() == first && editor->shownName() == first; }))
        << list.currentName() << " / " << editor->shownName();
    int changed = 0;
    for (const auto& [id, v] : before)
        changed += editor->engine().getParameterValue(id, false) != v;
    EXPECT_GT(changed, 5) << "the preset's values reached the engine";

    // The inspector names the preset's category and its other tags as the meta block gives them.
    auto* inspector = editor->find<AM_View_PresetInspector>("_PresetInspectorView");
    ASSERT_NE(inspector, nullptr);
    const auto texts = [&](AM_View_Header* header) {
        std::vector<std::string> out;
        for (AM_StateButton::Control* b : inspector->tagButtons(header))
            out.push_back(b->getText());
        return out;
    };
    const AM_Presets::PresetMeta meta =
        list.sharedDatabase()->impl().readPresetInfo(list.entries().front().record().presetID);
    ASSERT_FALSE(meta.tags.empty());
    const std::vector<std::string> categories = texts(inspector->getCategoriesHeader());
    ASSERT_EQ(categories.size(), 1u) << "one category per factory preset";
    EXPECT_EQ(categories.front().rfind("Bass", 0), 0u) << categories.front();
    EXPECT_FALSE(texts(inspector->getCharacterHeader()).empty());
    // Chips of one line stand apart and keep room around their text, so they read as chips.
    int pairs = 0;
    for (AM_View_Header* header : {inspector->getFeaturesHeader(), inspector->getCharacterHeader()}) {
        const std::vector<AM_StateButton::Control*> chips = inspector->tagButtons(header);
        for (std::size_t i = 1; i < chips.size(); ++i) {
            const AM_Rect &a = chips[i - 1]->getBounds(), &b = chips[i]->getBounds();
            if (b.y != a.y) continue;
            ++pairs;
            EXPECT_GE(b.x - (a.x + a.width), 6.0f) << chips[i - 1]->getText() << " | " << chips[i]->getText();
        }
    }
    EXPECT_GT(pairs, 0) << "two tags on one line";
}

TEST_F(ClapBrowserPage, ASearchTypedIntoTheFieldAndATagNarrowTheList) {
    folderMode();
    auto* field = editor->find("_SearchTextInput");
    ASSERT_NE(field, nullptr);
    editor->click(editor->centre(*field));
    ASSERT_TRUE(editor->type("piano"));
    ASSERT_TRUE(pollLong([&] { editor->pump(); },
                         [&] {
                             const auto names = editor->listed();
                             return !names.empty() && names.size() < kFactoryPresets;
                         }));
    const std::vector<std::string> pianos = editor->listed();
    for (const char* name : {"Tine Piano", "Wire Piano"})
        EXPECT_EQ(std::count(pianos.begin(), pianos.end(), name), 1) << name;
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
    ASSERT_TRUE(pollLong([&] { editor->pump(); },
                         [&] {
                             const auto names = editor->listed();
                             return std::includes(names.begin(), names.end(), basses.begin(), basses.end()) &&
                                    names.size() < 10;
                         }))
        << editor->listed().size();
    const std::vector<std::string> shown = editor->listed();
    for (const char* other : {"Tine Piano", "Warm Blanket", "Bell Tower"})
        EXPECT_EQ(std::count(shown.begin(), shown.end(), other), 0) << other;
    editor->scale(kBigScale);
    EXPECT_FALSE(editor->parent.screenshot("browser-page-tags-150").empty());
    editor->scale(1.0f);
    editor->click(editor->centre(*bassTag)); // off again
}

// The list follows the search field as the user types, before any Return.
TEST_F(ClapBrowserPage, TheListNarrowsAsTheSearchIsTypedWithoutReturn) {
    folderMode();
    auto* field = editor->find("_SearchTextInput");
    ASSERT_NE(field, nullptr);
    editor->click(editor->centre(*field));
    const std::vector<keditor::XWindowId> fields = editor->parent.children(editor->window());
    ASSERT_FALSE(fields.empty()) << "no edit field over the search box";
    editor->parent.typeText(fields.back(), "tine");
    EXPECT_TRUE(pollLong([&] { editor->pump(); },
                         [&] {
                             const auto names = editor->listed();
                             return !names.empty() && names.size() < 4 &&
                                    std::count(names.begin(), names.end(), "Tine Piano") == 1;
                         }))
        << editor->listed().size() << " presets listed";
    editor->parent.key(fields.back(), "Escape");
    editor->settle();
    browser()->clearSearch();
    folderMode();
    editor->settle();
}

TEST_F(ClapBrowserPage, TheFrameSavesTheSoundIntoTheUsersFolderAndTheListShowsIt) {
    folderMode();
    ModulePresetList& list = *editor->presets();
    // The sound saved is a factory preset's, its bank and author the factory's.
    const auto bass = editor->treeRow("\\Local\\Bass");
    ASSERT_TRUE(bass);
    editor->click(editor->at(bass->first, bass->second));
    ASSERT_TRUE(
        pollLong([&] { editor->pump(); }, [&] { return list.selectedFolderPath() == "\\Local\\Bass"; }));
    ASSERT_FALSE(list.entries().empty());
    // The last one: the double-click case loads the first and must see the values change.
    ASSERT_TRUE(list.loadPreset(list.entries().back()));
    editor->settle();
    ASSERT_TRUE(list.currentPresetID());
    const AM_Presets::PresetMeta shipped =
        list.sharedDatabase()->impl().readPresetInfo(*list.currentPresetID());
    ASSERT_EQ(shipped.bank, "Korvane Factory");
    ASSERT_EQ(shipped.author, "Korvane");

    // A sound is saved into the user's folder that is browsed: here its top.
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
    EXPECT_EQ(dialogs.open->getItemText(AM_NativeDialogs::kAuthorField).value_or(""), "")
        << "the factory's author is not offered as the user's";
    dialogs.open->setItemText(AM_NativeDialogs::kNameField, "Night Drive");
    dialogs.open->press(AM_NativeDialogs::kOk);
    editor->settle();
    editor->manager().setNativeDialogs(nullptr);

    const fs::path saved = editor->installed.user / "Night Drive.vkp";
    ASSERT_TRUE(pollLong(
        [&] { editor->pump(); },
        [&] { return fs::exists(saved) && list.sharedDatabase()->impl().findPresetIDForFile(saved); }));
    ASSERT_TRUE(pollLong([&] { editor->pump(); },
                         [&] {
                             const auto names = editor->listed();
                             return std::count(names.begin(), names.end(), "Night Drive") == 1;
                         }))
        << list.selectedFolderPath();
    EXPECT_EQ(editor->shownName(), "Night Drive");
    // The user's copy keeps the sound's description and tags but claims neither the factory's
    // bank nor its author.
    const AM_Presets::PresetMeta copy = list.sharedDatabase()->impl().readPresetInfo(
        *list.sharedDatabase()->impl().findPresetIDForFile(saved));
    EXPECT_EQ(copy.bank, "");
    EXPECT_EQ(copy.author, "");
    EXPECT_EQ(copy.description, shipped.description);
    EXPECT_EQ(copy.tags, shipped.tags);
    const std::string text = ktest::readFile(saved);
    EXPECT_EQ(text.find("Korvane Factory"), std::string::npos);
    EXPECT_EQ(text.find("Author:"), std::string::npos);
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
    ASSERT_TRUE(editor->openFolder("\\Local\\Pad"));
    ASSERT_TRUE(editor->presets()->loadPreset(editor->presets()->entries().front()));
    const std::string name = editor->presets()->entries().front().record().name;
    // The frame's display shows the job, and the preset's name again six seconds after it ended.
    auto* display = editor->find<AM_View_InfoDisplay>("KvPreset");
    ASSERT_NE(display, nullptr);
    auto now = std::chrono::steady_clock::now();
    display->setClock([&] { return now; });
    struct RealClock {
        AM_View_InfoDisplay* display;
        ~RealClock() {
            display->setClock([] { return std::chrono::steady_clock::now(); });
        }
    } realClock{display};
    const auto [x, y] = editor->centre(*editor->find("_PresetSelectorView"));
    ASSERT_TRUE(editor->parent.dropFiles(editor->window(), {set}, x, y, [&] { editor->pump(); }));
    expectInstalledAndSelected("Dusk Pads", {"Amber Haze", "Last Light"});
    const auto painted = [&](const std::string& what) {
        const std::vector<std::string>& lines = display->getPaintedTexts();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.rfind(what, 0) == 0; });
    };
    editor->settle();
    EXPECT_TRUE(display->hasJob()) << "the finished job stays in view";
    EXPECT_TRUE(painted("percent|100%"))
        << (display->getPaintedTexts().empty() ? "" : display->getPaintedTexts().front());
    now += std::chrono::milliseconds(5500);
    editor->settle();
    EXPECT_TRUE(display->hasJob());
    now += std::chrono::milliseconds(600);
    ASSERT_TRUE(
        pollLong([&] { editor->pump(); }, [&] { return !display->hasJob() && !painted("percent|"); }));
    EXPECT_EQ(editor->shownName(), name);
    EXPECT_TRUE(painted("name|" + name))
        << (display->getPaintedTexts().empty() ? "" : display->getPaintedTexts().front());
}

} // namespace browserpage

namespace browserpage {

// Auditioning: a preset loaded from the list, by the frame's previous and next buttons or by the
// host keeps the page the user is on, the Browser page and any other.
TEST_F(ClapBrowserPage, LoadingAPresetKeepsThePageTheUserIsOn) {
    folderMode();
    ModulePresetList& list = *editor->presets();
    auto* pages = editor->find<AM_View_Pane>("MainPane");
    auto* rows = editor->find("_PresetSelectorView");
    ASSERT_TRUE(pages && rows);
    const auto padRow = editor->treeRow("\\Local\\Pad");
    ASSERT_TRUE(padRow);
    editor->click(editor->at(padRow->first, padRow->second));
    ASSERT_TRUE(
        pollLong([&] { editor->pump(); }, [&] { return list.selectedFolderPath() == "\\Local\\Pad"; }));
    ASSERT_GE(list.entries().size(), 4u);
    std::vector<fs::path> pads;
    for (const PresetListItem& e : list.entries())
        pads.push_back(e.path());
    ASSERT_TRUE(list.loadPreset(list.entries()[1])); // so that the first row is another preset
    editor->settle();
    const auto* presetLoad = editor->host.ext<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
    ASSERT_NE(presetLoad, nullptr);
    browserrig::expectLoadsKeepThePage(
        *editor,
        [&](const char* page) {
            const fs::path& file = pads[std::string(page) == "Browser" ? 2 : 0];
            EXPECT_TRUE(presetLoad->from_file(editor->host.plugin, file.string().c_str()));
        },
        [] {});
}

// A preset the host loads (its preset menu: a program change, a preset file) shows its info in the
// inspector at once, though the list shows another folder; the initial sound is named as the frame
// names it.
TEST_F(ClapBrowserPage, APresetTheHostLoadsShowsItsInfoAtOnceAndInitIsNamedAsTheFrameNamesIt) {
    folderMode();
    ModulePresetList& list = *editor->presets();
    const auto select = [&](const char* folder) {
        const auto row = editor->treeRow(folder);
        ASSERT_TRUE(row) << folder;
        editor->click(editor->at(row->first, row->second));
        ASSERT_TRUE(pollLong([&] { editor->pump(); }, [&] { return list.selectedFolderPath() == folder; }));
    };
    select("\\Local\\Pad");
    ASSERT_GE(list.entries().size(), 2u);
    const fs::path padFile = list.entries()[1].path();
    const std::string name = list.entries()[1].record().name;
    select("\\Local\\Bass");
    auto* inspector = editor->find<AM_View_PresetInspector>("_PresetInspectorView");
    ASSERT_NE(inspector, nullptr);
    ASSERT_TRUE(inspector->getNameLabel() && inspector->getPathLabel());
    const auto* presetLoad = editor->host.ext<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
    ASSERT_NE(presetLoad, nullptr);
    ASSERT_TRUE(presetLoad->from_file(editor->host.plugin, padFile.string().c_str()));
    EXPECT_TRUE(pollLong([&] { editor->pump(); },
                         [&] {
                             return std::string(inspector->getNameLabel()->getText()) == name &&
                                    !inspector->tagButtons(inspector->getCategoriesHeader()).empty();
                         }))
        << inspector->getNameLabel()->getText() << " / " << inspector->getPathLabel()->getText();
    EXPECT_STRNE(inspector->getPathLabel()->getText(), "[Loaded]");
    EXPECT_EQ(list.selectedFolderPath(), "\\Local\\Bass") << "the list stays where the user is";

    // The initial sound, as the adapters report it when the host picks it.
    list.postCurrentPreset("initialize", ".vkp");
    const std::string title = editor->manager().getPluginTitle();
    ASSERT_FALSE(title.empty());
    EXPECT_TRUE(pollLong([&] { editor->pump(); },
                         [&] { return std::string(inspector->getNameLabel()->getText()) == title; }))
        << inspector->getNameLabel()->getText();
}

// Favourite and Junk marks chosen in the list's context menu; both are kept through a full rescan.
TEST_F(ClapBrowserPage, MarksChosenInTheListsMenuSurviveARescan) {
    folderMode();
    ModulePresetList& list = *editor->presets();
    AM_Presets::Database::Impl& db = list.sharedDatabase()->impl();
    const auto keys = editor->treeRow("\\Local\\Keys");
    ASSERT_TRUE(keys);
    editor->click(editor->at(keys->first, keys->second));
    ASSERT_TRUE(
        pollLong([&] { editor->pump(); }, [&] { return list.selectedFolderPath() == "\\Local\\Keys"; }));
    ASSERT_GE(list.entries().size(), 3u);
    const AM_Rect& rows = editor->find("_PresetSelectorView")->getBounds();
    const auto markOf = [&](std::int64_t id) {
        const auto row = db.readPresetListEntry(id);
        return row ? row->mark : -2;
    };
    struct Case {
        const char* item;
        std::int32_t mark;
        std::size_t row;
    };
    const Case cases[] = {
        {"Mark as Favourite 1", 1, 2}, {"Mark as Favourite 3", 3, 1}, {"Mark as Junk", 0, 0}};
    std::vector<std::pair<std::int64_t, std::int32_t>> marked;
    std::vector<fs::path> files;
    // Junk leaves the list (it is hidden): the lower rows go first.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.item);
        const std::int64_t id = list.entries()[k.row].record().presetID;
        files.push_back(list.entries()[k.row].path());
        const auto [x, y] =
            editor->at(rows.x + 30, rows.y + AM_View_PresetSelector::kRowHeight * (k.row + 0.5f));
        const std::vector<std::string> items = keditor::chooseFromMenuAt(
            editor->parent, editor->window(), [&] { editor->pump(); }, x, y, k.item);
        ASSERT_NE(std::find(items.begin(), items.end(), k.item), items.end());
        EXPECT_TRUE(pollLong([&] { editor->pump(); }, [&] { return markOf(id) == k.mark; })) << markOf(id);
        marked.emplace_back(id, k.mark);
    }
    ASSERT_TRUE(db.requestRescan(false, false, 0));
    ASSERT_TRUE(pollLong([&] { editor->pump(); }, [&] { return editor->scanned(); }));
    for (const auto& [id, mark] : marked)
        EXPECT_EQ(markOf(id), mark) << id;
    // The first favourite's folder lists it.
    PresetFolder* favourite = list.rootFolder()->findByPath("\\Favourites\\Favourite 1", false);
    ASSERT_NE(favourite, nullptr);
    const std::vector<PresetListItem> listed = favourite->presetList();
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [&](const PresetListItem& e) {
        return e.record().presetID == marked.front().first;
    }));

    list.setMarkOfPaths(files, -1); // the bank as the other cases expect it
    for (const auto& [id, mark] : marked)
        EXPECT_EQ(markOf(id), -1);
}

// The saver beside the tuning setting lists the tuning files; the one chosen is the engine's
// tuning and the saver names it.
TEST_F(ClapBrowserPage, TheTuningSaverListsTheTuningFilesAndLoadsTheChosenOne) {
    ASSERT_TRUE(editor->showPage("Voice"));
    auto* saver = editor->find<AM_View_PresetSaver>("KvVCC_MTunN");
    ASSERT_NE(saver, nullptr);
    EXPECT_EQ(saver->presetKind(), AM_IModulePresetList::kKindTuning);
    const auto [x, y] = editor->centre(*saver);
    const std::vector<std::string> items = keditor::chooseFromMenuAt(
        editor->parent, editor->window(), [&] { editor->pump(); }, x, y, "Just Seven");
    EXPECT_EQ(std::count(items.begin(), items.end(), "Just Seven"), 1) << items.size() << " items";
    EXPECT_EQ(std::count(items.begin(), items.end(), "Save Tuning Settings"), 0);
    EXPECT_TRUE(pollLong([&] { editor->pump(); }, [&] { return saver->getPresetNameText() == "Just Seven"; }))
        << saver->getPresetNameText();
    for (const std::string& item : items)
        EXPECT_NE(item.front(), '.') << "not a tuning file: " << item;
    Korvane_AudioMan& engine = editor->engine();
    const std::int32_t name = engine.getParameter("VCC", "MTunN"),
                       table = engine.getParameter("VCC", "MTunT");
    const auto tuningName = [&] {
        const auto* text = static_cast<const char*>(engine.getParameterValueComplex(name, false));
        return text ? std::string(text) : std::string();
    };
    const auto tuningTable = [&] {
        const auto* bytes = static_cast<const char*>(engine.getParameterValueComplex(table, false));
        const auto size = static_cast<std::size_t>(engine.getParameterInfo(table, false)->maxValue);
        return bytes ? std::string(bytes, size) : std::string();
    };
    EXPECT_NE(tuningName().find("Just Seven"), std::string::npos) << tuningName();
    // The file's pitches reached the engine's table: its exact note 64 is 6410.25 cents.
    const auto tableAt = [&](int note) {
        float v = 0.0f;
        const std::string t = tuningTable();
        if (t.size() >= sizeof v * static_cast<std::size_t>(note + 1))
            std::memcpy(&v, t.data() + sizeof v * note, sizeof v);
        return v;
    };
    EXPECT_NEAR(tableAt(64), 64.1025f, 1e-3f);
    EXPECT_FALSE(editor->parent.screenshot("voice-page-tuning-saver").empty());

    // Its lock takes the table with the name: a preset load keeps the tuning while it is locked.
    const ParameterInfo* lockable = saver->getParamInfo(AM_View_PresetSaver::kPortLockable);
    ASSERT_NE(lockable, nullptr) << "the tuning table is bound to the lock port";
    EXPECT_STREQ(lockable->longName, "TuningTable");
    const std::string justSeven = tuningTable();
    const int saverX = x, saverY = y;
    ModulePresetList& presets = *editor->presets();
    const fs::path pads = editor->installed.folder / "Presets" / "Korvane" / "Pad";
    const auto lockItem = [&](const char* item) {
        const std::vector<std::string> shown = keditor::chooseFromMenuAt(
            editor->parent, editor->window(), [&] { editor->pump(); }, saverX, saverY, item);
        EXPECT_EQ(std::count(shown.begin(), shown.end(), item), 1) << item;
    };
    lockItem("Lock");
    EXPECT_NE(engine.getParameterInfo(table, false)->flags & AM_ParamFlag::kLocked, 0u);
    ASSERT_TRUE(presets.loadPresetFile(pads / "Dark Matter.vkp"));
    editor->settle();
    EXPECT_NE(tuningName().find("Just Seven"), std::string::npos) << tuningName();
    EXPECT_EQ(tuningTable(), justSeven);
    lockItem("Locked");
    EXPECT_EQ(engine.getParameterInfo(table, false)->flags & AM_ParamFlag::kLocked, 0u);
    ASSERT_TRUE(presets.loadPresetFile(pads / "Slow Tide.vkp"));
    editor->settle();
    EXPECT_EQ(tuningName().find("Just Seven"), std::string::npos)
        << "unlocked, the preset's tuning: " << tuningName();
    EXPECT_NEAR(tableAt(64), 64.0f, 1e-3f);
}

// Presets dragged in from a file manager: dropped on the frame's preset name one loads; dropped on
// a folder of the tree they are moved into it (the same volume, no copy key).
TEST_F(ClapBrowserPage, PresetFilesDroppedOnTheNameLoadAndOnAFolderAreMovedIntoIt) {
    folderMode();
    const auto pump = [&] { editor->pump(); };
    const fs::path outside = editor->installed.data.dir / "Downloads";
    fs::create_directories(outside);
    fs::copy_file(kShippedData / "Presets" / "Korvane" / "Lead" / "Glass Whistle.vkp",
                  outside / "Borrowed Lead.vkp");

    const auto [nameX, nameY] = editor->centre(*editor->find("KvPreset"));
    ASSERT_TRUE(
        editor->parent.dropFiles(editor->window(), {outside / "Borrowed Lead.vkp"}, nameX, nameY, pump));
    EXPECT_TRUE(pollLong(pump, [&] { return editor->shownName() == "Borrowed Lead"; }))
        << editor->shownName();

    const auto user = editor->treeRow("\\User");
    ASSERT_TRUE(user);
    const auto [userX, userY] = editor->at(user->first, user->second);
    ASSERT_TRUE(
        editor->parent.dropFiles(editor->window(), {outside / "Borrowed Lead.vkp"}, userX, userY, pump));
    EXPECT_TRUE(pollLong(pump, [&] { return fs::exists(editor->installed.user / "Borrowed Lead.vkp"); }));
    EXPECT_FALSE(fs::exists(outside / "Borrowed Lead.vkp"))
        << "moved, as within one volume without the copy key";
    fs::remove(editor->installed.user / "Borrowed Lead.vkp");
}

// Presets dragged inside the editor with the pointer: a user's preset from the list onto a folder
// of the tree moves there (its file, its database row, its entry in the list); a preset from the
// list onto the frame's preset name is loaded.
TEST_F(ClapBrowserPage, PresetsDraggedFromTheListMoveOntoATreeFolderAndLoadOnTheName) {
    folderMode();
    ModulePresetList& list = *editor->presets();
    AM_Presets::Database::Impl& db = list.sharedDatabase()->impl();
    const fs::path from = editor->installed.user / "Drag Me.vkp";
    const fs::path keepers = editor->installed.user / "Keepers";
    fs::create_directories(keepers);
    fs::copy_file(kShippedData / "Presets" / "Korvane" / "Lead" / "Glass Whistle.vkp", from);
    ASSERT_TRUE(db.requestRescan(false, false, 0));
    ASSERT_TRUE(
        pollLong([&] { editor->pump(); }, [&] { return editor->scanned() && db.findPresetIDForFile(from); }));
    const std::int64_t id = *db.findPresetIDForFile(from);
    ASSERT_TRUE(editor->openFolder("\\User"));
    const AM_Rect& rows = editor->find("_PresetSelectorView")->getBounds();
    const auto rowOf = [&](const std::string& name) -> std::optional<std::pair<int, int>> {
        for (std::size_t i = 0; i < list.entries().size(); ++i)
            if (list.entries()[i].record().name == name)
                return editor->at(rows.x + 30, rows.y + AM_View_PresetSelector::kRowHeight *
                                                            (static_cast<float>(i) + 0.5f));
        return std::nullopt;
    };
    const auto dragMe = rowOf("Drag Me");
    ASSERT_TRUE(dragMe) << "the user's preset is listed";
    const auto target = editor->treeRow("\\User\\Keepers");
    ASSERT_TRUE(target);
    // A drag starts once the button was held a quarter of a second; the moves and the release
    // then come at once, faster than the drop target answers.
    const auto press = [&](std::pair<int, int> at) {
        editor->parent.button(editor->window(), true, 1, at.first, at.second);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(350);
        while (std::chrono::steady_clock::now() < end)
            editor->pump();
    };
    press(*dragMe);
    editor->parent.dragTo(editor->window(), *dragMe, editor->at(target->first, target->second));
    const fs::path moved = keepers / "Drag Me.vkp";
    EXPECT_TRUE(pollLong([&] { editor->pump(); }, [&] { return fs::exists(moved) && !fs::exists(from); }))
        << "the file moved into the folder it was dropped on";
    EXPECT_TRUE(pollLong([&] { editor->pump(); },
                         [&] {
                             return db.findPresetIDForFile(moved) == std::optional<std::int64_t>(id) &&
                                    !db.findPresetIDForFile(from);
                         }))
        << "the database row follows the file";
    // "User" lists everything below it: the preset shows from its new folder only.
    for (const PresetListItem& e : list.entries()) {
        if (e.record().name == "Drag Me") {
            EXPECT_EQ(e.path(), moved) << "gone from the user's top folder";
        }
    }
    ASSERT_TRUE(editor->openFolder("\\User\\Keepers"));
    EXPECT_EQ(editor->listed(), std::vector<std::string>{"Drag Me"});

    // Onto the name: the press on the row loads it, a change follows, and the drop loads it again.
    const auto row = rowOf("Drag Me");
    ASSERT_TRUE(row);
    press(*row);
    ASSERT_EQ(editor->shownName(), "Drag Me");
    const std::int32_t attack = editor->engine().getParameter("ENV1", "Atk");
    ASSERT_GE(attack, 0);
    const float loaded = editor->engine().getParameterValue(attack, false);
    const ParameterInfo* range = editor->engine().getParameterInfo(attack, false);
    editor->engine().setParameterValue(attack, loaded == range->maxValue ? range->minValue : range->maxValue,
                                       false);
    editor->parent.dragTo(editor->window(), *row, editor->centre(*editor->find("KvPreset")));
    EXPECT_TRUE(pollLong([&] { editor->pump(); },
                         [&] { return editor->engine().getParameterValue(attack, false) == loaded; }))
        << "the dropped preset was loaded again: " << editor->engine().getParameterValue(attack, false);
    EXPECT_EQ(editor->shownName(), "Drag Me");
    fs::remove_all(keepers);
    ASSERT_TRUE(db.requestRescan(false, false, 0));
    ASSERT_TRUE(pollLong([&] { editor->pump(); }, [&] { return editor->scanned(); }));
}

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
        for (int i = 0; i < 10; ++i)
            editor->pump();
        EXPECT_EQ(std::string(pages->getLayerName(pages->getCurrentLayer())), "Filters") << "the page stays";
        editor->click(editor->centre(*browse));
        EXPECT_TRUE(keditor::pollUntil([&] { editor->pump(); },
                                       [&] { return pages->getCurrentLayer() == browserPage; }));
        editor->click(editor->centre(*browse));
        EXPECT_TRUE(
            keditor::pollUntil([&] { editor->pump(); }, [&] { return pages->getCurrentLayer() == 0; }));
    }
}

} // namespace browserpage
