// The preset browser model in tests: a GUI side over a real engine (its own "PFile", "PFold",
// "DFold" and state text), an object host whose recorder sees every broadcast, the editor's real
// preference records, and preset files written from the engine's own state.
#pragma once

#include "browser/AM_PresetListViewMan.h"
#include "browser/ModulePresetList.h"
#include "browser/PresetFileFolder.h"
#include "engine/KorvaneRig.h"
#include "foundation/AM_Object.h"
#include "foundation/AM_ObjectHost.h"
#include "foundation/AM_PreferencesView.h"
#include "foundation/AM_TimerClient.h"
#include "params/ParameterInfo.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ktest {

// The keys of a folder's entries, in order.
inline std::vector<std::string> entryKeys(const std::vector<PresetListItem>& entries) {
    std::vector<std::string> keys;
    for (const auto& e : entries)
        keys.push_back(e.key());
    return keys;
}

// Two messages are equal when the pointers are the same address; what they point to is not
// compared.
struct BrowserMessage {
    int message;
    int index;
    void* pointer;
    bool operator==(const BrowserMessage&) const = default;
};

// A registered object that keeps what the host delivers.
struct MessageRecorder final : AM_Object {
    std::vector<BrowserMessage> seen;
    void receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) override {
        // These two kinds are left out of seen, so a test compares just the other messages. They
        // still reach the base class below, as does everything else.
        if (kind != kMsgHostGone && kind != kMsgReplyAsked) seen.push_back({kind, index, data});
        AM_Object::receiveMessage(sender, kind, index, data);
    }
    // The message numbers in order, of those in the wanted set (all when empty).
    std::vector<int> numbers(const std::vector<int>& wanted = {}) const {
        std::vector<int> out;
        for (const auto& m : seen)
            if (wanted.empty() || std::find(wanted.begin(), wanted.end(), m.message) != wanted.end())
                out.push_back(m.message);
        return out;
    }
};

// Keeps the registered tasks without owning or running them, so a test can see who is waiting for
// idle time.
struct BrowserIdleTasks final : AM_IdleTaskList {
    std::vector<AM_TimerClient*> tasks;
    void addIdleTask(AM_TimerClient* task) override {
        // Registering a task twice keeps one entry, so a single removal is enough to take it out.
        if (std::find(tasks.begin(), tasks.end(), task) == tasks.end()) tasks.push_back(task);
    }
    void removeIdleTask(AM_TimerClient* task) override { std::erase(tasks, task); }
};

// Stands between the browser model and a real engine. Parameter, state and preference calls are
// passed to the engine and the preference records, so their effects are real; message boxes,
// refreshes and messages to other modules are only counted or recorded for the test to read.
// Public switches such as withRoot, stateEmpty and answers steer what the model is told.
class EngineViewMan final : public AM_PresetListViewMan {
public:
    // Declared before the engine, so it exists when the engine is built and is destroyed after it.
    KorvaneDataFolder data;
    KorvaneEngine engine;
    // Comes before root and recorder, which are attached to it, and therefore outlives both.
    AM_ObjectHost host{16};
    AM_Object root;
    MessageRecorder recorder;
    AM_PreferencesView prefs{"Editor"};
    AM_ProductRecord product;
    BrowserIdleTasks idle;
    std::vector<std::pair<std::string, std::string>> boxes;
    std::vector<std::string> interCom; // "addressees|subject|body"
    std::vector<std::int32_t> moduleRefreshes;
    int undoSteps = 0;
    int controlsRefreshes = 0;
    int installBroadcasts = 0;
    bool databaseReadyOnce = false;
    // Set to false, rootControl answers null, so the model can be tried without a root object.
    bool withRoot = true;
    std::function<void()> duringSetState; // runs inside every state hand-over
    // Saving and converting: the native error boxes ("caption|text") and the engine's answers.
    std::vector<std::string> errorBoxes;
    // The value saveFormat answers; a test changes it to choose another format.
    std::int32_t format = 1;
    bool instrument = true;
    std::function<void()> duringGetState; // runs inside every state request
    bool stateEmpty = false;              // the engine gives an empty state
    struct Question {
        std::string title, text;
        std::vector<std::string> labels;
    };
    std::vector<Question> questions;
    std::vector<std::string> answers; // taken in order; the last label once they run out
    // The questions as "title|text|label,label" lines.
    std::vector<std::string> questionTexts() const {
        std::vector<std::string> texts;
        for (const Question& q : questions) {
            std::string asked = q.title + "|" + q.text + "|";
            // The comma goes before each label but the first, so two labels read "Yes,No".
            for (std::size_t i = 0; i < q.labels.size(); ++i)
                asked += (i ? "," : "") + q.labels[i];
            texts.push_back(asked);
        }
        return texts;
    }

