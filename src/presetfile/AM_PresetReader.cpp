// The preset text reader: applying a preset text to a parameter manager (meta texts, values, locks,
// source translation, data-section contents, scripts) and defaulting what the text leaves out.
#include "presetfile/AM_PresetReader.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_STD_Scan.h"
#include "foundation/AM_STD_Text.h"
#include "foundation/AM_Utf8.h"
#include "presetfile/AM_DataCodec.h"
#include "presetfile/AM_DataRecords.h"
#include "presetfile/AM_PresetLineReader.h"
#include "presetfile/AM_PresetNames.h"
#include "presetfile/AM_ScriptHandOver.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Sent twice for each reading: run() sends it with revision 0 and a null pointer before any line
// is applied, finish() with the revision and the mode once everything is in place.
constexpr int kMsgStateRead = 89;
// The revision reported to the host when the text carries no usable "Revision" value of its own.
constexpr int kDefaultRevision = 13510;
constexpr int kRevisionOutdated = 13610;
constexpr const char kGuard[] = "DEADBEEF_HERE";
// Gap between the section's stated size and the guard text. A write that stays within these four
// bytes does not trip the check in finish().
constexpr std::size_t kGuardSpare = 4;

// Indexed by AM_MetaField, so the order here must match that enumeration; a new field needs its
// key at the same position.
constexpr const char* kMetaKeys[] = {
    "Bank:", "Author:", "Description:", "Usage:", "Categories:", "Features:", "Character:"};
// Byte limits of the legacy conversion: Bank, Author, Description, Usage.
constexpr std::size_t kMetaLimits[] = {128, 128, 512, 512};

// Whether parameters missing from the text return to their defaults. Undecided lasts until a
// "#defaults" line, an adapter without defaults or the first "#cm" settles it; finish() acts on
// Yes alone.
enum class Defaults { Undecided, Yes, No };

// s cut to fewer than limit bytes without splitting a UTF-8 sequence.
std::string cutToLimit(std::string s, std::size_t limit) {
    // A limit counts the terminating zero of a fixed buffer, so a string of exactly limit bytes is
    // already cut. A limit of 0 means no limit.
    if (limit == 0 || s.size() < limit) return s;
    std::size_t n = limit - 1;
    // If the first byte to be dropped is a continuation byte, its character began earlier and has
    // to go as a whole. With limit 128 and a two-byte character at bytes 126 and 127, n moves from
    // 127 to 126 and 126 bytes remain.
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    s.resize(n);
    return s;
}

// shortName may hold several names one after the other, each ended by a zero, with an empty name
// closing the list. Any of them matches, and strnlen keeps the walk inside the array even when the
// last name fills it without a zero.
bool nameMatches(const ParameterInfo& info, std::string_view name) {
    const char* field = info.shortName;
    const std::size_t size = sizeof info.shortName;
    std::size_t at = 0;
    do {
        const std::size_t len = strnlen(field + at, size - at);
        if (len == 0 && at > 0) return false; // the empty name ends the alternatives
        if (std::string_view(field + at, len) == name) return true;
        at += len + 1;
    } while (info.hasAlternativeNames && at < size);
    return false;
}

using AM_PresetNames::roundValue;

