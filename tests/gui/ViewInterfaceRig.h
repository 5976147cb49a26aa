// The view interface over a real engine: a format-like subclass that reads and sets parameters of
// an engaged engine, a recording view manager with a real object host and control tree, ports with
// recording owners and preset lists that record their hand-overs.
#pragma once

#include "engine/EngineRig.h"
#include "foundation/AM_NameSlot.h"
#include "foundation/AM_ObjectHost.h"
#include "gui/AM_IViewInterfaceHost.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_GuiObject.h"
#include "params/AM_ParaMan.h"

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kgui {

// A GUI object that records what reaches it by name (receiveCom) and by broadcast (message 8, 35).
class RecordingObject : public AM_GuiObject {
public:
    RecordingObject(AM_IViewMan* manager, const char* objectName, std::uint32_t categories)
        : AM_GuiObject(manager) {
        setName(objectName);
        messageMask = categories;
    }
    void receiveCom(const char* subject, const char* body) override {
        named.push_back(std::string(subject) + "|" + body);
        if (onCom) onCom(subject, body);
    }
    void receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) override {
        if (kind == 8)
            broadcasts.push_back(currentSubject ? currentSubject() : std::string());
        else if (kind == 35)
            usage.push_back((index ? "+" : "-") + std::string(static_cast<const char*>(data)));
        else
            AM_GuiObject::receiveMessage(sender, kind, index, data);
    }
    std::vector<std::string> named, broadcasts, usage;
    std::function<void(const char*, const char*)> onCom;
    std::function<std::string()> currentSubject;
};

class RecordingViewMan : public AM_IViewInterfaceHost {
public:
    RecordingViewMan() : host(64) {}
    ~RecordingViewMan() override {
        delete root; // its tree before the host it is registered with
        root = nullptr;
    }
    // ---- AM_IViewMan ----
    std::int32_t nextRunningNumber() override { return running++; }
    AM_Colour* findColour(const char*) override { return nullptr; }
    void addColour(AM_Colour*) override {}
    AM_ParameterReadout* getParameterReadout(int i) override {
        return i == 0 || i == 1 ? &readouts[i] : nullptr;
    }
    void publishParameterReadout(int i, std::int32_t state) override {
        readouts[i].state = state;
        published.push_back(readouts[i].text);
    }
    // ---- AM_IViewInterfaceHost ----
    void receiveCom(const char* subject, const char* body) override {
        coms.push_back(std::string(subject) + "|" + body);
        if (onCom) onCom(subject, body);
    }
    AM_Tree* getRootControl() override { return root; }
    void broadcast(std::uint32_t mask, std::int32_t kind, std::int32_t argument, void* pointer) override {
        host.broadcast(nullptr, mask, kind, argument, pointer);
    }
    bool isAboutToBeDeleted() const override { return deleting; }
    void requestFullRefresh() override { ++fullRefreshes; }
    void requestModulationUpdate(bool force) override { modulationRequests.push_back(force); }
    void forwardIndicatorValue(float value) override { indicator.push_back(value); }
    void showPage(const char* pageName) override { pages.push_back(pageName); }
    void clearKeySelection() override { ++selectionClears; }

    // Adds a recording object under the root (the first one becomes the root) and registers it.
    RecordingObject* add(const char* objectName, std::uint32_t categories) {
        auto* object = new RecordingObject(this, objectName, categories);
        if (!root)
            root = object;
        else
            root->addChild(object);
        object->setHost(&host);
        return object;
    }

    AM_ObjectHost host;
    AM_GuiObject* root = nullptr;
    std::int32_t running = 1;
    AM_ParameterReadout readouts[2];
    std::vector<std::string> published, coms, pages;
    std::vector<bool> modulationRequests;
    std::vector<float> indicator;
    std::function<void(const char*, const char*)> onCom;
    int fullRefreshes = 0, selectionClears = 0;
    bool deleting = false;
};

