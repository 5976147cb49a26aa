// The engine's audio preferences: one record per product per process with the current values and the
// engine-side MIDI assignment map, applying the editor's commands, and the table of those records.
#include "foundation/AM_PreferencesAudio.h"

#include "foundation/AM_IInterComSender.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_ObjectHost.h"

#include <fmt/format.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Raised in the constructor and lowered in the destructor, on whichever thread that happens, hence
// atomic.
std::atomic<int32_t> liveRecords{0};

// strncpy adds no terminator when the text fills the field, so the last byte is set by hand: a
// 40-character name keeps its first 31.
void copyCut(char (&field)[32], const std::string& text) {
    std::strncpy(field, text.c_str(), sizeof field - 1);
    field[sizeof field - 1] = '\0';
}

// Private stand-in for the printf engine's %d read: optional '-', then decimal digits only.
bool readIndex(const std::string& text, int32_t& index) {
    // The limit also keeps the int64_t sum below from overflowing, since 15 digits stay under
    // 10^15.
    if (text.empty() || text.size() > 15) return false; // the index text has room for 15 characters
    size_t i = text[0] == '-' ? 1 : 0;
    // A lone "-" has no digits and is refused rather than read as 0.
    if (i == text.size()) return false;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    // The check is on the magnitude, before the sign is applied, so the lowest index accepted is
    // -2147483647. Negative numbers pass here: "-3" gives -3, and refusing it is left to the map.
    if (value > INT32_MAX) return false; // cut to 32 bits it would name some other row
    index = static_cast<int32_t>(text[0] == '-' ? -value : value);
    return true;
}

} // namespace

AM_PreferencesAudio::AM_PreferencesAudio(const AM_ProductRecord& product) {
    copyCut(componentName, product.component);
    copyCut(makerName, product.maker);
    copyCut(productName, product.product);
    // The count is raised inside the log call's arguments, so removing this line would also stop
    // the counting.
    AM_printMessage("new instance of  AM_PreferencesAudio created for %s # %d", productName, ++liveRecords);
    ControlADefaultCC::valueCount(); // the controller arrays exist from the first record on
    ControlBDefaultCC::valueCount();
    // Appends without a bounds check. At most five items are added here, which fits kMaxItems;
    // check that again when adding more.
    auto add = [this](const AudioPrefEnum* v) { items[itemCount++].store(v); };
    add(&MidiControlSmoothing::value(1)); // "LIGHT"
    add(&BaseLatency::value(1));          // "YES"
    // A product without modulation sources gets no items for these keys, so findPreference returns
    // nullptr for them and choose returns false.
    if (product.hasModSources) {
        add(&ControlADefaultCC::value(2));  // "CC 2 Breath"
        add(&ControlBDefaultCC::value(11)); // "CC 11 Expression"
    }
    if (!product.firstDefinitionFlag) add(&RT_LatencyCompensation::value(0)); // "NO"
}

AM_PreferencesAudio::~AM_PreferencesAudio() {
    // As in the constructor, the count changes inside the log call.
    AM_printMessage("AM_PreferencesAudio::~AM_PreferencesAudio(), instanceCount after destruction: %d",
                    --liveRecords);
    delete assignMap.exchange(nullptr);
    setHost(nullptr);
}

int32_t AM_PreferencesAudio::getInstanceCount() {
    return liveRecords.load();
}

// Returns the value current at the moment of the load. A later choose replaces the item but not
// the pointer the caller already holds.
const AudioPrefEnum* AM_PreferencesAudio::findPreference(const char* key) const {
    if (!key) return nullptr;
    for (int32_t i = 0; i < itemCount; ++i) {
        // Never null below itemCount: the constructor stores addresses of existing values and
        // choose turns nullptr away. Loading once makes sure the value compared is also the value
        // returned.
        const AudioPrefEnum* v = items[i].load();
        if (std::strcmp(v->getKey(), key) == 0) return v;
    }
    return nullptr;
}

bool AM_PreferencesAudio::getPreferenceText(const char* key, char* buffer, size_t size) const {
    const AudioPrefEnum* v = findPreference(key);
    if (!v || !buffer || size == 0) return false;
    // format_to_n writes at most size - 1 characters and returns the position after the last one
    // written, so the terminator fits even when the text is cut. A cut text still counts as
    // success.
    auto out = fmt::format_to_n(buffer, size - 1, "{}:{}", v->getKey(), v->getName());
    *out.out = '\0';
    return true;
}

