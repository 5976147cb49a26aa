// The preset text writer: the one serialised form of an instance's parameters (preset files, host
// state, module presets). createSetting produces the text piece by piece through a report callback;
// getStateInfo builds the whole state: an optional prefix line, the text, and the data section that
// carries the contents of text and binary parameters.
//
// Text, in order: the meta block ("/*@Meta" ... "*/", whole presets only), "#AM=", "#Vers=",
// "#Endian=", the modulation-source tables ("#nm="/"#ms=", "#nv="/"#mv="), then per module a
// "#cm=" line and one value line per saved parameter, each optionally followed by "#lock=".
//
// Thread: the one that asks for the state; one state is built at a time per manager.
#pragma once

#include "presetfile/AM_PresetModel.h"

#include <cstdint>
#include <string>
#include <vector>

class AM_PresetWriter {
public:
    // Receives every piece of the text (a whole line or a fixed fragment of the meta block,
    // carrying its own line feeds).
    using ReportProc = void (*)(AM_PresetModel& model, const char* piece, void* user);

    explicit AM_PresetWriter(AM_PresetModel& model) : model_(model) {}
    AM_PresetWriter(const AM_PresetWriter&) = delete;
    AM_PresetWriter& operator=(const AM_PresetWriter&) = delete;

    // Writes the whole text through report. Adds the size of every data record the text refers
    // to (data bytes + 16) to the data-size counter; reset it first with resetDataSize.
    void createSetting(ReportProc report, void* user);
    void resetDataSize() { dataSize_ = 0; }
    int dataSize() const { return dataSize_; }

    // Report callbacks: user points to an int that grows by the piece's length / to a std::string
    // that the piece is appended to.
    static void countSettingBytes(AM_PresetModel& model, const char* piece, void* user);
    static void appendSettingBytes(AM_PresetModel& model, const char* piece, void* user);

    // The state: prefix (may be null) as the first line, the text, the data section. The length is
    // stored through length; the buffer stays valid until the next call.
    const char* getStateInfo(int* length, bool projectSave, const char* prefix);

private:
    int coreParameter(const char* shortName) const;
    int coreInt(const char* shortName) const;
    std::string coreText(const char* shortName);
    void setCoreText(const char* shortName, std::string_view text, std::size_t limit);
    void writeMeta(ReportProc report, void* user);
    void writeValueLine(int index, const ParameterInfo& info, bool annotated, ReportProc report, void* user);
    void collectRecords(std::vector<std::uint8_t>& block);
    void markForData(int index);
    void clearDataMarks();
    // Override 3: the state as C source in the product's support folder.
    void dumpState(const char* state, int length);

    AM_PresetModel& model_;
    int dataSize_ = 0;
    int recordNumber_ = 0;
    std::vector<char> state_;
    std::vector<std::uint8_t> scratch_;
    // The complex values the text numbered, by parameter index. Kept here, not in the records'
    // flags: the audio thread reads those flags while a host thread saves.
    std::vector<std::uint8_t> dataMarks_;
    std::vector<std::uint8_t> copied_; // one value's data, read whole while the audio thread runs
};