// A float value as the writer prints it, independent of the C locale; hand-written texts may
// also carry a leading '+', a decimal comma or an exponent. Unreadable or not finite: 0.
float readFloat(std::string_view text) {
    // std::from_chars accepts no leading '+', so it is removed first. Only the first comma becomes
    // a point: "+1,5" is read as 1.5.
    std::string s(text.starts_with('+') ? text.substr(1) : text);
    if (const std::size_t comma = s.find(','); comma != std::string::npos) s[comma] = '.';
    double v = 0.0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || !std::isfinite(v)) return 0.0f;
    // Narrowing a double outside float's range is undefined, hence the clamp: "1e39" gives
    // FLT_MAX, whereas "1e400" does not even fit a double and has already returned 0.
    return static_cast<float>(std::clamp(v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// One pass over one preset text. run() drives it: it sets up the state, reads the meta block,
// locates the data section, feeds the lines to directive() and valueLine(), and leaves defaults
// and clean-up to finish(). An object serves a single run, since marks, tables and adapter are not
// reset.
class Reading {
public:
    Reading(AM_PresetModel& model, AM_PresetReader::Buffers& buffers, char* text, std::size_t length,
            int mode)
        : model_(model), buffers_(buffers), text_(text), length_(length), mode_(mode) {}

    void run();
    // Reached through markGiven() while this reading is the innermost one, so that a parameter set
    // by a script is not put back to its default by finish().
    void given(int index) { markSeen(index); }

private:
    int core(const char* shortName) const {
        const char* m = model_.moduleShortName(model_.coreModule());
        return m ? model_.findParameter(m, shortName) : -1;
    }
    int coreInt(const char* shortName) const {
        const int i = core(shortName);
        return i < 0 ? 0 : roundValue(model_.parameterValue(i));
    }
    void setCore(const char* shortName, float value) {
        const int i = core(shortName);
        if (i >= 0) model_.setParameterValue(i, value);
    }
    void clearCoreText(const char* shortName) {
        const int i = core(shortName);
        if (i >= 0) model_.setComplexData(i, "", 1);
    }
    // Marks every parameter as not yet read (on) or forgets the marks.
    void markAll(bool on) {
        // Sized by the parameter count of this moment. Until the first call the vector is empty,
        // and markSeen() and takeUnseen() then ignore every index.
        unseen_.assign(static_cast<std::size_t>(std::max(model_.parameterCount(), 0)), on ? 1 : 0);
    }
    void markSeen(int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < unseen_.size())
            unseen_[static_cast<std::size_t>(index)] = 0;
    }
    // Tells whether the parameter is still unread and clears the mark in the same step, so a
    // second call for the same index returns false.
    bool takeUnseen(int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= unseen_.size() ||
            !unseen_[static_cast<std::size_t>(index)])
            return false;
        unseen_[static_cast<std::size_t>(index)] = 0;
        return true;
    }
    std::string moduleName(int m) const {
        const char* s = model_.moduleShortName(m);
        const char* l = model_.moduleLongName(m);
        return std::string(s ? s : "") + ": " + (l ? l : "");
    }
    // The returned list calls back into this object, so it must not outlive the reading; the
    // resolvers use it only as an argument.
    AM_PresetNames::SourceList sources(bool secondary) const {
        return {model_.sourceCount(secondary),
                [this, secondary](int i) { return model_.sourceName(secondary, i); }};
    }
    void seekAdapter(std::string_view product);
    // Sets the meta texts when no single module is selected and tells run() where the lines start.
    std::size_t readMeta();
    // textStart: where the lines begin in body (after a leading "#pgm=" line).
    void findDataSection(std::string_view body, std::size_t bodyStart, std::size_t textStart);
    void directive(std::string_view name, std::string_view value);
    void selectModule(std::string_view value);
    int findSelectedModule(std::string_view value);
    bool sameKind(std::string_view value) const;
    void valueLine(std::string_view name, std::string_view value);
    void switchLine(std::string_view name, std::string_view value);
    void finish();
    // Beyond the nesting limit a reading decodes into a buffer of its own: sharing the last
    // level's buffer would move the data block of the reading that started it.
    std::vector<std::uint8_t>& dataBuffer() { return beyondLimit_ ? ownData_ : buffers_.data[levelIndex_]; }

    AM_PresetModel& model_;
    AM_PresetReader::Buffers& buffers_;
    // Not const, because block_ may point straight into this text when the data block is
    // uncompressed. The caller's memory must stay valid until run() returns.
    char* text_;
    std::size_t length_;
    int mode_;
    int levelIndex_ = 0;
    bool beyondLimit_ = false;
    // Stands in for a shared buffer only when beyondLimit_ is set; see dataBuffer().
    std::vector<std::uint8_t> ownData_;
    // Module chosen in the core module's "SelMod" parameter, read once at the start of run(). At 0
    // the text may address every module; otherwise only the selected module and those below it are
    // accepted.
    int selected_ = 0;
    // Parameters with one of these flags are not read from the text. run() narrows the mask to
    // 0x400 for module presets, so parameters flagged 0x100 are read in that mode only.
    std::uint32_t skipMask_ = 0x500;
    bool end_ = false;
    Defaults defaults_ = Defaults::Undecided;
    // Parameters the text has not set, by index: they return to their defaults at the end. Kept
    // here, not in the records' flags, which the audio thread reads while a host thread loads.
    std::vector<std::uint8_t> unseen_;
    int currentModule_ = -1;
    // Index of the parameter matched last, -1 after each "#cm". valueLine() starts its search just
    // behind it.
    int cursor_ = -1;
    AM_PresetAdapter* adapter_ = nullptr;
    // Set per "#cm" line, and only when selected_ is 0; otherwise it stays false and parameter
    // names are not translated.
    bool adapterAcceptsModule_ = false;
    AM_PresetNames::SourceTables tables_;
    std::uint32_t version_ = 0;
    int revision_ = kDefaultRevision;
    // Data block that the numbers of complex parameters refer to: the decoded section, a stretch
    // of the text itself, or null when the text has neither.
    std::uint8_t* block_ = nullptr;
    std::size_t blockSize_ = 0;
    // Set as soon as a section with a usable size is met, even if decoding then fails, because the
    // guard is in place from there on and finish() has to check it.
    bool sectionRead_ = false;
    std::size_t sectionSize_ = 0;
    bool metaFound_[static_cast<int>(AM_MetaField::Count)] = {};
    std::unique_ptr<AM_ScriptHandOver> script_;
    // Keeps a failed attempt from being repeated: script_ alone can't tell "not tried yet" from
    // "none available".
    bool scriptTried_ = false;
};

