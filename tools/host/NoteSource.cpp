// Note lists and MIDI files for the command-line host (see NoteSource.h).
#include "NoteSource.h"

#include <glib.h>
#include <smf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace khost {

namespace {

std::string trimmed(const std::string& s) {
    std::size_t a = 0, b = s.size();
    // The cast matters because isspace takes only unsigned char values and EOF, while a plain char
    // holding a UTF-8 byte may be negative. An all-blank text ends with a == b and gives an empty
    // string.
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

// A finite number filling the whole text.
bool parseNumber(const std::string& text, double& out) {
    const std::string t = trimmed(text);
    if (t.empty()) return false;
    char* end = nullptr;
    out = std::strtod(t.c_str(), &end);
    // When strtod converts nothing, end stays at the first character, which is not the terminator
    // since t is not empty, so "abc" fails here just as "1.5x" does. isfinite turns down "inf" and
    // "nan".
    return end != nullptr && *end == 0 && std::isfinite(out);
}

std::uint32_t bigEndian32(const unsigned char* p) {
    // Each byte is widened before its shift, as a promoted int would overflow for a top byte of
    // 0x80 or more. The bytes 00 00 01 2C give 300.
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

// The chunk structure of a standard MIDI file: "MThd" of at least 6 bytes first, then chunks whose
// declared lengths all lie inside the file, and as many "MTrk" chunks as the header counts.
// libsmf takes a track length beyond the file as valid, so the host checks it first.
bool checkChunks(const std::string& path, std::string& why) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        why = "not a file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        why = "cannot be read";
        return false;
    }
    // 14 bytes are the 8-byte chunk header and the 6 data bytes. The size test must come first: it
    // keeps the reads here and of bytes 10 and 11 below inside the buffer.
    if (bytes.size() < 14 || std::memcmp(bytes.data(), "MThd", 4) != 0 || bigEndian32(bytes.data() + 4) < 6) {
        why = "not a standard MIDI file (no MThd header)";
        return false;
    }
    const unsigned tracks = unsigned(bytes[10]) << 8 | bytes[11];
    unsigned found = 0;
    std::uint64_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8) {
            why = "a chunk header is cut off at byte " + std::to_string(at);
            return false;
        }
        const std::uint64_t length = bigEndian32(bytes.data() + at + 4);
        // At least 8 bytes are left at this point, so the subtraction cannot wrap below zero.
        if (length > bytes.size() - at - 8) {
            why = "the chunk at byte " + std::to_string(at) + " declares " + std::to_string(length) +
                  " bytes, more than the file holds";
            return false;
        }
        if (at > 0 && std::memcmp(bytes.data() + at, "MTrk", 4) == 0) ++found;
        // A 14-byte header and one track of declared length 4 move at from 0 to 14 to 26, the end
        // of a 26-byte file. Chunks of other kinds are stepped over without being counted.
        at += 8 + length;
    }
    if (found != tracks) {
        why = "the header counts " + std::to_string(tracks) + " tracks, the file holds " +
              std::to_string(found);
        return false;
    }
    return true;
}

// libsmf reports broken files through glib's log as well; the host prints one line of its own.
void quietLog(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

} // namespace

