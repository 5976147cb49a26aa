// The reader of ".tun" tuning files: "note <key> = <cents>" lines of a "[Tuning]" section and of an
// "[Exact Tuning]" section, whose entries win. Cents count from key 0, so the table holds
// semitones per key (identity: key k -> k).
#pragma once

// table: 128 entries, first set to the identity; text: the whole file, NUL-terminated (null reads
// as empty). Returns table.
float* AM_readTuningFile(float* table, const char* text);
// Parses the lines after a section header up to the next "[" line or the end of the text.
// Lines of other keys than 0..127 are skipped; a line whose value is no number is logged.
void AM_readTuningSection(float* table, const char* text);
