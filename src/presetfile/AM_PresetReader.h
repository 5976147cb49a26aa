// The preset text reader: applies a preset text (as written by AM_PresetWriter, or older and
// hand-written ones) to a parameter manager: meta texts, values, locks, translation of saved
// modulation-source indices, texts and binary data from the data section, embedded scripts, and
// the defaulting of parameters that the text does not mention.
//
// Modes: 0 preset load, 1 project recall (only it applies "#lock" and changes locked and instance
// parameters), 2 module preset (the parameters of the module "SelMod" names).
//
// Thread: the one that applies the state; no lock is taken. A reading started from a script of
// another reading is allowed up to 8 levels deep and decodes into its own buffer.
#pragma once

#include "presetfile/AM_PresetModel.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class AM_PresetReader {
public:
    enum Mode : int { kPresetLoad = 0, kProjectRecall = 1, kModulePreset = 2 };
    static constexpr int kMaxNesting = 8;

    // Kept by the manager across readings: the nesting level and one data buffer per level.
    struct Buffers {
        int level = 0;
        bool loading = false;
        std::vector<std::uint8_t> data[kMaxNesting];
    };

    AM_PresetReader(AM_PresetModel& model, Buffers& buffers) : model_(model), buffers_(buffers) {}
    AM_PresetReader(const AM_PresetReader&) = delete;
    AM_PresetReader& operator=(const AM_PresetReader&) = delete;

    // Reads text[0, length), which may be changed in place (the engine root hands in its own copy).
    // The zero byte ends the text too.
    void setStateInfo(char* text, std::size_t length, int mode);

    // A value a script sets while this thread reads a preset counts as given by the text, so the
    // defaults the reading applies at its end leave it alone. Does nothing outside a reading.
    static void markGiven(int index);

private:
    AM_PresetModel& model_;
    Buffers& buffers_;
};

// The quoted value of a meta key ("Author:") in the meta block of text: returns its length and
// stores the offset of its first character, or returns 0 and stores 0. The key only counts at the
// start of a line, so a value that holds the text of a key cannot stand in for it.
std::size_t AM_findMetaField(const char* key, std::string_view text, std::size_t* offset);