void Reading::seekAdapter(std::string_view product) {
    // The first adapter found stays for the whole reading, so a later "#AM" line can't replace it.
    // A text from this same product needs none.
    if (adapter_ || product == model_.productName()) return;
    const std::string name(product);
    AM_printMessage("seeking for a PresetAdapter for '%s'", name);
    adapter_ = model_.findPresetAdapter(product);
    if (!adapter_) return;
    AM_printMessage("FOUND IT");
    adapter_->begin();
    if (!adapter_->hasDefaults()) {
        AM_printMessage("no defaults");
        // Settled here, ahead of the first "#cm", which would otherwise turn Undecided into Yes
        // and reset whatever the foreign preset doesn't mention.
        defaults_ = Defaults::No;
    }
}

// Returns the offset of the body (what follows the meta block).
std::size_t Reading::readMeta() {
    const std::string_view all(text_, length_);
    // Host state puts a "#pgm=" line in front of the text; the marker is the text's own start.
    std::string_view head = all;
    if (head.starts_with("#pgm=")) {
        const std::size_t lineEnd = head.find('\n');
        head = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 1);
    }
    int code = 0; // no marker: cut only
    // The spelling of the marker tells the encoding: "@meta" marks Windows-1252 text that needs
    // converting, "@Meta" text that is UTF-8 already and is neither converted nor cut.
    if (head.starts_with("/*@meta")) code = AM_STD::kCodePageWindows1252;
    const bool utf8 = head.starts_with("/*@Meta");

    std::size_t metaEnd = 0;
    bool anyKey = false;
    std::string values[static_cast<int>(AM_MetaField::Count)];
    for (int f = 0; f < static_cast<int>(AM_MetaField::Count); ++f) {
        std::size_t offset = 0;
        const std::size_t len = AM_findMetaField(kMetaKeys[f], all, &offset);
        // An offset of 0 means not found. A field that is present but empty has a length of 0 and
        // an offset above 0, so it still counts as found.
        if (offset == 0) continue;
        metaFound_[f] = true;
        anyKey = true;
        metaEnd = std::max(metaEnd, offset + len);
        values[f] = AM_PresetNames::unescapeMetaValue(all.substr(offset, len));
    }
    // With a module selected the preset's texts are left alone, but the block is still measured so
    // that its end can be returned.
    if (selected_ <= 0) {
        for (int f = 0; f < static_cast<int>(AM_MetaField::Count); ++f) {
            std::string v = values[f];
            // kMetaLimits ends with Usage, so this condition also keeps the index in range; the
            // later fields are passed on as read.
            if (!utf8 && f <= static_cast<int>(AM_MetaField::Usage))
                v = cutToLimit(code ? AM_STD::toUTF8(v, code) : v, kMetaLimits[f]);
            model_.setMetaText(static_cast<AM_MetaField>(f), v);
        }
    }
    if (!anyKey) return 0;
    const std::size_t close = all.find("*/", metaEnd);
    // Without a closing mark the whole text counts as meta block and the body is empty.
    return close == std::string_view::npos ? length_ : close + 2;
}

// Sets block_ and blockSize_ from a "$$$$<size>" section or, failing that, from raw bytes behind
// the text's zero. It has to run before the lines, since complex parameters look up their records
// as they are read.
void Reading::findDataSection(std::string_view body, std::size_t bodyStart, std::size_t textStart) {
    if (body.size() > 50) {
        for (std::size_t at = body.find("$$$$", textStart); at != std::string_view::npos;
             at = body.find("$$$$", at + 4)) {
            std::size_t p = at + 4;
            long n = 0;
            bool digits = false;
            // Accumulation stops once n passes kMaxBlock, which keeps a long run of digits from
            // overflowing; the next loop skips the remaining digits so that p ends up behind the
            // number.
            while (p < body.size() && body[p] >= '0' && body[p] <= '9' && n <= AM_DataRecords::kMaxBlock) {
                n = n * 10 + (body[p++] - '0');
                digits = true;
            }
            while (p < body.size() && body[p] >= '0' && body[p] <= '9')
                ++p;
            if (!digits || n == 0) {
                AM_printMessage("couldn't determine max size of compressed binary chunk.../n");
                // Not a usable section header, so the search goes on with the next "$$$$". The
                // first usable size ends the search, whether or not its data can be decoded.
                continue;
            }
            if (n > AM_DataRecords::kMaxBlock) {
                AM_printMessage("Horribly big number for binary chunk: %d/n", static_cast<int>(n));
                continue;
            }
            sectionRead_ = true;
            sectionSize_ = static_cast<std::size_t>(n);
            std::vector<std::uint8_t>& buffer = dataBuffer();
            // For a stated size of 100 the guard starts at offset 104 and takes 14 bytes with its
            // zero, 118 in all. The buffer only grows, so larger sections of earlier readings
            // leave it big enough.
            const std::size_t needed = sectionSize_ + kGuardSpare + sizeof kGuard;
            if (buffer.size() < needed) buffer.assign(needed, 0);
            std::memcpy(buffer.data() + sectionSize_ + kGuardSpare, kGuard, sizeof kGuard);
            std::size_t produced = 0;
            if (AM_decodeBinaryChunk(buffer.data(), body.substr(p), sectionSize_, &produced)) {
                block_ = buffer.data();
                // The number of bytes actually decoded, not the stated maximum, bounds the later
                // record search.
                blockSize_ = produced;
                return;
            }
            break;
        }
    }
    // An uncompressed block appended to the text: after its zero, at the next multiple of four.
    const std::size_t zero = body.find('\0');
    if (zero == std::string_view::npos) return;
    std::size_t start = zero + 1;
    // Alignment is counted from the start of the body, not of the text. With the zero at offset 9,
    // start is 10, the remainder 2 adds 2, and the block begins at 12; a start of 12 gets nothing
    // added.
    start += (4 - start % 4) % 4;
    if (bodyStart + start < length_) {
        block_ = reinterpret_cast<std::uint8_t*>(text_ + bodyStart + start);
        blockSize_ = length_ - bodyStart - start;
    }
}