    EngineViewMan() {
        engine.engage();
        root.setHost(&host);
        recorder.setHost(&host);
        product.maker = "tavr";
        product.component = "Korvane";
        product.product = "Solo";
        // The GUI manager stores the defaults of the lists' preferences at start.
        std::vector<const PreferenceDefinition*> defs;
        ModulePresetList::appendPreferences(defs);
        // Without these stored defaults readPreference would find no record and answer nullopt for
        // the lists' settings.
        for (const PreferenceDefinition* d : defs)
            prefs.setPreference(d->section, d->key, d->defaultValue, d->first, 0, product, false, false);
    }
    ~EngineViewMan() override {
        // Both objects leave the host while it still exists, in the reverse order of joining.
        recorder.setHost(nullptr);
        root.setHost(nullptr);
    }

    // A preference changed on the preferences page: the records tell their listeners.
    void changePreference(const char* section, const char* key, const char* value, std::int32_t id = 0) {
        prefs.setPreference(section, key, value, id, 0, product, false, true);
    }
    std::string text(const char* module, const char* parameter) {
        const std::int32_t id = engine.getParameter(module, parameter);
        const auto* stored = static_cast<const char*>(engine.getParameterValueComplex(id, false));
        // A parameter without stored text reads as an empty string, so a null never reaches
        // std::string.
        return stored ? std::string(stored) : std::string();
    }
    void setText(const char* module, const char* parameter, const std::string& value) {
        // Takes the same way as the model's own writes, so a text that is too long is cut here as
        // well.
        setStringParameter(engine.getParameter(module, parameter), value);
    }
    // The engine's state with one value changed, as a native preset file's text.
    std::string presetWith(const char* module, const char* parameter, float value) {
        // Read first so that the engine can be put back; the caller gets a changed preset and the
        // engine keeps its old value.
        const float old = engine.value(module, parameter);
        engine.set(module, parameter, value);
        std::int32_t length = 0;
        const char* state = engine.getStateInfo(&length, 0, nullptr);
        // Copied before the old value is restored, so the text keeps the changed value whatever
        // the engine does with its buffer.
        std::string out(state, static_cast<std::size_t>(length));
        engine.set(module, parameter, old);
        return out;
    }

    AM_Object* rootControl() override { return withRoot ? &root : nullptr; }
    std::optional<std::string> readPreference(const std::string& section, const std::string& key,
                                              std::int32_t id) override {
        const AM_PreferenceRecord* r = prefs.getSetupPreferences(section.c_str(), key.c_str(), id);
        // A missing record gives nullopt, which the caller can tell apart from a record that holds
        // an empty value.
        return r ? std::optional<std::string>(r->value) : std::nullopt;
    }
    void storePreference(const std::string& section, const std::string& key, const std::string& value,
                         std::int32_t first, std::int32_t, bool) override {
        // The second index and the flag are not used; first serves as the record's id.
        prefs.setPreference(section.c_str(), key.c_str(), value.c_str(), first, 0, product, false, true);
    }
    AM_PreferencesView* preferences() override { return &prefs; }
    AM_IdleTaskList* idleTasks() override { return &idle; }
    void queueMessageBox(const std::string& title, const std::string& body) override {
        boxes.emplace_back(title, body);
    }
    std::string askQuestion(const std::string& title, const std::string& text,
                            const std::vector<std::string>& labels) override {
        // Recorded before an answer is chosen, so the question is kept whichever way it is
        // answered. A queued answer is returned as it stands, without checking that it is one of
        // the labels.
        questions.push_back({title, text, labels});
        if (!answers.empty()) {
            std::string answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        }
        return labels.empty() ? std::string() : labels.back();
    }
    AM_ProductNames productNames() override { return {product.maker, product.component, product.product}; }
    void beginUndoStep() override { ++undoSteps; }
    void requestControlsRefresh() override { ++controlsRefreshes; }
    // Ignored and not counted, unlike the refresh and undo calls above.
    void presetNameChanged() override {}
    void setPresetDatabaseReadyOnce() override { databaseReadyOnce = true; }
    void sendInstallFinished() override { ++installBroadcasts; }

