// The MIDI controller assignment table: rows binding channel and controller to a parameter, controller
// pages, name look-ups, the assignment file read and written, and the map kept per product.
#include "voices/AM_MidiAssignMap.h"

#include "foundation/AM_AudioThread.h"
#include "foundation/AM_FileView.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_Memory.h"
#include "foundation/AM_MidiControllerNames.h"
#include "foundation/AM_PreferencesAudio.h"
#include "foundation/AM_PreferencesView.h"
#include "foundation/AM_ReplaceFile.h"
#include "foundation/AM_STD_Scan.h"
#include "foundation/AM_TextReader.h"
#include "params/AM_IParameterProvider.h"
#include "params/ParameterInfo.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <system_error>

namespace {

// A %s target with room for the whole line, so no field of a user-edited line can overrun;
// the field is cut to its record's size afterwards.
struct FieldBuffer {
    // A field can't be longer than the line it is scanned from; the extra byte holds the
    // terminating NUL.
    explicit FieldBuffer(size_t lineLength) : bytes(lineLength + 1, '\0') {}
    AM_STD::TextTarget target() { return {bytes.data(), bytes.size()}; }
    // Reads up to the first NUL, dropping the unused rest of the buffer; a field the scan never
    // reached comes out empty.
    std::string text() const { return std::string(bytes.data()); }
    std::string bytes;
};

void cutTo(std::string& text, size_t size) {
    if (text.size() > size) text.resize(size);
}

std::string trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    // isspace is undefined for negative values, so bytes above 127 must pass through unsigned
    // char.
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// Exact, case-sensitive comparison in which the first match wins. The -1 for an unknown name is
// turned into entry 0 by parseAssignment.
int32_t indexOfName(const AM_NameSlot* names, int32_t count, const std::string& name) {
    for (int32_t i = 0; i < count; ++i)
        if (name == names[i]) return i;
    return -1;
}

// True when name equals the short name, or one of its alternatives when the record has several.
bool shortNameMatches(const char* field, size_t fieldSize, bool alternatives, const std::string& name) {
    // The size test makes the name fit together with its NUL, so strncmp compares whole names;
    // without it a field filled to its last byte would match any longer name that begins with it.
    if (!alternatives) return std::strncmp(field, name.c_str(), fieldSize) == 0 && name.size() < fieldSize;
    size_t at = 0;
    // Alternatives stand one after another, each ended by a NUL, and an empty one ends the list:
    // in "Cut", "Freq" the scan looks at offsets 0 and 4 and stops at 9.
    while (at < fieldSize && field[at] != '\0') {
        size_t len = strnlen(field + at, fieldSize - at);
        if (name.size() == len && std::memcmp(field + at, name.data(), len) == 0) return true;
        at += len + 1;
    }
    return false;
}

AM_IMidiAssignMap* makeMidiAssignMap() {
    return new MidiAssignMap;
}

} // namespace

namespace {
// The block is raw memory, so each element is constructed in place before use. It must go back
// through AM_TRACKED_FREE, as the destructor does, and not through delete.
template <typename T> T* trackedTable(int32_t count) {
    void* block = AM_TRACKED_ALLOC(sizeof(T) * static_cast<size_t>(count));
    T* table = static_cast<T*>(block);
    for (int32_t i = 0; i < count; ++i)
        new (&table[i]) T{};
    return table;
}
} // namespace

// Both tables get their full capacity here and are not reallocated by the methods below, so a
// row's address stays valid, though removals change which assignment it holds. The header is a //
// line, which parseAssignment skips without a message when the file is read back.
MidiAssignMap::MidiAssignMap()
    : rows(trackedTable<MidiAssignment>(kRowCapacity)), pages(trackedTable<MidiAssignPage>(kPageCapacity)),
      header(fmt::format("// {} {} {}\n\n\n", "Global", "MidiCC", "Map")) {}

// Both element types are trivially destructible: freeing the blocks is enough.
MidiAssignMap::~MidiAssignMap() {
    AM_TRACKED_FREE(rows);
    AM_TRACKED_FREE(pages);
}

MidiAssignMap* MidiAssignMap::find(const AM_PreferencesAudio& record) {
    // A record's map is made by whoever asks for it first: in the product always obtain, below.
    return static_cast<MidiAssignMap*>(record.getMidiAssignMap());
}

MidiAssignMap& MidiAssignMap::obtain(AM_PreferencesAudio& record) {
    return static_cast<MidiAssignMap&>(record.getOrCreateMidiAssignMap(&makeMidiAssignMap));
}