// Handles one "#name=value" line. A name it doesn't know goes on to valueLine(), so parameters
// whose names begin with '#' still work.
void Reading::directive(std::string_view name, std::string_view value) {
    const std::string v(value);
    if (name == "#AM") {
        AM_printMessage("Preset from '%s'", v);
        // Usually a repetition of what run() did ahead of the lines; seekAdapter() does nothing
        // once an adapter is set. Module presets skip that early look, so for them this is the
        // place where it happens.
        if (selected_ <= 0) seekAdapter(value);
    } else if (name == "#nm" || name == "#nv") {
        int count = 0;
        AM_STD::SScanf(v.c_str(), "%d", &count);
        if (count < 0 || count > AM_PresetNames::kMaxSourceTable) {
            AM_printMessage("WARNING: modulation source count %d out of range, ignored", count);
            // Leaves an empty table, which means no translation; the "#ms" or "#mv" lines that
            // follow find no room and are ignored.
            count = 0;
        }
        if (name == "#nm") {
            tables_.primary.assign(static_cast<std::size_t>(count), 0);
            tables_.primaryFill = 0;
            // Applies only while no adapter is set, so a product named in the text's "#AM=" line
            // takes precedence over this guess from the list length.
            if (count == 13 && !adapter_ && std::strcmp(model_.productName(), "VaxmereVA") == 0) {
                AM_printMessage("importing Grennik preset into VaxmereVA\n");
                seekAdapter("Grennik");
            }
        } else {
            tables_.secondary.assign(static_cast<std::size_t>(count), 0);
            tables_.secondaryFill = 0;
        }
    } else if (name == "#ms") {
        if (tables_.primaryFill < static_cast<int>(tables_.primary.size())) {
            std::string changed;
            const int found = AM_PresetNames::resolvePrimarySource(value, sources(false), &changed);
            if (found < 0) AM_printMessage("Can't find '%s'", changed);
            // The nth "#ms" line fills entry n-1: if the second line resolves to 7, primary[1]
            // becomes 7. An unresolved source takes entry 0 of the current list, and the fill
            // count advances regardless so that later entries keep their positions.
            tables_.primary[static_cast<std::size_t>(tables_.primaryFill++)] = found < 0 ? 0 : found;
        }
    } else if (name == "#mv") {
        if (tables_.secondaryFill < static_cast<int>(tables_.secondary.size())) {
            const int found = AM_PresetNames::resolveSecondarySource(value, sources(true));
            tables_.secondary[static_cast<std::size_t>(tables_.secondaryFill++)] = found < 0 ? 0 : found;
        }
    } else if (name == "#defaults") {
        if (value == "no") {
            if (defaults_ == Defaults::Yes) markAll(false);
            defaults_ = Defaults::No;
        } else if (value == "yes") {
            // Switching to yes marks every parameter, including those read before this line, so it
            // belongs ahead of the values. A repeated yes changes nothing and keeps the marks
            // already cleared.
            if (defaults_ != Defaults::Yes) markAll(true);
            defaults_ = Defaults::Yes;
        }
    } else if (name == "#Vers") {
        std::uint32_t number = 0;
        // Hexadecimal: "10A" gives 266. An unreadable or zero value leaves the version as it was.
        AM_STD::SScanf(v.c_str(), "%X", &number);
        if (number != 0) {
            version_ = number;
            if (adapter_) adapter_->setVersion(number);
        }
    } else if (name == "#patchname") {
        // run() has set PName to 1 before the lines, so a text without this line behaves like
        // "yes".
        if (value == "no") setCore("PName", 0.0f);
        if (value == "yes") setCore("PName", 1.0f);
    } else if (name == "#lock") {
        // Locks are restored with a project only; loading an ordinary preset must not change what
        // is locked.
        if (mode_ != AM_PresetReader::kProjectRecall) return;
        std::string_view module, parameter;
        if (!AM_PresetNames::splitReference(value, module, parameter)) return;
        const int index = model_.findParameter(module, parameter);
        if (index < 0) {
            // A parameter that no longer exists: skip its lock and go on with the rest.
            std::printf("#lock, no Param found : '%.*s:%.*s'\n", static_cast<int>(module.size()),
                        module.data(), static_cast<int>(parameter.size()), parameter.data());
            return;
        }
        // finish() passes over locked parameters, so one that the text locks but gives no value
        // keeps its present value.
        if (ParameterInfo* p = model_.parameter(index)) p->flags |= AM_ParamFlag::kLocked;
    } else if (name == "#cm") {
        selectModule(value);
    } else {
        valueLine(name, value);
    }
}

