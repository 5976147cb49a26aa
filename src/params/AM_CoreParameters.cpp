// The parameter manager's own "PCore" records: meta controls and their targets, the usage meters,
// matrix slots and fixed patch parameters, their value names and the legacy text conversion.
#include "params/AM_CoreParameters.h"

#include "foundation/AM_MidiControllerNames.h"
#include "foundation/AM_Utf8.h"
#include "params/AM_SyncLists.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace AM_Core {
namespace {

using namespace AM_ParamKind;

// The arguments run short name, long name, type, minimum, maximum, default, flags; the flags are
// set after construction.
ParameterInfo make(const char* s, const char* l, std::uint32_t type, float mn, float mx, float def,
                   std::uint32_t flags) {
    ParameterInfo p(s, l, type, mn, mx, def, "");
    p.flags = flags;
    return p;
}

// Fills one complete set of records. Each fixed entry is placed by its enum index, so the order of
// the lines is free, but a new enum value needs its own line here and a larger kFixedCount.
Records build() {
    Records r;
    const std::uint32_t T = kComplexText, D = kComplex;
    ParameterInfo* f = r.fixed;
    f[kSBase] = make("SBase", "SwingBase", kInteger, 0, 23, 4, 0x0);
    f[kSwing] = make("Swing", "Swing", kFloat, 0, 100, 0, 0x3);
    f[kSLite] = make("SLite", "Swing Light", kMeter, 0, 1, 0, 0x0);
    f[kSTrig] = make("STrig", "SwingTrigger", kInteger, 0, 1, 1, 0x1000000);
    f[kSelMod] = make("SelMod", "SelectModule", kInteger, 0, 1000, 0, 0x1000100);
    f[kPForm] = make("PForm", "PatchFormat", kInteger, 0, 2, 1, 0x21000100);
    f[kPComp] = make("PComp", "PatchCompression", kInteger, 0, 1, 0, 0x21000100);
    f[kPName] = make("PName", "PatchNamed", kInteger, 0, 1, 1, 0x1000100);
    f[kPProj] = make("PProj", "PatchProj", kInteger, 0, 1000, 0, 0x1008000);
    f[kPFold] = make("PFold", "PatchFolder", T, 0, 256, 0, 0x8000000);
    f[kPFile] = make("PFile", "PatchFileName", T, 0, 64, 0, 0x8000080);
    f[kGFile] = make("GFile", "GUI FileName", T, 0, 64, 0, 0x28008000);
    f[kGScale] = make("GScale", "GUI Scale", kInteger, -3, 10, 0, 0x21008000);
    f[kMetaA] = make("MetaA", "MetaA", T, 0, 128, 0, 0x100);
    f[kMetaD] = make("MetaD", "MetaD", T, 0, 512, 0, 0x100);
    f[kMetaH] = make("MetaH", "MetaH", T, 0, 512, 0, 0x100);
    f[kChLay] = make("ChLay", "Channel Layout", kInteger, 0, 8, 0, 0x1008000);
    f[kSurrO] = make("SurrO", "Surround Options", kInteger, 0, 2, 1, 0x1008000);
    f[kLevels] = make("Levels", "Levels", kComplexFloatBlock, 0, 16, 1, 0x400);
    f[kMidiLed] = make("MidiLed", "Midi Activity", kMeter, 0, 1, 0, 0x0);
    f[kChanMet] = make("ChanMet", "ChanMet", kMeter, 0, 9, 0, 0x0);
    // Minimum, maximum and default are the same number, so the range holds just the current
    // revision.
    f[kRev] = make("Rev", "Revision", kInteger, kRevision, kRevision, kRevision, 0x0);
    f[kLED] = make("LED", "LED Colour", kFloat, 0, 1, 0, 0x1000001);
    f[kPAGE] = make("PAGE", "PAGE", kInteger, 0, 128, 0, 0x1008080);
    f[kMidiL] = make("MidiL", "MIDI Learn", kInteger, 0, 7, 1, 0x1000100);
    f[kMidiT] = make("MidiT", "MIDI Type", kInteger, 0, 3, 2, 0x1000100);
    f[kMidiC] = make("MidiC", "MIDI Learn Cmd", D, 0, 8, 1, 0x1001180);
    f[kPagesOn] = make("PagesOn", "Display PAGES", kInteger, 0, 1, 0, 0x1008000);
    f[kCoreN] = make("CoreN", "CoreN", D, 0, 64, 0, 0x8008000);
    f[kSlice] = make("Slice", "Slice", D, 0, 4, 0, 0x8008000);
    f[kUIop] = make("UI_op", "GUI opens", kInteger, 0, 100, 0, 0x1009000);
    f[kInVU] = make("inVU", "input VU", kMeter, -100, 6, 0, 0x0);
    f[kInPeak] = make("inPeak", "input Peak", kMeter, -100, 6, 0, 0x0);
    f[kOutVU] = make("outVU", "output VU", kMeter, -100, 6, 0, 0x0);
    f[kOutPeak] = make("outPeak", "output Peak", kMeter, -100, 6, 0, 0x0);
    f[kMidiA] = make("MidiA", "Midi A param", T, 0, 256, 0, 0x0);
    f[kMidiP] = make("MidiP", "Midi P param", T, 0, 128, 0, 0x0);
    f[kUpdCplx] = make("updCplx", "update complex", D, 0, 4, 0, 0x100);
    f[kCPU] = make("CPU", "CPU Load", kMeter, 0, 100, 0, 0x0);
    f[kMetaCat] = make("MetaCat", "MetaCatebories", T, 0, 512, 0, 0x100);
    f[kMetaF] = make("MetaF", "MetaFeatures", T, 0, 512, 0, 0x100);
    f[kMetaCha] = make("MetaCha", "MetaCharacter", T, 0, 512, 0, 0x100);
    f[k0Instnc] = make("0Instnc", "Do Not Save Instance", kInteger, 0, 1, 0, 0x1000100);
    f[kOutDtd] = make("outDtd", "outDated", kMeter, 0, 1, 0, 0x0);
    f[kDFold] = make("DFold", "Display Folder", T, 0, 256, 0, 0x8000000);
    f[kAPI] = make("API", "Plugin API", kInteger, 0, 0, 0, 0x100);
    f[kArch] = make("Arch", "Architecture", kInteger, 0, 0, 0, 0x100);
    // Value 0 of both controls is the "None" entry that controllerNames puts first.
    f[kCtrlA] = make("CtrlA", "Control A", kInteger, 0, 128, 2, 0x1008080);
    f[kCtrlB] = make("CtrlB", "Control B", kInteger, 0, 128, 11, 0x1008080);
    f[kMetaB] = make("MetaB", "MetaBank", T, 0, 128, 0, 0x100);
    f[kBranchN] = make("BranchN", "Commit Branch Name", kInteger, 0, 0, 0, 0x100);
    f[kHashSh] = make("HashSh", "Commit SHA1 Short", kInteger, 0, 0, 0, 0x100);

    // Both name tables are sized by kMaxMetaControls. Raising that constant without adding names
    // would leave null entries, which the loop below would hand to make. Even indices are X and
    // odd ones Y, so index 2 is X_2.
    static const char* const shortNames[kMaxMetaControls] = {"X_1", "Y_1", "X_2", "Y_2",
                                                             "X_3", "Y_3", "X_4", "Y_4"};
    static const char* const longNames[kMaxMetaControls] = {"X1", "Y1", "X2", "Y2", "X3", "Y3", "X4", "Y4"};
    for (int m = 0; m < kMaxMetaControls; ++m)
        r.metaControl[m] = make(shortNames[m], longNames[m], kMeta, -100, 100, 0, 0x7);
    // One template serves the target slots of all meta controls. Global ids start at 0, so the
    // default -1 refers to no parameter.
    r.metaSlot[kMetaTarget] = make("MT", "Target", kReference, -1, 0, -1, 0x10080);
    r.metaSlot[kMetaUp] = make("ML", "Up", kFloat, -100, 100, 50, 0x1000081);
    r.metaSlot[kMetaDown] = make("MR", "Down", kFloat, -100, 100, -50, 0x1000081);
    r.usage[0] = make("ModU1", "Mod usage1", kMeter, 1, 2, 1, 0);
    r.usage[1] = make("ModU2", "Mod usage2", kMeter, 1, 2, 1, 0);
    // The five templates follow the member order of MatrixMember. Depth and Via start at 0, while
    // the Up and Down of a meta slot start at 50 and -50.
    r.matrix[kMatrixTarget] = make("MMT", "Target", kReference, -1, 0, -1, 0x10080);
    r.matrix[kMatrixSource] = make("MMS", "Source", kInteger, 0, 0, 0, 0x14);
    r.matrix[kMatrixDepth] = make("MMD", "Depth", kFloat, -100, 100, 0, 0x7);
    r.matrix[kMatrixViaSrc] = make("MMVS", "ViaSrc", kInteger, 0, 0, 0, 0x14);
    r.matrix[kMatrixVia] = make("MMVD", "Via", kFloat, -100, 100, 0, 0x7);
    return r;
}

// Holds N name slots filled from an array of exactly N texts. A list whose length differs from the
// N given in fixedValueNames does not compile, so a new name means changing both places.
template <std::size_t N> struct NameList {
    AM_NameSlot slots[N] = {};
    explicit NameList(const char* const (&texts)[N]) {
        for (std::size_t i = 0; i < N; ++i)
            AM_fillNameSlot(slots[i], texts[i]);
    }
};

// The position in each list is the parameter value it names: the PForm default 1 shows "vkp".
// Reordering entries would give stored values another meaning.
const char* const kPFormNames[] = {"native", "vkp", "vkp extended"};
const char* const kPCompNames[] = {"all modules", "active only"};
const char* const kChLayNames[] = {"auto/surround", "multichannel", "stereo 1+2", "stereo 3+4",
                                   "stereo 5+6",    "stereo 7+8",   "mono",       "stereo-surround"};
const char* const kSurrONames[] = {"all channels", "no lfe", "dry c + lfe"};
const char* const kMidiLNames[] = {"none",    "normal",   "integer",  "fine",
                                   "octaves", "semitone", "selected", "fineSelected"};

// Hands out a pointer into the list itself, so the list must outlive the caller's use of it;
// fixedValueNames passes only its static lists.
template <std::size_t N> std::int32_t answer(const NameList<N>& list, const AM_NameSlot*& names) {
    names = list.slots;
    return static_cast<std::int32_t>(N);
}

} // namespace

