// The editor's preferences on their own, over a plain store and a real preference view: typed
// reads store absent defaults, the gamma is stored once by name, registration fills only what is
// missing and listens to what it should, and only audio preferences reach the engine.
#include "gui/AM_ViewPreferences.h"

#include "EditorInitRig.h"
#include "foundation/AM_NameTables.h"
#include "foundation/AM_PreferencesView.h"
#include "gui/AM_ViewAlternatives.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace viewpreferencestest {

// A store of texts by "group/name", with what each write asked for.
class PlainStore : public AM_IPreferencesStorage {
public:
    // One entry per setPreference call, so a test can count the writes and check the kind and save
    // flag each one carried.
    struct Write {
        std::string key, value;
        int32_t id, kind;
        bool save;
    };
    // A null value is kept as an empty text, since a std::string can't be made from null. Writes
    // are logged apart from the values, so a test can seed the map directly without that counting
    // as a write.
    void setPreference(const char* group, const char* name, const char* value, int32_t id, int32_t kind,
                       bool save) override {
        const std::string key = std::string(group) + "/" + name;
        values[key] = value ? value : "";
        writes.push_back({key, values[key], id, kind, save});
    }
    // Null means the key was never stored, while a stored empty text comes back as an empty text.
    // The id plays no part in the lookup. The pointer leads into the map's string, so it holds
    // only until that entry is assigned again.
    const char* readPreference(const char* group, const char* name, int32_t) override {
        auto it = values.find(std::string(group) + "/" + name);
        return it == values.end() ? nullptr : it->second.c_str();
    }
    void setAuthor(const char*) override {}
    std::map<std::string, std::string> values;
    std::vector<Write> writes;
};

class CountingListener : public AM_View_IPreferenceListener {
public:
    // Turns each notice into name=value in order of arrival, so that one vector comparison checks
    // content, order and the absence of other notices.
    void notifyPreferenceChanged(const char* name, const char* value) override {
        heard.push_back(std::string(name) + "=" + (value ? value : ""));
    }
    std::vector<std::string> heard;
};

TEST(AM_ViewPreferences, TypedReadsStoreAbsentDefaultsAndParseStoredTexts) {
    PlainStore store;
    AM_ViewPreferences prefs;
    prefs.attach(&store, nullptr);
    // The key is absent, so the 7 is both answered and written as text, with the caller's kind and
    // the save flag set.
    EXPECT_EQ(prefs.readInt("AllViews", "Count", 0, 7, 4), 7);
    ASSERT_EQ(store.writes.size(), 1u);
    EXPECT_EQ(store.writes[0].value, "7");
    EXPECT_EQ(store.writes[0].kind, 4);
    EXPECT_TRUE(store.writes[0].save);
    // Goes straight into the map and records no write. The total of three writes checked further
    // down is therefore just the stored defaults of Count, Ratio and Skin.
    store.values["AllViews/Count"] = "12";
    EXPECT_EQ(prefs.readInt("AllViews", "Count", 0, 7, 1), 12);
    // A text that is no number answers the default and keeps the text.
    store.values["AllViews/Count"] = "many";
    EXPECT_EQ(prefs.readInt("AllViews", "Count", 0, 7, 1), 7);
    EXPECT_EQ(store.values["AllViews/Count"], "many");
    EXPECT_FLOAT_EQ(prefs.readFloat("AllViews", "Ratio", 0, 0.25f, 1), 0.25f);
    EXPECT_EQ(store.values["AllViews/Ratio"], "0.250000");
    // A null default comes back as an empty text, not as null, and is stored like the others.
    EXPECT_STREQ(prefs.readText("AllViews", "Skin", 0, nullptr, 1), "");
    EXPECT_EQ(store.writes.size(), 3u);
    // The value is readable at once although the write asks for no saving; the read below finds
    // Dark and leaves its default Light unused.
    prefs.storeNoSave("AllViews", "Skin", "Dark", 0, 1);
    EXPECT_FALSE(store.writes.back().save);
    EXPECT_STREQ(prefs.readText("AllViews", "Skin", 0, "Light", 1), "Dark");

    // Without a store the defaults are answered and nothing breaks.
    AM_ViewPreferences unattached;
    EXPECT_EQ(unattached.readInt("AllViews", "Count", 0, 3, 1), 3);
    EXPECT_STREQ(unattached.readText("AllViews", "Skin", 0, "Light", 1), "Light");
}