    std::optional<std::int32_t> findParameterByName(const std::string& module,
                                                    const std::string& parameter) override {
        const std::int32_t id = engine.getParameter(module.c_str(), parameter.c_str());
        // The engine reports an unknown name with a negative id, which becomes nullopt here.
        return id >= 0 ? std::optional<std::int32_t>(id) : std::nullopt;
    }
    float getParameterValue(std::int32_t id) override { return engine.getParameterValue(id, false); }
    std::string getStringParameter(std::int32_t id) override {
        const auto* stored = static_cast<const char*>(engine.getParameterValueComplex(id, false));
        return stored ? std::string(stored) : std::string();
    }
    void setStringParameter(std::int32_t id, const std::string& value) override {
        const ParameterInfo* info = engine.getParameterInfo(id, false);
        // For a text parameter maxValue is used as the buffer size, terminating zero included.
        // With 32, the text is cut to 31 bytes and 32 are handed over.
        const std::size_t capacity = info ? static_cast<std::size_t>(info->maxValue) : 0;
        // An unknown parameter ends here too; without this check capacity - 1 would wrap to a huge
        // number and nothing would be cut.
        if (capacity == 0) return;
        const std::string cut = value.substr(0, capacity - 1);
        engine.setParameterValueComplex(id, cut.c_str(), static_cast<std::int32_t>(cut.size() + 1));
    }
    void setParameterData(std::int32_t id, const void* bytes, std::int32_t count) override {
        engine.setParameterValueComplex(id, bytes, count);
    }
    std::vector<char> getStateInfo(const std::string&) override {
        // Runs before stateEmpty is tested and the state is read, so the hook can still change
        // both for this very request.
        if (duringGetState) duringGetState();
        if (stateEmpty) return {};
        std::int32_t length = 0;
        const char* state = engine.getStateInfo(&length, 0, nullptr);
        // The name asked for is not used: the caller gets a copy of the engine's whole state, even
        // when it asks for one module.
        return std::vector<char>(state, state + length);
    }
    void setStateInfo(const char* bytes, std::uint32_t count, const std::string& name) override {
        if (duringSetState) duringSetState();
        // "Presets" means the whole state; any other name is taken as a module's.
        if (name == "Presets") {
            engine.setStateInfo(bytes, static_cast<std::int32_t>(count), 0);
            return;
        }
        // One module's state: the reader reads it into the selected module.
        const std::int32_t module = engine.findModuleId(name.c_str());
        // The module has to be selected before the state is read, since that reader writes into
        // the selected one. Afterwards the selection is set to 0, not to what it was before.
        engine.set("PCore", "SelMod", static_cast<float>(module));
        engine.setStateInfo(bytes, static_cast<std::int32_t>(count), 2);
        engine.set("PCore", "SelMod", 0.0f);
    }
    void sendInterComMessage(const std::string& to, const std::string& subject,
                             const std::string& body) override {
        interCom.push_back(to + "|" + subject + "|" + body);
    }
    std::optional<std::int32_t> findModuleRecord(const std::string& module) override {
        const std::int32_t id = engine.findModuleId(module.c_str());
        return id >= 0 ? std::optional<std::int32_t>(id) : std::nullopt;
    }
    void refreshModuleControls(std::int32_t moduleIndex) override { moduleRefreshes.push_back(moduleIndex); }

    std::int32_t saveFormat() override { return format; }
    std::vector<char> savePresetAsFxp() override {
        // Goes through getStateInfo, so duringGetState runs here too. The result is 60 bytes
        // longer than the state, and with stateEmpty it is just those 60 bytes.
        std::vector<char> state = getStateInfo("Presets");
        state.insert(state.begin(), 60, 'F'); // a stand-in host header
        return state;
    }
    std::vector<char> exportPatchXml() override {
        // A fixed text, so a test can recognise an exported file by its content.
        const std::string xml = "<patch/>\n";
        return {xml.begin(), xml.end()};
    }
    void setParameterValue(std::int32_t id, float value) override {
        engine.setParameterValue(id, value, false);
    }
    // Points at the member, so a test's change to product shows at once; the pointer is good as
    // long as this object lives.
    const AM_ProductNames* pluginInfo() override { return &product; }
    // A constant that does not follow changes to product.
    std::string productName() override { return "Korvane"; }
    bool isInstrument() override { return instrument; }
    void showErrorBox(const std::string& caption, const std::string& body) override {
        // Kept apart from boxes, so a test can tell an error box from a queued message.
        errorBoxes.push_back(caption + "|" + body);
    }
};

} // namespace ktest
