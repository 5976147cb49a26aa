// Where the host's notes come from: a note list (CLAP note events) or a standard MIDI file read
// with libsmf (CLAP MIDI events, with the file's tempo map for the transport).
//
// Note list: entries separated by ',' or new lines, each "start:key:velocity:length" with start
// and length in seconds, key 0..127 (or a name such as A4, C#3, Eb5) and velocity 0..1, e.g.
// "0:60:0.8:1.5, 0.5:A4:1:0.25". Blanks are ignored.
#pragma once

#include "ClapHost.h"

#include <string>
#include <vector>

namespace khost {

// False with error naming the entry that is wrong.
bool parseNoteList(const std::string& text, std::vector<NoteEvent>& events, std::string& error);
// A key number from "60" or a note name ("A4" = 69, "C-1" = 0); -1 when it is neither.
int parseKey(const std::string& text);
// False with error for an unreadable or broken file. tempoMap gets at least one point.
bool readMidiFile(const std::string& path, std::vector<NoteEvent>& events, std::vector<TempoPoint>& tempoMap,
                  std::string& error);
// The time after the last event (seconds).
double endOf(const std::vector<NoteEvent>& events);

} // namespace khost
