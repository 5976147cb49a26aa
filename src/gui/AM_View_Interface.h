// The editor side of one plug-in instance: the one object through which the controls reach the
// engine's parameters and the engine's messages reach the controls.
//
// How the parts fit. A format adapter derives from it, gives access to the engine (getEngine,
// getParameterValue, view_setParameter) and fills the module table before setViewMan. Ports of
// controls register in the connection table (8 per parameter); engine and host changes come in
// through extern_setParameter and reach every connected port; GUI changes leave through
// view_setParameter. InterCom texts travel through the engine's "iCom" parameters: "iMSG" out,
// "MSGqd"/"iMSGt" in (pollInterCom, every timer tick). On top of that: meta targets of "PCore",
// modulator names and usage marks, the owned preset lists, per-module state and the XML export.
//
// Files: AM_View_Interface.cpp (set-up, routing, connections, lookups, locks),
// AM_View_InterfaceCom.cpp (InterCom), AM_View_InterfaceMeta.cpp (meta targets, modulators),
// AM_View_InterfacePresets.cpp (preset lists, module state, module selection, export),
// AM_View_InterfaceMatrix.cpp (the modulation matrices).
//
// Threads: editor thread only. Nothing here holds the InterCom mutex while it delivers.
#pragma once

#include "gui/AM_IModulePresetList.h"
#include "gui/AM_ShownValues.h"
#include "gui/AM_ViewModuleRecord.h"
#include "gui/AM_ViewPort.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AM_IEditorEngine;
class AM_ModMatrixAccess;
class AM_IViewInterfaceHost;
struct ParameterInfo;

class AM_View_Interface {
public:
    static constexpr std::int32_t CONNECTIONS_PER_PARAMETER = 8;
    static constexpr std::int32_t kMaxMetaTargets = 16;
    static constexpr std::int32_t kComTextLimit = 1024; // characters of one polled message read
    static constexpr std::int32_t kComNameLimit = 32;   // longest addressee or subject sent
    static constexpr std::int32_t kModulatorNameSize = 32;
    static constexpr std::int32_t kUsageBitsPerPass = 23;
    static constexpr std::uint32_t kInitialUsageMask = 0x8fffffffu;

    // InterCom category names, bit k for entry k.
    static const char* const kCategoryNames[16];

    AM_View_Interface();
    virtual ~AM_View_Interface();
    AM_View_Interface(const AM_View_Interface&) = delete;
    AM_View_Interface& operator=(const AM_View_Interface&) = delete;

    // ---- engine access (format) ----
    // The record of index (a host automation index when automatableOnly); nullptr without an engine.
    virtual ParameterInfo* getParameterInfo(std::int32_t index, bool automatableOnly);
    virtual std::int32_t getNumParameters(bool automatableOnly);
    virtual std::int32_t getNumParametersDefault();
    virtual std::int32_t getNumModules();
    virtual AM_IEditorEngine* getEngine() { return nullptr; }
    // Pointer to the current value: a float for numeric kinds, the text or data for complex kinds.
    // Valid until the next call. nullptr in the base.
    virtual const void* getParameterValue(std::int32_t id);
    virtual float getParameterFloat(std::int32_t id);
    // Whether "updCplx" may name a module: without an engine in process, always.
    bool complexUpdateWaiting();

    // ---- modules ----
    virtual const AM_ViewModuleRecord* findModuleByName(const char* name);
    virtual const AM_ViewModuleRecord* getModuleRecord(std::int32_t number);
    const AM_ViewModuleRecord* findModuleByLongName(const char* text);
    const AM_ViewModuleRecord* setModuleMarkByName(const char* name, bool on);
    const AM_ViewModuleRecord* setModuleMarkByLongName(const char* text, bool on);
    bool isModuleMarked(const char* name);

    // ---- set-up ----
    virtual void setViewMan(AM_IViewInterfaceHost* viewMan);
    AM_IViewInterfaceHost* getViewMan() const { return viewMan; }
    bool isReady() const { return ready; }

    // ---- routing ----
    virtual void refreshAllParameters() { refreshModuleParameters(-1); }
    virtual void refreshModuleParameters(std::int32_t moduleNumber);
    // GUI to engine; the formats send to engine and host, then call this.
    virtual void view_setParameter(std::int32_t id, const void* value);
    // Engine or host to GUI: every connected port in slot order.
    virtual void extern_setParameter(std::int32_t index, const void* value, bool automatable);
    // The tick's sweep (formats that set watchesValues): every numeric parameter with a control
    // whose value moved since its controls last showed it, shown now; the number shown.
    std::int32_t showMovedValues();
    // Whether a value the engine answers may have moved since `stamp` was taken, which it then
    // holds: a set from anywhere, the format's own value in flight, and with blocks also the audio
    // side's rendering (meters, held notes). Always true where the engine is not in this process.
    bool valuesMovedSince(std::uint64_t& stamp, bool withBlocks);
    // A control bound to id was shown or hidden: the sweep's list follows at the next tick, and a
    // value that moved while it was hidden is shown now, before it is painted.
    void portShownChanged(std::int32_t id, bool shown);
    virtual void formatParameterValue(std::int32_t id, const void* value, char* out, std::size_t outSize);
    virtual void touchParameter(std::int32_t id, bool begin) { (void)id, (void)begin; }
    std::int32_t getParameterIdSafe(std::int32_t index, bool automatable);
    void selectPage(std::int32_t id, const void* value);
    virtual void selectPageByNumber(std::int32_t n);
    void setStringParameter(const ParameterInfo* record, const char* text);

