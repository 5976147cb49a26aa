// What the preference records need of a MIDI assignment map. The map itself (voices'
// MidiAssignMap) sits above the foundation: the records own their maps through this interface, and
// whoever asks a record for its map first hands in the factory that makes it. The name of a
// product's assignment file and the count of written assignment files are plain foundation
// matters, so they live here and both sides share them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

class AM_IParameterProvider;

class AM_IMidiAssignMap {
public:
    // Outcome of a row command given as an assignment line.
    enum class LineEdit { kDone, kNoAssignment, kRefused };

    virtual ~AM_IMidiAssignMap() = default;

    // The row commands take the map's lock themselves: callers must not hold it.
    // Parses line (an unparsable one is logged), then puts the row at index; kNoAssignment when the
    // line is no assignment of a known parameter, kRefused for an index outside 0..count-1.
    virtual LineEdit replaceAssignmentLine(int32_t index, const char* line,
                                           AM_IParameterProvider* provider) = 0;
    // Parses line, then appends the row; kRefused once the map holds its most rows.
    virtual LineEdit appendAssignmentLine(const char* line, AM_IParameterProvider* provider) = 0;
    // Removes row index; false (nothing changed) outside 0..count-1.
    virtual bool removeAssignmentAt(int32_t index) = 0;
    // Writes the whole map beside path and renames it over the old file, then raises the change
    // count. False on any error; the old file and the count then stay as they were.
    virtual bool writeToFile(const std::filesystem::path& path, AM_IParameterProvider* provider) = 0;

    // The product's Support folder (created when missing) joined with
    // "com.<maker>.<plugin>.midiassign.txt"; nothing when the folder cannot be found.
    static std::optional<std::filesystem::path> getFilePath(const char* maker, const char* product,
                                                            const char* plugInName);
    // supportFolder joined with "com.<maker>.<plugin>.midiassign.txt"; nothing without the folder.
    static std::optional<std::filesystem::path>
    getFilePath(const std::optional<std::filesystem::path>& supportFolder, const char* maker,
                const char* plugInName);
    // How many assignment files this process has written in full. Any thread.
    static int32_t getChangeCount();

protected:
    // Called by a map after each assignment file it wrote in full.
    static void countWrittenFile();
};

// Makes an empty map, owned by the caller.
using AM_MidiAssignMapFactory = AM_IMidiAssignMap* (*)();
