// The preset text writer: the serialised form of an instance's parameters, its meta and value lines,
// and the whole state with its optional prefix line and data section.
#include "presetfile/AM_PresetWriter.h"

#include "foundation/AM_DataFolder.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_ReplaceFile.h"
#include "foundation/AM_STD_Print.h"
#include "foundation/AM_STD_Text.h"
#include "params/AM_RelaxedAccess.h"
#include "presetfile/AM_DataCodec.h"
#include "presetfile/AM_DataRecords.h"
#include "presetfile/AM_PresetNames.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// Turns a model's parameters into preset text and, in getStateInfo, into a complete state buffer.
// createSetting walks the parameter table and hands the text to a callback, while writeValueLine
// numbers and marks the complex values, whose bytes stay out of the text. getStateInfo runs that
// walk twice, once to count and once to append, then has collectRecords gather the marked values
// in table order. The passes share dataSize_ and dataMarks_, so both must be reset between them.
// Options such as SelMod, PForm and PComp are themselves read from parameters of the core module.
constexpr int kLineSize = 512;
constexpr int kMsgState = 88;
constexpr int kOverridePrintBinaryState = 3;
constexpr int kStateDumpFolderKind = 8; // the product's support folder
constexpr int kStateDumpFolderDomain = 1;

// The state as C source: its length, then every byte as a signed decimal, 32 to a line.
std::string stateSource(const char* state, int length) {
    std::string out = "int initStateSize = " + std::to_string(length) + ";\n\nchar init_state[] = {\n";
    for (int i = 0; i < length; ++i) {
        if (i % 32 == 0) out += '\n';
        // The cast through signed char fixes the sign whatever the platform's plain char is: byte
        // 0xFF is written as -1, byte 0x7F as 127.
        out += std::to_string(static_cast<int>(static_cast<signed char>(state[i])));
        out += ',';
    }
    out += "\n};\n\n";
    return out;
}

// The dump file inside the support folder, or nothing: a product name that is no plain file name
// (a separator, a parent step) would place it elsewhere.
std::optional<std::filesystem::path> stateDumpPath(const AM_ProductNames* record, const char* product,
                                                   std::uint32_t version) {
    const std::string_view name(product ? product : "");
    // Runs before the folder lookup, which is asked to create the folder, so a rejected name
    // leaves nothing behind on disk.
    if (!record || name.empty() || name.find_first_of("/\\:") != std::string_view::npos) return std::nullopt;
    const auto folder =
        AM_findProductDirectory(kStateDumpFolderKind, kStateDumpFolderDomain, record, kAM_CreateFolder);
    if (!folder) return std::nullopt;
    char suffix[32];
    // The version is written in hexadecimal: product "Foo" with version 0x10203 gives
    // "Foo.10203.state.h".
    std::snprintf(suffix, sizeof suffix, ".%X.state.h", static_cast<unsigned>(version));
    return *folder / (std::string(name) + suffix);
}

// Indexed by the AM_MetaField value, so order and number must match that enum. Each head already
// opens the quote that writeMeta closes after the value.
constexpr const char* kMetaHeads[] = {"Bank:\n'",       "Author:\n'",   "Description:\n'", "Usage:\n'",
                                      "Categories:\n'", "Features:\n'", "Character:\n'"};

// Halves away from zero, as the text has always been written.
using AM_PresetNames::roundValue;

// A float value with two decimals, independent of the C locale and complete at any magnitude
// (the reader takes the same form back). Not the framework's "%.2f": that writes "beyond" for a
// magnitude above 2147483647, and the value would be lost.
void floatText(char (&text)[64], double v) {
    // One byte stays free for the terminating zero. The longest finite float needs 43 characters
    // (sign, 39 digits, point, two decimals), so 64 is enough; if the conversion failed, the text
    // would be empty.
    const auto r = std::to_chars(text, text + sizeof text - 1, v, std::chars_format::fixed, 2);
    *(r.ec == std::errc() ? r.ptr : text) = '\0';
}