MidiAssignMap& MidiAssignMap::obtain(AM_PreferencesView& view) {
    return static_cast<MidiAssignMap&>(view.getMidiAssignMap(&makeMidiAssignMap));
}

// One mutex for the files of all maps. readFile and writeFile take it before a map's own mutex;
// code that took them the other way round could deadlock against them.
std::mutex& MidiAssignMap::fileMutex() {
    static std::mutex m;
    return m;
}

// Holds the mutex that the editing methods, parseText and writeFile take themselves. It is not
// recursive, so a thread between lock and unlock must not call any of those on this map.
void MidiAssignMap::lock() {
    AM_AudioThread::forbid("MidiAssignMap::lock");
    mutex.lock();
}
void MidiAssignMap::unlock() {
    mutex.unlock();
}
bool MidiAssignMap::tryLock() {
    AM_AudioThread::forbid("MidiAssignMap::tryLock");
    return mutex.try_lock();
}

const std::string& MidiAssignMap::headerText() {
    return header;
}

// Takes no lock: appendAssignment and parseText call it with the mutex already held, and locking
// again would deadlock.
void MidiAssignMap::setNumberOfMIDIassigns(int32_t count) {
    // Compared as unsigned, a negative count becomes a huge one, so this one test catches both
    // ends of the range.
    if (static_cast<uint32_t>(count) > static_cast<uint32_t>(kMaxRows)) {
        AM_printMessage("error: MidiAssignMap::setNumberOfMIDIassigns, number of assigns is limited to 1024");
        count = kMaxRows;
    }
    rowCount = count;
}

bool MidiAssignMap::appendAssignment(const MidiAssignment& r) {
    std::lock_guard<std::mutex> guard(mutex);
    if (rowCount >= kMaxRows) return false;
    rows[rowCount] = r;
    setNumberOfMIDIassigns(rowCount + 1);
    return true;
}

bool MidiAssignMap::replaceAssignment(int32_t index, const MidiAssignment& r) {
    std::lock_guard<std::mutex> guard(mutex);
    // Checked under the lock, because the table may have shrunk since the caller obtained the
    // index.
    if (index < 0 || index >= rowCount) return false;
    rows[index] = r;
    return true;
}

bool MidiAssignMap::removeAssignmentAt(int32_t index) {
    std::lock_guard<std::mutex> guard(mutex);
    if (index < 0 || index >= rowCount) return false;
    // The row is picked by its address; the 0 is ignored when a row is given.
    removeIf_NoLock(&rows[index], 0);
    return true;
}

AM_IMidiAssignMap::LineEdit MidiAssignMap::replaceAssignmentLine(int32_t index, const char* line,
                                                                 AM_IParameterProvider* provider) {
    MidiAssignment r{};
    // Parsing happens before replaceAssignment takes the mutex, so the provider is not called
    // under it here. A blank, comment or unreadable line gives kNoAssignment, an index outside the
    // table kRefused.
    if (!parseAssignment(line, &r, provider)) return LineEdit::kNoAssignment;
    return replaceAssignment(index, r) ? LineEdit::kDone : LineEdit::kRefused;
}

AM_IMidiAssignMap::LineEdit MidiAssignMap::appendAssignmentLine(const char* line,
                                                                AM_IParameterProvider* provider) {
    MidiAssignment r{};
    if (!parseAssignment(line, &r, provider)) return LineEdit::kNoAssignment;
    // Here kRefused means that the table is full.
    return appendAssignment(r) ? LineEdit::kDone : LineEdit::kRefused;
}

bool MidiAssignMap::appendPage(const MidiAssignPage& p) {
    std::lock_guard<std::mutex> guard(mutex);
    if (pageCount >= kMaxPages) return false;
    pages[pageCount] = p;
    // writeFile prints the name as a C string, so the last byte is forced to NUL in case the
    // caller filled the whole array.
    pages[pageCount].name[sizeof p.name - 1] = '\0';
    ++pageCount;
    return true;
}

// Removes every row bound to the parameter, not just the first; -1 removes the rows that have no
// parameter.
void MidiAssignMap::removeParameter(int32_t parameter) {
    std::lock_guard<std::mutex> guard(mutex);
    removeIf_NoLock(nullptr, parameter);
}

void MidiAssignMap::removeAssignment(const MidiAssignment* r) {
    std::lock_guard<std::mutex> guard(mutex);
    // A pointer beyond the last used row, such as one kept across removals, removes nothing. One
    // still inside the table removes whatever assignment has moved there since.
    if (r < rows || r >= rows + rowCount) return;
    removeIf_NoLock(r, 0);
}