void Reading::selectModule(std::string_view value) {
    // An unknown module gives -1, and the value lines that follow are then treated as switches
    // until the next "#cm".
    currentModule_ = findSelectedModule(value);
    model_.setCurrentModule(currentModule_);
}

int Reading::findSelectedModule(std::string_view value) {
    cursor_ = -1;
    if (selected_ == 0) {
        if (defaults_ == Defaults::Undecided) {
            // The first module line of a full preset turns defaulting on unless something has
            // decided before. It happens ahead of any value line of a module, so no parameter read
            // later is missed.
            markAll(true);
            defaults_ = Defaults::Yes;
        }
        value = AM_PresetNames::currentModuleName(value);
        if (adapter_) adapterAcceptsModule_ = adapter_->acceptsModule(std::string(value).c_str());
        return model_.findModule(value);
    }
    if (model_.moduleMatchesShortName(selected_, value) || sameKind(value)) return selected_;
    const int m = model_.findModule(value);
    // Walks up from the named module to see whether it lies below the selected one. The depth
    // limit ends the walk even if the parent links should form a circle.
    for (int a = m, depth = 0; a >= 0 && depth < 256; a = model_.moduleParent(a), ++depth) {
        if (a == selected_) return m;
    }
    end_ = true; // a module preset holds one module and the modules below it
    return -1;
}

// The writer cuts up to two trailing digits off a module preset's "#cm=" line ("LFO12" becomes
// "LFO"); the selected module takes the section that its own preset would have carried.
bool Reading::sameKind(std::string_view value) const {
    const char* own = model_.moduleShortName(selected_);
    if (!own || !*own) return false;
    const std::string line = AM_PresetNames::modulePresetSectionLine("#cm=" + std::string(own) + "\n");
    // Takes the name out from between "#cm=" (4 characters) and the line feed: own name "ENV1"
    // yields "#cm=ENV\n" with 8 characters, so 3 are taken and "ENV" is compared. Above 5
    // characters the name can't be empty.
    return line.size() > 5 && std::string_view(line).substr(4, line.size() - 5) == value;
}

// Last stop for lines that name no parameter. Without developer switches, or without a leading
// '!', the line is dropped silently.
void Reading::switchLine(std::string_view name, std::string_view value) {
    if (!model_.developerSwitches() || !name.starts_with("!")) return;
    if (name == "!EDITOR" && value == "YES") model_.setOverride(0, 1);
    if (name == "!DEBUG_SOME_MIDI_NOTE_CASES" && value == "YES") model_.setOverride(5, 1);
    if (name == "!PRINT_PUBLIC_PARAMS" && value == "YES") model_.setOverride(2, 1);
    if (name == "!PRINT_BINARY_STATE" && value == "YES") model_.setOverride(3, 1);
    if (name == "!SMOOTH_MIDI_CTRLS") {
        if (value == "OFF") model_.setOverride(4, 0);
        if (value == "LIGHT") model_.setOverride(4, 1);
        if (value == "SMOOTH") model_.setOverride(4, 2);
    }
}