// Whether entry of a value-name list, written quoted, reads back as that entry: the reader takes
// the first equal name and its line rules drop or stop at some characters even between quotes.
bool quotedNameReadsBack(const AM_NameSlot* names, int entry) {
    // A name may fill its whole slot without a terminating zero, hence the bounded length.
    const std::string_view name(names[entry], strnlen(names[entry], kNameSlotSize));
    if (name.find_first_of("'$<\n\r") != std::string_view::npos ||
        name.find("//") != std::string_view::npos || name.find("/*") != std::string_view::npos)
        return false;
    // Only earlier entries matter, because the first match wins on reading. With the names Off,
    // On, On, entry 1 may be quoted, but entry 2 would read back as 1 and is refused.
    for (int k = 0; k < entry; ++k)
        if (name == std::string_view(names[k], strnlen(names[k], kNameSlotSize))) return false;
    return true;
}

// Copies a complex value that the audio thread may be writing meanwhile (the rendered time): its
// aligned 4-byte words are read whole.
void copyWhileWritten(std::uint8_t* to, const void* from, std::size_t size) {
    const auto* in = static_cast<const std::uint8_t*>(from);
    std::size_t at = 0;
    // Word reads need an aligned source; otherwise at stays 0 and the final memcpy takes
    // everything. For 10 aligned bytes, two words are copied here and the last 2 bytes by that
    // memcpy.
    if (reinterpret_cast<std::uintptr_t>(in) % alignof(std::int32_t) == 0) {
        for (; at + 4 <= size; at += 4) {
            const std::int32_t word = AM_Relaxed::loadInt(in + at);
            std::memcpy(to + at, &word, 4);
        }
    }
    std::memcpy(to + at, in + at, size - at);
}

} // namespace

// Returns -1 when there is no core module name; the callers below test for a negative index before
// they touch the model.
int AM_PresetWriter::coreParameter(const char* shortName) const {
    const char* core = model_.moduleShortName(model_.coreModule());
    return core ? model_.findParameter(core, shortName) : -1;
}

// A missing parameter reads as 0, which the callers treat as the plain case: no selected module,
// no annotations, no compression.
int AM_PresetWriter::coreInt(const char* shortName) const {
    const int i = coreParameter(shortName);
    return i < 0 ? 0 : roundValue(model_.parameterValue(i));
}

std::string AM_PresetWriter::coreText(const char* shortName) {
    const int i = coreParameter(shortName);
    if (i < 0) return {};
    const ParameterInfo* info = model_.parameter(i);
    const char* data = static_cast<const char*>(model_.complexData(i));
    if (!data || !info || info->maxValue < 1.0f) return {};
    // For a complex parameter maxValue is the size of its storage in bytes. It bounds the search
    // for the zero, so text that fills the storage completely is not read past its end.
    const std::size_t cap = static_cast<std::size_t>(info->maxValue);
    return std::string(data, strnlen(data, cap));
}

void AM_PresetWriter::setCoreText(const char* shortName, std::string_view text, std::size_t limit) {
    const int i = coreParameter(shortName);
    if (i < 0) return;
    // The cut view has no terminating zero of its own; the local string adds one and the size
    // passed on counts it. A limit of 254 therefore hands over at most 255 bytes.
    std::string copy(text.substr(0, limit));
    model_.setComplexData(i, copy.c_str(), copy.size() + 1);
}

void AM_PresetWriter::countSettingBytes(AM_PresetModel&, const char* piece, void* user) {
    *static_cast<int*>(user) += static_cast<int>(std::strlen(piece));
}

void AM_PresetWriter::appendSettingBytes(AM_PresetModel&, const char* piece, void* user) {
    static_cast<std::string*>(user)->append(piece);
}

