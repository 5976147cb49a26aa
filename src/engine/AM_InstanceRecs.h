// Process-wide records, one per plug-in id, shared by every live engine instance of that id:
// the live instance count, the MIDI program list and bank folders, the public parameter table
// and the product's shared audio preferences. Used from the main thread only (construction,
// engage, idle, destruction); no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AM_PreferencesAudio;
class CustomParamTable;

struct AM_MidiProgram {
    std::string path;
    std::string name;     // at most 63 characters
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

    // Frees the lists and the table; the preferences stay.
    void clearLists() {
        midiPrograms.clear();
        midiBankFolders.clear();
        customParamTable.reset();
    }
};

namespace AM_InstanceRecs {
constexpr int kCount = 32;
AM_InstanceRec& at(int i);
// The record of that id, nullptr when none.
AM_InstanceRec* find(std::int32_t pluginId);
// Counts one instance: the id's record, else the first free one takes it; nullptr when all are taken.
AM_InstanceRec* addInstance(std::int32_t pluginId);
} // namespace AM_InstanceRecs