int parseKey(const std::string& text) {
    const std::string t = trimmed(text);
    double number = 0.0;
    if (parseNumber(t, number)) {
        // "60" and "60.0" both pass, "60.5" and "128" do not. A text that is a number is settled
        // here and is not tried as a note name.
        if (number != std::floor(number) || number < 0 || number > 127) return -1;
        return static_cast<int>(number);
    }
    if (t.empty()) return -1;
    static const int steps[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
    if (letter < 'A' || letter > 'G') return -1;
    int key = steps[letter - 'A'];
    std::size_t at = 1;
    // Only the character right after the letter can be an accidental, so "bb3" is B flat: 11 - 1 +
    // 48 = 58.
    if (at < t.size() && (t[at] == '#' || t[at] == 'b')) key += t[at++] == '#' ? 1 : -1;
    const std::string octave = t.substr(at);
    if (octave.empty()) return -1;
    char* end = nullptr;
    const long o = std::strtol(octave.c_str(), &end, 10);
    if (end == nullptr || *end != 0 || o < -1 || o > 9) return -1;
    // Octave -1 starts at key 0, hence the + 1. "A4" gives 9 + 5 * 12 = 69.
    key += static_cast<int>((o + 1) * 12);
    // The range is tested last because letter and octave can each be valid while the key is not:
    // "G#9" comes to 128 and "Cb-1" to -1.
    return key >= 0 && key <= 127 ? key : -1;
}

bool parseNoteList(const std::string& text, std::vector<NoteEvent>& events, std::string& error) {
    std::string cleaned = text;
    std::replace(cleaned.begin(), cleaned.end(), '\n', ',');
    std::size_t start = 0;
    int number = 0;
    // The <= lets an empty text or a trailing comma make one more pass with an empty entry, which
    // is skipped. After the last entry start is size + 1, which ends the loop.
    while (start <= cleaned.size()) {
        std::size_t end = cleaned.find(',', start);
        if (end == std::string::npos) end = cleaned.size();
        const std::string entry = trimmed(cleaned.substr(start, end - start));
        start = end + 1;
        if (entry.empty()) continue;
        // Blank entries are not counted, so the number in the error is the place among the written
        // notes.
        ++number;
        std::vector<std::string> fields;
        std::size_t f = 0;
        for (;;) {
            const std::size_t colon = entry.find(':', f);
            fields.push_back(entry.substr(f, colon == std::string::npos ? std::string::npos : colon - f));
            if (colon == std::string::npos) break;
            f = colon + 1;
        }
        double at = 0.0, velocity = 0.0, length = 0.0;
        const int key = fields.size() == 4 ? parseKey(fields[1]) : -1;
        // The field count is tested first, so the short-circuit keeps fields[2] and fields[3] from
        // being read when they do not exist. On failure the notes before this one stay in events.
        if (fields.size() != 4 || !parseNumber(fields[0], at) || at < 0 || key < 0 ||
            !parseNumber(fields[2], velocity) || velocity < 0 || velocity > 1 ||
            !parseNumber(fields[3], length) || length <= 0) {
            error = "note " + std::to_string(number) + " (\"" + entry +
                    "\") is not start:key:velocity:length (seconds, 0..127 or a note name, 0..1, seconds)";
            return false;
        }
        NoteEvent on;
        on.kind = NoteEvent::kNoteOn;
        on.seconds = at;
        on.key = static_cast<std::int16_t>(key);
        on.velocity = velocity;
        NoteEvent off = on;
        off.kind = NoteEvent::kNoteOff;
        // "0.5:A4:1:0.25" gives key 69 on at 0.5 and off at 0.75. The pairs are appended in list
        // order, not sorted by time.
        off.seconds = at + length;
        off.velocity = 0.0;
        events.push_back(on);
        events.push_back(off);
    }
    return true;
}

bool readMidiFile(const std::string& path, std::vector<NoteEvent>& events, std::vector<TempoPoint>& tempoMap,
                  std::string& error) {
    std::string why;
    if (!checkChunks(path, why)) {
        error = "cannot read MIDI file " + path + ": " + why;
        return false;
    }
    // The silent handler is in place for the load alone and is removed before any return, so later
    // log output is unaffected.
    const guint handler =
        g_log_set_handler(nullptr, static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK), &quietLog, nullptr);
    std::unique_ptr<smf_t, void (*)(smf_t*)> smf(smf_load(path.c_str()), &smf_delete);
    g_log_remove_handler(nullptr, handler);
    if (!smf) {
        error = "cannot read MIDI file " + path + ": not a readable standard MIDI file";
        return false;
    }
    // ppqn divides the pulse counts below, so zero must not get past this point.
    if (smf->ppqn <= 0) {
        error = "cannot read MIDI file " + path + ": it counts time in SMPTE frames, not in beats";
        return false;
    }
    // The tempo map is replaced, whereas the events are appended to what the caller passed in.
    tempoMap.clear();
    for (int i = 0;; ++i) {
        const smf_tempo_t* t = smf_get_tempo_by_number(smf.get(), i);
        if (t == nullptr) break;
        TempoPoint p;
        p.seconds = t->time_seconds;
        p.beats = static_cast<double>(t->time_pulses) / smf->ppqn;
        p.bpm = t->microseconds_per_quarter_note > 0 ? 60.0e6 / t->microseconds_per_quarter_note : 120.0;
        tempoMap.push_back(p);
    }
    if (tempoMap.empty()) tempoMap.push_back(TempoPoint{});
    smf_rewind(smf.get());
    for (smf_event_t* e; (e = smf_get_next_event(smf.get())) != nullptr;) {
        if (smf_event_is_metadata(e) || e->midi_buffer_length < 2 || e->midi_buffer == nullptr) continue;
        const std::uint8_t status = e->midi_buffer[0];
        // What passes is 0x80 to 0xEF, the channel messages, with the channel still in the low
        // four bits of the status byte.
        if (status < 0x80 || status >= 0xF0) continue; // system messages are not sent
        NoteEvent ev;
        ev.kind = NoteEvent::kMidi;
        ev.seconds = e->time_seconds;
        // Two-byte messages such as program change get a zero third byte. The bytes are copied
        // because the event belongs to smf, which is freed on return.
        for (int i = 0; i < 3; ++i)
            ev.midi[i] = i < e->midi_buffer_length ? e->midi_buffer[i] : 0;
        events.push_back(ev);
    }
    return true;
}

// Takes the maximum because the list need not be in time order; an empty list gives 0.
double endOf(const std::vector<NoteEvent>& events) {
    double end = 0.0;
    for (const NoteEvent& e : events)
        end = std::max(end, e.seconds);
    return end;
}

} // namespace khost