// The function-local static makes the first caller build the records while others arriving at the
// same time wait. The reference stays valid until the process ends.
const Records& records() {
    static const Records built = build();
    return built;
}

// All five lists are built on the first call, whichever parameter is asked for, and are kept for
// the life of the process.
std::int32_t fixedValueNames(int fixed, const AM_NameSlot*& names) {
    static const NameList<3> pForm(kPFormNames);
    static const NameList<2> pComp(kPCompNames);
    static const NameList<8> chLay(kChLayNames);
    static const NameList<3> surrO(kSurrONames);
    static const NameList<8> midiL(kMidiLNames);
    // Cleared before the switch, so that the default branch returns nullptr together with count 0.
    names = nullptr;
    switch (fixed) {
    case kSBase:
        // The swing base shares the sync note names instead of keeping a list here.
        names = AM_SyncNoteNames;
        return kSyncNoteCount;
    case kPForm:
        return answer(pForm, names);
    case kPComp:
        return answer(pComp, names);
    case kChLay:
        return answer(chLay, names);
    case kSurrO:
        return answer(surrO, names);
    case kMidiL:
        return answer(midiL, names);
    default:
        return 0;
    }
}

// The returned pointer leads into the static array, so callers may keep it but must not free it.
const AM_NameSlot* controllerNames(std::int32_t& count) {
    // "None", then the shared controller names; built once, read-only afterwards.
    static const AM_NameSlotArray choices = [] {
        AM_NameSlotArray c;
        AM_buildMidiControllerChoices(c);
        return c;
    }();
    count = choices.count();
    return choices.first();
}