    // ---- connections ----
    virtual bool connect(AM_ViewPort* port, std::int32_t parameterId, bool connect);
    virtual ParameterInfo* findParameterByName(const char* moduleName, const char* parameterName);
    virtual void reportUnconnectedParameters();
    virtual bool isParameterConnected(std::int32_t id) const;
    // The port in slot (0..7) of a parameter; nullptr when empty or out of range.
    AM_ViewPort* getConnection(std::int32_t id, std::int32_t slot) const;

    // ---- locks and relevance ----
    virtual void setParameterLocked(ParameterInfo* record, bool lock);
    virtual bool isModulationRelevant(const ParameterInfo* record) const;

    // ---- InterCom ----
    virtual void sendInterComMessage(const char* addressees, const char* subject, const char* body);
    virtual void pollInterCom();
    virtual const char* getCurrentComBody() const { return currentBody; }
    virtual const char* getCurrentComSubject() const { return currentSubject; }

    // ---- meta targets ----
    std::int32_t beginMetaIteration();
    std::int32_t getMetaTargetCount() const { return metaTargetCount; }
    const char* nextMetaName();
    // Assigns parameter p to slot k of meta m (k -1: the slot already holding p, else the lowest free).
    virtual void getMidiLearnLabel(std::int32_t meta, std::int32_t parameterId, std::int32_t slot);
    std::int32_t getMetaTarget(std::int32_t meta, std::int32_t slot);

    // ---- modulators ----
    virtual void buildModulatorNames(const ParameterInfo* selector);
    virtual void createModulatorList(const ParameterInfo* selector);
    const char* getModulatorName(std::int32_t i) const;
    std::int32_t getModulatorCount() const { return modulatorCount; }
    bool hasModulatorNames() const { return !modulatorNames.empty(); }
    std::int32_t findModuleIndex(const char* name, std::int32_t currentIndex) const;
    virtual void updateModulationIndicators(bool force);

    // ---- preset lists, module state, selection, export ----
    virtual void presentPresetChanged();
    // The host changed the preset (a state, a program): the open editor shows it; each format says how.
    virtual void nativePresetChanged() {}
    // "PCore" "PFile" (at most 255 characters) without its extension.
    std::string getPresetnameFromState();
    // The engine's state text; for a list of one module's presets only that module's parameters.
    virtual std::vector<char> getStateInfo(const char* listName);
    // Hands state text (bytes with its terminating zero) to the engine, read as preset text.
    virtual void setStateInfo(const char* text, std::uint32_t bytes, const char* listName);
    virtual AM_IModulePresetList* addModulePresetList(const char* name, const char* shortName,
                                                      std::int32_t kind, std::uint64_t count);
    virtual void addTuningMenuItem(char* out, std::size_t outSize, const ParameterInfo* tuning);
    virtual AM_IModulePresetList* findPresetList(const char* name) const;
    // Every preset list of that name polls its database.
    void pollPresetLists(const char* name);
    const char* getPresetExtension() const { return presetExtension; }
    virtual void selectModule(const char* name, std::intptr_t tag);
    std::int32_t getSelectedModule() const { return selectedModule; }
    const std::string& getSelectedModuleName() const { return selectedModuleName; }
    // The XML patch; false (and what was written) when a row's parameter is missing.
    virtual bool exportPatchXml(std::string& out);
    virtual void setPresetSaveFormat(std::int32_t format) { saveFormat = format; }
    virtual std::int32_t getPresetSaveFormat() const { return saveFormat; }
    virtual bool offersFormatChoice() const { return false; }
    virtual void clearPresetLists() { presetLists.clear(); }
    // Deletes the lists made for that GUI manager, which is going away.
    void releasePresetListsOf(const AM_IViewInterfaceHost* manager);
    virtual void resetViewManSelection();

    // The modulation matrices, found on the first call and kept (the modulation assigner reads them).
    const std::vector<AM_ModMatrixAccess>& getModulationTargets();
    // Keeps the old value of a parameter that a matrix helper is about to reset; the control base
    // turns it into an undo record. Nothing in the base.
    virtual void collectParameterUndo(const char* undoText, const ParameterInfo& parameter) {
        (void)undoText, (void)parameter;
    }

    // ---- native dialogs ----
    // The native window that parents the editor's dialogs; none in the base.
    virtual void* getDialogParent() { return nullptr; }
    // Bytes a preset name may take, terminator included, and the list a saved preset goes to
    // (nullptr: "Presets").
    virtual std::int32_t getPresetNameCapacity() const { return 128; }
    virtual const char* getSavePresetListName() const { return nullptr; }