// Finds the parameter in the current module, reads the value by the parameter's kind, and sets it
// only when it differs from the present one. An early return after the match leaves the parameter
// as it is.
void Reading::valueLine(std::string_view nameIn, std::string_view value) {
    if (currentModule_ < 0) {
        switchLine(nameIn, value);
        return;
    }
    std::string translated;
    std::string_view name = nameIn;
    if (adapter_ && adapterAcceptsModule_) {
        // Kept in a local string because name is only a view; the translated text must live until
        // the search is over.
        translated = adapter_->translateParameterName(std::string(nameIn).c_str());
        name = translated;
    }
    const int first = model_.moduleFirstParameter(currentModule_);
    const int count = model_.moduleParameterCount(currentModule_);
    int index = -1;
    for (int k = 0; k < count; ++k) {
        // Starts behind the last match and wraps around: with first 10, count 5 and cursor_ 12 the
        // order is 13, 14, 10, 11, 12. Values in parameter order are found at once, and when two
        // parameters share a name, a second line reaches the second one.
        const int start = cursor_ >= first && cursor_ < first + count ? cursor_ - first + 1 : 0;
        const int i = first + (start + k) % count;
        const ParameterInfo* p = model_.parameter(i);
        if (p && nameMatches(*p, name)) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        switchLine(nameIn, value);
        return;
    }
    cursor_ = index;
    ParameterInfo& info = *model_.parameter(index);
    // Marked before the checks below, so a parameter the text names but may not set keeps its
    // value instead of being reset in finish().
    markSeen(index);
    if ((info.flags & (AM_ParamFlag::kLocked | AM_ParamFlag::kNotStored)) &&
        mode_ != AM_PresetReader::kProjectRecall)
        return;
    // Parameters with this extra flag are read only when no module is selected.
    if ((info.extraFlags & 0x2) && selected_ != 0) return;
    if (info.kind() == AM_ParamKind::kMeter || (info.flags & skipMask_)) return;

    const std::string v(value); // zero-terminated for the scanner
    float newValue = 0.0f;
    bool compare = true;
    switch (info.kind()) {
    case AM_ParamKind::kInteger: {
        int n = 0;
        // A quoted value is the name of an entry, not a number. The position in the list is
        // shifted by the minimum: the third name (k = 2) with minimum 1 gives 3. A name not in the
        // list leaves n at 0.
        if (v[0] == '\'') {
            std::string_view wanted = std::string_view(v).substr(1);
            wanted = wanted.substr(0, wanted.find('\''));
            const AM_NameSlot* names = nullptr;
            const int names_count = model_.parameterValueNames(index, &names);
            for (int k = 0; names && k < names_count; ++k) {
                if (wanted == std::string_view(names[k], strnlen(names[k], kNameSlotSize))) {
                    n = k + static_cast<int>(info.minValue);
                    break;
                }
            }
        } else {
            AM_STD::SScanf(v.c_str(), "%d", &n);
            if (info.flags & (AM_ParamFlag::kModSource | AM_ParamFlag::kRangeSelectable)) {
                bool exceeds = false;
                // Uses the tables as filled so far, so the "#nm" and "#nv" blocks have to precede
                // the selectors they apply to.
                n = AM_PresetNames::translateSelector(n, info.flags, info.maxValue, tables_,
                                                      model_.sourceCount(false), exceeds);
                if (exceeds) AM_printMessage("Param %s can exceed number of ModSources", info.longName);
            }
        }
        if (n > 100 && std::strcmp(info.longName, "Revision") == 0 && currentModule_ == model_.coreModule()) {
            revision_ = n;
            // 13610 itself gives 0, 13611 gives 1. run() has cleared the parameter beforehand, so
            // a text without a revision leaves it at 0.
            setCore("outDtd", n > kRevisionOutdated ? 1.0f : 0.0f);
        }
        newValue = static_cast<float>(n);
        break;
    }
    case AM_ParamKind::kFloat:
    case AM_ParamKind::kMeta:
        newValue = readFloat(v);
        break;
    case AM_ParamKind::kReference: {
        if (value == "none" || value == "none:assigned") {
            newValue = -1.0f;
            // Unassigning is passed on even if the value is already -1, so the model is notified
            // in either case.
            compare = false;
            break;
        }
        std::string_view module, parameter;
        if (!AM_PresetNames::splitReference(value, module, parameter)) return;
        const int target = model_.findParameter(module, parameter);
        if (target < 0) return;
        // A reference is stored as the target's parameter index, which is looked up by name
        // because indices may differ from those at saving time.
        newValue = static_cast<float>(target);
        break;
    }
    case AM_ParamKind::kComplex: {
        if ((info.flags & AM_ParamFlag::kStoreValueName) && v.size() > 2 && (v[0] == '"' || v[0] == '\'')) {
            // Drops the first and last character, the quotes. For a five-character "abc" with its
            // quotes, abc remains and the size passed on is 4, counting the terminating zero.
            const std::string inlineText = v.substr(1, v.size() - 2);
            AM_printMessage("k_VariableList '%s' - %d", inlineText, static_cast<int>(v.size()));
            model_.setComplexData(index, inlineText.c_str(), inlineText.size() + 1);
            return;
        }
        // Starts at -1 so that a value without a readable number is reported rather than taken for
        // record 0.
        int k = -1;
        AM_STD::SScanf(v.c_str(), "%d", &k);
        if (k < 0) {
            AM_printMessage("CHUNK INDEX UNDEFINED - '%s'", v);
            return;
        }
        AM_DataRecords::Record record;
        const bool raw = (info.flags & 0x8000000u) != 0;
        if (!AM_DataRecords::find(block_, blockSize_, k, raw, record)) {
            std::printf("CHUNK IS NULL - %s %s\n", moduleName(currentModule_).c_str(), info.longName);
            return;
        }
        model_.setComplexData(index, record.data, record.size);
        // Complex data ends here: the comparison and the change notice below apply to values held
        // as a float.
        return;
    }
    default:
        return;
    }
    if (!compare || model_.parameterValue(index) != newValue) {
        model_.setParameterValue(index, newValue);
        model_.parameterChangedByPreset(index);
    }
}