// Maps a meter value to a code from 0 to 15: -0.5 gives 0, 0 gives 1, 0.5 gives int(6.5) + 2 = 8,
// and 1 gives 15.
std::uint8_t levelCode(float level) {
    // Written as a negated comparison so that NaN also ends here; level < 0 would be false for it
    // and let it reach the integer cast.
    if (!(level >= 0.0f)) return 0;
    // Limiting before the multiplication keeps the cast in range, even for infinity.
    if (level > 1.0f) level = 1.0f;
    if (level < 0.001f) return 1;
    return static_cast<std::uint8_t>(static_cast<int>(level * 13.0f) + 2);
}

} // namespace AM_Core

void convertLegacyText(char* text, std::size_t capacity, int encoding) {
    // With capacity 0 there is no room even for the terminator.
    if (!text || capacity == 0) return;
    if (encoding != AM_STD::kCodePageMacRoman && encoding != AM_STD::kCodePageWindows1252) return;
    // strnlen stops at capacity when the text has no terminator. The copy is needed because the
    // conversion can lengthen the text and the loop below may have to start again from the source.
    std::string source(text, strnlen(text, capacity));
    std::string converted = AM_STD::toUTF8(source, encoding);
    // Equality also counts as too long, because the terminator needs a byte. Shortening the
    // single-byte source rather than the result never cuts a UTF-8 sequence in half: with capacity
    // 4, "abé" converts to 4 bytes, so the é is dropped and "ab" remains.
    while (converted.size() >= capacity && !source.empty()) {
        source.pop_back();
        converted = AM_STD::toUTF8(source, encoding);
    }
    // The converted text is now shorter than capacity, so both the copy and the terminator after
    // it stay inside the buffer.
    std::memcpy(text, converted.data(), converted.size());
    text[converted.size()] = '\0';
}