void AM_PresetWriter::writeMeta(ReportProc report, void* user) {
    if (coreInt("SelMod") != 0 || !model_.hasMetaTexts()) return;
    const int fields = static_cast<int>(AM_MetaField::Count);
    bool any = false;
    // Looks for one non-empty text first, so that a preset without meta texts gets no empty
    // comment block.
    for (int f = 0; f < fields; ++f)
        any = any || !model_.metaText(static_cast<AM_MetaField>(f)).empty();
    if (!any) return;
    report(model_, "/*@Meta\n\n", user);
    for (int f = 0; f < fields; ++f) {
        const auto field = static_cast<AM_MetaField>(f);
        const std::string_view text = model_.metaText(field);
        if (!text.empty()) {
            report(model_, kMetaHeads[f], user);
            report(model_, AM_PresetNames::escapeMetaValue(text).c_str(), user);
            report(model_, "'\n\n", user);
        }
        // Saving changes the model here. Because createSetting writes the meta block before the
        // value lines, and the records are collected later still, the new provenance texts are
        // part of the same state. The second pass finds MidiA already filled and keeps it.
        if (field == AM_MetaField::Author && !text.empty()) {
            // Provenance: the first author of this preset, and its name when another author saved it.
            std::string firstAuthor = coreText("MidiA");
            if (firstAuthor.empty()) {
                setCoreText("MidiA", text, 254);
                firstAuthor = coreText("MidiA");
            }
            // MidiP is filled only while empty, so it keeps the name from the first save under a
            // different author; later saves leave it alone.
            if (text != firstAuthor && coreText("MidiP").empty())
                setCoreText("MidiP", coreText("PFile"), 126);
        }
    }
    report(model_, "*/\n\n", user);
}

void AM_PresetWriter::writeValueLine(int index, const ParameterInfo& info, bool annotated, ReportProc report,
                                     void* user) {
    char line[kLineSize];
    const char* name = info.shortName;
    const char* longName = info.longName;
    switch (info.kind()) {
    case AM_ParamKind::kInteger: {
        const float v = model_.parameterValue(index);
        const AM_NameSlot* names = nullptr;
        const int count = model_.parameterValueNames(index, &names);
        std::string valueNameText;
        const char* valueName = nullptr;
        bool quoted = false;
        if (count > 0 && names) {
            // The name list starts at minValue: with a minimum of -1, the value 1 selects entry 2.
            // A value outside the list leaves valueName null and is written as a number.
            const int entry = roundValue(v - info.minValue);
            if (entry >= 0 && entry < count) {
                valueNameText.assign(names[entry], strnlen(names[entry], kNameSlotSize));
                valueName = valueNameText.c_str();
                quoted = quotedNameReadsBack(names, entry);
            }
        }
        char text[kNameSlotSize + 4];
        // quoted can only be true once valueName is set, so the format never receives a null
        // pointer. A name that would not survive reading falls back to the number, and the
        // annotation may still show it. The buffer holds a full slot plus two quotes and the zero.
        if ((info.flags & AM_ParamFlag::kStoreValueName) && quoted)
            AM_STD::sprint(text, "'%s'", valueName);
        else
            AM_STD::sprint(text, "%d", roundValue(v));
        if (!annotated)
            AM_STD::sprint(line, "%s=%s\n", name, text);
        else if (valueName)
            AM_STD::sprint(line, "%s=%s\t\t\t\t// %s=%s\n", name, text, longName, valueName);
        else
            AM_STD::sprint(line, "%s=%s\t\t\t\t// %s\n", name, text, longName);
        break;
    }
    case AM_ParamKind::kFloat:
    case AM_ParamKind::kMeta: {
        char text[64];
        floatText(text, model_.parameterValue(index));
        if (annotated)
            AM_STD::sprint(line, "%s=%s\t\t\t// %s\n", name, text, longName);
        else
            AM_STD::sprint(line, "%s=%s\n", name, text);
        break;
    }
    // The line carries only the record's number. Complex values of 254 and 126 bytes, for example,
    // become records 0 and 1 and, with 16 header bytes each, raise dataSize_ by 270 and 142, 412
    // in total. getStateInfo plans its buffer from that sum.
    case AM_ParamKind::kComplex: {
        dataSize_ += static_cast<int>(info.maxValue) + static_cast<int>(AM_DataRecords::kHeaderSize);
        markForData(index);
        if (annotated)
            AM_STD::sprint(line, "%s=%d\t\t\t\t// binary data for %s\n", name, recordNumber_, longName);
        else
            AM_STD::sprint(line, "%s=%d\n", name, recordNumber_);
        ++recordNumber_;
        break;
    }
    // The value is the index of another parameter, but the line names the target by module and
    // short name. An index outside the table, such as -1, or a target whose module has no name is
    // written as none:assigned.
    case AM_ParamKind::kReference: {
        const int v = roundValue(model_.parameterValue(index));
        const ParameterInfo* target = v >= 0 && v < model_.parameterCount() ? model_.parameter(v) : nullptr;
        const char* targetModule = target ? model_.moduleShortName(target->moduleIndex) : nullptr;
        if (target && targetModule) {
            if (annotated)
                AM_STD::sprint(line, "%s=%s:%s\t// %s\n", name, targetModule, target->shortName, longName);
            else
                AM_STD::sprint(line, "%s=%s:%s\n", name, targetModule, target->shortName);
        } else if (annotated) {
            AM_STD::sprint(line, "%s=none:assigned\t// %s\n", name, longName);
        } else {
            AM_STD::sprint(line, "%s=none:assigned\n", name);
        }
        break;
    }
    // An empty line marks a kind that has no text form; the test below then reports nothing.
    default:
        line[0] = '\0';
        break;
    }
    if (line[0]) report(model_, line, user);
}