// A control's side of ports: records every update it receives, in order.
class RecordingOwner : public AM_IPortOwner {
public:
    explicit RecordingOwner(std::string ownerName) : name(std::move(ownerName)) {}
    void setPortValue(std::int32_t port, const void* value) override {
        float v = 0.0f;
        std::memcpy(&v, value, sizeof v);
        log->push_back(name + ":" + std::to_string(port) + "=" + std::to_string(v));
    }
    void updateValueString(std::int32_t port, const void*) override { hints.push_back(port); }
    bool wantsValuesNow() const override { return shown; }
    std::string name;
    bool shown = true;
    std::vector<std::string> ownLog;
    std::vector<std::string>* log = &ownLog;
    std::vector<std::int32_t> hints;
};

// A port with its own descriptor; owner may be left null.
struct TestPort {
    explicit TestPort(RecordingOwner* owner_, std::int32_t index = 0) {
        descriptor.index = index;
        port.descriptor = &descriptor;
        port.owner = owner_;
    }
    AM_ViewPortDescriptor descriptor;
    AM_ViewPort port;
};

class TestPresetList : public AM_IModulePresetList {
public:
    TestPresetList(std::string listName, std::int32_t listKind) : name(std::move(listName)), kind(listKind) {}
    const char* getName() const override { return name.c_str(); }
    std::int32_t getKind() const override { return kind; }
    const char* getCurrentPresetName() const override { return current.c_str(); }
    const char* getCurrentSuffix() const override { return suffix.c_str(); }
    void setPendingCurrentPreset(const char* preset, const char* extension) override {
        pending.push_back(std::string(preset) + extension);
    }
    void setBoundParameter(std::int32_t id) override { bound = id; }
    ModulePresetList* getPresetModel() override { return model; }
    std::string name, current = "...", suffix = "vkp";
    ModulePresetList* model = nullptr; // a real list behind the stub, when a test gives one
    std::int32_t kind = 0, bound = 0;
    std::vector<std::string> pending;
};

// The format side over an engaged engine: module table and automatable table copied from the
// engine, values read and set through it, integer values written through their value names.
class EngineViewInterface : public AM_View_Interface {
public:
    explicit EngineViewInterface(ktest::TestEngine& e) : engine(e) {}

    // Copies the engine's module and parameter tables; attach does it too, a window test calls it
    // before it makes its manager.
    void prepare() {
        modules.clear();
        moduleCount = engine.getNumModules();
        for (std::int32_t m = 0; m < moduleCount; ++m)
            if (const AM_ModuleInfo* info = engine.getModuleInfo(m)) modules.emplace_back(*info);
        automatableCount = engine.getNumParameters(true);
        automatableTable.clear();
        for (std::int32_t i = 0; i < automatableCount; ++i)
            automatableTable.push_back(engine.getInternalIndex(i));
        values.assign(static_cast<std::size_t>(engine.getNumParameters(false)), 0.0f);
    }
    void attach(RecordingViewMan* manager) {
        prepare();
        setViewMan(manager);
        const ParameterInfo* selector = nullptr;
        for (std::int32_t i = 0; i < getNumParametersDefault(); ++i) {
            const ParameterInfo* info = getParameterInfo(i, false);
            if (info && (info->flags & AM_ParamFlag::kModSource) && info->kind() == AM_ParamKind::kInteger)
                selector = info;
        }
        if (selector) createModulatorList(selector);
        ready = true;
    }

