// What the preset text writer and reader need of a parameter manager and its engine.
//
// The preset text is written from and read into the parameter manager's table of parameter records
// (global index = position in the table) and its modules. The writer (AM_PresetWriter) and the
// reader (AM_PresetReader) reach them only through this interface, which the parameter manager
// implements; tests implement it with a small engine of their own.
//
// Thread: whichever thread writes or applies the state; the interface takes no lock.
#pragma once

#include "foundation/AM_NameSlot.h"
#include "params/ParameterInfo.h"
#include "presetfile/AM_ScriptHandOver.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

struct AM_ProductNames;

// A name-keyed translator of presets written by another product. This product registers none.
class AM_PresetAdapter {
public:
    virtual ~AM_PresetAdapter() = default;
    virtual bool acceptsModule(const char* moduleName) = 0;
    // Returns the name to look up instead; may return its argument.
    virtual const char* translateParameterName(const char* parameterName) = 0;
    virtual void finish() = 0;
    virtual bool hasDefaults() = 0;
    virtual void begin() = 0;
    virtual void setVersion(std::uint32_t version) = 0;
};

// The seven meta texts, in the order they are written and read.
enum class AM_MetaField : int { Bank, Author, Description, Usage, Categories, Features, Character, Count };

class AM_PresetModel {
public:
    virtual ~AM_PresetModel() = default;

    // Identity written after "#AM=" and "#Vers=".
    virtual const char* productName() const = 0;
    virtual std::uint32_t engineVersion() const = 0;
    virtual void setEngineVersion(std::uint32_t version) = 0;

    // The parameter table. Records are mutable: the writer and reader set and clear flag bits.
    virtual int parameterCount() const = 0;
    virtual ParameterInfo* parameter(int index) = 0;
    virtual float parameterValue(int index) const = 0;
    // Applies a plain value at once (no ramp); complex parameters are left alone. Value lines never
    // reach meters; the reader writes one meter itself, its flag "outDtd", which a model may store.
    virtual void setParameterValue(int index, float value) = 0;
    // Value names of a parameter (for source selectors the source list); 0 when there are none.
    virtual int parameterValueNames(int index, const AM_NameSlot** names) const = 0;
    // The storage of a complex parameter (maxValue bytes), null when it has none.
    virtual void* complexData(int index) = 0;
    // Stores size bytes into a complex parameter; false (logged) when they do not fit.
    virtual bool setComplexData(int index, const void* data, std::size_t size) = 0;
    // The module's own reset of a complex parameter to its default; false when it has none.
    virtual bool resetComplexParameter(int index) = 0;
    // Tells the host that a parameter changed (host callback kind 1, the global id).
    virtual void parameterChangedByPreset(int index) = 0;

    // Modules, addressed by module index.
    virtual int moduleCount() const = 0;
    // Short name and long name; null when no module has the index.
    virtual const char* moduleShortName(int module) const = 0;
    virtual const char* moduleLongName(int module) const = 0;
    virtual bool moduleActive(int module) const = 0;
    // Module index of the parent in the module tree, -1 at the root.
    virtual int moduleParent(int module) const = 0;
    // Tree mark 4: the module takes part in module presets of its ancestors.
    virtual bool moduleMarkedForPresets(int module) const = 0;
    // First global index and number of the module's parameters.
    virtual int moduleFirstParameter(int module) const = 0;
    virtual int moduleParameterCount(int module) const = 0;
    // The module whose short name (or an alternative name) equals name, -1 when none.
    virtual int findModule(std::string_view name) const = 0;
    // Equal, or one trailing character more or less.
    virtual bool moduleMatchesShortName(int module, std::string_view name) const = 0;
    // Module index of the parameter manager itself ("PCore").
    virtual int coreModule() const = 0;
    // Global index of a module's parameter by short names, -1 when none.
    virtual int findParameter(std::string_view module, std::string_view parameter) const = 0;

    // Modulation-source name lists: the primary list, or its secondary subset.
    virtual int sourceCount(bool secondary) const = 0;
    virtual const char* sourceName(bool secondary, int index) const = 0;

    // Meta texts. hasMetaTexts: all seven buffers exist (a whole preset writes them).
    virtual bool hasMetaTexts() const = 0;
    virtual std::string_view metaText(AM_MetaField field) const = 0;
    virtual void setMetaText(AM_MetaField field, std::string_view text) = 0;

    // Message to the host object (88 around writing, 89 around reading).
    virtual void sendToHost(int message, int index, void* data) = 0;

    // Engine overrides set by developer switch lines, and whether those lines are honoured.
    virtual bool developerSwitches() const { return false; }
    virtual void setOverride(int /*which*/, int /*value*/) {}
    virtual int getOverride(int /*which*/) const { return 0; }
    // The product's folder names and the plug-in version (the state dump of override 3 is named
    // and placed by them); nullptr and 0 when unknown.
    virtual const AM_ProductNames* productRecord() const { return nullptr; }
    virtual std::uint32_t pluginVersion() const { return 0; }

    // The module the reader or writer is at (-1 none), which scripts name "Current".
    virtual void setCurrentModule(int /*module*/) {}

    // Value ramps of the manager: stopped when a preset starts, restarted after it.
    virtual void stopRamps() {}
    virtual void restartRamps() {}

    // The translator of another product's presets, null when none is registered.
    virtual AM_PresetAdapter* findPresetAdapter(std::string_view /*productName*/) { return nullptr; }

    // The machine that runs "<? ... ?>" blocks, created on the first block of a reading; null:
    // blocks are skipped.
    virtual std::unique_ptr<AM_ScriptHandOver> createScriptHandOver() { return nullptr; }
};