// Grows the marks on demand, so indices past the end of dataMarks_ count as unmarked;
// collectRecords checks the size for that reason.
void AM_PresetWriter::markForData(int index) {
    if (index < 0) return;
    if (static_cast<std::size_t>(index) >= dataMarks_.size())
        dataMarks_.resize(static_cast<std::size_t>(index) + 1, 0);
    dataMarks_[static_cast<std::size_t>(index)] = 1;
}

void AM_PresetWriter::clearDataMarks() {
    // Zeroes the marks but keeps the vector's size, so the next pass need not grow it again.
    std::fill(dataMarks_.begin(), dataMarks_.end(), std::uint8_t{0});
}

void AM_PresetWriter::createSetting(ReportProc report, void* user) {
    if (report == nullptr) {
        std::printf("AM_ParaMan::createSetting: inParamReportProc is NULL!\n");
        return;
    }
    // Numbering restarts in every pass, so the counting and the writing pass give a value the same
    // number. dataSize_ is not reset here; that is up to the caller.
    recordNumber_ = 0;
    writeMeta(report, user);

    const int selected = coreInt("SelMod");
    const bool annotated = coreInt("PForm") == 2;
    const bool compress = coreInt("PComp") != 0;
    char line[kLineSize];
    AM_STD::sprint(line, "#AM=%s\n", model_.productName());
    report(model_, line, user);
    AM_STD::sprint(line, "#Vers=%X\n", model_.engineVersion());
    report(model_, line, user);
    report(model_, std::endian::native == std::endian::big ? "#Endian=big\n" : "#Endian=little\n", user);
    if (annotated) report(model_, "\n/*\n\n\tModulator Reference Table\n\n*/\n\n", user);
    for (int list = 0; list < 2; ++list) {
        const bool secondary = list == 1;
        const int count = model_.sourceCount(secondary);
        AM_STD::sprint(line, secondary ? "#nv=%d\n" : "#nm=%d\n", count);
        report(model_, line, user);
        for (int i = 0; i < count; ++i) {
            // A source without a name still gets its line, with nothing after the equals sign, so
            // line i of the table keeps standing for source i.
            const char* n = model_.sourceName(secondary, i);
            AM_STD::sprint(line, secondary ? "#mv=%s\n" : "#ms=%s\n", n ? n : "");
            report(model_, line, user);
        }
    }

    // A parameter with any of these flag bits is left out of the text. A nonzero 0Instnc adds bit
    // 0x8000 to the two bits that are tested in either case.
    const std::uint32_t skipMask = coreInt("0Instnc") != 0 ? 0x8500u : 0x500u;
    if (selected != 0) std::printf("ParaMan selectedModule: %d\n", selected);
    int currentModule = -1;
    bool writing = true;
    const int count = model_.parameterCount();
    for (int i = 0; i < count; ++i) {
        ParameterInfo* info = model_.parameter(i);
        if (!info) continue;
        const int m = info->moduleIndex;
        // The selected module's own parameters pass directly. Those of another module pass only if
        // the parent chain reaches the selected one and that one is marked for presets; otherwise
        // they are skipped with a message.
        if (selected != 0 && m != selected) {
            if (!model_.moduleShortName(m)) {
                AM_printMessage("ALERT: Module with ID %d is NULL", m);
                continue;
            }
            bool member = false;
            // The depth bound keeps a damaged parent chain from looping.
            for (int a = model_.moduleParent(m), depth = 0; a >= 0 && depth < 256;
                 a = model_.moduleParent(a), ++depth) {
                if (a == selected && model_.moduleMarkedForPresets(a)) {
                    member = true;
                    break;
                }
            }
            if (!member) {
                char name[kLineSize];
                AM_STD::sprint(name, "%s: %s", model_.moduleShortName(m),
                               model_.moduleLongName(m) ? model_.moduleLongName(m) : "");
                AM_printMessage("%s not part of save", name);
                continue;
            }
        }
        // Tested before the section is opened, so a module whose parameters are all skipped leaves
        // no "#cm=" line behind.
        if (info->kind() == AM_ParamKind::kMeter || (info->flags & skipMask)) continue;
        // A section opens whenever the module index changes from one saved parameter to the next,
        // so a module's parameters should stand together in the table; a module met again later
        // would get a second section.
        if (m != currentModule) {
            currentModule = m;
            model_.setCurrentModule(m);
            const char* shortName = model_.moduleShortName(m);
            if (shortName) {
                if (model_.moduleActive(m)) {
                    // With compression, an inactive module is dropped from a whole preset, heading
                    // included. A module preset keeps it, since the selection was explicit.
                    writing = true;
                } else if (compress && selected == 0) {
                    writing = false;
                    continue;
                }
            }
            if (annotated) {
                const char* longName = model_.moduleLongName(m);
                AM_STD::sprint(line, "\n/*\n\n\t%s\n\n*/\n\n", longName ? longName : "");
                report(model_, line, user);
            }
            AM_STD::sprint(line, "#cm=%s\n", shortName ? shortName : "");
            if (selected != 0)
                report(model_, AM_PresetNames::modulePresetSectionLine(line).c_str(), user);
            else
                report(model_, line, user);
        }
        // Ends the remaining parameters of a dropped module: currentModule already equals their
        // module, so the activity test above does not run for them again.
        if (!writing) continue;
        writeValueLine(i, *info, annotated, report, user);
        // The lock line names module and parameter in full and follows the value line it belongs
        // to.
        if (info->flags & AM_ParamFlag::kLocked) {
            const char* shortName = model_.moduleShortName(m);
            AM_STD::sprint(line, "#lock=%s:%s\n", shortName ? shortName : "", info->shortName);
            report(model_, line, user);
        }
    }
    model_.setCurrentModule(-1);
}

