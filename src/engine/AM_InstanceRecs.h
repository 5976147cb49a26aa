// Process-wide records, one per plug-in id, shared by every live engine instance of that id:
// the live instance count, the MIDI program list and bank folders, the public parameter table
// and the product's shared audio preferences. Hosts create, engage and destroy instances on
// several threads at once: the count, the lists, the table and the preferences pointer change only
// under AM_InstanceRecs::lock(), and the lists and the table stay unchanged from the engage that
// built them until the last instance goes, so engaged instances read them without it. The audio
// thread never takes the lock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AM_PreferencesAudio;
class CustomParamTable;

struct AM_MidiProgram {
    std::string path;
    std::string name; // at most 63 characters
    std::int32_t bank = 0;
    std::int32_t program = 0;
    std::vector<std::uint8_t> state; // the preset's binary parameter state
};

struct AM_InstanceRec {
    std::int32_t pluginId = 0; // 0: free
    std::int32_t instanceCount = 0;
    std::shared_ptr<CustomParamTable> customParamTable; // the public parameter table of this id, when read
    std::vector<std::string> midiBankFolders;
    std::vector<AM_MidiProgram> midiPrograms;
    AM_PreferencesAudio* preferences = nullptr; // not owned: lives until the process ends
    bool listsBuilt = false; // the lists and the table were built by an instance of this run

    // Frees the lists and the table; the preferences stay. Caller holds the lock.
    void clearLists_NoLock() {
        midiPrograms.clear();
        midiBankFolders.clear();
        customParamTable.reset();
        listsBuilt = false;
    }
};

namespace AM_InstanceRecs {
constexpr int kCount = 32;
// Held while a record's count, lists, table or preferences pointer change (any thread but audio).
std::mutex& lock();
AM_InstanceRec& at(int i);
// The record of that id, nullptr when none.
AM_InstanceRec* find(std::int32_t pluginId);
// Counts one instance: the id's record, else the first free one takes it; nullptr when all are taken.
AM_InstanceRec* addInstance(std::int32_t pluginId);
// Counts one instance less; at the last one the lists, the table and the preferences' MIDI map
// are freed. True then.
bool releaseInstance(AM_InstanceRec& record);
// The live instances of that record.
std::int32_t instanceCount(const AM_InstanceRec& record);
} // namespace AM_InstanceRecs