// The new value has the same key as the one it replaces, so an item's key stays the same for the
// life of the record. Two threads choosing at once can therefore only compete over which value
// remains.
bool AM_PreferencesAudio::choose(const AudioPrefEnum* value) {
    if (!value) return false;
    for (int32_t i = 0; i < itemCount; ++i) {
        if (std::strcmp(items[i].load()->getKey(), value->getKey()) == 0) {
            items[i].store(value);
            return true;
        }
    }
    return false;
}

// The first load serves later callers without locking. The second check, under the mutex, stops
// two first callers from each creating a map and losing one of them. The reference is valid until
// releaseMidiAssignMap or the destructor deletes the map.
AM_IMidiAssignMap& AM_PreferencesAudio::getOrCreateMidiAssignMap(AM_MidiAssignMapFactory create) {
    if (AM_IMidiAssignMap* map = assignMap.load()) return *map;
    std::lock_guard<std::mutex> guard(mapCreation);
    if (!assignMap.load()) assignMap.store(create());
    return *assignMap.load();
}

void AM_PreferencesAudio::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    // 191 is the kind sendUpdateMessage passes to sendToHost. It is only logged here and does not
    // reach the base class.
    if (kind == 191) {
        AM_printMessage("got the message! Host= %s", getHost() ? getHost()->getName() : "");
        return;
    }
    // The base forgets a dying host (and answers reply requests), so leaving it later is safe.
    AM_Object::receiveMessage(sender, kind, index, data);
}

// Called with no map lock held: writeFile takes the file mutex and then the map's own.
void AM_PreferencesAudio::writeAssignFile(int32_t which, AM_IParameterProvider* provider) {
    // The number tells which command could not be written: 1 a changed line, 2 an added one, 3 a
    // deleted one. which must stay within 1 to 3, as it indexes this array.
    static const char* const failures[] = {"ERROR: Can't write MIDI Assign file. (1)",
                                           "ERROR: Can't write MIDI Assign file. (2)",
                                           "ERROR: Can't write MIDI Assign file. (3)"};
    AM_IMidiAssignMap* map = assignMap.load();
    // folderOverride is an optional holding an optional: the outer one tells whether
    // setSupportFolder was called, the inner one whether that call gave a folder.
    auto path = folderOverride ? AM_IMidiAssignMap::getFilePath(*folderOverride, makerName, productName)
                               : AM_IMidiAssignMap::getFilePath(makerName, componentName, productName);
    if (!path || !map) {
        AM_printMessage(failures[which - 1]);
        return;
    }
    map->writeToFile(*path, provider);
}

// The commands share one order: change the map in memory, write the file, then announce it. The
// announcement comes last because it tells the editor about a file that should already hold the
// change.
void AM_PreferencesAudio::receiveCom(const char* command, const char* body, AM_IInterComSender* intercom,
                                     AM_IParameterProvider* provider) {
    if (!command) return;
    const std::string text(body ? body : "");
    AM_printMessage("AM_PreferencesAudio::receiveCom %d, %s %s", liveRecords.load(), command, text.c_str());
    // May be nullptr, as no command creates the map. Without one, nothing is written and no update
    // is sent.
    AM_IMidiAssignMap* map = assignMap.load();
    using LineEdit = AM_IMidiAssignMap::LineEdit;

    if (std::strcmp(command, "SINGLE_MIDI_ASSIGN_CHANGED") == 0) {
        // Only the first "->" splits, so the line itself may contain another. "12->abc" gives
        // arrow 2, index text "12" and line "abc".
        size_t arrow = text.find("->");
        if (arrow == std::string::npos) {
            AM_printMessage("ERROR: AM_PreferencesAudio::receiveCom no delimiter '->' found");
            return;
        }
        int32_t index = -1;
        bool indexRead = readIndex(text.substr(0, arrow), index);
        // arrow + 2 is at most the text's length, so substr cannot throw. With nothing after the
        // arrow the line is empty.
        std::string line = text.substr(arrow + 2, 1023);
        if (!provider) {
            AM_printMessage("ERROR: AM_PreferencesAudio::receiveCom -> no parameter provider set, can't "
                            "update midi assign");
            return;
        }
        // The index is checked against the count under the map's lock, inside the map; an index
        // that could not be read is -1, which no row has.
        const int32_t at = indexRead ? index : -1;
        if (!map || map->replaceAssignmentLine(at, line.c_str(), provider) != LineEdit::kDone) {
            AM_printMessage("ERROR: AM_PreferencesAudio::receiveCom -> wtf are you sending me?");
            return;
        }
        writeAssignFile(1, provider);
        sendUpdateMessage(intercom);
    } else if (std::strcmp(command, "ADD_MIDI_ASSIGN") == 0) {
        std::string line = text.substr(0, 499);
        if (!provider) {
            AM_printMessage("ERROR: AM_PreferencesAudio::receiveCom -> no parameter provider set, can't "
                            "update midi assign");
            return;
        }
        if (!map) return;
        const LineEdit added = map->appendAssignmentLine(line.c_str(), provider);
        if (added == LineEdit::kNoAssignment) return; // nothing to add
        if (added == LineEdit::kRefused)
            AM_printMessage("error: too many midi assigns. cannot set any more!");
        writeAssignFile(2, provider);
        sendUpdateMessage(intercom);
    } else if (std::strcmp(command, "SINGLE_MIDI_ASSIGN_DELETED") == 0) {
        if (!provider || !map) return;
        int32_t index = -1;
        // The index is read first, so text that is not a number never reaches the map. When either
        // step fails, the file stays as it is and the editor hears nothing.
        if (!readIndex(text, index) || !map->removeAssignmentAt(index)) return;
        writeAssignFile(3, provider);
        sendUpdateMessage(intercom);
    }
}