// One pass: on a removal later rows move down, the freed end row is cleared and the scan goes on
// with the row that moved into the freed place. With only set, just that row goes.
void MidiAssignMap::removeIf_NoLock(const MidiAssignment* only, int32_t parameter) {
    int32_t i = 0;
    while (i < rowCount) {
        // i stays put after a removal: with parameters 5, 5, 7 and 5 to go, the second 5 moves to
        // index 0 and is tested next. Advancing would skip it.
        bool remove = only ? &rows[i] == only : rows[i].parameter == parameter;
        if (!remove) {
            ++i;
            continue;
        }
        for (int32_t j = i; j + 1 < rowCount; ++j)
            rows[j] = rows[j + 1];
        // The count drops first, so that rows[rowCount] is the freed last row.
        --rowCount;
        rows[rowCount] = MidiAssignment{};
        // Needed for correctness, not only speed: the next row now sits at the address in only and
        // would match as well, so going on would empty the table from here to its end.
        if (only) return;
    }
}

bool MidiAssignMap::readFile(const std::filesystem::path& path, MidiAssignMap& map,
                             AM_IParameterProvider* provider) {
    std::lock_guard<std::mutex> fileGuard(fileMutex());
    AM_printMessage("READING midiAssignFile");
    // No file yet is the normal state of a fresh install (nothing learned): no error for it.
    std::error_code missing;
    // The error_code form does not throw; a path that can't be examined counts as no file.
    if (!std::filesystem::exists(path, missing)) {
        AM_printMessage("No midiassign-file");
        return false;
    }
    AM_FileView::View view = AM_FileView::open(path);
    // An empty file is treated like a missing one. Both return before parseText clears the tables,
    // so the map keeps what it held.
    if (!view || AM_FileView::getSize(view) == 0) {
        AM_printMessage("No midiassign-file");
        return false;
    }
    return parseText(reinterpret_cast<const char*>(AM_FileView::getData(view)),
                     static_cast<size_t>(AM_FileView::getSize(view)), map, provider);
}

bool MidiAssignMap::parseText(const char* text, size_t length, MidiAssignMap& map,
                              AM_IParameterProvider* provider) {
    length = strnlen(text, length); // the text ends at a NUL byte too
    std::lock_guard<std::mutex> guard(map.mutex);
    // The text replaces the map's content instead of adding to it. The mutex is held from here to
    // the last line, so other threads that lock see the old map or the complete new one.
    map.rowCount = 0;
    map.pageCount = 0;
    std::fill(map.rows, map.rows + kRowCapacity, MidiAssignment{});
    std::fill(map.pages, map.pages + kPageCapacity, MidiAssignPage{});
    std::string copy(text, length); // the reader needs the text zero-terminated
    AM_TextReader reader(copy.c_str(), false);
    char buffer[kLineLimit + 1];
    while (reader.readLine(buffer, sizeof buffer) > 0) {
        const std::string line(buffer);
        // Assignment lines begin with a channel number, so a leading P is enough to tell page
        // lines apart.
        if (!line.empty() && line[0] == 'P') {
            AM_printMessage("PAGE!");
            int32_t id = 0, left = 0, right = 0, up = 0, down = 0;
            FieldBuffer nameField(line.size());
            int n = AM_STD::SScanf(line.c_str(), "Page%d:%s, %d, %d, %d, %d", &id, nameField.target(), &left,
                                   &right, &up, &down);
            std::string name = nameField.text();
            // A page needs all six values; a line with fewer is dropped and reading goes on with
            // the next.
            if (n != 6) {
                AM_printMessage("%d results", n);
                continue;
            }
            AM_printMessage("result: Page id %d, %s, %d, %d, %d, %d ", id, name.c_str(), left, right, up,
                            down);
            // Pages beyond the limit are dropped, but the assignments after them are still read.
            if (map.pageCount >= kMaxPages) continue;
            MidiAssignPage& p = map.pages[map.pageCount++];
            // Cut to one byte less than the array, so the copy below, which includes the NUL,
            // fits.
            cutTo(name, sizeof p.name - 1);
            std::memcpy(p.name, name.c_str(), name.size() + 1);
            p.id = static_cast<uint8_t>(id);
            p.left = static_cast<uint8_t>(left);
            p.right = static_cast<uint8_t>(right);
            p.up = static_cast<uint8_t>(up);
            p.down = static_cast<uint8_t>(down);
            continue;
        }
        MidiAssignment r{};
        // Comments, blank lines and lines that can't be resolved return false and leave no gap in
        // the table.
        if (parseAssignment(line.c_str(), &r, provider)) {
            r.encoderRemainder = 0;
            map.rows[map.rowCount] = r; // rowCount <= 1023 < capacity
            map.setNumberOfMIDIassigns(map.rowCount + 1);
        }
    }
    return true;
}