// Closes the reading in a fixed order: defaults, script, adapter, host message, ramps, guard
// check. Defaults come after all lines and scripts, because only then is it known what the text
// left out.
void Reading::finish() {
    if (defaults_ == Defaults::Yes) {
        for (int f = 0; f < static_cast<int>(AM_MetaField::Count); ++f)
            if (!metaFound_[f] && selected_ <= 0 && mode_ != AM_PresetReader::kModulePreset)
                model_.setMetaText(static_cast<AM_MetaField>(f), {});
        if (version_ != 0) model_.setEngineVersion(version_);
        for (int i = 0; i < model_.parameterCount(); ++i) {
            ParameterInfo* p = model_.parameter(i);
            // A parameter beyond the marks, or one already read, is skipped.
            if (!p || !takeUnseen(i)) continue;
            // These keep their present value; a reset would undo a lock or touch something a
            // preset doesn't store.
            if (p->flags & (0x100u | 0x400u | AM_ParamFlag::kLocked | AM_ParamFlag::kNotStored)) continue;
            switch (p->kind()) {
            case AM_ParamKind::kInteger:
            case AM_ParamKind::kFloat:
            case AM_ParamKind::kMeta:
            case AM_ParamKind::kReference:
                model_.setParameterValue(i, p->defaultValue);
                model_.parameterChangedByPreset(i);
                break;
            case AM_ParamKind::kComplex:
                // The model's own reset comes first. Only when it declines is text emptied, with
                // size 1 for the zero; other data is left unchanged and reported.
                if (model_.resetComplexParameter(i)) break;
                if (AM_ParamKind::isText(p->type)) {
                    model_.setComplexData(i, "", 1);
                } else {
                    AM_printMessage("couldn't set %s:%s to default value", moduleName(p->moduleIndex),
                                    p->longName);
                }
                break;
            default:
                break;
            }
        }
    }
    if (script_) {
        script_->dumpAndFreeVariables();
        script_.reset();
    }
    // Runs after values and defaults are in place, so the adapter sees the complete result.
    if (adapter_) adapter_->finish();
    // The host message takes a pointer, so it gets a copy and mode_ stays as it was for the tests
    // below.
    int mode = mode_;
    model_.sendToHost(kMsgStateRead, revision_, &mode);
    if (mode_ != AM_PresetReader::kModulePreset) model_.restartRamps();
    if (sectionRead_) {
        const std::vector<std::uint8_t>& buffer = dataBuffer();
        const char* guard = reinterpret_cast<const char*>(buffer.data() + sectionSize_ + kGuardSpare);
        // findDataSection() wrote this text behind the section. If it has changed, something wrote
        // past the stated size while the section was decoded or used.
        if (std::memcmp(guard, kGuard, sizeof kGuard) != 0) {
            const std::string found(guard, strnlen(guard, sizeof kGuard));
            AM_printMessage("WARNING: Buffer Overrun detected!");
            AM_printMessage("Memory address %d should read '%s', but found '%s' instead.",
                            static_cast<int>(sectionSize_ + kGuardSpare), std::string(kGuard), found);
            AM_printMessage("Memory has been altered over the maximum boundary of %d bytes.",
                            static_cast<int>(sectionSize_));
        }
    }
}

// The innermost reading on this thread, for the scripts its text runs.
thread_local Reading* tCurrentReading = nullptr;

