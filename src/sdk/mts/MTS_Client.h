// Our own client of an MTS-ESP tuning master: the four calls the voice circuit makes. Registering
// looks for a master library, loads it at run time and resolves its entry points; when none is
// found the client reports no master and every key keeps equal temperament.
//
// Where the master library is looked for, first hit wins:
//   1. the setting "LibraryPath" under "Software\MTS-ESP" (user root, then shared root);
//   2. the environment variable MTS_ESP_LIBRARY;
//   3. /usr/local/lib/libMTS.so, /usr/lib/libMTS.so, then "libMTS.so" on the loader's path.
//
// The master library's entry points (C linkage):
//   bool MTSLib_HasMaster(void)                          required: a master is connected
//   const double* MTSLib_GetTuning(void)                 required: 128 frequencies in Hz, master-owned
//   const double* MTSLib_GetMultiChannelTuning(char ch)  optional: the table of MIDI channel ch 0..15
//   void MTSLib_RegisterClient(void), void MTSLib_DeregisterClient(void)  optional
// The tables stay valid while the library is loaded; the master rewrites their values in place.
//
// Threads: register and deregister while the engine is not rendering; MTS_HasMaster and
// MTS_RetuningInSemitones take no lock and allocate nothing (the audio thread and the voice
// workers call them).
#pragma once

struct MTSClient;

// Never null; a client without a master when no library was found.
MTSClient* MTS_RegisterClient();
// Unloads the library; null is ignored.
void MTS_DeregisterClient(MTSClient* client);
bool MTS_HasMaster(const MTSClient* client);
// Retuning of the key in semitones relative to equal temperament (A4 = 440 Hz); channel 0..15 asks
// for that MIDI channel's table, any other value (-1) for the master's global one. 0 without a
// master or for a table entry that is not a positive frequency.
double MTS_RetuningInSemitones(const MTSClient* client, char midiNote, char midiChannel);
// The library the client loaded; empty when none.
const char* MTS_LibraryPath(const MTSClient* client);