void AM_PresetWriter::collectRecords(std::vector<std::uint8_t>& block) {
    // Every parameter the text numbered gets its record, in table order, so that record k is the
    // k-th complex value line; one without storage gets zero bytes rather than shifting the rest.
    const int count = model_.parameterCount();
    for (int i = 0; i < count; ++i) {
        ParameterInfo* info = model_.parameter(i);
        if (!info || static_cast<std::size_t>(i) >= dataMarks_.size() ||
            !dataMarks_[static_cast<std::size_t>(i)])
            continue;
        // The mark is consumed here, so the next save starts with clean marks without a separate
        // reset.
        dataMarks_[static_cast<std::size_t>(i)] = 0;
        const void* data = model_.complexData(i);
        if (!data) AM_printMessage("dataPtr == NULL");
        const auto size = static_cast<std::int32_t>(info->maxValue);
        // data now points into copied_, which the next round overwrites; the record must be
        // appended before the loop moves on.
        if (data && size > 0) {
            copied_.resize(static_cast<std::size_t>(size));
            copyWhileWritten(copied_.data(), data, copied_.size());
            data = copied_.data();
        }
        AM_DataRecords::append(block, data, size, info->minValue, info->defaultValue);
    }
}

const char* AM_PresetWriter::getStateInfo(int* length, bool /*projectSave*/, const char* prefix) {
    // The host gets this message with 0 before the build and with 1 after it; a return added in
    // between would leave the pair incomplete.
    model_.sendToHost(kMsgState, 0, nullptr);

    int textLength = 0;
    resetDataSize();
    createSetting(&AM_PresetWriter::countSettingBytes, &textLength);
    // The count pass marked the complex parameters too; the writing pass marks them again.
    clearDataMarks();
    const int form = coreInt("PForm");
    const int selected = coreInt("SelMod");

    std::string text;
    if (prefix) {
        text = prefix;
        text += '\n';
    }
    // createSetting only adds to the counter, so without this second reset every record would be
    // counted twice.
    resetDataSize();
    createSetting(&AM_PresetWriter::appendSettingBytes, &text);
    const std::size_t dataSize = static_cast<std::size_t>(std::max(dataSize_, 0));

    // L is the text with its zero, rounded up to a multiple of 4 unless form is negative: a text
    // of 1001 characters gives 1002, then 1004. P adds the planned room for the data, which is
    // twice dataSize for any form but 0.
    std::size_t textEnd = text.size(); // the terminating zero's offset
    std::size_t L = textEnd + 1;
    if (form >= 0 && L % 4 != 0) L += 4 - L % 4;
    const std::size_t P = form == 0 ? L + dataSize : L + 2 * dataSize;

    std::vector<std::uint8_t> records;
    // A negative form leaves the data section out, except for a module preset. The marks set by
    // the writing pass must then be cleared, or they would leak into the next save.
    const bool withData = dataSize > 0 && (form >= 0 || selected > 0);
    if (withData) {
        scratch_.clear();
        collectRecords(scratch_);
        records.swap(scratch_);
    } else {
        clearDataMarks();
    }

    char header[160];
    const int headerLength =
        withData
            ? AM_STD::sprint(
                  header, "\n\n// Section for ugly compressed binary Data\n// DON'T TOUCH THIS\n\n$$$$%d\n",
                  static_cast<int>(records.size()))
            : 0;
    // Room for the encoded section in every case: the bound, not a guess of the text's length.
    const std::size_t needed = withData ? L - 1 + static_cast<std::size_t>(headerLength) +
                                              AM_encodedBinaryChunkBound(records.size()) + 3
                                        : P + 1;
    const std::size_t capacity = std::max(4 * P, needed);
    // The buffer grows but never shrinks. It is zeroed in full each time because the text is
    // copied without its terminator, and bytes of a longer earlier state would otherwise follow
    // it.
    if (state_.size() < capacity) state_.assign(capacity, '\0');
    std::fill(state_.begin(), state_.end(), '\0');
    std::memcpy(state_.data(), text.data(), text.size());

    int reported = static_cast<int>(P);
    if (withData) {
        // The planned room after the header; the buffer holds the encoded form in any case.
        if (2 * P < L - 1 + static_cast<std::size_t>(headerLength) + records.size())
            AM_printMessage("WARNING! This may crash");
        // The section starts on the last byte of the padded text. With textEnd 1001 and L 1004,
        // the header begins at offset 1003 and the loop below turns offsets 1001 and 1002 into
        // line feeds, so no zero ends the text early.
        char* at = state_.data() + L - 1;
        std::memcpy(at, header, static_cast<std::size_t>(headerLength));
        at += headerLength;
        const int encoded = AM_encodeBinaryChunk(at, records.data(), static_cast<int>(records.size()));
        at[encoded] = '\n';
        at[encoded + 1] = '\0';
        // The text's terminator and the padding become line feeds: the text runs on into the section.
        for (std::size_t i = textEnd; i < L - 1; ++i)
            state_[i] = '\n';
        // With L 1004, a header of 80 and 500 encoded characters this gives 1586. The closing zero
        // sits at offset 1584, so the length covers it and one byte more.
        reported = static_cast<int>(L) + headerLength + encoded + 2;
        records.swap(scratch_); // keep the scratch block's capacity
    }
    if (length) *length = reported;
    if (model_.getOverride(kOverridePrintBinaryState)) dumpState(state_.data(), reported);
    model_.sendToHost(kMsgState, 1, nullptr);
    return state_.data();
}

void AM_PresetWriter::dumpState(const char* state, int length) {
    AM_printMessage("kAM_Override_PrintBinaryState");
    const auto path = stateDumpPath(model_.productRecord(), model_.productName(), model_.pluginVersion());
    // A failure here is only logged; the state that getStateInfo returns is not affected.
    if (!path || AM_replaceFile(*path, stateSource(state, length)) != AM_ReplaceResult::Replaced) {
        AM_printMessage("can't do that file thing\n");
        return;
    }
    AM_printMessage("\n\nBINARY STATE\n\n");
}
