// Tells the host when a note has really ended: the engine counts note-ons and note-offs per
// channel and key in this object's table; at the end of every chunk processEnds lowers the counts
// of keys that no voice sounds any more and reports each such key (host callback kind 9).
#pragma once

#include "engine/AM_NoteCounter.h"

#include <cstdint>

class AM_IEngineRoot;
class AM_VoiceCircuit;

class VoiceCircuit_NoteCountOps : public iNoteCountOperator {
public:
    static constexpr std::int32_t kHostNoteEnded = 9;

    explicit VoiceCircuit_NoteCountOps(AM_VoiceCircuit& circuit);
    VoiceCircuit_NoteCountOps(const VoiceCircuit_NoteCountOps&) = delete;
    VoiceCircuit_NoteCountOps& operator=(const VoiceCircuit_NoteCountOps&) = delete;

    std::int32_t countSounding(std::int32_t channel, std::int32_t key) override;
    void reportEnd(std::int32_t channel, std::int32_t key) override;
    // Audio thread, once per chunk; acts only while engine's registered counter is this table.
    void processEnds(AM_IEngineRoot* engine);
    // kind 0 or 1: count every voice of every channel while any key is pressed.
    void setReportMode(std::int32_t kind, bool on);
    // Builds the 16 channel records and registers the table with the engine (nullptr: none).
    void setup(AM_IEngineRoot* engine);

    AM_NoteCounter& table() { return counts; }

private:
    static void settleOverclaim(AM_NoteRecord& record, std::int32_t key);
    // processEnds' scan, once a channel has ends pending.
    [[gnu::noinline]] void takeEnds();

    AM_VoiceCircuit& circuit;
    std::uint8_t reportKind0 = 0;
    std::uint8_t reportKind1 = 0;
    AM_NoteCounter counts;
};
