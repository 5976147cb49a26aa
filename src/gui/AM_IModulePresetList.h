// A preset list as the view interface sees it: its name and kind, the current preset it shows, and
// the hand-over of a new current preset, which the list applies itself on its next tick. The preset
// browser's list implements it.
#pragma once

#include <cstdint>

class ModulePresetList;

class AM_IModulePresetList {
public:
    static constexpr std::int32_t kKindModule = 2; // presets of one module
    static constexpr std::int32_t kKindTuning = 4;

    virtual ~AM_IModulePresetList() = default;
    virtual const char* getName() const = 0;
    virtual std::int32_t getKind() const = 0;
    // The placeholder "..." until a preset is known.
    virtual const char* getCurrentPresetName() const = 0;
    virtual const char* getCurrentSuffix() const = 0;
    // Takes the list's own lock and sets its pending flag atomically; any thread.
    virtual void setPendingCurrentPreset(const char* name, const char* extension) = 0;
    // The parameter (global id) that receives the data of the list's entries: a tuning list's
    // table, the parameter after the tuning's name. 0 or less for none.
    virtual void setBoundParameter(std::int32_t id) = 0;
    // Preset stepping of the view manager's tick; nothing for lists that cannot step.
    virtual void loadPreviousPreset() {}
    virtual void loadNextPreset() {}
    // The view manager's browser commands: flip "show junk" and refill; set "show empty folders"
    // off, refill and tell the folders changed; show or hide the tag inspector.
    virtual void toggleShowJunk() {}
    virtual void hideEmptyFolders() {}
    virtual void toggleTagInspector() {}
    // The state of the list's preset database; 6 when it is ready (0 without a database).
    virtual std::int32_t getDatabaseState() const { return 0; }
    // Saves the current sound under the name; false when it was not saved (lists that cannot save).
    virtual bool savePreset(const char* name) {
        (void)name;
        return false;
    }
    // The current preset is one of the shipped bank's (its author is not the user).
    virtual bool currentPresetIsShipped() const { return false; }
    // The browser's model behind the list; none for lists that have none.
    virtual ModulePresetList* getPresetModel() { return nullptr; }
    // Reads the database's state again (a drag that started here may have moved presets).
    virtual void pollDatabase() {}
};