// A script in the text may start another reading on the same thread. The outer one is therefore
// remembered and put back by Restore on every way out, and the nesting level picks a separate data
// buffer for each.
void Reading::run() {
    Reading* const outer = tCurrentReading;
    tCurrentReading = this;
    struct Restore {
        Reading* outer;
        ~Restore() { tCurrentReading = outer; }
    } restore{outer};
    selected_ = coreInt("SelMod");
    // Must follow the mode, and be set before the first value line reads it.
    skipMask_ = mode_ == AM_PresetReader::kModulePreset ? 0x400u : 0x500u;
    if (mode_ != AM_PresetReader::kModulePreset) setCore("outDtd", 0.0f);
    const int entered = buffers_.level++;
    int level = entered;
    if (level >= AM_PresetReader::kMaxNesting) {
        AM_printMessage("stateInfoLevel exceeds limit");
        // The index stays within the shared buffers, but beyondLimit_ makes dataBuffer() return
        // this reading's own one.
        level = AM_PresetReader::kMaxNesting - 1;
        beyondLimit_ = true;
    } else if (level < 0) {
        AM_printMessage("stateInfoLevel negative");
        level = 0;
    }
    levelIndex_ = level;
    if (mode_ != AM_PresetReader::kModulePreset) {
        clearCoreText("MidiA");
        clearCoreText("MidiP");
        // Ramps stand still while values change; finish() restarts them under the same condition
        // on the mode.
        model_.stopRamps();
    }
    model_.sendToHost(kMsgStateRead, 0, nullptr);

    std::size_t bodyStart = 0;
    if (mode_ != AM_PresetReader::kModulePreset) {
        bodyStart = readMeta();
        if (selected_ <= 0 && bodyStart < length_) {
            const std::string_view rest(text_ + bodyStart, length_ - bodyStart);
            // The product name is looked up ahead of the lines so that the adapter, and its say on
            // defaults, is known before the first module line. At most 32 printable characters are
            // taken.
            const std::size_t am = rest.find("#AM=");
            if (am != std::string_view::npos) {
                std::size_t e = am + 4;
                while (e < rest.size() && e - am - 4 < 32 && static_cast<unsigned char>(rest[e]) >= 0x20 &&
                       static_cast<unsigned char>(rest[e]) <= 0x7F)
                    ++e;
                seekAdapter(rest.substr(am + 4, e - am - 4));
            }
        }
    }
    // A preset for one module must not reset the others. This follows the adapter search and
    // overrides whatever it left.
    if (selected_ != 0 || mode_ == AM_PresetReader::kModulePreset) defaults_ = Defaults::No;
    setCore("PName", 1.0f);

    const std::string_view body(text_ + bodyStart, bodyStart < length_ ? length_ - bodyStart : 0);
    // The adapters' "#pgm=" line names the program: a name of the user's, read by no rule of the
    // lines ("$$", "/*" or "<?" in it must not end or swallow the text).
    std::size_t textStart = 0;
    if (body.starts_with("#pgm=")) {
        const std::size_t lineEnd = body.find('\n');
        textStart = lineEnd == std::string_view::npos ? body.size() : lineEnd + 1;
    }
    findDataSection(body, bodyStart, textStart);

    AM_PresetLineReader lines(
        body.substr(textStart),
        [this](std::string_view after, int line, int& lineAfter) -> std::size_t {
            if (!scriptTried_) {
                scriptTried_ = true;
                // Created at the first script and kept until finish(), so all scripts of a text
                // share one hand-over object.
                script_ = model_.createScriptHandOver();
            }
            if (!script_) return AM_PresetLineReader::skipScript(after, line, lineAfter);
            const AM_ScriptSandbox sandbox; // no file and no system access for a preset's script
            const int consumed = script_->compileAndRun(after, line, sandbox, lineAfter);
            // A negative count signals failure and becomes 0, as the result is unsigned.
            return consumed < 0 ? 0 : static_cast<std::size_t>(consumed);
        },
        textStart > 0 ? 2 : 1);
    while (!end_ && lines.next()) {
        if (!lines.usable()) continue;
        if (lines.name().starts_with("#"))
            directive(lines.name(), lines.value());
        else
            valueLine(lines.name(), lines.value());
    }
    finish();
    // Only the outermost reading clears the current module; a nested one returns to a text that is
    // still being read.
    if (entered == 0) model_.setCurrentModule(-1);
    buffers_.level = entered;
}

} // namespace

// Returns the length of the quoted value after key and stores its start in offset, or 0 for both
// if there is none. The value is still escaped: for 'It\'s' the length is 5, backslash included.
std::size_t AM_findMetaField(const char* key, std::string_view text, std::size_t* offset) {
    *offset = 0;
    std::size_t meta = text.find("@Meta");
    if (meta == std::string_view::npos) meta = text.find("@meta");
    if (meta == std::string_view::npos) return 0;
    const std::string_view k(key);
    std::size_t at = text.find(k, meta);
    // A key counts only at the start of a line, so the same word inside a description is passed
    // over. The search starts at the '@' of the marker, so a key beginning with another character
    // always has one before it.
    while (at != std::string_view::npos && text[at - 1] != '\n' && text[at - 1] != '\r')
        at = text.find(k, at + 1);
    if (at == std::string_view::npos) return 0;
    std::size_t p = at + k.size();
    while (p < text.size() && static_cast<unsigned char>(text[p]) <= 0x20 && text[p] != '\0')
        ++p;
    if (p >= text.size() || text[p] != '\'') return 0;
    const std::size_t start = p + 1;
    for (std::size_t q = start; q < text.size() && text[q] != '\0'; ++q) {
        if (text[q] == '\\') {
            // Skips the escaped character, so that \' does not end the value.
            ++q;
            continue;
        }
        if (text[q] == '\'') {
            *offset = start;
            return q - start;
        }
    }
    return 0;
}

void AM_PresetReader::setStateInfo(char* text, std::size_t length, int mode) {
    if (!text) return;
    buffers_.loading = true;
    Reading reading(model_, buffers_, text, length, mode);
    reading.run();
    // A nested reading returns with the level still above 0 and leaves the flag set; it drops only
    // when the outermost one is done.
    buffers_.loading = buffers_.level > 0;
}

void AM_PresetReader::markGiven(int index) {
    // Has no effect outside a reading. The pointer is per thread, so calls from other threads
    // don't touch this thread's marks.
    if (tCurrentReading) tCurrentReading->given(index);
}