    // ---- format hooks ----
    virtual void setWindowSize(std::int32_t width, std::int32_t height) { (void)width, (void)height; }
    virtual std::int32_t loadFile(std::int32_t kind, const char* path) {
        (void)kind, (void)path;
        return 0;
    }
    virtual void flushGestures() {}
    virtual void externSetPresetName(const char* name) { (void)name; }
    // The editor's main preset list made a preset current (loaded or saved from the browser): the
    // format tells the host where it has a way. Nothing in the base.
    virtual void presetLoadedInEditor(const char* name) { (void)name; }
    // The current sound as the host format's preset file; empty where the format has none.
    virtual std::vector<std::uint8_t> savePresetAsFxp() { return {}; }
    // The editor is closing (its view manager shuts down).
    virtual void editorClosing() {}
    // The view manager's tick is over.
    virtual void timerDone() {}
    // The host's own context-menu items for a parameter (a VST3 host's automation items); none
    // in the base. The list stays valid for runHostMenuItem until the next call.
    struct HostMenuItem {
        std::string text;
        bool separator = false, disabled = false, checked = false;
    };
    virtual std::vector<HostMenuItem> getHostMenuItems(std::int32_t id) {
        (void)id;
        return {};
    }
    // Runs item n of the list last given; false when there is no such item.
    virtual bool runHostMenuItem(std::int32_t n) {
        (void)n;
        return false;
    }
    // A press on a control whose parameter the host may take (automatable); true when it took it.
    virtual bool handleParameterClick(std::int32_t id, std::uint32_t modifiers) {
        (void)id, (void)modifiers;
        return false;
    }

    // The product's export rows: module short name, parameter short name, property name.
    struct ExportRow {
        const char* module;
        const char* parameter;
        const char* property;
    };

protected:
    // A new preset list; the preset browser's list comes from the process-wide preset manager.
    // nullptr when none can be made (the base makes none).
    virtual std::unique_ptr<AM_IModulePresetList> createPresetList(const char* name, const char* shortName,
                                                                   std::int32_t kind, std::uint64_t count);
    // The product's export description; the base has none.
    virtual const char* getExportDeviceName() const { return "Korvane"; }
    virtual const char* getExportProductId() const { return "com.tavr.korvane"; }
    virtual std::vector<ExportRow> getExportRows() const { return {}; }

    // Delivers one polled message text (at most kComTextLimit characters are read).
    void deliverComText(const char* text);
    // Selects the module of a module list in "PCore" "SelMod" (the state text then holds that
    // module only); the selector's record, or null when nothing was selected.
    const ParameterInfo* selectModuleOfList(const char* listName);
    void clearModuleSelection(const ParameterInfo* select);

    bool ready = true;          // a format may hold the tick off until its engine is up
    bool watchesValues = false; // reading every value each tick is cheap for this format
    // A value this format answers moved without the engine's count moving (a value in flight).
    void noteValuesMoved() { ++localValueChanges; }
    AM_IViewInterfaceHost* viewMan = nullptr;
    std::vector<AM_ViewPort*> connections; // 8 per parameter, parameter-major
    std::vector<std::unique_ptr<AM_IModulePresetList>> presetLists;
    std::int32_t moduleCount = 0; // filled by the format before setViewMan
    std::vector<AM_ViewModuleRecord> modules;
    std::vector<std::int32_t> firstParameter; // per module number; -1 when it has none
    std::int32_t selectedModule = -1;
    std::string selectedModuleName;
    std::intptr_t selectionTag = 0;
    std::int32_t saveFormat = 1;
    const char* presetExtension = "vkp";
    std::int32_t metaParameterCount = 0;
    std::int32_t metaTargetCount = 0;
    std::int32_t metaCursor = 0;
    std::int32_t modulatorCount = 0;
    std::vector<char> modulatorNames; // 32 bytes each, ended by an empty name
    std::int32_t usageIds[2] = {-1, -1};
    std::uint32_t lastUsageMasks[2] = {kInitialUsageMask, kInitialUsageMask};
    std::int32_t automatableCount = 0;
    std::vector<std::int32_t> automatableTable; // host automation index to parameter id
    std::int32_t ledId = -1, pageId = -1, pagesOnId = -1;
    float queuedComCount();
    std::int32_t comQueueId = -1; // the InterCom queue's count, found at the first poll
    const char* currentSubject = nullptr;
    const char* currentBody = nullptr;

private:
    class MatrixProvider;
    struct MatrixCacheDeleter {
        void operator()(MatrixProvider* provider) const;
    };
    std::unique_ptr<MatrixProvider, MatrixCacheDeleter> matrixCache;
    AM_ShownValues shownValues;
    std::uint64_t sweptStamp = 0;        // valuesMovedSince as the last sweep began
    std::uint32_t localValueChanges = 0; // noteValuesMoved
    std::uint64_t unstampedReads = 0;    // without an engine here every stamp is new
    // Whether the sweep reads id: a control bound to it is shown or needs its value while hidden.
    bool wantsValueNow(std::int32_t id) const;

    void removeFromSlots(AM_ViewPort* port, std::int32_t id);
    std::int32_t collectConnectedPorts(std::int32_t index, bool automatable, AM_ViewPort** out);
};