// Turns a line such as "1:7=OSC:Vol, mode, 0, type, No" into a row. Every failing return comes
// before the first write to row, so on false the caller's row is unchanged. True does not imply a
// bound parameter: row->parameter may be -1.
bool MidiAssignMap::parseAssignment(const char* line, MidiAssignment* row, AM_IParameterProvider* provider) {
    if (!line) return false;
    int32_t channel = 0, controller = 0, page = 0;
    const size_t length = std::strlen(line);
    FieldBuffer targetField(length), modeField(length), typeField(length), flagField(length);
    // All seven fields are required. The remark that formatAssignment adds after // lies behind
    // the last one and is not read.
    int n = AM_STD::SScanf(line, "%d:%d=%s, %s, %d, %s, %s ", &channel, &controller, targetField.target(),
                           modeField.target(), &page, typeField.target(), flagField.target());
    std::string target = targetField.text(), modeName = modeField.text(), typeName = typeField.text(),
                flag = flagField.text();
    if (n != 7 || !row) {
        // Blank lines and // lines, indented ones included, are expected in the file and fail
        // without a message.
        std::string rest = trimmed(line);
        if (!rest.empty() && rest.compare(0, 2, "//") != 0)
            AM_printMessage("Error: was not able to parse line: '%s'", line);
        return false;
    }
    // Fields are cut to the sizes the records have always had; the scan itself had room for all.
    cutTo(target, 63);
    cutTo(modeName, 31);
    cutTo(typeName, 31);
    cutTo(flag, 31);

    // -1 means no parameter. It stays for a target without a colon such as "none", for a
    // controller above 127 and for a first character outside printable ASCII; such a row is still
    // accepted.
    int32_t parameter = -1;
    unsigned char first = static_cast<unsigned char>(target.empty() ? '\0' : target[0]);
    if (first <= 32 || first >= 128) {
        AM_printMessage("Param starts non-ascii '%s'", target.c_str());
    } else if (static_cast<uint32_t>(controller) <= 127u) {
        size_t colon = target.find(':');
        // The module name may have at most 7 characters: "OSC:Vol" has its colon at 3. With the
        // colon at 8 or later the target is not looked up and the row stays unbound.
        if (colon != std::string::npos && colon < 8) {
            std::string moduleName = target.substr(0, colon);
            std::string paramName = target.substr(colon + 1);
            size_t blank = paramName.find(' ');
            if (blank != std::string::npos && blank < 8) paramName.resize(blank);
            const AM_ModuleInfo* module = provider ? provider->findModuleInfo(moduleName.c_str()) : nullptr;
            // Unlike "none", a target naming an unknown module or parameter rejects the whole
            // line. A null provider therefore rejects every target that gets this far.
            if (!module || module->moduleIndex < 0) return false;
            // module is non-null only if provider is, so provider needs no second check.
            int32_t count = provider->getNumParameters(false);
            // Stops at the first match, so the lowest index wins. The parameter must belong to the
            // module found above, since the short name alone is compared otherwise.
            for (int32_t i = 0; i < count && parameter < 0; ++i) {
                const ParameterInfo* info = provider->getParameterInfo(i, false);
                if (info && info->moduleIndex == module->moduleIndex &&
                    shortNameMatches(info->shortName, sizeof info->shortName, info->hasAlternativeNames != 0,
                                     paramName))
                    parameter = i;
            }
            if (parameter < 0) return false;
        }
    }
    row->parameter = parameter;
    row->channel = static_cast<uint8_t>(channel);
    row->controller = static_cast<uint8_t>(controller);
    row->page = static_cast<uint8_t>(page);
    int32_t type = indexOfName(AM_MidiCCModeNames, AM_MidiCCModeCount, typeName);
    // An unknown type name becomes entry 0 and does not reject the line; the mode below is treated
    // alike.
    row->type = static_cast<uint8_t>(type < 0 ? 0 : type);
    // Every mode name the writer writes reads back, page-navigation modes included.
    int32_t mode = indexOfName(AM_MidiAssignModeNames, AM_MidiAssignModeCount, modeName);
    row->mode = static_cast<uint8_t>(mode < 0 ? 0 : mode);
    // Only the exact spelling "Yes", as formatAssignment writes it, sets the flag.
    row->pageOnly = flag == "Yes" ? 1 : 0;
    row->fromText = 1;
    return true;
}