    AM_IEditorEngine* getEngine() override { return &engine; }
    // The tick's sweep reads every watched value, as the formats with an engine in process do.
    void watchValues() { watchesValues = true; }
    const void* getParameterValue(std::int32_t id) override {
        const ParameterInfo* info = getParameterInfo(id, false);
        if (!info) return nullptr;
        if (info->kind() == AM_ParamKind::kComplex) {
            complexReads.push_back(id);
            return engine.getParameterValueComplex(id, false);
        }
        ++reads;
        values[static_cast<std::size_t>(id)] = engine.getParameterValue(id, false);
        return &values[static_cast<std::size_t>(id)];
    }
    void view_setParameter(std::int32_t id, const void* value) override {
        const ParameterInfo* info = getParameterInfo(id, false);
        if (info && value) {
            if (info->kind() == AM_ParamKind::kComplex) {
                const auto* text = static_cast<const char*>(value);
                const std::size_t n = strnlen(text, static_cast<std::size_t>(info->maxValue));
                engine.setParameterValueComplex(id, text, static_cast<std::int32_t>(n + 1));
            } else {
                float v = 0.0f;
                std::memcpy(&v, value, sizeof v);
                engine.setParameterValue(id, v, false);
            }
        }
        ++sets;
        AM_View_Interface::view_setParameter(id, value);
    }
    void formatParameterValue(std::int32_t id, const void* value, char* out, std::size_t outSize) override {
        const ParameterInfo* info = getParameterInfo(id, false);
        const AM_NameSlot* names = nullptr;
        const std::int32_t n = info && value ? engine.getParameterValueNames(id, names, false) : 0;
        if (n > 0 && names) {
            float v = 0.0f;
            std::memcpy(&v, value, sizeof v);
            const std::int32_t entry = static_cast<std::int32_t>(v - info->minValue);
            if (entry >= 0 && entry < n) {
                std::snprintf(out, outSize, "%.*s", 31, reinterpret_cast<const char*>(&names[entry]));
                return;
            }
        }
        AM_View_Interface::formatParameterValue(id, value, out, outSize);
    }
    std::unique_ptr<AM_IModulePresetList> createPresetList(const char* name, const char*, std::int32_t kind,
                                                           std::uint64_t count) override {
        if (!listsCanBeMade) return nullptr;
        lastCount = count;
        return std::make_unique<TestPresetList>(name, kind);
    }
    std::vector<ExportRow> getExportRows() const override { return rows; }
    ParameterInfo* findParameterByName(const char* moduleName, const char* parameterName) override {
        ++nameLookups;
        if (hidden == std::string(parameterName ? parameterName : "")) return nullptr;
        return AM_View_Interface::findParameterByName(moduleName, parameterName);
    }

    TestPresetList* addList(const char* name, std::int32_t kind) {
        return static_cast<TestPresetList*>(addModulePresetList(name, name, kind, 0));
    }
    std::int32_t idOf(const char* module, const char* parameter) {
        const ParameterInfo* info = findParameterByName(module, parameter);
        return info ? static_cast<std::int32_t>(info->ParamID) : -1;
    }
    void deliver(const char* text) { deliverComText(text); }
    std::int32_t firstOf(std::int32_t module) const {
        return firstParameter.at(static_cast<std::size_t>(module));
    }

    ktest::TestEngine& engine;
    std::vector<float> values;
    std::vector<ExportRow> rows;
    std::string hidden; // a parameter name this format pretends not to know
    bool listsCanBeMade = true;
    std::uint64_t lastCount = 0;
    int sets = 0;
    int reads = 0;                          // numeric values read
    std::vector<std::int32_t> complexReads; // the complex values read, in order
    int nameLookups = 0;
};

// Binary blocks travel whole, their declared size (the plain interface measures complex values as
// texts, which stops at the first NUL byte); every block send is counted, per parameter and in all.
class BlockViewInterface : public EngineViewInterface {
public:
    using EngineViewInterface::EngineViewInterface;
    void view_setParameter(std::int32_t id, const void* value) override {
        const ParameterInfo* info = getParameterInfo(id, false);
        if (info && value && info->kind() == AM_ParamKind::kComplex && !AM_ParamKind::isText(info->type)) {
            engine.setParameterValueComplex(id, value, static_cast<std::int32_t>(info->maxValue));
            ++blockSends[id];
            ++blockSets;
            AM_View_Interface::view_setParameter(id, value);
            return;
        }
        EngineViewInterface::view_setParameter(id, value);
    }
    std::map<std::int32_t, int> blockSends;
    int blockSets = 0;
};

} // namespace kgui

namespace kgui {

// An engaged engine with its editor side attached; the build adds the product's modules.
struct ViewRig {
    explicit ViewRig(std::function<void(ktest::TestEngine&)> build, std::int32_t metas = 0,
                     std::int32_t targets = 0) {
        engine.build = std::move(build);
        engine.description.hasModSources = true;
        if (metas > 0) engine.setMetaConfiguration(metas, targets);
        engine.engage();
        vi.attach(&viewMan);
    }
    ktest::TestEngine engine;
    RecordingViewMan viewMan;
    EngineViewInterface vi{engine};
};

} // namespace kgui