TEST(AM_ViewPreferences, GammaIsStoredByNameOnlyWhenItChanges) {
    // Has to exist before the first gamma read, because the message that read logs is looked up in
    // it.
    ktest::LogCapture log;
    PlainStore store;
    AM_ViewPreferences prefs;
    prefs.attach(&store, nullptr);
    // Unlike the typed reads, an unset gamma answers its default without writing it: the single
    // write counted below is the one for index 4.
    EXPECT_EQ(prefs.getGraphicsGamma(), 2);
    EXPECT_TRUE(log.contains("getGraphicsGamma() value undefined"));
    EXPECT_TRUE(prefs.storeGraphicsGamma(4));
    EXPECT_EQ(store.values["AllViews/Graphics Gamma"], "darker");
    EXPECT_EQ(prefs.getGraphicsGamma(), 4);
    // Storing the value already held answers false and adds no write, so the result tells whether
    // the preference changed.
    EXPECT_FALSE(prefs.storeGraphicsGamma(4));
    EXPECT_EQ(store.writes.size(), 1u);
    // Outside 0..4 is neutral.
    EXPECT_TRUE(prefs.storeGraphicsGamma(-3));
    // The store answered true because neutral replaces the darker held until now. The log below
    // keeps the number as it was given.
    EXPECT_EQ(store.values["AllViews/Graphics Gamma"], "neutral");
    EXPECT_TRUE(log.contains("inGamma -3"));
}

TEST(AM_ViewPreferences, DefaultSkinLeadsOnlyWithTwoAlternatives) {
    AM_ViewAlternatives alternatives;
    std::vector<AM_PreferenceDescriptor> list;
    AM_ViewPreferences::collect(alternatives, list);
    // The length without a skin choice is the base for the later counts, so the test holds however
    // many fixed preferences there are.
    const std::size_t fixed = list.size();
    EXPECT_STRNE(list[0].key, "DefaultSkin");
    alternatives.add("a.txt", "Light", 0, 0);
    list.clear();
    AM_ViewPreferences::collect(alternatives, list);
    EXPECT_EQ(list.size(), fixed);
    alternatives.add("b.txt", "Dark", 1, 0);
    list.clear();
    AM_ViewPreferences::collect(alternatives, list);
    ASSERT_EQ(list.size(), fixed + 1);
    EXPECT_STREQ(list[0].key, "DefaultSkin");
    // The names of the alternatives become the choices. Dark is the second, and the name of the
    // first, Light, is the default.
    ASSERT_EQ(list[0].valueNameCount, 2);
    EXPECT_STREQ(list[0].valueNames[1], "Dark");
    EXPECT_STREQ(list[0].defaultValue, "Light");
}

TEST(AM_ViewPreferences, RegisteringFillsWhatIsMissingListensAndAsksTheEngine) {
    ktest::TempDir dir;
    AM_PreferencesView view("Prefs");
    view.setSupportFolder(dir.path());
    const AM_ProductRecord product = kviewman::product();
    // The store the editor reads through is the view's own.
    struct ViewStore : PlainStore {
        AM_PreferencesView* v = nullptr;
        const AM_ProductRecord* p = nullptr;
        // Records the write through the base class, then passes it to the view. A value set
        // straight on the view can thus be read here but leaves no entry in writes, which is how
        // the audio check below tells the two ways apart.
        void setPreference(const char* g, const char* n, const char* value, int32_t id, int32_t kind,
                           bool save) override {
            PlainStore::setPreference(g, n, value, id, kind, save);
            v->setPreference(g, n, value, id, kind, *p, save, true);
        }
        // Asks the view and not the base's map, so a value that exists only in the view counts as
        // present. A missing record is answered with null, as the base does for an absent key.
        const char* readPreference(const char* g, const char* n, int32_t id) override {
            const AM_PreferenceRecord* r = v->getSetupPreferences(g, n, id);
            return r ? r->value : nullptr;
        }
    } store;
    // Both pointers have to be set before the first store call, since the overrides go through
    // them.
    store.v = &view;
    store.p = &product;
    kinit::CoreInterface engine;
    AM_ViewPreferences prefs;
    prefs.attach(&store, &engine);
    // Stored ahead of registration as the one value that must survive it. The log is cleared
    // afterwards, so it holds only what registration itself writes.
    store.setPreference("AllViews", "KeyControl", "YES", 0, 1, false);
    store.writes.clear();

    AM_ViewAlternatives alternatives;
    alternatives.add("a.txt", "Light", 0, 0);
    alternatives.add("b.txt", "Dark", 1, 0);
    std::vector<AM_PreferenceDescriptor> list;
    AM_ViewPreferences::collect(alternatives, list);
    CountingListener listener;
    int asked = 0;
    // The callback supplies the skin when DefaultSkin is missing. It answers Dark while the
    // descriptor's default is Light, so finding Dark stored shows that the callback came before
    // the default.
    prefs.registerAll(view, list, &listener, product, [&] {
        ++asked;
        return std::string("Dark");
    });
    EXPECT_TRUE(prefs.isRegistered());
    EXPECT_EQ(asked, 1);
    EXPECT_STREQ(store.readPreference("AllViews", "DefaultSkin", 0), "Dark");
    EXPECT_STREQ(store.readPreference("AllViews", "KeyControl", 0), "YES");
    EXPECT_STREQ(store.readPreference("AllViews", "Graphics Gamma", 0), "neutral");
    // Audio preferences are the engine's: stored in the view, asked for, never through the store.
    EXPECT_STREQ(view.getSetupPreferences("AudioPrefs", "SmoothMidiCtrls", 0)->value, "LIGHT");
    // rfind from position 0 can match only at the very start, so a result of 0 would mean the key
    // begins with that group.
    for (const auto& w : store.writes)
        EXPECT_NE(w.key.rfind("AudioPrefs/", 0), 0u) << w.key;
    EXPECT_EQ(engine.comsWith("AudioMan|COM_REQUEST_AUDIO_PREF|"), 6);
    // The defaults were written to the file; a second registration adds nothing and asks for no skin.
    EXPECT_FALSE(std::filesystem::is_empty(dir.path()));
    // Passing no listener here does not remove the first one: it still hears the changes made
    // below. The callback would answer Light, but DefaultSkin is already stored and so it is not
    // asked.
    prefs.registerAll(view, list, nullptr, product, [&] {
        ++asked;
        return std::string("Light");
    });
    EXPECT_EQ(asked, 1);

    // Listened to: gamma and audio ones; not KeyControl.
    view.setPreference("AllViews", "Graphics Gamma", "dark", 0, 1, product, false, true);
    view.setPreference("AllViews", "KeyControl", "NO", 0, 1, product, false, true);
    view.setPreference("AudioPrefs", "NKS Auto Map", "YES", 0, 3, product, false, true);
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"Graphics Gamma=dark", "NKS Auto Map=YES"}));

    std::vector<std::string> stopped;
    // The callback names each preference that was being listened to. That gives one skin, one
    // gamma and six audio names, eight in all, and KeyControl is not among them.
    prefs.unregisterAll(list, "Test", [&](const AM_PreferenceDescriptor& d) { stopped.push_back(d.key); });
    EXPECT_FALSE(prefs.isRegistered());
    EXPECT_EQ(stopped.size(), 8u); // DefaultSkin, Graphics Gamma and the six audio preferences
    EXPECT_EQ(stopped.front(), "DefaultSkin");
}