// Writes the layout parseAssignment scans, names taken from the same tables, so a bound row can be
// read back. When the parameter can't be resolved, or provider is null, the target is written as
// "none" and reads back as -1.
std::string MidiAssignMap::formatAssignment(const MidiAssignment& r, AM_IParameterProvider* provider) {
    // A mode beyond the table is written as entry 0 instead of indexing past the end.
    const char* mode =
        r.mode < AM_MidiAssignModeCount ? AM_MidiAssignModeNames[r.mode] : AM_MidiAssignModeNames[0];
    const char* type = r.type < AM_MidiCCModeCount ? AM_MidiCCModeNames[r.type] : AM_MidiCCModeNames[0];
    const char* flag = r.pageOnly ? "Yes" : "No";
    if (r.parameter >= 0 && provider) {
        const ParameterInfo* info = provider->getParameterInfo(r.parameter, false);
        const AM_ModuleInfo* module = info ? provider->getModuleInfo(info->moduleIndex) : nullptr;
        if (info && module) {
            // The first of several alternative names is the current one.
            std::string moduleShort(module->shortName, strnlen(module->shortName, sizeof module->shortName));
            std::string moduleLong(module->longName, strnlen(module->longName, sizeof module->longName));
            // strnlen bounds the read for a name that fills its array and leaves no NUL.
            std::string paramShort(info->shortName, strnlen(info->shortName, sizeof info->shortName));
            std::string paramLong(info->longName, strnlen(info->longName, sizeof info->longName));
            return fmt::format("{}:{}={}:{}, {}, {}, {}, {} //{}:{}\n", r.channel, r.controller, moduleShort,
                               paramShort, mode, r.page, type, flag, moduleLong, paramLong);
        }
    }
    return fmt::format("{}:{}=none, {}, {}, {}, {} //no parameter\n", r.channel, r.controller, mode, r.page,
                       type, flag);
}

int32_t MidiAssignMap::formatAssignment(char* buffer, size_t size, const MidiAssignment& r,
                                        AM_IParameterProvider* provider) {
    std::string line = formatAssignment(r, provider);
    if (buffer && size > 0) {
        size_t n = std::min(line.size(), size - 1);
        std::memcpy(buffer, line.data(), n);
        buffer[n] = '\0';
    }
    // Returns the full length without the NUL, even when the copy was cut: a line of 40 characters
    // into a buffer of 16 copies 15 and returns 40. A null buffer or size 0 just measures.
    return static_cast<int32_t>(line.size());
}

bool MidiAssignMap::writeFile(const std::filesystem::path& path, MidiAssignMap& map,
                              AM_IParameterProvider* provider) {
    std::lock_guard<std::mutex> fileGuard(fileMutex());
    std::string text;
    {
        // The map is locked only while the text is composed, so threads waiting for it don't wait
        // for the disk. The file mutex stays held to the end and keeps two writers apart.
        std::lock_guard<std::mutex> guard(map.mutex);
        text = map.header;
        if (map.pageCount > 0) AM_printMessage("// writing PAGE Layout\n\n");
        for (int32_t i = 0; i < map.pageCount; ++i) {
            const MidiAssignPage& p = map.pages[i];
            // Same field order as the page scan in parseText; a change here needs one there.
            text += fmt::format("Page{}:{}, {}, {}, {}, {}\n", p.id, p.name, p.left, p.right, p.up, p.down);
        }
        if (map.rowCount > 0) AM_printMessage("// writing Controller List\n\n");
        // The provider is called with the map locked, so it must not call back into a method that
        // takes this mutex.
        for (int32_t i = 0; i < map.rowCount; ++i)
            text += formatAssignment(map.rows[i], provider);
    }

    // Written beside the file and renamed over it, so a failed write never leaves a truncated map.
    AM_ReplaceResult result = AM_replaceFile(path, text);
    if (result == AM_ReplaceResult::CannotCreate) {
        AM_printMessage("Can't open midiAssignFile for writing");
        return false;
    }
    AM_printMessage("WRITING midiAssignFile");
    // Any result other than Replaced counts as failure, so countWrittenFile runs only when the new
    // file is in place.
    if (result != AM_ReplaceResult::Replaced) {
        AM_printMessage("write bytes to midimap file failed a bit");
        return false;
    }
    countWrittenFile();
    return true;
}
