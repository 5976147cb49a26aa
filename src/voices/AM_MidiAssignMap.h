// The MIDI controller assignment table of one product: rows that bind a channel and controller to
// a parameter, and the controller pages that page-navigation rows move between. The engine and the
// editor each keep one map; they meet only through the assignment file and the change count.
//
// Locks: a process-wide file mutex serialises every read and write of assignment files; each map
// has its own mutex around its tables; a third mutex guards the change count. The file mutex is
// always taken before a map's mutex; none is recursive, so callers of readFile, writeFile,
// parseText, removeParameter, removeAssignment and the row edits below must not hold the map's lock.
//
// The preference records of the foundation hold the maps through AM_IMidiAssignMap; find and
// obtain hand out the map a record holds, made here.
#pragma once

#include "foundation/AM_IMidiAssignMap.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

class AM_IParameterProvider;
class AM_PreferencesAudio;
class AM_PreferencesView;

struct MidiAssignment {
    uint8_t channel = 0;          // 1..16, 0 = any channel
    uint8_t controller = 0;       // 0..127; a 14-bit row on 0..31 pairs it with controller + 32
    int32_t parameter = 0;        // global parameter index, -1 = none
    uint8_t mode = 0;             // index into AM_MidiAssignModeNames
    uint8_t page = 0;             // controller page, 0 = none
    int32_t encoderRemainder = 0; // relative movement not yet applied; never stored in the file
    uint8_t type = 0;             // index into AM_MidiCCModeNames
    uint8_t fromText = 0;         // 1 when made from an assignment line, 0 when learned
    uint8_t pageOnly = 0;         // the line's "Yes"/"No"
};

struct MidiAssignPage {
    char name[24] = {}; // at most 23 characters
    uint8_t id = 0;
    uint8_t left = 0, right = 0, up = 0, down = 0; // neighbour page numbers, 0 = none
};

class MidiAssignMap : public AM_IMidiAssignMap {
public:
    static constexpr int32_t kRowCapacity = 1024;
    static constexpr int32_t kMaxRows = 1023; // every count set is clamped to this
    static constexpr int32_t kPageCapacity = 128;
    static constexpr int32_t kMaxPages = 127;
    // Characters of a file line that the reader uses; the rest (a long comment) is dropped.
    static constexpr int32_t kLineLimit = 127;

    MidiAssignMap();
    ~MidiAssignMap() override;
    MidiAssignMap(const MidiAssignMap&) = delete;
    MidiAssignMap& operator=(const MidiAssignMap&) = delete;

    // The engine-side map of a product's record; nullptr before one was made. Any thread.
    static MidiAssignMap* find(const AM_PreferencesAudio& record);
    // The same, made by the first caller that finds none. Any thread.
    static MidiAssignMap& obtain(AM_PreferencesAudio& record);
    // The editor's map of a preferences view, made on first use. Editor thread.
    static MidiAssignMap& obtain(AM_PreferencesView& view);

    // The map's mutex, for code that edits rows in place (MIDI learn, clear).
    void lock();
    void unlock();
    // The lock without waiting (the audio thread); true when taken.
    bool tryLock();

    // Caller holds the map's lock. Counts above 1023 (compared unsigned, so negative ones too)
    // become 1023 and are logged.
    void setNumberOfMIDIassigns(int32_t count);
    // Caller holds the map's lock for a consistent answer.
    int32_t getNumberOfMIDIassigns() const { return rowCount; }
    int32_t getNumberOfPages() const { return pageCount; }
    // Row i, 0 <= i < kRowCapacity; caller holds the lock while it reads or edits it.
    MidiAssignment& row(int32_t i) { return rows[i]; }
    const MidiAssignment& row(int32_t i) const { return rows[i]; }
    const MidiAssignPage& page(int32_t i) const { return pages[i]; }

    // Row edits that take the map's lock around themselves. append refuses once 1023 rows exist;
    // replace and removeAt refuse an index outside 0..count-1. Each returns whether it changed the map.
    bool appendAssignment(const MidiAssignment& row);
    bool replaceAssignment(int32_t index, const MidiAssignment& row);
    bool removeAssignmentAt(int32_t index) override;
    // The same by assignment line (see AM_IMidiAssignMap).
    LineEdit replaceAssignmentLine(int32_t index, const char* line, AM_IParameterProvider* provider) override;
    LineEdit appendAssignmentLine(const char* line, AM_IParameterProvider* provider) override;
    // Appends a page (name cut to 23 characters); false once 127 pages exist.
    bool appendPage(const MidiAssignPage& page);

    // Removes every row on parameter; the rest keep their order.
    void removeParameter(int32_t parameter);
    // Removes the row at that address of the row table; any other address changes nothing.
    void removeAssignment(const MidiAssignment* row);

    // The file's name (getFilePath) and the count of written files (getChangeCount) come with
    // AM_IMidiAssignMap.

    // Replaces the map's pages and rows with the file's; false (map unchanged) when the file is
    // missing or empty.
    static bool readFile(const std::filesystem::path& path, MidiAssignMap& map,
                         AM_IParameterProvider* provider);
    // Writes the whole map beside the file and renames it over the old one, then raises the change
    // count. False on any error; the old file and the count then stay as they were.
    static bool writeFile(const std::filesystem::path& path, MidiAssignMap& map,
                          AM_IParameterProvider* provider);
    bool writeToFile(const std::filesystem::path& path, AM_IParameterProvider* provider) override {
        return writeFile(path, *this, provider);
    }
    // Replaces the map's pages and rows with those of a whole file's text (length bytes, or up to a
    // NUL). Returns true.
    static bool parseText(const char* text, size_t length, MidiAssignMap& map,
                          AM_IParameterProvider* provider);
    // One assignment line into row; false when it is no assignment of a known parameter (row then
    // keeps what it held).
    static bool parseAssignment(const char* line, MidiAssignment* row, AM_IParameterProvider* provider);
    // The row's assignment line with its line feed.
    static std::string formatAssignment(const MidiAssignment& row, AM_IParameterProvider* provider);
    // Writes the line into buffer (cut to size - 1 and terminated); returns the full line's length.
    static int32_t formatAssignment(char* buffer, size_t size, const MidiAssignment& row,
                                    AM_IParameterProvider* provider);

    // "// Global MidiCC Map" and two empty lines.
    const std::string& headerText();

private:
    static std::mutex& fileMutex();
    void removeIf_NoLock(const MidiAssignment* only, int32_t parameter);

    std::mutex mutex;
    MidiAssignment* rows = nullptr;  // kRowCapacity rows, tracked memory
    MidiAssignPage* pages = nullptr; // kPageCapacity pages, tracked memory
    int32_t rowCount = 0;
    int32_t pageCount = 0;
    std::string header;
};