void AM_PreferencesAudio::sendUpdateMessage(AM_IInterComSender* intercom) {
    // The count belongs to the map class, not to this record's map, so it can be read even when
    // this record has none.
    std::string count = std::to_string(AM_IMidiAssignMap::getChangeCount());
    if (!intercom) {
        AM_printMessage(
            "AM_PreferencesAudio::sendUpdateMessage: can't send message because intercom pointer is NULL!");
        return;
    }
    for (const char* to : {"Preferences", "MidiLearnPane", "MidiAssignMenu"})
        intercom->send(to, "MIDI_ASSIGN_MAP_CHANGED", count.c_str());
    // Sent after the three editor messages. Without an intercom the early return skips this one
    // too.
    intercom->sendToHost(1, 191, 0, nullptr);
}

// Only kind and key select the item; group, id and save play no part. An unknown key or value is
// logged and leaves the record as it was.
void AudioPreferenceExtractor::setPreference(const char* group, const char* key, const char* value,
                                             int32_t id, int32_t kind, bool save) {
    (void)group;
    (void)id;
    (void)save;
    if (kind != 3 || !key) return;
    for (int32_t i = 0; i < record.getItemCount(); ++i) {
        const AudioPrefEnum* item = record.getItem(i);
        if (std::strcmp(item->getKey(), key) != 0) continue;
        const SmartEnum* found = item->findValue(value);
        if (found) {
            // The cast relies on the values of an AudioPrefEnum being AudioPrefEnums themselves,
            // since findValue returns the base type.
            record.choose(static_cast<const AudioPrefEnum*>(found));
            return;
        }
        AM_printMessage("Warning! AudioPreferenceExtractor::setPreference didn't find matching preference "
                        "value for \"%s\"",
                        value ? value : "");
        // No two items share a key, so the search ends here. This also keeps the unknown-key
        // warning below from following the unknown-value one.
        return;
    }
    AM_printMessage(
        "Warning! AudioPreferenceExtractor::setPreference didn't find matching preference for \"%s\"", key);
}

AM_PreferencesAudioTable& AM_PreferencesAudioTable::shared() {
    // Allocated and never deleted, so no record's destructor runs during static destruction, when
    // objects it uses might already be gone.
    static AM_PreferencesAudioTable* table = new AM_PreferencesAudioTable; // lives until the process ends
    return *table;
}

AM_PreferencesAudio* AM_PreferencesAudioTable::obtain(const AM_ProductRecord& product) {
    // Held over both the search and the creation, so two instances of one product starting
    // together get the same record.
    std::lock_guard<std::mutex> guard(lock);
    char name[32];
    // The name is cut exactly as the record cuts its own. Compared uncut, a 40-character name
    // would never match and would take a new entry on each call. Names with the same first 31
    // characters share one record.
    copyCut(name, product.product);
    for (auto& r : records)
        if (r && std::strcmp(r->getProductName(), name) == 0) return r.get();
    // Runs only after the whole table was searched for the name, so a product cannot get a second
    // record.
    for (auto& r : records) {
        if (!r) {
            r = std::make_unique<AM_PreferencesAudio>(product);
            return r.get();
        }
    }
    AM_printMessage("ERROR more than %d %s AM_PreferencesAudio instances!", kCapacity, name);
    return nullptr;
}