TEST(AM_ViewPreferences, OnlyAudioPreferencesReachTheEngine) {
    kinit::CoreInterface engine;
    AM_ViewPreferences prefs;
    // No store is attached, as telling the engine about a value does not need one.
    prefs.attach(nullptr, &engine);
    prefs.tellEngine("SmoothMidiCtrls", "OFF");
    prefs.tellEngine("Graphics Gamma", "dark");
    prefs.tellEngine("KeyControl", "YES");
    prefs.tellEngine("Control A Default", nullptr);
    // Two of the four calls leave a command. The text after the last bar is name:value, and a null
    // value leaves nothing after the colon.
    EXPECT_EQ(engine.coms, (std::vector<std::string>{"AudioMan|COM_SET_AUDIO_PREF|SmoothMidiCtrls:OFF",
                                                     "AudioMan|COM_SET_AUDIO_PREF|Control A Default:"}));
}

TEST(AM_ViewPreferences, AudioValuesTakeTheSpellingOfTheirList) {
    ktest::TempDir dir;
    AM_PreferencesView view("Prefs");
    view.setSupportFolder(dir.path());
    const AM_ProductRecord product = kviewman::product();
    // No list of names is attached to this preference yet, so the text is stored just as it was
    // given.
    AM_ViewPreferences::setAudioPreference(&view, product, "AudioPrefs", "SmoothMidiCtrls", "light");
    EXPECT_STREQ(view.getSetupPreferences("AudioPrefs", "SmoothMidiCtrls", 0)->value, "light");
    const AM_NameSlotArray& cc = AM_MidiControllerChoices();
    // Once the list is attached, the given none matches its entry None despite the different case,
    // and the list's spelling is what gets stored.
    view.attachValueNames(view.getSetupPreferences("AudioPrefs", "SmoothMidiCtrls", 0), cc.first(),
                          cc.count());
    AM_ViewPreferences::setAudioPreference(&view, product, "AudioPrefs", "SmoothMidiCtrls", "none");
    EXPECT_STREQ(view.getSetupPreferences("AudioPrefs", "SmoothMidiCtrls", 0)->value, "None");
    // Starts only now, so the message can come from no call but the one without a view.
    ktest::LogCapture log;
    AM_ViewPreferences::setAudioPreference(nullptr, product, "AudioPrefs", "SmoothMidiCtrls", "OFF");
    EXPECT_TRUE(log.contains("no Inst rec to provide for prefs"));
}

} // namespace viewpreferencestest
